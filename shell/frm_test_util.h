// Shared pieces of the form layer's tests: a headless screen per test, fatal reports turned
// into exceptions, scripted keys, and an empty environment to work on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/memory.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/net_invalidate.h"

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

// Blank-padded fixed-width text.
inline void put(char* field, int width, const std::string& text) {
  std::memset(field, ' ', std::size_t(width));
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), std::size_t(width)));
}

// An empty environment C:\TEST.ENV on a temporary drive C:, open as the current one with the
// standard edition; close() puts back what open() changed.
class TestEnv {
 public:
  void open() {
    setenv("KVDESK_FSYNC", "0", 1);
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir_.path()));
    env_state() = EnvState{};
    edition_settings() = EditionSettings{};
    ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
    ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  }
  void close() {
    if (env_state().file) kf_close(env_state().file);
    env_state() = EnvState{};
    edition_settings() = EditionSettings{};
    net_set_environment_base("");
    dos::reset_drives_from_environment();
  }

 private:
  dos::testing::TempDir dir_;
};

}  // namespace frm_test
