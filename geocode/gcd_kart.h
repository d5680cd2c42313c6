// The desk's layer over the Kart geocoder: one geocoding index open at a time on the program's
// handle, one search per address, the candidates copied into the desk's own match list, and the
// geocoder's statuses turned into the desk's message numbers. The desk's texts are code page
// 437; the geocoder's are Latin-1, so every text crossing is translated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeoHandle;
struct LocationRecord;

inline constexpr std::int16_t kMsgGeocoderOpen = 767;
inline constexpr std::int16_t kMsgMatchMemory = 770;
inline constexpr std::int16_t kMsgGeocoderFree = 771;
inline constexpr std::int16_t kMsgNewSearch = 772;
inline constexpr int kGcdSearchCapacity = 150;
inline constexpr int kAddressTextLength = 80;
inline constexpr int kMatchStreetLength = 25;
inline constexpr int kMatchCityLength = 20;
inline constexpr int kMatchZipLength = 10;

// The input of one search: number, street, cross street, city, state, ZIP, each terminated.
struct AddressWorkRecord {
  char number[kAddressTextLength + 1];
  char street[kAddressTextLength + 1];
  char cross_street[kAddressTextLength + 1];
  char city[kAddressTextLength + 1];
  char state[kAddressTextLength + 1];
  char zip[kAddressTextLength + 1];
};

// One match: texts zero-filled (the street also terminated), degrees in the geocoder's sign
// convention (west negative) until a caller turns them round.
struct AddressMatch {
  char street[kMatchStreetLength + 1];
  char city[kMatchCityLength];
  char zip[kMatchZipLength];
  float latitude;
  float longitude;
};

// The match sort key: an index into the table of geoSort keys; 8 leaves the geocoder's order.
inline constexpr int kMatchSortNone = 8;
int& gcd_match_sort();
// The last status a check read (positive error, negative warning).
std::int16_t gcd_last_status();

// 1 when the index file (a DOS path) is open on a new program handle, else 0 (app_status 767).
std::int16_t gcd_open_geocoder(const std::string& path);
// Closes the index and frees the handle; non-zero (app_status 771) when the free failed.
int gcd_close_geocoder();
bool gcd_geocoder_open();

std::int16_t gcd_check_status(const GeoHandle* h);
// 1 when all six inputs were taken (warnings pass), else 0 with the error number.
int gcd_set_inputs(GeoHandle* search, const AddressWorkRecord& work, std::int16_t& error);
// Runs the search and copies the candidates into matches (count + 1 records, the last zero).
int gcd_collect_matches(GeoHandle* search, std::int16_t& kind, std::vector<AddressMatch>& matches);
// The number of matches, the kind of the last one and the program error (0 for none).
int gcd_search(const AddressWorkRecord& work, std::int16_t& kind, std::int16_t& error,
               std::vector<AddressMatch>& matches);

bool gcd_is_number(const char* text);
// number80 and street80 each take up to 80 characters and a terminator.
void gcd_split_number(const char* text, char* number80, char* street80);
void gcd_split_cross_street(const char* text, char* cross80);
// The search input of a location: number and street from the first address line, the cross
// street after '@' in the second, city, state and the ZIP without its leading blanks.
void gcd_build_work_record(const LocationRecord& location, AddressWorkRecord& work);

// Code page 437 to Latin-1 and back; a character the other set lacks becomes '?'.
std::string gcd_to_latin1(const std::string& cp437);
std::string gcd_from_latin1(const std::string& latin1);

// A match's degrees as the desk's 1/10000 degree, truncated toward zero; 0 for a value that is
// no longitude or latitude (beyond 180 degrees either way, or not a number).
std::int32_t gcd_degrees_units(float degrees);
