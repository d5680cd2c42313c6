#include "mapview/map_kart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kartmap/mr_test_writer.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "mapview/map_test_util.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_param.h"

namespace {

using mrtest::Feature;
using mrtest::Node;

constexpr double kUnitsPerDegree = 2147483647.0 / 180.0;

std::int32_t world(double degrees) { return static_cast<std::int32_t>(degrees * kUnitsPerDegree); }

// The state's record with these maps, written to the environment.
void choose(const std::string& directory, const std::vector<std::string>& names) {
  KartRecord& r = map_kart_state().record;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, "et", 2);
  std::memcpy(r.directory, directory.data(), directory.size());
  for (std::size_t i = 0; i < names.size(); ++i) std::memcpy(r.names[i], names[i].data(), names[i].size());
  r.count = static_cast<std::int16_t>(names.size());
  map_kart_write_record();
}

void set_kart_params(std::int16_t point_labels, std::int16_t line_labels) {
  KartParamRecord p;
  map_kart_params_fill_defaults(p);
  p.point_labels = point_labels;
  p.line_labels = line_labels;
  ASSERT_EQ(rec_param_access('x', 'w', env_state().file, &p, 6, 0), 0);
}

bool stopped() {
  const KartMapState& k = map_kart_state();
  if (k.handle != nullptr || k.draw != nullptr || k.style != nullptr) return false;
  for (const KartOpenMap* m : k.maps)
    if (m != nullptr) return false;
  return true;
}

// ---- Values that need no map -----------------------------------------------------------------

TEST(KartDetail, FollowsTheViewHeightInMilesAgainstTheRanges) {
  const std::int16_t ranges[4] = {1, 3, 8, 20};
  // range y of a view h miles high.
  const auto range = [](double miles) {
    return static_cast<std::int32_t>(miles * 4294967294.0 / 24856.84 / 2.0);
  };
  const struct {
    double miles;
    std::int16_t level;
  } cases[] = {{0.5, 0}, {0.99, 0}, {1.01, 1}, {2.9, 1}, {3.1, 2}, {7.9, 2}, {8.1, 3}, {19.9, 3}, {20.1, 4},
               {400, 4}};
  for (const auto& c : cases) EXPECT_EQ(map_kart_detail_for(range(c.miles), ranges), c.level) << c.miles;
}

TEST(KartRetrieveMask, LinesAlwaysAreasWithParksOrWaterPointsWithPointLabels) {
  EXPECT_EQ(map_kart_retrieve_mask(false, 0), 0x06u);
  EXPECT_EQ(map_kart_retrieve_mask(true, 0), 0x66u);
  EXPECT_EQ(map_kart_retrieve_mask(false, 5), 0x07u);
  EXPECT_EQ(map_kart_retrieve_mask(true, 5), 0x67u);
}

// The style rules, per feature class and type, and the layers that hide them.
class KartStyle : public ::testing::Test {
 protected:
  KartDrawContext draw;
  KartStyleContext style;
  void SetUp() override {
    map_state() = MapState{};
    style.draw = &draw;
    for (std::int16_t& w : map_state().layers.w) w = 1;
  }
  void TearDown() override { map_state() = MapState{}; }
  std::int16_t run(std::int16_t kind, std::int32_t cls, std::int32_t type, MapFeature* out = nullptr) {
    MapFeature f;
    f.kind = kind, f.cls = cls, f.type = type;
    std::int16_t s = 0;
    EXPECT_EQ(map_kart_hook_feature_style(&style, &f, &s), 0);
    if (out != nullptr) *out = f;
    return s;
  }
};

TEST_F(KartStyle, StreetsByTypeRailroadsAreasAndPoints) {
  const MapColors& c = map_state().colors;
  const struct {
    std::int16_t kind;
    std::int32_t cls, type;
    std::int16_t style, colour, line_style, rank;
    const void* block;
  } cases[] = {
      {1, 1, 0, 1, c.freeway, 4, 0, &style.line_names},  {1, 1, 1, 1, c.highway, 3, 1, &style.line_names},
      {1, 1, 2, 1, c.highway, 3, 2, &style.line_names},  {1, 1, 3, 1, 11, 3, 3, &style.line_names},
      {1, 1, 4, 1, c.street, 2, 4, &style.line_names},   {1, 1, 5, 1, c.street, 1, 5, &style.line_names},
      {1, 1, 6, 1, 6, 1, 6, &style.line_names},          {1, 1, 10, 1, 6, 1, 10, &style.line_names},
      {1, 1, 7, 4, -1, 1, 7, &style.line_names},         {1, 1, 8, 4, -1, 1, 8, &style.line_names},
      {1, 1, 11, 4, -1, 1, 11, &style.line_names},       {1, 181, 0, 1, 5, 1, 3, &style.line_names},
      {1, 230, 9, 1, 5, 1, 3, &style.line_names},        {1, 3, 0, 4, -1, 1, 0, &style.line_names},
      {2, 2300, 0, 1, 1, 1, 0, &style.area_names},       {2, 2399, 0, 1, 1, 1, 0, &style.area_names},
      {2, 2400, 0, 1, 2, 1, 0, &style.area_names},       {0, 2030, 0, 1, 14, 1, 0, &style.point_names},
  };
  for (const auto& k : cases) {
    MapFeature f;
    draw.colour = -1;
    EXPECT_EQ(run(k.kind, k.cls, k.type, &f), k.style) << k.cls << "/" << k.type;
    if (k.colour >= 0) {
      EXPECT_EQ(draw.colour, k.colour) << k.cls << "/" << k.type;
    }
    EXPECT_EQ(draw.line_style, k.line_style) << k.cls << "/" << k.type;
    EXPECT_EQ(f.rank, k.rank) << k.cls << "/" << k.type;
    EXPECT_EQ(f.style, k.block) << k.cls << "/" << k.type;
  }
}

TEST_F(KartStyle, EachClassFollowsItsOwnLayer) {
  LayerFlags& l = map_state().layers;
  const struct {
    Layer layer;
    std::int16_t kind;
    std::int32_t cls, type;
  } cases[] = {
      {kLyInterstates, 1, 1, 0},   {kLyHighways, 1, 1, 2},    {kLyKartMajorStreets, 1, 1, 3},
      {kLyKartMajorStreets, 1, 1, 4}, {kLyStreets, 1, 1, 5},  {kLyStreets, 1, 1, 9},
      {kLyKartRailroads, 1, 4, 0}, {kLyKartWater, 2, 2350, 0}, {kLyKartParks, 2, 100, 0},
      {kLyMajorCities, 0, 300, 0}, {kLyMajorCities, 0, 2030, 0}, {kLyCities, 0, 310, 0},
      {kLyCities, 0, 2060, 0},     {kLyPlaces, 0, 4000, 0},
  };
  for (const auto& k : cases) {
    l[k.layer] = 0;
    EXPECT_EQ(run(k.kind, k.cls, k.type), 4) << k.cls << "/" << k.type;
    l[k.layer] = 1;
    EXPECT_EQ(run(k.kind, k.cls, k.type), 1) << k.cls << "/" << k.type;
  }
  // A big city is not a landmark: with the landmarks shown it is still hidden.
  l[kLyMajorCities] = 0;
  l[kLyPlaces] = 1;
  EXPECT_EQ(run(0, 2030, 0), 4);
}

TEST_F(KartStyle, LabelsTakeTheLookOfTheirTextClass) {
  char out[8];
  std::int16_t length = -1;
  const KartStyleBlock notice{0, 100}, odd{0, 7};
  const struct {
    const void* block;
    std::int16_t colour, size;
  } cases[] = {{&style.area_names, 15, 6}, {&style.line_names, map_state().colors.street, 8},
               {&style.point_names, map_state().colors.street, 6}, {&notice, 0, 6}, {&odd, 0, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(map_kart_hook_attribute_style(&style, const_cast<void*>(k.block), 1, "CENTRAL PARK", 1, out, sizeof out,
                                            &length),
              0);
    EXPECT_STREQ(out, "CENTRAL");  // cut to the room, always ended
    EXPECT_EQ(length, 7);
    EXPECT_EQ(draw.colour, k.colour);
    EXPECT_EQ(draw.char_w, k.size);
    EXPECT_EQ(draw.char_h, k.size);
  }
}

// ---- A written Kart map ----------------------------------------------------------------------

// The screen's view (10.0-11.024 W, 40.0-40.768 N); one Kart map "CITY" around its centre.
class KartMap : public maptest::Screen {
 protected:
  static constexpr double kLon = -10.512, kLat = 40.384;
  void SetUp() override {
    Screen::SetUp();
    map_kart_state() = KartMapState{};
    grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
    map_load_display_params(map_state().thresholds);
    map_state().colors.background = 7;
    for (std::int16_t& w : map_state().layers.w) w = 1;
    map_state().layers[kLyBoundaries] = 0;
  }
  void TearDown() override {
    map_kart_end();
    map_kart_state() = KartMapState{};
    Screen::TearDown();
  }
  // A point of the map about the view's centre, in (roughly) screen pixels: x right, y up.
  static MrPoint at(double px, double py) {
    return {world(kLon) + static_cast<std::int32_t>(px * 25000), world(kLat) + static_cast<std::int32_t>(py * 19000)};
  }
  // A line from x0 to x1 at height y, in steps the format can hold.
  static std::vector<MrPoint> across(double x0, double x1, double y) {
    std::vector<MrPoint> r;
    for (double x = x0; x < x1; x += 4) r.push_back(at(x, y));
    r.push_back(at(x1, y));
    return r;
  }
  static std::vector<MrPoint> box(double x0, double y0, double x1, double y1) {
    std::vector<MrPoint> r;
    for (double x = x0; x < x1; x += 4) r.push_back(at(x, y0));
    for (double y = y0; y < y1; y += 4) r.push_back(at(x1, y));
    for (double x = x1; x > x0; x -= 4) r.push_back(at(x, y1));
    for (double y = y1; y > y0; y -= 4) r.push_back(at(x0, y));
    return r;
  }
  struct Named {
    Feature f;
    std::string name;
  };
  static Feature street(std::uint8_t type, double y, std::int16_t cls = 1) {
    Feature f;
    f.cls = cls;
    f.flags = type;  // the type item is the low four bits of the flags byte
    f.rings = {across(-300, 300, y)};
    return f;
  }
  // Writes "<name>.MAP" and "<name>.ANN" with the features; names go to the attribute file.
  void write_map(const std::string& name, std::vector<Named> lines, std::vector<Named> points = {},
                 std::vector<Named> areas = {}) {
    Node root;
    root.level = 6;
    Node child;
    child.level = 2;
    child.ox = world(kLon) >> 8;
    child.oy = world(kLat) >> 8;
    std::vector<std::uint8_t> ann(16, 0);
    std::int32_t id = 1;
    const auto add = [&](std::vector<Named>& from, std::vector<Feature>& to) {
      for (Named& n : from) {
        n.f.id = id++;
        if (!n.name.empty()) {
          n.f.ann = static_cast<std::int32_t>(ann.size());
          mrtest::add_attributes(ann, {{1, n.name + std::string(1, '\0')}});
        }
        to.push_back(n.f);
      }
    };
    add(lines, child.lines);
    add(points, child.points);
    add(areas, child.areas);
    root.children = {child};
    const std::vector<std::uint8_t> bytes = mrtest::MapWriter(1).write(root);
    dir.write(name + ".map", std::string(bytes.begin(), bytes.end()));
    dir.write(name + ".ann", std::string(ann.begin(), ann.end()));
  }
  // The screen row of a map point after the last drawing.
  static int row_of(MrPoint p) {
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(mdXform(p.x, p.y, &x, &y, &map_kart_state().style->xform), 0);
    return 480 - y;
  }
  static int in_rows(std::uint8_t colour, int row, int half = 3) {
    return count(colour, 0, std::max(row - half, 0), 639, std::min(row + half, 479));
  }
  static void redraw() { map_redraw(1, 0, 1, 1); }
};

TEST_F(KartMap, WithoutMapsEveryOperationDoesNothing) {
  map_kart_start();  // no record in the environment
  EXPECT_EQ(map_kart_state().record.count, 0);
  EXPECT_TRUE(stopped());
  gk_set_color(3);
  gk_fill_bar(0, 0, 639, 479);
  EXPECT_EQ(map_kart_set_view(400000, 410000, 100000, 110000), 0);
  EXPECT_EQ(map_kart_draw(68), 0);
  EXPECT_EQ(map_kart_end(), 0);
  EXPECT_EQ(count(3, 0, 40, 639, 440), 640 * 401);
}

TEST_F(KartMap, TheRecordIsReadBackAsWritten) {
  choose("C:\\MAPS\\", {"ABD_SD", "YUM_AZ"});
  map_kart_state().record = KartRecord{};
  EXPECT_EQ(map_kart_read_record(), 1);
  const KartRecord& r = map_kart_state().record;
  EXPECT_EQ(std::memcmp(r.key, "et", 2), 0);
  EXPECT_STREQ(r.directory, "C:\\MAPS\\");
  EXPECT_STREQ(r.names[1], "YUM_AZ");
  EXPECT_EQ(r.names[2][0], '\0');
  EXPECT_EQ(r.count, 2);
  // The stored record is the 280 bytes of its layout under the two-letter key.
  std::uint8_t raw[300] = {'e', 't'};
  EXPECT_EQ(kf_read(env_state().file, raw, sizeof raw, 2, 2), 280);
  EXPECT_EQ(raw[278], 2);
  EXPECT_EQ(std::memcmp(raw + 52 + 9, "YUM_AZ", 6), 0);
}

// A start opens the chosen maps and binds every hook the desk has (10 and 11 stay free) with the
// start's settings; the end releases all of it and keeps the choice; a start while running ends
// the old state first.
TEST_F(KartMap, StartBindsTheHooksWithItsSettingsAndEndReleasesAll) {
  write_map("one", {{street(5, 0), ""}});
  write_map("two", {{street(5, 100), ""}});
  choose("C:\\", {"ONE", "TWO"});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(map_kart_start(), 0);
    const KartMapState& k = map_kart_state();
    KartDrawHandle* h = k.handle;
    ASSERT_NE(h, nullptr);
    ASSERT_NE(k.maps[0], nullptr);
    ASSERT_NE(k.maps[1], nullptr);
    EXPECT_EQ(k.maps[2], nullptr);
    EXPECT_EQ(k.maps[0]->handle, h);
    EXPECT_EQ(k.maps[1]->handle, h);
    EXPECT_EQ(k.style->handle, h);
    EXPECT_EQ(k.style->first, k.maps[0]);
    EXPECT_EQ(md_setup_flags(h), 0xFFFFu);  // every required hook and the window
    for (int n = 1; n <= 26; ++n) {
      if (n == 14 || n == 19 || n == 20) continue;
      const MdHook bound = mdBindHook(h, n, nullptr);
      EXPECT_EQ(bound != nullptr, n != kMdLabelBegin && n != kMdLabelEnd) << n;
      mdBindHook(h, n, bound);
    }
    std::int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, ax = 0, ay = 0, n = 0;
    mdGetDeviceWindow(h, &x0, &x1, &y0, &y1, &ax, &ay);
    EXPECT_EQ(std::vector<int>({x0, x1, y0, y1, ax, ay}), std::vector<int>({0, 640, 0, 480, 1, 1}));
    std::uint32_t mask = 0;
    mdGetRetrieveMask(h, &mask);
    EXPECT_EQ(mask, 103u);
    mdGetDetail(h, &n);
    EXPECT_EQ(n, 2);
    mdGetMaxPointLabels(h, &n);
    EXPECT_EQ(n, 5);
    mdGetMaxLineLabels(h, &n);
    EXPECT_EQ(n, 15);
    mdGetMaxAreaPoints(h, &n);
    EXPECT_EQ(n, 1000);
    mdGetMaxAreaBoundaries(h, &n);
    EXPECT_EQ(n, 1);
    // The first map's extent is the start's view.
    MrPoint centre{}, half{};
    mrExtent(k.maps[0]->db, &centre, &half);
    std::int32_t cx = 0, cy = 0, rx = 0, ry = 0;
    mdGetCenter(h, &cx, &cy);
    mdGetRange(h, &rx, &ry);
    EXPECT_EQ(std::vector<std::int32_t>({cx, cy, rx, ry}), std::vector<std::int32_t>({centre.x, centre.y, half.x, half.y}));
  }
  EXPECT_EQ(map_kart_end(), 0);
  EXPECT_TRUE(stopped());
  EXPECT_EQ(map_kart_state().record.count, 2);
  EXPECT_EQ(map_kart_end(), 0);  // a second end has nothing to do
  EXPECT_EQ(map_kart_draw(68), 0);
}

// A map file damaged after it was opened: the retrieval hook's failure is KartDraw's error 2,
// and the program ends with the step, the status and its text, after leaving graphics.
TEST_F(KartMap, AMapDamagedAfterItsOpenEndsTheProgramWithTheDrawingsMessage) {
  write_map("city", {{street(3, 0), "MAIN"}});
  choose("C:\\", {"CITY"});
  map_kart_start();
  ASSERT_NE(map_kart_state().handle, nullptr);
  const std::string whole = [&] {
    std::ifstream in(dir.path() + "/city.map", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_GT(whole.size(), 40u);
  // The root's header stays; the records it points to are gone.
  std::ofstream(dir.path() + "/city.map", std::ios::binary | std::ios::trunc).write(whole.data(), 24);
  EXPECT_EXIT(redraw(), ::testing::ExitedWithCode(160),
              "Problem with drawing procedure\\.  Errno\\.2: hook returned non-zero status");
}

TEST_F(KartMap, AViewWestOfTheMeridianHasANegativeCentreAndAPositiveRange) {
  write_map("city", {{street(5, 0), ""}});
  choose("C:\\", {"CITY"});
  map_kart_start();
  ASSERT_NE(map_kart_state().handle, nullptr);
  // 40.0-40.768 N, 10.0-11.024 W.
  EXPECT_EQ(map_kart_set_view(400000, 407680, 100000, 110240), 0);
  const KartMapState& k = map_kart_state();
  const std::int32_t ya = world(40.0), yb = world(40.768), xa = world(-10.0), xb = world(-11.024);
  EXPECT_LT(k.centre_x, 0);
  EXPECT_NEAR(k.centre_x, xa / 2.0 + xb / 2.0, 2);
  EXPECT_NEAR(k.centre_y, ya / 2.0 + yb / 2.0, 2);
  EXPECT_NEAR(k.range_y, (yb - ya) / 2, 2);
  EXPECT_GT(k.range_x, 0);
  // The whole span, shrunk by the cosine of the middle latitude.
  EXPECT_NEAR(k.range_x, (xa - xb) * std::cos(40.384 * M_PI / 180), 1000);
  std::int32_t cx = 0, cy = 0;
  mdGetCenter(k.handle, &cx, &cy);
  EXPECT_EQ(cx, k.centre_x);
}

TEST_F(KartMap, AMapThatFailsToOpenEmptiesTheChoice) {
  write_map("one", {{street(5, 0), ""}});
  write_map("three", {{street(5, 0), ""}});
  choose("C:\\", {"ONE", "TWO", "THREE"});
  display::push_key(key::Enter);  // the pop-up naming the missing map
  map_kart_start();
  EXPECT_TRUE(stopped());
  EXPECT_EQ(map_kart_state().record.count, 0);
  map_kart_state().record.count = 9;
  EXPECT_EQ(map_kart_read_record(), 1);
  EXPECT_EQ(map_kart_state().record.count, 0);
  EXPECT_EQ(map_kart_state().record.names[0][0], '\0');
  EXPECT_EQ(map_kart_draw(68), 0);
}

// The desk's redraw with Kart data: every street type in its colour and width, type 8 never,
// the railroad, water and parks, a big city's cross.
TEST_F(KartMap, TheRedrawDrawsStreetsInTheirColours) {
  write_map("city",
            {{street(0, 150), "I 5"}, {street(1, 100), ""}, {street(3, 50), ""}, {street(6, -50), ""},
             {street(8, -100), ""}, {street(2, -150, 181), ""}},
            {{[] {
                Feature f;
                f.cls = 2030;
                f.rings = {{at(-200, -200)}};
                return f;
              }(),
              ""}},
            {{[] {
                Feature f;
                f.cls = 2300;
                f.rings = {box(-280, -230, -240, -180)};
                return f;
              }(),
              ""},
             {[] {
                Feature f;
                f.cls = 100;
                f.rings = {box(240, -230, 280, -180)};
                return f;
              }(),
              ""}});
  choose("C:\\", {"CITY"});
  map_kart_start();
  ASSERT_NE(map_kart_state().handle, nullptr);
  redraw();
  if (const char* out = std::getenv("KART_PNG")) display::save_png(out);
  const MapColors& c = map_state().colors;
  ASSERT_NE(map_kart_state().style, nullptr);
  // Each line's rows hold its colour across the screen; the width follows the line style.
  const int interstate = row_of(at(0, 150)), highway = row_of(at(0, 100)), major = row_of(at(0, 50)),
            minor = row_of(at(0, -50)), hidden = row_of(at(0, -100)), rail = row_of(at(0, -150));
  EXPECT_GE(in_rows(static_cast<std::uint8_t>(c.freeway), interstate), 4 * 600);
  EXPECT_GE(in_rows(static_cast<std::uint8_t>(c.highway), highway), 3 * 600);
  EXPECT_LT(in_rows(static_cast<std::uint8_t>(c.highway), highway), 4 * 640);
  EXPECT_GE(in_rows(11, major), 3 * 600);
  EXPECT_GE(in_rows(6, minor), 600);
  EXPECT_LT(in_rows(6, minor), 2 * 640);
  EXPECT_EQ(in_rows(7, hidden, 2), 640 * 5);  // type 8: background only
  EXPECT_GE(in_rows(5, rail), 600);
  // Water on the left, the park on the right, the city's cross between.
  const int area_row = row_of(at(0, -205));
  EXPECT_GT(count(1, 0, area_row - 10, 319, area_row + 10), 300);
  EXPECT_GT(count(2, 320, area_row - 10, 639, area_row + 10), 300);
  EXPECT_GT(count(14, 0, row_of(at(0, -200)) - 3, 639, row_of(at(0, -200)) + 3), 4);

  // Hiding water, parks and the point labels: only lines are retrieved.
  set_kart_params(0, 40);
  LayerFlags& l = map_state().layers;
  l[kLyKartWater] = l[kLyKartParks] = 0;
  redraw();
  EXPECT_EQ(map_kart_state().retrieve_mask, 6u);
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(count(14), 0);
  EXPECT_GE(in_rows(11, major), 3 * 600);
}

// The names through the desk's own hooks: the interstate's shield centred on its line, a
// street's name in the stroke font just above it, the town's name above its cross, and nothing
// else in those colours. The data notice sits 1 % inside the lower-left corner of the whole
// screen, under the status line, where the redraw's map band does not reach: it shows once the
// kernel may draw there.
TEST_F(KartMap, TheRedrawPlacesNamesShieldsAndTheDataNotice) {
  Feature town;
  town.cls = 2030;
  town.rings = {{at(100, -100)}};
  write_map("city", {{street(0, 150), "\x81" "5"}, {street(3, 0), "MAIN"}}, {{town, "TOWN"}});
  choose("C:\\", {"CITY"});
  map_kart_start();
  ASSERT_NE(map_kart_state().handle, nullptr);
  redraw();
  if (const char* out = std::getenv("KART_LABELS_PNG")) display::save_png(out);
  const MapColors& c = map_state().colors;
  const auto label = static_cast<std::uint8_t>(c.street);
  const int interstate = row_of(at(0, 150)), main = row_of(at(0, 0)), town_row = row_of(at(100, -100));
  std::int32_t town_x = 0, ignored = 0;
  ASSERT_EQ(mdXform(at(100, -100).x, at(100, -100).y, &town_x, &ignored, &map_kart_state().style->xform), 0);
  // The shield: its red top, white outline and number on the interstate's rows only.
  EXPECT_GT(count(4, 0, interstate - 12, 639, interstate + 12), 30);
  EXPECT_GT(count(15, 0, interstate - 12, 639, interstate + 12), 40);
  EXPECT_EQ(count(4) + count(15), count(4, 0, interstate - 12, 639, interstate + 12) +
                                      count(15, 0, interstate - 12, 639, interstate + 12));
  // The street's name reads along it, clear of the three-pixel line; the town's stands above it.
  const int street_name = count(label, 0, main - 11, 639, main - 2);
  EXPECT_GT(street_name, 30);
  const int town_name = count(label, town_x - 16, town_row - 9, town_x + 16, town_row - 2);
  EXPECT_GT(town_name, 20);
  EXPECT_EQ(count(label), street_name + town_name);
  EXPECT_GT(count(14, town_x - 2, town_row - 2, town_x + 2, town_row + 2), 4);
  // The notice is under the status line: not in the band.
  EXPECT_EQ(count(0, 0, 32, 639, 463), 0);
  gk_word x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  gk_convert_point(0, 0, x1, y1);
  gk_convert_point(639, 479, x2, y2);
  const gk_word frame = -1;
  gk_set_viewport(x1, y1, x2, y2, frame, frame);
  ASSERT_EQ(map_kart_draw(68), 0);
  if (const char* out = std::getenv("KART_NOTICE_PNG")) display::save_png(out);
  // Its circled C reaches a little left of the text's origin at x 6. (Screen row 0 is device
  // row 480, which the background fill of rows 0 to 479 leaves alone.)
  const int notice = count(0, 0, 464, 6 + 32 * 6, 479);
  EXPECT_GT(notice, 100);
  EXPECT_EQ(count(0, 0, 1, 639, 479), notice);
}

// A display list too small for the labels is a warning: the map is drawn all the same.
TEST_F(KartMap, AWarningLetsTheDrawingGoOn) {
  write_map("city", {{street(3, 0), ""}});
  choose("C:\\", {"CITY"});
  set_kart_params(3000, 3000);
  map_kart_start();
  map_kart_set_view(400000, 407680, 100000, 110240);
  map_kart_draw(68);
  EXPECT_EQ(map_kart_check(map_kart_state().handle, "after"), 0);
  EXPECT_GE(in_rows(11, row_of(at(0, 0))), 3 * 600);
}

TEST_F(KartMap, TheCheckPassesWarningsAndEndsTheProgramOnErrors) {
  write_map("city", {{street(3, 0), ""}});
  choose("C:\\", {"CITY"});
  map_kart_start();
  KartDrawHandle* h = map_kart_state().handle;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mdSetRange(h, 0, 5), kMdBadValue);
  EXPECT_EQ(map_kart_check(h, "Problem setting range of map. "), kMdBadValue);
  // A small display list: the drawing begins with the warning -4, which the check hands back.
  KartDrawMemoryOps ops{&map_kart_alloc, &map_kart_free, &map_kart_memset};
  KartDrawContext draw;
  KartDrawHandle* small = mdCreate(map_kart_state().maps[0], &draw, map_kart_state().style, &ops, 16);
  for (int n : {1, 2, 3, 4, 5, 6, 8, 12, 13, 17, 18, 21, 22, 23, 24})
    mdBindHook(small, n, reinterpret_cast<MdHook>(+[]() { return 0; }));
  mdBindHook(small, kMdDrawBegin, reinterpret_cast<MdHook>(&map_kart_hook_draw_begin));
  mdSetDeviceWindow(small, 0, 640, 0, 480, 1, 1);
  mdBeginDraw(small);
  EXPECT_EQ(map_kart_check(small, "Problem beginning the drawing process. "), kMdBufferTooSmall);
  mdEndDraw(small);
  // An error: everything released and the program ended with the text, status and reason.
  mdBindHook(small, kMdDrawBegin, nullptr);
  mdBeginDraw(small);
  EXPECT_EXIT(map_kart_check(small, "Problem beginning the drawing process. "), ::testing::ExitedWithCode(160),
              "Problem beginning the drawing process.  Errno\\.[0-9]+: ");
  mdFree(small);
}

// ---- Shields ---------------------------------------------------------------------------------

TEST_F(KartMap, ShieldsAreDrawnInTheirColoursAndMoveThePoint) {
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(map_kart_shield_size(nullptr, 130, &w, &h), 0);
  EXPECT_EQ(w, 28);
  EXPECT_EQ(h, 22);
  gk_set_color(7);
  gk_fill_bar(0, 0, 639, 479);
  const struct {
    std::int16_t code;
    std::int32_t x;
    std::uint8_t fill1, fill2;
  } cases[] = {{129, 100, 4, 1}, {130, 200, 8, 8}, {131, 300, 4, 4}};
  for (const auto& k : cases) {
    std::int32_t x = k.x, y = 300;
    EXPECT_EQ(map_kart_draw_shield(nullptr, &x, &y, k.code), 0);
    EXPECT_EQ(x, k.x + 17);
    EXPECT_EQ(y, 311);
    // Screen rows 480 - 322 .. 480 - 300.
    EXPECT_GT(count(k.fill1, k.x, 158, k.x + 28, 180), 40) << k.code;
    EXPECT_GT(count(k.fill2, k.x, 158, k.x + 28, 180), 40) << k.code;
    EXPECT_GT(count(15, k.x, 158, k.x + 28, 180), 40) << k.code;
    EXPECT_EQ(count(15, k.x + 29, 150, k.x + 60, 190), 0) << k.code;
  }
  std::int32_t x = 400, y = 300;
  EXPECT_EQ(map_kart_draw_shield(nullptr, &x, &y, 132), 0);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(count(7, 390, 150, 440, 190), 51 * 41);
}

// Labels in the stroke font through the pen hooks, thin whatever road came last, with the
// program's own shields in place of the font's outlines.
TEST_F(KartMap, LabelsAreStrokedWithTheProgramsShields) {
  gk_set_color(7);
  gk_fill_bar(0, 0, 639, 479);
  KartDrawContext draw;
  draw.colour = 13;
  draw.line_style = 4;
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(map_kart_hook_text_size(&draw, "\x82" "66", 3, &w, &h), 0);
  EXPECT_EQ(w, -28);
  EXPECT_EQ(h, 22);
  EXPECT_EQ(map_kart_hook_text_size(&draw, "MAIN", 4, &w, &h), 0);
  EXPECT_GT(w, 4 * 6);
  EXPECT_EQ(map_kart_hook_draw_text(&draw, "MAIN", 4, 100, 300, 0, nullptr), 0);
  EXPECT_EQ(draw.line_style, 1);
  const int text = count(13, 95, 160, 150, 185);
  EXPECT_GT(text, 20);
  EXPECT_LT(text, 4 * 8 * 8);  // strokes one pixel wide, not filled
  EXPECT_EQ(count(13, 150, 0, 639, 479), 0);
  EXPECT_EQ(map_kart_hook_draw_text(&draw, "\x81" "5", 2, 300, 300, 0, nullptr), 0);
  for (std::uint8_t colour : {4, 1, 15}) EXPECT_GT(count(colour, 280, 160, 330, 200), 20) << int(colour);
  // The shield leaves the pen white: its number is not in the label's colour.
  EXPECT_EQ(count(13, 280, 160, 330, 200), 0);
  if (const char* out = std::getenv("KART_TEXT_PNG")) display::save_png(out);
}

}  // namespace
