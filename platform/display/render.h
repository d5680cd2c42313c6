// Turning the framebuffer into pixels: palette lookup, scaling to the window and the software
// mouse pointer. Shared by the window, the PNG writer and the benchmarks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/display.h"

namespace display {

// A rectangle of screen pixels with inclusive corners.
struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};
Rect unite(const Rect& a, const Rect& b);
Rect intersect(const Rect& a, const Rect& b);

// Where the picture stands in a window of any size: as large as the window allows with its 4:3
// proportions kept, centred, the rest of the window left black (letterboxed). Screen pixel
// (sx, sy) covers window columns col[sx] .. col[sx + 1] - 1 and rows row[sy] .. row[sy + 1] - 1,
// so every window pixel of the picture shows exactly one screen pixel.
struct Fit {
  int win_w = kWidth, win_h = kHeight;  // the window
  int x = 0, y = 0, w = kWidth, h = kHeight;  // the picture inside it
  std::array<int, kWidth + 1> col{};
  std::array<int, kHeight + 1> row{};
  int factor = 1;  // the whole factor when the picture is exactly that many times the screen, else 0
  std::vector<std::uint16_t> source_col;  // the screen column each picture column shows
  // The screen pixel a window pixel shows; a pixel of the black bars gives the nearest edge.
  int screen_x(int wx) const;
  int screen_y(int wy) const;
};
Fit fit_window(int win_w, int win_h);
// The fit of a window of exactly `scale` times the screen.
Fit fit_scale(int scale);

// Writes the pixels of rectangle r (screen coordinates, already clipped to the screen) of the
// framebuffer fb into dst as the fit lays them out, 32-bit values taken from lut by palette
// index. dst is the whole window, pitch_px values per row.
void render_rect(const std::uint8_t* fb, const std::uint32_t lut[16], const Fit& fit, Rect r,
                 std::uint32_t* dst, std::size_t pitch_px);

// The pointer: an arrow with its hot spot at its top left corner.
inline constexpr int kPointerWidth = 11;
inline constexpr int kPointerHeight = 19;
Rect pointer_rect(int x, int y);  // the screen pixels the pointer at x, y covers
// Draws the pointer at x, y over dst (as render_rect lays it out), only inside clip.
void render_pointer(int x, int y, std::uint32_t outline, std::uint32_t fill, const Fit& fit, Rect clip,
                    std::uint32_t* dst, std::size_t pitch_px);

}  // namespace display
