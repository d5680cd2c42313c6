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

// How the street index gets its house numbers and ZIP codes.
struct AddressOptions {
  // Streets without a single addressed point get made-up numbers: along each street, in the
  // order its ways come in the extract, its k-th block (k from 1) holds the hundred block
  // 100k: the even numbers 100k to 100k+98 on one side, the odd 100k+1 to 100k+99 on the other.
  bool made_up_numbers = false;
  // The ZIP of a block that neither its addresses nor an enclosing postal boundary give one.
  std::int32_t fallback_zip = 0;
};

// Writes CODE.KVL and KVBND.LIB into the host directory `out_dir` (replacing them). `code` is
// the two-letter area code. false with `error` set when nothing sound could be written.
//
// The street index holds one entry per block, from one crossing to the next and at most
// kMaxBlockMetres long, so that a block's midpoint lies near every address along it. Its house
// numbers come from the extract's addressed nodes and buildings (addr:housenumber with
// addr:street) and addr:interpolation ways, each number given to the nearest block of its
// street, even numbers to side A and odd to side B; a side's range reaches on to the number
// before the next block's first, so a number between two known ones is in a range. The ZIP is
// the digits of the block's addr:postcode (AD500 gives 500) or of the smallest enclosing
// boundary's postcode (osm::areas).
bool build(const osm::Data& data, const std::string& code, const std::string& out_dir, Built& built,
           std::string& error, const AddressOptions& options = {});

inline constexpr double kMaxBlockMetres = 200.0;

struct StreetName;
// A street's name and classification as the address parser makes them of an address line
// with that street: the form the street index is keyed by.
StreetName index_name(const std::string& folded);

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
