#include "network/net_geometry.h"

#include <gtest/gtest.h>

namespace {

struct Seg {
  std::int32_t x1, y1, x2, y2, x3, y3, x4, y4;
  int want;
  const char* what;
};

TEST(net_geometry, SegmentsIntersect) {
  const Seg cases[] = {
      {0, 0, 10, 10, 0, 10, 10, 0, 1, "crossing diagonals"},
      {0, 0, 10, 0, 10, 0, 20, 5, 1, "touch at an end point"},
      {0, 0, 10, 0, 5, 0, 5, 7, 1, "end point on the other segment"},
      {0, 0, 10, 0, 5, 0, 15, 0, 1, "collinear overlap"},
      {0, 0, 10, 0, 11, 0, 20, 0, 0, "collinear with a gap"},
      {0, 0, 10, 10, 0, 2, 8, 10, 1, "close parallels are taken as touching"},
      {0, 0, 10, 10, 0, 50000, 10, 50010, 0, "far apart in y"},
      {0, 0, 1, 1, 900000, -900000, 900010, -899990, 0, "far apart, both axes"},
      {-2000000, 0, 2000000, 0, 0, -2000000, 0, 2000000, 1, "very long crossing segments"},
      {0, 0, 100, 100, 100, 0, 200, -100, 0, "boxes touch, segments apart"},
      {0, 0, 100, 0, 50, 1, 50, 100, 0, "T just short"},
      {10, 0, 10, 20, 0, 0, 10, 5, 1, "vertical segment on the other's right end"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net_segments_intersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.want)
        << c.what;
    // The test does not care which axis is which.
    EXPECT_EQ(net_segments_intersect(c.y1, c.x1, c.y2, c.x2, c.y3, c.x3, c.y4, c.x4), c.want)
        << c.what << " (axes swapped)";
  }
}

TEST(net_geometry, ClipOffsets) {
  // End at u 10 moved to u 5 along a segment rising 8 from the other end at u 0.
  EXPECT_EQ(net_clip_offset_high(10, 5, 0, 0, 8), static_cast<std::uint16_t>(-4));
  EXPECT_EQ(net_clip_offset_low(5, 0, 10, 8, 0), 4);
  // Equal u at both ends gives one unit, not zero.
  EXPECT_EQ(net_clip_offset_high(7, 7, 7, 3, 9), 1);
  EXPECT_EQ(net_clip_offset_low(7, 7, 7, 3, 9), 1);
}

}  // namespace
