// The Kart " Address List ": one search's matches on pages of 19 rows.
#pragma once

#include <cstdint>

#include "platform/kit/form.h"

struct AddressMatch;
struct FormRecord;
struct LocationRecord;

// What both Address Lists keep of their page: the rows shown, the row last current and how the
// page turns. The list form's `user` points at it.
struct GcdListPage {
  int shown = 0;
  int selected = 0;
  void (*page)(kit::Form&, bool down) = nullptr;
  // The row OK and Goto take: a page turned by a scroll mark while a button had the focus leaves
  // the row chosen on the page before, which beyond this page's last row stands on the last;
  // -1 when the page shows none.
  int taken_row() const { return shown <= 0 || selected < 0 ? -1 : selected < shown ? selected : shown - 1; }
};
// The row fields of both lists (a click selects a shown row, a double click takes it) and their
// scroll marks (a page a press, repeated while the button is held).
extern const kit::FieldFuncs kGcdListRowField, kGcdListScrollField;
// Hands the form to the list: its user and keys, and the row last entered kept as the selected one.
void gcd_list_attach(kit::Form& list, GcdListPage& page, int (*keys)(kit::Form&, std::uint16_t));
// After a button that leaves the dialog open, the cursor goes back to the selected row.
void gcd_list_back_to_row(kit::Form& list, const GcdListPage& page, int code);
// The top of both lists: the location's address, city, state and ZIP with the city's point
// (1/10000 degree, shown as given) over a rule, the column heading and the frame of 19 rows
// from row 5 with its scroll marks, and the rule under it. False when the form cannot take it.
bool gcd_list_frame(FormRecord* list, const LocationRecord& location, std::int32_t city_latitude,
                    std::int32_t city_longitude, const char* heading);
// Goto: the location is shown on the map at the point `take` puts into it (nothing when it
// puts none), then it is put back where it was and the list painted again.
void gcd_list_goto(kit::Form& list, LocationRecord& location, bool (*take)(kit::Form&, LocationRecord&));

// Runs the dialog on the location over the matches (degrees, longitude positive west): OK or a
// row's Enter takes the selected match with status 'B', City the city's point with status 'C'
// (725, the location unchanged, when CITY.IOX gives it none), Goto shows a match on the map.
int gcd_address_list(LocationRecord& location, const AddressMatch* matches, int count);
// The city's point from CITY.IOX (1/10000 degree, west negative; 0 and 0 when not found).
void gcd_city_coordinates(const LocationRecord& location, std::int32_t& latitude, std::int32_t& longitude);
void gcd_fill_address_rows(kit::Form& list);
int gcd_address_list_keys(kit::Form& list, std::uint16_t key);
// The row keys of both Address Lists over the rows shown: Tab leaves the list (300), Enter on a
// shown row ends it (304), PgUp and PgDn page, Up and Down wrap round; the rest are the
// dialogs' common keys.
int gcd_list_row_keys(kit::Form& list, std::uint16_t key);
// One match's row (80 characters): street, city, ZIP, latitude and longitude.
void gcd_address_row_text(const AddressMatch& match, char* row80);
