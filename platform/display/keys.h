// Key codes as the BIOS keyboard services deliver them: scan code * 256 + character.
//
// The desk reads the extended keyboard (F11, F12, Ctrl and Alt with the cursor keys), with the
// E0 marker of the grey keys folded into 00 as the older read call gives them, so the grey and
// the keypad cursor keys give the same codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keypos {
// Every key of the PC keyboard that gives a code, by its position. The back ends find the key
// that was struck and ask for its code under the modifiers held; the BIOS gives Alt precedence
// over Ctrl and Ctrl over Shift.
enum class Pad : std::uint8_t {
  // The letters in alphabetical order, then the digits of the top row '0'..'9'.
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  D0, D1, D2, D3, D4, D5, D6, D7, D8, D9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Esc, Enter, Tab, Backspace, Space,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Apostrophe, Grave, Backslash, Comma,
  Period, Slash, Extra102,  // the extra key of the 102-key keyboard beside left Shift
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  GreyPlus, GreyMinus, GreyStar, GreySlash, KeypadEnter,
  Count
};

}  // namespace keypos

namespace key {

inline constexpr std::uint16_t Esc = 0x011B;
inline constexpr std::uint16_t Enter = 0x1C0D;
inline constexpr std::uint16_t CtrlEnter = 0x1C0A;
inline constexpr std::uint16_t Backspace = 0x0E08;
inline constexpr std::uint16_t CtrlBackspace = 0x0E7F;
inline constexpr std::uint16_t Tab = 0x0F09;
inline constexpr std::uint16_t ShiftTab = 0x0F00;
inline constexpr std::uint16_t CtrlTab = 0x9400;
inline constexpr std::uint16_t Space = 0x3920;
inline constexpr std::uint16_t CtrlC = 0x2E03;

inline constexpr std::uint16_t Up = 0x4800;
inline constexpr std::uint16_t Down = 0x5000;
inline constexpr std::uint16_t Left = 0x4B00;
inline constexpr std::uint16_t Right = 0x4D00;
inline constexpr std::uint16_t Home = 0x4700;
inline constexpr std::uint16_t End = 0x4F00;
inline constexpr std::uint16_t PgUp = 0x4900;
inline constexpr std::uint16_t PgDn = 0x5100;
inline constexpr std::uint16_t Ins = 0x5200;
inline constexpr std::uint16_t Del = 0x5300;
inline constexpr std::uint16_t CtrlLeft = 0x7300;
inline constexpr std::uint16_t CtrlRight = 0x7400;
inline constexpr std::uint16_t CtrlEnd = 0x7500;
inline constexpr std::uint16_t CtrlPgDn = 0x7600;
inline constexpr std::uint16_t CtrlHome = 0x7700;
inline constexpr std::uint16_t CtrlPgUp = 0x8400;
inline constexpr std::uint16_t CtrlUp = 0x8D00;
inline constexpr std::uint16_t CtrlDown = 0x9100;
inline constexpr std::uint16_t CtrlIns = 0x9200;
inline constexpr std::uint16_t CtrlDel = 0x9300;
inline constexpr std::uint16_t GreyPlus = 0x4E2B;
inline constexpr std::uint16_t GreyMinus = 0x4A2D;

// F1..F12 (n = 1..12), plain and with Shift, Ctrl, Alt.
constexpr std::uint16_t F(int n) { return std::uint16_t((n <= 10 ? 0x3A + n : 0x85 + (n - 11)) << 8); }
constexpr std::uint16_t ShiftF(int n) { return std::uint16_t((n <= 10 ? 0x53 + n : 0x87 + (n - 11)) << 8); }
constexpr std::uint16_t CtrlF(int n) { return std::uint16_t((n <= 10 ? 0x5D + n : 0x89 + (n - 11)) << 8); }
constexpr std::uint16_t AltF(int n) { return std::uint16_t((n <= 10 ? 0x67 + n : 0x8B + (n - 11)) << 8); }

// Scan code of a letter key 'A'..'Z' (position on the US layout).
constexpr std::uint8_t letter_scan(char c) {
  constexpr std::uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  return (c >= 'a' && c <= 'z') ? scans[c - 'a'] : (c >= 'A' && c <= 'Z') ? scans[c - 'A'] : 0;
}
// Alt+letter: scan code, character 0.
constexpr std::uint16_t Alt(char letter) { return std::uint16_t(letter_scan(letter) << 8); }
// Ctrl+letter: scan code, control character 1..26.
constexpr std::uint16_t Ctrl(char letter) {
  return std::uint16_t((letter_scan(letter) << 8) | ((letter | 0x20) - 'a' + 1));
}
// Alt+digit '0'..'9': 0x7800 for Alt-1 up to 0x8100 for Alt-0.
constexpr std::uint16_t AltDigit(char d) {
  return std::uint16_t((d == '0' ? 0x81 : 0x78 + (d - '1')) << 8);
}

// The code a plain printable character key gives (US layout scan code where one exists).
std::uint16_t of_char(std::uint8_t ch);

// The character part and scan part.
constexpr std::uint8_t char_of(std::uint16_t k) { return std::uint8_t(k & 0xFF); }
constexpr std::uint8_t scan_of(std::uint16_t k) { return std::uint8_t(k >> 8); }

// ---- Physical keys --------------------------------------------------------------------------
// (Pad lives outside this namespace only so its member names do not hide the codes above.)
using Pad = keypos::Pad;

enum Mod : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// The code of a physical key under the modifiers (Mod bits); nullopt when that combination
// gives no code on the PC (Ctrl+1, for instance).
std::optional<std::uint16_t> code_of(Pad pad, unsigned mods);

// The physical key of a letter 'A'..'Z' / 'a'..'z' or digit '0'..'9'.
constexpr Pad pad_of_letter(char c) { return Pad(int(Pad::A) + ((c | 0x20) - 'a')); }
constexpr Pad pad_of_digit(char c) { return Pad(int(Pad::D0) + (c - '0')); }

// A key written by name, as in a script: an optional chain of "Shift+", "Ctrl+", "Alt+" and a
// key name (case-insensitive): a letter, digit or printable character, F1..F12, Esc, Enter,
// Tab, Backspace, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Grey+, Grey-,
// Grey*, Grey/, KpEnter; or a code in hexadecimal ("0x2100"). A single character without a
// modifier gives the code of typing it ("A" is Shift+A, "!" is Shift+1).
std::optional<std::uint16_t> parse_name(std::string_view name);

}  // namespace key
