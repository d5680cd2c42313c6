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
constexpr int kRowWidth = 77;
constexpr int kOk = 1, kCity = 303, kGoto = 207, kRowOpen = 304, kTab = 300;

struct AddressList {
  const AddressMatch* matches = nullptr;
  int count = 0;
  int page = 0;
  int shown = 0;
  int selected = 0;
};

AddressList* of(kit::Form& f) { return static_cast<AddressList*>(f.user); }

bool can_page(const AddressList& a, bool down) { return down ? (a.page + 1) * kRows < a.count : a.page > 0; }

void page(kit::Form& f, bool down) {
  AddressList* a = of(f);
  if (a == nullptr) return;
  if (!can_page(*a, down)) {
    display::flush_keys();
    return;
  }
  a->page += down ? 1 : -1;
  gcd_fill_address_rows(f);
  if (f.current >= a->shown && f.current < kRows && a->shown > 0) kit::form_goto(f, a->shown - 1);
  kit::form_paint(f);
}

bool row_click(kit::Form& f, int n, bool double_click) {
  AddressList* a = of(f);
  if (a == nullptr || n >= a->shown) return true;
  a->selected = n;
  if (double_click) kit::form_end(f, kRowOpen);
  return true;
}

bool scroll_click(kit::Form& f, int n, bool) {
  const bool down = n == kListScrollDown;
  page(f, down);
  lst_scroll_while_held(f, page, down);
  return true;
}

const kit::FieldFuncs kRowField = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, row_click, false};
const kit::FieldFuncs kScrollField = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, scroll_click, false};

// The selected match's position into the location; false when no row is selected.
bool take_match(const AddressList& a, LocationRecord& loc) {
  // A page turned by a scroll mark while a button had the focus leaves the row chosen on the
  // page before: beyond this page's last row it stands on the last.
  const int row = std::min(a.selected, a.shown - 1);
  const int n = a.page * kRows + row;
  if (row < 0 || n >= a.count) return false;
  loc.latitude = gcd_degrees_units(a.matches[n].latitude);
  loc.longitude = gcd_degrees_units(a.matches[n].longitude);
  return true;
}

}  // namespace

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
  a->shown = 0;
  for (int r = 0; r < kRows; ++r) {
    const int n = a->page * kRows + r;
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
    if (f.painted) kit::form_paint_field(f, r);
  }
}

int gcd_list_row_keys(kit::Form& f, std::uint16_t k, int shown, void (*page)(kit::Form&, bool down)) {
  const bool on_row = f.current >= 0 && f.current < kRows;
  const bool on_list = on_row || f.current == kListScrollUp || f.current == kListScrollDown;
  const int last = shown > 0 ? shown - 1 : 0;
  switch (k) {
    case key::Tab:
      if (!on_list) break;
      kit::form_end(f, kTab);
      return 1;
    case key::Enter:
      if (!on_row || f.current >= shown) break;
      kit::form_end(f, kRowOpen);
      return 1;
    case key::PgUp:
    case key::PgDn:
      if (!on_list) break;
      page(f, k == key::PgDn);
      return 1;
    case key::Up:
      if (on_row && f.current == 0) {
        kit::form_goto(f, last);
        return 1;
      }
      return 0;
    case key::Down:
      if (on_row && f.current == last) {
        kit::form_goto(f, 0);
        return 1;
      }
      return 0;
    default: break;
  }
  return dlg_common_keys(f, k);
}

int gcd_address_list_keys(kit::Form& f, std::uint16_t k) {
  AddressList* a = of(f);
  if (a != nullptr && f.current >= 0 && f.current < kRows) a->selected = f.current;
  return gcd_list_row_keys(f, k, a != nullptr ? a->shown : 0, page);
}

void gcd_city_coordinates(const LocationRecord& loc, std::int32_t& latitude, std::int32_t& longitude) {
  char key[19] = {};
  std::memcpy(key, loc.state, 2);
  std::memcpy(key + 2, loc.city, 16);
  for (int n = 17; n >= 0 && key[n] == ' '; --n) key[n] = '\0';
  std::string file;
  float lon = 0, lat = 0;
  if (gcd_city_lookup(file, key, lon, lat) == 0) lon = lat = 0;
  latitude = gcd_degrees_units(lat);
  longitude = gcd_degrees_units(lon);
  app_status() = 0;
}

int gcd_address_list(LocationRecord& loc, const AddressMatch* matches, int count) {
  AddressList a;
  a.matches = matches;
  a.count = std::max(count, 0);
  std::int32_t city_lat = 0, city_lon = 0;
  gcd_city_coordinates(loc, city_lat, city_lon);

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  auto degrees = [](std::int32_t v, char* out) { std::snprintf(out, 11, "%10.4f", static_cast<double>(v) / 10000.0); };
  char lat[11], lon[11], address[33], city[17];
  degrees(city_lat, lat);
  degrees(city_lon, lon);
  std::snprintf(address, sizeof address, "%.32s", loc.address[1]);
  std::snprintf(city, sizeof city, "%.16s", loc.city);
  const std::string state(loc.state, 2), zip(loc.zip, 5);
  const std::string rule(78, '\304');
  bool ok = frm_printf(r, "@p[1,2]Address@p[1,10]%s@p[1,54]Latitude@p[1,65]%s", address, lat) &&
            frm_printf(r, "@p[2,2]City@p[2,10]%s@p[2,33]State@p[2,40]%s@p[2,43]Zip@p[2,47]%s@p[2,54]Longitude@p[2,65]%s",
                       city, state, zip, lon) &&
            frm_printf(r, "@p[3,0]%s@p[24,0]%s", rule, rule) &&
            lst_add_frame(r, "@p[4,0]Street Address@p[4,45]Zip@p[4,52]Latitude@p[4,63]Longitude",
                          LstFrame{5, kRowWidth, 77, -1, &kRowField, &kScrollField}) &&
            frm_printf(r, "@p[25,9]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
            frm_printf(r, "@p[25,25]@fh%dd2[  City  ]", nullptr, &dlg_button_class, std::int16_t(2),
                       "Select City Lat/Long", "303") &&
            frm_printf(r, "@p[25,41]@fh%dd2[  Goto  ]", nullptr, &dlg_button_class, std::int16_t(2),
                       "View the selected address on the map", "207") &&
            frm_printf(r, "@p[25,58]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Address List ", 26, 78, kHelp);
  r->user = &a;
  r->special_keys = gcd_address_list_keys;
  AddressList* list = &a;
  r->on_field_enter = [list](kit::Form&, int n) {
    if (n >= 0 && n < kRows) list->selected = n;
  };
  gcd_fill_address_rows(*r);
  const int ok_button = r->field_count() - 4;
  int result = 0;
  for (bool done = false; !done;) {
    int code = kit::form_run(*r);
    if (code == key::Alt('C')) code = kCity;
    else if (code == key::Alt('G')) code = kGoto;
    switch (code) {
      case kOk:
      case kRowOpen:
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
          loc.longitude = -city_lon;
          loc.plot_status = 'C';
          loc_attach_node(loc, env_state().auto_attach);
        }
        done = true;
        break;
      case kGoto: {
        const std::int32_t la = loc.latitude, lo = loc.longitude;
        if (take_match(a, loc)) {
          dlg_mouse_hide();
          gcd_view_address(loc);
          dlg_mouse_show();
          loc.latitude = la;
          loc.longitude = lo;
          kit::form_paint(*r);
        }
        break;
      }
      case kTab: r->current = ok_button; break;
      case 0:
      case -1: done = true; break;
      default:
        if (code == key::Esc) done = true;
        break;
    }
    if (!done && code != kTab && a.shown > 0 && r->current >= kRows + 2) r->current = std::min(a.selected, a.shown - 1);
  }
  kit::form_close(*r);
  return result;
}
