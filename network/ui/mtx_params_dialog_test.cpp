#include "network/ui/mtx_params_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "network/net_settings.h"
#include "network/net_state.h"
#include "platform/display/keys.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

// Fields of the form in order: place, criterion, cost per mile, cost per hour, path mode,
// deviation, first and second cutover, OK, More, Cancel.
constexpr int kToOk = 8;

void tabs(int n) {
  for (int i = 0; i < n; ++i) keys({key::Tab});
}

class NetParams : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    mtx_free();
  }
  void TearDown() override {
    mtx_free();
    param_test::EnvScreen::TearDown();
  }
  NetSettings now() const { return net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header)); }
  NetSettings on_disk() const {
    EnvHeader h = header_on_disk();
    return net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&h));
  }
  void set(const std::function<void(NetSettings&)>& change) {
    NetSettings s = now();
    change(s);
    net_settings_to_header(s, reinterpret_cast<std::uint8_t*>(&env_state().header));
    ASSERT_EQ(env_write_header(), 0);
  }
  void touch(const char* host_name) { std::ofstream(env_dir_.path() + "/" + host_name) << "x"; }
  bool exists(const char* host_name) const { return std::filesystem::exists(env_dir_.path() + "/" + host_name); }
};

TEST_F(NetParams, OkStoresTheValuesAndDropsDerivedFiles) {
  touch("TEST.SLM");
  // Criterion: the list opens on a key, Enter takes its first item (Cost).
  keys({key::Tab, key::Space, key::Enter, key::Tab});
  type("2.5");
  keys({key::Tab, key::Tab, key::Tab});
  type("20");
  tabs(kToOk - 5);
  keys({key::Enter});
  mtx_network_params_dialog();
  for (const NetSettings& s : {now(), on_disk()}) {
    EXPECT_EQ(s.criterion, 'C');
    EXPECT_EQ(s.cost_per_mile, 250);
    EXPECT_EQ(s.deviation, 20);
    EXPECT_EQ(s.cost_per_hour, 3000);
    EXPECT_EQ(s.path_mode, 'A');
  }
  EXPECT_FALSE(exists("TEST.SLM"));  // the costs changed
}

TEST_F(NetParams, CriterionAloneInvalidatesNothing) {
  touch("TEST.SLM");
  keys({key::Tab, key::Space, key::Enter});
  tabs(kToOk - 1);
  keys({key::Enter});
  mtx_network_params_dialog();
  EXPECT_EQ(on_disk().criterion, 'C');
  EXPECT_TRUE(exists("TEST.SLM"));
}

TEST_F(NetParams, CutoversMustRise) {
  set([](NetSettings& s) { s.cutover[0] = 50, s.cutover[1] = 50; });
  tabs(kToOk);
  keys({key::Enter, key::Enter, key::Esc});  // OK, the message, then leave
  mtx_network_params_dialog();
  EXPECT_TRUE(any_screen_has("530"));
  EXPECT_EQ(on_disk().cutover[0], 50);
  // Both 0 are accepted: the first is 0.
  set([](NetSettings& s) { s.cutover[0] = 0, s.cutover[1] = 0; s.deviation = 15; });
  forget_screens();
  tabs(5);
  type("7");
  tabs(kToOk - 5);
  keys({key::Enter});
  mtx_network_params_dialog();
  EXPECT_EQ(on_disk().deviation, 7);
  EXPECT_FALSE(any_screen_has("530"));
}

TEST_F(NetParams, MatrixMovesBetweenDiskAndMemory) {
  mtx_set(std::make_unique<MatrixHandle>());  // a matrix file is loaded
  keys({key::Space, key::Enter});             // Memory
  tabs(kToOk);
  keys({key::Enter});
  mtx_network_params_dialog();
  EXPECT_EQ(net_state().matrix, nullptr);
  EXPECT_EQ(header_on_disk().matrix_in_memory, 1);
  // Back to Disk without a matrix file: message 189, the switch still made, nothing loaded.
  forget_screens();
  keys({key::Space, key::Down, key::Enter});
  tabs(kToOk);
  keys({key::Enter, key::Enter});
  mtx_network_params_dialog();
  EXPECT_TRUE(any_screen_has("189"));
  EXPECT_EQ(header_on_disk().matrix_in_memory, 0);
  EXPECT_EQ(net_state().matrix, nullptr);
}

TEST_F(NetParams, SpeedSettingsAreCheckedAndKeptWhenTheFormIsCancelled) {
  touch("TEST.MTX");  // a built matrix keeps its speeds: the user is told
  tabs(kToOk + 1);
  keys({key::Enter});  // More
  // Speed settings: limits, three band speeds, nine link-type speeds, OK, Cancel.
  keys({key::Tab, key::Tab});
  type("30");  // 30, 30, 45 would pass; make the first band faster than the second
  keys({key::Tab});
  type("20");
  tabs(11);
  keys({key::Enter, key::Enter});  // OK refused with 551, the message closed
  for (int i = 0; i < 11; ++i) keys({key::ShiftTab});
  type("40");  // back on the second band speed: 30, 40, 45
  keys({key::Tab});
  for (int i = 0; i < 4; ++i) keys({key::Tab});
  type("60");  // link type 4
  tabs(6);
  keys({key::Enter, key::Enter});  // OK, then the note about the matrix file
  keys({key::Esc});                // the Network Parameters form is left without OK
  mtx_network_params_dialog();
  EXPECT_TRUE(any_screen_has("551"));
  EXPECT_TRUE(any_screen_has("1964"));
  for (const NetSettings& s : {now(), on_disk()}) {
    EXPECT_EQ(s.band_speed[0], 30);
    EXPECT_EQ(s.band_speed[1], 40);
    EXPECT_EQ(s.band_speed[2], 45);
    EXPECT_EQ(s.type_speed[3], 60);
  }
}

}  // namespace

namespace {

TEST_F(NetParams, Layout) {
  picture("network/ui", "net_params");
  keys({key::Esc});
  mtx_network_params_dialog();
  const std::string title = " Network Parameters ";
  expect_places(title, {
      {" Build Matrix in Memory or Disk?  D", 1, 0},
      {" Min Cost/Dist/Time for Network?  T", 2, 0},
      {"  1.00", 3, 34},
      {" 30.00", 4, 34},
      {"A", 6, 34},
      {"15%", 7, 34},
      {"  1.0", 9, 34},
      {"   OK   ", 11, 2},
      {" More ", 11, 17},
      {" Cancel ", 11, 31},
  });
  forget_screens();
  picture("network/ui", "speed_settings");
  keys({key::Esc});
  mtx_speed_settings_form();
  const std::string speed = " Speed Settings ";
  EXPECT_TRUE(frame_has(speed, 2, 1, "Dist  0 -->"));
  EXPECT_TRUE(frame_has(speed, 2, 18, "-->    25--> 9999"));  // the current field shows its text left-aligned
  EXPECT_TRUE(frame_has(speed, 3, 1, "Speed    20       30       45"));
  EXPECT_TRUE(frame_has(speed, 8, 2, " 10  20  25  30  35  40  45  50  55"));
}

}  // namespace
