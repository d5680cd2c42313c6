#include "kartmap/mr_map.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "kartmap/mr_test_writer.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

using mrtest::Feature;
using mrtest::Node;

constexpr std::int16_t kAllParts[] = {1, 22, 256, 512, 1024};
constexpr std::int16_t kDrawItems[] = {1, 2, 4, 5, 6};

struct Kart : ::testing::Test {
  dos::testing::TempDir dir;
  std::vector<MapDatabaseHandle*> open_;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
  }
  void TearDown() override {
    for (MapDatabaseHandle* h : open_) mrClose(h);
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  MapDatabaseHandle* open(const char* name, std::int32_t size = 17000) {
    MapDatabaseHandle* h = mrOpen("C:\\", name, 1, size, &mr_dos_file_ops(), &mr_heap_memory_ops());
    if (h != nullptr && mrStatus(h) == 0) open_.push_back(h);
    return h;
  }
  // Every packet of a retrieval over the whole plane.
  struct Packet {
    FeatureInfo info;
    std::vector<MrPoint> points;
    std::int32_t id = 0;
    std::int16_t cls = 0;
    FeatureId ref{};
    std::array<std::int32_t, 4> box{};
  };
  std::vector<Packet> all(MapDatabaseHandle* db, std::uint32_t mask, int detail, std::int32_t max = 100,
                          MrPoint centre = {0, 0}, MrPoint half = {1 << 30, 1 << 30},
                          std::span<const std::int16_t> parts = kAllParts) {
    std::vector<Packet> out;
    MapDatabaseHandle* r = mrRetrieveBegin(db, 1, 1, mask, detail, &centre, &half, parts, kDrawItems);
    EXPECT_EQ(mrStatus(r), 0);
    std::vector<MrPoint> buf(static_cast<std::size_t>(max));
    for (int guard = 0; guard < 1000; ++guard) {
      Packet p;
      std::uint8_t type = 0;
      AttributeResult items[5] = {{4, &p.id}, {2, &p.cls}, {1, &type}, {8, &p.ref}, {16, p.box.data()}};
      if (mrFeaturePacket(r, max, buf, &p.info, items) == 0) break;
      p.points.assign(buf.begin(), buf.begin() + p.info.points_now);
      out.push_back(p);
    }
    EXPECT_EQ(mrStatus(r), 0);
    EXPECT_EQ(mrRetrieveEnd(r), 0);
    return out;
  }
};

// Decoded units are 256 to a map unit; the stored value is taken relative to the record's
// origin shifted by its level, in 16-bit arithmetic.
TEST(KartDecode, StoredCoordinatesDecodeRelativeToTheirRecord) {
  EXPECT_EQ(mr_decode(62500 + 10, 1000000, 4), 256040960);
  EXPECT_EQ(256040960 / 256, 1000160);
  // os = 65530, v = 4: ten stored units above os.
  EXPECT_EQ(mr_decode(4, 65530, 0), (65530 + 10) * 256);
  EXPECT_EQ(mr_decode(0, 0, 0), 0);
  EXPECT_EQ(mr_decode(0xFFFF, 0, 2), -1024);
}

TEST_F(Kart, OpeningRefusesBadArgumentsWithTheirStatus) {
  EXPECT_EQ(mrOpen("C:\\", "A", 1, 17000, &mr_dos_file_ops(), nullptr), nullptr);
  const struct {
    const char* name;
    int kind;
    std::int32_t size;
    std::int16_t status;
  } cases[] = {{"ABCDEFGHI", 1, 17000, kMrLongName}, {"A", 2, 17000, kMrBadKind}, {"A", 1, 0, kMrBadSize},
               {"A", 1, -5, kMrBadSize},           {"A", 1, 65536, kMrBadSize}, {"NOMAP", 1, 17000, kMrOpenFailed}};
  for (const auto& c : cases) {
    MapDatabaseHandle* h = mrOpen("C:\\", c.name, c.kind, c.size, &mr_dos_file_ops(), &mr_heap_memory_ops());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mrStatus(h), c.status) << c.name << " " << c.size;
    // A set status stays: nothing else happens on the handle.
    MrPoint centre{}, half{};
    mrExtent(h, &centre, &half);
    EXPECT_EQ(mrStatus(h), c.status);
    mrClearStatus(h);
    EXPECT_EQ(mrClose(h), 0);
  }
  EXPECT_EQ(mrStatus(nullptr), 1);
}

Node line_map() {
  // A root at level 6 with two children at level 2 (west and east) and a grandchild at level 0.
  Node root;
  root.level = 6;
  Node west, east, fine;
  west.level = east.level = 2;
  fine.level = 0;
  Feature street;
  street.id = 7;
  street.cls = 3;
  street.rings.resize(1);
  for (int i = 0; i < 25; ++i) street.rings[0].push_back({i * 1024, 4096 + (i % 2) * 1024});
  west.lines.push_back(street);
  Feature city;
  city.id = 9;
  city.rings = {{{200 * 1024, 300 * 1024}}};
  east.points.push_back(city);
  Feature lane;
  lane.id = 11;
  lane.rings = {{{210 * 1024, 10 * 1024}, {211 * 1024, 11 * 1024}}};
  east.lines.push_back(lane);
  Feature alley;
  alley.id = 12;
  alley.rings = {{{212 * 256, 12 * 256}, {213 * 256, 13 * 256}}};
  fine.lines.push_back(alley);
  east.children.push_back(fine);
  root.children = {west, east};
  return root;
}

// Packets of at most ten points: each after the first repeats the last point of the one before.
TEST_F(Kart, ALongLineComesInPacketsThatJoin) {
  write("roads.map", mrtest::MapWriter(1).write(line_map()));
  MapDatabaseHandle* db = open("ROADS");
  ASSERT_EQ(mrStatus(db), 0);
  EXPECT_EQ(mr_map_count(db), 1);
  const std::vector<Packet> p = all(db, 0x01E, 2, 10);
  ASSERT_GE(p.size(), 3u);
  const std::int32_t counts[3][3] = {{25, 10, 10}, {25, 10, 19}, {25, 7, 25}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i].info.part_points, counts[i][0]) << i;
    EXPECT_EQ(p[i].info.points_now, counts[i][1]) << i;
    EXPECT_EQ(p[i].info.points_done, counts[i][2]) << i;
    EXPECT_EQ(p[i].info.kind, 2);
  }
  EXPECT_EQ(p[1].points.front().x, p[0].points.back().x);
  EXPECT_EQ(p[2].points.front().x, p[1].points.back().x);
  EXPECT_EQ(p[2].points.back().x, 24 * 1024);
  EXPECT_EQ(p[2].points.back().y, 4096);
  EXPECT_EQ(p[0].id, 7);
  EXPECT_EQ(p[0].cls, 3);
  // The box of the part, all its points included.
  EXPECT_EQ(p[0].box[0], 0);
  EXPECT_EQ(p[0].box[2], 24 * 1024);
  EXPECT_EQ(p[0].box[3], 5120);
  // Level 2 delivers the two level-2 records and not the finer one below the east record.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[3].id, 11);
  // At detail 0 only the finest record, under the east one, is fine enough.
  const std::vector<Packet> fine = all(db, 0x01E, 0, 10);
  ASSERT_EQ(fine.size(), 1u);
  EXPECT_EQ(fine[0].id, 12);
  EXPECT_EQ(fine[0].points[1].x, 213 * 256);
  // Points alone.
  const std::vector<Packet> points = all(db, 0x001, 2);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].points[0].x, 200 * 1024);
  EXPECT_EQ(points[0].points[0].y, 300 * 1024);
}

TEST_F(Kart, AWindowAndItsClipPassOverWhatLiesOutside) {
  write("roads.map", mrtest::MapWriter(1).write(line_map()));
  MapDatabaseHandle* db = open("ROADS");
  ASSERT_EQ(mrStatus(db), 0);
  // A window around the east record only.
  std::vector<Packet> p = all(db, 0x01F, 2, 100, {210 * 1024, 10 * 1024}, {4096, 4096});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].id, 11);
  // A window whose edge only touches the lane's box passes it over.
  p = all(db, 0x01E, 2, 100, {209 * 1024, 10 * 1024}, {1024, 512});
  EXPECT_TRUE(p.empty());
}

TEST_F(Kart, RetrievalArgumentsAreCheckedAndACloseWaitsForTheEnd) {
  write("roads.map", mrtest::MapWriter(1).write(line_map()));
  MapDatabaseHandle* db = open("ROADS");
  ASSERT_EQ(mrStatus(db), 0);
  const MrPoint c{0, 0}, h{100, 100};
  const std::int16_t only4[] = {4}, with2[] = {2, 4}, bad_part[] = {23};
  const struct {
    std::uint32_t mask;
    std::span<const std::int16_t> parts, items;
    std::int16_t status;
  } cases[] = {{0x800, kAllParts, kDrawItems, kMrBadMask},
               {0x002, kAllParts, only4, kMrBadItems},
               {0x002, kAllParts, with2, 0},
               {0x002, bad_part, kDrawItems, kMrBadPartType}};
  for (const auto& k : cases) {
    MapDatabaseHandle* r = mrRetrieveBegin(db, 1, 1, k.mask, 2, &c, &h, k.parts, k.items);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(mrStatus(r), k.status);
    if (k.status == 0) {
      EXPECT_EQ(mrClose(db), kMrBound);
      mrClearStatus(db);
      EXPECT_EQ(mrRetrieveEnd(r), 0);
    }
  }
  // A retrieval takes the first idle handle of the chain; one is made only when all are busy.
  MapDatabaseHandle* r[3];
  for (MapDatabaseHandle*& each : r) each = mrRetrieveBegin(db, 1, 1, 0x002, 2, &c, &h, kAllParts, kDrawItems);
  EXPECT_NE(r[0], r[1]);
  EXPECT_NE(r[1], r[2]);
  EXPECT_EQ(mrRetrieveEnd(r[2]), 0);
  EXPECT_EQ(mrRetrieveEnd(r[1]), 0);
  EXPECT_EQ(mrRetrieveBegin(db, 1, 1, 0x002, 2, &c, &h, kAllParts, kDrawItems), r[1]);
  EXPECT_EQ(mrRetrieveEnd(r[1]), 0);
  EXPECT_EQ(mrRetrieveEnd(r[0]), 0);
  EXPECT_EQ(mrClose(db), 0);
  open_.clear();
}

// An area with two inner rings has three parts with the outer and inner ring types; a format 2
// area's index parts resolve to points of its ring.
TEST_F(Kart, AreasGiveTheirRingsAndIndexParts) {
  Node root;
  root.level = 4;
  Node leaf;
  leaf.level = 1;
  Feature lake;
  lake.ring_table = true;
  lake.rings = {{{0, 0}, {40960, 0}, {40960, 40960}, {0, 0}},
                {{512, 512}, {1024, 512}, {512, 1024}},
                {{2048, 2048}, {2560, 2048}, {2048, 2560}}};
  leaf.areas.push_back(lake);
  root.children.push_back(leaf);
  write("lakes.map", mrtest::MapWriter(1).write(root));
  MapDatabaseHandle* db = open("LAKES");
  ASSERT_EQ(mrStatus(db), 0);
  const std::int16_t rings[] = {256, 512};
  std::vector<Packet> p = all(db, 0x7E0, 2, 100, {0, 0}, {1 << 30, 1 << 30}, rings);
  ASSERT_EQ(p.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i].info.parts, 3);
    EXPECT_EQ(p[i].info.part, i + 1);
    EXPECT_EQ(p[i].info.part_type, i == 0 ? 256 : 512);
  }
  EXPECT_EQ(p[2].points[1].x, 2560);

  // Cutting the outer ring short: the inner rings follow, numbered as before; when no type is
  // left the feature goes on where it was.
  {
    const MrPoint centre{0, 0}, half{1 << 30, 1 << 30};
    MapDatabaseHandle* r = mrRetrieveBegin(db, 1, 1, 0x7E0, 2, &centre, &half, rings, kDrawItems);
    MrPoint pts[2];
    FeatureInfo info;
    std::int32_t id = 0, box[4] = {};
    std::int16_t cls = 0;
    std::uint8_t type = 0;
    FeatureId ref{};
    AttributeResult items[5] = {{4, &id}, {2, &cls}, {1, &type}, {8, &ref}, {16, box}};
    EXPECT_EQ(mrNextPartType(r), 0);  // no feature yet
    ASSERT_EQ(mrFeaturePacket(r, 2, pts, &info, items), 1);
    EXPECT_EQ(info.points_done, 2);
    EXPECT_EQ(mrNextPartType(r), 512);
    ASSERT_EQ(mrFeaturePacket(r, 2, pts, &info, items), 1);
    EXPECT_EQ(info.part, 2);
    EXPECT_EQ(info.part_type, 512);
    EXPECT_EQ(info.points_done, 2);
    EXPECT_EQ(pts[0].x, 512);
    EXPECT_EQ(mrNextPartType(r), 0);
    ASSERT_EQ(mrFeaturePacket(r, 2, pts, &info, items), 1);
    EXPECT_EQ(info.part, 2);
    EXPECT_EQ(info.points_done, 3);
    ASSERT_EQ(mrFeaturePacket(r, 2, pts, &info, items), 1);
    EXPECT_EQ(info.part, 3);
    EXPECT_EQ(pts[0].x, 2048);
    EXPECT_EQ(mrStatus(r), 0);
    EXPECT_EQ(mrRetrieveEnd(r), 0);
    EXPECT_EQ(mrNextPartType(db), 0);
    EXPECT_EQ(mrStatus(db), kMrBadHandle);
    mrClearStatus(db);
  }

  Node root2 = root;
  Feature park;
  park.rings = {{{0, 0}, {2560, 0}, {2560, 2560}}};
  park.index_parts = {{2, 0, 2}, {1}};
  root2.children[0].areas = {park};
  write("parks.map", mrtest::MapWriter(2).write(root2));
  MapDatabaseHandle* db2 = open("PARKS");
  ASSERT_EQ(mrStatus(db2), 0);
  const std::int16_t indexed[] = {1024};
  p = all(db2, 0x7E0, 2, 100, {0, 0}, {1 << 30, 1 << 30}, indexed);
  ASSERT_EQ(p.size(), 2u);
  ASSERT_EQ(p[0].points.size(), 3u);
  EXPECT_EQ(p[0].points[0].x, 2560);
  EXPECT_EQ(p[0].points[0].y, 2560);
  EXPECT_EQ(p[0].points[1].x, 0);
  EXPECT_EQ(p[0].points[2].y, 2560);
  EXPECT_EQ(p[1].points[0].x, 2560);
  EXPECT_EQ(p[1].points[0].y, 0);
  // The stored box of a format 2 area.
  EXPECT_EQ(p[0].box[2], 2560);
}

TEST_F(Kart, AttributesAreWalkedItemByItem) {
  Node root = line_map();
  std::vector<std::uint8_t> ann(16, 0);
  const std::int32_t at = static_cast<std::int32_t>(ann.size());
  // Texts are stored with their terminator.
  mrtest::add_attributes(ann, {{1, std::string("MAIN STREET", 12)}, {2, std::string("\x05\x00", 2)}});
  const std::int32_t single = static_cast<std::int32_t>(ann.size());
  mrtest::add_attributes(ann, {{1, "0123456789"}});
  root.children[0].lines[0].ann = at;
  write("roads.map", mrtest::MapWriter(1).write(root));
  write("roads.ann", ann);
  MapDatabaseHandle* db = open("ROADS");
  ASSERT_EQ(mrStatus(db), 0);
  const std::vector<Packet> p = all(db, 0x01E, 2);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].ref.map, 0);
  EXPECT_EQ(p[0].ref.attributes, at);

  char text[80] = {};
  std::int16_t value = 0;
  AttributeResult res[2] = {{80, text}, {2, &value}};
  const std::int16_t text_code[] = {8}, any[] = {10};
  std::int32_t pos = 0;
  EXPECT_EQ(mrFeatureAttrib(db, &p[0].ref, text_code, &pos, 1, res), 1);
  EXPECT_STREQ(text, "MAIN STREET");
  EXPECT_EQ(res[0].kind, 8);
  // Both items, the second a value.
  pos = 0;
  EXPECT_EQ(mrFeatureAttrib(db, &p[0].ref, any, &pos, 2, res), 2);
  EXPECT_EQ(res[1].kind, 9);
  EXPECT_EQ(value, 5);
  // A text of ten bytes in a room of four: three characters and the end.
  char small[4] = {'x', 'x', 'x', 'x'};
  AttributeResult one[2] = {{4, small}, {4, small}};
  const FeatureId single_id{0, single};
  pos = 0;
  EXPECT_EQ(mrFeatureAttrib(db, &single_id, any, &pos, 2, one), 1);  // the end item is not an item
  EXPECT_STREQ(small, "012");
  // No attributes: nothing, and no status.
  const FeatureId none{0, 0};
  pos = 0;
  EXPECT_EQ(mrFeatureAttrib(db, &none, any, &pos, 1, res), 0);
  EXPECT_EQ(mrStatus(db), 0);
  // An offset past the file's end reads nothing that is not there.
  const FeatureId past{0, 100000};
  EXPECT_EQ(mrFeatureAttrib(db, &past, any, &pos, 1, res), 0);
  EXPECT_EQ(mrStatus(db), 0);
}

TEST_F(Kart, ACatalogueListsItsMapsAndTheirExtent) {
  write("roads.map", mrtest::MapWriter(1).write(line_map()));
  write("lanes.map", mrtest::MapWriter(1).write(line_map()));
  MapCatalogueEntry a{}, b{};
  std::memcpy(a.name, "ROADS.X", 7);
  std::memcpy(b.name, "LANES.", 6);
  a.x_min = 0, a.y_min = 0, a.x_max = 10, a.y_max = 10;
  b.x_min = 20, b.y_min = 0, b.x_max = 30, b.y_max = 4;
  write("metro.tbl", mrtest::catalogue({a, b}));
  MapDatabaseHandle* db = open("METRO");
  ASSERT_EQ(mrStatus(db), 0);
  EXPECT_EQ(mr_map_count(db), 2);
  MrPoint centre{}, half{};
  mrExtent(db, &centre, &half);
  EXPECT_EQ(centre.x, 3840);
  EXPECT_EQ(centre.y, 1280);
  EXPECT_EQ(half.x, 3840);
  EXPECT_EQ(half.y, 1280);
  // Both maps are read, in catalogue order.
  EXPECT_EQ(all(db, 0x001, 2).size(), 2u);
  // A catalogue naming a missing map fails the open.
  std::memcpy(b.name, "GONE.", 5);
  write("bad.tbl", mrtest::catalogue({a, b}));
  MapDatabaseHandle* bad = open("BAD");
  EXPECT_EQ(mrStatus(bad), kMrOpenFailed);
  mrClearStatus(bad);
  mrClose(bad);
  // A short catalogue.
  write("short.tbl", {0, 0, 5});
  MapDatabaseHandle* shrt = open("SHORT");
  EXPECT_EQ(mrStatus(shrt), kMrShortRead);
  mrClearStatus(shrt);
  mrClose(shrt);
}

// A damaged tree: a child that does not point back is passed over, a child that points at its
// own parent again is not entered twice, and a truncated file ends the walk cleanly.
TEST_F(Kart, ADamagedTreeIsWalkedWithoutLoopsOrReadsPastIt) {
  std::vector<std::uint8_t> good = mrtest::MapWriter(1).write(line_map());
  write("roads.map", good);
  MapDatabaseHandle* db = open("ROADS");
  ASSERT_EQ(mrStatus(db), 0);
  const std::size_t full = all(db, 0x01F, 2).size();
  // The west child's back link broken: its features go.
  std::vector<std::uint8_t> broken = good;
  // Item 1 of the root points to the west child; the child's item 0 back to the root.
  const std::size_t west = static_cast<std::size_t>(broken[42 + 14] | (broken[42 + 15] << 8));
  broken[west + 42] ^= 0x55;
  write("broken.map", broken);
  MapDatabaseHandle* b = open("BROKEN");
  ASSERT_EQ(mrStatus(b), 0);
  EXPECT_LT(all(b, 0x01F, 2).size(), full);
  // A map of a record format this library does not know: its features are never looked at.
  std::vector<std::uint8_t> unknown = good;
  unknown[static_cast<std::size_t>(unknown[2] | (unknown[3] << 8)) + 6] = 3;
  write("unknown.map", unknown);
  MapDatabaseHandle* u = open("UNKNOWN");
  ASSERT_EQ(mrStatus(u), 0);
  EXPECT_TRUE(all(u, 0x7FF, 2).empty());
  const MrPoint at{0, 4096}, around{5000, 5000};
  MrPoint nearest{};
  std::int32_t segment = 0, best = 0;
  FeatureInfo found;
  EXPECT_EQ(mrFeatureFind(u, &at, 0x7FF, &around, 2, 1, nullptr, 0, 0, &nearest, &segment, &found, &best), 0);
  EXPECT_EQ(mrStatus(u), 0);
  // The same map in its own format finds the street there.
  EXPECT_EQ(mrFeatureFind(db, &at, 0x7FF, &around, 2, 1, nullptr, 0, 0, &nearest, &segment, &found, &best), 1);
  EXPECT_LT(best, 256);
  // Every prefix of the file: no crash, no read past it.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    write("cut.map", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    MapDatabaseHandle* c = mrOpen("C:\\", "CUT", 1, 17000, &mr_dos_file_ops(), &mr_heap_memory_ops());
    if (mrStatus(c) == 0) {
      MrPoint centre{0, 0}, half{1 << 30, 1 << 30};
      MapDatabaseHandle* r = mrRetrieveBegin(c, 1, 1, 0x7FF, 0, &centre, &half, kAllParts, kDrawItems);
      MrPoint pts[16];
      FeatureInfo info;
      std::int32_t id = 0;
      std::int16_t cls = 0;
      std::uint8_t type = 0;
      FeatureId ref{};
      std::int32_t box[4];
      AttributeResult items[5] = {{4, &id}, {2, &cls}, {1, &type}, {8, &ref}, {16, box}};
      for (int i = 0; i < 200 && mrFeaturePacket(r, 16, pts, &info, items) == 1; ++i) {
      }
      mrClearStatus(r);
      mrRetrieveEnd(r);
    }
    mrClearStatus(c);
    mrClose(c);
  }
}

TEST(KartSearch, DistancesAreOctagonalAndCapped) {
  EXPECT_EQ(mr_distance(3, 4), 5);
  EXPECT_EQ(mr_distance(10, 0), 10);
  EXPECT_EQ(mr_distance(-10, 0), 10);
  EXPECT_EQ(mr_distance(1000000000, 0), kMrFar);
}

// A leaf of an area with a hole, a street and a point where the street meets the area.
Node search_map() {
  Node root;
  root.level = 4;
  Node leaf;
  leaf.level = 1;
  Feature park;
  park.ring_table = true;
  park.rings = {{{0, 0}, {40960, 0}, {40960, 40960}, {0, 40960}},
                {{10240, 10240}, {20480, 10240}, {20480, 20480}, {10240, 20480}}};
  park.ann = 0;
  leaf.areas.push_back(park);
  Feature street;
  street.id = 21;
  street.rings = {{{51200, 0}, {51200, 20480}, {51200, 40960}}};
  leaf.lines.push_back(street);
  Feature corner;
  corner.id = 22;
  corner.rings = {{{40960, 0}}};
  leaf.points.push_back(corner);
  Feature gate;
  gate.id = 23;
  gate.rings = {{{45056, 0}}};
  leaf.points.push_back(gate);
  root.children.push_back(leaf);
  return root;
}

TEST_F(Kart, TheNearestFeatureIsFoundAndItsNameRead) {
  Node root = search_map();
  std::vector<std::uint8_t> ann(8, 0);
  root.children[0].lines[0].ann = static_cast<std::int32_t>(ann.size());
  mrtest::add_attributes(ann, {{1, std::string("HARBOUR ROAD", 13)}});
  write("park.map", mrtest::MapWriter(1).write(root));
  write("park.ann", ann);
  MapDatabaseHandle* db = open("PARK");
  ASSERT_EQ(mrStatus(db), 0);
  const MrPoint half{5000, 5000};
  const struct {
    MrPoint at;
    std::uint32_t mask;
    bool found;
    std::int32_t kind;  // of the feature found
    std::int32_t best;
    std::int32_t number = 1;  // of the feature found within its kind
  } cases[] = {
      {{30000, 30000}, 0x7FF, true, 4, 0},   // inside the park, its boundary far away
      {{15000, 15000}, 0x7E0, true, 4, 0},   // in the hole: only the outer ring counts
      {{40960, 0}, 0x7FF, true, 4, 0},       // on the boundary, where the corner point also is
      {{40960, 0}, 0x001, true, 1, 0},       // points only
      {{45056, 0}, 0x001, true, 1, 0, 2},    // the second point
      {{43008, 0}, 0x001, true, 1, 2048, 1},  // halfway between the two: the first stays
      {{50000, 20480}, 0x01E, true, 2, 1200},  // beside the street
      {{90000, 90000}, 0x7FF, false, 0, kMrFar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " mask " + std::to_string(c.mask));
    MrPoint nearest{};
    std::int32_t segment = -1, best = 0;
    FeatureInfo info;
    EXPECT_EQ(mrFeatureFind(db, &c.at, c.mask, &half, 1, 1, nullptr, 0, 0, &nearest, &segment, &info, &best),
              c.found ? 1 : 0);
    EXPECT_EQ(mrStatus(db), 0);
    EXPECT_EQ(best, c.best);
    if (c.found) {
      EXPECT_EQ(info.locator.kind, c.kind);
      EXPECT_EQ(info.locator.number, c.number);
    }
  }
  // No map has records at level 3.
  MrPoint nearest{};
  std::int32_t segment = -1, best = 0;
  FeatureInfo info;
  const MrPoint on{51200, 100};
  EXPECT_EQ(mrFeatureFind(db, &on, 0x01E, &half, 3, 1, nullptr, 0, 0, &nearest, &segment, &info, &best), 0);
  // The street under a click, its name read as the picking reads it.
  ASSERT_EQ(mrFeatureFind(db, &on, 0x01E, &half, 1, 1, nullptr, 0, 0, &nearest, &segment, &info, &best), 1);
  EXPECT_EQ(segment, 0);
  EXPECT_LT(best, 5000);
  const std::int16_t parts[] = {1, 22}, items[] = {6, 5};
  MapDatabaseHandle* r = mrRetrieveBegin(db, 1, 1, 0x01E, 1, &on, &half, parts, items);
  ASSERT_EQ(mrStatus(r), 0);
  mrFeatureSet(r, &info);
  ASSERT_EQ(mrStatus(r), 0);
  MrPoint pts[10];
  std::int32_t box[4] = {};
  FeatureId ref{};
  AttributeResult res[2] = {{16, box}, {8, &ref}};
  FeatureInfo got;
  ASSERT_EQ(mrFeaturePacket(r, 10, pts, &got, res), 1);
  EXPECT_EQ(got.points_now, 3);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[3], 40960);
  char name[80] = {};
  AttributeResult text[1] = {{80, name}};
  const std::int16_t any[] = {10};
  std::int32_t pos = 0;
  EXPECT_EQ(mrFeatureAttrib(r, &ref, any, &pos, 1, text), 1);
  EXPECT_STREQ(name, "HARBOUR ROAD");
  EXPECT_EQ(mrRetrieveEnd(r), 0);
  // A filter that refuses every candidate finds nothing.
  EXPECT_EQ(mrFeatureFind(db, &on, 0x7FF, &half, 1, 1, [](std::int16_t, std::int16_t, MapDatabaseHandle*,
                                                          const FeatureInfo*) { return 0; },
                          0, 0, &nearest, &segment, &info, &best),
            0);
}

}  // namespace
