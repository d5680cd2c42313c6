// Route costs with their time basis, and the pallet load of a route.
#include <gtest/gtest.h>

#include <cstring>

#include "locations/ctb_table.h"
#include "records/env_file.h"
#include "routes/route_load.h"
#include "schedule/route_costs.h"
#include "schedule/sch_test_util.h"

namespace {

using route_test::location;
using route_test::put_word;
using route_test::RouteBuilder;
using sch_test::kMonday;

class RouteCostsTest : public sch_test::SchFixture {
 protected:
  LocationRecord d_ = location("D", "DOM");
  void SetUp() override {
    SchFixture::SetUp();
    env_state().header.include_wait = 'N';
    env_state().header.include_breaks = 'N';
    env_state().header.include_layovers = 'N';
  }
  static void word(LocationRecord& l, int offset, std::int16_t v) { put_word(l, offset, v); }
  void put_table(char digit, const void* e) {
    ctb_table('u', env_state().file, digit, const_cast<void*>(e), nullptr, nullptr);
    ASSERT_EQ(ctb_table('w', env_state().file, digit, nullptr, nullptr, nullptr), 0);
    ctb_free_table(digit);
  }
};

TEST_F(RouteCostsTest, ShiftsArePaidAtLeastTheMinimumAndOvertimeAboveTheCutOff) {
  word(d_, 2702, 480);  // minimum paid hours
  word(d_, 2698, 480);  // straight-time cut-off
  RouteTimeBasis b;
  sch_close_shift(b, 200, d_);
  EXPECT_EQ(b.straight, 480);
  EXPECT_EQ(b.overtime, 0);
  sch_close_shift(b, 600, d_);
  EXPECT_EQ(b.straight, 960);
  EXPECT_EQ(b.overtime, 120);
}

TEST_F(RouteCostsTest, TimeBasisSplitsShiftsAtLayovers) {
  word(d_, loc_dom::kMaxDrive, 600);
  word(d_, loc_dom::kMaxShift, 900);
  word(d_, 2698, 2000);
  // D, A (drive 400, 20), LO 600, B (drive 300, 15), D (drive 200): two shifts.
  RouteRecord r = RouteBuilder("R1", kMonday, 0)
                      .stop("D", 0, 0, 30)
                      .stop("A", 400, 0, 20, "S ", 100)
                      .stop("", 0, 0, 600, "LO")
                      .stop("B", 300, 10, 15, "S ", 200)
                      .stop("D", 200, 0, 0, "S ", 300)
                      .r;
  const RouteTimeBasis b = sch_route_time_totals(r, d_);
  EXPECT_EQ(b.stops, 4);
  EXPECT_EQ(b.layovers, 1);
  EXPECT_EQ(b.distance, 600);
  EXPECT_EQ(b.on_duty, 30 + 420 + 315 + 200);
  EXPECT_EQ(b.total, 30 + 420 + 600 + 325 + 200);
  EXPECT_EQ(b.service, 65);
  // The first shift ends 100 minutes of drive past the limit: those 100 and B's service open
  // the second shift with the way home.
  EXPECT_EQ(b.straight, 650 + 315);
  // An "LU" stop counts like an order stop in the basis.
  std::memcpy(r.stops[r.sequence[1]].stop_type, "LU", 2);
  const RouteTimeBasis u = sch_route_time_totals(r, d_);
  EXPECT_EQ(u.on_duty, b.on_duty);
  EXPECT_EQ(u.stops, 3);
}

TEST_F(RouteCostsTest, AmountsByPayTypeAndRounding) {
  RouteRecord r = RouteBuilder("R1", kMonday, 0).stop("D").stop("A", 60, 0, 30, "S ", 1000).stop("D", 60, 0, 0, "S ", 1000).r;
  word(d_, 2696, 149);  // dispatch cost
  word(d_, 2704, 500);  // stop cost, for the stops beyond the two ends
  std::int32_t labour = -1, stops = -1, equipment = -1;
  r.pay_type = ' ';
  word(d_, 2682, 1000);
  sch_route_costs(r, d_, labour, stops, equipment);
  EXPECT_EQ(labour, 0);
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(equipment, 0);
  r.pay_type = 'H';
  sch_route_costs(r, d_, labour, stops, equipment);
  EXPECT_EQ(stops, (149 + 500 + 50) / 100);  // one stop beyond the two ends
  EXPECT_EQ(equipment, (150 * 1000 + 30) / 60 / 100 + 0);
  word(d_, 2696, 150);
  word(d_, 2704, 0);
  sch_route_costs(r, d_, labour, stops, equipment);
  EXPECT_EQ(stops, 2);
  word(d_, 2696, -150);
  sch_route_costs(r, d_, labour, stops, equipment);
  EXPECT_EQ(stops, -1);
  // Out and back: no stop cost.
  RouteRecord two = RouteBuilder("R2", kMonday, 0).stop("D").stop("D", 60).r;
  two.pay_type = 'H';
  word(d_, 2696, 0);
  word(d_, 2704, 500);
  sch_route_costs(two, d_, labour, stops, equipment);
  EXPECT_EQ(stops, 0);
  // Mileage scale 1: distance 2,000 tenths at a road pay of 45 hundredths, in 64 bits.
  r.pay_type = '1';
  word(d_, 2706, 45);
  word(d_, 2682, 0);
  sch_route_costs(r, d_, labour, stops, equipment);
  EXPECT_EQ(labour, ((2000 * 45 + 50) / 10 + 50) / 100);
  word(d_, 2730, 10);  // fringe
  sch_route_costs(r, d_, labour, stops, equipment);
  EXPECT_EQ(labour, (9005 + 900 + 50) / 100);
}

TEST_F(RouteCostsTest, QuantityCostByUnit) {
  RouteBuilder b("R1", kMonday, 0);
  b.stop("D").stop("A").stop("D").order("O1", 0, 1, 2500).order("O2", 1, 2, 9999);
  b.r.orders[0].pieces = 7;
  b.r.orders[0].pallets = 25;
  b.r.orders[0].volume = 3;
  EXPECT_EQ(sch_quantity_cost(b.r, 1, 350), 8750);  // CWT: only what the first stop loads
  EXPECT_EQ(sch_quantity_cost(b.r, 0, 100), 700);
  EXPECT_EQ(sch_quantity_cost(b.r, 2, 100), 250);
  EXPECT_EQ(sch_quantity_cost(b.r, 3, 100), 300);
  EXPECT_EQ(sch_quantity_cost(b.r, 9, 100), 0);
}

TEST_F(RouteCostsTest, RelayRoutesArePricedByTheirShuttle) {
  LocationRecord x = location("X");
  word(x, 748, 15000);
  word(x, 750, 20000);
  put(x);
  RouteBuilder b("R1", kMonday, 0);
  b.stop("D").stop("X").stop("D");
  b.r.route_type = 'R';
  std::int32_t labour = -1, stops = -1, equipment = -1;
  sch_route_costs(b.r, d_, labour, stops, equipment);
  EXPECT_EQ(labour + stops + equipment, 0);  // no orders
  b.order("O1", 0, 1);
  sch_route_costs(b.r, d_, labour, stops, equipment);
  EXPECT_EQ(stops, 150);
  b.order("O2", 0, 1);
  sch_route_costs(b.r, d_, labour, stops, equipment);
  EXPECT_EQ(stops, 200);
  // A shuttle rate never set holds two blanks: 0.
  word(x, 750, 0x2020);
  put(x);
  sch_route_costs(b.r, d_, labour, stops, equipment);
  EXPECT_EQ(stops, 0);
}

TEST_F(RouteCostsTest, PalletLoadRoundsEachPairUp) {
  RouteClassEntry c;
  std::memset(&c, ' ', sizeof c);
  c.digit = '1';
  c.pallet_mix = 0;
  c.pallet_stack = 5;
  put_table('4', &c);
  RouteBuilder b("R1", kMonday, 0);
  b.stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).order("O2", 0, 1).order("O3", 1, 2);
  b.r.orders[0].pallets = 40;
  b.r.orders[1].pallets = 35;
  b.r.orders[2].pallets = 100;  // loaded at slot 1: not counted
  std::int32_t load = 0;
  rte_route_load_profile(b.r, load);
  EXPECT_EQ(load, 80);
  // A trailer type of 20.0 pallets and 2.0 overhead, a stack of 0.5: 11.0 pallets take 11.
  TrailerTypeEntry t;
  std::memset(&t, 0, sizeof t);
  std::memcpy(t.code, "VAN", 3);
  t.pallets = 200;
  t.overhead = 20;
  put_table('2', &t);
  std::memcpy(b.r.trailers[0].trailer_id, "*VAN  ", 6);
  b.r.orders[0].pallets = 110;
  b.r.orders[1].pallets = 0;
  rte_route_load_profile(b.r, load);
  EXPECT_EQ(load, 110);
  // Pallets may be mixed, or the class is unknown: the result is left alone.
  c.pallet_mix = 1;
  put_table('4', &c);
  load = -7;
  rte_route_load_profile(b.r, load);
  EXPECT_EQ(load, -7);
  b.r.route_class = '5';
  rte_route_load_profile(b.r, load);
  EXPECT_EQ(load, -7);
}

}  // namespace
