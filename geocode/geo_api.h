// The Kart geocoder: turns an address (number, street, cross street, city, state, ZIP) into
// candidate street locations from one geocoding index file at a time.
//
// All state is kept in handles. A geocoding handle (geoInit) owns the open index and its work
// buffers; a search handle (geoNewSearch) holds one query, its options and its candidates. Every
// call checks the handle's magic word and records its outcome in the handle's status, which the
// caller reads with geoStatus and turns into text with geoErrorText: 0 success, a positive error,
// a negative warning. Texts are ISO 8859-1.
//
// One query: geoNewSearch, geoSetOptions, the setters, geoSearch, the geoMatch accessors and
// geoSort, geoFreeSearch. geoSetOptions clears the exact-match switches the street setters set,
// so it comes before them.
#pragma once

#include <cstddef>
#include <cstdint>

struct GeoIndexContext;
struct GeoSearchState;
struct GeoConventionMethods;
struct GeoNameTables;

inline constexpr std::uint16_t kGeoHandleMagic = 0x505A;
inline constexpr std::uint16_t kGeoSearchMagic = 0x505B;

struct GeoHandle {
  std::uint16_t magic;
  std::int16_t status;
  GeoIndexContext* index;
  GeoSearchState* search;  // search handles only
  GeoHandle* owner;        // the geocoding handle a search handle was made from
  GeoConventionMethods* methods;
  GeoNameTables* names;
};

// Options of geoSetOptions.
enum : std::uint32_t {
  kGeoPrefixWild = 0x4,
  kGeoPrefixIgnore = 0x8,
  kGeoSuffixWild = 0x10,
  kGeoSuffixIgnore = 0x20,
  kGeoPartialNames = 0x40,
  kGeoCityWild = 0x100,
  kGeoCityIgnore = 0x200,
  kGeoStateWild = 0x400,
  kGeoStateIgnore = 0x800,
  kGeoZipWild = 0x1000,
  kGeoZipIgnore = 0x2000,
  kGeoInterpolate = 0x4000,
  kGeoCascade = 0x8000,
  kGeoDistanceRank = 0x10000,
  kGeoAllDuplicates = 0x20000,
  kGeoGeometric = 0x40000,
  kGeoTolerance = 0x80000,
};

GeoHandle* geoInit();
int geoOpenIndex(GeoHandle* h, const char* path);
int geoCloseIndex(GeoHandle* h);
GeoHandle* geoFree(GeoHandle* h);  // nullptr when freed
GeoHandle* geoNewSearch(GeoHandle* h, int capacity);
GeoHandle* geoFreeSearch(GeoHandle* s);  // the owner
GeoHandle* geoCopyHandle(GeoHandle* source, GeoHandle* destination);

std::uint32_t geoGetOptions(GeoHandle* s);
std::uint32_t geoSetOptions(GeoHandle* s, std::uint32_t options);
void geoSetNumber(GeoHandle* s, const char* text);
// These trim the caller's text in place.
void geoSetStreet(GeoHandle* s, char* text);
void geoSetCrossStreet(GeoHandle* s, char* text);
void geoSetCity(GeoHandle* s, char* text);
void geoSetState(GeoHandle* s, char* text);
void geoSetZip(GeoHandle* s, char* text);
// The reference point, maximum distance and tolerance of the distance options (coordinate units).
void geoSetReference(GeoHandle* s, std::int32_t x, std::int32_t y);
void geoSetMaxDistance(GeoHandle* s, std::uint32_t distance);
void geoSetTolerance(GeoHandle* s, std::int32_t tolerance);

int geoSearch(GeoHandle* s);  // 1 on success

int geoStatus(const GeoHandle* h);
char* geoErrorText(int code, char* buffer, std::size_t length);
const char* geoVersion();

// Candidates of the last search, n from 0 to geoMatchCount - 1.
int geoMatchCount(GeoHandle* s);
int geoMatchType(GeoHandle* s, int n);  // 1 address, 2 intersection, 3 street
int geoMatchSide(GeoHandle* s, int n);  // 2 first side, 1 second side, 0 both or intersection
char* geoMatchNumber(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchLowNumber(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchHighNumber(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchRange(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchStreet(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchCrossStreet(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchCity(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchState(GeoHandle* s, int n, char* buffer, std::size_t length);
char* geoMatchZip(GeoHandle* s, int n, char* buffer, std::size_t length);
std::uint32_t geoMatchFlags(GeoHandle* s, int n);
// y (latitude) then x (longitude), 2^30 units to 90 degrees, longitude negative west.
void geoMatchPosition(GeoHandle* s, int n, std::int32_t* y, std::int32_t* x);
int geoNumberWidth(GeoHandle* s);
int geoCityWidth(GeoHandle* s);
int geoStateWidth(GeoHandle* s);
int geoZipWidth(GeoHandle* s);
int geoStreetWidth(GeoHandle* s);
int geoCrossStreetWidth(GeoHandle* s);
// Orders the candidates: 0 number, 1 prefix, 2 suffix, 3 as found, 4 city, 5 state, 6 ZIP, 7 distance.
void geoSort(GeoHandle* s, int key);
