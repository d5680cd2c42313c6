// Scripts for the headless screen: what a user would do, one action a line.
//
// The file KVDESK_SCRIPT names is read when the display opens. Its lines are played one after
// the other whenever the program looks for input and none is waiting, so a picture or a screen
// dump shows what the program drew in answer to the lines before it.
//
//   # a comment; blank lines are ignored; words are separated by blanks
//   key NAME...          keys by name: Enter, Esc, Tab, Shift+Tab, Alt+F, Ctrl+Right, F11,
//                        Shift+F3, a, 7, Grey+, 0x2100 ... (several on one line in turn)
//   text WORDS           types the rest of the line (UTF-8, translated to code page 437)
//   click [X Y [BUTTON]] presses and releases a button (left, right or middle; default left)
//   rclick [X Y]         the same with the right button
//   dclick [X Y]         a double click of the left button
//   press [X Y [BUTTON]] / release [X Y [BUTTON]]   one half of a click
//   move X Y             moves the pointer
//   wait MS              nothing happens for MS milliseconds (0..3600000)
//   png PATH             saves the screen picture as a PNG file
//   screen PATH          saves the screen text, 30 lines of 80 characters, as UTF-8
//   close                asks the program to close, as closing its window does
//
// X is 0..639 and Y 0..479; without them the mouse acts where the pointer is, and with them
// it first moves there. Two clicks without a wait between are a double click, as they would be
// by hand. Once the script is used up, a wait for input without a time limit is answered with a
// close request, so the program ends as it does on its Exit menu item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace display::headless {

struct Command {
  enum class Op { Key, Text, Click, DoubleClick, Press, Release, Move, Wait, Png, Screen, Close };
  Op op = Op::Key;
  int line = 0;
  std::vector<std::uint16_t> keys;  // Key: codes; Text: the code of each character
  int x = -1, y = -1;               // -1: where the pointer is
  std::uint16_t button = 1;
  std::uint32_t ms = 0;
  std::string path;
};

inline constexpr std::size_t kMaxScriptBytes = 1 << 20;
inline constexpr std::uint32_t kMaxWaitMs = 3600000;

// Parses a whole script; false with "line N: what is wrong" in error.
bool parse_script(std::string_view text, std::vector<Command>& out, std::string& error);
// Reads and parses a script file.
bool load_script(const std::string& path, std::vector<Command>& out, std::string& error);

// Replaces the script of the open headless display (tests); false when it does not parse or
// the headless back end is not open.
bool set_script(std::string_view text, std::string& error);

}  // namespace display::headless
