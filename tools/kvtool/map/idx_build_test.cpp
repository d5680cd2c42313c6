#include "tools/kvtool/map/idx_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "geocode/gcd_city.h"
#include "geocode/geo_api.h"
#include "geocode/geo_convention.h"
#include "geocode/geo_util.h"
#include "records/kf.h"

namespace {

namespace fs = std::filesystem;

// Real data: the Andorra extract beside the source tree (© OpenStreetMap contributors, ODbL).
const std::string kAndorra = std::string(KV_SOURCE_DIR) + "/../shared/data/osm/andorra.osm.gz";

struct Andorra {
  fs::path dir;
  osm::Data data;
  idx::Built built;
  Andorra() {
    char tmpl[] = "/tmp/idx_build_testXXXXXX";
    dir = mkdtemp(tmpl);
    std::string error;
    EXPECT_TRUE(osm::read(kAndorra, data, error)) << error;
    EXPECT_TRUE(idx::build(data, "ad", dir.string(), built, error)) << error;
  }
  ~Andorra() { fs::remove_all(dir); }
};

// The name key a street text gets, as the builder and the street setter both make it.
std::string name_key(const std::string& latin1) {
  GeoConventionMethods m;
  geoBindConvention(&m, 10);
  char prepared[kGeoPartLength], buffers[10][kGeoPartLength];
  GeoStreetParse p;
  geoBindParse(&p, buffers);
  m.prepare(latin1.c_str(), prepared, sizeof prepared);
  m.parse(prepared, &p);
  return std::string(p.text[kGeoParseName + kGeoParseAbbrev]).substr(0, 30);
}

std::int32_t tenk(std::int32_t units) { return static_cast<std::int32_t>(std::lround(idx::to_degrees(units) * 10000.0)); }

struct Query {
  GeoHandle* g;
  GeoHandle* s = nullptr;
  explicit Query(const std::string& path) {
    g = geoInit();
    geoOpenIndex(g, path.c_str());
    EXPECT_EQ(geoStatus(g), 0);
  }
  ~Query() {
    if (s) geoFreeSearch(s);
    geoFree(g);
  }
  int run(const std::string& street, const std::string& cross) {
    if (s) geoFreeSearch(s);
    s = geoNewSearch(g, 150);
    geoSetOptions(s, 0xC000 | kGeoPrefixWild | kGeoSuffixWild | kGeoCityIgnore | kGeoZipIgnore | kGeoStateIgnore);
    std::string a = street, b = cross;
    geoSetStreet(s, a.data());
    geoSetCrossStreet(s, b.data());
    return geoSearch(s);
  }
};

TEST(IdxBuild, AndorraIntersectionsStreetsAndPlaces) {
  Andorra ad;
  ASSERT_FALSE(ad.built.streets.empty());
  Query q(ad.built.index_path);
  // Every pair of named streets that meet at a node.
  std::map<std::int64_t, std::set<std::string>> at_node;
  for (const idx::Street& s : ad.built.streets)
    for (std::int64_t n : s.nodes) at_node[n].insert(s.name);
  // The nodes each pair of names shares: where two ways run together over several nodes, the
  // de-duplication of intersections keeps one of the nodes of that stretch.
  std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> shared;
  for (const auto& [node, names] : at_node)
    for (const std::string& a : names)
      for (const std::string& b : names) shared[{a, b}].push_back(node);
  int pairs = 0;
  std::set<std::pair<std::string, std::string>> asked;
  for (const auto& [node, names] : at_node) {
    if (names.size() < 2) continue;
    const osm::Point& p = ad.data.nodes.at(node);
    for (const std::string& a : names)
      for (const std::string& b : names) {
        if (name_key(a) == name_key(b) || !asked.insert({a + "@" + b, std::to_string(node)}).second) continue;
        ++pairs;
        ASSERT_EQ(q.run(a, b), 1) << a << " @ " << b << " status " << geoStatus(q.s);
        bool near = false, near_shared = false;
        for (int n = 0; n < geoMatchCount(q.s) && !near; ++n) {
          std::int32_t y, x;
          geoMatchPosition(q.s, n, &y, &x);
          near = std::abs(tenk(y) - p.lat) <= 2 && std::abs(tenk(x) + p.lon) <= 2;
          for (std::int64_t other : shared[{a, b}]) {
            const osm::Point& o = ad.data.nodes.at(other);
            near_shared = near_shared || (std::abs(tenk(y) - o.lat) <= 2 && std::abs(tenk(x) + o.lon) <= 2);
          }
        }
        if (!near && shared[{a, b}].size() > 1) near = near_shared;
        EXPECT_TRUE(near) << a << " @ " << b << " at node " << node;
      }
  }
  EXPECT_GT(pairs, 50);
  // Every street alone: candidates, each on a polyline of that name.
  // Names that collate equal are one street of the index.
  auto collate_less = [](const std::string& a, const std::string& b) { return geoCollate(a.c_str(), b.c_str()) < 0; };
  std::map<std::string, std::set<std::pair<std::int32_t, std::int32_t>>, decltype(collate_less)> points(collate_less);
  for (const idx::Street& s : ad.built.streets)
    for (std::int64_t n : s.nodes) {
      const osm::Point& p = ad.data.nodes.at(n);
      points[name_key(s.name)].insert({p.lat, p.lon});
    }
  for (const idx::Street& s : ad.built.streets) {
    ASSERT_EQ(q.run(s.name, ""), 1) << s.name << " status " << geoStatus(q.s);
    ASSERT_GT(geoMatchCount(q.s), 0);
    const auto& own = points[name_key(s.name)];
    for (int n = 0; n < geoMatchCount(q.s); ++n) {
      std::int32_t y, x;
      geoMatchPosition(q.s, n, &y, &x);
      bool on = false;
      for (int dy = -1; dy <= 1 && !on; ++dy)
        for (int dx = -1; dx <= 1 && !on; ++dx) on = own.count({tenk(y) + dy, -tenk(x) + dx}) > 0;
      EXPECT_TRUE(on) << s.name;
    }
  }
  // Every place: in CITY.IOX and CITYINDX.IOX under the state and its name, and a city of the index.
  KeyedFile* city = kf_open_host((ad.dir / kCityFileName).string().c_str(), kKfReadOnly);
  KeyedFile* cityx = kf_open_host((ad.dir / kCityIndexFileName).string().c_str(), kKfReadOnly);
  ASSERT_NE(city, nullptr);
  ASSERT_NE(cityx, nullptr);
  GeoHandle* s = geoNewSearch(q.g, 150);
  geoSetOptions(s, 0xC000);
  std::set<std::string> seen;
  for (const idx::Place& p : ad.built.places) {
    if (!seen.insert(p.name).second) continue;  // the first place of a name holds its key
    std::string key = "AD";
    for (unsigned char c : p.name) key += static_cast<char>(c);  // these names are the same in both code pages
    std::uint8_t rec[kKfMaxRecord];
    bool plain = true;
    for (unsigned char c : p.name) plain = plain && c < 128;
    if (plain) {
      ASSERT_GT(kf_seek(city, key.c_str(), static_cast<int>(key.size()), static_cast<int>(key.size())), 0) << key;
      ASSERT_GT(kf_copy_current(city, rec, sizeof rec), 0);
      CityRecord r;
      std::memcpy(&r, rec, sizeof r);
      EXPECT_STREQ(r.index_file, "AD");
      EXPECT_NEAR(r.latitude, p.lat / 10000.0, 1e-4);
      std::string nb = key;
      nb.erase(std::remove(nb.begin(), nb.end(), ' '), nb.end());
      EXPECT_GT(kf_seek(cityx, nb.c_str(), static_cast<int>(nb.size()), static_cast<int>(nb.size())), 0) << nb;
    }
    std::string name = p.name;
    geoSetCity(s, name.data());
    EXPECT_EQ(geoStatus(s), 0) << p.name;
  }
  geoFreeSearch(s);
  kf_close(city);
  kf_close(cityx);
}

TEST(IdxBuild, TextConversions) {
  EXPECT_EQ(idx::utf8_to_latin1("Uni\xC3\xB3"), "Uni\xF3");
  EXPECT_EQ(idx::latin1_to_utf8("Uni\xF3"), "Uni\xC3\xB3");
  EXPECT_EQ(idx::utf8_to_latin1("Pla\xC3\xA7" "a"), "Pla\xE7" "a");
  // Bytes that are no UTF-8 sequence (a text typed in ISO 8859-1) stand for themselves and take
  // nothing after them along.
  EXPECT_EQ(idx::utf8_to_latin1("MOL\xCD"), "MOL\xCD");
  EXPECT_EQ(idx::utf8_to_latin1("\xE9 ST"), "\xE9 ST");
  EXPECT_EQ(idx::utf8_to_latin1("\xC3" "A\xB3"), "\xC3" "A\xB3");
  EXPECT_EQ(idx::to_units(900000), 1 << 30);
  EXPECT_DOUBLE_EQ(idx::to_degrees(1 << 30), 90.0);
}

}  // namespace
