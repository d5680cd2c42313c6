/*
 * Checks the 16-bit key codes of the PC keyboard, which hold the scan code in the high byte and
 * the character, or 0, in the low byte. The same expected value is often reached by several
 * routes: a helper such as key::Alt, the pad key with modifier bits through key::code_of, or a
 * script's spelling through key::parse_name. The last test starts from SDL scancodes and modifier
 * masks instead and checks which kind of action translate_key picks. The expected codes are mostly
 * literals, so a wrong table cannot confirm itself. The tests share no state and can run in any
 * order.
 */
#include "platform/display/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/display/sdl/sdl_keys.h"

namespace {

TEST(display_keys, FunctionKeysInEveryShift) {
  struct Row {
    int n;
    std::uint16_t plain, shift, ctrl, alt;
  };
  // F1 to F10 form one unbroken run per modifier, so a few samples pin it: plain F10 is 0x3B + 9 =
  // 0x44. F11 and F12 lie outside those runs, and their codes step by two from one modifier to the
  // next: 0x85, 0x87, 0x89, 0x8B.
  const Row rows[] = {
      {1, 0x3B00, 0x5400, 0x5E00, 0x6800},  {2, 0x3C00, 0x5500, 0x5F00, 0x6900},
      {5, 0x3F00, 0x5800, 0x6200, 0x6C00},  {10, 0x4400, 0x5D00, 0x6700, 0x7100},
      {11, 0x8500, 0x8700, 0x8900, 0x8B00}, {12, 0x8600, 0x8800, 0x8A00, 0x8C00},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(key::F(r.n), r.plain);
    EXPECT_EQ(key::ShiftF(r.n), r.shift);
    EXPECT_EQ(key::CtrlF(r.n), r.ctrl);
    EXPECT_EQ(key::AltF(r.n), r.alt);
    // Relies on the function keys standing in order without gaps in key::Pad, so F11 must be F1 +
    // 10. Another enumerator put between them would make this pick the wrong key.
    const auto pad = key::Pad(int(key::Pad::F1) + r.n - 1);
    EXPECT_EQ(key::code_of(pad, 0), r.plain);
    EXPECT_EQ(key::code_of(pad, key::kShift), r.shift);
    EXPECT_EQ(key::code_of(pad, key::kCtrl), r.ctrl);
    EXPECT_EQ(key::code_of(pad, key::kAlt), r.alt);
    // Alt wins over Ctrl and Ctrl over Shift.
    EXPECT_EQ(key::code_of(pad, key::kAlt | key::kCtrl | key::kShift), r.alt);
    EXPECT_EQ(key::code_of(pad, key::kCtrl | key::kShift), r.ctrl);
  }
}

TEST(display_keys, AltLettersAreTheTwentySixExitCodes) {
  // Top row 0x10..0x19, home row 0x1E..0x26, bottom row 0x2C..0x32, character 0.
  const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // The scan codes of the first key in each row; they rise by one per key to the right. D is at
  // index 2 of the home row, so it gives 0x1E00 + 2 * 0x100 = 0x2000.
  const std::uint16_t first[] = {0x1000, 0x1E00, 0x2C00};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i) {
      const char c = rows[r][i];
      const std::uint16_t want = std::uint16_t(first[r] + i * 0x100);
      EXPECT_EQ(key::Alt(c), want) << c;
      EXPECT_EQ(key::code_of(key::pad_of_letter(c), key::kAlt), want) << c;
      EXPECT_EQ(key::code_of(key::pad_of_letter(c), key::kAlt | key::kShift), want) << c;
    }
}

TEST(display_keys, CtrlLettersCarryControlCharacters) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    // The low byte is the letter's place in the alphabet: C has scan code 0x2E and is third, which
    // gives 0x2E03.
    const std::uint16_t want = std::uint16_t(key::letter_scan(c) << 8 | (c - 'A' + 1));
    EXPECT_EQ(key::Ctrl(c), want) << c;
    EXPECT_EQ(key::code_of(key::pad_of_letter(c), key::kCtrl), want) << c;
  }
  EXPECT_EQ(key::Ctrl('C'), key::CtrlC);
  // A lower-case argument must give the same code as the capital.
  EXPECT_EQ(key::Ctrl('a'), 0x1E01);
  EXPECT_EQ(key::Ctrl('Z'), 0x2C1A);
}

TEST(display_keys, AltDigitsAndTheTopRow) {
  // Indexed by the digit's value, so 0 comes first although its key stands after 9 and has the
  // highest code.
  const std::uint16_t alt[] = {0x8100, 0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000};
  for (char d = '0'; d <= '9'; ++d) {
    EXPECT_EQ(key::AltDigit(d), alt[d - '0']) << d;
    EXPECT_EQ(key::code_of(key::pad_of_digit(d), key::kAlt), alt[d - '0']) << d;
  }
  EXPECT_EQ(key::code_of(key::pad_of_digit('1'), 0), 0x0231);
  EXPECT_EQ(key::code_of(key::pad_of_digit('1'), key::kShift), 0x0221);
  // No code at all differs from a code whose character is 0: Ctrl+1 yields nullopt, while Ctrl+2
  // below yields 0x0300.
  EXPECT_EQ(key::code_of(key::pad_of_digit('1'), key::kCtrl), std::nullopt);
  EXPECT_EQ(key::code_of(key::pad_of_digit('2'), key::kCtrl), 0x0300);
  EXPECT_EQ(key::code_of(key::pad_of_digit('6'), key::kCtrl), 0x071E);
}

TEST(display_keys, CursorAndEditingKeys) {
  using key::Pad;
  struct Row {
    Pad pad;
    std::uint16_t plain, ctrl, alt;
  };
  const Row rows[] = {
      {Pad::Up, 0x4800, 0x8D00, 0x9800},       {Pad::Down, 0x5000, 0x9100, 0xA000},
      {Pad::Left, 0x4B00, 0x7300, 0x9B00},     {Pad::Right, 0x4D00, 0x7400, 0x9D00},
      {Pad::Home, 0x4700, 0x7700, 0x9700},     {Pad::End, 0x4F00, 0x7500, 0x9F00},
      {Pad::PgUp, 0x4900, 0x8400, 0x9900},     {Pad::PgDn, 0x5100, 0x7600, 0xA100},
      {Pad::Ins, 0x5200, 0x9200, 0xA200},      {Pad::Del, 0x5300, 0x9300, 0xA300},
      {Pad::GreyPlus, 0x4E2B, 0x9000, 0x4E00}, {Pad::GreyMinus, 0x4A2D, 0x8E00, 0x4A00},
      {Pad::Enter, 0x1C0D, 0x1C0A, 0x1C00},    {Pad::Esc, 0x011B, 0x011B, 0x0100},
      {Pad::Backspace, 0x0E08, 0x0E7F, 0x0E00}, {Pad::Tab, 0x0F09, 0x9400, 0xA500},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.pad));
    EXPECT_EQ(key::code_of(r.pad, 0), r.plain);
    EXPECT_EQ(key::code_of(r.pad, key::kCtrl), r.ctrl);
    EXPECT_EQ(key::code_of(r.pad, key::kAlt), r.alt);
  }
  // Shift gives Tab a code of its own but leaves a cursor key at its plain code.
  EXPECT_EQ(key::code_of(Pad::Tab, key::kShift), key::ShiftTab);
  EXPECT_EQ(key::code_of(Pad::Up, key::kShift), key::Up);
  EXPECT_EQ(key::CtrlUp, 0x8D00);
  EXPECT_EQ(key::CtrlDown, 0x9100);
}

// A character gets the scan code of the key that types it on the US board, shifted or not: 7 and &
// share 0x08.
TEST(display_keys, TypedCharacters) {
  EXPECT_EQ(key::of_char('a'), 0x1E61);
  EXPECT_EQ(key::of_char('A'), 0x1E41);
  EXPECT_EQ(key::of_char('7'), 0x0837);
  EXPECT_EQ(key::of_char('&'), 0x0826);
  EXPECT_EQ(key::of_char(' '), 0x3920);
  EXPECT_EQ(key::of_char('?'), 0x353F);
  EXPECT_EQ(key::of_char('~'), 0x297E);
  EXPECT_EQ(key::of_char(0x84), 0x0084);  // a-umlaut: no key of its own on the US board
}

TEST(display_keys, NamesAsScriptsWriteThem) {
  // Names of keys and modifiers ignore case, but a lone letter keeps it, so "a" and "A" differ.
  // The plus sign is both separator and key, hence "+", "Grey+" and "Ctrl+Grey+". With Ctrl and
  // Alt together, Alt decides the code.
  const std::pair<const char*, std::uint16_t> ok[] = {
      {"Enter", 0x1C0D},      {"esc", 0x011B},         {"Tab", 0x0F09},       {"Shift+Tab", 0x0F00},
      {"Alt+F", 0x2100},      {"alt+f", 0x2100},       {"Alt+1", 0x7800},     {"Ctrl+C", 0x2E03},
      {"Ctrl+Right", 0x7400}, {"Ctrl+PgUp", 0x8400},   {"F11", 0x8500},       {"Shift+F12", 0x8800},
      {"Ctrl+F11", 0x8900},   {"Alt+F12", 0x8C00},     {"Grey+", 0x4E2B},     {"Grey-", 0x4A2D},
      {"Ctrl+Grey+", 0x9000}, {"a", 0x1E61},           {"A", 0x1E41},         {"+", 0x0D2B},
      {"0x4604", 0x4604},     {"Space", 0x3920},       {"Backspace", 0x0E08}, {"Del", 0x5300},
      {"PageDown", 0x5100},   {"Ctrl+Alt+Del", 0xA300},
  };
  for (const auto& [name, code] : ok) EXPECT_EQ(key::parse_name(name), code) << name;
  // Covers an unknown key or modifier, a function key out of range, a modifier without a key, hex
  // that is missing, malformed or wider than 16 bits, and Ctrl+1, whose parts are valid but which
  // has no code.
  const char* bad[] = {"", "Foo", "F13", "F0", "Alt+", "Hyper+A", "0x", "0x12345", "0xZZ", "Ctrl+1", "\x01"};
  for (const char* name : bad) EXPECT_EQ(key::parse_name(name), std::nullopt) << name;
}

// The window's keys: position decides Alt and Ctrl combinations, text decides plain keys.
TEST(display_sdl_keys, TranslatesByPosition) {
  using display::sdl::KeyAction;
  using display::sdl::translate_key;
  struct Row {
    SDL_Scancode sc;
    std::uint16_t mod;
    KeyAction::Kind kind;
    std::uint16_t code;
    std::uint8_t scan;
  };
  // Ctrl+C breaks and still carries its code, Ctrl+Pause breaks with code 0, and adding Alt to
  // Ctrl+C makes it an ordinary code. Num Lock turns keypad 7 into text and Shift turns it back
  // into Home, while keypad minus gives its code even with Num Lock on.
  const Row rows[] = {
      {SDL_SCANCODE_F, KMOD_LALT, KeyAction::Code, 0x2100, 0},
      {SDL_SCANCODE_F, KMOD_RALT, KeyAction::Code, 0x2100, 0},
      {SDL_SCANCODE_F, KMOD_MODE, KeyAction::Text, 0, 0x21},  // AltGr only picks characters
      {SDL_SCANCODE_Q, KMOD_LCTRL, KeyAction::Code, 0x1011, 0},
      {SDL_SCANCODE_C, KMOD_RCTRL, KeyAction::Break, 0x2E03, 0},
      {SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT, KeyAction::Code, 0x2E00, 0},
      {SDL_SCANCODE_PAUSE, KMOD_LCTRL, KeyAction::Break, 0, 0},
      {SDL_SCANCODE_1, KMOD_LALT, KeyAction::Code, 0x7800, 0},
      {SDL_SCANCODE_0, KMOD_LALT, KeyAction::Code, 0x8100, 0},
      {SDL_SCANCODE_A, KMOD_NONE, KeyAction::Text, 0, 0x1E},
      {SDL_SCANCODE_A, KMOD_LSHIFT, KeyAction::Text, 0, 0x1E},
      {SDL_SCANCODE_SLASH, KMOD_NONE, KeyAction::Text, 0, 0x35},
      {SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, KeyAction::Text, 0, 0x56},
      {SDL_SCANCODE_SPACE, KMOD_NONE, KeyAction::Code, 0x3920, 0},
      {SDL_SCANCODE_RETURN, KMOD_NONE, KeyAction::Code, 0x1C0D, 0},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, KeyAction::Code, 0x1C0D, 0},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, KeyAction::Code, 0x0F00, 0},
      {SDL_SCANCODE_F11, KMOD_NONE, KeyAction::Code, 0x8500, 0},
      {SDL_SCANCODE_F12, KMOD_LSHIFT, KeyAction::Code, 0x8800, 0},
      {SDL_SCANCODE_F3, KMOD_LCTRL, KeyAction::Code, 0x6000, 0},
      {SDL_SCANCODE_UP, KMOD_LCTRL, KeyAction::Code, 0x8D00, 0},
      {SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, KeyAction::Code, 0x7600, 0},
      {SDL_SCANCODE_KP_PLUS, KMOD_NONE, KeyAction::Code, 0x4E2B, 0},
      {SDL_SCANCODE_KP_MINUS, KMOD_NUM, KeyAction::Code, 0x4A2D, 0},
      {SDL_SCANCODE_KP_7, KMOD_NONE, KeyAction::Code, 0x4700, 0},
      {SDL_SCANCODE_KP_7, KMOD_NUM, KeyAction::Text, 0, 0x47},
      {SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT, KeyAction::Code, 0x4700, 0},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, KeyAction::Code, 0x5300, 0},
      {SDL_SCANCODE_KP_5, KMOD_NONE, KeyAction::None, 0, 0},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KeyAction::None, 0, 0},
      {SDL_SCANCODE_1, KMOD_LCTRL, KeyAction::None, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(SDL_GetScancodeName(r.sc)) + " mod " + std::to_string(r.mod));
    const auto a = translate_key(r.sc, r.mod);
    // All three fields are compared, so those a kind does not use must be 0: a Text action has no
    // code, and a Code action has no scan.
    EXPECT_EQ(a.kind, r.kind);
    EXPECT_EQ(a.code, r.code);
    EXPECT_EQ(a.scan, r.scan);
  }
}

}  // namespace
