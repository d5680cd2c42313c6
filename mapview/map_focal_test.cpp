/*
 * Checks the focal point lookups and the " Goto " dialog against small data files built for each
 * test in a temporary directory mapped as drive C. The fixture resets the global environment, map
 * and geocode states, loads a small kernel file and opens a fresh environment; helpers then add
 * locations, a place map or a route file. Tests either call the lookups directly or queue
 * keystrokes first and let map_focal_point consume them. Results are read from the output
 * arguments, the shared view and the graphics environment bytes, so the fixture must clear those
 * states between tests.
 */
#include "mapview/map_focal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geocode/gcd_city.h"
#include "geocode/street_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_graphics.h"
#include "mapview/map_state.h"
#include "network/net_formulas.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "platform/gk/gk.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

namespace {

// Blanks are appended before the cut, so a short text is filled to w and a longer one is truncated
// to w; both give the exact width that the fixed record fields are copied with.
std::string pad(const std::string& s, std::size_t w) { return (s + std::string(w, ' ')).substr(0, w); }

// Stores the low 24 bits, high byte first. Negative values keep their two's complement form:
// -15100 becomes FF C5 04, which the reader has to sign-extend.
void put24(std::vector<std::uint8_t>& b, std::int32_t v) {
  for (int s : {16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A place record's stream: one named point of a class, then the end byte.
std::vector<std::uint8_t> places(const std::vector<std::tuple<std::string, int, std::int32_t, std::int32_t>>& list) {
  std::vector<std::uint8_t> b;
  for (const auto& [name, cls, lat, lon] : list) {
    b.push_back(kLeadName | 8 | 4 | 3);
    // The length takes one byte, so a name may have at most 255 characters.
    b.push_back(static_cast<std::uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    // The class is the third of these five bytes; the other four stay zero.
    for (int c : {0, 0, cls, 0, 0}) b.push_back(static_cast<std::uint8_t>(c));
    put24(b, lat);
    put24(b, lon);
    b.push_back(kLeadSegment | 4);
  }
  b.push_back(0);
  return b;
}

struct MapFocal : ::testing::Test {
  dos::testing::TempDir dir;
  KeyedFile* map = nullptr;

  // The order matters: drive C must point at the temporary directory before a file is written
  // there, the states are emptied before anything is opened into them, and the view is set before
  // the scale and styles are derived from it.
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    gcd_state() = GeocodeState{};
    app_status() = 0;
    display::open(display::Backend::Headless);
    // The length is explicit because the text contains zero bytes; without it the string would end
    // at the first one, after four bytes.
    dir.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
    gk_binding_reset();
    gk::terminate();
    ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
    map_geo_services().straight_line_distance = [](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
      return net_straight_line_distance(x1, y1, x2, y2, false);
    };
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
    // Coordinates are ten-thousandths of a degree with west longitude positive, as the city tests
    // show (-96.8 becomes 968000). This view is therefore centred on 42.5 north, 1.5 east, which
    // is 425000, -15000.
    map_state().view = {-16000, -14000, 424000, 426000};
    rec_refresh_map_params(map_state().view);
    map_label_list('i', 0, nullptr, nullptr);
  }
  // Files are closed while the states still hold their handles; assigning empty states first would
  // lose the pointers.
  void TearDown() override {
    map_close_map_files();
    if (env_state().route_file) kf_close(env_state().route_file);
    if (env_state().file) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
    display::close();
    ::unsetenv("KVDESK_PATH");
  }
  // Fields not set here stay blank rather than zero. The environment file must already be open.
  void location(const std::string& id, std::int32_t lat, std::int32_t lon) {
    auto l = std::make_unique<LocationRecord>();
    std::memset(l.get(), ' ', sizeof *l);
    l->kind = 'l';
    std::memcpy(l->id, pad(id, 8).data(), 8);
    l->latitude = lat;
    l->longitude = lon;
    ASSERT_EQ(rec_access('l', 'w', env_state().file, l.get(), 9, 0), 0);
  }
  void place_map() {
    ASSERT_EQ(kf_create("C:\\AD.KVL", 2048, 8), 0);
    KeyedFile* f = kf_open("C:\\AD.KVL", kKfNormal);
    char key[kCellKeyLength];
    map_cell_key_of(kCellPlace, 425000, -15000, key);
    // The key is copied by its array size, so the copy does not depend on a terminator.
    std::string rec(key, sizeof key);
    rec += "01";
    const auto stream = places({{"RIVER SCHOOL", kPlaceSchool, 425100, -15100},
                                {"LA SEU", kPlaceJet, 423000, -14800},
                                {"CENTRAL PARK", kPlacePark, 425200, -15200}});
    rec.append(stream.begin(), stream.end());
    ASSERT_EQ(kf_write(f, rec.data(), kCellRecordKeyLength, int(rec.size())), 0);
    kf_close(f);
    // Reopened read-only in a map file slot, where the place search finds it; TearDown closes it
    // through map_close_map_files.
    map_kvl_files().slots[0] = kf_open("C:\\AD.KVL", kKfReadOnly);
  }
  // Writes one route, R1, with its stops in the given order, and leaves the file open in
  // env_state. A second call overwrites that handle, so the caller has to close the old file
  // first.
  void route_file(const std::vector<std::string>& stops) {
    ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 8), 0);
    env_state().route_file = kf_open("C:\\T.ROU", kKfNormal);
    auto buffer = std::make_unique<std::array<std::uint8_t, kRouteStoredMax>>();
    std::memset(buffer->data(), 0, buffer->size());
    RouteRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.id, "R1    ", 6);
    r.stop_count = std::int16_t(stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
      r.sequence[i] = std::uint8_t(i);
      std::memcpy(r.stops[i].location, pad(stops[i], 8).data(), 8);
    }
    std::memcpy(buffer->data(), &r, sizeof r);
    ASSERT_EQ(rec_access('r', 'w', env_state().route_file, buffer->data(), 6, 0), 0);
  }
  static std::string name(const std::string& s) { return pad(s, kFocalNameLength); }
};

// The same id or name must not match under another kind: L1 exists as a location but not as a
// node, and RIVER SCHOOL is no park.
TEST_F(MapFocal, ChecksFindEachKind) {
  location("L1", 425500, -15500);
  place_map();
  std::int32_t lat = 0, lon = 0, span = 0;
  EXPECT_EQ(map_focal_point_check(kFocalLocation, name("L1").c_str(), lat, lon, span), 0);
  EXPECT_EQ(lat, 425500);
  EXPECT_EQ(map_focal_point_check(kFocalNode, name("L1").c_str(), lat, lon, span), kMsgFocalNotFound);
  EXPECT_EQ(map_focal_point_check(kFocalSchool, name("RIVER SCHOOL").c_str(), lat, lon, span), 0);
  EXPECT_EQ(lon, -15100);
  // An airport drawn with the jet symbol is an airport too.
  EXPECT_EQ(map_focal_point_check(kFocalAirport, name("LA SEU").c_str(), lat, lon, span), 0);
  EXPECT_EQ(lat, 423000);
  EXPECT_EQ(map_focal_point_check(kFocalPark, name("RIVER SCHOOL").c_str(), lat, lon, span), kMsgFocalNotFound);
  // No kind and a blank name: accepted with no point.
  EXPECT_EQ(map_focal_point_check(kFocalNone, name("").c_str(), lat, lon, span), 0);
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(map_focal_point_check(kFocalNone, name("X").c_str(), lat, lon, span), kMsgFocalNotFound);
}

// The last stop is left out, so A and B make the box: (425000 + 426000) / 2 = 425500 and (-15000 -
// 16000) / 2 = -15500. The first lookup runs before a route file is open to get that status.
TEST_F(MapFocal, RoutePointIsTheCentreOfItsStops) {
  std::int32_t lat = 0, lon = 0, span = 0;
  EXPECT_EQ(map_focal_route_point("R1    ", lat, lon, span), kFocalNoRouteFile);
  location("A", 425000, -15000);
  location("B", 426000, -16000);
  route_file({"A", "B", "A"});
  EXPECT_EQ(map_focal_route_point("R1    ", lat, lon, span), 0);
  EXPECT_EQ(lat, 425500);
  EXPECT_EQ(lon, -15500);
  EXPECT_GT(span, 0);
  EXPECT_EQ(map_focal_route_point("R2    ", lat, lon, span), kFocalRouteMissing);
}

TEST_F(MapFocal, GotoARouteMakesItTheCurrentRoute) {
  location("A", 425000, -15000);
  location("B", 426000, -16000);
  route_file({"A", "B", "A"});
  RouteRecord work;
  // Blank bytes make a 16-bit stop_count 8224 (0x2020), so the 3 expected below can only come from
  // the stored route.
  std::memset(&work, ' ', sizeof work);
  std::memcpy(work.id, "OTHER ", 6);
  auto list = app_new_record_list('r', 6, 0, env_state().route_file, 10);
  list->record = &work;
  list->key = work.id;
  map_state().route_list = list.get();
  std::int32_t lat = 0, lon = 0, span = 0;
  EXPECT_EQ(map_focal_route_point("R2    ", lat, lon, span), kFocalRouteMissing);
  EXPECT_EQ(std::string(work.id, 6), "OTHER ");  // a route not found leaves the current one
  EXPECT_EQ(map_focal_point_check(kFocalRoute, name("R1").c_str(), lat, lon, span), 0);
  EXPECT_EQ(std::string(work.id, 6), "R1    ");
  EXPECT_EQ(work.stop_count, 3);
  // The list and its record are locals of this test, so the global pointer is dropped before they
  // go out of scope.
  map_state().route_list = nullptr;
}

// Leaving out the last stop would leave no point here, so the lookup falls back to that stop, with
// span 0 because a single point has no extent.
TEST_F(MapFocal, RouteWhoseOnlyPlacedStopIsTheLastIsShownThere) {
  location("A", 425000, -15000);
  std::int32_t lat = 0, lon = 0, span = 0;
  for (const auto& stops : {std::vector<std::string>{"A"}, std::vector<std::string>{"GONE", "A"}}) {
    SCOPED_TRACE(stops.size());
    route_file(stops);
    // Preset to -1 so that the zero span must really have been written.
    lat = lon = span = -1;
    EXPECT_EQ(map_focal_route_point("R1    ", lat, lon, span), 0);
    EXPECT_EQ(lat, 425000);
    EXPECT_EQ(lon, -15000);
    EXPECT_EQ(span, 0);
    kf_close(env_state().route_file);
    // Cleared so that TearDown does not close the same file again.
    env_state().route_file = nullptr;
  }
  // No stop location that can be read: nothing to go to.
  route_file({"GONE"});
  EXPECT_EQ(map_focal_route_point("R1    ", lat, lon, span), kFocalRouteMissing);
}

// The key is the two-letter state followed by the city name. Typed as "txdallas", it must be saved
// in upper case and split into the state field TX and the city field DALLAS.
TEST_F(MapFocal, SavedCityIsTheParsedKeyAndComesBack) {
  CityRecord c{};
  std::strcpy(c.key, "TXDALLAS");
  std::strcpy(c.index_file, "DAL");
  c.longitude = -96.8f;
  c.latitude = 32.78f;
  ASSERT_EQ(kf_create("C:\\CITY.IOX", 1024, 4), 0);
  KeyedFile* f = kf_open("C:\\CITY.IOX", kKfNormal);
  ASSERT_EQ(kf_write(f, &c, kKfMaxKey, sizeof c), 0);
  kf_close(f);
  // Scale 0 keeps the current scale; the name typed without the comma.
  for (std::uint16_t k : {key::Del, key::Del, key::Del, key::Del, key::Tab}) display::push_key(k);
  for (char ch : std::string("txdallas")) display::push_key(key::of_char(std::uint8_t(ch)));
  for (std::uint16_t k : {key::Tab, key::Space, key::F(4)}) display::push_key(k);
  EXPECT_EQ(map_focal_point(), 2);
  const std::uint8_t* g = env_state().grenv;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g) + grenv::kFocalState, 2), "TX");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g) + grenv::kFocalCity, 20), pad("DALLAS", 20));
  // The value 1 is what map_reset_view tests before it applies the focal object again.
  EXPECT_EQ(grenv::word(g, grenv::kFocalSaved), 1);
  char saved[kFocalNameLength];
  std::int32_t scale = 0;
  EXPECT_EQ(map_saved_focal_object(saved, scale), kFocalCity);
  EXPECT_GT(scale, 0);
  // Centred on Dallas, within a view of the saved scale.
  const ViewExtent& v = map_state().view;
  EXPECT_LT(v.y_min, 327800);
  EXPECT_GT(v.y_max, 327800);
  // Moved away from Dallas, so the checks after it pass only if the saved object is really
  // applied.
  map_state().view = {-16000, -14000, 424000, 426000};
  EXPECT_TRUE(map_focal_point_map());
  EXPECT_LT(map_state().view.x_min, 968000);
  EXPECT_GT(map_state().view.x_max, 968000);
}

TEST_F(MapFocal, ACityWhosePointIsNoPositionIsNotFound) {
  ASSERT_EQ(kf_create("C:\\CITY.IOX", 1024, 4), 0);
  KeyedFile* f = kf_open("C:\\CITY.IOX", kKfNormal);
  const struct {
    const char* key;
    float longitude, latitude;
  } cases[] = {{"TXA", 1e30f, 32.5f}, {"TXB", -96.5f, std::numeric_limits<float>::quiet_NaN()}, {"TXC", -96.5f, 32.5f}};
  for (const auto& c : cases) {
    CityRecord r{};
    std::strcpy(r.key, c.key);
    std::strcpy(r.index_file, "DAL");
    r.longitude = c.longitude;
    r.latitude = c.latitude;
    ASSERT_EQ(kf_write(f, &r, kKfMaxKey, sizeof r), 0);
  }
  kf_close(f);
  for (const auto& c : cases) {
    char name[kFocalNameLength];
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, c.key, 3);
    // Starting at 1 makes the zeros expected after a refusal distinguishable from untouched
    // arguments.
    std::int32_t lat = 1, lon = 1, span = 0;
    const bool sound = c.key[2] == 'C';
    EXPECT_EQ(map_focal_point_check(kFocalCity, name, lat, lon, span), sound ? 0 : kMsgFocalNotFound) << c.key;
    EXPECT_EQ(lat, sound ? 325000 : 0) << c.key;
    EXPECT_EQ(lon, sound ? 965000 : 0) << c.key;
  }
  app_status() = 0;
}

TEST_F(MapFocal, SchoolIsShownButNotSaved) {
  place_map();
  for (std::uint16_t k : {key::Tab}) display::push_key(k);
  for (char ch : std::string("river school")) display::push_key(key::of_char(std::uint8_t(ch)));
  // To the School button: the seven buttons in the order State,City, Location, Route, Node, School.
  for (std::uint16_t k : {key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Space, key::F(4), key::Enter})
    display::push_key(k);
  // The result is 0 and not 2 although F4 was pressed, since a school is not a kind that can be
  // saved; the saved flag checked next stays 0 as well.
  EXPECT_EQ(map_focal_point(), 0);
  EXPECT_EQ(grenv::word(env_state().grenv, grenv::kFocalSaved), 0);
  const ViewExtent& v = map_state().view;
  EXPECT_LT(v.y_min, 425100);
  EXPECT_GT(v.y_max, 425100);
}

}  // namespace
