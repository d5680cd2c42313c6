// Key codes as the BIOS keyboard services deliver them: scan code * 256 + character.
#pragma once

#include <cstdint>

namespace key {

inline constexpr std::uint16_t Esc = 0x011B;
inline constexpr std::uint16_t Enter = 0x1C0D;
inline constexpr std::uint16_t CtrlEnter = 0x1C0A;
inline constexpr std::uint16_t Backspace = 0x0E08;
inline constexpr std::uint16_t Tab = 0x0F09;
inline constexpr std::uint16_t ShiftTab = 0x0F00;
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

}  // namespace key
