// Shared pieces of the form layer's tests: a headless screen per test, fatal reports turned
// into exceptions, and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/memory.h"

namespace frm_test {

// What a fatal report said; thrown by the hook the fixtures install.
struct Fatal {
  int number;
  int count;
  std::string text;
};

inline void catch_fatal() {
  kit::set_fatal_hook([](int number, int count, const std::string& text) { throw Fatal{number, count, text}; });
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display::open(display::Backend::Headless));
    catch_fatal();
  }
  void TearDown() override {
    kit::set_fatal_hook(nullptr);
    kit::set_mem_refuse_hook(nullptr);
    display::close();
  }
};

inline void keys(std::initializer_list<std::uint16_t> ks) {
  for (std::uint16_t k : ks) display::push_key(k);
}
inline void type(const std::string& text) {
  for (char c : text) display::push_key(key::of_char(std::uint8_t(c)));
}
inline bool screen_has(const std::string& text) { return display::screen_text().find(text) != std::string::npos; }

}  // namespace frm_test
