// Back-end independent part of the screen: framebuffer, palette, text cells, pointer, queue.
#include "platform/display/display.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <thread>

namespace display {
namespace {

struct DisplayState {
  Backend backend = Backend::None;
  std::array<std::uint8_t, kWidth * kHeight> fb{};
  std::array<Cell, kColumns * kRows> cells{};
  std::array<std::uint8_t, 16> palette{};
  int dirty_x0 = kWidth, dirty_y0 = kHeight, dirty_x1 = -1, dirty_y1 = -1;
  int mouse_counter = -1;  // hidden until the first show, as the driver starts
  int mouse_x = kWidth / 2, mouse_y = kHeight / 2, mouse_buttons = 0;
  std::deque<Event> queue;
  int tones = 0;
};

DisplayState& st() {
  static DisplayState s;
  return s;
}

// The EGA default palette: register n holds the colour that CGA colour n had.
constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                          0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                          0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

bool open() { return open(Backend::Headless); }

bool open(Backend backend) {
  auto& s = st();
  s.backend = backend;
  s.fb.fill(0);
  s.cells.fill(Cell{});
  s.queue.clear();
  s.tones = 0;
  s.mouse_counter = -1;
  reset_palette();
  mark_all_dirty();
  return true;
}

void close() { st().backend = Backend::None; }
Backend backend() { return st().backend; }

void present() {
  auto& s = st();
  s.dirty_x0 = kWidth, s.dirty_y0 = kHeight, s.dirty_x1 = -1, s.dirty_y1 = -1;
}

std::uint8_t* framebuffer() { return st().fb.data(); }

void mark_dirty(int x0, int y0, int x1, int y1) {
  auto& s = st();
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, kWidth - 1), y1 = std::min(y1, kHeight - 1);
  if (x0 > x1 || y0 > y1) return;
  s.dirty_x0 = std::min(s.dirty_x0, x0), s.dirty_y0 = std::min(s.dirty_y0, y0);
  s.dirty_x1 = std::max(s.dirty_x1, x1), s.dirty_y1 = std::max(s.dirty_y1, y1);
}

void mark_all_dirty() { mark_dirty(0, 0, kWidth - 1, kHeight - 1); }

void set_palette_register(int reg, std::uint8_t ega_colour) {
  if (reg < 0 || reg > 15) return;
  st().palette[reg] = ega_colour & 0x3F;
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
  if (st().mouse_counter < 0) ++st().mouse_counter;
}
void mouse_hide() { --st().mouse_counter; }
bool mouse_visible() { return st().mouse_counter >= 0; }
int mouse_x() { return st().mouse_x; }
int mouse_y() { return st().mouse_y; }
int mouse_buttons() { return st().mouse_buttons; }
void mouse_move_to(int x, int y) {
  st().mouse_x = std::clamp(x, 0, kWidth - 1);
  st().mouse_y = std::clamp(y, 0, kHeight - 1);
}

bool poll_event(Event& ev) {
  auto& s = st();
  if (s.queue.empty()) return false;
  ev = s.queue.front();
  s.queue.pop_front();
  switch (ev.kind) {
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::MouseMove:
    case EventKind::DoubleClick:
      mouse_move_to(ev.x, ev.y);
      s.mouse_buttons = ev.buttons;
      break;
    default:
      break;
  }
  return true;
}

Event wait_event(int timeout_ms) {
  Event ev;
  if (poll_event(ev)) return ev;
  // The headless queue is filled only by the program itself: nothing more can arrive, so a
  // wait with a limit times out and one without a limit reports a close request.
  ev.kind = timeout_ms < 0 ? EventKind::Close : EventKind::Timeout;
  return ev;
}

void push_event(const Event& ev) { st().queue.push_back(ev); }

void push_key(std::uint16_t k) {
  Event ev;
  ev.kind = EventKind::Key;
  ev.key = k;
  ev.x = std::int16_t(st().mouse_x), ev.y = std::int16_t(st().mouse_y);
  push_event(ev);
}

void push_click(int x, int y, std::uint16_t button) {
  Event ev;
  ev.x = std::int16_t(x), ev.y = std::int16_t(y), ev.button = button;
  ev.kind = EventKind::MouseDown;
  ev.buttons = button;
  push_event(ev);
  ev.kind = EventKind::MouseUp;
  ev.buttons = 0;
  push_event(ev);
}

void flush_keys() {
  auto& q = st().queue;
  q.erase(std::remove_if(q.begin(), q.end(), [](const Event& e) { return e.kind == EventKind::Key; }),
          q.end());
}

std::uint32_t ticks_ms() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void tone(int, int) { ++st().tones; }
int tone_count() { return st().tones; }

bool save_png(const std::string&) { return false; }

}  // namespace display
