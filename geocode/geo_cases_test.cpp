// Cases found by trying the geocoder on real and damaged indexes. A damaged one is a good small
// index with a few bytes changed and must give a status, never a crash or a read outside a buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geocode/geo_api.h"
#include "geocode/geo_index.h"
#include "geocode/geo_test_files.h"
#include "geocode/geo_writer.h"

namespace {

using geo_test::TempDir;

std::string small_index(const TempDir& d) {
  GeoIndexWriter w;
  GeoWriterRecord r;
  r.x = {0, 1000};
  r.y = {0, 0};
  // Built in place: GCC 12 at -O3 takes assignments into a fresh segment's short strings for a
  // read of uninitialized bytes.
  r.segments = {GeoWriterSegment{.prefix = "N", .suffix = "ST", .city = {"SPRINGFIELD", "SPRINGFIELD"}}};
  w.add_record("MAIN", r);
  std::string path = d.file("TOWN.IDX"), error;
  EXPECT_TRUE(w.write(path, &error)) << error;
  return path;
}

unsigned u16(const std::vector<char>& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

void put16(std::vector<char>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Offset of a subtable's descriptor, from the directory of the header.
std::size_t descriptor(const std::vector<char>& b, unsigned id) {
  std::size_t dir = u16(b, 6), count = u16(b, 8);
  for (std::size_t k = 0; k < count; ++k)
    if (u16(b, dir + 8 * k + 4) == id) return u16(b, dir + 8 * k);
  return 0;
}

int street_status(const std::string& path, const char* text) {
  GeoHandle* g = geoInit();
  geoOpenIndex(g, path.c_str());
  int st = geoStatus(g);
  if (st == 0) {
    GeoHandle* s = geoNewSearch(g, 150);
    geoSetOptions(s, 0xC000);
    std::string t = text;
    geoSetStreet(s, t.data());
    st = geoStatus(s);
    geoFreeSearch(s);
  }
  geoFree(g);
  return st;
}

TEST(GeoHostileIndex, NumericKeyShorterThanAReference) {
  TempDir d;
  std::vector<char> b = geo_test::read_all(small_index(d));
  std::size_t desc = descriptor(b, kGeoSubPrefix);
  ASSERT_NE(desc, 0u);
  // One walked record of numeric key whose key is empty and whose fixed part fills the whole
  // record buffer: the number may only be read from the key bytes there are.
  put16(b, desc + 2, 1);
  put16(b, desc + 10, kGeoFlagVariable | kGeoFlagNumeric);
  put16(b, desc + 14, 511);
  ASSERT_LE(desc + 26 + 1 + 511, 2048u);
  b[desc + 26] = 0;
  std::string p = d.file("BAD.IDX");
  geo_test::write_all(p, b);
  EXPECT_EQ(street_status(p, "N MAIN ST"), 12);
}

// The second half of the work buffer is the block buffer of the address and street searches and
// the cross street's record buffer of the intersection searches: a block it held before an
// intersection search is gone after it.
TEST(GeoSearch, StreetSearchAfterAnIntersectionSearchRereadsItsBlock) {
  TempDir d;
  GeoIndexWriter w;
  const GeoWriterSegment s{.city = {"SPRINGFIELD", "SPRINGFIELD"}};
  GeoWriterRecord main;
  main.x = {0, 1000};
  main.y = {0, 0};
  main.segments = {s};
  GeoWriterPass p;
  p.numbers = {100, 200};
  main.passes = {p};
  w.add_record("MAIN", main);
  GeoWriterRecord oak;
  oak.x = {7000, 8000, 9000};
  oak.y = {5000, 6000, 7000};
  oak.segments = {s};
  w.add_record("OAK", oak);
  std::string path = d.file("TOWN.IDX"), error;
  ASSERT_TRUE(w.write(path, &error)) << error;
  GeoHandle* g = geoInit();
  geoOpenIndex(g, path.c_str());
  ASSERT_EQ(geoStatus(g), 0);
  GeoHandle* h = geoNewSearch(g, 150);
  geoSetOptions(h, 0xC000);
  // No range holds 5000 and the two streets never meet: the cascade ends in the street search.
  geoSetNumber(h, "5000");
  std::string street = "MAIN", cross = "OAK";
  geoSetStreet(h, street.data());
  geoSetCrossStreet(h, cross.data());
  EXPECT_EQ(geoSearch(h), 1);
  EXPECT_EQ(geoStatus(h), 0);
  ASSERT_EQ(geoMatchCount(h), 1);
  EXPECT_EQ(geoMatchType(h, 0), 3);
  std::int32_t y = -1, x = -1;
  geoMatchPosition(h, 0, &y, &x);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  geoFreeSearch(h);
  geoFree(g);
}

// A city, state or ZIP field of blanks only is an empty one: it names no city, so an EXACT city
// does not hold the candidates to the table's empty record.
TEST(GeoSetCity, BlanksOnlyNameNoCity) {
  TempDir d;
  std::string path = small_index(d);
  GeoHandle* g = geoInit();
  geoOpenIndex(g, path.c_str());
  ASSERT_EQ(geoStatus(g), 0);
  GeoHandle* h = geoNewSearch(g, 150);
  geoSetOptions(h, 0xC000);
  std::string blanks = "   ", street = "N MAIN ST";
  geoSetCity(h, blanks.data());
  EXPECT_EQ(geoStatus(h), 0);
  std::string state = "  ", zip = " ";
  geoSetState(h, state.data());
  geoSetZip(h, zip.data());
  geoSetStreet(h, street.data());
  EXPECT_EQ(geoSearch(h), 1);
  EXPECT_EQ(geoMatchCount(h), 1);
  geoFreeSearch(h);
  geoFree(g);
}

}  // namespace
