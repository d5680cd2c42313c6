/*
 * Turns one key press, given as an SDL scan code and modifier bits, into a KeyAction. The tests
 * run in a fixed order and the first match returns: Ctrl with Pause, then the keypad table, then
 * the general position map in pad_of. Keys that type characters yield only a scan code and leave
 * the character to the text event; other keys take their code from key::code_of. No state is kept
 * between calls, so Num Lock and Shift must be current in the mod argument.
 */
#include "platform/display/sdl/sdl_keys.h"

#include <optional>

#include "platform/display/keys.h"

namespace display::sdl {
namespace {

using key::Pad;

// The range cases add an offset, so the letters, D1 to D9 and F1 to F12 must each stay consecutive
// in Pad: SDL_SCANCODE_C lies two past A and gives Pad::A + 2. Zero has its own test because SDL
// numbers it after 9. Modifier keys and keypad digits come back empty.
std::optional<Pad> pad_of(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Pad(int(Pad::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Pad(int(Pad::D1) + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return Pad::D0;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Pad(int(Pad::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return Pad::Esc;
    case SDL_SCANCODE_RETURN: return Pad::Enter;
    case SDL_SCANCODE_TAB: return Pad::Tab;
    case SDL_SCANCODE_BACKSPACE: return Pad::Backspace;
    case SDL_SCANCODE_SPACE: return Pad::Space;
    case SDL_SCANCODE_MINUS: return Pad::Minus;
    case SDL_SCANCODE_EQUALS: return Pad::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return Pad::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Pad::RightBracket;
    case SDL_SCANCODE_SEMICOLON: return Pad::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Pad::Apostrophe;
    case SDL_SCANCODE_GRAVE: return Pad::Grave;
    case SDL_SCANCODE_BACKSLASH: return Pad::Backslash;
    case SDL_SCANCODE_NONUSHASH: return Pad::Backslash;  // the same position on ISO boards
    case SDL_SCANCODE_COMMA: return Pad::Comma;
    case SDL_SCANCODE_PERIOD: return Pad::Period;
    case SDL_SCANCODE_SLASH: return Pad::Slash;
    case SDL_SCANCODE_NONUSBACKSLASH: return Pad::Extra102;
    case SDL_SCANCODE_UP: return Pad::Up;
    case SDL_SCANCODE_DOWN: return Pad::Down;
    case SDL_SCANCODE_LEFT: return Pad::Left;
    case SDL_SCANCODE_RIGHT: return Pad::Right;
    case SDL_SCANCODE_HOME: return Pad::Home;
    case SDL_SCANCODE_END: return Pad::End;
    case SDL_SCANCODE_PAGEUP: return Pad::PgUp;
    case SDL_SCANCODE_PAGEDOWN: return Pad::PgDn;
    case SDL_SCANCODE_INSERT: return Pad::Ins;
    case SDL_SCANCODE_DELETE: return Pad::Del;
    case SDL_SCANCODE_KP_PLUS: return Pad::GreyPlus;
    case SDL_SCANCODE_KP_MINUS: return Pad::GreyMinus;
    case SDL_SCANCODE_KP_MULTIPLY: return Pad::GreyStar;
    case SDL_SCANCODE_KP_DIVIDE: return Pad::GreySlash;
    case SDL_SCANCODE_KP_ENTER: return Pad::KeypadEnter;
    default: return std::nullopt;
  }
}

// The keypad's digit keys: their scan codes, and the cursor key each is without Num Lock.
struct KeypadKey {
  SDL_Scancode sc;
  std::uint8_t scan;
  std::optional<Pad> cursor;
};
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, 0x47, Pad::Home}, {SDL_SCANCODE_KP_8, 0x48, Pad::Up},
    {SDL_SCANCODE_KP_9, 0x49, Pad::PgUp}, {SDL_SCANCODE_KP_4, 0x4B, Pad::Left},
    {SDL_SCANCODE_KP_5, 0x4C, std::nullopt}, {SDL_SCANCODE_KP_6, 0x4D, Pad::Right},
    {SDL_SCANCODE_KP_1, 0x4F, Pad::End}, {SDL_SCANCODE_KP_2, 0x50, Pad::Down},
    {SDL_SCANCODE_KP_3, 0x51, Pad::PgDn}, {SDL_SCANCODE_KP_0, 0x52, Pad::Ins},
    {SDL_SCANCODE_KP_PERIOD, 0x53, Pad::Del},
};

// Compares enumerator positions, so a key inserted into either range of Pad would start waiting
// for a text event.
bool types_text(Pad p) {
  return (p >= Pad::A && p <= Pad::D9) || (p >= Pad::Minus && p <= Pad::Extra102);
}

}  // namespace

KeyAction translate_key(SDL_Scancode sc, std::uint16_t mod) {
  KeyAction a;
  unsigned mods = 0;
  if (mod & KMOD_SHIFT) mods |= key::kShift;
  if (mod & KMOD_CTRL) mods |= key::kCtrl;
  // Right Alt counts as Alt where it is one; where it is AltGr the layout reports it as the
  // mode key and it only chooses characters.
  if (mod & KMOD_ALT) mods |= key::kAlt;

  // Pause has no entry in pad_of, so without this early test the combination would end as None.
  if (sc == SDL_SCANCODE_PAUSE && (mods & key::kCtrl)) {
    a.kind = KeyAction::Break;
    return a;
  }
  for (const auto& k : kKeypad) {
    if (k.sc != sc) continue;
    // Shift turns Num Lock round for the keypad, as on the PC.
    const bool digits = bool(mod & KMOD_NUM) != bool(mods & key::kShift);
    // With Ctrl or Alt held the key acts as a cursor key, even when Num Lock selects digits.
    if (digits && !(mods & (key::kCtrl | key::kAlt))) {
      a.kind = KeyAction::Text;
      a.scan = k.scan;
      return a;
    }
    // Keypad 5 has no cursor meaning and ends as None here.
    if (!k.cursor) return a;
    // Shift is dropped because it has already served to pick cursor over digit: with Num Lock on,
    // Shift and keypad 7 ask for the plain Home code.
    if (auto c = key::code_of(*k.cursor, mods & ~key::kShift)) a.kind = KeyAction::Code, a.code = *c;
    return a;
  }
  auto pad = pad_of(sc);
  if (!pad) return a;
  if (types_text(*pad) && !(mods & (key::kCtrl | key::kAlt))) {
    a.kind = KeyAction::Text;
    // The result is dereferenced unchecked, so every key types_text accepts must have a code
    // without modifiers.
    a.scan = key::scan_of(*key::code_of(*pad, 0));
    return a;
  }
  auto code = key::code_of(*pad, mods);
  if (!code) return a;
  a.kind = (*code == key::CtrlC && !(mods & key::kAlt)) ? KeyAction::Break : KeyAction::Code;
  a.code = *code;
  return a;
}

}  // namespace display::sdl
