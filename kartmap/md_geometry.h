// The renderer's geometry: the world-to-device transform of a view, the clipping of a segment to
// the device window, and the fixed-point sine, cosine, arctangent and length routines that the
// label placement works with. World units are 32-bit binary angles (2^31 is 180 degrees, x the
// longitude east, y the latitude north); device y grows upward.
#pragma once

#include <cstdint>

struct XformMatrix {
  double forward[3][3] = {};
  double inverse[3][3] = {};
  std::int16_t inverse_valid = 0;
};

struct MdWindow {
  std::int16_t x0, y0, x1, y1, aspect_y, aspect_x;
};

// Builds the transform of a view centred on `centre` with half extents `range` on the window;
// with `widen` the range becomes the half extents of the circle round a square of the window's
// larger side, so a rotated view is covered. 0, 1 for a bad view or no record, 2 for an empty
// window.
int mdXformBegin(const MdWindow& window, std::int32_t rotation, const std::int32_t centre[2], std::int32_t range[2],
                 XformMatrix* m, int build_inverse, int widen);
int mdXform(std::int32_t x, std::int32_t y, std::int32_t* ox, std::int32_t* oy, const XformMatrix* m);
// 1 without a record or without its inverse.
int mdXformInv(std::int32_t x, std::int32_t y, std::int32_t* ox, std::int32_t* oy, const XformMatrix* m);
int mdXformEnd(XformMatrix* m);

// Clips a segment to the window (Cohen-Sutherland): 0 rejected, 1 both ends moved, 2 only the
// end moved, 3 only the start moved, 4 untouched.
int mdClipSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t& xs,
                  std::int32_t& ys, std::int32_t& xe, std::int32_t& ye);

// Q15 cosine and sine of a binary angle.
std::int16_t mdCos(std::int32_t angle);
std::int16_t mdSin(std::int32_t angle);
// The binary angle of a direction.
std::int32_t mdAtan2(std::int16_t dy, std::int16_t dx);
std::int32_t mdApproxLength16(std::int16_t dx, std::int16_t dy);
std::int32_t mdApproxLength32(std::int32_t x, std::int32_t y);  // at most 99999999
std::int16_t mdMulQ15(std::int16_t a, std::int16_t b);
// The product of two 24.8 fixed-point values, from the partial products of their upper bits and
// low bytes without the low-by-low term: the product of the two fractions (just under 1.0 at
// most) is left out. Wraps to 32 bits.
std::int32_t mdMul24(std::int32_t a, std::int32_t b);

struct MdPoint {
  std::int32_t x, y;
};
// The point of a segment nearest to `point`, found by halving the segment 8 times towards the
// nearer end (lengths by mdApproxLength32), and its approximate distance.
std::int32_t mdNearestOnSegment(MdPoint point, const MdPoint segment[2], MdPoint* nearest);
// The value in a radix of 2 to 16 (a minus sign in radix 10); `out` holds at least 34 bytes.
char* mdLtoa(std::int32_t value, char* out, int radix);
