#include "tools/kvtool/map/idx_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "geocode/gcd_city.h"
#include "geocode/geo_api.h"
#include "geocode/geo_convention.h"
#include "geocode/geo_util.h"
#include "geocode/geo_index.h"
#include "records/kf.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/osm_address.h"

namespace {

namespace fs = std::filesystem;

// Real data: the Andorra extract beside the source tree (© OpenStreetMap contributors, ODbL).
const std::string kAndorra = std::string(KV_SOURCE_DIR) + "/../shared/data/osm/andorra.osm.gz";

// An extract (a file, or the text of one) built into an index in a directory of its own.
struct Indexed {
  fs::path dir;
  osm::Data data;
  idx::Built built;
  Indexed(const std::string& source, bool text) {
    char tmpl[] = "/tmp/idx_build_testXXXXXX";
    dir = mkdtemp(tmpl);
    std::string error;
    EXPECT_TRUE(text ? osm::parse(source, data, error) : osm::read(source, data, error)) << error;
    EXPECT_TRUE(idx::build(data, "ad", dir.string(), built, error)) << error;
  }
  ~Indexed() { fs::remove_all(dir); }
  const idx::Street& street(const std::string& name) const {
    for (const idx::Street& s : built.streets)
      if (s.name == name) return s;
    ADD_FAILURE() << "no street " << name;
    return built.streets.front();
  }
};
struct Andorra : Indexed {
  Andorra() : Indexed(kAndorra, false) {}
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

// A small extract: the municipality VILA ALTA (a closed way, no postcode) with the hamlet DINS
// inside it; VILA BAIXA (a relation of two ways that join into one ring, postcode AD600 on the
// boundary); TALLADA, a boundary the extract cuts open; the village PROP outside them all.
// CARRER MAJOR runs north through VILA ALTA, crossed by CARRER NOU: its south block has an
// addressed point of AD500, its north block lies nearer to DINS than to anything else. CARRER
// BAIX, crossed by CARRER PONT, runs through VILA BAIXA with a building of 09220 (numbered 5A) on
// its west block. CAMI FORA lies within the open ring of TALLADA.
const char kTownXml[] = R"(<osm>
 <node id="1" lat="42.500" lon="1.500"/><node id="2" lat="42.500" lon="1.510"/>
 <node id="3" lat="42.510" lon="1.510"/><node id="4" lat="42.510" lon="1.500"/>
 <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/><tag k="name" v="Vila Alta"/></way>
 <node id="5" lat="42.485" lon="1.500"/><node id="6" lat="42.485" lon="1.510"/>
 <node id="7" lat="42.495" lon="1.510"/><node id="8" lat="42.495" lon="1.500"/>
 <node id="9" lat="42.490" lon="1.5045"/>
 <way id="101"><nd ref="5"/><nd ref="6"/><nd ref="7"/></way>
 <way id="102"><nd ref="5"/><nd ref="8"/><nd ref="7"/></way>
 <relation id="200"><member type="way" ref="101" role="outer"/><member type="way" ref="102" role="outer"/>
  <member type="node" ref="9" role="admin_centre"/>
  <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/>
  <tag k="name" v="Vila Baixa"/><tag k="addr:postcode" v="AD600"/></relation>
 <node id="10" lat="42.515" lon="1.515"/><node id="11" lat="42.515" lon="1.530"/><node id="12" lat="42.530" lon="1.530"/>
 <way id="103"><nd ref="10"/><nd ref="11"/><nd ref="12"/></way>
 <relation id="201"><member type="way" ref="103" role="outer"/>
  <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/>
  <tag k="name" v="Tallada"/><tag k="postal_code" v="AD700"/></relation>
 <node id="20" lat="42.5075" lon="1.5055"><tag k="place" v="hamlet"/><tag k="name" v="Dins"/></node>
 <node id="21" lat="42.5105" lon="1.505"><tag k="place" v="village"/><tag k="name" v="Prop"/></node>
 <node id="30" lat="42.502" lon="1.505"/><node id="31" lat="42.505" lon="1.505"/><node id="32" lat="42.508" lon="1.505"/>
 <node id="33" lat="42.505" lon="1.503"/><node id="34" lat="42.505" lon="1.507"/>
 <way id="110"><nd ref="30"/><nd ref="31"/><nd ref="32"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Major"/></way>
 <way id="111"><nd ref="33"/><nd ref="31"/><nd ref="34"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Nou"/></way>
 <node id="40" lat="42.5035" lon="1.5052"><tag k="addr:housenumber" v="3"/><tag k="addr:street" v="Carrer Major"/>
  <tag k="addr:postcode" v="AD500"/></node>
 <node id="35" lat="42.490" lon="1.502"/><node id="39" lat="42.490" lon="1.505"/><node id="36" lat="42.490" lon="1.508"/>
 <node id="42" lat="42.488" lon="1.505"/><node id="43" lat="42.492" lon="1.505"/>
 <way id="112"><nd ref="35"/><nd ref="39"/><nd ref="36"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Baix"/></way>
 <way id="113"><nd ref="42"/><nd ref="39"/><nd ref="43"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Pont"/></way>
 <node id="44" lat="42.4902" lon="1.5030"/><node id="45" lat="42.4902" lon="1.5032"/><node id="46" lat="42.4904" lon="1.5031"/>
 <way id="50"><nd ref="44"/><nd ref="45"/><nd ref="46"/><nd ref="44"/>
  <tag k="building" v="yes"/><tag k="addr:housenumber" v="5A"/><tag k="addr:street" v="Carrer Baix"/>
  <tag k="addr:postcode" v="09220"/></way>
 <node id="37" lat="42.520" lon="1.520"/><node id="38" lat="42.520" lon="1.522"/>
 <way id="114"><nd ref="37"/><nd ref="38"/><tag k="highway" v="residential"/><tag k="name" v="Cami Fora"/></way>
</osm>)";

struct Town : Indexed {
  Town() : Indexed(kTownXml, true) {}
};

// The candidates of a street alone, with the city and ZIP given as the options say.
struct Found {
  int status = 0;
  struct Candidate {
    std::string city, zip;
    double lat = 0;
  };
  std::vector<Candidate> candidates;
};
Found find_street(GeoHandle* g, const std::string& street, const std::string& city, const std::string& zip,
                  std::uint32_t options) {
  Found f;
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000 | kGeoPrefixWild | kGeoSuffixWild | kGeoStateIgnore | options);
  std::string a = street, c = city, z = zip;
  geoSetStreet(s, a.data());
  if (!c.empty()) geoSetCity(s, c.data());
  if (geoStatus(s) == 0 && !z.empty()) geoSetZip(s, z.data());
  f.status = geoStatus(s);
  if (f.status == 0) {
    geoSearch(s);
    f.status = geoStatus(s);
    for (int n = 0; n < geoMatchCount(s); ++n) {
      char cb[80], zb[80];
      std::int32_t y, x;
      geoMatchPosition(s, n, &y, &x);
      f.candidates.push_back({geoMatchCity(s, n, cb, sizeof cb), geoMatchZip(s, n, zb, sizeof zb), idx::to_degrees(y)});
    }
  }
  geoFreeSearch(s);
  return f;
}

TEST(IdxBuild, CitiesFromBoundariesAndZipsFromPostcodes) {
  Town town;
  // Each segment's city and ZIP, in way order.
  const struct {
    const char* street;
    std::vector<std::string> cities, zips;
  } cases[] = {
      {"Carrer Major", {"VILA ALTA", "VILA ALTA"}, {"500", ""}},  // DINS and PROP are nearer to its north
      {"Carrer Nou", {"VILA ALTA", "VILA ALTA"}, {"", ""}},
      {"Carrer Baix", {"VILA BAIXA", "VILA BAIXA"}, {"09220", "600"}},  // a building's, else the boundary's
      {"Carrer Pont", {"VILA BAIXA", "VILA BAIXA"}, {"600", "600"}},
      {"Cami Fora", {"PROP"}, {""}},  // an open ring encloses nothing
  };
  for (const auto& c : cases) {
    const idx::Street& s = town.street(c.street);
    EXPECT_EQ(s.cities, c.cities) << c.street;
    EXPECT_EQ(s.zips, c.zips) << c.street;
  }
  // The index's cities are those the streets carry: not the hamlet inside VILA ALTA, nor the
  // boundary that does not close. VILA BAIXA stands at its admin centre. The city files hold the
  // hamlet too, at its own place, so a customer written there is found.
  std::map<std::string, std::pair<double, double>> places;
  for (const idx::Place& p : town.built.places) places[p.name] = {p.lat / 10000.0, p.lon / 10000.0};
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places.count("VILA ALTA") + places.count("VILA BAIXA") + places.count("PROP"), 3u);
  EXPECT_DOUBLE_EQ(places["VILA BAIXA"].first, 42.49);
  EXPECT_DOUBLE_EQ(places["VILA BAIXA"].second, -1.5045);
  KeyedFile* city = kf_open_host((town.dir / kCityFileName).string().c_str(), kKfReadOnly);
  ASSERT_NE(city, nullptr);
  for (const char* key : {"ADVILA ALTA", "ADVILA BAIXA", "ADPROP", "ADDINS", "ADTALLADA"}) {
    const bool want = std::strcmp(key, "ADTALLADA") != 0;
    const int n = static_cast<int>(std::strlen(key));
    EXPECT_EQ(kf_seek(city, key, n, n) > 0, want) << key;
  }
  kf_close(city);

  Query q(town.built.index_path);
  // The ZIP subtable: no ZIP, then the postcodes by their digits.
  GeoIndexContext* ctx = q.g->index;
  ASSERT_EQ(geoSubtableCount(ctx, kGeoSubZip), 4);
  std::vector<std::string> zips;
  for (std::int32_t n = 0; n < 4; ++n) {
    std::uint8_t buf[128];
    ASSERT_GE(geoReadRecord(ctx, kGeoSubZip, n, buf, sizeof buf), 0);
    zips.push_back(reinterpret_cast<const char*>(buf + ctx->selected.fixed_length()));
  }
  // In the index's order, which counts the digits of a number first; each is found exactly.
  EXPECT_EQ(zips, (std::vector<std::string>{"", "500", "600", "09220"}));
  const struct {
    const char* zip;
    const char* street;
  } streets[] = {{"500", "CARRER MAJOR"}, {"600", "CARRER PONT"}, {"09220", "CARRER BAIX"}};
  for (const auto& z : streets) {
    Found f = find_street(q.g, z.street, "", z.zip, kGeoCityIgnore);
    EXPECT_EQ(f.status, 0) << z.zip;
    EXPECT_FALSE(f.candidates.empty()) << z.zip;
  }
  // A ZIP narrows a street to its blocks: exact, only the south block of CARRER MAJOR; WILD, the
  // block of that ZIP scores above the others and alone stays.
  for (std::uint32_t wild : {0u, std::uint32_t{kGeoZipWild}}) {
    Found f = find_street(q.g, "CARRER MAJOR", "", "500", kGeoCityIgnore | wild);
    EXPECT_EQ(f.status, 0);
    ASSERT_FALSE(f.candidates.empty());
    for (const auto& c : f.candidates) {
      EXPECT_EQ(c.zip, "500");
      EXPECT_LT(c.lat, 42.504);  // the north block's candidate stands at its start, 42.505
    }
  }
  Found all = find_street(q.g, "CARRER MAJOR", "", "", kGeoCityIgnore | kGeoZipIgnore);
  EXPECT_TRUE(std::any_of(all.candidates.begin(), all.candidates.end(), [](const auto& c) { return c.lat > 42.504; }));
  EXPECT_TRUE(find_street(q.g, "CARRER MAJOR", "", "600", kGeoCityIgnore).candidates.empty());
  EXPECT_EQ(find_street(q.g, "CARRER MAJOR", "", "AD500", kGeoCityIgnore).status, 17);  // digits only
  // A city finds the streets it encloses; the hamlet inside it is no city of the index.
  Found alta = find_street(q.g, "CARRER MAJOR", "VILA ALTA", "", kGeoZipIgnore);
  EXPECT_EQ(alta.status, 0);
  ASSERT_FALSE(alta.candidates.empty());
  for (const auto& c : alta.candidates) EXPECT_EQ(c.city, "VILA ALTA");
  EXPECT_TRUE(find_street(q.g, "CARRER MAJOR", "PROP", "", kGeoZipIgnore).candidates.empty());
  EXPECT_EQ(find_street(q.g, "CARRER MAJOR", "DINS", "", kGeoZipIgnore).status, 16);
  Found fora = find_street(q.g, "CAMI FORA", "PROP", "", kGeoZipIgnore);
  ASSERT_EQ(fora.candidates.size(), 1u);
  EXPECT_EQ(fora.candidates[0].city, "PROP");
}

// On the Andorra extract: every city of the city files is the city of streets, which a search
// with that city finds; every postcode of an addressed point of an indexed street is a ZIP of
// the index that finds that street.
TEST(IdxBuild, AndorraCitiesAndZips) {
  Andorra ad;
  std::set<std::string> carried;
  std::map<std::string, std::string> street_of_city, street_of_zip;
  for (const idx::Street& s : ad.built.streets)
    for (std::size_t i = 0; i < s.cities.size(); ++i) {
      carried.insert(s.cities[i]);
      street_of_city.emplace(s.cities[i], s.name);
      if (!s.zips[i].empty()) street_of_zip.emplace(s.zips[i], s.name);
    }
  std::set<std::string> listed;
  for (const idx::Place& p : ad.built.places) listed.insert(p.name);
  EXPECT_EQ(carried, listed);
  // The parishes whose boundaries close in the extract are cities.
  for (const char* parish : {"ANDORRA LA VELLA", "ENCAMP", "ESCALDES-ENGORDANY", "LA MASSANA", "ORDINO"})
    EXPECT_EQ(listed.count(parish), 1u) << parish;
  // Villages inside a parish are places of the city files, not cities of the index.
  std::set<std::string> villages;
  for (const idx::Place& p : ad.built.localities) villages.insert(p.name);
  for (const char* village : {"SANTA COLOMA", "ARINSAL", "SISPONY"}) {
    EXPECT_EQ(villages.count(village), 1u) << village;
    EXPECT_EQ(listed.count(village), 0u) << village;
  }
  Query q(ad.built.index_path);
  for (const auto& [city, street] : street_of_city) {
    Found f = find_street(q.g, street, city, "", kGeoZipIgnore);
    EXPECT_EQ(f.status, 0) << city << " " << street;
    EXPECT_FALSE(f.candidates.empty()) << city << " " << street;
    for (const auto& c : f.candidates) EXPECT_EQ(c.city, city) << street;
  }
  std::set<std::string> andorran;
  std::set<std::string> indexed;
  for (const idx::Street& s : ad.built.streets) indexed.insert(name_key(s.name));
  for (const osm::Address& a : osm::addresses(ad.data))
    if (a.postcode.rfind("AD", 0) == 0 && indexed.count(name_key(idx::utf8_to_latin1(a.street))) != 0)
      andorran.insert(osm::postcode_text(a.postcode));
  EXPECT_FALSE(andorran.empty());
  for (const std::string& zip : andorran) {
    ASSERT_EQ(street_of_zip.count(zip), 1u) << zip;
    Found f = find_street(q.g, street_of_zip[zip], "", zip, kGeoCityIgnore);
    EXPECT_EQ(f.status, 0) << zip;
    EXPECT_FALSE(f.candidates.empty()) << zip;
    for (const auto& c : f.candidates) EXPECT_EQ(c.zip, zip);
  }
}

// Two streets along parallels, about 820 m long, with odd numbers on their north side and even
// on their south side, rising eastward: CARRER LLARG is drawn west to east, CARRER CURT east to
// west (its numbers fall along the way). A 99 among the north side's numbers is out of order.
// CARRER MIXT has numbers of both parities on its north side only.
const char kNumbersXml[] = R"(<osm>
 <node id="1" lat="42.500" lon="1.500"/><node id="2" lat="42.500" lon="1.5025"/><node id="3" lat="42.500" lon="1.505"/>
 <node id="4" lat="42.500" lon="1.5075"/><node id="5" lat="42.500" lon="1.510"/>
 <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="5"/>
  <tag k="highway" v="residential"/><tag k="name" v="Carrer Llarg"/></way>
 <node id="11" lat="42.490" lon="1.500"/><node id="12" lat="42.490" lon="1.5025"/><node id="13" lat="42.490" lon="1.505"/>
 <node id="14" lat="42.490" lon="1.5075"/><node id="15" lat="42.490" lon="1.510"/>
 <way id="101"><nd ref="15"/><nd ref="14"/><nd ref="13"/><nd ref="12"/><nd ref="11"/>
  <tag k="highway" v="residential"/><tag k="name" v="Carrer Curt"/></way>
 <node id="20" lat="42.5002" lon="1.501"><tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="21" lat="42.5002" lon="1.504"><tag k="addr:housenumber" v="11"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="22" lat="42.5002" lon="1.5055"><tag k="addr:housenumber" v="99"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="23" lat="42.5002" lon="1.507"><tag k="addr:housenumber" v="21"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="24" lat="42.4998" lon="1.5015"><tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="25" lat="42.4998" lon="1.5045"><tag k="addr:housenumber" v="12"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="26" lat="42.4998" lon="1.5075"><tag k="addr:housenumber" v="22"/><tag k="addr:street" v="Carrer Llarg"/></node>
 <node id="30" lat="42.4902" lon="1.501"><tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Carrer Curt"/></node>
 <node id="31" lat="42.4902" lon="1.504"><tag k="addr:housenumber" v="11"/><tag k="addr:street" v="Carrer Curt"/></node>
 <node id="33" lat="42.4902" lon="1.507"><tag k="addr:housenumber" v="21"/><tag k="addr:street" v="Carrer Curt"/></node>
 <node id="34" lat="42.4898" lon="1.5015"><tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Carrer Curt"/></node>
 <node id="35" lat="42.4898" lon="1.5045"><tag k="addr:housenumber" v="12"/><tag k="addr:street" v="Carrer Curt"/></node>
 <node id="36" lat="42.4898" lon="1.5075"><tag k="addr:housenumber" v="22"/><tag k="addr:street" v="Carrer Curt"/></node>
 <node id="41" lat="42.480" lon="1.500"/><node id="42" lat="42.480" lon="1.5025"/><node id="43" lat="42.480" lon="1.505"/>
 <node id="44" lat="42.480" lon="1.5075"/><node id="45" lat="42.480" lon="1.510"/>
 <way id="102"><nd ref="41"/><nd ref="42"/><nd ref="43"/><nd ref="44"/><nd ref="45"/>
  <tag k="highway" v="residential"/><tag k="name" v="Carrer Mixt"/></way>
 <node id="50" lat="42.4802" lon="1.501"><tag k="addr:housenumber" v="10"/><tag k="addr:street" v="Carrer Mixt"/></node>
 <node id="51" lat="42.4802" lon="1.503"><tag k="addr:housenumber" v="11"/><tag k="addr:street" v="Carrer Mixt"/></node>
 <node id="52" lat="42.4802" lon="1.505"><tag k="addr:housenumber" v="14"/><tag k="addr:street" v="Carrer Mixt"/></node>
 <node id="53" lat="42.4802" lon="1.507"><tag k="addr:housenumber" v="15"/><tag k="addr:street" v="Carrer Mixt"/></node>
</osm>)";

// The candidates of an address, with their positions interpolated as the desk asks for them.
struct Candidate {
  int type, side;
  double lat, lon;  // degrees, east positive
};
std::vector<Candidate> geocode(GeoHandle* g, const std::string& number, const std::string& street) {
  std::vector<Candidate> out;
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000 | kGeoPrefixWild | kGeoSuffixWild | kGeoCityIgnore | kGeoZipIgnore | kGeoStateIgnore |
                       kGeoInterpolate);
  std::string n = number, a = street;
  geoSetNumber(s, n.data());
  geoSetStreet(s, a.data());
  geoSearch(s);
  for (int k = 0; k < geoMatchCount(s); ++k) {
    std::int32_t y = 0, x = 0;
    geoMatchPosition(s, k, &y, &x);
    out.push_back({geoMatchType(s, k), geoMatchSide(s, k), idx::to_degrees(y), idx::to_degrees(x)});
  }
  geoFreeSearch(s);
  return out;
}

double metres(double lat1, double lon1, double lat2, double lon2) {
  const double dy = (lat2 - lat1) * 111195.0, dx = (lon2 - lon1) * 111195.0 * std::cos(lat1 * M_PI / 180.0);
  return std::hypot(dx, dy);
}

TEST(IdxBuild, AddressRangesBySide) {
  Indexed town(kNumbersXml, true);
  Query q(town.built.index_path);
  // geoMatchSide: 2 the first side (left of the way as drawn), 1 the second.
  const struct {
    const char* number;
    const char* street;
    int side;
    double lat, lon;  // where the number lies on the street
  } found[] = {
      {"16", "CARRER LLARG", 1, 42.500, 1.5057},  // south: right of a way drawn eastward
      {"5", "CARRER LLARG", 2, 42.500, 1.5022},   // north: left
      {"15", "CARRER LLARG", 2, 42.500, 1.5052},  // the 99 among them is left out
      {"2", "CARRER LLARG", 1, 42.500, 1.5015},
      {"16", "CARRER CURT", 2, 42.490, 1.5057},   // south: left of a way drawn westward
      {"5", "CARRER CURT", 1, 42.490, 1.5022},
      {"21", "CARRER CURT", 1, 42.490, 1.507},
      {"12", "CARRER MIXT", 2, 42.480, 1.50367},  // a side of both parities
      {"15", "CARRER MIXT", 2, 42.480, 1.507},
  };
  // Within half the distance of two houses of a side (49 m here): a range on one parity runs up
  // to the number two below the one at its end.
  for (const auto& f : found) {
    std::vector<Candidate> c = geocode(q.g, f.number, f.street);
    ASSERT_EQ(c.size(), 1u) << f.number << " " << f.street;
    EXPECT_EQ(c[0].type, 1) << f.number << " " << f.street;
    EXPECT_EQ(c[0].side, f.side) << f.number << " " << f.street;
    EXPECT_LT(metres(c[0].lat, c[0].lon, f.lat, f.lon), 30.0) << f.number << " " << f.street << " at " << c[0].lat
                                                              << "," << c[0].lon;
  }
  // Numbers beyond every range, or left out of one, give no address: the cascade's street
  // candidates only.
  const struct {
    const char *number, *street;
  } none[] = {{"40", "CARRER LLARG"}, {"23", "CARRER LLARG"}, {"99", "CARRER LLARG"}, {"9", "CARRER MIXT"},
              {"16", "CARRER MIXT"}};
  for (const auto& n : none) {
    std::vector<Candidate> c = geocode(q.g, n.number, n.street);
    EXPECT_FALSE(c.empty()) << n.number << " " << n.street;
    for (const Candidate& k : c) EXPECT_EQ(k.type, 3) << n.number << " " << n.street;
  }
}

// CARRER MAJOR in three towns: two short ways 2 km apart and a long road across 20 km, each
// with houses of its own numbers on both sides, some of them well off the way. Every house
// goes to the way of its own town, however far the others of the name run.
const char kOneNameXml[] = R"(<osm>
 <node id="1" lat="42.500" lon="1.500"/><node id="2" lat="42.500" lon="1.505"/>
 <way id="100"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Major"/></way>
 <node id="3" lat="42.500" lon="1.525"/><node id="4" lat="42.500" lon="1.530"/>
 <way id="101"><nd ref="3"/><nd ref="4"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Major"/></way>
 <node id="5" lat="42.300" lon="1.300"/><node id="6" lat="42.450" lon="1.450"/>
 <way id="102"><nd ref="5"/><nd ref="6"/><tag k="highway" v="primary"/><tag k="name" v="Carrer Major"/></way>
 <node id="10" lat="42.5002" lon="1.501"><tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="11" lat="42.5002" lon="1.504"><tag k="addr:housenumber" v="5"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="12" lat="42.4998" lon="1.501"><tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="13" lat="42.4998" lon="1.504"><tag k="addr:housenumber" v="6"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="20" lat="42.5015" lon="1.526"><tag k="addr:housenumber" v="101"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="21" lat="42.5015" lon="1.529"><tag k="addr:housenumber" v="105"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="22" lat="42.4985" lon="1.526"><tag k="addr:housenumber" v="102"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="23" lat="42.4985" lon="1.529"><tag k="addr:housenumber" v="106"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="30" lat="42.3602" lon="1.3598"><tag k="addr:housenumber" v="201"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="31" lat="42.3902" lon="1.3898"><tag k="addr:housenumber" v="205"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="32" lat="42.3598" lon="1.3602"><tag k="addr:housenumber" v="202"/><tag k="addr:street" v="Carrer Major"/></node>
 <node id="33" lat="42.3898" lon="1.3902"><tag k="addr:housenumber" v="206"/><tag k="addr:street" v="Carrer Major"/></node>
</osm>)";

TEST(IdxBuild, HousesOfOneNameGoToTheWayOfTheirTown) {
  Indexed towns(kOneNameXml, true);
  Query q(towns.built.index_path);
  // Within the two houses of its side around it (a range runs up to the number below the next
  // house's, which stands at the range's end).
  const struct {
    const char* number;
    double lat, lon;  // halfway between the two houses of its side
    double within;    // metres: half the two houses' distance and a little
  } found[] = {{"3", 42.500, 1.5025, 150},   {"4", 42.500, 1.5025, 150},   {"103", 42.500, 1.5275, 150},
               {"104", 42.500, 1.5275, 150}, {"203", 42.375, 1.375, 2200}, {"204", 42.375, 1.375, 2200}};
  for (const auto& f : found) {
    std::vector<Candidate> c = geocode(q.g, f.number, "CARRER MAJOR");
    ASSERT_EQ(c.size(), 1u) << f.number;
    EXPECT_EQ(c[0].type, 1) << f.number;
    EXPECT_LT(metres(c[0].lat, c[0].lon, f.lat, f.lon), f.within) << f.number << " at " << c[0].lat << "," << c[0].lon;
  }
}

// A road of 1,000 points is cut into several records; each record carries the passes of its
// own points, rising on the north side and falling on the south side, and a number between two
// houses is found in whichever record holds them.
TEST(IdxBuild, AddressRangesAcrossRecords) {
  std::string xml = "<osm>\n";
  std::string way = "<way id=\"1\">";
  for (int i = 0; i < 1000; ++i) {
    char node[160];
    std::snprintf(node, sizeof node, "<node id=\"%d\" lat=\"42.5\" lon=\"%.4f\"/>\n", i + 1, 1.4 + i * 0.0001);
    xml += node;
    way += "<nd ref=\"" + std::to_string(i + 1) + "\"/>";
  }
  xml += way + "<tag k=\"highway\" v=\"primary\"/><tag k=\"name\" v=\"Carretera Llarga\"/></way>\n";
  // Houses 41 m apart: on the north side 1, 5, 9 ... eastward, on the south side 400, 398 ...
  for (int h = 0; h < 199; ++h) {
    char node[300];
    std::snprintf(node, sizeof node,
                  "<node id=\"%d\" lat=\"42.5002\" lon=\"%.4f\"><tag k=\"addr:housenumber\" v=\"%d\"/>"
                  "<tag k=\"addr:street\" v=\"Carretera Llarga\"/></node>\n"
                  "<node id=\"%d\" lat=\"42.4998\" lon=\"%.4f\"><tag k=\"addr:housenumber\" v=\"%d\"/>"
                  "<tag k=\"addr:street\" v=\"Carretera Llarga\"/></node>\n",
                  2000 + 2 * h, 1.4002 + h * 0.0005, 1 + 4 * h, 2001 + 2 * h, 1.4002 + h * 0.0005, 400 - 2 * h);
    xml += node;
  }
  xml += "</osm>";
  Indexed road(xml, true);
  EXPECT_GE(road.built.records, 3);
  Query q(road.built.index_path);
  const struct {
    int number, side;
    double lon;
  } found[] = {{4, 1, 1.4992},  {100, 1, 1.4752}, {200, 1, 1.4502},  {398, 1, 1.4007},
               {3, 2, 1.40045}, {319, 2, 1.43995}, {403, 2, 1.45045}, {791, 2, 1.49895}};
  for (const auto& f : found) {
    std::vector<Candidate> c = geocode(q.g, std::to_string(f.number), "CARRETERA LLARGA");
    ASSERT_EQ(c.size(), 1u) << f.number;
    EXPECT_EQ(c[0].type, 1) << f.number;
    EXPECT_EQ(c[0].side, f.side) << f.number;
    EXPECT_LT(metres(c[0].lat, c[0].lon, 42.5, f.lon), 15.0) << f.number << " at " << c[0].lon;
  }
}

// CARRER TRES is drawn as three ways along a parallel, split where its tags change: the first
// and the last west to east, the middle one east to west. Its odd numbers lie on its north side
// and its even on its south side, rising eastward, a few on each way; the middle way has a
// single house on its north side. CARRER FORCA is three ways that meet at one node; CARRER RODO
// two ways that close a ring; CARRER LLINDA two ways that meet where VILA OEST gives way to VILA
// EST; CARRER DOBLE two ways end to end whose numbers start again on the second.
const char kChainXml[] = R"(<osm>
 <node id="1" lat="42.500" lon="1.500"/><node id="2" lat="42.500" lon="1.5025"/><node id="3" lat="42.500" lon="1.505"/>
 <node id="4" lat="42.500" lon="1.5075"/><node id="5" lat="42.500" lon="1.510"/><node id="6" lat="42.500" lon="1.5125"/>
 <node id="7" lat="42.500" lon="1.515"/>
 <way id="200"><nd ref="1"/><nd ref="2"/><nd ref="3"/>
  <tag k="highway" v="residential"/><tag k="name" v="Carrer Tres"/></way>
 <way id="201"><nd ref="5"/><nd ref="4"/><nd ref="3"/>
  <tag k="highway" v="residential"/><tag k="name" v="Carrer Tres"/><tag k="maxspeed" v="30"/></way>
 <way id="202"><nd ref="5"/><nd ref="6"/><nd ref="7"/>
  <tag k="highway" v="residential"/><tag k="name" v="Carrer Tres"/><tag k="lanes" v="1"/></way>
 <node id="20" lat="42.5002" lon="1.501"><tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="21" lat="42.5002" lon="1.504"><tag k="addr:housenumber" v="21"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="22" lat="42.5002" lon="1.5075"><tag k="addr:housenumber" v="41"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="23" lat="42.5002" lon="1.511"><tag k="addr:housenumber" v="61"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="24" lat="42.5002" lon="1.514"><tag k="addr:housenumber" v="81"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="30" lat="42.4998" lon="1.5015"><tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="31" lat="42.4998" lon="1.5045"><tag k="addr:housenumber" v="22"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="32" lat="42.4998" lon="1.506"><tag k="addr:housenumber" v="42"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="33" lat="42.4998" lon="1.509"><tag k="addr:housenumber" v="62"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="34" lat="42.4998" lon="1.5115"><tag k="addr:housenumber" v="82"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="35" lat="42.4998" lon="1.5145"><tag k="addr:housenumber" v="102"/><tag k="addr:street" v="Carrer Tres"/></node>
 <node id="40" lat="42.490" lon="1.500"/><node id="41" lat="42.490" lon="1.505"/><node id="42" lat="42.490" lon="1.510"/>
 <node id="43" lat="42.495" lon="1.505"/>
 <way id="210"><nd ref="40"/><nd ref="41"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Forca"/></way>
 <way id="211"><nd ref="41"/><nd ref="42"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Forca"/></way>
 <way id="212"><nd ref="41"/><nd ref="43"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Forca"/></way>
 <node id="50" lat="42.480" lon="1.500"/><node id="51" lat="42.480" lon="1.505"/><node id="52" lat="42.482" lon="1.5025"/>
 <way id="220"><nd ref="50"/><nd ref="51"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Rodo"/></way>
 <way id="221"><nd ref="51"/><nd ref="52"/><nd ref="50"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Rodo"/></way>
 <node id="60" lat="42.465" lon="1.510"/><node id="61" lat="42.465" lon="1.520"/><node id="62" lat="42.465" lon="1.530"/>
 <node id="63" lat="42.475" lon="1.530"/><node id="64" lat="42.475" lon="1.520"/><node id="65" lat="42.475" lon="1.510"/>
 <way id="300"><nd ref="60"/><nd ref="61"/><nd ref="64"/><nd ref="65"/><nd ref="60"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/><tag k="name" v="Vila Oest"/></way>
 <way id="301"><nd ref="61"/><nd ref="62"/><nd ref="63"/><nd ref="64"/><nd ref="61"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/><tag k="name" v="Vila Est"/></way>
 <node id="70" lat="42.470" lon="1.515"/><node id="71" lat="42.470" lon="1.5195"/><node id="72" lat="42.470" lon="1.525"/>
 <way id="230"><nd ref="70"/><nd ref="71"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Llinda"/></way>
 <way id="231"><nd ref="71"/><nd ref="72"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Llinda"/></way>
 <node id="80" lat="42.485" lon="1.500"/><node id="81" lat="42.485" lon="1.505"/><node id="82" lat="42.485" lon="1.510"/>
 <way id="240"><nd ref="80"/><nd ref="81"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Doble"/></way>
 <way id="241"><nd ref="81"/><nd ref="82"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Doble"/></way>
 <node id="90" lat="42.4852" lon="1.501"><tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="91" lat="42.4852" lon="1.502"><tag k="addr:housenumber" v="3"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="92" lat="42.4852" lon="1.503"><tag k="addr:housenumber" v="5"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="93" lat="42.4852" lon="1.504"><tag k="addr:housenumber" v="7"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="94" lat="42.4852" lon="1.506"><tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="95" lat="42.4852" lon="1.507"><tag k="addr:housenumber" v="3"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="96" lat="42.4852" lon="1.508"><tag k="addr:housenumber" v="5"/><tag k="addr:street" v="Carrer Doble"/></node>
 <node id="97" lat="42.4852" lon="1.509"><tag k="addr:housenumber" v="7"/><tag k="addr:street" v="Carrer Doble"/></node>
</osm>)";

TEST(IdxBuild, AddressRangesAcrossWaysOfAStreet) {
  Indexed town(kChainXml, true);
  // The three ways of CARRER TRES are one record, as the ring's are; the ways of the fork stay
  // apart, and so do the ways of two cities and the ways of CARRER DOBLE, numbered each alone.
  EXPECT_EQ(town.built.records, 9);
  EXPECT_EQ(town.street("Carrer Llinda").cities, std::vector<std::string>{"VILA OEST"});
  Query q(town.built.index_path);
  const struct {
    const char* number;
    int side;
    double lon;  // where the number lies on the street, at latitude 42.5
  } found[] = {
      {"31", 2, 1.50575},  // between 21 on the first way and 41 on the middle one
      {"41", 2, 1.5075},   // the middle way's only house on its side
      {"51", 2, 1.50925},  // between the middle way and the last
      {"32", 1, 1.50525},  // between the first way and the middle one, drawn against it
      {"72", 1, 1.51025},  // between the middle way and the last
      {"11", 2, 1.5025},
      {"92", 1, 1.513},
  };
  for (const auto& f : found) {
    std::vector<Candidate> c = geocode(q.g, f.number, "CARRER TRES");
    ASSERT_FALSE(c.empty()) << f.number;
    EXPECT_EQ(c[0].type, 1) << f.number;
    EXPECT_EQ(c[0].side, f.side) << f.number;
    EXPECT_LT(metres(c[0].lat, c[0].lon, 42.5, f.lon), 30.0) << f.number << " at " << c[0].lon;
  }
  // Numbers that start again on the second way: both houses 5 are addresses where they stand,
  // not at the next house (a range on one parity ends below the number at its end point).
  std::vector<Candidate> fives = geocode(q.g, "5", "CARRER DOBLE");
  for (double lon : {1.503, 1.508}) {
    bool near = false;
    for (const Candidate& c : fives) near = near || (c.type == 1 && metres(c.lat, c.lon, 42.485, lon) < 10.0);
    EXPECT_TRUE(near) << "5 CARRER DOBLE at " << lon;
  }
}

// The Andorra extract holds almost no house numbers, so its named streets get houses of their
// own, numbered as a town numbers them: along each run of its ways that meet end to end, odd
// numbers on the left and even on the right, rising along it or against it, 12 to 40 m apart and 15 to 30 m off the street,
// a number skipped now and then, no number twice in a street. Every fifth house is left out of the build and asked for: where
// its number falls within the ranges of its street, the nearest address candidate lies within
// 100 m of the house for at least 95 in 100 of them.
TEST(IdxBuild, AndorraLeftOutAddressesFound) {
  osm::Data data;
  std::string error;
  ASSERT_TRUE(osm::read(kAndorra, data, error)) << error;
  std::mt19937 random(34);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * static_cast<double>(random() % 10000) / 10000.0; };
  struct House {
    std::string street;
    std::int32_t number;
    osm::Point at;
    int side;  // as geoMatchSide gives it: 2 left of the street as numbered, 1 right
  };
  std::vector<House> kept, left_out;
  // A street drawn as several ways is numbered along each chain of its ways that meet end to end
  // (one block of numbers to a chain), as a town numbers a street whatever its map splits.
  std::map<std::string, std::vector<std::size_t>> by_name;
  std::vector<idx::Street> ways;
  for (const osm::Way& w : data.ways) {
    const std::string& name = osm::tag(w.tags, "name");
    if (name.empty() || !kvl::driveable(osm::tag(w.tags, "highway")) || w.refs.size() < 2) continue;
    by_name[name].push_back(ways.size());
    ways.push_back({name, w.refs, std::vector<std::string>(w.refs.size() - 1), {}});
  }
  for (const auto& [name, of_name] : by_name) {
    int part = 0;
    for (const std::vector<idx::Link>& chain : idx::chains_of(ways, of_name)) {
      std::vector<std::int64_t> refs;
      for (const idx::Link& l : chain) {
        std::vector<std::int64_t> r = ways[l.way].nodes;
        if (l.reversed) std::reverse(r.begin(), r.end());
        refs.insert(refs.end(), r.begin() + (refs.empty() ? 0 : 1), r.end());
      }
      // The chain in metres east and north of its first point.
      std::vector<std::pair<double, double>> line;
      double lat0 = 0, lon0 = 0, k = 1;
      for (std::int64_t ref : refs) {
        auto it = data.nodes.find(ref);
        if (it == data.nodes.end()) continue;
        const double lat = it->second.lat / 10000.0, lon = -it->second.lon / 10000.0;
        if (line.empty()) lat0 = lat, lon0 = lon, k = std::cos(lat * M_PI / 180.0);
        line.push_back({(lon - lon0) * 111195.0 * k, (lat - lat0) * 111195.0});
      }
      const bool rising = random() % 2 == 0;
      for (int side = 0; side < 2; ++side) {
        std::vector<osm::Point> at;
        double s = uniform(5, 20);
        for (std::size_t i = 1; i < line.size(); ++i) {
          const double dx = line[i].first - line[i - 1].first, dy = line[i].second - line[i - 1].second;
          const double len = std::hypot(dx, dy);
          for (; s < len; s += uniform(12, 40)) {
            const double off = uniform(15, 30) * (side == 0 ? 1 : -1);  // left: (-dy, dx)
            const double x = line[i - 1].first + (dx * s - dy * off) / len;
            const double y = line[i - 1].second + (dy * s + dx * off) / len;
            at.push_back({static_cast<std::int32_t>(std::lround((lat0 + y / 111195.0) * 10000.0)),
                          static_cast<std::int32_t>(std::lround(-(lon0 + x / (111195.0 * k)) * 10000.0))});
          }
          s -= len;
        }
        std::vector<std::int32_t> numbers;
        for (std::int32_t n = 1 + side + 1000 * part; numbers.size() < at.size(); n += random() % 4 == 0 ? 4 : 2) numbers.push_back(n);
        if (!rising) std::reverse(numbers.begin(), numbers.end());
        for (std::size_t j = 0; j < at.size(); ++j) (random() % 5 == 0 ? left_out : kept).push_back({name, numbers[j], at[j], 2 - side});
      }
      ++part;
    }
  }
  std::int64_t id = 1'000'000'000'000;
  for (const House& h : kept) {
    data.nodes[++id] = h.at;
    data.tagged.push_back({id, h.at, {{"addr:housenumber", std::to_string(h.number)}, {"addr:street", h.street}}});
  }
  char tmpl[] = "/tmp/idx_build_testXXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  idx::Built built;
  ASSERT_TRUE(idx::build(data, "ad", dir.string(), built, error)) << error;
  Query q(built.index_path);
  int covered = 0, near = 0, sided = 0;
  std::vector<double> off;  // metres from each covered house to its nearest address candidate
  for (const House& h : left_out) {
    double best = -1;
    int side = 0;
    for (const Candidate& c : geocode(q.g, std::to_string(h.number), idx::utf8_to_latin1(h.street))) {
      const double d = metres(c.lat, c.lon, h.at.lat / 10000.0, -h.at.lon / 10000.0);
      if (c.type == 1 && (best < 0 || d < best)) best = d, side = c.side;
    }
    if (best < 0) continue;
    ++covered;
    off.push_back(best);
    near += best <= 100.0 ? 1 : 0;
    sided += best <= 100.0 && side == h.side ? 1 : 0;
  }
  std::sort(off.begin(), off.end());
  const double median = off.empty() ? 0.0 : off[off.size() / 2], p90 = off.empty() ? 0.0 : off[off.size() * 9 / 10];
  std::printf("%zu houses, %zu left out: %d within ranges, %d of them found within 100 m, %d on their side; "
              "median %.1f m, 90%% within %.1f m\n",
              kept.size(), left_out.size(), covered, near, sided, median, p90);
  EXPECT_GT(covered, static_cast<int>(left_out.size()) / 2);
  EXPECT_GE(near, covered * 95 / 100);
  EXPECT_GE(sided, near * 95 / 100);
  fs::remove_all(dir);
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
