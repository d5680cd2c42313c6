#include "routebuild/bld_zone_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routebuild/bld_test_util.h"

namespace {

using route_test::location;
using route_test::pad;

class ZoneSummary : public bld_test::Env {
 protected:
  void SetUp() override {
    bld_test::Env::SetUp();
    put(location("D", "DOM"));
    put(location("A"));
    put(location("B"));
  }
};

TEST_F(ZoneSummary, OrdersAreListedWithTheirKindAndCountedByFrequency) {
  plot({{"F0", "D", "A", 0, "N01", 100},
        {"F1", "A", "B", 1, "N01", 200},
        {"F2", "D", "B", 2, "N01", 500},
        {"F5", "D", "A", 5, "N01", 50},
        {"OTHER", "D", "A", 1, "N02", 999},
        {"GONE", "X", "A", 1, "N01", 1}});  // its origin cannot be read
  ZoneSummaryTotals t;
  const auto list = bld_load_zone_orders("N01", t);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(std::string(list[0].order_id, 10), pad("F0", 10));
  EXPECT_EQ(list[0].frequency, 1);  // frequency 0 counts as 1
  EXPECT_EQ(list[0].kind, 'D');
  EXPECT_EQ(list[1].kind, 'P');     // picked up at a customer
  EXPECT_EQ(t.frequency1, 2);
  EXPECT_EQ(t.frequency2, 1);
  EXPECT_EQ(t.frequency3, 0);
  EXPECT_EQ(t.weight, 100 + 200 + 2 * 500 + 5 * 50);
  EXPECT_EQ(bld_zone_order_plotted_index(1, list), 1);
  EXPECT_EQ(bld_zone_order_plotted_index(9, list), 3);  // the last row's
  const auto all = bld_load_zone_orders("***", t);
  EXPECT_EQ(all.size(), 5u);
}

TEST_F(ZoneSummary, AZoneOfOrdersAboveFrequencyThreeStillHasOrders) {
  // They are listed and none of the three counts holds them; the list is what the buttons
  // look at, so Ord Info still opens on them.
  plot({{"F5", "D", "A", 5, "N01", 50}, {"F4", "D", "B", 4, "N01", 50}});
  ZoneSummaryTotals t;
  const auto list = bld_load_zone_orders("N01", t);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(t.frequency1 + t.frequency2 + t.frequency3, 0);
  EXPECT_EQ(bld_zone_order_plotted_index(0, list), 0);
  EXPECT_EQ(bld_zone_order_plotted_index(0, {}), -1);
}

}  // namespace
