#include "platform/display/keys.h"

namespace key {

std::uint16_t of_char(std::uint8_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return std::uint16_t(letter_scan(char(ch)) << 8 | ch);
  // US layout scan codes of the other printable keys, shifted or not.
  static constexpr struct { char c; std::uint8_t scan; } table[] = {
      {'1', 0x02}, {'!', 0x02}, {'2', 0x03}, {'@', 0x03}, {'3', 0x04}, {'#', 0x04}, {'4', 0x05},
      {'$', 0x05}, {'5', 0x06}, {'%', 0x06}, {'6', 0x07}, {'^', 0x07}, {'7', 0x08}, {'&', 0x08},
      {'8', 0x09}, {'*', 0x09}, {'9', 0x0A}, {'(', 0x0A}, {'0', 0x0B}, {')', 0x0B}, {'-', 0x0C},
      {'_', 0x0C}, {'=', 0x0D}, {'+', 0x0D}, {'[', 0x1A}, {'{', 0x1A}, {']', 0x1B}, {'}', 0x1B},
      {';', 0x27}, {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B},
      {'|', 0x2B}, {',', 0x33}, {'<', 0x33}, {'.', 0x34}, {'>', 0x34}, {'/', 0x35}, {'?', 0x35},
      {' ', 0x39}};
  for (const auto& e : table)
    if (std::uint8_t(e.c) == ch) return std::uint16_t(e.scan << 8 | ch);
  return ch;  // characters with no key of their own (typed through the code page)
}

}  // namespace key
