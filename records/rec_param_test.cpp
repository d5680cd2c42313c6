/*
 * Checks the defaults and lengths of parameter and command records against expected bytes. Buffers
 * start out filled with 0x77, so a byte the defaults fail to write shows up instead of passing as
 * a blank or zero. Some tests probe chosen offsets, while the byte-exact ones build a full blank
 * Image, set the listed bytes and compare the whole record. An environment header built by
 * header_with supplies the values that vary.
 */
#include "records/rec_param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies two bytes out because a word at an arbitrary offset of a byte vector may not be aligned;
// the value is read in host byte order.
std::int16_t word(const std::vector<std::uint8_t>& r, int at) {
  std::int16_t v;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

// Only the 8 key bytes are meaningful, which is all rec_command_defaults has to go by. The length
// must be at least 8 to hold them, and `key` must supply 8 characters, blanks included.
std::vector<std::uint8_t> keyed(const char* key, int length) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(length), 0x77);
  std::memcpy(r.data(), key, 8);
  return r;
}

// Zeroing the whole header first keeps the fields a test does not set the same on each run.
EnvHeader header_with(char criterion) {
  EnvHeader h;
  std::memset(&h, 0, sizeof h);
  h.network_criterion = criterion;
  h.include_wait = 'Y';
  h.include_breaks = 'N';
  return h;
}

TEST(RecParam, RouterRequestFollowsTheCriterion) {
  struct Case {
    char criterion;
    std::int16_t w176, w178;
  };
  // Only 'D' puts the 10 into word 176 and 0 into 178; 'T' and 'C' both expect 0 and 10, and byte
  // 190 must repeat the letter itself.
  for (const Case c : {Case{'T', 0, 10}, Case{'D', 10, 0}, Case{'C', 0, 10}}) {
    auto r = keyed("comrtr  ", 220);
    rec_command_defaults(r.data(), header_with(c.criterion));
    EXPECT_EQ(word(r, 176), c.w176);
    EXPECT_EQ(word(r, 178), c.w178);
    EXPECT_EQ(r[190], c.criterion);
    EXPECT_EQ(r[8], 'N');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 152, 2), "1F");
    EXPECT_EQ(r[154], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 168, 3), "1NY");
    EXPECT_EQ(r[171], 0);
    for (int i = 184; i <= 188; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(r[189], 1);
    EXPECT_EQ(word(r, 158), 1);
    EXPECT_EQ(word(r, 204), 100);
    EXPECT_EQ(word(r, 212), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 216, 4), "YYNN");
    EXPECT_EQ(r[9], ' ');
    EXPECT_EQ(r[151], ' ');
  }
}

TEST(RecParam, CommandDefaults) {
  struct Case {
    const char* key;
    int length;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::pair<int, std::int16_t>> words;
  };
  // Each text or word is paired with its byte offset. In "comrpte " 28 letters from 8 fill up to
  // 35, three zero words take 36 to 41, the letter P sits at 42 and blanks fill 43 to 51.
  const Case cases[] = {
      {"commtx  ", 10, {{8, "NC"}}, {}},
      {"comrpte ", 52, {{8, std::string(28, 'N')}, {42, "P"}, {43, "         "}}, {{36, 0}, {38, 0}, {40, 0}}},
      {"comrpto ", 139, {{8, std::string(26, 'N')}, {34, " "}, {130, "P"}, {138, " "}}, {}},
      {"comrptr ", 211, {{8, std::string(26, 'N')}, {202, "P"}, {210, " "}}, {}},
      {"comitfr ", 62, {{8, "LPNN"}, {12, " "}, {60, "N "}}, {{52, -32768}, {54, -1}, {56, -32768}, {58, -1}}},
      {"comren  ", 440, {{10, std::string(430, ' ')}}, {{8, 0}}},
      {"comdisp ", 39, {{8, std::string(30, ' ')}, {38, "N"}}, {}},
      {"comrtrad", 74, {}, {{8, 325}, {10, 400}, {36, 3000}, {60, 1500}, {68, 90}, {70, 25}, {72, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto r = keyed(c.key, c.length);
    EXPECT_EQ(rec_command_length(r.data()), c.length);
    rec_command_defaults(r.data(), header_with('T'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()), 8), c.key);
    for (const auto& [at, text] : c.texts)
      EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + at, text.size()), text) << at;
    for (const auto& [at, v] : c.words) EXPECT_EQ(word(r, at), v) << at;
  }
  // A key outside the table: length 0 and a buffer left byte for byte as it was, so a caller can
  // recognise an unknown command by the zero length.
  auto other = keyed("comrptl ", 64);
  const auto before = other;
  rec_command_defaults(other.data(), header_with('T'));
  EXPECT_EQ(other, before);
  EXPECT_EQ(rec_command_length(other.data()), 0);
}

// The whole image of each command record after its defaults, built here from the published
// byte and word lists: every byte not listed must be a blank.
struct Image {
  std::vector<std::uint8_t> b;
  Image(const char* key, int length) : b(static_cast<std::size_t>(length), ' ') {
    std::memcpy(b.data(), key, 8);
  }
  // The setters return the image itself so that calls chain, and a later call overwrites what an
  // earlier one put at the same offset. None checks bounds: `at` plus the size written must stay
  // within the length.
  Image& chars(int at, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), text.size());
    return *this;
  }
  Image& byte(int at, std::uint8_t v) {
    b[static_cast<std::size_t>(at)] = v;
    return *this;
  }
  Image& word(int at, std::int16_t v) {
    std::memcpy(b.data() + at, &v, 2);
    return *this;
  }
};

TEST(RecParam, CommandDefaultsAreByteExact) {
  struct Case {
    char criterion;
    Image want;
  };
  auto router = [](char criterion) {
    Image i("comrtr  ", 220);
    i.chars(8, "N").chars(152, "1F").byte(154, 1).chars(168, "1NY").byte(171, 0).byte(189, 1);
    i.byte(190, static_cast<std::uint8_t>(criterion)).byte(191, 0).byte(192, 0).byte(193, 0);
    i.chars(211, "N").chars(216, "YYNN");
    for (int at = 184; at <= 188; ++at) i.byte(at, 0);
    i.word(158, 1).word(172, 0).word(174, 0).word(180, 0).word(182, 0);
    i.word(204, 100).word(206, 0).word(212, 1).word(214, 0);
    i.word(176, criterion == 'D' ? 10 : 0).word(178, criterion == 'D' ? 0 : 10);
    return i;
  };
  const std::int16_t adjust[33] = {325, 400, 600, 100, 475, 350, 550, 100, 175, 450, 700,
                                   400, 300, 600, 3000, 600, 350, 450, 600, 325, 400, 600,
                                   750, 475, 450, 700, 1500, 750, 500, 450, 90, 25, 0};
  Image rtrad("comrtrad", 74);
  // Word k lands at byte 8 + 2k: entry 14, the 3000, at 36, and entry 32, the closing 0, at 72,
  // which ends the record at 74 bytes.
  for (int k = 0; k < 33; ++k) rtrad.word(8 + 2 * k, adjust[k]);
  const Case cases[] = {
      {'T', Image("commtx  ", 10).chars(8, "NC")},
      {'T', router('T')},
      {'D', router('D')},
      {'C', router('C')},
      {'T', Image("comrpte ", 52).chars(8, std::string(28, 'N')).word(36, 0).word(38, 0).word(40, 0).chars(42, "P")},
      {'T', Image("comrpto ", 139).chars(8, std::string(26, 'N')).chars(130, "P")},
      {'T', rtrad},
      {'T', Image("comrptr ", 211).chars(8, std::string(26, 'N')).chars(202, "P")},
      {'T', Image("comitfr ", 62).chars(8, "LPNN").chars(60, "N").word(52, -32768).word(54, -1)
                .word(56, -32768).word(58, -1)},
      {'T', Image("comren  ", 440).word(8, 0)},
      {'T', Image("comdisp ", 39).chars(38, "N")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.want.b.data()), 8) + " " + c.criterion);
    std::vector<std::uint8_t> r(c.want.b.size(), 0x77);
    std::memcpy(r.data(), c.want.b.data(), 8);
    rec_command_defaults(r.data(), header_with(c.criterion));
    for (std::size_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], c.want.b[i]) << "byte " << i;
  }
}

TEST(RecParam, PsDefaultsAreByteExact) {
  // Both flag pairs are tried, because with one pair alone a fixed 'Y' and 'N' would pass too.
  for (const auto& [wait, breaks] : {std::pair{'Y', 'N'}, std::pair{'N', 'Y'}}) {
    Image want("ps      ", kPsRecordSize);
    want.chars(2, "      ");
    for (int at : {20, 22, 24, 26, 48, 50, 68, 74, 100, 120}) want.word(at, 0);
    for (int at : {28, 30, 32, 72}) want.word(at, 1);
    want.word(34, 12).byte(36, 0).chars(37, "NNN");
    want.byte(66, static_cast<std::uint8_t>(wait)).byte(67, static_cast<std::uint8_t>(breaks));
    want.word(70, 480).word(76, 480).word(78, 10).word(80, 480).word(82, 5).word(84, 5).chars(86, "1");
    want.word(96, 7).word(98, 5).word(102, 7).word(104, 50).word(106, 60).word(108, 5);
    want.word(110, 7).word(112, 35).word(116, 40);
    // Nine words of 480 from 142, the last at 158; bytes 160 and 161 stay blank before the zeros
    // start at 162.
    for (int k = 0; k < 9; ++k) want.word(142 + 2 * k, 480);
    for (int at = 162; at <= 173; ++at) want.byte(at, 0);
    for (int at = 198; at <= 211; ++at) want.byte(at, 0);
    EnvHeader h = header_with('T');
    h.include_wait = wait;
    h.include_breaks = breaks;
    std::vector<std::uint8_t> r(kPsRecordSize, 0x77);
    env_default_ps_record(r.data(), h);
    for (std::size_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], want.b[i]) << "byte " << i;
  }
}

TEST(RecParam, PsDefaults) {
  std::vector<std::uint8_t> r(kPsRecordSize, 0x77);
  EnvHeader h = header_with('T');
  h.include_wait = 'N';
  h.include_breaks = 'Y';
  env_default_ps_record(r.data(), h);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()), 2), "ps");
  const std::pair<int, std::int16_t> words[] = {
      {20, 0}, {28, 1}, {32, 1}, {34, 12}, {48, 0}, {70, 480}, {72, 1}, {78, 10}, {84, 5},
      {96, 7}, {102, 7}, {104, 50}, {106, 60}, {112, 35}, {116, 40}, {120, 0}, {142, 480}, {158, 480}};
  for (const auto& [at, v] : words) EXPECT_EQ(word(r, at), v) << at;
  EXPECT_EQ(r[36], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 37, 3), "NNN");
  EXPECT_EQ(r[66], 'N');
  EXPECT_EQ(r[67], 'Y');
  EXPECT_EQ(r[86], '1');
  EXPECT_EQ(r[87], ' ');
  EXPECT_EQ(r[114], ' ');
  for (int i = 162; i <= 173; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], 0);
  for (int i = 198; i <= 211; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], 0);
  EXPECT_EQ(r[174], ' ');
  EXPECT_EQ(r[431], ' ');
}

TEST(RecParam, LengthsByKey) {
  struct Case {
    char type;
    const char* key;
    int length;
  };
  const Case cases[] = {
      {'p', "??????", 432}, {'m', "??????", 52}, {'b', "??????", 200}, {'c', "??????", 70},
      {'x', "xenvdp", 72},  {'x', "xgrenv", 200}, {'x', "xkartp", 68}, {'x', "xkvlmp", 56},
      {'x', "xlocty", 156}, {'x', "xdigit", 84},  {'x', "xgrpar", 184}, {'z', "zonABCD", 96},
      {'x', "xnope ", 0},   {'q', "ps    ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rec_param_length(c.type, c.key), c.length) << c.type << c.key;
}

}  // namespace
