#include "schedule/member_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_shared.h"
#include "schedule/route_save.h"
#include "schedule/sch_test_util.h"

namespace {

using route_test::location;
using route_test::pad;
using route_test::put_word;
using route_test::RouteBuilder;
using route_test::window;
using sch_test::kMonday;
using sch_test::shown;

RouteMemberRecord member_of(const std::string& id) {
  RouteMemberRecord m;
  std::memset(&m, ' ', sizeof m);
  std::memcpy(m.route_id, pad(id, 6).data(), 6);
  fil_route_header_defaults(m);
  return m;
}

class MemberUpdate : public sch_test::SchFixture {
 protected:
  void SetUp() override {
    SchFixture::SetUp();
    EnvHeader& h = env_state().header;
    h.include_wait = h.include_breaks = h.include_layovers = 'Y';
  }
};

TEST_F(MemberUpdate, TotalsFlagsAndCounts) {
  LocationRecord d = location("D", "DOM");
  put_word(d, loc_dom::kMinLayover, 480);
  put(d);
  for (auto [id, state] : {std::pair{"A", "IL"}, {"B", "WI"}, {"C", "ON"}}) {
    LocationRecord l = location(id);
    std::memcpy(l.state, state, 2);
    put(l);
  }
  RouteBuilder r("R1", kMonday, 480);
  r.r.route_type = 'S';
  r.r.route_class = '2';
  r.stop("D", 0, 0, 30).stop("A", 30, 5, 20, "S ", 150).stop("", 0, 0, 480, "LO").stop("B", 40, 0, 15, "S ", 200);
  r.stop("", 0, 0, 30, "BR").stop("C", 10, 0, 10).stop("E", 20);
  r.order("O1", 0, 1, 100).order("O2", 0, 6, 700).order("O3", 1, 3, 50);
  r.r.orders[2].volume = 60000;
  r.r.orders[2].pieces = 30000;
  r.r.orders[0].pieces = 30000;
  std::memcpy(r.r.trailers[0].trailer_id, "*REF  ", 6);
  RouteMemberRecord m = member_of("R1");
  m.totals[2] = 12345;
  LocationRecord dom = d;
  rte_update_member_from_route(r.r, m, &dom);
  EXPECT_EQ(m.dispatch_date, kMonday);
  EXPECT_EQ(m.dispatch_time, 480);
  EXPECT_EQ(m.route_type, 'S');
  EXPECT_EQ(m.route_class, '2');
  EXPECT_EQ(m.on_duty_minutes, 30 + 35 + 20 + 480 + 55 + 30 + 20 + 20);
  EXPECT_EQ(m.drive_minutes, 100);
  EXPECT_EQ(m.time_total, 30 + 35 + 20 + 480 + 55 + 30 + 20 + 20);
  EXPECT_EQ(m.distance_total, 350);
  EXPECT_EQ(m.long_pseudo_stop, '1');  // the 480-minute layover
  EXPECT_EQ(m.ends_elsewhere, '1');
  EXPECT_EQ(m.delivered_at_last, '1');  // O2
  EXPECT_EQ(m.customer_stops, 4);       // A, B, C and E: not the first; the route ends elsewhere
  EXPECT_EQ(std::string(m.first_stop_location, 8), pad("D", 8));
  EXPECT_EQ(m.weight, 150);
  EXPECT_EQ(m.volume, 60000);
  EXPECT_EQ(m.pieces, 32767);  // held to its 16 bits, not wrapped
  EXPECT_EQ(std::string(m.trailer, 6), "*REF  ");
  EXPECT_EQ(m.totals[2], 12345);
  // IL and WI set their bits; ON is none of the 53 codes.
  EXPECT_EQ(m.states[1], 0x80 >> (14 % 8));  // IL is code 14
  EXPECT_EQ(m.states[6], 0x80 >> (48 % 8));  // WI is code 48
  EXPECT_EQ(m.states[0] + m.states[2] + m.states[3] + m.states[4] + m.states[5], 0);
  // A held member keeps its on-duty and drive minutes.
  m.status = 'H';
  m.on_duty_minutes = 7;
  m.drive_minutes = 8;
  rte_update_member_from_route(r.r, m, &dom);
  EXPECT_EQ(m.on_duty_minutes, 7);
  EXPECT_EQ(m.drive_minutes, 8);
  // Returning home: one customer stop fewer; the short break alone is no layover.
  RouteBuilder home("R2", kMonday, 480);
  home.stop("D").stop("A", 10).stop("", 0, 0, 30, "BR").stop("D", 10);
  RouteMemberRecord m2 = member_of("R2");
  rte_update_member_from_route(home.r, m2, &dom);
  EXPECT_EQ(m2.ends_elsewhere, '0');
  EXPECT_EQ(m2.long_pseudo_stop, '0');
  EXPECT_EQ(m2.customer_stops, 1);
  // Stops in Canada set CN (byte 6, mask 16); an empty route is guarded.
  LocationRecord cn = location("CN1");
  std::memcpy(cn.state, "CN", 2);
  put(cn);
  RouteBuilder canada("R3", kMonday, 0);
  canada.stop("CN1").stop("CN1");
  RouteMemberRecord m3 = member_of("R3");
  rte_update_member_from_route(canada.r, m3, nullptr);
  EXPECT_EQ(m3.states[6], 16);
  RouteBuilder empty("R4");
  RouteMemberRecord m4 = member_of("R4");
  rte_update_member_from_route(empty.r, m4, nullptr);
  EXPECT_EQ(m4.customer_stops, 0);
  EXPECT_EQ(std::string(m4.first_stop_location, 8), std::string(8, ' '));
}

TEST_F(MemberUpdate, DutyTimelineBooksOffDutyMinutesOnTheirDays) {
  EnvHeader& h = env_state().header;
  h.include_wait = 'N';
  h.include_breaks = 'N';
  std::int16_t off[20] = {};
  std::int16_t first = -5, last = -5;
  // No layover: the shift results stay as they were; a wait across midnight is split.
  RouteBuilder r("R1", 100, 1380);
  r.stop("D").stop("A", 30, 120, 10).stop("", 0, 0, 45, "BR").stop("D", 20);
  EXPECT_EQ(sch_duty_timeline(r.r, off, first, last, {}), 0);
  EXPECT_EQ(first, -5);
  EXPECT_EQ(last, -5);
  EXPECT_EQ(off[0], 1440 - 1410);  // the wait from 23:30 to midnight
  EXPECT_EQ(off[1], 90 + 45);      // its rest, then the break
  // A team layover books its minutes without moving the clock; a plain one at the next stop.
  std::memset(off, 0, sizeof off);
  RouteBuilder t("R2", 100, 600);
  t.r.route_type = 'T';
  t.stop("D").stop("A", 60, 0, 30).stop("", 0, 0, 900, "LO").stop("B", 120).stop("D", 30);
  EXPECT_EQ(sch_duty_timeline(t.r, off, first, last, {}), 0);
  EXPECT_EQ(off[0], 1440 - 690);
  EXPECT_EQ(off[1], 900 - (1440 - 690));
  std::memset(off, 0, sizeof off);
  t.r.route_type = 'L';
  EXPECT_EQ(sch_duty_timeline(t.r, off, first, last, {}), 0);
  EXPECT_EQ(off[0] + off[1], 900);
  EXPECT_EQ(off[0], 1440 - 690 - 120);  // booked after the drive into B
  EXPECT_EQ(first, 60 + 30 + 120);
  EXPECT_EQ(last, 30);
  // A booking on the 21st day: 6478; a pending layover booked there is dropped quietly.
  std::memset(off, 0, sizeof off);
  RouteBuilder far("R3", 100, 0);
  far.stop("D").stop("A", 20 * 1440, 30, 0);
  EXPECT_EQ(sch_duty_timeline(far.r, off, first, last, {}), kSchBookingPastDays);
  RouteBuilder far_lo("R4", 100, 0);
  far_lo.stop("D").stop("", 0, 0, 300, "LO").stop("A", 20 * 1440);
  EXPECT_EQ(sch_duty_timeline(far_lo.r, off, first, last, {}), 0);
  // A stop of an unknown type: 6479.
  RouteBuilder odd("R5", 100, 0);
  odd.stop("D").stop("A", 10, 0, 0, "ZZ");
  EXPECT_EQ(sch_duty_timeline(odd.r, off, first, last, {}), kSchUnknownStopType);
  // Shift limits from the domicile: the drive past the limit starts the next shift's count.
  std::int32_t s = 500, d = 500;
  EXPECT_EQ(sch_shift_drive_step(s, d, 200, DutyLimits{900, 600}), 1);
  EXPECT_EQ(s, 100);
  EXPECT_EQ(d, 100);
  s = d = 500;
  EXPECT_EQ(sch_shift_drive_step(s, d, 200, DutyLimits{}), 0);  // 0: no limit
  EXPECT_EQ(s, 700);
}

TEST_F(MemberUpdate, OffDutyBookingsSpillOverDays) {
  std::int16_t off[20] = {};
  EXPECT_EQ(sch_add_off_duty(off, 0, 1000, 3000), 0);
  EXPECT_EQ(off[0], 440);
  EXPECT_EQ(off[1], 1440);
  EXPECT_EQ(off[2], 1120);
  EXPECT_EQ(sch_add_off_duty(off, 0, 1500, 10), 0);  // a minute past the day is the next day's
  EXPECT_EQ(off[1], 1450);
  EXPECT_EQ(sch_add_off_duty(off, 19, 1400, 100), 1);
  EXPECT_EQ(off[19], 40);
  EXPECT_EQ(sch_add_off_duty(off, 20, 0, 1), 1);
  std::int16_t day = 10, minute = 1400;
  sch_advance_clock(day, minute, 100);
  EXPECT_EQ(day, 11);
  EXPECT_EQ(minute, 60);
}

TEST_F(MemberUpdate, WindowSlack) {
  LocationRecord a = location("A");
  window(a, 0, 0, 480, 720);
  put(a);
  put(location("D", "DOM"));
  // A reaches A at 09:00 (480 + 60) and waits 10: 720 - 550 + 10 = 180.
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D").stop("A", 60, 10, 20).stop("D", 60);
  EXPECT_EQ(sch_route_window_slack(r.r), 720 - 550 + 10);
  // Service starting exactly at the closing minute: the slack is the wait.
  r.r.stops[r.r.sequence[1]].drive_minutes = 230;
  EXPECT_EQ(sch_route_window_slack(r.r), 10);
  // Outside every window: 0. An order window ending after a week: 10080.
  r.r.stops[r.r.sequence[1]].drive_minutes = 300;
  EXPECT_EQ(sch_route_window_slack(r.r), 0);
  r.order("O1", 0, 1);
  r.r.orders[0].delivery_end_date = kMonday + 8;
  r.r.orders[0].delivery_end_time = 0;
  EXPECT_EQ(sch_route_window_slack(r.r), 10080);
  r.r.orders[0].delivery_end_date = kMonday;
  r.r.orders[0].delivery_end_time = 1000;
  EXPECT_EQ(sch_route_window_slack(r.r), 1000 - 790);
  r.r.dispatch_date = INT16_MIN;
  EXPECT_EQ(sch_route_window_slack(r.r), 0);
}

class RouteSave : public MemberUpdate {
 protected:
  RouteRecord stored(const std::string& id) {
    RouteRecord r;
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.id, pad(id, 6).data(), 6);
    EXPECT_GT(rec_access('r', 'r', route_file(), &r, 6, 6), 0);
    return r;
  }
  bool member_stored(const std::string& id, RouteMemberRecord* out = nullptr) {
    RouteMemberRecord m = member_of(id);
    const bool got = rec_access('m', 'r', route_file(), &m, 7, 7) > 0;
    if (out != nullptr) *out = m;
    return got;
  }
  void put_member(const std::string& id) {
    RouteMemberRecord m = member_of(id);
    ASSERT_EQ(rec_access('m', 'w', route_file(), &m, 7, 0), 0);
  }
};

TEST_F(RouteSave, WithAndWithoutAMemberRecord) {
  KeyedFile* f = route_file();
  LocationRecord d = location("D", "DOM");
  put_word(d, loc_dom::kMinLayover, 480);
  put(d);
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D").stop("A", 30).stop("", 0, 0, 60, "BR").stop("D", 30);
  // No member record anywhere: the route alone, -1; the caller's route is left unpacked.
  const RouteRecord before = r.r;
  EXPECT_EQ(rte_save_route(f, r.r), -1);
  EXPECT_EQ(std::memcmp(&before, &r.r, sizeof before), 0);
  RouteRecord back = stored("R1");
  EXPECT_EQ(std::memcmp(&back.dispatch_time, &r.r.dispatch_time, sizeof back - 12), 0);
  EXPECT_FALSE(member_stored("R1"));
  // Another route's member exists: 1, still no member created for this one.
  put_member("R9");
  EXPECT_EQ(rte_save_route(f, r.r), 1);
  EXPECT_FALSE(member_stored("R1"));
  // With a member: both written, the member updated from the route.
  put_member("R1");
  r.r.dispatch_time = 500;
  EXPECT_EQ(rte_save_route(f, r.r), 0);
  RouteMemberRecord m;
  ASSERT_TRUE(member_stored("R1", &m));
  EXPECT_EQ(m.dispatch_time, 500);
  EXPECT_EQ(m.drive_minutes, 60);
  EXPECT_EQ(m.long_pseudo_stop, '0');  // a 60-minute break is below the 480 minimum
  EXPECT_EQ(stored("R1").dispatch_time, 500);
}

TEST_F(RouteSave, FallsBackOnTheDomicileOfTheEnvironmentAndNeverDropsAnEdit) {
  KeyedFile* f = route_file();
  LocationRecord home = location("HOME", "DOM");
  put_word(home, loc_dom::kMinLayover, 100);
  put(home);
  RouteBuilder r("R1", kMonday, 480);
  r.stop("GONE").stop("A", 30).stop("", 0, 0, 60, "BR").stop("GONE", 30);
  put_member("R1");
  // The first stop's location is missing: the "ps" record's location stands in (minimum 100).
  std::memcpy(env_state().ps + 40, "HOME    ", 8);
  EXPECT_EQ(rte_save_route(f, r.r), 0);
  RouteMemberRecord m;
  ASSERT_TRUE(member_stored("R1", &m));
  EXPECT_EQ(m.long_pseudo_stop, '0');
  // Neither exists: the route and its member are still written, with no layover minimum.
  std::memcpy(env_state().ps + 40, "        ", 8);
  r.r.dispatch_time = 600;
  EXPECT_EQ(rte_save_route(f, r.r), 0);
  ASSERT_TRUE(member_stored("R1", &m));
  EXPECT_EQ(m.dispatch_time, 600);
  EXPECT_EQ(m.long_pseudo_stop, '1');
  EXPECT_EQ(stored("R1").dispatch_time, 600);
  // A route without stops is saved too.
  RouteBuilder empty("R1", kMonday, 700);
  EXPECT_EQ(rte_save_route(f, empty.r), 0);
  EXPECT_EQ(stored("R1").stop_count, 0);
}

TEST_F(RouteSave, RefusedInAReadOnlyEdition) {
  KeyedFile* f = route_file();
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D");
  EditionSettings& ed = edition_settings();
  const EditionSettings saved = ed;
  ed.write_flags[kWriteFlagRoutes] = 0;
  EXPECT_EQ(rte_save_route(f, r.r), kRecReadOnly);
  ed = saved;
  EXPECT_EQ(shown(), std::vector<int>{kRecReadOnly});
  RouteRecord probe;
  std::memcpy(probe.id, "R1    ", 6);
  EXPECT_EQ(rec_access('r', 'r', f, &probe, 6, 6), 0);
}

TEST_F(RouteSave, ADutyTimelineFaultIsNoted) {
  KeyedFile* f = route_file();
  put(location("D", "DOM"));
  put_member("R1");
  RouteBuilder r("R1", kMonday, 0);
  r.stop("D").stop("A", 10, 0, 0, "ZZ");
  EXPECT_EQ(rte_save_route(f, r.r), 0);
  EXPECT_EQ(shown(), (std::vector<int>{kSchUnknownStopType, kSchCheckTimes}));
}

}  // namespace
