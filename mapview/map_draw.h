// Lines of the world on the device: world points placed by the view's scale factors in 64-bit
// arithmetic, and a pen that clips what it draws before anything becomes a 16-bit kernel
// coordinate. A segment with one end far outside the view keeps its direction: the far end is
// moved along the segment onto a frame well outside the device, never halved toward the origin.
#pragma once

#include <cstdint>

#include "mapview/view.h"

// A device point before it is cut to 16 bits.
struct MapScreenPoint {
  std::int64_t x = 0, y = 0;
};

// sx = W - (Fx * (x - x min) >> 16), sy = H - (Fy * (y - y min) >> 16), in 64 bits.
inline MapScreenPoint map_screen_point(std::int32_t fx, std::int32_t fy, std::int16_t w, std::int16_t h,
                                       const ViewExtent& v, std::int32_t x, std::int32_t y) {
  return {w - ((std::int64_t{fx} * (std::int64_t{x} - v.x_min)) >> 16),
          h - ((std::int64_t{fy} * (std::int64_t{y} - v.y_min)) >> 16)};
}

// True when the world point lies inside the view, bounds included.
inline bool map_in_view(const ViewExtent& v, std::int32_t x, std::int32_t y) {
  return x >= v.x_min && x <= v.x_max && y >= v.y_min && y <= v.y_max;
}

// How far outside the device a clipped end may lie (pixels): far enough that the kernel's own
// clipping, and line widths, see the segment as if it went on.
inline constexpr std::int64_t kMapClipFrame = 8192;

// Clips a device segment to the device widened by kMapClipFrame: false when nothing of it lies
// there, else the clipped ends.
bool map_clip_segment(MapScreenPoint a, MapScreenPoint b, std::int16_t w, std::int16_t h, std::int16_t& x1,
                      std::int16_t& y1, std::int16_t& x2, std::int16_t& y2);

// Draws polylines through the kernel in the current colour and line style.
class MapPen {
 public:
  MapPen(std::int16_t w, std::int16_t h) : w_(w), h_(h) {}
  void move(MapScreenPoint p) {
    last_ = p;
    placed_ = false;
  }
  // A line from the last point to p; the kernel's current point is moved only when needed.
  // A step that stays on the pixel the pen is on draws nothing new (far out, most steps).
  void line(MapScreenPoint p) {
    if (placed_ && p.x == last_.x && p.y == last_.y) return;
    line_to(p.x, p.y);
  }

 private:
  // The coordinates one by one: a point passed whole went through memory in two halves and
  // was read back as one, which the processor cannot forward.
  void line_to(std::int64_t x, std::int64_t y);

  std::int16_t w_, h_;
  MapScreenPoint last_;
  bool placed_ = false;  // the kernel's current point is last_
};
