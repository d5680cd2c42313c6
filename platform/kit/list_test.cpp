#include <gtest/gtest.h>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/kit_test_util.h"
#include "platform/kit/list.h"

namespace kit {
namespace {

// The stop summary grid: 11 columns, 16 visible rows, one row per stop.
std::vector<ListColumn> stop_columns() {
  return {{1, 2, false},  {4, 24, true},  {29, 1, false}, {31, 5, false}, {36, 1, false}, {37, 6, false},
          {44, 5, true},  {50, 5, true},  {57, 5, true},  {63, 5, true},  {69, 6, true}};
}

std::string pad(std::string s, int w) {
  s.resize(std::size_t(w), ' ');
  return s;
}

struct StopGrid {
  Form f;
  ListWin* list = nullptr;
  int grid = -1, ok = -1;
  StopGrid(int stops) {
    f.put_text(0, 2, "Route ID", 0x1F);
    grid = f.add_field("", 0, 2, 0);
    f.field(grid).funcs = &label_field;
    f.field(grid).name = f.add_name("bobfield");
    auto l = std::make_unique<ListWin>(stop_columns(), 16, 76);
    for (int i = 0; i < stops; ++i) {
      ListRow r = l->blank_row();
      r.cells[0] = pad(std::to_string(i), 2);
      r.cells[1] = pad("Stop " + std::to_string(i), 24);
      r.cells[10] = pad(std::to_string(i * 10) + ".5", 6);
      l->insert_row(i, r);
    }
    list = l.get();
    f.attach(grid, std::move(l));
    ok = f.add_field("   OK   ", -1, 19, 2, 2);
    f.field(ok).funcs = &button_field;
    f.field(ok).data[1] = "1";
    f.win.border = Border::TitlePrompt;
    f.win.title = " Route Stop Summary ";
    f.win.rows = 20, f.win.cols = 77, f.win.row = 0, f.win.col = 0;
    f.win.attr = f.c_window = 0x1F;
  }
  int row_of(int visible) const { return f.win.inner_row() + 2 + visible; }
};

class kit_list : public test::Screen {};

TEST_F(kit_list, GridOf72RowsScrollsInsertsAndDeletes) {
  StopGrid g(72);
  EXPECT_EQ(g.list->row_count(), 72);
  std::vector<std::string> seen;
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back(display::screen_text());
    return true;
  });
  auto probe = [] { display::push_key(key::F(12)); };
  probe();                                                  // 0: first page
  for (int i = 0; i < 20; ++i) display::push_key(key::Down);
  probe();                                                  // 1: row 20 current, scrolled by 5
  display::push_key(key::PgDn);
  probe();                                                  // 2: a page further
  display::push_key(key::CtrlEnd);
  probe();                                                  // 3: the last row
  g.f.special_keys = [&](Form& f, std::uint16_t k) {
    if (k == key::Ins) {  // the program inserts a row before the current one
      ListRow r = g.list->blank_row();
      r.cells[1] = pad("Inserted", 24);
      g.list->insert_row(g.list->cur, r);
      g.list->set_current(g.list->cur - 1);
      form_paint_field(f, g.grid);
      return 1;
    }
    if (k == key::Del) {
      g.list->delete_row(g.list->cur);
      form_paint_field(f, g.grid);
      return 1;
    }
    return 0;
  };
  display::push_key(key::CtrlHome);
  display::push_key(key::Down), display::push_key(key::Down);
  display::push_key(key::Ins);
  probe();                                                  // 4: inserted at row 2
  display::push_key(key::Down);
  display::push_key(key::Del);                              // deletes the old stop 2
  probe();                                                  // 5
  // Typing into the Drive column of the current row.
  test::click_cell(g.f.win.inner_col() + 44, g.row_of(3));  // the Drive cell
  test::type("1:30");
  probe();                                                  // 6
  display::push_key(key::Esc);
  EXPECT_EQ(form_run(g.f), 0);
  set_input_hook(nullptr);
  ASSERT_EQ(seen.size(), 7u);
  auto line = [&](std::size_t shot, int visible) {
    return seen[shot].substr(std::size_t(g.row_of(visible)) * 81, 80);
  };
  EXPECT_EQ(line(0, 0).substr(2, 13), "0  Stop 0    ");
  EXPECT_EQ(line(0, 15).substr(5, 7), "Stop 15");
  EXPECT_EQ(line(1, 0).substr(5, 6), "Stop 5");   // 20 is the last visible row
  EXPECT_EQ(line(1, 15).substr(5, 7), "Stop 20");
  EXPECT_EQ(line(2, 0).substr(5, 7), "Stop 21");
  EXPECT_EQ(line(3, 15).substr(5, 7), "Stop 71");
  EXPECT_EQ(line(3, 15).substr(70, 6), "710.5 ");
  EXPECT_EQ(line(4, 2).substr(5, 8), "Inserted");
  EXPECT_EQ(line(4, 3).substr(5, 6), "Stop 2");
  EXPECT_EQ(g.list->row_count(), 72);
  EXPECT_EQ(line(5, 3).substr(5, 6), "Stop 3");
  EXPECT_EQ(line(6, 3).substr(45, 5), "1:30 ");
  EXPECT_EQ(g.list->cell(3, 6), "1:30 ");
  // The scroll column: up arrow, thumb at the bottom in the last shot, down arrow.
  EXPECT_EQ(std::uint8_t(line(3, 0)[77]), glyph::Up);
  EXPECT_EQ(std::uint8_t(line(3, 15)[77]), glyph::Down);
  EXPECT_EQ(std::uint8_t(line(3, 14)[77]), glyph::Thumb);
}

TEST(kit_list_rows, InsertAndDeleteKeepTheCurrentRowInView) {
  struct Case {
    const char* what;
    int current;       // made current from the top of the list
    bool insert;
    int at;
    int cur, top;      // afterwards
  } cases[] = {
      {"delete above a current row at the top of the view", 25, false, 0, 24, 24},
      {"insert above a current row at the bottom of the view", 40, true, 0, 41, 26},
      {"delete the current last row", 79, false, 79, 78, 63},
      {"delete below the view", 25, false, 70, 25, 25},
      {"insert inside the view", 25, true, 30, 25, 25},
  };
  for (const auto& c : cases) {
    ListWin l({{0, 4, false}}, 16, 4);
    for (int i = 0; i < 80; ++i) l.insert_row(i, l.blank_row());
    l.set_current(40);
    l.set_current(c.current);  // rows 25..40 keep the view of row 40: top 25
    if (c.insert) l.insert_row(c.at, l.blank_row());
    else l.delete_row(c.at);
    EXPECT_EQ(l.cur, c.cur) << c.what;
    EXPECT_EQ(l.top, c.top) << c.what;
    EXPECT_GE(l.cur, l.top) << c.what;
    EXPECT_LT(l.cur, l.top + l.view_rows) << c.what;
  }
}

TEST_F(kit_list, RowsChangedBehindTheListsBackAreSafe) {
  StopGrid g(40);
  g.list->set_current(39, 6);
  form_paint(g.f);
  // The program shortens the list and adds a row of its own, without the list's help.
  g.list->data.resize(3);
  ListRow bare;
  bare.cells = {"7"};  // fewer cells than columns, and too short
  g.list->data.push_back(bare);
  form_paint(g.f);
  EXPECT_EQ(g.list->cur, 3);
  EXPECT_EQ(g.list->top, 0);
  test::type("12");  // into the Drive cell of the bare row
  display::push_key(key::Up);
  display::push_key(key::Esc);
  g.f.current = g.grid;
  EXPECT_EQ(form_run(g.f), 0);
  EXPECT_EQ(g.list->cell(3, 6), "12   ");
  EXPECT_EQ(g.list->cur, 2);
  g.list->data.clear();
  form_paint(g.f);
  display::push_key(key::Down);
  test::type("x");
  display::push_key(key::Esc);
  EXPECT_EQ(form_run(g.f), 0);
}

TEST_F(kit_list, ClickHitsCellAndMarksShowTheirColours) {
  StopGrid g(30);
  g.list->data[1].marked = true;
  g.list->set_current(25);  // made current and visible
  EXPECT_EQ(g.list->top, 10);
  form_paint(g.f);
  test::screenshot("list_grid");
  // Click row 12 (visible 2), column Wait (57..61).
  test::click_cell(g.f.win.inner_col() + 58, g.row_of(2));
  display::push_key(key::Esc);
  form_run(g.f);
  EXPECT_EQ(g.list->hit_row, 12);
  EXPECT_EQ(g.list->hit_col, 8);
  EXPECT_EQ(g.list->cur, 12);
  g.list->set_current(0);
  form_paint(g.f);
  const int r1 = g.row_of(1), c = g.f.win.inner_col() + 5;
  EXPECT_EQ(display::cell(c, r1).attr, g.list->mark_attr);
  EXPECT_EQ(display::cell(c, g.row_of(2)).attr, g.list->attr);
}

TEST_F(kit_list, DoubleClickAndCellCheck) {
  StopGrid g(5);
  int entered = -1;
  g.list->on_key = [&](Form& f, ListWin& l, std::uint16_t k) {
    if (k != key::Enter || l.cur_col != 1) return false;
    entered = l.cur;
    form_end(f, 10);
    return true;
  };
  int checks = 0;
  g.list->cell_check = [&](ListWin&, int, int) { return checks++ == 0 ? 1 : 0; };  // refuses once
  form_paint(g.f);
  display::push_key(key::Down);                                     // refused: stays on row 0
  test::click_cell(g.f.win.inner_col() + 8, g.row_of(3), true);     // double click on Location
  EXPECT_EQ(form_run(g.f), 10);
  EXPECT_EQ(entered, 3);
  EXPECT_EQ(checks, 2);
}

TEST_F(kit_list, TextListScrollsBothWays) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i) + std::string(100, '.') + "end" + std::to_string(i));
  TextList t(lines, 10, 30);
  struct Case {
    std::uint16_t k;
    int top, left;
  } cases[] = {{key::Down, 1, 0}, {key::PgDn, 11, 0}, {key::Right, 11, 1}, {key::End, 11, t.widest() - 30},
               {key::CtrlEnd, 30, t.widest() - 30}, {key::PgDn, 30, t.widest() - 30}, {key::CtrlHome, 0, 0},
               {key::Up, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_TRUE(t.scroll_key(c.k));
    EXPECT_EQ(t.top, c.top);
    EXPECT_EQ(t.left, c.left);
  }
  EXPECT_FALSE(t.scroll_key(key::Enter));
}

TEST_F(kit_list, TextListWindowShowsWhatItScrolledTo) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i) + std::string(60, '.') + "end" + std::to_string(i));
  Form f;
  const int n = f.add_field("", 0, 0, 0);
  f.field(n).funcs = &label_field;
  auto list = std::make_unique<TextList>(lines, 10, 30);
  TextList* t = list.get();
  f.attach(n, std::move(list));
  f.win.border = Border::Single;
  f.win.row = 2, f.win.col = 5, f.win.rows = 10, f.win.cols = 30;
  form_paint(f);
  const int r = f.win.inner_row(), c = f.win.inner_col();
  EXPECT_TRUE(test::line_has(r, c, "line 0....."));
  for (std::uint16_t k : {key::Down, key::Down, key::End}) EXPECT_TRUE(t->key(f, n, k));
  // Scrolled so the widest lines (72 characters) end at the right edge; line 2 is 2 shorter.
  EXPECT_TRUE(test::line_has(r, c + 24, "end2  "));
  EXPECT_TRUE(test::line_has(r + 9, c + 25, "end11"));
  EXPECT_EQ(display::cell(c + 30, r).ch, glyph::V);    // nothing spills over the frame
  EXPECT_TRUE(t->key(f, n, key::Home));
  EXPECT_TRUE(test::line_has(r, c, "line 2....."));
  form_close(f);
}

// The route week chart: a heading and 12 stop lines of 29 + 336 columns, marks in their own
// colours, shown 76 columns wide beside an OK button.
TEST_F(kit_list, WideChartScrollsSidewaysByKeysAndBars) {
  auto chart = std::make_unique<Form>();
  chart->put_text(0, 0, "St Arriv Identifier", 0x00);
  for (int d = 0; d < 7; ++d) chart->put_text(0, 29 + 48 * d, std::string("MONTUEWEDTHUFRISATSUN", std::size_t(d) * 3, 3) + "...6", 0x00);
  for (int i = 1; i <= 12; ++i) {
    chart->put_text(i, 0, (i < 10 ? " " : "") + std::to_string(i) + "  8:00 Customer " + std::to_string(i), 0x00);
    chart->put_text(i, 29, std::string(336, '.'), 0x00);
  }
  chart->put_text(3, 34, "+", 0x0F);       // an arrival mark
  chart->put_text(12, 29 + 335, "S", 0xC0);  // service in the last square of the week
  Form f;
  const int n = f.add_field("", 0, 1, 0);
  f.field(n).funcs = &label_field;
  auto view = std::make_unique<FormView>(std::move(chart), 12, 76);
  FormView* v = view.get();
  f.attach(n, std::move(view));
  const int ok = f.add_field("  OK  ", -1, 14, 33, 2);
  f.field(ok).funcs = &button_field;
  f.field(ok).data[1] = "1";
  f.win.border = Border::TitlePrompt;
  f.win.title = " Route Detail ";
  f.win.row = 2, f.win.col = 0, f.win.rows = 15, f.win.cols = 78;
  f.win.attr = f.c_window = 0x1F;
  ASSERT_EQ(f.field(n).shown_width(), 77);  // the view and its scroll column
  ASSERT_EQ(f.field(n).height(), 13);       // and its scroll row
  const int r0 = f.win.inner_row() + 1, c0 = f.win.inner_col();
  struct Probe {
    int top, left;
    std::string line0, line12;
  };
  std::vector<Probe> seen;
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back({v->top, v->left, display::screen_line(r0), display::screen_line(r0 + 11)});
    if (seen.size() == 1) test::screenshot("wide_chart");
    return true;
  });
  auto probe = [] { display::push_key(key::F(12)); };
  probe();                                             // 0: as opened
  display::push_key(key::End), probe();                // 1: the end of the week
  display::push_key(key::Home);
  for (int i = 0; i < 3; ++i) display::push_key(key::Right);
  probe();                                             // 2: three columns on
  display::push_key(key::CtrlEnd), probe();            // 3: the last stop line in view
  test::click_cell(c0, r0 + 12);                       // the left arrow of the scroll row
  probe();                                             // 4
  display::push_key(key::Down);                        // nothing more below: on to OK
  display::push_key(key::Enter);
  EXPECT_EQ(form_run(f), 1);
  set_input_hook(nullptr);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].line0.substr(std::size_t(c0), 19), "St Arriv Identifier");
  EXPECT_EQ(std::uint8_t(seen[0].line0[std::size_t(c0 + 76)]), glyph::Up);
  EXPECT_EQ(seen[1].left, 365 - 76);
  EXPECT_EQ(seen[1].line0.substr(std::size_t(c0 + 48 * 6 + 29 - 289), 7), "SUN...6");
  EXPECT_EQ(seen[2].left, 3);
  EXPECT_EQ(seen[2].line0.substr(std::size_t(c0), 16), "Arriv Identifier");
  EXPECT_EQ(seen[3].top, 1);
  EXPECT_EQ(seen[3].line12.substr(std::size_t(c0), 17), " 8:00 Customer 12");  // line 12 from column 3
  EXPECT_EQ(seen[4].left, 2);
  // Marks keep their colours; the rest takes the view's.
  v->top = 0, v->left = 0;
  form_paint(f);
  EXPECT_EQ(display::cell(c0 + 34, r0 + 3).attr, 0x0F);
  EXPECT_EQ(display::cell(c0 + 35, r0 + 3).attr, v->attr);
  form_close(f);
}

// Columns that carry their own field kind: a pick pop-up, a cycle on Space, a number mask with
// a decimal, a protected column and upper-case text; a cell the column cannot hold keeps the
// cursor.
TEST_F(kit_list, ColumnsOfTheirOwnKind) {
  std::vector<ListColumn> cols(5);
  cols[0] = {0, 3, false};
  cols[1] = {4, 8, true, CellKind::Pick, "Yes,No,Frequency"};
  cols[2] = {13, 3, true, CellKind::Cycle, "Yes,No"};
  cols[3] = {17, 4, true, CellKind::Number, "", 1, 0, 99};
  cols[4] = {22, 6, true};
  cols[4].format = "U<";
  Form f;
  const int grid = f.add_field("", 0, 0, 0);
  f.field(grid).funcs = &label_field;
  auto l = std::make_unique<ListWin>(cols, 3, 30);
  ListWin* list = l.get();
  ListRow r = l->blank_row();
  r.cells[0] = "KEY";
  r.cells[1] = "No      ";
  r.cells[2] = "No ";
  r.cells[3] = " 1.5";
  l->insert_row(0, r);
  f.attach(grid, std::move(l));
  int chosen = 0;
  list->on_choice = [&](Form&, ListWin&, int, int col) { chosen = col; };
  int checks = 0;
  list->cell_check = [&](ListWin&, int, int) { return ++checks, 0; };
  f.win.rows = 4, f.win.cols = 31, f.win.row = 2, f.win.col = 2;
  list->set_current(0, 1);

  // Pick: any letter opens the pop-up on the current value; Down, Enter chooses the next.
  display::push_key(key::of_char('x'));
  display::push_key(key::Down);
  display::push_key(key::Enter);
  // Cycle: Space steps, another letter is refused.
  display::push_key(key::Right);
  display::push_key(key::Space);
  display::push_key(key::of_char('q'));
  // Number: the first digit replaces the value; 150 is out of 0..9.9 and keeps the cursor.
  display::push_key(key::Right);
  for (char c : std::string("150")) display::push_key(key::of_char(std::uint8_t(c)));
  display::push_key(key::Right);
  for (int i = 0; i < 3; ++i) display::push_key(key::Backspace);
  for (char c : std::string("2.5")) display::push_key(key::of_char(std::uint8_t(c)));
  display::push_key(key::Right);
  // Text with its format letters: typed lower case, shown upper case and left-justified.
  for (char c : std::string(" ab")) display::push_key(key::of_char(std::uint8_t(c)));
  for (int i = 0; i < 4; ++i) display::push_key(key::Left);
  display::push_key(key::Esc);
  form_run(f);
  EXPECT_EQ(list->cell(0, 1), "Frequenc");
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(list->cell(0, 2), "Yes");
  EXPECT_EQ(list->cell(0, 3), " 2.5");
  EXPECT_EQ(list->cell(0, 4), "AB    ");
  EXPECT_EQ(list->cur_col, 3);  // Left from the text went back to the number
  EXPECT_GT(checks, 0);
  form_close(f);
}

}  // namespace
}  // namespace kit
