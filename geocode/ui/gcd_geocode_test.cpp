/*
 * Runs the location geocoding code against small street and city indexes written at set-up, then
 * checks the record, app_status, the log and the captured screens. One fixture builds the street
 * map of state TS; a second one derives from it, adds a Kart town index and switches the data
 * source. A form call returns once the form is left, so a test queues its keys and clicks before
 * the call that reads them. app_status, the edition settings, the geocode state and the map state
 * are shared by the whole process, so tests clear or restore what they change.
 */
#include "geocode/ui/gcd_geocode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>
#include <string>

#include "geocode/gcd_city.h"
#include "geocode/gcd_kart.h"
#include "geocode/gcd_locate.h"
#include "geocode/gcd_street_list.h"
#include "geocode/gcd_test_kart.h"
#include "geocode/gcd_test_map.h"
#include "geocode/ui/gcd_address_list.h"
#include "geocode/ui/gcd_view.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_graphics.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "records/rec_param.h"
#include "platform/kit/memory.h"
#include "locations/ui/ui_test_util.h"
#include "records/edition.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "shell/browse_list.h"
#include "shell/report/report_output.h"

namespace {

using gcd_testing::Entry;
using ui_test::put;

// The point the tests expect for a segment lies 5 units north and 10 units east of the lat and lon
// given here: 425000, -15000 is placed at 425005, -15010. Units are ten-thousandths of a degree.
Entry segment(const std::string& name, std::int32_t lat, std::int32_t lon) {
  return gcd_testing::numbered(name, 192, lat, lon, 1200);  // ST
}

class Geocode : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    // The matching options live in process-wide state; starting from a fresh value keeps one
    // test's choices out of the next.
    gcd_state() = GeocodeState{};
    ASSERT_EQ(kf_create("C:\\TS.KVL", 1024, 4), 0);
    KeyedFile* f = kf_open("C:\\TS.KVL", kKfNormal);
    ASSERT_NE(f, nullptr);
    Entry city = segment("SPRINGFIELD", 430000, -16000);
    // With both ends equal the city is a point, so it is placed at exactly 430000, -16000, without
    // the shift to a midpoint that the streets show.
    city.lat2 = city.lat1;
    city.lon2 = city.lon1;
    gcd_testing::write_index(f, 'b', {city}, 4);
    // East of Greenwich: longitudes are negative (stored positive west).
    std::vector<Entry> streets = {segment("MAIN", 425000, -15000), segment("MAIN", 426000, -15000),
                                  segment("TWIN", 427000, -15000), segment("TWIN", 428000, -15000),
                                  segment("ELM", 429000, -15000)};
    // The second MAIN segment gets the next hundred, so a house number picks one of the two: 1250
    // fits the first, 1350 would fit the second. Both TWIN segments keep 1200-1299, which makes
    // 1250 TWIN ambiguous.
    streets[1].from_a = "1300", streets[1].to_a = "1398", streets[1].from_b = "1301", streets[1].to_b = "1399";
    // Eighty more segments, 20 units apart from 431000 to 432580, make the index longer than one
    // page of the Address List, which the paging tests need.
    for (int i = 0; i < 80; ++i) streets.push_back(segment("OAK", 431000 + i * 20, -15000));
    gcd_testing::write_index(f, 'd', streets, 3);
    ASSERT_EQ(kf_close(f), 0);
    // add_node takes longitude before latitude, the reverse of segment(). A placed point takes the
    // nearest node: TWIN at 427005, -15010 is 2000 units from N1 and nearly 3000 from N9 in
    // latitude alone, so it gets N1.
    add_node("N1", -15010, 425005);  // at MAIN's first segment
    add_node("N9", -16000, 430001);  // at the city
    env_state().auto_attach = 1;
    // msg_text is called with the sign of the report's message number reversed. The batch test
    // finds such texts in the log, for example "NO STATE GIVEN.".
    rpt_state().message_text = [](int number, char* out, int width) {
      msg_text(-number, out, width);
      return true;
    };
  }
  void TearDown() override {
    // The report state outlives the fixture, so the hook is taken out before the base class tears
    // down its own part.
    rpt_state().message_text = nullptr;
    ui_test::Screen::TearDown();
  }
  // Makes a location that has not been geocoded: both coordinates are 0, which the geocoding takes
  // as no position. The default city and state are those of the fixture's index, so a test names
  // only what it wants to go wrong. The street goes into address[1].
  LocationRecord at(const std::string& id, const std::string& line, const std::string& zip,
                    const std::string& city = "SPRINGFIELD", const std::string& state = "TS") const {
    LocationRecord r = new_location(id);
    put(r.address[1], 32, line);
    put(r.zip, 10, zip);
    put(r.city, 16, city);
    put(r.state, 2, state);
    r.latitude = r.longitude = 0;
    return r;
  }
};

// The grade tells how far the search got: 9999 for one fitting segment, 7999 for several, 1000 for
// a blank line, 2000 without a ZIP, 3000 without a house number, 4000 for an unknown street. The
// four low grades fall back to the city and status 'C'. In the last case the city is unknown too,
// so nothing is placed and found stays 0.
TEST_F(Geocode, GradesPlaceOnTheSegmentOrTheCity) {
  const struct {
    const char* line;
    const char* zip;
    const char* city;
    int grade;
    char status;
    std::int32_t lat, lon;
    const char* node;
  } cases[] = {
      {"1250 MAIN ST", "12345", "SPRINGFIELD", 9999, 'B', 425005, -15010, "N1      "},
      {"1250 TWIN ST", "12345", "SPRINGFIELD", 7999, 'B', 427005, -15010, "N1      "},  // ambiguous, still a block
      {"", "12345", "SPRINGFIELD", 1000, 'C', 430000, -16000, "N9      "},
      {"1250 MAIN ST", "", "SPRINGFIELD", 2000, 'C', 430000, -16000, "N9      "},
      {"MAIN ST", "12345", "SPRINGFIELD", 3000, 'C', 430000, -16000, "N9      "},
      {"1250 NOWHERE ST", "12345", "SPRINGFIELD", 4000, 'C', 430000, -16000, "N9      "},
      {"1250 NOWHERE ST", "12345", "SHELBYVILLE", 4000, ' ', 0, 0, "        "},
  };
  for (const auto& c : cases) {
    LocationRecord r = at("L1", c.line, c.zip, c.city);
    // Node and status start blank so that the last case can show that a search without a result
    // leaves them alone.
    std::memset(r.node, ' ', 8);
    r.plot_status = ' ';
    StreetIndexCursor cursor;
    std::int16_t error = 0;
    gcd_open_street_map("TS", cursor, error);
    ASSERT_EQ(error, 0);
    std::int16_t found = 0;
    // These are EXPECT checks on purpose of order: after a mismatch the loop still reaches the
    // closing call, where an ASSERT would leave the test with the index open.
    EXPECT_EQ(gcd_locate_by_street_index(r, true, cursor, found), c.grade) << c.line;
    EXPECT_EQ(found, c.status != ' ') << c.line;
    EXPECT_EQ(r.plot_status, c.status) << c.line;
    EXPECT_EQ(r.latitude, c.lat) << c.line;
    EXPECT_EQ(r.longitude, c.lon) << c.line;
    EXPECT_EQ(std::string(r.node, 8), c.node) << c.line;
    // Each case opens its own cursor and must close it. The record is there because the call takes
    // one; its contents are not looked at.
    StreetRecord closing;
    gcd_street_index(cursor, kIndexClose, closing, 'd');
  }
}

TEST_F(Geocode, OneLocationChecksAndOpens) {
  edition_settings().letter = 'U';  // no Address List: a miss is message 197
  LocationRecord r = at("L1", "1250 MAIN ST", "12345");
  gcd_geocode_location(r);
  EXPECT_EQ(app_status(), 0);
  EXPECT_EQ(r.plot_status, 'B');
  EXPECT_EQ(r.latitude, 425005);
  EXPECT_EQ(r.longitude, -15010);
  // The same record goes in again. It now has coordinates, so the second call refuses it with a
  // message instead of searching once more.
  gcd_geocode_location(r);
  EXPECT_EQ(app_status(), kMsgGeocodedAlready);
  app_status() = 0;
  LocationRecord miss = at("L2", "1 NOWHERE ST", "12345", "NOWHERE");
  gcd_geocode_location(miss);
  EXPECT_EQ(app_status(), kMsgAddressNotFound);
  // The state becomes part of the street map's file name, as TS does in TS.KVL. A blank state has
  // its own message; "C:", which would read as a drive, gets the same answer as XX, a state with
  // no file.
  const struct {
    const char* state;
    std::int16_t message;
  } refused[] = {{"  ", kMsgNoState}, {"C:", kMsgNoStreetMap}, {"XX", kMsgNoStreetMap}};
  for (const auto& c : refused) {
    app_status() = 0;
    LocationRecord s = at("L3", "1250 MAIN ST", "12345", "SPRINGFIELD", c.state);
    gcd_geocode_location(s);
    EXPECT_EQ(app_status(), c.message) << c.state;
    EXPECT_EQ(s.latitude, 0);
  }
  app_status() = 0;
}

TEST_F(Geocode, AnEmptyStreetMapIsNotLeftOpen) {
  // The file exists but holds no entries, so this differs from a state without a map: the file can
  // be opened and the failure comes after that, when there is something to close again.
  ASSERT_EQ(kf_create("C:\\EM.KVL", 1024, 4), 0);
  StreetIndexCursor cursor;
  std::int16_t error = 0;
  gcd_open_street_map("EM", cursor, error);
  EXPECT_EQ(error, kMsgStreetMapEmpty);
  EXPECT_EQ(cursor.file, nullptr);  // the caller only closes a map that opened
  app_status() = 0;
  LocationRecord r = at("L1", "1250 MAIN ST", "12345", "SPRINGFIELD", "EM");
  gcd_geocode_location(r);
  EXPECT_EQ(app_status(), kMsgStreetMapEmpty);
  app_status() = 0;
}

// Each record stands for one outcome. A1 is a block match and A6 falls back to its city; A2 has no
// state, A4 no map and A5 neither a known street nor a known city, which makes three without a
// match. A3 already has a position, so it is passed over but still counted: 1 + 1 + 3 + 1 = 6.
TEST_F(Geocode, BatchWritesTheLogAndTheSummary) {
  write(at("A1", "1250 MAIN ST", "12345"));
  write(at("A2", "1250 MAIN ST", "12345", "SPRINGFIELD", "  "));
  LocationRecord done = at("A3", "1250 MAIN ST", "12345");
  // Any position other than 0, 0 marks a location as geocoded; the values need not be near its
  // address.
  done.latitude = 1, done.longitude = 1;
  write(done);
  write(at("A4", "1250 MAIN ST", "12345", "SPRINGFIELD", "XX"));
  write(at("A5", "9 NOWHERE", "12345", "NOWHERE"));
  write(at("A6", "9 NOWHERE", "12345"));  // the city
  std::memcpy(env_state().env_name, "TEST    ", 8);
  std::strcpy(env_state().env_dir, "C:\\");
  auto list = app_new_record_list('l', 8, 1, env(), 800);
  LocationRecord buffer;
  // The list works through a record supplied by its caller. The key is the start of the record, so
  // both pointers hold the same address.
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  char text[81] = {};
  gcd_batch_geocode(*list, text);
  EXPECT_EQ(read("A1").plot_status, 'B');
  EXPECT_EQ(read("A1").longitude, -15010);
  EXPECT_EQ(read("A6").plot_status, 'C');
  // The summary is padded with blanks to 50 characters. Trimming takes them off the two ends only,
  // so the double blank before the last count stays in the expected text.
  std::string t(text);
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  EXPECT_EQ(t, "Block 1 Cities 1 No match:  3");
  const std::string log = dir_.read("GEOCODE.LOG");
  EXPECT_NE(log.find("A2       NO STATE GIVEN."), std::string::npos) << log;
  EXPECT_NE(log.find("A4       NO STREET MAP FOR THIS STATE."), std::string::npos) << log;
  EXPECT_NE(log.find("A5       ADDRESS NOT FOUND."), std::string::npos) << log;
  // A location that was already geocoded gets no line of its own in the log; it shows up in the
  // statistics alone.
  EXPECT_EQ(log.find("A3 "), std::string::npos) << log;
  EXPECT_NE(log.find("GEOCODING LOG"), std::string::npos) << log;
  EXPECT_NE(log.find("\n*** SUMMARY STATISTICS FOR GEOCODING\n\nBLOCK MATCH.....    1\nCITY MATCH......    1\n"
                     "NO MATCH........    3\nALREADY GEOCODED    1\n\nTOTAL...........    6\n"),
            std::string::npos)
      << log;
}

// A1 would be a block match, but the record cannot be written. The count must follow what was
// stored, so it goes to no match, the stored copy keeps latitude 0, and the refusal stays in
// app_status for the caller.
TEST_F(Geocode, BatchCountsAPlaceItCouldNotStoreAsNoMatch) {
  write(at("A1", "1250 MAIN ST", "12345"));
  std::strcpy(env_state().env_dir, "C:\\");
  auto list = app_new_record_list('l', 8, 1, env(), 800);
  LocationRecord buffer;
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  edition_settings().write_flags[kWriteFlagLocations] = 0;  // an edition that keeps locations read-only
  char text[81] = {};
  app_status() = 0;
  gcd_batch_geocode(*list, text);
  // The settings are shared with later tests, so the flag goes back as soon as the batch has
  // returned, before anything is checked.
  edition_settings().write_flags[kWriteFlagLocations] = 1;
  EXPECT_EQ(app_status(), kRecReadOnly);
  app_status() = 0;
  EXPECT_EQ(read("A1").latitude, 0);
  const std::string log = dir_.read("GEOCODE.LOG");
  EXPECT_NE(log.find("BLOCK MATCH.....    0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("NO MATCH........    1\n"), std::string::npos) << log;
}

// 40000 is above the signed 16-bit limit of 32767 and would print as -25536; the total of 70000 is
// above the unsigned limit of 65535 and would print as 4464. Both must appear in full.
TEST_F(Geocode, SummaryCountsTakeMoreThanSixteenBits) {
  std::strcpy(env_state().env_dir, "C:\\");
  ASSERT_EQ(gcd_log_open(), 0);
  BatchCounts k;
  k.block = 40000;
  k.none = 30000;
  gcd_log_summary(k);
  // The log is closed before it is read, so that text still held in a buffer has reached the file.
  gcd_log_close();
  const std::string log = dir_.read("GEOCODE.LOG");
  EXPECT_NE(log.find("BLOCK MATCH..... 40000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CITY MATCH......    0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TOTAL........... 70000\n"), std::string::npos) << log;
  // Room for the 50 characters of the summary and the terminator.
  char text[51] = {};
  gcd_batch_summary_text(12, 0, 3, text);
  std::string t(text, 50);
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  EXPECT_EQ(t, "Block 12 Cities 0 No match:  3");
}

// Needs no fixture, as the row is made from the record alone. The range joins both sides of the
// street: the lowest of 1200 and 1201 to the highest of 1298 and 1299 gives 1200-1299. Type 192 is
// shown as ST and direction 1 as N.
TEST(GcdStreetRow, RangeZipAndMidpoint) {
  StreetRecord r;
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, "MAIN", 4);
  gcd_house_number_text(1200, r.from_a);
  gcd_house_number_text(1298, r.to_a);
  gcd_house_number_text(1201, r.from_b);
  gcd_house_number_text(1299, r.to_b);
  r.street_type = 192;
  r.prefix_dir = 1;
  r.zip_a = 1234567;  // clipped to its last five digits
  r.start_lat = 425000, r.end_lat = 425010, r.start_lon = -15000, r.end_lon = -15020;
  char row[80];
  gcd_street_row_text(r, row);
  // The row is a fixed 80 characters and is read by length, not up to a terminator.
  const std::string s(row, 80);
  EXPECT_EQ(s.substr(0, 13), "    1200-1299");
  EXPECT_EQ(s.substr(14, 4), "MAIN");
  EXPECT_EQ(s.substr(35, 2), "N ");
  EXPECT_EQ(s.substr(41, 4), "ST  ");
  EXPECT_EQ(s.substr(46, 5), "34567");
  // The column after the ZIP must be blank: the seven digits of 1234567 may not run over the five
  // columns from 46 on.
  EXPECT_EQ(s.substr(51, 1), " ");
}

}  // namespace

namespace {

// The list opens on the MAIN rows because the location's street is in the index. The click picks
// the second row before OK, so the position is 426005, the second segment's midpoint; the first
// row would give 425005.
TEST_F(Geocode, StreetAddressListOpensOnTheStreetAndTakesARow) {
  LocationRecord r = at("L1", "1299 MAIN ST", "54321");
  ui_test::click("1300-1399");
  ui_test::click("   OK   ");
  EXPECT_EQ(gcd_street_address_list(r), 0);
  const std::string first = screen_with("Address List");
  EXPECT_NE(first.find("1200-1299 MAIN"), std::string::npos) << first;
  EXPECT_EQ(first.find("TWIN"), std::string::npos) << first;  // only the location's street
  EXPECT_EQ(r.plot_status, 'B');
  EXPECT_EQ(r.latitude, 426005);
  EXPECT_EQ(r.longitude, -15010);
  EXPECT_EQ(app_status(), 0);
}

// The open files of the process, as the system counts them.
int open_descriptors() {
  int n = 0;
  // The directory iterator itself holds a descriptor while it counts. It does so in each call, so
  // the number is good for comparing two calls, not as an exact count.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(Geocode, StreetAddressListThatCannotBeBuiltClosesTheIndex) {
  LocationRecord r = at("L1", "1299 MAIN ST", "54321");
  const int before = open_descriptors();
  // Refusing memory of the Record kind makes the list fail after the index has been opened. The
  // call still returns 0, since 717 and 718 are kept for an index that cannot be opened; an
  // unchanged descriptor count shows that the index was closed.
  kit::set_mem_refuse_hook([](int tag, std::size_t) { return tag == kit::tag::Record; });
  const int result = gcd_street_address_list(r);
  // The hook comes out before the checks, which may need memory themselves.
  kit::set_mem_refuse_hook(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(r.latitude, 0);
  app_status() = 0;
}

TEST_F(Geocode, StreetAddressListFindMarkAndPages) {
  LocationRecord r = at("L1", "5 NOWHERE", "12345", "SHELBYVILLE");
  // A position other than 0 lets the test tell a location left alone from one that was set to 0,
  // 0. Node N0 beside that point would be attached if the missing city's position were taken as
  // zero, so a blank node rules that out.
  r.latitude = r.longitude = 3;  // where it stood before
  add_node("N0", 2, 2);          // the node nearest 0,0
  // Unfiltered: the first streets of the index. Find OAK, page down and back up, then mark
  // the block range 1200 of MAIN, and leave with Cancel.
  ui_test::keys({key::Alt('F')});
  ui_test::type("OAK");
  ui_test::keys({key::Enter, key::Enter});
  ui_test::keys({key::PgDn, key::PgUp});
  ui_test::keys({key::Alt('M')});
  ui_test::type("S");  // opens the list of fields
  // One step down the list of fields picks what to mark by, and Tab goes on to the value, TWIN.
  ui_test::keys({key::Down, key::Enter, key::Tab});
  ui_test::type("TWIN");
  ui_test::keys({key::Enter, key::Enter});
  ui_test::keys({key::Alt('C'), key::Esc});
  EXPECT_EQ(gcd_street_address_list(r), 0);
  EXPECT_NE(screen_with("Address List").find("MAIN"), std::string::npos);
  // After the Find the page starts at OAK.
  bool found_page = false;
  // The three conditions must hold for the same captured screen. Checking them one by one over all
  // screens could pass with text from different pages.
  for (const std::string& sc : screens_) found_page = found_page || (sc.find("Street Address") != std::string::npos &&
                                                                      sc.find("MAIN ") == std::string::npos &&
                                                                      sc.find("1200-1299 OAK") != std::string::npos);
  EXPECT_TRUE(found_page);
  EXPECT_TRUE(any_screen_has("1200-1299 TWIN"));
  // The city is not in the city index: message 725, and the location stays where it was.
  EXPECT_TRUE(any_screen_has(message(kMsgCityNoCoordinates)));
  EXPECT_EQ(r.latitude, 3);
  EXPECT_EQ(r.longitude, 3);
  EXPECT_EQ(r.plot_status, ' ');
  EXPECT_EQ(std::string(r.node, 8), std::string(8, ' '));
}

// Uses a street and city that are not in the index, so the list is unfiltered and has many pages.
// The first press is a click and must page once; the second is never released and must go on to
// the end.
TEST_F(Geocode, StreetAddressListScrollMarkRepeatsWhileHeld) {
  LocationRecord r = at("L1", "5 NOWHERE", "12345", "SHELBYVILLE");
  // A press on the bottom scroll mark, held: page after page until the end of the index; a
  // click (press and release) pages once.
  int presses = 0;
  kit::set_input_hook([this, &presses](const kit::Input&) {
    screens_.push_back(display::screen_text());
    const std::string& sc = screens_.back();
    const std::size_t mark = sc.find('\x1f');
    if (presses < 2 && sc.find("Address List") != std::string::npos && mark != std::string::npos) {
      // A screen row takes 81 characters of the text, 80 columns and a line break. Offset 400 is
      // row 4, column 76, as 4 * 81 = 324. The pointer position is then the middle of that 8 by 16
      // cell: 611, 71.
      const int row = int(mark / 81), col = int(mark % 81);
      if (presses++ == 0) {
        display::push_click(col * 8 + 3, row * 16 + 7);
      } else {
        display::push_press(col * 8 + 3, row * 16 + 7, 1);
      }
    }
    return false;
  });
  display::push_key(key::F(12));  // a key no form takes: the first look at the screen
  EXPECT_EQ(gcd_street_address_list(r), 0);
  ASSERT_EQ(presses, 2);
  // The click showed the second page only; the held press went on to the last.
  bool second_page = false;
  // 43.1305 is the first OAK segment (431005) and 43.1325 the second (431025). A screen with the
  // second but not the first has moved on, and without TWIN it has not yet reached the end of the
  // index.
  for (const std::string& sc : screens_)
    second_page = second_page || (sc.find("43.1305") == std::string::npos && sc.find("43.1325") != std::string::npos &&
                                   sc.find("TWIN") == std::string::npos);
  EXPECT_TRUE(second_page);
  EXPECT_NE(last_screen_with("Address List").find("TWIN"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Geocode, GotoShowsTheRowWithoutWritingARecord) {
  // The location is also stored in the environment, so a record written or erased on the way to
  // the map would change the stamp taken below.
  write(at("L1", "1250 MAIN ST", "54321"));
  LocationRecord r = at("L1", "1250 MAIN ST", "54321");
  // A fatal failure inside a helper ends just that helper; this wrapper ends the test too, so that
  // no map is drawn without the kernel.
  ASSERT_NO_FATAL_FAILURE(load_graphics_kernel());
  map_set_palette('l');
  const KfChangeStamp before = kf_change_stamp(env());
  const ViewExtent view = map_state().view;
  ui_test::click("1200-1299");
  // The button's hot letter is read once more as it is pressed; Esc does not leave the " View
  // Location " window.
  ui_test::keys({key::Alt('G'), key::Esc, key::Esc});
  ui_test::click("Return  ");
  // Leaves the Address List without taking a row, which is why the position and status must be
  // unchanged afterwards.
  ui_test::keys({key::Esc});
  EXPECT_EQ(gcd_street_address_list(r), 0);
  EXPECT_NE(last_screen_with(" View Location ").find("Zoom Out"), std::string::npos);
  EXPECT_EQ(std::memcmp(&map_state().view, &view, sizeof view), 0);  // the view before, back
  // The map was shown (the list's rows gave way to it) and the location is as it was.
  EXPECT_EQ(r.latitude, 0);
  EXPECT_EQ(r.plot_status, ' ');
  EXPECT_TRUE(kf_change_stamp(env()) == before);  // nothing written, nothing erased
  // The map was drawn around the row's point: the list gave way to it for a moment.
  bool map_shown = false;
  for (const std::string& sc : screens_) map_shown = map_shown || sc.find("Street Address") == std::string::npos;
  EXPECT_TRUE(map_shown);
  // Map state and graphics binding belong to the process; without this reset a later test would
  // start with this map loaded.
  map_state() = MapState{};
  gk_binding_reset();
}

}  // namespace

namespace {

// The row is chosen with the arrow key here, and the click on OK must keep that choice although it
// moves away from the rows.
TEST_F(Geocode, StreetAddressListTakesTheRowTheArrowsReached) {
  LocationRecord r = at("L1", "1299 MAIN ST", "54321");
  ui_test::keys({key::Down});
  ui_test::click("   OK   ");
  EXPECT_EQ(gcd_street_address_list(r), 0);
  EXPECT_EQ(r.plot_status, 'B');
  EXPECT_EQ(r.latitude, 426005);  // the second row: MAIN's second segment
}

}  // namespace

namespace {

// The four words are prefix, suffix, city and ZIP. Leaving the prefix at WILD keeps 4, the suffix
// moves from EXACT to IGNORE and becomes 32, the city keeps 512 and the ZIP 0, so the stored
// letters are W, I, I, E.
TEST_F(Geocode, KartParametersStoreTheLettersAndTheOptionWords) {
  gcd_state().kart_match[0] = 4;       // WILD
  gcd_state().kart_match[1] = 0x9999;  // neither WILD nor IGNORE: shown as EXACT
  gcd_state().kart_match[2] = 512;     // IGNORE
  gcd_state().kart_match[3] = 0;
  ui_test::type("x");  // the prefix's list: WILD stays
  ui_test::keys({key::Enter, key::Tab});
  ui_test::type("x");  // the suffix's list: from EXACT two down to IGNORE
  ui_test::keys({key::Down, key::Down, key::Enter});
  ui_test::click("  OK  ");
  EXPECT_EQ(gcd_parameters_form(), 1);
  const std::string first = screen_with("Kart Geocoding Parameters");
  EXPECT_NE(first.find("Prefix: WILD"), std::string::npos) << first;
  EXPECT_NE(first.find("Suffix: EXACT"), std::string::npos) << first;
  EXPECT_NE(first.find("City: IGNORE"), std::string::npos) << first;
  EXPECT_EQ(gcd_state().kart_match[0], 4u);
  EXPECT_EQ(gcd_state().kart_match[1], 32u);
  EXPECT_EQ(gcd_state().kart_match[2], 512u);
  EXPECT_EQ(gcd_state().kart_match[3], 0u);
  KartParamRecord k;
  std::memset(&k, 0, sizeof k);
  std::memcpy(k.key, "xkartp", 6);
  // A successful read gives a result above 0, while a write reports success with 0, so the two
  // must not be tested alike.
  ASSERT_GT(rec_param_access('x', 'r', env(), &k, 6, 6), 0);
  EXPECT_EQ(std::string(k.match, 4), "WIIE");
}

TEST_F(Geocode, KartParametersSayWhenTheEnvironmentDidNotStoreThem) {
  KeyedFile* writable = env_state().file;
  // A second, read-only handle on the environment stands in for the writable one, so that the
  // write of the parameters is refused. The first handle is kept and put back at the end.
  env_state().file = kf_open("C:\\TEST.ENV", kKfReadOnly);
  ASSERT_NE(env_state().file, nullptr);
  ui_test::type("x");
  ui_test::keys({key::Down, key::Enter});
  ui_test::click("  OK  ");
  ui_test::keys({key::Enter});  // the message
  app_status() = 0;
  gcd_parameters();
  kf_close(env_state().file);
  env_state().file = writable;
  // The message has been shown, so gcd_parameters must have cleared the status; otherwise the
  // caller would report it again.
  EXPECT_EQ(app_status(), 0);
  EXPECT_NE(last_screen_with("Write failed").find("Write failed"), std::string::npos);
  EXPECT_EQ(gcd_state().kart_match[0], 8u);  // the choice holds for the run
}

}  // namespace

namespace {

// The Kart geocoder on a test-written index "TOWN.IDX" named by CITYINDX.IOX for IL SPRINGFIELD.
class KartGeocode : public Geocode {
 protected:
  // The base set-up comes first because it provides the directory and the environment. The city
  // key is the state followed by the name, and its record names the index file without extension,
  // padded to 8 characters. Setting the data source to 1 sends geocoding to the Kart geocoder
  // instead of the street index.
  void SetUp() override {
    Geocode::SetUp();
    gcd_testing::write_kart_town(dir_.path() + "/TOWN.IDX");
    CityIndexRecord c{};
    std::strcpy(c.key, "ILSPRINGFIELD");
    std::memcpy(c.index_file, "TOWN    ", 8);
    ASSERT_EQ(kf_create("C:\\CITYINDX.IOX", 1024, 4), 0);
    KeyedFile* f = kf_open("C:\\CITYINDX.IOX", kKfNormal);
    ASSERT_EQ(kf_write(f, &c, kKfMaxKey, static_cast<int>(sizeof c)), 0);
    kf_close(f);
    grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
  }
  void TearDown() override {
    // Set back before the base class is torn down, while the environment's option words are still
    // there.
    grenv::set_word(env_state().grenv, grenv::kDataSource, 0);
    Geocode::TearDown();
  }
  // The batch over the whole environment; its summary without the blanks round it.
  std::string batch() {
    std::memcpy(env_state().env_name, "TEST    ", 8);
    std::strcpy(env_state().env_dir, "C:\\");
    auto list = app_new_record_list('l', 8, 1, env(), 800);
    LocationRecord buffer;
    list->record = &buffer;
    list->key = reinterpret_cast<char*>(&buffer);
    char text[81] = {};
    gcd_batch_geocode(*list, text);
    std::string t(text);
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  // CITY.IOX holding one city.
  static void city_file(const char* key, float longitude, float latitude, const char* index = "TOWN") {
    CityRecord c{};
    std::strcpy(c.key, key);
    std::strcpy(c.index_file, index);
    // This file counts longitude positive to the east, the reverse of a location: 1.25 here
    // becomes -12500 there.
    c.longitude = longitude;
    c.latitude = latitude;
    // One test calls this once per case, so creating the file must also succeed when the one from
    // the case before exists.
    ASSERT_EQ(kf_create("C:\\CITY.IOX", 1024, 4), 0);
    KeyedFile* f = kf_open("C:\\CITY.IOX", kKfNormal);
    ASSERT_EQ(kf_write(f, &c, kKfMaxKey, static_cast<int>(sizeof c)), 0);
    kf_close(f);
  }
  LocationRecord kart_at(const std::string& id, const std::string& line, const std::string& zip,
                         const std::string& second = "") const {
    LocationRecord r = at(id, line, zip, "SPRINGFIELD", "IL");
    // The second line can carry the crossing street, written with a leading @, which turns the
    // address into an intersection.
    put(r.address[2], 32, second);
    r.plot_status = ' ';
    return r;
  }
};

// No input is queued: an address whose ZIP agrees and an intersection must both be placed without
// opening the Address List. The address is checked to lie between 1 and 2 degrees east, the
// crossing to within one unit.
TEST_F(KartGeocode, SingleMatchesArePlacedEastOfGreenwichWithTheirSign) {
  const struct {
    const char* line;
    const char* second;
    std::int32_t lat, lon_low, lon_high;
  } cases[] = {{"1250 N MAIN ST", "", 425000, -20000, -10000},
               {"N MAIN ST", "@WASHINGTONIAN ST", 425000, -15001, -14999}};
  for (const auto& c : cases) {
    LocationRecord r = kart_at("K1", c.line, "12345", c.second);
    app_status() = 0;
    gcd_geocode_location(r);
    EXPECT_EQ(app_status(), 0) << c.line;
    EXPECT_EQ(r.plot_status, 'B') << c.line;
    EXPECT_NEAR(r.latitude, c.lat, 1) << c.line;
    EXPECT_GE(r.longitude, c.lon_low) << c.line;  // east: negative in the desk's convention
    EXPECT_LE(r.longitude, c.lon_high) << c.line;
  }
}

// The same address with ZIP 12345 is placed at once; 54321 differs from the index, so the match
// becomes a candidate and Enter has to confirm it.
TEST_F(KartGeocode, AnotherZipOpensTheAddressListAndOkTakesTheRow) {
  LocationRecord r = kart_at("K1", "1250 N MAIN ST", "54321");
  ui_test::keys({key::Enter});
  gcd_geocode_location(r);
  EXPECT_EQ(app_status(), 0);
  const std::string list = last_screen_with("Address List");
  EXPECT_NE(list.find("N MAIN ST"), std::string::npos) << list;
  EXPECT_EQ(r.plot_status, 'B');
  EXPECT_NEAR(r.latitude, 425000, 1);
  EXPECT_LT(r.longitude, -10000);
}

TEST_F(KartGeocode, CityWithoutCoordinatesLeavesTheLocation) {
  LocationRecord r = kart_at("K1", "1250 N MAIN ST", "54321");
  // Alt-C asks for the city's position. This fixture writes no CITY.IOX, so there is none to give,
  // and the message number is left in app_status.
  ui_test::keys({key::Alt('C')});
  gcd_geocode_location(r);
  EXPECT_EQ(app_status(), kMsgCityNoCoordinates);
  EXPECT_EQ(r.latitude, 0);
  EXPECT_EQ(r.longitude, 0);
  EXPECT_EQ(r.plot_status, ' ');
  app_status() = 0;
}

TEST_F(KartGeocode, BatchPlacesSingleMatchesAndCountsTheRest) {
  write(kart_at("K1", "1250 N MAIN ST", "12345"));
  write(kart_at("K2", "1251 N MAIN ST", "12345"));
  write(kart_at("K3", "9 NOWHERE ST", "12345"));
  const std::string summary = batch();
  EXPECT_EQ(read("K1").plot_status, 'B');
  EXPECT_LT(read("K1").longitude, -10000);
  EXPECT_EQ(read("K2").plot_status, 'B');
  EXPECT_EQ(read("K3").plot_status, ' ');
  EXPECT_EQ(summary, "Block 2 Cities 0 No match:  1");
  // The batch must have closed the geocoder by the time it returns.
  EXPECT_FALSE(gcd_geocoder_open());
}

// A zero latitude is refused even beside a good longitude. 1e30 does not fit the integer units of
// a location, and NaN compares false in every ordering test, so a plain check for too small or too
// large lets it pass. Each case goes through both the Address List and the batch.
TEST_F(KartGeocode, ACityWithoutAPointPlacesNothing) {
  // CITY.IOX's floats as a damaged or incomplete file may hold them.
  const struct {
    float longitude, latitude;
  } cases[] = {{0.0f, 0.0f}, {1.25f, 0.0f}, {1e30f, 42.75f}, {std::numeric_limits<float>::quiet_NaN(), 42.75f}};
  for (const auto& c : cases) {
    city_file("ILSPRINGFIELD", c.longitude, c.latitude);
    LocationRecord r = kart_at("K1", "1250 N MAIN ST", "54321");
    ui_test::keys({key::Alt('C')});
    app_status() = 0;
    gcd_geocode_location(r);
    EXPECT_EQ(app_status(), kMsgCityNoCoordinates) << c.longitude;
    EXPECT_EQ(r.longitude, 0) << c.longitude;
    EXPECT_EQ(r.plot_status, ' ') << c.longitude;
    write(kart_at("K2", "9 NOWHERE ST", "12345"));
    EXPECT_EQ(batch(), "Block 0 Cities 0 No match:  1") << c.longitude;
    EXPECT_EQ(read("K2").plot_status, ' ') << c.longitude;
    app_status() = 0;
  }
}

// K1 would count as a block match and K2 as a city, but neither can be written, so both must end
// up under no match.
TEST_F(KartGeocode, BatchCountsWhatItCouldNotStoreAsNoMatch) {
  city_file("ILSPRINGFIELD", 1.25f, 42.75f);
  write(kart_at("K1", "1250 N MAIN ST", "12345"));  // a single match
  write(kart_at("K2", "9 NOWHERE ST", "12345"));    // its city
  edition_settings().write_flags[kWriteFlagLocations] = 0;  // an edition that keeps locations read-only
  app_status() = 0;
  const std::string summary = batch();
  edition_settings().write_flags[kWriteFlagLocations] = 1;
  EXPECT_EQ(app_status(), kRecReadOnly);
  app_status() = 0;
  EXPECT_EQ(summary, "Block 0 Cities 0 No match:  2");
  EXPECT_EQ(read("K1").plot_status, ' ');
  EXPECT_EQ(read("K2").latitude, 0);
}

}  // namespace

namespace {

// The two files spell the key differently: CITYINDX.IOX has ILNEWTOWN and CITY.IOX has ILNEW TOWN.
// The street is not found, so the batch must look up the city under the second form; 1.25 and
// 42.75 degrees then become -12500 and 427500.
TEST_F(KartGeocode, BatchFallsBackToTheCityUnderItsKeyWithBlanks) {
  CityIndexRecord ci{};
  std::strcpy(ci.key, "ILNEWTOWN");
  std::memcpy(ci.index_file, "TOWN    ", 8);
  KeyedFile* f = kf_open("C:\\CITYINDX.IOX", kKfNormal);
  ASSERT_EQ(kf_write(f, &ci, kKfMaxKey, static_cast<int>(sizeof ci)), 0);
  kf_close(f);
  CityRecord c{};
  std::strcpy(c.key, "ILNEW TOWN");
  std::strcpy(c.index_file, "TOWN");
  c.longitude = 1.25f;  // east of Greenwich
  c.latitude = 42.75f;
  ASSERT_EQ(kf_create("C:\\CITY.IOX", 1024, 4), 0);
  f = kf_open("C:\\CITY.IOX", kKfNormal);
  ASSERT_EQ(kf_write(f, &c, kKfMaxKey, static_cast<int>(sizeof c)), 0);
  kf_close(f);
  LocationRecord r = kart_at("K1", "9 NOWHERE ST", "12345");
  put(r.city, 16, "NEW TOWN");
  write(r);
  batch();
  const LocationRecord got = read("K1");
  EXPECT_EQ(got.plot_status, 'C');
  EXPECT_EQ(got.longitude, -12500);
  EXPECT_EQ(got.latitude, 427500);
}

TEST_F(KartGeocode, GotoShowsTheMatchAndLeavesTheLocation) {
  write(kart_at("K1", "1250 N MAIN ST", "54321"));
  LocationRecord r = kart_at("K1", "1250 N MAIN ST", "54321");
  ASSERT_NO_FATAL_FAILURE(load_graphics_kernel());
  map_set_palette('l');
  const KfChangeStamp before = kf_change_stamp(env());
  const ViewExtent view = map_state().view;
  // Starting from no highlighted roads makes the count of 1 below the work of this Goto.
  map_state().highlighted.count = 0;
  // Esc does not leave the " View Location " window: its Return does.
  ui_test::keys({key::Alt('G'), key::Esc});
  ui_test::click("Return  ");
  ui_test::keys({key::Esc});
  gcd_geocode_location(r);
  EXPECT_EQ(r.latitude, 0);
  EXPECT_EQ(r.longitude, 0);
  EXPECT_EQ(r.plot_status, ' ');
  EXPECT_TRUE(kf_change_stamp(env()) == before);
  EXPECT_NE(last_screen_with(" View Location ").find("Zoom In"), std::string::npos);
  EXPECT_EQ(std::memcmp(&map_state().view, &view, sizeof view), 0);
  // The address line joins the highlighted roads and stays there.
  ASSERT_EQ(map_state().highlighted.count, 1);
  // A highlighted name is 20 characters padded with blanks: 14 for the address and 6 blanks.
  EXPECT_EQ(std::string(map_state().highlighted.names[0], 20), "1250 N MAIN ST      ");
  bool map_shown = false;
  for (const std::string& sc : screens_) map_shown = map_shown || sc.find("Street Address") == std::string::npos;
  EXPECT_TRUE(map_shown);
  map_state() = MapState{};
  gk_binding_reset();
}

}  // namespace

namespace {

// Five steps down select the sixth row, then the mark brings up a page holding just match 19.
// Carrying the old row over would point to 19 + 5 = 24, beyond the 20 matches, so OK must take a
// row of the new page.
TEST_F(KartGeocode, OkAfterTheScrollMarkTakesARowOfThePageShown) {
  constexpr int kCount = 20;
  std::vector<AddressMatch> matches(kCount + 1, AddressMatch{});
  for (int n = 0; n < kCount; ++n) {
    std::snprintf(matches[static_cast<std::size_t>(n)].street, kMatchStreetLength + 1, "STREET %02d", n);
    // Each match lies 0.01 degree further north, so the latitude alone tells which row was taken.
    matches[static_cast<std::size_t>(n)].latitude = 42.0f + 0.01f * static_cast<float>(n);
    matches[static_cast<std::size_t>(n)].longitude = -1.5f;
  }
  // The sixth row, the buttons, then the next page (one match) by its mark, and OK.
  LocationRecord r = kart_at("K1", "1 STREET", "12345");
  ui_test::keys({key::Down, key::Down, key::Down, key::Down, key::Down, key::Tab});
  ui_test::click("\x1f");
  ui_test::click("   OK   ");
  EXPECT_EQ(gcd_address_list(r, matches.data(), kCount), 0);
  EXPECT_EQ(r.plot_status, 'B');
  // The expected value goes through the same conversion as the float, so rounding cannot make the
  // two differ.
  EXPECT_EQ(r.latitude, gcd_degrees_units(matches[19].latitude));
}

TEST_F(KartGeocode, AddressListPagesToTheTwentiethMatchAndReopensOnTheFirstPage) {
  constexpr int kCount = 20;
  std::vector<AddressMatch> matches(kCount + 1, AddressMatch{});
  for (int n = 0; n < kCount; ++n) {
    AddressMatch& m = matches[static_cast<std::size_t>(n)];
    std::snprintf(m.street, kMatchStreetLength + 1, "STREET %02d", n);
    m.latitude = 42.0f + 0.01f * static_cast<float>(n);
    m.longitude = -1.5f;  // positive west: east of Greenwich
  }
  // PgDn reaches the page of the twentieth match; the next opening starts on the first page.
  for (const int taken : {19, 0}) {
    // The opening that ends on the last page comes first. The second sends just Enter, and gets
    // match 0 only if the page reached before was not remembered.
    LocationRecord r = kart_at("K1", "1 STREET", "12345");
    if (taken == 19) ui_test::keys({key::PgDn, key::Enter});
    else ui_test::keys({key::Enter});
    EXPECT_EQ(gcd_address_list(r, matches.data(), kCount), 0);
    EXPECT_EQ(r.plot_status, 'B') << taken;
    EXPECT_EQ(r.latitude, gcd_degrees_units(matches[static_cast<std::size_t>(taken)].latitude)) << taken;
    EXPECT_EQ(r.longitude, -15000) << taken;
  }
  EXPECT_NE(last_screen_with("Address List").find("STREET 00"), std::string::npos);
}

}  // namespace
