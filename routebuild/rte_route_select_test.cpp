#include "routebuild/rte_route_select.h"

#include <gtest/gtest.h>

namespace {

TEST(RouteSelect, MinutesBetweenTwoPoints) {
  const struct {
    std::int16_t day_a, day_b, minute_a, minute_b;
    std::int32_t diff;
    int between;
  } cases[] = {
      {10, 40, 0, 0, 43200, 32767},   // a month is held at the largest 16-bit value
      {10, 9, 0, 0, -1440, -1440},    // negative values pass
      {10, 10, 600, 630, 30, 30},
      {10, 11, 1430, 10, 20, 20},
      {0, 30000, 0, 0, 43200000, 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rte_minutes_diff(c.day_a, c.day_b, c.minute_a, c.minute_b), c.diff) << c.day_a << ' ' << c.day_b;
    EXPECT_EQ(rte_minutes_between(c.day_a, c.day_b, c.minute_a, c.minute_b), c.between) << c.day_a << ' ' << c.day_b;
  }
}

}  // namespace
