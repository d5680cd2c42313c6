// Lists and grids shown inside a form field.
//
// ListWin: a grid built from a one-row template of columns, showing `view_rows` rows of a row
// array that may hold many more; it scrolls vertically with a scroll column, rows can be
// inserted and deleted, made current and visible, and marked with their own colours. Cells of
// editable columns take typed characters. TextList: lines of text that scroll both ways.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/form.h"

namespace kit {

// What a column's cells take. Every kind but Text offers only the values it can hold.
enum class CellKind : std::uint8_t {
  Text,    // free text
  Pick,    // a value of `choices`, offered in a pop-up menu beside the cell on a key or a click
  Cycle,   // a value of `choices`: Space (Backspace back) or a click steps through them
  Number,  // digits, a sign and a point, held to lo..hi with `decimals` when the cell is left
};

struct ListColumn {
  int col = 0;     // column inside the row
  int width = 1;
  bool editable = false;  // false: protected, the cursor passes it by
  CellKind kind = CellKind::Text;
  std::string choices;    // Pick and Cycle: a comma list
  int decimals = 0;       // Number: implied decimals, shown with a point
  std::int64_t lo = -2147483647 - 1, hi = 2147483647;
  std::string format;     // format letters of the kit's fields (U < > ^ !), applied on leaving
};

struct ListRow {
  std::vector<std::string> cells;  // one text per column, as wide as the column
  bool marked = false;
  bool protect = false;            // the cursor does not stop on it
};

struct ListWin : Embedded {
  std::vector<ListColumn> columns;
  std::vector<ListRow> data;
  int view_rows = 1;
  int width = 1;          // row width in columns (without the scroll column)
  bool scroll_column = true;
  int top = 0, cur = 0, cur_col = 0, cursor = 0;  // cursor: character inside the current cell
  std::uint8_t attr = 0x70, attr_current = 0x3F, attr_cell = 0x1F;
  std::uint8_t mark_attr = 0x70, mark_attr_current = 0x0F;
  std::uint8_t bar_attr = 0x70;
  int hit_row = -1, hit_col = -1;  // row and column index the last click hit
  bool hit_double = false;
  // Hooks: a key before the list's own handling (true when taken); leaving an edited cell
  // (nonzero keeps the cursor in it); the current row changed.
  std::function<bool(Form&, ListWin&, std::uint16_t)> on_key;
  std::function<int(ListWin&, int row, int col)> cell_check;
  std::function<void(ListWin&, int row)> on_row;
  // A Pick cell's choice was made (after the cell shows it).
  std::function<void(Form&, ListWin&, int row, int col)> on_choice;
  // The cursor came to another cell by a key or a click.
  std::function<void(ListWin&, int row, int col)> on_cell;

  ListWin(std::vector<ListColumn> cols, int rows, int row_width);

  // A blank row as wide as the columns.
  ListRow blank_row() const;
  // Insertion and deletion keep the same row current where it still exists, and in view.
  void insert_row(int at, ListRow row);
  void delete_row(int at);
  // Makes a row (and column) current and scrolls it into view; false when there is no such row.
  bool set_current(int row, int col = -1);
  // Moves the cursor to a cell the way the keys do: the cell being left is checked first;
  // false when it refuses or there is no such row.
  bool move_cell(Form& form, int field, int row, int col) { return move_to(form, field, row, col); }
  // Checks and normalises the current cell as leaving it would; false when it refuses.
  bool check_current(Form& form) { return leave_cell(form); }
  // The current cell was typed into since it became current.
  bool edited() const { return edited_; }
  std::string& cell(int row, int col) { return data[std::size_t(row)].cells[std::size_t(col)]; }
  int row_count() const { return int(data.size()); }

  int rows() const override { return view_rows; }
  int cols() const override { return width + (scroll_column ? 1 : 0); }
  void paint(Form& form, int field, int screen_col, int screen_row, bool current) override;
  bool key(Form& form, int field, std::uint16_t k) override;
  bool click(Form& form, int field, int row, int col, bool double_click) override;

 private:
  // Scrolls so that the current row is among the visible ones.
  void keep_current_shown();
  // Brings the current row, column and cursor back inside the rows and columns there are, for
  // a program that changed `data` directly.
  void normalise();
  bool leave_cell(Form& form);
  bool kind_key(Form& form, int field, std::uint16_t k);
  void open_choices(Form& form, int field);
  int screen_col_ = 0, screen_row_ = 0;  // where the list was last painted
  bool fresh_ = true;     // no key typed since the cell became current
  bool edited_ = false;   // the current cell was typed into
  bool move_to(Form& form, int field, int row, int col);
  void repaint(Form& form, int field);
};

struct TextList : Embedded {
  std::vector<std::string> lines;
  int view_rows = 1, view_cols = 1;
  int top = 0, left = 0;
  std::uint8_t attr = 0x1F;

  TextList(std::vector<std::string> text, int rows, int cols)
      : lines(std::move(text)), view_rows(rows), view_cols(cols) {}
  int widest() const;
  // Up, Down, Left, Right, PgUp, PgDn, Home, End, Ctrl-Home, Ctrl-End; true when taken.
  bool scroll_key(std::uint16_t k);

  int rows() const override { return view_rows; }
  int cols() const override { return view_cols; }
  void paint(Form& form, int field, int screen_col, int screen_row, bool current) override;
  bool key(Form& form, int field, std::uint16_t k) override;
};

// A form's description (its text and attributes; fields of its own are not shown) in a field's
// area: a window of view_rows x view_cols cells over content that may be far larger (a week
// chart of 365 columns), scrolling both ways with the arrow and page keys and with its scroll
// bars, a column at its right and a row below it, shown when the content does not fit. A key
// that cannot scroll any further is left to the form, so Down at the bottom goes on to the next
// field.
struct FormView : Embedded {
  std::unique_ptr<Form> content;
  int view_rows = 1, view_cols = 1;
  int top = 0, left = 0;
  std::uint8_t attr = 0x1F;      // where the content has no text, or attribute 0
  std::uint8_t bar_attr = 0x1F;

  FormView(std::unique_ptr<Form> form, int rows, int cols);
  int content_rows() const;
  int content_cols() const;
  bool vbar() const { return content_rows() > view_rows; }
  bool hbar() const { return content_cols() > view_cols; }
  // Up, Down, Left, Right, PgUp, PgDn, Home, End, Ctrl-Home, Ctrl-End; true when the view moved.
  bool scroll_key(std::uint16_t k);

  int rows() const override { return view_rows + (hbar() ? 1 : 0); }
  int cols() const override { return view_cols + (vbar() ? 1 : 0); }
  void paint(Form& form, int field, int screen_col, int screen_row, bool current) override;
  bool key(Form& form, int field, std::uint16_t k) override;
  bool click(Form& form, int field, int row, int col, bool double_click) override;

 private:
  bool scroll_to(int new_top, int new_left);
};

}  // namespace kit
