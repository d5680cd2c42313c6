// Headless pictures of the own street maps built from the Andorra extract (© OpenStreetMap
// contributors, ODbL): what the redraw shows at the scales the default parameters set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geocode/street_record.h"
#include "mapview/map_highlight.h"
#include "mapview/map_labels.h"
#include "mapview/map_test_util.h"
#include "mapview/map_picks.h"
#include "mapview/map_print.h"
#include "mapview/map_redraw.h"
#include "platform/gk/gs_render.h"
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
    maptest::save_frame();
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
    // Shields and labels share the borders' white: this picture is of the layers alone.
    for (Layer l : {kLyStreetLabels, kLyHighwayLabels, kLyInterstateLabels}) map_state().layers[l] = 0;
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

// ---- Street labels, streets at a point, Highlight Road ---------------------------------------

std::string name_of(const char* n) {
  std::string s(n, 20);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The zone a remembered label's segment stands in, on the current view.
int zone_of(const RoadLabelEntry& e) {
  const MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  const MapScreenPoint a = map_screen_point(fx, fy, m.device_w, m.device_h, m.view, e.lon1, e.lat1);
  const MapScreenPoint b = map_screen_point(fx, fy, m.device_w, m.device_h, m.view, e.lon2, e.lat2);
  return map_label_zone_of(a.x, a.y, b.x, b.y, m.zones.zone_w, m.zones.zone_h, m.device_w, m.device_h);
}

TEST_F(AndorraPictures, StreetLabelsOnePerZoneTheHeaviestFirst) {
  const MapState& m = map_state();
  struct Case {
    const char* what;
    const char* png;
    ViewExtent view;
  } cases[] = {
      {"the capital at a mile", "labels_capital.png", map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 10)},
      {"the country: highways alone", "labels_country.png", map_fixture::country()},
  };
  int small = 0, big = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    map_fixture::set_view(k.view);
    map_redraw(1, 1, 1, 1);
    display::save_png(std::string(KV_BINARY_DIR) + "/" + k.png);
    const RoadLabelList& l = m.auto_labels;
    ASSERT_GT(l.count, 3);
    EXPECT_LE(l.count, kStreetLabelsMax);
    // The heaviest road of the cache is labelled first; a highway outweighs the streets.
    EXPECT_EQ(name_of(l.entries[0].name), name_of(m.street_cache.entries[0].name));
    EXPECT_LT(map_road_name_class(l.entries[0].name), 5);
    bool taken[kLabelZones] = {};
    for (int i = 0; i < l.count; ++i) {
      const std::string name = name_of(l.entries[i].name);
      EXPECT_NE(name.rfind("UNKNOWN", 0), 0u) << name;
      const int z = zone_of(l.entries[i]);
      ASSERT_GE(z, 0) << name;
      EXPECT_FALSE(taken[z]) << name << " in zone " << z;
      taken[z] = true;
      for (int j = 0; j < i; ++j) EXPECT_NE(name, name_of(l.entries[j].name));
      if (map_road_name_class(l.entries[i].name) < 5) {
        char number[5];
        (map_road_shield_number(l.entries[i].name, number) == 4 ? big : small) += 1;
      }
    }
  }
  // The general roads carry one-digit shields (the extract has no highway of more digits).
  EXPECT_GT(small, 0);
  EXPECT_EQ(big, 0);
  // Without labels on streets and highways the redraw places none.
  map_fixture::set_view(cases[0].view);
  map_state().layers[kLyStreetLabels] = map_state().layers[kLyHighwayLabels] = 0;
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(m.auto_labels.count, 0);
}

TEST_F(AndorraPictures, StreetsUnderEveryDrawnSegmentHaveAName) {
  MapState& m = map_state();
  map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 10));
  map_state().layers[kLyStreetLabels] = 0;  // labels would cover the streets under them
  map_state().layers[kLyCities] = map_state().layers[kLyMajorCities] = map_state().layers[kLyPlaces] = 0;
  map_redraw(1, 1, 1, 1);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  // The midpoints of street segments inside the band, each on a street pixel: every one is found
  // with a name (rounding would make some come out just short of their segment).
  StreetRecord r;
  std::vector<std::pair<int, int>> points;
  char key[kCellKeyLength];
  map_cell_key_of(kCellStreet, map_fixture::kCapitalLat, map_fixture::kCapitalLon, key);
  // The points first: the search reads the same file.
  map_read_records(m.kvl.slots[0], key, kCellKeyLength, [&](const std::uint8_t* rec, int length) {
    gcd_clear_street_record(r);
    const std::uint8_t* p = rec + kCellStreamOffset;
    const std::uint8_t* end = rec + length;
    while (p < end) {
      const std::uint16_t g = gcd_decode_street_record(r, p, end);
      if ((g & kGroupLengthMask) == 0) break;
      p += g & kGroupLengthMask;
      const MapScreenPoint a = map_screen_point(fx, fy, m.device_w, m.device_h, m.view, r.start_lon, r.start_lat);
      const MapScreenPoint b = map_screen_point(fx, fy, m.device_w, m.device_h, m.view, r.end_lon, r.end_lat);
      const std::int64_t x = (a.x + b.x) / 2, y = (a.y + b.y) / 2;
      if (x < 2 || x > 637 || y < 34 || y > 461 || display::pixel(int(x), int(y)) != m.colors.street) continue;
      points.emplace_back(int(x), int(y));
    }
    return true;
  });
  int tried = 0, named = 0;
  for (const auto& [x, y] : points) {
    ++tried;
    StreetsAtPoint s;
    if (map_streets_at_point(std::int16_t(x), std::int16_t(y), m.view, m.device_w, m.device_h, s) == 1 &&
        s.name[0][0] != '\0')
      ++named;
  }
  ASSERT_GT(tried, 50);
  EXPECT_EQ(named, tried);
}

TEST_F(AndorraPictures, HighlightRoadOnAHiddenHighwayWaitsForTheZoomOut) {
  MapState& m = map_state();
  // White is also the borders' colour: what four miles show without the highlight.
  map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 40));
  map_redraw(1, 1, 1, 1);
  const int plain = count(m.colors.overlay, 32, 463);
  // Close in, with the highways hidden as their layer would be at another scale.
  map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 10));
  map_redraw(1, 1, 1, 1);
  ASSERT_GT(m.auto_labels.count, 0);
  // The heaviest road of the view is a highway; highlight it while highways are hidden.
  char name[20];
  std::memcpy(name, m.street_cache.entries[0].name, 20);
  ASSERT_LT(map_road_name_class(name), 5);
  m.layers[kLyHighways] = 0;
  map_redraw(1, 1, 1, 1);
  const int before = count(m.colors.overlay, 32, 463);
  map_highlight_road_named('h', name);
  EXPECT_EQ(count(m.colors.overlay, 32, 463), before);
  EXPECT_EQ(m.road_labels[kRoadHighways].count, 0);
  // Zoomed out, the highways shown: the road is drawn highlighted by every redraw.
  map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 40));
  ASSERT_EQ(m.layers[kLyHighways], 1);
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(count(m.colors.overlay, 32, 463), plain + 100);
  map_highlight_road_named('h', name);
  EXPECT_GT(m.road_labels[kRoadHighways].count, 0);
  display::save_png(std::string(KV_BINARY_DIR) + "/labels_highlight.png");
}

// The map printed through the colour PostScript driver and rendered by Ghostscript shows what
// the screen shows: compared in blocks of 20 by 20 screen pixels, colour by colour.
TEST_F(AndorraPictures, PrintedMapMatchesTheScreen) {
  if (!gk::testing::have_gs()) GTEST_SKIP() << "gs not installed";
  map_fixture::set_view(map_fixture::around(425000, -15300, 40));
  map_redraw(1, 1, 1, 1);
  ::setenv("KVDESK_PATH", "C:\\;D:\\", 1);  // the drivers are in the program data
  ::setenv("KVDESK_PRINTER", (dir->path() + "/printer.out").c_str(), 1);
  ASSERT_EQ(map_print_setup("AHDCPST.PRT"), 1);
  std::string page;
  gk::set_printer_port([&page](std::string_view data) {
    page.append(data);
    return true;
  });
  ASSERT_EQ(gk_print_screen(), 0);
  gk::set_printer_port(nullptr);
  ::unsetenv("KVDESK_PRINTER");
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0, ph = 0, pw = 0;
  ASSERT_EQ(std::sscanf(page.c_str() + page.find("%%BoundingBox:"), "%%%%BoundingBox: %lf %lf %lf %lf", &bx1, &by1,
                        &bx2, &by2), 4);
  ASSERT_EQ(std::sscanf(page.c_str() + page.find("/PageSize ["), "/PageSize [%lf %lf]", &pw, &ph), 2);
  constexpr int kDpi = 40;
  const gk::testing::Ppm p = gk::testing::render(page, kDpi);
  ASSERT_GT(p.w, 0);
  const bool turned = bx2 - bx1 < by2 - by1;  // the screen's width along the paper
  // Each rendered pixel inside the picture is put back on the screen pixel it shows.
  constexpr int kBlock = 20, kCols = 640 / kBlock, kRows = 480 / kBlock;
  double sum[kRows][kCols][3] = {}, want[kRows][kCols][3] = {};
  int n[kRows][kCols] = {};
  const double px1 = bx1 * kDpi / 72, px2 = bx2 * kDpi / 72;
  const double py1 = (ph - by2) * kDpi / 72, py2 = (ph - by1) * kDpi / 72;  // PostScript counts up
  for (int oy = 0; oy < p.h; ++oy) {
    for (int ox = 0; ox < p.w; ++ox) {
      const double u = (ox + 0.5 - px1) / (px2 - px1), v = (oy + 0.5 - py1) / (py2 - py1);
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      const int sx = static_cast<int>((turned ? 1 - v : u) * 640), sy = static_cast<int>((turned ? u : v) * 480);
      if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480) continue;
      const std::uint32_t c = p.at(ox, oy);
      double* s = sum[sy / kBlock][sx / kBlock];
      s[0] += c >> 16 & 255, s[1] += c >> 8 & 255, s[2] += c & 255;
      ++n[sy / kBlock][sx / kBlock];
    }
  }
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t c = display::rgb_of_index(display::pixel(x, y));
      double* w = want[y / kBlock][x / kBlock];
      w[0] += c >> 16 & 255, w[1] += c >> 8 & 255, w[2] += c & 255;
    }
  int compared = 0, off = 0;
  double worst = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (n[r][c] < 20) continue;
      ++compared;
      for (int k = 0; k < 3; ++k) {
        const double d = std::abs(sum[r][c][k] / n[r][c] - want[r][c][k] / (kBlock * kBlock));
        worst = std::max(worst, d);
        if (d > 24) ++off;
      }
    }
  EXPECT_GT(compared, kRows * kCols * 9 / 10);
  EXPECT_LT(off, compared / 20) << "worst " << worst;
}

}  // namespace
