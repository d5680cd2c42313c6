/*
 * Checks the window geometry that dlg_place_popup leaves in a form, first over a table of sizes,
 * places and flags, then for a title border and for wrapped text. Requests are in pixels and
 * results in text cells of 8 x 16, so a requested top of 400 becomes row 25.
 */
#include "shell/popup_place.h"

#include <gtest/gtest.h>

#include "platform/kit/font.h"

namespace {

// A form of `rows` x `cols` literal text with a border.
void content(kit::Form& f, int rows, int cols, kit::Border b = kit::Border::Single) {
  for (int r = 0; r < rows; ++r) f.put_text(r, 0, std::string(std::size_t(cols), 'x'), 0);
  f.win.border = b;
}

TEST(PopupPlace, Policy) {
  struct Case {
    const char* name;
    int rows, cols;
    PopupStyle style;
    // When false, a null style is passed and the placement uses the default PopupStyle.
    bool has_style;
    const char* title;
    int flags;
    int want_row, want_col, want_rows, want_cols;
    bool vscroll;
  } cases[] = {
      {"five items centred", 5, 10, {}, false, nullptr, 0, 11, 34, 5, 10, false},
      {"requested place", 3, 10, {-1, -1, 80, 32}, true, nullptr, 0, 2, 10, 3, 10, false},
      {"too low moves up", 10, 10, {-1, -1, 0, 400}, true, nullptr, popup_flag::OnDisplay, 18, 0, 10, 10, false},
      {"too low is cut", 10, 10, {-1, -1, 0, 400}, true, nullptr, 0, 25, 0, 3, 10, false},
      {"never below border plus one", 10, 10, {-1, -1, 0, 470}, true, nullptr, 0, 29, 0, 1, 10, false},
      {"title widens", 2, 5, {}, false, "A long title", 0, 13, 32, 2, 14, false},
      {"list longer than the display", 40, 10, {}, false, nullptr, popup_flag::OnDisplay, 0, 34, 28, 11, true},
      {"requested size", 5, 10, {160, 96, -1, -1}, true, nullptr, 0, 12, 30, 4, 18, false},
  };
  // The case "too low is cut" shows the arithmetic: from a top of 400, 80 of the 480 pixels are
  // left, which is five rows, and the border takes two of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Form f;
    content(f, c.rows, c.cols);
    PopupStyle st = c.style;
    dlg_place_popup(c.has_style ? &st : nullptr, c.title, f, c.flags);
    EXPECT_EQ(f.win.row, c.want_row);
    EXPECT_EQ(f.win.col, c.want_col);
    EXPECT_EQ(f.win.rows, c.want_rows);
    // The wanted width counts the scroll bar's column: the long list has ten columns of text and
    // one for the bar, so 11.
    EXPECT_EQ(f.win.cols + (f.win.vscroll ? 1 : 0), c.want_cols);
    EXPECT_EQ(f.win.vscroll, c.vscroll);
    if (c.title) { EXPECT_EQ(f.win.title, c.title); }
  }
}

TEST(PopupPlace, TitleBorderGrowsIntoFreeRowsAndCentres) {
  kit::Form f;
  content(f, 8, 20, kit::Border::TitlePrompt);
  // The top must be exactly -1 for the final centring in whole text rows; eight rows and two of
  // border then start at row 10 of 30.
  PopupStyle st{-1, -1, -1, -1};
  dlg_place_popup(&st, " Pick ", f, 0);
  EXPECT_EQ(f.win.title, " Pick ");
  EXPECT_EQ(f.win.rows, 8);
  EXPECT_EQ(f.win.row, (30 - 10) / 2);
}

TEST(PopupPlace, TextPopupIsReflowed) {
  kit::Form f;
  f.put_text(0, 0, "one two three four five six", 0);
  // The 96 pixels give 12 columns. "one two three" needs 13, so the line breaks after "two" and
  // the blank at the break is dropped. The longest result has ten columns, yet KeepWidth holds the
  // window at 12.
  PopupStyle st{8 * 10 + 16, -1, -1, -1};
  dlg_place_popup(&st, nullptr, f, popup_flag::TextFit | popup_flag::KeepWidth);
  EXPECT_EQ(f.lines, (std::vector<std::string>{"one two", "three four", "five six"}));
  EXPECT_EQ(f.win.cols, 12);  // no border: the requested width
}

}  // namespace
