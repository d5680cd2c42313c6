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

Fit fit_window(int win_w, int win_h) {
  Fit f;
  f.win_w = std::max(win_w, 1), f.win_h = std::max(win_h, 1);
  // The side that limits the picture takes the window's whole length.
  if (std::int64_t(f.win_w) * kHeight <= std::int64_t(f.win_h) * kWidth) {
    f.w = f.win_w;
    f.h = std::max(1, int(std::int64_t(f.win_w) * kHeight / kWidth));
  } else {
    f.h = f.win_h;
    f.w = std::max(1, int(std::int64_t(f.win_h) * kWidth / kHeight));
  }
  f.x = (f.win_w - f.w) / 2, f.y = (f.win_h - f.h) / 2;
  // Window column c shows screen column floor((c - x) * kWidth / w): screen column s begins at
  // the first c with (c - x) * kWidth >= s * w.
  for (int s = 0; s <= kWidth; ++s) f.col[s] = f.x + int((std::int64_t(s) * f.w + kWidth - 1) / kWidth);
  for (int s = 0; s <= kHeight; ++s) f.row[s] = f.y + int((std::int64_t(s) * f.h + kHeight - 1) / kHeight);
  f.factor = f.w % kWidth == 0 && f.h == f.w / kWidth * kHeight ? f.w / kWidth : 0;
  f.source_col.resize(std::size_t(f.w));
  for (int s = 0; s < kWidth; ++s)
    for (int c = f.col[s]; c < f.col[s + 1]; ++c) f.source_col[std::size_t(c - f.x)] = std::uint16_t(s);
  return f;
}

Fit fit_scale(int scale) { return fit_window(kWidth * scale, kHeight * scale); }

int Fit::screen_x(int wx) const {
  return std::clamp(int(std::int64_t(std::max(wx - x, 0)) * kWidth / w), 0, kWidth - 1);
}
int Fit::screen_y(int wy) const {
  return std::clamp(int(std::int64_t(std::max(wy - y, 0)) * kHeight / h), 0, kHeight - 1);
}

void render_rect(const std::uint8_t* fb, const std::uint32_t lut[16], const Fit& fit, Rect r,
                 std::uint32_t* dst, std::size_t pitch_px) {
  if (r.empty()) return;
  // Locals: the stores into dst could otherwise alias the layout and the colours, which would
  // be read again for every pixel.
  std::uint32_t colours[16];
  std::copy_n(lut, 16, colours);
  const int c0 = fit.col[r.x0], c1 = fit.col[r.x1 + 1], factor = fit.factor;
  const std::uint16_t* from = fit.source_col.data() - fit.x;
  for (int y = r.y0; y <= r.y1; ++y) {
    const int d0 = fit.row[y], d1 = fit.row[y + 1];
    if (d0 >= d1) continue;  // a picture smaller than the screen leaves some rows out
    const std::uint8_t* src = fb + std::size_t(y) * kWidth;
    std::uint32_t* line = dst + std::size_t(d0) * pitch_px;
    if (factor == 1) {
      std::uint32_t* out = line + c0;
      for (int x = r.x0; x <= r.x1; ++x) *out++ = colours[src[x] & 15];
    } else if (factor == 2) {
      std::uint32_t* out = line + c0;
      for (int x = r.x0; x <= r.x1; ++x) {
        const std::uint32_t v = colours[src[x] & 15];
        out[0] = v, out[1] = v, out += 2;
      }
    } else {
      for (int c = c0; c < c1; ++c) line[c] = colours[src[from[c]] & 15];
    }
    // The other rows of the band are copies of the first.
    for (int d = d0 + 1; d < d1; ++d)
      std::memcpy(dst + std::size_t(d) * pitch_px + c0, line + c0, std::size_t(c1 - c0) * sizeof(std::uint32_t));
  }
}

Rect pointer_rect(int x, int y) {
  Rect r{x, y, x + kPointerWidth - 1, y + kPointerHeight - 1};
  return intersect(r, Rect{0, 0, kWidth - 1, kHeight - 1});
}

void render_pointer(int x, int y, std::uint32_t outline, std::uint32_t fill, const Fit& fit, Rect clip,
                    std::uint32_t* dst, std::size_t pitch_px) {
  const Rect area = intersect(pointer_rect(x, y), clip);
  for (int py = area.y0; py <= area.y1; ++py) {
    const char* line = kArrow[py - y];
    for (int px = area.x0; px <= area.x1; ++px) {
      const char c = line[px - x];
      if (c == ' ') continue;
      const std::uint32_t v = c == 'X' ? outline : fill;
      for (int d = fit.row[py]; d < fit.row[py + 1]; ++d)
        std::fill(dst + std::size_t(d) * pitch_px + fit.col[px], dst + std::size_t(d) * pitch_px + fit.col[px + 1], v);
    }
  }
}

}  // namespace display
