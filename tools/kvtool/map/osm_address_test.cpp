// The areas and addresses of an extract as both map builders read them.
#include "tools/kvtool/map/osm_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A square of relation ways that join head to tail and tail to tail, with a hole of a closed
// way; a closed postal way; a relation whose only way leaves its ring open; a square of
// ways tagged as a building (no boundary).
const char kXml[] = R"(<osm>
 <node id="1" lat="42.00" lon="1.00"/><node id="2" lat="42.00" lon="1.10"/>
 <node id="3" lat="42.10" lon="1.10"/><node id="4" lat="42.10" lon="1.00"/>
 <node id="5" lat="42.04" lon="1.04"/><node id="6" lat="42.04" lon="1.06"/>
 <node id="7" lat="42.06" lon="1.06"/><node id="8" lat="42.06" lon="1.04"/>
 <node id="9" lat="42.02" lon="1.02"/>
 <way id="10"><nd ref="1"/><nd ref="2"/></way>
 <way id="11"><nd ref="3"/><nd ref="2"/></way>
 <way id="12"><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
 <way id="13"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/></way>
 <relation id="20"><member type="way" ref="11" role="outer"/><member type="way" ref="13" role="inner"/>
  <member type="way" ref="12" role="outer"/><member type="way" ref="10" role="outer"/>
  <member type="node" ref="9" role="label"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="7"/><tag k="name" v="Square"/>
  <tag k="addr:postcode" v="AD300"/><tag k="postal_code" v="AD200"/></relation>
 <way id="14"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="5"/><tag k="postal_code" v="AD400"/></way>
 <relation id="21"><member type="way" ref="10" role="outer"/>
  <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/><tag k="name" v="Open"/></relation>
 <way id="15"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="1"/><tag k="building" v="yes"/>
  <tag k="addr:postcode" v="AD900"/></way>
</osm>)";

TEST(OsmAddress, AreasOfClosedRingsOnly) {
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::parse(kXml, d, error)) << error;
  const std::vector<osm::Area> areas = osm::areas(d);
  ASSERT_EQ(areas.size(), 2u);  // the open one encloses nothing; a building is no boundary
  const osm::Area& postal = areas[0];
  const osm::Area& square = areas[1];
  EXPECT_EQ(postal.postcode, "AD400");
  EXPECT_EQ(postal.admin_level, 0);
  EXPECT_EQ(square.name, "Square");
  EXPECT_EQ(square.admin_level, 7);
  EXPECT_EQ(square.postcode, "AD200");  // postal_code before the boundary's addr:postcode
  EXPECT_TRUE(square.has_centre);
  EXPECT_EQ(square.centre.lat, 420200);
  const struct {
    double lat, lon;
    bool in_square;
  } cases[] = {
      {42.02, 1.02, true}, {42.09, 1.09, true}, {42.05, 1.05, false},  // in the hole
      {42.11, 1.05, false}, {42.05, 1.11, false}, {41.99, 0.99, false},
  };
  for (const auto& c : cases) {
    const osm::Point p{static_cast<std::int32_t>(c.lat * 10000), static_cast<std::int32_t>(-c.lon * 10000)};
    EXPECT_EQ(square.contains(p), c.in_square) << c.lat << " " << c.lon;
  }
}

TEST(OsmAddress, AdministrativeLevelsOfHostileText) {
  const struct {
    const char* level;
    int want;
  } cases[] = {{"8", 8}, {"8;9", 8}, {"07", 7}, {"4294967304", 0}, {"99999999999999999999", 0}, {"x", 0}, {"", 0}};
  for (const auto& c : cases) {
    const std::string xml = std::string(R"(<osm><node id="1" lat="42.0" lon="1.0"/><node id="2" lat="42.0" lon="1.1"/>
 <node id="3" lat="42.1" lon="1.1"/><way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="1"/>
 <tag k="boundary" v="administrative"/><tag k="admin_level" v=")") + c.level + R"("/></way></osm>)";
    osm::Data d;
    std::string error;
    ASSERT_TRUE(osm::parse(xml, d, error)) << error;
    const std::vector<osm::Area> areas = osm::areas(d);
    ASSERT_EQ(areas.size(), 1u) << c.level;
    EXPECT_EQ(areas[0].admin_level, c.want) << c.level;
  }
}

// An interpolation way whose 300 nodes swing between 1 and 2001: numbers of no street, which
// would be 600,000 addresses; the way gives at most as many as a long street has houses.
TEST(OsmAddress, AnInterpolationWayGivesNoMoreNumbersThanAStreetHas) {
  std::string xml = "<osm>";
  std::string refs;
  for (int i = 1; i <= 300; ++i) {
    xml += "<node id=\"" + std::to_string(i) + "\" lat=\"42.0\" lon=\"" + std::to_string(1.0 + i * 0.001) +
           "\"><tag k=\"addr:housenumber\" v=\"" + (i % 2 ? "1" : "2001") +
           "\"/><tag k=\"addr:street\" v=\"Carrer Llarg\"/></node>";
    refs += "<nd ref=\"" + std::to_string(i) + "\"/>";
  }
  xml += "<way id=\"1000\">" + refs + "<tag k=\"addr:interpolation\" v=\"all\"/></way></osm>";
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::parse(xml, d, error)) << error;
  const std::vector<osm::Address> all = osm::addresses(d);
  EXPECT_LE(all.size(), 300u + 4000u);
  // The first swing is walked out whole: 2 to 2000 between the first two nodes.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const osm::Address& a) { return a.number == 1000; }), 2);
}

TEST(OsmAddress, PostcodesAsDigits) {
  const struct {
    const char* in;
    const char* text;
    int digits;
  } cases[] = {{"AD500", "500", 500}, {"09220", "09220", 9220}, {"123456", "", 0}, {"", "", 0}, {"AD", "", 0},
               {"12345-6789", "12345", 12345}, {"02134 1234", "02134", 2134}, {"1234-56789", "", 0},
               {"00-950", "00950", 950}};
  for (const auto& c : cases) {
    EXPECT_EQ(osm::postcode_text(c.in), c.text) << c.in;
    EXPECT_EQ(osm::postcode_digits(c.in), c.digits) << c.in;
  }
}

}  // namespace
