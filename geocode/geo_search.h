// Inside the Kart geocoder: the search state of a search handle, the candidate records and the
// matching engines behind geoSearch.
#pragma once

#include <cstdint>

#include "geocode/geo_api.h"
#include "geocode/geo_index.h"
#include "geocode/geo_record.h"

struct GeoCandidate {
  std::int32_t low1, high1;
  std::int32_t low2, high2;
  std::int32_t number;
  std::int16_t prefix[2];  // street, cross street
  std::int16_t suffix[2];
  std::int16_t city, zip, state;
  std::uint16_t sides;
  std::uint16_t kind;  // 0 address, 1 intersection, 2 street
  std::uint32_t distance;
  std::uint32_t distance_high;  // always 0
  std::int32_t x1, x2, y1, y2;
  std::uint16_t flags;
  std::uint16_t flags2;  // always 0
  std::int32_t score;
  std::uint8_t parity;  // parity modes met (street search with interpolation)
};

// Match flag bits of a candidate.
enum : std::uint16_t {
  kGeoMatchPrefix = 1 << 0,
  kGeoMatchSuffix = 1 << 1,
  kGeoMatchCrossPrefix = 1 << 2,
  kGeoMatchCrossSuffix = 1 << 3,
  kGeoMatchCity = 1 << 6,
  kGeoMatchZip = 1 << 7,
  kGeoMatchState = 1 << 8,
};

// Match switches of the search state.
enum : std::uint32_t {
  kGeoSwPrefixExact = 0x1,
  kGeoSwSuffixExact = 0x2,
  kGeoSwAllDuplicates = 0x2000,
  kGeoSwDistance = 0x4000,
  kGeoSwCityExact = 0x40,
  kGeoSwZipExact = 0x80,
  kGeoSwStateExact = 0x100,
  kGeoSwPartial = 0x8000,
  kGeoSwStreetExact = 0x10000,
  kGeoSwCrossExact = 0x20000,
  kGeoSwInterpolate = 0x40000,
  kGeoSwTolerance = 0x80000,
};

struct GeoResultList {
  int capacity = 0;
  int count = 0;
  int status = 0;  // internal code
  GeoCandidate* list = nullptr;
  GeoCandidate* second = nullptr;  // stays empty
  int farthest = -1;
};

struct GeoSearchState {
  std::int32_t number = 0;
  char street[2][31] = {};
  std::int16_t prefix[2] = {-1, -1};
  std::uint8_t present[2] = {};
  std::int16_t suffix[2] = {-1, -1};
  std::int16_t city = -1, zip = -1, state = -1;
  std::int32_t ref_x = 0, ref_y = 0;
  std::uint32_t switches = 0;
  std::uint32_t max_distance = 0;
  std::int32_t tolerance = 0;
  GeoResultList result;
  GeoStreetSlot slot[2];
  std::uint32_t options = 0;
};

struct GeoNameTables {
  std::int32_t prefix = 0, suffix = 0, city = 0, state = 0, zip = 0;
  std::uint8_t scratch[480] = {};
};

// The searches; each gives true on success, else false with the result list's status set.
bool geoAddressSearch(GeoIndexContext* ctx, GeoSearchState* st);
bool geoIntersectionSearch(GeoIndexContext* ctx, GeoSearchState* st);
bool geoGeometricSearch(GeoIndexContext* ctx, GeoSearchState* st);
bool geoStreetSearch(GeoIndexContext* ctx, GeoSearchState* st);

// Distances in coordinate units.
std::uint32_t geoGreatCircle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// Distance of (px, py) from the segment, its position along it (0 to 2^30) and the point's side.
std::uint32_t geoSegmentDistance(std::int32_t px, std::int32_t py, std::int32_t x1, std::int32_t y1,
                                 std::int32_t x2, std::int32_t y2, std::int32_t* position, std::uint16_t* side);
std::int32_t geoInterpolate(std::int32_t low, std::int32_t high, std::int32_t position);
