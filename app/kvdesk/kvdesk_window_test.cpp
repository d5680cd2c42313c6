// The real kvdesk in its SDL window on a private X server, used as a user would use it: X keys,
// clicks and window changes (resized, taken off the screen and back), a menu and a form opened
// with the mouse, a name typed into a field and saved, and Exit. What the window shows is read
// back from the X server after every step: the picture must be the desk's screen scaled to the
// window with its proportions kept, and its text is read from the pixels with the screen font.
// The desk's state is polled from those pictures; nothing waits a fixed time for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/kvdesk/desk_process.h"
#include "platform/display/display.h"
#include "platform/display/png_read.h"
#include "platform/display/render.h"
#include "platform/display/sdl/xvfb_harness.h"
#include "platform/kit/font.h"

namespace {

namespace fs = std::filesystem;
namespace xt = display::xtest;
using desk_process::Child;
using desk_process::now_ms;
using desk_process::read_text;
using display::kHeight;
using display::kWidth;

// The machine may be busy with other builds: every wait for the desk is bounded generously.
constexpr int kLimitMs = 90000;
constexpr int kPollMs = 100;

const std::string kBarTitles = "Display  Map  Environment  Network  Location  Order  Route  Operations";

// What the window shows, brought back to the desk's 640 x 480 screen: the pixels and the text
// read from them.
struct Shot {
  int win_w = 0, win_h = 0;
  std::vector<std::uint32_t> px;  // kWidth * kHeight, 0xRRGGBB
  std::string text;               // kRows lines of kColumns characters (code page 437), '\n' between
  std::string line(int row) const { return text.substr(std::size_t(row) * (display::kColumns + 1), display::kColumns); }
  // Where a text stands on the screen: its first cell, or false.
  bool find(const std::string& s, int& col, int& row) const {
    const std::size_t at = text.find(s);
    if (at == std::string::npos) return false;
    row = int(at / (display::kColumns + 1)), col = int(at % (display::kColumns + 1));
    return true;
  }
  bool shows(const std::string& s) const { return text.find(s) != std::string::npos; }
  std::string printable() const {
    std::string t = text;
    for (char& c : t)
      if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)) c = '.';
    return t;
  }
};

// The glyph each 8 x 16 pattern of ink shows; the printable characters take a pattern first, so
// a letter is read as itself wherever another code has the same picture.
const std::map<std::array<std::uint8_t, 16>, char>& glyphs() {
  static const auto table = [] {
    std::map<std::array<std::uint8_t, 16>, char> t;
    auto add = [&](int c) {
      std::array<std::uint8_t, 16> g;
      std::memcpy(g.data(), kit::kFont8x16[c], 16);
      t.emplace(g, char(c));
    };
    for (int c = 0x21; c < 0x7F; ++c) add(c);
    for (int c = 0; c < 256; ++c) add(c);
    return t;
  }();
  return table;
}

// One cell as text: a cell of one colour is blank, a cell of two colours is the glyph its ink
// draws, anything else (the map, the pointer) is unreadable.
char read_cell(const std::vector<std::uint32_t>& px, int col, int row) {
  std::uint32_t colours[2];
  int n = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t c = px[std::size_t(row * 16 + y) * kWidth + std::size_t(col * 8 + x)];
      if ((n > 0 && c == colours[0]) || (n > 1 && c == colours[1])) continue;
      if (n == 2) return '\x7F';
      colours[n++] = c;
    }
  if (n == 1) return ' ';
  for (const std::uint32_t ink : colours) {
    std::array<std::uint8_t, 16> g{};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if (px[std::size_t(row * 16 + y) * kWidth + std::size_t(col * 8 + x)] == ink) g[std::size_t(y)] |= std::uint8_t(0x80 >> x);
    const auto it = glyphs().find(g);
    if (it != glyphs().end()) return it->second;
  }
  return '\x7F';
}

// The window picture as the screen it shows: every window pixel of the picture must be the
// screen pixel the fit puts there and every pixel around the picture black.
bool unscale(const xt::Image& img, Shot& shot, std::string& error) {
  const display::Fit fit = display::fit_window(img.width, img.height);
  shot.win_w = img.width, shot.win_h = img.height;
  shot.px.assign(std::size_t(kWidth) * kHeight, 0);
  for (int sy = 0; sy < kHeight; ++sy)
    for (int sx = 0; sx < kWidth; ++sx) shot.px[std::size_t(sy) * kWidth + sx] = img.at(fit.col[sx], fit.row[sy]);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const bool inside = x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h;
      const std::uint32_t want = inside ? shot.px[std::size_t(fit.screen_y(y)) * kWidth + fit.screen_x(x)] : 0u;
      if (img.at(x, y) != want) {
        error = "window pixel " + std::to_string(x) + "," + std::to_string(y) + " of " + std::to_string(img.width) +
                "x" + std::to_string(img.height) + " is not the screen scaled to fit";
        return false;
      }
    }
  shot.text.clear();
  for (int row = 0; row < display::kRows; ++row) {
    if (row) shot.text += '\n';
    for (int col = 0; col < display::kColumns; ++col) shot.text += read_cell(shot.px, col, row);
  }
  return true;
}

class kvdesk_window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xt::tools_present()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    work_ = fs::temp_directory_path() / ("kvdesk_window_test." + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "c");
    make_environment();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(x_.start(2100, 1600));  // room for the largest window the test asks for
    // SDL's session bus library keeps a buffer for the life of the process, not the desk's to free.
    std::ofstream(work_ / "lsan.supp") << "leak:libdbus-1.so\n";
  }
  void TearDown() override {
    desk_.reset();
    x_.stop();
    if (!HasFailure() && !work_.empty()) fs::remove_all(work_);
  }

  std::vector<std::pair<std::string, std::string>> desk_vars(const std::string& display_kind) const {
    return {{"KVDESK_DISPLAY", display_kind},
            {"KVDESK_DRIVE_D", KV_PROGDATA_DIR},
            {"KVDESK_PATH", "D:\\"},
            {"KVDESK_SCRIPT", ""},
            {"KVDESK_SCALE", display_kind == "sdl" ? "1" : ""},
            {"SDL_VIDEODRIVER", display_kind == "sdl" ? "x11" : ""},
            {"LSAN_OPTIONS", "suppressions=" + (work_ / "lsan.supp").string() + ":print_suppressions=0"}};
  }

  // Plays a script on the headless desk in dir; the desk must end with Exit's code.
  void run_headless(const fs::path& dir, const std::string& script, const std::string& name) {
    const fs::path path = work_ / (name + ".txt");
    std::ofstream(path) << script;
    auto vars = desk_vars("headless");
    vars.emplace_back("KVDESK_SCRIPT", path.string());
    Child c;
    ASSERT_TRUE(c.start({KV_KVDESK_EXE}, vars, dir, work_ / (name + ".out"), work_ / (name + ".err")));
    ASSERT_TRUE(c.wait_end(kLimitMs)) << name << ": the headless desk did not end";
    ASSERT_EQ(c.status(), 99) << name << ": " << read_text(work_ / (name + ".err"));
  }

  // A small environment: the desk's own new DEMO.ENV (remembered in KVENV.GRF, so the desk
  // opens it at start) with the hand-made demo network and locations.
  void make_environment() {
    run_headless(work_ / "c", read_text(fs::path(KV_SOURCE_DIR) / "scripts/demo/create_env.txt"), "create");
    ASSERT_FALSE(HasFatalFailure());
    std::string said;
    ASSERT_EQ(xt::run({"bash", std::string(KV_SOURCE_DIR) + "/scripts/demo/fill.sh", KV_KVTOOL_EXE,
                       (work_ / "c" / "DEMO.ENV").string()},
                      &said),
              0)
        << said;
    // The first screen as the desk draws it from this very state, for the window to match.
    fs::copy(work_ / "c", work_ / "ref");
    run_headless(work_ / "ref", "key Enter\npng " + (work_ / "main.png").string() + "\nkey Alt+D x Enter\n", "ref");
    ASSERT_FALSE(HasFatalFailure());
    int w = 0, h = 0;
    reference_ = display::read_png_rgb((work_ / "main.png").string(), w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
  }

  void start_desk() {
    // The server has told its number, but a heavily loaded machine can still be slow to take
    // its first clients: the desk is started once the server answers one.
    const std::uint32_t start = now_ms();
    while (xt::xdotool({"getdisplaygeometry"}) != 0) {
      if (now_ms() - start > std::uint32_t(kLimitMs)) FAIL() << "the X server does not answer";
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    // A connection the window system refuses is the test machine's trouble, not the desk's:
    // it gets one more try, and the reason is shown if that fails too.
    for (int attempt = 1; window_.empty(); ++attempt) {
      desk_ = std::make_unique<Child>();
      ASSERT_TRUE(desk_->start({KV_KVDESK_EXE}, desk_vars("sdl"), work_ / "c", work_ / "desk.out", work_ / "desk.err"));
      while (window_.empty()) {
        std::string out;
        if (xt::run({"xdotool", "search", "--name", "^kvdesk$"}, &out) == 0 && !out.empty()) {
          window_ = out.substr(0, out.find('\n'));
        } else if (desk_->ended()) {
          const std::string err = stderr_text();
          if (attempt == 1 && err.find("cannot open a window") != std::string::npos) break;
          FAIL() << "the desk ended with " << desk_->status() << " before its window opened: " << err;
        } else if (now_ms() - start > std::uint32_t(kLimitMs)) {
          FAIL() << "the desk's window did not open";
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
      }
    }
    // The window is read back from the screen, so the largest size must lie on it whole.
    ASSERT_EQ(xt::xdotool({"windowmove", "--sync", window_, "0", "0"}), 0);
    ASSERT_EQ(xt::xdotool({"windowfocus", "--sync", window_}), 0);
  }

  std::string stderr_text() const { return read_text(work_ / "desk.err"); }

  // Reads the window until what it shows at the expected size satisfies ok; the last picture
  // read stays in shot_.
  ::testing::AssertionResult await(const std::string& what, const std::function<bool(const Shot&)>& ok) {
    const std::uint32_t start = now_ms();
    std::string why = "nothing read";
    for (;;) {
      if (desk_->ended())
        return ::testing::AssertionFailure() << "waiting for " << what << ", the desk ended with " << desk_->status()
                                             << ":\n" << stderr_text();
      xt::Image img;
      Shot s;
      if (!xt::capture(window_, img, why)) {
      } else if (img.width != win_w_ || img.height != win_h_) {
        why = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height);
      } else if (unscale(img, s, why)) {
        shot_ = std::move(s);
        if (ok(shot_)) return ::testing::AssertionSuccess();
        why = "the window shows:\n" + shot_.printable();
      }
      if (now_ms() - start > std::uint32_t(kLimitMs))
        return ::testing::AssertionFailure() << "waiting for " << what << " in a " << win_w_ << "x" << win_h_
                                             << " window: " << why;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }

  ::testing::AssertionResult await_text(const std::string& text) {
    return await("\"" + text + "\"", [&](const Shot& s) { return s.shows(text); });
  }

  // The window pixel at the middle of screen pixel (sx, sy) as the window lays the screen out now.
  std::pair<int, int> window_point(int sx, int sy) const {
    const display::Fit fit = display::fit_window(win_w_, win_h_);
    return {(fit.col[sx] + fit.col[sx + 1]) / 2, (fit.row[sy] + fit.row[sy + 1]) / 2};
  }

  void move_to(int sx, int sy) {
    const auto [wx, wy] = window_point(sx, sy);
    ASSERT_EQ(xt::xdotool({"mousemove", "--window", window_, std::to_string(wx), std::to_string(wy)}), 0);
  }

  // A click on the first cell of a text the window shows now.
  void click_text(const std::string& text, int col_offset = 0) {
    int col = 0, row = 0;
    ASSERT_TRUE(shot_.find(text, col, row)) << "no \"" << text << "\" on:\n" << shot_.printable();
    const auto [wx, wy] = window_point((col + col_offset) * 8 + 4, row * 16 + 8);
    ASSERT_EQ(xt::xdotool({"mousemove", "--window", window_, std::to_string(wx), std::to_string(wy), "click", "1"}), 0);
  }

  void resize(int w, int h) {
    ASSERT_EQ(xt::xdotool({"windowsize", "--sync", window_, std::to_string(w), std::to_string(h)}), 0);
    win_w_ = w, win_h_ = h;
  }

  // True when the screen is the reference picture but for the pointer standing at (x, y).
  bool is_reference(const Shot& s, int x, int y) const {
    const display::Rect p = display::pointer_rect(x, y);
    for (int sy = 0; sy < kHeight; ++sy)
      for (int sx = 0; sx < kWidth; ++sx) {
        if (sx >= p.x0 && sx <= p.x1 && sy >= p.y0 && sy <= p.y1) continue;
        if (s.px[std::size_t(sy) * kWidth + sx] != reference_[std::size_t(sy) * kWidth + sx]) return false;
      }
    return true;
  }

  fs::path work_;
  xt::Xvfb x_;
  std::unique_ptr<Child> desk_;
  std::string window_;
  int win_w_ = kWidth, win_h_ = kHeight;
  Shot shot_;
  std::vector<std::uint32_t> reference_;
};

TEST_F(kvdesk_window, TheDeskTakesXInputThroughWindowChangesAndSavesWhatWasTyped) {
  start_desk();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(await_text("Press any key to continue..."));
  ASSERT_EQ(xt::xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(await_text(kBarTitles));

  // The first screen is the one the headless desk draws from the same files, pixel for pixel,
  // at the window's first size and resized; the pointer stands where it was moved to.
  const int px = 600, py = 300;
  move_to(px, py);
  ASSERT_TRUE(await("the first screen", [&](const Shot& s) { return is_reference(s, px, py); }));
  resize(900, 700);
  ASSERT_TRUE(await("the first screen", [&](const Shot& s) { return is_reference(s, px, py); }));

  // The menu and the form open with clicks where the resized window shows them.
  click_text("Environment");
  ASSERT_TRUE(await_text("Loc Zone Compatibility"));
  click_text("Parameters");
  ASSERT_TRUE(await_text(" Environment Parameters "));
  resize(1000, 800);
  ASSERT_TRUE(await_text(" Environment Parameters "));

  // A click in the name field (the line under its label), then the name typed.
  click_text("Company Name", 3);
  ASSERT_TRUE(await_text("Name length may be up to 32 characters"));
  move_to(px, py);  // the pointer out of the form, so it hides no text
  ASSERT_EQ(xt::xdotool({"type", "--delay", "30", "xvfb freight"}), 0);
  ASSERT_TRUE(await_text("XVFB FREIGHT"));
  int col = 0, row = 0, label_col = 0, label_row = 0;
  ASSERT_TRUE(shot_.find("XVFB FREIGHT", col, row));
  ASSERT_TRUE(shot_.find("Company Name", label_col, label_row));
  EXPECT_EQ(row, label_row + 1);
  EXPECT_EQ(col, label_col);

  // Taken off the screen (as minimised) and back, the window shows the form as it stands.
  ASSERT_EQ(xt::xdotool({"windowunmap", "--sync", window_}), 0);
  ASSERT_EQ(xt::xdotool({"windowmap", "--sync", window_}), 0);
  ASSERT_EQ(xt::xdotool({"windowfocus", "--sync", window_}), 0);
  ASSERT_TRUE(await_text("XVFB FREIGHT"));
  resize(2000, 1500);
  ASSERT_TRUE(await_text("XVFB FREIGHT"));
  click_text("   OK   ", 3);
  ASSERT_TRUE(await("the form closed", [](const Shot& s) {
    return s.shows(kBarTitles) && !s.shows("Environment Parameters");
  }));

  // Display > Exit, answered Yes, ends the desk with its exit code.
  ASSERT_EQ(xt::xdotool({"key", "alt+d"}), 0);
  ASSERT_TRUE(await_text("Exit"));
  ASSERT_EQ(xt::xdotool({"key", "x"}), 0);
  ASSERT_TRUE(await_text(" Exit to DOS? "));
  ASSERT_EQ(xt::xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(desk_->wait_end(kLimitMs)) << "the desk did not end";
  EXPECT_EQ(desk_->status(), 99) << stderr_text();
  const std::string err = stderr_text();
  // Nothing of the window system or the sound libraries reaches the user's terminal.
  EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
  EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;

  // The name is in the environment's header: offset 8, 32 characters.
  std::string header;
  ASSERT_EQ(xt::run({KV_KVTOOL_EXE, "kf", "get", (work_ / "c" / "DEMO.ENV").string(), "67", "--hex"}, &header), 0);
  ASSERT_GE(header.size(), std::size_t(80));
  std::string company;
  for (std::size_t i = 16; i < 80; i += 2) company += char(std::stoi(header.substr(i, 2), nullptr, 16));
  EXPECT_EQ(company, "XVFB FREIGHT" + std::string(20, ' '));
}

}  // namespace
