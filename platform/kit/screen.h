// Text cells on the graphics screen: every character the kit draws goes through here, so the
// framebuffer and the display's text-cell shadow always agree.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/display/display.h"

namespace kit {

inline constexpr int kColumns = display::kColumns;
inline constexpr int kRows = display::kRows;

// Line and scroll-bar characters of code page 437.
namespace glyph {
inline constexpr std::uint8_t H = 0xC4, V = 0xB3, TL = 0xDA, TR = 0xBF, BL = 0xC0, BR = 0xD9;
inline constexpr std::uint8_t DH = 0xCD, DV = 0xBA, DTL = 0xC9, DTR = 0xBB, DBL = 0xC8, DBR = 0xBC;
inline constexpr std::uint8_t Up = 0x1E, Down = 0x1F, Left = 0x11, Right = 0x10;
inline constexpr std::uint8_t Shade = 0xB0, Thumb = 0xDB, Bullet = 0x07;
}  // namespace glyph

// Scroll bars. The cell of the thumb among the `len` cells between the two arrows, for a view
// of `page` lines at `pos` in `total` (-1 when there are no such cells).
int scroll_thumb(int len, int pos, int total, int page);
// How far a click on cell `at` of a bar of `len` cells moves the view: a line from the arrow at
// either end, a whole view from the bar before or after its middle.
int scroll_step(int at, int len);

// One character with its colour attribute (background high nibble, foreground low nibble).
// Cells off the screen are ignored.
void put_char(int col, int row, std::uint8_t ch, std::uint8_t attr);
void put_text(int col, int row, std::string_view text, std::uint8_t attr);
// Text clipped to columns [clip_left, clip_right) of the screen.
void put_text_clipped(int col, int row, std::string_view text, std::uint8_t attr, int clip_left,
                      int clip_right);
void fill(int col, int row, int cols, int rows, std::uint8_t ch, std::uint8_t attr);

// Pixels and text cells of a screen rectangle, kept to be put back later (save-under).
struct SavedArea {
  int col = 0, row = 0, cols = 0, rows = 0;  // clipped to the screen
  std::vector<std::uint8_t> pixels;
  std::vector<display::Cell> cells;
  bool valid() const { return cols > 0 && rows > 0; }
};
SavedArea save_area(int col, int row, int cols, int rows);
// The rectangle save_area would keep, without its contents.
SavedArea clip_area(int col, int row, int cols, int rows);
void restore_area(const SavedArea& area);
// One cell of an area given to the screen (the caller marks it changed) or to another area
// that holds the same cell.
void restore_cell(const SavedArea& from, int col, int row);
void move_cell(const SavedArea& from, SavedArea& to, int col, int row);

// Where the kit draws a cell: the screen, or the save-under of the window that covers the cell
// above the window being drawn into (see WinDrawing, window.h). pixels is the cell's top-left
// pixel, pitch the pixels per row there.
struct CellTarget {
  std::uint8_t* pixels;
  int pitch;
  display::Cell* cell;
  bool on_screen;
};
CellTarget cell_target(int col, int row);  // (col, row) on the screen
// The character the cell holds, where the kit would draw it.
std::uint8_t char_at(int col, int row);

// The tone (frequency in Hz, duration in ms).
void tone(int frequency_hz, int duration_ms);

}  // namespace kit
