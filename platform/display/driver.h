// What a back end provides to the common part of the screen (internal to the display).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/render.h"

namespace display::detail {

class Driver {
 public:
  virtual ~Driver() = default;
  // Moves input that has arrived into the event queue, waiting at most timeout_ms for some
  // (0: do not wait, < 0: until something arrives). False when nothing can ever arrive again.
  virtual bool pump(int timeout_ms) = 0;
  // Shows the given screen rectangles (picture and pointer) in the window.
  virtual void present(const Rect* rects, int count) = 0;
  virtual int scale() const { return 1; }
  // The program put the pointer somewhere (screen pixels): the host pointer follows.
  virtual void warp(int, int) {}
  // Sounds a tone (the headless back end only counts it).
  virtual void tone(int, int) {}
};

std::unique_ptr<Driver> make_sdl_driver(std::string& error);
std::unique_ptr<Driver> make_headless_driver(std::string& error, bool& script_failed);
Driver* current_driver();

// Moves the clock on without sleeping (headless waits).
void advance_clock(std::uint32_t ms);
bool queue_empty();

}  // namespace display::detail
