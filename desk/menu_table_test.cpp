/*
 * Checks the menu tables against written-out expectations and drives a built bar with queued keys.
 * The bar tests use the desk fixture and look either at the kit forms or at the returned code. The
 * label and pop-up tests run without it, since they only compare strings and static data.
 */
#include "desk/menu_table.h"

#include <gtest/gtest.h>

#include "platform/display/keys.h"
#include "desk/main_loop.h"
#include "desk/menu_dialogs.h"
#include "desk/startup_test_util.h"

namespace {

class desk_menu : public desk_test::Desk {};

TEST_F(desk_menu, MainBarHasEightPullDownsWithTheirItems) {
  auto bar = app_menu_bar_build(app_main_menu_table(), MenuBarStyle{});
  ASSERT_NE(bar, nullptr);
  // Titles are written as the kit stores them, without '@' and with a blank on each side. The hot
  // letter is looked up in that text, so "O@perations" must give 'p'.
  const struct {
    const char* title;
    char hot;
    std::vector<int> codes;
  } want[] = {
      {" Display ", 'D', {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {" Map ", 'M', {21, 22, 23}},
      {" Environment ", 'E', {31, 32, 33, 34, 35, 36, 37, 38}},
      {" Network ", 'N', {41, 42, 43, 44, 45}},
      {" Location ", 'L', {51, 52, 53, 54, 55, 56, 57, 58}},
      {" Order ", 'O', {61, 62, 63, 64, 65, 66, 67}},
      {" Route ", 'R', {71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82}},
      {" Operations ", 'p', {91, 92, 93, 94, 95, 96, 97}},
  };
  ASSERT_EQ(bar->field_count(), 8);
  EXPECT_EQ(bar->win.row, 1);
  EXPECT_EQ(bar->win.cols, 80);
  for (int i = 0; i < 8; ++i) {
    const kit::Field& t = bar->field(i);
    EXPECT_EQ(t.text, want[i].title);
    // Stops the test before a negative index is cast to an unsigned one in the next check.
    ASSERT_GE(t.hot, 0);
    EXPECT_EQ(t.text[std::size_t(t.hot)], want[i].hot);
    ASSERT_NE(t.child, nullptr);
    const kit::Form& p = *t.child;
    std::vector<int> codes;
    for (const auto& f : p.fields) codes.push_back(f->code);
    EXPECT_EQ(codes, want[i].codes) << want[i].title;
    // Each pull-down hangs below its title.
    EXPECT_EQ(p.win.row, 2);
    // A pull-down starts at its title's screen column unless its outer width would pass column 80;
    // then it moves left until it just fits.
    EXPECT_EQ(p.win.col, std::min(kit::form_screen_col(*bar, t.col), 80 - p.win.outer_cols()));
  }
  // The pull-down labels keep their stored blanks: " Exit " is as wide as the others.
  EXPECT_EQ(bar->field(0).child->field(10).text, " Exit               ");
  EXPECT_EQ(bar->field(0).child->field(10).text[std::size_t(bar->field(0).child->field(10).hot)], 'x');
}

// The first table fails at row 1, an end row before any item. The second is the smallest that
// builds: a title, one item and both end rows.
TEST_F(desk_menu, MalformedTablesBuildNoBar) {
  static constexpr MenuBarEntry kNoItems[] = {{"@A", nullptr, 0}, {nullptr, nullptr, 0}, {nullptr, nullptr, 0}};
  static constexpr MenuBarEntry kOne[] = {
      {"@A", nullptr, 0}, {"@Item", nullptr, 5}, {nullptr, nullptr, 0}, {nullptr, nullptr, 0}};
  EXPECT_EQ(app_menu_bar_build(nullptr, MenuBarStyle{}), nullptr);
  EXPECT_EQ(app_menu_bar_build(kNoItems, MenuBarStyle{}), nullptr);
  auto one = app_menu_bar_build(kOne, MenuBarStyle{});
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->field_count(), 1);
}

TEST_F(desk_menu, BarRunReturnsTheChosenCodeAndZeroOnEsc) {
  auto bar = app_menu_bar_build(app_main_menu_table(), MenuBarStyle{});
  ASSERT_NE(bar, nullptr);
  const struct {
    std::vector<std::uint16_t> keys;
    int want;
  } cases[] = {
      {{key::Alt('D'), key::of_char('x')}, 11},
      {{key::Alt('P'), key::of_char('m')}, 94},
      {{key::Alt('E'), key::Enter}, 31},
      {{key::Alt('R'), key::Left, key::of_char('f')}, 61},
      {{key::Esc}, 0},
      {{key::Alt('N'), key::Esc, key::Esc}, 0},
  };
  // One bar serves every case, so a run must leave it fit for the next. In the last case the first
  // Esc closes the pull-down and the second leaves the bar.
  for (const auto& c : cases) {
    for (auto k : c.keys) display::push_key(k);
    EXPECT_EQ(app_menu_bar_run(*bar), c.want);
  }
}

// One blank goes from each end and '@' is put before the hot letter, so 11 stored characters
// become 10.
TEST(desk_menu_label, StoredLabelsBecomeKitLabels) {
  const struct {
    const char* stored;
    int hot;
    const char* want;
  } cases[] = {
      {" Nodes     ", 1, "@Nodes    "},
      {" Links     ", 2, "L@inks    "},
      {" Show Environment    ", 6, "Show @Environment   "},
      {" Label Roads      ", 7, "Label @Roads     "},
  };
  for (const auto& c : cases) EXPECT_EQ(desk_menu_label(c.stored, c.hot), c.want);
}

TEST(desk_menu_popups, StoredWidthsAndHotLetters) {
  // The bound names the last enumerator, so a pop-up added after it is checked only if the bound
  // moves too.
  for (int i = 0; i <= int(Popup::SelectiveLabeling); ++i) {
    const PopupMenuDef& d = app_popup_def(Popup(i));
    ASSERT_EQ(d.labels.size(), d.hot.size()) << d.title;
    for (std::size_t k = 0; k < d.labels.size(); ++k) {
      EXPECT_EQ(d.labels[k].size(), d.labels[0].size()) << d.title << d.labels[k];
      EXPECT_NE(d.labels[k][std::size_t(d.hot[k])], ' ') << d.title << d.labels[k];
    }
  }
}

}  // namespace
