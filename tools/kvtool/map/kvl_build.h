// The program's own street map files built from an OpenStreetMap extract: "CODE.KVL" with its
// street, highway, place and city cells, its major cities and its street and city indexes, and
// the boundary file "KVBND.LIB" with the country borders.
//
// The files are written with the readers' own functions (cell keys, name keys, street words)
// and every group is decoded again by the reader's decoder as it is written, so writer and
// readers cannot drift apart. What a writer must do follows from the readers:
// - a segment is drawn only when one of its ends is in view, so long segments are cut into
//   pieces of at most kMaxStep in either axis, and a segment is stored in the cell of each end;
// - the first group of every cell record decodes the same from any starting state: full name,
//   classification and an absolute jump point; cell records stay within the reader's buffer;
// - index groups are in name-key order; an index block is keyed by its last group, and one
//   five-character key prefix never spans two blocks (keys must differ);
// - names are upper case, at most 20 characters, accents folded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kvtool/map/osm_reader.h"

namespace kvl {

inline constexpr std::int32_t kMaxStep = 15;  // 1/10000 degree, about 160 m

// What was stored, for the round trip and the summary.
struct StoredSegment {
  char layer;        // 'c' street, 'a' highway (the map file), 'B' border (the boundary file)
  std::string name;  // name_text, blank-padded to 20
  std::int32_t lat1, lon1, lat2, lon2;
};
struct StoredPoint {
  char kind;  // 'e' place, 'f' city or local place, 'g' major city
  std::string name;
  std::int32_t lat, lon;
  char feature_class;
};

struct Built {
  std::vector<StoredSegment> segments;
  std::vector<StoredPoint> points;
  std::vector<std::string> street_keys;  // name keys of the street index, in order
  std::vector<std::string> city_keys;    // name keys of the city index, in order
  int map_records = 0, boundary_records = 0;
  long map_bytes = 0, boundary_bytes = 0;
};

// Writes CODE.KVL and KVBND.LIB into the host directory `out_dir` (replacing them). `code` is
// the two-letter area code. false with `error` set when nothing sound could be written.
bool build(const osm::Data& data, const std::string& code, const std::string& out_dir, Built& built,
           std::string& error);

// Street-name classification as the address parser reads a name: a leading direction word
// becomes the prefix, a trailing direction or street-type word the suffix or type, as long as a
// name word remains. Exposed for the tests.
struct StreetName {
  std::string text;  // at most 20 characters
  std::uint8_t type = 0, prefix = 0, suffix = 0;
};
StreetName classify_street(const std::string& folded);

// The shield form of a highway's reference: "I5" for motorways, "US 5" for trunk roads and
// "ST 5" for primary roads, from the first number in the reference; "" when it has none.
std::string shield_name(const std::string& highway, const std::string& ref);

// A highway tag the map draws (a highway or a street) and a truck can drive; paths, tracks and
// ways under construction are neither.
bool driveable(const std::string& highway);

}  // namespace kvl
