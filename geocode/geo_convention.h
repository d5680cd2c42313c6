// Address conventions of the Kart geocoder: every geocoding index names the convention of its
// country, and the street and cross-street texts are prepared and broken into their parts through
// the convention's method table. The North-American methods (also used for British indexes)
// parse with the street-name grammar; every other convention takes the text as the name.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kGeoPartLength = 80;  // each text of a parse, terminator included

// Ten texts: 0-4 prefix direction, prefix type, name, street type, suffix direction in full form;
// 5-9 the same in abbreviated form (the name is the same in both). Weight 5 for a normal reading,
// 1 for a less likely one.
struct GeoStreetParse {
  char* text[10];
  std::int16_t weight;
};
enum : int {
  kGeoParsePrefix = 0,
  kGeoParsePrefixType = 1,
  kGeoParseName = 2,
  kGeoParseType = 3,
  kGeoParseSuffix = 4,
  kGeoParseAbbrev = 5,  // add to a full-form index for its abbreviated text
};

// Points the ten texts at ten consecutive buffers of kGeoPartLength characters.
void geoBindParse(GeoStreetParse* parse, char (*buffers)[kGeoPartLength]);
// Empties the ten texts and sets the weight to 0.
void geoClearParse(GeoStreetParse* parse);

// The method table bound per geocoding handle; eight slots in this order. Slots 1, 3, 5 and 6
// have no caller and hold the convention's no-op.
struct GeoConventionMethods {
  void (*start)(int result);
  void (*unused1)();
  char* (*prepare)(const char* text, char* buffer, std::size_t length);
  void (*unused3)();
  int (*parse)(const char* text, GeoStreetParse* parse);  // 0 parsed, 1 taken as a whole name
  void (*unused5)();
  void (*unused6)();
  void (*release)();
};

// Code 1-14 of a convention name, 0 when it is none; the name is upper-cased in place.
int geoConventionCode(char* name);
// Name of a code 1-14, else "".
const char* geoConventionName(int code);
// Fills the table for the code and calls its start method with the result: 1 when the
// convention is supported, else 0 (the NULL methods are bound then).
int geoBindConvention(GeoConventionMethods* methods, int code);

// Upper-cases ASCII letters in place.
void geoUpperCase(char* text);
// Cuts leading and trailing white space in place; returns text.
char* geoTrim(char* text);
// Empty, or holding a character other than a letter, digit, tab, newline, blank, apostrophe,
// '-', '/' or '^', is not usable.
bool geoTextUsable(const char* text);

// The North-American methods.
char* geoPrepareText(const char* text, char* buffer, std::size_t length);
int geoParseStreetName(const char* text, GeoStreetParse* parse);
