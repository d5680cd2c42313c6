// The recalculation by its options and its status mapping, and the keeping of the first
// morning and afternoon arrivals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "schedule/keep_arrivals.h"
#include "schedule/recalc.h"
#include "schedule/route_save.h"
#include "schedule/sch_test_util.h"

namespace {

using route_test::location;
using route_test::put_word;
using route_test::RouteBuilder;
using route_test::window;
using sch_test::kMonday;

class RecalcTest : public sch_test::SchFixture {
 protected:
  void SetUp() override {
    SchFixture::SetUp();
    option(&EnvHeader::recalc_standard);
  }
  // Chooses one of the five methods.
  static void option(std::int16_t EnvHeader::*word) {
    EnvHeader& h = env_state().header;
    h.recalc_adjust_arrivals = h.recalc_adjust_distances = h.recalc_first_am_pm = 0;
    h.recalc_reroute_breaks = h.recalc_standard = 0;
    if (word != nullptr) h.*word = 1;
  }
  std::int16_t recalc(RouteRecord& r) {
    for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
    ctx_ = RecalcContext{nullptr, &location_, stops_};
    app_status() = 1234;  // a pending status never survives the call
    sch_recalc_route(r, stops_, ctx_);
    return app_status();
  }
  void customer(const std::string& id, int base, int open = -1, int close = -1, const char* days = "XXXXXXX") {
    LocationRecord l = location(id);
    l.route_class[0].base_time = std::int16_t(base);
    if (open >= 0) window(l, 0, 0, open, close, days);
    put(l);
  }
  void basic() {
    put(location("D", "DOM"));
    customer("A", 20, 540, 720, "X      ");
    customer("B", 15, 630, 720, "X      ");
    legs({{{"D", "A"}, {30, 100}}, {{"A", "B"}, {45, 150}}, {{"B", "D"}, {60, 200}}, {{"D", "B"}, {40, 120}}});
  }
  static RouteRecord route() { return RouteBuilder("R1", kMonday, 480).stop("D").stop("A").stop("B").stop("D").r; }
};

TEST_F(RecalcTest, StatusMapsToTheMessagesShown) {
  basic();
  RouteRecord r = route();
  EXPECT_EQ(recalc(r), 0);
  EXPECT_EQ(r.stops[r.sequence[2]].wait_minutes, 25);
  // No window at B after the arrival: 755.
  customer("B", 15, 480, 600, "X      ");
  r = route();
  EXPECT_EQ(recalc(r), 755);
  // A wait over the domicile's limit per stop: 756.
  customer("B", 15, 630, 720, "X      ");
  LocationRecord d = location("D", "DOM");
  put_word(d, loc_dom::kMaxWaitStop, 10);
  put(d);
  r = route();
  EXPECT_EQ(recalc(r), 756);
  // Strict windows and a stop without any: 753.
  put(location("D", "DOM"));
  put(location("B"));
  env_state().header.window_engine_flag = 1;
  r = route();
  EXPECT_EQ(recalc(r), 753);
  env_state().header.window_engine_flag = 0;
}

// Without soft windows a stop past its window is not marked as inside one; with no windows at
// all it is.
TEST_F(RecalcTest, ALateStopIsNeverMarkedInsideItsWindow) {
  basic();
  customer("A", 20, 480, 500, "X      ");  // closed before the arrival at 08:30
  env_state().header.recalc_soft_windows = 0;
  RouteRecord r = route();
  recalc(r);
  EXPECT_NE(r.stops[r.sequence[1]].window_mark, 'H');
  customer("A", 20);  // no windows
  r = route();
  recalc(r);
  EXPECT_EQ(r.stops[r.sequence[1]].window_mark, 'H');
}

// A class outside '1'..'9' names no section of the locations: the route is damaged and left
// as it was; a route without a dispatch date is told so once, not as a window fault.
TEST_F(RecalcTest, ABadClassIsADamagedRouteAndAMissingDateHasItsOwnMessage) {
  basic();
  for (char cls : {'0', ' ', 'A'}) {
    SCOPED_TRACE(cls);
    RouteRecord r = route();
    r.route_class = cls;
    const RouteRecord before = r;
    EXPECT_EQ(recalc(r), kRteDamaged);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_NE(rte_route_fault(r), nullptr);
  }
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").r;
  EXPECT_EQ(recalc(r), kSchMsgNoDispatchDate);
}

TEST_F(RecalcTest, AnOrderWindowConflictDoesNotHideTheWalksFault) {
  basic();
  customer("B", 15, 480, 600, "X      ");
  RouteBuilder b("R1", kMonday, 480);
  b.stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1);
  RouteRecord r = b.r;
  // A delivery window at A that leaves no allowed interval there (11), and B missed (14).
  RouteOrderEntry& o = r.orders[0];
  o.delivery_start_date = o.delivery_end_date = kMonday;
  o.delivery_start_time = 60;
  o.delivery_end_time = 120;
  EXPECT_EQ(recalc(r), 755);
  // The conflict alone never reaches the user.
  customer("B", 15, 630, 720, "X      ");
  r = b.r;
  r.orders[0] = o;
  EXPECT_EQ(recalc(r), 0);
}

TEST_F(RecalcTest, LegsThatCannotBeComputedAreNeverACleanSuccess) {
  basic();
  legs({{{"D", "A"}, {30, 100}}, {{"B", "D"}, {60, 200}}});
  RouteRecord r = route();
  EXPECT_EQ(recalc(r), 751);
  sch_state().hooks.legs = nullptr;  // no street network at all
  r = route();
  EXPECT_EQ(recalc(r), 701);
  option(&EnvHeader::recalc_adjust_distances);
  r = route();
  EXPECT_EQ(recalc(r), 701);
}

TEST_F(RecalcTest, WindowOnlyOptionsLeaveTheRouteAsItWas) {
  basic();
  RouteRecord r = route();
  r.stops[r.sequence[1]].drive_minutes = 99;
  const RouteRecord before = r;
  option(&EnvHeader::recalc_adjust_arrivals);
  EXPECT_EQ(recalc(r), 0);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
  option(nullptr);  // no word set: the same
  EXPECT_EQ(recalc(r), 0);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
  // Distances and arrivals: the legs are computed again, nothing else moves.
  option(&EnvHeader::recalc_adjust_distances);
  EXPECT_EQ(recalc(r), 0);
  EXPECT_EQ(r.stops[r.sequence[1]].drive_minutes, 30);
  EXPECT_EQ(r.stops[r.sequence[2]].distance, 150);
  EXPECT_EQ(r.stops[r.sequence[2]].wait_minutes, 0);
}

TEST_F(RecalcTest, EmptyAndOneStopRoutesAreLeftAlone) {
  RouteRecord r = RouteBuilder("R1", kMonday, 480).r;
  RouteRecord before = r;
  EXPECT_EQ(recalc(r), 0);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
  r = RouteBuilder("R1", kMonday, 480).stop("D", 5, 5, 5).r;
  before = r;
  EXPECT_EQ(recalc(r), 0);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST_F(RecalcTest, RouterRequestDefaultsAndRecordSizes) {
  basic();
  RouteRecord r = route();
  recalc(r);
  // No "comrtr  " record in the environment: the command-record defaults.
  EXPECT_EQ(sch_state().router_request[152], '1');
  EXPECT_EQ(sch_state().router_request[218], 'N');
  for (auto [kind, size] : {std::pair{'d', 288}, {'i', 40}, {'k', 52}, {'l', 3036}, {'n', 392}, {'o', 116}, {'r', 12492},
                            {'m', 0}, {'x', 0}, {'\0', 0}})
    EXPECT_EQ(sch_record_size(kind), size) << kind;
}

// Keeping the first arrivals: the stored route's first morning and afternoon stops of each day
// are reached at their stored times again.
class KeepArrivalsTest : public RecalcTest {
 protected:
  void store(const RouteRecord& r) {
    KeyedFile* f = route_file();
    RouteRecord copy = r;
    ASSERT_EQ(rec_access('r', 'w', f, &copy, 6, 0), 0);
  }
};

TEST_F(KeepArrivalsTest, RecordsMorningAndAfternoonArrivals) {
  // Dispatch 06:00: A at 07:00 is the first stop's day's morning stop, B at 12:00 is neither,
  // C at 13:00 the afternoon one; E on the next day at 08:00 that day's morning stop.
  RouteRecord r = RouteBuilder("R1", kMonday, 360)
                      .stop("D")
                      .stop("A", 60)
                      .stop("B", 300)
                      .stop("C", 60)
                      .stop("E", 1140)
                      .stop("D", 60)
                      .r;
  sch_record_first_arrivals(r);
  const FirstArrival* t = sch_state().first_arrivals;
  EXPECT_EQ(std::string(t[0].location, 1), "A");
  EXPECT_EQ(t[0].minute, 420);
  EXPECT_EQ(std::string(t[1].location, 1), "C");
  EXPECT_EQ(t[1].minute, 780);
  EXPECT_EQ(std::string(t[2].location, 1), "E");
  EXPECT_EQ(t[2].minute, 1920);
  EXPECT_EQ(t[3].minute, -1);
}

TEST_F(KeepArrivalsTest, EarlyArrivalsGetLayoversBreaksOrWaits) {
  LocationRecord d = location("D", "DOM");
  put_word(d, loc_dom::kBreakLength, 60);
  put(d);
  for (const char* id : {"A", "C", "E"}) customer(id, 10);
  legs({{{"D", "A"}, {60, 10}}, {{"A", "C"}, {210, 10}}, {{"C", "E"}, {1000, 10}}, {{"E", "D"}, {60, 10}}});
  // Stored: A at 07:00 (the morning stop), C at 12:10 (the afternoon stop), E on the next day at
  // 05:00 (that day's morning stop).
  RouteRecord stored = RouteBuilder("R1", kMonday, 360)
                           .stop("D")
                           .stop("A", 60, 0, 10)
                           .stop("C", 300, 0, 10)
                           .stop("E", 1000, 0, 10)
                           .stop("D", 60)
                           .r;
  store(stored);
  option(&EnvHeader::recalc_first_am_pm);
  RouteRecord r = stored;
  EXPECT_EQ(recalc(r), 0);
  // The stops carry no orders: their service becomes 0. C is reached 100 minutes early: a break
  // of the domicile's 60 minutes and 40 minutes of wait. E is reached 10 minutes early on its
  // day: a layover of 10 minutes.
  ASSERT_EQ(r.stop_count, 7);
  const StopSlot& br = r.stops[r.sequence[2]];
  EXPECT_EQ(std::string(br.stop_type, 2), "BR");
  EXPECT_EQ(br.stop_minutes, 60);
  EXPECT_EQ(r.stops[r.sequence[3]].wait_minutes, 40);
  EXPECT_EQ(r.stops[r.sequence[3]].drive_minutes, 210);
  const StopSlot& lo = r.stops[r.sequence[4]];
  EXPECT_EQ(std::string(lo.stop_type, 2), "LO");
  EXPECT_EQ(lo.stop_minutes, 10);
  // With a break length of 0 the early afternoon stop waits the whole 100 minutes.
  put(location("D", "DOM"));
  r = stored;
  EXPECT_EQ(recalc(r), 0);
  ASSERT_EQ(r.stop_count, 6);
  EXPECT_EQ(r.stops[r.sequence[2]].wait_minutes, 100);
}

TEST_F(KeepArrivalsTest, LateFirstMorningStopMovesTheDispatchEarlier) {
  put(location("D", "DOM"));
  customer("A", 10);
  legs({{{"D", "A"}, {90, 10}}});
  RouteRecord stored = RouteBuilder("R1", kMonday, 60).stop("D").stop("A", 30, 0, 10).stop("D", 90).r;
  store(stored);
  option(&EnvHeader::recalc_first_am_pm);
  RouteRecord r = stored;
  EXPECT_EQ(recalc(r), 0);
  // The leg is 90 now: A at 01:30 is an hour late; the dispatch moves to 00:00, which is 24:00 of
  // the day before.
  EXPECT_EQ(r.dispatch_date, kMonday - 1);
  EXPECT_EQ(r.dispatch_time, 1440);
  // No stored route: nothing is kept, the route keeps the window engine's times.
  RouteRecord other = RouteBuilder("R9", kMonday, 60).stop("D").stop("A", 30, 0, 10).stop("D", 90).r;
  EXPECT_EQ(recalc(other), 0);
  EXPECT_EQ(other.dispatch_time, 60);
}

TEST_F(KeepArrivalsTest, InsertingIntoAFullRouteFoldsIntoTheWait) {
  RouteBuilder b("R1", kMonday, 360);
  b.stop("D");
  for (int i = 0; i < 71; ++i) b.stop("A");
  RouteRecord r = b.r;
  EXPECT_FALSE(sch_insert_pseudo_stop(r, stops_, 3, "LO", 30));
  EXPECT_EQ(r.stop_count, 72);
}

}  // namespace
