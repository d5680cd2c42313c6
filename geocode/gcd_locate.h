// Geocoding a location on the program's own street maps: the checks made before any search,
// the opening of the state's street map, the placing of a location from the street index (a
// block match on the segment's midpoint or, as a fallback, its city), and the geocoding log
// of a batch run.
#pragma once

#include <cstdint>

#include "geocode/gcd_street_index.h"

struct LocationRecord;

inline constexpr std::int16_t kMsgBatchSummary = 191;
inline constexpr std::int16_t kMsgAddressNotFound = 197;
inline constexpr std::int16_t kMsgNoState = 534;
inline constexpr std::int16_t kMsgNoStreetMap = 717;
inline constexpr std::int16_t kMsgStreetMapEmpty = 718;
inline constexpr std::int16_t kMsgGeocodedAlready = 721;
inline constexpr std::int16_t kMsgLogNoState = 722;
inline constexpr std::int16_t kMsgCityNoCoordinates = 725;

// 721 both coordinates set, 534 no state, else 0 (also in `error`).
std::int16_t gcd_check_location(const LocationRecord& location, std::int16_t& error);

// Opens the street index of the state's own map file ("XX.KVL" in the current directory or
// along PATH) on the cursor: error 0, 717 (no such file, not a two-letter state, or it does
// not open) or 718 (neither a street nor a city index in it).
void gcd_open_street_map(const char* state2, StreetIndexCursor& c, std::int16_t& error);

// Places the location from the open street index: a block match on the segment's midpoint
// with status 'B', else with the fallback its city's point with status 'C'. found is 1 when
// both coordinates are then set (the neighbourhood node is attached). The result is the grade.
int gcd_locate_by_street_index(LocationRecord& location, bool city_fallback, StreetIndexCursor& c,
                               std::int16_t& found);
// The city entry's key into the street record: the ZIP in the 'U' edition, else the city.
void gcd_set_city_key(const LocationRecord& location, StreetRecord& r);
// Leading blanks of a NUL-terminated text become zero bytes.
void gcd_clear_leading_blanks(char* text);
// The midpoint of a segment, each coordinate rounded toward minus infinity.
void gcd_segment_midpoint(const StreetRecord& r, std::int32_t& latitude, std::int32_t& longitude);

// Counters of a batch run.
struct BatchCounts {
  std::int32_t block = 0, city = 0, none = 0, already = 0;
};

// The geocoding log "GEOCODE.LOG" in the environment's directory.
std::int16_t gcd_log_open();
void gcd_log_failure(const LocationRecord& location, int message);
void gcd_log_summary(const BatchCounts& counts);
void gcd_log_close();
// The run's counts in the 50-character summary line (not terminated).
void gcd_batch_summary_text(std::int32_t block, std::int32_t city, std::int32_t none, char* text50);
