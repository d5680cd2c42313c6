// Geocoding from the location screens: one location in the location editor and the marked or
// all locations of the Location List, with the geocoding log.
#pragma once

struct LocationRecord;
struct RecordList;

// Geocodes the record in memory; the outcome is app_status (0 when it was placed silently).
void gcd_geocode_location(LocationRecord& location);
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
