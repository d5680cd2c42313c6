/*
 * Tests how orders are moved onto, between and off routes, from single helpers on one route record
 * up to whole moves through the dialogs. The helper tests build a RouteRecord in memory with
 * RouteBuilder and check the changed record. The whole moves save routes to the route file, draw
 * them, fill the order list and then read the stored routes back, along with the usage counts in
 * the map state. Keys have to be queued before the call that opens the dialogs, in the order the
 * dialogs come up. A list of picked orders holds positions in the order list and ends with -1.
 */
#include "routebuild/rte_move_orders.h"

#include <gtest/gtest.h>

#include "locations/ctb_table.h"
#include "platform/display/keys.h"
#include "routebuild/bld_order_usage.h"
#include "routebuild/routebuild_test_util.h"
#include "routes/route_services.h"
#include "shell/field_format.h"

namespace {

using bld_test::pad;
using bld_test::RouteBuilder;
using ui_test::keys;

class MoveOrders : public bld_test::World {};

// The first day number from `from` on that falls on the weekday (Monday 0).
std::int16_t day_on(int weekday, std::int16_t from = 15000) {
  while (fld_weekday_index(from) != weekday) ++from;
  // The loop takes at most six steps, so a start of 15000 stays far inside 16 bits.
  return from;
}

// ---- The wanted arrival -------------------------------------------------------------------

TEST_F(MoveOrders, ArrivalFitWaitsUntilTheWantedTime) {
  const std::int16_t monday = day_on(0), saturday = day_on(5), friday = day_on(4);
  // D at the dispatch, A after 60 minutes of driving and 30 of service, then the customer stop
  // C (its trips cannot be computed here, so they take 0 minutes), then B.
  const struct {
    // Dispatch day number and minute of the day: Monday with 480 is a departure at 08:00, so the
    // customer stop is reached at 480 + 60 + 30 = 570, or 09:30.
    std::int16_t date, time;
    // The wanted weekday (Monday 0) and minute of the day. They name no date, so the fit has to
    // find the day itself: a weekday already behind the arrival can mean next week.
    int weekday, wanted;
    int wait;       // the customer stop's wait
    bool message;   // "does not fit arrival sequence"
    // Only the last case changes it: 4,320 minutes carry the Friday 08:00 dispatch to Monday
    // 08:00, 30 minutes of service make it 08:30, and the wanted 10:00 leaves a wait of 90.
    int drive = 60; // to A
  } cases[] = {
      {monday, 480, 0, 600, 30, false},              // arrival 09:30, wanted 10:00
      {monday, 480, 0, 570, 0, false},               // wanted the arrival itself
      {monday, 480, 0, 569, 0, true},                // one minute before: too late
      {monday, 480, 1, 570, 1440, false},            // the next day
      {saturday, 1380, 6, 120, 90, false},           // a Sunday arrival at 00:30 waits until 02:00
      {saturday, 1380, 5, 120, 0, true},             // Saturday 02:00 is long past
      {friday, 480, 0, 570, 3 * 1440, false},        // the Monday after a Friday arrival
      {friday, 480, 0, 600, 90, false, 3 * 1440},    // an arrival on Monday of the next week
  };
  for (const auto& c : cases) {
    // Without this, a message shown in an earlier case would still be found by the screen check at
    // the end of the loop.
    forget_screens();
    RouteRecord r = RouteBuilder("R1", c.date, c.time).stop("D").stop("A", c.drive, 0, 30).stop("B", 40).stop("D", 40).r;
    std::uint8_t slot = 0;
    // The insertion takes the new stop's position, 2, right after A, and returns its slot in the
    // stop array. Slot and position are different numbers: r.sequence maps a position to a slot.
    ASSERT_EQ(rte_insert_stop(r, 2, pad("C", 8).data(), "S ", slot), 0);
    // A key is queued only where the message box is expected, to close it.
    if (c.message) keys({key::Enter});
    // The third argument is the number of the stop before the new one, here A at 1, so it is one
    // less than the position given to the insertion.
    rte_fit_arrival_sequence(r, slot, 1, c.weekday, c.wanted, 15);
    EXPECT_EQ(r.stops[slot].wait_minutes, c.wait) << c.date << ' ' << c.wanted;
    EXPECT_EQ(any_screen_has("Order position does not fit arrival sequence"), c.message) << c.wanted;
  }
}

TEST_F(MoveOrders, ArrivalFitAfterTheFirstStopNeverStoresANegativeWait) {
  const std::int16_t monday = day_on(0);
  // Customer right after D; the next stop A was reached at 09:00 with no wait. Wanted 08:50
  // with 20 minutes of service cannot reach A by 09:00: A gets no wait, and the message.
  RouteRecord r = RouteBuilder("R1", monday, 480).stop("D").stop("A", 60).stop("B", 40).stop("D", 40).r;
  std::uint8_t slot = 0;
  ASSERT_EQ(rte_insert_stop(r, 1, pad("C", 8).data(), "S ", slot), 0);
  keys({key::Enter});
  // 530 is 08:50. The gap left for A is 540 - 530 - 20 = -10 minutes, which must be stored as 0
  // and reported.
  rte_fit_arrival_sequence(r, slot, 0, 0, 530, 20);
  // The service time is stored even though the message comes up.
  EXPECT_EQ(r.stops[slot].stop_minutes, 20);
  // The wait belongs to the stop after the customer, A, now at position 2. After the first stop it
  // is the next stop that waits, not the customer stop as in the test above.
  EXPECT_EQ(r.stops[r.sequence[2]].wait_minutes, 0);
  EXPECT_TRUE(any_screen_has("Order position does not fit arrival sequence"));
  // With room to spare the next stop waits the rest: 09:00 less 08:00 and 20 of service.
  forget_screens();
  r = RouteBuilder("R1", monday, 480).stop("D").stop("A", 60).stop("B", 40).stop("D", 40).r;
  ASSERT_EQ(rte_insert_stop(r, 1, pad("C", 8).data(), "S ", slot), 0);
  rte_fit_arrival_sequence(r, slot, 0, 0, 480, 20);
  EXPECT_EQ(r.stops[r.sequence[2]].wait_minutes, 40);
  EXPECT_FALSE(any_screen_has("Order position does not fit arrival sequence"));
}

// RouteBuilder gets no date and time here, so there is no clock to fit an arrival against and the
// call has to return 0 without touching the route.
TEST_F(MoveOrders, NoDispatchMeansNoRetiming) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A", 60).stop("B", 40).stop("D", 40).r;
  std::uint8_t slot = 0;
  ASSERT_EQ(rte_insert_stop(r, 1, pad("C", 8).data(), "S ", slot), 0);
  const RouteRecord before = r;
  EXPECT_EQ(rte_fit_arrival_sequence(r, slot, 0, 0, 480, 20), 0);
  // The whole record is compared byte by byte, so storing just the 20 minutes of service would
  // fail too.
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

// ---- Trailer load and quantities ------------------------------------------------------------

TEST_F(MoveOrders, TrailerLoadIsSummedWithoutWrapping) {
  TrailerTypeEntry t;
  std::memset(&t, 0, sizeof t);
  std::memcpy(t.code, "T40", 3);
  t.volume = 30000;
  // The trailer type has to be in table '2' before the check runs, since its volume of 30,000 is
  // the limit the load is held against.
  ASSERT_EQ(ctb_table('l', env(), '2', nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ctb_table('u', env(), '2', &t, nullptr, nullptr), 0);
  ASSERT_EQ(ctb_table('w', env(), '2', nullptr, nullptr, nullptr), 0);
  ctb_table('f', env(), '2', nullptr, nullptr, nullptr);
  RouteBuilder b("R1");
  b.stop("D").stop("A").stop("B").stop("C").stop("D");
  b.order("O1", 0, 1).order("O2", 0, 2).order("O3", 0, 3);
  RouteRecord& r = b.r;
  for (int e = 0; e < 3; ++e) r.orders[e].volume = 20000;  // 60,000 would wrap to -5,536 in 16 bits
  // The T40 in the trailer id ties the route to the type entered above.
  std::memcpy(r.trailers[0].trailer_id, "*T40  ", 6);
  std::int16_t warnings[kBldPicked + 1];
  // -1 marks the end of the list, so filling it first shows exactly how many warnings the check
  // wrote.
  std::fill(std::begin(warnings), std::end(warnings), std::int16_t(-1));
  rte_trailer_load_check(r, warnings);
  EXPECT_EQ(warnings[0], kMsgTrailerOver);
  // The load is 60,000 when leaving D and 40,000 when leaving A. Two legs are over the limit, yet
  // the warning is entered once.
  EXPECT_EQ(warnings[1], -1);
  // One order less fits after its delivery? No: 40,000 still passes 30,000 after the first stop.
  r.orders[2].pickup_slot = kRteFree;
  std::fill(std::begin(warnings), std::end(warnings), std::int16_t(-1));
  rte_trailer_load_check(r, warnings);
  EXPECT_EQ(warnings[0], kMsgTrailerOver);
  // Only O1 is left, and its 20,000 is under the 30,000.
  r.orders[1].pickup_slot = kRteFree;
  std::fill(std::begin(warnings), std::end(warnings), std::int16_t(-1));
  rte_trailer_load_check(r, warnings);
  EXPECT_EQ(warnings[0], -1);
}

// Merging an order into an entry that already holds the same order adds the quantities. The sum
// must be tested before anything is stored, because the entry cannot hold more than 65,535.
TEST_F(MoveOrders, AMergePastTheEntryMaximaIsRefused) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r;
  r.orders[0].volume = 60000;
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, pad("O1", 10).data(), 10);
  ord_blank_record(o);
  // 60,000 + 6,000 = 66,000, which is 465 too many.
  o.volume = 6000;
  bool origin_here = false;
  const RouteOrderEntry before = r.orders[0];
  EXPECT_EQ(rte_fill_order_entry(r, r.orders[0], o, nullptr, r.sequence[1], true, origin_here), kMsgQuantityMax);
  // A refusal leaves the entry untouched, so the second attempt below starts again from 60,000.
  EXPECT_EQ(std::memcmp(&before, &r.orders[0], sizeof before), 0);
  o.volume = 5535;  // exactly 65,535
  EXPECT_EQ(rte_fill_order_entry(r, r.orders[0], o, nullptr, r.sequence[1], true, origin_here), 0);
  EXPECT_EQ(r.orders[0].volume, 65535);
}

TEST_F(MoveOrders, CombinedPendingOrdersPastTheMaximaAreRefused) {
  order("O1", "D", "A", 100, 40000);
  order("O2", "D", "A", 100, 30000);
  // Positions 0 and 1 are O1 and O2 in the order they were added. The array has one place more
  // than kBldPicked so that a full list still has room for the closing -1.
  std::int16_t picked[kBldPicked + 1] = {0, 1, -1};
  OrderRecord combined;
  std::memset(&combined, ' ', sizeof combined);
  ord_blank_record(combined);
  int count = 0;
  keys({key::Enter});
  // The volumes make 40,000 + 30,000 = 70,000, past the 65,535 an entry can hold. 0 means refused,
  // where a successful combination returns a positive value.
  EXPECT_EQ(rte_combine_pending_orders(combined, picked, count), 0);
  EXPECT_TRUE(any_screen_has(message(kMsgQuantityMax)));
}

// The last argument of each order is its frequency, 0. An order without a frequency still counts
// as one, so the combined order gets 1 + 1 = 2 rather than 0.
TEST_F(MoveOrders, TwoPendingOrdersWithoutFrequencyCountTwo) {
  order("O1", "D", "A", 100, 10, 0);
  order("O2", "D", "A", 50, 20, 0);
  std::int16_t picked[kBldPicked + 1] = {0, 1, -1};
  OrderRecord combined;
  std::memset(&combined, ' ', sizeof combined);
  ord_blank_record(combined);
  int count = 0;
  EXPECT_GT(rte_combine_pending_orders(combined, picked, count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(combined.frequency, 2);
  EXPECT_EQ(combined.weight, 150);
  EXPECT_EQ(combined.volume, 30);
}

// ---- The target --------------------------------------------------------------------------

TEST_F(MoveOrders, TheTargetPositionIsBoundedByTheRouteList) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").r);
  draw({"R1"});
  RouteRecord t;
  // One route is listed, so 0 is the only valid position. 1 is the first one past the end, and no
  // position outside the list may be read as a route.
  EXPECT_EQ(rte_read_target_route(t, 0), 1);
  EXPECT_EQ(rte_read_target_route(t, 1), -1);
  EXPECT_EQ(rte_read_target_route(t, 1499), -1);
  EXPECT_EQ(rte_read_target_route(t, -1), -1);
}

// ---- Removing an order -------------------------------------------------------------------

TEST_F(MoveOrders, APickAndDropOrderTakesBothItsStops) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("C").stop("D").order("P1", 1, 2).order("O2", 0, 3).r;
  // P1 is picked up at A and delivered at B, and no other order uses either stop, so both leave
  // the route. C stays for O2.
  EXPECT_TRUE(rte_remove_order_entry(r, pad("P1", 10).data(), -1));
  EXPECT_EQ(stops(r), "DCD");
  EXPECT_LT(rte_find_order_entry(pad("P1", 10).data(), r), 0);
  EXPECT_GE(rte_find_order_entry(pad("O2", 10).data(), r), 0);
  // A pick-up stop another order uses stays, and so does that order.
  r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("C").stop("D").order("P1", 1, 2).order("P2", 1, 3).r;
  EXPECT_TRUE(rte_remove_order_entry(r, pad("P1", 10).data(), -1));
  // Only B goes: P2 is still picked up at A.
  EXPECT_EQ(stops(r), "DACD");
  EXPECT_GE(rte_find_order_entry(pad("P2", 10).data(), r), 0);
  // A delivery keeps the first stop; its delivery stop stays while another order uses it.
  r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).order("O2", 0, 1).r;
  EXPECT_TRUE(rte_remove_order_entry(r, pad("O1", 10).data(), 5));
  // O1 is gone, but A is kept because O2 is delivered there. Removing O2 next frees the stop.
  EXPECT_EQ(stops(r), "DAD");
  EXPECT_TRUE(rte_remove_order_entry(r, pad("O2", 10).data(), -1));
  EXPECT_EQ(stops(r), "DD");
  // An id that is not on the route gives false.
  EXPECT_FALSE(rte_remove_order_entry(r, pad("O9", 10).data(), -1));
}

TEST_F(MoveOrders, ARemovalWritesTheRouteAndCountsTheOrderOffIt) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r);
  save(RouteBuilder("R2").stop("D").stop("A").stop("D").order("O1", 0, 1).r);
  draw({"R1", "R2"});
  plot("O1", "A");
  // The counts have to be taken before the removal, which lowers the count itself and does not go
  // through the route file again.
  bld_count_order_usage();
  ASSERT_EQ(map_state().orders.usage.size(), 1u);
  EXPECT_EQ(map_state().orders.usage[0], 2);
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, pad("O1", 10).data(), 10);
  // Position 1 is R2. The same order on R1 has to stay, since a removal concerns one route only.
  EXPECT_EQ(rte_remove_order_from_route(o, 1, -1, false), 0);
  EXPECT_EQ(stops(stored("R2")), "DD");
  EXPECT_EQ(stops(stored("R1")), "DAD");
  EXPECT_EQ(map_state().orders.usage[0], 1);
}

// ---- Whole moves -------------------------------------------------------------------------

TEST_F(MoveOrders, APendingOrderMovedAndAccepted) {
  save(RouteBuilder("R1").stop("D").stop("B").stop("D").r);
  draw({"R1"});
  order("O1", "D", "A", 250);
  const std::int16_t picked[kBldPicked + 1] = {0, -1};
  keys({key::Enter, key::Alt('A')});  // the warnings (A has no node), then Accept
  // The order goes to route position 0, after stop number 1. That stop is B, so A becomes number 2
  // and the last D moves to 3.
  EXPECT_EQ(rte_move_orders(picked, 0, 1, -1, -1), kMoveAccepted);
  EXPECT_TRUE(any_screen_has(" Net Change Information for Route"));
  const RouteRecord r = stored("R1");
  EXPECT_EQ(stops(r), "DBAD");  // right after stop number 1
  const int e = rte_find_order_entry(pad("O1", 10).data(), r);
  ASSERT_GE(e, 0);
  EXPECT_EQ(r.orders[e].weight, 250);
  // The order is picked up at the route's first stop. The entry stores slots, not positions, hence
  // the way through r.sequence.
  EXPECT_EQ(r.orders[e].pickup_slot, r.sequence[0]);
  EXPECT_EQ(r.orders[e].delivery_slot, r.sequence[2]);
  ASSERT_EQ(map_state().orders.usage.size(), 1u);
  EXPECT_EQ(map_state().orders.usage[0], 1);
}

TEST_F(MoveOrders, ARejectedMoveLeavesTheRouteAsItWas) {
  save(RouteBuilder("R1", 15000, 480).stop("D").stop("B", 30).stop("D", 30).r);
  draw({"R1"});
  order("O1", "D", "A", 250);
  // The stored record is kept as raw bytes, so a rejection that rewrote the route with different
  // times or waits would show.
  const std::string before = raw("R1");
  const std::int16_t picked[kBldPicked + 1] = {0, -1};
  // Esc in the net change window has to count as a rejection, just like Alt+R.
  for (const std::uint16_t decision : {key::Alt('R'), key::Esc}) {
    keys({key::Enter, decision});
    EXPECT_EQ(rte_move_orders(picked, 0, 0, -1, -1), kMoveRejected);
    EXPECT_EQ(raw("R1"), before);
    EXPECT_EQ(map_state().orders.usage[0], 0);
  }
  // Cancel in the warning box: no net change, nothing changed, 0.
  forget_screens();
  keys({key::Esc});
  // 0 and kMoveRejected are different results: 0 means the move ended before the net change was
  // shown, so there was nothing to reject.
  EXPECT_EQ(rte_move_orders(picked, 0, 0, -1, -1), 0);
  EXPECT_FALSE(any_screen_has(" Net Change Information for Route"));
  EXPECT_EQ(raw("R1"), before);
}

TEST_F(MoveOrders, ARoutedOrderMovedBetweenTwoRoutes) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1, 300).r);
  save(RouteBuilder("R2").stop("D").stop("B").stop("D").r);
  draw({"R1", "R2"});
  set_pending(false);
  // The order is listed with R1 as its route, and picked_route below names R1 as well, which is
  // where the move takes the order from.
  plot("O1", "A", "R1");
  const std::int16_t picked[kBldPicked + 1] = {0, -1};
  const std::string r1 = raw("R1"), r2 = raw("R2");
  // Reject: both routes as they were, the originating removal included.
  std::memcpy(bld_pick_state().picked_route, "R1    ", 6);
  keys({key::Enter, key::Alt('R')});
  EXPECT_EQ(rte_move_orders(picked, 1, 1, -1, -1), kMoveRejected);
  EXPECT_TRUE(any_screen_has(" Net Change Information for Routes:  R1 & R2"));
  EXPECT_EQ(raw("R1"), r1);
  EXPECT_EQ(raw("R2"), r2);
  // The move keeps the originating route in the second six characters. A caller needs it there to
  // put the orders back on their route after a rejection.
  EXPECT_EQ(std::string(bld_pick_state().picked_route + 6, 6), "R1    ");
  // Accept: the order and its stop move.
  bld_pick_state().clear();
  std::memcpy(bld_pick_state().picked_route, "R1    ", 6);
  keys({key::Enter, key::Alt('A')});
  EXPECT_EQ(rte_move_orders(picked, 1, 1, -1, -1), kMoveAccepted);
  EXPECT_EQ(stops(stored("R1")), "DD");
  const RouteRecord r = stored("R2");
  EXPECT_EQ(stops(r), "DBAD");
  const int e = rte_find_order_entry(pad("O1", 10).data(), r);
  ASSERT_GE(e, 0);
  EXPECT_EQ(r.orders[e].weight, 300);
  // One count comes off with R1 and one is added with R2, so the order is still on a single route.
  EXPECT_EQ(map_state().orders.usage[0], 1);
}

TEST_F(MoveOrders, ARoutedOrderDroppedWhereItStandsChangesNothing) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).order("O2", 0, 2).r);
  draw({"R1"});
  set_pending(false);
  plot("O1", "A", "R1");
  const std::string before = raw("R1");
  const std::int16_t picked[kBldPicked + 1] = {0, -1};
  std::memcpy(bld_pick_state().picked_route, "R1    ", 6);
  keys({key::Enter});
  EXPECT_EQ(rte_move_orders(picked, 0, 0, -1, -1), 0);  // A already follows stop 0
  EXPECT_TRUE(any_screen_has(message(kMsgAlreadyThere)));
  EXPECT_EQ(raw("R1"), before);
  // After B instead: A moves behind it.
  bld_pick_state().clear();
  std::memcpy(bld_pick_state().picked_route, "R1    ", 6);
  keys({key::Enter, key::Alt('A')});  // the recalculation's window note, then Accept
  // Stop number 2 is B, counted while A is still on the route. Once A is taken out B moves up to
  // 1, and A has to land behind it all the same.
  EXPECT_EQ(rte_move_orders(picked, 0, 2, -1, -1), kMoveAccepted);
  EXPECT_EQ(stops(stored("R1")), "DBAD");
}

TEST_F(MoveOrders, RefusalsChangeNothing) {
  RouteBuilder full("R1");
  full.stop("D");
  // Together with D this makes 72 stops, and one more is refused.
  for (int i = 0; i < 71; ++i) full.stop("X" + std::to_string(i));
  save(full.r);
  save(RouteBuilder("R2").stop("D").stop("B").stop("D").r);
  draw({"R1", "R2"});
  order("O1", "D", "A");
  order("O2", "A", "B");  // no end at a domicile
  const std::string r1 = raw("R1"), r2 = raw("R2");
  const std::int16_t first[kBldPicked + 1] = {0, -1}, second[kBldPicked + 1] = {1, -1};
  keys({key::Enter});
  EXPECT_EQ(rte_move_orders(first, 0, 1, -1, -1), 0);
  EXPECT_TRUE(any_screen_has(message(kMsgRouteStopsFull)));
  keys({key::Enter});
  // Order O2 runs from A to B. The refusal depends on the order itself, as R2 has room for another
  // stop.
  EXPECT_EQ(rte_move_orders(second, 1, 1, -1, -1), 0);
  EXPECT_TRUE(any_screen_has(message(kMsgNoDomicileEnd)));
  EXPECT_EQ(raw("R1"), r1);
  EXPECT_EQ(raw("R2"), r2);
}

TEST_F(MoveOrders, UsageCountsOverTheRouteFile) {
  save(RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).order("O2", 0, 1).r);
  save(RouteBuilder("R2").stop("D").stop("A").stop("D").order("O1", 0, 1).r);
  plot("O1", "A");
  plot("O2", "A");
  plot("O3", "A");
  plot("O1", "A");  // an ID listed twice counts at its first place
  bld_count_order_usage();
  // O1 is on both routes, O2 on R1 only and O3 on none. The fourth place is the repeated O1, which
  // stays at 0.
  EXPECT_EQ(map_state().orders.usage, (std::vector<std::int16_t>{2, 1, 0, 0}));
  route_test::close_route_file();
  bld_count_order_usage();
  // Without an open route file the counts drop to 0 instead of keeping their earlier values.
  EXPECT_EQ(map_state().orders.usage, (std::vector<std::int16_t>{0, 0, 0, 0}));
  // The file is opened again so that the test leaves it as it found it.
  ASSERT_NE(route_test::open_route_file(), nullptr);
}

TEST_F(MoveOrders, ServiceMinutesOfTheOrdersAreHeldToADay) {
  LocationRecord a = read("A");
  std::memcpy(a.route_class[0].dispatch_class[0], "STD", 3);
  a.route_class[0].rates[0] = 60;  // 60 pounds an hour
  a.route_class[0].quantity_kind[0] = 0;
  write(a);
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  ord_blank_record(o);
  std::memcpy(o.order_class, "DRY", 3);
  o.weight = 600;
  const std::string id = pad("A", 8);
  // 600 pounds at 60 an hour take 10 hours, or 600 minutes.
  EXPECT_EQ(bld_order_service_minutes(id.data(), o.order_class, o.weight, 0, 0, 0, 0), 600);
  EXPECT_EQ(rte_add_service_minutes(0, o, id.data(), 0), 600);
  EXPECT_EQ(rte_add_service_minutes(600, o, id.data(), 0), 1200);
  // 1,200 + 600 would be 1,800, which is held at the 1,440 minutes of a day.
  EXPECT_EQ(rte_add_service_minutes(1200, o, id.data(), 0), 1440);
}

TEST(BldServiceMinutes, RatePerHourOfEachQuantityKind) {
  const struct {
    std::int16_t rate;
    int kind;
    std::int32_t minutes;
  } cases[] = {{600, 0, 120}, {60, 1, 50}, {0, 0, 0}, {120, 2, 3}, {300, 3, 40}, {100, 4, 0}, {-536, 0, 1}};
  // weight 1,200, volume 50, pieces 5, pallets 200 tenths; -536 is 65,000 per hour unsigned
  for (const auto& c : cases)
    EXPECT_EQ(bld_rate_per_hour(c.rate, c.kind, 1200, 50, 5, 200), c.minutes) << c.rate << ' ' << c.kind;
}

}  // namespace
