// Shared pieces of the parameter forms' tests: a headless screen, an open environment on
// drive C:, a small definition library on drive T:, and the screens the forms showed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/form.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "shell/frm_test_util.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"

namespace param_test {

class EnvScreen : public frm_test::Screen {
 protected:
  void SetUp() override {
    frm_test::Screen::SetUp();
    setenv("KVDESK_FSYNC", "0", 1);
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', env_dir_.path()));
    ASSERT_TRUE(dos::set_drive('T', lib_dir_.path()));
    const std::vector<MsgEntry> entries = {
        {190, "The environment has no nodes. Nothing was built.", 0},
        {513, "No location names a node of the network. Nothing was built.", 0},
        {572, "Write failed.", 0},
        {701, "The travel matrix cannot be written or opened.", 0},
        {900, "Stopped by the user.", 0},
        {1961, "The network has more than 15998 nodes: the %d after the first 15998 were left out.", 0},
        {1963, "Node %s was left out of the network: its ID repeats or breaks key order.", 0},
    };
    ASSERT_EQ(msg_catalogue_build(entries, lib_dir_.path() + "/TEST.LIB"), "");
    msg_library_open_close("T:\\TEST.LIB");
    env_state() = EnvState{};
    ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
    ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
    std::memcpy(env_state().env_dir, "C:\\", 3);
    std::memcpy(env_state().env_name, "TEST    ", 8);
    kit::set_input_hook([this](const kit::Input&) {
      screens_.push_back(display::screen_text());
      if (screens_.size() == 1 && !picture_.empty()) display::save_png(picture_);
      return false;
    });
  }
  void TearDown() override {
    kit::set_input_hook(nullptr);
    if (env_state().file) kf_close(env_state().file);
    env_state() = EnvState{};
    msg_library_open_close("");
    dos::remove_drive('T');
    dos::reset_drives_from_environment();
    frm_test::Screen::TearDown();
  }
  // The next run saves the screen its first key finds as <build>/<dir>/<name>.png.
  void picture(const std::string& dir, const std::string& name) {
    picture_ = std::string(KV_BINARY_DIR) + "/" + dir + "/" + name + ".png";
  }
  const std::string& picture_path() const { return picture_; }
  // The screen as the first key of the run found it.
  std::string first_screen() const { return screens_.empty() ? std::string() : screens_.front(); }
  bool any_screen_has(const std::string& text) const {
    for (const std::string& s : screens_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  void forget_screens() { screens_.clear(); }
  const std::vector<std::string>& screens() const { return screens_; }
  // Column of `text` inside the double frame whose top row shows `title` (first screen).
  int column_in_frame(const std::string& title, const std::string& text) const {
    const std::string s = first_screen();
    const std::size_t at = s.find(title), t = s.find(text);
    if (at == std::string::npos || t == std::string::npos) return -1;
    const std::string row = s.substr(s.rfind('\n', at) + 1, 80);
    return int(t - (s.rfind('\n', t) + 1)) - int(row.find(char(kit::glyph::DTL))) - 1;
  }
  // Row of `text` below the top edge of the frame that shows `title` (first screen).
  int row_in_frame(const std::string& title, const std::string& text) const {
    const std::string s = first_screen();
    const std::size_t at = s.find(title), t = s.find(text);
    if (at == std::string::npos || t == std::string::npos) return -1;
    auto row_of = [&](std::size_t p) { return int(std::count(s.begin(), s.begin() + std::ptrdiff_t(p), '\n')); };
    return row_of(t) - row_of(at) - 1;
  }
  // Inner row `row` of the frame whose top edge shows `title` (first screen), from the column
  // after its left edge to the end of the screen line.
  std::string frame_line(const std::string& title, int row) const {
    const std::string s = first_screen();
    const std::size_t at = s.find(title);
    if (at == std::string::npos) return "";
    const std::size_t top = s.rfind('\n', at) + 1;
    const std::size_t left = s.substr(top, 80).find(char(kit::glyph::DTL));
    const std::size_t line = top + std::size_t(row + 1) * 81;
    if (left == std::string::npos || line + 80 > s.size()) return "";
    return s.substr(line + left + 1, 80 - left - 1);
  }
  // Does inner row `row` of that frame hold `text` at column `col`?
  ::testing::AssertionResult frame_has(const std::string& title, int row, int col, const std::string& text) const {
    const std::string l = frame_line(title, row);
    if (l.compare(std::size_t(col), text.size(), text) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " is \"" << l << "\"";
  }
  // A text a form shows, at its row and column inside a frame.
  struct Place {
    std::string text;
    int row, col;
  };
  // Every place's text stands where it says inside the frame titled `title` (first screen).
  void expect_places(const std::string& title, std::initializer_list<Place> places) const {
    for (const Place& p : places) {
      SCOPED_TRACE(p.text);
      EXPECT_TRUE(frame_has(title, p.row, p.col, p.text));
    }
  }
  // The header record as the environment file holds it.
  EnvHeader header_on_disk() const {
    EnvHeader h;
    std::memset(&h, 0, sizeof h);
    h.key = 'g';
    EXPECT_EQ(kf_read(env_state().file, &h, sizeof h, 1, 1), std::int16_t(sizeof h));
    return h;
  }
  dos::testing::TempDir env_dir_, lib_dir_;

 private:
  std::vector<std::string> screens_;
  std::string picture_;
};

inline bool same_bytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace param_test
