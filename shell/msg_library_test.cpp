#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/edition.h"
#include "shell/msg_library.h"
#include "shell/msg_test_util.h"

namespace {

using msgtest::MsgLib;

const std::string k14 = "Fourteen chars";  // 14 characters

TEST_F(MsgLib, TextIsPlacedInItsWidth) {
  build({{0, "10.0*09/29/95*"}, {1, "AWWWWWW"}, {20, k14}, {21, "ab"}, {22, ""}});
  struct Case {
    int number, width;
    std::string out;
  } cases[] = {
      {20, 20, "   " + k14 + "   "},
      {-20, 20, k14 + "      "},
      {20, 5, "Fourt"},  // cut from the start in both alignments
      {-20, 5, "Fourt"},
      {20, 14, k14},
      {21, 5, " ab  "},  // (5 - 2) / 2, the remainder dropped
      {22, 3, "   "},   // an empty message is one blank
      {0, 16, " 10.0*09/29/95* "},
      {9999, 12, " Error 9999 "},
      {-9999, 12, "Error 9999  "},
      {-12345, 11, "Error 2345 "},  // no five-digit key exists
      {65536 + 20, 10, "Error 5556"},  // not cached as a (16-bit) message 20
      {20, 14, k14},
      {1, 1, "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(c.number, c.width), c.out) << c.number << " in " << c.width;
  }
}

TEST_F(MsgLib, RecordsThatDoNotFitGiveTheErrorText) {
  const std::string key = "msg0030 ";
  build({}, {key + std::string(92, 'x'),                  // 100 bytes: the longest message
             "msg0031 " + std::string(93, 'y'),            // 101 bytes: too long
             "msg0032 " + std::string("pad\0\0  ", 7),     // trailing NULs and blanks cut
             "msg0033 " + std::string("a\0b", 3)});
  EXPECT_EQ(text(-30, 100), std::string(92, 'x') + std::string(8, ' '));
  EXPECT_EQ(text(-31, 12), "Error 0031  ");
  EXPECT_EQ(text(-32, 5), "pad  ");
  EXPECT_EQ(text(-33, 4), std::string("a\0b ", 4));
}

TEST_F(MsgLib, CacheFillsSlotsInTurnAndKeepsMissingMessages) {
  build({{10, "ten"}, {11, "eleven"}, {12, "twelve"}, {13, "thirteen"}, {14, "fourteen"},
         {15, "fifteen"}});
  MsgLibraryState& s = msg_state();
  EXPECT_EQ(s.cache_index, -1);
  for (int n = 10; n <= 15; ++n) text(n, 10);
  const int numbers[] = {15, 11, 12, 13, 14};  // the sixth reused slot 0
  for (int i = 0; i < kMsgCacheSlots; ++i) EXPECT_EQ(s.slots[i].number, numbers[i]) << i;
  EXPECT_EQ(s.cache_index, 0);

  // A hit moves the index to its slot; a miss then fills the slot after it.
  text(-13, 10);
  EXPECT_EQ(s.cache_index, 3);
  text(10, 10);  // no longer cached: read again, into slot 4
  EXPECT_EQ(s.slots[4].number, 10);
  EXPECT_EQ(s.cache_index, 4);

  // Cached texts, found or missing, are answered without the library.
  text(9999, 10);
  EXPECT_EQ(s.slots[0].number, 9999);
  KeyedFile* lib = s.library;
  s.library = nullptr;
  EXPECT_EQ(text(-10, 4), "ten ");
  EXPECT_EQ(text(-9999, 10), "Error 9999");
  EXPECT_EQ(text(-14, 10), "Error 0014");  // evicted: the (now absent) library is asked
  s.library = lib;

  // Opening again empties the cache.
  msg_library_open_close("T:\\TEST.LIB");
  EXPECT_EQ(s.cache_index, -1);
  for (const MsgCacheSlot& slot : s.slots) EXPECT_EQ(slot.number, -1);
  EXPECT_EQ(text(-11, 6), "eleven");
}

TEST_F(MsgLib, TrimmedTextIsLeftAligned) {
  build({{0, "10.0*09/29/95*"}, {40, "  two  blanks "}});
  EXPECT_EQ(msg_text_trimmed(40, 80), "  two  blanks");
  EXPECT_EQ(msg_text_trimmed(-40, 6), "  two");
  EXPECT_EQ(msg_text_trimmed(0, 80), "10.0*09/29/95*");
  EXPECT_EQ(msg_text_trimmed(0, 0), "");
}

TEST_F(MsgLib, EditionSettingsComeFromMessageOne) {
  struct Case {
    std::string message;
    char letter;
    std::int16_t flags[6];
  } cases[] = {
      {"URWRRWW", 'U', {0, 1, 0, 0, 1, 1}},
      {"AWWWWWW", 'A', {1, 1, 1, 1, 1, 1}},
      {"sRRRRRR", 'S', {0, 0, 0, 0, 0, 0}},
      {"uRR", 'U', {1, 1, 0, 0, 1, 1}},  // centred in 7 first: "  uRR  "
  };
  for (const Case& c : cases) {
    build({{1, c.message}});
    msg_read_edition_settings();
    const EditionSettings& e = edition_settings();
    EXPECT_EQ(e.letter, c.letter) << c.message;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(e.write_flags[i], c.flags[i]) << c.message << " " << i;
  }
  edition_settings() = EditionSettings{};
}

TEST_F(MsgLib, ClosingTwiceIsHarmless) {
  build({{5, "five"}});
  EXPECT_TRUE(msg_library_is_open());
  EXPECT_EQ(text(-5, 10), "five      ");
  EXPECT_EQ(msg_library_open_close(""), 0);
  EXPECT_FALSE(msg_library_is_open());
  EXPECT_EQ(msg_library_open_close(nullptr), 0);
  EXPECT_EQ(text(-5, 10), "five      ");  // still cached
}

using MsgLibDeath = MsgLib;

TEST_F(MsgLibDeath, MissingOrCorruptLibraryIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(msg_library_open_close("T:\\NONE.LIB"), ::testing::ExitedWithCode(4000 & 0xFF),
              "\\(4003\\) Error opening or closing KVDEF library");
  dir_.write("BAD.LIB", std::string(700, '\x7F'));
  EXPECT_EXIT(msg_library_open_close("T:\\BAD.LIB"), ::testing::ExitedWithCode(4000 & 0xFF),
              "\\(4003\\)");
}

}  // namespace

namespace {

using msgtest::MsgLib;

// A library whose pages were damaged after it was written still opens (its header is sound);
// every fetch then gives a text of the asked width, never a crash or a read past a buffer.
TEST_F(MsgLib, DamagedPagesGiveTextsOfTheWidth) {
  std::vector<MsgEntry> entries;
  for (int n = 10; n < 400; ++n) entries.push_back({n, "message number " + std::to_string(n)});
  build(entries);
  msg_library_open_close("");
  std::string good;
  {
    std::FILE* in = std::fopen(host().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) good.append(buf, n);
    std::fclose(in);
  }
  unsigned seed = 7;
  int opened = 0;
  for (int round = 0; round < 12; ++round) {
    std::string bad = good;
    for (int k = 0; k < 40; ++k) {
      seed = seed * 1103515245u + 12345u;
      const std::size_t at = 2048 + (seed >> 8) % (bad.size() - 2048);
      bad[at] = static_cast<char>(seed >> 3);
    }
    dir_.write("TEST.LIB", bad);
    KeyedFile* probe = kf_open_host(host().c_str(), kKfReadOnly);
    if (!probe) continue;
    kf_close(probe);
    ++opened;
    msg_library_open_close("T:\\TEST.LIB");
    for (int n = 0; n < 420; n += 7) {
      const std::string t = text(n % 2 ? n : -n, 30);
      EXPECT_EQ(t.size(), 30u);
      EXPECT_EQ(t.find('?'), std::string::npos) << n;
    }
    // Damage found while reading makes the close fail, which the desk reports as fatal; here
    // only the reading is tried, so the handle is dropped directly.
    kf_close(msg_state().library);
    msg_state().library = nullptr;
  }
  EXPECT_GT(opened, 0);
}

}  // namespace
