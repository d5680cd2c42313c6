// The renderer's stroke font: the glyphs in which labels, the data notice and highway shields
// are drawn, measured and drawn through the caller's pen functions (the program hands its
// TextSize and DrawText hooks to these). Glyphs sit on an 11-unit design grid scaled by the
// character width and height; texts use the map data's own character codes (169 the circled C,
// 192-221 the accented capitals, 128-142 highway shields), escapes 27 "$" style and 14/15 are
// control bytes that draw nothing.
#pragma once

#include <cstdint>

// Pen functions: move to or draw to a device point; 0 for success.
using MdPenFn = int (*)(void* arg, std::int32_t x, std::int32_t y);
// The device size of a shield for its code; 0 for success.
using MdShieldSizeFn = int (*)(void* arg, std::int16_t code, std::int32_t* width, std::int32_t* height);
// Draws a shield whose lower-left corner is (x, y) and may move that point to where the digits
// that follow are to be centred; 0 for success.
using MdShieldDrawFn = int (*)(void* arg, std::int32_t* x, std::int32_t* y, std::int16_t code);

// The size of a text in the font. The height is ch + ch/3, or a taller shield's; the width is
// one character width more than the characters, and minus the larger of that and the shields'
// total when the text holds a shield. Returns 0, or the first failing result of `shield_size`
// (the size is then not written).
int mdTextSize(const char* text, std::int16_t length, std::int16_t cw, std::int16_t ch, std::int32_t* width,
               std::int32_t* height, MdShieldSizeFn shield_size, void* arg);

// Strokes a text from origin (x, y), its baseline turned by `angle` (a binary angle). A shield
// code turns the rest of the text upright: with `shield_draw` the shield is drawn centred on the
// origin and the characters after it are centred where it leaves the point; without, the
// shield's own outline glyph is stroked. Stops at a 0 byte, and at the first pen or shield
// function that fails, whose result it returns; else 0.
int mdStrokeText(std::int32_t x, std::int32_t y, std::int32_t angle, std::int16_t cw, std::int16_t ch,
                 std::int16_t length, const char* text, MdPenFn move, MdPenFn draw, MdShieldDrawFn shield_draw,
                 MdShieldSizeFn shield_size, void* arg);

// A label's plain text: control bytes and escapes left out, a shield code replacing what came
// before it by the road kind's words ("US HWY " and the like). Writes at most out_size - 1
// characters and a terminator; returns the length written.
std::int16_t mdExpandShields(std::int16_t length, const char* text, char* out, std::int16_t out_size);

// The font's data, for those who draw or check a glyph themselves.
inline constexpr int kMdHighestCode = 221;
struct MdGlyphBox {
  std::int8_t left, bottom, right, top;
};
// The design box of a character code (all zero for codes without a glyph); 169 answers as 8.
MdGlyphBox md_glyph_box(int code);
// The stroke list of a code: 16-bit entries ending with 0xFFFF, the low 15 bits indexing the point
// table and the top bit set to draw to the point (clear to move to it). Never null; an empty list
// for codes without strokes.
const std::uint16_t* md_glyph_strokes(int code);
// The point table: `count` pairs x, y on the design grid.
const std::int8_t (*md_glyph_points(int* count))[2];
