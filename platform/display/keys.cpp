/*
 * Finds the 16-bit key code for a character, for a physical key with modifiers, or for a key
 * written by name. parse_name tries a hexadecimal code first, then takes off the modifier words,
 * and ends in of_char for a single bare character or in pad_of_name and code_of for the rest.
 * Letters and function keys are worked out by arithmetic; the other keys come from the one
 * constant table kPads, searched by character, by Pad or by name.
 */
#include "platform/display/keys.h"

#include <array>
#include <cctype>
#include <string>

namespace key {
namespace {

// Codes of the keys that are not letters: plain, Shift, Ctrl, Alt (0: no code).
struct PadCodes {
  Pad pad;
  const char* name;
  // A 0 in one of these columns becomes nullopt in code_of, so it never gets out as a key code.
  std::uint16_t plain, shift, ctrl, alt;
};

// The order matters: of_char searches by character and stops at Extra102. A key that typing should
// find belongs above that row; named and keypad keys belong below it, where their characters, such
// as the 0x1B of Esc, are not matched.
constexpr PadCodes kPads[] = {
    {Pad::D1, "1", 0x0231, 0x0221, 0, 0x7800},
    {Pad::D2, "2", 0x0332, 0x0340, 0x0300, 0x7900},
    {Pad::D3, "3", 0x0433, 0x0423, 0, 0x7A00},
    {Pad::D4, "4", 0x0534, 0x0524, 0, 0x7B00},
    {Pad::D5, "5", 0x0635, 0x0625, 0, 0x7C00},
    {Pad::D6, "6", 0x0736, 0x075E, 0x071E, 0x7D00},
    {Pad::D7, "7", 0x0837, 0x0826, 0, 0x7E00},
    {Pad::D8, "8", 0x0938, 0x092A, 0, 0x7F00},
    {Pad::D9, "9", 0x0A39, 0x0A28, 0, 0x8000},
    {Pad::D0, "0", 0x0B30, 0x0B29, 0, 0x8100},
    {Pad::Minus, "-", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {Pad::Equals, "=", 0x0D3D, 0x0D2B, 0, 0x8300},
    {Pad::LeftBracket, "[", 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {Pad::RightBracket, "]", 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {Pad::Semicolon, ";", 0x273B, 0x273A, 0, 0x2700},
    {Pad::Apostrophe, "'", 0x2827, 0x2822, 0, 0x2800},
    {Pad::Grave, "`", 0x2960, 0x297E, 0, 0x2900},
    {Pad::Backslash, "\\", 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {Pad::Comma, ",", 0x332C, 0x333C, 0, 0x3300},
    {Pad::Period, ".", 0x342E, 0x343E, 0, 0x3400},
    {Pad::Slash, "/", 0x352F, 0x353F, 0, 0x3500},
    {Pad::Extra102, "Extra102", 0x565C, 0x567C, 0, 0},
    {Pad::Esc, "Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {Pad::Enter, "Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {Pad::Tab, "Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {Pad::Backspace, "Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {Pad::Space, "Space", 0x3920, 0x3920, 0x3920, 0x3920},
    {Pad::Home, "Home", 0x4700, 0x4700, 0x7700, 0x9700},
    {Pad::Up, "Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {Pad::PgUp, "PgUp", 0x4900, 0x4900, 0x8400, 0x9900},
    {Pad::Left, "Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {Pad::Right, "Right", 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {Pad::End, "End", 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {Pad::Down, "Down", 0x5000, 0x5000, 0x9100, 0xA000},
    {Pad::PgDn, "PgDn", 0x5100, 0x5100, 0x7600, 0xA100},
    {Pad::Ins, "Ins", 0x5200, 0x5200, 0x9200, 0xA200},
    {Pad::Del, "Del", 0x5300, 0x5300, 0x9300, 0xA300},
    {Pad::GreyPlus, "Grey+", 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {Pad::GreyMinus, "Grey-", 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {Pad::GreyStar, "Grey*", 0x372A, 0x372A, 0x9600, 0x3700},
    {Pad::GreySlash, "Grey/", 0x352F, 0x352F, 0x9500, 0xA400},
    {Pad::KeypadEnter, "KpEnter", 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
};

// Other spellings a script may use.
constexpr struct {
  const char* name;
  Pad pad;
} kAliases[] = {
    {"Escape", Pad::Esc},       {"Return", Pad::Enter},        {"BS", Pad::Backspace},
    {"PageUp", Pad::PgUp},      {"PageDown", Pad::PgDn},       {"Insert", Pad::Ins},
    {"Delete", Pad::Del},       {"GreyPlus", Pad::GreyPlus},   {"GreyMinus", Pad::GreyMinus},
    {"GreyStar", Pad::GreyStar}, {"GreySlash", Pad::GreySlash}, {"KeypadEnter", Pad::KeypadEnter},
};

// The casts are needed because tolower is undefined for negative values, which a char above 0x7F
// can have.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<Pad> pad_of_name(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (std::isalpha(static_cast<unsigned char>(c))) return pad_of_letter(c);
  }
  // A lone "F" was already taken as the letter above. No name in either table starts with F, so
  // giving up early in here hides none of them.
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
      n = n * 10 + (name[i] - '0');
      // Stopping at once keeps a long row of digits from overflowing n.
      if (n > 12) return std::nullopt;
    }
    // "F0" gets this far with n = 0 and is refused; "F11" gives the Pad ten places after F1.
    if (n >= 1 && n <= 12) return Pad(int(Pad::F1) + n - 1);
    return std::nullopt;
  }
  // Only the unshifted character names a key here: "1" is found, "!" is not, so "Alt+!" is refused
  // while "Alt+1" works.
  for (const auto& p : kPads)
    if (name.size() == 1 ? name == p.name : same_name(name, p.name)) return p.pad;
  for (const auto& a : kAliases)
    if (same_name(name, a.name)) return a.pad;
  return std::nullopt;
}

std::optional<std::uint16_t> parse_hex(std::string_view s) {
  // The length allows one to four digits after the 0x, so the value always fits in 16 bits. A
  // plain "0" is too short and goes on as a character.
  if (s.size() < 3 || s.size() > 6 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = 2; i < s.size(); ++i) {
    // Setting bit 0x20 turns a capital into a small letter, so C and c both give 12.
    int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
            : std::isxdigit(static_cast<unsigned char>(s[i])) ? (s[i] | 0x20) - 'a' + 10
                                                                : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + unsigned(d);
  }
  return std::uint16_t(v);
}

}  // namespace

std::uint16_t of_char(std::uint8_t ch) {
  // The case stays in the low byte while the scan code is shared: f gives 0x2166 and F gives
  // 0x2146.
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return std::uint16_t(letter_scan(char(ch)) << 8 | ch);
  if (ch == ' ') return Space;
  // The other printable keys of the US layout, shifted or not.
  // The table lists the digits and punctuation first, up to the extra 102nd key.
  for (const auto& p : kPads) {
    // Its own two characters, backslash and bar, were already found in the Backslash row.
    if (p.pad == Pad::Extra102) break;
    if (char_of(p.plain) == ch) return p.plain;
    // "!" is found here in the row of the 1 key and gives 0x0221.
    if (char_of(p.shift) == ch) return p.shift;
  }
  return ch;  // characters with no key of their own (typed through the code page)
}

// Only the strongest modifier counts, Alt before Ctrl before Shift, so Ctrl+Shift+Home gives the
// Ctrl code 0x7700.
std::optional<std::uint16_t> code_of(Pad pad, unsigned mods) {
  const int n = int(pad);
  if (pad >= Pad::A && pad <= Pad::Z) {
    // Relies on Pad starting with the letters in alphabetical order: Pad::F is 5, which gives 'F'.
    const char upper = char('A' + n);
    if (mods & kAlt) return Alt(upper);
    if (mods & kCtrl) return Ctrl(upper);
    return std::uint16_t(letter_scan(upper) << 8 | (mods & kShift ? upper : upper | 0x20));
  }
  if (pad >= Pad::F1 && pad <= Pad::F12) {
    // Turns the position back into the number the F helpers expect, 1 to 12; it needs F1 to F12 to
    // stay together in Pad.
    const int f = n - int(Pad::F1) + 1;
    if (mods & kAlt) return AltF(f);
    if (mods & kCtrl) return CtrlF(f);
    if (mods & kShift) return ShiftF(f);
    return F(f);
  }
  for (const auto& p : kPads) {
    if (p.pad != pad) continue;
    std::uint16_t c = (mods & kAlt) ? p.alt : (mods & kCtrl) ? p.ctrl : (mods & kShift) ? p.shift : p.plain;
    if (c == 0) return std::nullopt;
    return c;
  }
  // Every Pad that is neither a letter nor a function key has a row above, so only a value such as
  // Pad::Count ends here.
  return std::nullopt;
}

std::optional<std::uint16_t> parse_name(std::string_view name) {
  // Comes first because the x would otherwise make it an unknown key name. The code is taken as it
  // is, whether or not a key gives it.
  if (auto hex = parse_hex(name)) return hex;
  unsigned mods = 0;
  bool any_mod = false;
  for (;;) {
    // A lone "+" (or a trailing one in "Ctrl++") is the key itself, not a separator.
    auto plus = name.find('+');
    // "Alt+Grey+" takes off Alt in the first round; in the second the plus is the last character,
    // so "Grey+" stays whole and gives 0x4E00.
    if (plus == std::string_view::npos || plus == 0 || plus + 1 >= name.size()) break;
    std::string_view word = name.substr(0, plus);
    if (same_name(word, "Shift")) mods |= kShift;
    else if (same_name(word, "Ctrl")) mods |= kCtrl;
    else if (same_name(word, "Alt")) mods |= kAlt;
    else if (same_name(word, "Grey")) break;  // "Grey+"
    else return std::nullopt;
    any_mod = true;
    name.remove_prefix(plus + 1);
  }
  // Only an empty name gets here empty, since a modifier is taken off only when something follows
  // its plus.
  if (name.empty()) return std::nullopt;
  // A bare character means typing it, so its case counts. After a modifier it names a key instead:
  // "Ctrl+c" and "Ctrl+C" both give 0x2E03.
  if (!any_mod && name.size() == 1) {
    const auto ch = static_cast<unsigned char>(name[0]);
    // Keeps out control characters and bytes above 0x7E, which of_char would pass on as codes
    // without a scan code.
    if (ch < 0x20 || ch > 0x7E) return std::nullopt;
    return of_char(ch);
  }
  auto pad = pad_of_name(name);
  if (!pad) return std::nullopt;
  // Can still be empty for a known key: "Ctrl+1" names one, but that combination has no code.
  return code_of(*pad, mods);
}

}  // namespace key
