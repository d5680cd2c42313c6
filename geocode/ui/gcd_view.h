// Showing a location's position on the map, for the Goto buttons of the Address Lists.
#pragma once

struct LocationRecord;
struct StreetRecord;

// The " View Location " window centred on the location's latitude and longitude with the point
// marked; the view before is put back. The first address line joins the highlighted roads. No
// record is written.
void gcd_view_address(const LocationRecord& location);

// The street Address List's row text (80 characters) of a street segment.
void gcd_street_row_text(const StreetRecord& r, char* row80);
