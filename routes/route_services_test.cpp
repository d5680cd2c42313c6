/*
 * Checks the route routines against small routes put together with RouteBuilder, whose chained
 * calls append stops and orders in order of travel. The plain tests work on records in memory,
 * while the fixture tests also store locations or routes and read them back through the code under
 * test. Expected values are mostly written as sums, so the parts of a time or total stay visible.
 * The application status is shared between calls, so tests that look at it reset it first.
 */
#include "routes/route_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routes/route_check.h"
#include "routes/route_test_util.h"
#include "routes/route_time.h"

namespace {

using route_test::EnvFixture;
using route_test::pad;
using route_test::RouteBuilder;

// The two routines treat midnight differently. The borrowing one leaves minutes in 1..1440, so
// minute 0 of day 100 becomes minute 1440 of day 99, while the adding one gives 0..1439.
TEST(RouteTime, DayMinuteCarries) {
  struct Case {
    std::int16_t day, minute, want_day, want_minute;
  } borrow[] = {{100, 0, 99, 1440}, {100, -1540, 98, 1340}, {100, -1440, 98, 1440}, {100, 30, 100, 30}};
  for (const Case& c : borrow) {
    std::int16_t d = c.day, m = c.minute;
    sch_normalize_day_minutes(d, m);
    EXPECT_EQ(d, c.want_day) << c.minute;
    EXPECT_EQ(m, c.want_minute) << c.minute;
  }
  // The last case adds up to 60000 minutes, more than 16 bits signed can hold: 41 days of 1440
  // make 59040, leaving day 51 and minute 960.
  struct Add {
    std::int16_t day;
    std::int32_t minute, add;
    std::int16_t want_day, want_minute;
  } adds[] = {{10, 1400, 100, 11, 60}, {10, 100, -200, 9, 1340}, {10, 0, 1440 * 3, 13, 0},
              {10, 1439, 1, 11, 0}, {10, 30000, 30000, 51, 960}};
  for (const Add& c : adds) {
    std::int16_t d = 0, m = 0;
    EXPECT_EQ(sch_normalise_day_minute(c.day, c.minute, c.add, d, m), c.want_minute);
    EXPECT_EQ(d, c.want_day);
    EXPECT_EQ(m, c.want_minute);
  }
}

TEST(RouteServices, ANewRouteHoldsNothing) {
  RouteBuilder b("NEW");
  const RouteRecord& r = b.r;
  EXPECT_EQ(std::string(r.id, 6), "NEW   ");
  EXPECT_EQ(r.stop_count, 0);
  EXPECT_EQ(r.dispatch_time, -1);
  EXPECT_EQ(r.dispatch_date, INT16_MIN);
  EXPECT_EQ(r.route_type, 'L');
  EXPECT_EQ(r.route_class, '1');
  EXPECT_EQ(r.pay_type, ' ');
  // This byte shows the 0xFF fill, and the next one a field that is set to 0 after it.
  EXPECT_EQ(r.reserved151, 0xFF);
  EXPECT_EQ(r.reserved158, 0);
  EXPECT_EQ(std::string(r.comment, 32), std::string(32, ' '));
  EXPECT_EQ(rte_find_order_entry("ORDER1    ", r), -1);
  EXPECT_EQ(rte_find_stop_location("A       ", r), -1);
  StopOrderIndex x;
  rte_build_stop_order_index(r, x);
  // The index consists of byte arrays alone, so it has no padding and can be compared byte by
  // byte.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&x);
  for (std::size_t i = 0; i < sizeof x; ++i) ASSERT_EQ(bytes[i], 0xFF) << i;
  // Starting from 7 proves that the zeros are written by the call and not left over.
  std::int32_t t = 7, d = 7;
  rte_time_totals(r, t, d);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(rte_check_route(r), 0);
}

TEST(RouteServices, InUseTestsAndDisplayId) {
  EXPECT_EQ(rte_entry_in_use(0xFF), 0);
  EXPECT_EQ(rte_entry_in_use(' '), 0);
  EXPECT_EQ(rte_entry_in_use(0), 1);
  EXPECT_EQ(rte_slot_in_use(0xFF), 0);
  EXPECT_EQ(rte_slot_in_use(' '), 1);
  RouteBuilder b("R7");
  char out[6];
  // An alternate ID that begins with 0xFF or a blank falls back to the route's own ID, even with
  // letters behind it. The last literal is split because the hex escape would otherwise swallow
  // the A.
  for (const char* alt : {"\xFF\xFF\xFF\xFF\xFF\xFF", "  ALT ", "\xFF" "ALT  "}) {
    std::memcpy(b.r.alternate_id, alt, 6);
    rte_display_id(b.r, out);
    EXPECT_EQ(std::string(out, 6), "R7    ");
  }
  std::memcpy(b.r.alternate_id, "ALT9  ", 6);
  rte_display_id(b.r, out);
  EXPECT_EQ(std::string(out, 6), "ALT9  ");
}

TEST(RouteServices, FindersLookAtEntriesAndSlotsInUse) {
  RouteBuilder b("R1");
  // Location A is visited at positions 1 and 3, so the finder has to return the earlier one.
  b.stop("D").stop("A").stop("B").stop("A").order("O1", 0, 1).order("O2", 0, 2);
  RouteRecord& r = b.r;
  EXPECT_EQ(rte_find_stop_location(pad("A", 8).data(), r), 1);
  EXPECT_EQ(rte_find_stop_location(pad("B", 8).data(), r), 2);
  EXPECT_EQ(rte_find_order_entry(pad("O2", 10).data(), r), 1);
  r.orders[1].pickup_slot = ' ';  // a blank pick-up byte is no entry in use
  EXPECT_EQ(rte_find_order_entry(pad("O2", 10).data(), r), -1);
}

TEST(RouteServices, StopOrderListsRunByTheOtherEndLatestFirstThenId) {
  RouteBuilder b("R1");
  b.stop("D").stop("A").stop("B").stop("C");
  // Two orders picked up at D and delivered at B, given in descending ID order, and one
  // delivered later at C; one delivered at A.
  b.order("ZED", 0, 2).order("ABLE", 0, 2).order("LATER", 0, 3).order("FIRST", 0, 1);
  StopOrderIndex x;
  rte_build_stop_order_index(b.r, x);
  const std::uint8_t d = b.r.sequence[0];
  std::string order;
  int guard = 0;
  // Follows the chain as a caller would; the guard keeps a looped list from hanging the test.
  for (std::uint8_t e = x.pickup_head[d]; e != 0xFF && guard++ < 10; e = x.pickup_next[e])
    order += std::string(b.r.orders[e].order_id, 10).substr(0, 5) + ",";
  // LATER is delivered at position 3, ABLE and ZED at 2 and FIRST at 1. The two equal positions
  // are settled by ID although ZED was entered first, so the entries run 2, 1, 0, 3.
  EXPECT_EQ(order, "LATER,ABLE ,ZED  ,FIRST,");
  EXPECT_EQ(x.position[b.r.sequence[2]], 2);
  const std::uint8_t bs = b.r.sequence[2];
  EXPECT_EQ(x.delivery_head[bs], 1);  // ABLE before ZED on the same pick-up position
  EXPECT_EQ(x.delivery_next[1], 0);
  // Entry 0 closes the delivery list at B, since LATER and FIRST are delivered at other slots.
  EXPECT_EQ(x.delivery_next[0], 0xFF);
}

TEST(RouteServices, StopTimesCarryIntoDays) {
  RouteBuilder b("R1", 1000, 1380);  // 23:00
  b.stop("D", 0, 0, 30).stop("A", 45, 10, 20).stop("", 0, 0, 60, "BR").stop("B", 30, 0, 15);
  std::int16_t ad = 0, am = 0, dd = 0, dm = 0;
  // Position 0 takes its arrival from the dispatch; its 30 stop minutes give the departure at
  // 1410.
  rte_stop_arrival_departure(b.r, 0, 0, ad, am, dd, dm);
  EXPECT_EQ(ad, 1000);
  EXPECT_EQ(am, 1380);
  EXPECT_EQ(dd, 1000);
  EXPECT_EQ(dm, 1410);
  // The same four variables are passed on, because the departure of one stop is the starting point
  // of the next.
  rte_stop_arrival_departure(b.r, 1, 0, ad, am, dd, dm);
  EXPECT_EQ(ad, 1001);  // 1410 + 45 + 10 = 1465
  EXPECT_EQ(am, 25);
  EXPECT_EQ(dm, 45);
  // The break before B counts into B's arrival, and the extra minutes too.
  rte_stop_arrival_departure(b.r, 3, 5, ad, am, dd, dm);
  EXPECT_EQ(am, 45 + 30 + 60 + 5);
  EXPECT_EQ(dm, am + 15);
  // Without a dispatch date nothing is touched.
  b.r.dispatch_date = INT16_MIN;
  // The value 77 in all four shows that none of them is written, neither arrival nor departure.
  ad = am = dd = dm = 77;
  rte_stop_arrival_departure(b.r, 1, 0, ad, am, dd, dm);
  EXPECT_EQ(ad + am + dd + dm, 4 * 77);
}

TEST(RouteServices, StopNumbersToPositions) {
  RouteBuilder b("R1");
  // Positions 0 to 5 hold BR, A, BR, B, LO, C, so the regular stops 0, 1 and 2 stand at 1, 3 and
  // 5.
  b.stop("", 0, 0, 10, "BR").stop("A").stop("", 0, 0, 5, "BR").stop("B").stop("", 0, 0, 9, "LO").stop("C");
  // Zero and negative numbers come back unchanged, even though a break stands at position 0 here.
  for (auto [k, want] : {std::pair{0, 0}, {-3, -3}, {1, 3}, {2, 5}}) {
    std::int16_t n = std::int16_t(k);
    stp_index_in_sequence(b.r, n);
    EXPECT_EQ(n, want) << k;
  }
  RouteBuilder c("R2");
  c.stop("A").stop("", 0, 0, 5, "BR").stop("B").stop("", 0, 0, 5, "LO").stop("C");
  std::int16_t n = 2;
  stp_index_in_sequence(c.r, n);
  EXPECT_EQ(n, 4);
  std::int32_t sum = 0, lo = 0, other = 0;
  // Counting back from C at position 5 meets the layover of 9 minutes and ends at B, so the break
  // before B is not included.
  stp_trailing_pseudo_minutes(sum, 5, b.r);
  stp_split_trailing_pseudo_minutes(lo, 5, b.r, other);
  EXPECT_EQ(sum, 9);
  EXPECT_EQ(lo, 9);
  EXPECT_EQ(other, 0);
  // Before position 1 there is just the opening break; the walk ends at the start of the route.
  stp_trailing_pseudo_minutes(sum, 1, b.r);
  EXPECT_EQ(sum, 10);
}

TEST(RouteServices, AddingAndRemovingStopsAndOrders) {
  RouteBuilder b("R1");
  // Fills the slots in order, so slot i stands at position i until a stop is removed.
  for (int i = 0; i < kRouteStops; ++i) b.stop("L" + std::to_string(i));
  std::uint8_t slot = 0;
  app_status() = 0;
  EXPECT_EQ(rte_insert_stop(b.r, 3, pad("X", 8).data(), "S ", slot), kRteStopsFull);
  EXPECT_EQ(app_status(), kRteStopsFull);
  // Removing position 5 frees slot 5 and closes the gap in the sequence, while the other stops
  // keep their slot numbers.
  ASSERT_TRUE(rte_remove_stop(b.r, 5));
  EXPECT_EQ(b.r.stop_count, kRouteStops - 1);
  EXPECT_EQ(b.r.stops[5].location[0], char(0xFF));
  // The freed slot is the first free one: the new stop takes it, at the position asked.
  ASSERT_EQ(rte_insert_stop(b.r, 0, pad("X", 8).data(), "S ", slot), 0);
  EXPECT_EQ(slot, 5);
  // Slot and position part ways here: the new stop sits in slot 5 but comes first, and slot 0
  // moves to position 1.
  EXPECT_EQ(b.r.sequence[0], 5);
  EXPECT_EQ(b.r.sequence[1], 0);
  EXPECT_EQ(b.r.stops[5].actual_date, INT16_MIN);
  EXPECT_EQ(std::string(b.r.stops[5].reserved40, 3), "   ");
  // The route is full again, so kRouteStops is the first position past its end.
  EXPECT_FALSE(rte_remove_stop(b.r, kRouteStops));
  int e = -1;
  for (int i = 0; i < kRouteOrders; ++i) b.order("O" + std::to_string(i), 0, 1);
  app_status() = 0;
  EXPECT_EQ(rte_add_order_entry(b.r, e), kRteOrdersFull);
  // Blanking an entry to 0xFF frees it, and as the one free entry it must be the one handed out.
  std::memset(&b.r.orders[40], 0xFF, sizeof b.r.orders[40]);
  EXPECT_EQ(rte_add_order_entry(b.r, e), 0);
  EXPECT_EQ(e, 40);
  app_status() = 0;
}

class RouteTotals : public EnvFixture {};

TEST_F(RouteTotals, LayoverStopsSplitAtTheLocationsServiceMinutes) {
  LocationRecord lyv = route_test::location("LYV1", "LYV");
  // The builder's routes have class '1', which reads the first class entry, so the fixed service
  // time is 30 minutes.
  lyv.route_class[0].base_time = 30;
  put(lyv);
  EnvHeader& h = env_state().header;
  struct Case {
    int lu_minutes;
    char wait, breaks, layovers;
    std::int32_t want;
  } cases[] = {
      // Drive 10+20+30+40 = 100, waits 5+7 = 12, stops 15 + LU + BR 25 + LO 60.
      {20, 'Y', 'Y', 'Y', 100 + 12 + 15 + 30 + 25 + 60},  // LU raised to 30, no layover part
      {50, 'Y', 'Y', 'Y', 100 + 12 + 15 + 50 + 25 + 60},
      {50, 'N', 'Y', 'Y', 100 + 15 + 50 + 25 + 60},
      {50, 'Y', 'N', 'Y', 100 + 12 + 15 + 50 + 60},
      {50, 'Y', 'Y', 'N', 100 + 12 + 15 + 50 + 25 + 60 - 60 - 20},
      {20, 'Y', 'Y', 'N', 100 + 12 + 15 + 30 + 25},
  };
  // With layovers not counted, "LU" stops of 20 and 50 minutes both total 182: the first is raised
  // to 30, the second loses its 20 excess, and the "LO" stop's 60 go in both cases.
  for (const Case& c : cases) {
    h.include_wait = c.wait;
    h.include_breaks = c.breaks;
    h.include_layovers = c.layovers;
    RouteBuilder b("R1");
    b.stop("D").stop("A", 10, 5, 15, "S ", 100).stop("", 0, 0, 25, "BR").stop("LYV1", 20, 7, c.lu_minutes, "LU", 200);
    b.stop("", 0, 0, 60, "LO").stop("B", 30, 0, 0, "S ", 65535).stop("D", 40);
    std::int32_t t = 0, d = 0;
    rte_time_totals(b.r, t, d);
    EXPECT_EQ(t, c.want) << c.lu_minutes << c.wait << c.breaks << c.layovers;
    // The last distance alone fills 16 bits unsigned, so the sum of 65835 shows that the total is
    // kept wider.
    EXPECT_EQ(d, 100 + 200 + 65535);
  }
  // No location NONE is stored, so the split falls back to no fixed part. The 9s show that both
  // results are written.
  StopSlot missing = RouteBuilder().stop("NONE", 0, 0, 50, "LU").r.stops[0];
  std::int32_t m = 50, fixed = 9, excess = 9;
  rte_split_stop_time(missing, m, fixed, excess, 0);
  EXPECT_EQ(fixed, 0);
  EXPECT_EQ(excess, 50);
  EXPECT_EQ(m, 50);
}

TEST_F(RouteTotals, AnOrderIsFoundInTheRouteTheMapDrewItFrom) {
  KeyedFile* f = route_file();
  RouteBuilder b("R1");
  b.stop("D").stop("A").stop("B").order("O1", 0, 1, 500).order("O2", 0, 2, 700);
  b.r.orders[1].volume = 60000;
  b.r.orders[1].delivery_end_date = 300;
  b.r.orders[1].delivery_end_time = 600;
  std::memcpy(b.r.orders[1].reference, "REF2      ", 10);
  RouteRecord w = b.r;
  ASSERT_EQ(rec_access('r', 'w', f, &w, 6, 0), 0);
  // Three orders are plotted, O1 and O2 from R1 and O9 from R2, but R1 is the one route drawn.
  const std::string orders = pad("O1", 10) + pad("O2", 10) + pad("O9", 10);
  const std::string from = "R1    R1    R2    ";
  const std::string drawn = "R1    ";
  RoutedOrderView v{orders.data(), from.data(), 3, drawn.data(), 1};
  OrderRecord o;
  // Filling with 'x' makes untouched fields recognisable: four bytes of 0x78 read as 0x78787878 in
  // the weight.
  std::memset(&o, 'x', sizeof o);
  std::memcpy(o.id, pad("O2", 10).data(), 10);
  ASSERT_EQ(rte_find_order_in_routes(o, v, f), 1);
  EXPECT_EQ(std::string(o.origin, 8), pad("D", 8));
  EXPECT_EQ(std::string(o.destination, 8), pad("B", 8));
  EXPECT_EQ(o.weight, 700);
  EXPECT_EQ(o.volume, 60000);
  EXPECT_EQ(o.delivery_end_date, 300);
  EXPECT_EQ(o.delivery_end_time, 600);
  EXPECT_EQ(o.pickup_start_date, INT16_MIN);
  EXPECT_EQ(std::string(o.reference, 10), "REF2      ");
  EXPECT_EQ(o.frequency, 0);
  EXPECT_EQ(o.status, ' ');
  // Not plotted, its route not drawn, or not on the route: 0 and the record untouched.
  for (const char* id : {"O5", "O9"}) {
    std::memset(&o, 'x', sizeof o);
    std::memcpy(o.id, pad(id, 10).data(), 10);
    EXPECT_EQ(rte_find_order_in_routes(o, v, f), 0) << id;
    EXPECT_EQ(o.weight, 0x78787878);
  }
  const std::string drawn2 = "R2    R1    ";
  const std::string from2 = "R1    R1    R1    ";
  // Now O9 is said to come from R1, which is drawn second. The search gets as far as reading the
  // route and fails because R1 holds no such entry.
  RoutedOrderView v2{orders.data(), from2.data(), 3, drawn2.data(), 2};
  std::memcpy(o.id, pad("O9", 10).data(), 10);
  EXPECT_EQ(rte_find_order_in_routes(o, v2, f), 0);
}

TEST(RouteCheck, RefusesEveryBrokenInvariant) {
  // A route that returns to its start, with an order from A to B and a trailer hooked at the first
  // stop and dropped at the last. It must pass, so that a refusal below is due to the change made.
  auto base = [] {
    RouteBuilder b("R1");
    b.stop("D").stop("A").stop("B").stop("D").order("O1", 1, 2);
    std::memcpy(b.r.trailers[0].trailer_id, "T1    ", 6);
    b.r.trailers[0].hook_slot = b.r.sequence[0];
    b.r.trailers[0].drop_slot = b.r.sequence[3];
    return b.r;
  };
  EXPECT_EQ(rte_route_fault(base()), nullptr);
  struct Case {
    const char* name;
    void (*spoil)(RouteRecord&);
  } cases[] = {
      {"stop count 73", [](RouteRecord& r) { r.stop_count = 73; }},
      {"stop count -1", [](RouteRecord& r) { r.stop_count = -1; }},
      {"sequence byte 72", [](RouteRecord& r) { r.sequence[2] = 72; }},
      {"sequence byte twice", [](RouteRecord& r) { r.sequence[2] = r.sequence[1]; }},
      {"pick-up slot 200", [](RouteRecord& r) { r.orders[0].pickup_slot = 200; }},
      {"delivery slot free", [](RouteRecord& r) { r.orders[0].delivery_slot = 40; }},
      {"delivery before pick-up", [](RouteRecord& r) { std::swap(r.orders[0].pickup_slot, r.orders[0].delivery_slot); }},
      {"pick-up and delivery at one stop", [](RouteRecord& r) { r.orders[0].delivery_slot = r.orders[0].pickup_slot; }},
      {"order slot in use but not in the sequence",
       [](RouteRecord& r) { r.stop_count = 2; r.stops[r.sequence[3]].location[0] = 'D'; }},
      {"order picked up at a break", [](RouteRecord& r) { std::memcpy(r.stops[r.orders[0].pickup_slot].stop_type, "BR", 2); }},
      {"order delivered at a layover", [](RouteRecord& r) { std::memcpy(r.stops[r.orders[0].delivery_slot].stop_type, "LO", 2); }},
      {"trailer hooked at a free slot", [](RouteRecord& r) { r.trailers[0].hook_slot = 50; }},
      {"trailer dropped at slot 90", [](RouteRecord& r) { r.trailers[0].drop_slot = 90; }},
  };
  // Each case spoils a fresh copy, so faults do not add up, and the status is reset so that the
  // code seen comes from this check.
  for (const Case& c : cases) {
    RouteRecord r = base();
    c.spoil(r);
    app_status() = 0;
    EXPECT_NE(rte_route_fault(r), nullptr) << c.name;
    EXPECT_EQ(rte_check_route(r), kRteDamaged) << c.name;
    EXPECT_EQ(app_status(), kRteDamaged);
  }
  // What the check leaves alone: free entries whatever they hold, a trailer not placed, an
  // empty trailer slot between used ones.
  RouteRecord r = base();
  r.orders[5].pickup_slot = 0xFF;
  // Slot 99 would be refused in an entry in use; here the free pick-up byte keeps it from being
  // looked at.
  r.orders[5].delivery_slot = 99;
  r.trailers[2] = r.trailers[0];
  r.trailers[2].drop_slot = 0xFF;
  app_status() = 0;
  EXPECT_EQ(rte_check_route(r), 0);
  EXPECT_EQ(app_status(), 0);
}

class RouteRead : public EnvFixture {};

TEST_F(RouteRead, ADamagedStoredRouteIsRefused) {
  KeyedFile* f = route_file();
  RouteBuilder good("GOOD");
  good.stop("D").stop("A");
  RouteBuilder bad("BAD");
  bad.stop("D").stop("A");
  // One slot at two positions breaks the sequence, while both slots themselves stay filled.
  bad.r.sequence[1] = bad.r.sequence[0];
  for (RouteBuilder* b : {&good, &bad}) {
    RouteRecord w = b->r;
    // Writing stores the damaged route without complaint, so the refusal has to come when it is
    // read.
    ASSERT_EQ(rec_access('r', 'w', f, &w, 6, 0), 0);
  }
  RouteRecord r;
  std::memcpy(r.id, "GOOD  ", 6);
  EXPECT_GT(rte_read_route(f, r, 6), 0);
  std::memcpy(r.id, "BAD   ", 6);
  app_status() = 0;
  // The three outcomes differ: positive for a route read, -1 with the status set for a refused
  // one, and 0 for an ID that is not in the file.
  EXPECT_EQ(rte_read_route(f, r, 6), -1);
  EXPECT_EQ(app_status(), kRteDamaged);
  std::memcpy(r.id, "NONE  ", 6);
  EXPECT_EQ(rte_read_route(f, r, 6), 0);
}

}  // namespace
