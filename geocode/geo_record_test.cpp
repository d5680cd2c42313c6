#include "geocode/geo_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geocode/geo_api.h"
#include "geocode/geo_test_files.h"
#include "geocode/geo_writer.h"

namespace {

using geo_test::TempDir;
using geo_test::read_all;
using geo_test::write_all;

using Bytes = std::vector<std::uint8_t>;

int no_codes(const void*, int, const std::string&) { return 0; }

// A record of n points along x with the given address stream bytes.
Bytes with_stream(int n, const Bytes& stream) {
  GeoWriterRecord r;
  for (int i = 0; i < n; ++i) {
    r.x.push_back(i * 100);
    r.y.push_back(0);
  }
  r.segments.resize(1);
  Bytes b = geoEncodeRecord(r, no_codes, nullptr);
  std::size_t at = b.size();
  b.insert(b.end(), stream.begin(), stream.end());
  // Field 2 (address offset) sits after the two 2-byte masks and two fields of 2 bytes.
  b[4 + 2 * kGeoFieldAddress] = static_cast<std::uint8_t>(at);
  b[4 + 2 * kGeoFieldAddress + 1] = static_cast<std::uint8_t>(at >> 8);
  return b;
}

GeoSegmentRecord decode(const Bytes& b) {
  GeoSegmentRecord r;
  EXPECT_TRUE(geoDecodeRecordHeader(b.data(), b.size(), &r));
  return r;
}

TEST(GeoRecord, AddressStreamRanges) {
  // No stream: no ranges.
  Bytes none = with_stream(3, {});
  none[4 + 2 * kGeoFieldAddress] = 0;
  GeoRangeList l;
  geoRangesHolding(decode(none), 10, 0, &l);
  EXPECT_EQ(l.count, 0);
  // A pass that only sets up the walk does not count: the second pass is the one.
  Bytes walk = with_stream(3, {0xD7, 0xD0, 0xC1, 10, 10, 10, 0xD0});
  geoRangesTouching(decode(walk), 0, 2, &l);
  ASSERT_EQ(l.count, 2);
  EXPECT_EQ(l.range[0].start, 2);
  EXPECT_EQ(l.range[0].end, 1);
  // Even numbers on the first side only: the high number below an even next one is next - 2.
  EXPECT_EQ(l.range[0].low, 10);
  EXPECT_EQ(l.range[0].high, 18);
  // With tolerance 0 a range of the wrong parity is not reported.
  geoRangesHolding(decode(walk), 13, 0, &l);
  EXPECT_EQ(l.count, 0);
  geoRangesHolding(decode(walk), 12, 0, &l);
  EXPECT_EQ(l.count, 1);
  geoRangesHolding(decode(walk), 13, 1, &l);
  EXPECT_EQ(l.count, 1);
  // Both parities on the first side: next - 1.
  Bytes both = with_stream(2, {0xC3, 10, 10, 0xD0});
  geoRangesTouching(decode(both), 0, 1, &l);
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(l.range[0].high, 19);
  // A skipped point is spanned by the next range; a repeat steps on with the last value.
  Bytes skip = with_stream(4, {10, 0xD1, 20, 0xE0, 0xD0});
  geoRangesTouching(decode(skip), 0, 3, &l);
  ASSERT_EQ(l.count, 2);
  EXPECT_EQ(l.range[0].start, 0);
  EXPECT_EQ(l.range[0].end, 2);
  EXPECT_EQ(l.range[1].low, 30);
}

TEST(GeoRecord, MergesTouchingRanges) {
  GeoRangeList l;
  l.count = 3;
  l.range[0] = GeoRange{0, 1, kGeoSideFirst, 1, 100, 148};
  l.range[1] = GeoRange{1, 2, kGeoSideFirst, 1, 150, 198};
  l.range[2] = GeoRange{5, 6, kGeoSideSecond, 8, 301, 349};
  geoMergeRanges(&l);
  ASSERT_EQ(l.count, 2);
  EXPECT_EQ(l.range[0].start, 0);
  EXPECT_EQ(l.range[0].end, 2);
  EXPECT_EQ(l.range[0].low, 100);
  EXPECT_EQ(l.range[0].high, 198);
  EXPECT_EQ(l.range[0].sides, kGeoSideFirst);
  l.count = 2;
  l.range[0] = GeoRange{0, 1, kGeoSideFirst, 1, 100, 148};
  l.range[1] = GeoRange{1, 0, kGeoSideSecond, 8, 101, 149};
  geoMergeRanges(&l);
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(l.range[0].sides, kGeoSideBoth);
  EXPECT_EQ(l.range[0].high, 149);
}

TEST(GeoRecord, CoordinateAndCodeStreams) {
  GeoWriterRecord r;
  r.x = {1000, 1100, 5000000, -2000000000};
  r.y = {7, 7, 7, 7};
  r.segments.resize(1);
  Bytes b = geoEncodeRecord(r, no_codes, nullptr);
  GeoSegmentRecord rec = decode(b);
  std::int32_t out[4];
  ASSERT_EQ(geoRecordPoints(rec, 0, 4, 0, out), 4);
  EXPECT_EQ(out[3], -2000000000);
  ASSERT_EQ(geoRecordPoints(rec, 2, 10, 1, out), 2);
  EXPECT_EQ(out[0], 7);
  // An axis of code 1 gives point 0 only.
  GeoWriterRecord single;
  single.x = {5};
  single.y = {6};
  single.segments.resize(1);
  Bytes s = geoEncodeRecord(single, no_codes, nullptr);
  GeoSegmentRecord srec = decode(s);
  srec.field[kGeoFieldPoints] = 3;
  EXPECT_EQ(geoRecordPoints(srec, 0, 3, 0, out), 1);
  EXPECT_EQ(geoRecordPoints(srec, 1, 1, 0, out), 0);
  // Code runs: segments 0-9 city 3/4, then 5/5.
  Bytes runs = {0x60 | 0x01, 3, 4};  // hand-made below
  GeoSegmentRecord c = rec;
  Bytes with = b;
  std::size_t at = with.size();
  with.insert(with.end(), {static_cast<std::uint8_t>(0x60 | 0x80 | 1), 1, 3, 4, 0x00 | 0, 5});
  c = decode(with);
  c.field[kGeoFieldFlags] = static_cast<std::uint16_t>(c.field[kGeoFieldFlags] | (1 << 4));
  c.field[kGeoFieldCity] = static_cast<std::uint16_t>(at);
  std::int32_t a = -1, z = -1;
  ASSERT_TRUE(geoRecordCodes(c, 9, kGeoFieldCity, &a, &z));  // run length 1 + (1 << 3) + 1 = 10
  EXPECT_EQ(a, 3);
  EXPECT_EQ(z, 4);
  ASSERT_TRUE(geoRecordCodes(c, 10, kGeoFieldCity, &a, &z));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(z, 5);
  EXPECT_FALSE(geoRecordCodes(c, 11, kGeoFieldCity, &a, &z));
  (void)runs;
}

TEST(GeoRecord, HostileHeadersAndStreams) {
  // A mask of more than five groups.
  Bytes masks = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  GeoSegmentRecord r;
  EXPECT_FALSE(geoDecodeRecordHeader(masks.data(), masks.size(), &r));
  // A header cut short.
  Bytes shortb = {0xFF, 0x0F, 0xFF, 0x0F, 3};
  EXPECT_FALSE(geoDecodeRecordHeader(shortb.data(), shortb.size(), &r));
  // Stream offsets outside the record.
  GeoWriterRecord w;
  w.x = {1, 2};
  w.y = {3, 4};
  w.segments.resize(1);
  Bytes b = geoEncodeRecord(w, no_codes, nullptr);
  GeoSegmentRecord rec = decode(b);
  rec.field[kGeoFieldX] = 60000;
  std::int32_t out[kGeoArrayCapacity];
  EXPECT_EQ(geoRecordPoints(rec, 0, 2, 0, out), -1);
  rec = decode(b);
  rec.length = rec.field[kGeoFieldY] + 5;  // the y stream cut after its first point
  EXPECT_EQ(geoRecordPoints(rec, 0, 2, 1, out), -1);
  // Counts above 100 are held to the arrays.
  GeoWriterRecord big;
  for (int i = 0; i < 300; ++i) {
    big.x.push_back(i);
    big.y.push_back(i);
  }
  big.segments.resize(1);
  Bytes bb = geoEncodeRecord(big, no_codes, nullptr);
  EXPECT_EQ(geoRecordPoints(decode(bb), 0, 300, 0, out), kGeoArrayCapacity);
  // A number of more than five groups in the address stream.
  Bytes huge = with_stream(2, {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xD0});
  GeoRangeList l;
  geoRangesTouching(decode(huge), 0, 1, &l);
  EXPECT_TRUE(l.bad);
  EXPECT_EQ(l.count, 0);
  // More than 100 ranges: counted, 100 kept.
  Bytes many{};
  for (int i = 0; i < 150; ++i) many.push_back(2);
  many.push_back(0xD0);
  geoRangesTouching(decode(with_stream(151, many)), 0, 150, &l);
  EXPECT_EQ(l.count, 149);
  EXPECT_EQ(l.stored(), kGeoArrayCapacity);
}



// An index of one street whose records run over several batches and blocks.
std::string long_street(const TempDir& d, int records, int points) {
  GeoIndexWriter w;
  for (int k = 0; k < records; ++k) {
    GeoWriterRecord r;
    for (int i = 0; i < points; ++i) {
      r.x.push_back(k * 100000 + i * 10);
      r.y.push_back(i);
    }
    r.segments.resize(1);
    r.passes = {GeoWriterPass{0xC000, 6, false, {static_cast<std::int32_t>(k * 1000 + 1), static_cast<std::int32_t>(k * 1000 + 999)}}};
    w.add_record("LONG", r);
  }
  std::string path = (d.path / "LONG.IDX").string(), error;
  EXPECT_TRUE(w.write(path, &error)) << error;
  return path;
}

struct Search {
  GeoHandle* g;
  GeoHandle* s;
  explicit Search(const std::string& path) {
    g = geoInit();
    geoOpenIndex(g, path.c_str());
    s = geoNewSearch(g, 150);
    geoSetOptions(s, 0xC000);
  }
  ~Search() {
    geoFreeSearch(s);
    geoFree(g);
  }
  int find(const char* number) {
    char t[] = "LONG";
    geoSetStreet(s, t);
    geoSetNumber(s, number);
    geoSearch(s);
    return geoStatus(s);
  }
};

TEST(GeoStreetCursor, LongStreetsComeInBatches) {
  TempDir d;
  // 40 records of about 400 bytes: more than one 10000-byte batch.
  std::string path = long_street(d, 40, 200);
  Search q(path);
  EXPECT_EQ(q.find("39500"), 0);
  ASSERT_EQ(geoMatchCount(q.s), 1);
  char buf[32];
  EXPECT_STREQ(geoMatchLowNumber(q.s, 0, buf, sizeof buf), "39001");
  EXPECT_EQ(q.find("500"), 0);
  EXPECT_EQ(geoMatchCount(q.s), 1);
}

TEST(GeoStreetCursor, RecordAboveTheBufferFails) {
  TempDir d;
  // 2400 points of up to 4 bytes per axis: one record above 10000 bytes.
  GeoIndexWriter w;
  GeoWriterRecord r;
  for (int i = 0; i < 2400; ++i) {
    r.x.push_back(i * 100000);
    r.y.push_back(i * 100000);
  }
  r.segments.resize(1);
  w.add_record("LONG", r);
  std::string path = (d.path / "LONG.IDX").string(), error;
  EXPECT_FALSE(w.write(path, &error));
  // The reader's own check, on a cursor over a hand-made chain, is below.
}

// The data block of the street LONG in a one-street index: after the header block and its name
// block pair.
constexpr std::size_t kDataBlock = 3 * 2048;

TEST(GeoStreetCursor, HostileChains) {
  TempDir d;
  std::string good = long_street(d, 3, 10);
  std::vector<char> base = read_all(good);
  struct Case {
    const char* what;
    void (*change)(std::vector<char>&);
    int status;
  } cases[] = {
      // The piece claims more bytes than its block holds.
      {"piece longer than its block", [](std::vector<char>& b) { b[kDataBlock + 1] = 0x3F; }, 11},
      // The piece goes on into a block past the end of the file.
      {"next block past the file", [](std::vector<char>& b) {
         b[kDataBlock + 1] = static_cast<char>(b[kDataBlock + 1] | 0x80);
         std::memmove(b.data() + kDataBlock + 4, b.data() + kDataBlock + 2, 1000);
         b[kDataBlock + 2] = 0x30;
         b[kDataBlock + 3] = 0x00;
         b[kDataBlock] = 4;  // a short first piece
         b[kDataBlock + 1] = static_cast<char>(0x80);
       }, 11},
      // The piece points back at itself: the chain loops.
      {"chain loops", [](std::vector<char>& b) {
         std::memmove(b.data() + kDataBlock + 4, b.data() + kDataBlock + 2, 1000);
         b[kDataBlock] = 4;
         b[kDataBlock + 1] = static_cast<char>(0x80);
         b[kDataBlock + 2] = 3;
         b[kDataBlock + 3] = 0;
       }, 11},
      // A record length above the buffer.
      {"record above the buffer", [](std::vector<char>& b) {
         b[kDataBlock + 2] = static_cast<char>(0xFF);
         b[kDataBlock + 3] = 0x7F;
       }, 11},
  };
  for (const Case& c : cases) {
    std::vector<char> b = base;
    c.change(b);
    std::string p = (d.path / "BAD.IDX").string();
    write_all(p, b);
    Search q(p);
    EXPECT_EQ(q.find("500"), c.status) << c.what;
  }
  Search ok(good);
  EXPECT_EQ(ok.find("500"), 0);
}

TEST(GeoStreetCursor, NameAndDataBlocksShareTheirBufferSafely) {
  TempDir d;
  // Two streets crossing: the intersection search reads data blocks through the buffer that
  // holds name blocks; a name look-up afterwards must read its name block again.
  GeoIndexWriter w;
  GeoWriterRecord a, b;
  a.x = {0, 10};
  a.y = {0, 0};
  a.segments.resize(1);
  b.x = {10, 10};
  b.y = {0, 10};
  b.segments.resize(1);
  w.add_record("ASH", a);
  w.add_record("BIRCH", b);
  std::string path = (d.path / "T.IDX").string(), error;
  ASSERT_TRUE(w.write(path, &error)) << error;
  GeoHandle* g = geoInit();
  geoOpenIndex(g, path.c_str());
  for (int round = 0; round < 2; ++round) {
    GeoHandle* s = geoNewSearch(g, 150);
    geoSetOptions(s, 0xC000);
    char t1[] = "ASH", t2[] = "BIRCH";
    geoSetStreet(s, t1);
    EXPECT_EQ(geoStatus(s), 0);
    geoSetCrossStreet(s, t2);
    EXPECT_EQ(geoStatus(s), 0);
    EXPECT_EQ(geoSearch(s), 1);
    EXPECT_EQ(geoMatchCount(s), 1);
    geoFreeSearch(s);
  }
  geoFree(g);
}

// One street ASH from (x0, 0) to (x0 + 1000, 0) with the numbers 100 to 200 on its first side.
std::string ash_index(const TempDir& d, const char* name, std::int32_t x0) {
  GeoIndexWriter w;
  GeoWriterRecord a;
  a.x = {x0, x0 + 1000};
  a.y = {0, 0};
  a.segments.resize(1);
  a.passes = {GeoWriterPass{0x4000, 1, false, {100, 200}}};
  w.add_record("ASH", a);
  std::string path = d.file(name), error;
  EXPECT_TRUE(w.write(path, &error)) << error;
  return path;
}

// x of the position of "150 ASH" on an open handle, -1 when none.
std::int32_t ash_150(GeoHandle* g) {
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000 | kGeoInterpolate);
  geoSetNumber(s, "150");
  char t[] = "ASH";
  geoSetStreet(s, t);
  std::int32_t y = 0, x = -1;
  if (geoSearch(s) == 1 && geoMatchCount(s) == 1) geoMatchPosition(s, 0, &y, &x);
  geoFreeSearch(s);
  return x;
}

TEST(GeoBlockCache, BlocksAreReadOnceAndStayWithTheFileOpened) {
  TempDir d;
  std::string path = ash_index(d, "A.IDX", 2000);
  GeoHandle* g = geoInit();
  ASSERT_EQ((geoOpenIndex(g, path.c_str()), geoStatus(g)), 0);
  const std::int32_t first = ash_150(g);
  ASSERT_GT(first, 0);
  // Asked again, the name block and the data block come from the cache.
  const std::uint64_t loads = g->index->loads;
  EXPECT_EQ(ash_150(g), first);
  EXPECT_EQ(g->index->loads, loads);
  // The index rebuilt under the same name with the street moved, while two handles have it open,
  // one of them not searched yet: both answer wholly from the file they opened, whether its blocks
  // were cached or are read only now, a handle opened now from the new file, and nothing but the
  // index is left in the directory.
  GeoHandle* idle = geoInit();
  ASSERT_EQ((geoOpenIndex(idle, path.c_str()), geoStatus(idle)), 0);
  ASSERT_EQ(ash_index(d, "A.IDX", 4000), path);
  EXPECT_EQ(ash_150(g), first);
  EXPECT_EQ(ash_150(idle), first);
  geoFree(idle);
  GeoHandle* fresh = geoInit();
  ASSERT_EQ((geoOpenIndex(fresh, path.c_str()), geoStatus(fresh)), 0);
  EXPECT_EQ(ash_150(fresh), first + 2000);
  geoFree(fresh);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(d.path)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"A.IDX"});
  geoFree(g);
}

TEST(GeoBlockCache, ARebuiltIndexKeepsThePermissionsOfTheOldOne) {
  const mode_t mask = umask(022);
  for (const mode_t mode : {mode_t{0640}, mode_t{0444}, mode_t{0600}}) {
    TempDir d;
    const std::string path = ash_index(d, "A.IDX", 2000);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(ash_index(d, "A.IDX", 4000), path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
  umask(mask);
}

TEST(GeoBlockCache, AFileCutInPlaceUnderAnOpenHandleGivesAStatus) {
  TempDir d;
  std::string path = ash_index(d, "A.IDX", 2000);
  GeoHandle* g = geoInit();
  ASSERT_EQ((geoOpenIndex(g, path.c_str()), geoStatus(g)), 0);
  // Another program cuts the open file to its header block before any block was cached: the
  // blocks the search needs are no longer there to read.
  ASSERT_EQ(truncate(path.c_str(), 2048), 0);
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000 | kGeoInterpolate);
  geoSetNumber(s, "150");
  char t[] = "ASH";
  geoSetStreet(s, t);
  EXPECT_EQ(geoStatus(s), 19);
  geoFreeSearch(s);
  geoFree(g);
}

}  // namespace

namespace {

TEST(GeoSetStreet, EarlierCornerOverflowDoesNotMaskNotFound) {
  TempDir d;
  // Eleven passes meet at the corner where CEDAR crosses: the corner numbers overflow.
  GeoIndexWriter w;
  GeoWriterRecord a, b;
  a.x = {0, 10};
  a.y = {0, 0};
  a.segments.resize(1);
  for (int i = 0; i < 11; ++i) a.passes.push_back(GeoWriterPass{0xC000, 6, false, {i * 10 + 1, i * 10 + 9}});
  b.x = {0, 0};
  b.y = {0, 10};
  b.segments.resize(1);
  w.add_record("ASH", a);
  w.add_record("CEDAR", b);
  std::string path = (d.path / "T.IDX").string(), error;
  ASSERT_TRUE(w.write(path, &error)) << error;
  GeoHandle* g = geoInit();
  geoOpenIndex(g, path.c_str());
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000);
  char t1[] = "ASH", t2[] = "CEDAR", t3[] = "DOGWOOD";
  geoSetStreet(s, t1);
  geoSetCrossStreet(s, t2);
  EXPECT_EQ(geoSearch(s), 1);
  EXPECT_EQ(geoMatchType(s, 0), 2);
  geoSetStreet(s, t3);
  EXPECT_EQ(geoStatus(s), 14);
  geoFreeSearch(s);
  geoFree(g);
}

}  // namespace
