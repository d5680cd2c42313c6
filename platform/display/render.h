// Turning the framebuffer into pixels: palette lookup, whole-factor scaling and the software
// mouse pointer. Shared by the window, the PNG writer and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace display {

// A rectangle of screen pixels with inclusive corners.
struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};
Rect unite(const Rect& a, const Rect& b);
Rect intersect(const Rect& a, const Rect& b);

// Writes the pixels of rectangle r (screen coordinates, already clipped to the screen) of the
// framebuffer fb into dst, each screen pixel as a scale x scale block of 32-bit values taken
// from lut by palette index. dst is the scaled picture of the whole screen, pitch_px values
// per row.
void render_rect(const std::uint8_t* fb, const std::uint32_t lut[16], int scale, Rect r,
                 std::uint32_t* dst, std::size_t pitch_px);

// The pointer: an arrow with its hot spot at its top left corner.
inline constexpr int kPointerWidth = 11;
inline constexpr int kPointerHeight = 19;
Rect pointer_rect(int x, int y);  // the screen pixels the pointer at x, y covers
// Draws the pointer at x, y over dst (as render_rect lays it out), only inside clip.
void render_pointer(int x, int y, std::uint32_t outline, std::uint32_t fill, int scale, Rect clip,
                    std::uint32_t* dst, std::size_t pitch_px);

}  // namespace display
