// The 8 x 16 screen font in code-page-437 order, generated at build time from the console font.
#pragma once

#include <cstdint>

namespace kit {

inline constexpr int kCharWidth = 8;
inline constexpr int kCharHeight = 16;

// kFont8x16[c][r]: pixel row r of character c, most significant bit leftmost.
extern const std::uint8_t kFont8x16[256][16];

}  // namespace kit
