/*
 * Tests the minute arithmetic on plain numbers, and then route picking and the move to a clicked
 * route on a drawn map. The map tests save and draw their routes first, take a screen point
 * between two stops, and queue the keys that answer the dialogs before making the call.
 */
#include "routebuild/rte_route_select.h"

#include <gtest/gtest.h>

namespace {

TEST(RouteSelect, MinutesBetweenTwoPoints) {
  const struct {
    std::int16_t day_a, day_b, minute_a, minute_b;
    std::int32_t diff;
    int between;
  } cases[] = {
      {10, 40, 0, 0, 43200, 32767},   // a month is held at the largest 16-bit value
      {10, 9, 0, 0, -1440, -1440},    // negative values pass
      {10, 10, 600, 630, 30, 30},
      {10, 11, 1430, 10, 20, 20},
      {0, 30000, 0, 0, 43200000, 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rte_minutes_diff(c.day_a, c.day_b, c.minute_a, c.minute_b), c.diff) << c.day_a << ' ' << c.day_b;
    EXPECT_EQ(rte_minutes_between(c.day_a, c.day_b, c.minute_a, c.minute_b), c.between) << c.day_a << ' ' << c.day_b;
  }
}

}  // namespace

#include "platform/display/keys.h"
#include "records/kf.h"
#include "routebuild/rte_move_orders.h"
#include "routes/route_services.h"
#include "routebuild/routebuild_test_util.h"

namespace {

using bld_test::pad;
using bld_test::RouteBuilder;
using ui_test::keys;

class RouteChooser : public bld_test::World {};

TEST_F(RouteChooser, TheRouterRequestNamesTheRouteClass) {
  EXPECT_EQ(rte_router_route_class(), 0);  // no request
  char record[220];
  std::memset(record, ' ', sizeof record);
  std::memcpy(record, "comrtr  ", 8);
  // '0', 'A' and 0xFF lie outside '1' to '9' and fall back to index 0. 0xFF is negative where char
  // is signed, so it tests the lower bound there.
  for (const auto& [digit, index] : {std::pair{'3', 2}, {'9', 8}, {'1', 0}, {'0', 0}, {'A', 0}, {'\xFF', 0}}) {
    record[152] = digit;
    ASSERT_EQ(kf_write(env(), record, 8, sizeof record), 0);
    EXPECT_EQ(rte_router_route_class(), index) << int(digit);
  }
}

TEST_F(RouteChooser, ALegTwoRoutesShareOffersBoth) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").r);
  save(RouteBuilder("R2").stop("D").stop("A").stop("B").stop("D").r);
  save(RouteBuilder("R3").stop("D").stop("C").stop("D").r);
  draw({"R1", "R2", "R3"});
  const auto [x, y] = between("D", "A");
  // Both start at 0 so that the -1 after Esc is seen to have been written.
  std::int16_t route = 0, leg = 0;
  keys({key::Esc});
  rte_pick_route_at(std::int16_t(x), std::int16_t(y), route, leg);
  EXPECT_EQ(route, -1);
  EXPECT_EQ(leg, -1);
  const std::string chooser = screen_with(" Select Route ");
  EXPECT_NE(chooser.find("R1"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("R2"), std::string::npos) << chooser;
  EXPECT_EQ(chooser.find("R3"), std::string::npos) << chooser;
  // The second one chosen: its number and the leg under the click.
  keys({key::Down, key::Space, key::Down, key::Enter});
  // Down and Space mark the second row, the next Down goes on to OK, and Enter presses it.
  rte_pick_route_at(std::int16_t(x), std::int16_t(y), route, leg);
  // R2 is the second route drawn, and numbers start at 1. Its leg from D to A is the first, number
  // 0.
  EXPECT_EQ(route, 2);
  EXPECT_EQ(leg, 0);
  // One route under the click needs no chooser; none gives -1.
  forget_screens();
  const auto [cx, cy] = between("D", "C");
  rte_pick_route_at(std::int16_t(cx), std::int16_t(cy), route, leg);
  EXPECT_EQ(route, 3);
  EXPECT_FALSE(any_screen_has(" Select Route "));
  // No route passes this point, so the number left from the pick before has to be replaced by -1.
  rte_pick_route_at(5, 470, route, leg);
  EXPECT_EQ(route, -1);
}

TEST_F(RouteChooser, AMoveCancelledInTheNoteLeavesTheOrdersOnTheirRouteForTheNextTarget) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1, 300).r);
  save(RouteBuilder("R2").stop("D").stop("B").stop("D").r);
  save(RouteBuilder("R3").stop("D").stop("C").stop("D").r);
  draw({"R1", "R2", "R3"});
  set_pending(false);
  plot("O1", "A", "R1");
  const std::int16_t picked[kBldPicked + 1] = {0, -1};
  std::memcpy(bld_pick_state().picked_route, "R1    ", 6);
  const std::string r2 = raw("R2");
  // R2 clicked, its warnings cancelled: nothing moves, and R1 is still where the orders are.
  auto at = between("D", "B");
  // rte_move_orders_to_selected_route takes no coordinates. It reads the click from the map state,
  // so the point has to be set first.
  map_state().mouse_x = std::int16_t(at.first), map_state().mouse_y = std::int16_t(at.second);
  // Enter answers the message that the class has no trailer types, and Esc then cancels the
  // warnings. The second move below needs one key more, for the net change window.
  keys({key::Enter, key::Esc});
  EXPECT_EQ(rte_move_orders_to_selected_route(picked), 0);
  EXPECT_TRUE(any_screen_has(" NOTE "));
  EXPECT_EQ(raw("R2"), r2);
  // The move had put R2 in this place. If it stayed there, the next target click would look for
  // the order on R2.
  EXPECT_EQ(std::string(bld_pick_state().picked_route, 6), "R1    ");
  // R3 clicked next and accepted: the order comes off R1, not off the route tried before.
  at = between("D", "C");
  map_state().mouse_x = std::int16_t(at.first), map_state().mouse_y = std::int16_t(at.second);
  keys({key::Enter, key::Enter, key::Alt('A')});
  EXPECT_EQ(rte_move_orders_to_selected_route(picked), 1);
  // R1 has lost the order and its stop, which shows that the restored name was used.
  EXPECT_EQ(stops(stored("R1")), "DD");
  EXPECT_GE(rte_find_order_entry(pad("O1", 10).data(), stored("R3")), 0);
}

}  // namespace
