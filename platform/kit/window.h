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

// Shown windows stack in the order they were shown; any of them may be hidden at any time, the
// others staying on the screen as they are. What a window covers is kept (save-under) and given
// back to the screen, or to the windows shown after it where they cover it, so no pixel of one
// window is left behind by another. The kit's drawing into a window that others cover goes into
// what those keep of it (win_drawing), so it is right when they go.
struct Window {
  Window() = default;
  ~Window();
  Window(const Window&) = delete;  // the stack of shown windows knows each by its address
  Window& operator=(const Window&) = delete;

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

// Saves what the window will cover (once per showing) and puts it on top of the shown windows,
// then paints frame and blank inside.
void win_show(Window& w);
// True while a shown window still covers the rectangle it saved (it was not moved or resized).
bool win_in_place(const Window& w);
// True when the window is shown and no window was shown after it.
bool win_on_top(const Window& w);
// Takes the window off the screen, whatever its place among the shown windows: what it covered
// comes back where no later window lies over it, and goes into the later windows' save-under
// where one does.
void win_hide(Window& w);

// While one lives, the kit's text drawing is drawing into that shown window: cells that later
// windows cover are written into their save-under instead of over them. A window that is not
// shown leaves the drawing where it was going.
class WinDrawing {
 public:
  explicit WinDrawing(const Window& w);
  ~WinDrawing();
  WinDrawing(const WinDrawing&) = delete;
  WinDrawing& operator=(const WinDrawing&) = delete;

 private:
  const Window* previous_;
};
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
