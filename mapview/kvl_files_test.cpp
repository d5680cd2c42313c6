#include "mapview/kvl_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geocode/gcd_city.h"
#include "mapview/map_graphics.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"

namespace {

std::vector<int> g_messages;
void record_message(int n) { g_messages.push_back(n); }

std::string street_key(std::int32_t lat_s, std::int32_t lon_s) {
  char k[kCellKeyLength];
  map_street_cell_key(lat_s, lon_s, k);
  return std::string(k, sizeof k);
}
std::string highway_key(std::int32_t lat_s, std::int32_t lon_s) {
  char k[kCellKeyLength];
  map_highway_cell_key(lat_s, lon_s, k);
  return std::string(k, sizeof k);
}

struct KvlFilesTest : ::testing::Test {
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    map_state().hooks.show_message = record_message;
    gcd_state() = GeocodeState{};
    g_messages.clear();
    app_status() = 0;
    dos::clear_break();
  }
  void TearDown() override {
    map_close_map_files();
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
    ::unsetenv("KVDESK_PATH");
    dos::clear_break();
  }
  // A keyed file of the given records, each written with its own key length.
  static void write_file(const char* path, const std::vector<std::pair<std::string, int>>& records) {
    ASSERT_EQ(kf_create(path, 2048, 10), 0);
    KeyedFile* f = kf_open(path, kKfNormal);
    ASSERT_NE(f, nullptr);
    for (const auto& [r, key_len] : records) ASSERT_EQ(kf_write(f, r.data(), key_len, static_cast<int>(r.size())), 0);
    ASSERT_EQ(kf_close(f), 0);
  }
  // A cell record: the key, two ordering bytes, a stream made of the tag.
  static std::pair<std::string, int> cell(const std::string& key, char order, const std::string& tag) {
    return {key + std::string(1, '0') + order + tag, kCellRecordKeyLength};
  }
};

TEST_F(KvlFilesTest, CellKeysNameTheCellAboveAndToTheLeft) {
  std::int32_t s = 0;
  map_to_arc_seconds(418800, s);
  EXPECT_EQ(s, 150768);
  map_to_arc_seconds(-14, s);
  EXPECT_EQ(s, -5);  // truncated toward zero
  const struct {
    std::int32_t lat, lon;
    const char* street;
    const char* highway;
  } cases[] = {
      {179, 0, "c000300003", "a010010000"},
      {180, 1, "c000600003", "a010010000"},        // on a multiple: the cell above
      {150768, 315468, "c415408739", "a420880000"}, // 41.88 N 87.63 W
      {3600, 3599, "c010300100", "a020010000"},
      {0, -1, "c000320003", "a010730000"},          // east: 720000 (259200) plus the magnitude
      {-179, -5119, "cA00320127", "aA10740000"},    // south: +17 on the first digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(street_key(c.lat, c.lon), c.street) << c.lat << " " << c.lon;
    EXPECT_EQ(highway_key(c.lat, c.lon), c.highway) << c.lat << " " << c.lon;
  }
  char k[kCellKeyLength];
  map_cell_key_of(kCellPlace, 418800, 876300, k);
  EXPECT_EQ(std::string(k, 10), "e415408739");
  map_cell_key_of(kCellHighway, 418800, 876300, k);
  EXPECT_EQ(std::string(k, 10), "a420880000");
  // Hostile coordinates keep the key's width.
  EXPECT_EQ(street_key(2147483647, -2147483647 - 1).size(), 10u);
}

TEST_F(KvlFilesTest, WalkReadsEveryCellTheViewTouchesInOrder) {
  // A view of about 2 x 1.5 cells of 3 minutes, and records in and around it.
  const ViewExtent view{876000, 876600, 418500, 419000};
  std::int32_t lat0, lat1, lon0, lon1;
  map_to_arc_seconds(view.y_min, lat0);
  map_to_arc_seconds(view.y_max, lat1);
  map_to_arc_seconds(view.x_min, lon0);
  map_to_arc_seconds(view.x_max, lon1);
  const std::string inside = street_key(lat0, lon0);
  const std::string corner = street_key(lat1, lon1);
  const std::string far_away = street_key(lat1 + 1800, lon1);
  std::string inside_place = inside;
  inside_place[0] = kCellPlace;
  write_file("C:\\AD.KVL", {cell(inside, '1', "first"), cell(inside, '2', std::string(2100, 'x')),
                            cell(inside, '3', "third"), cell(corner, '1', "corner"),
                            cell(far_away, '1', "far"), cell(inside_place, '1', "place")});
  KeyedFile* f = kf_open("C:\\AD.KVL", kKfReadOnly);
  ASSERT_NE(f, nullptr);
  std::vector<std::string> seen;
  auto visit = [&](const std::uint8_t* r, int n) {
    seen.emplace_back(reinterpret_cast<const char*>(r) + kCellStreamOffset, n - kCellStreamOffset);
    return true;
  };
  EXPECT_EQ(map_walk_cells(f, kCellStreet, view, visit), 0);
  // The record too long for the reader's buffer is passed over; the cell's others are read.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "third", "corner"}));

  seen.clear();
  EXPECT_EQ(map_walk_cells(f, kCellPlace, view, visit), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"place"});

  // The visitor ends the walk; so does a break, before the first record.
  seen.clear();
  EXPECT_EQ(map_walk_cells(f, kCellStreet, view, [&](const std::uint8_t* r, int n) { return visit(r, n) && false; }), 1);
  EXPECT_EQ(seen.size(), 1u);
  seen.clear();
  dos::signal_break();
  EXPECT_EQ(map_walk_cells(f, kCellStreet, view, visit), 1);
  EXPECT_TRUE(seen.empty());
  dos::clear_break();
  EXPECT_EQ(map_walk_cells(nullptr, kCellStreet, view, visit), 0);
  kf_close(f);
}

TEST_F(KvlFilesTest, WalkOfOneDegreeCellsAndMajorCities) {
  const ViewExtent view{-17804, -14221, 424350, 426571};  // Andorra, east of Greenwich
  std::int32_t lat, lon;
  map_to_arc_seconds(425000, lat);
  map_to_arc_seconds(-15000, lon);
  std::string g1(kMajorCityRecordSize, ' '), g2(kMajorCityRecordSize, ' ');
  g1[0] = g2[0] = kMajorCity;
  g1[1] = '0', g1[2] = '1', g2[1] = '0', g2[2] = '2';
  write_file("C:\\AD.KVL", {cell(highway_key(lat, lon), '1', "road"), {g2, kMajorCityKeyLength},
                            {g1, kMajorCityKeyLength}});
  KeyedFile* f = kf_open("C:\\AD.KVL", kKfReadOnly);
  ASSERT_NE(f, nullptr);
  int roads = 0;
  EXPECT_EQ(map_walk_cells(f, kCellHighway, view, [&](const std::uint8_t*, int) { return ++roads > 0; }), 0);
  EXPECT_EQ(roads, 1);
  std::string order;
  EXPECT_EQ(map_walk_major_cities(f, [&](const std::uint8_t* r, int n) {
              EXPECT_EQ(n, kMajorCityRecordSize);
              order += static_cast<char>(r[2]);
              return true;
            }),
            0);
  EXPECT_EQ(order, "12");
  kf_close(f);
}

TEST_F(KvlFilesTest, OpeningSkipsCodesThatAreNotTwoLetters) {
  write_file("C:\\AD.KVL", {cell("c000000000", '1', "x")});
  write_file("C:\\XY.KVL", {cell("c000000000", '1', "x")});
  std::string codes(kMapSetupCodes, ' ');
  codes.replace(0, 10, "AD  ZZX1xy");
  KvlFiles& k = map_kvl_files();
  EXPECT_TRUE(map_code_valid(codes.data(), 0));
  EXPECT_FALSE(map_code_valid(codes.data(), 1));
  EXPECT_FALSE(map_code_valid(codes.data(), 3));
  EXPECT_TRUE(map_code_valid(codes.data(), 4));
  EXPECT_FALSE(map_code_valid(codes.data(), 25));
  EXPECT_FALSE(map_code_valid(nullptr, 0));

  map_open_kvl_files(codes.data(), k.slots, 'o');
  EXPECT_NE(k.slots[0], nullptr);
  EXPECT_EQ(k.slots[1], nullptr);  // blank
  EXPECT_EQ(k.slots[2], nullptr);  // no such file
  EXPECT_EQ(k.slots[3], nullptr);  // a digit
  EXPECT_NE(k.slots[4], nullptr);  // found whatever the case
  for (int i = 5; i < kKvlSlots; ++i) EXPECT_EQ(k.slots[i], nullptr);

  map_open_kvl_files(codes.data(), k.slots, 'c');
  for (KeyedFile* f : k.slots) EXPECT_EQ(f, nullptr);

  // With Kart map data as the source the own maps stay closed.
  grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
  map_open_kvl_files(codes.data(), k.slots, 'o');
  for (KeyedFile* f : k.slots) EXPECT_EQ(f, nullptr);
}

TEST_F(KvlFilesTest, BoundariesAndTheSetupRecordOfTheEnvironment) {
  write_file("C:\\AD.KVL", {cell("c000000000", '1', "x")});
  write_file("C:\\KVBND.LIB", {cell("a000000000", '1', "x")});
  // No environment: the setup cannot be read, the message says so and nothing opens.
  map_open_boundaries();
  EXPECT_EQ(g_messages, std::vector<int>{kMsgSetupUnreadable});
  EXPECT_EQ(app_status(), 0);
  EXPECT_EQ(map_kvl_files().slots[0], nullptr);
  EXPECT_NE(map_kvl_files().boundary, nullptr);

  ASSERT_EQ(env_create("C:\\T.ENV"), 1);
  ASSERT_EQ(env_open("C:\\T.ENV"), 0);
  std::uint8_t setup[kMapSetupSize];
  std::uint8_t back[kMapSetupSize];
  map_setup_codes(nullptr, back);  // the blank list a new environment gets
  EXPECT_EQ(back[1], ' ');
  EXPECT_EQ(g_messages.size(), 1u);
  map_setup_record(setup, 'i');
  std::memcpy(setup + 1, "AD", 2);
  ASSERT_EQ(map_setup_record(setup, 'w'), 0);
  map_open_boundaries();
  EXPECT_NE(map_kvl_files().slots[0], nullptr);
  EXPECT_NE(map_kvl_files().boundary, nullptr);
  map_close_map_files();
  EXPECT_EQ(map_kvl_files().slots[0], nullptr);
  EXPECT_EQ(map_kvl_files().boundary, nullptr);
}

TEST_F(KvlFilesTest, CityPositionFromTheCityFile) {
  auto city = [](const char* key, float lon, float lat) {
    CityRecord c{};
    std::strncpy(c.key, key, sizeof c.key - 1);
    std::strcpy(c.index_file, "ADIDX");
    c.longitude = lon;
    c.latitude = lat;
    // Stored under the longest key the keyed files take; lookups match on the given length.
    return std::pair<std::string, int>{std::string(reinterpret_cast<const char*>(&c), sizeof c), kKfMaxKey};
  };
  std::int32_t lat = 0, lon = 0;
  // No city file anywhere.
  EXPECT_EQ(map_city_position("ENCAMP              ", "AD", lat, lon), 0);
  EXPECT_EQ(g_messages, std::vector<int>{kMsgCityNotFound});
  EXPECT_EQ(app_status(), kMsgCityFileMissing);

  gcd_state() = GeocodeState{};
  write_file("C:\\CITY.IOX", {city("ADENCAMP", 1.5625f, 42.53125f), city("ADENCAMPA", 1.6f, 42.6f),
                              city("ADORDINO", 1.53125f, 42.5625f)});
  app_status() = 0;
  EXPECT_EQ(map_city_position("ORDINO              ", "AD", lat, lon), 1);
  EXPECT_EQ(lat, 425625);
  EXPECT_EQ(lon, -15312);  // truncated toward zero, west positive
  // A name that another city's name begins with is that city alone.
  EXPECT_EQ(map_city_position("ENCAMP              ", "AD", lat, lon), 1);
  EXPECT_EQ(lat, 425312);
  EXPECT_EQ(app_status(), 0);
  // A shorter name shared by two cities counts as found, the first of them.
  EXPECT_EQ(map_city_position("ENCA                ", "AD", lat, lon), 1);
  EXPECT_EQ(lat, 425312);
  EXPECT_EQ(app_status(), kMsgCityAmbiguous);
  std::string file;
  float flon = 0, flat = 0;
  EXPECT_EQ(gcd_city_lookup(file, "ADORDINO", flon, flat), 1);
  EXPECT_EQ(file, "ADIDX.IDX");
  app_status() = 0;
  EXPECT_EQ(gcd_city_lookup(file, "A", flon, flat), 0);
  EXPECT_EQ(app_status(), 0);
  g_messages.clear();
  EXPECT_EQ(map_city_position("CANILLO             ", "AD", lat, lon), 0);
  EXPECT_EQ(g_messages, std::vector<int>{kMsgCityNotFound});
}

}  // namespace
