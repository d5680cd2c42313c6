/*
 * Exercises the geocoder end to end on small index files that the tests write themselves. Builders
 * describe segments and number ranges, GeoIndexWriter turns them into a file in a temporary
 * directory, and a Session opens it and runs queries whose status and candidates are checked. A
 * second group damages chosen bytes of a good file and expects a particular status from the open
 * or from the first street lookup. Coordinates are small round numbers so that an expected
 * position can be worked out by hand or identifies the record it came from.
 */
#include "geocode/geo_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geocode/geo_index.h"
#include "geocode/geo_record.h"
#include "geocode/geo_search.h"
#include "geocode/geo_test_files.h"
#include "geocode/geo_writer.h"

namespace {

using geo_test::TempDir;
using geo_test::read_all;
using geo_test::write_all;


// City, ZIP and state are the same on both sides, so the expected texts do not depend on which
// side a candidate lies.
GeoWriterSegment seg(const std::string& prefix, const std::string& suffix, const std::string& city = "SPRINGFIELD",
                     const std::string& zip = "12345", const std::string& state = "IL") {
  GeoWriterSegment s;
  s.prefix = prefix;
  s.suffix = suffix;
  s.city[0] = s.city[1] = city;
  s.zip[0] = s.zip[1] = zip;
  s.state[0] = s.state[1] = state;
  return s;
}

// The numbers run parallel to the record's points: each is the first number of the stretch that
// starts there, and the last one closes the final stretch. With 1200, 1250, 1300 on even numbers
// the stretches are 1200-1248 and 1250-1298.
GeoWriterPass pass(std::uint16_t sides, std::uint8_t mode, std::vector<std::int32_t> numbers) {
  GeoWriterPass p;
  p.sides = sides;
  p.mode = mode;
  p.numbers = std::move(numbers);
  return p;
}

// N MAIN ST: even numbers 1200-1298 on the first side, odd 1201-1299 on the second, from x 0 to
// 1000 with a shape point at 500 where ELM ST crosses.
GeoIndexWriter town() {
  // The two records share only the point (500, 0), which is therefore the expected intersection.
  // MAIN needs two passes because its sides carry different numbers; ELM covers both sides with
  // one, 0xC000 being 0x4000 and 0x8000 together.
  GeoIndexWriter w;
  GeoWriterRecord main;
  main.x = {0, 500, 1000};
  main.y = {0, 0, 0};
  main.segments = {seg("N", "ST")};
  main.passes = {pass(0x4000, 1, {1200, 1250, 1300}), pass(0x8000, 8, {1201, 1251, 1301})};
  w.add_record("MAIN", main);
  GeoWriterRecord elm;
  elm.x = {500, 500, 500};
  elm.y = {-500, 0, 500};
  elm.segments = {seg("", "ST")};
  elm.passes = {pass(0xC000, 6, {1, 101, 201})};
  w.add_record("ELM", elm);
  // This city gets an entry in the city table but belongs to no segment, so setting it succeeds
  // while a search that requires it finds nothing.
  w.add_name(kGeoSubCity, "SHELBYVILLE");
  return w;
}

// EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
// that returns a path.
std::string write(const TempDir& d, const GeoIndexWriter& w, const std::string& name = "TOWN.IDX") {
  std::string path = d.file(name), error;
  EXPECT_TRUE(w.write(path, &error)) << error;
  return path;
}

// One open index with one search on it. The default options 0xC000 are interpolation and cascade,
// and they are set in the constructor so that they precede the street setters. The destructor
// frees the search before the geocoding handle whose index it borrows.
struct Session {
  GeoHandle* g = nullptr;
  GeoHandle* s = nullptr;
  explicit Session(const std::string& path, std::uint32_t options = 0xC000) {
    g = geoInit();
    geoOpenIndex(g, path.c_str());
    EXPECT_EQ(geoStatus(g), 0);
    s = geoNewSearch(g, 150);
    geoSetOptions(s, options);
  }
  ~Session() {
    geoFreeSearch(s);
    geoFree(g);
  }
  void street(const char* t) {
    // The setter may trim its argument in place, so it gets a writable copy. The copy can die at
    // once because the setter stores codes and its own copy of the name.
    std::string x = t;
    geoSetStreet(s, x.data());
  }
  void cross(const char* t) {
    std::string x = t;
    geoSetCrossStreet(s, x.data());
  }
  void city(const char* t) {
    std::string x = t;
    geoSetCity(s, x.data());
  }
};

// The first stretch runs from x 0 to 500 with numbers 1200 to 1248. Number 1234 lies 34 of 48
// steps along it, so x is 500 * 34 / 48 = 354 in whole units.
TEST(GeoSearch, AddressOnItsSideWithInterpolatedPosition) {
  TempDir d;
  Session q(write(d, town()), 0xC000 | kGeoInterpolate);
  geoSetNumber(q.s, "1234");
  q.street("N MAIN ST");
  EXPECT_EQ(geoStatus(q.s), 0);
  ASSERT_EQ(geoSearch(q.s), 1);
  ASSERT_EQ(geoMatchCount(q.s), 1);
  EXPECT_EQ(geoMatchType(q.s, 0), 1);
  EXPECT_EQ(geoMatchSide(q.s, 0), 2);
  char buf[64];
  EXPECT_STREQ(geoMatchNumber(q.s, 0, buf, sizeof buf), "1234");
  EXPECT_STREQ(geoMatchRange(q.s, 0, buf, sizeof buf), "1200 1248");
  EXPECT_STREQ(geoMatchStreet(q.s, 0, buf, sizeof buf), "N MAIN ST");
  EXPECT_STREQ(geoMatchCity(q.s, 0, buf, sizeof buf), "SPRINGFIELD");
  EXPECT_STREQ(geoMatchZip(q.s, 0, buf, sizeof buf), "12345");
  EXPECT_STREQ(geoMatchState(q.s, 0, buf, sizeof buf), "IL");
  std::int32_t y = -1, x = -1;
  geoMatchPosition(q.s, 0, &y, &x);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(x, 500 * 34 / 48);
  EXPECT_EQ(geoMatchFlags(q.s, 0) & 0x0107u, 0x0107u);
  // An odd number lies on the second side.
  geoSetNumber(q.s, "1277");
  // Only the number was set again; the street found earlier stays in the search handle.
  ASSERT_EQ(geoSearch(q.s), 1);
  ASSERT_EQ(geoMatchCount(q.s), 1);
  EXPECT_EQ(geoMatchSide(q.s, 0), 1);
  EXPECT_STREQ(geoMatchRange(q.s, 0, buf, sizeof buf), "1251 1299");
}

// The same number and streets are run under different options to show which search is chosen. With
// the cascade, the address miss leads on to the intersection; without it, a number above 0 selects
// the address search even though a cross street is set, and its miss is final.
TEST(GeoSearch, NumberOutsideEveryRangeFallsToTheIntersection) {
  TempDir d;
  std::string path = write(d, town());
  {
    Session q(path, 0xC000);
    geoSetNumber(q.s, "5000");
    q.street("N MAIN ST");
    q.cross("ELM ST");
    ASSERT_EQ(geoSearch(q.s), 1);
    ASSERT_GE(geoMatchCount(q.s), 1);
    EXPECT_EQ(geoMatchType(q.s, 0), 2);
    std::int32_t y = -1, x = -1;
    geoMatchPosition(q.s, 0, &y, &x);
    // The shared shape point of the two records, not an interpolated position.
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 0);
    char buf[64];
    EXPECT_STREQ(geoMatchCrossStreet(q.s, 0, buf, sizeof buf), "ELM ST");
    // An intersection has no house number, so the text is empty.
    EXPECT_STREQ(geoMatchNumber(q.s, 0, buf, sizeof buf), "");
  }
  {
    // Without the cascade the address search alone runs.
    Session q(path, 0x4000);
    geoSetNumber(q.s, "5000");
    q.street("N MAIN ST");
    q.cross("ELM ST");
    EXPECT_EQ(geoSearch(q.s), 0);
    EXPECT_EQ(geoStatus(q.s), 26);
  }
  {
    // A number of 0 with a cross street runs the intersection search.
    Session q(path, 0x4000);
    q.street("N MAIN ST");
    q.cross("ELM ST");
    ASSERT_EQ(geoSearch(q.s), 1);
    EXPECT_EQ(geoMatchType(q.s, 0), 2);
  }
  {
    // A street alone: street candidates on its own segments.
    Session q(path, 0xC000);
    q.street("ELM ST");
    ASSERT_EQ(geoSearch(q.s), 1);
    ASSERT_EQ(geoMatchCount(q.s), 1);  // both segments carry the same codes
    EXPECT_EQ(geoMatchType(q.s, 0), 3);
  }
}

// One more record than the list of 150 can hold, each with a range that contains number 100. The
// last one meets a full list, which gives the warning -18 and a return of 0 while the stored
// candidates remain. A full list is not a plain miss, so the cascade does not go on to the street
// search.
TEST(GeoSearch, FullListWarnsAndKeepsTheFirst150) {
  TempDir d;
  GeoIndexWriter w;
  for (int i = 0; i < 151; ++i) {
    GeoWriterRecord r;
    r.x = {i * 10000, i * 10000 + 100};
    r.y = {0, 0};
    r.segments = {seg("", "AV")};
    r.passes = {pass(0xC000, 6, {1, 201})};
    w.add_record("OAK", r);
  }
  Session q(write(d, w));
  geoSetNumber(q.s, "100");
  // The index holds the suffix AV; the parser reduces AVE to that abbreviation before the lookup.
  q.street("OAK AVE");
  EXPECT_EQ(geoSearch(q.s), 0);
  EXPECT_EQ(geoStatus(q.s), -18);
  EXPECT_EQ(geoMatchCount(q.s), 150);
}

// Takes one city field through its outcomes: known but not on the street, unknown, unknown with
// the wild option, and ignored. Options are read when a setter runs, so the city is set again
// after each change.
TEST(GeoSearch, RequiredComponentsAndSetters) {
  TempDir d;
  Session q(write(d, town()));
  geoSetNumber(q.s, "1234");
  q.street("N MAIN ST");
  q.city("SHELBYVILLE");  // in the index, but not on MAIN
  EXPECT_EQ(geoStatus(q.s), 0);
  // The cascade ends in the street search, which finds no segment in that city either.
  EXPECT_EQ(geoSearch(q.s), 0);
  // Status 14 rather than 26, because the street search was the last to run and its result is the
  // one reported.
  EXPECT_EQ(geoStatus(q.s), 14);
  q.city("OGDENVILLE");
  EXPECT_EQ(geoStatus(q.s), 16);
  geoSetOptions(q.s, 0xC000 | kGeoCityWild);
  q.street("N MAIN ST");
  q.city("OGDENVILLE");
  // The wild option turns the error into a warning and leaves no required city, so the following
  // search succeeds.
  EXPECT_EQ(geoStatus(q.s), -16);
  EXPECT_EQ(geoSearch(q.s), 1);
  geoSetOptions(q.s, 0xC000 | kGeoCityIgnore);
  q.city("OGDENVILLE");
  // An ignored field returns before the lookup, so even a name missing from the index gives no
  // warning.
  EXPECT_EQ(geoStatus(q.s), 0);
  // Exact-match switches of the street setters are lost with new options.
  q.street("N MAIN ST");
  EXPECT_TRUE(geoMatchFlags(q.s, 0) & 0x100u || geoMatchCount(q.s) == 0);
  EXPECT_EQ(geoSearch(q.s), 1);
  EXPECT_TRUE(geoMatchFlags(q.s, 0) & 0x100u);
  geoSetOptions(q.s, 0xC000);
  // No new search has run since the options changed, so the flags of a candidate follow the
  // search's present switches and not those at the time it was found.
  EXPECT_FALSE(geoMatchFlags(q.s, 0) & 0x100u);
}

// Follows the order of checks in set_street: prefix, suffix, then name. The first failure decides
// the status, so the texts are chosen to have exactly one unknown part.
TEST(GeoSetStreet, PrefixesSuffixesAndNames) {
  TempDir d;
  Session q(write(d, town()));
  q.street("S MAIN ST");  // S is no prefix of this index
  EXPECT_EQ(geoStatus(q.s), 12);
  geoSetOptions(q.s, 0xC000 | kGeoPrefixWild);
  q.street("S MAIN ST");
  // WILD: the warning stays and the name is still looked up, so the street is present.
  EXPECT_EQ(geoStatus(q.s), -12);
  geoSetNumber(q.s, "1234");
  EXPECT_EQ(geoSearch(q.s), 1);
  geoSetOptions(q.s, 0xC000);
  q.street("N MAIN AVE");
  // The prefix N is known here, so the check gets as far as the suffix, which this index does not
  // have.
  EXPECT_EQ(geoStatus(q.s), 13);
  q.street("N BROADWAY ST");
  EXPECT_EQ(geoStatus(q.s), 14);
  q.cross("BROADWAY");
  EXPECT_EQ(geoStatus(q.s), 15);
  q.street("MAIN.");  // not parsed: the whole text is the name, which collates as MAIN
  // The provisional parse warning -3 is cleared because the lookup is an exact hit. MAPLE. below
  // also fails to parse, but there the failed lookup replaces -3 with 14.
  EXPECT_EQ(geoStatus(q.s), 0);
  q.street("MAPLE.");
  EXPECT_EQ(geoStatus(q.s), 14);
  q.street("ELM");
  EXPECT_EQ(geoStatus(q.s), 0);
  geoSetOptions(q.s, 0xC000 | kGeoPartialNames);
  // With partial names the nearest entry is accepted and status 0 is returned, although the text
  // is not a complete name.
  q.street("EL");
  EXPECT_EQ(geoStatus(q.s), 0);
  q.street("ZEBRA");  // beyond every name: still the nearest one
  EXPECT_EQ(geoStatus(q.s), 0);
}

// Reading stops at the first character that is not a digit, so 123A is accepted as 123, while a
// text that starts with a letter is refused. Nine digits are the limit; the tenth digit of the
// longer text gives 5. Empty text is valid and means no number.
TEST(GeoSetNumber, DigitsLettersAndOverflow) {
  TempDir d;
  Session q(write(d, town()));
  geoSetNumber(q.s, "123A");
  EXPECT_EQ(geoStatus(q.s), 0);
  geoSetNumber(q.s, "A12");
  EXPECT_EQ(geoStatus(q.s), 5);
  geoSetNumber(q.s, "123456789");
  EXPECT_EQ(geoStatus(q.s), 0);
  geoSetNumber(q.s, "9999999999");
  EXPECT_EQ(geoStatus(q.s), 5);
  geoSetNumber(q.s, "");
  EXPECT_EQ(geoStatus(q.s), 0);
}

TEST(GeoStatus, TextsAndBadHandles) {
  EXPECT_EQ(geoStatus(nullptr), 23);
  GeoHandle fake{};
  // A zeroed handle has neither magic word, so it counts as a bad handle just like null.
  EXPECT_EQ(geoStatus(&fake), 23);
  char buf[64];
  EXPECT_STREQ(geoErrorText(0, buf, sizeof buf), "geocode error: 0");
  EXPECT_STREQ(geoErrorText(-16, buf, sizeof buf), "geocode error: -16");
  EXPECT_STREQ(geoErrorText(43, buf, sizeof buf), "wrong type of geoTable");
  EXPECT_STREQ(geoErrorText(2000, buf, sizeof buf), "geocode error: 2000");
  // Ten bytes leave room for nine characters and the terminator.
  EXPECT_STREQ(geoErrorText(14, buf, 10), "exact mat");
  EXPECT_STREQ(geoVersion(), "1.4.1");
  GeoHandle* g = geoInit();
  // The object lives on the stack, so geoFree must hand it back without releasing anything.
  EXPECT_EQ(geoFree(&fake), &fake);
  geoOpenIndex(g, "/nonexistent/TOWN.IDX");
  EXPECT_EQ(geoStatus(g), 21);
  EXPECT_EQ(geoFree(g), nullptr);
}

// The cities are written from C4 down to C0, so the order as found is the reverse of the sorted
// one and a sort that did nothing would fail.
TEST(GeoSort, KeysAndWrongIndexType) {
  TempDir d;
  GeoIndexWriter w;
  for (int i = 0; i < 5; ++i) {
    // The records have no number passes, so the candidates come from the street search.
    GeoWriterRecord r;
    r.x = {i * 1000, i * 1000 + 100};
    r.y = {0, 0};
    r.segments = {seg("", "", "C" + std::to_string(4 - i))};
    w.add_record("PINE", r);
  }
  Session q(write(d, w));
  q.street("PINE");
  ASSERT_EQ(geoSearch(q.s), 1);
  ASSERT_EQ(geoMatchCount(q.s), 5);
  geoSort(q.s, 4);
  char a[16], b[16];
  for (int i = 1; i < 5; ++i)
    EXPECT_LT(std::strcmp(geoMatchCity(q.s, i - 1, a, sizeof a), geoMatchCity(q.s, i, b, sizeof b)), 0);
  // Each city here has two characters, C0 to C4.
  EXPECT_EQ(geoCityWidth(q.s), 2);
  // Only candidates 0 to 4 exist; asking for 7 is reported in the status.
  geoMatchCity(q.s, 7, a, sizeof a);
  EXPECT_EQ(geoStatus(q.s), 25);
}

// Opening succeeds, which Session itself checks. The street setter then refuses the index type
// with 37, and geoSearch starts no search at all, which it reports as 28.
TEST(GeoOpenIndex, OtherIndexTypesAreOpenedButNotSearched) {
  TempDir d;
  GeoIndexWriter w(10, 2);
  GeoWriterRecord r;
  r.x = {0, 1};
  r.y = {0, 0};
  r.segments = {seg("", "")};
  w.add_record("PINE", r);
  Session q(write(d, w));
  q.street("PINE");
  EXPECT_EQ(geoStatus(q.s), 37);
  EXPECT_EQ(geoSearch(q.s), 0);
  EXPECT_EQ(geoStatus(q.s), 28);
  geoSort(q.s, 1);
  EXPECT_EQ(geoStatus(q.s), 37);
}

// Hostile files: each is a good index with a few bytes changed.
void set16(std::vector<char>& b, std::size_t at, int v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// The status is read before geoFree, because the handle is gone afterwards.
int open_status(const std::string& path) {
  GeoHandle* g = geoInit();
  geoOpenIndex(g, path.c_str());
  int st = geoStatus(g);
  geoFree(g);
  return st;
}

// Each case changes one thing in a fresh copy of a good file, and the good file itself is opened
// afterwards to show that the refusals come from the changes. Header contents that are not
// accepted give 22; a file too short to read gives 19.
TEST(GeoOpenIndex, RefusesBadHeaders) {
  TempDir d;
  std::string good = write(d, town());
  std::vector<char> base = read_all(good);
  struct Case {
    const char* what;
    void (*change)(std::vector<char>&);
    int status;
  } cases[] = {
      {"version 2", [](std::vector<char>& b) { set16(b, 0, 2); }, 22},
      {"no (C)", [](std::vector<char>& b) { b[22] = 'X'; }, 22},
      {"no KART", [](std::vector<char>& b) { b[30] = 'X'; }, 22},
      {"no header blocks", [](std::vector<char>& b) { set16(b, 4, 0); }, 22},
      {"header beyond the file", [](std::vector<char>& b) { set16(b, 4, 5000); }, 22},
      {"short file", [](std::vector<char>& b) { b.resize(100); }, 19},
  };
  for (const Case& c : cases) {
    std::vector<char> b = base;
    c.change(b);
    std::string p = d.file("BAD.IDX");
    write_all(p, b);
    EXPECT_EQ(open_status(p), c.status) << c.what;
  }
  EXPECT_EQ(open_status(good), 0);
  // A handle whose open failed opens the next index.
  GeoHandle* g = geoInit();
  geoOpenIndex(g, d.file("MISSING.IDX").c_str());
  EXPECT_EQ(geoStatus(g), 21);
  geoOpenIndex(g, good.c_str());
  EXPECT_EQ(geoStatus(g), 0);
  geoFree(g);
}

// Offset of the street-name subtable's descriptor, from the directory.
std::size_t street_descriptor(const std::vector<char>& b) {
  auto u32 = [&](std::size_t at) {
    // Going through unsigned char stops bytes of 0x80 and above from being sign-extended into a
    // wrong offset.
    return static_cast<std::size_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
  };
  for (std::size_t k = 0; k < 6; ++k)
    if (u32(64 + 8 * k + 4) == 0) return u32(64 + 8 * k);
  return 0;
}

// Shows when damage is noticed. A wrong entry size already fails the open, whereas the other
// changes pass it and appear at the first street lookup: 2003 for the table or directory, 19 for
// the name block.
TEST(GeoOpenIndex, HostileSubtablesAndNameBlocks) {
  TempDir d;
  std::string good = write(d, town());
  std::vector<char> base = read_all(good);
  std::size_t desc = street_descriptor(base);
  ASSERT_NE(desc, 0u);
  const std::size_t name_block = 2048;  // right after the one header block
  struct Case {
    const char* what;
    // These changes capture the descriptor offset, which a plain function pointer cannot do.
    std::function<void(std::vector<char>&)> change;
    // The expected street status is not used in the case whose open fails.
    int open, street;
  } cases[] = {
      {"entry size 8", [&](std::vector<char>& b) { set16(b, desc + 24, 8); }, 22, 0},
      {"directory offset 0", [&](std::vector<char>& b) { set16(b, 64, 0); set16(b, 66, 0); }, 0, 2003},
      {"directory beyond the area", [&](std::vector<char>& b) { set16(b, 64, 4000); }, 0, 2003},
      {"directory count huge", [&](std::vector<char>& b) { set16(b, 6, 2040); }, 0, 2003},
      {"record count huge", [&](std::vector<char>& b) { set16(b, desc + 2, 60000); }, 0, 2003},
      {"offset table beyond", [&](std::vector<char>& b) { set16(b, desc + 26, 30000); }, 0, 2003},
      {"name count huge", [&](std::vector<char>& b) { set16(b, name_block, 5000); }, 0, 19},
      {"names unterminated", [&](std::vector<char>& b) { std::fill(b.begin() + name_block + 12, b.begin() + name_block + 4096, 'A'); }, 0, 19},
      {"last name offset wrong", [&](std::vector<char>& b) { set16(b, name_block + 2, 4000); }, 0, 19},
  };
  for (const Case& c : cases) {
    std::vector<char> b = base;
    c.change(b);
    std::string p = d.file("BAD.IDX");
    write_all(p, b);
    GeoHandle* g = geoInit();
    geoOpenIndex(g, p.c_str());
    EXPECT_EQ(geoStatus(g), c.open) << c.what;
    if (geoStatus(g) == 0) {
      GeoHandle* s = geoNewSearch(g, 150);
      // With prefix and suffix ignored, set_street does not look them up, so the status comes from
      // the street-name table and cannot be 12 or 13.
      geoSetOptions(s, 0xC000 | kGeoPrefixIgnore | kGeoSuffixIgnore);
      // An array and not a literal pointer, since the setter takes writable text.
      char t[] = "MAIN";
      geoSetStreet(s, t);
      EXPECT_EQ(geoStatus(s), c.street) << c.what;
      geoFreeSearch(s);
    }
    geoFree(g);
  }
}

}  // namespace

namespace {

// The two names collate as equal, so finding the right one depends on comparing the texts
// themselves. The records start at x 0 and x 100, which tells them apart.
TEST(GeoSetStreet, EqualNamesFindTheirOwnText) {
  TempDir d;
  GeoIndexWriter w;
  GeoWriterRecord a, b;
  a.x = {0, 10};
  a.y = {0, 0};
  a.segments = {seg("", "")};
  b.x = {100, 110};
  b.y = {0, 0};
  b.segments = {seg("", "")};
  w.add_record("MOL\xCC", a);  // collate equal, different texts
  w.add_record("MOL\xCD", b);
  Session q(write(d, w));
  // In ISO 8859-1, 0xED is the lower case of 0xCD, so the third name must reach the second record.
  for (const char* name : {"MOL\xCD", "MOL\xCC", "mol\xED"}) {
    q.street(name);
    ASSERT_EQ(geoSearch(q.s), 1) << name;
    std::int32_t y, x;
    geoMatchPosition(q.s, 0, &y, &x);
    EXPECT_EQ(x, std::strcmp(name, "MOL\xCC") == 0 ? 0 : 100) << name;
  }
}

}  // namespace

namespace {

// No number is set, so the street search runs; with distance ranking it still yields an address
// candidate, numbered by the place nearest to the reference point.
TEST(GeoSearch, StreetSearchNearestNumberToTheReference) {
  TempDir d;
  Session q(write(d, town()), 0xC000 | kGeoInterpolate | kGeoDistanceRank);
  geoSetReference(q.s, 300, 100);  // beside the first segment, on its first side
  q.street("N MAIN ST");
  ASSERT_EQ(geoSearch(q.s), 1);
  ASSERT_GE(geoMatchCount(q.s), 1);
  geoSort(q.s, 7);
  EXPECT_EQ(geoMatchType(q.s, 0), 1);
  EXPECT_EQ(geoMatchSide(q.s, 0), 2);
  char buf[32];
  // 60% along 1200-1248, moved down to the even numbers of that side.
  EXPECT_STREQ(geoMatchNumber(q.s, 0, buf, sizeof buf), "1228");
  // Far from every segment: the widening passes end without a candidate.
  geoSetReference(q.s, 100000000, 100000000);
  EXPECT_EQ(geoSearch(q.s), 0);
  EXPECT_EQ(geoStatus(q.s), 14);
}

// Checks the distance helpers directly, without an index. The position along a segment is a
// fraction scaled to 2^30, so 1 << 30 is its end and 1 << 29 its middle, which interpolates 100 to
// 200 as 150.
TEST(GeoDistances, GreatCircleAndSegments) {
  EXPECT_EQ(geoGreatCircle(5, 5, 5, 5), 0u);
  EXPECT_EQ(geoGreatCircle(0, 0, 0, 1000), 1000u);
  std::int32_t pos;
  std::uint16_t side;
  // Beyond the end of a segment: measured to that end.
  EXPECT_EQ(geoSegmentDistance(2000, 0, 0, 0, 1000, 0, &pos, &side), 1000u);
  EXPECT_EQ(pos, 1 << 30);
  EXPECT_EQ(geoSegmentDistance(500, 30, 0, 0, 1000, 0, &pos, &side), 30u);
  EXPECT_EQ(side, kGeoSideFirst);
  EXPECT_EQ(geoInterpolate(100, 200, 1 << 29), 150);
  // Nearly equal points: the arccosine's argument stays within its domain.
  EXPECT_LE(geoGreatCircle(0, 1, 0, 2), 2u);
}

}  // namespace

namespace {

// Both blocks leave out the cascade, so a miss is reported by the search under test instead of
// being followed by a street search.
TEST(GeoSearch, GeometricIntersectionAndTolerance) {
  TempDir d;
  std::string path = write(d, town());
  {
    // With a maximum distance of 0 only exactly shared points are intersections.
    Session q(path, 0x4000 | kGeoGeometric);
    q.street("N MAIN ST");
    q.cross("ELM ST");
    // No maximum distance has been set, so it still has its initial value of 0.
    ASSERT_EQ(geoSearch(q.s), 1);
    ASSERT_EQ(geoMatchCount(q.s), 1);
    std::int32_t y, x;
    geoMatchPosition(q.s, 0, &y, &x);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 0);
  }
  {
    // A number beyond every range is matched to the nearest number within the tolerance.
    Session q(path, 0x4000 | kGeoTolerance);
    geoSetTolerance(q.s, 10);
    // The highest numbers of MAIN are 1298 and 1299. Number 1305 is 6 away from the nearer one,
    // within the tolerance of 10.
    geoSetNumber(q.s, "1305");
    q.street("N MAIN ST");
    ASSERT_EQ(geoSearch(q.s), 1);
    // Both sides' last ranges start and end at the same points: one range 1250-1299.
    ASSERT_EQ(geoMatchCount(q.s), 1);
    char buf[16];
    EXPECT_STREQ(geoMatchNumber(q.s, 0, buf, sizeof buf), "1299");
    EXPECT_EQ(geoMatchSide(q.s, 0), 0);
    // Without the tolerance the number is not found.
    geoSetOptions(q.s, 0x4000);
    // New options clear the exact switch, so the street is set again. The number 1305 is still in
    // place.
    q.street("N MAIN ST");
    EXPECT_EQ(geoSearch(q.s), 0);
    EXPECT_EQ(geoStatus(q.s), 26);
  }
}

}  // namespace

namespace {

// The walk over the keys must stop at the end of the header area instead of reading on for a
// terminator. The open still succeeds; the error appears only when the lookup walks the records.
TEST(GeoOpenIndex, WalkedKeysStayInsideTheHeaderArea) {
  TempDir d;
  std::vector<char> b = read_all(write(d, town()));
  std::size_t desc = street_descriptor(b);
  // Records without an offset table are walked key by key; here no key ends before the area does.
  set16(b, desc + 10, 0x8000 | 0x1000);
  // The fill reaches offset 2048, where the single header block ends, so no zero byte remains to
  // end a key.
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(desc + 26), b.begin() + 2048, 'A');
  std::string p = d.file("BAD.IDX");
  write_all(p, b);
  GeoHandle* g = geoInit();
  geoOpenIndex(g, p.c_str());
  ASSERT_EQ(geoStatus(g), 0);
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000 | kGeoPrefixIgnore | kGeoSuffixIgnore);
  char t[] = "MAIN";
  geoSetStreet(s, t);
  EXPECT_EQ(geoStatus(s), 2003);
  geoFreeSearch(s);
  geoFree(g);
}

// The range is 1 to 100, which makes 99 steps, and number 51 lies 50 steps along. The x distance
// of 2000000000 times 50 is far beyond 32 bits, so the product needs a wider type even though the
// result, 10101010, fits.
TEST(GeoMatchPosition, WideSegmentsInterpolateWithoutOverflow) {
  TempDir d;
  GeoIndexWriter w;
  GeoWriterRecord r;
  r.x = {-1000000000, 1000000000};
  r.y = {0, 2000000};
  r.segments = {seg("", "")};
  r.passes = {pass(0xC000, 6, {1, 101})};
  w.add_record("LONG", r);
  Session q(write(d, w), 0x4000 | kGeoInterpolate);
  geoSetNumber(q.s, "51");
  q.street("LONG");
  ASSERT_EQ(geoSearch(q.s), 1);
  std::int32_t y, x;
  geoMatchPosition(q.s, 0, &y, &x);
  // 50 of the range's 99: just past the middle.
  EXPECT_EQ(x, static_cast<std::int32_t>(-1000000000 + 2000000000LL * 50 / 99));
  EXPECT_EQ(y, static_cast<std::int32_t>(2000000LL * 50 / 99));
}

}  // namespace

namespace {

// The street names of a written index moved into numbered fixed-size records at the end of the
// header area: each record the name block's number, a running number and the block's first name.
void number_the_names(std::vector<char>& b) {
  std::size_t desc = street_descriptor(b);
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8)); };
  unsigned count = u16(desc + 2);
  std::size_t table = desc + 26, body = table + 2 * count;
  // The names are copied out before anything is written, so the new table cannot damage records
  // that are still to be read.
  std::vector<std::pair<unsigned, std::string>> recs;
  unsigned from = 0;
  for (unsigned k = 0; k < count; ++k) {
    // The table holds the end of each record relative to the body, so a record starts where the
    // previous one ended. Its first two bytes are the block number and the rest is the name.
    unsigned to = u16(table + 2 * k);
    recs.emplace_back(u16(body + from), std::string(b.data() + body + from + 2, to - from - 2));
    from = to;
  }
  const unsigned key = 2 + 20;  // running number and name
  // Each record takes 2 + 22 = 24 bytes and the descriptor 26, so the start is counted back from
  // 2048 to make the last record end exactly there.
  std::size_t at = 2048 - 26 - count * (2 + key);
  std::uint16_t w[13] = {0, static_cast<std::uint16_t>(count), 0, 2, key, kGeoFlagNumeric | kGeoFlagShorter, 0, 2,
                         0, 0, 0, 0, 4};
  for (int i = 0; i < 13; ++i) set16(b, at + 2 * static_cast<std::size_t>(i), w[i]);
  std::size_t rec = at + 26;
  for (unsigned k = 0; k < count; ++k, rec += 2 + key) {
    // Clearing the record first pads short names with zeros.
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(rec), b.begin() + static_cast<std::ptrdiff_t>(rec + 2 + key), 0);
    set16(b, rec, static_cast<int>(recs[k].first));
    set16(b, rec + 2, static_cast<int>(k + 1));
    std::memcpy(b.data() + rec + 4, recs[k].second.data(), recs[k].second.size());
  }
  for (std::size_t k = 0; k < 6; ++k)
    if (u16(64 + 8 * k + 4) == 0) set16(b, 64 + 8 * k, static_cast<int>(at));
}

// Checks that the lookup can pick the right block from fixed-size records. The letter cycles
// through A to Z while the number grows, so sorted order differs from the order of insertion: the
// last name, B1599, sorts close to the start.
TEST(GeoSetStreet, NumberedNameRecordsAreWalked) {
  TempDir d;
  GeoIndexWriter w;
  // Enough names for several name blocks.
  for (int i = 0; i < 600; ++i) {
    GeoWriterRecord r;
    r.x = {i * 100, i * 100 + 10};
    r.y = {0, 0};
    r.segments = {seg("", "")};
    w.add_record("STREET NUMBER " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(1000 + i), r);
  }
  std::vector<char> b = read_all(write(d, w));
  // With a single name block there would be nothing to choose between, and the walk would not be
  // tested.
  ASSERT_GT(static_cast<unsigned char>(b[street_descriptor(b) + 2]), 1);
  number_the_names(b);
  std::string p = d.file("NUM.IDX");
  write_all(p, b);
  Session q(p);
  for (int i : {0, 1, 299, 599}) {
    std::string name = "STREET NUMBER " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(1000 + i);
    q.street(name.c_str());
    EXPECT_EQ(geoStatus(q.s), 0) << name;
    ASSERT_EQ(geoSearch(q.s), 1) << name;
    std::int32_t y, x;
    geoMatchPosition(q.s, 0, &y, &x);
    // Records start 100 units apart, so x identifies the record that was found.
    EXPECT_EQ(x, i * 100) << name;
  }
  // This name sorts before the first one, A1000, so it also tests a lookup below the whole table.
  q.street("STREET NUMBER A0999");
  EXPECT_EQ(geoStatus(q.s), 14);
}

}  // namespace

namespace {

// The second ELM record carries the same codes as the first but lies elsewhere, which makes it a
// duplicate by name only.
TEST(GeoSearch, AStreetAgainstItselfAndDuplicateStreetCandidates) {
  TempDir d;
  GeoIndexWriter w = town();
  GeoWriterRecord more;
  more.x = {2000, 2100};
  more.y = {0, 0};
  more.segments = {seg("", "ST")};
  w.add_record("ELM", more);
  std::string path = write(d, w);
  {
    Session q(path, 0x4000);
    q.street("ELM ST");
    q.cross("ELM ST");
    EXPECT_EQ(geoSearch(q.s), 0);
    // A street shares its points with itself, yet these do not count as intersections.
    EXPECT_EQ(geoStatus(q.s), 27);
  }
  {
    // The same codes in two records: one candidate each, or one in all with 0x20000.
    Session q(path, 0x4000);
    q.street("ELM ST");
    ASSERT_EQ(geoSearch(q.s), 1);
    // The two segments of the first record already merge into one candidate, so 2 means one for
    // each record.
    EXPECT_EQ(geoMatchCount(q.s), 2);
    geoSetOptions(q.s, 0x4000 | kGeoAllDuplicates);
    q.street("ELM ST");
    ASSERT_EQ(geoSearch(q.s), 1);
    EXPECT_EQ(geoMatchCount(q.s), 1);
  }
}

}  // namespace
