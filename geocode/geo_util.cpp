/*
 * Compares Latin-1 names through one table of 256 weights built at compile time, and offers a
 * search and a sort that reach the caller's data through callbacks alone. The public comparisons
 * all end in collate, which moves two Side cursors in step and remembers the last counted
 * character, so that a digit is judged as part of its number. Skipping and stripping read the same
 * table. Escaping and allocation do not use it, and no state is kept between calls.
 */
#include "geocode/geo_util.h"

#include <array>
#include <cstdlib>

namespace {

// The ignored mark goes in first, so a character that no later step names is skipped by
// comparisons, the zero byte included. Digits keep their codes 48 to 57 and so sort below the
// letters, which run from 65 to 115.
constexpr std::array<std::uint8_t, 256> make_weights() {
  std::array<std::uint8_t, 256> w{};
  for (auto& x : w) x = kGeoIgnored;
  for (int c = '0'; c <= '9'; ++c) w[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  // Plain letters step by two so that the umlauts and their kin fit in between.
  const std::uint8_t letters[26] = {65, 67, 69, 71, 73, 75, 77, 79, 81, 83, 85, 87, 89,
                                    91, 93, 95, 97, 99, 101, 103, 105, 107, 109, 111, 113, 115};
  for (int i = 0; i < 26; ++i) {
    w[static_cast<std::size_t>('A' + i)] = letters[i];
    w[static_cast<std::size_t>('a' + i)] = letters[i];
  }
  struct Group {
    std::uint8_t weight;
    const unsigned char* codes;
  };
  const unsigned char a65[] = {192, 193, 194, 195, 197, 225, 226, 227, 229, 0};
  const unsigned char a66[] = {196, 198, 228, 230, 0};
  const unsigned char b67[] = {224, 231, 0};  // these two carry the weight of B in every index
  const unsigned char c69[] = {199, 0};
  const unsigned char e73[] = {200, 201, 202, 203, 232, 233, 234, 235, 0};
  const unsigned char i81[] = {204, 205, 206, 207, 236, 237, 238, 239, 0};
  const unsigned char n91[] = {209, 241, 0};
  const unsigned char o93[] = {210, 211, 212, 213, 242, 243, 244, 245, 0};
  const unsigned char o94[] = {214, 215, 216, 246, 247, 248, 0};
  const unsigned char u105[] = {217, 218, 219, 249, 250, 251, 0};
  const unsigned char u106[] = {220, 252, 0};
  const unsigned char y113[] = {221, 253, 0};
  const Group groups[] = {{65, a65}, {66, a66},  {67, b67},   {69, c69},   {73, e73},  {81, i81},
                          {91, n91}, {93, o93},  {94, o94},   {105, u105}, {106, u106}, {113, y113}};
  for (const Group& g : groups)
    for (const unsigned char* p = g.codes; *p; ++p) w[*p] = g.weight;
  return w;
}

constexpr std::array<std::uint8_t, 256> kWeights = make_weights();
constexpr std::uint8_t kWeightE = 73;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_umlaut(unsigned char c) { return c == 196 || c == 214 || c == 220 || c == 228 || c == 246 || c == 252; }

// One text as the walk sees it: its bytes and the bound of its counted characters.
struct Side {
  const unsigned char* s;
  std::size_t len;
  std::size_t i = 0;
  bool at_end() const { return i >= len || s[i] == 0; }
  unsigned char ch() const { return s[i]; }
  std::uint8_t weight() const { return kWeights[s[i]]; }
  bool skip() {
    bool skipped = false;
    // The zero byte has the ignored weight too, so without the end test the skip would run past
    // the terminator.
    while (!at_end() && weight() == kGeoIgnored) {
      ++i;
      skipped = true;
    }
    return skipped;
  }
  std::size_t digit_run() const {
    std::size_t n = 0;
    while (i + n < len && is_digit(s[i + n])) ++n;
    return n;
  }
};

// The umlaut step: `plain` stands at a vowel whose weight is one below the umlaut at `uml`.
// Returns 0 when the vowel and the E after it equal the umlaut (both sides advanced), else the
// sign of plain against uml.
int umlaut_step(Side& plain, Side& uml) {
  ++plain.i;
  if (plain.at_end()) return -1;
  std::uint8_t w = plain.weight();
  if (w == kWeightE) {
    ++plain.i;
    ++uml.i;
    return 0;
  }
  // In MULLER the L weighs 87, above the 73 of E, and the result is 1; in MUALLER the A weighs 65
  // and the result is -1.
  return w > kWeightE ? 1 : -1;
}

int collate(const char* text1, std::size_t len1, const char* text2, std::size_t len2, bool ordered,
            bool bounded) {
  Side a{reinterpret_cast<const unsigned char*>(text1), len1};
  Side b{reinterpret_cast<const unsigned char*>(text2), len2};
  bool have_prev = false;
  unsigned char prev = 0;
  for (;;) {
    // The same counted character on both sides only moves both on: most names that are compared
    // share their first letters.
    while (a.i < a.len && b.i < b.len && a.s[a.i] == b.s[b.i] && a.s[a.i] != 0 && kWeights[a.s[a.i]] != kGeoIgnored) {
      prev = a.s[a.i];
      have_prev = true;
      ++a.i;
      ++b.i;
    }
    bool skipped1 = a.skip();
    bool skipped2 = b.skip();
    if (a.at_end() || b.at_end()) break;
    // A gap skipped inside a number in exactly one text makes that text the lower.
    bool gap = skipped1 != skipped2 && have_prev && is_digit(prev);
    int gap_sign = skipped1 ? -1 : 1;
    std::uint8_t wa = a.weight(), wb = b.weight();
    bool da = is_digit(a.ch()), db = is_digit(b.ch());
    if (wa == wb) {
      // For 1 23 against 123, the first text alone skips a space after the shared 1; both then
      // stand at 2 and the result is -1.
      if (gap && da) return gap_sign;
      prev = a.ch();
      have_prev = true;
      ++a.i;
      ++b.i;
      continue;
    }
    if (da && !db) {
      // The digit before was matched, so the side with one more digit holds the longer number: 12A
      // is above 1B. Otherwise the weights decide, and a digit is below a letter.
      if (have_prev && is_digit(prev)) return 1;
      return wa < wb ? -1 : 1;
    }
    if (db && !da) {
      if (have_prev && is_digit(prev)) return -1;
      return wa < wb ? -1 : 1;
    }
    if (da && db) {
      if (gap) return gap_sign;
      // The longer run of digits is taken as the larger number, so 10 is above 9 although 1 weighs
      // less than 9.
      std::size_t ra = a.digit_run(), rb = b.digit_run();
      if (ra != rb) return ra > rb ? 1 : -1;
      if (ordered) return wa < wb ? -1 : 1;
      prev = a.s[a.i + ra - 1];
      have_prev = true;
      a.i += ra;
      b.i += rb;
      continue;
    }
    // Both characters are non-digits here. Æ shares the weight 66 with Ä but is not in is_umlaut,
    // so it is not matched against AE.
    if (wb == wa + 1 && is_umlaut(b.ch())) {
      int r = umlaut_step(a, b);
      if (r != 0) return r;
      prev = 'E';
      have_prev = true;
      continue;
    }
    if (wa == wb + 1 && is_umlaut(a.ch())) {
      int r = umlaut_step(b, a);
      if (r != 0) return -r;
      prev = a.s[a.i - 1];
      have_prev = true;
      continue;
    }
    return wa < wb ? -1 : 1;
  }
  a.skip();
  b.skip();
  if (!bounded) {
    if (!a.at_end()) return 1;
    if (!b.at_end()) return -1;
    return 0;
  }
  // Bounded: a text that ended exactly at its length has been compared whole for this purpose,
  // so the other's further characters do not count.
  bool b_at_length = b.i >= b.len;
  // Take ABCD against A-BC within length 4: after the shared ABC, a still has D, but b has used up
  // its 4 bytes with the hyphen, so the result is 0.
  bool a_at_length = a.i >= a.len;
  if (!a.at_end() && !b_at_length) return 1;
  if (!b.at_end() && !a_at_length) return -1;
  return 0;
}

}  // namespace

std::uint8_t geoCollationWeight(unsigned char c) { return kWeights[c]; }

int geoCollate(const char* text1, const char* text2) {
  return collate(text1, SIZE_MAX, text2, SIZE_MAX, true, false);
}

int geoCollateBounded(const char* text1, const char* text2, std::size_t length, int ordered) {
  return collate(text1, length, text2, length, ordered != 0, true);
}

int geoCollateOrdered(const char* text1, const char* text2, std::size_t length) {
  return geoCollateBounded(text1, text2, length, 1);
}

int geoCollateLoose(const char* text1, const char* text2, std::size_t length) {
  return geoCollateBounded(text1, text2, length, 0);
}

std::size_t geoSkipIgnored(const char* cursor) {
  std::size_t n = 0;
  while (cursor[n] && kWeights[static_cast<unsigned char>(cursor[n])] == kGeoIgnored) ++n;
  return n;
}

void geoStripIgnored(char* out, const char* text) {
  for (; *text; ++text)
    if (kWeights[static_cast<unsigned char>(*text)] != kGeoIgnored) *out++ = *text;
  *out = 0;
}

// If length characters are copied, no room is left for the zero fill and out has no terminator.
void geoStripIgnoredBounded(char* out, const char* text, std::size_t length) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < length && text[i]; ++i)
    if (kWeights[static_cast<unsigned char>(text[i])] != kGeoIgnored) out[o++] = text[i];
  while (o < length) out[o++] = 0;
}

std::int64_t geoSearchIndex(GeoSearchCompare compare, const void* key, const void* table,
                            std::int32_t low, std::int32_t high) {
  // 64 bits let lo pass the highest 32-bit position and hold the doubled result. A hit is even and
  // a miss odd: for 25 among 10, 20, 30, lo ends at 2 and the result is 3. Among equal entries,
  // the first one probed is reported.
  std::int64_t lo = low, hi = high;
  while (lo <= hi) {
    std::int64_t mid = lo + (hi - lo) / 2;
    int c = compare(key, table, static_cast<std::int32_t>(mid));
    if (c == 0) return 2 * mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return 2 * lo - 1;
}

namespace {

// Parks the root element in spare and lets the hole sink: the larger child moves up until no child
// exceeds the parked element, which then fills the hole.
void sift_down(GeoSortCompare compare, GeoSortMove move, void* table, std::int32_t spare,
               std::int32_t root, std::int32_t n) {
  move(table, spare, root);
  std::int32_t hole = root;
  for (;;) {
    std::int64_t child64 = 2 * static_cast<std::int64_t>(hole) + 1;
    if (child64 >= n) break;
    auto child = static_cast<std::int32_t>(child64);
    if (child + 1 < n && compare(table, child + 1, child) > 0) ++child;
    if (compare(table, child, spare) <= 0) break;
    move(table, hole, child);
    hole = child;
  }
  move(table, hole, spare);
}

}  // namespace

void geoHeapSort(GeoSortCompare compare, GeoSortMove move, void* table, std::int32_t spare,
                 std::int32_t n) {
  if (n < 2) return;
  for (std::int32_t i = n / 2 - 1; i >= 0; --i) sift_down(compare, move, table, spare, i, n);
  for (std::int32_t end = n - 1; end > 0; --end) {
    // Swaps the largest element to the end through spare; sift_down may then reuse spare, since
    // the swap is finished with it.
    move(table, spare, end);
    move(table, end, 0);
    move(table, 0, spare);
    sift_down(compare, move, table, spare, 0, end);
  }
}

void geoEscapeForScanner(const char* text, char* out, std::size_t length) {
  std::size_t o = 0;
  for (; *text; ++text) {
    auto c = static_cast<unsigned char>(*text);
    if (c >= 128 || c == '\\') {
      if (o + 4 > length) break;
      out[o++] = '\\';
      out[o++] = static_cast<char>('0' + ((c >> 6) & 7));
      out[o++] = static_cast<char>('0' + ((c >> 3) & 7));
      out[o++] = static_cast<char>('0' + (c & 7));
    } else {
      if (o >= length) break;
      out[o++] = static_cast<char>(c);
    }
  }
  if (o < length) out[o] = 0;
}

void geoUnescape(const char* text, char* out, std::size_t length) {
  std::size_t o = 0;
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  while (*text && o < length) {
    // The tests run left to right and a terminator fails octal, so a text that ends inside an
    // escape is not read past its end. A first digit up to 3 keeps the value within 255.
    if (text[0] == '\\' && octal(text[1]) && octal(text[2]) && octal(text[3]) && text[1] <= '3') {
      out[o++] = static_cast<char>(((text[1] - '0') << 6) | ((text[2] - '0') << 3) | (text[3] - '0'));
      text += 4;
    } else {
      out[o++] = *text++;
    }
  }
  if (o < length) out[o] = 0;
}

// malloc may return null for size 0; asking for one byte leaves null to mean failure.
void* geoAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void geoRelease(void* block) { std::free(block); }
