#include "routes/route_add_order.h"

#include <gtest/gtest.h>

#include <string>

#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/route_test_util.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;

std::string stops(const RouteRecord& r) {
  std::string s;
  for (int p = 0; p < r.stop_count; ++p) {
    std::string l(r.stops[r.sequence[p]].location, 8);
    s += (p ? "," : "") + l.substr(0, l.find(' '));
  }
  return s;
}

std::int16_t add(RouteRecord& r, const char* id, char kind, const char* to, const char* from, int row,
                 RteAddedOrder& added) {
  return rte_add_order_to_route(r, pad(id, 10).data(), kind, pad(to, 8).data(), pad(from, 8).data(), row, added);
}

// D, A, B, D with a delivery to A and one to B: summary rows 0 D, 1 A, 2 B, 3 D.
RouteBuilder demo() {
  RouteBuilder b;
  b.stop("D").stop("A").stop("B").stop("D");
  b.order("OA", 0, 1).order("OB", 0, 2);
  return b;
}

TEST(RouteAddOrder, APickDropOrderWithTwoNewStopsGoesBeforeTheSelectedRowPickupFirst) {
  RouteBuilder b = demo();
  RteAddedOrder added;
  ASSERT_EQ(add(b.r, "XY", kRtePickDrop, "Y", "X", 2, added), 0);
  EXPECT_EQ(stops(b.r), "D,A,X,Y,B,D");
  EXPECT_TRUE(added.stops_changed);
  ASSERT_GE(added.entry, 0);
  const RouteOrderEntry& e = b.r.orders[added.entry];
  EXPECT_EQ(std::string(b.r.stops[e.pickup_slot].location, 1), "X");
  EXPECT_EQ(std::string(b.r.stops[e.delivery_slot].location, 1), "Y");
  EXPECT_EQ(e.weight, 0);
  EXPECT_EQ(e.delivery_end_time, -1);
  EXPECT_EQ(rte_check_route(b.r), 0);
  // The rows now: D, A, X, Y (one row each with their order), B, D.
  EXPECT_EQ(rte_position_of_summary_row(b.r, 4), 4);
  EXPECT_EQ(rte_position_of_summary_row(b.r, 40), 5);
}

TEST(RouteAddOrder, KindsAndExistingStops) {
  RouteBuilder b = demo();
  RteAddedOrder added;
  // A delivery to a stop already there adds no stop and is picked up at the first stop.
  ASSERT_EQ(add(b.r, "D2", kRteDelivery, "B", "", 1, added), 0);
  EXPECT_FALSE(added.stops_changed);
  EXPECT_EQ(stops(b.r), "D,A,B,D");
  EXPECT_EQ(b.r.orders[added.entry].pickup_slot, b.r.sequence[0]);
  // A backhaul: the new stop picks up, the last stop delivers; before A (row 1).
  ASSERT_EQ(add(b.r, "BH", kRteBackhaul, "C", "", 1, added), 0);
  EXPECT_EQ(stops(b.r), "D,C,A,B,D");
  EXPECT_EQ(b.r.orders[added.entry].delivery_slot, b.r.sequence[4]);
  // A pick/drop order from the first stop's location finds the first stop.
  ASSERT_EQ(add(b.r, "PD", kRtePickDrop, "A", "D", 3, added), 0);
  EXPECT_EQ(b.r.orders[added.entry].pickup_slot, b.r.sequence[0]);
  EXPECT_EQ(stops(b.r), "D,C,A,B,D");
}

TEST(RouteAddOrder, RefusalsLeaveTheRouteAsItWas) {
  RouteBuilder b = demo();
  const RouteRecord before = b.r;
  RteAddedOrder added;
  EXPECT_EQ(add(b.r, "OA", kRteDelivery, "C", "", 1, added), kRteOrderIdUsed);
  EXPECT_EQ(add(b.r, "SAME", kRtePickDrop, "X", "X", 1, added), kRteSamePlaces);
  // The pick-up stop B stands after the delivery stop A.
  EXPECT_EQ(add(b.r, "BA", kRtePickDrop, "A", "B", 1, added), kRtePickupAfterDelivery);
  // An existing pick-up stop B after where the new delivery stop would go (before A).
  EXPECT_EQ(add(b.r, "BN", kRtePickDrop, "N", "B", 1, added), kRtePickupAfterDelivery);
  EXPECT_EQ(std::memcmp(&b.r, &before, sizeof before), 0);

  // 71 stops: two new stops do not fit (305), one does, and then no further one.
  RouteBuilder full;
  full.stop("D");
  for (int i = 0; i < 69; ++i) full.stop("S" + std::to_string(i));
  full.stop("D");
  ASSERT_EQ(full.r.stop_count, 71);
  EXPECT_EQ(add(full.r, "TWO", kRtePickDrop, "Y", "X", 1, added), kRteNoStopFits);
  EXPECT_EQ(full.r.stop_count, 71);
  ASSERT_EQ(add(full.r, "ONE", kRteDelivery, "Y", "", 1, added), 0);
  EXPECT_EQ(full.r.stop_count, 72);
  EXPECT_EQ(add(full.r, "MORE", kRteDelivery, "Z", "", 1, added), kRteNoStopFits);
}

}  // namespace
