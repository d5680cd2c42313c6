/*
 * Checks flipping, moving, deleting and summing on small routes whose stops are single letters, so
 * that a sequence can be compared as a short string. Orders are tied to stops by position when the
 * route is built, and the entries then hold slots, which stay valid as the sequence changes.
 */
#include "routes/stop_sequence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routes/route_test_util.h"

namespace {

using route_test::RouteBuilder;

// Reads the locations through the sequence, not in slot order, so it shows the effect of a move.
std::string stops(const RouteRecord& r) {
  std::string s;
  for (int p = 0; p < r.stop_count; ++p) s += r.stops[r.sequence[p]].location[0];
  return s;
}

// Adds one stop for each letter; a repeated letter gets its own stop, which makes "ABCDA" a route
// returning to its start.
RouteRecord of(const std::string& letters) {
  RouteBuilder b;
  for (char c : letters) b.stop(std::string(1, c));
  return b.r;
}

TEST(StopSequence, FlipReversesBetweenTheEndsAndIsAllOrNothing) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"ABCDA", "ADCBA"}, {"ABCD", "ADCB"}, {"ABA", "ABA"}, {"AB", "AB"}, {"A", "A"}, {"", ""}};
  // The short routes cover the bounds of the swap loops, down to no stops at all.
  for (const Case& c : cases) {
    RouteRecord r = of(c.before);
    EXPECT_EQ(stp_flip_sequence(r), 0);
    EXPECT_EQ(stops(r), c.after) << c.before;
  }
  // An order picked up at B and delivered at C would be delivered first: refused, unchanged.
  RouteRecord r = RouteBuilder().stop("A").stop("B").stop("C").stop("D").stop("A").order("O1", 1, 2).r;
  const RouteRecord before = r;
  EXPECT_EQ(stp_flip_sequence(r), kStpPickupAfterDelivery);
  // Compares the whole record, so a refusal may not alter anything outside the sequence either.
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(StopSequence, MoveKeepsEveryPickupBeforeItsDelivery) {
  // O1 is picked up at B and delivered at D, while C carries no order and may move freely.
  RouteRecord r = RouteBuilder().stop("A").stop("B").stop("C").stop("D").stop("E").order("O1", 1, 3).r;
  EXPECT_EQ(stp_move_stop_in_sequence(r, 2, 2), -1);
  EXPECT_EQ(stp_move_stop_in_sequence(r, 2, 3), -1);
  EXPECT_EQ(stp_move_stop_in_sequence(r, 2, 1), 0);  // C in front of B
  EXPECT_EQ(stops(r), "ACBDE");
  EXPECT_EQ(stp_move_stop_in_sequence(r, 1, 4), 0);  // C in front of E
  // C was asked for in front of position 4 but stands at 3, because its removal moved B and D
  // down.
  EXPECT_EQ(stops(r), "ABDCE");
  // D (the delivery of O1) in front of B (its pick-up): refused.
  EXPECT_EQ(stp_move_stop_in_sequence(r, 2, 1), kStpPickupAfterDelivery);
  EXPECT_EQ(stops(r), "ABDCE");
  // Position 9 lies beyond the stop count of 5, which is the highest target accepted.
  EXPECT_EQ(stp_move_stop_in_sequence(r, 0, 9), -1);
}

TEST(StopSequence, DeleteRemovesTheOrdersOfTheStopAndKeepsTheEndsAndTrailerStops) {
  RouteRecord r = RouteBuilder().stop("A").stop("B").stop("C").stop("D").stop("A").order("O1", 0, 2).order("O2", 0, 3).r;
  EXPECT_EQ(stp_delete_stop(r, 0), kStpStopKept);
  EXPECT_EQ(stp_delete_stop(r, 4), kStpStopKept);  // the return stop
  EXPECT_EQ(stp_delete_stop(r, 7), -1);
  // The trailer is hooked at A and dropped at B, so B is refused although no order uses it.
  r.trailers[0].trailer_id[0] = 'T';
  r.trailers[0].hook_slot = r.sequence[0];
  r.trailers[0].drop_slot = r.sequence[1];
  EXPECT_EQ(stp_delete_stop(r, 1), kStpStopKept);
  EXPECT_EQ(stp_delete_stop(r, 2), 0);
  EXPECT_EQ(stops(r), "ABDA");
  // O1 was delivered at the removed stop C and goes with it; O2, from A to D, stays.
  EXPECT_EQ(rte_find_order_entry("O1        ", r), -1);
  EXPECT_GE(rte_find_order_entry("O2        ", r), 0);
  EXPECT_EQ(r.sequence[4], kRteFree);
  EXPECT_TRUE(rte_pickups_before_deliveries(r));
}

TEST(StopSequence, DeliveredQuantitiesCountOnlyDeliveries) {
  // B both receives O1 and ships O2, so its delivered weight must be 100 and not 140.
  RouteRecord r = RouteBuilder().stop("A").stop("B").stop("C").order("O1", 0, 1, 100).order("O2", 1, 2, 40).r;
  std::int32_t v = 0, w = 0, p = 0, pal = 0;
  stp_stop_delivered_quantities(r, r.sequence[1], v, w, p, pal);
  EXPECT_EQ(w, 100);
  stp_stop_delivered_quantities(r, r.sequence[2], v, w, p, pal);
  EXPECT_EQ(w, 40);
}

}  // namespace
