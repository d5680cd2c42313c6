#include "kartmap/md_font.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kartmap/md_geometry.h"

namespace {

// Design boxes (left, bottom, right, top) by box class.
constexpr MdGlyphBox kBoxes[11] = {
    {0, 0, 0, 0},        // no glyph
    {0, 0, 6, 10},       // ordinary characters
    {-6, -5, 14, 15},    // the circled C
    {0, 0, 4, 10},       // the exclamation mark
    {-24, -18, 28, 17},  // interstate shield
    {-24, -16, 24, 16},  // US highway shield
    {-25, -17, 25, 17},  // state highway shield
    {-22, -14, 22, 14},  // route signs
    {-15, -15, 15, 15},  // round landmark sign
    {-14, -14, 14, 14},  // square landmark sign
    {-2, 0, 7, 10},      // the wide capital AE and the times sign
};

// A glyph as polylines: "x y x y ... | x y ..." where each polyline moves to its first point and
// draws through the rest. Capitals use the full height 0..10 so the accented capitals can share
// their shapes squeezed under the accent.
struct GlyphDef {
  int code;
  int box;
  const char* shape;
};

constexpr GlyphDef kGlyphs[] = {
    {'0', 1, "1 0 0 1 0 9 1 10 5 10 6 9 6 1 5 0 1 0 | 1 2 5 8"},
    {'1', 1, "1 8 3 10 3 0 | 1 0 5 0"},
    {'2', 1, "0 9 1 10 5 10 6 9 6 6 0 1 0 0 6 0"},
    {'3', 1, "0 9 1 10 5 10 6 9 6 6 5 5 2 5 | 5 5 6 4 6 1 5 0 1 0 0 1"},
    {'4', 1, "4 0 4 10 0 3 6 3"},
    {'5', 1, "6 10 0 10 0 6 5 6 6 5 6 1 5 0 1 0 0 1"},
    {'6', 1, "5 10 2 10 0 8 0 1 1 0 5 0 6 1 6 4 5 5 0 5"},
    {'7', 1, "0 10 6 10 2 0"},
    {'8', 1, "1 5 0 6 0 9 1 10 5 10 6 9 6 6 5 5 1 5 0 4 0 1 1 0 5 0 6 1 6 4 5 5"},
    {'9', 1, "1 0 4 0 6 2 6 9 5 10 1 10 0 9 0 6 1 5 6 5"},
    {'A', 1, "0 0 0 7 3 10 6 7 6 0 | 0 4 6 4"},
    {'B', 1, "0 0 0 10 5 10 6 9 6 6 5 5 0 5 | 5 5 6 4 6 1 5 0 0 0"},
    {'C', 1, "6 9 5 10 1 10 0 9 0 1 1 0 5 0 6 1"},
    {'D', 1, "0 0 0 10 4 10 6 8 6 2 4 0 0 0"},
    {'E', 1, "6 10 0 10 0 0 6 0 | 0 5 4 5"},
    {'F', 1, "6 10 0 10 0 0 | 0 5 4 5"},
    {'G', 1, "6 9 5 10 1 10 0 9 0 1 1 0 5 0 6 1 6 4 3 4"},
    {'H', 1, "0 0 0 10 | 6 0 6 10 | 0 5 6 5"},
    {'I', 1, "1 10 5 10 | 3 10 3 0 | 1 0 5 0"},
    {'J', 1, "6 10 6 1 5 0 1 0 0 1 0 3"},
    {'K', 1, "0 0 0 10 | 6 10 0 4 | 2 6 6 0"},
    {'L', 1, "0 10 0 0 6 0"},
    {'M', 1, "0 0 0 10 3 5 6 10 6 0"},
    {'N', 1, "0 0 0 10 6 0 6 10"},
    {'O', 1, "1 0 0 1 0 9 1 10 5 10 6 9 6 1 5 0 1 0"},
    {'P', 1, "0 0 0 10 5 10 6 9 6 6 5 5 0 5"},
    {'Q', 1, "1 0 0 1 0 9 1 10 5 10 6 9 6 1 5 0 1 0 | 3 3 6 0"},
    {'R', 1, "0 0 0 10 5 10 6 9 6 6 5 5 0 5 | 3 5 6 0"},
    {'S', 1, "6 9 5 10 1 10 0 9 0 6 1 5 5 5 6 4 6 1 5 0 1 0 0 1"},
    {'T', 1, "0 10 6 10 | 3 10 3 0"},
    {'U', 1, "0 10 0 1 1 0 5 0 6 1 6 10"},
    {'V', 1, "0 10 3 0 6 10"},
    {'W', 1, "0 10 1 0 3 6 5 0 6 10"},
    {'X', 1, "0 0 6 10 | 0 10 6 0"},
    {'Y', 1, "0 10 3 5 6 10 | 3 5 3 0"},
    {'Z', 1, "0 10 6 10 0 0 6 0"},
    {' ', 1, ""},
    {'\'', 1, "3 10 3 7"},
    {'(', 1, "4 10 2 8 2 2 4 0"},
    {')', 1, "2 10 4 8 4 2 2 0"},
    {'+', 1, "3 2 3 8 | 0 5 6 5"},
    {',', 1, "3 2 3 1 2 0"},
    {'-', 1, "1 5 5 5"},
    {'.', 1, "2 0 3 0 3 1 2 1 2 0"},
    {'/', 1, "0 0 6 10"},
    {':', 1, "3 7 3 8 | 3 2 3 3"},
    {';', 1, "3 7 3 8 | 3 3 3 2 2 0"},
    {'<', 1, "6 9 0 5 6 1"},
    {'=', 1, "0 3 6 3 | 0 7 6 7"},
    {'>', 1, "0 9 6 5 0 1"},
    {'?', 1, "0 9 1 10 5 10 6 9 6 7 3 4 3 3 | 3 1 3 0"},
    {'[', 1, "4 10 2 10 2 0 4 0"},
    {']', 1, "2 10 4 10 4 0 2 0"},
    {'_', 1, "0 0 6 0"},
    {'!', 3, "2 10 2 3 | 2 1 2 0"},
    // The circled C of the data notice (drawn for code 169).
    {8, 2,
     "13 5 12 8 10 11 7 13 4 14 1 13 -2 11 -4 8 -5 5 -4 2 -2 -1 1 -3 4 -4 7 -3 10 -1 12 2 13 5"
     " | 7 7 6 8 2 8 1 7 1 3 2 2 6 2 7 3"},
    // Shield outlines, for callers that draw no shields of their own.
    {129, 4, "-24 14 -18 17 2 14 22 17 28 14 28 4 24 -8 2 -18 -20 -8 -24 4 -24 14 | -24 8 28 8"},
    {130, 5, "-24 16 24 16 24 4 20 -8 0 -16 -20 -8 -24 4 -24 16"},
    {131, 6, "-25 -12 -25 12 -20 17 20 17 25 12 25 -12 20 -17 -20 -17 -25 -12"},
    {132, 7, "-22 -14 -22 14 22 14 22 -14 -22 -14"},
    {133, 7, "-22 0 0 14 22 0 0 -14 -22 0"},
    {144, 8, "15 0 14 6 11 11 6 14 0 15 -6 14 -11 11 -14 6 -15 0 -14 -6 -11 -11 -6 -14 0 -15 6 -14 11 -11 14 -6 15 0"},
    {145, 9, "-14 -14 -14 14 14 14 14 -14 -14 -14"},
    {198, 10, "-2 0 3 10 7 10 | 3 10 3 0 7 0 | 0 4 3 4 | 3 5 6 5"},
    {215, 10, "0 2 6 8 | 0 8 6 2"},
    {216, 1, "1 0 0 1 0 9 1 10 5 10 6 9 6 1 5 0 1 0 | 0 0 6 10"},
};

// Accented capitals: the base letter squeezed into the lower seven units under its accent; the
// cedilla goes under a C raised by three.
struct AccentDef {
  int code;
  char base;
  const char* accent;
};
constexpr const char* kGrave = "2 10 4 8";
constexpr const char* kAcute = "2 8 4 10";
constexpr const char* kCircumflex = "1 8 3 10 5 8";
constexpr const char* kTilde = "1 8 2 9 4 8 5 9";
constexpr const char* kDiaeresis = "2 9 2 10 | 4 9 4 10";
constexpr const char* kRing = "2 8 2 10 4 10 4 8 2 8";
constexpr const char* kCedilla = "3 3 3 1 2 0";

constexpr AccentDef kAccented[] = {
    {192, 'A', kGrave}, {193, 'A', kAcute}, {194, 'A', kCircumflex}, {195, 'A', kTilde}, {196, 'A', kDiaeresis},
    {197, 'A', kRing},  {199, 'C', kCedilla}, {200, 'E', kGrave}, {201, 'E', kAcute}, {202, 'E', kCircumflex},
    {203, 'E', kDiaeresis}, {204, 'I', kGrave}, {205, 'I', kAcute}, {206, 'I', kCircumflex}, {207, 'I', kDiaeresis},
    {209, 'N', kTilde}, {210, 'O', kGrave}, {211, 'O', kAcute}, {212, 'O', kCircumflex}, {213, 'O', kTilde},
    {214, 'O', kDiaeresis}, {217, 'U', kGrave}, {218, 'U', kAcute}, {219, 'U', kCircumflex}, {220, 'U', kDiaeresis},
    {221, 'Y', kAcute},
};

struct Font {
  std::array<std::uint8_t, 256> box{};
  std::array<std::uint32_t, 256> start{};  // into strokes
  std::vector<std::uint16_t> strokes;
  std::vector<std::array<std::int8_t, 2>> points;
};

std::uint16_t point_index(Font& f, int x, int y) {
  const std::array<std::int8_t, 2> p{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)};
  const auto it = std::find(f.points.begin(), f.points.end(), p);
  if (it != f.points.end()) return static_cast<std::uint16_t>(it - f.points.begin());
  f.points.push_back(p);
  return static_cast<std::uint16_t>(f.points.size() - 1);
}

// Appends a shape's strokes, each point mapped through (x, y0 + y * num / den).
void add_shape(Font& f, const char* shape, int y0, int num, int den) {
  const char* s = shape;
  bool first = true;
  std::vector<int> values;
  const auto flush = [&] {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      const int y = y0 + (values[i + 1] * num + (values[i + 1] >= 0 ? den / 2 : -den / 2)) / den;
      const std::uint16_t idx = point_index(f, values[i], y);
      f.strokes.push_back(static_cast<std::uint16_t>(first ? idx : (idx | 0x8000u)));
      first = false;
    }
    values.clear();
    first = true;
  };
  while (*s != '\0') {
    if (*s == '|') {
      flush();
      ++s;
    } else if (*s == ' ') {
      ++s;
    } else {
      char* end = nullptr;
      values.push_back(static_cast<int>(std::strtol(s, &end, 10)));
      s = end;
    }
  }
  flush();
}

const GlyphDef* find_glyph(int code) {
  for (const GlyphDef& g : kGlyphs)
    if (g.code == code) return &g;
  return nullptr;
}

const Font& font() {
  static const Font f = [] {
    Font t;
    t.strokes.push_back(0xFFFF);  // the empty list every code without strokes points at
    for (const GlyphDef& g : kGlyphs) {
      t.box[static_cast<std::size_t>(g.code)] = static_cast<std::uint8_t>(g.box);
      t.start[static_cast<std::size_t>(g.code)] = static_cast<std::uint32_t>(t.strokes.size());
      add_shape(t, g.shape, 0, 1, 1);
      t.strokes.push_back(0xFFFF);
    }
    for (const AccentDef& a : kAccented) {
      t.box[static_cast<std::size_t>(a.code)] = 1;
      t.start[static_cast<std::size_t>(a.code)] = static_cast<std::uint32_t>(t.strokes.size());
      const GlyphDef* base = find_glyph(a.base);
      if (a.accent == kCedilla) {
        add_shape(t, base->shape, 3, 7, 10);
      } else {
        add_shape(t, base->shape, 0, 7, 10);
      }
      add_shape(t, a.accent, 0, 1, 1);
      t.strokes.push_back(0xFFFF);
    }
    return t;
  }();
  return f;
}

bool is_shield(int code) { return code >= 128 && code <= 142; }

// num / den rounded half away from zero: the Q15 factors fall one unit short of 1, and a glyph
// truncated with them would lose its top row and right column.
std::int32_t rounded(std::int64_t num, std::int64_t den) {
  return static_cast<std::int32_t>((num >= 0 ? num + den / 2 : num - den / 2) / den);
}
std::int32_t q15(std::int64_t a, std::int32_t q) { return rounded(a * q, 32768); }

// Walks a text's bytes as the font reads them: control bytes and escapes are consumed here, the
// rest handed on as character codes (169 already turned into 8). `at` ends past the byte used.
struct Reader {
  const unsigned char* text;
  int length;
  int at = 0;
  bool circled_as_8 = true;  // the font keeps the circled C's glyph at code 8
  char style = '0';  // the text style an escape selects; nothing drawn depends on it yet

  // The next character code, or -1 at the end.
  int next(bool stop_at_zero) {
    while (at < length) {
      const int c = text[at++];
      if (c == 0 && stop_at_zero) {
        at = length;
        return -1;
      }
      if (c == 14 || c == 15) continue;
      if (c == 27) {
        if (at < length && text[at] == '$') {
          if (at + 1 < length) style = static_cast<char>(text[at + 1]);
          at += 2;
        } else {
          at += 1;
        }
        continue;
      }
      return c == 169 && circled_as_8 ? 8 : c;
    }
    return -1;
  }
};

// The device size of a shield, from the caller's function or the shield's design box.
int shield_size_of(int code, std::int16_t cw, std::int16_t ch, MdShieldSizeFn fn, void* arg, std::int32_t* w,
                   std::int32_t* h) {
  if (fn != nullptr) return fn(arg, static_cast<std::int16_t>(code), w, h);
  const MdGlyphBox b = md_glyph_box(code);
  *w = (b.right - b.left) * cw / 11;
  *h = (b.top - b.bottom + 1) * ch / 11;
  return 0;
}

}  // namespace

MdGlyphBox md_glyph_box(int code) {
  if (code == 169) code = 8;
  if (code < 0 || code > kMdHighestCode) return kBoxes[0];
  return kBoxes[font().box[static_cast<std::size_t>(code)]];
}

const std::uint16_t* md_glyph_strokes(int code) {
  const Font& f = font();
  if (code == 169) code = 8;
  if (code < 0 || code > kMdHighestCode) return f.strokes.data();
  return f.strokes.data() + f.start[static_cast<std::size_t>(code)];
}

const std::int8_t (*md_glyph_points(int* count))[2] {
  const Font& f = font();
  if (count != nullptr) *count = static_cast<int>(f.points.size());
  return reinterpret_cast<const std::int8_t(*)[2]>(f.points.data());
}

int mdTextSize(const char* text, std::int16_t length, std::int16_t cw, std::int16_t ch, std::int32_t* width,
               std::int32_t* height, MdShieldSizeFn shield_size, void* arg) {
  std::int32_t h = ch + ch / 3, w = cw, shields = 0;
  Reader r{reinterpret_cast<const unsigned char*>(text), text != nullptr ? std::max<int>(length, 0) : 0};
  for (int c = r.next(false); c >= 0; c = r.next(false)) {
    if (c > kMdHighestCode) continue;
    if (is_shield(c)) {
      std::int32_t sw = 0, sh = 0;
      const int rc = shield_size_of(c, cw, ch, shield_size, arg, &sw, &sh);
      if (rc != 0) return rc;
      shields += sw;
      h = std::max(h, sh);
      continue;
    }
    w += cw;
  }
  if (shields != 0) w = -std::max(w, shields);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return 0;
}

int mdStrokeText(std::int32_t x, std::int32_t y, std::int32_t angle, std::int16_t cw, std::int16_t ch,
                 std::int16_t length, const char* text, MdPenFn move, MdPenFn draw, MdShieldDrawFn shield_draw,
                 MdShieldSizeFn shield_size, void* arg) {
  if (text == nullptr || move == nullptr || draw == nullptr) return 0;
  const Font& f = font();
  std::int32_t k = 32767, n = 0;
  if (angle != 0) k = mdCos(angle), n = mdSin(angle);
  std::int32_t advance = cw / 5;
  const std::int32_t rise = ch / 5;
  Reader r{reinterpret_cast<const unsigned char*>(text), std::max<int>(length, 0)};
  for (int c = r.next(true); c >= 0; c = r.next(true)) {
    if (c == ' ' || c > kMdHighestCode) {
      advance += cw;
      continue;
    }
    if (is_shield(c)) {
      k = 32767, n = 0;  // shields and their numbers stand upright whatever the road's angle
      if (shield_draw != nullptr) {
        std::int32_t sw = 0, sh = 0;
        int rc = shield_size_of(c, cw, ch, shield_size, arg, &sw, &sh);
        if (rc != 0) return rc;
        std::int32_t cx = x - sw / 2, cy = y - sh / 2;
        rc = shield_draw(arg, &cx, &cy, static_cast<std::int16_t>(c));
        if (rc != 0) return rc;
        int remaining = 0;
        for (int i = r.at; i < r.length && r.text[i] != 0; ++i) ++remaining;
        x = cx - ((remaining - 1) * cw + cw / 2) / 2;
        y = cy - ch / 2;
        advance = 0;
        continue;
      }
    }
    const std::int32_t ox = x + q15(advance, k) - q15(rise, n), oy = y + q15(advance, n) + q15(rise, k);
    int rc = move(arg, ox, oy);
    if (rc != 0) return rc;
    for (const std::uint16_t* s = f.strokes.data() + f.start[static_cast<std::size_t>(c)]; *s != 0xFFFF; ++s) {
      const auto& p = f.points[*s & 0x7FFFu];
      const std::int64_t px = std::int64_t{p[0]} * cw, py = std::int64_t{p[1]} * ch;
      const std::int32_t dx = rounded(px * k - py * n, 32768 * 11);
      const std::int32_t dy = rounded(px * n + py * k, 32768 * 11);
      rc = (*s & 0x8000u) != 0 ? draw(arg, ox + dx, oy + dy) : move(arg, ox + dx, oy + dy);
      if (rc != 0) return rc;
    }
    advance += cw;
  }
  return 0;
}

std::int16_t mdExpandShields(std::int16_t length, const char* text, char* out, std::int16_t out_size) {
  if (out == nullptr || out_size <= 0) return 0;
  int used = 0;
  const auto put = [&](const char* s) {
    for (; *s != '\0' && used < out_size - 1; ++s) out[used++] = *s;
  };
  Reader r{reinterpret_cast<const unsigned char*>(text), text != nullptr ? std::max<int>(length, 0) : 0};
  r.circled_as_8 = false;
  for (int c = r.next(true); c >= 0; c = r.next(true)) {
    if (is_shield(c)) {
      used = 0;
      put(c == 129 ? "Interstate " : c == 130 ? "US HWY " : c == 131 ? "State HWY " : c == 132 ? "Route " : "");
      continue;
    }
    const char one[2] = {static_cast<char>(c), '\0'};
    put(one);
  }
  out[used] = '\0';
  return static_cast<std::int16_t>(used);
}
