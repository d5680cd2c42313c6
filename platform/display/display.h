// The one graphics screen of the desk: a 640 x 480 framebuffer of 16 colours, shared by the
// window kit and the graphics kernel, one event queue and one software mouse pointer.
//
// The framebuffer holds palette indexes (0..15); the 16 palette registers map them onto the
// 64-colour EGA palette (rgbRGB bits). The mouse pointer is drawn over the picture only when it
// is presented, never into the framebuffer, so pixel read-back always sees the picture itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace display {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
inline constexpr int kColumns = 80;  // text cells of 8 x 16 pixels
inline constexpr int kRows = 30;

// ---- Back end -----------------------------------------------------------------------------
enum class Backend { None, Sdl, Headless };

// Opens the back end that KVDESK_DISPLAY names ("sdl" or "headless"; default sdl). False when
// no display can be opened; the desk then takes its "could not initialize graphics" path.
// open_error() then says why (no X display, a bad script line, an unknown back end name).
//
// The sdl back end opens a window titled "kvdesk" showing the picture scaled by a whole factor:
// KVDESK_SCALE (1..8) or the largest that fits the desktop. The user may then resize, maximise,
// minimise and restore the window at any time: the picture is scaled to fit it with its 4:3
// proportions kept (black bars fill the rest), and mouse positions follow the scaling.
//
// The headless back end reads the script that KVDESK_SCRIPT names, if any (format in
// headless/script.h), and plays it as the program asks for events.
bool open();
bool open(Backend backend);
void close();
Backend backend();  // None while closed
const std::string& open_error();
// True when the last open failed because the headless script could not be read or does not
// parse (open_error() says where and why): the screen itself was there.
bool script_failed();
int scale();  // the whole scale factor the window opened with (1 on the headless back end)

// Pushes what changed since the last present to the window (no-op on the headless back end).
// poll_event and wait_event present first, so a repaint is on screen before the next wait.
void present();

// ---- Framebuffer --------------------------------------------------------------------------
// Row-major, kWidth * kHeight bytes, each a palette index 0..15. Writers call mark_dirty for
// the rectangle they changed (inclusive corners; clipped here).
std::uint8_t* framebuffer();
inline std::uint8_t& pixel(int x, int y) { return framebuffer()[y * kWidth + x]; }
void mark_dirty(int x0, int y0, int x1, int y1);
void mark_all_dirty();

// ---- Palette ------------------------------------------------------------------------------
void set_palette_register(int reg, std::uint8_t ega_colour);  // reg 0..15, colour 0..63
std::uint8_t palette_register(int reg);
void reset_palette();                                // the standard 16-colour EGA set
std::uint32_t ega_to_rgb(std::uint8_t ega_colour);   // 0xRRGGBB
std::uint32_t rgb_of_index(std::uint8_t index);      // through the palette registers

// ---- Text cells ---------------------------------------------------------------------------
// The kit records here what text it drew in each cell, so tests and scripts can read the
// screen as 30 lines of 80 characters (code page 437 bytes). Graphics drawn over a cell does
// not clear it; the kit clears cells it paints without text.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // background nibble high, foreground nibble low
};
Cell* cells();  // kColumns * kRows
inline Cell& cell(int col, int row) { return cells()[row * kColumns + col]; }
std::string screen_line(int row);  // 80 characters
std::string screen_text();          // 30 lines joined by '\n'

// ---- Mouse pointer ------------------------------------------------------------------------
// Show and hide nest as the mouse driver's requests do: the pointer is visible while the
// counter is 0; hide lowers it, show raises it up to 0.
void mouse_show();
void mouse_hide();
bool mouse_visible();
int mouse_x();
int mouse_y();
int mouse_buttons();  // current button mask
void mouse_move_to(int x, int y);  // the program places the pointer (the window's follows)

// ---- Events -------------------------------------------------------------------------------
enum class EventKind : std::uint8_t {
  None,
  Key,          // key = BIOS scan code * 256 + character
  MouseDown,    // button = the button that went down (1 left, 2 right, 4 middle)
  MouseUp,
  MouseMove,
  DoubleClick,  // a second press of the same button within the double-click time
  Close,        // the user asked the window to close
  Timeout,      // wait_event's limit ran out
};

// Buttons (Event::button, Event::buttons) as the mouse driver numbers them.
inline constexpr std::uint16_t kLeft = 1, kRight = 2, kMiddle = 4;

// Event::mask: the mouse driver's event condition bits, as its user event handler receives
// them: a press or release of each button, and movement.
inline constexpr std::uint16_t kMaskMove = 0x01;
inline constexpr std::uint16_t kMaskLeftDown = 0x02, kMaskLeftUp = 0x04;
inline constexpr std::uint16_t kMaskRightDown = 0x08, kMaskRightUp = 0x10;
inline constexpr std::uint16_t kMaskMiddleDown = 0x20, kMaskMiddleUp = 0x40;
constexpr std::uint16_t press_mask(std::uint16_t button) {
  return button == kLeft ? kMaskLeftDown : button == kRight ? kMaskRightDown
                                         : button == kMiddle ? kMaskMiddleDown : 0;
}
constexpr std::uint16_t release_mask(std::uint16_t button) { return std::uint16_t(press_mask(button) << 1); }

struct Event {
  EventKind kind = EventKind::None;
  std::uint16_t key = 0;
  std::int16_t x = 0, y = 0;     // screen pixels of mouse events (and of the pointer at keys)
  std::uint16_t button = 0;      // the button of a press or release
  std::uint16_t buttons = 0;     // mask of buttons down after the event
  std::uint16_t mask = 0;        // mouse event condition bits (kMask...) of mouse events
  std::uint32_t time = 0;        // ticks_ms() when it happened
};

// Double clicks: a press of the same button as the press before it, no later than
// kDoubleClickMs after it and no more than kDoubleClickSlop pixels away on either axis, is
// delivered as a DoubleClick instead of a MouseDown (its release is an ordinary MouseUp). The
// press after a double click starts a new click, so three quick presses are a double click and
// a single press.
inline constexpr std::uint32_t kDoubleClickMs = 400;
inline constexpr int kDoubleClickSlop = 4;

class ClickTracker {
 public:
  // Records a press; true when it completes a double click.
  bool press(int x, int y, std::uint16_t button, std::uint32_t time_ms);
  void reset() { armed_ = false; }

 private:
  bool armed_ = false;
  std::uint16_t button_ = 0;
  int x_ = 0, y_ = 0;
  std::uint32_t time_ = 0;
};

// Takes the next event without waiting; false when none is queued.
bool poll_event(Event& ev);
// Moves input that has arrived into the queue and takes none of it: a long loop that tests the
// break flag calls it, so that a Ctrl-C typed in the window reaches the flag.
void pump_input();
// Waits for the next event; timeout_ms < 0 waits for ever. Returns a Timeout event on expiry.
// On the headless back end nothing arrives unless a test or the script puts it there: a wait
// with a limit then times out at once (the clock moves on by the limit, nobody sleeps), and a
// wait without a limit, once the script is used up, returns Close, so the desk ends as it does
// on its Exit menu item.
Event wait_event(int timeout_ms = -1);
// Queues an event as if the user had made it (tests, scripts, the back ends themselves).
void push_event(const Event& ev);
void push_key(std::uint16_t key);
void push_click(int x, int y, std::uint16_t button = 1);
// Mouse input as the back ends report it: moves the pointer, keeps the button mask, sets the
// condition bits, and turns a quick second press into a DoubleClick (time defaults to now).
// Moves are merged with a move still waiting at the end of the queue.
void push_press(int x, int y, std::uint16_t button);
void push_press(int x, int y, std::uint16_t button, std::uint32_t time_ms);
void push_release(int x, int y, std::uint16_t button);
void push_release(int x, int y, std::uint16_t button, std::uint32_t time_ms);
void push_move(int x, int y);
// Drops queued key events (the BIOS keyboard flush).
void flush_keys();
// The queue holds at most this many events; further ones are dropped, as the BIOS buffer
// drops keys when it is full.
inline constexpr std::size_t kQueueLimit = 256;

// Ctrl-C in the window calls this hook (the DOS layer sets its break flag with it); the key
// itself is queued as well, as the BIOS buffer holds it. Null: no hook.
using BreakHook = void (*)();
void set_break_hook(BreakHook hook);
void raise_break();  // what the back ends call on Ctrl-C / Ctrl-Break

// ---- Clock and tone -----------------------------------------------------------------------
// Monotonic milliseconds. On the headless back end, timed-out waits and script waits add
// their time without sleeping, so scripted runs are quick and yet see the time go by.
std::uint32_t ticks_ms();
// In the window the tone is a square wave on the sound device (when there is one), at least
// 60 ms long so the desk's shortest error beep is heard; the headless back end records it.
void tone(int frequency_hz, int duration_ms);
int tone_count();  // tones sounded since open

// ---- Pictures -----------------------------------------------------------------------------
// Writes the framebuffer through the palette as an RGB PNG; false on failure.
bool save_png(const std::string& host_path);

}  // namespace display
