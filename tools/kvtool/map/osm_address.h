// The addresses and areas of an OpenStreetMap extract, read the same way by the builders of the
// own street maps and of the geocoding index: addressed points and buildings with their house
// numbers and postcodes (addr:interpolation ways walked out into numbers), postcodes as the
// digits the desk keeps of them, and the closed boundaries with their names, administrative
// levels and postcodes.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/kvtool/map/osm_reader.h"

namespace osm {

// Metres between two positions, and from p to the segment a-b.
double distance_m(const Point& a, const Point& b);
double segment_distance_m(const Point& p, const Point& a, const Point& b);
// The point at fraction t of the way from a to b.
Point along(const Point& a, const Point& b, double t);
// The mean position of a way's nodes; false when none of them is in the extract.
bool centre(const Data& d, const Way& w, Point& at);

// A house number made of digits only; 0 for anything else ("12A", "1-3").
std::int32_t house_number(const std::string& text);

// The digits of a postcode as written ("AD500" gives "500", "09220" "09220", a ZIP+4
// "12345-6789" "12345"); "" when it has none or more than five (beyond a first five of their own).
std::string postcode_text(const std::string& postcode);
// The same as a number ("AD500" 500, "09220" 9220); 0 when it has no digits or more than five.
std::int32_t postcode_digits(const std::string& postcode);

struct Address {
  std::string street;    // addr:street, UTF-8 as written
  std::int32_t number;   // 0 when the point has no house number of digits only
  std::string postcode;  // addr:postcode as written, "" for none
  Point at;
};
// Every addressed node and building (addr:street), and the numbers between the numbered nodes
// of every addr:interpolation way (odd, even or all), placed along the way's line.
std::vector<Address> addresses(const Data& d);

// A boundary whose rings close within the extract, tested by the even-odd rule over the edges
// of all its rings (so that inner rings are holes).
struct Area {
  std::string name;        // UTF-8, "" when it has none
  int admin_level = 0;     // of an administrative boundary; 0 for any other
  std::string postcode;    // postal_code, else a boundary's addr:postcode; as written
  bool has_centre = false;  // its admin_centre (or else label) node is in the extract
  Point centre;             // that node, else the mean of the rings' points
  std::vector<std::pair<Point, Point>> edges;
  std::int32_t lat_min = INT32_MAX, lat_max = INT32_MIN, lon_min = INT32_MAX, lon_max = INT32_MIN;
  // The extent's size, to choose the smallest of the areas that enclose a point.
  double size() const { return (double(lat_max) - lat_min) * (double(lon_max) - lon_min); }
  bool contains(const Point& p) const;
};
// The administrative and postal boundaries (boundary=administrative or postal_code, or any
// element with a postal_code) of closed ways and of relations, of the rings their member ways
// join into. A ring left open where the extract cuts a boundary is dropped: it encloses nothing.
std::vector<Area> areas(const Data& d);

}  // namespace osm
