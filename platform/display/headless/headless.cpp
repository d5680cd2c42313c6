// The screen without a window: input comes from a test or a script, output is read back as
// pixels, PNG pictures and text.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/display/cp437.h"
#include "platform/display/display.h"
#include "platform/display/driver.h"
#include "platform/display/headless/script.h"

namespace display {
namespace {

// Plays a script as the program asks for input: pump runs lines until one queues an event or a
// wait outlasts the caller's limit. Waits move the display's clock and never sleep.
class HeadlessDriver final : public detail::Driver {
 public:
  // Also drops a wait in progress, so the new script starts at its first line at once.
  void set_script(std::vector<headless::Command> script) {
    script_ = std::move(script);
    next_ = 0;
    waiting_ = false;
  }

  bool pump(int timeout_ms) override {
    for (;;) {
      if (waiting_) {
        const std::uint32_t now = ticks_ms();
        // The signed difference keeps the comparison right when the millisecond clock wraps
        // between now and the deadline.
        if (std::int32_t(now - wait_until_) >= 0) {
          waiting_ = false;
          continue;
        }
        const std::uint32_t left = wait_until_ - now;
        if (timeout_ms == 0) return true;
        // With 500 ms left, a limit of 200 moves the clock by 200 and returns with 300 still to
        // wait; a limit of 500 or more, or none, ends the wait and plays on. The negative test
        // must come first, as the cast would turn -1 into a huge limit.
        if (timeout_ms < 0 || std::uint32_t(timeout_ms) >= left) {
          detail::advance_clock(left);
          waiting_ = false;
          continue;
        }
        detail::advance_clock(std::uint32_t(timeout_ms));
        return true;
      }
      // Lines are played only once the program has taken what the earlier ones produced.
      if (!detail::queue_empty()) return true;
      // False means the queue is empty and the script used up. Lines that queue nothing, such as a
      // picture, just lead to the next round.
      if (next_ >= script_.size()) return false;
      run(script_[next_++]);
    }
  }

  void present(const Rect*, int) override {}

 private:
  static void report(const headless::Command& c, const std::string& what) {
    std::fprintf(stderr, "kvdesk: script line %d: %s\n", c.line, what.c_str());
  }

  // A negative coordinate keeps the pointer's current one. No move is queued when the pointer is
  // already there.
  static void move_for(const headless::Command& c, int& x, int& y) {
    x = c.x < 0 ? mouse_x() : c.x;
    y = c.y < 0 ? mouse_y() : c.y;
    if (x != mouse_x() || y != mouse_y()) push_move(x, y);
  }

  void run(const headless::Command& c) {
    using Op = headless::Command::Op;
    int x = 0, y = 0;
    switch (c.op) {
      case Op::Key:
      case Op::Text:
        for (auto k : c.keys) push_key(k);
        break;
      case Op::Click:
        move_for(c, x, y);
        push_press(x, y, c.button);
        push_release(x, y, c.button);
        break;
      case Op::DoubleClick:
        move_for(c, x, y);
        // Both presses take the current time, so the second falls within the double-click limits
        // of the first.
        for (int i = 0; i < 2; ++i) {
          push_press(x, y, kLeft);
          push_release(x, y, kLeft);
        }
        break;
      case Op::Press:
        move_for(c, x, y);
        push_press(x, y, c.button);
        break;
      case Op::Release:
        move_for(c, x, y);
        push_release(x, y, c.button);
        break;
      case Op::Move:
        move_for(c, x, y);
        break;
      case Op::Wait:
        waiting_ = true;
        // Only sets the deadline; pump lets the time pass.
        wait_until_ = ticks_ms() + c.ms;
        break;
      case Op::Png:
        if (!save_png(c.path)) report(c, "cannot write the picture " + c.path);
        break;
      case Op::Screen: {
        std::ofstream out(c.path, std::ios::binary | std::ios::trunc);
        for (int r = 0; r < kRows && out; ++r) out << cp437::to_utf8(screen_line(r)) << '\n';
        // Closing flushes the buffered text, so a write that fails only then is still reported
        // below.
        out.close();
        if (!out) report(c, "cannot write the screen text " + c.path);
        break;
      }
      case Op::Close: {
        Event ev;
        ev.kind = EventKind::Close;
        ev.x = std::int16_t(mouse_x()), ev.y = std::int16_t(mouse_y());
        ev.time = ticks_ms();
        push_event(ev);
        break;
      }
    }
  }

  std::vector<headless::Command> script_;
  std::size_t next_ = 0;
  bool waiting_ = false;
  std::uint32_t wait_until_ = 0;
};

}  // namespace

namespace detail {

std::unique_ptr<Driver> make_headless_driver(std::string& error, bool& script_failed) {
  auto d = std::make_unique<HeadlessDriver>();
  // An empty variable counts as unset and gives a driver without a script.
  if (const char* path = std::getenv("KVDESK_SCRIPT"); path && *path) {
    std::vector<headless::Command> script;
    if (!headless::load_script(path, script, error)) {
      script_failed = true;
      return nullptr;
    }
    d->set_script(std::move(script));
  }
  return d;
}

}  // namespace detail

namespace headless {

bool set_script(std::string_view text, std::string& error) {
  // The cast gives null both when no driver is open and when another kind is.
  auto* d = dynamic_cast<HeadlessDriver*>(detail::current_driver());
  if (!d) {
    error = "the headless display is not open";
    return false;
  }
  std::vector<Command> script;
  // Parsed into a local first, so text with an error leaves the script being played as it was.
  if (!parse_script(text, script, error)) return false;
  d->set_script(std::move(script));
  return true;
}

}  // namespace headless
}  // namespace display
