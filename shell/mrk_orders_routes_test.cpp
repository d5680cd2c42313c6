/*
 * Runs the order and route matchers, the time range function and the route Mark dialog on an order
 * file and a route file kept beside a small environment file. The locations carry the city and
 * zone fields that orders and routes reach through their destinations and stops. Each case of a
 * table gets a new list, so its expected marks stand alone, and an expected message goes with no
 * marks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/frm_test_util.h"
#include "shell/mrk_marking.h"

namespace {

using frm_test::keys;
using frm_test::type;

using frm_test::put;

struct Stop {
  const char* location;
  const char* type;
};

// Builds a route whose stops are given in visiting order but stored in reverse slots: with four
// stops, position 0 is in slot 3 and the sequence starts 3, 2, 1, 0. A reader that took the slots
// in storage order would see the stops backwards.
RouteRecord route(const std::string& id, std::int16_t day, std::int16_t minute, std::vector<Stop> stops,
                  const std::string& driver = "") {
  RouteRecord r;
  // The 0xFF fill leaves the order entries free; a test that needs one in use sets its
  // pickup_slot.
  std::memset(&r, 0xFF, sizeof r);
  put(r.id, 6, id);
  r.dispatch_date = day;
  r.dispatch_time = minute;
  r.stop_count = std::int16_t(stops.size());
  put(r.driver1, 10, driver);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Slots out of position order, as a resequenced route has them.
    const auto slot = std::uint8_t(stops.size() - 1 - i);
    r.sequence[i] = slot;
    std::memset(&r.stops[slot], 0, sizeof r.stops[slot]);
    put(r.stops[slot].location, 8, stops[i].location);
    // Both bytes of the type are copied, so a one-letter type has to be written with its blank, as
    // in "S ".
    std::memcpy(r.stops[slot].stop_type, stops[i].type, 2);
  }
  return r;
}

class OrderRouteMark : public frm_test::Screen {
 protected:
  void SetUp() override {
    frm_test::Screen::SetUp();
    env_.open();
    std::memcpy(env_state().route_dir, "C:\\", 3);
    ASSERT_EQ(env_create_data_file("C:\\WEEK.rou"), 0);
    ASSERT_EQ(env_create_data_file("C:\\WEEK.ord"), 0);
    routes_ = kf_open("C:\\WEEK.ROU", kKfNormal);
    orders_ = kf_open("C:\\WEEK.ORD", kKfNormal);
    ASSERT_NE(routes_, nullptr);
    ASSERT_NE(orders_, nullptr);
    location("A", "AUSTIN", "ZA1");
    location("D", "DALLAS", "ZD1");
    location("X", "WACO", "ZX1");
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion before both files are open, and TearDown still runs, so
    // each handle is tested.
    if (routes_) kf_close(routes_);
    if (orders_) kf_close(orders_);
    env_.close();
    frm_test::Screen::TearDown();
  }
  void location(const std::string& id, const std::string& city, const std::string& zone2) {
    LocationRecord r;
    std::memset(&r, ' ', sizeof r);
    r.kind = 'l';
    put(r.id, 8, id);
    put(r.city, 16, city);
    r.longitude = r.latitude = 1;
    std::memset(r.route_class, 0xFF, sizeof r.route_class);
    std::memset(r.zone_class, 0xFF, sizeof r.zone_class);
    put(r.zone_class[1].zone, 3, zone2);  // zone class 2 only
    ASSERT_EQ(rec_access('l', 'w', env_state().file, &r, 9, 0), 0);
  }
  void save(KeyedFile* f, RouteRecord r) { ASSERT_EQ(rec_access('r', 'w', f, &r, 6, 0), 0); }
  void order(const std::string& id, const std::string& dest, const std::string& cls = "STD") {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    put(o.id, 10, id);
    put(o.origin, 8, "D");
    put(o.destination, 8, dest);
    put(o.order_class, 3, cls);
    // Order and route records are keyed by the bare ID, 10 and 6 characters; a location key has
    // its kind letter in front, which makes 9.
    ASSERT_EQ(rec_access('o', 'w', orders_, &o, 10, 0), 0);
  }
  // Makes a new list with no marks for the asked kind and points its record and key at the
  // fixture's buffer. The list from the call before is destroyed, so a reference to it must not be
  // used again.
  RecordList& list(char kind) {
    if (kind == 'r') {
      list_ = app_new_record_list('r', 6, 0, routes_, 100);
      list_->record = &route_buffer_;
    } else {
      list_ = app_new_record_list('o', 10, 0, orders_, 100);
      list_->record = &order_buffer_;
    }
    // The ID opens both records, so the key and the record share one address.
    list_->key = static_cast<char*>(list_->record);
    return *list_;
  }
  std::string marked() const {
    std::string out;
    for (int i = 0; i < list_->ids_used / list_->id_len; ++i) {
      std::string id(list_->ids + list_->id_len * i, std::size_t(list_->id_len));
      out += (out.empty() ? "" : ",") + id.substr(0, id.find(' '));
    }
    return out;
  }
  // The returned string lasts to the end of the caller's full expression, which covers the matcher
  // call that its c_str() is passed to.
  static std::string crit(const char* text) {
    char c[21];
    put(c, 21, text);
    return std::string(c, 21);
  }
  frm_test::TestEnv env_;
  KeyedFile* routes_ = nullptr;
  KeyedFile* orders_ = nullptr;
  RouteRecord route_buffer_;
  OrderRecord order_buffer_;
  std::unique_ptr<RecordList> list_;
};

TEST_F(OrderRouteMark, RouteCriteria) {
  RouteRecord r1 = route("R1", 1000, 720, {{"D", "S "}, {"A", "S "}, {"X", "BR"}, {"D", "S "}}, "JOE");
  // Entry 0 stays free, so a scan that ended at the first free entry would miss class ABC in entry
  // 1.
  r1.orders[1] = r1.orders[0];
  r1.orders[1].pickup_slot = 0;  // in use behind a freed entry
  put(r1.orders[1].order_class, 3, "ABC");
  save(routes_, r1);
  save(routes_, route("R2", 1001, 510, {}, "ANN"));                  // no stops at all
  save(routes_, route("R3", 1000, 785, {{"D", "S "}, {"X", "LO"}}));  // X only as a layover
  // The dispatch minutes are 720 (12:00), 510 (08:30) and 785 (13:05), which decide the Time
  // cases.
  struct Case {
    const char* field;
    const char* criterion;
    bool negate;
    std::int16_t result;
    const char* marked;
  } cases[] = {
      {"Time", "PM", false, 0, "R1,R3"},  // noon belongs to both halves
      {"Time", "AM", false, 0, "R1,R2"},
      {"Time", "08:??", false, 0, "R2"},
      {"Time", "13:0?", false, 0, "R3"},
      {"Time", "12:00", false, 0, "R1"},
      {"Time", "1?:00", false, kMrkWildHour, ""},
      {"Time", "12:000", false, kMrkTooLong, ""},
      {"Location ID", "A", false, 0, "R1"},
      {"Location ID", "X", false, kMrkNonePassed, ""},  // a break and a layover are not counted stops
      {"Location ID", "A", true, 0, "R2,R3"},           // without stops, marked only with Not
      {"City", "AUSTIN", false, 0, "R1"},
      {"City", "WACO", false, kMrkNonePassed, ""},
      {"Order Class", "A?C", false, 0, "R1"},  // the entry after a freed one counts
      {"Driver", "ANN", false, 0, "R2"},
      {"Route ID", "R?", false, 0, "R1,R2,R3"},
      {"Date", "BLANK", false, kMrkBadDate, ""},
      {"Date", "13/45/99", false, kMrkBadDate, ""},
  };
  for (const Case& c : cases) {
    RecordList& l = list('r');
    EXPECT_EQ(mrk_routes_match(l, c.field, crit(c.criterion).c_str(), c.negate, false, true), c.result)
        << c.field << " " << c.criterion;
    EXPECT_EQ(marked(), c.marked) << c.field << " " << c.criterion;
  }
  // Subset by Route ID reads no route; by Driver it does.
  RecordList& l = list('r');
  // PM marks R1 and R3, so the subset has a mark to drop: of the two only R1 has driver JOE.
  ASSERT_EQ(mrk_routes_match(l, "Time", crit("PM").c_str(), false, false, false), 0);
  EXPECT_EQ(mrk_routes_match(l, "Driver", crit("JOE").c_str(), false, true, true), 0);
  EXPECT_EQ(marked(), "R1");
  EXPECT_EQ(l.mode, kListOnlyMarked);
}

TEST_F(OrderRouteMark, TimeRangeOfACriterion) {
  std::int16_t lo = -1, hi = -1;
  EXPECT_EQ(mrk_time_range("9:3?", &lo, &hi), 0);
  // 9 * 60 + 30 = 570, and the open last digit adds up to 9.
  EXPECT_EQ(lo, 570);
  EXPECT_EQ(hi, 579);
  EXPECT_EQ(mrk_time_range("AM", &lo, &hi), 0);
  EXPECT_EQ(hi, 720);
  EXPECT_EQ(mrk_time_range("?9:00", &lo, &hi), kMrkWildHour);
  EXPECT_NE(mrk_time_range("", &lo, &hi), 0);  // BLANK is no time
}

TEST_F(OrderRouteMark, OrderCriteria) {
  order("O1", "A");
  order("O2", "D", "EXP");
  order("O3", "GONE");  // its destination does not exist
  ASSERT_EQ(env_create_data_file("C:\\NEXT.rou"), 0);
  KeyedFile* next = kf_open("C:\\NEXT.ROU", kKfNormal);
  ASSERT_NE(next, nullptr);
  // Both stops are at D and only one order goes there, so this file selects O2 alone.
  save(next, route("N1", 1000, 480, {{"D", "S "}, {"D", "S "}}));
  kf_close(next);
  ASSERT_EQ(env_create_data_file("C:\\EMPTY.rou"), 0);
  next = kf_open("C:\\EMPTY.ROU", kKfNormal);
  // This file opens but its route has no stops, so the answer is 623 and not the 677 of a file
  // that is missing.
  save(next, route("E1", 1000, 480, {}));
  kf_close(next);
  // zc counts from 0, so 1 is the second zone class, the one location() fills.
  struct Case {
    const char* field;
    const char* criterion;
    bool negate;
    int zc;
    std::int16_t result;
    const char* marked;
  } cases[] = {
      {"Zone ID", "ZA1", false, 1, 0, "O1"},
      {"Zone ID", "ZA1", false, 0, kMrkNonePassed, ""},  // zone class 1 is unset
      {"Zone ID", "ZA1", true, 1, 0, "O2,O3"},           // a missing destination with Not
      {"Zone ID", "Z?1", false, 1, kMrkNonePassed, ""},  // no wildcards in the destination's fields
      {"Order Class", "E?P", false, 0, 0, "O2"},
      {"Destination", "GONE", false, 0, 0, "O3"},
      {"Route File", "NEXT", false, 0, 0, "O2"},
      {"Route File", "EMPTY", false, 0, kMrkNonePassed, ""},
      {"Route File", "NONE", false, 0, kMrkNoRouteFile, ""},
      {"Route File", "A:B", false, 0, 613, ""},
  };
  for (const Case& c : cases) {
    RecordList& l = list('o');
    EXPECT_EQ(mrk_orders_match(l, c.field, crit(c.criterion).c_str(), c.negate, 0, c.zc, false, true), c.result)
        << c.field << " " << c.criterion;
    EXPECT_EQ(marked(), c.marked) << c.field << " " << c.criterion;
  }
}

TEST_F(OrderRouteMark, RouteDialogEmptiesTheCriterionAfterAMessage) {
  save(routes_, route("R1", 1000, 720, {{"D", "S "}, {"A", "S "}}));
  save(routes_, route("R2", 1000, 480, {{"D", "S "}}));
  RecordList& l = list('r');
  // Mark Field: Time is the tenth item of the list.
  keys({key::Space});
  for (int i = 0; i < 9; ++i) keys({key::Down});
  keys({key::Enter, key::Tab, key::Tab});
  type("1?:00");  // 742: the criterion is emptied
  keys({key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  keys({key::ShiftTab, key::ShiftTab, key::ShiftTab});
  // Typed without deleting anything first: PM can match only if the refused text is gone. It then
  // takes R1 at 720 and leaves R2 at 480.
  type("PM");
  keys({key::Tab, key::Tab, key::Tab, key::Enter});
  EXPECT_EQ(mrk_mark_routes(l), 1);
  EXPECT_EQ(marked(), "R1");
}

}  // namespace
