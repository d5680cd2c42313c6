// Code page 437, the desk's character set, against Unicode: typed text arrives as UTF-8 and
// screen text is written out as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode character a code page 437 byte shows (the control range shows its glyphs;
// 0 shows as a blank).
char32_t to_unicode(std::uint8_t ch);
// The code page 437 byte of a Unicode character; nullopt when the code page lacks it.
std::optional<std::uint8_t> from_unicode(char32_t u);

// Decodes UTF-8 into code page 437 bytes. False (with a message in error) on malformed UTF-8
// or a character the code page lacks.
bool from_utf8(std::string_view utf8, std::string& out, std::string& error);
std::string to_utf8(std::string_view cp437_bytes);

}  // namespace cp437
