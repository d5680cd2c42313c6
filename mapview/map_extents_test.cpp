/*
 * Checks the views built for a fresh start, a resumed start and the Goto buttons against extents
 * worked out by hand. The expected extents go through the same map_pad_extent and map_fit_aspect
 * as the code under test, so the cases pin down which points count and which margin divisor
 * applies, not the fitting itself.
 */
#include "mapview/map_extents.h"

#include <gtest/gtest.h>

#include "mapview/map_test_util.h"

namespace {

using maptest::location;
using maptest::node;

struct MapExtents : maptest::Environment {};

ViewExtent fitted(ViewExtent v) {
  map_fit_aspect(v);
  return v;
}

bool same(const ViewExtent& a, const ViewExtent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

ProgramStateRecord saved_with(const ViewExtent& v) {
  ProgramStateRecord r{};
  std::memcpy(r.view, &v, sizeof v);
  return r;
}

TEST_F(MapExtents, StartUpViewFromLocationsElseNodesElseTheFixedWindow) {
  ViewExtent v{};
  map_initial_extent(v, '0', nullptr);
  ViewExtent window{};
  map_window_around_point(kFallbackLatitude, kFallbackLongitude, kFallbackRange, window);
  EXPECT_TRUE(same(v, window));

  put(node("N1", 15000, 425000));
  put(node("N2", 16000, 426000));
  map_initial_extent(v, '0', nullptr);
  ViewExtent e{15000, 16000, 425000, 426000};
  map_pad_extent(e, 40);
  EXPECT_TRUE(same(v, fitted(e)));

  put(location("L1", 15200, 425100));
  put(location("L2", 15400, 425500));
  put(location("L0", 0, 0));  // no coordinates: no index record, no part of the extent
  // Cleared first, so the check below sees what this call leaves behind.
  app_status() = 0;
  map_initial_extent(v, '0', nullptr);
  e = {15200, 15400, 425100, 425500};
  map_pad_extent(e, 20);
  EXPECT_TRUE(same(v, fitted(e)));
  EXPECT_EQ(app_status(), 0);  // no status is left pending for the first redraw
}

TEST_F(MapExtents, AResumeKeepsASoundSavedView) {
  put(location("L1", 15200, 425100));
  const ViewExtent sound{100000, 110000, 400000, 405000};
  const ViewExtent inverted{110000, 100000, 400000, 405000};
  ViewExtent v{};
  ProgramStateRecord r = saved_with(sound);
  map_initial_extent(v, '1', &r);
  EXPECT_TRUE(same(v, sound));
  map_initial_extent(v, '0', &r);  // a fresh start ignores it
  // With one location the extent is a single point before the margin is added.
  ViewExtent one{15200, 15200, 425100, 425100};
  map_pad_extent(one, 20);
  EXPECT_TRUE(same(v, fitted(one)));
  r = saved_with(inverted);
  // x max lies below x min, so the saved view is refused and the location's extent is used, as on
  // a fresh start.
  map_initial_extent(v, '1', &r);
  EXPECT_TRUE(same(v, fitted(one)));
  map_initial_extent(v, '1', nullptr);
  EXPECT_TRUE(same(v, fitted(one)));
}

TEST_F(MapExtents, GotoViewsKeepTheirPlaceInTheMiddle) {
  // The neighbourhood node 100 units east of the location: the view reaches as far west.
  put(node("N1", 14900, 425000));
  const LocationRecord l = location("L1", 15000, 425000, "N1");
  ViewExtent v{};
  EXPECT_EQ(map_view_around_location(v, l, '0', nullptr), 0);
  // The mirror of 14900 through 15000 is 2 * 15000 - 14900 = 15100. Both latitudes are equal, so y
  // has no spread before padding.
  ViewExtent e{14900, 15100, 425000, 425000};
  map_pad_extent(e, 20);
  EXPECT_TRUE(same(v, fitted(e)));
  EXPECT_EQ((std::int64_t{v.x_min} + v.x_max) / 2, 15000);

  EXPECT_EQ(map_view_around_location(v, location("L2", 0, 0), '0', nullptr), 16);
  EXPECT_EQ(app_status(), kMsgNoCoordinates);

  // A node with three neighbours: each neighbour and its mirror through the node.
  NodeRecord c = node("C", 20000, 430000);
  maptest::link(c, "E1");
  maptest::link(c, "E2");
  maptest::link(c, "E3");
  put(node("E1", 20100, 430000));
  put(node("E2", 20000, 430300));
  put(node("E3", 19950, 429900));
  EXPECT_EQ(map_view_around_node(v, c, '0', nullptr), 1);
  // E1 mirrors to x 19900 and E2 to y 429700. E3 and its mirror at 20050, 430100 fall inside those
  // bounds and widen nothing.
  e = {19900, 20100, 429700, 430300};
  map_pad_extent(e, 20);
  EXPECT_TRUE(same(v, fitted(e)));
  EXPECT_EQ(map_view_around_node(v, node("Z", 0, 0), '0', nullptr), 0);
  const ViewExtent sound{100000, 110000, 400000, 405000};
  const ProgramStateRecord r = saved_with(sound);
  // A sound saved view replaces the neighbours' extent, yet the answer is still 1.
  EXPECT_EQ(map_view_around_node(v, c, '1', &r), 1);
  EXPECT_TRUE(same(v, sound));
}

}  // namespace
