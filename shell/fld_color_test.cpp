/*
 * Runs the colour field and its grid of squares the way a user would, with keys and clicks queued
 * beforehand and consumed once kit::form_run starts. An input hook watches for marker keys (Tab,
 * F11, F12) placed in that queue and copies the field text or the whole screen at that moment,
 * because the grid has gone by the time the run returns. The stored variable is then compared with
 * the expected attribute. Each queue has to end with the keys that leave the form, usually Tab to
 * the OK button and Enter.
 */
#include "shell/fld_color.h"

#include <gtest/gtest.h>

#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/frm_test_util.h"
#include "shell/popup_place.h"

namespace {

using frm_test::keys;

class ColorFieldTest : public frm_test::Screen {};

TEST_F(ColorFieldTest, TypingStoringAndNone) {
  // A fresh field takes its first digit as "0" plus that digit, and a later digit shifts in only
  // while the first place is '0': '1' gives "01", 'F' gives "1F", and after "12" a '3' changes
  // nothing. Deleting closes the gap and fills it with '0', so Del on "4E" leaves "E0".
  struct Case {
    const char* name;
    std::int16_t start;
    std::vector<std::uint16_t> script;
    std::string shown;
    std::int16_t stored;
  } cases[] = {
      {"none shows a star", -1, {}, "*", -1},
      {"value shows two digits", 0x1F, {}, "1F", 0x1F},
      {"one then F", -1, {key::of_char('1'), key::of_char('F')}, "1F", 31},
      {"lower case digits", 7, {key::of_char('a'), key::of_char('b')}, "AB", 0xAB},
      {"third digit only after a zero", 7, {key::of_char('1'), key::of_char('2'), key::of_char('3')}, "12", 0x12},
      {"blank gives 00", 0x4E, {key::Space}, "00", 0},
      {"other keys are ignored", 0x4E, {key::of_char('z')}, "4E", 0x4E},
      {"Backspace clears the last digit typed", -1, {key::of_char('1'), key::of_char('F'), key::Backspace}, "10", 0x10},
      {"Backspace after one digit", 7, {key::of_char('5'), key::Backspace}, "00", 0},
      {"Del takes the digit under the cursor", 0x4E, {key::Del}, "E0", 0xE0},
      {"Backspace at the start changes nothing", 0x4E, {key::Backspace}, "4E", 0x4E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t value = c.start;
    FormPtr f(frm_menu_new());
    ASSERT_EQ(frm_printf(f.get(), "Colour @f[##]@p[1,0]@fd2[ OK ]", &value, &ColorField, nullptr, &dlg_button_class, nullptr, "1"), 1);
    frm_menu_end(f.get());
    dlg_setup_popup(*f, " C ", 2, 20, 0);
    f->special_keys = dlg_common_keys;
    for (std::uint16_t k : c.script) display::push_key(k);
    std::string shown;
    kit::set_input_hook([&](const kit::Input& in) {
      // Tab is caught before the form acts on it, so this is the text as typed, not yet rewritten
      // by fld_color_exit. Returning false lets the key go on to the form.
      if (in.code == key::Tab) shown = f->field(0).text;
      return false;
    });
    keys({key::Tab, key::Enter});
    EXPECT_EQ(kit::form_run(*f), 1);
    // The hook refers to locals of this loop pass, so it has to go before they do.
    kit::set_input_hook(nullptr);
    // Only the expected length is compared, since the two-place field pads "*" with a blank.
    EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(value, c.stored);
    kit::form_close(*f);
  }
}

TEST_F(ColorFieldTest, EmptyFieldLeavesAsStar) {
  std::int16_t value = 0x22;
  FormPtr f(frm_menu_new());
  frm_printf(f.get(), "@f[##]", &value, &ColorField);
  frm_menu_end(f.get());
  f->field(0).set_value("  ");
  EXPECT_EQ(fld_color_none_check(*f, 0, false), 1);
  EXPECT_EQ(f->field(0).value(), "* ");
  // The store meets "*" through fld_color_none_check with storing set, which writes -1 in place of
  // 0x22.
  fld_color_store(*f, 0);
  EXPECT_EQ(value, -1);
  f->field(0).set_value("3c");
  // With a real colour in the text the check returns 0 and leaves the variable alone; the store
  // that follows parses "3c".
  EXPECT_EQ(fld_color_none_check(*f, 0, true), 0);
  fld_color_store(*f, 0);
  EXPECT_EQ(value, 0x3C);
}

// A colour field with an OK button; F12 during a run records the screen, the position of the
// grid's current square ("LNF") and, when asked, clicks a square relative to it.
class ColorGrid : public frm_test::Screen {
 protected:
  void SetUp() override {
    frm_test::Screen::SetUp();
    dlg_popup_hook_install();
  }
  // The hook set by run() captures this fixture, so it must not outlive it.
  void TearDown() override {
    kit::set_input_hook(nullptr);
    kit::set_popup_placer(nullptr);
    frm_test::Screen::TearDown();
  }
  // The field keeps the pointer and writes through it, so the variable must live as long as the
  // form.
  FormPtr make(std::int16_t* value) {
    FormPtr f(frm_menu_new());
    EXPECT_EQ(frm_printf(f.get(), "Colour @fd[##]@p[1,0]@fd2[ OK ]", value, &ColorField, "Colour", nullptr,
                         &dlg_button_class, nullptr, "1"),
              1);
    frm_menu_end(f.get());
    dlg_setup_popup(*f, " C ", 2, 20, 0);
    f->special_keys = dlg_common_keys;
    return f;
  }
  int run(kit::Form& f) {
    kit::set_input_hook([this](const kit::Input& in) {
      if (in.code != key::F(12)) return false;
      seen_ = display::screen_text();
      cells_.assign(display::cells(), display::cells() + kit::kColumns * kit::kRows);
      const std::size_t at = seen_.find("LNF");
      // A row of the screen text takes 81 characters, whereas cells_ holds kColumns per row, so
      // the two need different arithmetic. Offset 333 is column 9 of row 4.
      lnf_ = at == std::string::npos ? std::make_pair(-1, -1) : std::make_pair(int(at % 81), int(at / 81));
      if (click_to_ >= 0 && lnf_.first >= 0) {
        // Squares are three columns wide and one row high, and the extra 1 aims at the middle
        // column. From 0x1F to 0xA3 that is 3 * (3 - 15) + 1 = -35 columns and 10 - 1 = 9 rows.
        const int col = lnf_.first + 3 * (click_to_ % 16 - from_ % 16) + 1, row = lnf_.second + click_to_ / 16 - from_ / 16;
        display::push_click(col * 8 + 3, row * 16 + 7);
        keys({key::Tab, key::Enter});
      }
      return true;
    });
    return kit::form_run(f);
  }
  // Valid only after a marker key has filled cells_.
  display::Cell at(int col, int row) const { return cells_[std::size_t(row * kit::kColumns + col)]; }
  std::string seen_;
  std::vector<display::Cell> cells_;
  std::pair<int, int> lnf_{-1, -1};
  int click_to_ = -1, from_ = 0;  // square to click, and the square current when F12 comes
};

TEST_F(ColorGrid, ChoiceByKeys) {
  // The first digit picks the row and keeps the column, the next picks the column, and so on in
  // turn: from 0x1F, '4' goes to 0x4F and 'E' to 0x4E. Right on 0x2F stays there, as it ends its
  // row.
  struct Case {
    const char* name;
    std::int16_t start;
    std::vector<std::uint16_t> script;  // from the colour field: opens the grid and chooses
    std::int16_t want;
  } cases[] = {
      {"keypad plus, arrows", 0x1E, {key::GreyPlus, key::Right, key::Down, key::Right, key::Enter}, 0x2F},
      {"plus, row and column digits", 0x1F, {key::of_char('+'), key::of_char('4'), key::of_char('E'), key::Enter}, 0x4E},
      {"digits either case, then a row again", 0, {key::Enter, key::of_char('a'), key::of_char('b'), key::of_char('3'), key::Enter}, 0x3B},
      {"Esc leaves the value", 0x1F, {key::Enter, key::Down, key::Down, key::Esc}, 0x1F},
      {"End and Home of the row", 0x25, {key::Enter, key::End, key::Enter}, 0x2F},
      {"Home", 0x25, {key::Enter, key::Home, key::Enter}, 0x20},
      {"none starts at 7", -1, {key::Enter, key::Enter}, 7},
      {"other keys stay in the grid", 0x10, {key::Enter, key::of_char('z'), key::PgDn, key::Enter}, 0x10},
      {"left at the first square stays", 0, {key::Enter, key::Left, key::Enter}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t value = c.start;
    FormPtr f = make(&value);
    for (std::uint16_t k : c.script) display::push_key(k);
    keys({key::Tab, key::Enter});
    EXPECT_EQ(run(*f), 1);
    EXPECT_EQ(value, c.want);
    kit::form_close(*f);
  }
}

TEST_F(ColorGrid, SquaresSampleAndTheChosenValueOnScreen) {
  std::int16_t value = 0x1F;
  FormPtr f = make(&value);
  // F12 falls while the grid is up, F11 after Enter has chosen and closed it.
  keys({key::Enter, key::of_char('4'), key::of_char('e'), key::F(12), key::Enter, key::F(11)});
  std::string after;
  bool grid_gone = false;
  const auto before = display::screen_text();
  kit::set_input_hook(nullptr);
  int r = 0;
  {
    // The look while the grid is up, then the field after the choice.
    kit::set_input_hook([&](const kit::Input& in) {
      if (in.code == key::F(12)) {
        seen_ = display::screen_text();
        cells_.assign(display::cells(), display::cells() + kit::kColumns * kit::kRows);
        const std::size_t at = seen_.find("LNF");
        lnf_ = at == std::string::npos ? std::make_pair(-1, -1) : std::make_pair(int(at % 81), int(at / 81));
        return true;
      }
      if (in.code == key::F(11)) {
        after = display::screen_text();
        grid_gone = after.find("Sample") == std::string::npos;
        keys({key::Tab, key::Enter});
        return true;
      }
      return false;
    });
    r = kit::form_run(*f);
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(value, 0x4E);
  ASSERT_GE(lnf_.first, 0);
  const int col0 = lnf_.first - 3 * 0xE, row0 = lnf_.second - 4;  // square 0's cell
  // Every square shows " x " in its own colours except the current one.
  for (int a : {0x00, 0x07, 0x1F, 0x4D, 0x4F, 0x5E, 0xFF}) {
    // 0x1F and 0x4F were current on the way to 0x4E, so they also show that a square left behind
    // gets its " x " back.
    SCOPED_TRACE(a);
    const int col = col0 + 3 * (a % 16), row = row0 + a / 16;
    EXPECT_EQ(seen_.substr(std::size_t(row * 81 + col), 3), " x ");
    EXPECT_EQ(at(col + 1, row).attr, a);
  }
  EXPECT_EQ(at(lnf_.first, lnf_.second).attr, 0x4E);
  // The sample below the grid shows the value in its colours.
  const std::size_t s = seen_.find("Sample: 0x4E");
  ASSERT_NE(s, std::string::npos);
  EXPECT_GT(int(s / 81), row0 + 15);
  EXPECT_EQ(at(int(s % 81), int(s / 81)).attr, 0x4E);
  EXPECT_TRUE(grid_gone);
  EXPECT_NE(after.find("Colour 4E"), std::string::npos);
  kit::form_close(*f);
  // Closing the form must restore what was on the screen before the run.
  EXPECT_EQ(display::screen_text(), std::string(before));
}

TEST_F(ColorGrid, ChoiceByClick) {
  struct Case {
    std::int16_t start;
    int click;
  } cases[] = {{0x1F, 0xA3}, {0x1F, 0x1F}, {-1, 0x00}, {0x80, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    std::int16_t value = c.start;
    FormPtr f = make(&value);
    const kit::Field& fl = f->field(0);
    // A click on the field opens the grid; F12 clicks the square.
    const int fc = kit::form_screen_col(*f, fl.col), fr = kit::form_screen_row(*f, fl.row);
    display::push_click(fc * 8 + 3, fr * 16 + 7);
    // Must match the square where fld_color_grid starts, which is 7 for a negative value.
    from_ = c.start < 0 ? 7 : c.start;
    click_to_ = c.click;
    keys({key::F(12)});
    EXPECT_EQ(run(*f), 1);
    EXPECT_EQ(value, c.click);
    kit::form_close(*f);
  }
}

TEST_F(ColorGrid, GridNearTheBottomIsMovedUp) {
  std::int16_t value = 0x00;
  FormPtr f = make(&value);
  f->win.row = 25;  // the field on row 26: the grid and its sample need 21 rows
  keys({key::Enter, key::F(12), key::Esc, key::Tab, key::Enter});
  EXPECT_EQ(run(*f), 1);
  ASSERT_GE(lnf_.second, 0);
  // The 21 rows begin at kRows - 21 with the grid's top frame, so square 0 is one row lower.
  EXPECT_EQ(lnf_.second, kit::kRows - 21 + 1);  // square 0 on the grid's first inner row
  const std::size_t s = seen_.find("Sample: 0x00");
  ASSERT_NE(s, std::string::npos);
  // The sample's bottom border takes the last row, kRows - 1, and its text the row above.
  EXPECT_EQ(int(s / 81), kit::kRows - 2);
  EXPECT_EQ(value, 0);
  kit::form_close(*f);
}

}  // namespace
