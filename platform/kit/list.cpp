/*
 * Implements three controls that a form field can hold: an editable grid, a scrolling text list
 * and a scrolling view of another form. The form paints them at a screen position and hands them
 * keys and clicks relative to that position; handlers change the scroll or cursor state, then ask
 * the form to paint the field again. A key handler returns false for a key it leaves to the form.
 * In the grid, moving to another cell by key or by clicking it goes through move_to, which has the
 * old cell checked before the new one becomes current.
 */
#include "platform/kit/list.h"

#include <algorithm>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/menu.h"

namespace kit {

// The width grows to the end of the rightmost column, so paint can lay each column into one line
// buffer: a column at 10 that is 6 wide turns a requested 14 into 16. Rows and width are at least
// 1.
ListWin::ListWin(std::vector<ListColumn> c, int rows, int row_width)
    : columns(std::move(c)), view_rows(std::max(rows, 1)), width(std::max(row_width, 1)) {
  for (const auto& col : columns) width = std::max(width, col.col + col.width);
}

ListRow ListWin::blank_row() const {
  ListRow r;
  for (const auto& c : columns) r.cells.emplace_back(std::size_t(c.width), ' ');
  return r;
}

// Fits the row to the columns, cutting or padding cells, so callers may pass a shorter one. A row
// put at or above the current one pushes cur down with its row: with cur 2, inserting at 2 makes
// it 3. The first row of an empty list leaves cur alone.
void ListWin::insert_row(int at, ListRow row) {
  at = std::clamp(at, 0, row_count());
  row.cells.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) row.cells[i].resize(std::size_t(columns[i].width), ' ');
  data.insert(data.begin() + at, std::move(row));
  if (at <= cur && row_count() > 1) ++cur;
  keep_current_shown();
}

// Scrolls just far enough to show the current row: with 4 lines in view and top 0, row 6 gives top
// 3. The last clamp pulls top back when rows have gone, so no blank lines follow the data while
// rows are hidden above.
void ListWin::keep_current_shown() {
  if (cur < top) top = cur;
  if (cur >= top + view_rows) top = cur - view_rows + 1;
  top = std::clamp(top, 0, std::max(0, row_count() - view_rows));
}

// Deleting above the current row moves cur up with its row. Deleting the current row leaves cur on
// the one that followed, or on the new last row if none did; an emptied list has cur 0.
void ListWin::delete_row(int at) {
  if (at < 0 || at >= row_count()) return;
  data.erase(data.begin() + at);
  if (cur > at || cur >= row_count()) cur = std::max(0, cur - 1);
  keep_current_shown();
}

// Moves without checking the old cell, skipping protected rows or calling hooks; move_to adds
// those. A negative col keeps the column. Reaching a different cell sets fresh_, so that the first
// typed character replaces the text, and clears edited_.
bool ListWin::set_current(int row, int col) {
  if (row < 0 || row >= row_count()) return false;
  if (row != cur || (col >= 0 && col != cur_col)) fresh_ = true, edited_ = false;
  cur = row;
  if (col >= 0 && col < int(columns.size())) cur_col = col;
  if (cur < top) top = cur;
  if (cur >= top + view_rows) top = cur - view_rows + 1;
  cursor = 0;
  return true;
}

// The program can change the rows and positions directly, so paint, key and click call this before
// indexing with them. Just the current row is repaired, since the other rows are read with bounds
// checks when painted.
void ListWin::normalise() {
  const int n = row_count();
  cur = std::clamp(cur, 0, std::max(0, n - 1));
  top = std::clamp(top, 0, std::max(0, n - view_rows));
  cur_col = std::clamp(cur_col, 0, std::max(0, int(columns.size()) - 1));
  if (n == 0 || columns.empty()) return;
  // A row the program put into `data` itself may lack cells or have them too short.
  ListRow& r = data[std::size_t(cur)];
  // Cells are added or lengthened here but never cut, so anything extra the program stored is
  // kept.
  if (r.cells.size() < columns.size()) r.cells.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (int(r.cells[i].size()) < columns[i].width) r.cells[i].resize(std::size_t(columns[i].width), ' ');
  cursor = std::clamp(cursor, 0, std::max(0, columns[std::size_t(cur_col)].width - 1));
}

// Draws each visible row in one colour, then overlays the current cell and its cursor if the
// column is editable, then adds the scroll bar. The screen position is remembered because
// open_choices needs it later to place its menu.
void ListWin::paint(Form& f, int, int sc, int sr, bool current) {
  normalise();
  screen_col_ = sc, screen_row_ = sr;
  const int clip_l = f.win.inner_col(), clip_r = f.win.inner_col() + f.win.cols;
  const int row_lo = f.win.inner_row(), row_hi = f.win.inner_row() + f.win.rows;
  for (int r = 0; r < view_rows; ++r) {
    const int y = sr + r;
    if (y < row_lo || y >= row_hi) continue;
    const int i = top + r;
    const bool has = i < row_count();
    const bool is_cur = has && i == cur && current;
    std::uint8_t a = attr;
    // A mark wins over the current-row colour, with a separate shade so that a marked current row
    // can still be told apart.
    if (has && data[std::size_t(i)].marked) a = is_cur ? mark_attr_current : mark_attr;
    else if (is_cur) a = attr_current;
    std::string line(std::size_t(width), ' ');
    if (has)
      for (std::size_t c = 0; c < columns.size() && c < data[std::size_t(i)].cells.size(); ++c) {
        const std::string& t = data[std::size_t(i)].cells[c];
        for (int k = 0; k < columns[c].width && columns[c].col + k < width; ++k)
          line[std::size_t(columns[c].col + k)] = k < int(t.size()) ? t[std::size_t(k)] : ' ';
      }
    put_text_clipped(sc, y, line, a, clip_l, clip_r);
    if (is_cur && cur_col < int(columns.size()) && columns[std::size_t(cur_col)].editable) {
      const ListColumn& c = columns[std::size_t(cur_col)];
      put_text_clipped(sc + c.col, y, data[std::size_t(i)].cells[std::size_t(cur_col)], attr_cell, clip_l, clip_r);
      const int x = sc + c.col + std::clamp(cursor, 0, c.width - 1);
      // The cursor is the character just painted with the two halves of its colour swapped, for
      // example 0xF1 for 0x1F. This put_char has no clip limits, hence the test.
      if (x >= clip_l && x < clip_r)
        put_char(x, y, char_at(x, y), std::uint8_t((attr_cell << 4) | (attr_cell >> 4)));
    }
    // The bar takes the column just right of the row, outside width; click recognises it by col ==
    // width.
    if (scroll_column) {
      std::uint8_t ch = glyph::Shade;
      if (r == 0) ch = glyph::Up;
      else if (r == view_rows - 1) ch = glyph::Down;
      else if (row_count() > view_rows) {
        const int span = view_rows - 2;
        const int range = row_count() - view_rows;
        if (span > 0 && r - 1 == std::clamp(top * (span - 1) / std::max(range, 1), 0, span - 1)) ch = glyph::Thumb;
      }
      const int x = sc + width;
      if (x >= clip_l && x < clip_r) put_char(x, y, ch, bar_attr);
    }
  }
}

void ListWin::repaint(Form& f, int n) { form_paint_field(f, n); }

namespace {

std::string trimmed(const std::string& t) {
  const std::size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The text of a value in a cell of `width`, cut or blank-padded.
std::string fitted(std::string t, int width) {
  t.resize(std::size_t(std::max(width, 0)), ' ');
  return t;
}

}  // namespace

// Checks and tidies the cell the cursor is about to leave; false means it must stay. The text is
// rewritten only after an edit, but cell_check runs on every call. edited_ is cleared before that
// check, so a cell refused there is not formatted again unless it is typed into.
bool ListWin::leave_cell(Form&) {
  if (cur < row_count() && cur_col < int(columns.size()) && edited_) {
    const ListColumn& c = columns[std::size_t(cur_col)];
    std::string& t = cell(cur, cur_col);
    if (c.kind == CellKind::Number) {
      // A typed number is read back as its column holds it; one it cannot hold keeps the cursor.
      std::int64_t v = 0;
      const std::string s = trimmed(t);
      // A refused number leaves both the text and edited_ as they are, so the next attempt to
      // leave tests it again.
      if (!parse_fixed(s, c.decimals, v) || v < c.lo || v > c.hi) {
        tone(1500, 1);
        return false;
      }
      std::string shown = s.empty() ? std::string() : fixed_text(v, c.decimals);
      // Without this limit the padding length below could go negative and turn into a huge size.
      // Shorter numbers are right-aligned: five characters in six cells get one blank in front.
      if (int(shown.size()) > c.width) shown = std::string(std::size_t(c.width), '*');
      t = std::string(std::size_t(c.width - int(shown.size())), ' ') + shown;
    } else if (!c.format.empty()) {
      // Borrows the form fields' formatting through a temporary field whose third data string is
      // the format.
      Field fl;
      fl.tmpl = std::string(t.size(), kEditable);
      fl.text = t;
      fl.data = {"", "", c.format};
      apply_format(fl);
      t = fl.value();
    }
    edited_ = false;
  }
  if (cell_check && cur < row_count() && cell_check(*this, cur, cur_col) != 0) {
    tone(1500, 1);
    return false;
  }
  return true;
}

// Protected rows are stepped over in the direction of travel: going down from row 1 with row 2
// protected lands on row 3. If that runs off the list, nothing changes and the result is false.
// Asking for the current cell succeeds without calling hooks.
bool ListWin::move_to(Form& f, int n, int row, int col) {
  row = std::clamp(row, 0, std::max(0, row_count() - 1));
  const int dir = row >= cur ? 1 : -1;
  while (row >= 0 && row < row_count() && data[std::size_t(row)].protect) row += dir;
  if (row < 0 || row >= row_count()) return false;
  if (row == cur && col == cur_col) return true;
  // This must come before set_current, which clears edited_ and would let an unchecked edit
  // through.
  if (!leave_cell(f)) return false;
  const bool row_changed = row != cur;
  set_current(row, col);
  // The hooks run once the new position is set, the row hook first, and before the repaint, so
  // changes they make to the rows are shown.
  if (row_changed && on_row) on_row(*this, cur);
  if (on_cell) on_cell(*this, cur, cur_col);
  repaint(f, n);
  return true;
}

namespace {

int next_editable_column(const std::vector<ListColumn>& cols, int from, int dir) {
  for (int i = from + dir; i >= 0 && i < int(cols.size()); i += dir)
    if (cols[std::size_t(i)].editable) return i;
  return -1;
}

}  // namespace

// The program's hook sees a key first, even in an empty list, where it may insert a row. Up on the
// first row and Down on the last return false, leaving them to the form, while the paging keys are
// kept at both ends.
bool ListWin::key(Form& f, int n, std::uint16_t k) {
  normalise();
  if (on_key && on_key(f, *this, k)) return true;
  normalise();  // the hook may have changed the rows
  if (data.empty()) return false;
  switch (k) {
    case key::Up:
      return cur > 0 ? (move_to(f, n, cur - 1, cur_col), true) : false;
    case key::Down:
      return cur + 1 < row_count() ? (move_to(f, n, cur + 1, cur_col), true) : false;
    case key::PgUp:
      if (cur == 0) return true;
      // Scrolling top by a page along with cur keeps the cursor on the same line of the view: with
      // 4 lines, top 4 and cur 5 become 0 and 1. The extra repaint is needed because move_to does
      // not paint when it refuses or has nowhere to go.
      top = std::max(0, top - view_rows);
      move_to(f, n, std::max(0, cur - view_rows), cur_col);
      repaint(f, n);
      return true;
    case key::PgDn:
      if (cur + 1 >= row_count()) return true;
      top = std::min(std::max(0, row_count() - view_rows), top + view_rows);
      move_to(f, n, std::min(row_count() - 1, cur + view_rows), cur_col);
      repaint(f, n);
      return true;
    case key::CtrlHome:
    case key::CtrlPgUp:
      move_to(f, n, 0, cur_col);
      return true;
    case key::CtrlEnd:
    case key::CtrlPgDn:
      move_to(f, n, row_count() - 1, cur_col);
      return true;
    default:
      break;
  }
  const bool edit = cur_col < int(columns.size()) && columns[std::size_t(cur_col)].editable;
  if (k == key::Left || k == key::Right) {
    // Inside typed cells the arrows move the cursor; choice cells are left at once.
    const CellKind kind = cur_col < int(columns.size()) ? columns[std::size_t(cur_col)].kind : CellKind::Text;
    if (edit && (kind == CellKind::Text || kind == CellKind::Number)) {
      const int w = columns[std::size_t(cur_col)].width;
      // Moving the cursor clears fresh_, so the next character changes one position instead of
      // replacing the whole cell.
      if (k == key::Left && cursor > 0) return --cursor, fresh_ = false, repaint(f, n), true;
      if (k == key::Right && cursor < w - 1) return ++cursor, fresh_ = false, repaint(f, n), true;
    }
    const int c = next_editable_column(columns, cur_col, k == key::Left ? -1 : 1);
    // With no editable column left on that side, the form gets the arrow key.
    if (c < 0) return false;
    move_to(f, n, cur, c);
    if (k == key::Left) cursor = columns[std::size_t(c)].width - 1;
    repaint(f, n);
    return true;
  }
  if (!edit) return false;
  // Choice cells and characters a number cannot contain are dealt with there; false lets the key
  // go on to the typing code below.
  if (kind_key(f, n, k)) return true;
  const ListColumn& col = columns[std::size_t(cur_col)];
  std::string& t = cell(cur, cur_col);
  const int w = col.width;
  std::uint8_t ch = key::char_of(k);
  if (col.format.find('U') != std::string::npos && ch >= 'a' && ch <= 'z') ch = std::uint8_t(ch - 'a' + 'A');
  const bool typed = ch >= 0x20 && ch != 0x7F && k != key::Enter && k != key::Esc && k != key::Tab;
  if (typed || k == key::Backspace || k == key::Del) {
    // The first character typed into a cell, before the cursor moved, replaces what it held.
    if (typed && fresh_) t.assign(std::size_t(w), ' '), cursor = 0;
    // Backspace and Del also end the fresh state, so they change the existing text and a character
    // typed after them does not wipe it. edited_ makes leave_cell check the result.
    fresh_ = false;
    edited_ = true;
  }
  // Backspace blanks a position without closing the gap.
  if (k == key::Backspace) {
    if (cursor > 0) --cursor;
    t[std::size_t(cursor)] = ' ';
  } else if (k == key::Del) {
    // Del pulls the rest left and pads the end, keeping the cell's length: "1234" with the cursor
    // at 1 becomes "134 ".
    t.erase(std::size_t(cursor), 1);
    t.push_back(' ');
  } else if (ch >= 0x20 && ch != 0x7F && k != key::Enter && k != key::Esc && k != key::Tab) {
    // Typing overwrites and the cursor stops at the last position, so "abcd" in a cell of 3 leaves
    // "abd".
    t[std::size_t(std::clamp(cursor, 0, w - 1))] = char(ch);
    if (cursor < w - 1) ++cursor;
  } else {
    return false;
  }
  repaint(f, n);
  return true;
}

bool ListWin::click(Form& f, int n, int row, int col, bool double_click) {
  normalise();
  if (scroll_column && col == width) {
    top = std::clamp(top + scroll_step(row, view_rows), 0, std::max(0, row_count() - view_rows));
    // Brings the current row into the scrolled view: if top goes from 0 to 3, row 1 gives way to
    // row 3. The inner max keeps the upper limit from falling below top in an empty list, as clamp
    // requires.
    cur = std::clamp(cur, top, std::max(top, std::min(top + view_rows - 1, row_count() - 1)));
    repaint(f, n);
    return true;
  }
  const int i = top + row;
  // The hit is recorded before move_to so that hooks can read it; -1 stands for a click below the
  // last row or between columns.
  hit_row = i < row_count() ? i : -1;
  hit_col = -1;
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (col >= columns[c].col && col < columns[c].col + columns[c].width) hit_col = int(c);
  hit_double = double_click;
  if (hit_row < 0) return true;
  const bool moved = move_to(f, n, hit_row, hit_col >= 0 ? hit_col : cur_col);
  if (hit_col >= 0) cursor = std::clamp(col - columns[std::size_t(hit_col)].col, 0, columns[std::size_t(hit_col)].width - 1);
  repaint(f, n);
  // A click on a choice cell offers its values, as a key does.
  if (moved && hit_col >= 0 && hit_col == cur_col && columns[std::size_t(hit_col)].editable) {
    const CellKind kind = columns[std::size_t(hit_col)].kind;
    // A refused move opens no choices. For a Cycle cell the click acts as Space, which steps to
    // the next value.
    if (kind == CellKind::Pick) open_choices(f, n);
    else if (kind == CellKind::Cycle) kind_key(f, n, key::Space);
  }
  // The program sees a double click as Enter, after the cursor has moved to the clicked row.
  if (double_click && on_key) on_key(f, *this, key::Enter);
  return true;
}

// Handles keys by the kind of the current column. True means the key is used up, even if it was
// only answered with a tone; false passes it back to key.
bool ListWin::kind_key(Form& f, int n, std::uint16_t k) {
  const ListColumn& c = columns[std::size_t(cur_col)];
  const std::uint8_t ch = key::char_of(k);
  const bool printable = ch >= 0x20 && ch != 0x7F && k != key::Enter && k != key::Esc && k != key::Tab;
  switch (c.kind) {
    case CellKind::Text:
      return false;
    case CellKind::Pick:
      if (!printable && k != key::Backspace && k != key::Del) return false;
      open_choices(f, n);
      return true;
    case CellKind::Cycle: {
      if (!printable && k != key::Backspace) return false;
      // Only Space and Backspace step through the values; other characters sound a tone and go no
      // further.
      if (k != key::Space && k != key::Backspace) {
        tone(1500, 1);
        return true;
      }
      std::vector<std::string> items;
      std::string item;
      for (int i = 0; list_item(c.choices, i, item); ++i) items.push_back(item);
      if (items.empty()) return true;
      const std::string now = trimmed(cell(cur, cur_col));
      int at = -1;
      for (int i = 0; i < int(items.size()); ++i)
        if (trimmed(items[std::size_t(i)]) == now) at = i;
      const int count = int(items.size());
      // Steps with wrap-around. Adding count - 1 goes back without a negative remainder: with 3
      // items, Backspace on item 0 gives 2 % 3 = 2. A value not in the list starts at the first
      // item.
      at = at < 0 ? 0 : (at + (k == key::Space ? 1 : count - 1)) % count;
      cell(cur, cur_col) = fitted(items[std::size_t(at)], c.width);
      edited_ = true, fresh_ = false;
      repaint(f, n);
      return true;
    }
    case CellKind::Number:
      // Filters single characters only, with a point allowed just where the column has decimals.
      // Whether the whole text is a number in range is settled in leave_cell.
      if (printable && !(ch >= '0' && ch <= '9') && ch != '-' && ch != ' ' && !(ch == '.' && c.decimals > 0)) {
        tone(1500, 1);
        return true;
      }
      return false;
  }
  return false;
}

// Lets the user pick a value from a menu. popup_menu counts items from 1, so a result outside 1 to
// the item count leaves the cell unchanged; an empty list of choices opens nothing.
void ListWin::open_choices(Form& f, int n) {
  const ListColumn& c = columns[std::size_t(cur_col)];
  std::vector<std::string> items;
  std::string item;
  for (int i = 0; list_item(c.choices, i, item); ++i) items.push_back(item);
  if (items.empty()) return;
  const std::string now = trimmed(cell(cur, cur_col));
  int current = 0;
  for (int i = 0; i < int(items.size()); ++i)
    if (!now.empty() && trimmed(items[std::size_t(i)]) == now) current = i;
  PopupStyle style;
  style.c_text = attr, style.c_current = attr_current;
  style.c_hot = attr, style.c_hot_current = attr_current;
  style.border_attr = attr;
  // Beside the cell, as the pick fields of a form open theirs.
  const int col = screen_col_ + c.col + c.width;
  // Centres the menu on the cell's line: on screen row 10 with 4 items it starts at 10 - 2 - 1 =
  // 7, and never above row 0.
  const int row = std::max(0, screen_row_ + (cur - top) - int(items.size()) / 2 - 1);
  const int r = popup_menu(items, col, row, current, "", style);
  if (r >= 1 && r <= int(items.size())) {
    cell(cur, cur_col) = fitted(items[std::size_t(r - 1)], c.width);
    edited_ = true, fresh_ = false;
  }
  repaint(f, n);
  // Runs after the value is stored and shown, and also when the user picks the value the cell
  // already had.
  if (r >= 1 && on_choice) on_choice(f, *this, cur, cur_col);
}

// ---- TextList ----

int TextList::widest() const {
  int w = 0;
  for (const auto& l : lines) w = std::max(w, int(l.size()));
  return w;
}

// Works out the wanted position freely and limits it once at the end. A scroll key counts as used
// even when the text is already at its limit, so it does not reach the form.
bool TextList::scroll_key(std::uint16_t k) {
  const int max_top = std::max(0, int(lines.size()) - view_rows);
  const int max_left = std::max(0, widest() - view_cols);
  int t = top, l = left;
  switch (k) {
    case key::Up: --t; break;
    case key::Down: ++t; break;
    case key::PgUp: t -= view_rows; break;
    case key::PgDn: t += view_rows; break;
    case key::Left: --l; break;
    case key::Right: ++l; break;
    case key::Home: l = 0; break;
    case key::End: l = max_left; break;
    case key::CtrlHome: t = 0, l = 0; break;
    case key::CtrlEnd: t = max_top; break;
    default: return false;
  }
  top = std::clamp(t, 0, max_top);
  left = std::clamp(l, 0, max_left);
  return true;
}

void TextList::paint(Form& f, int, int sc, int sr, bool) {
  const int clip_l = f.win.inner_col(), clip_r = f.win.inner_col() + f.win.cols;
  for (int r = 0; r < view_rows; ++r) {
    const int y = sr + r;
    if (y < f.win.inner_row() || y >= f.win.inner_row() + f.win.rows) continue;
    const std::size_t i = std::size_t(top + r);
    std::string line(std::size_t(view_cols), ' ');
    // A line that ends left of the view stays blank; substr would throw if asked to start beyond
    // the end.
    if (i < lines.size() && std::size_t(left) < lines[i].size()) {
      const std::string part = lines[i].substr(std::size_t(left), std::size_t(view_cols));
      std::copy(part.begin(), part.end(), line.begin());
    }
    put_text_clipped(sc, y, line, attr, clip_l, clip_r);
  }
}

bool TextList::key(Form& f, int n, std::uint16_t k) {
  if (!scroll_key(k)) return false;
  form_paint_field(f, n);
  return true;
}

// ---- FormView ----

FormView::FormView(std::unique_ptr<Form> form, int rows, int cols)
    : content(std::move(form)), view_rows(std::max(rows, 1)), view_cols(std::max(cols, 1)) {}

// The content can be sized by its stated rows, its text lines or its fields, so the largest
// counts; without content it is 0.
int FormView::content_rows() const {
  return content ? std::max({content->rows, int(content->lines.size()), content->field_rows}) : 0;
}

int FormView::content_cols() const {
  if (!content) return 0;
  int w = std::max(content->cols, 0);
  for (const auto& l : content->lines) w = std::max(w, int(l.size()));
  return w;
}

// Returns true only if the position really changed, which decides both repainting and whether a
// key is used.
bool FormView::scroll_to(int t, int l) {
  t = std::clamp(t, 0, std::max(0, content_rows() - view_rows));
  l = std::clamp(l, 0, std::max(0, content_cols() - view_cols));
  if (t == top && l == left) return false;
  top = t, left = l;
  return true;
}

// Unlike TextList, a key that cannot scroll any further returns false, so the form may use it.
bool FormView::scroll_key(std::uint16_t k) {
  switch (k) {
    case key::Up: return scroll_to(top - 1, left);
    case key::Down: return scroll_to(top + 1, left);
    case key::PgUp: return scroll_to(top - view_rows, left);
    case key::PgDn: return scroll_to(top + view_rows, left);
    case key::Left: return scroll_to(top, left - 1);
    case key::Right: return scroll_to(top, left + 1);
    case key::Home: return scroll_to(top, 0);
    // The target lies past the last position on purpose; scroll_to brings it back to the last full
    // view.
    case key::End: return scroll_to(top, content_cols());
    case key::CtrlHome: return scroll_to(0, 0);
    case key::CtrlEnd: return scroll_to(content_rows(), left);
    default: return false;
  }
}

namespace {

// Cell `i` of a scroll bar of `len` cells over a view of `len` lines at `pos` in `total`.
std::uint8_t bar_glyph(int i, int len, int pos, int total, std::uint8_t first, std::uint8_t last) {
  // The arrows take the two ends and the thumb moves over the len - 2 cells between them. Content
  // that fits the view shows no thumb.
  if (i == 0) return first;
  if (i == len - 1) return last;
  return total > len && i - 1 == scroll_thumb(len - 2, pos, total, len) ? glyph::Thumb : glyph::Shade;
}

}  // namespace

void FormView::paint(Form& f, int, int sc, int sr, bool) {
  const int clip_l = f.win.inner_col(), clip_r = f.win.inner_col() + f.win.cols;
  const int row_lo = f.win.inner_row(), row_hi = f.win.inner_row() + f.win.rows;
  scroll_to(top, left);  // the content may have shrunk since the last paint
  for (int r = 0; r < view_rows; ++r) {
    const int y = sr + r;
    if (y < row_lo || y >= row_hi) continue;
    const std::size_t dr = std::size_t(top + r);
    const std::string* line = content && dr < content->lines.size() ? &content->lines[dr] : nullptr;
    for (int c = 0; c < view_cols; ++c) {
      const int x = sc + c;
      if (x < clip_l || x >= clip_r) continue;
      const std::size_t dc = std::size_t(left + c);
      std::uint8_t ch = ' ', a = attr;
      if (line && dc < line->size()) {
        ch = std::uint8_t((*line)[dc]);
        // A colour of 0, or none stored, falls back to the view's own. The content must hold a row
        // of colours for each text line, as dr is checked against lines alone.
        const auto& ats = content->attrs[dr];
        if (dc < ats.size() && ats[dc]) a = ats[dc];
      }
      put_char(x, y, ch, a);
    }
    if (vbar() && sc + view_cols >= clip_l && sc + view_cols < clip_r)
      put_char(sc + view_cols, y,
               bar_glyph(r, view_rows, top, content_rows(), glyph::Up, glyph::Down), bar_attr);
  }
  const int y = sr + view_rows;
  // The horizontal bar lies one row below the view and has its own clip test, since the loop above
  // covers just the view's rows.
  if (hbar() && y >= row_lo && y < row_hi) {
    for (int c = 0; c < view_cols; ++c)
      if (sc + c >= clip_l && sc + c < clip_r)
        put_char(sc + c, y, bar_glyph(c, view_cols, left, content_cols(), glyph::Left, glyph::Right),
                 bar_attr);
    // With both bars shown, the corner where they meet is blanked.
    if (vbar() && sc + view_cols >= clip_l && sc + view_cols < clip_r) put_char(sc + view_cols, y, ' ', bar_attr);
  }
}

bool FormView::key(Form& f, int n, std::uint16_t k) {
  if (!scroll_key(k)) return false;
  form_paint_field(f, n);
  return true;
}

// Clicks on the bars scroll; a click on the content or the corner matches neither test, but is
// still reported as used.
bool FormView::click(Form& f, int n, int row, int col, bool) {
  bool moved = false;
  if (vbar() && col == view_cols && row < view_rows) {
    moved = scroll_to(top + scroll_step(row, view_rows), left);
  } else if (hbar() && row == view_rows && col < view_cols) {
    moved = scroll_to(top, left + scroll_step(col, view_cols));
  }
  if (moved) form_paint_field(f, n);
  return true;
}

}  // namespace kit
