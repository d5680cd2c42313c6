/*
 * Maps world points to device pixels and back, clips segments to a window, and supplies
 * table-driven integer trigonometry and cheap length estimates. mdXformBegin must fill the
 * caller's XformMatrix before mdXform or mdXformInv can use it. Angles share one scale, and sine
 * and cosine read the same quarter-wave table. Nothing is kept between calls except the two lookup
 * tables, each built on first use.
 */
#include "kartmap/md_geometry.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The renderer's own value of pi, kept so its tables and transforms come out as they always did.
constexpr double kPi = 3.141592654;
constexpr double kTwo31 = 2147483648.0;

// A quarter wave, 0 to 90 degrees in 2048 steps; truncation makes the last entry exactly 0.
const std::array<std::int16_t, 2049>& cosine_table() {
  static const std::array<std::int16_t, 2049> t = [] {
    std::array<std::int16_t, 2049> a{};
    for (int i = 0; i <= 2048; ++i)
      a[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(32767.0 * std::cos(i * 3.14159265358979323846 / 4096.0));
    return a;
  }();
  return t;
}

// Entry i is the angle whose tangent is i/256, up to 45 degrees. kPi lies slightly above pi, so
// the last entry truncates to 536870911, one below 2^29.
const std::array<std::int32_t, 257>& arctangent_table() {
  static const std::array<std::int32_t, 257> t = [] {
    std::array<std::int32_t, 257> a{};
    for (int i = 0; i <= 256; ++i) a[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::atan(i / 256.0) * (kTwo31 / kPi));
    return a;
  }();
  return t;
}

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t truncate32(double v) {
  // Only NaN differs from itself. It would pass through the clamp, and casting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

int mdXformBegin(const MdWindow& w, std::int32_t rotation, const std::int32_t centre[2], std::int32_t range[2],
                 XformMatrix* m, int build_inverse, int widen) {
  if (m == nullptr || centre == nullptr || range == nullptr || range[1] <= 0) return 1;
  const double cy = centre[1], cx = centre[0];
  if (!(cy > -kTwo31 && cy < kTwo31)) return 1;
  const double width = static_cast<double>(w.x1) - w.x0 + 1, height = static_cast<double>(w.y1) - w.y0 + 1;
  if (width <= 0 || height <= 0) return 2;
  // Full height in world units, counting the centre one: a range of 100 gives 201.
  const double e = 2.0 * range[1] + 1;
  const double p = cy * kPi / kTwo31;
  // Full width in longitude units; dividing by the cosine of the latitude offsets their shrinking
  // away from the equator.
  double f = e * width / (std::cos(p) * height);
  if (w.aspect_x != w.aspect_y && w.aspect_y != 0) f = f * w.aspect_x / w.aspect_y;
  const double sx = width / f, sy = height / e;
  // Only the reported range grows; sx and sy are already fixed, so the scale stays. With a range
  // of 100 on a 641 by 481 window, 201 / 481 * 641 * 1.4142 / 2 gives range[1] = 189.
  if (widen == 1) {
    double ee = e, ff = f;
    if (height < width) ee = ee / height * width;
    else ff = height / width * ff;
    range[0] = truncate32(ff * 1.4142 * 0.5);
    range[1] = truncate32(ee * 1.4142 * 0.5);
  }
  // The + 1 takes the middle of inclusive pixel bounds: 0 to 640 gives 320.5.
  const double dx = (static_cast<double>(w.x0) + w.x1 + 1) * 0.5, dy = (static_cast<double>(w.y0) + w.y1 + 1) * 0.5;
  const double r = rotation * kPi / kTwo31;
  const double k = std::cos(r), n = std::sin(r);
  // Scales, then rotates about the view centre; the third column makes that centre land on (dx,
  // dy).
  m->forward[0][0] = k * sx, m->forward[0][1] = -n * sy, m->forward[0][2] = dx + cy * sy * n - cx * sx * k;
  m->forward[1][0] = n * sx, m->forward[1][1] = k * sy, m->forward[1][2] = dy - cx * sx * n - cy * sy * k;
  m->forward[2][0] = 0, m->forward[2][1] = 0, m->forward[2][2] = 1;
  if (build_inverse != 0) {
    // Undoes the steps in reverse order, rotation first and then scale, so no general matrix
    // inversion is needed.
    m->inverse[0][0] = k / sx, m->inverse[0][1] = n / sx, m->inverse[0][2] = cx - (n * dy + k * dx) / sx;
    m->inverse[1][0] = -n / sy, m->inverse[1][1] = k / sy, m->inverse[1][2] = cy + (n * dx - k * dy) / sy;
    m->inverse[2][0] = 0, m->inverse[2][1] = 0, m->inverse[2][2] = 1;
    m->inverse_valid = 1;
  } else {
    // A reused record may still hold an older inverse; clearing the flag makes mdXformInv refuse
    // it.
    m->inverse_valid = 0;
  }
  return 0;
}

int mdXform(std::int32_t x, std::int32_t y, std::int32_t* ox, std::int32_t* oy, const XformMatrix* m) {
  if (m == nullptr || ox == nullptr || oy == nullptr) return 1;
  *ox = truncate32(m->forward[0][0] * x + m->forward[0][1] * y + m->forward[0][2]);
  *oy = truncate32(m->forward[1][0] * x + m->forward[1][1] * y + m->forward[1][2]);
  return 0;
}

int mdXformInv(std::int32_t x, std::int32_t y, std::int32_t* ox, std::int32_t* oy, const XformMatrix* m) {
  if (m == nullptr || m->inverse_valid == 0 || ox == nullptr || oy == nullptr) return 1;
  *ox = truncate32(m->inverse[0][0] * x + m->inverse[0][1] * y + m->inverse[0][2]);
  *oy = truncate32(m->inverse[1][0] * x + m->inverse[1][1] * y + m->inverse[1][2]);
  return 0;
}

int mdXformEnd(XformMatrix*) { return 0; }

int mdClipSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t& xs,
                  std::int32_t& ys, std::int32_t& xe, std::int32_t& ye) {
  // One bit per side a point lies beyond; points on the edges count as inside.
  const auto code = [&](std::int64_t x, std::int64_t y) {
    return (x < x0 ? 8 : 0) | (x > x1 ? 4 : 0) | (y < y0 ? 2 : 0) | (y > y1 ? 1 : 0);
  };
  // 64-bit while moving points, so the products of far-off coordinates cannot overflow.
  std::int64_t sx = xs, sy = ys, ex = xe, ey = ye;
  int cs = code(sx, sy), ce = code(ex, ey);
  // Taken from the original ends, before the loop moves them and clears their codes.
  const int result = cs == 0 && ce == 0 ? 4 : ce == 0 ? 3 : cs == 0 ? 2 : 1;
  while (cs != 0 || ce != 0) {
    // Both ends lie beyond the same side, so nothing is visible. The caller's coordinates are
    // still unchanged here.
    if ((cs & ce) != 0) return 0;
    const bool start = cs != 0;
    const int c = start ? cs : ce;
    std::int64_t x = 0, y = 0;
    if ((c & 8) != 0 || (c & 4) != 0) {
      x = (c & 8) != 0 ? x0 : x1;
      // The other end is not beyond this side, so the slope's divisor is nonzero. The new point
      // may still miss in y, hence the recomputed code and another pass.
      y = ex == sx ? sy : sy + (ey - sy) * (x - sx) / (ex - sx);
    } else {
      y = (c & 2) != 0 ? y0 : y1;
      x = ey == sy ? sx : sx + (ex - sx) * (y - sy) / (ey - sy);
    }
    if (start) sx = x, sy = y, cs = code(sx, sy);
    else ex = x, ey = y, ce = code(ex, ey);
  }
  xs = static_cast<std::int32_t>(sx), ys = static_cast<std::int32_t>(sy);
  xe = static_cast<std::int32_t>(ex), ye = static_cast<std::int32_t>(ey);
  return result;
}

namespace {

// |a| in units of 2^16 (0 to 32768 for 0 to 180 degrees), folded into the first quadrant: the
// fold is taken about 32768, so 90 degrees lands on the table's last entry (0).
std::int32_t quadrant(std::int32_t a, bool& folded) {
  // Widening first lets INT32_MIN become 32768 instead of overflowing.
  std::int32_t b = static_cast<std::int32_t>(std::llabs(std::int64_t{a}) >> 16);
  folded = b > 16383;
  return folded ? 32768 - b : b;
}

}  // namespace

std::int16_t mdCos(std::int32_t a) {
  bool negate = false;
  const std::int32_t b = quadrant(a, negate);
  // Eight units share one entry: 45 degrees is 8192, entry 1024, giving 23169.
  const std::int16_t v = cosine_table()[static_cast<std::size_t>(b >> 3)];
  return negate ? static_cast<std::int16_t>(-v) : v;
}

std::int16_t mdSin(std::int32_t a) {
  bool folded = false;
  const std::int32_t b = quadrant(a, folded);
  // Sine is the cosine of the complement, so the table is read backwards. Folding about 90 degrees
  // keeps the sine's sign, which comes from the angle alone.
  const std::int16_t v = cosine_table()[static_cast<std::size_t>(2048 - (b >> 3))];
  return a < 0 ? static_cast<std::int16_t>(-v) : v;
}

std::int32_t mdAtan2(std::int16_t dy, std::int16_t dx) {
  // Up and down give the same angle, so callers needing the sense must test dy, as mdLabelFitRun
  // does.
  if (dx == 0) return dy != 0 ? 0x3FFFFFFF : 0;
  const std::int32_t u = std::abs(std::int32_t{dy}), v = std::abs(std::int32_t{dx});
  const auto& t = arctangent_table();
  // Dividing the smaller side by the larger keeps the index within 0 to 256; steeper directions
  // are measured back from 90 degrees.
  std::int32_t r = u < v ? t[static_cast<std::size_t>(u * 256 / v)] : (1 << 30) - t[static_cast<std::size_t>(v * 256 / u)];
  if (dx < 0) r = 0x7FFFFFFF - r;
  if (dy < 0) r = -r;
  return r;
}

std::int32_t mdApproxLength16(std::int16_t dx, std::int16_t dy) {
  const std::int32_t x = std::abs(std::int32_t{dx}), y = std::abs(std::int32_t{dy});
  const std::int32_t a = std::max(x, y), b = std::min(x, y);
  // Seven eighths of the longer side plus half the shorter, never below the longer: (3, 4) gives 4
  // - 0 + 1 = 5.
  return std::max(a, a - (a >> 3) + (b >> 1));
}

std::int32_t mdApproxLength32(std::int32_t x, std::int32_t y) {
  const std::int64_t ax = std::llabs(std::int64_t{x}), ay = std::llabs(std::int64_t{y});
  const std::int64_t a = std::max(ax, ay), b = std::min(ax, ay);
  // The same estimate, rounded differently: (10, 10) gives (10 + 17) >> 1 = 13, where the 16-bit
  // routine gives 14.
  const std::int64_t d = std::max(a, (b + ((7 * a) >> 2)) >> 1);
  return static_cast<std::int32_t>(std::min<std::int64_t>(d, 99999999));
}

std::int16_t mdMulQ15(std::int16_t a, std::int16_t b) {
  // Shifting the magnitude truncates toward zero; shifting a negative product would round down.
  const std::int32_t p = (std::abs(std::int32_t{a}) * std::abs(std::int32_t{b})) >> 15;
  return static_cast<std::int16_t>((a < 0) != (b < 0) ? -p : p);
}

std::int32_t mdMul24(std::int32_t a, std::int32_t b) {
  // The low byte stays non-negative even for negative values: -0x180 splits into -2 and 0x80.
  const std::int64_t ah = a >> 8, al = a & 0xFF, bh = b >> 8, bl = b & 0xFF;
  const std::int64_t r = ah * bh * 256 + ah * bl + al * bh;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(r)));
}

namespace {

std::int32_t distance(MdPoint a, MdPoint b) {
  return mdApproxLength32(clamp32(std::int64_t{a.x} - b.x), clamp32(std::int64_t{a.y} - b.y));
}

MdPoint midpoint(MdPoint a, MdPoint b) {
  return {static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2), static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
}

}  // namespace

std::int32_t mdNearestOnSegment(MdPoint point, const MdPoint segment[2], MdPoint* nearest) {
  MdPoint a = segment[0], b = segment[1];
  for (int i = 0; i < 8; ++i) {
    // Ties keep the half at a, including when both distances hit the length cap.
    if (distance(point, a) <= distance(point, b)) b = midpoint(a, b);
    else a = midpoint(a, b);
  }
  // The ends themselves are not tested: on 0 to 1024 the last interval is 4 long, so a point
  // before the start yields 2.
  const MdPoint m = midpoint(a, b);
  if (nearest != nullptr) *nearest = m;
  return distance(point, m);
}

char* mdLtoa(std::int32_t value, char* out, int radix) {
  if (radix < 2 || radix > 16) radix = 10;
  char digits[40];
  int n = 0;
  const bool negative = value < 0 && radix == 10;
  // Unsigned negation gives INT32_MIN its magnitude. In other radixes a negative value prints its
  // 32-bit pattern, so -1 in radix 16 is FFFFFFFF.
  std::uint32_t v = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Runs at least once, so zero yields "0"; digits come out lowest first and are reversed below.
  do {
    digits[n++] = "0123456789ABCDEF"[v % static_cast<std::uint32_t>(radix)];
    v /= static_cast<std::uint32_t>(radix);
  } while (v != 0);
  int at = 0;
  if (negative) out[at++] = '-';
  while (n > 0) out[at++] = digits[--n];
  out[at] = '\0';
  return out;
}
