#include "orders/ui/bld_map_actions.h"

#include <gtest/gtest.h>

#include "mapview/map_state.h"
#include "orders/ui/ord_test_util.h"
#include "records/env_file.h"

namespace {

struct MapActionMode : ord_test::Orders {
  static bool pending() { return grenv::word(env_state().grenv, grenv::kDisplayToggle) != 0; }
  static void set_pending(bool on) { grenv::set_word(env_state().grenv, grenv::kDisplayToggle, on ? 1 : 0); }
};

// Each refusal in its turn, with its message; a wanted source switches the source and shows the
// orders before the checks are made.
TEST_F(MapActionMode, RefusesWithTheFirstMissingPieceAndSwitchesAWantedSource) {
  MapState& m = map_state();
  const struct {
    bool pending, order_file, orders_shown, may_be_empty;
    int wanted;
    int message;  // 0: the action may start
    bool pending_after;
  } cases[] = {
      {true, false, true, false, kWantAnySource, kMsgNoOrderFile, true},
      {false, true, true, false, kWantAnySource, kMsgNoRouteFile, false},
      {true, true, false, false, kWantAnySource, kMsgOrdersNotShown, true},
      {true, true, true, false, kWantAnySource, kMsgNoCandidateOrders, true},
      {true, true, false, false, kWantRouted, kMsgNoRouteFile, false},
      {false, false, false, false, kWantPending, kMsgNoOrderFile, true},
  };
  KeyedFile* file = orders();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    set_pending(c.pending);
    m.layers[kLyOrders] = c.orders_shown ? 1 : 0;
    m.orders.count = 0;
    m.orders.rebuild = 0;
    forget_screens();
    if (c.message != 0) ui_test::keys({key::Enter});
    const int r = bld_map_action_mode(c.order_file ? file : nullptr, nullptr, c.may_be_empty, c.wanted);
    EXPECT_EQ(r, c.message == 0 ? 1 : 0);
    if (c.message != 0) {
      EXPECT_TRUE(any_screen_has(message(c.message))) << message(c.message);
    }
    EXPECT_EQ(pending(), c.pending_after);
    if (c.wanted != kWantAnySource) {
      EXPECT_EQ(m.layers[kLyOrders], 1);
    }
  }
}

// The usage counts are kept by plot index: a plot of the other source, or one rebuilt, drops
// them, so that the next order move counts them over the orders now plotted.
TEST_F(MapActionMode, APlotOfTheOtherSourceOrARebuiltOneDropsTheOrderUsageCounts) {
  MapState& m = map_state();
  set_pending(true);
  m.layers[kLyOrders] = 1;
  m.orders.count = 2;
  m.orders.usage = {3, 1};
  ui_test::keys({key::Enter});
  bld_map_action_mode(orders(), nullptr, false, kWantRouted);
  EXPECT_FALSE(pending());
  EXPECT_TRUE(m.orders.usage.empty());
  m.orders.usage = {3, 1};
  bld_map_action_finish(-1, false, false);
  EXPECT_EQ(m.orders.usage.size(), 2u);  // a redraw alone keeps them
  bld_map_action_finish(-1, true, false);
  EXPECT_TRUE(m.orders.usage.empty());
}

}  // namespace
