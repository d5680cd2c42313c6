#include "platform/dos/dos_path.h"
#include "records/rec_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "records/coord_index_record.h"
#include "records/edition.h"
#include "records/kf_io.h"
#include "records/kf_test_util.h"
#include "records/location_record.h"
#include "records/net_invalidate.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/route_record.h"

namespace {

class RecAccess : public kftest::KfDir {
 protected:
  void SetUp() override {
    KfDir::SetUp();
    ASSERT_EQ(kf_create_host(path("T.ENV").c_str(), 1536, 10), 0);
    f_ = kf_open_host(path("T.ENV").c_str(), kKfNormal);
    ASSERT_NE(f_, nullptr);
  }
  void TearDown() override {
    if (f_) kf_close(f_);
    edition_settings() = EditionSettings{};
    net_set_environment_base("");
    KfDir::TearDown();
  }
  // The stored length of the record with this key, 0 when absent.
  int stored_length(const void* key, int key_len) {
    std::vector<std::uint8_t> buf(kKfMaxRecord);
    std::memcpy(buf.data(), key, static_cast<std::size_t>(key_len));
    return kf_read(f_, buf.data(), buf.size(), key_len, key_len);
  }
  KeyedFile* f_ = nullptr;
};

LocationRecord location(const char* id, std::int32_t lon, std::int32_t lat) {
  LocationRecord r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, id, 8);
  std::memcpy(r.city, "SPRINGFIELD     ", 16);
  r.longitude = lon;
  r.latitude = lat;
  std::memset(r.route_class, 0xFF, sizeof r.route_class);
  return r;
}

NodeRecord node(const char* id, std::int32_t lon, std::int32_t lat) {
  NodeRecord r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, id, 8);
  r.longitude = lon;
  r.latitude = lat;
  return r;
}

TEST_F(RecAccess, LocationRoundTripKeepsItsIndexRecord) {
  LocationRecord w = location("LOC1    ", 871234, 413456);
  const LocationRecord original = w;
  ASSERT_EQ(rec_access('l', 'w', f_, &w, 9, 0), 0);
  EXPECT_EQ(+w.body_words, 1513);  // the buffer holds the stored form

  LocationRecord r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.id, "LOC1    ", 8);
  const std::int16_t len = rec_access('l', 'r', f_, &r, 9, 9);
  ASSERT_GT(len, 0);
  EXPECT_EQ(len, 10 + 2 * +r.packed_words);
  EXPECT_LT(len, 3036);
  // Word 2 of the body equals word 3; everything but the packing words is as written.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&r) + 14, reinterpret_cast<const char*>(&r) + 16, 2), 0);
  LocationRecord expect = original;
  expect.kind = 'l';
  expect.body_words = 1513;
  expect.packed_words = r.packed_words;
  std::memcpy(expect.reserved14, reinterpret_cast<const char*>(&r) + 16, 2);
  EXPECT_EQ(std::memcmp(&expect, &r, sizeof r), 0);

  CoordIndexRecord idx{};
  idx.kind = 'a';
  std::memcpy(idx.id, "LOC1    ", 8);
  ASSERT_EQ(rec_access('a', 'r', f_, &idx, 9, 9), 18);
  EXPECT_EQ(+idx.longitude, 871234);
  EXPECT_EQ(+idx.latitude, 413456);

  // No coordinates: the index record goes; coordinates again: it comes back.
  w = location("LOC1    ", 0, 0);
  ASSERT_EQ(rec_access('l', 'w', f_, &w, 9, 0), 0);
  EXPECT_EQ(stored_length("aLOC1    ", 9), 0);
  w = location("LOC1    ", 5, 6);
  ASSERT_EQ(rec_access('l', 'w', f_, &w, 9, 0), 0);
  EXPECT_EQ(stored_length("aLOC1    ", 9), 18);
  // A location first written without coordinates has nothing to erase.
  w = location("LOC2    ", 0, 0);
  ASSERT_EQ(rec_access('l', 'w', f_, &w, 9, 0), 0);
  EXPECT_EQ(stored_length("aLOC2    ", 9), 0);

  ASSERT_EQ(rec_access('l', 'e', f_, &w, 9, 0), 0);
  ASSERT_EQ(rec_access('l', 'e', f_, &w, 9, 0), kRecEraseFailed);
  w = location("LOC1    ", 0, 0);
  ASSERT_EQ(rec_access('l', 'e', f_, &w, 9, 0), 0);
  EXPECT_EQ(stored_length("aLOC1    ", 9), 0);
  EXPECT_EQ(stored_length("lLOC1    ", 9), 0);
}

TEST_F(RecAccess, StoredLengths) {
  // An all-zero location body packs to P = 4.
  LocationRecord zero;
  std::memset(&zero, 0, sizeof zero);
  std::memcpy(zero.id, "ZERO    ", 8);
  ASSERT_EQ(rec_access('l', 'w', f_, &zero, 9, 0), 0);
  EXPECT_EQ(stored_length("lZERO    ", 9), 18);
  LocationRecord back;
  std::memset(&back, 0x55, sizeof back);
  std::memcpy(back.id, "ZERO    ", 8);
  ASSERT_EQ(rec_access('l', 'r', f_, &back, 9, 9), 18);
  for (std::size_t i = 16; i < sizeof back; ++i) ASSERT_EQ(reinterpret_cast<std::uint8_t*>(&back)[i], 0) << i;

  // A route without any run of three equal words is stored 4 bytes longer than the record and
  // still reads back into a route buffer.
  static RouteRecord route, got;
  for (std::size_t i = 0; i < sizeof route; ++i)
    reinterpret_cast<std::uint8_t*>(&route)[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  std::memcpy(route.id, "R00001", 6);
  const RouteRecord original = route;
  ASSERT_EQ(rec_access('r', 'w', f_, &route, 6, 0), 0);
  EXPECT_EQ(+route.packed_words, 6243);
  EXPECT_EQ(stored_length("R00001", 6), 12496);
  std::memset(&got, 0, sizeof got);
  std::memcpy(got.id, "R00001", 6);
  ASSERT_EQ(rec_access('r', 'r', f_, &got, 6, 6), 12496);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&got) + 12, reinterpret_cast<const char*>(&original) + 12,
                        sizeof got - 12), 0);

  // Orders: key without kind letter, 53 body words.
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, "ORD0000001", 10);
  o.weight = 1200;
  ASSERT_EQ(rec_access('o', 'w', f_, &o, 10, 0), 0);
  EXPECT_EQ(+o.body_words, 53);
  OrderRecord ob;
  std::memcpy(ob.id, "ORD0000001", 10);
  ASSERT_GT(rec_access('o', 'r', f_, &ob, 10, 10), 0);
  EXPECT_EQ(+ob.weight, 1200);
  EXPECT_EQ(ob.id[0], 'O');
}

TEST_F(RecAccess, RoutesAndMemberRecords) {
  static RouteRecord r;
  const char* ids[] = {"A00001", "A00002", "A00003"};
  for (const char* id : ids) {
    std::memset(&r, 0xFF, sizeof r);
    std::memcpy(r.id, id, 6);
    ASSERT_EQ(rec_access('r', 'w', f_, &r, 6, 0), 0);
  }
  // Member records sort among the routes when a route ID starts above 'm'.
  std::memset(&r, 0xFF, sizeof r);
  std::memcpy(r.id, "z00001", 6);
  ASSERT_EQ(rec_access('r', 'w', f_, &r, 6, 0), 0);
  for (const char* id : {"A00001", "A00003"}) {
    RouteMemberRecord m;
    std::memset(&m, ' ', sizeof m);
    std::memcpy(m.route_id, id, 6);
    ASSERT_EQ(rec_access('m', 'w', f_, &m, 7, 0), 0);
  }
  std::vector<std::string> seen;
  std::memset(&r, 0, sizeof r);
  for (std::int16_t len = rec_access('r', 'r', f_, &r, 0, 0); len > 0; len = rec_access('r', 'n', f_, &r, 0, 0))
    seen.emplace_back(r.id, 6);
  EXPECT_EQ(seen, (std::vector<std::string>{"A00001", "A00002", "A00003", "z00001"}));
  seen.clear();
  std::memcpy(r.id, "z00001", 6);
  ASSERT_GT(rec_access('r', 'r', f_, &r, 6, 6), 0);
  for (std::int16_t len = rec_access('r', 'p', f_, &r, 0, 0); len > 0; len = rec_access('r', 'p', f_, &r, 0, 0))
    seen.emplace_back(r.id, 6);
  EXPECT_EQ(seen, (std::vector<std::string>{"A00003", "A00002", "A00001"}));

  RouteMemberRecord m;
  std::memcpy(m.route_id, "A00003", 6);
  ASSERT_GT(rec_access('m', 'r', f_, &m, 7, 7), 0);
  EXPECT_EQ(m.kind, 'm');

  // Erasing a route takes its member record along; a route without one erases as well.
  std::memcpy(r.id, "A00001", 6);
  EXPECT_EQ(rec_access('r', 'e', f_, &r, 6, 0), 0);
  EXPECT_EQ(stored_length("mA00001", 7), 0);
  EXPECT_GT(stored_length("mA00003", 7), 0);
  std::memcpy(r.id, "A00002", 6);
  EXPECT_EQ(rec_access('r', 'e', f_, &r, 6, 0), 0);
  EXPECT_EQ(rec_access('r', 'e', f_, &r, 6, 0), kRecEraseFailed);
}

TEST_F(RecAccess, WriteFlagsMakeKindsReadOnly) {
  LocationRecord l = location("L1      ", 1, 1);
  ASSERT_EQ(rec_access('l', 'w', f_, &l, 9, 0), 0);
  struct Case {
    int flag;
    char kind;
    int key_len;
  };
  const Case cases[] = {
      {kWriteFlagLocations, 'l', 9}, {kWriteFlagLocations, 'a', 9}, {kWriteFlagNodes, 'n', 9},
      {kWriteFlagNodes, 'b', 9},     {kWriteFlagOrders, 'o', 10},   {kWriteFlagRoutes, 'r', 6},
      {kWriteFlagRoutes, 'm', 7},    {kWriteFlagRoutes, 'd', 9},    {kWriteFlagRoutes, 'k', 9},
      {kWriteFlagRoutes, 'i', 9},
  };
  static std::uint8_t buf[kRecStoredMax];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    edition_settings() = EditionSettings{};
    edition_settings().write_flags[c.flag] = 0;
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(rec_access(c.kind, 'w', f_, buf, c.key_len, 0), kRecReadOnly);
    EXPECT_EQ(rec_access(c.kind, 'e', f_, buf, c.key_len, 0), kRecReadOnly);
    // Only the kind byte changed.
    const bool stamped = rec_kind(c.kind)->stamp;
    EXPECT_EQ(buf[0], stamped ? c.kind : 'X');
    for (int i = 1; i < rec_kind(c.kind)->size; ++i) ASSERT_EQ(buf[i], 'X');
  }
  // Reads still work.
  edition_settings().write_flags[kWriteFlagLocations] = 0;
  LocationRecord r;
  std::memcpy(r.id, "L1      ", 8);
  EXPECT_GT(rec_access('l', 'r', f_, &r, 9, 9), 0);
  EXPECT_EQ(stored_length("lL1      ", 9), 10 + 2 * r.packed_words);
}

TEST_F(RecAccess, DamagedStoredRecordsAreReadErrors) {
  struct Case {
    const char* name;
    char kind;
    std::vector<std::int16_t> words;  // from the packing offset on
    int extra_len;                    // stored bytes beyond the words
  };
  const Case cases[] = {
      {"wrong body word count", 'n', {190, 4, 0, -188}, 0},
      {"stream longer than stored", 'n', {191, 40, 0, -188}, 0},
      {"expands short of the size", 'n', {191, 4, 0, -100}, 0},
      {"expands past the size", 'n', {191, 4, 0, -1000}, 0},
      {"packed count above W", 'o', {53, 60, 1, 2}, 0},
      {"headers cut off", 'n', {191}, 0},
      {"index record too short", 'b', {}, 5},
      {"index record too long", 'b', {}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordKind& k = *rec_kind(c.kind);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(k.pack_offset), ' ');
    if (k.pack_offset == 0) stored.assign(9, ' ');
    const char* key = c.kind == 'o' ? "BAD0000001" : c.kind == 'b' ? "bBAD     " : "nBAD     ";
    const int key_len = c.kind == 'o' ? 10 : 9;
    std::memcpy(stored.data(), key, static_cast<std::size_t>(key_len));
    for (std::int16_t w : c.words) {
      stored.push_back(static_cast<std::uint8_t>(w & 0xFF));
      stored.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
    }
    stored.resize(stored.size() + static_cast<std::size_t>(c.extra_len), 0);
    ASSERT_EQ(kf_write(f_, stored.data(), key_len, static_cast<int>(stored.size())), 0);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(k.size), 0x5A);
    std::memcpy(buf.data(), key, static_cast<std::size_t>(key_len));
    const auto before = buf;
    EXPECT_EQ(rec_access(c.kind, 'r', f_, buf.data(), key_len, key_len), -1);
    EXPECT_EQ(buf, before);
    ASSERT_EQ(kf_erase(f_, stored.data(), key_len), 0);
  }
}

// A walk over a kind steps over a stored record that does not unpack, whichever way it goes and
// wherever the record stands (first, between, last), and notes the first one's ID; a read of
// that record's whole key is still a read error.
TEST_F(RecAccess, WalksStepOverDamagedRecordsAndNoteThem) {
  for (const char* id : {"A       ", "C       "}) {
    LocationRecord r = location(id, 100, 200);
    ASSERT_EQ(rec_access('l', 'w', f_, &r, 9, 0), 0);
  }
  const auto damage = [&](const char* key9) { ASSERT_EQ(kf_write(f_, key9, 9, 10), 0); };
  damage("l0FIRST  ");
  damage("lB       ");
  damage("lZLAST   ");
  rec_take_skipped();
  std::string ids;
  LocationRecord r;
  std::memset(&r, 0, sizeof r);
  for (std::int16_t got = rec_access('l', 'r', f_, &r, 1, 1); got > 0; got = rec_access('l', 'n', f_, &r, 1, 0))
    ids += std::string(r.id, 1);
  EXPECT_EQ(ids, "AC");
  RecSkipped s = rec_take_skipped();
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.kind, 'l');
  EXPECT_EQ(s.first_id, "0FIRST");
  EXPECT_EQ(rec_take_skipped().count, 0);  // taken: the tally starts again
  LocationRecord b = location("B       ", 0, 0);
  EXPECT_EQ(rec_access('l', 'r', f_, &b, 9, 9), -1);
  EXPECT_EQ(rec_take_skipped().count, 0);
  // Backwards from C: past B to A.
  LocationRecord c = location("C       ", 0, 0);
  ASSERT_GT(rec_access('l', 'r', f_, &c, 9, 9), 0);
  ASSERT_GT(rec_access('l', 'p', f_, &c, 1, 0), 0);
  EXPECT_EQ(std::string(c.id, 1), "A");
  s = rec_take_skipped();
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.first_id, "B");
}

TEST_F(RecAccess, NodeWritesDropTheDerivedFile) {
  // The environment base is a DOS path; the fixture's directory serves as drive C:.
  ASSERT_TRUE(dos::set_drive('C', dir_));
  const std::string base = path("T");
  net_set_environment_base("C:\\T");
  std::ofstream(base + ".SLM") << "stale";
  NodeRecord n = node("N1      ", 100, 200);
  ASSERT_EQ(rec_access('n', 'w', f_, &n, 9, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(base + ".SLM"));
  EXPECT_EQ(stored_length("bN1      ", 9), 18);
  // A failed write (read-only handle) invalidates as well and changes nothing.
  std::ofstream(base + ".SLM") << "stale";
  KeyedFile* ro = kf_open_host(path("T.ENV").c_str(), kKfReadOnly);
  ASSERT_NE(ro, nullptr);
  NodeRecord n2 = node("N2      ", 1, 2);
  EXPECT_EQ(rec_access('n', 'w', ro, &n2, 9, 0), kRecWriteFailed);
  EXPECT_FALSE(std::filesystem::exists(base + ".SLM"));
  kf_close(ro);
  EXPECT_EQ(stored_length("nN2      ", 9), 0);
  EXPECT_EQ(stored_length("bN2      ", 9), 0);
  // Erasing a node takes its index record along and drops the derived file too.
  std::ofstream(base + ".SLM") << "stale";
  ASSERT_EQ(rec_access('n', 'e', f_, &n, 9, 0), 0);
  EXPECT_EQ(stored_length("bN1      ", 9), 0);
  EXPECT_FALSE(std::filesystem::exists(base + ".SLM"));
}


// Every record of a file, by key, as it stands on disk.
std::map<std::string, std::string> on_disk(const std::string& file) {
  std::map<std::string, std::string> out;
  KeyedFile* f = kf_open_host(file.c_str(), kKfReadOnly);
  if (!f) return out;
  std::vector<char> buf(kKfMaxRecord);
  for (int n = kf_read(f, buf.data(), buf.size(), 0, 0); n > 0; n = kf_next(f, buf.data(), buf.size(), 0))
    out[std::string(buf.data(), 9)] = std::string(buf.data(), static_cast<std::size_t>(n));
  kf_close(f);
  return out;
}

// A location or node write holds the record and its index record as one update. Whichever write
// of the file fails, the index record having been written in memory and the record then refused,
// or the release failing, the update is discarded: rec_access says 572, and on disk neither the
// record nor its index record changed.
TEST_F(RecAccess, FailedIndexedWritesChangeNothingOnDisk) {
  for (const char kind : {'l', 'n'}) {
    SCOPED_TRACE(kind);
    const std::string base = path(std::string("BASE") + kind + ".ENV");
    const std::string work = path("WORK.ENV");
    ASSERT_EQ(kf_create_host(base.c_str(), 1536, 10), 0);
    KeyedFile* b = kf_open_host(base.c_str(), kKfNormal);
    ASSERT_NE(b, nullptr);
    // Enough nodes that the index records and the nodes lie in leaves of their own; a location
    // that packs to more than a page, so that its record goes to a chain written at once.
    std::mt19937 rng(5);
    LocationRecord loc = location("L1      ", 870000, 410000);
    auto* raw = reinterpret_cast<std::uint8_t*>(&loc);
    for (std::size_t i = 16; i < sizeof loc; ++i) raw[i] = static_cast<std::uint8_t>(rng());
    for (int i = 0; i < 80; ++i) {
      char id[9];
      std::snprintf(id, sizeof id, "N%07d", i);
      NodeRecord n = node(id, 100 + i, 200 + i);
      ASSERT_EQ(rec_access('n', 'w', b, &n, 9, 0), 0);
    }
    LocationRecord first = loc;
    ASSERT_EQ(rec_access('l', 'w', b, &first, 9, 0), 0);
    ASSERT_EQ(kf_close(b), 0);
    const auto before = on_disk(base);

    // The change: the location or a node moved, with new contents.
    auto change = [&](KeyedFile* f) {
      if (kind == 'l') {
        LocationRecord c = loc;
        c.longitude = 880000;
        for (std::size_t i = 300; i < 900; ++i) reinterpret_cast<std::uint8_t*>(&c)[i] ^= 0x5A;
        return rec_access('l', 'w', f, &c, 9, 0);
      }
      NodeRecord c = node("N0000040", 9999, 8888);
      std::memcpy(c.name, "MOVED", 5);
      return rec_access('n', 'w', f, &c, 9, 0);
    };
    // How many writes the change makes when nothing fails.
    std::filesystem::copy_file(base, work, std::filesystem::copy_options::overwrite_existing);
    KeyedFile* w = kf_open_host(work.c_str(), kKfNormal);
    ASSERT_NE(w, nullptr);
    const long start = kf_io::state().writes;
    ASSERT_EQ(change(w), 0);
    const long writes = kf_io::state().writes - start;
    ASSERT_EQ(kf_close(w), 0);
    const auto after = on_disk(work);
    ASSERT_NE(after, before);
    ASSERT_GT(writes, 2);
    for (long k = 1; k <= writes; ++k) {
      std::filesystem::copy_file(base, work, std::filesystem::copy_options::overwrite_existing);
      w = kf_open_host(work.c_str(), kKfNormal);
      ASSERT_NE(w, nullptr);
      kf_io::arm(k, kf_io::Fault::Fail);
      EXPECT_EQ(change(w), kRecWriteFailed) << "write " << k;
      kf_io::disarm();
      kf_close(w);
      EXPECT_EQ(on_disk(work), before) << "write " << k;
    }
  }
}

}  // namespace
