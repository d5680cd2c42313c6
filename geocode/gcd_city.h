// The city files: "CITY.IOX" gives, for a state and city, the geocoding index file that covers
// it and the city's position; "CITYINDX.IOX" the index file alone, under the key without blanks.
// The map's city positions, the focal point and the geocoding look cities up here.
#pragma once

#include <cstdint>
#include <string>

#include "geocode/gcd_street_list.h"
#include "records/record_layout.h"

#pragma pack(push, 1)
struct CityRecord {
  char key[38];        // state code and city name, zero-terminated, zero-filled
  char index_file[10]; // geocoding index without extension, zero-terminated
  float longitude;     // degrees, west negative
  float latitude;      // degrees
};
#pragma pack(pop)
static_assert(sizeof(CityRecord) == 56);
KV_FIELD_AT(CityRecord, index_file, 38);
KV_FIELD_AT(CityRecord, longitude, 48);
KV_FIELD_AT(CityRecord, latitude, 52);

#pragma pack(push, 1)
struct CityIndexRecord {
  char key[35];        // state code and city name without blanks, zero-terminated, zero-filled
  char index_file[9];  // geocoding index without extension, zero-terminated or blank-padded
};
#pragma pack(pop)
static_assert(sizeof(CityIndexRecord) == 44);
KV_FIELD_AT(CityIndexRecord, index_file, 35);

inline constexpr char kCityFileName[] = "CITY.IOX";
inline constexpr char kCityIndexFileName[] = "CITYINDX.IOX";
inline constexpr int kCityPathLength = 50;
inline constexpr std::int16_t kMsgCityFileMissing = 767;
inline constexpr std::int16_t kMsgCityAmbiguous = 774;

struct GeocodeState {
  // The city file is looked for once per run; an empty path after the search: not there.
  bool city_searched = false;
  char city_path[kCityPathLength + 1] = {};
  // Matching options of the Kart geocoder for prefix, suffix, city and ZIP, from "xkartp":
  // option bits of the geocoder, which are 32-bit words.
  std::uint32_t kart_match[4] = {4, 16, 512, 4096};
  bool index_searched = false;
  char index_path[kCityPathLength + 1] = {};
  // The street Address List's cursor and mark criteria.
  StreetListState street_list;
};
GeocodeState& gcd_state();

// The option word of one address part (0 prefix, 1 suffix, 2 city, 3 ZIP) for the stored
// letter of its choice: 'W' wild, 'I' ignore, anything else exact (0).
std::uint32_t gcd_match_option(int part, char letter);
inline constexpr std::uint32_t kGcdMatchWild[4] = {4, 16, 256, 4096};
inline constexpr std::uint32_t kGcdMatchIgnore[4] = {8, 32, 512, 8192};

// 1 one city, 2 several cities begin with the key (app_status 774), 0 none or the file missing
// (app_status 767; a key shorter than 2 characters gives 0 and no status). On 1 and 2 the index
// file name with ".IDX" and the first city's position (degrees, west negative) are given.
int gcd_city_lookup(std::string& index_file, const char* key, float& longitude, float& latitude);

// The same over "CITYINDX.IOX": the key's blanks are removed in place (once the file is found),
// and the index file name is right-trimmed before ".IDX" is appended.
int gcd_city_index_lookup(std::string& index_file, char* key);
