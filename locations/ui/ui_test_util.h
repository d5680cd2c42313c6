// Shared pieces of the location screens' tests: an open environment on drive C:, a headless
// screen, the shipped message texts in a library on drive T:, and the screens the forms showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "locations/loc_test_util.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/form.h"
#include "platform/kit/memory.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"

namespace ui_test {

using loc_test::put;
using loc_test::text;

inline void keys(std::initializer_list<std::uint16_t> ks) {
  for (std::uint16_t k : ks) display::push_key(k);
}
inline void type(const std::string& t) {
  for (char c : t) display::push_key(key::of_char(std::uint8_t(c)));
}

class Screen : public loc_test::Env {
 protected:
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
    kit::set_input_hook([this](const kit::Input&) {
      screens_.push_back(display::screen_text());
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
