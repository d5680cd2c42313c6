/*
 * Keeps the shown windows as a stack, each holding the part of the screen it covered. win_show
 * saves that part, adds the window to the end of the shared list and paints it; win_hide hands the
 * part back and takes the window off the list. The painting functions hold a WinDrawing, so cells
 * hidden by later windows land in those windows' save-unders instead of on the screen. Painting
 * uses the window's current position, so after a move win_show has to come first.
 */
#include "platform/kit/window.h"

#include <algorithm>

#include "platform/kit/font.h"
#include "platform/kit/state.h"

namespace kit {

// The shown list holds plain pointers, so a window must leave it before its memory goes.
Window::~Window() {
  if (shown) win_hide(*this);
}

// A window that is not shown has no place in the stack, so the drawing target stays as it was. The
// destructor puts the previous one back, which lets these objects nest.
WinDrawing::WinDrawing(const Window& w) : previous_(state().drawing) {
  if (w.shown) state().drawing = &w;
}
WinDrawing::~WinDrawing() { state().drawing = previous_; }

bool win_on_top(const Window& w) { return w.shown && !state().shown.empty() && state().shown.back() == &w; }

// Compares the parts on the screen, not the raw positions: a window moved about wholly outside the
// screen still counts as in place.
bool win_in_place(const Window& w) {
  const SavedArea now = clip_area(w.col, w.row, w.outer_cols(), w.outer_rows());
  const SavedArea& a = w.under;
  return now.col == a.col && now.row == a.row && now.cols == a.cols && now.rows == a.rows;
}

void win_show(Window& w) {
  // A window moved or resized while shown gives back what it covered before it saves its new
  // place, so hiding it later still restores the screen exactly.
  if (w.shown && !win_in_place(w)) win_hide(w);
  // Saving comes before painting, and shown is set before painting because WinDrawing ignores a
  // window without it. A window already in place keeps its position in the stack and is only
  // repainted; a moved one was hidden above and returns on top.
  if (!w.shown) {
    w.under = save_area(w.col, w.row, w.outer_cols(), w.outer_rows());
    w.shown = true;
    state().shown.push_back(&w);
  }
  win_paint_frame(w);
  win_clear(w);
}

void win_hide(Window& w) {
  if (!w.shown) return;
  auto& stack = state().shown;
  const auto at = std::find(stack.begin(), stack.end(), &w);
  const SavedArea& a = w.under;
  // The topmost window, or one missing from the list, has nothing to work around and goes back in
  // one piece.
  if (at == stack.end() || at + 1 == stack.end()) {
    restore_area(a);
  } else {
    // Each cell goes to the lowest later window that covers it (which kept this window's
    // picture of it), or back to the screen when none does.
    for (int r = a.row; r < a.row + a.rows; ++r)
      for (int c = a.col; c < a.col + a.cols; ++c) {
        // If B covers part of A, B's save-under shows A there. Hiding A replaces that with what A
        // had covered, while the screen goes on showing B.
        SavedArea* above = nullptr;
        for (auto j = at + 1; j != stack.end() && !above; ++j) {
          SavedArea& u = (*j)->under;
          if (u.valid() && c >= u.col && c < u.col + u.cols && r >= u.row && r < u.row + u.rows) above = &u;
        }
        if (above) move_cell(a, *above, c, r);
        else restore_cell(a, c, r);
      }
    // restore_cell marks nothing, so the rectangle is marked once here.
    display::mark_dirty(a.col * kCharWidth, a.row * kCharHeight, (a.col + a.cols) * kCharWidth - 1,
                        (a.row + a.rows) * kCharHeight - 1);
  }
  // The loop above still reads the list through at and the contents through a, so both are dropped
  // only now.
  if (at != stack.end()) stack.erase(at);
  w.under = SavedArea{};
  w.shown = false;
}

void win_clear(const Window& w) {
  WinDrawing into(w);
  fill(w.inner_col(), w.inner_row(), w.cols, w.rows, ' ', w.attr);
}

void win_paint_frame(const Window& w) {
  WinDrawing into(w);
  const std::uint8_t a = w.border_attr;
  const int top = w.row, left = w.col;
  const int bottom = w.row + w.outer_rows() - 1, right = w.col + w.outer_cols() - 1;
  if (w.border != Border::None) {
    const bool dbl = w.border != Border::Single;
    const std::uint8_t h = dbl ? glyph::DH : glyph::H, v = dbl ? glyph::DV : glyph::V;
    put_char(left, top, dbl ? glyph::DTL : glyph::TL, a);
    put_char(right, top, dbl ? glyph::DTR : glyph::TR, a);
    put_char(left, bottom, dbl ? glyph::DBL : glyph::BL, a);
    put_char(right, bottom, dbl ? glyph::DBR : glyph::BR, a);
    for (int c = left + 1; c < right; ++c) put_char(c, top, h, a), put_char(c, bottom, h, a);
    for (int r = top + 1; r < bottom; ++r) put_char(left, r, v, a), put_char(right, r, v, a);
    const int span = right - left - 1;
    if (!w.title.empty() && span > 0) {
      // A title too long for the edge is cut, and an odd spare cell falls to its right: span 20
      // and 7 characters start 6 cells after the corner.
      std::string t = w.title.substr(0, std::size_t(span));
      put_text_clipped(left + 1 + (span - int(t.size())) / 2, top, t, a, left + 1, right);
    }
    // The prompt stands two cells in; one that would not fit there takes the whole edge, so it
    // is shown whole wherever the frame is wide enough for it.
    if (w.border == Border::TitlePrompt && !w.prompt.empty() && span > 0) {
      // With span 20, a prompt of up to 18 characters starts at left + 2; a longer one starts at
      // left + 1 and is cut to 20.
      const int at = int(w.prompt.size()) <= span - 2 ? left + 2 : left + 1;
      put_text_clipped(at, bottom, w.prompt.substr(0, std::size_t(right - at)), a, left + 1, right);
    }
  }
  if (w.vscroll) {
    const int c = w.inner_col() + w.cols, r0 = w.inner_row();
    put_char(c, r0, glyph::Up, a);
    for (int r = r0 + 1; r < r0 + w.rows - 1; ++r) put_char(c, r, glyph::Shade, a);
    if (w.rows > 1) put_char(c, r0 + w.rows - 1, glyph::Down, a);
    // Two cells go to the arrows. With 10 rows, a page of 10, 100 lines and position 45, the thumb
    // is at 45 * 7 / 90 = 3, on row r0 + 4. Bars of one or two rows get -1 and no thumb.
    const int t = scroll_thumb(w.rows - 2, w.vpos, w.vtotal, w.vpage);
    if (t >= 0 && w.vtotal > w.vpage) put_char(c, r0 + 1 + t, glyph::Thumb, a);
  }
  if (w.hscroll) {
    const int r = w.inner_row() + w.rows, c0 = w.inner_col();
    put_char(c0, r, glyph::Left, a);
    for (int c = c0 + 1; c < c0 + w.cols - 1; ++c) put_char(c, r, glyph::Shade, a);
    if (w.cols > 1) put_char(c0 + w.cols - 1, r, glyph::Right, a);
    const int t = scroll_thumb(w.cols - 2, w.hpos, w.htotal, w.hpage);
    if (t >= 0 && w.htotal > w.hpage) put_char(c0 + 1 + t, r, glyph::Thumb, a);
    if (w.vscroll) put_char(c0 + w.cols, r, ' ', a);
  }
}

void win_put(const Window& w, int row, int col, std::string_view text, std::uint8_t attr) {
  // put_text_clipped limits columns only, so without this test a bad row would write over the
  // frame or beyond it.
  if (row < 0 || row >= w.rows) return;
  WinDrawing into(w);
  put_text_clipped(w.inner_col() + col, w.inner_row() + row, text, attr, w.inner_col(),
                   w.inner_col() + w.cols);
}

// The whole frame is painted again so that border characters wipe out what a longer old prompt
// would leave behind.
void win_set_prompt(Window& w, std::string_view prompt) {
  w.prompt = std::string(prompt);
  if (w.shown) win_paint_frame(w);
}

void win_set_title(Window& w, std::string_view title) {
  w.title = std::string(title);
  if (w.shown) win_paint_frame(w);
}

// A window larger than the screen starts at 0, keeping its top-left corner visible. Only the
// position changes here; a shown window moves at the next win_show.
void win_centre(Window& w) {
  w.row = std::max(0, (kRows - w.outer_rows()) / 2);
  w.col = std::max(0, (kColumns - w.outer_cols()) / 2);
}

}  // namespace kit
