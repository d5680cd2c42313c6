/*
 * Runs the geocoder layer against small index files written for the test, from splitting address
 * lines to the candidates of a whole search. Most searches go through the Geocoder fixture, which
 * opens the town index and closes it again, and take their input from work(). The open handle,
 * app_status and the matching options are shared by the whole process, so each test has to put
 * back what it changes.
 */
#include "geocode/gcd_kart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geocode/gcd_city.h"
#include "geocode/geo_api.h"
#include "geocode/geo_test_files.h"
#include "geocode/gcd_test_kart.h"
#include "process/app_process.h"

namespace {

using geo_test::TempDir;

std::string town(const TempDir& d) {
  std::string path = d.file("TOWN.IDX");
  gcd_testing::write_kart_town(path);
  return path;
}

// The city carries trailing blanks, as a fixed-width field does, and the search has to accept
// them. The zeroed record ends each text.
AddressWorkRecord work(const char* number, const char* street, const char* cross = "", const char* zip = "12345") {
  AddressWorkRecord w;
  std::memset(&w, 0, sizeof w);
  std::strcpy(w.number, number);
  std::strcpy(w.street, street);
  std::strcpy(w.cross_street, cross);
  std::strcpy(w.city, "SPRINGFIELD     ");
  std::strcpy(w.state, "IL");
  std::strcpy(w.zip, zip);
  return w;
}

// app_status is cleared first because gcd_search reports a leftover number as its own error. The
// destructor body runs before dir is destroyed, so the index is closed while its directory still
// exists.
struct Geocoder {
  TempDir dir;
  explicit Geocoder() {
    app_status() = 0;
    EXPECT_EQ(gcd_open_geocoder(town(dir)), 1);
  }
  ~Geocoder() {
    EXPECT_EQ(gcd_close_geocoder(), 0);
    app_status() = 0;
  }
};

TEST(GcdSplit, NumberAndCrossStreet) {
  const struct {
    const char* text;
    const char* number;
    const char* street;
  } cases[] = {{"123 MAIN ST", "123", "MAIN ST"},
               {"MAIN ST", "", "MAIN ST"},
               {"12A MAIN", "", "12A MAIN"},
               {"123", "", "123"},
               {"", "", ""}};
  for (const auto& c : cases) {
    // The "x" shows up if a split leaves an output unwritten, which matters where the expected
    // text is empty.
    char number[81] = "x", street[81] = "x";
    gcd_split_number(c.text, number, street);
    EXPECT_STREQ(number, c.number) << c.text;
    EXPECT_STREQ(street, c.street) << c.text;
  }
  char cross[81] = "x";
  gcd_split_cross_street("ELM ST@OAK AVE", cross);
  EXPECT_STREQ(cross, "OAK AVE");
  gcd_split_cross_street("ELM ST", cross);
  EXPECT_STREQ(cross, "");
  EXPECT_TRUE(gcd_is_number(""));
  EXPECT_FALSE(gcd_is_number("1A"));
}

TEST(GcdKart, OneAddressMatchInDegreesKeepingItsSign) {
  Geocoder g;
  // The -1 proves that the search itself sets the error to 0.
  std::int16_t kind = 0, error = -1;
  std::vector<AddressMatch> m;
  ASSERT_EQ(gcd_search(work("1250", "N MAIN ST"), kind, error, m), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(m.size(), 2u);  // the last record stays zero
  EXPECT_STREQ(m[0].street, "N MAIN ST");
  // Compared by length, since a city field need not be terminated.
  EXPECT_EQ(std::string(m[0].city, 11), "SPRINGFIELD");
  EXPECT_STREQ(m[0].zip, "12345");
  EXPECT_NEAR(m[0].latitude, 42.5, 1e-4);
  EXPECT_GT(m[0].longitude, 1.0f);  // east of Greenwich stays east
  EXPECT_LT(m[0].longitude, 2.0f);
  EXPECT_EQ(m[1].street[0], '\0');
}

// The joined text has 9 + 3 + 16 = 28 characters, so the last three are lost and "N MAIN ST &
// WASHINGTONIAN" remains, ended by the 26th byte.
TEST(GcdKart, IntersectionTextIsCutAndTerminatedAt25) {
  Geocoder g;
  std::int16_t kind = 0, error = 0;
  std::vector<AddressMatch> m;
  ASSERT_EQ(gcd_search(work("", "N MAIN ST", "WASHINGTONIAN ST"), kind, error, m), 1);
  EXPECT_EQ(kind, 2);
  EXPECT_STREQ(m[0].street, std::string("N MAIN ST & WASHINGTONIAN ST").substr(0, 25).c_str());
  EXPECT_NEAR(m[0].longitude, 1.5, 1e-4);
}

TEST(GcdKart, InputErrorsAndMissingIndex) {
  {
    Geocoder g;
    // A street the index lacks is refused when it is set, before any search runs, and so is a
    // number that begins with a letter. Both turn kind from 5 to 0.
    const struct {
      const char* number;
      const char* street;
      std::int16_t error;
    } cases[] = {{"1250", "NOWHERE ST", 775}, {"A12", "N MAIN ST", 777}};
    for (const auto& c : cases) {
      std::int16_t kind = 5, error = 0;
      std::vector<AddressMatch> m;
      EXPECT_EQ(gcd_search(work(c.number, c.street), kind, error, m), 0) << c.street;
      EXPECT_EQ(error, c.error) << c.street;
      EXPECT_EQ(app_status(), c.error) << c.street;
      EXPECT_EQ(kind, 0) << c.street;
      EXPECT_TRUE(m.empty());
      app_status() = 0;
    }
    // Nothing to search for: the geocoder's status through the table, and the kind as it was.
    std::int16_t kind = 5, error = 0;
    std::vector<AddressMatch> m;
    EXPECT_EQ(gcd_search(work("", ""), kind, error, m), 0);
    EXPECT_EQ(error, 795);
    EXPECT_EQ(kind, 5);
    app_status() = 0;
  }
  EXPECT_EQ(gcd_open_geocoder("/nonexistent/dir/NONE.IDX"), 0);
  EXPECT_EQ(app_status(), kMsgGeocoderOpen);
  // Status 21 stands for message 790 in the table, but the open reports 767; only the raw status
  // tells the cause.
  EXPECT_EQ(gcd_last_status(), 21);
  EXPECT_FALSE(gcd_geocoder_open());
  app_status() = 0;
}

TEST(GcdKart, AWarningOnAnInputLetsTheSearchGoOn) {
  Geocoder g;
  // The options outlive the test, so the old word is put back at the end. The checks before that
  // are EXPECT, not ASSERT, because an early return would leave the city option changed for later
  // tests.
  const std::uint32_t saved = gcd_state().kart_match[2];
  gcd_state().kart_match[2] = kGcdMatchWild[2];
  AddressWorkRecord w = work("1250", "N MAIN ST");
  std::strcpy(w.city, "SHELBYVILLE");
  std::int16_t kind = 0, error = 0;
  std::vector<AddressMatch> m;
  EXPECT_GE(gcd_search(w, kind, error, m), 1);
  EXPECT_EQ(error, 0);
  gcd_state().kart_match[2] = saved;
}

TEST(GcdKart, AFullCandidateListComesWholeAndSilent) {
  TempDir d;
  GeoIndexWriter w;
  for (int i = 0; i < 151; ++i) {  // one more equally good candidate than the search keeps
    GeoWriterRecord r;
    r.x = {i * 10000, i * 10000 + 100};
    r.y = {0, 0};
    r.segments = {gcd_testing::kart_segment("", "AV")};
    r.passes = {gcd_testing::kart_pass(0xC000, 6, {1, 201})};
    w.add_record("OAK", r);
  }
  std::string error_text;
  ASSERT_TRUE(w.write(d.file("OAK.IDX"), &error_text)) << error_text;
  app_status() = 0;
  ASSERT_EQ(gcd_open_geocoder(d.file("OAK.IDX")), 1);
  std::int16_t kind = 0, error = -1;
  std::vector<AddressMatch> m;
  EXPECT_EQ(gcd_search(work("100", "OAK AVE"), kind, error, m), kGcdSearchCapacity);
  // 151 records again, but for another reason: 150 candidates and the closing zero record.
  EXPECT_EQ(m.size(), static_cast<std::size_t>(kGcdSearchCapacity) + 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(app_status(), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(gcd_close_geocoder(), 0);
}

TEST(GcdKart, Cp437TextIsTranslatedBothWays) {
  EXPECT_EQ(gcd_to_latin1("CAF\x90"), "CAF\xC9");
  EXPECT_EQ(gcd_from_latin1("CAF\xC9"), "CAF\x90");
  EXPECT_EQ(gcd_to_latin1("\xB0"), "?");  // a box character Latin-1 lacks
  Geocoder g;
  std::int16_t kind = 0, error = 0;
  std::vector<AddressMatch> m;
  ASSERT_GE(gcd_search(work("", "CAF\x90 ST"), kind, error, m), 1);
  // The name went out as Latin-1 and came back as code page 437. The loop stops before the closing
  // zero record.
  for (std::size_t n = 0; n + 1 < m.size(); ++n) EXPECT_STREQ(m[n].street, "CAF\x90 ST");
}

// The inputs are exact in binary, so no rounding blurs the result; -180 is the last value accepted
// on its side.
TEST(GcdKart, DegreesTruncateTowardZero) {
  EXPECT_EQ(gcd_degrees_units(-97.125f), -971250);
  EXPECT_EQ(gcd_degrees_units(32.5f), 325000);
  EXPECT_EQ(gcd_degrees_units(0.0f), 0);
  EXPECT_EQ(gcd_degrees_units(-180.0f), -1800000);
  // What a damaged city file may hold is no position.
  for (const float bad : {1e30f, -1e30f, 180.5f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(gcd_degrees_units(bad), 0) << bad;
}

}  // namespace
