// The window on a private X server: real key presses and clicks arrive as the desk's codes,
// and the window shows the framebuffer at its scale.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/display/sdl/xvfb_harness.h"

// SDL talks to the session bus when it opens a window; the bus library keeps a buffer for
// the life of the process, which is not this display's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

int breaks = 0;

class display_sdl_window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display::xtest::tools_present()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    ASSERT_TRUE(x_.start());
    setenv("KVDESK_DISPLAY", "sdl", 1);
    setenv("KVDESK_SCALE", "2", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(display::open()) << display::open_error();
    window_ = display::xtest::find_window("kvdesk");
    ASSERT_FALSE(window_.empty());
    ASSERT_EQ(display::xtest::xdotool({"windowfocus", "--sync", window_}), 0);
    display::xtest::collect(100, 300, true);  // focus and exposure settle
  }
  void TearDown() override {
    display::close();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KVDESK_SCALE");
    setenv("KVDESK_DISPLAY", "headless", 1);
  }

  display::xtest::Xvfb x_;
  std::string window_;
};

TEST_F(display_sdl_window, KeysArriveAsBiosCodes) {
  display::set_break_hook([] { ++breaks; });
  ASSERT_EQ(display::xtest::xdotool({"key", "--delay", "10", "alt+f", "ctrl+Right", "F11", "shift+F12",
                                     "a", "shift+a", "7", "Return", "shift+Tab", "KP_Add", "ctrl+c",
                                     "alt+2", "space", "Escape"}),
            0);
  const std::vector<std::uint16_t> want = {0x2100, 0x7400, 0x8500, 0x8800, 0x1E61, 0x1E41, 0x0837,
                                           0x1C0D, 0x0F00, 0x4E2B, 0x2E03, 0x7900, 0x3920, 0x011B};
  const auto got = display::xtest::collect(want.size());
  std::vector<std::uint16_t> codes;
  for (const auto& ev : got) {
    EXPECT_EQ(ev.kind, display::EventKind::Key);
    codes.push_back(ev.key);
  }
  EXPECT_EQ(codes, want);
  EXPECT_EQ(breaks, 1);
  display::set_break_hook(nullptr);
}

TEST_F(display_sdl_window, OtherLayoutsTypeTheirTextAndKeepAltByPosition) {
  if (!display::xtest::have_program("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
  ASSERT_EQ(display::xtest::run({"setxkbmap", "-layout", "de"}), 0);
  display::xtest::collect(100, 300, true);  // the window learns the new map
  // On the German board Z and Y swap places and a-umlaut sits where the US apostrophe is: typed
  // text follows the layout (in code page 437), Alt combinations the key's place.
  ASSERT_EQ(display::xtest::xdotool({"key", "--delay", "10", "z", "adiaeresis", "alt+z", "ctrl+z"}), 0);
  const std::vector<std::uint16_t> want = {0x157A, 0x2884, key::Alt('Y'), key::Ctrl('Y')};
  std::vector<std::uint16_t> codes;
  for (const auto& ev : display::xtest::collect(want.size())) codes.push_back(ev.key);
  EXPECT_EQ(codes, want);
}

TEST_F(display_sdl_window, ClicksArriveInScreenPixels) {
  ASSERT_EQ(display::xtest::xdotool({"mousemove", "--window", window_, "240", "90", "click", "1",
                                     "mousemove", "--window", window_, "1001", "801", "click", "3"}),
            0);
  const auto got = display::xtest::collect(4);
  ASSERT_EQ(got.size(), 4u);
  using K = display::EventKind;
  EXPECT_EQ(got[0].kind, K::MouseDown);
  EXPECT_EQ(got[0].x, 120);
  EXPECT_EQ(got[0].y, 45);
  EXPECT_EQ(got[0].button, display::kLeft);
  EXPECT_EQ(got[0].mask, display::kMaskLeftDown);
  EXPECT_EQ(got[1].kind, K::MouseUp);
  EXPECT_EQ(got[1].mask, display::kMaskLeftUp);
  EXPECT_EQ(got[2].kind, K::MouseDown);
  EXPECT_EQ(got[2].x, 500);
  EXPECT_EQ(got[2].y, 400);
  EXPECT_EQ(got[2].button, display::kRight);
  EXPECT_EQ(got[3].kind, K::MouseUp);
  EXPECT_EQ(got[3].buttons, 0);
  EXPECT_EQ(display::mouse_x(), 500);
}

TEST_F(display_sdl_window, WindowShowsTheFramebufferAndThePointer) {
  EXPECT_EQ(display::scale(), 2);
  for (int y = 0; y < display::kHeight; ++y)
    for (int x = 0; x < display::kWidth; ++x) display::pixel(x, y) = std::uint8_t((x / 3 ^ y / 7) & 15);
  display::set_palette_register(1, 0x3C);
  display::mark_all_dirty();
  display::present();
  display::xtest::Image img;
  std::string err;
  ASSERT_TRUE(display::xtest::capture(window_, img, err)) << err;
  EXPECT_TRUE(display::xtest::matches_screen(img, 2, err)) << err;

  // The pointer shows in the window, never in the framebuffer.
  display::mouse_move_to(300, 200);
  display::mouse_show();
  const std::uint8_t under = display::pixel(300, 200);
  display::present();
  ASSERT_TRUE(display::xtest::capture(window_, img, err)) << err;
  EXPECT_EQ(img.at(600, 400), 0x000000u);  // the outline at the tip
  EXPECT_EQ(img.at(603, 405), 0xFFFFFFu);  // fill inside the arrow (row 2, column 1)
  EXPECT_EQ(display::pixel(300, 200), under);
  display::mouse_hide();
  display::present();
  ASSERT_TRUE(display::xtest::capture(window_, img, err)) << err;
  EXPECT_TRUE(display::xtest::matches_screen(img, 2, err)) << err;
}

TEST_F(display_sdl_window, TheToneIsHeard) {
  // SDL's file "sound card" stands in for a speaker: the square wave lands in the file.
  const std::string out = ::testing::TempDir() + "kvdesk_tone_" + std::to_string(getpid()) + ".raw";
  std::remove(out.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  display::tone(1500, 1);
  display::tone(1500, 1);  // while the first still plays: not stacked
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(display::tone_count(), 2);
  bool heard = false;
  for (int i = 0; i < 100 && !heard; ++i) {
    display::wait_event(50);
    std::FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) continue;
    std::int16_t s = 0;
    while (!heard && std::fread(&s, sizeof s, 1, f) == 1) heard = s != 0;
    std::fclose(f);
  }
  EXPECT_TRUE(heard);
  std::remove(out.c_str());
}

TEST_F(display_sdl_window, TheToneLeavesTheTerminalAlone) {
  // Whatever sound set-up the machine has (none at all, in a container), the sound library's
  // complaints never reach the terminal: the tone is played or silently left out.
  const std::string out = ::testing::TempDir() + "kvdesk_tone_stderr_" + std::to_string(getpid()) + ".txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  ::close(file);
  unsetenv("SDL_AUDIODRIVER");
  for (int i = 0; i < 2; ++i) {
    display::tone(880, 100);
    for (int k = 0; k < 10; ++k) display::wait_event(50);  // played out, the device is let go
  }
  std::fflush(stderr);
  dup2(saved, 2);
  ::close(saved);
  std::FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string said;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) said.append(buf, n);
  std::fclose(f);
  std::remove(out.c_str());
  EXPECT_EQ(said, "");
  EXPECT_EQ(display::tone_count(), 2);
}

TEST_F(display_sdl_window, ClosingTheWindowAsksTheDeskToClose) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(display::wait_event(2000).kind, display::EventKind::Close);
}

// An X error on the window's own connection (a request for a window that no longer exists, as
// SDL can leave one queued at shut-down) ends nothing: the display goes on taking events and
// showing the screen.
TEST_F(display_sdl_window, AnXErrorDoesNotEndTheProgram) {
  // Xlib has one error handler for the process, whichever connection the error comes on.
  using OpenDisplay = void* (*)(const char*);
  using MapWindow = int (*)(void*, unsigned long);
  using Sync = int (*)(void*, int);
  using CloseDisplay = int (*)(void*);
  const auto open_display = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
  const auto map_window = reinterpret_cast<MapWindow>(dlsym(RTLD_DEFAULT, "XMapWindow"));
  const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
  const auto close_display = reinterpret_cast<CloseDisplay>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
  ASSERT_TRUE(open_display && map_window && sync && close_display);
  void* x = open_display(nullptr);
  ASSERT_NE(x, nullptr);
  // No client holds this window ID: the server answers BadWindow, and the sync hands the error
  // to the handler before it returns.
  map_window(x, 0x1FFFFFFFUL);
  sync(x, 0);
  close_display(x);
  display::present();
  ASSERT_EQ(display::xtest::xdotool({"mousemove", "--window", window_, "20", "20", "click", "1"}), 0);
  bool clicked = false;
  for (const display::Event& ev : display::xtest::collect(2)) clicked = clicked || ev.kind == display::EventKind::MouseDown;
  EXPECT_TRUE(clicked);
}

}  // namespace
