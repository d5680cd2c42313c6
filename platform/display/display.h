// The one graphics screen of the desk: a 640 x 480 framebuffer of 16 colours, shared by the
// window kit and the graphics kernel, one event queue and one software mouse pointer.
//
// The framebuffer holds palette indexes (0..15); the 16 palette registers map them onto the
// 64-colour EGA palette (rgbRGB bits). The mouse pointer is drawn over the picture only when it
// is presented, never into the framebuffer, so pixel read-back always sees the picture itself.
#pragma once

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
bool open();
bool open(Backend backend);
void close();
Backend backend();  // None while closed

// Pushes what changed since the last present to the window (no-op on the headless back end).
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
void mouse_move_to(int x, int y);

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

struct Event {
  EventKind kind = EventKind::None;
  std::uint16_t key = 0;
  std::int16_t x = 0, y = 0;     // screen pixels of mouse events (and of the pointer at keys)
  std::uint16_t button = 0;      // the button of a press or release
  std::uint16_t buttons = 0;     // mask of buttons down after the event
};

// Takes the next event without waiting; false when none is queued.
bool poll_event(Event& ev);
// Waits for the next event; timeout_ms < 0 waits for ever. Returns a Timeout event on expiry.
Event wait_event(int timeout_ms = -1);
// Queues an event as if the user had made it (tests, scripts, the back ends themselves).
void push_event(const Event& ev);
void push_key(std::uint16_t key);
void push_click(int x, int y, std::uint16_t button = 1);
// Drops queued key events (the BIOS keyboard flush).
void flush_keys();

// ---- Clock and tone -----------------------------------------------------------------------
std::uint32_t ticks_ms();  // monotonic
void tone(int frequency_hz, int duration_ms);
int tone_count();  // tones sounded since open (the headless back end records, not plays)

// ---- Pictures -----------------------------------------------------------------------------
// Writes the framebuffer through the palette as an RGB PNG; false on failure.
bool save_png(const std::string& host_path);

}  // namespace display
