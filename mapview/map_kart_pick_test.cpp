#include "mapview/map_kart_pick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kartmap/mr_internal.h"
#include "mapview/map_kart.h"
#include "mapview/map_kart_test_maps.h"
#include "mapview/map_test_util.h"
#include "platform/display/keys.h"
#include "platform/kit/form.h"
#include "platform/kit/screen.h"

namespace {

using karttest::MapSpec;

class KartPick : public maptest::Screen {
 protected:
  std::vector<std::string> popups_;
  void SetUp() override {
    maptest::Screen::SetUp();
    map_kart_state() = KartMapState{};
    kit::set_input_hook([this](const kit::Input&) {
      popups_.push_back(display::screen_text());
      return false;
    });
  }
  void TearDown() override {
    kit::set_input_hook(nullptr);
    map_kart_end();
    map_kart_state() = KartMapState{};
    maptest::Screen::TearDown();
  }
  void write_map(const std::string& code, const MapSpec& spec) { karttest::write_map(dir.path(), code, spec); }
  // Opens the maps as the environment's choice.
  static void start(std::initializer_list<const char*> codes) {
    KartRecord& r = map_kart_state().record;
    r = KartRecord{};
    std::memcpy(r.key, "et", 2);
    std::memcpy(r.directory, "C:\\", 3);
    for (const char* c : codes) std::memcpy(r.names[r.count++], c, 6);
    map_kart_write_record();
    ASSERT_EQ(map_kart_start(), 0);
    ASSERT_NE(map_kart_state().style, nullptr);
  }
  // The transform of a drawing with `scale` world units a pixel, the screen point (320, 240)
  // taken back to `at`, at detail 0.
  static void view(MrPoint at, std::int32_t scale) {
    KartMapState& k = map_kart_state();
    const MdWindow w{0, 0, 640, 480, 1, 1};
    std::int32_t centre[2] = {at.x, at.y}, range[2] = {320 * scale, 240 * scale};
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(mdXformBegin(w, 0, centre, range, &k.style->xform, 1, 0), 0);
      const MrPoint got = world(320, 240);
      centre[0] += at.x - got.x, centre[1] += at.y - got.y;
    }
    ASSERT_EQ(mdXformBegin(w, 0, centre, range, &k.style->xform, 1, 0), 0);
    ASSERT_EQ(world(320, 240).x, at.x);
    ASSERT_EQ(world(320, 240).y, at.y);
    k.detail = 0;
  }
  static MrPoint world(std::int16_t sx, std::int16_t sy) {
    std::int16_t n = 1;
    std::int32_t p[2] = {sx, 480 - sy};
    map_kart_hook_xform_inv(map_kart_state().style, 1, &n, p);
    return {p[0], p[1]};
  }
  static std::string street(std::int16_t sx, std::int16_t sy) {
    char name[kKartStreetNameSize + 1];
    std::memset(name, '#', sizeof name);
    if (map_kart_street_at(sx, sy, name) == 0) return "-";
    EXPECT_EQ(name[kKartStreetNameSize], '#');  // 20 bytes and no more
    return std::string(name, strnlen(name, kKartStreetNameSize));
  }
};

constexpr std::int32_t kX = 51200;  // a vertical street's x

TEST_F(KartPick, AFeatureCountsBelow5000WorldUnits) {
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 20480}, {kX, 40960}}, "HARBOUR ROAD"}}, {}});
  start({"ABD_SD"});
  view({kX - 5000, 20000}, 1);
  EXPECT_EQ(world(321, 240).x, kX - 4999);
  EXPECT_EQ(street(320, 240), "-");
  EXPECT_EQ(street(321, 240), "HARBOUR ROAD");
  EXPECT_EQ(street(330, 250), "HARBOUR ROAD");
  EXPECT_TRUE(popups_.empty());
}

TEST_F(KartPick, NothingBeforeTheFirstDrawingOrWithoutMaps) {
  EXPECT_EQ(street(320, 240), "-");  // stopped
  EXPECT_EQ(map_kart_feature_at(320, 240, 'l'), 0);
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "HARBOUR ROAD"}}, {}});
  start({"ABD_SD"});
  map_kart_state().style->xform = XformMatrix{};  // no transform yet
  EXPECT_EQ(street(320, 240), "-");
}

TEST_F(KartPick, TheFirstMapWithAFeatureInToleranceWins) {
  // The click at kX - 3000: the first map's street 3000 away, the second's 100.
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "FIRST MAP ROAD"}}, {}});
  write_map("YUM_AZ", {{{{{kX - 3072, 0}, {kX - 3072, 40960}}, "SECOND MAP ROAD"}}, {}});
  start({"ABD_SD", "YUM_AZ"});
  view({kX - 3000, 20000}, 1);
  EXPECT_EQ(street(320, 240), "FIRST MAP ROAD");
  // 6000 from the first map's street: the second map answers.
  view({kX - 6000, 20000}, 1);
  EXPECT_EQ(street(320, 240), "SECOND MAP ROAD");
}

TEST_F(KartPick, ALongNameGivesItsFirst20Characters) {
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "A VERY LONG STREET NAME INDEED"}}, {}});
  start({"ABD_SD"});
  view({kX - 100, 20000}, 1);
  EXPECT_EQ(street(320, 240), "A VERY LONG STREET N");
}

TEST_F(KartPick, LandmarksAreOnlyPointsAndTheNameStandsAboveTheClick) {
  // The landmark 6044 units left of the click, 302 pixels at 20 units a pixel.
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "HARBOUR ROAD"}}, {{{kX - 6144, 20480}, "OLD MILL"}}});
  start({"ABD_SD"});
  view({kX - 100, 20480}, 20);
  const int before = count(14);
  // Over the street a landmark search finds nothing.
  EXPECT_EQ(map_kart_feature_at(320, 240, 'p'), 0);
  EXPECT_EQ(count(14), before);
  // The street's name is written in colour 14, above the click.
  EXPECT_EQ(map_kart_feature_at(320, 240, 'l'), 0);
  const int above = count(14, 300, 200, 480, 239) - before;
  EXPECT_GT(above, 20);
  EXPECT_EQ(count(14) - before, above);
  const int painted = count(14);
  EXPECT_EQ(map_kart_feature_at(320 - 302, 240, 'p'), 0);
  EXPECT_GT(count(14), painted);
  EXPECT_TRUE(popups_.empty());
}

TEST_F(KartPick, ALibraryErrorIsShownAndTheMapsStayUsable) {
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "HARBOUR ROAD"}}, {}});
  start({"ABD_SD"});
  view({kX - 100, 20000}, 1);
  // The attribute file gone: reading the name fails.
  std::remove((dir.path() + "/ABD_SD.ANN").c_str());
  display::push_key(key::Enter);
  EXPECT_EQ(street(320, 240), "-");
  ASSERT_FALSE(popups_.empty());
  EXPECT_NE(popups_.back().find("mrFeatureAttrib error = 2"), std::string::npos);
  // Back again: the same search finds the name.
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "HARBOUR ROAD"}}, {}});
  EXPECT_EQ(street(320, 240), "HARBOUR ROAD");
}

// The map's file table, where the first close of an attribute file fails (the file is closed
// all the same).
MapFileOps g_files;
void* g_attributes = nullptr;
bool g_fail_close = false;
void* opening(const char* path, const char* mode) {
  void* f = g_files.open(path, mode);
  const std::string p(path);
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".ANN") == 0) g_attributes = f;
  return f;
}
int closing(void* file) {
  const int rc = g_files.close(file);
  if (file != g_attributes || !g_fail_close) return rc;
  g_fail_close = false;
  return -1;
}

TEST_F(KartPick, AFailedEndOfTheRetrievalIsShownAndLeavesTheMapFree) {
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "HARBOUR ROAD"}}, {}});
  start({"ABD_SD"});
  view({kX - 100, 20000}, 1);
  MapDatabaseHandle* db = map_kart_state().maps[0]->db;
  g_files = db->files;
  db->files.open = opening;
  db->files.close = closing;
  g_fail_close = true;
  display::push_key(key::Enter);
  EXPECT_EQ(street(320, 240), "-");
  ASSERT_FALSE(popups_.empty());
  EXPECT_NE(popups_.back().find("mrRetrieveEnd error = "), std::string::npos) << popups_.back();
  // No retrieval is left bound to the map, so it can be searched and closed again.
  EXPECT_EQ(db->bound, 0);
  EXPECT_EQ(street(320, 240), "HARBOUR ROAD");
  EXPECT_EQ(db->bound, 0);
}

TEST_F(KartPick, AddNodeProposesTheStreetAndTheNextOneAround) {
  // 100 units a pixel; the click 150 left of the avenue and 120 below the street.
  const MrPoint click{kX - 150, 20480 - 120};
  std::vector<MrPoint> cross;
  for (std::int32_t x = 0; x <= kX * 2; x += 20480) cross.push_back({x, 20480});
  write_map("ABD_SD", {{{{{kX, 0}, {kX, 40960}}, "AVENUE"}, {cross, "CROSS STREET"}}, {}});
  start({"ABD_SD"});
  view(click, 100);
  char first[20], second[20];
  ASSERT_EQ(map_kart_streets_at(320, 240, first, second), 1);
  EXPECT_EQ(std::string(first, 20), "CROSS STREET        ");
  EXPECT_EQ(std::string(second, 20), "AVENUE              ");
  // Far from both: nothing, both blank.
  view({kX - 20000, 30000}, 1);
  EXPECT_EQ(map_kart_streets_at(320, 240, first, second), 0);
  EXPECT_EQ(std::string(first, 20), std::string(20, ' '));
  EXPECT_EQ(std::string(second, 20), std::string(20, ' '));
}

// A picture of Label Roads on a drawn Kart map: the street drawn, its name written over the
// click, the map left as it was elsewhere.
TEST_F(KartPick, LabelRoadsOnADrawnMap) {
  std::vector<MrPoint> avenue, cross;
  for (std::int32_t y = 0; y <= 40960; y += 20480) avenue.push_back({kX, y});
  for (std::int32_t x = 0; x <= kX * 2; x += 20480) cross.push_back({x, 20480});
  write_map("ABD_SD", {{{avenue, "MAIN AVENUE"}, {cross, "HARBOUR ROAD"}}, {{{kX - 10240, 30720}, "OLD MILL"}}});
  start({"ABD_SD"});
  only({kLyKartMajorStreets, kLyStreets, kLyPlaces});
  // The view in 1/10000 degree, longitudes positive west: about 0..120000 world units wide.
  ASSERT_EQ(map_kart_set_view(0, 60, -100, 0), 0);
  ASSERT_EQ(map_kart_draw(68), 0);
  const std::uint8_t street = static_cast<std::uint8_t>(map_state().colors.street);
  ASSERT_GT(count(street), 300);
  // A click a few pixels beside the avenue, halfway up.
  std::int16_t n = 1;
  std::int32_t p[2] = {kX, 30720};
  ASSERT_EQ(map_kart_hook_xform(map_kart_state().style, 1, &n, p), 0);
  const auto cx = static_cast<std::int16_t>(p[0] - 3), cy = static_cast<std::int16_t>(480 - p[1]);
  // "MAIN AVENUE" in 8-pixel characters, in the rows above the click.
  const int x1 = std::min(639, cx + 12 * 8), y0 = cy - 20, y1 = cy - 1;
  const int all_before = count(14), box_before = count(14, cx - 1, y0, x1, y1);
  EXPECT_EQ(map_kart_feature_at(cx, cy, 'l'), 0);
  display::save_png(std::string(KV_BINARY_DIR) + "/kart_label_roads.png");
  const int added = count(14) - all_before;
  EXPECT_GT(added, 30);
  EXPECT_EQ(count(14, cx - 1, y0, x1, y1) - box_before, added);
  EXPECT_TRUE(popups_.empty());
}

}  // namespace
