/*
 * Turns the scroll keys into moves of the current row and into sideways shifts of the text.
 * Vertical keys change only the list's current and top rows, while horizontal keys change the
 * first column shown and refill the rows from the lines. A recognised key repaints the field and
 * returns 1 even when it was already at its end and nothing moved.
 */
#include "shell/frm_list_keys.h"

#include <algorithm>

#include "platform/display/keys.h"

void FrmTextLines::show() {
  if (list == nullptr || list->columns.empty()) return;
  const int w = list->columns[0].width;
  list->data.resize(lines.size(), list->blank_row());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line that ends before the current column gives an empty cell. The resize then pads or cuts
    // to the window's width: at column 10 with width 5, a line of 12 characters gives two
    // characters and three blanks.
    std::string cell = column < int(lines[i].size()) ? lines[i].substr(std::size_t(column)) : std::string();
    cell.resize(std::size_t(std::max(w, 0)), ' ');
    list->data[i] = list->blank_row();
    list->data[i].cells[0] = cell;
  }
}

int FrmTextLines::width() const {
  std::size_t w = 0;
  for (const std::string& l : lines) w = std::max(w, l.size());
  return int(w);
}

int frm_list_key_handler(kit::Form& form, int field, FrmTextLines& t, std::uint16_t k) {
  kit::ListWin* l = t.list;
  if (l == nullptr || l->columns.empty()) return 0;
  const int rows = l->row_count();
  const int view = std::max(l->view_rows, 1);
  const int window = l->columns[0].width;
  const int line = l->cur;
  // Callers may overshoot: with 30 rows, row 25 plus a view of 10 asks for 35 and gets 29.
  auto go = [&](int row) {
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    l->top = std::clamp(l->top, 0, std::max(0, rows - view));
    l->set_current(row, 0);
  };
  auto sideways = [&](int col) {
    t.column = std::clamp(col, 0, std::max(0, t.width() - window));
    t.show();
  };
  switch (k) {
    case key::Home:
      if (t.column > 0) sideways(0);
      break;
    case key::Up:
      if (line > 0) go(line - 1);
      break;
    case key::PgUp:
      if (line > 0) {
        // The top moves by the same page as the row, so the current row keeps its place in the
        // window unless an end cuts the move short.
        l->top = std::max(0, l->top - view);
        go(line - view);
      }
      break;
    case key::Left:
      if (t.column > 0) sideways(t.column - window);
      break;
    case key::Right:
      if (t.column < t.width() - window - 1) sideways(t.column + window);
      break;
    case key::End:
      if (t.column < t.width() - window - 1) sideways(t.column + t.width());
      break;
    case key::Down:
      if (line + 1 < rows) go(line + 1);
      break;
    case key::PgDn:
      if (line + 1 < rows) {
        l->top = std::min(std::max(0, rows - view), l->top + view);
        go(line + view);
      }
      break;
    case key::CtrlPgDn:
      if (line + 1 < rows) go(rows - 1);
      break;
    case key::CtrlPgUp:
      if (line > 0) {
        l->top = 0;
        go(0);
      }
      break;
    default:
      return 0;
  }
  kit::form_paint_field(form, field);
  return 1;
}
