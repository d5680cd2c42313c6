// A window: a rectangle of text cells with an optional border, a border title and prompt,
// scroll bars, and the pixels and cells it covers kept so hiding it puts the screen back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/screen.h"

namespace kit {

enum class Border : std::uint8_t {
  None,
  Single,
  Double,
  TitlePrompt,  // double frame with the title in the top edge and the prompt in the bottom edge
};

struct Window {
  // Where the window's outer top-left cell is and how many cells its inside holds.
  int row = 0, col = 0;
  int rows = 1, cols = 1;
  Border border = Border::None;
  bool vscroll = false;  // a scroll-bar column inside the frame on the right
  bool hscroll = false;  // a scroll-bar row inside the frame at the bottom
  std::string title;     // border message: title
  std::string prompt;    // border message: prompt (shown by title-and-prompt borders)
  std::uint8_t attr = 0x07;         // inside
  std::uint8_t border_attr = 0x07;  // frame, title, prompt and scroll bars
  // What the scroll bars show: first visible and total counts of rows and columns.
  int vpos = 0, vtotal = 0, vpage = 0;
  int hpos = 0, htotal = 0, hpage = 0;

  bool shown = false;
  SavedArea under;

  int frame() const { return border == Border::None ? 0 : 1; }
  int outer_rows() const { return rows + 2 * frame() + (hscroll ? 1 : 0); }
  int outer_cols() const { return cols + 2 * frame() + (vscroll ? 1 : 0); }
  int inner_row() const { return row + frame(); }
  int inner_col() const { return col + frame(); }
  // True when screen cell (col, row) lies inside the window's inner area / outer area.
  bool inside(int c, int r) const {
    return r >= inner_row() && r < inner_row() + rows && c >= inner_col() && c < inner_col() + cols;
  }
  bool covers(int c, int r) const {
    return r >= row && r < row + outer_rows() && c >= col && c < col + outer_cols();
  }
};

// Saves what the window will cover (once per showing), then paints frame and blank inside.
void win_show(Window& w);
// True while a shown window still covers the rectangle it saved (it was not moved or resized).
bool win_in_place(const Window& w);
// Puts back the pixels and cells the window covered; the window keeps its contents' owner.
void win_hide(Window& w);
// Repaints the frame, the border messages and the scroll bars.
void win_paint_frame(const Window& w);
void win_clear(const Window& w);
// Text at a row and column of the inside, clipped to the inside.
void win_put(const Window& w, int row, int col, std::string_view text, std::uint8_t attr);
void win_set_prompt(Window& w, std::string_view prompt);
void win_set_title(Window& w, std::string_view title);
// Centres the window on the screen (outer size), keeping it on the screen where it fits.
void win_centre(Window& w);

}  // namespace kit
