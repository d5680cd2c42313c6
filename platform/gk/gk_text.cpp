// Bitmap text in the 8 x 8 code-page-437 font.
//
// The text position is the left end of the baseline: a glyph cell of 8 x 8 pixels (times the
// magnifications) occupies the rows from y - 8 * ymag + 1 down to y, so text written at
// (x + 1, y - 1) fits inside a box drawn from (x, y) to (x + 24, y - 10).
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "platform/gk/gk_font.h"
#include "platform/gk/gk_internal.h"

namespace gk {

namespace {
constexpr int kSlotTextStyle = 51, kSlotTextColors = 52, kSlotDrawText = 53, kSlotExtent = 178;
constexpr std::size_t kMaxText = 1024;  // longer texts are cut: no label is that long
}  // namespace

std::int16_t text_pos(std::int16_t x, std::int16_t y) {
  state().text_x = x;
  state().text_y = y;
  return kOk;
}

// Four values: horizontal and vertical magnification (1 to 8), direction (0, left to right, the
// only one), background (1 the text cells are painted in the background colour, 0 transparent).
std::int16_t text_style(std::int16_t xmag, std::int16_t ymag, std::int16_t direction, std::int16_t opaque) {
  if (xmag < 1 || xmag > 8 || ymag < 1 || ymag > 8 || direction != 0 || (opaque != 0 && opaque != 1))
    return fail(kSlotTextStyle, kErrArgument);
  auto& s = state();
  s.text_xmag = xmag;
  s.text_ymag = ymag;
  s.text_opaque = opaque == 1;
  return kOk;
}

std::int16_t text_colors(std::int16_t foreground, std::int16_t background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 15)
    return fail(kSlotTextColors, kErrArgument);
  state().text_fg = static_cast<std::uint8_t>(foreground);
  state().text_bg = static_cast<std::uint8_t>(background);
  return kOk;
}

// Writes the text at the text position, clipped to the viewport. The position does not move:
// the desk places every text it writes.
std::int16_t draw_text(const char* text) {
  if (!text) return fail(kSlotDrawText, kErrArgument);
  auto& s = state();
  const ClipRect& c = s.viewport;
  const std::size_t len = strnlen(text, kMaxText);
  const int cw = 8 * s.text_xmag, ch = 8 * s.text_ymag;
  const int top = s.text_y - ch + 1;
  std::uint8_t* fb = display::framebuffer();
  for (std::size_t k = 0; k < len; ++k) {
    const long left = s.text_x + static_cast<long>(k) * cw;
    if (left > c.x2) break;
    if (left + cw - 1 < c.x1) continue;
    const std::uint8_t* glyph = kFont8x8[static_cast<unsigned char>(text[k])];
    if (s.text_xmag == 1 && s.text_ymag == 1) {  // the labels' case, without the divisions
      const int cx0 = static_cast<int>(std::max<long>(0, c.x1 - left));
      const int cx1 = static_cast<int>(std::min<long>(7, c.x2 - left));
      for (int py = std::max(0, c.y1 - top); py < 8 && top + py <= c.y2; ++py) {
        // `row` points at the first visible column, so it never points outside the framebuffer
        std::uint8_t* row = fb + (top + py) * display::kWidth + left + cx0;
        if (s.text_opaque)
          for (int px = cx0; px <= cx1; ++px) row[px - cx0] = s.text_bg;
        // only the set bits of the visible columns: bit 7 - px is column px
        unsigned bits = glyph[py] & ((0xFFu >> cx0) & (0xFFu << (7 - cx1)));
        while (bits) {
          const int px = 7 - __builtin_ctz(bits);
          row[px - cx0] = s.text_fg;
          bits &= bits - 1;
        }
      }
      continue;
    }
    for (int py = 0; py < ch; ++py) {
      int y = top + py;
      if (y < c.y1 || y > c.y2) continue;
      std::uint8_t bits = glyph[py / s.text_ymag];
      for (int px = 0; px < cw; ++px) {
        long x = left + px;
        if (x < c.x1 || x > c.x2) continue;
        bool on = bits & (0x80 >> (px / s.text_xmag));
        if (on) fb[y * display::kWidth + x] = s.text_fg;
        else if (s.text_opaque) fb[y * display::kWidth + x] = s.text_bg;
      }
    }
  }
  if (len > 0)
    display::mark_dirty(s.text_x, top, static_cast<int>(s.text_x + static_cast<long>(len) * cw - 1), s.text_y);
  return kOk;
}

// Text output is complete when draw_text returns; ending it has nothing left to flush.
std::int16_t end_text() { return kOk; }

std::int16_t text_extent(const char* text, std::int16_t& width, std::int16_t& height) {
  if (!text) return fail(kSlotExtent, kErrArgument);
  auto& s = state();
  long w = static_cast<long>(strnlen(text, kMaxText)) * 8 * s.text_xmag;
  width = static_cast<std::int16_t>(std::min<long>(w, 32767));
  height = static_cast<std::int16_t>(8 * s.text_ymag);
  return kOk;
}

}  // namespace gk
