// What a key struck in the window means to the desk. Letters and digits are found by their
// position (the SDL scan code), so Alt and Ctrl combinations work on every keyboard layout;
// plain characters are taken from the text the layout produces, so every layout types its own
// letters.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace display::sdl {

struct KeyAction {
  enum Kind {
    None,   // no code (a modifier alone, a combination the PC does not know)
    Code,   // queue code; a text event right after it from the same key is dropped
    Text,   // the code comes with the text event that follows; scan is the key's scan code
    Break,  // Ctrl-C: the break hook, and code is queued too (0 for Ctrl-Break: hook only)
  };
  Kind kind = None;
  std::uint16_t code = 0;
  std::uint8_t scan = 0;
};

KeyAction translate_key(SDL_Scancode sc, std::uint16_t mod);

}  // namespace display::sdl
