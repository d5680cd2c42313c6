/*
 * Runs the graphics dialog with scripted keys and checks its result, the word afterwards and the
 * layout. The keys are queued before the call, because it returns only when the form has ended. A
 * last run, ended with Esc, checks that a picture of the form was written.
 */
#include "shell/graphics_params_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;

using GraphicsForm = param_test::EnvScreen;

TEST_F(GraphicsForm, OutcomesAndLayout) {
  struct Case {
    const char* name;
    std::int16_t word;
    std::vector<std::uint16_t> script;
    int result;
    // The word after the call. Cancel and Esc must leave the starting value although the script
    // has picked the other one first.
    std::int16_t want;
    // The text for the starting value, not for the one picked: the case from ON to OFF expects "ON
    // ".
    const char* shown;
  } cases[] = {
      {"ON to OFF", 1, {key::Enter, key::Down, key::Enter, key::Tab, key::Enter}, 1, 0, "ON "},
      {"OFF to ON", 0, {key::Enter, key::Up, key::Enter, key::Tab, key::Enter}, 1, 1, "OFF"},
      {"any nonzero word shows ON; OK keeps it on", 7, {key::Tab, key::Enter}, 1, 1, "ON "},
      {"Cancel", 1, {key::Enter, key::Down, key::Enter, key::Tab, key::Tab, key::Enter}, 0, 1, "ON "},
      {"Esc", 0, {key::Enter, key::Up, key::Enter, key::Esc}, 0, 0, "OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_screens();
    std::int16_t word = c.word;
    for (std::uint16_t k : c.script) display::push_key(k);
    EXPECT_EQ(env_graphics_dialog(&word), c.result);
    EXPECT_EQ(word, c.want);
    const std::string title = " Graphics Parameters ";
    EXPECT_EQ(row_in_frame(title, "Display Graphics"), 1);
    EXPECT_EQ(column_in_frame(title, std::string("Display Graphics ") + " " + c.shown), 1);
    EXPECT_EQ(row_in_frame(title, "  OK  "), 3);
    EXPECT_NE(first_screen().find("Cancel"), std::string::npos);
  }
  forget_screens();
  picture("shell", "graphics_params_form");
  keys({key::Esc});
  std::int16_t word = 1;
  env_graphics_dialog(&word);
  EXPECT_TRUE(std::filesystem::exists(picture_path()));
}

}  // namespace
