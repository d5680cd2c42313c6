// A form in the real window on a private X server: keys typed and a click on the OK button reach
// the form as a user's would, and the window shows the kit's picture at its scale.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/display/render.h"
#include "platform/display/sdl/xvfb_harness.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"

// SDL talks to the session bus when it opens a window; the bus library keeps a buffer for the
// life of the process, which is not the kit's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kit {
namespace {

constexpr int kScale = 2;

// Ends a form run that waits for input that never comes, so a lost key fails the test instead of
// hanging it. The bound only matters when something is already wrong.
class Watchdog {
 public:
  Watchdog() : thread_([this] {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);  // the form sees the window close and ends with Esc
    }
  }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

class kit_sdl_window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display::xtest::tools_present()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    ASSERT_TRUE(x_.start(2100, 1600));  // room for the largest window size the tests ask for
    setenv("KVDESK_DISPLAY", "sdl", 1);
    setenv("KVDESK_SCALE", std::to_string(kScale).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(display::open()) << display::open_error();
    opened_ = true;
    window_ = display::xtest::find_window("kvdesk");
    ASSERT_FALSE(window_.empty());
    ASSERT_EQ(display::xtest::xdotool({"windowfocus", "--sync", window_}), 0);
  }
  void TearDown() override {
    if (opened_) display::close();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KVDESK_SCALE");
    setenv("KVDESK_DISPLAY", "headless", 1);
  }

  // Captures the window until it shows the framebuffer (at the whole scale it opened with, or
  // fitted to a window of the given size), within a generous bound: the server may draw the
  // last picture a moment after it was handed over.
  ::testing::AssertionResult window_shows_framebuffer(int width = 0, int height = 0) {
    display::present();
    std::string err;
    const std::uint32_t start = display::ticks_ms();
    do {
      display::xtest::Image img;
      if (display::xtest::capture(window_, img, err)) {
        if (width == 0 ? display::xtest::matches_screen(img, kScale, err)
                       : img.width == width && img.height == height
                             ? display::xtest::matches_fitted_screen(img, err)
                             : (err = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height),
                                false))
          return ::testing::AssertionSuccess();
      }
      display::wait_event(50);
    } while (display::ticks_ms() - start < 10000);
    return ::testing::AssertionFailure() << err;
  }

  display::xtest::Xvfb x_;
  bool opened_ = false;
  std::string window_;
};

TEST_F(kit_sdl_window, TypedKeysFillTheFieldsAndAClickOnOkEndsTheForm) {
  char name[8], city[8];
  std::memset(name, ' ', sizeof name);
  std::memset(city, ' ', sizeof city);
  Form f;
  f.put_text(0, 1, "Name", 0x1F);
  f.put_text(1, 1, "City", 0x1F);
  const std::string eight(8, kEditable);
  auto add = [&](const FieldFuncs* funcs, const std::string& tmpl, int row, int col, void* var,
                 const char* prompt) {
    const int n = f.add_field(tmpl, -1, row, col, 2);
    f.field(n).funcs = funcs;
    f.field(n).var = var;
    f.field(n).data[0] = prompt;
    return n;
  };
  add(&string_field, eight, 0, 8, name, "Enter a name");
  add(&string_field, eight, 1, 8, city, "Enter a city");
  const int ok = add(&button_field, "   OK   ", 3, 2, nullptr, "Save Changes and Exit");
  f.field(ok).data[1] = "1";
  const int cancel = add(&button_field, " Cancel ", 3, 12, nullptr, "Exit Without Saving");
  f.field(cancel).data[1] = "0";
  f.win.border = Border::TitlePrompt;
  f.win.title = " Two Fields ";
  f.win.rows = 4, f.win.cols = 24;
  f.win.row = 8, f.win.col = 20;
  f.win.attr = f.c_window = 0x1F;
  form_load_all(f);
  form_paint(f);
  ASSERT_TRUE(window_shows_framebuffer());

  // The X server queues the keys for the window; the run below takes them in order.
  ASSERT_EQ(display::xtest::xdotool({"key", "--delay", "10", "a", "b", "c", "Tab", "shift+k", "7"}), 0);
  const int col = form_screen_col(f, f.field(ok).col + 3), row = form_screen_row(f, f.field(ok).row);
  ASSERT_EQ(form_field_at(f, col, row), ok);
  const int x = col * 8 + 3, y = row * 16 + 7;
  // The pointer goes to the button once the form has taken the typed keys, and the button is
  // clicked once the pointer is seen there, as a user would do it.
  bool moved = false, clicked = false;
  set_input_hook([&](const Input& in) {
    if (!moved && in.code == key::of_char('7')) {
      moved = true;
      display::xtest::xdotool({"mousemove", "--window", window_, std::to_string(x * kScale),
                               std::to_string(y * kScale)});
    } else if (moved && !clicked && in.code == result::MouseEvent &&
               form_field_at(f, in.mouse.x / 8, in.mouse.y / 16) == ok) {
      clicked = true;
      display::xtest::xdotool({"click", "1"});
    }
    return false;
  });
  int result;
  {
    Watchdog guard;
    result = form_run(f);
  }
  set_input_hook(nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(name, 8), "abc     ");
  EXPECT_EQ(std::string(city, 8), "K7      ");
  EXPECT_EQ(display::screen_line(form_screen_row(f, 1)).substr(std::size_t(form_screen_col(f, 8)), 8),
            "K7      ");
  EXPECT_TRUE(window_shows_framebuffer());

  // Closing the form puts back what it covered, in the window too.
  form_close(f);
  EXPECT_TRUE(window_shows_framebuffer());
}

TEST_F(kit_sdl_window, ResizedMinimisedAndRestoredTheWindowKeepsThePictureAndTheClicksInPlace) {
  char name[8], city[8], zip[5];
  std::memset(name, ' ', sizeof name);
  std::memset(city, ' ', sizeof city);
  std::memset(zip, ' ', sizeof zip);
  Form f;
  f.put_text(0, 1, "Name", 0x1F);
  f.put_text(1, 1, "City", 0x1F);
  f.put_text(12, 40, "Zip", 0x1F);
  int fields[3];
  const char* vars[3] = {name, city, zip};
  const int rows[3] = {0, 1, 12}, cols[3] = {8, 8, 45}, widths[3] = {8, 8, 5};
  for (int i = 0; i < 3; ++i) {
    fields[i] = f.add_field(std::string(std::size_t(widths[i]), kEditable), -1, rows[i], cols[i], 1);
    f.field(fields[i]).funcs = &string_field;
    f.field(fields[i]).var = const_cast<char*>(vars[i]);
  }
  f.win.border = Border::Single;
  f.win.rows = 13, f.win.cols = 52;
  f.win.row = 3, f.win.col = 10;
  f.win.attr = f.c_window = 0x1F;
  // F10 ends the run with the field the cursor is in; the release of a click asks for it.
  f.special_keys = [](Form& form, std::uint16_t k) { return k == key::F(10) ? (form_end(form, 100 + form.current), 1) : 0; };
  int clicked_x = -1, clicked_y = -1;
  set_input_hook([&](const Input& in) {
    if (in.code == result::MouseEvent && (in.mouse.mask & 2)) clicked_x = in.mouse.x, clicked_y = in.mouse.y;
    if (in.code == result::MouseEvent && (in.mouse.mask & 4)) display::push_key(key::F(10));
    return false;
  });
  form_paint(f);

  // A click on the middle of a field's second cell, where the window shows it now.
  auto click_field = [&](int field, int width, int height) {
    const Field& fl = f.field(fields[field]);
    const int sx = form_screen_col(f, fl.col + 1) * 8 + 4, sy = form_screen_row(f, fl.row) * 16 + 8;
    const display::Fit fit = display::fit_window(width, height);
    const int wx = (fit.col[sx] + fit.col[sx + 1]) / 2, wy = (fit.row[sy] + fit.row[sy + 1]) / 2;
    clicked_x = clicked_y = -1;
    EXPECT_EQ(display::xtest::xdotool({"mousemove", "--window", window_, std::to_string(wx), std::to_string(wy),
                                       "click", "1"}),
              0);
    int got;
    {
      Watchdog guard;
      got = form_run(f);
    }
    EXPECT_EQ(got, 100 + fields[field]) << "the click at " << wx << "," << wy << " of " << width << "x" << height;
    EXPECT_EQ(clicked_x, sx);
    EXPECT_EQ(clicked_y, sy);
  };

  struct Size {
    int w, h;
  } sizes[] = {{900, 700}, {1000, 800}, {2000, 1500}};
  // The window is read back from the screen, so the largest must lie on it whole.
  ASSERT_EQ(display::xtest::xdotool({"windowmove", "--sync", window_, "0", "0"}), 0);
  int k = 0;
  for (const Size& sz : sizes) {
    ASSERT_EQ(display::xtest::xdotool({"windowsize", "--sync", window_, std::to_string(sz.w), std::to_string(sz.h)}), 0);
    ASSERT_TRUE(window_shows_framebuffer(sz.w, sz.h));
    click_field(k++ % 3, sz.w, sz.h);
    EXPECT_TRUE(window_shows_framebuffer(sz.w, sz.h));
  }

  // Minimised (the window manager takes the window off the screen), the picture changes meanwhile,
  // and restored it shows the picture as it is now.
  ASSERT_EQ(display::xtest::xdotool({"windowunmap", "--sync", window_}), 0);
  form_goto(f, fields[1]);
  put_text(0, 0, "changed while minimised", 0x4E);
  display::present();
  display::xtest::collect(1, 200);
  ASSERT_EQ(display::xtest::xdotool({"windowmap", "--sync", window_}), 0);
  ASSERT_TRUE(window_shows_framebuffer(2000, 1500));
  click_field(2, 2000, 1500);
  EXPECT_TRUE(window_shows_framebuffer(2000, 1500));
  set_input_hook(nullptr);
  form_close(f);
  EXPECT_TRUE(window_shows_framebuffer(2000, 1500));
}

}  // namespace
}  // namespace kit
