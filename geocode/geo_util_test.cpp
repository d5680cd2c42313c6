/*
 * Checks the collation, the position search, the heap sort and the escaping against results worked
 * out by hand or taken from std::sort. The search and sort tests hand in their own small
 * callbacks, which show the contract that such callbacks have to keep: a sign for a comparison, a
 * copy from j to i for a move. The tests share no data and can run in any order.
 */
#include "geocode/geo_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(GeoCollate, OrdersAsTheIndexesDo) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"O'BRIEN", "OBRIEN", 0},     {"Main", "MAIN", 0},        {"9TH", "10TH", -1},
      {"100", "99", 1},             {"M\xDCLLER", "MUELLER", 0}, {"MULLER", "M\xDCLLER", 1},
      {"MUELLER", "M\xDCLLER", 0},  {"M\xDCLLER", "MULLER", -1}, {"MUALLER", "M\xDCLLER", -1},
      {"MU", "M\xDC", -1},          {"CAF\xC9", "CAFE", 0},      {"ABC", "ABCD", -1},
      {"", "", 0},                  {"...", "", 0},              {"12A", "1B", 1},
      {"1 23", "123", -1},          {"123", "1 23", 1},          {"A", "B", -1},
      {"\xE0", "B", 0},             {"\xC4", "AE", 0},          {"21ST", "3RD", 1},
  };
  // Running each pair both ways checks that swapping the texts turns the sign, which a sort order
  // depends on.
  for (const Case& c : cases) {
    EXPECT_EQ(sign(geoCollate(c.a, c.b)), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(geoCollate(c.b, c.a)), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(GeoCollate, BoundedFormsDifferOnlyInEqualLengthNumbers) {
  // The runs 123 and 456 have equal length, so their digits decide only in the ordered form.
  EXPECT_EQ(geoCollateLoose("123", "456", 3), 0);
  EXPECT_EQ(geoCollateOrdered("123", "456", 3), -1);
  EXPECT_EQ(geoCollateLoose("12", "456", 3), -1);
  // A name that begins with the key is equal within the key's length.
  EXPECT_EQ(geoCollateOrdered("MAINE", "MAIN", 4), 0);
  // At length 5 the E counts, and MAIN ends at its terminator before the bound, so it is the
  // lower.
  EXPECT_EQ(geoCollateOrdered("MAINE", "MAIN", 5), 1);
  EXPECT_EQ(geoCollateOrdered("MAIN", "MAINE", 5), -1);
  EXPECT_EQ(geoCollateOrdered("MAPLE", "MAIN", 4), 1);
}

TEST(GeoCollate, IgnoredCharactersAreSkippedAndStripped) {
  EXPECT_EQ(geoSkipIgnored("'. X"), 3u);
  EXPECT_EQ(geoSkipIgnored("X"), 0u);
  char out[16];
  geoStripIgnored(out, "O'BRIEN ST.");
  EXPECT_STREQ(out, "OBRIENST");
  char fixed[8];
  // The x filling shows that all six zeros were written by the call.
  std::memset(fixed, 'x', sizeof fixed);
  geoStripIgnoredBounded(fixed, "A B", 8);
  EXPECT_EQ(std::string(fixed, 8), std::string("AB\0\0\0\0\0\0", 8));
}

int cmp_int(const void* key, const void* table, std::int32_t pos) {
  int k = *static_cast<const int*>(key);
  int e = static_cast<const int*>(table)[pos];
  return (k > e) - (k < e);
}

TEST(GeoSearchIndex, FoundAndInsertionPositions) {
  const int t[] = {10, 20, 30};
  int k = 20;
  EXPECT_EQ(geoSearchIndex(cmp_int, &k, t, 0, 2), 2);
  k = 25;
  EXPECT_EQ(geoSearchIndex(cmp_int, &k, t, 0, 2), 3);  // insertion 2
  k = 5;
  // Insertion position 0 gives 2 × 0 - 1.
  EXPECT_EQ(geoSearchIndex(cmp_int, &k, t, 0, 2), -1);
  EXPECT_EQ(geoSearchIndex(cmp_int, &k, t, 0, -1), -1);  // empty range
}

TEST(GeoSearchIndex, HugeRangesDoNotOverflow) {
  // The compare never looks at the table; it says the key is above every probe.
  auto above = [](const void*, const void*, std::int32_t) { return 1; };
  // lo ends one above high, at 0x7FFFFFFF; twice that minus 1 needs more than 31 bits, so signed
  // 32-bit arithmetic would overflow.
  EXPECT_EQ(geoSearchIndex(above, nullptr, nullptr, 0x7FFFFFF0, 0x7FFFFFFE), 2 * std::int64_t{0x7FFFFFFF} - 1);
}

struct SortTable {
  std::vector<int> v;  // the last element is the spare
};
int sort_cmp(void* t, std::int32_t i, std::int32_t j) {
  auto& v = static_cast<SortTable*>(t)->v;
  return (v[static_cast<std::size_t>(i)] > v[static_cast<std::size_t>(j)]) -
         (v[static_cast<std::size_t>(i)] < v[static_cast<std::size_t>(j)]);
}
void sort_move(void* t, std::int32_t i, std::int32_t j) {
  auto& v = static_cast<SortTable*>(t)->v;
  v[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(j)];
}

TEST(GeoHeapSort, SortsThroughTheCallersOperations) {
  for (int n : {0, 1, 2, 3, 7, 64, 101}) {
    SortTable t;
    // The values lie in 0 to 22, so the sizes 64 and 101 bring in duplicates.
    for (int i = 0; i < n; ++i) t.v.push_back((i * 37 + 11) % 23);
    std::vector<int> want = t.v;
    std::sort(want.begin(), want.end());
    // The spare sits at index n; -99 is no value of the list, so if it stayed in the sorted part
    // the comparison would fail.
    t.v.push_back(-99);
    geoHeapSort(sort_cmp, sort_move, &t, n, n);
    t.v.pop_back();
    EXPECT_EQ(t.v, want) << n;
  }
}

TEST(GeoEscape, RoundTripsAndBounds) {
  char out[32];
  geoEscapeForScanner("CAF\xC9", out, sizeof out);
  EXPECT_STREQ(out, "CAF\\311");
  char back[32];
  geoUnescape(out, back, sizeof back);
  EXPECT_STREQ(back, "CAF\xC9");
  geoEscapeForScanner("A\\B", out, sizeof out);
  EXPECT_STREQ(out, "A\\134B");
  // An escape is written only whole.
  std::memset(out, 'x', sizeof out);
  // AB takes two bytes and the escape four, together more than 5, so the zero follows AB.
  geoEscapeForScanner("AB\xC9", out, 5);
  EXPECT_STREQ(out, "AB");
  // Short or out-of-range escapes are copied as they stand.
  geoUnescape("\\12", back, sizeof back);
  EXPECT_STREQ(back, "\\12");
  // The first digit 4 would make a value above 255.
  geoUnescape("\\477X", back, sizeof back);
  EXPECT_STREQ(back, "\\477X");
  geoUnescape("\\", back, sizeof back);
  EXPECT_STREQ(back, "\\");
}

TEST(GeoAlloc, AllocatesAndReleases) {
  void* p = geoAlloc(16);
  ASSERT_NE(p, nullptr);
  geoRelease(p);
  geoRelease(nullptr);
}

}  // namespace
