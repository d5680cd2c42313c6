#include "routebuild/stp_map_actions.h"

#include <gtest/gtest.h>

#include "platform/display/keys.h"
#include "routebuild/routebuild_test_util.h"
#include "routebuild/rte_route_select.h"
#include "routes/route_services.h"
#include "routes/stop_sequence.h"

namespace {

using bld_test::pad;
using bld_test::RouteBuilder;
using ui_test::keys;

class StopActions : public bld_test::World {
 protected:
  void SetUp() override {
    World::SetUp();
    save(RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").r);
    save(RouteBuilder("R2").stop("D").stop("C").stop("D").r);
    draw({"R1", "R2"});
  }
};

TEST_F(StopActions, MoveAStopOntoALegOfAnotherRoute) {
  const std::string r1 = raw("R1"), r2 = raw("R2");
  // Reject first: both routes stay byte for byte, member records included.
  click_at(at("A"));
  click_at(between("D", "C"));
  keys({key::Enter, key::Enter, key::Alt('R'), key::Esc});  // a window note for each route
  stp_move_stop_by_click();
  EXPECT_TRUE(any_screen_has(" Net Change Information for Routes:  R1 & R2"));
  EXPECT_EQ(raw("R1"), r1);
  EXPECT_EQ(raw("R2"), r2);
  // Accept: A leaves R1 and follows D on R2; both are stored recalculated.
  click_at(at("A"));
  click_at(between("D", "C"));
  keys({key::Enter, key::Enter, key::Alt('A'), key::Esc});
  stp_move_stop_by_click();
  EXPECT_EQ(stops(stored("R1")), "DBD");
  EXPECT_EQ(stops(stored("R2")), "DACD");
  EXPECT_NE(raw("R1"), r1);
}

TEST_F(StopActions, RefusedMovesChangeNothing) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).r);
  draw({"R1", "R2"});
  const std::string r1 = raw("R1"), r2 = raw("R2");
  // A stop with orders: 7124. The first stop: nothing at all. Onto its own route: 821.
  click_at(at("A"));
  keys({key::Enter});
  click_at(at("D"));
  click_at(at("B"));
  click_at(between("A", "B"));
  keys({key::Enter, key::Esc, key::Esc});
  stp_move_stop_by_click();
  EXPECT_TRUE(any_screen_has(message(kMsgStopHasOrders)));
  EXPECT_TRUE(any_screen_has(message(kMsgStopOnRoute)));
  EXPECT_FALSE(any_screen_has(" Net Change Information"));
  EXPECT_EQ(raw("R1"), r1);
  EXPECT_EQ(raw("R2"), r2);
}

TEST_F(StopActions, AFullTargetRouteGives305) {
  RouteBuilder full("R2");
  full.stop("D");
  for (int i = 0; i < 69; ++i) full.stop("X" + std::to_string(i));
  full.stop("C").stop("D");
  ASSERT_EQ(full.r.stop_count, kRouteStops);
  save(full.r);
  draw({"R1", "R2"});
  const std::string r2 = raw("R2");
  click_at(at("B"));
  click_at(between("D", "C"));  // the leg from the last X (at 0, 0) does not pass here
  keys({key::Enter, key::Esc, key::Esc});
  stp_move_stop_by_click();
  EXPECT_TRUE(any_screen_has(message(kMsgRouteHas72)));
  EXPECT_EQ(raw("R2"), r2);
}

TEST_F(StopActions, AFirstStopIsNoTargetAfterTheChooserEither) {
  // R3 starts at A, where R1 has its stop 1: the chooser offers both routes.
  save(RouteBuilder("R3").stop("A").stop("B").stop("D").r);
  draw({"R1", "R2", "R3"});
  const std::string r3 = raw("R3");
  click_at(at("A"));
  keys({key::Down, key::Space, key::Down, key::Enter});  // R3 chosen: its first stop
  keys({key::Esc});
  stp_delete_stop_by_click();
  EXPECT_TRUE(any_screen_has(" Select Route "));
  EXPECT_FALSE(any_screen_has(" NOTE "));
  EXPECT_EQ(raw("R3"), r3);
  // Cancel in the chooser drops the pick.
  forget_screens();
  click_at(at("A"));
  keys({key::Esc, key::Esc});
  stp_delete_stop_by_click();
  EXPECT_TRUE(any_screen_has(" Select Route "));
  EXPECT_FALSE(any_screen_has(" NOTE "));
  EXPECT_EQ(raw("R3"), r3);
}

TEST_F(StopActions, DeleteAStopAfterItsNote) {
  click_at(at("B"));
  keys({key::Esc});  // Cancel: nothing
  click_at(at("B"));
  keys({key::Enter});  // OK
  keys({key::Enter, key::Esc});
  const std::string r1 = raw("R1");
  stp_delete_stop_by_click();
  EXPECT_TRUE(any_screen_has("Delete the stop at location B"));
  EXPECT_EQ(stops(stored("R1")), "DAD");
}

TEST_F(StopActions, AStopThatMustStayIsShownAndKept) {
  // A trailer is hooked at B: the delete is refused with 7726 and nothing changes.
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").r;
  std::memcpy(r.trailers[0].trailer_id, "TR1   ", 6);
  r.trailers[0].hook_slot = r.sequence[2];
  r.trailers[0].drop_slot = r.sequence[3];
  save(r);
  draw({"R1", "R2"});
  const std::string r1 = raw("R1");
  click_at(at("B"));
  keys({key::Enter, key::Enter, key::Esc});  // confirmed, then the refusal
  stp_delete_stop_by_click();
  EXPECT_TRUE(any_screen_has(message(kStpStopKept).substr(0, 40)));
  EXPECT_EQ(raw("R1"), r1);
}

TEST_F(StopActions, AddByClicksOpensTheEditorAndItsCancelLeavesTheRoute) {
  map_state().layers[kLyLocations] = 1;
  // A member record of R2 with the router's figures, which a rewrite of the route would
  // recompute.
  RouteMemberRecord m;
  std::memset(&m, 0, sizeof m);
  m.kind = 'm';
  std::memcpy(m.route_id, pad("R2", 6).data(), 6);
  m.status = 'H';
  m.time_total = 999;
  m.drive_minutes = 555;
  ASSERT_EQ(rec_access('m', 'w', file(), &m, 7, 0), 0);
  const std::string r2 = raw("R2");
  click_at(at("B"));
  click_at(between("D", "C"));
  keys({key::Esc});  // the route editor's Cancel
  keys({key::Esc});
  stp_add_stop_by_click();
  EXPECT_TRUE(any_screen_has(" Route Stop Summary"));
  EXPECT_EQ(raw("R2"), r2);
}

TEST_F(StopActions, InsertingNeedsAFreeSlot) {
  RouteRecord r = RouteBuilder("R9").stop("D").stop("A").stop("D").r;
  EXPECT_EQ(stp_insert_stop(r, pad("B", 8).data(), 1), r.sequence[1]);
  EXPECT_EQ(stops(r), "DBAD");
  const int br = stp_insert_stop(r, "BR", 2);
  ASSERT_GE(br, 0);
  EXPECT_EQ(std::string(r.stops[br].stop_type, 2), "BR");
  // Every slot taken though the sequence is shorter (a damaged route): 554 and no change.
  for (auto& s : r.stops) s.location[0] = 'Z';
  const RouteRecord before = r;
  EXPECT_EQ(stp_insert_stop(r, pad("C", 8).data(), 1), -1);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST_F(StopActions, CountsAndLocationsOfStops) {
  const RouteRecord r = RouteBuilder("R9").stop("D").stop("A").stop("BRK", 0, 0, 30, "BR").stop("B").stop("D")
                            .order("O1", 0, 1).order("O2", 1, 3).order("O3", 0, 3).r;
  EXPECT_EQ(stp_count_stop_orders(r, r.sequence[1]), 2);
  EXPECT_EQ(stp_count_stop_orders(r, r.sequence[3]), 2);
  EXPECT_EQ(stp_count_stop_orders(r, r.sequence[2]), 0);
  char location[8];
  EXPECT_EQ(stp_stop_location_at(location, r, 2), 3);  // stop number 2 is B, after the break
  EXPECT_EQ(std::string(location, 8), pad("B", 8));
  EXPECT_EQ(stp_stop_location_at(location, r, 9), -1);
}

}  // namespace
