// F1 in a running form shows the help file's screen for that form and field in the kit's help
// window, placed as the desk places every pop-up, and closing it leaves the form as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"
#include "platform/kit/help.h"
#include "platform/kit/kit_test_util.h"
#include "shell/popup_place.h"
#include "shell/report/help_file.h"

namespace {

// Help number 1: screen 5 for the form, screen 7 for its field 2 (field number 3 in the index).
std::string small_help_file() {
  std::string f =
      "kvdesk help\n"
      "%%\n"
      "! help number, field: screen\n"
      "1,0:5\n"
      "1,3:7\n"
      "%%\n"
      ".5\n"
      "Stop Summary\n"
      "The whole form.\n"
      ".7\n"
      ".! a comment before the title\n"
      "Dispatch Time\r\n";
  for (int i = 1; i <= 20; ++i) f += "Time help line " + std::to_string(i) + "\r\n";
  return f;
}

class HelpWindow : public kit::test::Screen {
 protected:
  void SetUp() override {
    kit::test::Screen::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    const std::string text = small_help_file();
    std::fwrite(text.data(), 1, text.size(), file_);
    std::rewind(file_);
    ASSERT_EQ(hlp_load(hlp_state(), file_, kHlpTextLimit), kHlpLoaded);
    kit::set_help_lookup(hlp_lookup_text);
    dlg_popup_hook_install();
  }
  void TearDown() override {
    kit::set_popup_placer(nullptr);
    kit::set_help_lookup(nullptr);
    kit::set_input_hook(nullptr);
    hlp_state() = HelpFile{};
    if (file_) std::fclose(file_);
    kit::test::Screen::TearDown();
  }
  std::FILE* file_ = nullptr;
};

TEST_F(HelpWindow, F1ShowsTheScreenOfTheCurrentField) {
  kit::Form f;
  f.help = 1;
  char v[3][4] = {{' ', ' ', ' ', ' '}, {' ', ' ', ' ', ' '}, {' ', ' ', ' ', ' '}};
  for (int i = 0; i < 3; ++i) {
    const int n = f.add_field(std::string(4, kit::kEditable), -1, i, 10);
    f.field(n).funcs = &kit::string_field;
    f.field(n).var = v[i];
    f.put_text(i, 1, "Field " + std::to_string(i), 0x1F);
  }
  f.win.border = kit::Border::TitlePrompt;
  f.win.row = 2, f.win.col = 2, f.win.rows = 3, f.win.cols = 20;
  f.win.attr = f.c_window = 0x1F;

  std::vector<std::string> seen;
  std::vector<kit::test::Snapshot> shots;
  kit::set_input_hook([&](const kit::Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back(display::screen_text());
    shots.push_back(kit::test::snapshot());
    if (seen.size() == 2) kit::test::screenshot("help_file_window");
    return true;
  });
  // Field 2: its own screen; scrolled to the end; closed; then field 0: the form's screen.
  for (std::uint16_t k : {key::Tab, key::Tab, key::F(12), key::F(1), key::F(12), key::CtrlEnd, key::F(12),
                          key::Esc, key::F(12), key::ShiftTab, key::ShiftTab, key::F(1), key::F(12),
                          key::Enter, key::Esc})
    display::push_key(k);
  EXPECT_EQ(kit::form_run(f), 0);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_TRUE(shots[3] == shots[0]);  // help closed: the form exactly as it was
  seen.erase(seen.begin());

  // The screen text reads by lines; the help window is centred, 15 rows by 70 columns at most.
  auto has = [](const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
  };
  EXPECT_TRUE(has(seen[0], "Dispatch Time"));
  EXPECT_TRUE(has(seen[0], "Time help line 1 "));
  EXPECT_FALSE(has(seen[0], "comment"));
  EXPECT_FALSE(has(seen[0], "Time help line 20"));  // below the window until scrolled
  EXPECT_TRUE(has(seen[1], "Time help line 20"));
  EXPECT_FALSE(has(seen[1], "Time help line 1 "));
  EXPECT_FALSE(has(seen[2], "Dispatch Time"));      // closed again
  EXPECT_TRUE(has(seen[3], "Stop Summary"));
  EXPECT_TRUE(has(seen[3], "The whole form."));

  // The window stayed inside the screen and within the help window's size.
  int first = -1, last = -1;
  for (int r = 0; r < display::kRows; ++r)
    if (seen[0].substr(std::size_t(r) * 81, 80).find("Time help line") != std::string::npos) {
      if (first < 0) first = r;
      last = r;
    }
  ASSERT_GE(first, 0);
  EXPECT_LE(last - first + 1, kit::kHelpRows - 2);
  kit::form_close(f);
}

}  // namespace
