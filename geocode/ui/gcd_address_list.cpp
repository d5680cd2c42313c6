// The Kart " Address List ": the matches of one search, from which the user takes one, the
// city's point instead, or looks at a match on the map.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "geocode/gcd_city.h"
#include "geocode/gcd_kart.h"
#include "geocode/gcd_locate.h"
#include "geocode/ui/gcd_address_list.h"
#include "geocode/ui/gcd_view.h"
#include "locations/loc_record.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/field_format.h"
#include "shell/frm_language.h"
#include "shell/lst_window.h"
#include "shell/mrk_list.h"

namespace {

constexpr int kHelp = 81;
constexpr int kRows = kListRows;
// Rows are built 80 characters wide, but only these first 77 go into the field.
constexpr int kRowWidth = 77;
// The buttons in gcd_address_list carry these codes as text ("1", "303", "207"), so both places
// must change together. 300 and 304 come from the row keys and the double click.
constexpr int kOk = 1, kCity = 303, kGoto = 207, kRowOpen = 304, kTab = 300;

// Borrows the caller's matches, which must outlive the dialog. The page number counts from 0, so a
// row's match is number * kRows + row.
struct AddressList : GcdListPage {
  const AddressMatch* matches = nullptr;
  int count = 0;
  int number = 0;  // the page shown
};

// The form's user pointer was stored as a GcdListPage, so it is cast back to that type first and
// then down. This holds only for forms attached with an AddressList.
AddressList* of(kit::Form& f) { return static_cast<AddressList*>(static_cast<GcdListPage*>(f.user)); }

// With 40 matches, pages 0 and 1 can go down (19 and 38 are below 40) and page 2 cannot. Exactly
// 19 matches make one page.
bool can_page(const AddressList& a, bool down) { return down ? (a.number + 1) * kRows < a.count : a.number > 0; }

void page(kit::Form& f, bool down) {
  AddressList* a = of(f);
  if (a == nullptr) return;
  if (!can_page(*a, down)) {
    // At either end of the list the keys typed ahead are dropped, so a held PgDn does not run on.
    display::flush_keys();
    return;
  }
  a->number += down ? 1 : -1;
  gcd_fill_address_rows(f);
  // A shorter page can leave the cursor on a row that is now blank and protected: from row 10 it
  // moves to row 1 when two rows are shown. A cursor on a button or scroll mark stays.
  if (f.current >= a->shown && f.current < kRows && a->shown > 0) kit::form_goto(f, a->shown - 1);
  kit::form_paint(f);
}

GcdListPage* list_page(kit::Form& f) { return static_cast<GcdListPage*>(f.user); }

// The rows are the form's first fields, so the field number is the row. The row is selected before
// the form ends, so that kRowOpen takes the row clicked.
bool row_click(kit::Form& f, int n, bool double_click) {
  GcdListPage* p = list_page(f);
  if (p == nullptr || n >= p->shown) return true;
  p->selected = n;
  if (double_click) kit::form_end(f, kRowOpen);
  return true;
}

bool scroll_click(kit::Form& f, int n, bool) {
  GcdListPage* p = list_page(f);
  if (p == nullptr || p->page == nullptr) return true;
  const bool down = n == kListScrollDown;
  // The first page turns at once; the repeat follows for as long as the button is down.
  p->page(f, down);
  lst_scroll_while_held(f, p->page, down);
  return true;
}

// The selected match's position into the location; false when no row is selected.
bool take_match(const AddressList& a, LocationRecord& loc) {
  const int row = a.taken_row();
  // Row 3 of page 1 is match 19 + 3 = 22. A row of -1 is refused before the index is used.
  const int n = a.number * kRows + row;
  if (row < 0 || n >= a.count) return false;
  loc.latitude = gcd_degrees_units(a.matches[n].latitude);
  loc.longitude = gcd_degrees_units(a.matches[n].longitude);
  return true;
}

}  // namespace

const kit::FieldFuncs kGcdListRowField = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, row_click, false};
const kit::FieldFuncs kGcdListScrollField = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, scroll_click, false};

// The form keeps pointers to p, here and in the enter handler, so p must live as long as the form
// runs. Entering a button or a scroll mark leaves the selection alone.
void gcd_list_attach(kit::Form& f, GcdListPage& p, int (*keys)(kit::Form&, std::uint16_t)) {
  f.user = &p;
  f.special_keys = keys;
  // OK and Goto take the row the user was last on, however the cursor got there.
  GcdListPage* list = &p;
  f.on_field_enter = [list](kit::Form&, int n) {
    if (n >= 0 && n < kRows) list->selected = n;
  };
}

void gcd_list_back_to_row(kit::Form& f, const GcdListPage& p, int code) {
  // Fields from kRows + 2 on are the buttons, after the rows and two scroll marks. Tab is left out
  // because its handler has just put the cursor on OK. A selection beyond a short page falls back
  // to its last row.
  if (code != kTab && p.shown > 0 && f.current >= kRows + 2) f.current = std::min(p.selected, p.shown - 1);
}

bool gcd_list_frame(FormRecord* r, const LocationRecord& loc, std::int32_t city_lat, std::int32_t city_lon,
                    const char* heading) {
  // Ten characters and a terminator: -876000 becomes "  -87.6000".
  auto degrees = [](std::int32_t v, char* out) { std::snprintf(out, 11, "%10.4f", static_cast<double>(v) / 10000.0); };
  char lat[11], lon[11], address[33], city[17];
  degrees(city_lat, lat);
  degrees(city_lon, lon);
  // The precision bounds how far the record's text is read, in case it has no terminator.
  std::snprintf(address, sizeof address, "%.32s", loc.address[1]);
  std::snprintf(city, sizeof city, "%.16s", loc.city);
  const std::string state(loc.state, 2), zip(loc.zip, 5);
  const std::string rule(78, '\304');
  // Stops at the first part the form refuses. The list frame must be added before any button,
  // since the handlers count on the rows being fields 0 to 18.
  return frm_printf(r, "@p[1,2]Address@p[1,10]%s@p[1,54]Latitude@p[1,65]%s", address, lat) &&
         frm_printf(r, "@p[2,2]City@p[2,10]%s@p[2,33]State@p[2,40]%s@p[2,43]Zip@p[2,47]%s@p[2,54]Longitude@p[2,65]%s",
                    city, state, zip, lon) &&
         frm_printf(r, "@p[3,0]%s@p[24,0]%s", rule, rule) &&
         lst_add_frame(r, heading, LstFrame{5, kRowWidth, 77, -1, &kGcdListRowField, &kGcdListScrollField});
}

void gcd_list_goto(kit::Form& f, LocationRecord& loc, bool (*take)(kit::Form&, LocationRecord&)) {
  // The map view reads its point from the location, so the match is put in only for the viewing.
  // Both coordinates are saved before `take` can change them.
  const std::int32_t la = loc.latitude, lo = loc.longitude;
  if (!take(f, loc)) return;
  dlg_mouse_hide();
  gcd_view_address(loc);
  dlg_mouse_show();
  loc.latitude = la;
  loc.longitude = lo;
  kit::form_paint(f);
}

// Fills all 80 characters and adds no terminator, so callers must pass the length. Latitude stands
// in columns 53-62 and longitude in 64-73, inside the part that is kept.
void gcd_address_row_text(const AddressMatch& m, char* row80) {
  std::memset(row80, ' ', 80);
  std::memcpy(row80, m.street, strnlen(m.street, kMatchStreetLength));
  std::memcpy(row80 + 25, m.city, strnlen(m.city, 16));
  std::memcpy(row80 + 43, m.zip, strnlen(m.zip, kMatchZipLength));
  char lat[11] = {}, lon[11] = {};
  fld_format_latlong(gcd_degrees_units(m.latitude), gcd_degrees_units(m.longitude), lat, lon);
  std::memcpy(row80 + 53, lat, 10);
  std::memcpy(row80 + 64, lon, 10);
}

void gcd_fill_address_rows(kit::Form& f) {
  AddressList* a = of(f);
  if (a == nullptr) return;
  // Counted afresh on every fill, as the key and click handlers judge rows by it. With 40 matches,
  // page 2 has matches 38 and 39 and ends with 2.
  a->shown = 0;
  for (int r = 0; r < kRows; ++r) {
    const int n = a->number * kRows + r;
    char row[80];
    std::memset(row, ' ', sizeof row);
    const bool on = n < a->count;
    if (on) {
      gcd_address_row_text(a->matches[n], row);
      a->shown = r + 1;
    }
    kit::Field& fl = f.field(r);
    fl.text.assign(row, kRowWidth);
    fl.protect = !on;
    // The first fill comes before the form is on the screen and must not paint.
    if (f.painted) kit::form_paint_field(f, r);
  }
}

int gcd_list_row_keys(kit::Form& f, std::uint16_t k) {
  GcdListPage* p = list_page(f);
  if (p == nullptr || p->page == nullptr) return dlg_common_keys(f, k);
  // Noted before the key is handled, so that the selection is right even if this key ends the
  // form.
  if (f.current >= 0 && f.current < kRows) p->selected = f.current;
  const int shown = p->shown;
  const bool on_row = f.current >= 0 && f.current < kRows;
  const bool on_list = on_row || f.current == kListScrollUp || f.current == kListScrollDown;
  // An empty page gives 0, which keeps the wrap-round on a real field.
  const int last = shown > 0 ? shown - 1 : 0;
  switch (k) {
    case key::Tab:
      if (!on_list) break;
      kit::form_end(f, kTab);
      return 1;
    case key::Enter:
      // Enter on a blank row is passed on to the common keys, so it cannot end the list with a row
      // that has no match.
      if (!on_row || f.current >= shown) break;
      kit::form_end(f, kRowOpen);
      return 1;
    case key::PgUp:
    case key::PgDn:
      if (!on_list) break;
      p->page(f, k == key::PgDn);
      return 1;
    case key::Up:
      if (on_row && f.current == 0) {
        kit::form_goto(f, last);
        return 1;
      }
      return 0;
    case key::Down:
      // Wraps at the last row shown, not at the last of the 19, and stays on the same page.
      if (on_row && f.current == last) {
        kit::form_goto(f, 0);
        return 1;
      }
      return 0;
    default: break;
  }
  return dlg_common_keys(f, k);
}

int gcd_address_list_keys(kit::Form& f, std::uint16_t k) { return gcd_list_row_keys(f, k); }

void gcd_city_coordinates(const LocationRecord& loc, std::int32_t& latitude, std::int32_t& longitude) {
  char key[19] = {};
  std::memcpy(key, loc.state, 2);
  std::memcpy(key + 2, loc.city, 16);
  // Trims the blanks from the end of the 18 character key, so a short city name ends right after
  // its last letter.
  for (int n = 17; n >= 0 && key[n] == ' '; --n) key[n] = '\0';
  std::string file;
  float lon = 0, lat = 0;
  if (gcd_city_lookup(file, key, lon, lat) == 0) lon = lat = 0;
  latitude = gcd_degrees_units(lat);
  longitude = gcd_degrees_units(lon);
  // A failed city lookup is no error for the list, so its status is cleared; a status set before
  // the call is lost as well.
  app_status() = 0;
}

int gcd_address_list(LocationRecord& loc, const AddressMatch* matches, int count) {
  // Declared before the form, so it is destroyed after it and the form's pointers to it stay
  // valid.
  AddressList a;
  a.page = page;
  a.matches = matches;
  a.count = std::max(count, 0);
  std::int32_t city_lat = 0, city_lon = 0;
  gcd_city_coordinates(loc, city_lat, city_lon);

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = gcd_list_frame(r, loc, city_lat, city_lon, "@p[4,0]Street Address@p[4,45]Zip@p[4,52]Latitude@p[4,63]Longitude") &&
            frm_printf(r, "@p[25,9]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
            frm_printf(r, "@p[25,25]@fh%dd2[  City  ]", nullptr, &dlg_button_class, std::int16_t(2),
                       "Select City Lat/Long", "303") &&
            frm_printf(r, "@p[25,41]@fh%dd2[  Goto  ]", nullptr, &dlg_button_class, std::int16_t(2),
                       "View the selected address on the map", "207") &&
            frm_printf(r, "@p[25,58]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Address List ", 26, 78, kHelp);
  // Attaching comes before the first fill: without the user pointer the fill would return at once
  // and leave the rows empty.
  gcd_list_attach(*r, a, gcd_address_list_keys);
  gcd_fill_address_rows(*r);
  // OK is the first of the four buttons added last; a new button after it changes this count.
  const int ok_button = r->field_count() - 4;
  int result = 0;
  for (bool done = false; !done;) {
    int code = kit::form_run(*r);
    // Alt-C and Alt-G take the same paths as the City and Goto buttons.
    if (code == key::Alt('C')) code = kCity;
    else if (code == key::Alt('G')) code = kGoto;
    switch (code) {
      case kOk:
      case kRowOpen:
        // With no row to take, the dialog closes and the location keeps its point and status.
        if (take_match(a, loc)) {
          loc.plot_status = 'B';
          loc_attach_node(loc, env_state().auto_attach);
        }
        done = true;
        break;
      case kCity:
        // Only a city with a point moves the location: none leaves it where it was.
        if (city_lat == 0 || city_lon == 0) {
          result = kMsgCityNoCoordinates;
        } else {
          loc.latitude = city_lat;
          // The city's longitude is negative west and the location's positive west: -876000 is
          // stored as 876000.
          loc.longitude = -city_lon;
          loc.plot_status = 'C';
          loc_attach_node(loc, env_state().auto_attach);
        }
        done = true;
        break;
      case kGoto:
        // The callback is a plain function pointer and can capture nothing, so it reaches the list
        // through the form.
        gcd_list_goto(*r, loc, [](kit::Form& f, LocationRecord& l) { return take_match(*of(f), l); });
        break;
      case kTab: r->current = ok_button; break;
      case 0:
      case -1: done = true; break;
      default:
        // Codes not known here leave the dialog open for another round.
        if (code == key::Esc) done = true;
        break;
    }
    if (!done) gcd_list_back_to_row(*r, a, code);
  }
  kit::form_close(*r);
  return result;
}
