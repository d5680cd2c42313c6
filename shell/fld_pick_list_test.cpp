#include "shell/fld_pick_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/screen.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/frm_test_util.h"
#include "shell/popup_place.h"

namespace {

using frm_test::keys;

class PickList : public frm_test::Screen {
 protected:
  void SetUp() override {
    frm_test::Screen::SetUp();
    dlg_popup_hook_install();
  }
  void TearDown() override {
    kit::set_input_hook(nullptr);
    kit::set_popup_placer(nullptr);
    frm_test::Screen::TearDown();
  }
  // A form of one pick-list field over `list` and an OK button; the form's window is moved to
  // (col, row) when they are not negative.
  FormPtr make(char* value, const std::string& list, int col = -1, int row = -1) {
    FormPtr f(frm_menu_new());
    EXPECT_EQ(frm_printf(f.get(), "Pick @fd2[######]@p[1,0]@fd2[ OK ]", value, &PickListField,
                         "Press Any Key For A List", list, nullptr, &dlg_button_class, nullptr, "1"),
              1);
    frm_menu_end(f.get());
    dlg_setup_popup(*f, " P ", 2, 14, 0);
    f->special_keys = dlg_common_keys;
    if (col >= 0) f->win.col = col;
    if (row >= 0) f->win.row = row;
    return f;
  }
  // Runs the form; F12 takes a look at the screen (and is swallowed).
  int run(kit::Form& f) {
    kit::set_input_hook([this](const kit::Input& in) {
      if (in.code != key::F(12)) return false;
      seen_ = display::screen_text();
      cells_.assign(display::cells(), display::cells() + kit::kColumns * kit::kRows);
      corner_ = find_cell(kit::glyph::TL), bottom_ = find_cell(kit::glyph::BL);
      return true;
    });
    return kit::form_run(f);
  }
  static std::pair<int, int> find_cell(std::uint8_t ch) {
    for (int r = 0; r < kit::kRows; ++r)
      for (int c = 0; c < kit::kColumns; ++c)
        if (display::cell(c, r).ch == ch) return {c, r};
    return {-1, -1};
  }
  static std::pair<int, int> find_cell_in(const std::vector<display::Cell>& cells, std::uint8_t ch) {
    for (int r = 0; r < kit::kRows; ++r)
      for (int c = 0; c < kit::kColumns; ++c)
        if (cells[std::size_t(r * kit::kColumns + c)].ch == ch) return {c, r};
    return {-1, -1};
  }
  display::Cell at(int col, int row) const { return cells_[std::size_t(row * kit::kColumns + col)]; }
  std::string seen_;
  std::vector<display::Cell> cells_;
  std::pair<int, int> corner_{-1, -1}, bottom_{-1, -1};
};

TEST_F(PickList, ChoiceByArrowsLettersAndEsc) {
  const std::uint16_t F12 = key::F(12);
  struct Case {
    const char* name;
    const char* list;
    const char* start;
    std::vector<std::uint16_t> script;  // keys in the field, ending with the choice
    const char* want;
    const char* shown;                  // a menu line seen at F12 ("" for no menu)
  } cases[] = {
      {"empty commas are skipped, current text preselected", "A,,B,C", "B     ",
       {key::of_char('x'), F12, key::Down, key::Enter}, "C     ", " C "},
      {"Enter takes the preselected item", "A,,B,C", "B     ", {key::Enter, key::Enter}, "B     ", ""},
      {"choice by hot letter", "@Yes,@No", "      ", {key::Space, F12, key::of_char('n')}, "No    ", " No "},
      {"hot mark is not shown", "@Yes,@No", "      ", {key::Space, F12, key::Enter}, "Yes   ", " Yes "},
      {"Esc leaves the text", "Red,Green", "Red   ", {key::of_char('q'), key::Down, key::Esc}, "Red   ", ""},
      {"navigation keys do not open", "Red,Green", "Red   ", {key::Up, key::Down, key::Up}, "Red   ", ""},
      {"no list, nothing happens", "", "Blue  ", {key::of_char('z')}, "Blue  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char value[6];
    std::memcpy(value, c.start, 6);
    FormPtr f = make(value, c.list);
    seen_.clear();
    for (std::uint16_t k : c.script) display::push_key(k);
    keys({key::Tab, key::Enter});  // to OK, press it
    EXPECT_EQ(run(*f), 1);
    EXPECT_EQ(std::string(value, 6), c.want);
    if (*c.shown) {
      EXPECT_NE(seen_.find(c.shown), std::string::npos);
      EXPECT_EQ(seen_.find('@'), std::string::npos);
    }
    kit::form_close(*f);
  }
}

TEST_F(PickList, HotLettersAndCurrentItemInTheFieldsColours) {
  char value[6];
  std::memcpy(value, "      ", 6);
  FormPtr f = make(value, "@Yes,@No");
  const std::uint8_t text = f->field(0).colour, current = f->field(0).colour_current;
  keys({key::Space, key::F(12), key::Esc, key::Tab, key::Enter});
  EXPECT_EQ(run(*f), 1);
  const std::size_t yes = seen_.find(" Yes "), no = seen_.find(" No ");
  ASSERT_NE(yes, std::string::npos);
  ASSERT_NE(no, std::string::npos);
  const int yr = int(yes / 81), yc = int(yes % 81), nr = int(no / 81), nc = int(no % 81);
  EXPECT_EQ(nr, yr + 1);
  EXPECT_EQ(at(yc + 1, yr).attr, current | 0x08);  // current item, hot letter
  EXPECT_EQ(at(yc + 2, yr).attr, current);
  EXPECT_EQ(at(nc + 1, nr).attr, text | 0x08);     // other item, hot letter
  EXPECT_EQ(at(nc + 2, nr).attr, text);
  EXPECT_EQ(std::string(value, 6), "      ");
}

// The menu is centred on the field's row at the column of its last character, kept above the
// last display row and left of the last column; a list taller than the display is cut.
TEST_F(PickList, PlacementNearTheField) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += (i ? "," : "") + std::string("I") + char('0' + i / 10) + char('0' + i % 10);
  struct Case {
    const char* name;
    std::string list;
    int win_col, win_row;  // the form's window (the field is one row and 6 columns in)
    int top_col, top_row;  // the menu's top-left corner
    int bottom_row;        // its bottom-left corner
  } cases[] = {
      // Field at screen row 11, last character at column 20 + 1 + 5 + 5 = 31.
      {"middle of the screen", "A,B,C,D,E", 20, 10, 31, 8, 14},
      // Field at row 27: 7 rows would pass row 28, so the menu ends there.
      {"near the bottom", "A,B,C,D,E", 20, 26, 31, 22, 28},
      // Field's last character at column 71: a menu 9 wide would pass column 78.
      {"near the right edge", "Red,Green,Blue", 60, 10, 70, 9, 13},
      {"near the top", "A,B,C,D,E,F,G,H", 20, 0, 31, 0, 9},
      {"taller than the display", forty, 20, 10, 31, 0, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char value[6];
    std::memcpy(value, "      ", 6);
    FormPtr f = make(value, c.list, c.win_col, c.win_row);
    corner_ = bottom_ = {-1, -1};
    keys({key::Space, key::F(12), key::Esc, key::Tab, key::Enter});
    EXPECT_EQ(run(*f), 1);
    EXPECT_EQ(corner_, std::make_pair(c.top_col, c.top_row));
    EXPECT_EQ(bottom_, std::make_pair(c.top_col, c.bottom_row));
    kit::form_close(*f);
  }
}

// A list of no classes is the blank choice alone: a small menu of one blank line beside the
// field, like any other list.
TEST_F(PickList, TheBlankChoiceAloneIsASmallMenu) {
  char value[6];
  std::memcpy(value, "      ", 6);
  FormPtr f = make(value, "   ", 20, 10);
  corner_ = bottom_ = {-1, -1};
  keys({key::Space, key::F(12), key::Enter, key::Tab, key::Enter});
  EXPECT_EQ(run(*f), 1);
  ASSERT_NE(corner_.first, -1);
  const auto right = find_cell_in(cells_, kit::glyph::TR);
  EXPECT_EQ(corner_.second + 2, bottom_.second);  // one row between the borders
  EXPECT_LE(right.first - corner_.first, 8) << seen_;
  EXPECT_EQ(std::string(value, 6), "      ");
  kit::form_close(*f);
}

TEST(TxtListItem, ItemsOfACommaList) {
  struct Case {
    const char* list;
    int n;
    const char* want;  // null: no such item
  } cases[] = {
      {"A,,B,C", 0, "A"}, {"A,,B,C", 1, "B"}, {"A,,B,C", 2, "C"}, {"A,,B,C", 3, nullptr},
      {",,,Lead", 0, "Lead"}, {"@Yes,@No", 1, "@No"}, {"", 0, nullptr}, {",,,", 0, nullptr},
      {"a b,c", 0, "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " #" + std::to_string(c.n));
    char out[81];
    const char* r = txt_list_item(c.list, c.n, out);
    if (!c.want) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_EQ(r, out);
      EXPECT_STREQ(out, c.want);
    }
  }
  // A long item is cut at 80 characters and terminated.
  const std::string long_item(100, 'q');
  char out[81];
  ASSERT_NE(txt_list_item(long_item.c_str(), 0, out), nullptr);
  EXPECT_EQ(std::strlen(out), 80u);
  EXPECT_EQ(txt_list_item(nullptr, 0, out), nullptr);
}

}  // namespace
