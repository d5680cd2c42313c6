// Headless pictures of the own street maps built from the Andorra extract (© OpenStreetMap
// contributors, ODbL): what the redraw shows at the scales the default parameters set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mapview/map_redraw.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/map_fixture.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

struct AndorraPictures : ::testing::Test {
  static dos::testing::TempDir* dir;

  static void SetUpTestSuite() {
    if (!std::filesystem::exists(map_fixture::andorra_extract())) return;
    dir = new dos::testing::TempDir;
    osm::Data data;
    std::string error;
    kvl::Built built;
    if (!osm::read(map_fixture::andorra_extract(), data, error) || !kvl::build(data, "AD", dir->path(), built, error)) {
      ADD_FAILURE() << error;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (dir == nullptr) GTEST_SKIP() << "no OpenStreetMap extract at " << map_fixture::andorra_extract();
    dos::clear_break();
    ASSERT_TRUE(map_fixture::open_screen(dir->path()));
    map_fixture::open_maps("AD");
  }
  void TearDown() override {
    if (dir != nullptr) map_fixture::close_screen();
    dos::clear_break();
  }
  static int count(std::int16_t colour, int y0 = 0, int y1 = display::kHeight - 1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < display::kWidth; ++x) n += display::pixel(x, y) == colour;
    return n;
  }
};
dos::testing::TempDir* AndorraPictures::dir = nullptr;

TEST_F(AndorraPictures, StreetsInTheirColourInsideTheBandOnly) {
  const MapColors& c = map_state().colors;
  map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 10));
  ASSERT_EQ(map_state().layers[kLyStreets], 1);
  // Status and menu rows painted in a colour of their own, to see that nothing reaches them.
  gk_set_color(5);
  gk_clear();
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(count(c.street, 32, 463), 2000);
  EXPECT_GT(count(c.highway, 32, 463), 200);
  EXPECT_EQ(count(5, 0, 31), 640 * 32);
  EXPECT_EQ(count(5, 464, 479), 640 * 16);
  EXPECT_EQ(count(5, 32, 463), 0);
}

TEST_F(AndorraPictures, HighwaysAndBordersAppearAtTheirThresholds) {
  const MapColors& c = map_state().colors;
  struct Case {
    const char* what;
    ViewExtent view;
    bool streets, highways, borders;
  } cases[] = {
      {"half a mile: no borders yet", map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 6),
       true, true, false},
      {"4 miles: streets, highways, borders", map_fixture::around(425000, -15500, 40), true, true, true},
      {"the whole country: no streets", map_fixture::country(), false, true, true},
      {"80 miles: borders alone", map_fixture::around(425000, -15500, 800), false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    map_fixture::set_view(k.view);
    map_redraw(1, 1, 1, 1);
    EXPECT_EQ(count(c.street) > 0, k.streets) << map_state().view_scale;
    EXPECT_EQ(count(c.highway) > 0, k.highways) << map_state().view_scale;
    EXPECT_EQ(count(c.state_border) > 0, k.borders) << map_state().view_scale;
  }
}

int g_polls = 0, g_break_at = 0;

TEST_F(AndorraPictures, ABreakDuringTheStreetLayer) {
  MapState& m = map_state();
  const MapColors& c = m.colors;
  map_fixture::set_view(map_fixture::around(425000, -15300, 40));
  m.hooks.poll_input = [] {
    if (++g_polls == g_break_at) dos::signal_break();
  };
  g_polls = 0;
  g_break_at = -1;
  map_redraw(1, 1, 1, 1);
  const int streets = count(c.street), polls = g_polls;
  ASSERT_GT(count(c.highway), 0);
  // Count the polls of the street layer alone: with the highways off.
  m.layers[kLyHighways] = m.layers[kLyInterstates] = m.layers[kLyBoundaries] = 0;
  g_polls = 0;
  map_redraw(1, 1, 1, 1);
  const int street_polls = g_polls;
  ASSERT_LT(street_polls, polls);
  map_fixture::set_view(map_fixture::around(425000, -15300, 40));
  g_polls = 0;
  g_break_at = street_polls / 2;
  map_redraw(1, 1, 1, 1);
  const int part = count(c.street);
  EXPECT_GT(part, 0);
  EXPECT_LT(part, streets);
  EXPECT_EQ(count(c.highway), 0);
  EXPECT_EQ(m.layers[kLyHighways], 0);
  EXPECT_EQ(m.layers[kLyCities], 0);
  // The next redraw, the flag cleared at its start, leaves the skipped layers off until the
  // visibility rule sets them again.
  g_break_at = -1;
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(count(c.highway), 0);
  map_apply_visibility();
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(count(c.highway), 0);
  m.hooks.poll_input = nullptr;
}

}  // namespace
