// Showing a location's position on the map, for the Goto buttons of the Address Lists.
#pragma once

struct LocationRecord;
struct StreetRecord;

// Centres the map on the location's latitude and longitude, marks the point and waits for a
// click or a key; the view before is put back. No record is written.
void gcd_view_address(const LocationRecord& location);

// The street Address List's row text (80 characters) of a street segment.
void gcd_street_row_text(const StreetRecord& r, char* row80);
