// The record cache of the map retrieval library and the clone handles that preload it.
#include "kartmap/mr_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "kartmap/mr_map.h"
#include "kartmap/mr_test_writer.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

using mr_detail::MapCacheBlock;
using mr_detail::MapCacheSlot;
using mrtest::Feature;
using mrtest::Node;

// ---- The cache block over a file held in memory ----------------------------------------------

struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  int reads = 0;
};

MapFileOps memory_file_ops() {
  MapFileOps ops;
  ops.open = [](const char*, const char*) -> void* { return nullptr; };
  ops.seek = [](void* f, std::int32_t offset, int) {
    auto* m = static_cast<MemoryFile*>(f);
    if (offset < 0 || static_cast<std::size_t>(offset) > m->bytes.size()) return -1;
    m->at = static_cast<std::size_t>(offset);
    return 0;
  };
  ops.read = [](void* dest, std::size_t size, std::size_t count, void* f) -> std::size_t {
    auto* m = static_cast<MemoryFile*>(f);
    ++m->reads;
    std::size_t n = 0;
    while (n < count && m->at + size <= m->bytes.size()) {
      std::copy_n(m->bytes.begin() + static_cast<std::ptrdiff_t>(m->at), size, static_cast<std::uint8_t*>(dest) + n * size);
      m->at += size, ++n;
    }
    return n;
  };
  ops.close = [](void*) { return 0; };
  return ops;
}

constexpr int kApart = 20000;

// A file of records at offsets 20000 * k, record k being `lengths[k]` bytes whose header word
// holds its length and whose data bytes hold k.
MemoryFile records_file(const std::vector<std::uint16_t>& lengths) {
  MemoryFile f;
  f.bytes.assign(kApart * lengths.size(), 0);
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    const std::size_t at = kApart * k;
    if (at + lengths[k] > f.bytes.size()) f.bytes.resize(at + lengths[k]);
    std::fill_n(f.bytes.begin() + static_cast<std::ptrdiff_t>(at), lengths[k], static_cast<std::uint8_t>(k));
    mrtest::put16(f.bytes, at, lengths[k]);
  }
  return f;
}

struct Block {
  std::vector<std::uint8_t> memory;
  MapCacheBlock cache;
  explicit Block(std::uint16_t size, std::uint16_t base = 33) : memory(size, 0xEE) {
    cache.buffer = memory.data();
    cache.size = size;
    cache.base = base;
    mr_detail::cache_empty(cache, mr_detail::kModeRecords);
  }
  int load(MemoryFile& f, int k, std::uint16_t length) {
    int index = -1;
    EXPECT_EQ(mr_detail::cache_load(cache, memory_file_ops(), &f, 0, kApart * k, length, index), 0);
    return index;
  }
  // Slots marked free, as a preload frees what it no longer wants.
  void free_slots(std::initializer_list<int> slots) {
    for (int i : slots) {
      MapCacheSlot s;
      mr_detail::cache_slot(cache, i, s);
      s.use = mr_detail::kUseFree;
      mr_detail::cache_put_slot(cache, i, s);
    }
  }
  // The record numbers held, in slot order.
  std::vector<int> held() const {
    std::vector<int> out;
    for (int i = 1; i <= cache.slots(); ++i) {
      MapCacheSlot s;
      mr_detail::cache_slot(cache, i, s);
      if (s.use != mr_detail::kUseFree) out.push_back(s.offset / kApart);
    }
    return out;
  }
  // Every held record's data still holds its own number.
  bool intact() const {
    for (int i = 1; i <= cache.slots(); ++i) {
      MapCacheSlot s;
      mr_detail::cache_slot(cache, i, s);
      if (s.use == mr_detail::kUseFree) continue;
      for (std::uint32_t b = 0; b < mr_detail::cache_held_bytes(s); ++b)
        if (memory[s.data + b] != static_cast<std::uint8_t>(s.offset / kApart)) return false;
    }
    return true;
  }
};

TEST(KartCache, ARecordIsReadOnceAndFoundAgain) {
  MemoryFile f = records_file({100, 200, 300});
  Block b(17000);
  const int first = b.load(f, 1, 200);
  ASSERT_GT(first, 0);
  EXPECT_EQ(f.reads, 1);
  EXPECT_EQ(mr_detail::cache_find(b.cache, 0, kApart, true), first);
  EXPECT_EQ(mr_detail::cache_find(b.cache, 1, kApart, true), -1);  // another map
  MapCacheSlot s;
  ASSERT_TRUE(mr_detail::cache_slot(b.cache, first, s));
  EXPECT_EQ(s.length, 200);
  EXPECT_EQ(s.header[0], 200);
  EXPECT_EQ(b.cache.bottom, 33 + 200 - 42);
  EXPECT_EQ(b.cache.top, mr_detail::kSlotSize);
  // While the data area holds the attribute block, a database cache finds nothing.
  b.cache.mode = mr_detail::kModeAttributes;
  EXPECT_EQ(mr_detail::cache_find(b.cache, 0, kApart, true), -1);
  EXPECT_EQ(mr_detail::cache_find(b.cache, 0, kApart, false), first);
  // The next record placed empties the block back into records.
  EXPECT_GT(b.load(f, 2, 300), 0);
  EXPECT_EQ(b.cache.mode, mr_detail::kModeRecords);
  EXPECT_EQ(b.held(), std::vector<int>{2});
}

// The emptied 17000-byte buffer of a one-map database: 8000 bytes fit with their scratch
// (7958 of data, the slot and 8000 of scratch within 16967); twice a length beyond what is left
// does not fit at all, and nothing is read or reported for it.
TEST(KartCache, TheLongestRecordNeedsItsDataItsSlotAndItsScratch) {
  MemoryFile f = records_file({8000, 8500});
  Block b(17000);
  EXPECT_GT(b.load(f, 0, 8000), 0);
  EXPECT_TRUE(b.intact());
  const int reads = f.reads;
  EXPECT_EQ(b.load(f, 1, 8500), -1);
  EXPECT_EQ(f.reads, reads);
  // Room for 8000 is there only after emptying: the first record made way.
  Block full(17000);
  MemoryFile g = records_file({4000, 8000});
  EXPECT_GT(full.load(g, 0, 4000), 0);
  EXPECT_GT(full.load(g, 1, 8000), 0);
  EXPECT_EQ(full.held(), std::vector<int>{1});
}

TEST(KartCache, FreeSlotsAreReusedAndCompactionKeepsTheOrder) {
  const std::vector<std::uint16_t> lengths{500, 600, 700, 300, 450};
  MemoryFile f = records_file(lengths);
  // Sized so that after four records the free space is short of the fifth's need but still
  // holds its scratch.
  Block b(2661);
  for (int k = 0; k < 4; ++k) ASSERT_GT(b.load(f, k, lengths[static_cast<std::size_t>(k)]), 0);
  const std::uint16_t bottom = b.cache.bottom;
  b.free_slots({1, 3});
  // A record that fits the first free slot's room takes it without growing the data area.
  EXPECT_EQ(b.load(f, 4, 450), 1);
  EXPECT_EQ(b.cache.bottom, bottom);
  EXPECT_EQ(b.held(), (std::vector<int>{4, 1, 3}));
  // Compaction removes the free slot, cuts the reused room to its record and keeps the order.
  mr_detail::cache_compact(b.cache);
  EXPECT_EQ(b.held(), (std::vector<int>{4, 1, 3}));
  EXPECT_TRUE(b.intact());
  EXPECT_EQ(b.cache.bottom, 33 + (450 - 42) + (600 - 42) + (300 - 42));
  EXPECT_EQ(b.cache.top, 3 * mr_detail::kSlotSize);
  for (int i = 1; i <= 3; ++i) {
    MapCacheSlot s;
    mr_detail::cache_slot(b.cache, i, s);
    EXPECT_EQ(s.room, s.length - 42 + mr_detail::kSlotSize);
  }
  // When the free space is short but free slots together make the room, they are compacted
  // away rather than the cache emptied.
  Block c(2400);
  MemoryFile g = records_file({500, 500, 500, 900});
  for (int k = 0; k < 3; ++k) ASSERT_GT(c.load(g, k, 500), 0);
  c.free_slots({1, 2});
  EXPECT_GT(c.load(g, 3, 900), 0);
  EXPECT_EQ(c.held(), (std::vector<int>{2, 3}));
  EXPECT_TRUE(c.intact());
}

TEST(KartCache, AFailedReadLeavesTheSlotUnfilled) {
  MemoryFile f = records_file({100});
  Block b(17000);
  int index = 0;
  EXPECT_EQ(mr_detail::cache_load(b.cache, memory_file_ops(), &f, 0, 2 * kApart, 100, index), kMrSeekFailed);
  EXPECT_EQ(index, -1);
  f.bytes.resize(50);
  EXPECT_EQ(mr_detail::cache_load(b.cache, memory_file_ops(), &f, 0, 0, 100, index), kMrShortRead);
  EXPECT_TRUE(b.held().empty());
}

// A clone's placement evicts only records farther than the new one, the farthest first, and
// tells each one it evicted.
TEST(KartCache, AFullCloneGivesWayOnlyToNearerRecords) {
  Block b(3 * (158 + mr_detail::kSlotSize), 0);
  std::uint8_t header[42] = {};
  std::vector<std::uint8_t> data(158, 7);
  for (int k = 0; k < 3; ++k)
    ASSERT_GT(mr_detail::cache_place_copy(b.cache, 0, kApart * k, header, 200, mr_detail::kUseWhole, data.data(),
                                          10 * (k + 1), nullptr, nullptr),
              0);
  std::vector<int> evicted;
  const auto note = [](void* arg, const MapCacheSlot& s) { static_cast<std::vector<int>*>(arg)->push_back(s.offset / kApart); };
  // Farther than everything held: not placed, nothing evicted.
  EXPECT_EQ(mr_detail::cache_place_copy(b.cache, 0, 9 * kApart, header, 200, mr_detail::kUseWhole, data.data(), 99, note,
                                        &evicted),
            -1);
  EXPECT_TRUE(evicted.empty());
  // Nearer than two of them: the farthest goes.
  EXPECT_GT(mr_detail::cache_place_copy(b.cache, 0, 5 * kApart, header, 200, mr_detail::kUseWhole, data.data(), 15, note,
                                        &evicted),
            0);
  EXPECT_EQ(evicted, std::vector<int>{2});
  EXPECT_EQ(b.held(), (std::vector<int>{0, 1, 5}));
}

// ---- Databases and clones over written maps --------------------------------------------------

// Counts what the library asks of the files.
struct Counts {
  int opens = 0, reads = 0;
};
Counts g_counts;

MapFileOps counting_ops() {
  MapFileOps ops = mr_dos_file_ops();
  static const MapFileOps base = mr_dos_file_ops();
  ops.open = [](const char* path, const char* mode) {
    ++g_counts.opens;
    return base.open(path, mode);
  };
  ops.read = [](void* dest, std::size_t size, std::size_t count, void* f) {
    ++g_counts.reads;
    return base.read(dest, size, count, f);
  };
  return ops;
}

constexpr std::int32_t kTile = 64 * 1024;
constexpr std::int16_t kParts[] = {1, 22, 256, 512, 1024};
constexpr std::int16_t kItems[] = {1, 5};

// A root at level 6 over a 5 x 5 grid of level-2 tiles, each with a point of id 10 * row + col
// at its centre and a short line of id 1000 + that; a name for every feature.
Node grid(std::vector<std::uint8_t>& ann, int fill = 0) {
  Node root;
  root.level = 6;
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 5; ++col) {
      Node tile;
      tile.level = 2;
      const std::int32_t x = col * kTile + kTile / 2, y = row * kTile + kTile / 2;
      Feature point;
      point.id = 10 * row + col;
      point.rings = {{{x, y}}};
      point.ann = static_cast<std::int32_t>(ann.size());
      mrtest::add_attributes(ann, {{1, "P" + std::to_string(point.id) + std::string(1, '\0')}});
      tile.points.push_back(point);
      Feature line;
      line.id = 1000 + point.id;
      line.rings = {{{x - 8192, y - 8192}, {x + 8192, y - 8192}}};
      // Filler points make each tile a large record when asked for.
      for (int i = 0; i < fill; ++i) line.rings[0].push_back({x + 8192 - (i % 2) * 1024, y - 8192});
      tile.lines.push_back(line);
      root.children.push_back(tile);
    }
  }
  return root;
}

struct KartCacheMaps : ::testing::Test {
  dos::testing::TempDir dir;
  std::vector<MapDatabaseHandle*> clones, dbs;
  MapFileOps ops = counting_ops();
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    g_counts = {};
  }
  void TearDown() override {
    for (MapDatabaseHandle* c : clones) {
      mrClearStatus(c);
      mrCacheClose(c);
    }
    for (MapDatabaseHandle* d : dbs) {
      mrClearStatus(d);
      EXPECT_EQ(mrClose(d), 0);
    }
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  MapDatabaseHandle* open_grid(int fill = 0, std::int32_t size = 17000) {
    std::vector<std::uint8_t> ann(4, 0);
    write("grid.map", mrtest::MapWriter(1).write(grid(ann, fill)));
    write("grid.ann", ann);
    MapDatabaseHandle* db = mrOpen("C:\\", "GRID", 1, size, &ops, &mr_heap_memory_ops());
    EXPECT_EQ(mrStatus(db), 0);
    dbs.push_back(db);
    return db;
  }
  MapDatabaseHandle* clone(MapDatabaseHandle* db, std::int32_t size) {
    MapDatabaseHandle* c = mrCacheOpen(db, size);
    if (c != nullptr) clones.push_back(c);
    return c;
  }
  // The ids of every feature a retrieval delivers, in order, once for each of its parts.
  std::vector<std::int32_t> ids(MapDatabaseHandle* h, int mode, std::uint32_t mask = 0x01F, MrPoint centre = {0, 0},
                                MrPoint half = {1 << 30, 1 << 30}) {
    std::vector<std::int32_t> out;
    MapDatabaseHandle* r = mrRetrieveBegin(h, mode, 1, mask, 2, &centre, &half, kParts, kItems);
    EXPECT_EQ(mrStatus(r), 0);
    MrPoint points[64];
    FeatureInfo info;
    std::int32_t id = 0;
    FeatureId ref{};
    AttributeResult items[2] = {{4, &id}, {8, &ref}};
    while (mrFeaturePacket(r, 64, points, &info, items) == 1)
      if (info.points_done == info.points_now) out.push_back(id);
    EXPECT_EQ(mrStatus(r), 0);
    EXPECT_EQ(mrRetrieveEnd(r), 0);
    return out;
  }
};

TEST_F(KartCacheMaps, ASecondDrawReadsNoRecordAgainAndAnAttributeReadEmptiesTheCache) {
  MapDatabaseHandle* db = open_grid();
  const std::vector<std::int32_t> first = ids(db, 1);
  ASSERT_EQ(first.size(), 50u);
  const Counts after_first = g_counts;
  EXPECT_EQ(ids(db, 1), first);
  // The map file is opened again and its header read, but every record comes from the cache.
  EXPECT_EQ(g_counts.opens - after_first.opens, 1);
  EXPECT_EQ(g_counts.reads - after_first.reads, 1);
  // A name read puts the attribute block where the records were: they are read again.
  char name[16] = {};
  AttributeResult text[1] = {{16, name}};
  const std::int16_t codes[] = {10};
  std::int32_t pos = 0;
  const FeatureId some{0, 4};
  EXPECT_EQ(mrFeatureAttrib(db, &some, codes, &pos, 1, text), 1);
  EXPECT_STREQ(name, "P0");
  const Counts after_name = g_counts;
  EXPECT_EQ(ids(db, 1), first);
  EXPECT_EQ(g_counts.reads - after_name.reads, 1 + 26);  // the header, the root and 25 tiles
}

// A name read between the packets of a draw pushes the record being delivered out; the draw
// reads it again and delivers the same features in the same order.
TEST_F(KartCacheMaps, ADrawSurvivesNamesReadBetweenItsPackets) {
  MapDatabaseHandle* db = open_grid();
  const std::vector<std::int32_t> plain = ids(db, 1);
  std::vector<std::int32_t> named;
  const MrPoint centre{0, 0}, half{1 << 30, 1 << 30};
  MapDatabaseHandle* r = mrRetrieveBegin(db, 1, 1, 0x01F, 2, &centre, &half, kParts, kItems);
  MrPoint points[64];
  FeatureInfo info;
  std::int32_t id = 0;
  FeatureId ref{};
  AttributeResult items[2] = {{4, &id}, {8, &ref}};
  std::set<std::string> names;
  while (mrFeaturePacket(r, 64, points, &info, items) == 1) {
    named.push_back(id);
    char name[16] = {};
    AttributeResult text[1] = {{16, name}};
    const std::int16_t codes[] = {8};
    std::int32_t pos = 0;
    if (ref.attributes != 0 && mrFeatureAttrib(r, &ref, codes, &pos, 1, text) == 1) names.insert(name);
  }
  EXPECT_EQ(mrStatus(r), 0);
  EXPECT_EQ(mrRetrieveEnd(r), 0);
  EXPECT_EQ(named, plain);
  EXPECT_EQ(names.size(), 25u);
}

// Tiles too large for the buffer to hold many at once: the cache empties again and again, the
// records in the walk's path are read again when the walk comes back to them, and nothing is
// lost or delivered twice. A bigger buffer gives the same.
TEST_F(KartCacheMaps, ADatabaseLargerThanItsBufferIsWalkedWhole) {
  MapDatabaseHandle* small = open_grid(2000, 17000);
  const std::vector<std::int32_t> a = ids(small, 1);
  int visits = 0;
  MapDatabaseHandle* large = mrOpen("C:\\", "GRID", 1, 65535, &ops, &mr_heap_memory_ops(),
                                    [](void* arg) { ++*static_cast<int*>(arg); }, &visits);
  ASSERT_EQ(mrStatus(large), 0);
  dbs.push_back(large);
  EXPECT_EQ(ids(large, 1), a);
  EXPECT_EQ(a.size(), 50u);
  // The nearest-feature search over the same: the point of the tile under the click.
  for (MapDatabaseHandle* db : {small, large}) {
    const MrPoint at{3 * kTile + kTile / 2 + 100, kTile + kTile / 2};
    MrPoint nearest{};
    std::int32_t segment = 0, best = 0;
    FeatureInfo found;
    ASSERT_EQ(mrFeatureFind(db, &at, 0x001, nullptr, 2, 1, nullptr, 0, 0, &nearest, &segment, &found, &best), 1);
    EXPECT_EQ(best, 100);
    EXPECT_EQ(nearest.x, 3 * kTile + kTile / 2);
  }
  // Only the search tells its progress, once for each record it visits: the draw above told
  // nothing, and the search went from the root straight to the tile under the click, every
  // other tile lying farther than the point found there.
  EXPECT_EQ(visits, 2);
}

TEST_F(KartCacheMaps, CloneHandlesFollowTheStateRules) {
  MapDatabaseHandle* db = open_grid();
  EXPECT_EQ(mrCacheOpen(nullptr, 100), nullptr);
  MapDatabaseHandle* big = clone(db, 65536);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(mrStatus(big), kMrBadSize);
  MapDatabaseHandle* c = clone(db, 8000);
  ASSERT_EQ(mrStatus(c), 0);
  // A clone of a clone, or of a retrieval, is refused.
  EXPECT_EQ(mrStatus(clone(c, 100)), kMrBadHandle);
  // The database waits for its clone; the clone is no database.
  EXPECT_EQ(mrClose(db), kMrBound);
  mrClearStatus(db);
  EXPECT_EQ(mrCacheClose(db), kMrBadHandle);
  mrClearStatus(db);
  const MrPoint centre{0, 0}, half{100, 100}, one[1] = {{100, 100}};
  MrPoint out[1];
  EXPECT_EQ(mrCacheLoad(db, 0, &centre, 2, 1, one, out), 0);
  EXPECT_EQ(mrStatus(db), kMrBadHandle);
  mrClearStatus(db);
  EXPECT_EQ(mrCacheLoad(c, 0, &centre, 2, -1, one, out), 0);
  EXPECT_EQ(mrStatus(c), kMrBadLevels);
  mrClearStatus(c);
  EXPECT_EQ(mrCacheLoad(c, 70000, &centre, 2, 1, one, out), 0);
  EXPECT_EQ(mrStatus(c), kMrBadSize);
  mrClearStatus(c);
  EXPECT_EQ(mrCacheLoad(c, 0, &centre, 2, 0, nullptr, nullptr), 1);
  MapDatabaseHandle* none = clone(db, 0);
  ASSERT_EQ(mrStatus(none), 0);
  EXPECT_EQ(mrCacheLoad(none, 0, &centre, 2, 1, one, out), 0);
  EXPECT_EQ(mrStatus(none), kMrBadSize);
  mrClearStatus(none);
  // Mode 0 needs a clone, and a search in mode 0 one with a cache.
  MapDatabaseHandle* r = mrRetrieveBegin(db, 0, 1, 0x01F, 2, &centre, &half, kParts, kItems);
  EXPECT_EQ(mrStatus(r), kMrBound);
  MrPoint nearest{};
  std::int32_t segment = 0, best = 0;
  FeatureInfo found;
  EXPECT_EQ(mrFeatureFind(db, &centre, 0x01F, &half, 2, 0, nullptr, 0, 0, &nearest, &segment, &found, &best), 0);
  EXPECT_EQ(mrStatus(db), kMrBadMode);
  mrClearStatus(db);
  EXPECT_EQ(mrFeatureFind(none, &centre, 0x01F, &half, 2, 0, nullptr, 0, 0, &nearest, &segment, &found, &best), 0);
  EXPECT_EQ(mrStatus(none), kMrBadMode);
  mrClearStatus(none);
  // A retrieval on the clone binds it: the clone waits for the retrieval's end.
  r = mrRetrieveBegin(c, 1, 1, 0x01F, 2, &centre, &half, kParts, kItems);
  ASSERT_EQ(mrStatus(r), 0);
  EXPECT_EQ(mrCacheClose(c), kMrBound);
  mrClearStatus(c);
  EXPECT_EQ(mrRetrieveEnd(r), 0);
  for (MapDatabaseHandle* each : clones) {
    mrClearStatus(each);
    EXPECT_EQ(mrCacheClose(each), 0);
  }
  clones.clear();
  EXPECT_EQ(mrClose(db), 0);
  dbs.clear();
}

// The ids of the grid's features whose tile lies within the neighbourhood of a point.
std::set<std::int32_t> tiles_near(MrPoint p, MrPoint half) {
  std::set<std::int32_t> out;
  const MrWindow w{p.x - half.x, p.y - half.y, p.x + half.x, p.y + half.y};
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 5; ++col) {
      // A tile's box as its parent's item gives it: the features' extent, the writer's one stored
      // unit (1024) above it, and the margin of one unit each side.
      const MrWindow t{col * kTile + kTile / 2 - 8192 - 1024, row * kTile + kTile / 2 - 8192 - 1024,
                       col * kTile + kTile / 2 + 8192 + 2048, row * kTile + kTile / 2 + 2048};
      if (t.x_min < w.x_max && w.x_min < t.x_max && t.y_min < w.y_max && w.y_min < t.y_max) {
        out.insert(10 * row + col);
        out.insert(1000 + 10 * row + col);
      }
    }
  return out;
}

// Preloaded around a point, a clone answers in mode 0 from its cache alone: the tiles of the
// neighbourhood, in slot order (nearest first), without touching a file; the search finds
// there what mode 1 finds.
TEST_F(KartCacheMaps, APreloadedCloneAnswersFromItsCacheAlone) {
  MapDatabaseHandle* db = open_grid();
  MapDatabaseHandle* c = clone(db, 0);
  const MrPoint at{2 * kTile + kTile / 2, 2 * kTile + kTile / 2};
  const MrPoint half[1] = {{kTile, kTile}};
  MrPoint out[1];
  EXPECT_EQ(mrCacheLoad(c, 12000, &at, 2, 1, half, out), 1);
  EXPECT_EQ(mrStatus(c), 0);
  EXPECT_EQ(out[0].x, kTile);
  const Counts before = g_counts;
  const std::vector<std::int32_t> got = ids(c, 0);
  EXPECT_EQ(g_counts.opens, before.opens);
  EXPECT_EQ(g_counts.reads, before.reads);
  EXPECT_EQ(std::set<std::int32_t>(got.begin(), got.end()), tiles_near(at, half[0]));
  EXPECT_EQ(got.size(), 18u);  // the centre tile and its eight neighbours
  // The nearest tile's slot first, its line before its point.
  EXPECT_EQ(got[0], 1022);
  EXPECT_EQ(got[1], 22);
  // A window in mode 0 keeps to the records it meets.
  const std::vector<std::int32_t> corner = ids(c, 0, 0x001, {kTile + kTile / 2, kTile + kTile / 2}, {1024, 1024});
  EXPECT_EQ(corner, std::vector<std::int32_t>{11});
  // The search in mode 0 and in mode 1 agree inside the neighbourhood.
  const MrPoint click{3 * kTile + kTile / 2 + 500, 2 * kTile + kTile / 2 - 300};
  const MrPoint window{5000, 5000};
  FeatureInfo f0, f1;
  MrPoint n0{}, n1{};
  std::int32_t s0 = 0, s1 = 0, b0 = 0, b1 = 0;
  ASSERT_EQ(mrFeatureFind(c, &click, 0x001, &window, 2, 0, nullptr, 0, 0, &n0, &s0, &f0, &b0), 1);
  EXPECT_EQ(g_counts.reads, before.reads);
  ASSERT_EQ(mrFeatureFind(db, &click, 0x001, &window, 2, 1, nullptr, 0, 0, &n1, &s1, &f1, &b1), 1);
  EXPECT_EQ(b0, b1);
  EXPECT_EQ(f0.locator.record_offset, f1.locator.record_offset);
  EXPECT_EQ(f0.locator.number, f1.locator.number);
  // Outside the neighbourhood mode 0 finds nothing: the tile there was never loaded.
  const MrPoint far{4 * kTile + kTile / 2, 4 * kTile + kTile / 2};
  EXPECT_EQ(mrFeatureFind(c, &far, 0x001, &window, 2, 0, nullptr, 0, 0, &n0, &s0, &f0, &b0), 0);
  EXPECT_EQ(b0, kMrFar);
  // The found feature set in mode 0 delivers from the cache; one the cache lacks gives 12.
  MapDatabaseHandle* r = mrRetrieveBegin(c, 0, 1, 0x001, 2, &click, &window, kParts, kItems);
  ASSERT_EQ(mrFeatureFind(c, &click, 0x001, &window, 2, 0, nullptr, 0, 0, &n0, &s0, &f0, &b0), 1);
  mrFeatureSet(r, &f0);
  EXPECT_EQ(mrStatus(r), 0);
  MrPoint points[8];
  FeatureInfo info;
  std::int32_t id = 0;
  FeatureId ref{};
  AttributeResult items[2] = {{4, &id}, {8, &ref}};
  ASSERT_EQ(mrFeaturePacket(r, 8, points, &info, items), 1);
  EXPECT_EQ(id, 23);
  ASSERT_EQ(mrFeatureFind(db, &far, 0x001, &window, 2, 1, nullptr, 0, 0, &n1, &s1, &f1, &b1), 1);
  mrFeatureSet(r, &f1);
  EXPECT_EQ(mrStatus(r), kMrBadMode);
  mrClearStatus(r);
  EXPECT_EQ(mrRetrieveEnd(r), 0);
  // Mode 1 on the clone reads its cache first and the map file for the rest.
  EXPECT_EQ(ids(c, 1).size(), 50u);
}

// A cache too small for the neighbourhood keeps the nearest tiles, and the half size it reports
// reaches only as far as what it holds; a preload nearer elsewhere lets the far ones go first.
TEST_F(KartCacheMaps, ASmallCloneKeepsTheNearestAndSaysHowFarItReaches) {
  MapDatabaseHandle* db = open_grid();
  MapDatabaseHandle* c = clone(db, 0);
  const MrPoint at{2 * kTile + kTile / 2, 2 * kTile + kTile / 2};
  const MrPoint half[1] = {{2 * kTile, kTile}};
  MrPoint out[1];
  // Room for the root's items and a few tiles only.
  EXPECT_EQ(mrCacheLoad(c, 1400, &at, 2, 1, half, out), 0);
  EXPECT_EQ(mrStatus(c), 0);
  EXPECT_LT(out[0].x, half[0].x);
  EXPECT_LE(out[0].y, half[0].y);
  // The reduced neighbourhood keeps the proportions of the one asked for.
  EXPECT_EQ(out[0].y, out[0].x / 2);
  const std::vector<std::int32_t> got = ids(c, 0);
  ASSERT_FALSE(got.empty());
  const std::set<std::int32_t> held(got.begin(), got.end());
  EXPECT_TRUE(held.count(22));
  // Everything inside the reported neighbourhood is held.
  for (std::int32_t id : tiles_near(at, out[0])) EXPECT_TRUE(held.count(id)) << id;
  // Growing the cache and loading again brings the whole neighbourhood.
  EXPECT_EQ(mrCacheLoad(c, 20000, &at, 2, 1, half, out), 1);
  const std::vector<std::int32_t> all = ids(c, 0);
  EXPECT_EQ(std::set<std::int32_t>(all.begin(), all.end()), tiles_near(at, half[0]));
  // Shrinking keeps the nearest: the centre tile stays, the result says the rest went.
  EXPECT_EQ(mrCacheLoad(c, 1400, &at, 2, 1, half, out), 0);
  const std::vector<std::int32_t> shrunk = ids(c, 0);
  EXPECT_TRUE(std::count(shrunk.begin(), shrunk.end(), 22));
  EXPECT_LT(shrunk.size(), all.size());
  // Moved to a corner, the clone drops what is no longer wanted and loads the new neighbourhood.
  const MrPoint corner{kTile / 2, kTile / 2};
  const MrPoint small[1] = {{kTile / 2, kTile / 2}};
  EXPECT_EQ(mrCacheLoad(c, 0, &corner, 2, 1, small, out), 1);
  EXPECT_EQ(ids(c, 0), (std::vector<std::int32_t>{1000, 0}));
}

// Two levels preloaded, each with its own neighbourhood; the root above the range is held as its
// header and child items.
TEST_F(KartCacheMaps, LevelsOfTheRangeTakeTheirOwnNeighbourhoods) {
  std::vector<std::uint8_t> ann(4, 0);
  Node root = grid(ann);
  // Level 3 between the root and the tiles: the tiles of each row under one record.
  Node top;
  top.level = 4;
  for (int row = 0; row < 5; ++row) {
    Node band;
    band.level = 3;
    Feature p;
    p.id = 500 + row;
    p.rings = {{{kTile / 2, row * kTile + kTile / 2}}};
    band.points.push_back(p);
    for (int col = 0; col < 5; ++col) {
      Node tile = root.children[static_cast<std::size_t>(5 * row + col)];
      tile.level = 2;
      band.children.push_back(tile);
    }
    top.children.push_back(band);
  }
  write("bands.map", mrtest::MapWriter(1).write(top));
  MapDatabaseHandle* db = mrOpen("C:\\", "BANDS", 1, 17000, &ops, &mr_heap_memory_ops());
  ASSERT_EQ(mrStatus(db), 0);
  dbs.push_back(db);
  MapDatabaseHandle* c = clone(db, 30000);
  const MrPoint at{2 * kTile + kTile / 2, 2 * kTile + kTile / 2};
  // Level 3 (the first, coarsest) within two tiles, level 2 within a quarter of one.
  const MrPoint halves[2] = {{2 * kTile, 2 * kTile}, {kTile / 4, kTile / 4}};
  MrPoint out[2];
  EXPECT_EQ(mrCacheLoad(c, 0, &at, 2, 2, halves, out), 1);
  // Level 2: only the centre tile.
  const std::vector<std::int32_t> fine = ids(c, 0);
  EXPECT_EQ(fine, (std::vector<std::int32_t>{1022, 22}));
  // Level 3 records are whole: a mode-0 retrieval at detail 3 delivers the bands' points.
  std::vector<std::int32_t> bands;
  const MrPoint centre{0, 0}, everywhere{1 << 30, 1 << 30};
  MapDatabaseHandle* r = mrRetrieveBegin(c, 0, 1, 0x001, 3, &centre, &everywhere, kParts, kItems);
  MrPoint points[4];
  FeatureInfo info;
  std::int32_t id = 0;
  FeatureId ref{};
  AttributeResult items[2] = {{4, &id}, {8, &ref}};
  while (mrFeaturePacket(r, 4, points, &info, items) == 1) bands.push_back(id);
  EXPECT_EQ(mrRetrieveEnd(r), 0);
  EXPECT_EQ(std::set<std::int32_t>(bands.begin(), bands.end()), (std::set<std::int32_t>{500, 501, 502, 503, 504}));
  // The search walks from the root held as items down to the centre tile.
  MrPoint nearest{};
  std::int32_t segment = 0, best = 0;
  FeatureInfo found;
  const MrPoint window{5000, 5000};
  EXPECT_EQ(mrFeatureFind(c, &at, 0x001, &window, 2, 0, nullptr, 0, 0, &nearest, &segment, &found, &best), 1);
  EXPECT_EQ(best, 0);
}

}  // namespace
