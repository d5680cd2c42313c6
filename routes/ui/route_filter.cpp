/*
 * Finds the routes whose figures lie outside the intervals a planner enters, shows totals and
 * averages for them, and puts their IDs into the map's route list. Control runs in a loop from the
 * criteria form, which loads and saves one record in the environment file, to the results form,
 * which scans the route file; a zero result goes back to the criteria. Route IDs travel as packed
 * six-byte entries, first in a vector and then in the ID array of map_state().route_list. The
 * one-at-a-time browser then walks that array, so it has to run after the results form has filled
 * it.
 */
#include "routes/ui/route_filter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ctb_table.h"
#include "mapview/map_objects.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/form.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_info.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"

namespace {

// Route IDs are stored back to back without separators, so each count or offset into an ID array
// is a multiple of this.
constexpr int kIdLen = 6;
// The time fields take up to 180:00, the most the record holds.
constexpr std::int16_t kTimeMax = 10800;
// Six characters hold the longest time allowed, "180:00", with no room for a terminator.
constexpr int kTimeWidth = 6;

// The sum is formed in 64 bits, so the addition cannot wrap before fld_sat32 brings it back to 32.
std::int32_t add32(std::int32_t a, std::int64_t b) { return fld_sat32(std::int64_t{a} + b); }

// Both bounds count as outside: with 10 and 20, the values 10 and 20 pass and 11 to 19 do not.
// With both bounds 0 each value passes, which is how a criterion left empty has no effect.
bool outside(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= hi || v <= lo; }

bool blank_zone(const char* z) {
  for (int i = 0; i < 3; ++i)
    if (z[i] != ' ') return false;
  return true;
}

// The clamp keeps the environment's setting a valid index into a location's zone_class array.
int zone_class_now() { return std::clamp<int>(env_state().zone_class, 0, 4); }

}  // namespace

// Works out the figures one route is tested on. Time comes out in minutes, and distance and
// pallets in tenths.
void rte_filter_route_values(const RouteRecord& route, RouteFilterValues& v) {
  v = RouteFilterValues{};
  // The first and last stops are not counted: a route D, A, B, D has 2 activities. A route without
  // stops gives -2.
  v.activities = std::clamp<int>(route.stop_count, 0, kRouteStops) - 2;
  std::int32_t time = 0, distance = 0;
  rte_time_totals(route, time, distance);
  v.time = time;
  v.distance = distance;
  const std::uint8_t first = rte_slot_at(route, 0);
  // With no first stop there is nothing to match orders against, so the quantities stay 0.
  if (first == kRteFree) return;
  for (const RouteOrderEntry& o : route.orders) {
    // Only orders picked up at the route's first stop count, so the weight and the other
    // quantities are what the route sets out with, not what it collects on the way.
    if (!rte_entry_in_use(o.pickup_slot) || o.pickup_slot != first) continue;
    ctb_add_order_quantities(o, &v.weight, &v.volume, &v.pieces, &v.pallets);
  }
}

// A route has to be outside all seven intervals at once. Distance and pallets are kept in tenths
// but entered whole, and the division drops the fraction: 19.9 miles is held as 199, compares as
// 19, and so does not reach a maximum of 20.
bool rte_filter_route_matches(const RouteFilterRecord& f, const RouteFilterValues& v) {
  return outside(v.activities, f.activities_min, f.activities_max) &&
         outside(v.distance / 10, f.distance_min, f.distance_max) && outside(v.weight, f.weight_min, f.weight_max) &&
         outside(v.volume, f.volume_min, f.volume_max) && outside(v.pieces, f.pieces_min, f.pieces_max) &&
         outside(v.pallets / 10, f.pallets_min, f.pallets_max) && outside(v.time, f.time_min, f.time_max);
}

// Returns 1 when the location's code in the given zone class is one of the listed zones. A
// location that cannot be read is in no zone, and the status its read left is cleared so that the
// scan can go on.
int rte_location_in_zones(const char* id8, int zone_class, const char (&zones)[kRouteFilterZones][4]) {
  auto l = std::make_unique<LocationRecord>();
  std::memset(l.get(), ' ', sizeof(LocationRecord));
  l->kind = 'l';
  std::memcpy(l->id, id8, 8);
  // The key is the kind byte followed by the eight-character ID, hence 9.
  if (rec_access('l', 'r', env_state().file, l.get(), 9, 9) <= 0) {
    app_status() = 0;
    return 0;
  }
  // Three characters without a terminator, so the code is compared with memcmp and not as a
  // string.
  char code[3];
  std::memcpy(code, l->zone_class[std::clamp(zone_class, 0, 4)].zone, 3);
  // An unset zone (0xFF, or never written) is no zone: the blank code.
  if (static_cast<std::uint8_t>(code[0]) == 0xFF || code[0] == '\0') std::memset(code, ' ', 3);
  for (const auto& z : zones)
    if (std::memcmp(z, code, 3) == 0) return 1;
  return 0;
}

// When no zone is entered every route passes, and no location is read. Otherwise a single stop in
// one of the zones is enough.
int rte_route_in_zones(const RouteRecord& route, const char (&zones)[kRouteFilterZones][4]) {
  bool any = false;
  for (const auto& z : zones) any = any || !blank_zone(z);
  if (!any) return 1;
  const int n = std::clamp<int>(route.stop_count, 0, kRouteStops);
  const int zc = zone_class_now();
  for (int s = 0; s < n; ++s)
    if (rte_location_in_zones(route.stops[s].location, zc, zones) != 0) return 1;
  return 0;
}

// Scans the whole route file and collects the IDs that pass, with their totals and averages.
// Returns 0 or the number of a message to show; ids and t hold good results in both cases, because
// a full list only ends the scan early.
std::int16_t rte_filter_routes(KeyedFile* file, const RouteFilterRecord& filter, int capacity, std::vector<char>& ids,
                               RouteFilterTotals& t) {
  t = RouteFilterTotals{};
  ids.clear();
  if (file == nullptr) return 0;
  std::int16_t status = 0;
  std::int32_t count = 0;
  auto route = std::make_unique<RouteRecord>();
  std::memset(route.get(), 0, sizeof(RouteRecord));
  RouteFilterValues v;
  // The first call starts at the beginning of the file and the 'n' calls step on from there. The
  // loop ends when a read gives nothing.
  for (std::int16_t got = rte_read_route(file, *route, 0); got > 0; got = rte_read_route(file, *route, 0, 'n')) {
    rte_filter_route_values(*route, v);
    // The interval test comes first because it needs only the route, while the zone test may read
    // a location record for each stop.
    if (!rte_filter_route_matches(filter, v) || rte_route_in_zones(*route, filter.zones) == 0) continue;
    // Tested only once another route has matched, so a list filled exactly is not reported. With
    // room for 2 and 3 matches, two IDs are kept, the totals cover those two, and the status is
    // set.
    if (count >= capacity) {
      status = kRteMsgFilterListFull;
      break;
    }
    ++count;
    ids.insert(ids.end(), route->id, route->id + kIdLen);
    t.total.activities = add32(t.total.activities, v.activities);
    t.total.distance = add32(t.total.distance, v.distance);
    t.total.time = add32(t.total.time, v.time);
    t.total.weight = add32(t.total.weight, v.weight);
    t.total.volume = add32(t.total.volume, v.volume);
    t.total.pieces = add32(t.total.pieces, v.pieces);
    t.total.pallets = add32(t.total.pallets, v.pallets);
  }
  app_status() = 0;
  t.count = std::int16_t(count);
  // Guards the division. Averages drop the fraction: 7 pieces on 2 routes give 3.
  if (count > 0) {
    t.average.activities = t.total.activities / count;
    t.average.distance = t.total.distance / count;
    t.average.time = t.total.time / count;
    t.average.weight = t.total.weight / count;
    t.average.volume = t.total.volume / count;
    t.average.pieces = t.total.pieces / count;
    t.average.pallets = t.total.pallets / count;
  }
  return status;
}

// Loads the saved criteria and leaves r usable whatever happens. The return value is positive only
// if a record was found.
std::int16_t rte_filter_record_read(RouteFilterRecord& r) {
  std::memset(&r, 0, sizeof r);
  r.key = kRteFilterKey;
  std::int16_t got = 0;
  if (env_state().file != nullptr) got = kf_read(env_state().file, &r, sizeof r, 1, 1);
  // The buffer is cleared again because a failed read may have left something in it. All-zero
  // intervals and blank zones let every route through, so the form then opens without a
  // restriction.
  if (got <= 0 || r.key != kRteFilterKey) {
    std::memset(&r, 0, sizeof r);
    r.key = kRteFilterKey;
    got = 0;
  }
  // A record never saved holds zeros where the zone codes go: they mean no zone.
  for (auto& z : r.zones) {
    for (int i = 0; i < 3; ++i)
      if (z[i] == '\0') z[i] = ' ';
    z[3] = '\0';
  }
  return got > 0 ? got : 0;
}

// Sets the key and the zone terminators itself, so callers need only fill in the criteria. Returns
// 0 or kRecWriteFailed, the latter also when no environment file is open.
std::int16_t rte_filter_record_write(RouteFilterRecord& r) {
  r.key = kRteFilterKey;
  r.zero = 0;
  for (auto& z : r.zones) z[3] = '\0';
  if (env_state().file == nullptr) return kRecWriteFailed;
  return kf_write(env_state().file, &r, 1, sizeof r) == 0 ? 0 : kRecWriteFailed;
}

namespace {

bool text(FormRecord* r, int row, int col, const std::string& s) {
  return frm_printf(r, "@p[%d,%d]%s", std::int16_t(row), std::int16_t(col), dlg_form_literal(s, false));
}

// A shown-only value: a field whose text is the value.
bool shown(FormRecord* r, int row, int col, const std::string& s) {
  // The template is as wide as the value, so the caller's padding decides the field's width. No
  // variable is bound to the field, which is why its text is set afterwards.
  const std::string tmpl(s.size(), '#');
  if (!frm_printf(r, ("@p[%d,%d]@fp[" + tmpl + "]").c_str(), std::int16_t(row), std::int16_t(col), nullptr,
                  &kit::label_field))
    return false;
  r->field(r->field_count() - 1).set_value(s);
  return true;
}

// Returns exactly width characters, so columns line up. The width has to stay below the buffer's
// 24; the callers here use at most 7.
std::string number(std::int32_t v, int decimals, int width) {
  char buf[24];
  fld_format_fixed(v, std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

std::string hours(std::int32_t minutes, int width) {
  char buf[24];
  fld_format_minutes_hm(minutes, buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

// The time a criteria field shows: signed hours:minutes, blank for 0, left-justified.
void time_text(std::int32_t minutes, char (&out)[kTimeWidth]) {
  // One byte longer than out, for the terminator, which is not copied. A buffer of "  1:30" comes
  // out as "1:30  ", and an all-blank one leaves out blank.
  char buf[kTimeWidth + 1];
  fld_format_signed_hm(fld_sat16(minutes), buf, kTimeWidth);
  int first = 0;
  while (first < kTimeWidth && buf[first] == ' ') ++first;
  std::memset(out, ' ', kTimeWidth);
  std::memcpy(out, buf + first, std::size_t(kTimeWidth - first));
}

// Adds a whole-number field bound to var, which has to live as long as the form.
bool number_field(FormRecord* r, int row, int col, std::int32_t* var, int digits) {
  const std::string tmpl(std::size_t(digits), '#');
  if (!frm_printf(r, ("@p[%d,%d]@fd[" + tmpl + "]").c_str(), std::int16_t(row), std::int16_t(col), var,
                  &kit::number_field, "Enter a number from 0 to 99999"))
    return false;
  // The field just added is the last one, and its limits have to agree with the prompt above.
  kit::Field& f = r->field(r->field_count() - 1);
  f.lo = 0;
  f.hi = 99999;
  return true;
}

}  // namespace

// Loads the saved criteria, lets the user change them, and saves them on OK. Returns 1 for OK and
// 0 for Cancel or a form that could not be built; in those cases nothing is written.
int rte_filter_criteria_form(RouteFilterRecord& rec) {
  rte_filter_record_read(rec);
  // The form edits local copies, so rec takes the new values only after OK and a good parse of
  // both times.
  std::int16_t act_min = rec.activities_min, act_max = rec.activities_max;
  char time_min[kTimeWidth], time_max[kTimeWidth];
  time_text(rec.time_min, time_min);
  time_text(rec.time_max, time_max);
  char zones[kRouteFilterZones][3];
  for (int i = 0; i < kRouteFilterZones; ++i) std::memcpy(zones[i], rec.zones[i], 3);
  // Minimum and maximum alternate, in the order of the form's rows. The field rows and the copy
  // back into rec both index by this order, so a change here has to be made in all three places.
  std::int32_t values[10] = {rec.distance_min, rec.distance_max, rec.weight_min, rec.weight_max, rec.volume_min,
                             rec.volume_max, rec.pieces_min, rec.pieces_max, rec.pallets_min, rec.pallets_max};

  // Declared after the buffers its fields point to, so it is destroyed before them.
  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  const std::string rule(35, '\xC4');
  bool ok = text(r, 1, 1, "Find routes OUTSIDE the intervals:") && text(r, 3, 0, "\xDA" + rule + "\xBF") &&
            text(r, 4, 0, "\xB3") && text(r, 4, 15, " Minimum  ") && text(r, 4, 26, " Maximum  ") &&
            text(r, 4, 36, "\xB3") && text(r, 5, 0, "\xC3" + rule + "\xB4") && text(r, 13, 0, "\xC0" + rule + "\xD9");
  const char* labels[7] = {"Activities", "Distance", "Time", "Weight", "Volume", "Pieces", "Pallets"};
  for (int i = 0; i < 7 && ok; ++i) ok = text(r, 6 + i, 0, "\xB3") && text(r, 6 + i, 2, labels[i]) && text(r, 6 + i, 36, "\xB3");
  ok = ok &&
       frm_printf(r, "@p[6,16]@fd[##]", &act_min, &kit::number16_field, "Enter a number from 0 to 99") &&
       frm_printf(r, "@p[6,27]@fd[##]", &act_max, &kit::number16_field, "Enter a number from 0 to 99") &&
       number_field(r, 7, 16, &values[0], 5) && number_field(r, 7, 27, &values[1], 5) &&
       frm_printf(r, "@p[8,16]@fd3[######]", time_min, &kit::string_field, "Enter hours and minutes up to 180:00",
                  nullptr, "U<") &&
       frm_printf(r, "@p[8,27]@fd3[######]", time_max, &kit::string_field, "Enter hours and minutes up to 180:00",
                  nullptr, "U<");
  // Rows 9 to 12 are weight, volume, pieces and pallets. For pallets i is 3, which gives values[8]
  // and values[9].
  for (int i = 0; i < 4 && ok; ++i)
    ok = number_field(r, 9 + i, 16, &values[2 + 2 * i], 5) && number_field(r, 9 + i, 27, &values[3 + 2 * i], 5);
  ok = ok && text(r, 14, 1, "Zone:");
  for (int i = 0; i < kRouteFilterZones && ok; ++i)
    ok = frm_printf(r, "@p[14,%d]@fd3[###]", std::int16_t(10 + 4 * i), zones[i], &kit::string_field,
                    "Enter a zone code", nullptr, "U<");
  // The last argument is the code the form returns when the button is pressed, and the loop below
  // tests for it.
  ok = ok && frm_printf(r, "@p[17,1]@fd2[  OK  ]", nullptr, &dlg_button_class, "Filter the routes", "1") &&
       frm_printf(r, "@p[17,30]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit without filtering", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Display Filtering Criteria ", 19, 38, kRteFilterCriteriaHelp);
  r->special_keys = dlg_common_keys;

  std::int16_t tmin = 0, tmax = 0;
  int result = 0;
  for (;;) {
    result = kit::form_run(*r);
    if (result != 1) break;
    // The buffers have to hold what was typed before the times are parsed from them.
    kit::form_store_all(*r);
    // A time that does not parse keeps the form open with its message and what was typed.
    int rc = fld_parse_time_or_quantity(time_min, &tmin, 0, kTimeMax, kTimeWidth);
    // The second time is parsed only if the first was good, so one message at most is shown for
    // each OK.
    if (rc == 0) rc = fld_parse_time_or_quantity(time_max, &tmax, 0, kTimeMax, kTimeWidth);
    if (rc == 0) break;
    dlg_message_number(rc);
  }
  kit::form_close(*r);
  if (result != 1) return 0;
  // These two fields were added without the limits number_field sets, so the range in their prompt
  // is held here.
  rec.activities_min = std::clamp<std::int16_t>(act_min, 0, 99);
  rec.activities_max = std::clamp<std::int16_t>(act_max, 0, 99);
  rec.time_min = tmin;
  rec.time_max = tmax;
  rec.distance_min = values[0], rec.distance_max = values[1];
  rec.weight_min = values[2], rec.weight_max = values[3];
  rec.volume_min = values[4], rec.volume_max = values[5];
  rec.pieces_min = values[6], rec.pieces_max = values[7];
  rec.pallets_min = values[8], rec.pallets_max = values[9];
  for (int i = 0; i < kRouteFilterZones; ++i) std::memcpy(rec.zones[i], zones[i], 3);
  // A failed save is reported, but the criteria still go back to the caller and the filter runs
  // with them.
  if (rte_filter_record_write(rec) != 0) dlg_message("Error writing criteria to environment file");
  return result;
}

namespace {

// The routes found become the map's route list, drawn from its ID array.
void take_routes(const std::vector<char>& ids) {
  MapState& m = map_state();
  RecordList* list = m.route_list;
  if (list == nullptr) return;
  const int fits = list->ids_capacity / kIdLen;
  const int n = std::min<int>(int(ids.size()) / kIdLen, fits);
  // Never copies more than the array holds; IDs that do not fit are dropped.
  if (list->ids != nullptr && n > 0) std::memcpy(list->ids, ids.data(), std::size_t(n) * kIdLen);
  // Counted in bytes, not routes: 3 routes give 18.
  list->ids_used = std::int16_t(n * kIdLen);
  list->mode = kListOnlyMarked;
  m.route_display = '2';
  m.routes_changed = true;
}

}  // namespace

// Runs the filter and offers the result. Returns 1 to show all the routes found, 2 to walk through
// them, and 0 to go back to the criteria.
int rte_filter_results(RouteFilterRecord filter) {
  MapState& m = map_state();
  KeyedFile* file = env_state().route_file;
  RecordList* list = m.route_list;
  auto first = std::make_unique<RouteRecord>();
  std::memset(first.get(), 0, sizeof(RouteRecord));
  // A trial read of the first route, so that an empty file gets its own message instead of the one
  // for criteria that match nothing.
  if (file == nullptr || rte_read_route(file, *first, 0) <= 0) {
    app_status() = 0;
    dlg_message("No routes are on file.");
    return 0;
  }
  const int capacity = list != nullptr ? std::min<int>(list->ids_capacity / kIdLen, kRouteDisplayMax) : 0;
  std::vector<char> ids;
  RouteFilterTotals t;
  dlg_working();
  const std::int16_t status = rte_filter_routes(file, filter, capacity, ids, t);
  dlg_working_close();
  // A full list is reported but does not end the function: the routes collected so far are still
  // shown.
  if (status != 0) dlg_message_number(status);
  if (t.count == 0) {
    dlg_message("No routes were found that fit the criteria!");
    // With nothing found, the map's route display is set to '0' and marked as changed.
    m.route_display = '0';
    m.routes_changed = true;
    return 0;
  }

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = text(r, 1, 1, "Number of routes that matched criteria:") && shown(r, 1, 41, number(t.count, 0, 3)) &&
            text(r, 3, 9, "Activs  Dist    Time   Weight  Volume  Pieces  Pallet") && text(r, 4, 1, "Total") &&
            text(r, 5, 1, "Avg");
  // Totals and averages share one layout and differ only in their row.
  const RouteFilterValues* rows[2] = {&t.total, &t.average};
  for (int i = 0; i < 2 && ok; ++i) {
    const RouteFilterValues& v = *rows[i];
    // Distance and pallets are kept in tenths and shown with their point.
    ok = shown(r, 4 + i, 9, number(v.activities, 0, 5)) && shown(r, 4 + i, 16, number(v.distance, 1, 7)) &&
         shown(r, 4 + i, 24, hours(v.time, 6)) && shown(r, 4 + i, 32, number(v.weight, 0, 6)) &&
         shown(r, 4 + i, 40, number(v.volume, 0, 6)) && shown(r, 4 + i, 48, number(v.pieces, 0, 6)) &&
         shown(r, 4 + i, 56, number(v.pallets, 1, 6));
  }
  ok = ok && frm_printf(r, "@p[8,1]@fd2[  OK  ]", nullptr, &dlg_button_class, "Show these routes on the map", "1") &&
       frm_printf(r, "@p[8,20]@fd2[Draw Routes One At A Time ]", nullptr, &dlg_button_class,
                  "Walk through the routes one at a time", "2") &&
       frm_printf(r, "@p[8,56]@fd2[Cancel]", nullptr, &dlg_button_class, "Back to the criteria", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Filtering Results ", 10, 64, kRteFilterResultsHelp);
  r->special_keys = dlg_common_keys;
  int result = kit::form_run(*r);
  kit::form_close(*r);
  if (result != 1 && result != 2) return 0;
  // The map's list is replaced only now, so Cancel on this form leaves it as it was.
  take_routes(ids);
  return result;
}

// The record plays no part in the drawing; the slot, the route's position in the list, picks what
// is drawn.
void rte_draw_browsed_route(const RouteRecord&, int slot, std::int16_t colour) {
  map_draw_route_in_colour(slot, colour);
}

namespace {

struct Browser {
  FormPtr form;
  // Index of the first of nine value fields that follow one another, or -1 until build_browser has
  // added it.
  int first_value = -1;
};

std::string trailer_text(const RouteTrailerSlot& t) {
  // A first byte of 0xFF marks an empty slot. Six characters come back in either case, the width
  // of the field, with control characters turned into blanks.
  if (static_cast<std::uint8_t>(t.trailer_id[0]) == 0xFF) return std::string(6, ' ');
  std::string s(t.trailer_id, 6);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return s;
}

void show_route(Browser& b, const RouteRecord& route) {
  RouteInfoValues v;
  rte_route_info_values(route, v);
  std::int32_t time = 0, distance = 0;
  rte_time_totals(route, time, distance);
  // The order has to match the labels in build_browser, since values and fields are paired by
  // index alone. Pallets are cut to whole ones here.
  const std::string values[9] = {std::string(route.id, 6),         number(v.stops, 0, 3),  hours(time, 6),
                                 number(v.distance, 0, 6),         number(v.weight, 0, 6), number(v.volume, 0, 6),
                                 number(v.pieces, 0, 6),           number(v.pallets / 10, 0, 6),
                                 trailer_text(route.trailers[0])};
  for (int i = 0; i < 9; ++i) b.form->field(b.first_value + i).set_value(values[i]);
}

bool build_browser(Browser& b) {
  b.form.reset(frm_menu_new());
  FormRecord* r = b.form.get();
  if (r == nullptr) return false;
  const char* labels[9] = {"ID", "Stps", "Time", "Dist", "Wgt", "Vol", "Pcs", "Pal", "Tlr"};
  bool ok = true;
  for (int i = 0; i < 9 && ok; ++i) ok = text(r, i, 0, labels[i]);
  // The values get a loop of their own, after the labels, so that their field indexes are
  // consecutive. The stop count is three wide and starts at column 9, so it ends at the same
  // column as the six-wide values from column 6.
  for (int i = 0; i < 9 && ok; ++i) {
    const int col = i == 1 ? 9 : 6;
    const std::string tmpl(i == 1 ? 3 : 6, '#');
    ok = frm_printf(r, ("@p[%d,%d]@fp[" + tmpl + "]").c_str(), std::int16_t(i), std::int16_t(col), nullptr,
                    &kit::label_field);
    if (ok && b.first_value < 0) b.first_value = r->field_count() - 1;
  }
  const std::string rule(10, '\xC4');
  ok = ok && text(r, 10, 0, "\xDA" + rule + "\xBF") && text(r, 20, 0, "\xC0" + rule + "\xD9");
  for (int row = 11; row < 20 && ok; ++row) ok = text(r, row, 0, "\xB3") && text(r, row, 11, "\xB3");
  ok = ok && rte_page_button(r, 11, 3, "Next", 0, "Show the next route", "2") &&
       rte_page_button(r, 13, 3, "Prev", 0, "Show the previous route", "3") &&
       rte_page_button(r, 15, 3, "Bypass", 0, "Leave this route out", "4") &&
       rte_page_button(r, 17, 3, "OK", 0, "Keep the routes shown", "1") &&
       rte_page_button(r, 19, 3, "Cancel", 0, "Keep the routes as they were", "0");
  if (!ok) return false;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Data ", 22, 12, kRteRouteDataHelp);
  r->special_keys = dlg_common_keys;
  // Its frame keeps it inside the screen beside the map, as Route Info stands.
  r->win.col = 64;
  r->win.row = 3;
  return true;
}

}  // namespace

// Walks the routes in the map's list one at a time. OK cuts the list down to the routes reached
// and not bypassed and returns 1; Cancel leaves it alone and returns 0.
int rte_route_data_browser() {
  MapState& m = map_state();
  RecordList* list = m.route_list;
  KeyedFile* file = env_state().route_file;
  if (list == nullptr || list->ids == nullptr || file == nullptr || list->ids_used < kIdLen) return 0;
  const int count = list->ids_used / kIdLen;
  Browser b;
  if (!build_browser(b)) return 0;
  // One history entry for each route the walk can reach, and a zero byte behind them.
  std::vector<char> history(std::size_t(count) * kIdLen + 1, '\0');
  // At the top of the loop end is always pos + 1: Next raises both and Prev lowers both. The
  // current route's entry is therefore end - 1, and the history never outgrows its buffer.
  int pos = 0, end = 0;  // end: history entries in use
  auto route = std::make_unique<RouteRecord>();
  // Shows the route at a list position and draws it on the map. A read that fails only has its
  // status cleared, so the walk can pass it. The eight route colours repeat, so position 8 is
  // drawn like position 0.
  auto load = [&](int at) {
    std::memset(route.get(), ' ', sizeof(RouteRecord));
    std::memcpy(route->id, list->ids + at * kIdLen, kIdLen);
    if (rte_read_route(file, *route, kIdLen) <= 0) app_status() = 0;
    show_route(b, *route);
    rte_draw_browsed_route(*route, at, m.colors.routes[at % 8]);
  };
  load(0);
  std::memcpy(history.data(), list->ids, kIdLen);
  end = 1;
  int result = 0;
  for (;;) {
    const int code = kit::form_run(*b.form);
    if (code == 1) {
      std::vector<char> kept;
      // The first entry still zero marks where the walk stopped, so OK on the first of three
      // routes keeps that one only.
      for (int e = 0; e < count && history[std::size_t(e) * kIdLen] != '\0'; ++e) {
        const char* id = history.data() + std::size_t(e) * kIdLen;
        bool blank = true;
        for (int i = 0; i < kIdLen; ++i) blank = blank && id[i] == ' ';
        // A blank entry is a bypassed route. With A, B and C, bypassing B and then going on to C
        // keeps A and C.
        if (!blank) kept.insert(kept.end(), id, id + kIdLen);
      }
      // What is kept is never longer than the list it came from, so it fits.
      std::memcpy(list->ids, kept.data(), kept.size());
      list->ids_used = std::int16_t(kept.size());
      list->mode = kListOnlyMarked;
      result = 1;
      break;
    }
    if (code == 2) {
      // On the last route Next only sounds a tone; it does not wrap round.
      if (pos + 1 >= count) {
        kit::tone(1500, 1);
        continue;
      }
      ++pos;
      // The form is hidden before the map is drawn on, and the next form_run shows it again.
      kit::form_hide(*b.form);
      load(pos);
      std::memcpy(history.data() + std::size_t(end) * kIdLen, list->ids + pos * kIdLen, kIdLen);
      ++end;
    } else if (code == 3) {
      if (pos == 0) {
        kit::tone(1500, 1);
        continue;
      }
      --pos;
      kit::form_hide(*b.form);
      load(pos);
      // Going back onto a route takes a bypass of it back.
      if (end >= 2) {
        std::memcpy(history.data() + std::size_t(end - 2) * kIdLen, list->ids + pos * kIdLen, kIdLen);
        --end;
      }
    } else if (code == 4) {
      kit::form_hide(*b.form);
      // Drawing in the background colour takes the route off the map. The position does not
      // change, so the user still presses Next to go on.
      rte_draw_browsed_route(*route, pos, m.colors.background);
      if (end >= 1) std::memset(history.data() + std::size_t(end - 1) * kIdLen, ' ', kIdLen);
    } else {
      break;
    }
  }
  kit::form_close(*b.form);
  return result;
}

// Repeats criteria and results until the user accepts a result or cancels the criteria. Each
// return to the criteria reads them from the environment file again.
void rte_display_filter() {
  RouteFilterRecord rec;
  int result = 0;
  for (;;) {
    if (rte_filter_criteria_form(rec) == 0) return;
    result = rte_filter_results(rec);
    if (result == 1 || result == 2) break;
  }
  MapState& m = map_state();
  if (result == 1) {
    // The old lists are cleared and the change is flagged before the redraw, so that the redraw
    // works from the new selection.
    map_route_lists_clear(m.routes);
    m.route_display = '2';
    m.routes_changed = true;
    map_set_routes_layer(true);
    map_redraw(1, 1, 1, 1);
    return;
  }
  // The map is redrawn without its routes first, so that the browser's routes appear on it one by
  // one.
  map_set_routes_layer(false);
  map_redraw(1, 1, 1, 1);
  rte_route_data_browser();
  // Runs whichever way the browser ended. After Cancel the list still holds all the routes the
  // filter found, and those are what the map goes back to.
  map_route_lists_clear(m.routes);
  m.routes_changed = true;
  map_set_routes_layer(true);
  map_redraw(1, 1, 1, 1);
}
