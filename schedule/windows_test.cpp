/*
 * Runs the weekly time-window engine and its set-up helpers over small routes and checks the
 * results against numbers worked out by hand. A test stores its locations, builds a route from
 * them, runs the engine and reads the intervals at a position of the sequence. Intervals are in
 * week minutes, and their upper end is the latest arrival, so the service minutes are already
 * taken off the closing time. The environment header, the schedule state and app_status are shared
 * with the code under test, so a test that provokes a status sets it back to 0 before it goes on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/ctb_table.h"
#include "records/env_file.h"
#include "schedule/arrival_intervals.h"
#include "schedule/sch_test_util.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"

namespace {

using route_test::location;
using route_test::pad;
using route_test::put_word;
using route_test::RouteBuilder;
using route_test::window;
using sch_test::Intervals;
using sch_test::kMonday;

constexpr char kMon[] = "X      ";
constexpr char kTue[] = " X     ";
constexpr char kSun[] = "      X";

// Holds the locations and the route of the worked case apart from the test body, so that the
// expected numbers can be followed from the figures noted here.
class WindowEngine : public sch_test::SchFixture {
 protected:
  // D (domicile, pre-trip 30, no windows) -> A (Mon 09:00-12:00, Base Time 20) ->
  // B (Mon 10:30-12:00, Base Time 15) -> D, dispatched Monday 08:00.
  void worked_case_locations() {
    LocationRecord d = location("D", "DOM");
    put_word(d, loc_dom::kPreTrip, 30);
    put(d);
    LocationRecord a = location("A");
    window(a, 0, 0, 540, 720, kMon);
    a.route_class[0].base_time = 20;
    put(a);
    LocationRecord b = location("B");
    window(b, 0, 0, 630, 720, kMon);
    b.route_class[0].base_time = 15;
    put(b);
  }
  RouteBuilder worked_case_route() {
    RouteBuilder r("R1", kMonday, 480);
    // The service minutes at A and B, 20 and 15, equal the base times of their locations; they are
    // what shortens the intervals in the test.
    r.stop("D", 0, 0, 30).stop("A", 0, 0, 20).stop("B", 0, 0, 15).stop("D");
    return r;
  }
};

TEST_F(WindowEngine, TheHandWorkedRoute) {
  worked_case_locations();
  RouteBuilder b = worked_case_route();
  // Each leg gives drive minutes first and then the distance: D to A is 30 minutes and 150 units.
  legs({{{"D", "A"}, {30, 150}}, {{"A", "B"}, {45, 220}}, {{"B", "D"}, {60, 300}}});
  EXPECT_EQ(run(b.r), 0);
  EXPECT_EQ(at(b.r, 0), (Intervals{{0, 10080}}));
  // A is open 540 to 720 and needs 20 minutes, so the latest arrival is 700; B gets 720 - 15 = 705
  // in the same way.
  EXPECT_EQ(at(b.r, 1), (Intervals{{540, 700}}));
  EXPECT_EQ(at(b.r, 2), (Intervals{{630, 705}}));
  EXPECT_EQ(at(b.r, 3), (Intervals{{0, 10080}}));  // no windows: open all week
  EXPECT_EQ(app_status(), 0);
  // The legs of the same route through the table of legs.
  rte_leg_times(b.r, stops_);
  EXPECT_EQ(app_status(), 0);
  // A leg belongs to the stop where it ends, so the first stop has 0. The total checked below is
  // 30 + 45 + 60 = 135.
  const int drive[] = {0, 30, 45, 60};
  for (int p = 0; p < 4; ++p) {
    const std::uint8_t s = b.r.sequence[p];
    EXPECT_EQ(b.r.stops[s].drive_minutes, drive[p]) << p;
    EXPECT_EQ(sch_state().entries[s].leg_drive, drive[p]) << p;
  }
  EXPECT_EQ(b.r.stops[b.r.sequence[2]].distance, 220);
  EXPECT_EQ(sch_state().seq.drive_total, 135);
  // Without strict windows nothing is refused; with them the domicile without windows is.
  env_state().header.window_engine_flag = 1;
  // The refusal comes back as the result of the run while app_status stays 0, and the first stop
  // keeps its whole week.
  EXPECT_EQ(run(b.r), kSchNoWindowStrict);
  EXPECT_EQ(at(b.r, 3), Intervals{});
  EXPECT_EQ(at(b.r, 0), (Intervals{{0, 10080}}));
  EXPECT_EQ(app_status(), 0);
}

TEST_F(WindowEngine, WindowsMergeAcrossMidnightAndAreTakenInOrder) {
  LocationRecord a = location("A");
  window(a, 0, 0, 1080, 1440, kMon);  // Monday 18:00-24:00
  window(a, 0, 1, 0, 360, kTue);      // Tuesday 00:00-06:00
  put(a);
  LocationRecord b = location("B");
  // No weekday argument here, so these two windows hold on each day of the week, as the loop over
  // seven days below expects.
  window(b, 0, 0, 840, 1020);         // 14:00-17:00 stored first
  window(b, 0, 1, 480, 720);          // 08:00-12:00
  window(b, 0, 2, 700, 800, "     X ");  // a Saturday window overlapping nothing else
  put(b);
  put(location("D", "DOM"));
  RouteBuilder r("R1", kMonday, 0);
  r.stop("D").stop("A", 0, 0, 10).stop("B", 0, 0, 0).stop("D");
  run(r.r);
  // Monday's window ends at 1440, where Tuesday's begins, so the two become 1080 to 1800; 10
  // minutes of service come off the joined end only.
  EXPECT_EQ(at(r.r, 1), (Intervals{{1080, 1800 - 10}}));
  // Saturday's 11:40-13:20 window overlaps the morning one and merges into it.
  Intervals want;
  for (int d = 0; d < 7; ++d) {
    // Day 5 is Saturday, where 480 to 720 and 700 to 800 overlap and give 480 to 800. B has no
    // service time, so the ends are the closing times themselves.
    want.push_back({d * 1440 + 480, d * 1440 + (d == 5 ? 800 : 720)});
    want.push_back({d * 1440 + 840, d * 1440 + 1020});
  }
  EXPECT_EQ(at(r.r, 2), want);
}

TEST_F(WindowEngine, AStopInAnotherTimeZoneIsShifted) {
  // The zone lookup has to be in place before the run, which turns the three-letter zones into a
  // shift in minutes.
  rec_state().time_zone_lookup = sch_test::zones;
  LocationRecord d = location("D", "DOM");
  std::memcpy(d.time_zone, "EST", 3);
  put(d);
  LocationRecord a = location("A");
  std::memcpy(a.time_zone, "CST", 3);  // an hour behind the domicile
  window(a, 0, 0, 540, 720, kMon);
  window(a, 0, 1, 1320, 1440, kSun);   // Sunday 22:00-24:00 local: Monday 23:00-01:00 at home
  put(a);
  LocationRecord p = location("P");
  std::memcpy(p.time_zone, "PST", 3);
  window(p, 0, 0, 540, 720, kMon);
  put(p);
  LocationRecord e = location("E");
  std::memcpy(e.time_zone, "EST", 3);
  window(e, 0, 0, 540, 720, kMon);
  put(e);
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D").stop("A", 0, 0, 20).stop("P").stop("E").stop("D");
  EXPECT_EQ(run(r.r), 0);
  // Times at A move an hour later, so Monday's window is 600 to 780. Sunday's becomes 10020 to
  // 10140 and passes the end of the week at 10080; the 60 minutes beyond it come round to the
  // start as 0 to 60. Each of the three pieces then loses the 20 service minutes.
  EXPECT_EQ(at(r.r, 1), (Intervals{{0, 60 - 20}, {600, 780 - 20}, {6 * 1440 + 1320 + 60, 10080 - 20}}));
  // Three hours behind the domicile: 540 + 180 = 720 and 720 + 180 = 900, with no service to take
  // off.
  EXPECT_EQ(at(r.r, 2), (Intervals{{720, 900}}));
  // E shares the domicile's zone, so its window is not moved.
  EXPECT_EQ(at(r.r, 3), (Intervals{{540, 720}}));
  EXPECT_EQ(sch_state().entries[r.r.sequence[1]].tz_shift, 60);
}

TEST_F(WindowEngine, SoftWindowsWidenOrderWindowsNarrowStrictModeReplaces) {
  LocationRecord a = location("A");
  // The last two numbers are the soft minutes: 30 before opening and 15 after closing.
  window(a, 0, 0, 540, 720, kMon, 30, 15);
  put(a);
  put(location("D", "DOM"));
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D").stop("A", 0, 0, 20).stop("D");
  run(r.r);
  EXPECT_EQ(at(r.r, 1), (Intervals{{540, 700}}));
  env_state().header.recalc_soft_windows = 1;
  run(r.r, true);
  // Opening 540 - 30 = 510; the latest arrival is 720 + 15 - 20 = 715.
  EXPECT_EQ(at(r.r, 1), (Intervals{{510, 715}}));
  run(r.r, false);  // the option off marks nothing soft
  EXPECT_EQ(at(r.r, 1), (Intervals{{540, 700}}));

  // A delivery window 10:00-11:00 at A narrows the list; the service still ends inside it.
  r.order("O1", 0, 1);
  RouteOrderEntry& o = r.r.orders[0];
  // The order delivers at position 1, and both ends of its window lie on the dispatch Monday, so
  // the week minutes equal the times of day.
  o.delivery_start_date = o.delivery_end_date = kMonday;
  o.delivery_start_time = 600;
  o.delivery_end_time = 660;
  EXPECT_EQ(run(r.r), 0);
  // The order's closing time now sets the end: 660 - 20 = 640, although the location stays open
  // until 720.
  EXPECT_EQ(at(r.r, 1), (Intervals{{600, 640}}));
  // An order window outside the location's windows leaves nothing: 11, the list empty.
  o.delivery_start_time = 780;
  o.delivery_end_time = 840;
  EXPECT_EQ(run(r.r), kSchOrderWindowConflict);
  EXPECT_EQ(at(r.r, 1), Intervals{});
  // In strict mode the first order window replaces the location's windows.
  env_state().header.window_engine_flag = 1;
  LocationRecord d = location("D", "DOM");
  // Strict mode refuses a domicile without windows, so D gets one that is open all day before the
  // engine runs again.
  window(d, 0, 0, 0, 1440);
  put(d);
  EXPECT_EQ(run(r.r), 0);
  // The same order window that conflicted above now stands alone: 780 to 840, less 20 minutes of
  // service.
  EXPECT_EQ(at(r.r, 1), (Intervals{{780, 820}}));
  EXPECT_EQ(sch_state().entries[r.r.sequence[1]].order_window, 1);
}

TEST_F(WindowEngine, OrderWindowEnds) {
  put(location("D", "DOM"));
  put(location("A"));
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D").stop("A", 0, 0, 30).stop("D").order("O1", 0, 1);
  RouteOrderEntry& o = r.r.orders[0];
  // Only a delivery end: the start is a day before the week, raised to 0 at the stop.
  o.delivery_end_date = kMonday + 1;
  o.delivery_end_time = 120;
  EXPECT_EQ(run(r.r), 0);
  // The end is Tuesday 02:00, minute 1560, and the 30 service minutes bring the latest arrival to
  // 1530.
  EXPECT_EQ(at(r.r, 1), (Intervals{{0, 1440 + 120 - 30}}));
  OrderWorkArea a;
  sch_order_window_minutes(o, a);
  EXPECT_EQ(a.delivery_start, -1440);
  // The order has no pickup dates, and such a missing pair is marked as no bound, unlike the
  // missing delivery start beside a given end.
  EXPECT_EQ(a.pickup_start, kSchNoBound);
  EXPECT_EQ(a.pickup_end, kSchNoBound);
  // Only a start: the end lies after the week.
  o.delivery_end_date = INT16_MIN;
  o.delivery_start_date = kMonday + 2;
  o.delivery_start_time = 60;
  sch_order_window_minutes(o, a);
  EXPECT_EQ(a.delivery_end, 11520);
  EXPECT_EQ(run(r.r), 0);
  // The start is 2 * 1440 + 60 = 2940. The end of 11520 lies past the week, so the week's own end,
  // less 30 minutes, is the limit.
  EXPECT_EQ(at(r.r, 1), (Intervals{{2940, 10080 - 30}}));
  // A start more than a day after the week: 11.
  o.delivery_start_date = kMonday + 8;
  EXPECT_EQ(run(r.r), kSchOrderWindowConflict);
  EXPECT_EQ(app_status(), 0);
}

TEST_F(WindowEngine, TemplatesLettersAndShortWindows) {
  LocationRecord t = location("*CUS", "TMP");
  window(t, 0, 0, 360, 600);
  t.route_class[0].base_time = 12;
  put(t);
  put(location("A"));  // a customer without windows of its own: its type's template's
  LocationRecord s = location("S");
  // The window is 10 minutes long while the route below plans 20 minutes of service at S.
  window(s, 0, 0, 600, 610, kMon);  // shorter than the service
  put(s);
  LocationRecord p = location("P");
  window(p, 0, 0, 480, 600, kMon, 0, 0, 'P');
  window(p, 0, 1, 900, 1000, kMon, 0, 0, 'S');
  put(p);
  put(location("D", "DOM"));
  RouteBuilder r("R1", kMonday, 480);
  r.stop("D").stop("A", 0, 0, 0).stop("S", 0, 0, 20).stop("P", 0, 0, 0).stop("D");
  // The order is delivered at position 3, so its split mark decides which of P's two lettered
  // windows applies.
  r.order("O1", 0, 3);
  run(r.r);
  EXPECT_EQ(sch_state().templates.size(), 1u);
  EXPECT_EQ(sch_template_index("CUS"), 0);
  EXPECT_EQ(sch_state().templates[0].base_time, 12);
  // The template is open every day, which gives seven intervals; the one at index 2 is
  // Wednesday's, 3240 to 3480.
  EXPECT_EQ(at(r.r, 1).size(), 7u);
  EXPECT_EQ(at(r.r, 1)[2], (std::pair{2 * 1440 + 360, 2 * 1440 + 600}));
  EXPECT_EQ(at(r.r, 2), Intervals{});  // windows that cannot hold the service: none
  EXPECT_EQ(at(r.r, 3), (Intervals{{480, 600}}));  // a primary delivery: the 'P' window
  // The mark 'S' on the order switches P from the window lettered 'P' to the one lettered 'S'.
  r.r.orders[0].split_mark = 'S';
  run(r.r);
  EXPECT_EQ(at(r.r, 3), (Intervals{{900, 1000}}));
  // No dispatch date: no planning week, nothing built.
  r.r.dispatch_date = INT16_MIN;
  EXPECT_EQ(run(r.r), 0);
  EXPECT_FALSE(sch_state().week.dated);
  EXPECT_EQ(at(r.r, 1), Intervals{});
}

TEST_F(WindowEngine, TwoHundredFiftyTemplatesAreTooMany) {
  for (int i = 0; i < 250; ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "*%03d", i);
    put(location(id, "TMP"));
    // At this point 249 templates are stored, the largest number accepted. The check inside the
    // loop and the one after it hold both sides of the limit.
    if (i == 248) {
      RouteBuilder r("R1", kMonday, 0);
      sch_windows_init(r.r);
      EXPECT_EQ(sch_state().templates.size(), 249u);
      EXPECT_EQ(app_status(), 0);
    }
  }
  RouteBuilder r("R1", kMonday, 0);
  sch_windows_init(r.r);
  EXPECT_EQ(sch_state().templates.size(), 0u);
  EXPECT_EQ(app_status(), kSchTooManyTemplates);
  app_status() = 0;
}

TEST_F(WindowEngine, PlanningWeekAndItsMinutes) {
  // The weekday index counts from Monday as 0, so the day two before a Monday is Saturday, 5. The
  // last day is six after the first, since the week includes both.
  for (auto [day, weekday] : {std::pair{kMonday, 0}, {kMonday - 2, 5}, {kMonday - 1, 6}, {kMonday + 4, 4}}) {
    RouteBuilder r("R1", std::int16_t(day), 0);
    sch_windows_init(r.r);
    EXPECT_EQ(sch_state().week.first_weekday, weekday) << day;
    EXPECT_EQ(sch_state().week.last_day, day + 6);
  }
  RouteBuilder r("R1", kMonday, 0);
  sch_windows_init(r.r);
  // The day before the week is still converted: -1440 + 600 = -840. Two days before, the time of
  // day no longer counts and the result is a fixed -1440.
  EXPECT_EQ(sch_window_start_minute(kMonday - 1, 600), -840);
  EXPECT_EQ(sch_window_start_minute(kMonday - 2, 600), -1440);
  // The day after the week is converted as well, 7 * 1440 + 360 = 10440; one day later the fixed
  // far value is given.
  EXPECT_EQ(sch_window_end_minute(kMonday + 7, 360), 10440);
  EXPECT_EQ(sch_window_end_minute(kMonday + 8, 360), 21600);
  EXPECT_EQ(app_status(), 0);
  // The two calls are mirror images: a start too far after the week and an end too far before it
  // are the cases that cannot fit, so each sets the status.
  sch_window_start_minute(kMonday + 8, 0);
  EXPECT_EQ(app_status(), kSchOrderWindowConflict);
  app_status() = 0;
  sch_window_end_minute(kMonday - 2, 0);
  EXPECT_EQ(app_status(), kSchOrderWindowConflict);
  app_status() = 0;
  EnvHeader& h = env_state().header;
  // 100 and above leave the minutes alone, 0 and below give 0, and 50 percent of 15 shows the
  // rounding, 7.5 going up to 8.
  for (auto [percent, minutes, want] : {std::tuple{100, 15, 15}, {250, 15, 15}, {0, 15, 0}, {-5, 15, 0}, {50, 15, 8}}) {
    h.time_percent = std::int16_t(percent);
    EXPECT_EQ(sch_service_percent(std::int16_t(minutes)), want) << percent;
  }
}

TEST_F(WindowEngine, RoundedTimes) {
  EnvHeader& h = env_state().header;
  h.round_arrival_minutes = 15;
  // The times lie around the middle of the step from 420 to 435: 427 is nearer the lower end and
  // 428 the upper. 435 is already a multiple and must not move, -1 means no time, and 1439 may
  // round up to 24:00.
  struct Case {
    int t;
    char mode;
    const char* want;
  } cases[] = {{428, 'E', "07:00"}, {428, 'L', "07:15"}, {428, 'C', "07:15"}, {427, 'C', "07:00"},
               {435, 'E', "07:15"}, {435, 'L', "07:15"}, {435, 'C', "07:15"}, {-1, 'L', "     "},
               {1439, 'L', "24:00"}, {428, 'X', "07:08"}};
  for (const Case& c : cases) {
    h.round_arrival = c.mode;
    char out[6] = {};
    sch_format_rounded_time(std::int16_t(c.t), 1, out);
    EXPECT_EQ(std::string(out, 5), c.want) << c.t << c.mode;
  }
  h.round_dispatch = 'L';
  char out[6] = {};
  // Steps of 0 and 1 both switch rounding off, even with the mode set to 'L'.
  for (int step : {0, 1}) {
    h.round_dispatch_minutes = std::int16_t(step);
    sch_format_rounded_time(428, 0, out);
    EXPECT_EQ(std::string(out, 5), "07:08");
  }
  h.round_dispatch_minutes = 15;
  sch_format_rounded_time(428, 0, out);
  EXPECT_EQ(std::string(out, 5), "07:15");
  // Kind 2 is neither dispatch nor arrival, so the time is shown as it is although both roundings
  // are set.
  sch_format_rounded_time(428, 2, out);
  EXPECT_EQ(std::string(out, 5), "07:08");
}

TEST_F(WindowEngine, RushPeriodsOverTheWeek) {
  // The week starts on a Wednesday so that the weekday and the day's place in the week differ.
  const std::int16_t wednesday = kMonday + 2;
  LocationRecord t = location("*CUS", "TMP");
  t.rush_hour[0].from = 420, t.rush_hour[0].to = 540, t.rush_hour[0].penalty = 20;
  std::memcpy(t.rush_hour[0].days, "XXXXXXX", 7);
  put(t);
  LocationRecord a = location("A");
  a.rush_hour[0].from = 420, a.rush_hour[0].to = 540, a.rush_hour[0].penalty = 50, a.rush_hour[0].cutover = 30;
  std::memcpy(a.rush_hour[0].days, "X      ", 7);
  std::memcpy(a.domicile.rush_direction[0], "NE  ", 4);
  put(a);
  RouteBuilder r("R1", wednesday, 0);
  sch_windows_init(r.r);
  RushList list;
  sch_rush_periods(a, list);
  ASSERT_EQ(list.periods.size(), 1u);
  // Monday is five days after the Wednesday start: 7200 + 420 = 7620, and the end is 7200 + 540 =
  // 7740.
  EXPECT_EQ(list.periods[0].from, 5 * 1440 + 420);
  EXPECT_EQ(list.periods[0].to, 7740);
  // The penalty is the location's own 50, not the 20 of the template for its type.
  EXPECT_EQ(list.periods[0].penalty, 50);
  EXPECT_EQ(list.periods[0].cutover, 30);
  EXPECT_EQ(std::string(list.periods[0].direction, 4), "NE  ");
  // Every day: seven periods in the order of the week; the template's own list is the same.
  ASSERT_EQ(sch_state().templates.size(), 1u);
  ASSERT_EQ(sch_state().templates[0].rush.periods.size(), 7u);
  // The template covers each weekday, so its periods begin at 420 on days 0 to 6 of the week,
  // whatever weekday it starts on.
  for (int d = 0; d < 7; ++d) EXPECT_EQ(sch_state().templates[0].rush.periods[std::size_t(d)].from, d * 1440 + 420);
  // A location without rush windows takes a copy of its template's list.
  LocationRecord b = location("B");
  sch_rush_periods(b, list);
  EXPECT_EQ(list.periods.size(), 7u);
  // Its own windows, none on a day of the week, leave nothing, even with a template.
  std::memcpy(a.rush_hour[0].days, "       ", 7);
  sch_rush_periods(a, list);
  EXPECT_EQ(list.periods.size(), 0u);
}

TEST_F(WindowEngine, ClassServiceRates) {
  LocationRecord t = location("*CUS", "TMP");
  std::memcpy(t.route_class[0].dispatch_class[0], "STD", 3);
  t.route_class[0].rates[0] = 60;
  t.route_class[0].quantity_kind[0] = 2;
  put(t);
  LocationRecord a = location("A");
  // The class stands in two places, 1 and 4, with different rates and units; the later one is
  // expected, 90 with unit 1.
  std::memcpy(a.route_class[0].dispatch_class[1], "FRZ", 3);
  a.route_class[0].rates[1] = 40, a.route_class[0].quantity_kind[1] = 0;
  std::memcpy(a.route_class[0].dispatch_class[4], "FRZ", 3);
  a.route_class[0].rates[4] = 90, a.route_class[0].quantity_kind[4] = 1;
  std::int16_t rate = 0;
  std::uint8_t unit = 0;
  // A copy is passed because the call changes the record: its ID becomes that of the template even
  // when the location's own rate was enough.
  LocationRecord buffer = a;
  sch_class_service_rate("FRZ", buffer, rate, unit, 0);
  EXPECT_EQ(rate, 90);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(std::string(buffer.id, 8), "*CUS    ");
  buffer = a;
  // A lists neither "DRY" nor "STD", so the search goes on to the template, whose "STD" entry
  // gives 60 with unit 2.
  sch_class_service_rate("DRY", buffer, rate, unit, 0);
  EXPECT_EQ(rate, 60);
  EXPECT_EQ(unit, 2);
}

TEST_F(WindowEngine, TrailerTypesOfARouteClassInTheOrderTheyAreTried) {
  struct Type {
    const char* code;
    int sequence, weight, volume, class2;
  } types[] = {{"AAA", 2, 90000, 0, 1}, {"BBB", 1, 3000, 0, 5}, {"CCC", 1, 5000, 0, 32000}, {"DDD", 1, 9000, 0, 0},
               {"EEE", 1, 660000, 0, 3}};  // EEE's score 66,000 is kept to 16 bits: 464
  KeyedFile* env = env_state().file;
  for (const Type& t : types) {
    TrailerTypeEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.code, t.code, 3);
    e.weight = t.weight;
    e.volume = std::int16_t(t.volume);
    // Index 1 is the class asked for below. DDD has 0 there and must be left out, while the size
    // of the other values does not affect the order.
    e.class_value[1] = std::int16_t(t.class2);
    e.assign_sequence = std::uint8_t(t.sequence);
    std::int16_t at = 0, n = 0;
    ASSERT_EQ(ctb_table('u', env, '2', &e, &at, &n), 0);
  }
  ASSERT_EQ(ctb_table('w', env, '2', nullptr, nullptr, nullptr), 0);
  ctb_table('f', env, '2', nullptr, nullptr, nullptr);
  // The class index is set by hand because no route is initialised in this test.
  sch_state().week.route_class_index = 1;
  sch_trailer_types_for_class();
  std::string order;
  for (const TrailerTypeChoice& c : sch_state().trailer_types) order += std::string(c.code, 3) + ",";
  // Sequence 1 by score downwards (CCC 500, EEE 464, BBB 300), then AAA whatever its score; DDD
  // may not serve class 2.
  EXPECT_EQ(order, "CCC,EEE,BBB,AAA,");
  EXPECT_EQ(sch_state().trailer_types[0].score, 500);
  EXPECT_EQ(sch_state().trailer_types[1].score, 464);
  // The layout the trailer choice of the location layer reads.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sch_state().trailer_types.data()) + 42 + kTrailerListCodeAt, 3), "EEE");
  // The list lives in the shared state, so it is emptied here and does not stay behind for later
  // code.
  sch_state().trailer_types.clear();
  ctb_table('f', env, '2', nullptr, nullptr, nullptr);
}

TEST_F(WindowEngine, StopWorkOfAMissingLocationIsBlank) {
  LocationRecord a = location("A");
  std::memcpy(a.time_zone, "CST", 3);
  std::memcpy(a.node, "N1      ", 8);
  a.longitude = 800000, a.latitude = 400000;
  window(a, 0, 0, 540, 720);
  put(a);
  RouteBuilder r("R1", kMonday, 0);
  r.stop("A").stop("GONE");
  RecalcStopRecord stops[kRouteStops];
  // All records start blank, so what is found in a slot later was put there by the fill or by this
  // test.
  for (RecalcStopRecord& s : stops) sch_blank_stop_work(s);
  RecalcContext c{&r.r, nullptr, stops};
  rte_fill_stop_work(c, 0);
  EXPECT_EQ(std::string(stops[0].location, 8), "A       ");
  EXPECT_EQ(std::string(stops[0].time_zone, 3), "CST");
  EXPECT_EQ(stops[0].longitude, 800000);
  EXPECT_EQ(stops[0].section.windows[0].open, 540);
  // The slot of the missing location held A's record before (as after a renumbering).
  stops[1] = stops[0];
  rte_fill_stop_work(c, 1);
  EXPECT_EQ(stops[1].location[0], ' ');
  EXPECT_EQ(std::string(stops[1].label, 24), std::string(24, ' '));
  EXPECT_EQ(std::string(stops[1].time_zone, 3), "   ");
  // An opening time of -1 marks no window, so the copied 540 has to be gone; a 0 would read as a
  // window that opens at midnight.
  EXPECT_EQ(stops[1].section.windows[0].open, -1);
  EXPECT_EQ(stops[1].longitude, 0);
}

TEST_F(WindowEngine, LegsSkipPseudoStopsAndKeepGoingAfterAFailure) {
  for (const char* id : {"D", "A", "B", "C"}) put(location(id));
  // Only two legs are known. D to D has no entry and must still come out as 0 minutes.
  legs({{{"D", "A"}, {10, 100}}, {{"A", "B"}, {20, 200}}});
  RouteBuilder r("R1", kMonday, 0);
  r.stop("D").stop("D", 99, 0, 0, "S ", 99).stop("A", 5).stop("", 7, 0, 480, "LO", 7).stop("B").stop("C").stop("A");
  app_status() = 0;
  for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
  ctx_ = RecalcContext{&r.r, nullptr, stops_};
  // The work records are filled for each slot first, because the leg times are computed from them.
  for (int p = 0; p < r.r.stop_count; ++p) rte_fill_stop_work(ctx_, r.r.sequence[p]);
  rte_leg_times(r.r, stops_);
  // The 20 minutes from A to B stand on B at position 4, across the "LO" stop at position 3, which
  // stays 0. The numbers given to the stops above, such as 99 and 7, must not survive as drive
  // minutes.
  const int drive[] = {0, 0, 10, 0, 20, 0, 0};
  for (int p = 0; p < r.r.stop_count; ++p) EXPECT_EQ(r.r.stops[r.r.sequence[p]].drive_minutes, drive[p]) << p;
  EXPECT_EQ(r.r.stops[r.r.sequence[4]].distance, 200);
  // The total holds just the legs that could be computed, 10 + 20.
  EXPECT_EQ(sch_state().seq.drive_total, 30);
  EXPECT_EQ(app_status(), kSchLegFailed);  // B to C and C to A are not in the table
  // Without any street network (this environment has no nodes): 701 and every leg 0.
  sch_state().hooks.legs = nullptr;
  app_status() = 0;
  rte_leg_times(r.r, stops_);
  EXPECT_EQ(app_status(), kSchNoNetwork);
  for (int p = 0; p < r.r.stop_count; ++p) EXPECT_EQ(r.r.stops[r.r.sequence[p]].drive_minutes, 0);
  app_status() = 0;
}

}  // namespace
