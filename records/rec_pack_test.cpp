/*
 * Checks the word packer and its inverse against hand-written streams, a large pseudo-random body
 * and malformed input. The body helper builds the unpacked form, the packer rewrites it in place,
 * and the unpacker must then restore the data words. Malformed bodies go straight to the unpacker,
 * which must refuse them.
 */
#include "records/rec_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A body of W words with the given data words from word 3 on (the rest zero).
std::vector<std::int16_t> body(int w, std::vector<std::int16_t> data) {
  std::vector<std::int16_t> b(static_cast<std::size_t>(w), 0);
  b[0] = static_cast<std::int16_t>(w);
  for (std::size_t i = 0; i < data.size(); ++i) b[3 + i] = data[i];
  return b;
}

TEST(RecPack, ExampleStream) {
  // W is 12, so nine data words follow the headers. The three 5s become 5, -3; the pairs 9, 9 and
  // 0, 0 are too short for a repeat and stay in one literal of six words, with its count behind
  // it. Nine stream words and two headers give P = 11.
  auto b = body(12, {5, 5, 5, 7, 8, 9, 9, 0, 0});
  EXPECT_EQ(rec_pack_words(b.data()), 11);
  const std::vector<std::int16_t> stream = {5, -3, 7, 8, 9, 9, 0, 0, 6};
  EXPECT_EQ(std::vector<std::int16_t>(b.begin() + 2, b.begin() + 11), stream);
  EXPECT_EQ(b[1], 11);
  // Stored with a packing offset of 10: 10 + 2P bytes.
  EXPECT_EQ(10 + 2 * b[1], 32);
}

TEST(RecPack, Shapes) {
  struct Case {
    const char* name;
    int w;
    std::vector<std::int16_t> data;
    std::int16_t p;
    std::vector<std::int16_t> stream;
  };
  const Case cases[] = {
      {"all zero location body", 1513, {}, 4, {0, -1510}},
      {"no runs stays literal", 8, {1, 2, 3, 4, 5}, 8, {1, 2, 3, 4, 5, 5}},
      {"two equal stay literal", 6, {7, 7, 1}, 6, {7, 7, 1, 3}},
      {"run at the end", 9, {1, 2, 4, 4, 4, 4}, 7, {1, 2, 2, 4, -4}},
      {"run in the middle", 10, {1, 3, 3, 3, 3, 2, 2}, 9, {1, 1, 3, -4, 2, 2, 2}},
      {"two runs back to back", 9, {1, 1, 1, 2, 2, 2}, 6, {1, -3, 2, -3}},
      {"no data words", 3, {}, 2, {}},
      {"negative values", 7, {-1, -1, -1, -32768}, 6, {-1, -3, -32768, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = body(c.w, c.data);
    const auto original = b;
    ASSERT_EQ(rec_pack_words(b.data()), c.p);
    EXPECT_EQ(std::vector<std::int16_t>(b.begin() + 2, b.begin() + c.p), c.stream);
    ASSERT_EQ(rec_unpack_words(b.data(), b.size() * 2), 0);
    // Word 2 holds the stream's first word, which is always the value of word 3.
    EXPECT_EQ(std::vector<std::int16_t>(b.begin() + 3, b.end()),
              std::vector<std::int16_t>(original.begin() + 3, original.end()));
    if (c.w > 3) {
      EXPECT_EQ(b[2], b[3]);
    }
  }
}

TEST(RecPack, RoundTripsByteForByte) {
  // Mixed patterns over a route-sized body, including runs of every length around the
  // threshold of three.
  const int w = 6243;
  auto b = body(w, {});
  unsigned seed = 12345;
  for (int i = 3; i < w; ++i) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = (seed >> 16) % 8;
    b[static_cast<std::size_t>(i)] = r < 5 ? static_cast<std::int16_t>(b[i - 1]) : static_cast<std::int16_t>(seed >> 8);
  }
  auto original = b;
  const std::int16_t p = rec_pack_words(b.data());
  // A repeat stores two words for three or more, which pays for the count of a literal before it;
  // only a last literal adds a word. P is thus at most 2 + (W - 3) + 1 = W.
  EXPECT_LE(p, w);
  ASSERT_EQ(rec_unpack_words(b.data(), b.size() * 2), 0);
  // Words 1 and 2 are not data: packing overwrites them, so the expected body takes their new
  // values before all bytes are compared.
  original[2] = original[3];
  original[1] = p;
  EXPECT_EQ(std::memcmp(b.data(), original.data(), b.size() * 2), 0);
}

TEST(RecPack, HostileStreamsAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> words;  // words 0.. of the stored body
    std::size_t capacity_words;
  };
  // With W = 6 the stream must fill words 3 to 5. In the first case one literal word fills just
  // word 5; in the second, nine repeats would start at word -3.
  const Case cases[] = {
      {"expands too short", {6, 4, 1, 1}, 6},
      {"expands too long", {6, 4, 9, -9}, 6},
      {"literal count reaches before the stream", {6, 4, 1, 5}, 6},
      {"empty literal item", {6, 4, 1, 0}, 6},
      {"P below the headers", {6, 1}, 6},
      {"P beyond W", {6, 9, 1, 2, 3, 3, 0, 0, 0}, 9},
      {"W larger than the room", {400, 4, 0, -397}, 8},
      {"W below three", {2, 2}, 4},
      {"most negative count", {6, 4, 1, -32768}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = c.words;
    b.resize(c.capacity_words, 0);
    const auto before = b;
    EXPECT_EQ(rec_unpack_words(b.data(), c.capacity_words * 2), -1);
    EXPECT_EQ(b, before);
  }
}

}  // namespace
