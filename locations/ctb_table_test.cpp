#include "locations/ctb_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "locations/loc_test_util.h"
#include "records/rec_state.h"
#include "records/rec_util.h"

namespace {

using loc_test::put;

class CtbTable : public loc_test::Env {
 protected:
  static TimeZoneEntry zone(const std::string& code, std::int16_t minutes = 0) {
    TimeZoneEntry e;
    std::memset(&e, ' ', sizeof e);
    put(e.code, 3, code);
    e.minutes = minutes;
    return e;
  }
  // The stored record of table `digit`, or empty.
  std::vector<std::uint8_t> stored(char digit) const {
    std::vector<std::uint8_t> b(kKfMaxRecord);
    b[0] = 't', b[1] = std::uint8_t(digit);
    const std::int16_t n = kf_read(env(), b.data(), b.size(), 2, 2);
    if (n <= 0 || b[1] != std::uint8_t(digit)) return {};
    b.resize(std::size_t(n));
    return b;
  }
  void store_raw(char digit, std::int16_t count, const std::vector<std::uint8_t>& entries) const {
    std::vector<std::uint8_t> r = {'t', std::uint8_t(digit), 0, 0};
    std::memcpy(r.data() + 2, &count, 2);
    r.insert(r.end(), entries.begin(), entries.end());
    ASSERT_EQ(kf_write(env(), r.data(), 2, int(r.size())), 0);
  }
  std::vector<std::string> codes(char digit) const {
    std::vector<std::string> out;
    std::int16_t n = 0, pos = 0;
    int size = 0;
    ctb_table_layout(digit, nullptr, &size);
    std::vector<char> e(static_cast<std::size_t>(size));
    ctb_table('a', env(), digit, e.data(), &pos, &n);
    for (std::int16_t i = 0; i < n; ++i) {
      pos = i;
      ctb_table('s', env(), digit, e.data(), &pos, nullptr);
      out.emplace_back(e.data(), 3);
    }
    return out;
  }
};

TEST_F(CtbTable, SearchPositionsInsertUpdateDelete) {
  std::int16_t pos = -7, count = -7;
  for (const char* c : {"EST", "CST", "PST"}) {
    TimeZoneEntry e = zone(c, 1);
    ASSERT_EQ(ctb_table('u', env(), '1', &e, &pos, &count), 0);
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(codes('1'), (std::vector<std::string>{"CST", "EST", "PST"}));

  TimeZoneEntry probe = zone("ZZZ");
  EXPECT_EQ(ctb_table('v', env(), '1', &probe, &pos, &count), kCtbNotFound);
  EXPECT_EQ(pos, 3);  // after every entry: the count
  probe = zone("AAA");
  EXPECT_EQ(ctb_table('v', env(), '1', &probe, &pos, &count), kCtbNotFound);
  EXPECT_EQ(pos, 0);
  probe = zone("EST");
  EXPECT_EQ(ctb_table('v', env(), '1', &probe, &pos, &count), 0);
  EXPECT_EQ(pos, 1);

  // An existing key replaces its entry; the count stays.
  TimeZoneEntry again = zone("EST", -300);
  ASSERT_EQ(ctb_table('u', env(), '1', &again, &pos, &count), 0);
  EXPECT_EQ(count, 3);
  TimeZoneEntry got = zone("EST", 99);
  ASSERT_EQ(ctb_table('g', env(), '1', &got, &pos, &count), 0);
  EXPECT_EQ(got.minutes, -300);
  // 'g' of a missing key leaves the buffer as it was.
  got = zone("XYZ", 42);
  EXPECT_EQ(ctb_table('g', env(), '1', &got, &pos, &count), kCtbNotFound);
  EXPECT_EQ(got.minutes, 42);

  // Deleting the last entry moves nothing.
  TimeZoneEntry last = zone("PST");
  EXPECT_EQ(ctb_table('d', env(), '1', &last, &pos, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ctb_table('d', env(), '1', &last, &pos, &count), kCtbNotFound);

  // 's' at or past the end gives one entry of blanks and nothing more.
  char buf[40];
  std::memset(buf, 'q', sizeof buf);
  for (std::int16_t p : {std::int16_t(2), std::int16_t(500), std::int16_t(-1)}) {
    pos = p;
    EXPECT_EQ(ctb_table('s', env(), '1', buf, &pos, &count), 0);
    EXPECT_EQ(std::string(buf, 26), std::string(26, ' '));
    EXPECT_EQ(buf[26], 'q');
  }
}

TEST_F(CtbTable, TrailerTableFullAtFiftyTwo) {
  TrailerTypeEntry e;
  std::memset(&e, ' ', sizeof e);
  std::int16_t count = 0;
  for (int i = 0; i < 52; ++i) {
    const std::string code = "T" + std::to_string(10 + i);
    put(e.code, 3, code);
    ASSERT_EQ(ctb_table('u', env(), '2', &e, nullptr, &count), 0) << i;
  }
  EXPECT_EQ(count, 52);
  put(e.code, 3, "ZZZ");
  EXPECT_EQ(ctb_table('u', env(), '2', &e, nullptr, &count), kCtbFull);  // 4 + 53 x 76 > 4000
  EXPECT_EQ(count, 52);
  ASSERT_EQ(ctb_table('w', env(), '2', nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(stored('2').size(), 4u + 52u * 76u);
}

TEST_F(CtbTable, StatesLoadingAndWriting) {
  // Free of a table not loaded is harmless, twice.
  EXPECT_EQ(ctb_table('f', env(), '4', nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ctb_table('f', env(), '4', nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ctb_table_state('4'), 'x');
  // 'w' on a table that is not held is no success.
  EXPECT_EQ(ctb_table('w', env(), '4', nullptr, nullptr, nullptr), kCtbWriteFailed);
  // 'w' after 'l' on an absent table writes a 4-byte record with count 0.
  std::int16_t count = -1;
  ASSERT_EQ(ctb_table('l', env(), '4', nullptr, nullptr, &count), 0);
  EXPECT_EQ(ctb_table_state('4'), 'u');
  EXPECT_EQ(count, 0);
  ASSERT_EQ(ctb_table('w', env(), '4', nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(stored('4'), (std::vector<std::uint8_t>{'t', '4', 0, 0}));
  EXPECT_EQ(ctb_table_state('4'), 'u');  // 'w' keeps the table held

  // Readers of a held table see its pending changes; leaving without writing drops them.
  ASSERT_EQ(ctb_table('f', env(), '1', nullptr, nullptr, nullptr), 0);
  TimeZoneEntry e = zone("EST", -300);
  ASSERT_EQ(ctb_table('u', env(), '1', &e, nullptr, nullptr), 0);
  std::int16_t minutes = 0;
  EXPECT_TRUE(ctb_time_zone_lookup("EST", &minutes));
  EXPECT_EQ(minutes, -300);
  ctb_free_table('1');
  EXPECT_FALSE(ctb_time_zone_lookup("EST", &minutes));
  EXPECT_EQ(ctb_table_state('1'), 'r');  // the look-up loaded a read-only copy

  // A read-only copy stays cached until released; taking the table for update reads the file.
  ASSERT_EQ(ctb_table('u', env(), '1', &e, nullptr, nullptr), 0);
  ASSERT_EQ(ctb_table('w', env(), '1', nullptr, nullptr, nullptr), 0);
  ctb_free_table('1');
  EXPECT_TRUE(ctb_time_zone_lookup("EST", &minutes));

  // Table '0' is never read from the file.
  store_raw('0', 1, std::vector<std::uint8_t>(17, 'K'));
  ASSERT_EQ(ctb_table('a', env(), '0', nullptr, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  // An unknown operation letter does nothing; a digit outside '0'..'7' is refused.
  EXPECT_EQ(ctb_table('?', env(), '1', nullptr, nullptr, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ctb_table('a', env(), '8', nullptr, nullptr, nullptr), -1);
}

TEST_F(CtbTable, DamagedCountsAreHeldToTheRecord) {
  const TimeZoneEntry a = zone("AAA", 1), b = zone("BBB", 2);
  std::vector<std::uint8_t> two(52);
  std::memcpy(two.data(), &a, 26);
  std::memcpy(two.data() + 26, &b, 26);
  struct Case {
    std::int16_t count;
    std::vector<std::uint8_t> entries;
    std::int16_t want;
  } cases[] = {
      {-5, two, 0},                     // negative: empty
      {1000, two, 2},                   // more than the record holds: what it holds
      {2, {}, 0},                       // exactly 4 bytes: empty
      {3, std::vector<std::uint8_t>(two.begin(), two.begin() + 40), 1},  // a cut entry is no entry
  };
  for (const Case& c : cases) {
    ctb_free_table('1');
    store_raw('1', c.count, c.entries);
    std::int16_t count = -1;
    ASSERT_EQ(ctb_table('a', env(), '1', nullptr, nullptr, &count), 0);
    EXPECT_EQ(count, c.want) << c.count;
    // The same through a table held for update, and an insert stays inside the buffer.
    ctb_free_table('1');
    TimeZoneEntry z = zone("ZZZ", 3);
    ASSERT_EQ(ctb_table('u', env(), '1', &z, nullptr, &count), 0);
    EXPECT_EQ(count, c.want + 1);
  }
}

// The load checks what it read: the count, blank keys, repeats and key order; the entries stay
// as stored and the first fault is told with its entry.
TEST_F(CtbTable, LoadSaysWhatIsWrongWithTheStoredTable) {
  const auto entries = [&](std::initializer_list<const char*> list) {
    std::vector<std::uint8_t> out;
    for (const char* code : list) {
      const TimeZoneEntry e = zone(code);
      const auto* p = reinterpret_cast<const std::uint8_t*>(&e);
      out.insert(out.end(), p, p + sizeof e);
    }
    return out;
  };
  struct Case {
    std::int16_t count;
    std::vector<std::uint8_t> entries;
    CtbFault fault;
    std::int16_t entry;
  } cases[] = {
      {3, entries({"AAA", "BBB", "CCC"}), CtbFault::None, 0},
      {0, {}, CtbFault::None, 0},
      {3, entries({"AAA", "CCC", "BBB"}), CtbFault::OutOfOrder, 2},
      {3, entries({"AAA", "BBB", "BBB"}), CtbFault::Duplicate, 2},
      {2, entries({"", "BBB"}), CtbFault::BlankKey, 0},
      {5, entries({"AAA", "BBB"}), CtbFault::CountBeyond, 5},
      {-1, entries({"AAA"}), CtbFault::CountBeyond, -1},
  };
  for (const Case& c : cases) {
    ctb_free_table('1');
    store_raw('1', c.count, c.entries);
    ASSERT_EQ(ctb_table('a', env(), '1', nullptr, nullptr, nullptr), 0);
    const CtbCheck got = ctb_table_check('1');
    EXPECT_EQ(got.fault, c.fault) << c.count;
    if (c.fault != CtbFault::None) {
      EXPECT_EQ(got.entry, c.entry) << c.count;
    }
    // The entries the load keeps: the count held to what the record holds.
    EXPECT_EQ(got.stored, std::clamp<int>(c.count, 0, int(c.entries.size() / sizeof(TimeZoneEntry))));
    // A table held for update checks the same; a release forgets it.
    ctb_free_table('1');
    ASSERT_EQ(ctb_table('l', env(), '1', nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ctb_table_check('1').fault, c.fault);
    ctb_free_table('1');
    EXPECT_TRUE(ctb_table_check('1').sound());
  }
  EXPECT_EQ(ctb_check_message(CtbCheck{CtbFault::Duplicate, 1, 2}), kCtbMsgDuplicate);
  EXPECT_EQ(ctb_check_message(CtbCheck{}), 0);
}

TEST_F(CtbTable, WriteFailureOnReadOnlyFile) {
  kf_close(env_state().file);
  env_state().file = kf_open("C:\\TEST.ENV", kKfReadOnly);
  ASSERT_NE(env(), nullptr);
  TimeZoneEntry e = zone("EST");
  ASSERT_EQ(ctb_table('u', env(), '1', &e, nullptr, nullptr), 0);
  EXPECT_EQ(ctb_table('w', env(), '1', nullptr, nullptr, nullptr), kCtbWriteFailed);
  EXPECT_EQ(ctb_table_state('1'), 'u');  // still held with its change
}

TEST_F(CtbTable, TimeZoneDifference) {
  for (auto e : {zone("EST", -300), zone("CST", -360)}) ASSERT_EQ(ctb_table('u', env(), '1', &e, nullptr, nullptr), 0);
  char running[3] = {'X', 'X', 'X'};
  EXPECT_EQ(ctb_time_zone_difference(0, running, "EST"), 0);
  EXPECT_EQ(std::string(running, 3), "EST");
  EXPECT_EQ(ctb_time_zone_difference(1, running, "CST"), -60);
  EXPECT_EQ(std::string(running, 3), "CST");
  EXPECT_EQ(ctb_time_zone_difference(2, running, "CST"), 0);
  // A code the table does not know counts as 0; a blank new code keeps the running zone.
  EXPECT_EQ(ctb_time_zone_difference(3, running, "ZZZ"), 360);
  EXPECT_EQ(ctb_time_zone_difference(4, running, "   "), 0);
  EXPECT_EQ(std::string(running, 3), "ZZZ");
  // The records layer reaches the table through the registered look-up.
  EXPECT_EQ(rec_time_compare_tz(3, 1000, "EST", 3, 960, "CST"), 1);
}

TEST_F(CtbTable, KeepCommonCodes) {
  char list[] = "AAABBBCCCDDD";
  // The reference's second code is blank: nothing behind it counts.
  EXPECT_EQ(ctb_code_list_keep_common(list, "CCC   AAA", 9, 4, 3), 1);
  EXPECT_EQ(std::string(list, 3), "CCC");
  char list2[] = "AAABBBCCC";
  EXPECT_EQ(ctb_code_list_keep_common(list2, "CCCBBB", 6, 3, 3), 2);
  EXPECT_EQ(std::string(list2, 6), "BBBCCC");
}

TEST_F(CtbTable, OrderQuantitiesSaturate) {
  RouteOrderEntry e{};
  e.weight = 2000000000, e.volume = 65535, e.pieces = 7, e.pallets = -15;
  std::int32_t w = 2000000000, v = 1, p = 0, pal = 10;
  ctb_add_order_quantities(e, &w, &v, &p, &pal);
  EXPECT_EQ(w, INT32_MAX);
  EXPECT_EQ(v, 65536);
  EXPECT_EQ(p, 7);
  EXPECT_EQ(pal, -5);
}

class CtbTrailers : public loc_test::Env {
 protected:
  void accepts(const std::string& id, const std::vector<std::string>& types, int cls = 0, const std::string& type = "") {
    LocationRecord r = new_location(id);
    if (!type.empty()) put(r.type, 3, type);
    for (std::size_t i = 0; i < types.size(); ++i) put(r.route_class[cls].trailer_types[i], 3, types[i]);
    write(r);
  }
  RouteRecord route_over(const std::vector<std::string>& stops, char cls = '1') {
    RouteRecord r;
    std::memset(&r, 0xFF, sizeof r);
    r.route_class = cls;
    r.stop_count = std::int16_t(stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
      // Slots in reverse, so the walk must go by the sequence.
      const int slot = int(stops.size() - 1 - i);
      r.sequence[i] = std::uint8_t(slot);
      put(r.stops[slot].location, 8, stops[i]);
    }
    std::memcpy(r.trailers[0].trailer_id, "OLD123", 6);
    return r;
  }
  static std::vector<std::uint8_t> list_of(const std::vector<std::string>& codes) {
    std::vector<std::uint8_t> l(codes.size() * kTrailerListEntrySize, ' ');
    for (std::size_t i = 0; i < codes.size(); ++i)
      std::memcpy(l.data() + i * kTrailerListEntrySize + kTrailerListCodeAt, codes[i].data(), 3);
    return l;
  }
};

TEST_F(CtbTrailers, ChoosesTheTypeEveryStopAccepts) {
  accepts("A", {"T2 ", "T3 "});
  accepts("B", {"T3 ", "T1 "});
  accepts("C", {});  // no list: no restriction
  const auto list = list_of({"T1 ", "T2 ", "T3 "});
  RouteRecord r = route_over({"A", "B", "C", "GONE"});
  EXPECT_EQ(ctb_location_trailers(r, list.data(), 3, "        "), 0);
  EXPECT_EQ(std::string(r.trailers[0].trailer_id, 6), "*T3   ");

  // The extra location narrows too; with nothing left the slot is not touched.
  accepts("X", {"T1 "});
  r = route_over({"A", "B"});
  EXPECT_EQ(ctb_location_trailers(r, list.data(), 3, "X       "), kCtbNoTrailerFits);
  EXPECT_EQ(std::string(r.trailers[0].trailer_id, 6), "OLD123");

  // A blank own list takes the type's template; a bad class byte fits nothing.
  accepts("*CUS", {"T2 "}, 0);
  accepts("D", {}, 0, "CUS");
  r = route_over({"D"});
  EXPECT_EQ(ctb_location_trailers(r, list.data(), 3, nullptr), 0);
  EXPECT_EQ(std::string(r.trailers[0].trailer_id, 4), "*T2 ");
  r = route_over({"D"}, 'X');
  EXPECT_EQ(ctb_location_trailers(r, list.data(), 3, nullptr), kCtbNoTrailerFits);
  EXPECT_EQ(std::string(r.trailers[0].trailer_id, 6), "OLD123");
  // An empty list changes nothing.
  EXPECT_EQ(ctb_location_trailers(r, list.data(), 0, nullptr), 0);
}

}  // namespace
