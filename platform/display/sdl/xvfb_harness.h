// Test support: a private X server (Xvfb) for driving the SDL window as a user would, with
// xdotool for keys and clicks and xwd for reading back what the window shows.
//
//   display::xtest::Xvfb x;
//   if (!display::xtest::tools_present()) GTEST_SKIP() << "Xvfb, xdotool or xwd missing";
//   ASSERT_TRUE(x.start());            // DISPLAY now names the private server
//   ... display::open(display::Backend::Sdl) ...
//   std::string win = display::xtest::find_window("kvdesk");
//   display::xtest::xdotool({"key", "alt+f"});
//   auto events = display::xtest::collect(1);
//   display::xtest::Image img; display::xtest::capture(win, img, err);
//   display::xtest::matches_screen(img, display::scale(), err);
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/render.h"

extern char** environ;

namespace display::xtest {

inline bool have_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t j = p.find(':', i);
    if (j == std::string::npos) j = p.size();
    const std::string dir = p.substr(i, j - i);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    i = j + 1;
  }
  return false;
}

inline bool tools_present() { return have_program("Xvfb") && have_program("xdotool") && have_program("xwd"); }

// Runs a program to its end; its standard output goes to out when given. Returns the exit
// status, or -1 when it could not be run.
inline int run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out) {
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (out) {
    ::close(fds[1]);
    if (rc == 0) {
      char buf[65536];
      ssize_t n;
      while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, std::size_t(n));
    }
    ::close(fds[0]);
  }
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return run(args);
}

// A private X server. The server picks a free display number itself and tells it through a
// pipe, so parallel tests never collide.
class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb() { stop(); }

  bool start(int width = 1400, int height = 1100) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    // The server holds none of the test's output streams: a test that ends without stopping it
    // (a crash) must not leave the test runner waiting for their end.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      pid_ = -1;
      return false;
    }
    // The server writes the number once it accepts clients; end of file means it failed.
    std::string num;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') num += c;
    ::close(fds[0]);
    if (num.empty()) {
      stop();
      return false;
    }
    name_ = ":" + num;
    setenv("DISPLAY", name_.c_str(), 1);
    return true;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  const std::string& display_name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The X window id of the window with this exact title, found within about limit_ms.
inline std::string find_window(const std::string& title, int limit_ms = 5000) {
  const std::uint32_t start = ticks_ms();
  do {
    std::string out;
    if (run({"xdotool", "search", "--name", "^" + title + "$"}, &out) == 0 && !out.empty())
      return out.substr(0, out.find('\n'));
    wait_event(50);  // keeps the window's own events flowing meanwhile
  } while (ticks_ms() - start < std::uint32_t(limit_ms));
  return {};
}

// Events that arrive within about limit_ms, up to count of them; mouse moves are left out
// unless asked for.
inline std::vector<Event> collect(std::size_t count, int limit_ms = 5000, bool with_moves = false) {
  std::vector<Event> got;
  const std::uint32_t start = ticks_ms();
  while (got.size() < count && ticks_ms() - start < std::uint32_t(limit_ms)) {
    const Event ev = wait_event(50);
    if (ev.kind == EventKind::Timeout) continue;
    if (ev.kind == EventKind::MouseMove && !with_moves) continue;
    got.push_back(ev);
  }
  return got;
}

// A window picture as 0xRRGGBB values.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

// Reads an X window dump (true-colour ZPixmap, as xwd writes for a 24-bit server).
inline bool parse_xwd(const std::string& d, Image& img, std::string& error) {
  auto be32 = [&](std::size_t off) {
    return std::uint32_t(std::uint8_t(d[off])) << 24 | std::uint32_t(std::uint8_t(d[off + 1])) << 16 |
           std::uint32_t(std::uint8_t(d[off + 2])) << 8 | std::uint32_t(std::uint8_t(d[off + 3]));
  };
  if (d.size() < 100) return error = "window dump shorter than its header", false;
  const std::uint32_t header_size = be32(0), version = be32(4), format = be32(8);
  const std::uint32_t width = be32(16), height = be32(20), byte_order = be32(28);
  const std::uint32_t bpp = be32(44), bytes_per_line = be32(48);
  const std::uint32_t masks[3] = {be32(56), be32(60), be32(64)};
  const std::uint32_t ncolors = be32(76);
  if (version != 7 || format != 2) return error = "window dump is not a version 7 ZPixmap", false;
  if (bpp != 32 && bpp != 24) return error = "window dump has " + std::to_string(bpp) + " bits a pixel", false;
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || bytes_per_line < width * (bpp / 8))
    return error = "window dump has a bad size", false;
  const std::size_t data = std::size_t(header_size) + std::size_t(ncolors) * 12;
  if (header_size < 100 || data > d.size() || d.size() - data < std::size_t(bytes_per_line) * height)
    return error = "window dump is cut short", false;
  img.width = int(width), img.height = int(height);
  img.rgb.assign(std::size_t(width) * height, 0);
  auto channel = [](std::uint32_t v, std::uint32_t mask) {
    if (!mask) return 0u;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    return ((v & mask) >> shift) * 255u / max;
  };
  const std::size_t step = bpp / 8;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t off = data + std::size_t(y) * bytes_per_line + x * step;
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < step; ++k) {
        const std::uint32_t b = std::uint8_t(d[off + k]);
        v |= byte_order == 0 ? b << (8 * k) : b << (8 * (step - 1 - k));
      }
      img.rgb[std::size_t(y) * width + x] =
          channel(v, masks[0]) << 16 | channel(v, masks[1]) << 8 | channel(v, masks[2]);
    }
  return true;
}

inline bool capture(const std::string& window, Image& img, std::string& error) {
  std::string dump;
  if (run({"xwd", "-id", window, "-silent"}, &dump) != 0) return error = "xwd failed", false;
  return parse_xwd(dump, img, error);
}

// True when the picture is the framebuffer through the palette at the scale, pixel for pixel
// (the pointer hidden); otherwise error names the first pixel that differs.
inline bool matches_screen(const Image& img, int scale, std::string& error) {
  if (img.width != kWidth * scale || img.height != kHeight * scale)
    return error = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height), false;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t want = rgb_of_index(pixel(x / scale, y / scale));
      if (img.at(x, y) != want) {
        error = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        return false;
      }
    }
  return true;
}

// True when a window picture of any size is the framebuffer scaled to fit it with its 4:3
// proportions kept and centred, black around it (the pointer hidden).
inline bool matches_fitted_screen(const Image& img, std::string& error) {
  const Fit fit = fit_window(img.width, img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const bool inside = x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h;
      // Window pixel (x, y) shows screen pixel ((x - fit.x) * 640 / fit.w, ...).
      const std::uint32_t want =
          inside ? rgb_of_index(pixel(int(std::int64_t(x - fit.x) * kWidth / fit.w),
                                      int(std::int64_t(y - fit.y) * kHeight / fit.h)))
                 : 0u;
      if (img.at(x, y) != want) {
        error = "pixel " + std::to_string(x) + "," + std::to_string(y) + " of a " + std::to_string(img.width) +
                "x" + std::to_string(img.height) + " window differs";
        return false;
      }
    }
  return true;
}

}  // namespace display::xtest
