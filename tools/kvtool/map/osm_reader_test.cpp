/*
 * Checks the extract reader on small texts and temporary files: what is kept, what is refused,
 * that plain and compressed input give the same ways, and how names are folded. The first and
 * third tests share one sample document, so changing it affects the counts in both.
 */
#include "tools/kvtool/map/osm_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "platform/dos/dos_test_util.h"

namespace {

// Node 1 has no tags and node 2 has one that is not kept, so the sample covers both the tagged
// list and the tag filter.
const char kSmall[] = R"(<?xml version='1.0' encoding='UTF-8'?>
<osm version="0.6">
  <node id="1" lat="42.5" lon="1.5"/>
  <node id="2" lat="42.50001" lon="1.51">
    <tag k="place" v="village"/><tag k="name" v="Sant Julià de Lòria"/><tag k="wikipedia" v="x"/>
  </node>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Major"/></way>
  <relation id="20"><member type="way" ref="10" role="outer"/><tag k="boundary" v="administrative"/></relation>
</osm>
)";

TEST(OsmReaderTest, KeepsPositionsWaysRelationsAndTheTagsBuildersRead) {
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::parse(kSmall, d, error)) << error;
  ASSERT_EQ(d.nodes.size(), 2u);
  EXPECT_EQ(d.nodes[1].lat, 425000);
  EXPECT_EQ(d.nodes[1].lon, -15000);  // east of Greenwich: negative, the desk counts west
  EXPECT_EQ(d.nodes[2].lat, 425000);  // rounded to 1/10000 degree
  // Node 1 appears among the positions only.
  ASSERT_EQ(d.tagged.size(), 1u);
  EXPECT_EQ(d.tagged[0].tags.size(), 2u);  // "wikipedia" is not kept
  EXPECT_EQ(osm::tag(d.tagged[0].tags, "place"), "village");
  // An absent tag reads as an empty string, not as an error.
  EXPECT_EQ(osm::tag(d.tagged[0].tags, "oneway"), "");
  ASSERT_EQ(d.ways.size(), 1u);
  EXPECT_EQ(d.ways[0].refs, (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(d.relations.size(), 1u);
  EXPECT_EQ(d.relations[0].members[0].type, 'w');
  EXPECT_EQ(d.relations[0].members[0].ref, 10);
  EXPECT_EQ(d.relations[0].members[0].role, "outer");
}

TEST(OsmReaderTest, RefusesWhatIsNotASoundExtract) {
  // In order: a latitude beyond 90, an id that is no number, a position strtod accepts but that is
  // not finite, a bad point reference, elements left open, and plain text. The open elements have
  // sound values, so only the closing call to expat can catch them.
  const char* bad[] = {
      "<osm><node id=\"1\" lat=\"95\" lon=\"1\"/></osm>",
      "<osm><node id=\"x\" lat=\"1\" lon=\"1\"/></osm>",
      "<osm><node id=\"1\" lat=\"nan\" lon=\"1\"/></osm>",
      "<osm><way id=\"3\"><nd ref=\"q\"/></way></osm>",
      "<osm><node id=\"1\" lat=\"1\" lon=\"1\">",
      "not xml at all",
  };
  for (const char* text : bad) {
    // Fresh for each text, so a message left from an earlier case cannot satisfy the check.
    osm::Data d;
    std::string error;
    EXPECT_FALSE(osm::parse(text, d, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(OsmReaderTest, ReadsCompressedAndPlainFiles) {
  dos::testing::TempDir dir;
  const std::string plain = dir.write("a.osm", kSmall);
  const std::string packed = dir.path() + "/a.osm.gz";
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  // Leaves out the terminating zero byte, which would follow the root element and make the XML
  // invalid.
  gzwrite(gz, kSmall, sizeof kSmall - 1);
  gzclose(gz);
  for (const std::string& path : {plain, packed}) {
    osm::Data d;
    std::string error;
    ASSERT_TRUE(osm::read(path, d, error)) << error;
    EXPECT_EQ(d.ways.size(), 1u);
  }
  osm::Data d;
  std::string error;
  // A missing file fails at opening, before any parsing, and must still give a message.
  EXPECT_FALSE(osm::read(dir.path() + "/missing.osm.gz", d, error));
  EXPECT_FALSE(error.empty());
  // A compressed file cut short is reported, not taken for a shorter map.
  std::FILE* f = std::fopen(packed.c_str(), "r+b");
  // Opened just to measure the packed size; the cut is made by path after closing.
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  // Half the file lacks the end of the compressed stream, so the read has to fail there or at the
  // unfinished XML.
  ASSERT_EQ(truncate(packed.c_str(), size / 2), 0);
  EXPECT_FALSE(osm::read(packed, d, error));
}

TEST(OsmReaderTest, NamesAreFoldedToUpperCaseAscii) {
  // The cases cover accents, a dropped middle dot with a double blank, a curly apostrophe, trimmed
  // ends, letters that become two, a tab, and characters with no mapping. In the fifth, the single
  // letter Ŀ gives one L and the next letter the other.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Sant Julià de Lòria", "SANT JULIA DE LORIA"},
      {"Col·legi  Príncep", "COLLEGI PRINCEP"},
      {"Plaça d\xE2\x80\x99Ordino", "PLACA D'ORDINO"},
      {"  Étang du Rouch ", "ETANG DU ROUCH"},
      {"Straße Œuvre Ŀlívia", "STRASSE OEUVRE LLIVIA"},
      {"tab\there", "TAB HERE"},
      {"\xE4\xB8\xAD\xE6\x96\x87", ""},
      {"\xC3", ""},  // a cut sequence
  };
  for (const auto& c : cases) EXPECT_EQ(osm::fold_name(c.in), c.out) << c.in;
}

}  // namespace
