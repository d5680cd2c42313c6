#include "records/rec_param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::int16_t word(const std::vector<std::uint8_t>& r, int at) {
  std::int16_t v;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

std::vector<std::uint8_t> keyed(const char* key, int length) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(length), 0x77);
  std::memcpy(r.data(), key, 8);
  return r;
}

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
  auto other = keyed("comrptl ", 64);
  const auto before = other;
  rec_command_defaults(other.data(), header_with('T'));
  EXPECT_EQ(other, before);
  EXPECT_EQ(rec_command_length(other.data()), 0);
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
