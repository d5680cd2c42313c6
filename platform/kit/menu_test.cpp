/*
 * Drives the menus through queued keys and clicks on a test screen, then checks the returned codes
 * and what was drawn. Input is queued before a menu runs, because the run does not return until a
 * choice or Esc. Where a test must see an open menu, it queues F12 and an input hook captures the
 * screen at that moment, swallowing the key.
 */
#include <gtest/gtest.h>

#include "platform/display/keys.h"
#include "platform/kit/kit_test_util.h"
#include "platform/kit/menu.h"

namespace kit {
namespace {

std::unique_ptr<Form> pulldown(std::initializer_list<std::pair<const char*, int>> items) {
  auto p = std::make_unique<Form>();
  // The pull-down is left without a size, so the bar measures it when placing it.
  for (const auto& [label, code] : items) menu_add_item(*p, label, code);
  p->c_field = p->c_window = 0xF0, p->c_current = 0x0F;
  p->win.border = Border::Single;
  p->win.border_attr = 0x4F;
  return p;
}

// A frameless bar on row 1 with two titles, so pull-downs begin on row 2. "@Recent >" carries the
// mark that makes Right act like Enter.
struct Bar {
  Form bar;
  Bar() {
    menu_bar_add(bar, "@File", pulldown({{"@Open", 101}, {"@Save", 102}, {"@Recent >", 103}, {"E@xit", 199}}));
    menu_bar_add(bar, "@Network", pulldown({{"@Node List", 301}, {"@Links", 302}}));
    bar.c_field = bar.c_window = 0xF0, bar.c_current = 0x0F;
    bar.win.row = 1, bar.win.col = 0, bar.win.rows = 1, bar.win.cols = 80;
    bar.win.attr = 0xF0;
  }
};

class kit_menu : public test::Screen {};

TEST_F(kit_menu, BarWithTwoPullDowns) {
  // This text lies where the File pull-down opens, so the snapshot comparison shows whether
  // covered cells come back.
  put_text(0, 3, "map", 0x02);
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int want;
  } cases[] = {
      {"Enter opens File, Enter takes Open", {key::Enter, key::Enter}, 101},
      {"Down in File", {key::Down, key::Down, key::Down, key::Down, key::Enter}, 199},
      {"Right on an item marked > opens its pop-up", {key::Enter, key::Down, key::Down, key::Right}, 103},
      {"Left on it still moves to the next pull-down", {key::Enter, key::Down, key::Down, key::Left, key::Enter}, 301},
      {"hot letter of the bar then of the item", {key::of_char('n'), key::of_char('l')}, 302},
      {"Alt letter opens", {key::Alt('N'), key::Enter}, 301},
      {"Right moves an open pull-down", {key::Enter, key::Right, key::Down, key::Enter}, 302},
      {"Alt and another title's letter inside a pull-down", {key::Enter, key::Alt('N'), key::Enter}, 301},
      {"Alt and an item's own letter chooses it", {key::Enter, key::Alt('S')}, 102},
      {"Esc closes, Esc leaves", {key::Enter, key::Esc, key::Esc}, 0},
  };
  for (const auto& c : cases) {
    // A new bar for each case, so the current title left by one cannot affect the next.
    Bar b;
    form_paint(b.bar);
    // Taken after the bar is painted, since the run must also restore the bar's own highlight.
    const auto before = test::snapshot();
    for (auto k : c.keys) display::push_key(k);
    EXPECT_EQ(menu_bar_run(b.bar), c.want) << c.what;
    EXPECT_TRUE(test::snapshot() == before) << c.what;  // the pull-down left nothing behind
    form_close(b.bar);
    // Keys a case did not use would otherwise be read by the next one.
    display::flush_keys();
  }
}

TEST_F(kit_menu, PullDownSitsBelowItsTitleAndTakesClicks) {
  Bar b;
  std::string shown;
  set_input_hook([&](const Input& in) {
    // Returning false lets other input reach the menu as usual.
    if (in.code != key::F(12)) return false;
    shown = display::screen_text();
    test::screenshot("menu_bar");
    return true;
  });
  display::push_key(key::of_char('n'));
  display::push_key(key::F(12));
  // " Network " starts at column 6; its pull-down's frame is at row 2, items from row 3.
  test::click_cell(8, 4);  // " Links "
  EXPECT_EQ(menu_bar_run(b.bar), 302);
  set_input_hook(nullptr);
  // A row takes 81 characters in the captured text, 80 cells and a line end, so row r starts at r
  // * 81.
  const auto line = [&](int r) { return shown.substr(std::size_t(r) * 81, 80); };
  EXPECT_EQ(line(1).substr(0, 15), " File  Network ");
  // Column 7 is the first one inside the frame, and " Node List " is 11 characters long.
  EXPECT_EQ(line(3).substr(7, 11), " Node List ");
  EXPECT_EQ(line(4).substr(7, 7), " Links ");
  EXPECT_EQ(std::uint8_t(line(2)[6]), glyph::TL);
}

TEST_F(kit_menu, PopupMenuWithHotLetters) {
  const auto before = test::snapshot();
  struct Case {
    std::vector<std::uint16_t> keys;
    // Results count from 1: two Downs from the first item and Enter give 3, and the plain letter y
    // picks "@Yes" without Enter.
    int want;
  } cases[] = {{{key::of_char('y')}, 2}, {{key::Down, key::Down, key::Enter}, 3}, {{key::Esc}, 0}, {{key::Enter}, 1}};
  for (const auto& c : cases) {
    for (auto k : c.keys) display::push_key(k);
    EXPECT_EQ(popup_menu({"@Local", "@Yes", "@Team"}, -1, -1, 0, " Pick ", PopupStyle{}), c.want);
    // The menu must put back what it covered, after a choice and after Esc alike.
    EXPECT_TRUE(test::snapshot() == before);
  }
}

// A pop-up list shows a few lines at its place and scrolls through the rest: Down past the last
// line shown takes the next one into view.
TEST_F(kit_menu, PopupListScrollsAtItsPlace) {
  std::vector<std::string> lines;
  for (int i = 0; i < 9; ++i) lines.push_back("Line " + std::to_string(i));
  std::string shown;
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    shown.clear();
    // The area read holds the whole list window: 6 columns and 4 rows plus the frame take 8 by 6
    // cells from column 20, row 5.
    for (int r = 5; r < 12; ++r) {
      for (int c = 20; c < 30; ++c) shown += char(display::cell(c, r).ch);
      shown += '\n';
    }
    return true;
  });
  // Four Downs reach index 4, one past the four rows shown, so the list scrolls by one line before
  // F12 captures it. Enter then returns 4 + 1 = 5.
  for (auto k : {key::Down, key::Down, key::Down, key::Down, key::F(12), key::Enter}) display::push_key(k);
  EXPECT_EQ(popup_list(lines, 20, 5, 4, 6, 0, PopupStyle{}), 5);
  // The window's top edge at row 5, lines 1 to 4 shown below it.
  EXPECT_NE(shown.find("Line 4"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Line 0"), std::string::npos) << shown;
  display::push_key(key::Esc);
  // Esc gives 0 even though the list starts on its third line.
  EXPECT_EQ(popup_list(lines, 20, 5, 4, 6, 2, PopupStyle{}), 0);
  set_input_hook(nullptr);
}

// Without a placer of the program's the kit centres a menu or keeps it on the screen at the
// requested place; with one, the placer decides. The menu is 10 wide (title " Pick " and its
// margins) and 5 high.
TEST_F(kit_menu, PopupPlacement) {
  std::pair<int, int> corner{-1, -1};
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    // Scanning backwards from the bottom right makes the last match the topmost corner, and the
    // leftmost in that row.
    for (int r = kRows - 1; r >= 0; --r)
      for (int c = kColumns - 1; c >= 0; --c)
        if (display::cell(c, r).ch == glyph::TL) corner = {c, r};
    return true;
  });
  struct Case {
    const char* name;
    bool placer;
    int col, row;
    std::pair<int, int> want;
  } cases[] = {
      {"centred", false, -1, -1, {(kColumns - 10) / 2, (kRows - 5) / 2}},
      {"at the place asked", false, 10, 4, {10, 4}},
      {"kept on the screen", false, 78, 28, {kColumns - 10, kRows - 5}},
      {"the program's placer", true, 10, 4, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0, flags = -1;
    PopupPlacement asked;
    std::string title;
    if (c.placer)
      set_popup_placer([&](PopupPlacement* st, const char* t, Form& f, int fl) {
        ++calls, flags = fl, asked = *st, title = t ? t : "";
        f.measure();
        // This corner differs from the place asked for, so finding the menu there proves that the
        // placer decided.
        f.win.col = 2, f.win.row = 3;
        return 0;
      });
    // Reset so that a case which draws no frame cannot pass on the corner found before it.
    corner = {-1, -1};
    display::push_key(key::F(12));
    display::push_key(key::Esc);
    EXPECT_EQ(popup_menu({"@Local", "@Yes", "@Team"}, c.col, c.row, 0, " Pick ", PopupStyle{}), 0);
    EXPECT_EQ(corner, c.want);
    if (c.placer) {
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(flags, popup_flag::OnDisplay);
      // The placer receives pixels: column 10 arrives as 80 and row 4 as 64.
      EXPECT_EQ(asked.x, c.col * 8);
      EXPECT_EQ(asked.y, c.row * 16);
      EXPECT_EQ(title, " Pick ");
    }
    // Removed after each case, so the kit's own placement is back for whatever runs next.
    set_popup_placer(nullptr);
  }
  set_input_hook(nullptr);
}

}  // namespace
}  // namespace kit
