// The Kart geocoding index of an OpenStreetMap extract: every named driveable way becomes a
// street record of <CODE>.IDX under its parsed name, each segment coded with its city, its ZIP
// and CODE as its state. A segment's city is the municipality whose boundary encloses it (an
// administrative boundary of level 8, or 7 where that is a country's lowest, as Andorra's
// parishes), else the nearest of the municipalities and of the places (city, town, village,
// hamlet) that no municipality encloses. Its ZIP is the digits of the postcode most of its
// block's addressed points and buildings give (a block runs from one crossing to the next),
// else those of the smallest enclosing boundary with a postcode. The cities the segments
// carry go into the index and into CITY.IOX and CITYINDX.IOX; the places inside a municipality
// that no segment carries go into the city files only, at their own positions, so that a
// customer written in such a village is still found (a search with it as the city is one
// without a city under the WILD option).
//
// Address ranges come from the same addressed points and buildings and addr:interpolation
// ways: each house number goes to the nearest segment of its street, to the side of the way it
// lies on (the first side left of the way as drawn, as the geocoder measures a point against a
// segment). The ways of a street that meet end to end (no third way of its name at the node, the
// same city on both sides of it) are walked as one chain, turning a way round where needed, and
// each side of a chain whose numbers rise or fall along it becomes one pass of its records'
// address streams, walked so that the numbers rise, with a number at every point
// interpolated by distance between the known ones around it; numbers out of that order are left
// out, and a point is added where a side's numbers begin and end so that they are found where
// they are written. A side with fewer than two numbers has no ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kvtool/map/osm_reader.h"

namespace idx {

struct Place {
  std::string name;          // ISO 8859-1, as the index holds it
  std::int32_t lat = 0;      // 1/10000 degree
  std::int32_t lon = 0;      // 1/10000 degree, positive west
};

struct Street {
  std::string name;  // ISO 8859-1, the name as written in the extract
  std::vector<std::int64_t> nodes;
  std::vector<std::string> cities, zips;  // of each segment, as the index holds them ("" none)
};

struct Built {
  std::string index_path;
  long records = 0, segments = 0;
  std::vector<Place> places;      // the cities of the index and of CITY.IOX
  std::vector<Place> localities;  // places of CITY.IOX only
  std::vector<Street> streets;  // the ways taken
};

// Geocoder units (2^30 to 90 degrees) of a value in 1/10000 degree.
std::int32_t to_units(std::int32_t tenk);
// Degrees of geocoder units.
double to_degrees(std::int32_t units);

// A street drawn as several ways (split wherever its tags change) is numbered as one street:
// its ways that meet end to end, where no other way of its name comes to the node and the city
// does not change, are walked as one chain, so that its sides' numbers run on across the joints.
// A way is walked against its drawing when the chain enters it at its last point.
struct Link {
  std::size_t way;
  bool reversed;
};
// The chains of the ways of one street (indices into streets, ascending, each with a city for
// each segment), each way in one: a chain starts at the first way of the street not yet taken and
// runs back to where its joins end (or, round a ring, to that way), then forward from there.
std::vector<std::vector<Link>> chains_of(const std::vector<Street>& streets, const std::vector<std::size_t>& ways);

std::string utf8_to_latin1(const std::string& utf8);
std::string latin1_to_utf8(const std::string& latin1);

bool build(const osm::Data& data, const std::string& code, const std::string& out_dir, Built& built,
           std::string& error);

}  // namespace idx
