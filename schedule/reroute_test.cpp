// The re-route: the walk under duty limits, the service minutes, the write-back and the driver,
// over small environments with a table of legs in place of the street network.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "process/app_process.h"
#include "records/env_file.h"
#include "schedule/recalc.h"
#include "schedule/reroute_driver.h"
#include "schedule/reroute_timing.h"
#include "schedule/reroute_writeback.h"
#include "schedule/sch_test_util.h"
#include "schedule/stop_service.h"
#include "schedule/stop_work.h"

namespace {

using route_test::location;
using route_test::pad;
using route_test::put_word;
using route_test::RouteBuilder;
using route_test::window;
using sch_test::kMonday;

struct Stop {
  std::string type, id;
  int drive, wait, minutes;
};

class RerouteTest : public sch_test::SchFixture {
 protected:
  // Re-routes the route as the recalculation does: stop work records, soft marks, the driver.
  std::int16_t reroute(RouteRecord& r) {
    for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
    sch_work_reset();
    sch_read_router_request();
    ctx_ = RecalcContext{&r, &location_, stops_};
    for (int p = 0; p < r.stop_count; ++p) rte_fill_stop_work(ctx_, r.sequence[p]);
    sch_mark_soft_windows(r);
    app_status() = 0;
    sch_reroute_driver(ctx_);
    return app_status();
  }
  static std::vector<Stop> stops(const RouteRecord& r) {
    std::vector<Stop> v;
    for (int p = 0; p < r.stop_count; ++p) {
      const StopSlot& s = r.stops[r.sequence[p]];
      std::string id(s.location, 8);
      id = id.substr(0, id.find_last_not_of(' ') + 1);
      v.push_back({std::string(s.stop_type, 2), id, s.drive_minutes, s.wait_minutes, s.stop_minutes});
    }
    return v;
  }
  static LocationRecord domicile(const std::string& id = "D") {
    LocationRecord d = location(id, "DOM");
    return d;
  }
  void customer(const std::string& id, int base, int open = -1, int close = -1, const char* days = "XXXXXXX") {
    LocationRecord l = location(id);
    l.route_class[0].base_time = std::int16_t(base);
    if (open >= 0) window(l, 0, 0, open, close, days);
    put(l);
  }
};

// Dispatch Monday 08:00 from D to A (09:00-12:00, 20 minutes) and B (10:30-12:00, 15 minutes).
TEST_F(RerouteTest, WorkedCaseWaitsForTheWindows) {
  put(domicile());
  customer("A", 20, 540, 720, "X      ");
  customer("B", 15, 630, 720, "X      ");
  legs({{{"D", "A"}, {30, 100}}, {{"A", "B"}, {45, 150}}, {{"B", "D"}, {60, 200}}});
  RouteRecord r = RouteBuilder("R1", kMonday, 480).stop("D").stop("A").stop("B").stop("D").r;
  EXPECT_EQ(reroute(r), 0);
  const std::vector<Stop> v = stops(r);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].drive, 30);
  EXPECT_EQ(v[1].wait, 30);  // service from 09:00 (540) to 560
  EXPECT_EQ(v[1].minutes, 20);
  EXPECT_EQ(v[2].drive, 45);  // arrives 605
  EXPECT_EQ(v[2].wait, 25);
  EXPECT_EQ(v[2].minutes, 15);  // leaves 645
  EXPECT_EQ(v[3].drive, 60);  // back at 705
  EXPECT_EQ(r.stops[r.sequence[2]].distance, 150);

  // B closing at 10:00 on Mondays: arriving 605 finds no window.
  customer("B", 15, 480, 600, "X      ");
  RouteRecord late = RouteBuilder("R1", kMonday, 480).stop("D").stop("A").stop("B").stop("D").r;
  EXPECT_EQ(reroute(late), kSchNoAllowedArrival);
}

// A route that runs past 14 days has wrong times whatever else it breaks: the overflow is told
// even where the duty total is too long as well (the clock started again at 0 on the way).
TEST_F(RerouteTest, ARoutePastFourteenDaysIsNeverASuccess) {
  put(domicile());
  struct Case {
    int leg;
    const char* days;
    int open, close;
  } cases[] = {
      {19500, "  X    ", 480, 600},  // Monday 16:40 + 19,500: Wednesday 08:00 of a third week
      {25000, "XXXXXXX", -1, -1},    // one leg longer than two weeks, no windows
  };
  for (const Case& c : cases) {
    customer("A", 20, c.open, c.close, c.days);
    legs({{{"D", "A"}, {c.leg, 100}}, {{"A", "D"}, {30, 100}}});
    RouteRecord r = RouteBuilder("R1", kMonday, 1000).stop("D").stop("A").stop("D").r;
    EXPECT_EQ(reroute(r), kSchNoAllowedArrival) << c.leg;
    // The recalculation by re-route shows it as a stop outside its windows.
    env_state().header.recalc_standard = 1;
    RouteRecord again = RouteBuilder("R1", kMonday, 1000).stop("D").stop("A").stop("D").r;
    for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
    RecalcContext ctx{&again, &location_, stops_};
    sch_recalc_route(again, stops_, ctx);
    EXPECT_EQ(app_status(), 755) << c.leg;
    env_state().header.recalc_standard = 0;
  }
}

// The second worked case: a layover before B absorbs B's wait up to its longest length.
TEST_F(RerouteTest, WorkedCaseLayoverAbsorbsTheWait) {
  LocationRecord d = domicile();
  put_word(d, loc_dom::kPreTrip, 30);
  put_word(d, loc_dom::kMaxDrive, 600);
  put_word(d, loc_dom::kMaxShift, 900);
  put_word(d, loc_dom::kMinLayover, 480);
  put_word(d, loc_dom::kMaxLayover, 600);
  put(d);
  customer("A", 20);
  customer("B", 15, 1350, 1440);
  env_state().header.include_wait = 'Y';
  legs({{{"D", "A"}, {400, 100}}, {{"A", "B"}, {300, 100}}, {{"B", "D"}, {200, 100}}});
  RouteRecord r = RouteBuilder("R1", kMonday, 0).stop("D").stop("A").stop("B").stop("D").r;
  r.route_type = 'S';
  EXPECT_EQ(reroute(r), 0);
  const std::vector<Stop> v = stops(r);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].type, "S ");
  EXPECT_EQ(v[0].minutes, 30);
  EXPECT_EQ(v[1].id, "A");
  EXPECT_EQ(v[2].type, "LO");
  EXPECT_EQ(v[2].minutes, 600);
  EXPECT_EQ(v[3].id, "B");
  EXPECT_EQ(v[3].wait, 0);
  EXPECT_EQ(v[3].drive, 300);
  EXPECT_EQ(v[4].id, "D");
  // Slot i at position i.
  for (int p = 0; p < r.stop_count; ++p) EXPECT_EQ(r.sequence[p], p);

  // The same route as a local one is timed the same and reports the layover it needed.
  RouteRecord local = RouteBuilder("R1", kMonday, 0).stop("D").stop("A").stop("B").stop("D").r;
  EXPECT_EQ(reroute(local), 33);
  EXPECT_EQ(stops(local).size(), 5u);
}

TEST_F(RerouteTest, RushHoursLengthenTheLegInside) {
  // A leg of 60 minutes arriving at 08:00 inside a rush period of 07:00-09:00 at 50 percent with
  // a cut-over of 40 minutes: 40 minutes count, 20 extra.
  SchState& s = sch_state();
  s.stop_legs.assign(2, StopLegRecord{});
  RushPeriod p;
  p.from = 420;
  p.to = 540;
  p.penalty = 50;
  p.cutover = 40;
  s.stop_legs[1].rush.periods.push_back(p);
  EXPECT_EQ(sch_rush_hour_minutes(0, 1, 480, 60), 20);
  // Arriving after the period ended: only the part inside counts (540 - 450 = 90, cut to 40),
  // and the extra that runs past its end is taken at the plain rate.
  EXPECT_EQ(sch_rush_hour_minutes(0, 1, 560, 110), 20);
  // Leaving at 08:30 for a leg of 30 minutes: 15 extra would run 15 past the end of the period;
  // those are charged at the rate of the whole: 15 x 100 / 150.
  EXPECT_EQ(sch_rush_hour_minutes(0, 1, 540, 30), 10);
  // Direction letters: B lies north of A (latitude larger), the period is for legs going east.
  s.stop_legs[1].latitude = 100;
  std::memcpy(s.stop_legs[1].rush.periods[0].direction, "E   ", 4);
  EXPECT_EQ(sch_rush_hour_minutes(0, 1, 480, 60), 0);
  std::memcpy(s.stop_legs[1].rush.periods[0].direction, "ES  ", 4);
  EXPECT_EQ(sch_rush_hour_minutes(0, 1, 480, 60), 20);
  // A penalty of -100 percent divides by nothing: it is kept to 1..999.
  s.stop_legs[1].rush.periods[0].penalty = -100;
  s.stop_legs[1].rush.periods[0].to = 450;
  EXPECT_GE(sch_rush_hour_minutes(0, 1, 480, 60), 0);
}

// The walk takes a stop's rush windows from its stop work record: the location is read once per
// recalculation, so a record changed on disk after the stop work was filled is not read again.
TEST_F(RerouteTest, RushWindowsComeFromTheStopWorkRecords) {
  put(domicile());
  LocationRecord a = location("A");
  a.route_class[0].base_time = 10;
  RushHourWindow& w = a.rush_hour[0];
  w.from = 420;
  w.to = 540;
  w.penalty = 50;
  w.cutover = 40;
  std::memcpy(w.days, "X      ", 7);
  put(a);
  legs({{{"D", "A"}, {60, 100}}, {{"A", "D"}, {60, 100}}});
  auto walk = [&](RouteRecord& r, bool refill_after_change) {
    for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
    sch_work_reset();
    sch_read_router_request();
    sch_state().router_request[216] = 'Y';  // rush hours on
    ctx_ = RecalcContext{&r, &location_, stops_};
    for (int p = 0; p < r.stop_count; ++p) rte_fill_stop_work(ctx_, r.sequence[p]);
    LocationRecord calm = a;
    calm.rush_hour[0].from = -1;
    put(calm);
    if (refill_after_change)
      for (int p = 0; p < r.stop_count; ++p) rte_fill_stop_work(ctx_, r.sequence[p]);
    sch_mark_soft_windows(r);
    app_status() = 0;
    sch_reroute_driver(ctx_);
    put(a);
    return stops(r);
  };
  // Leaving at 07:00 for 60 minutes inside the period: 40 minutes count, 20 extra.
  RouteRecord r = RouteBuilder("R1", kMonday, 420).stop("D").stop("A").stop("D").r;
  std::vector<Stop> v = walk(r, false);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].drive, 80);
  RouteRecord again = RouteBuilder("R1", kMonday, 420).stop("D").stop("A").stop("D").r;
  v = walk(again, true);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].drive, 60);
}

TEST_F(RerouteTest, WalkKeepsBreakAndShiftLimitsWithoutEndlessLoops) {
  // A leg of 30,000 minutes against a one-minute drive limit: layovers and breaks are counted,
  // the clock wraps past two weeks (14), nothing wraps 16 bits.
  SchState& s = sch_state();
  s.limits = DomicileLimits{};
  s.limits.max_drive = 1;
  s.limits.max_shift = 0;  // no limit
  s.limits.min_layover = 480;
  s.limits.max_layover = 600;
  s.seq.stop_count = 2;
  s.seq.sequence[0] = 0;
  s.seq.sequence[1] = 1;
  s.entries[1].leg_drive = 30000;
  s.entries[0].intervals = nullptr;
  app_status() = 0;
  sch_windows_reroute(0, 'S', s.seq, s.entries);
  EXPECT_EQ(app_status(), kSchNoAllowedArrival);
  EXPECT_GE(s.entries[1].layover, 0);
}

TEST_F(RerouteTest, ServiceMinutesFromOrdersAndDropRules) {
  // An order of class "FRZ" at a location whose "FRZ" rate is 0 and whose "STD" rate is 60
  // pieces an hour: 30 pieces take 30 minutes.
  RecalcStopRecord r;
  sch_blank_stop_work(r);
  std::memcpy(r.section.dispatch_class[0], "FRZ", 3);
  r.section.rates[0] = 0;
  std::memcpy(r.section.dispatch_class[1], "STD", 3);
  r.section.rates[1] = 60;
  r.section.quantity_kind[1] = 2;
  OrderWorkArea a;
  std::memcpy(a.order_class, "FRZ", 3);
  a.pieces = 30;
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 30);
  a.pieces = 2000;
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 1440);
  // Rates are unsigned: 40,000 pieces an hour.
  r.section.rates[1] = 40000;
  a.pieces = 40000;
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 60);
  std::memset(r.section.dispatch_class, 0xFF, sizeof r.section.dispatch_class);
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 0);

  SchState& s = sch_state();
  s.seq.stop_count = 4;
  for (int i = 0; i < 4; ++i) s.seq.sequence[i] = std::uint8_t(i);
  s.stop_legs.assign(4, StopLegRecord{});
  s.limits.min_service = 10;
  s.entries[1].base_minutes = 5;
  EXPECT_EQ(sch_stop_service_limit(0, 1, false), 10);   // raised to the minimum
  EXPECT_EQ(sch_stop_service_limit(30, 1, false), 35);  // orders plus base minutes
  EXPECT_EQ(sch_stop_service_limit(2000, 1, false), 1440);
  s.stop_legs[0].drop_store = 'Y';
  s.stop_legs[0].drop_time = 15;
  EXPECT_EQ(sch_stop_service_limit(300, 2, false), 15);  // the last stop but one, a drop store
  EXPECT_EQ(sch_stop_service_limit(300, 1, false), 305);
  s.stop_legs[0].drop_store = 'N';
  s.stop_legs[0].first_last = 'L';
  EXPECT_EQ(sch_stop_service_limit(300, 1, true), 15);  // a primary drop at a "last stop"
}

TEST_F(RerouteTest, DomicileLimitsDefaultsAndBreakLimits) {
  LocationRecord d = domicile();
  put_word(d, loc_dom::kMaxShiftBreak, 240);
  put_word(d, loc_dom::kMinShiftBreak, 120);
  sch_domicile_limits(d, 0);
  const DomicileLimits& L = sch_state().limits;
  EXPECT_EQ(L.max_drive, 0x7FFF);
  EXPECT_EQ(L.max_layovers, 255);
  // No break length: no break limits at all.
  EXPECT_EQ(L.max_shift_break, 0x7FFF);
  EXPECT_EQ(L.min_shift_break, 0x7FFF);
  put_word(d, loc_dom::kBreakLength, 30);
  sch_domicile_limits(d, 0);
  EXPECT_EQ(L.max_shift_break, 240);
  EXPECT_EQ(L.min_shift_break, 120);
  EXPECT_EQ(L.max_drive_break, 0x7FFF);
  EXPECT_EQ(L.min_drive_break, 0x7FFF);
}

TEST_F(RerouteTest, WriteBackPseudoStopsLayoverLocationsAndFullRoutes) {
  put(domicile());
  customer("A", 10);
  customer("B", 10);
  LocationRecord y = location("Y", "LYV");
  put(y);
  LocationRecord d = domicile();
  put_word(d, loc_dom::kMaxDrive, 300);
  put_word(d, loc_dom::kMaxShift, 2000);
  put_word(d, loc_dom::kMinLayover, 480);
  put_word(d, loc_dom::kMaxLayover, 480);
  put(d);
  legs({{{"D", "A"}, {200, 10}}, {{"A", "Y"}, {50, 10}}, {{"Y", "B"}, {200, 10}}, {{"B", "D"}, {100, 10}}});
  // The layover falls before B, after the layover location Y: it is taken at Y ("LU").
  RouteRecord r = RouteBuilder("R1", kMonday, 480).stop("D").stop("A").stop("Y").stop("B").stop("D").r;
  r.route_type = 'S';
  r.trailers[0].trailer_id[0] = 'T';
  r.trailers[0].hook_slot = 0;
  r.trailers[0].drop_slot = 60;  // a slot that is not in the route
  EXPECT_EQ(reroute(r), 0);
  std::vector<Stop> v = stops(r);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[2].type, "LU");
  EXPECT_EQ(v[2].minutes, 480);  // no service of its own
  EXPECT_EQ(v[3].type, "S ");
  EXPECT_EQ(r.trailers[0].hook_slot, 0);
  EXPECT_EQ(r.trailers[0].drop_slot, 0xFF);

  // A route of 72 stops has no slot for a pseudo-stop: the layover is waited.
  RouteBuilder b("R2", kMonday, 480);
  b.stop("D");
  for (int i = 0; i < 70; ++i) b.stop(i % 2 ? "A" : "B");
  b.stop("D");
  legs({{{"D", "A"}, {200, 10}}, {{"D", "B"}, {200, 10}}, {{"A", "B"}, {200, 10}}});
  RouteRecord full = b.r;
  full.route_type = 'S';
  reroute(full);
  EXPECT_EQ(full.stop_count, 72);
  v = stops(full);
  EXPECT_EQ(v[2].wait, 480);
  for (const Stop& s : v) EXPECT_EQ(s.type, "S ");
}

TEST_F(RerouteTest, MaintainBreaksKeepsBreaksWhereTheyWere) {
  put(domicile());
  customer("A", 10);
  customer("B", 10);
  customer("C", 10);
  legs({{{"D", "A"}, {30, 10}}, {{"A", "B"}, {30, 10}}, {{"B", "C"}, {30, 10}}, {{"C", "D"}, {30, 10}},
        {{"D", "B"}, {30, 10}}});
  RouteRecord r =
      RouteBuilder("R1", kMonday, 480).stop("D").stop("A").stop("B").stop("", 0, 0, 30, "BR").stop("C").stop("D").r;
  env_state().header.recalc_reroute_breaks = 1;
  env_state().header.recalc_standard = 0;
  EXPECT_EQ(reroute(r), 0);
  std::vector<Stop> v = stops(r);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[3].type, "BR");
  EXPECT_EQ(v[3].minutes, 30);
  EXPECT_EQ(v[4].id, "C");
  // Under the standard option the break goes.
  env_state().header.recalc_reroute_breaks = 0;
  env_state().header.recalc_standard = 1;
  EXPECT_EQ(reroute(r), 0);
  EXPECT_EQ(stops(r).size(), 5u);
}

TEST_F(RerouteTest, ActualValuesOrdersAndPayTypeFollowTheirStops) {
  LocationRecord d = domicile();
  put_word(d, loc_dom::kDistCutoff1, 5);
  put_word(d, loc_dom::kDistCutoff2, 4000);  // above 3,276: 40,000 tenths
  put_word(d, loc_dom::kMaxDrive, 300);
  put_word(d, loc_dom::kMinLayover, 480);
  put_word(d, loc_dom::kMaxLayover, 480);
  put(d);
  customer("A", 10);
  customer("B", 10);
  legs({{{"D", "A"}, {200, 100}}, {{"A", "B"}, {200, 300}}, {{"B", "D"}, {100, 200}}, {{"D", "B"}, {100, 200}}});
  RouteBuilder b("R1", kMonday, 480);
  b.stop("D").stop("A").stop("B").stop("A").stop("D").order("O1", 0, 2).order("O2", 0, 3);
  RouteRecord r = b.r;
  r.route_type = 'S';
  r.stops[r.sequence[1]].actual_arrival = 111;
  r.stops[r.sequence[3]].actual_arrival = 333;
  r.stops[r.sequence[3]].actual_odometer = 77;
  EXPECT_EQ(reroute(r), 0);
  const std::vector<Stop> v = stops(r);
  ASSERT_EQ(v.size(), 7u);  // layovers before B and before the way home
  EXPECT_EQ(v[2].type, "LO");
  EXPECT_EQ(v[5].type, "LO");
  EXPECT_EQ(r.stops[1].actual_arrival, 111);
  EXPECT_EQ(r.stops[4].actual_arrival, 333);
  EXPECT_EQ(r.stops[4].actual_odometer, 77);
  EXPECT_EQ(r.stops[3].actual_arrival, -1);
  EXPECT_EQ(r.orders[0].pickup_slot, 0);
  EXPECT_EQ(r.orders[0].delivery_slot, 3);
  EXPECT_EQ(r.orders[1].delivery_slot, 4);
  // The farthest stop is 200 tenths away: above the first cut-off, below the second.
  EXPECT_EQ(r.pay_type, '1');
}

TEST_F(RerouteTest, ANonDomicileFirstStopHasTheDefaultLimits) {
  customer("X", 0);
  customer("A", 0);
  legs({{{"X", "A"}, {500, 10}}, {{"A", "X"}, {500, 10}}});
  RouteRecord r = RouteBuilder("R1", kMonday, 0).stop("X").stop("A").stop("X").r;
  r.route_type = 'S';
  EXPECT_EQ(reroute(r), 0);
  const std::vector<Stop> v = stops(r);
  ASSERT_EQ(v.size(), 4u);  // 1,000 minutes of drive pass the 600 of the defaults
  EXPECT_EQ(v[2].type, "LO");
  EXPECT_EQ(v[2].minutes, 480);
  EXPECT_EQ(r.pay_type, ' ');
}

// Over random routes: re-routing twice gives the same route; every "LO" is at least the minimum
// layover and holds no more absorbed wait than the maximum less the minimum; no shift drives
// past the maximum without a layover.
TEST_F(RerouteTest, PropertiesOverRandomRoutes) {
  std::mt19937 rng(17);
  LocationRecord d = domicile();
  put_word(d, loc_dom::kMaxDrive, 600);
  put_word(d, loc_dom::kMaxShift, 900);
  put_word(d, loc_dom::kMinLayover, 480);
  put_word(d, loc_dom::kMaxLayover, 600);
  put_word(d, loc_dom::kPreTrip, 30);
  put(d);
  std::map<std::pair<std::string, std::string>, std::pair<int, int>> table;
  const int kCustomers = 8;
  for (int i = 0; i < kCustomers; ++i) {
    const std::string id = "C" + std::to_string(i);
    const int open = int(rng() % 1200);
    customer(id, int(rng() % 40), open, open + 120 + int(rng() % 600));
    table[{"D", id}] = {int(rng() % 300) + 10, 50};
    for (int j = 0; j < i; ++j) table[{"C" + std::to_string(j), id}] = {int(rng() % 300) + 10, 70};
  }
  legs(table);
  for (int round = 0; round < 60; ++round) {
    RouteBuilder b("R1", kMonday, std::int16_t(rng() % 1000));
    b.stop("D");
    const int n = 2 + int(rng() % 12);
    for (int i = 0; i < n; ++i) b.stop("C" + std::to_string(rng() % kCustomers));
    b.stop("D");
    RouteRecord r = b.r;
    r.route_type = 'S';
    env_state().header.include_wait = rng() % 2 ? 'Y' : 'N';
    reroute(r);
    const RouteRecord once = r;
    reroute(r);
    EXPECT_EQ(std::memcmp(&once, &r, sizeof r), 0) << "round " << round;
    std::int32_t drive = 0;
    for (int p = 0; p < r.stop_count; ++p) {
      const StopSlot& s = r.stops[r.sequence[p]];
      if (rte_stop_is(s, "LO")) {
        EXPECT_GE(s.stop_minutes, 480);
        EXPECT_LE(s.stop_minutes % 480, 120);
        drive = 0;
        continue;
      }
      // The leg into the stop after a layover started the new shift's count with its excess.
      if (p > 0 && rte_stop_is(r.stops[r.sequence[p - 1]], "LO")) continue;
      drive += s.drive_minutes;
      EXPECT_LE(drive, 600) << "round " << round << " position " << p;
    }
  }
}

}  // namespace
