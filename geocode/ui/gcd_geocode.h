// Geocoding from the location screens: one location in the location editor and the marked or
// all locations of the Location List, with the geocoding log.
#pragma once

#include <cstdint>
#include <vector>

struct AddressMatch;
struct LocationRecord;
struct RecordList;

// Geocodes the record in memory; the outcome is app_status (0 when it was placed silently).
void gcd_geocode_location(LocationRecord& location);
// The Kart geocoder's part of a location's geocoding, before anything is asked of the user: a
// single address (its ZIP matching) or intersection is placed at once ('B', attached) and the
// result is 0, as it is on a failure (app_status says which); else the number of candidates for
// the Address List, in matches (degrees, longitude west negative, as the geocoder gives them).
// kind is the last match's: 1 address, 2 intersection, 3 street or an address of another ZIP.
int gcd_kart_locate(LocationRecord& location, std::vector<AddressMatch>& matches, std::int16_t& kind);
// Geocodes the list's marked locations, or all of the environment, that have no coordinates
// yet, writes each one placed and the log "GEOCODE.LOG", and puts the run's summary (50
// characters, terminated) into text80.
void gcd_batch_geocode(RecordList& list, char* text80);
// The street Address List over the street index of the location's state: 0, or 717 / 718
// when the index cannot be opened. May change the location's position and status byte.
int gcd_street_address_list(LocationRecord& location);

// The Kart Geocoding Parameters form: the four matching choices, stored in "xkartp" (bytes
// 40 to 43, the first letter of each) and in the option words. Its result code (1 OK); a
// failed write of "xkartp" leaves its status in app_status.
int gcd_parameters_form();
// The form, then the message of a write the environment refused.
void gcd_parameters();
