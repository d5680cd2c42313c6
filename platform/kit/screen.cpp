/*
 * Draws characters as pixels while keeping a record of each cell's character and colours, and
 * copies rectangles of both to and from the screen. Text and fills end in put_char, which asks
 * cell_target where the cell lives at that moment: on the screen, or in the save-under of a window
 * lying above the one being drawn. The save and restore functions work on the screen directly, so
 * window code must call them in stacking order.
 */
#include "platform/kit/screen.h"

#include <algorithm>

#include "platform/kit/font.h"
#include "platform/kit/state.h"

namespace kit {

// The lowest covering window above the drawn one is the right target, because its save-under holds
// what lay directly beneath it. With A, B and C stacked over a cell, drawing A writes into B's
// save-under; C's holds B's picture. The position must be on the screen, as nothing here checks
// it, and the pointers last only until the covering window is hidden.
CellTarget cell_target(int col, int row) {
  const KitState& st = state();
  if (st.drawing && !st.shown.empty() && st.shown.back() != st.drawing) {
    auto it = std::find(st.shown.begin(), st.shown.end(), st.drawing);
    if (it != st.shown.end())
      for (++it; it != st.shown.end(); ++it) {
        SavedArea& a = (*it)->under;
        if (a.valid() && col >= a.col && col < a.col + a.cols && row >= a.row && row < a.row + a.rows) {
          const int pitch = a.cols * kCharWidth;
          // In an area 10 columns wide the pitch is 80 pixels, so the cell one row down and two
          // columns right starts at 16 * 80 + 16 = 1296.
          return {a.pixels.data() + std::size_t((row - a.row) * kCharHeight) * std::size_t(pitch) +
                      std::size_t((col - a.col) * kCharWidth),
                  pitch, &a.cells[std::size_t((row - a.row) * a.cols + (col - a.col))], false};
        }
      }
  }
  return {display::framebuffer() + row * kCharHeight * display::kWidth + col * kCharWidth, display::kWidth,
          &display::cell(col, row), true};
}

std::uint8_t char_at(int col, int row) {
  if (col < 0 || row < 0 || col >= kColumns || row >= kRows) return ' ';
  return cell_target(col, row).cell->ch;
}

void put_char(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (col < 0 || row < 0 || col >= kColumns || row >= kRows) return;
  const CellTarget t = cell_target(col, row);
  t.cell->ch = ch;
  t.cell->attr = attr;
  // The background takes all four high bits: 0x9F is colour 15 on colour 9.
  const std::uint8_t fg = attr & 0x0F, bg = attr >> 4;
  std::uint8_t* line = t.pixels;
  const std::uint8_t* bits = kFont8x16[ch];
  for (int y = 0; y < kCharHeight; ++y, line += t.pitch) {
    const std::uint8_t b = bits[y];
    for (int x = 0; x < kCharWidth; ++x) line[x] = (b & (0x80 >> x)) ? fg : bg;
  }
  // A cell written to a save-under changes nothing visible yet; it appears when the covering
  // window gives it back.
  if (t.on_screen)
    display::mark_dirty(col * kCharWidth, row * kCharHeight, col * kCharWidth + kCharWidth - 1,
                        row * kCharHeight + kCharHeight - 1);
}

void put_text(int col, int row, std::string_view text, std::uint8_t attr) {
  put_text_clipped(col, row, text, attr, 0, kColumns);
}

void put_text_clipped(int col, int row, std::string_view text, std::uint8_t attr, int clip_left,
                      int clip_right) {
  clip_left = std::max(clip_left, 0);
  clip_right = std::min(clip_right, kColumns);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Characters left of the clip edge are skipped, not shifted: text at column -2 clipped at 0
    // starts with its third character.
    const int c = col + int(i);
    if (c >= clip_left && c < clip_right) put_char(c, row, std::uint8_t(text[i]), attr);
  }
}

void fill(int col, int row, int cols, int rows, std::uint8_t ch, std::uint8_t attr) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c) put_char(c, r, ch, attr);
}

// The last possible position puts the thumb in the last cell. With len 10, total 100 and page 20,
// the range is 80: pos 40 gives 40 * 9 / 80 = 4 and pos 80 gives 9. The product is 64 bits wide so
// that long texts cannot overflow it.
int scroll_thumb(int len, int pos, int total, int page) {
  if (len <= 0) return -1;
  const int range = total - std::max(page, 1);
  if (range <= 0) return 0;
  return std::clamp(int(std::int64_t(pos) * (len - 1) / range), 0, len - 1);
}

// The bar is as long as the view, so len is also the size of a page. With 10 cells, cells 1 to 4
// give -10 and cells 5 to 8 give 10.
int scroll_step(int at, int len) {
  if (at == 0) return -1;
  if (at == len - 1) return 1;
  return at < len / 2 ? -len : len;
}

// A rectangle from column -3, 10 wide, becomes column 0, 7 wide. One wholly off the screen comes
// back all zero, which valid() reports as false.
SavedArea clip_area(int col, int row, int cols, int rows) {
  SavedArea a;
  const int c0 = std::max(col, 0), r0 = std::max(row, 0);
  const int c1 = std::min(col + cols, kColumns), r1 = std::min(row + rows, kRows);
  if (c1 <= c0 || r1 <= r0) return a;
  a.col = c0, a.row = r0, a.cols = c1 - c0, a.rows = r1 - r0;
  return a;
}

// Takes what is visible now, so it must run before the new window paints anything.
SavedArea save_area(int col, int row, int cols, int rows) {
  SavedArea a = clip_area(col, row, cols, rows);
  if (!a.valid()) return a;
  const int r1 = a.row + a.rows, c1 = a.col + a.cols;
  const int pw = a.cols * kCharWidth, ph = a.rows * kCharHeight;
  a.pixels.resize(std::size_t(pw) * std::size_t(ph));
  const std::uint8_t* fb = display::framebuffer();
  for (int y = 0; y < ph; ++y)
    std::copy_n(fb + (a.row * kCharHeight + y) * display::kWidth + a.col * kCharWidth, pw,
                a.pixels.begin() + std::ptrdiff_t(y) * pw);
  a.cells.reserve(std::size_t(a.cols) * std::size_t(a.rows));
  for (int r = a.row; r < r1; ++r)
    for (int c = a.col; c < c1; ++c) a.cells.push_back(display::cell(c, r));
  return a;
}

// Overwrites the whole rectangle on the screen, so it suits only an area with no window above it.
void restore_area(const SavedArea& a) {
  if (!a.valid()) return;
  const int pw = a.cols * kCharWidth, ph = a.rows * kCharHeight;
  std::uint8_t* fb = display::framebuffer();
  for (int y = 0; y < ph; ++y)
    std::copy_n(a.pixels.begin() + std::ptrdiff_t(y) * pw, pw,
                fb + (a.row * kCharHeight + y) * display::kWidth + a.col * kCharWidth);
  std::size_t i = 0;
  for (int r = a.row; r < a.row + a.rows; ++r)
    for (int c = a.col; c < a.col + a.cols; ++c) display::cell(c, r) = a.cells[i++];
  display::mark_dirty(a.col * kCharWidth, a.row * kCharHeight, a.col * kCharWidth + pw - 1,
                      a.row * kCharHeight + ph - 1);
}

namespace {

// The first pixel and the cell record of cell (col, row) of an area that holds it.
template <class Area>
auto* area_pixels(Area& a, int col, int row) {
  // A const area yields read-only pixels, as Area is deduced with its constness. The caller must
  // make sure that the area holds the cell.
  return a.pixels.data() + std::size_t((row - a.row) * kCharHeight) * std::size_t(a.cols * kCharWidth) +
         std::size_t((col - a.col) * kCharWidth);
}
template <class Area>
auto& area_cell(Area& a, int col, int row) {
  return a.cells[std::size_t((row - a.row) * a.cols + (col - a.col))];
}

}  // namespace

void restore_cell(const SavedArea& from, int col, int row) {
  const std::uint8_t* src = area_pixels(from, col, row);
  std::uint8_t* dst = display::framebuffer() + row * kCharHeight * display::kWidth + col * kCharWidth;
  const std::size_t pw = std::size_t(from.cols) * kCharWidth;
  for (int y = 0; y < kCharHeight; ++y) std::copy_n(src + std::size_t(y) * pw, kCharWidth, dst + y * display::kWidth);
  display::cell(col, row) = area_cell(from, col, row);
}

void move_cell(const SavedArea& from, SavedArea& to, int col, int row) {
  const std::uint8_t* src = area_pixels(from, col, row);
  std::uint8_t* dst = area_pixels(to, col, row);
  // The two areas may differ in width, so each needs its own step from one pixel row to the next.
  const std::size_t pf = std::size_t(from.cols) * kCharWidth, pt = std::size_t(to.cols) * kCharWidth;
  for (int y = 0; y < kCharHeight; ++y) std::copy_n(src + std::size_t(y) * pf, kCharWidth, dst + std::size_t(y) * pt);
  area_cell(to, col, row) = area_cell(from, col, row);
}

void tone(int frequency_hz, int duration_ms) { display::tone(frequency_hz, duration_ms); }

}  // namespace kit
