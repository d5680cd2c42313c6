#include "mapview/map_picks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "mapview/map_cache.h"
#include "mapview/map_test_util.h"

namespace {

using maptest::location;
using maptest::node;
using maptest::pad;

// A 640 x 480 device over a view of 16 units a pixel, x growing to the west (left on the screen
// is the larger longitude).
constexpr std::int16_t kW = 640, kH = 480;
constexpr ViewExtent kView{100000, 100000 + 640 * 16, 400000, 400000 + 480 * 16};
std::int32_t lon(int sx) { return kView.x_min + (kW - sx) * 16; }
std::int32_t lat(int sy) { return kView.y_min + (kH - sy) * 16; }

struct MapPicks : maptest::Screen {
  void SetUp() override {
    maptest::Screen::SetUp();
    map_state().styles.link_style = 1;
  }
};

TEST_F(MapPicks, LinkScanSeesATwoWayLinkOnceFromItsLowerNode) {
  NodeRecord a = node("A", lon(100), lat(100)), b = node("B", lon(300), lat(100)), c = node("C", lon(300), lat(300));
  maptest::link(a, "B", 'D');
  maptest::link(b, "A", 'D');
  maptest::link(b, "C", ' ', 'B');
  maptest::link(c, "B", ' ', 'B');
  put(a);
  put(b);
  put(c);
  char from[8], to[8];
  std::int16_t x1, y1, x2, y2, wid;
  ASSERT_EQ(map_link_at(280, 100, kView, kW, kH, from, to, x1, y1, x2, y2, wid), 1);
  EXPECT_EQ(std::string(from, 8), pad("A"));  // near B, but the scan looks from A
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(x2, 300);
  ASSERT_EQ(map_link_at(300, 200, kView, kW, kH, from, to, x1, y1, x2, y2, wid), 1);
  EXPECT_EQ(std::string(from, 8) + std::string(to, 8), pad("B") + pad("C"));
  EXPECT_EQ(wid, 3);  // a 'B' link is drawn 2 wider
  EXPECT_EQ(map_link_at(200, 200, kView, kW, kH, from, to, x1, y1, x2, y2, wid), 0);

  // A link to a node far outside the view is still found along its true direction.
  NodeRecord d = node("D", lon(100), lat(400));
  maptest::link(d, "E");
  put(d);
  put(node("E", lon(100 + 30000), lat(400)));
  ASSERT_EQ(map_link_at(400, 400, kView, kW, kH, from, to, x1, y1, x2, y2, wid), 1);
  EXPECT_EQ(std::string(from, 8), pad("D"));
}

TEST_F(MapPicks, LocationsThreePixelsAwayAreFoundWithAndWithoutTheCache) {
  put(location("L1", lon(203), lat(200)));
  put(location("L2", lon(210), lat(210)));
  char id[8];
  std::int16_t sx = 0, sy = 0;
  ASSERT_EQ(map_location_at(200, 200, kView, kW, kH, id, sx, sy), 1);
  EXPECT_EQ(std::string(id, 8), pad("L1"));
  EXPECT_EQ(sx, 203);
  EXPECT_EQ(map_location_at(199, 200, kView, kW, kH, id, sx, sy), 0);
  map_cache_reset(1);
  map_cache_add_location(pad("L1").data(), 203, 200, "", 16);
  EXPECT_EQ(map_location_at(200, 200, kView, kW, kH, id, sx, sy), 1);
  EXPECT_EQ(map_location_at(199, 200, kView, kW, kH, id, sx, sy), 0);
  map_cache_reset(0);
}

// Routes as point lists, without a route file.
struct RouteLists {
  RouteDisplayLists lists;
  void add(int k, std::initializer_list<std::pair<int, int>> screen_points) {
    auto* b = static_cast<std::int32_t*>(std::malloc(4 + 8 * screen_points.size()));
    b[0] = static_cast<std::int32_t>(screen_points.size());
    int i = 0;
    for (auto [x, y] : screen_points) {
      b[1 + 2 * i] = lon(x);
      b[2 + 2 * i] = lat(y);
      ++i;
    }
    lists.table[k] = b;
  }
};

TEST(map_route_pick, OverlappingRoutesComeInTurnThenNothing) {
  RouteLists r;
  r.add(0, {{100, 100}, {300, 100}, {300, 300}});
  r.add(1, {{500, 400}, {300, 300}, {300, 100}});
  r.add(2, {{600, 50}, {620, 60}});
  std::int16_t segment = -1, route = -1;
  map_route_at(2, r.lists, 300, 200, kView, kW, kH, segment, route);
  EXPECT_EQ(route, 1);
  EXPECT_EQ(segment, 1);
  map_route_at(2, r.lists, 300, 200, kView, kW, kH, segment, route);
  EXPECT_EQ(route, 2);
  EXPECT_EQ(segment, 1);
  map_route_at(2, r.lists, 300, 200, kView, kW, kH, segment, route);
  EXPECT_EQ(route, 2);  // no third route: unchanged
  EXPECT_EQ(segment, 1);
  // Within three pixels of the line, not beyond: 150 px along a 200 px leg, 2 px off it the
  // distances to its ends exceed its length by less than 3 px, 20 px off by more.
  segment = route = -1;
  map_route_at(2, r.lists, 150, 102, kView, kW, kH, segment, route);
  EXPECT_EQ(route, 1);
  segment = route = -1;
  map_route_at(2, r.lists, 150, 120, kView, kW, kH, segment, route);
  EXPECT_EQ(route, -1);
}

TEST(map_stop_pick, NearestStopByManhattanDistanceInModeTwoOnly) {
  RouteLists r;
  r.add(0, {{100, 100}, {200, 100}});
  r.add(1, {{205, 103}, {400, 400}});
  std::int16_t sx = 0, sy = 0, stop = 0, route = 0;
  map_stop_at(2, r.lists, 203, 102, kView, kW, kH, sx, sy, stop, route);
  EXPECT_EQ(route, 2);  // 3 away, against 5 for the other route's stop
  EXPECT_EQ(stop, 0);
  EXPECT_EQ(sx, 205);
  map_stop_at(2, r.lists, 202, 101, kView, kW, kH, sx, sy, stop, route);
  EXPECT_EQ(route, 1);  // 3 against 5: the first route's stop now
  EXPECT_EQ(stop, 1);
  map_stop_at(1, r.lists, 200, 100, kView, kW, kH, sx, sy, stop, route);
  EXPECT_EQ(stop, -1);
  EXPECT_EQ(route, -1);
  map_stop_at(2, r.lists, 300, 250, kView, kW, kH, sx, sy, stop, route);
  EXPECT_EQ(stop, -1);
}

TEST_F(MapPicks, NodePickKeepsTheFirstUnlessALaterIsNearerBothWays) {
  // From the click (200, 200): N1 is 2 right and 1 down, N2 1 right and 2 down.
  put(node("N1", lon(202), lat(201)));
  put(node("N2", lon(201), lat(202)));
  put(node("N3", lon(200), lat(200)));  // nearer in both: wins
  char id[8];
  std::int16_t sx = 0, sy = 0;
  EXPECT_EQ(net_pick_node(2, 200, 200, kView, kW, kH, sx, sy, id, 'l'), 1);
  EXPECT_EQ(std::string(id, 8), pad("N3"));
  EXPECT_EQ(sx, 200);
  EXPECT_EQ(net_pick_node(2, 207, 200, kView, kW, kH, sx, sy, id, 'l'), 0);
  EXPECT_EQ(net_pick_node(1, 200, 200, kView, kW, kH, sx, sy, id, 'l'), 0);  // only mode 2 picks
  // Three pixels away is found with and without the cache.
  EXPECT_EQ(net_pick_node(2, 205, 204, kView, kW, kH, sx, sy, id, 'l'), 1);
  EXPECT_EQ(std::string(id, 8), pad("N1"));
  map_cache_reset(1);
  map_cache_add_node(pad("N1").data(), 202, 201, "");
  EXPECT_EQ(net_pick_node(2, 205, 204, kView, kW, kH, sx, sy, id, 'l'), 1);
  // The other actions belong to the network screens: their hook answers.
  map_state().hooks.node_action = [](char action, const char* picked) { return action == 'd' && picked[1] == '1' ? 1 : 0; };
  EXPECT_EQ(net_pick_node(2, 202, 201, kView, kW, kH, sx, sy, id, 'd'), 1);
  EXPECT_EQ(net_pick_node(2, 202, 201, kView, kW, kH, sx, sy, id, 's'), 0);
  map_cache_reset(0);
}

TEST(map_road_names, ClassesByTheirFirstCharacters) {
  const struct {
    const char* name;
    int cls;
  } cases[] = {{"I 95                ", 1}, {"I95                 ", 1}, {"IRIS ST             ", 5},
               {"US 1                ", 2}, {"US1                 ", 2}, {"ST 12               ", 3},
               {"RT 66               ", 4}, {"STATE ST            ", 5}, {"CG-1                ", 5}};
  for (const auto& c : cases) EXPECT_EQ(map_road_name_class(c.name), c.cls) << c.name;
}

}  // namespace
