#include "kartmap/md_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

TEST(KartGeometry, FixedPointTrigonometryAndLengths) {
  EXPECT_EQ(mdCos(0), 32767);
  EXPECT_EQ(mdCos(1 << 30), 0);
  EXPECT_EQ(mdCos(0x7FFFFFFF), -32767);
  EXPECT_EQ(mdCos(1 << 29), 23169);  // 45 degrees
  EXPECT_EQ(mdSin(-(1 << 30)), -32767);
  EXPECT_EQ(mdSin(0), 0);
  EXPECT_EQ(mdAtan2(0, -5), 0x7FFFFFFF);
  EXPECT_EQ(mdAtan2(-5, 0), 0x3FFFFFFF);
  EXPECT_EQ(mdAtan2(5, 0), 0x3FFFFFFF);
  EXPECT_EQ(mdAtan2(0, 0), 0);
  EXPECT_EQ(mdAtan2(1, 256), 2670163);
  EXPECT_EQ(mdAtan2(5, 5), (1 << 30) - 536870911);
  EXPECT_EQ(mdApproxLength16(3, 4), 5);
  EXPECT_EQ(mdApproxLength16(10, 0), 10);
  EXPECT_EQ(mdApproxLength16(10, 10), 14);
  EXPECT_EQ(mdApproxLength32(1 << 30, 1 << 30), 99999999);
  EXPECT_EQ(mdMulQ15(-16384, 16384), -8192);
  // The most negative angle folds like +180 degrees instead of reading before the table.
  EXPECT_EQ(mdCos(INT32_MIN), -32767);
  EXPECT_EQ(mdSin(INT32_MIN), 0);
  // 24.8 products: 1.5 * 2.0, -1.5 * 2.0, and 1.996 squared without the product of the
  // fractions (255 * 255 / 256 units short of 0x3FC).
  EXPECT_EQ(mdMul24(0x180, 0x200), 0x300);
  EXPECT_EQ(mdMul24(-0x180, 0x200), -0x300);
  EXPECT_EQ(mdMul24(0x1FF, 0x1FF), 0x3FC - 254);
  char text[34];
  EXPECT_STREQ(mdLtoa(21, text, 10), "21");
  EXPECT_STREQ(mdLtoa(-10, text, 10), "-10");
  EXPECT_STREQ(mdLtoa(255, text, 16), "FF");
}

TEST(KartGeometry, SegmentsAreClippedToTheWindow) {
  const struct {
    std::int32_t xs, ys, xe, ye;
    int result;
    std::int32_t cxs, cys, cxe, cye;
  } cases[] = {
      {-50, 10, -10, 20, 0, 0, 0, 0, 0},            // wholly left
      {-10, 50, 110, 50, 1, 0, 50, 100, 50},        // across, both ends on the vertical edges
      {10, 10, 20, 20, 4, 10, 10, 20, 20},          // inside
      {50, 50, 50, 150, 2, 50, 50, 50, 100},        // the end moved
      {-20, 0, 20, 0, 3, 0, 0, 20, 0},              // the start moved
      {-2000000000, 50, 2000000000, 50, 1, 0, 50, 100, 50},  // far ends do not overflow
  };
  for (const auto& c : cases) {
    std::int32_t xs = c.xs, ys = c.ys, xe = c.xe, ye = c.ye;
    ASSERT_EQ(mdClipSegment(0, 0, 100, 100, xs, ys, xe, ye), c.result) << c.xs;
    if (c.result == 0) continue;
    EXPECT_EQ(xs, c.cxs);
    EXPECT_EQ(ys, c.cys);
    EXPECT_EQ(xe, c.cxe);
    EXPECT_EQ(ye, c.cye);
  }
}

// The view keeps its true shape: longitude units shrink with the latitude; the inverse takes
// device points back to where they came from.
TEST(KartGeometry, TheTransformMapsTheViewOntoTheWindow) {
  const MdWindow w{0, 0, 640, 480, 1, 1};
  const std::int32_t centre[2] = {1000000, 0};
  std::int32_t range[2] = {100, 100};
  XformMatrix m;
  ASSERT_EQ(mdXformBegin(w, 0, centre, range, &m, 1, 0), 0);
  // Full width 201 * 641 / 481 world units across the 641 device columns.
  const double full = 201.0 * 641 / 481;
  std::int32_t x = 0, y = 0;
  ASSERT_EQ(mdXform(centre[0] + static_cast<std::int32_t>(full / 2), centre[1] + 100, &x, &y, &m), 0);
  EXPECT_NEAR(x, 641, 3);  // the world point is whole units, a device column is 2.4 of them
  EXPECT_NEAR(y, 480, 2);
  ASSERT_EQ(mdXform(centre[0], centre[1], &x, &y, &m), 0);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  std::int32_t wx = 0, wy = 0;
  ASSERT_EQ(mdXformInv(320, 240, &wx, &wy, &m), 0);
  EXPECT_NEAR(wx, centre[0], 1);
  EXPECT_NEAR(wy, centre[1], 1);
  // Away from the equator a world unit of longitude is narrower on the screen.
  const std::int32_t north[2] = {0, 1 << 29};  // 45 degrees
  ASSERT_EQ(mdXformBegin(w, 0, north, range, &m, 0, 0), 0);
  ASSERT_EQ(mdXform(100, 1 << 29, &x, &y, &m), 0);
  EXPECT_NEAR(x - 320.5, 100 * (641 / (201.0 * 641 / (0.70710678 * 481))), 1.5);
  EXPECT_EQ(mdXformInv(0, 0, &wx, &wy, &m), 1);  // no inverse was built
  // Widened: the circle round a square of the larger side.
  std::int32_t wide[2] = {100, 100};
  ASSERT_EQ(mdXformBegin(w, 0, centre, wide, &m, 0, 1), 0);
  EXPECT_EQ(wide[1], static_cast<std::int32_t>(201.0 / 481 * 641 * 1.4142 * 0.5));
  // Refusals.
  std::int32_t flat[2] = {100, 0};
  EXPECT_EQ(mdXformBegin(w, 0, centre, flat, &m, 0, 0), 1);
  EXPECT_EQ(mdXformBegin(MdWindow{10, 0, 9, 480, 1, 1}, 0, centre, range, &m, 0, 0), 2);
  EXPECT_EQ(mdXformBegin(w, 0, centre, range, nullptr, 0, 0), 1);
}

TEST(KartGeometry, TheNearestPointOfASegmentIsFoundByHalving) {
  const MdPoint segment[2] = {{0, 0}, {1024, 0}};
  const struct {
    MdPoint point, nearest;
    std::int32_t distance;
  } cases[] = {
      {{300, 40}, {298, 0}, 40},     // above the segment: within a step of the foot
      {{-50, 0}, {2, 0}, 52},        // before its start: the halving stops next to the end
      {{2000, 0}, {1022, 0}, 978},   // beyond its end
  };
  for (const auto& c : cases) {
    MdPoint n{-1, -1};
    EXPECT_EQ(mdNearestOnSegment(c.point, segment, &n), c.distance) << c.point.x;
    EXPECT_EQ(n.x, c.nearest.x) << c.point.x;
    EXPECT_EQ(n.y, c.nearest.y) << c.point.x;
  }
  // Ends far apart do not overflow on the way.
  const MdPoint wide[2] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
  MdPoint n{};
  EXPECT_GE(mdNearestOnSegment({0, 0}, wide, &n), 0);
  EXPECT_LT(std::abs(n.x), 1 << 24);
}

}  // namespace
