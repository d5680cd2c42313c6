/*
 * Tests the address helpers and the city lookups. The text helpers run on plain buffers; the node
 * ID search and the lookups run against small keyed files that the tests create on a scratch drive
 * C:. The lookups report in two ways, by return value and through the program-wide status, so the
 * tests check both and clear the status between calls.
 */
#include "geocode/gcd_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "geocode/gcd_city.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/kf.h"
#include "records/node_record.h"
#include "records/rec_access.h"

namespace {

// Pads or cuts to exactly 20 characters, the length the join reads: "MARTIN LUTHER KING BLVD"
// loses its last three letters here.
std::string street(const std::string& s) { return (s + std::string(20, ' ')).substr(0, 20); }

std::string join(const std::string& a, const std::string& b) {
  char out[21];
  // The join leaves untouched what it does not fill, so the buffer starts blank. That is also why
  // two empty names give an empty result after trimming.
  std::memset(out, ' ', 20);
  out[20] = '\0';
  gcd_join_streets(out, street(a).c_str(), street(b).c_str());
  std::string s(out);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(gcd_address, JoinStreets) {
  const std::string esc(1, '\x1b');
  const struct {
    std::string a, b, want;
  } cases[] = {
      {"FIRST ST", "ELM AVE", "FIRSTST & ELMAVE"},
      {esc + "I-95", "MAIN ST", "MAINST"},            // a route shield counts as no name
      {"MAIN ST", "", "MAINST"},
      {"", "", ""},
      // Both long: the first keeps 10 letters, the second fills up to 20.
      {"MARTIN LUTHER KING BLVD", "WASHINGTON AVENUE", "MARTINLUTH & WASHING"},
      // A short first name keeps itself whole.
      {"OAK", "CONSTITUTION AVENUE N", "OAK & CONSTITUTIONAV"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(gcd_address, RemoveBlanks) {
  char key[] = "TX SAN ANTONIO ";
  gcd_remove_blanks(key);
  EXPECT_STREQ(key, "TXSANANTONIO");
}

// Gives every test its own empty environment file, open in env, and a fresh geocode state and
// status, since both outlive a single test.
struct gcd_file : ::testing::Test {
  dos::testing::TempDir dir;
  KeyedFile* env = nullptr;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    gcd_state() = GeocodeState{};
    app_status() = 0;
    ASSERT_EQ(kf_create("C:\\T.ENV", 1024, 4), 0);
    env = kf_open("C:\\T.ENV", kKfNormal);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override {
    kf_close(env);
    ::unsetenv("KVDESK_PATH");
  }
  void node(const char* id) {
    NodeRecord n;
    // Blanks behind the ID make the stored key equal to the blank-padded ID that the search
    // builds.
    std::memset(&n, ' ', sizeof n);
    n.kind = 'n';
    std::memcpy(n.id, id, std::strlen(id));
    // The fill above left blank characters in these numeric fields too, so they are set to real
    // zeros.
    n.longitude = n.latitude = 0;
    ASSERT_EQ(rec_access('n', 'w', env, &n, 9, 0), 0);
  }
};

TEST_F(gcd_file, NewNodeIdCountsToTheFirstFree) {
  char id[9] = "        ";
  EXPECT_EQ(gcd_new_node_id(id, "tx", env), 0);
  EXPECT_EQ(std::string(id, 8), "TX-1    ");
  node("TX-1");
  node("TX-2");
  // The search writes only the characters it needs and relies on blanks behind them, so the ID is
  // cleared before it is used again.
  std::memcpy(id, "        ", 8);
  EXPECT_EQ(gcd_new_node_id(id, "TX", env), 0);
  EXPECT_EQ(std::string(id, 8), "TX-3    ");
  // With 1 to 10 taken the answer needs two digits, which checks that the number may spread into
  // the fifth character.
  for (int i = 3; i <= 10; ++i) node(("TX-" + std::to_string(i)).c_str());
  std::memcpy(id, "        ", 8);
  EXPECT_EQ(gcd_new_node_id(id, "TX", env), 0);
  EXPECT_EQ(std::string(id, 8), "TX-11   ");
  // A state that is not two letters names no node.
  std::memcpy(id, "        ", 8);
  EXPECT_EQ(gcd_new_node_id(id, "T ", env), 574);
  EXPECT_EQ(gcd_new_node_id(id, "  ", env), 574);
}

// Follows one lookup through its outcomes: no index file, one match, several matches, a key that
// is too short and a key without a match.
TEST_F(gcd_file, CityIndexLookupWithoutBlanks) {
  auto rec = [](const char* key, const char* file) {
    CityIndexRecord c{};
    // The record starts zeroed and the copy stops one short of the field, so the key stays
    // terminated.
    std::strncpy(c.key, key, sizeof c.key - 1);
    std::memset(c.index_file, ' ', sizeof c.index_file);
    std::memcpy(c.index_file, file, std::strlen(file));
    // Built with an explicit length, because the record holds zero bytes that would otherwise end
    // the string early.
    return std::string(reinterpret_cast<const char*>(&c), sizeof c);
  };
  std::string file;
  char key[40] = "TX SAN ANTONIO";
  EXPECT_EQ(gcd_city_index_lookup(file, key), 0);
  EXPECT_EQ(app_status(), kMsgCityFileMissing);
  EXPECT_STREQ(key, "TX SAN ANTONIO");  // the file was not found: the key is left alone

  gcd_state() = GeocodeState{};
  ASSERT_EQ(kf_create("C:\\CITYINDX.IOX", 1024, 4), 0);
  KeyedFile* f = kf_open("C:\\CITYINDX.IOX", kKfNormal);
  // Written out of key order on purpose: TXDALHART sorts before TXDALLAS, and the ambiguous lookup
  // below depends on that order, not on the order of writing.
  for (const auto& r : {rec("TXDALLAS", "DAL"), rec("TXDALHART", "DALH"), rec("TXSANANTONIO", "SATX")})
    ASSERT_EQ(kf_write(f, r.data(), kKfMaxKey, static_cast<int>(r.size())), 0);
  kf_close(f);
  app_status() = 0;
  EXPECT_EQ(gcd_city_index_lookup(file, key), 1);
  // Once the file is found, the lookup squeezes the blanks out of the caller's own buffer, so keys
  // are passed as writable arrays.
  EXPECT_STREQ(key, "TXSANANTONIO");
  EXPECT_EQ(file, "SATX.IDX");  // blank padding trimmed
  // A beginning is enough to match: TXDAL fits both TXDALLAS and TXDALHART, so the result is 2 and
  // the first of them is still delivered.
  char dal[] = "TXDAL";
  EXPECT_EQ(gcd_city_index_lookup(file, dal), 2) << file;
  EXPECT_EQ(app_status(), kMsgCityAmbiguous);
  EXPECT_EQ(file, "DALH.IDX");  // the first in key order
  app_status() = 0;
  // One letter begins all three keys, yet the lookup finds nothing and leaves the status at 0,
  // unlike the unknown city below.
  char one[] = "T";
  EXPECT_EQ(gcd_city_index_lookup(file, one), 0);
  EXPECT_EQ(app_status(), 0);
  char none[] = "TXWACO";
  EXPECT_EQ(gcd_city_index_lookup(file, none), 0);
  EXPECT_EQ(app_status(), kMsgCityFileMissing);
}

// The index file a city record names goes into a path beside the Kart map files: only a plain
// name of one to eight characters is taken, from either file.
TEST_F(gcd_file, CityFilesNameOnlyPlainIndexFiles) {
  ASSERT_EQ(kf_create("C:\\CITYINDX.IOX", 1024, 4), 0);
  ASSERT_EQ(kf_create("C:\\CITY.IOX", 1024, 4), 0);
  KeyedFile* index = kf_open("C:\\CITYINDX.IOX", kKfNormal);
  KeyedFile* city = kf_open("C:\\CITY.IOX", kKfNormal);
  const struct {
    const char* key;
    const char* name;
    bool taken;
  } cases[] = {{"TXA", "AUSTIN", true},   {"TXB", "..\\ETC", false}, {"TXC", "C:X", false},
               {"TXD", "", false},        {"TXE", "A.B", false},     {"TXF", "A/B", false},
               {"TXG", "A*", false},      {"TXH", "ABCDEFGHI", false}};
  // Puts the same name under the same key in both files, so that one table of cases covers both
  // lookups. The index record pads the name with blanks, the city record with zeros.
  for (const auto& c : cases) {
    CityIndexRecord i{};
    std::strcpy(i.key, c.key);
    std::memset(i.index_file, ' ', sizeof i.index_file);
    std::memcpy(i.index_file, c.name, std::strlen(c.name));
    ASSERT_EQ(kf_write(index, &i, kKfMaxKey, static_cast<int>(sizeof i)), 0);
    CityRecord r{};
    std::strcpy(r.key, c.key);
    std::memcpy(r.index_file, c.name, std::min(std::strlen(c.name), sizeof r.index_file));
    r.longitude = -97.5f;
    r.latitude = 30.25f;
    ASSERT_EQ(kf_write(city, &r, kKfMaxKey, static_cast<int>(sizeof r)), 0);
  }
  kf_close(index);
  kf_close(city);
  for (const auto& c : cases) {
    std::string file = "none";
    char key[8];
    std::strcpy(key, c.key);
    app_status() = 0;
    EXPECT_EQ(gcd_city_index_lookup(file, key), c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(app_status(), c.taken ? 0 : kMsgCityFileMissing) << c.name;
    if (c.taken) {
      EXPECT_EQ(file, std::string(c.name) + ".IDX");
    }
    // Set back so that the name delivered by the first lookup cannot pass for the result of the
    // second.
    file = "none";
    float lon = 0, lat = 0;
    app_status() = 0;
    EXPECT_EQ(gcd_city_lookup(file, c.key, lon, lat), c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(app_status(), c.taken ? 0 : kMsgCityFileMissing) << c.name;
    if (c.taken) {
      EXPECT_EQ(file, std::string(c.name) + ".IDX");
    }
  }
  // The status is program-wide, and the last refused name left it set.
  app_status() = 0;
}

}  // namespace
