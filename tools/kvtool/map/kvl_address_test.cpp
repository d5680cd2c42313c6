// The street index as the grading reads it: names keyed by the address parser, house numbers
// from the extract's addresses by blocks, ZIP codes from postcodes, and how close a block
// match lands to the address.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geocode/gcd_locate.h"
#include "geocode/gcd_street_index.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/location_record.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

TEST(KvlAddressTest, IndexNamesAreWhatTheParserMakesOfAnAddress) {
  const struct {
    const char* in;
    const char* text;
    int type, prefix, suffix;
  } cases[] = {
      {"N MAIN ST", "MAIN", 192, 1, 0},
      {"RUE DE LA PAIX", "RUE DE PAIX", 104, 0, 0},  // LA is a street-type word to the parser
      {"CARRER DR NEQUI", "CARRER NEQUI", 84, 0, 0},
      {"CARRER 1 DE MAIG", "CARRER 1 DE MAIG", 0, 0, 0},
      {"1 DE MAIG", "1 DE MAIG", 0, 0, 0},           // a leading number stays in the name
      {"PL. DEL POBLE", "DEL POBLE", 156, 0, 0},
  };
  for (const auto& c : cases) {
    const kvl::StreetName n = kvl::index_name(c.in);
    EXPECT_EQ(n.text, c.text) << c.in;
    EXPECT_EQ(n.type, c.type) << c.in;
    EXPECT_EQ(n.prefix, c.prefix) << c.in;
    EXPECT_EQ(n.suffix, c.suffix) << c.in;
    // The same name in an address line parses to the same key.
    StreetRecord r;
    const std::string line = "12 " + std::string(c.in);
    gcd_tokenize_address(line.data(), static_cast<int>(line.size()), r);
    std::string text(r.name_text, 20);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, n.text) << c.in;
  }
}

// A town of real-looking streets: MAIN STREET of 1200 m with crossings every 300 m, its even
// numbers on the north side and odd on the south, one every 20 m, of which every other one is
// an addressed point; OAK STREET with an interpolation way from 1 to 41; a postal boundary.
struct Town {
  static constexpr double kLat = 42.5, kLon = 1.5;
  static constexpr double kDegPerMetreLat = 1.0 / 111320.0;
  static double deg_per_metre_lon() { return 1.0 / (111320.0 * std::cos(kLat * 3.14159265358979 / 180.0)); }
  std::string xml = "<osm>\n";
  long next_id = 100000;

  long node(double lat, double lon, const std::string& tags = "") {
    const long id = next_id++;
    char buf[200];
    std::snprintf(buf, sizeof buf, "<node id=\"%ld\" lat=\"%.7f\" lon=\"%.7f\"", id, lat, lon);
    xml += buf;
    xml += tags.empty() ? "/>\n" : ">" + tags + "</node>\n";
    return id;
  }
  void way(const std::vector<long>& refs, const std::string& tags) {
    xml += "<way id=\"" + std::to_string(next_id++) + "\">";
    for (long r : refs) xml += "<nd ref=\"" + std::to_string(r) + "\"/>";
    xml += tags + "</way>\n";
  }
  static std::string tag(const std::string& k, const std::string& v) { return "<tag k=\"" + k + "\" v=\"" + v + "\"/>"; }
  // Where number n of MAIN STREET stands.
  static void main_position(int n, double& lat, double& lon) {
    const int k = n % 2 == 0 ? n / 2 : (n + 1) / 2;
    lon = kLon + k * 20.0 * deg_per_metre_lon();
    lat = kLat + (n % 2 == 0 ? 16.0 : -16.0) * kDegPerMetreLat;
  }

  Town() {
    std::vector<long> main;
    for (int x = 0; x <= 1240; x += 100) {
      const double lon = kLon + x * deg_per_metre_lon();
      if (x % 300 == 0 && x <= 1200) {
        const long mid = node(kLat, lon);
        main.push_back(mid);
        const long s = node(kLat - 0.002, lon), n = node(kLat + 0.002, lon);
        way({s, mid, n}, tag("highway", "residential") + tag("name", "Cross " + std::to_string(x / 300)));
      } else {
        main.push_back(node(kLat, lon));
      }
    }
    way(main, tag("highway", "residential") + tag("name", "Main Street"));
    for (int n = 1; n <= 120; ++n) {
      if (n % 4 != 1 && n % 4 != 2) continue;  // the known ones: 1, 2, 5, 6, 9, 10, ...
      double lat, lon;
      main_position(n, lat, lon);
      node(lat, lon, tag("addr:housenumber", std::to_string(n)) + tag("addr:street", "Main Street"));
    }
    // OAK STREET to the north, 400 m, with an interpolation line along its south side.
    const double oak_lat = kLat + 0.0015;
    const long o1 = node(oak_lat, kLon), o2 = node(oak_lat, kLon + 400 * deg_per_metre_lon());
    way({o1, o2}, tag("highway", "residential") + tag("name", "Oak Street"));
    const long i1 = node(oak_lat - 0.0001, kLon, tag("addr:housenumber", "1") + tag("addr:street", "Oak Street"));
    const long i2 = node(oak_lat - 0.0001, kLon + 400 * deg_per_metre_lon(),
                         tag("addr:housenumber", "41") + tag("addr:street", "Oak Street"));
    way({i1, i2}, tag("addr:interpolation", "odd"));
    // The postal boundary around the town.
    const long b1 = node(kLat - 0.01, kLon - 0.01), b2 = node(kLat - 0.01, kLon + 0.03);
    const long b3 = node(kLat + 0.01, kLon + 0.03), b4 = node(kLat + 0.01, kLon - 0.01);
    way({b1, b2, b3, b4, b1}, tag("boundary", "postal_code") + tag("postal_code", "AD500"));
    xml += "</osm>\n";
  }
};

double metres(std::int32_t lat1, std::int32_t lon1, double lat2, double lon2) {
  const double dy = (lat1 / 10000.0 - lat2) * 111320.0;
  const double dx = (-lon1 / 10000.0 - lon2) * 111320.0 * std::cos(lat2 * 3.14159265358979 / 180.0);
  return std::sqrt(dx * dx + dy * dy);
}

struct Placed {
  int grade;
  std::int32_t lat, lon;
};

class KvlAddressMap : public ::testing::Test {
 protected:
  void SetUp() override {
    Town town;
    osm::Data data;
    std::string error;
    ASSERT_TRUE(osm::parse(town.xml, data, error)) << error;
    kvl::Built built;
    ASSERT_TRUE(kvl::build(data, "TS", dir_.path(), built, error)) << error;
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir_.path()));
    std::strcpy(cursor_.path, "C:\\TS.KVL");
    StreetRecord r;
    ASSERT_EQ(gcd_street_index(cursor_, kIndexOpen, r, 'd'), kIndexDone);
  }
  void TearDown() override {
    StreetRecord r;
    gcd_street_index(cursor_, kIndexClose, r, 'd');
  }
  Placed place(const std::string& line, const char* zip = "500") {
    LocationRecord loc;
    std::memset(&loc, ' ', sizeof loc);
    std::memcpy(loc.address[1], line.data(), std::min<std::size_t>(32, line.size()));
    std::memcpy(loc.zip, zip, std::strlen(zip));
    StreetRecord best;
    Placed p{gcd_grade_match(cursor_, loc, best), 0, 0};
    gcd_segment_midpoint(best, p.lat, p.lon);
    return p;
  }
  dos::testing::TempDir dir_;
  StreetIndexCursor cursor_;
};

TEST_F(KvlAddressMap, NumbersBetweenKnownOnesLandWithinAHundredMetres) {
  int tried = 0, close = 0;
  for (int n = 3; n <= 118; ++n) {
    if (n % 4 == 1 || n % 4 == 2) continue;  // the known ones
    const Placed p = place(std::to_string(n) + " Main Street");
    double lat, lon;
    Town::main_position(n, lat, lon);
    ++tried;
    if (gcd_is_block_grade(p.grade) && metres(p.lat, p.lon, lat, lon) <= 100.0) ++close;
  }
  EXPECT_GE(close * 100, tried * 95) << close << " of " << tried;
  // The interpolated ones of OAK STREET, from the boundary's ZIP.
  const Placed oak = place("21 OAK ST");
  EXPECT_TRUE(gcd_is_block_grade(oak.grade)) << oak.grade;
  EXPECT_LE(metres(oak.lat, oak.lon, Town::kLat + 0.0015, Town::kLon + 200 * Town::deg_per_metre_lon()), 100.0);
}

TEST_F(KvlAddressMap, WhatIsNotThereGetsNoBlockMatch) {
  EXPECT_FALSE(gcd_is_block_grade(place("5 Nowhere Street").grade));
  EXPECT_FALSE(gcd_is_block_grade(place("900 Main Street").grade));
  EXPECT_FALSE(gcd_is_block_grade(place("22 Oak Street").grade));  // no even side
  EXPECT_FALSE(gcd_is_block_grade(place("7 Main Street", "600").grade));  // another ZIP
  EXPECT_TRUE(gcd_is_block_grade(place("7 Main Street").grade));
}

TEST(KvlAddressTest, MadeUpNumbersFollowTheBlocks) {
  Town town;
  osm::Data data;
  std::string error;
  ASSERT_TRUE(osm::parse(town.xml, data, error)) << error;
  dos::testing::TempDir dir;
  kvl::Built built;
  kvl::AddressOptions options;
  options.made_up_numbers = true;
  options.fallback_zip = 700;
  ASSERT_TRUE(kvl::build(data, "TS", dir.path(), built, error, options)) << error;
  dos::reset_drives_from_environment();
  ASSERT_TRUE(dos::set_drive('C', dir.path()));
  StreetIndexCursor c;
  std::strcpy(c.path, "C:\\TS.KVL");
  StreetRecord r;
  ASSERT_EQ(gcd_street_index(c, kIndexOpen, r, 'd'), kIndexDone);
  // CROSS 1 has no addresses: 222 m south of MAIN make two blocks, the hundred blocks 100 and
  // 200, and as much to the north 300 and 400; MAIN keeps its real numbers.
  LocationRecord loc;
  std::memset(&loc, ' ', sizeof loc);
  std::memcpy(loc.address[1], "150 CROSS 1", 11);
  std::memcpy(loc.zip, "500", 3);  // inside the postal boundary
  StreetRecord best;
  EXPECT_TRUE(gcd_is_block_grade(gcd_grade_match(c, loc, best)));
  EXPECT_EQ(std::string(best.from_a, 10), "       100");
  EXPECT_EQ(std::string(best.to_b, 10), "       199");
  std::memcpy(loc.address[1], "250 CROSS 1", 11);
  EXPECT_TRUE(gcd_is_block_grade(gcd_grade_match(c, loc, best)));
  EXPECT_EQ(std::string(best.from_a, 10), "       200");
  std::memcpy(loc.address[1], "550 CROSS 1", 11);
  EXPECT_FALSE(gcd_is_block_grade(gcd_grade_match(c, loc, best)));
  gcd_street_index(c, kIndexClose, r, 'd');
}

}  // namespace
