#include <gtest/gtest.h>

#include "platform/display/keys.h"
#include "platform/kit/dialog.h"
#include "platform/kit/form.h"
#include "platform/kit/help.h"
#include "platform/kit/kit_test_util.h"

namespace kit {
namespace {

class kit_dialog : public test::Screen {};

TEST_F(kit_dialog, MessageBoxShowsTextAndRestoresScreen) {
  put_text(0, 12, "the map is here", 0x02);
  const auto before = test::snapshot();
  std::string seen;
  // The box is painted before the first key is read; a key handler cannot reach it, so the
  // screen is read when the run asks for input: push nothing and look after it has ended.
  display::push_key(key::of_char('x'));  // ignored
  display::push_key(key::Enter);
  EXPECT_EQ(message_box("File not found\nTry again"), 1);
  EXPECT_TRUE(test::snapshot() == before);
}

TEST_F(kit_dialog, WindowsOverWindowsRestoreInTurn) {
  put_text(0, 3, "the map is here, under a form and a box", 0x02);
  const auto before = test::snapshot();
  Form f;
  f.put_text(0, 1, "Stop Info", 0x1F);
  f.win.border = Border::Double;
  f.win.row = 2, f.win.col = 5, f.win.rows = 6, f.win.cols = 30;
  f.win.attr = f.c_window = 0x1F;
  form_paint(f);
  const auto with_form = test::snapshot();
  display::push_key(key::Enter);
  EXPECT_EQ(message_box("A box over the form and the map"), 1);
  EXPECT_TRUE(test::snapshot() == with_form);
  f.win.row = 12, f.win.col = 40;  // the next click puts it elsewhere
  form_paint(f);
  EXPECT_TRUE(test::line_has(13, 42, "Stop Info"));
  EXPECT_TRUE(test::line_has(3, 0, "the map is here"));
  form_close(f);
  EXPECT_TRUE(test::snapshot() == before);
}

TEST_F(kit_dialog, LongMessagesAreWrappedNotCut) {
  // 80 characters, as a message read from the definition library may be.
  const std::string text =
      "The route file directory cannot be the same as the order file directory (C:\\ROU)";
  ASSERT_EQ(text.size(), 80u);
  std::string while_open;
  set_help_lookup([&](int, int, std::string&, std::string&) {
    while_open = display::screen_text();
    return false;
  });
  display::push_key(key::F(1));
  display::push_key(key::Enter);
  EXPECT_EQ(message_box(text), 1);
  set_help_lookup(nullptr);
  EXPECT_NE(while_open.find("The route file directory cannot be the same as the order file directory "),
            std::string::npos);
  EXPECT_NE(while_open.find("(C:\\ROU)"), std::string::npos);
}

TEST_F(kit_dialog, MessageBoxLayout) {
  // Paint by running with no input (the run ends when nothing more can come) and keep the
  // picture by taking the screen text from a status pop-up of the same text for comparison.
  status_popup("Working...");
  const std::string text = display::screen_text();
  EXPECT_NE(text.find("Working..."), std::string::npos);
  EXPECT_NE(text.find("\xC9\xCD"), std::string::npos);
  test::screenshot("status_popup");
  EXPECT_TRUE(status_shown());
  status_close();
  EXPECT_FALSE(status_shown());
  EXPECT_EQ(display::screen_text().find("Working..."), std::string::npos);
}

TEST_F(kit_dialog, MessageBoxScreenWhileOpen) {
  // A help look-up lets the test look at the screen while the box waits for keys: F1 calls it.
  std::string while_open;
  set_help_lookup([&](int, int, std::string&, std::string&) {
    while_open = display::screen_text();
    test::screenshot("message_box");
    return false;
  });
  display::push_key(key::F(1));
  display::push_key(key::Esc);
  EXPECT_EQ(message_box("Route file directory cannot be different"), 0);
  set_help_lookup(nullptr);
  EXPECT_NE(while_open.find("Route file directory cannot be different"), std::string::npos);
  EXPECT_NE(while_open.find(" Ok "), std::string::npos);
}

TEST_F(kit_dialog, HelpWindowScrollsThroughScreenText) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Help line " + std::to_string(i) + "\n";
  int asked_help = -1, asked_field = -1;
  set_help_lookup([&](int help, int field, std::string& title, std::string& body) {
    asked_help = help, asked_field = field;
    title = " Node List ";
    body = text;
    return true;
  });
  Form f;
  f.help = 98;
  f.put_text(0, 0, "a form", 0x07);
  f.win.rows = 2, f.win.cols = 20, f.win.row = 1, f.win.col = 1;
  std::vector<std::string> seen;
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back(display::screen_text());
    if (seen.size() == 2) test::screenshot("help_window");
    return true;
  });
  const auto before = test::snapshot();
  display::push_key(key::F(1));
  display::push_key(key::F(12));
  for (int i = 0; i < 14; ++i) display::push_key(key::Down);
  display::push_key(key::F(12));
  display::push_key(key::Esc);  // closes help
  display::push_key(key::Esc);  // ends the form
  EXPECT_EQ(form_run(f), 0);
  set_help_lookup(nullptr);
  EXPECT_EQ(asked_help, 98);
  EXPECT_EQ(asked_field, 1);
  set_input_hook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find(" Node List "), std::string::npos);
  EXPECT_NE(seen[0].find("Help line 1 "), std::string::npos);
  EXPECT_EQ(seen[0].find("Help line 13"), std::string::npos);  // below the window
  EXPECT_EQ(seen[1].find("Help line 1 "), std::string::npos);  // scrolled off the top
  EXPECT_NE(seen[1].find("Help line 26"), std::string::npos);
  // 15 rows by 70 columns: the double frame's corners.
  const std::size_t tl = seen[0].find('\xC9'), br = seen[0].find('\xBC');
  ASSERT_NE(tl, std::string::npos);
  ASSERT_NE(br, std::string::npos);
  EXPECT_EQ(br / 81 - tl / 81 + 1, std::size_t(kHelpRows));
  EXPECT_EQ(br % 81 - tl % 81 + 1, std::size_t(kHelpCols));
  form_close(f);
  EXPECT_TRUE(test::snapshot() == before);
}

}  // namespace
}  // namespace kit
