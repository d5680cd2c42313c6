// The handling rate of an order class at a location is looked up in two places that do not
// agree: the re-route's service minutes take the first class of the order's code that has a
// rate, count any unit they do not know as weight and keep a stop's handling to a day; the
// keeping of first arrivals goes through the shared class-rate lookup, which takes the last
// class of the code (even with rate 0, then "STD"), counts nothing for an unknown unit and has
// no ceiling. These tests pin both down side by side.
#include <gtest/gtest.h>

#include <cstring>

#include "schedule/sch_test_util.h"
#include "schedule/stop_service.h"
#include "schedule/windows_setup.h"

namespace {

using route_test::location;

class ServiceRates : public sch_test::SchFixture {
 protected:
  // Class `code` twice in a section: rates 30 then 60, pieces; "STD" at 10 pieces.
  static void classes(RouteClassSection& s) {
    std::memset(s.dispatch_class, 0xFF, sizeof s.dispatch_class);
    std::memcpy(s.dispatch_class[0], "FRZ", 3);
    s.rates[0] = 30;
    s.quantity_kind[0] = 2;
    std::memcpy(s.dispatch_class[1], "FRZ", 3);
    s.rates[1] = 60;
    s.quantity_kind[1] = 2;
    std::memcpy(s.dispatch_class[2], "STD", 3);
    s.rates[2] = 10;
    s.quantity_kind[2] = 2;
  }
};

TEST_F(ServiceRates, TheTwoLookupsDiffer) {
  LocationRecord l = location("A");
  classes(l.route_class[0]);
  RecalcStopRecord r;
  sch_blank_stop_work(r);
  r.section = l.route_class[0];
  OrderWorkArea a;
  std::memcpy(a.order_class, "FRZ", 3);
  a.pieces = 30;
  // The re-route: the first "FRZ" class, 30 pieces an hour: 60 minutes.
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 60);
  // The shared lookup: the last "FRZ" class, 60 an hour.
  std::int16_t rate = 0;
  std::uint8_t unit = 0;
  LocationRecord buffer = l;
  sch_class_service_rate("FRZ", buffer, rate, unit, 0);
  EXPECT_EQ(rate, 60);
  EXPECT_EQ(unit, 2);

  // A last "FRZ" class of rate 0: the shared lookup falls back to "STD", the re-route keeps the
  // first class's rate.
  l.route_class[0].rates[1] = 0;
  buffer = l;
  sch_class_service_rate("FRZ", buffer, rate, unit, 0);
  EXPECT_EQ(rate, 10);
  r.section = l.route_class[0];
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 60);

  // A unit outside 0..3: the re-route counts the weight.
  r.section.quantity_kind[0] = 9;
  a.weight = 15;
  EXPECT_EQ(sch_order_handling_minutes(r, a, -1), 30);
}

}  // namespace
