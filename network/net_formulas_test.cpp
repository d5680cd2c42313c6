#include "network/net_formulas.h"

#include <gtest/gtest.h>

namespace {

TEST(net_formulas, LongitudeScale) {
  struct Case {
    std::int32_t lat;
    std::int16_t want;
  } cases[] = {
      {0, 10000}, {600000, 5000}, {-600000, 5000}, {900000, 0}, {455000, 7009},
      {300000, 8660}, {880000, 349}, {895000, 87}, {950000, 0}, {INT32_MIN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(net_longitude_scale(c.lat), c.want) << c.lat;
}

TEST(net_formulas, IntegerSquareRoot) {
  struct Case {
    std::int32_t n;
    std::uint16_t want;
  } cases[] = {{8, 3}, {15, 4}, {10, 3}, {2147483647, 46340}, {-5, 0}, {0, 0}, {1, 1},
               {2, 1}, {261121, 511}, {261122, 511}, {1000000, 1000}, {999999, 1000}};
  for (const auto& c : cases) EXPECT_EQ(net_isqrt(c.n), c.want) << c.n;
}

TEST(net_formulas, StraightLineDistance) {
  // One degree of latitude is 2486/36 = 69.1 miles, 4001/36 = 111.1 km.
  EXPECT_EQ(net_straight_line_distance(0, 0, 0, 10000, false), 691);
  EXPECT_EQ(net_straight_line_distance(0, 0, 0, 10000, true), 1111);
  // One degree of longitude at 60 degrees north: 10000 * 5000 / 144566 = 345.9 -> 346.
  EXPECT_EQ(net_straight_line_distance(0, 600000, 10000, 600000, false), 346);
  // Symmetric, and capped per leg.
  EXPECT_EQ(net_straight_line_distance(10000, 0, 0, 0, false),
            net_straight_line_distance(0, 0, 10000, 0, false));
  EXPECT_EQ(net_straight_line_distance(0, -900000, 0, 900000, false), 26000);
  // Wide longitude differences divide the scale by 10 first: (72283 + 300000 * 1000) / 144566 * 10.
  EXPECT_EQ(net_straight_line_distance(0, 0, 300000, 0, false), 20750);
  EXPECT_EQ(net_straight_line_distance(0, 0, 0, 0, false), 0);
}

TEST(net_formulas, OffsetPoint) {
  std::int32_t x, y;
  // 0.3 east at the equator: longitude falls by 3 * 144566 / 10000 = 43.
  net_offset_point(1000000, 0, 3, false, &x, &y);
  EXPECT_EQ(x, 1000000 - 43);
  EXPECT_EQ(y, 0);
  // 1.0 north in kilometres: 10 * 36000 / 4001 = 89.
  net_offset_point(0, 0, 10 << 16, true, &x, &y);
  EXPECT_EQ(y, 89);
  // At the pole the scale is 0 and the move stays finite.
  net_offset_point(0, 900000, 5, false, &x, &y);
  EXPECT_EQ(y, 900000);
}

TEST(net_formulas, LinkTravelTime) {
  NetSettings s;
  struct Case {
    std::int16_t distance;
    char type;
    std::int16_t speed;
    std::int32_t want;
  } cases[] = {
      {100, '5', 99, 171},    // type 5 speed 35 wins over the slot's own speed
      {100, ' ', 0, 60000},   // no speed at all
      {9999, ' ', 1, 60000},  // 999.9 at 1 per hour is capped
      {100, ' ', 60, 100},    // 10.0 at 60: ten minutes
      {1, ' ', 60, 1},        // (60 + 30) / 60 rounds half up
      {100, 'B', 30, 200},    // a barrier's own speed
      {100, ' ', -5, 60000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(net_link_travel_time(c.distance, c.type, c.speed, s), c.want) << c.distance;
}

TEST(net_formulas, LinkCost) {
  NetSettings s;  // 100 per mile, 3000 per hour
  EXPECT_EQ(net_link_cost(100, 200, 150, s), 22);
  EXPECT_EQ(net_link_cost(0, 0, 0, s), 0);
  EXPECT_EQ(net_link_cost(0, 0, -200, s), 65534);  // negative
  // Exactly 65534 stays; one unit more saturates at 65534 too, never 65535.
  s.cost_per_mile = 10000;
  EXPECT_EQ(net_link_cost(6553, 0, 350, s), 65534);
  EXPECT_EQ(net_link_cost(6553, 0, 450, s), 65534);
  EXPECT_EQ(net_link_cost(6553, 0, 250, s), 65533);
  // A slow link costs by its full time.
  s.cost_per_mile = 0;
  EXPECT_EQ(net_link_cost(0, 60000, 0, s), 3000);
}

TEST(net_formulas, DeviationBandsAndTripCost) {
  NetSettings s;
  EXPECT_EQ(net_add_deviation(3, s), 3);
  EXPECT_EQ(net_add_deviation(100, s), 115);
  EXPECT_EQ(net_add_deviation(65535, s), 65535);
  struct Band {
    std::uint16_t d;
    std::int16_t minutes;
  } bands[] = {
      {300, 61}, {0, 0}, {50, 15}, {250, 55},
      {60000, 1355},  // capped at 10000 tenths: (10000 - 250) * 6 / 45 + 40 + 15
  };
  for (const auto& b : bands) EXPECT_EQ(net_minutes_by_speed_bands(b.d, s), b.minutes) << b.d;
  EXPECT_EQ(net_trip_cost(100, 20, 0, s), 20);
  EXPECT_EQ(net_trip_cost(0, 0, -200, s), 65534);
  s.band_speed[0] = 0;  // never valid; taken as the slowest speed
  EXPECT_EQ(net_minutes_by_speed_bands(10, s), 60);
}

}  // namespace
