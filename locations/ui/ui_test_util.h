// Shared pieces of the location screens' tests: an open environment on drive C:, a headless
// screen, the shipped message texts in a library on drive T:, and the screens the forms showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "locations/loc_test_util.h"
#include "mapview/binding/gk_binding.h"
#include "platform/gk/gk.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/form.h"
#include "platform/kit/memory.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"

namespace ui_test {

using loc_test::put;
using loc_test::text;

// The user's actions of a test, played one at a time: each is handed to the display when the
// program has read the one before, so a click on a text finds it where the screen shows it then.
struct Step {
  std::uint16_t key = 0;
  std::string click;  // a text to click on
  int x = -1, y = -1; // or a screen point (pixels) to click at
};
inline std::deque<Step>& steps() {
  static std::deque<Step> s;
  return s;
}
// A step handed to the display that the program has not read yet.
inline bool& in_flight() {
  static bool f = false;
  return f;
}
inline void play_next() {
  in_flight() = false;
  if (steps().empty()) return;
  in_flight() = true;
  const Step st = steps().front();
  steps().pop_front();
  if (st.x >= 0) {
    display::push_click(st.x, st.y);
    return;
  }
  if (st.click.empty()) {
    display::push_key(st.key);
    return;
  }
  const std::string screen = display::screen_text();
  const std::size_t at = screen.find(st.click);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << st.click << "\" on the screen:\n" << screen;
    display::push_key(key::Esc);
    return;
  }
  const int row = int(at / 81), col = int(at % 81) + int(st.click.find_first_not_of(' '));
  display::push_click(col * 8 + 3, row * 16 + 7);
}
inline void add(Step st) {
  const bool click_first = !in_flight() && !st.click.empty();
  steps().push_back(std::move(st));
  if (in_flight()) return;
  if (click_first) {
    // Nothing is on the screen yet to click on: a key no form takes waits for the first one.
    in_flight() = true;
    display::push_key(key::F(12));
    return;
  }
  play_next();
}
inline void keys(std::initializer_list<std::uint16_t> ks) {
  for (std::uint16_t k : ks) add({k, ""});
}
inline void type(const std::string& t) {
  for (char c : t) add({key::of_char(std::uint8_t(c)), ""});
}
// A click on the first place the screen shows `text` (its first non-blank character).
inline void click(const std::string& text) { add({0, text}); }
// A click at a screen point (the map's picks).
inline void click_at(int x, int y) { add({0, "", x, y}); }

class Screen : public loc_test::Env {
 protected:
  // The built-in graphics kernel in mode 3, so that what a test draws lands on the screen.
  void load_graphics_kernel() {
    dir_.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
    gk_binding_reset();
    gk::terminate();
    ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
    const gk_word mode = 3;
    gk_set_mode(mode);
  }
  void SetUp() override {
    loc_test::Env::SetUp();
    ASSERT_TRUE(display::open(display::Backend::Headless));
    ASSERT_TRUE(dos::set_drive('T', lib_dir_.path()));
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/kvdef/messages.txt");
    std::stringstream all;
    all << in.rdbuf();
    const MsgCatalogue cat = msg_catalogue_parse(all.str());
    ASSERT_EQ(msg_catalogue_build(cat.entries, lib_dir_.path() + "/TEST.LIB"), "");
    msg_library_open_close("T:\\TEST.LIB");
    steps().clear();
    in_flight() = false;
    kit::set_input_hook([this](const kit::Input&) {
      screens_.push_back(display::screen_text());
      play_next();
      return false;
    });
  }
  void TearDown() override {
    // KVDESK_TEST_SCREENS=1 shows what a failing test's forms looked like.
    if (HasFailure() && std::getenv("KVDESK_TEST_SCREENS")) {
      std::string last;
      for (const std::string& sc : screens_)
        if (sc != last) std::fprintf(stderr, "%s\n%s\n", sc.c_str(), std::string(80, '=').c_str()), last = sc;
    }
    kit::set_input_hook(nullptr);
    steps().clear();
    in_flight() = false;
    msg_library_open_close("");
    dos::remove_drive('T');
    display::close();
    loc_test::Env::TearDown();
  }
  bool any_screen_has(const std::string& t) const {
    for (const std::string& s : screens_)
      if (s.find(t) != std::string::npos) return true;
    return false;
  }
  // The first screen that shows `t`, or empty.
  std::string screen_with(const std::string& t) const {
    for (const std::string& s : screens_)
      if (s.find(t) != std::string::npos) return s;
    return "";
  }
  // The last screen that shows `t`, or empty.
  std::string last_screen_with(const std::string& t) const {
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
      if (it->find(t) != std::string::npos) return *it;
    return "";
  }
  void forget_screens() { screens_.clear(); }
  std::string message(int n) const { return msg_text_trimmed(n, 80); }
  dos::testing::TempDir lib_dir_;
  std::vector<std::string> screens_;
};

}  // namespace ui_test
