#include "routebuild/bld_order_actions.h"

#include <gtest/gtest.h>

#include "platform/display/keys.h"
#include "routebuild/ord_add_by_click.h"
#include "routebuild/routebuild_test_util.h"
#include "routes/route_services.h"

namespace {

using bld_test::pad;
using bld_test::RouteBuilder;
using ui_test::keys;
using ui_test::type;

class OrderActions : public bld_test::World {
 protected:
  void SetUp() override {
    World::SetUp();
    map_state().layers[kLyOrders] = 1;
    save(RouteBuilder("R1").stop("D").stop("B").stop("D").r);
    draw({"R1"});
  }
  static bool in_order_file(const char* id, OrderRecord& o) {
    std::memset(&o, ' ', sizeof o);
    std::memcpy(o.id, pad(id, 10).data(), 10);
    return rec_access('o', 'r', env_state().order_file, &o, 10, 10) > 0;
  }
};

TEST_F(OrderActions, AddToRouteByTheOrderAndALeg) {
  order("O1", "D", "A", 400);
  const std::string before = raw("R1");
  // Reject first, then Accept.
  // Each click on a route: no trailer type for the class (7116), the warnings, the net change.
  click_at(order_label(0));
  click_at(between("D", "B"));
  keys({key::Enter, key::Enter, key::Alt('R')});
  click_at(between("D", "B"));
  keys({key::Enter, key::Enter, key::Alt('A'), key::Esc});
  bld_map_add_to_route();
  EXPECT_TRUE(any_screen_has(" Net Change Information for Route"));
  const RouteRecord r = stored("R1");
  EXPECT_EQ(stops(r), "DABD");  // after the first stop, where the clicked leg starts
  const int e = rte_find_order_entry(pad("O1", 10).data(), r);
  ASSERT_GE(e, 0);
  EXPECT_EQ(r.orders[e].weight, 400);
  EXPECT_EQ(std::string(map_state().orders.route_ids[0], 6), "R1    ");
  EXPECT_NE(raw("R1"), before);
}

TEST_F(OrderActions, TheSelectionListKeepsARowForEveryOrder) {
  order("O1", "D", "A");
  plot("GONE", "A");  // no longer in the order file
  order("O3", "D", "A");
  std::int16_t picked[kBldPicked + 1] = {0, 1, 2, -1};
  // Tick the third row as well: the ticks are the first and the third order.
  keys({key::Down, key::Down, key::Space, key::Down, key::Enter});
  EXPECT_EQ(bld_order_selection_list(picked, 3), 1);
  EXPECT_TRUE(any_screen_has(" Order Selection List "));
  EXPECT_EQ(picked[0], 0);
  EXPECT_EQ(picked[1], 2);
  EXPECT_EQ(picked[2], -1);
  // All keeps every one, Cancel gives 0.
  std::int16_t all[kBldPicked + 1] = {0, 1, 2, -1};
  keys({key::Alt('A')});
  EXPECT_EQ(bld_order_selection_list(all, 3), 1);
  EXPECT_EQ(all[2], 2);
  keys({key::Esc});
  EXPECT_EQ(bld_order_selection_list(all, 3), 0);
}

TEST_F(OrderActions, SelectionRowsMarkTheDomicileEnd) {
  order("O1", "D", "A", 1200, 30);
  order("O2", "A", "D");
  order("O3", "A", "B");
  char row[64];
  bld_order_selection_row(pad("O1", 10).data(), row);
  EXPECT_STREQ(row, "O1               1200     30      0   0.0  D ");
  bld_order_selection_row(pad("O2", 10).data(), row);
  EXPECT_NE(std::string(row).find(" P "), std::string::npos);
  bld_order_selection_row(pad("O3", 10).data(), row);
  EXPECT_NE(std::string(row).find("P/D"), std::string::npos);
}

TEST_F(OrderActions, RoutedOrdersMovedAndDeleted) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).order("O2", 0, 2).r);
  save(RouteBuilder("R2").stop("D").stop("C").stop("D").r);
  draw({"R1", "R2"});
  set_pending(false);
  plot("O1", "A", "R1");
  plot("O2", "B", "R1");
  // Move O1 onto R2 after its first stop.
  click_at(order_label(0));
  click_at(between("D", "C"));
  keys({key::Enter, key::Enter, key::Alt('A'), key::Esc});
  bld_map_move_order();
  EXPECT_EQ(stops(stored("R1")), "DBD");
  EXPECT_EQ(stops(stored("R2")), "DACD");
  // Delete O2 from R1: its stop goes, the route is recalculated and stored.
  click_at(order_label(1));
  keys({key::Enter, key::Esc});  // the recalculation's message
  bld_map_delete_from_route();
  const RouteRecord r1 = stored("R1");
  EXPECT_EQ(stops(r1), "DD");
  EXPECT_LT(rte_find_order_entry(pad("O2", 10).data(), r1), 0);
}

TEST_F(OrderActions, DeleteAnOrderAfterItsNote) {
  order("O1", "D", "A");
  order("O2", "D", "B");
  click_at(order_label(1));
  keys({key::Esc});  // Cancel
  click_at(order_label(1));
  keys({key::Enter, key::Esc});  // OK
  ord_map_delete_order();
  EXPECT_TRUE(any_screen_has("Delete order O2"));
  OrderRecord o;
  EXPECT_FALSE(in_order_file("O2", o));
  EXPECT_TRUE(in_order_file("O1", o));
}

TEST_F(OrderActions, EditAClickedOrder) {
  order("O1", "D", "A", 100);
  order("O2", "D", "B", 100);
  click_at(order_label(1));
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab});
  type("75");
  keys({key::End, key::ShiftTab, key::ShiftTab, key::ShiftTab, key::ShiftTab, key::Enter});  // OK
  keys({key::Esc});
  ord_map_edit_order();
  EXPECT_TRUE(any_screen_has(" Order Information "));
  OrderRecord o;
  ASSERT_TRUE(in_order_file("O2", o));
  EXPECT_EQ(o.weight, 75);
  ASSERT_TRUE(in_order_file("O1", o));
  EXPECT_EQ(o.weight, 100);
}

TEST_F(OrderActions, AddToFileAtAClickedLocation) {
  order("O1", "D", "A");
  map_state().mouse_x = std::int16_t(at("C").first);
  map_state().mouse_y = std::int16_t(at("C").second);
  OrderRecord o;
  ord_new_order_at_click(o);
  EXPECT_EQ(std::string(o.id, 10), "neworderid");
  EXPECT_EQ(std::string(o.origin, 8), pad("D", 8));
  // The form: a typed ID; the location comes from the click. The order editor follows (Esc).
  type("N1");
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Esc});
  EXPECT_EQ(ord_add_by_click(), 1);
  ASSERT_TRUE(in_order_file("N1", o));
  EXPECT_EQ(std::string(o.destination, 8), pad("C", 8));
  EXPECT_EQ(std::string(o.origin, 8), pad("D", 8));
}

TEST_F(OrderActions, AnOrderNeverStartsAndEndsAtOnePlace) {
  order("O1", "D", "A");
  map_state().mouse_x = map_state().mouse_y = 0;  // no location under the click
  // The domicile typed as the location, then a pick/drop order picked up where it is dropped:
  // 626 each time; Cancel at last.
  type("N2");
  keys({key::Tab});
  type("D");
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  // Pick/Drop picked up at the location it delivers to.
  keys({key::Tab, key::Backspace});
  type("A");
  keys({key::Tab, key::Tab, key::Space, key::Tab});
  type("A");
  keys({key::Tab, key::Enter, key::Enter, key::Esc});
  EXPECT_EQ(ord_add_by_click(), 0);
  EXPECT_TRUE(any_screen_has(message(kMsgSameEnds)));
  OrderRecord o;
  EXPECT_FALSE(in_order_file("N2", o));
}

}  // namespace
