#include "routes/ui/rte_order_move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "mapview/map_orders.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "platform/display/keys.h"
#include "records/edition.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/route_test_util.h"
#include "routes/ui/route_redraw.h"
#include "routes/ui/route_totals.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "schedule/sch_test_util.h"
#include "shell/browse_list.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

class OrderMove : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    edition_settings() = EditionSettings{};
    std::memcpy(env_state().env_dir, "C:\\", 3);
    ASSERT_NE(route_test::open_route_file(), nullptr);
    // A recalculation would make every leg 40 minutes and 10.0 miles.
    sch_state().hooks = SchHooks{};
    sch_test::even_legs();
    sch_work_reset();
    for (const char* id : {"D", "E", "A", "B", "C"}) {
      LocationRecord l = route_test::location(id, id[0] == 'D' || id[0] == 'E' ? "DOM" : "CUS");
      ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0);
    }
  }
  void TearDown() override {
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    route_test::close_route_file();
    ui_test::Screen::TearDown();
  }
  static KeyedFile* file() { return env_state().route_file; }
  static void save(const RouteRecord& r) { rte_save_route(file(), r); }
  static RouteRecord stored(const char* id) {
    RouteRecord r;
    EXPECT_TRUE(rte_read_route_id(file(), pad(id, 6).data(), r)) << id;
    return r;
  }
  static std::string stops(const RouteRecord& r) {
    std::string s;
    for (int p = 0; p < r.stop_count; ++p) s += std::string(r.stops[r.sequence[p]].location, 1);
    return s;
  }
  std::int16_t move(RouteRecord& r, std::initializer_list<const char*> ids, const char* to, MoveRequest& q) {
    std::uint8_t flags[kRouteOrders] = {};
    for (const char* id : ids) flags[rte_find_order_entry(pad(id, 10).data(), r)] = 1;
    std::memcpy(q.from_id, r.id, 6);
    std::memcpy(q.to_id, pad(to, 6).data(), 6);
    // Where the target has no stop at an order's location, its new stop goes before the last.
    const RteStopChooser before_last = [](const RouteRecord& t, const RouteOrderEntry&, const char*, const char*, bool,
                                          int) { return std::max(1, t.stop_count - 1); };
    return rte_move_marked_orders(file(), flags, r, q, before_last);
  }
};

TEST_F(OrderMove, TheOnlyOrderOfAMiddleStopTakesTheStopAlongUnlessATrailerHooksThere) {
  // R1: D, A, B, C, D; O1 to A, O2 to B, O3 to C; a trailer dropped at C.
  RouteRecord r = RouteBuilder("R1")
                      .stop("D")
                      .stop("A")
                      .stop("B")
                      .stop("C")
                      .stop("D")
                      .order("O1", 0, 1)
                      .order("O2", 0, 2)
                      .order("O3", 0, 3)
                      .r;
  std::memcpy(r.trailers[0].trailer_id, "T1    ", 6);
  r.trailers[0].hook_slot = r.sequence[0];
  r.trailers[0].drop_slot = r.sequence[3];
  save(r);
  MoveRequest q;
  ASSERT_EQ(move(r, {"O2", "O3"}, "R9", q), 0);
  EXPECT_EQ(q.moved, 2);
  EXPECT_EQ(stops(r), "DACD");  // B goes, C stays for its trailer
  EXPECT_EQ(stops(stored("R1")), "DACD");
  const RouteRecord r9 = stored("R9");  // a new route of the orders
  EXPECT_GE(rte_find_order_entry(pad("O2", 10).data(), r9), 0);
  EXPECT_GE(rte_find_order_entry(pad("O3", 10).data(), r9), 0);
  EXPECT_EQ(rte_find_order_entry(pad("O2", 10).data(), r), -1);
  EXPECT_EQ(rte_check_route(r9), 0);
}

TEST_F(OrderMove, ABackhaulTakesTheLastStopOnlyWhenTheRouteDoesNotReturn) {
  // D, A, B: a backhaul from A to B, the last stop; D, A, D returns to where it started.
  RouteRecord open = RouteBuilder("R1").stop("D").stop("A").stop("B").order("O1", 0, 1).order("H1", 1, 2).r;
  RouteRecord loop = RouteBuilder("R2").stop("D").stop("A").stop("D").order("O2", 0, 1).order("H2", 1, 2).r;
  save(open);
  save(loop);
  MoveRequest q;
  ASSERT_EQ(move(open, {"H1"}, "R9", q), 0);
  EXPECT_EQ(stops(open), "DA");
  ASSERT_EQ(move(loop, {"H2"}, "R8", q), 0);
  EXPECT_EQ(stops(loop), "DAD");
  // A target past 72 stops is a failure and changes nothing.
  RouteBuilder full("R7");
  for (int i = 0; i < kRouteStops; ++i) full.stop(i == 0 || i == kRouteStops - 1 ? "E" : "S" + std::to_string(i));
  save(full.r);
  const RouteRecord before = loop;
  EXPECT_EQ(move(loop, {"O2"}, "R7", q), 554);
  EXPECT_EQ(std::memcmp(&loop, &before, sizeof loop), 0);
  EXPECT_EQ(stops(stored("R7")).size(), std::size_t(kRouteStops));
}

TEST_F(OrderMove, TheDialogMovesOnceAndRefusesItsOwnRoute) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r;
  save(r);
  std::uint8_t flags[kRouteOrders] = {};
  flags[0] = 1;
  type("r1");
  keys({key::Alt('X')});  // its own route: 634, the form stays
  keys({key::End});
  for (int i = 0; i < 6; ++i) keys({key::Backspace});
  type("r9");
  keys({key::Alt('X')});
  keys({key::Alt('X')});                 // the second Execute: 591
  keys({key::Enter, key::Esc});
  EXPECT_EQ(rte_routed_order_move(flags, r), 1);
  EXPECT_TRUE(any_screen_has(" Routed Order Move "));
  EXPECT_TRUE(any_screen_has(message(634)));
  EXPECT_TRUE(any_screen_has(message(591)));
  EXPECT_TRUE(any_screen_has("Number of Records Moved   1"));
  EXPECT_EQ(stops(r), "DD");  // D, A, D without its only order keeps its first and return stop
  EXPECT_GE(rte_find_order_entry(pad("O1", 10).data(), stored("R9")), 0);
}

// Both routes are written at once as the move leaves them: no recalculation, no net change to
// accept; the times the dispatcher left stay.
TEST_F(OrderMove, BothRoutesAreWrittenAtOnceAsTheyStand) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).order("O2", 0, 2).r;
  r.stops[r.sequence[1]].drive_minutes = 7;
  save(r);
  MoveRequest q;
  ASSERT_EQ(move(r, {"O2"}, "R9", q), 0);
  EXPECT_EQ(stops(stored("R1")), "DAD");
  EXPECT_EQ(stored("R1").stops[r.sequence[1]].drive_minutes, 7);
  EXPECT_GE(rte_find_order_entry(pad("O2", 10).data(), stored("R9")), 0);
  EXPECT_FALSE(any_screen_has("Net Change"));
  EXPECT_TRUE(screens_.empty());  // nothing asked
}

TEST_F(OrderMove, TheMapRedrawsTheChangedRoutesItShows) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).order("O2", 0, 2).r;
  save(r);
  auto list = app_new_record_list('r', 6, 0, file(), 60);
  RouteRecord buffer;
  list->record = &buffer;
  std::memcpy(list->ids, "R1    R9    ", 12);
  list->ids_used = 12;
  MapState& m = map_state();
  RecordList* was = m.route_list;
  m.route_list = list.get();
  map_route_lists_clear(m.routes);
  MoveRequest q;
  ASSERT_EQ(move(r, {"O2"}, "R9", q), 0);
  EXPECT_EQ(map_route_points(m.routes, 0).size(), 3u);  // D, A, D
  EXPECT_EQ(map_route_points(m.routes, 1).size(), 3u);  // D, B, D
  EXPECT_EQ(list->record, &buffer);
  // A route the map does not show is left alone.
  map_route_lists_clear(m.routes);
  RouteRecord other = RouteBuilder("R5").stop("D").stop("A").r;
  rte_redraw_after_change(other);
  EXPECT_EQ(map_route_count(m.routes), 0);
  m.route_list = was;
}

// ---- Order Selection List --------------------------------------------------------------------

class OrderSelection : public OrderMove {
 protected:
  void SetUp() override {
    OrderMove::SetUp();
    table_ = std::make_unique<PlottedOrderTable>();
    orders_ = app_new_record_list('o', 10, 0, nullptr, 200);
    routes_ = app_new_record_list('r', 6, 0, file(), 60);
  }
  void plot(const char* order, const char* location, const char* route) {
    const int i = table_->count++;
    std::memcpy(table_->location_ids[i], pad(location, 8).data(), 8);
    std::memcpy(table_->route_ids[i], pad(route, 6).data(), 6);
    std::memcpy(orders_->ids + orders_->ids_used, pad(order, 10).data(), 10);
    orders_->ids_used = std::int16_t(orders_->ids_used + 10);
  }
  void draw(std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
      std::memcpy(routes_->ids + routes_->ids_used, pad(id, 6).data(), 6);
      routes_->ids_used = std::int16_t(routes_->ids_used + 6);
    }
  }
  RteOrderPick pick() const {
    RteOrderPick k;
    k.table = table_.get();
    k.orders = orders_.get();
    k.routes = routes_.get();
    k.route_file = file();
    return k;
  }
  std::unique_ptr<PlottedOrderTable> table_;
  std::unique_ptr<RecordList> orders_, routes_;
};

TEST_F(OrderSelection, OneOrderAtTheLocationNeedsNoList) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r);
  plot("O1", "A", "R1");
  plot("O9", "B", "R2");
  draw({"R1"});
  table_->hit = 0;
  std::int16_t cand[kRteMoveCandidates + 1];
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), 0);
  EXPECT_EQ(cand[0], 0);
  EXPECT_EQ(cand[1], -1);
  table_->hit = 1;  // its route is not drawn
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), -1);
}

TEST_F(OrderSelection, OrdersOfTwoRoutesAtOneLocation) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).order("O2", 0, 1).r);
  save(RouteBuilder("R2").stop("D").stop("A").stop("D").order("O3", 0, 1).r);
  plot("O1", "A", "R1");
  plot("O3", "A", "R2");
  plot("O2", "A", "R1");
  plot("O8", "A", "R3");  // R3 does not exist: no line
  draw({"R1", "R2"});
  table_->hit = 0;
  std::int16_t cand[kRteMoveCandidates + 1];
  // The lines of R1, the first route read, come ticked; O3 ticked as well: 7211.
  keys({key::Tab, key::Space});
  click("   OK   ");
  keys({key::Enter, key::F(12)});
  click(" Cancel ");
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), -1);
  EXPECT_TRUE(any_screen_has(" Order Selection List "));
  EXPECT_TRUE(any_screen_has("   100      0      0   0.0  D "));
  EXPECT_TRUE(any_screen_has(message(7211)));

  // OK as it opens: R1's two orders.
  click("   OK   ");
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), 0);
  EXPECT_EQ(cand[0], 0);
  EXPECT_EQ(cand[1], 2);
  EXPECT_EQ(cand[2], -1);

  // All takes every order with a line, O3 of R2 too: 7211. Without R2's order all are R1's.
  forget_screens();
  click("  All  ");
  keys({key::Enter, key::F(12)});
  click(" Cancel ");
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), -1);
  EXPECT_TRUE(any_screen_has(message(7211)));
}

TEST_F(OrderSelection, ElevenOrdersAtOneLocationOfferTheFirstTen) {
  RouteBuilder b("R1");
  b.stop("D").stop("A").stop("D");
  for (int i = 0; i < 11; ++i) {
    b.order("N" + std::to_string(i), 0, 1);
    plot(("N" + std::to_string(i)).c_str(), "A", "R1");
  }
  save(b.r);
  table_->hit = 10;
  keys({key::Alt('A')});
  std::int16_t cand[kRteMoveCandidates + 1];
  // R1 is not among the drawn routes: 7210, then Cancel.
  keys({key::Enter, key::F(12)});
  click(" Cancel ");
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), -1);
  EXPECT_TRUE(any_screen_has(message(7210)));
  draw({"R1"});
  keys({key::Alt('A')});
  EXPECT_EQ(rte_pick_orders_to_move(pick(), cand), 0);
  for (int i = 0; i < kRteMoveCandidates; ++i) EXPECT_EQ(cand[i], i);
  EXPECT_EQ(cand[kRteMoveCandidates], -1);
}

}  // namespace
