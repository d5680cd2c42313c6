#include "orders/ui/ord_list.h"

#include <gtest/gtest.h>

#include "orders/ui/ord_test_util.h"

namespace {

using ui_test::keys;
using ui_test::type;

class OrderList : public ord_test::Orders {
 protected:
  void SetUp() override {
    ord_test::Orders::SetUp();
    app_new_order_list();
  }
  RecordList& marked() { return *browse_state().order_list; }
  int run(char& mode, std::int16_t& rebuild, bool routed = false) {
    OrdPlot plot;
    plot.mode = &mode;
    plot.rebuild = &rebuild;
    plot.routed_source = routed;
    return ord_order_list(marked(), plot);
  }
  // Keys from a field of the order form to its OK button.
  void to_ok() { keys({key::End, key::ShiftTab, key::ShiftTab, key::ShiftTab, key::ShiftTab, key::Enter}); }
};

TEST_F(OrderList, TotalsCountFrequencyTimesTheQuantities) {
  OrderRecord a = ord_test::order("A1");
  a.pieces = 40000, a.frequency = 3, a.weight = 1000, a.pallets = 25;
  store(a);
  OrderRecord b = ord_test::order("B1");
  b.frequency = 0, b.weight = 7, b.volume = 65000;
  store(b);
  auto list = app_new_record_list('o', 10, 0, orders(), 10);
  OrdTotals t;
  ord_totals_accumulate(*list, t);
  EXPECT_EQ(t.orders, 2);
  EXPECT_EQ(t.pieces, 120000);
  EXPECT_EQ(t.frequency, 4);
  EXPECT_EQ(t.weight, 3007);
  EXPECT_EQ(t.volume, 65000);
  EXPECT_EQ(t.pallets, 75);
  // Over the marked IDs only.
  std::memcpy(list->ids, "B1        ", 10);
  list->ids_used = 10;
  ord_totals_accumulate(*list, t);
  EXPECT_EQ(t.orders, 1);
  EXPECT_EQ(t.pieces, 0);
  // A week of the largest quantities does not wrap.
  OrdTotals big;
  OrderRecord m = ord_test::order("M");
  m.weight = 999999, m.frequency = 99;
  for (int i = 0; i < 30000; ++i) ord_totals_add_order(m, big);
  EXPECT_EQ(big.weight, std::int64_t{999999} * 99 * 30000);
}

TEST_F(OrderList, IncrementCarriesThroughDigitsOnly) {
  store(ord_test::order("A19"));
  auto list = app_new_record_list('o', 10, 0, orders(), 10);
  OrderRecord buffer;
  ASSERT_EQ(ord_order_list_init(*list, buffer, false), 0);
  // Increment from A19: a new order A20 in the form; Esc leaves it unwritten.
  keys({key::Alt('I'), key::Esc});
  ord_edit_order(*list);
  EXPECT_TRUE(any_screen_has("A20"));
  EXPECT_EQ(std::string(list->key, 10), "A20       ");
  OrderRecord o;
  EXPECT_FALSE(stored("A20", o));
  // An ID ending in a letter and a single 9 cannot be increased: 574.
  store(ord_test::order("B9"));
  std::memcpy(list->key, "B9        ", 10);
  forget_screens();
  keys({key::Alt('I'), key::Enter, key::Esc});
  ord_edit_order(*list);
  EXPECT_TRUE(any_screen_has(message(574)));
}

TEST_F(OrderList, AddAndAnUnchangedOrderWrittenBackWithFrequencyOne) {
  store(ord_test::order("O1"));
  char mode = '0';
  std::int16_t rebuild = 0;
  // Add: a new order N1 from A to B with a weight, saved with OK; the list is left with OK.
  keys({key::Alt('A')});
  type("n1");
  keys({key::Tab, key::Tab});
  type("a");
  keys({key::Tab});
  type("b");
  keys({key::Tab, key::Tab});
  type("50");
  to_ok();
  keys({key::Tab, key::End, key::ShiftTab, key::Enter});
  EXPECT_EQ(run(mode, rebuild), 1);
  EXPECT_TRUE(any_screen_has(" Order List "));
  EXPECT_TRUE(any_screen_has("ID          Orig     Dest     Cls     Wgt   Vol   Pcs   Pal  Ref        Fr"));
  EXPECT_TRUE(any_screen_has(" Order Information "));
  OrderRecord o;
  ASSERT_TRUE(stored("N1", o));
  EXPECT_EQ(o.weight, 50);
  EXPECT_EQ(std::string(o.destination, 8), "B       ");

  // An order stored with frequency 0, opened and left with OK: written back with 1.
  OrderRecord zero = ord_test::order("O2");
  zero.frequency = 0;
  store(zero);
  auto list = app_new_record_list('o', 10, 0, orders(), 10);
  OrderRecord buffer;
  ASSERT_EQ(ord_order_list_init(*list, buffer, false), 0);
  std::memcpy(list->key, "O2        ", 10);
  keys({key::Tab});
  to_ok();
  EXPECT_EQ(ord_edit_order(*list), 0);
  ASSERT_TRUE(stored("O2", o));
  EXPECT_EQ(o.frequency, 1);
}

TEST_F(OrderList, TheWindowsMarksBecomeTheProgramsOnlyWithOk) {
  store(ord_test::order("O1"));
  store(ord_test::order("O2"));
  char mode = '0';
  std::int16_t rebuild = 0;
  // Space marks the first row; OK makes it the marked orders, plotted alone.
  keys({key::Space, key::Tab, key::End, key::ShiftTab, key::Enter});
  EXPECT_EQ(run(mode, rebuild), 1);
  EXPECT_EQ(marked().ids_used, 10);
  EXPECT_EQ(std::string(marked().ids, 10), "O1        ");
  EXPECT_EQ(mode, '2');
  EXPECT_EQ(rebuild, 1);

  // Cancel after taking the mark off keeps the marks, but the plot follows the window: '0'.
  forget_screens();
  keys({key::Space, key::Tab, key::End, key::Enter});
  EXPECT_EQ(run(mode, rebuild), 0);
  EXPECT_EQ(marked().ids_used, 10);
  EXPECT_EQ(mode, '0');
  // With routed orders on the map the window opens without marks; OK clears them.
  forget_screens();
  keys({key::Tab, key::End, key::ShiftTab, key::Enter});
  EXPECT_EQ(run(mode, rebuild, true), 1);
  EXPECT_EQ(marked().ids_used, 0);
}

TEST_F(OrderList, AnOrderOfARouteChangesItsEntryOnlyWithOk) {
  RouteRecord r;
  std::memset(&r, 0xFF, sizeof r);
  std::memset(r.id, ' ', 6);
  r.stop_count = 2;
  r.sequence[0] = 0, r.sequence[1] = 1;
  loc_test::put(r.stops[0].location, 8, "A");
  loc_test::put(r.stops[1].location, 8, "B");
  OrderRecord o = ord_test::order("R1", "A", "B", 10);
  RouteOrderEntry& e = r.orders[0];
  e.pickup_slot = 0, e.delivery_slot = 1;
  std::memcpy(e.order_id, o.id, 10);
  rte_update_entry_from_order(r, e, o);
  e.split_mark = 'P';
  const RouteRecord before = r;
  RecordList list;
  list.kind = 'r';
  list.record = &r;
  list.entry_index = 0;
  // Next is refused (7602); a weight typed and Esc: the entry stays as it was.
  keys({key::Alt('N'), key::Enter, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab});
  type("25");
  keys({key::Esc});
  EXPECT_EQ(ord_edit_order(list), 0);
  EXPECT_TRUE(any_screen_has(message(7602)));
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  // The same with OK: the entry takes the weight and keeps its split mark and slots.
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab});
  type("25");
  to_ok();
  EXPECT_EQ(ord_edit_order(list), 1);
  EXPECT_EQ(r.orders[0].weight, 25);
  EXPECT_EQ(r.orders[0].split_mark, 'P');
  EXPECT_EQ(r.orders[0].delivery_slot, 1);
}

TEST_F(OrderList, AnEmptyFileStillOpensTheList) {
  char mode = '0';
  std::int16_t rebuild = 0;
  keys({key::Enter, key::Esc});
  EXPECT_EQ(run(mode, rebuild), 0);
  EXPECT_TRUE(any_screen_has(message(103)));
  EXPECT_TRUE(any_screen_has(" Order List "));
}

}  // namespace
