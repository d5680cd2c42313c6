// The kernel's text font: 256 code-page-437 glyphs of 8 x 8 pixels, one byte per row, the
// most significant bit leftmost. Generated at build time from the console fonts.
#pragma once

#include <cstdint>

namespace gk {
extern const std::uint8_t kFont8x8[256][8];
}
