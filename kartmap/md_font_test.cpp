#include "kartmap/md_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pen {
  struct Step {
    bool draw;
    std::int32_t x, y;
  };
  std::vector<Step> steps;
  std::vector<std::string> shields;
  int fail_after = -1;  // the pen call that fails (counted from 0), none when negative
};

int pen_move(void* arg, std::int32_t x, std::int32_t y) {
  auto* p = static_cast<Pen*>(arg);
  if (p->fail_after == static_cast<int>(p->steps.size())) return 7;
  p->steps.push_back({false, x, y});
  return 0;
}
int pen_draw(void* arg, std::int32_t x, std::int32_t y) {
  auto* p = static_cast<Pen*>(arg);
  if (p->fail_after == static_cast<int>(p->steps.size())) return 7;
  p->steps.push_back({true, x, y});
  return 0;
}
int shield_28x22(void*, std::int16_t, std::int32_t* w, std::int32_t* h) {
  *w = 28, *h = 22;
  return 0;
}
// Draws nothing but records the corner, and leaves the point near the shield's middle.
int shield_draw(void* arg, std::int32_t* x, std::int32_t* y, std::int16_t code) {
  static_cast<Pen*>(arg)->shields.push_back(std::to_string(code) + "@" + std::to_string(*x) + "," + std::to_string(*y));
  *x += 17, *y += 11;
  return 0;
}

TEST(KartFont, EveryGlyphStaysInsideItsBox) {
  int count = 0;
  const std::int8_t(*points)[2] = md_glyph_points(&count);
  ASSERT_GT(count, 0);
  for (int code = 0; code < 256; ++code) {
    const MdGlyphBox b = md_glyph_box(code);
    const std::uint16_t* s = md_glyph_strokes(code);
    ASSERT_NE(s, nullptr);
    int n = 0;
    for (; s[n] != 0xFFFF; ++n) {
      const int i = s[n] & 0x7FFF;
      ASSERT_LT(i, count) << code;
      EXPECT_GE(points[i][0], b.left) << code;
      EXPECT_LE(points[i][0], b.right) << code;
      EXPECT_GE(points[i][1], b.bottom) << code;
      EXPECT_LE(points[i][1], b.top) << code;
    }
    if (n > 0) {
      EXPECT_EQ(s[0] & 0x8000, 0) << "a glyph begins with a move: " << code;
    }
    // Drawn through the pen at a size of one unit per design unit: every point inside the box
    // placed at the glyph's corner.
    if (code == 0 || code == 27 || code == 14 || code == 15) continue;
    Pen pen;
    const char text[1] = {static_cast<char>(code)};
    ASSERT_EQ(mdStrokeText(0, 0, 0, 11, 11, 1, text, pen_move, pen_draw, nullptr, nullptr, &pen), 0);
    for (const Pen::Step& st : pen.steps) {
      EXPECT_GE(st.x - 2, b.left) << code;
      EXPECT_LE(st.x - 2, b.right) << code;
      EXPECT_GE(st.y - 2, b.bottom) << code;
      EXPECT_LE(st.y - 2, b.top) << code;
    }
  }
  // Readable characters have strokes; lower case and unlisted signs have neither box nor strokes.
  for (const char* set : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789", "'()+,-./:;<=>?[]_!"}) {
    for (const char* c = set; *c != '\0'; ++c) {
      EXPECT_NE(md_glyph_strokes(static_cast<unsigned char>(*c))[0], 0xFFFF) << *c;
      EXPECT_NE(md_glyph_box(static_cast<unsigned char>(*c)).right, 0) << *c;
    }
  }
  for (int code : {int{'a'}, int{'z'}, int{'#'}, int{'&'}, int{'@'}, 191, 208, 222, 255}) {
    EXPECT_EQ(md_glyph_strokes(code)[0], 0xFFFF) << code;
    EXPECT_EQ(md_glyph_box(code).top, 0) << code;
  }
  for (int code : {-1, 256, 9999}) {
    EXPECT_EQ(md_glyph_strokes(code)[0], 0xFFFF) << code;
    EXPECT_EQ(md_glyph_box(code).top, 0) << code;
  }
  for (int code = 192; code <= 221; ++code) {
    if (code == 208) continue;
    EXPECT_NE(md_glyph_strokes(code)[0], 0xFFFF) << code;
  }
  // The circled C is kept at code 8 and answers for 169.
  EXPECT_EQ(md_glyph_strokes(169), md_glyph_strokes(8));
  EXPECT_EQ(md_glyph_box(169).left, -6);
  EXPECT_EQ(md_glyph_box(129).left, -24);
  EXPECT_EQ(md_glyph_box(198).left, -2);
  EXPECT_EQ(md_glyph_box('!').right, 4);
}

TEST(KartFont, TextSizeCountsCharactersAndShields) {
  struct Case {
    std::string text;
    std::int16_t cw, ch;
    bool shield_fn;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {"\x82" "66", 8, 8, true, -28, 22},       // the shield is wider than its digits
      {"\x82" "12345", 8, 8, true, -48, 22},    // the digits are wider than the shield
      {"MAIN ST", 8, 9, false, 64, 12},         // one character more than the text
      {"", 6, 6, false, 6, 8},
      {"A\x0e\x0f" "B", 8, 8, false, 24, 10},   // control bytes take no room
      {"\x1b$1AB", 8, 8, false, 24, 10},        // a style escape and its two bytes
      {"\x1bXAB", 8, 8, false, 24, 10},         // any other escape and its one byte
      {"A\xE0\xFF", 8, 8, false, 16, 10},       // codes without glyphs take no room
      {"\xA9" "A", 8, 8, false, 24, 10},
      {"\x82" "66", 8, 8, false, -34, 24},      // the shield's own box: 48 x 33 design units
  };
  for (const Case& c : cases) {
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(mdTextSize(c.text.data(), static_cast<std::int16_t>(c.text.size()), c.cw, c.ch, &w, &h,
                         c.shield_fn ? shield_28x22 : nullptr, nullptr),
              0);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
  // A failing shield size is answered and nothing is written.
  std::int32_t w = 99, h = 99;
  EXPECT_EQ(mdTextSize("\x81" "5", 2, 8, 8, &w, &h, [](void*, std::int16_t, std::int32_t*, std::int32_t*) { return 3; },
                       nullptr),
            3);
  EXPECT_EQ(w, 99);
}

TEST(KartFont, StrokesFollowTheBaselineAngle) {
  // "L" at one unit per design unit: the corner two units in and two up from the origin.
  Pen flat;
  ASSERT_EQ(mdStrokeText(100, 200, 0, 11, 11, 1, "L", pen_move, pen_draw, nullptr, nullptr, &flat), 0);
  ASSERT_EQ(flat.steps.size(), 4u);
  EXPECT_FALSE(flat.steps[0].draw);
  EXPECT_EQ(flat.steps[0].x, 102);
  EXPECT_EQ(flat.steps[0].y, 202);
  EXPECT_FALSE(flat.steps[1].draw);  // the top of the stem
  EXPECT_EQ(flat.steps[1].y, 212);
  EXPECT_TRUE(flat.steps[3].draw);  // the foot runs along the baseline
  EXPECT_EQ(flat.steps[3].x, 108);
  EXPECT_EQ(flat.steps[3].y, 202);
  // Turned a quarter up, the foot runs upward and the stem's top lies to the left.
  Pen up;
  ASSERT_EQ(mdStrokeText(100, 200, 1 << 30, 110, 110, 1, "L", pen_move, pen_draw, nullptr, nullptr, &up), 0);
  ASSERT_EQ(up.steps.size(), 4u);
  EXPECT_LT(up.steps[1].x, up.steps[0].x - 90);
  EXPECT_GT(up.steps[3].y, up.steps[2].y + 50);
  EXPECT_NEAR(up.steps[3].x, up.steps[2].x, 1);
  // Successive characters advance by the character width; a space only advances.
  Pen two;
  ASSERT_EQ(mdStrokeText(0, 0, 0, 11, 11, 3, "I I", pen_move, pen_draw, nullptr, nullptr, &two), 0);
  EXPECT_EQ(two.steps[0].x, 2);
  EXPECT_EQ(two.steps[two.steps.size() / 2].x, 24);
  // A 0 byte ends the text.
  Pen cut;
  ASSERT_EQ(mdStrokeText(0, 0, 0, 11, 11, 3, "I\0I", pen_move, pen_draw, nullptr, nullptr, &cut), 0);
  EXPECT_EQ(cut.steps.size() * 2, two.steps.size());
  // A failing pen ends the text with its result.
  Pen failing;
  failing.fail_after = 2;
  EXPECT_EQ(mdStrokeText(0, 0, 0, 11, 11, 2, "II", pen_move, pen_draw, nullptr, nullptr, &failing), 7);
  EXPECT_EQ(failing.steps.size(), 2u);
}

TEST(KartFont, ShieldCentresItsNumberUpright) {
  Pen pen;
  // The road's angle is dropped from the shield on: the digits stand upright.
  ASSERT_EQ(mdStrokeText(100, 100, 1 << 29, 8, 8, 3, "\x82" "66", pen_move, pen_draw, shield_draw, shield_28x22, &pen),
            0);
  ASSERT_EQ(pen.shields.size(), 1u);
  EXPECT_EQ(pen.shields[0], "130@86,89");  // centred on the origin
  // The shield function left the point at (103, 100); the two digits are centred on x 103.
  ASSERT_FALSE(pen.steps.empty());
  EXPECT_EQ(pen.steps[0].x, 97);
  EXPECT_EQ(pen.steps[0].y, 97);
  std::int32_t left = 1 << 30, right = -(1 << 30);
  for (const Pen::Step& s : pen.steps) left = std::min(left, s.x), right = std::max(right, s.x);
  EXPECT_NEAR((left + right) / 2, 103, 2);
  // Without a shield function the shield's outline is stroked in its place.
  Pen outline;
  ASSERT_EQ(mdStrokeText(100, 100, 0, 11, 11, 1, "\x83", pen_move, pen_draw, nullptr, nullptr, &outline), 0);
  EXPECT_EQ(outline.steps.size(), 10u);  // the corner and the nine points of the closed outline
  EXPECT_EQ(outline.steps[1].x, 102 - 25);
}

TEST(KartFont, PlainTextSpellsShieldsOut) {
  struct Case {
    std::string text;
    std::int16_t size;
    std::string plain;
  };
  const Case cases[] = {
      {"\x82" "66", 80, "US HWY 66"},
      {"OLD \x81" "95", 80, "Interstate 95"},  // what came before the shield is replaced
      {"\x83" "7", 80, "State HWY 7"},
      {"\x84" "12", 80, "Route 12"},
      {"\x85" "12", 80, "12"},
      {"MAIN\x0e ST\x0f", 80, "MAIN ST"},
      {"\x1b$1ELM\x1bX", 80, "ELM"},
      {"\x82" "66", 5, "US H"},
      {"\xA9 KART", 80, "\xA9 KART"},
  };
  for (const Case& c : cases) {
    char out[80];
    std::memset(out, 'x', sizeof out);
    const std::int16_t n = mdExpandShields(static_cast<std::int16_t>(c.text.size()), c.text.data(), out, c.size);
    EXPECT_EQ(std::string(out), c.plain);
    EXPECT_EQ(n, static_cast<std::int16_t>(c.plain.size()));
  }
}

}  // namespace
