// Shared pieces of the desk's shell tests: a headless screen, a scratch drive C:, a definition
// library built from a few messages, a fresh desk state per test, and the screens seen at waits.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/form.h"
#include "records/env_file.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"

namespace desk_test {

class Desk : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = (fs::temp_directory_path() /
            ("desk_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(dos::set_drive('C', dir_));
    ASSERT_TRUE(display::open(display::Backend::Headless));
    desk_state_reset();
    env_state().grenv_file = nullptr;
    env_state().file = nullptr;
  }
  void TearDown() override {
    kit::set_input_hook(nullptr);
    app_bars_destroy();
    msg_library_open_close("");
    display::close();
    std::filesystem::remove_all(dir_);
  }
  // A library holding the messages (message 0 the program's version unless given).
  void use_messages(std::vector<std::pair<int, std::string>> messages) {
    std::vector<MsgEntry> entries;
    bool has_version = false;
    for (const auto& [n, t] : messages) {
      entries.push_back({n, t, 0});
      has_version = has_version || n == 0;
    }
    if (!has_version) entries.insert(entries.begin(), {0, "10.0*09/29/95*", 0});
    ASSERT_EQ(msg_catalogue_build(entries, dir_ + "/KVDEF.LIB"), "");
    msg_library_open_close("C:\\KVDEF.LIB");
  }
  // From now on every input the kit reads first leaves the screen text in seen_.
  void watch_screens() {
    kit::set_input_hook([this](const kit::Input&) {
      seen_.push_back(display::screen_text());
      return false;
    });
  }
  std::string dir_;
  std::vector<std::string> seen_;
};

inline std::string line_of(const std::string& screen, int row) {
  return screen.substr(std::size_t(row) * (display::kColumns + 1), display::kColumns);
}

}  // namespace desk_test
