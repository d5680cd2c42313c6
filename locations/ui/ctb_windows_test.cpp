#include "locations/ui/ctb_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locations/ctb_table.h"
#include "locations/ui/ui_test_util.h"

namespace {

using ui_test::keys;
using ui_test::put;
using ui_test::text;
using ui_test::type;

class TableWindows : public ui_test::Screen {
 protected:
  template <class E>
  E entry(char digit, const std::string& code) {
    E e;
    std::memset(&e, ' ', sizeof e);
    std::memcpy(&e, code.data(), code.size());
    ctb_free_table(digit);
    EXPECT_EQ(ctb_table('g', env(), digit, &e, nullptr, nullptr), 0) << code;
    ctb_free_table(digit);
    return e;
  }
  std::int16_t count(char digit) {
    std::int16_t n = -1;
    ctb_free_table(digit);
    ctb_table('a', env(), digit, nullptr, nullptr, &n);
    ctb_free_table(digit);
    return n;
  }
  // A table record written as it stands, entries and count unchecked.
  void store_raw(char digit, const void* entries, std::size_t size, std::int16_t count) {
    std::vector<std::uint8_t> r = {'t', std::uint8_t(digit), 0, 0};
    std::memcpy(r.data() + 2, &count, 2);
    r.insert(r.end(), static_cast<const std::uint8_t*>(entries), static_cast<const std::uint8_t*>(entries) + size);
    ASSERT_EQ(kf_write(env(), r.data(), 2, int(r.size())), 0);
  }
  void put_table(char digit, const void* e) {
    ctb_table('u', env(), digit, const_cast<void*>(e), nullptr, nullptr);
    ASSERT_EQ(ctb_table('w', env(), digit, nullptr, nullptr, nullptr), 0);
    ctb_free_table(digit);
  }
};

TEST_F(TableWindows, TimeZonesAddEditSaveAndReopen) {
  // An empty table: the list cannot be entered, OK is current; Alt-A adds a zone, whose
  // description is made current; Tab goes on to the difference and past it to the buttons.
  keys({key::Alt('A')});
  type("est");
  keys({key::Enter, key::Enter});
  type("eastern");
  keys({key::Tab});
  type("-5:00");
  keys({key::Tab, key::Enter});
  EXPECT_EQ(ctb_time_zones(), 1);
  EXPECT_TRUE(any_screen_has(" Time Zones "));
  const TimeZoneEntry e = entry<TimeZoneEntry>('1', "EST");
  EXPECT_EQ(text(e.description, 20), "EASTERN             ");
  EXPECT_EQ(std::int16_t(e.minutes), -300);
  EXPECT_EQ(ctb_table_state('1'), 'x');  // released at the end

  // Reopened: the row shows the values; a difference above a day is refused with 509 and the
  // cursor stays; Esc drops the edits.
  forget_screens();
  keys({key::Tab});
  type("25:00");
  keys({key::Tab, key::Esc});
  EXPECT_EQ(ctb_time_zones(), 0);
  EXPECT_TRUE(any_screen_has("EST     EASTERN" + std::string(21, ' ') + "-5:00"));
  EXPECT_TRUE(any_screen_has(message(509)));
  EXPECT_EQ(std::int16_t(entry<TimeZoneEntry>('1', "EST").minutes), -300);
}

TEST_F(TableWindows, AddRefusedWhenFullAndDeleteAfterYes) {
  TimeZoneEntry z;
  std::memset(&z, ' ', sizeof z);
  std::memcpy(z.description, "ZONE", 4);
  z.minutes = 0;
  for (int i = 0; i < 50; ++i) {
    const std::string code = "Z" + std::to_string(10 + i);
    std::memcpy(z.code, code.data(), 3);
    ctb_table('u', env(), '1', &z, nullptr, nullptr);
  }
  ASSERT_EQ(ctb_table('w', env(), '1', nullptr, nullptr, nullptr), 0);
  ctb_free_table('1');
  // The 50th entry present: 575 even for a blank code.
  keys({key::Alt('A'), key::Enter, key::Enter, key::Enter, key::Esc});
  ctb_time_zones();
  EXPECT_TRUE(any_screen_has(message(575)));
  // The current row is deleted after Yes, and OK writes the table without it.
  forget_screens();
  keys({key::Alt('D'), key::Enter, key::Tab, key::Tab, key::Enter});
  EXPECT_EQ(ctb_time_zones(), 1);
  EXPECT_TRUE(any_screen_has("Delete Time Zone Z10?"));
  EXPECT_EQ(count('1'), 49);
}

TEST_F(TableWindows, RouteClassDefaultsAndCodeThatExists) {
  // Add picks class 3 from its list; the new row shows the defaults; adding 3 again is 608.
  keys({key::Alt('A'), key::of_char('x'), key::Down, key::Down, key::Enter, key::Tab, key::Enter});
  keys({key::Alt('A'), key::of_char('x'), key::Down, key::Down, key::Enter, key::Tab, key::Enter});
  keys({key::Enter /* the message */, key::Esc});
  ctb_route_classes();
  EXPECT_TRUE(any_screen_has("No   No     Pallet Anywhere    90     N     0.0"));
  EXPECT_TRUE(any_screen_has(message(608)));
  EXPECT_EQ(count('4'), 0);  // left with Esc: nothing written
  forget_screens();
  keys({key::Alt('A'), key::of_char('x'), key::Down, key::Down, key::Enter, key::Tab, key::Enter});
  type("city");
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter});
  EXPECT_EQ(ctb_route_classes(), 1);
  const RouteClassEntry rc = entry<RouteClassEntry>('4', "3");
  EXPECT_EQ(text(rc.description, 4), "CITY");
  EXPECT_EQ(rc.consolidate, 'N');
  EXPECT_EQ(rc.split_by, 'P');
  EXPECT_EQ(rc.position, 'A');
  EXPECT_EQ(std::int16_t(rc.boundary), 90);
}

TEST_F(TableWindows, ReadOnlyAndFailedWrite) {
  edition_settings().write_flags[kWriteFlagCodeTables] = 0;
  keys({key::Alt('A'), key::Enter, key::Enter});
  EXPECT_EQ(ctb_tractor_types(), 1);
  EXPECT_TRUE(any_screen_has(message(699)));
  EXPECT_EQ(count('6'), 0);
  edition_settings().write_flags[kWriteFlagCodeTables] = 1;

  // The environment open read-only: OK shows 572 and the window stays with the edit.
  kf_close(env_state().file);
  env_state().file = kf_open("C:\\TEST.ENV", kKfReadOnly);
  forget_screens();
  keys({key::Alt('A')});
  type("t1");
  keys({key::Enter, key::Enter, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter, key::Esc});
  EXPECT_EQ(ctb_tractor_types(), 0);
  EXPECT_TRUE(any_screen_has(message(572)));
  EXPECT_TRUE(any_screen_has("T1 "));
}

TEST_F(TableWindows, ZoneCompatibilityChecksPackingAndDelete) {
  ZoneCompatibilityEntry z;
  for (const char* code : {"AAA", "BBB", "CCC", "DDD"}) {
    std::memset(&z, ' ', sizeof z);
    std::memcpy(z.code, code, 3);
    std::memcpy(z.description, "ZONE", 4);
    z.mix_limit = 0;
    z.layover = 'N';
    if (std::strcmp(code, "AAA") == 0) {
      std::memcpy(z.zones[0], "CCC", 3);
      std::memcpy(z.zones[1], "BBB", 3);
      std::memcpy(z.zones[2], "DDD", 3);
    }
    ctb_table('u', env(), '5', &z, nullptr, nullptr);
  }
  ASSERT_EQ(ctb_table('w', env(), '5', nullptr, nullptr, nullptr), 0);
  ctb_free_table('5');
  const auto tabs = [](int n) {
    for (int i = 0; i < n; ++i) keys({key::Tab});
  };
  // Row BBB's own code in its first Zones field is 519.
  keys({key::Down, key::Tab, key::of_char('x'), key::Down, key::Enter, key::Tab, key::Esc});
  EXPECT_EQ(ctb_zone_compatibility(), 0);
  EXPECT_TRUE(any_screen_has(message(519)));
  // CCC chosen in BBB's fourth field, the first three blank, moves to the first; OK saves.
  keys({key::Down});
  tabs(4);
  keys({key::of_char('x'), key::Down, key::Down, key::Enter});
  tabs(9);
  keys({key::Enter});
  EXPECT_EQ(ctb_zone_compatibility(), 1);
  EXPECT_EQ(text(entry<ZoneCompatibilityEntry>('5', "BBB").zones[0], 6), "CCC   ");
  // Deleting BBB takes it out of AAA's list, whose later slots move up.
  keys({key::Down, key::Alt('D'), key::Enter});
  tabs(13);
  keys({key::Enter});
  EXPECT_EQ(ctb_zone_compatibility(), 1);
  EXPECT_EQ(text(entry<ZoneCompatibilityEntry>('5', "AAA").zones[0], 12), "CCCDDD      ");
  EXPECT_EQ(count('5'), 3);
}

// A zone stored under a blank code (a damaged table, told as the window opens) is deleted
// without looping over the blank slots, which name no zone.
TEST_F(TableWindows, ZoneWithABlankCodeIsDeletedAndTheLoadSaysSo) {
  ZoneCompatibilityEntry z[2];
  std::memset(z, ' ', sizeof z);
  std::memcpy(z[1].code, "AAA", 3);
  std::memcpy(z[0].description, "BLANK", 5);
  std::memcpy(z[1].description, "ZONE A", 6);
  std::memcpy(z[1].zones[0], "BBB", 3);
  z[0].mix_limit = z[1].mix_limit = 0;
  z[0].layover = z[1].layover = 'N';
  store_raw('5', z, sizeof z, 2);
  // The note about the blank key, then Delete on the first row, Yes, and OK.
  keys({key::Enter, key::Alt('D'), key::Enter});
  for (int i = 0; i < 13; ++i) keys({key::Tab});
  keys({key::Enter});
  EXPECT_EQ(ctb_zone_compatibility(), 1);
  EXPECT_TRUE(any_screen_has("Code table 5 is damaged: entry 1 has a blank key."));
  EXPECT_EQ(count('5'), 1);
  EXPECT_EQ(text(entry<ZoneCompatibilityEntry>('5', "AAA").zones[0], 6), "BBB   ");
}

// In a table holding a key twice, the second row is another entry under the same key: an edit
// of it is refused with 606, never stored into the first one nor dropped without a word.
TEST_F(TableWindows, EditOfARepeatedKeyIsRefusedWith606) {
  TimeZoneEntry e[2];
  std::memset(e, ' ', sizeof e);
  std::memcpy(e[0].code, "EST", 3);
  std::memcpy(e[1].code, "EST", 3);
  std::memcpy(e[0].description, "FIRST", 5);
  std::memcpy(e[1].description, "SECOND", 6);
  e[0].minutes = -300, e[1].minutes = -300;
  store_raw('1', e, sizeof e, 2);
  // The note, the second row's description typed over, Tab to leave the cell; then Esc.
  keys({key::Enter, key::Down});
  type("CHANGED");
  keys({key::Tab, key::Esc, key::Esc, key::Esc});
  ctb_time_zones();
  EXPECT_TRUE(any_screen_has("Code table 1 is damaged: entry 2 repeats the key before it."));
  EXPECT_TRUE(any_screen_has(message(606)));
  EXPECT_EQ(text(entry<TimeZoneEntry>('1', "EST").description, 6), "FIRST ");
}

TEST_F(TableWindows, TrailerTypesCapacityChecks) {
  TractorTypeEntry tr;
  std::memset(&tr, ' ', sizeof tr);
  std::memcpy(tr.code, "TR1", 3);
  tr.max_strings = 1;
  tr.reload = 'N';
  put_table('6', &tr);
  TrailerTypeEntry t;
  std::memset(&t, ' ', sizeof t);
  std::memcpy(t.code, "T48", 3);
  std::memcpy(t.description, "48 FOOT", 7);
  t.weight = 0, t.volume = 0, t.pallets = 0, t.overhead = 0, t.assign_sequence = 1, t.gtl_percent = 100;
  for (auto& v : t.class_value) v = 0;
  for (auto& p : t.load_percent) p = 0;
  std::memcpy(t.tractor, "GON", 3);  // no such tractor: blanked when the window opens
  put_table('2', &t);
  // OK with no capacity: 534, the window stays; then weight 40000 and class 1 "X"; OK.
  keys({key::Enter, key::Enter, key::Enter /* the message */});
  keys({key::Tab, key::Tab});
  type("40000");
  keys({key::Tab, key::Tab, key::Tab, key::Tab});
  type("x");
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab});
  keys({key::Enter});
  EXPECT_EQ(ctb_trailer_types(), 1);
  EXPECT_TRUE(any_screen_has(message(534)));
  const TrailerTypeEntry got = entry<TrailerTypeEntry>('2', "T48");
  const std::int32_t weight = got.weight;
  const std::int16_t class1 = got.class_value[0];
  EXPECT_EQ(weight, 40000);
  EXPECT_EQ(class1, kTrailerClassX);
  EXPECT_EQ(text(got.tractor, 3), "   ");
}

TEST_F(TableWindows, CapacityPercentagesAndCancelKeepTheSavedTable) {
  TrailerTypeEntry t;
  std::memset(&t, ' ', sizeof t);
  std::memcpy(t.code, "T53", 3);
  std::memcpy(t.description, "53 FOOT", 7);
  t.weight = 1000, t.volume = 0, t.pallets = 0, t.overhead = 0, t.assign_sequence = 1, t.gtl_percent = 100;
  for (auto& v : t.class_value) v = 0;
  for (auto& p : t.load_percent) p = 0;
  put_table('2', &t);
  // Capacity writes the table and opens the capacity window on it: 100, 90, 95 rise, so OK is
  // 808 and the window stays; Cancel leaves it, and the trailer types go on as stored.
  keys({key::Alt('C'), key::Tab, key::Tab});
  type("100");
  keys({key::Tab});
  type("90");
  keys({key::Tab});
  type("95");
  for (int i = 0; i < 6; ++i) keys({key::Tab});
  keys({key::Enter, key::Enter /* the message */, key::Esc, key::Esc});
  EXPECT_EQ(ctb_trailer_types(), 0);
  EXPECT_TRUE(any_screen_has(" Trailer Capacity "));
  EXPECT_TRUE(any_screen_has(message(808)));
  const TrailerTypeEntry got = entry<TrailerTypeEntry>('2', "T53");
  const std::int16_t second = got.load_percent[1];
  EXPECT_EQ(second, 0);
}

}  // namespace
