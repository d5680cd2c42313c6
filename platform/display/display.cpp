// Back-end independent part of the screen: framebuffer, palette, text cells, pointer, queue.
#include "platform/display/display.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/display/driver.h"
#include "platform/display/render.h"

namespace display {
namespace {

// Compared as a whole by present() to see whether the pointer needs repainting.
struct PointerShown {
  bool visible = false;
  int x = 0, y = 0;
  bool operator==(const PointerShown&) const = default;
};

// open() resets all of this except the break hook and the clock offset, which carry over from one
// back end to the next.
struct DisplayState {
  Backend backend = Backend::None;
  std::unique_ptr<detail::Driver> driver;
  std::string error;
  bool script_failed = false;
  std::array<Cell, kColumns * kRows> cells{};
  std::array<std::uint8_t, 16> palette{};
  PointerShown shown;  // the pointer as the window shows it now
  int mouse_counter = -1;  // hidden until the first show, as the driver starts
  int mouse_x = kWidth / 2, mouse_y = kHeight / 2;
  std::uint16_t mouse_buttons = 0;
  ClickTracker clicks;
  std::deque<Event> queue;
  int tones = 0;
  BreakHook break_hook = nullptr;
  std::uint32_t clock_offset = 0;  // time the headless waits skipped
};

// The framebuffer and its dirty rectangle stand outside the state: every drawing primitive
// reaches them, several times per line segment, and these need no guarded initialisation.
std::array<std::uint8_t, kWidth * kHeight> g_fb{};
Rect g_dirty;

// Built on the first call, so it can be used whatever the order in which static objects are
// initialised.
DisplayState& st() {
  static DisplayState s;
  return s;
}

// The EGA default palette: register n holds the colour that CGA colour n had.
constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                          0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                          0x3C, 0x3D, 0x3E, 0x3F};

void set_pointer(int x, int y) {
  st().mouse_x = std::clamp(x, 0, kWidth - 1);
  st().mouse_y = std::clamp(y, 0, kHeight - 1);
}

bool is_mouse(EventKind k) {
  return k == EventKind::MouseDown || k == EventKind::MouseUp || k == EventKind::MouseMove ||
         k == EventKind::DoubleClick;
}

// `buttons` and `mask` are left to the caller, since a press adds its button to those held and a
// release takes it away.
Event mouse_event(EventKind kind, int x, int y, std::uint16_t button, std::uint32_t time) {
  Event ev;
  ev.kind = kind;
  ev.x = std::int16_t(std::clamp(x, 0, kWidth - 1));
  ev.y = std::int16_t(std::clamp(y, 0, kHeight - 1));
  ev.button = button;
  ev.time = time;
  return ev;
}

bool pop(Event& ev) {
  auto& q = st().queue;
  if (q.empty()) return false;
  ev = q.front();
  q.pop_front();
  return true;
}

Event plain_event(EventKind kind) {
  Event ev;
  ev.kind = kind;
  ev.x = std::int16_t(st().mouse_x), ev.y = std::int16_t(st().mouse_y);
  ev.buttons = st().mouse_buttons;
  ev.time = ticks_ms();
  return ev;
}

}  // namespace

namespace detail {
Driver* current_driver() { return st().driver.get(); }
// Moves ticks_ms() forward without real time passing, so a wait that was cut short still appears
// to have lasted its full limit.
void advance_clock(std::uint32_t ms) { st().clock_offset += ms; }
bool queue_empty() { return st().queue.empty(); }
}  // namespace detail

// A press completes a double click when it repeats the button of the armed press within the time
// and distance limits. That disarms the tracker, so a third quick press starts a new pair instead
// of giving a second double click. The unsigned time difference stays right when the clock wraps:
// 0xFFFFFFF0 to 0x10 is 32 ms.
bool ClickTracker::press(int x, int y, std::uint16_t button, std::uint32_t time_ms) {
  const bool dbl = armed_ && button == button_ && std::uint32_t(time_ms - time_) <= kDoubleClickMs &&
                   std::abs(x - x_) <= kDoubleClickSlop && std::abs(y - y_) <= kDoubleClickSlop;
  if (dbl) {
    armed_ = false;
    return true;
  }
  armed_ = true;
  button_ = button;
  x_ = x, y_ = y;
  time_ = time_ms;
  return false;
}

bool open() {
  const char* name = std::getenv("KVDESK_DISPLAY");
  if (!name || !*name || std::strcmp(name, "sdl") == 0) return open(Backend::Sdl);
  if (std::strcmp(name, "headless") == 0) return open(Backend::Headless);
  // An unknown name ends the running back end too, so a failed open does not leave the old one in
  // use.
  close();
  st().error = std::string("unknown KVDESK_DISPLAY \"") + name + "\" (sdl or headless)";
  return false;
}

bool open(Backend backend) {
  close();
  auto& s = st();
  g_fb.fill(0);
  s.cells.fill(Cell{});
  s.queue.clear();
  s.tones = 0;
  s.mouse_counter = -1;
  s.mouse_x = kWidth / 2, s.mouse_y = kHeight / 2, s.mouse_buttons = 0;
  s.clicks.reset();
  s.shown = PointerShown{};
  // Cleared before the driver is made, because the factories receive references to the error text
  // and the script flag and may set them.
  s.error.clear();
  s.script_failed = false;
  reset_palette();
  mark_all_dirty();
  if (backend == Backend::None) {
    s.error = "no back end";
    return false;
  }
  s.driver = backend == Backend::Sdl ? detail::make_sdl_driver(s.error)
                                     : detail::make_headless_driver(s.error, s.script_failed);
  if (!s.driver) return false;
  s.backend = backend;
  return true;
}

// Only the driver goes; framebuffer, text cells and queued events stay readable until the next
// open.
void close() {
  auto& s = st();
  s.driver.reset();
  s.backend = Backend::None;
}

Backend backend() { return st().backend; }
const std::string& open_error() { return st().error; }
bool script_failed() { return st().script_failed; }
int scale() { return st().driver ? st().driver->scale() : 1; }

void present() {
  auto& s = st();
  // Three at most: the drawn area, the pointer's old place and its new one. A hidden pointer that
  // moved adds none.
  Rect rects[3];
  int n = 0;
  if (!g_dirty.empty()) rects[n++] = g_dirty;
  const PointerShown now{mouse_visible(), s.mouse_x, s.mouse_y};
  if (!(now == s.shown)) {
    if (s.shown.visible) rects[n++] = pointer_rect(s.shown.x, s.shown.y);
    if (now.visible) rects[n++] = pointer_rect(now.x, now.y);
    s.shown = now;
  }
  // Dropped even without a driver; open() marks the whole screen, so a later back end misses
  // nothing.
  g_dirty = Rect{};
  if (n && s.driver) s.driver->present(rects, n);
}

std::uint8_t* framebuffer() { return g_fb.data(); }

// Takes inclusive corners in either order and keeps a single enclosing rectangle. Marking
// (0,0)-(7,7) and then (100,50)-(107,57) makes everything in (0,0)-(107,57) dirty.
void mark_dirty(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, kWidth - 1), y1 = std::min(y1, kHeight - 1);
  // An area wholly off the screen comes out of the clipping reversed: x from -20 to -5 becomes 0
  // to -5.
  if (x0 > x1 || y0 > y1) return;
  Rect& d = g_dirty;
  if (d.empty()) {
    d = Rect{x0, y0, x1, y1};
    return;
  }
  d.x0 = std::min(d.x0, x0), d.y0 = std::min(d.y0, y0), d.x1 = std::max(d.x1, x1), d.y1 = std::max(d.y1, y1);
}

void mark_all_dirty() { mark_dirty(0, 0, kWidth - 1, kHeight - 1); }

void set_palette_register(int reg, std::uint8_t ega_colour) {
  if (reg < 0 || reg > 15) return;
  st().palette[reg] = ega_colour & 0x3F;
  // Pixels already drawn take the new colour too, so the whole screen has to be shown again.
  mark_all_dirty();
}

std::uint8_t palette_register(int reg) { return (reg < 0 || reg > 15) ? 0 : st().palette[reg]; }

void reset_palette() {
  st().palette = kDefaultPalette;
  mark_all_dirty();
}

std::uint32_t ega_to_rgb(std::uint8_t c) {
  // Bits: 5 r', 4 g', 3 b', 2 R, 1 G, 0 B; the primary bit gives 2/3, the secondary 1/3.
  auto level = [c](int primary, int secondary) {
    return std::uint32_t(((c >> primary) & 1) * 0xAA + ((c >> secondary) & 1) * 0x55);
  };
  // For 0x14, bit 2 gives red 0xAA and bit 4 gives green 0x55, which makes 0xAA5500, the brown of
  // the default palette.
  return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}

std::uint32_t rgb_of_index(std::uint8_t index) { return ega_to_rgb(palette_register(index & 15)); }

Cell* cells() { return st().cells.data(); }

std::string screen_line(int row) {
  std::string line(kColumns, ' ');
  if (row < 0 || row >= kRows) return line;
  for (int c = 0; c < kColumns; ++c) line[c] = char(cell(c, row).ch);
  return line;
}

std::string screen_text() {
  std::string text;
  for (int r = 0; r < kRows; ++r) {
    if (r) text += '\n';
    text += screen_line(r);
  }
  return text;
}

void mouse_show() {
  // Shows stop counting at 0, but hides add up: after two hides from 0 the counter is -2, and two
  // shows are needed to bring the pointer back.
  if (st().mouse_counter < 0) ++st().mouse_counter;
}
void mouse_hide() { --st().mouse_counter; }
bool mouse_visible() { return st().mouse_counter >= 0; }
int mouse_x() { return st().mouse_x; }
int mouse_y() { return st().mouse_y; }
int mouse_buttons() { return st().mouse_buttons; }
void mouse_move_to(int x, int y) {
  set_pointer(x, y);
  if (auto* d = st().driver.get()) d->warp(st().mouse_x, st().mouse_y);
}

void pump_input() {
  if (auto* d = st().driver.get()) d->pump(0);
}

bool poll_event(Event& ev) {
  // Drawing done so far reaches the screen before input is looked at, so callers need no present()
  // of their own.
  present();
  if (pop(ev)) return true;
  if (auto* d = st().driver.get()) d->pump(0);
  return pop(ev);
}

Event wait_event(int timeout_ms) {
  present();
  const std::uint32_t start = ticks_ms();
  Event ev;
  for (;;) {
    if (pop(ev)) return ev;
    int remaining = -1;
    if (timeout_ms >= 0) {
      const std::uint32_t elapsed = ticks_ms() - start;
      if (elapsed >= std::uint32_t(timeout_ms)) return plain_event(EventKind::Timeout);
      // The limit covers the whole wait, so each round passes on only what is left of it. A
      // negative limit keeps -1, a wait without end.
      remaining = timeout_ms - int(elapsed);
    }
    auto* d = st().driver.get();
    if (!d || !d->pump(remaining)) {
      // The driver may have queued something before it reported that no more will come.
      if (pop(ev)) return ev;
      // Nothing can arrive any more: the limit runs out at once, and a wait without one
      // would never end, so it turns into a request to close.
      if (timeout_ms < 0) return plain_event(EventKind::Close);
      // With a limit of 500 ms and 120 already gone, the clock moves on by 380.
      detail::advance_clock(std::uint32_t(remaining));
      return plain_event(EventKind::Timeout);
    }
  }
}

void push_event(const Event& ev) {
  auto& s = st();
  if (is_mouse(ev.kind)) {
    // Pointer and buttons follow the event even when the full queue drops it, so a lost release
    // does not leave a button held.
    set_pointer(ev.x, ev.y);
    s.mouse_buttons = ev.buttons;
  }
  if (s.queue.size() >= kQueueLimit) return;
  s.queue.push_back(ev);
}

void push_key(std::uint16_t k) {
  Event ev = plain_event(EventKind::Key);
  ev.key = k;
  push_event(ev);
}

void push_click(int x, int y, std::uint16_t button) {
  const std::uint32_t now = ticks_ms();
  Event ev = mouse_event(EventKind::MouseDown, x, y, button, now);
  ev.buttons = std::uint16_t(st().mouse_buttons | button);
  ev.mask = press_mask(button);
  push_event(ev);
  ev.kind = EventKind::MouseUp;
  // The release is made from the same event, so its button is taken out of the set the press had
  // put it in.
  ev.buttons = std::uint16_t(ev.buttons & ~button);
  ev.mask = release_mask(button);
  push_event(ev);
  // Keeps this finished click from pairing with a press that comes before or after it.
  st().clicks.reset();
}

void push_press(int x, int y, std::uint16_t button) { push_press(x, y, button, ticks_ms()); }

void push_press(int x, int y, std::uint16_t button, std::uint32_t time_ms) {
  auto& s = st();
  Event ev = mouse_event(EventKind::MouseDown, x, y, button, time_ms);
  // The second press of a pair replaces the plain press; no MouseDown is queued beside the
  // DoubleClick.
  if (s.clicks.press(ev.x, ev.y, button, time_ms)) ev.kind = EventKind::DoubleClick;
  ev.buttons = std::uint16_t(s.mouse_buttons | button);
  ev.mask = press_mask(button);
  push_event(ev);
}

void push_release(int x, int y, std::uint16_t button) { push_release(x, y, button, ticks_ms()); }

void push_release(int x, int y, std::uint16_t button, std::uint32_t time_ms) {
  Event ev = mouse_event(EventKind::MouseUp, x, y, button, time_ms);
  ev.buttons = std::uint16_t(st().mouse_buttons & ~button);
  ev.mask = release_mask(button);
  push_event(ev);
}

void push_move(int x, int y) {
  auto& s = st();
  Event ev = mouse_event(EventKind::MouseMove, x, y, 0, ticks_ms());
  ev.buttons = s.mouse_buttons;
  ev.mask = kMaskMove;
  // A burst of motion is one move to where the mouse ended up.
  if (!s.queue.empty() && s.queue.back().kind == EventKind::MouseMove) {
    // Replacing the last event bypasses push_event(), so the pointer is moved here. Only the
    // newest event is merged, which keeps moves and clicks in their order.
    set_pointer(ev.x, ev.y);
    s.queue.back() = ev;
    return;
  }
  push_event(ev);
}

void flush_keys() {
  auto& q = st().queue;
  // Mouse and other events keep their places; only typed keys are dropped.
  q.erase(std::remove_if(q.begin(), q.end(), [](const Event& e) { return e.kind == EventKind::Key; }),
          q.end());
}

void set_break_hook(BreakHook hook) { st().break_hook = hook; }
void raise_break() {
  if (st().break_hook) st().break_hook();
}

// Counts from the first call and wraps after about 49 days, so times should be compared by
// unsigned difference, as the waits do.
std::uint32_t ticks_ms() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count()) +
         st().clock_offset;
}

void tone(int frequency_hz, int duration_ms) {
  // Counted without a driver as well, so the count tells what was asked for and not what was
  // heard.
  ++st().tones;
  if (auto* d = st().driver.get()) d->tone(frequency_hz, duration_ms);
}
int tone_count() { return st().tones; }

}  // namespace display
