/*
 * Cuts device segments to a frame around the screen while they are still 64-bit, then hands the
 * ends to the kernel as 16-bit coordinates. MapPen::line_to sends each step through
 * map_clip_segment and moves the kernel's point first when the piece to draw does not start there.
 * The pen remembers the unclipped end, so the next step keeps its true direction.
 */
#include "mapview/map_draw.h"

#include <cmath>

#include "mapview/binding/gk_binding.h"

namespace {

bool inside(const MapScreenPoint& p, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

}  // namespace

bool map_clip_segment(MapScreenPoint a, MapScreenPoint b, std::int16_t w, std::int16_t h, std::int16_t& x1,
                      std::int16_t& y1, std::int16_t& x2, std::int16_t& y2) {
  const std::int64_t left = -kMapClipFrame, top = -kMapClipFrame;
  const std::int64_t right = std::int64_t{w} + kMapClipFrame, bottom = std::int64_t{h} + kMapClipFrame;
  if (!inside(a, left, top, right, bottom) || !inside(b, left, top, right, bottom)) {
    // Liang-Barsky on the parameter of the segment a + t (b - a), 0 <= t <= 1.
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    double t0 = 0, t1 = 1;
    // From x = -10000 to 10000 with the left edge at -8192, p is -20000 and q is -1808, so t0
    // becomes 0.0904 and the start moves to -8192.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x - left), static_cast<double>(right - a.x),
                         static_cast<double>(a.y - top), static_cast<double>(bottom - a.y)};
    for (int i = 0; i < 4; ++i) {
      // A segment parallel to this edge is either wholly outside it or not limited by it; this
      // also avoids dividing by zero.
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      const double r = q[i] / p[i];
      if (p[i] < 0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
      }
    }
    const MapScreenPoint c0{a.x + std::llround(t0 * dx), a.y + std::llround(t0 * dy)};
    const MapScreenPoint c1{a.x + std::llround(t1 * dx), a.y + std::llround(t1 * dy)};
    // An end that was not cut keeps its exact integers.
    a = t0 > 0 ? c0 : a;
    b = t1 < 1 ? c1 : b;
  }
  x1 = static_cast<std::int16_t>(a.x);
  y1 = static_cast<std::int16_t>(a.y);
  x2 = static_cast<std::int16_t>(b.x);
  y2 = static_cast<std::int16_t>(b.y);
  return true;
}

void MapPen::line_to(std::int64_t x, std::int64_t y) {
  std::int16_t x1, y1, x2, y2;
  if (map_clip_segment(last_, MapScreenPoint{x, y}, w_, h_, x1, y1, x2, y2)) {
    if (!placed_ || x1 != last_.x || y1 != last_.y) gk_move_to(x1, y1);
    gk_line_to(x2, y2);
    // After a clipped end the kernel's point is on the frame and not at last_, so the next line
    // has to move first.
    placed_ = x2 == x && y2 == y;
  } else {
    placed_ = false;
  }
  last_.x = x;
  last_.y = y;
}
