/*
 * Centres the map on a chosen object: a location, node, route, city, park, school or airport.
 * map_focal_point runs the Goto dialog, and map_focal_point_map restores the object saved in the
 * graphics environment. Both turn a kind and a name into a point through map_focal_point_check (a
 * saved city goes through map_city_position instead), then call map_focal_set_view and
 * map_focal_label in that order. Latitude and longitude 0 together mean no place, and the view
 * then keeps its centre. Saving writes the identifier and the scale back into the graphics
 * environment.
 */
#include "mapview/map_focal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geocode/gcd_city.h"
#include "geocode/street_record.h"
#include "mapview/kvl_files.h"
#include "mapview/map_graphics.h"
#include "mapview/map_objects.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/map_label_list.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_param.h"
#include "records/route_record.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr std::int16_t kLabelId = 41;
constexpr std::int32_t kRangeMax = 65534;  // the window's half range must stay a 16-bit value

bool blank(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

bool index_point(char kind, const char* id8, std::int32_t& lat, std::int32_t& lon) {
  CoordIndexRecord r;
  std::memset(&r, ' ', sizeof r);
  r.kind = kind;
  std::memcpy(r.id, id8, 8);
  // The key is the kind byte and the eight ID characters, hence 9. On failure lat and lon keep
  // what the caller put there.
  if (env_state().file == nullptr || rec_access(kind, 'r', env_state().file, &r, 9, 9) <= 0) return false;
  lat = r.latitude;
  lon = r.longitude;
  return true;
}

std::int32_t straight(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const MapGeoServices& g = map_geo_services();
  return g.straight_line_distance ? g.straight_line_distance(x1, y1, x2, y2) : 0;
}

// The current identifiers of the map (the saved focal object) in the graphics environment.
struct FocalField {
  char kind;
  int at, width;
};
// The order is a precedence: map_saved_focal_object returns the first field that is not blank, so
// a location hides a node, route or order saved beside it.
constexpr FocalField kFields[] = {
    {kFocalLocation, grenv::kFocalLocation, 8}, {kFocalNode, grenv::kFocalNode, 8},
    {kFocalRoute, grenv::kFocalRoute, 6},       {kFocalOrder, grenv::kFocalOrder, 10},
};

// One fill runs from the location field up to the scale, so the scale keeps its value. An
// identifier moved outside that stretch would no longer be cleared.
void blank_identifiers(std::uint8_t* g) { std::memset(g + grenv::kFocalLocation, ' ', grenv::kScale - grenv::kFocalLocation); }

// A city key of the check: the state letters and the city, commas gone, trailing blanks cut.
std::string city_key(const char* name29) {
  // Blanks inside the name stay while commas go, so TX,DALLAS followed by blanks becomes TXDALLAS.
  std::string k;
  for (int i = 0; i < kFocalNameLength && name29[i] != '\0'; ++i)
    if (name29[i] != ',') k += name29[i];
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return k;
}

// The label a focal object gets when its layer shows.
void map_focal_label(char kind, const char* name29, std::int32_t lat, std::int32_t lon) {
  const LayerFlags& f = map_state().layers;
  std::int16_t value = kLabelId;
  char key[20];
  std::memset(key, ' ', sizeof key);
  if (kind == kFocalLocation && f[kLyLocations] != 0) {
    std::memcpy(key, name29, 8);
    map_label_list('d', 'l', key, nullptr);
    map_label_list('a', 'l', key, &value);
    return;
  }
  if (kind == kFocalNode && f[kLyNetwork] != 0) {
    std::memcpy(key, name29, 8);
    map_label_list('d', 'n', key, nullptr);
    map_label_list('a', 'n', key, &value);
    return;
  }
  const bool city = kind == kFocalCity && f[kLyCityLabels] != 0;
  const bool place = (kind == kFocalSchool || kind == kFocalPark || kind == kFocalAirport) && f[kLyPlaceLabels] != 0;
  if (!city && !place) return;
  // Landmarks are labelled by their world point, switched on.
  std::memcpy(key, &lat, 4);
  std::memcpy(key + 4, &lon, 4);
  value = 1;
  const char type = city ? 'c' : 'p';
  map_label_list('d', type, key, nullptr);
  map_label_list('a', type, key, &value);
}

struct Radio {
  int row, col;
  const char* text;
  char kind;
};
// In the order the group numbers its buttons.
constexpr Radio kRadios[] = {
    {3, 1, "State,City", kFocalCity}, {3, 15, "Location", kFocalLocation}, {3, 28, "Route", kFocalRoute},
    {4, 1, "Node", kFocalNode},       {4, 15, "School", kFocalSchool},     {5, 1, "Park", kFocalPark},
    {5, 15, "Airport", kFocalAirport},
};

// The " Goto " dialog over the scale, the name and the kind chosen; null when it cannot be built.
FormPtr map_focal_point_form(std::int16_t& scale, char* name, std::int16_t& choice) {
  FormPtr f(frm_menu_new());
  if (!f) return f;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, " Scale:@p[1,0] Enter Name:") &&
            frm_printf(r, "@p[0,13]@fd2[####]", &scale, &kit::number16_field, "Enter a number between 0 and 3200",
                       nullptr) &&
            frm_printf(r, "@p[1,13]@f{name}d3[@[29,#]]", name, &kit::string_field, nullptr, nullptr, "U");
  if (ok) {
    // The scale was added before the name, so it is second from last here. Its limits must be set
    // before the buttons are added, which would shift that count.
    kit::Field& s = r->field(r->field_count() - 2);
    s.lo = 0, s.hi = 3200;
  }
  for (const Radio& b : kRadios) {
    if (!ok) break;
    // The brackets go at the column and two further on, with the mark between them: Location at
    // column 15 has its mark at 16 and its closing bracket at 17.
    ok = frm_printf(r, "@p[%d,%d][@p[%d,%d]@fd[#]@p[%d,%d]] %s", std::int16_t(b.row), std::int16_t(b.col),
                    std::int16_t(b.row), std::int16_t(b.col + 1), &choice, &kit::radio_field, "Space bar toggles",
                    std::int16_t(b.row), std::int16_t(b.col + 2), b.text);
  }
  // The last argument of a button is the result the dialog ends with: 1 goes to the place, 2 also
  // saves it, 0 cancels.
  ok = ok && frm_printf(r, "@p[8,2]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
       frm_printf(r, "@p[8,19]@fd2[F4-Save]", nullptr, &dlg_button_class, "Save as the focal point", "2") &&
       frm_printf(r, "@p[8,37]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return nullptr;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Goto ", 10, 45, kFocalHelp);
  r->special_keys = [](kit::Form& form, std::uint16_t k) -> int {
    if (k == key::F(4)) {
      kit::form_end(form, 2);
      return 1;
    }
    return dlg_common_keys(form, k);
  };
  return f;
}

}  // namespace

// Walks the place records of the open map files in slot order, decoding group after group until
// one has the wanted name and either class. The first match wins; without one the answer is 0 and
// the coordinates stay untouched.
int map_find_place(const char* name20, int class_a, int class_b, std::int32_t& latitude, std::int32_t& longitude) {
  std::vector<std::uint8_t> buffer(kCellRecordBuffer);
  for (KeyedFile* file : map_kvl_files().slots) {
    if (file == nullptr) continue;
    std::memset(buffer.data(), 0, buffer.size());
    buffer[0] = std::uint8_t(kCellPlace);
    for (std::int16_t n = kf_read(file, buffer.data(), buffer.size(), 1, 1); n > 0;
         n = kf_next(file, buffer.data(), buffer.size(), 1)) {
      const std::uint8_t* end = buffer.data() + std::min<int>(n, int(buffer.size()));
      const std::uint8_t* p = buffer.data() + kCellStreamOffset;
      StreetRecord r;
      // Cleared once per cell record, not per group: a later decode starts from what the previous
      // group left in r.
      gcd_clear_street_record(r);
      while (p < end) {
        const std::uint16_t g = gcd_decode_street_record(r, p, end);
        const int length = g & kGroupLengthMask;
        // A group of length 0 would leave p in place and the loop would not end.
        if (length == 0) break;
        p += length;
        // As an unsigned byte the class is 0 to 255, so a class_b of -1 matches nothing.
        const int cls = static_cast<std::uint8_t>(r.feature_class);
        if ((cls == class_a || cls == class_b) && std::memcmp(r.name_text, name20, kStreetNameLength) == 0) {
          latitude = r.start_lat;
          longitude = r.start_lon;
          return 1;
        }
      }
      // The buffer holds both the search key and the record read, so the key byte is set again
      // before kf_next.
      buffer[0] = std::uint8_t(kCellPlace);
    }
  }
  return 0;
}

int map_focal_route_point(const char route6[6], std::int32_t& latitude, std::int32_t& longitude, std::int32_t& span) {
  KeyedFile* file = env_state().route_file;
  if (file == nullptr) return kFocalNoRouteFile;
  auto route = std::make_unique<std::array<std::uint8_t, kRouteStoredMax>>();
  std::memset(route->data(), ' ', route->size());
  std::memcpy(route->data(), route6, 6);
  if (rec_access('r', 'r', file, route->data(), 6, 6) <= 0) return kFocalRouteMissing;
  RouteRecord r;
  std::memcpy(&r, route->data(), sizeof r);
  const int stops = std::clamp<int>(r.stop_count, 0, kRouteStops);
  std::int32_t lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
  bool any = false;
  auto widen = [&](int i) {
    const int slot = r.sequence[i];
    std::int32_t lat = 0, lon = 0;
    if (slot >= kRouteStops || !index_point('a', r.stops[slot].location, lat, lon)) return;
    // The first stop that can be placed sets all four bounds; widening from the initial zeros
    // would stretch the box to 0, 0.
    if (!any) lo_x = hi_x = lon, lo_y = hi_y = lat;
    lo_x = std::min(lo_x, lon), hi_x = std::max(hi_x, lon);
    lo_y = std::min(lo_y, lat), hi_y = std::max(hi_y, lat);
    any = true;
  };
  // Every stop but the last: a route goes back to where it started. A route whose only stop
  // that can be placed is its last (a route of one stop) is shown there.
  for (int i = 0; i + 1 < stops; ++i) widen(i);
  if (!any && stops > 0) widen(stops - 1);
  // A route without a readable stop location has nothing to be placed by.
  if (!any) return kFocalRouteMissing;
  longitude = lo_x + (hi_x - lo_x) / 2;
  latitude = lo_y + (hi_y - lo_y) / 2;
  // The span is the larger side of the box, width or height, not its diagonal. map_focal_set_view
  // raises a span of 0 to a range of 1.
  span = std::max(straight(lo_x, lo_y, hi_x, lo_y), straight(lo_x, lo_y, lo_x, hi_y));
  // The route gone to is the map's current route: the route work record holds it, as when a
  // route screen loads one, so Route > Edit and the route commands start on it.
  RecordList* work = map_state().route_list;
  if (work != nullptr && work->kind == 'r' && work->record != nullptr) std::memcpy(work->record, &r, sizeof r);
  return 0;
}

int map_focal_point_check(char kind, const char* name29, std::int32_t& latitude, std::int32_t& longitude,
                          std::int32_t& span) {
  // Cleared first, so an empty name without a kind comes back as 0, 0. A nonzero answer tells the
  // caller which message to show, and span is set for routes alone.
  latitude = longitude = 0;
  span = 0;
  switch (kind) {
    case kFocalLocation:
      return index_point('a', name29, latitude, longitude) ? 0 : kMsgFocalNotFound;
    case kFocalNode:
      return index_point('b', name29, latitude, longitude) ? 0 : kMsgFocalNotFound;
    case kFocalPark:
    case kFocalSchool:
    case kFocalAirport: {
      char name[kStreetNameLength];
      std::memcpy(name, name29, kStreetNameLength);
      const int a = kind == kFocalPark ? kPlacePark : kind == kFocalSchool ? kPlaceSchool : kPlaceAirport;
      // Airports are of either airport class (the jet symbol's too).
      const int b = kind == kFocalAirport ? kPlaceJet : -1;
      return map_find_place(name, a, b, latitude, longitude) ? 0 : kMsgFocalNotFound;
    }
    case kFocalCity: {
      std::string file;
      float lon = 0, lat = 0;
      // The lookup may change the status word: a hit puts the earlier value back, a miss clears it
      // because the answer itself carries the message.
      const std::int16_t before = app_status();
      // A float of the file past any position (or no number) is no point to go to.
      const auto on_earth = [](float degrees) { return std::fabs(degrees) <= 180.0f; };
      if (gcd_city_lookup(file, city_key(name29).c_str(), lon, lat) > 0 && on_earth(lat) && on_earth(lon)) {
        app_status() = before;
        // Positions are in ten-thousandths of a degree with west positive: latitude 32.5 and
        // longitude -96.75 become 325000 and 967500.
        latitude = static_cast<std::int32_t>(10000.0f * lat);
        longitude = static_cast<std::int32_t>(-10000.0f * lon);
        return 0;
      }
      app_status() = 0;
      return kMsgFocalNotFound;
    }
    case kFocalRoute:
      return map_focal_route_point(name29, latitude, longitude, span);
    default:
      // An empty name without a kind is accepted, so the dialog can change the scale alone; a name
      // without a kind is not found.
      return name29[0] == ' ' || name29[0] == '\0' ? 0 : kMsgFocalNotFound;
  }
}

void map_focal_set_view(std::int32_t latitude, std::int32_t longitude, std::int32_t range) {
  MapState& m = map_state();
  if (latitude == 0 && longitude == 0) {
    // No place was given, so the middle of the current view stays the middle.
    longitude = m.view.x_min + (m.view.x_max - m.view.x_min) / 2;
    latitude = m.view.y_min + (m.view.y_max - m.view.y_min) / 2;
  }
  map_window_around_point(latitude, longitude, std::clamp<std::int32_t>(range, 1, kRangeMax), m.view);
  if (env_state().route_file != nullptr) map_refresh_routes(m.view);
  rec_refresh_map_params(m.view);
  map_apply_visibility();
}

char map_saved_focal_object(char* name29, std::int32_t& scale) {
  const std::uint8_t* g = env_state().grenv;
  std::memset(name29, ' ', kFocalNameLength);
  scale = grenv::dword(g, grenv::kScale);
  for (const FocalField& f : kFields)
    if (!blank(reinterpret_cast<const char*>(g) + f.at, f.width)) {
      std::memcpy(name29, g + f.at, std::size_t(f.width));
      return f.kind;
    }
  if (!blank(reinterpret_cast<const char*>(g) + grenv::kFocalCity, 20)) {
    // The two state letters go in front of the city, the layout that map_focal_object_point takes
    // apart again.
    std::memcpy(name29, g + grenv::kFocalState, 2);
    std::memcpy(name29 + 2, g + grenv::kFocalCity, 20);
    return kFocalCity;
  }
  return kFocalNone;
}

bool map_focal_object_point(char kind, const char* name29, std::int32_t& latitude, std::int32_t& longitude,
                            std::int32_t& scale) {
  latitude = longitude = 0;
  if (kind == kFocalCity) {
    char city[20], state[2];
    std::memcpy(state, name29, 2);
    std::memcpy(city, name29 + 2, 20);
    return map_city_position(city, state, latitude, longitude) == 1;
  }
  // No saved object counts as a success with point 0, 0, which makes map_focal_set_view keep the
  // centre.
  if (kind == kFocalNone) return true;
  std::int32_t span = 0;
  if (map_focal_point_check(kind, name29, latitude, longitude, span) != 0) return false;
  // A route is shown at its present span instead of the scale passed in.
  if (kind == kFocalRoute) scale = span;
  return true;
}

bool map_focal_point_map() {
  char name[kFocalNameLength];
  std::int32_t range = 0;
  char kind = map_saved_focal_object(name, range);
  if (kind == kFocalOrder) {
    // An order stands for its destination location.
    KeyedFile* orders = env_state().order_file;
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    std::memcpy(&o, name, 10);
    if (orders == nullptr || rec_access('o', 'r', orders, &o, 10, 10) <= 0) return false;
    // The order key has ten characters and a location ID eight, so without this the last two would
    // stay behind in the name.
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, reinterpret_cast<const char*>(&o) + 24, 8);
    kind = kFocalLocation;
  }
  std::int32_t lat = 0, lon = 0;
  if (!map_focal_object_point(kind, name, lat, lon, range)) return false;
  map_focal_set_view(lat, lon, range);
  map_focal_label(kind, name, lat, lon);
  MapState& m = map_state();
  display::mouse_move_to(m.device_w / 2, m.device_h / 2);
  map_redraw(1, 1, 1, 1);
  return true;
}

int map_focal_point() {
  MapState& m = map_state();
  // The dialog shows a tenth of the map's scale: 12345 becomes 1234, which goes back as 12340.
  std::int16_t scale = static_cast<std::int16_t>(std::clamp<std::int32_t>(m.view_scale / 10, 0, 3200));
  char name[kFocalNameLength + 1];
  std::memset(name, ' ', sizeof name);
  std::int16_t choice = -1;

  FormPtr f = map_focal_point_form(scale, name, choice);
  if (!f) return 0;
  FormRecord* r = f.get();

  int result = 0;
  char kind = kFocalNone;
  std::int32_t lat = 0, lon = 0, span = 0;
  // A failed check shows its message and runs the same form again with the entries kept. A name
  // that passes ends the loop, and Cancel leaves the function with the view unchanged.
  for (;;) {
    kit::form_load_all(*r);
    result = kit::form_run(*r);
    if (result != 1 && result != 2) {
      kit::form_close(*r);
      return 0;
    }
    kit::form_store_all(*r);
    kind = choice >= 0 && choice < int(std::size(kRadios)) ? kRadios[choice].kind : kFocalNone;
    const int msg = map_focal_point_check(kind, name, lat, lon, span);
    if (msg == 0) break;
    if (msg == kFocalNoRouteFile) dlg_message("No Route file is currently active");
    else if (msg == kFocalRouteMissing) dlg_message("Route not found");
    else dlg_message_number(msg);
  }
  kit::form_close(*r);

  std::int32_t range = std::int32_t{scale} * 10;
  // A scale of 0 leaves the choice to the code: the route's span, or the map's present scale for
  // the other kinds.
  if (scale == 0) range = kind == kFocalRoute ? span : m.view_scale;
  map_focal_set_view(lat, lon, range);
  map_focal_label(kind, name, lat, lon);
  if (result != 2) return result;

  std::uint8_t* g = env_state().grenv;
  // Cleared before the new identifier goes in, since an old location would otherwise be found
  // ahead of a new route.
  blank_identifiers(g);
  if (kind == kFocalSchool || kind == kFocalPark || kind == kFocalAirport) {
    dlg_message("Cannot save Airport, Park or School focal point.\nSystem will reset to show the whole environment");
    return 0;
  }
  if (kind == kFocalCity) {
    // The key the check found the city by: the state letters, then the city.
    const std::string key = city_key(name);
    std::string city = key.size() > 2 ? key.substr(2) : std::string();
    city.resize(20, ' ');
    // The two added blanks make sure there are two bytes to copy even when the key is shorter.
    std::memcpy(g + grenv::kFocalState, (key + "  ").data(), 2);
    std::memcpy(g + grenv::kFocalCity, city.data(), 20);
  } else if (kind == kFocalLocation || kind == kFocalNode) {
    std::memcpy(g + (kind == kFocalLocation ? grenv::kFocalLocation : grenv::kFocalNode), name, 8);
  } else if (kind == kFocalRoute) {
    std::memcpy(g + grenv::kFocalRoute, name, 6);
  }
  // Held to the same limits as in map_focal_set_view, so the scale saved is the range just used.
  const std::int32_t saved = std::clamp<std::int32_t>(range, 1, kRangeMax);
  std::memcpy(g + grenv::kScale, &saved, 4);
  grenv::set_word(g, grenv::kFocalSaved, 1);
  // The copy in memory is changed either way; the file is written when one is open, and a failed
  // write shows message 572.
  if (env_state().grenv_file != nullptr && map_write_graphics_env() != 0) dlg_message_number(572);
  return result;
}
