#include "schedule/sch_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "network/net_state.h"
#include "records/node_record.h"
#include "schedule/network_trip.h"
#include "schedule/reroute_driver.h"
#include "schedule/sch_test_util.h"
#include "schedule/stop_work.h"

namespace {

using route_test::location;
using route_test::pad;
using route_test::put_word;
using route_test::RouteBuilder;
using route_test::window;
using sch_test::kMonday;
using sch_test::shown;

class SchTime : public sch_test::SchFixture {
 protected:
  void TearDown() override {
    mtx_free();
    SchFixture::TearDown();
  }
  // The node chain, with A and B at its ends, C in the middle and X on no node.
  void chain() {
    node_chain();
    for (auto [id, node] : {std::pair{"A", "N1"}, {"B", "N3"}, {"C", "N2"}, {"X", "NONE"}}) {
      LocationRecord l = location(id);
      std::memcpy(l.node, pad(node, 8).data(), 8);
      put(l);
    }
  }
};

TEST_F(SchTime, TripsOverTheStreetNetworkAndLegsThroughThem) {
  chain();
  std::uint16_t distance = 0;
  std::int16_t minutes = 0;
  ASSERT_EQ(sch_trip_minutes(pad("A", 8).data(), pad("B", 8).data(), distance, minutes), 0);
  EXPECT_EQ(distance, 30);
  EXPECT_GT(minutes, 0);
  std::uint16_t d2 = 0;
  std::int16_t m2 = 0;
  EXPECT_EQ(sch_trip_minutes(pad("N1", 8).data(), pad("C", 8).data(), d2, m2), 0);  // a node ID serves too
  EXPECT_EQ(d2, 10);
  app_status() = 0;
  EXPECT_EQ(sch_trip_minutes(pad("A", 8).data(), pad("X", 8).data(), d2, m2), 638);
  app_status() = 0;
  LocationRecord l;
  NodeRecord n;
  EXPECT_EQ(sch_location_matrix_node("        ", l, n), -1);
  EXPECT_EQ(app_status(), 621);
  app_status() = 0;
  EXPECT_EQ(sch_location_matrix_node(pad("B", 8).data(), l, n), 2);

  // The legs of a route over the same network; a stop without a usable node fails its leg
  // only, and the route is told 751.
  RouteBuilder r("R1", kMonday, 480);
  r.stop("A").stop("B").stop("X").stop("C").stop("B");
  for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
  ctx_ = RecalcContext{&r.r, nullptr, stops_};
  for (int p = 0; p < r.r.stop_count; ++p) rte_fill_stop_work(ctx_, r.r.sequence[p]);
  app_status() = 0;
  rte_leg_times(r.r, stops_);
  EXPECT_EQ(app_status(), kSchLegFailed);
  EXPECT_EQ(r.r.stops[r.r.sequence[1]].drive_minutes, minutes);
  EXPECT_EQ(r.r.stops[r.r.sequence[1]].distance, 30);
  EXPECT_EQ(r.r.stops[r.r.sequence[2]].drive_minutes, 0);
  EXPECT_EQ(r.r.stops[r.r.sequence[3]].drive_minutes, 0);
  EXPECT_EQ(r.r.stops[r.r.sequence[4]].distance, 20);
  app_status() = 0;
}

// The pay type's legs all start at the first stop and come from one search: each is what the
// leg alone gives, and the first failing one ends the look with 751.
TEST_F(SchTime, PayTypeLegsFromOneSearchOverTheNetwork) {
  chain();
  RouteBuilder r("R1", kMonday, 480);
  r.stop("A").stop("C").stop("B").stop("X").stop("C").stop("A");
  for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
  ctx_ = RecalcContext{&r.r, nullptr, stops_};
  for (int p = 0; p < r.r.stop_count; ++p) rte_fill_stop_work(ctx_, r.r.sequence[p]);
  const MatrixHandle* h = sch_matrix();
  ASSERT_NE(h, nullptr);
  const NetSettings settings = sch_net_settings();
  auto end_of = [&](int p) {
    const RecalcStopRecord& rec = stops_[r.r.sequence[p]];
    SchTripEnd e;
    e.node = h->find(rec.node);
    e.east = rec.trip_word1, e.north = rec.trip_word2;
    e.longitude = rec.longitude, e.latitude = rec.latitude;
    return e;
  };
  const SchTripEnd ends[] = {end_of(1), end_of(2), end_of(3), end_of(4), end_of(0)};
  std::uint16_t distance[5];
  std::int16_t minutes[5];
  int status[5];
  sch_leg_trips(*h, settings, end_of(0), ends, 5, distance, minutes, status);
  for (int k = 0; k < 5; ++k) {
    std::uint16_t d = 0;
    std::int16_t m = 0;
    EXPECT_EQ(status[k], sch_leg_trip(*h, settings, end_of(0), ends[k], d, m)) << k;
    EXPECT_EQ(distance[k], d) << k;
    EXPECT_EQ(minutes[k], m) << k;
  }
  EXPECT_EQ(distance[0], 10);
  EXPECT_EQ(distance[1], 30);
  EXPECT_NE(status[2], 0);  // X has no node
  // The first stop's whole row is kept for the legs from there, until the network changes.
  EXPECT_NE(mtx_kept_row(*h, end_of(0).node, settings.criterion), nullptr);
  const SchTripEnd from = end_of(0);
  NodeRecord n1;
  std::memcpy(n1.id, pad("N1", 8).data(), 8);
  ASSERT_GT(rec_access('n', 'r', env_state().file, &n1, 9, 9), 0);
  for (LinkSlot& l : n1.links)
    if (std::memcmp(l.to_node, pad("N2", 8).data(), 8) == 0) l.distance = 40;
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &n1, 9, 0), 0);
  h = sch_matrix();  // the old handle went with the change
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mtx_kept_row(*h, from.node, settings.criterion), nullptr);
  sch_leg_trips(*h, settings, from, ends, 5, distance, minutes, status);
  EXPECT_EQ(distance[0], 40);  // C, over the changed link N1 -> N2
  EXPECT_NE(mtx_kept_row(*h, from.node, settings.criterion), nullptr);
  std::uint16_t d = 0;
  std::int16_t m = 0;
  ASSERT_EQ(sch_leg_trip(*h, settings, from, ends[0], d, m), 0);
  EXPECT_EQ(d, 40);

  // Cut-offs of 2 and 3 units: B, 3.0 units out, is reached before X fails.
  SchState& st = sch_state();
  st.limits.distance_cutoff[0] = 2;
  st.limits.distance_cutoff[1] = 3;
  app_status() = 0;
  sch_route_pay_type(r.r, stops_);
  EXPECT_EQ(r.r.pay_type, '2');
  EXPECT_EQ(app_status(), kSchLegFailed);
  app_status() = 0;
}

TEST_F(SchTime, StopBoundsInEachStopsLocalTime) {
  rec_state().time_zone_lookup = sch_test::zones;
  for (auto [id, zone] : {std::pair{"D", "EST"}, {"A", "EST"}, {"C", "CST"}}) {
    LocationRecord l = location(id);
    std::memcpy(l.time_zone, zone, 3);
    put(l);
  }
  RouteBuilder r("R1", 100, 1380);
  r.stop("D", 0, 0, 30).stop("A", 40, 10, 20).stop("", 0, 0, 15, "BR").stop("C", 30, 0, 25).stop("GONE", 5);
  StopBounds b[kRouteStops];
  sch_stop_window_bounds(r.r, b);
  const StopBounds& d = b[r.r.sequence[0]];
  EXPECT_EQ(d.start_day, 100);
  EXPECT_EQ(d.start_minute, 1380);
  EXPECT_EQ(d.departure_minute, 1410);
  const StopBounds& a = b[r.r.sequence[1]];
  EXPECT_EQ(a.start_day, 101);
  EXPECT_EQ(a.start_minute, 20);  // 1410 + 40 + 10
  EXPECT_EQ(a.departure_minute, 40);
  // The break before C counts; C's zone is an hour behind: its local service start is 60 earlier.
  const StopBounds& c = b[r.r.sequence[3]];
  EXPECT_EQ(c.start_minute, 40 + 30 + 15 - 60 + 1440 - 1440);
  EXPECT_EQ(c.departure_minute, c.start_minute + 25);
  // A location that cannot be read keeps the previous stop's zone.
  const StopBounds& g = b[r.r.sequence[4]];
  EXPECT_EQ(g.start_minute, c.departure_minute + 5);
  // Without a dispatch date nothing is filled.
  StopBounds untouched[kRouteStops];
  untouched[0].start_day = 77;
  r.r.dispatch_date = INT16_MIN;
  sch_stop_window_bounds(r.r, untouched);
  EXPECT_EQ(untouched[0].start_day, 77);
}

TEST_F(SchTime, DispatchSetBackFromTheFirstStop) {
  LocationRecord d = location("D", "DOM");
  put_word(d, loc_dom::kPreTrip, 30);
  put_word(d, loc_dom::kMaxDrive, 600);
  put_word(d, loc_dom::kMinLayover, 480);
  put(d);
  put(location("S"));
  struct Case {
    const char* first;
    std::int16_t date, time, leg;
    std::int16_t want_date, want_time;
    int message;
  } cases[] = {
      {"D", 200, 600, 100, 200, 470, 0},
      {"D", 200, 100, 100, 199, 1410, 0},           // a day borrowed
      {"D", 200, 130, 100, 200, 0, 0},              // 0 is not below 0: no day borrowed
      {"D", 200, 600, 700, 199, 1440 + 600 - 730 - 480, 0},  // over the drive limit: a layover
      {"S", 200, 600, 100, 200, 500, kSchMsgNotDomicile},
      {"GONE", 200, 600, 700, 199, 1440 + 600 - 700 - 480, kSchMsgLocationMissing},
  };
  for (const Case& c : cases) {
    RouteBuilder r("R1", c.date, c.time);
    r.stop(c.first).stop("A");
    shown().clear();
    sch_dispatch_from_first_stop(r.r, pad("A", 8).data(), c.leg);
    EXPECT_EQ(r.r.dispatch_date, c.want_date) << c.first << c.time << " " << c.leg;
    EXPECT_EQ(r.r.dispatch_time, c.want_time) << c.first << c.time << " " << c.leg;
    EXPECT_EQ(shown(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
  }
  RouteBuilder none("R1", 200, -1);
  none.stop("D").stop("A");
  sch_dispatch_from_first_stop(none.r, pad("A", 8).data(), 100);
  EXPECT_EQ(none.r.dispatch_time, -1);
  EXPECT_EQ(none.r.dispatch_date, 200);
}

TEST_F(SchTime, OpeningsInHalfDays) {
  LocationRecord l = location("L");
  RouteClassSection& s = l.route_class[0];
  window(l, 0, 0, 480, 1020, "XXXXX  ");
  EXPECT_EQ(sch_first_open_in_half(0, true, s), 480);
  EXPECT_EQ(sch_first_open_in_half(0, false, s), 750);
  EXPECT_EQ(sch_first_open_in_half(5, true, s), -1);
  window(l, 0, 0, 480, 660, "XXXXX  ");
  window(l, 0, 1, 780, 1020, "XXXXX  ");
  EXPECT_EQ(sch_first_open_in_half(2, false, s), 780);
  window(l, 0, 0, 780, 1020, "  X    ");  // Wednesday afternoons only
  l.route_class[0].windows[1].open = -1;
  put(l);
  int weekday = 4;  // Friday morning: not open; Friday afternoon neither; Thursday; Wednesday
  EXPECT_EQ(sch_find_window_day(weekday, true, pad("L", 8).data(), 0), 780);
  EXPECT_EQ(weekday, 2);
  EXPECT_EQ(shown(), (std::vector<int>{kSchMsgNoMorning, kSchMsgOtherHalf}));
  shown().clear();
  weekday = 2;
  EXPECT_EQ(sch_find_window_day(weekday, false, pad("L", 8).data(), 0), 780);
  EXPECT_TRUE(shown().empty());
  // Closed every weekday: the search ends after a week with 7207.
  for (auto& day : l.route_class[0].windows[0].days) day = 0xFF;
  put(l);
  weekday = 3;
  EXPECT_EQ(sch_find_window_day(weekday, false, pad("L", 8).data(), 0), 720);
  EXPECT_EQ(weekday, 3);
  EXPECT_EQ(shown().back(), kSchMsgNoWindows);
  // No windows (and no template), or no location at all.
  shown().clear();
  put(location("NOWIN"));
  EXPECT_EQ(sch_find_window_day(weekday, true, pad("NOWIN", 8).data(), 0), 0);
  EXPECT_EQ(shown(), std::vector<int>{kSchMsgNoWindows});
  shown().clear();
  EXPECT_EQ(sch_find_window_day(weekday, true, pad("GONE", 8).data(), 0), 0);
  EXPECT_EQ(shown(), std::vector<int>{kSchMsgLocationMissing});
}

TEST_F(SchTime, ClassWindowsWithTheTemplateFallback) {
  LocationRecord t = location("*CUS", "TMP");
  window(t, 2, 0, 360, 600);
  put(t);
  LocationRecord a = location("A");
  window(a, 2, 0, 420, 480);
  put(a);
  put(location("B"));
  RouteClassSection s, ts;
  EXPECT_EQ(sch_location_class_windows(pad("A", 8).data(), 2, 2, s, ts), 0);
  EXPECT_EQ(s.windows[0].open, 420);
  EXPECT_EQ(ts.windows[0].open, -1);
  EXPECT_EQ(sch_location_class_windows(pad("A", 8).data(), 2, 1, s, ts), 0);
  EXPECT_EQ(s.windows[0].open, 420);
  EXPECT_EQ(ts.windows[0].open, 360);
  EXPECT_EQ(sch_location_class_windows(pad("B", 8).data(), 2, 2, s, ts), 0);
  EXPECT_EQ(s.windows[0].open, 360);
  // Class -1 is the router request's: '1' by default.
  EXPECT_EQ(sch_location_class_windows(pad("A", 8).data(), -1, 2, s, ts), 0);
  EXPECT_EQ(s.windows[0].open, -1);
  sch_state().router_request[152] = '3';
  EXPECT_EQ(sch_location_class_windows(pad("A", 8).data(), -1, 2, s, ts), 0);
  EXPECT_EQ(s.windows[0].open, 420);
  EXPECT_EQ(sch_location_class_windows(pad("GONE", 8).data(), 0, 2, s, ts), kSchMsgLocationMissing);
  EXPECT_EQ(shown(), std::vector<int>{kSchMsgLocationMissing});
}

TEST(SchTimeBasics, FirstAndLastStopAtOneLocation) {
  RouteBuilder r("R1");
  r.stop("D").stop("A").stop("D");
  EXPECT_EQ(sch_first_last_stop_same(r.r, 0), 1);
  EXPECT_EQ(sch_first_last_stop_same(r.r, 2), 1);
  EXPECT_EQ(sch_first_last_stop_same(r.r, 1), 0);
  r.r.stop_count = 2;
  EXPECT_EQ(sch_first_last_stop_same(r.r, 0), 0);
  r.r.stop_count = 80;
  EXPECT_EQ(sch_first_last_stop_same(r.r, 0), 0);
  EXPECT_EQ(sch_time_zone_difference("EST"), 0);  // no table loaded
}

}  // namespace
