#include "platform/display/render.h"

#include <algorithm>
#include <cstring>

#include "platform/display/display.h"

namespace display {
namespace {

// 'X' outline, '.' fill, blank transparent.
constexpr const char* kArrow[kPointerHeight] = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ",
    "X....X     ", "X.....X    ", "X......X   ", "X.......X  ", "X........X ",
    "X.....XXXXX", "X..X..X    ", "X.X X..X   ", "XX  X..X   ", "X    X..X  ",
    "     X..X  ", "      X..X ", "      X..X ", "       XX  ",
};

}  // namespace

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void render_rect(const std::uint8_t* fb, const std::uint32_t lut[16], int scale, Rect r,
                 std::uint32_t* dst, std::size_t pitch_px) {
  if (r.empty()) return;
  const int w = r.x1 - r.x0 + 1;
  for (int y = r.y0; y <= r.y1; ++y) {
    const std::uint8_t* src = fb + std::size_t(y) * kWidth + r.x0;
    std::uint32_t* row = dst + std::size_t(y) * scale * pitch_px + std::size_t(r.x0) * scale;
    if (scale == 1) {
      for (int x = 0; x < w; ++x) row[x] = lut[src[x] & 15];
      continue;
    }
    if (scale == 2) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = lut[src[x] & 15];
        row[2 * x] = v;
        row[2 * x + 1] = v;
      }
    } else {
      for (int x = 0; x < w; ++x) std::fill_n(row + std::size_t(x) * scale, scale, lut[src[x] & 15]);
    }
    // The other rows of the block are copies of the first.
    for (int k = 1; k < scale; ++k)
      std::memcpy(row + k * pitch_px, row, std::size_t(w) * scale * sizeof(std::uint32_t));
  }
}

Rect pointer_rect(int x, int y) {
  Rect r{x, y, x + kPointerWidth - 1, y + kPointerHeight - 1};
  return intersect(r, Rect{0, 0, kWidth - 1, kHeight - 1});
}

void render_pointer(int x, int y, std::uint32_t outline, std::uint32_t fill, int scale, Rect clip,
                    std::uint32_t* dst, std::size_t pitch_px) {
  const Rect area = intersect(pointer_rect(x, y), clip);
  for (int py = area.y0; py <= area.y1; ++py) {
    const char* line = kArrow[py - y];
    for (int px = area.x0; px <= area.x1; ++px) {
      const char c = line[px - x];
      if (c == ' ') continue;
      const std::uint32_t v = c == 'X' ? outline : fill;
      for (int k = 0; k < scale; ++k)
        std::fill_n(dst + (std::size_t(py) * scale + k) * pitch_px + std::size_t(px) * scale, scale, v);
    }
  }
}

}  // namespace display
