/*
 * Builds the map files, reads them back with the readers' own cell walk, key seek and group
 * decoder, and compares the result with the lists that kvl::build returns. Decoded cell groups are
 * first gathered into one set of tuples, and the stored segments and points are then looked up
 * there under the cell keys of their positions. Index names are sought one by one, the way a
 * reader would. The same round trip runs on a real extract, skipped when absent, and on a
 * hand-made one whose names and counts are known in advance. Name classification and highway
 * shields are tested without files.
 */
#include "tools/kvtool/map/kvl_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "geocode/street_record.h"
#include "mapview/kvl_files.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "records/kf.h"

namespace {

// Real data: the Andorra extract beside the source tree (© OpenStreetMap contributors, ODbL).
const std::string kAndorra = std::string(KV_SOURCE_DIR) + "/../shared/data/osm/andorra.osm.gz";

using Seen = std::set<std::tuple<std::string, std::string, std::int32_t, std::int32_t, std::int32_t, std::int32_t>>;

// Every group of every record of one kind over a view, as (cell key, name, start, end).
void collect(KeyedFile* f, char kind, const ViewExtent& view, Seen& seen) {
  // Lives outside the callback and is cleared only once, so each later record starts from whatever
  // the one before left behind.
  StreetRecord r;
  gcd_clear_street_record(r);
  map_walk_cells(f, kind, view, [&](const std::uint8_t* rec, int n) {
    const std::uint8_t* p = rec + kCellStreamOffset;
    const std::uint8_t* end = rec + n;
    // The first group of every record decodes the same from any state.
    StreetRecord other;
    // A field that the first group fails to set keeps this filler and then differs from r in the
    // comparisons below.
    std::memset(&other, 0x5A, sizeof other);
    // Decoding does not move p: the loop decodes the same bytes again into r and steps on by the
    // length held in the returned word.
    const std::uint16_t g0 = gcd_decode_street_record(other, p, end);
    bool first = true;
    while (p < end) {
      const std::uint16_t g = gcd_decode_street_record(r, p, end);
      // A zero length ends the stream. Without the break p would never advance, and the check
      // after the loop needs p left on the end byte.
      if ((g & kGroupLengthMask) == 0) break;
      if (first) {
        EXPECT_EQ(g, g0);
        EXPECT_EQ(std::memcmp(other.name_text, r.name_text, 20), 0);
        EXPECT_EQ(other.start_lat, r.start_lat);
        EXPECT_EQ(other.end_lon, r.end_lon);
        EXPECT_EQ(other.feature_class, r.feature_class);
        EXPECT_TRUE(g & kGroupJumped);
        first = false;
      }
      // Neither the key nor the name is read as a terminated string, so both get explicit lengths.
      // Names keep their blank padding to match StoredSegment::name.
      seen.emplace(std::string(reinterpret_cast<const char*>(rec), kCellKeyLength), std::string(r.name_text, 20),
                   r.start_lat, r.start_lon, r.end_lat, r.end_lon);
      p += g & kGroupLengthMask;
    }
    EXPECT_EQ(*p, 0) << "every stream ends with its end byte";
    EXPECT_LE(n, kCellRecordBuffer);
    return true;
  });
}

// The street index's find: the first block whose key is not below the kind and the first five
// characters, then group by group until the name is reached or passed.
bool find_in_index(KeyedFile* f, char kind, const std::string& name_key) {
  // Holds the search key first and is then overwritten by the block found.
  std::uint8_t rec[kKfMaxRecord];
  rec[0] = static_cast<std::uint8_t>(kind);
  std::memcpy(rec + 1, name_key.data(), 5);
  std::int16_t n = kf_seek(f, rec, 0, kIndexKeyLength);
  // When the seek gives nothing, n stays at or below zero, the loop is skipped and the name counts
  // as not found.
  if (n > 0) n = kf_copy_current(f, rec, sizeof rec);
  while (n > 0 && rec[0] == kind) {
    StreetRecord r;
    // Cleared for each block, unlike in collect, so a block has to decode without help from the
    // one before it.
    gcd_clear_street_record(r);
    const std::uint8_t* p = rec + kIndexStreamOffset;
    const std::uint8_t* end = rec + n;
    while (p < end) {
      const std::uint16_t g = gcd_decode_street_record(r, p, end);
      if ((g & kGroupLengthMask) == 0) break;
      // Compares all 20 characters, so name_key must be at least that long; the seek used only
      // five. Groups are in key order, so a smaller name_key means its place has been passed.
      const int c = std::memcmp(name_key.data(), r.name_key, 20);
      if (c == 0) return true;
      if (c < 0) return false;
      p += g & kGroupLengthMask;
    }
    n = kf_next(f, rec, sizeof rec, 0);
  }
  return false;
}

// x is longitude and y latitude. The bounds start inside out, so the first point sets all four.
ViewExtent extent_of(const kvl::Built& b) {
  ViewExtent v{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  auto add = [&v](std::int32_t lat, std::int32_t lon) {
    v.x_min = std::min(v.x_min, lon);
    v.x_max = std::max(v.x_max, lon);
    v.y_min = std::min(v.y_min, lat);
    v.y_max = std::max(v.y_max, lat);
  };
  for (const auto& s : b.segments) add(s.lat1, s.lon1), add(s.lat2, s.lon2);
  for (const auto& p : b.points) add(p.lat, p.lon);
  return v;
}

// Returns void because the ASSERT macros need it; a failed one leaves this helper but not the
// calling test. The code is passed as "ad" while the file is opened as AD.KVL, so the build has to
// upper-case it where the host tells case apart.
void round_trip(const osm::Data& data, const std::string& dir) {
  kvl::Built built;
  std::string error;
  ASSERT_TRUE(kvl::build(data, "ad", dir, built, error)) << error;
  KeyedFile* map = kf_open_host((dir + "/AD.KVL").c_str(), kKfReadOnly);
  KeyedFile* bnd = kf_open_host((dir + "/KVBND.LIB").c_str(), kKfReadOnly);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(bnd, nullptr);
  const ViewExtent view = extent_of(built);
  Seen seen;
  collect(map, kCellStreet, view, seen);
  collect(map, kCellHighway, view, seen);
  collect(bnd, kCellHighway, view, seen);
  collect(map, kCellPlace, view, seen);
  collect(map, kCellCity, view, seen);
  std::size_t checked = 0;
  for (const kvl::StoredSegment& s : built.segments) {
    // Borders share the highway cell kind, though they lie in the boundary file.
    const char kind = s.layer == 'c' ? kCellStreet : kCellHighway;
    // Each end is looked up under its own cell key. For a segment within one cell both lookups hit
    // the same entry.
    for (const auto& [lat, lon] : {std::pair{s.lat1, s.lon1}, std::pair{s.lat2, s.lon2}}) {
      char key[kCellKeyLength];
      map_cell_key_of(kind, lat, lon, key);
      ASSERT_TRUE(seen.count({std::string(key, sizeof key), s.name, s.lat1, s.lon1, s.lat2, s.lon2}))
          << s.layer << " " << s.name << " " << s.lat1 << "," << s.lon1 << " in " << std::string(key, sizeof key);
      ++checked;
    }
    EXPECT_LE(std::max(std::abs(s.lat2 - s.lat1), std::abs(s.lon2 - s.lon1)), kvl::kMaxStep);
  }
  EXPECT_EQ(checked, 2 * built.segments.size());
  for (const kvl::StoredPoint& p : built.points) {
    // Major cities are not in the cells collected above; they are counted separately below.
    if (p.kind == kMajorCity) continue;
    char key[kCellKeyLength];
    map_cell_key_of(p.kind, p.lat, p.lon, key);
    // A point decodes as a segment of no length, hence the same position twice.
    EXPECT_TRUE(seen.count({std::string(key, sizeof key), p.name, p.lat, p.lon, p.lat, p.lon})) << p.name;
  }
  // Major cities: unpacked records in key order.
  std::size_t majors = 0;
  map_walk_major_cities(map, [&](const std::uint8_t* rec, int n) {
    EXPECT_EQ(n, kMajorCityRecordSize);
    StreetRecord r;
    std::memcpy(&r, rec + kMajorCityKeyLength, sizeof r);
    EXPECT_EQ(r.start_lat, r.end_lat);
    ++majors;
    return true;
  });
  std::size_t want_majors = 0;
  for (const kvl::StoredPoint& p : built.points) want_majors += p.kind == kMajorCity;
  EXPECT_EQ(majors, want_majors);
  for (const std::string& key : built.street_keys) EXPECT_TRUE(find_in_index(map, kIndexStreet, key)) << key;
  for (const std::string& key : built.city_keys) EXPECT_TRUE(find_in_index(map, kIndexCity, key)) << key;
  EXPECT_FALSE(find_in_index(map, kIndexStreet, "ZZZZZZZZZZNOSUCHNAME"));
  kf_close(map);
  kf_close(bnd);
}

TEST(KvlBuildTest, AndorraRoundTrip) {
  if (!std::filesystem::exists(kAndorra)) GTEST_SKIP() << "no OpenStreetMap extract at " << kAndorra;
  osm::Data data;
  std::string error;
  ASSERT_TRUE(osm::read(kAndorra, data, error)) << error;
  dos::testing::TempDir dir;
  dos::clear_break();
  round_trip(data, dir.path());
}

// A small extract that reaches every kind of record and splits one long street over several
// records of a cell.
TEST(KvlBuildTest, SyntheticExtractRoundTrip) {
  std::string xml = "<osm>\n";
  auto node = [&xml](long id, double lat, double lon, const std::string& tags = "") {
    xml += "<node id=\"" + std::to_string(id) + "\" lat=\"" + std::to_string(lat) + "\" lon=\"" +
           std::to_string(lon) + "\">" + tags + "</node>\n";
  };
  // A street zigzagging over 600 points in one 3-minute cell, and one crossing a cell edge.
  for (int i = 0; i < 600; ++i) node(1000 + i, 42.5110 + (i % 2) * 0.0009, 1.5110 + i * 0.00004);
  // From node 1 to node 2 is 20 units of latitude, more than kMaxStep, so at least two pieces.
  // From node 2 to node 3 is 1000 units of longitude, at least 67 pieces.
  node(1, 42.4990, 1.5200), node(2, 42.5010, 1.5200), node(3, 42.5010, 1.6200);
  node(4, 42.5050, 1.5300, "<tag k=\"place\" v=\"town\"/><tag k=\"name\" v=\"Escaldes-Engordany\"/>");
  node(5, 42.5060, 1.5310, "<tag k=\"place\" v=\"hamlet\"/><tag k=\"name\" v=\"Engolasters\"/>");
  node(6, 42.5070, 1.5320, "<tag k=\"amenity\" v=\"school\"/>");
  xml += "<way id=\"1\">";
  for (int i = 0; i < 600; ++i) xml += "<nd ref=\"" + std::to_string(1000 + i) + "\"/>";
  xml += "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"Carrer de la Unió\"/></way>\n";
  // Having both a reference and a name, this way is expected in both layers: as highway "ST 2" and
  // as street "AVINGUDA MERITXELL".
  xml += "<way id=\"2\"><nd ref=\"1\"/><nd ref=\"2\"/><nd ref=\"3\"/><tag k=\"highway\" v=\"primary\"/>"
         "<tag k=\"ref\" v=\"CG-2\"/><tag k=\"name\" v=\"Avinguda Meritxell\"/></way>\n";
  xml += "<way id=\"3\"><nd ref=\"2\"/><nd ref=\"3\"/><tag k=\"highway\" v=\"service\"/></way>\n";
  xml += "<way id=\"4\"><nd ref=\"1\"/><nd ref=\"3\"/><tag k=\"highway\" v=\"footway\"/></way>\n";
  // Carries no tags of its own; it becomes a border only through the relation that names it as
  // outer member.
  xml += "<way id=\"5\"><nd ref=\"1\"/><nd ref=\"3\"/></way>\n";
  xml += "<relation id=\"9\"><member type=\"way\" ref=\"5\" role=\"outer\"/><tag k=\"boundary\" "
         "v=\"administrative\"/><tag k=\"admin_level\" v=\"2\"/></relation>\n</osm>\n";
  osm::Data data;
  std::string error;
  ASSERT_TRUE(osm::parse(xml, data, error)) << error;
  dos::testing::TempDir dir;
  dos::clear_break();
  round_trip(data, dir.path());

  // round_trip keeps its Built to itself, so the files are built once more, replacing the first
  // ones.
  kvl::Built built;
  ASSERT_TRUE(kvl::build(data, "AD", dir.path(), built, error)) << error;
  std::set<std::string> names[3];
  for (const auto& s : built.segments) names[s.layer == 'c' ? 0 : s.layer == 'a' ? 1 : 2].insert(s.name);
  EXPECT_EQ(names[0], (std::set<std::string>{"CARRER DE LA UNIO   ", "AVINGUDA MERITXELL  ", "UNKNOWN             "}));
  EXPECT_EQ(names[1], std::set<std::string>{"ST 2                "});
  EXPECT_EQ(names[2], std::set<std::string>{"BORDER              "});
  EXPECT_GT(built.map_records, 3);  // the long street took more than one record
  // Two streets, UNKNOWN not indexed; the long street is cut into blocks.
  EXPECT_EQ(std::set<std::string>(built.street_keys.begin(), built.street_keys.end()).size(), 2u);
  // A key repeats for each block of its street, so the set above counts streets and this vector
  // counts blocks.
  EXPECT_GT(built.street_keys.size(), 2u);
  // Of the three tagged nodes only the town and the hamlet have names.
  EXPECT_EQ(built.city_keys.size(), 2u);
  EXPECT_EQ(built.points.size(), 3u);
  // The area code must be two letters, so a digit is refused.
  EXPECT_FALSE(kvl::build(data, "A1", dir.path(), built, error));
}

TEST(KvlBuildTest, NamesAndShields) {
  // "AVINGUDA DE MERITXELL" has 21 characters and loses its last. "PL." leads the name, so it
  // stays in the text without its dot and sets no type. "PARK" stays a name because no other word
  // would remain.
  const struct {
    const char* in;
    const char* text;
    int type, prefix, suffix;
  } cases[] = {
      {"N MAIN ST", "MAIN", 192, 1, 0},
      {"RUE DE LA PAIX", "RUE DE LA PAIX", 0, 0, 0},
      {"AVINGUDA DE MERITXELL", "AVINGUDA DE MERITXEL", 0, 0, 0},
      {"PL. DEL POBLE", "PL DEL POBLE", 0, 0, 0},
      {"ELM AVE", "ELM", 28, 0, 0},
      {"PARK", "PARK", 0, 0, 0},
      {"BROADWAY E", "BROADWAY", 0, 0, 3},
      {"", "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const kvl::StreetName n = kvl::classify_street(c.in);
    EXPECT_EQ(n.text, c.text) << c.in;
    EXPECT_EQ(n.type, c.type) << c.in;
    EXPECT_EQ(n.prefix, c.prefix) << c.in;
    EXPECT_EQ(n.suffix, c.suffix) << c.in;
  }
  // The road class picks the prefix and the reference gives only its first run of digits, so
  // "CG-3a" yields 3.
  EXPECT_EQ(kvl::shield_name("primary", "CG-3a"), "ST 3");
  EXPECT_EQ(kvl::shield_name("trunk", "N-145"), "US 145");
  EXPECT_EQ(kvl::shield_name("motorway", "A9"), "I9");
  EXPECT_EQ(kvl::shield_name("primary", "FIXME"), "");
  // The number is cut to its first four digits.
  EXPECT_EQ(kvl::shield_name("primary", "CS-123456"), "ST 1234");
}

}  // namespace
