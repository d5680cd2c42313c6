/*
 * Turns route records into display figures and shows them in two windows. One follows map clicks:
 * each click is resolved to a list entry, the route is read from the file, its values are computed
 * and the fields are repainted. The other reads a series of routes once, accumulates their totals
 * and shows them in a closed form. Both count load by the same rule, taking only the orders picked
 * up at the first stop, and both walk stops by sequence position, translating each into a storage
 * slot first.
 */
#include "routes/ui/route_info.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ctb_table.h"
#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"
#include "platform/kit/font.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_totals.h"
#include "schedule/route_costs.h"
#include "schedule/sch_time.h"
#include "schedule/windows_setup.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/field_format.h"

namespace {

// Bounds the stored count to the slot array, so a damaged record cannot send the loops past its
// end.
int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// Widens before adding, so the sum itself cannot overflow, and then limits the result to the
// 32-bit range. Totals over many routes stick at the limit rather than wrap.
std::int32_t add32(std::int32_t a, std::int64_t b) { return fld_sat32(std::int64_t{a} + b); }

// Needs a nine-byte buffer: eight characters and the terminator. Zero becomes blanks, so an unused
// total shows as empty; 1800 minutes gives "   30:00".
void hm8(std::int32_t minutes, char* out9) {
  if (minutes == 0) {
    std::memset(out9, ' ', 8);
  } else {
    fld_format_minutes_hm(minutes, out9, 8);
  }
  out9[8] = '\0';
}

}  // namespace

void rte_route_info_values(const RouteRecord& route, RouteInfoValues& v) {
  const int n = stops_of(route);
  int regular = 0;
  for (int p = 0; p < n; ++p) {
    const std::uint8_t s = rte_slot_at(route, p);
    if (s != kRteFree && rte_regular_stop(route.stops[s])) ++regular;
  }
  // Takes off the start and the end, which are expected to be regular stops themselves. D, A,
  // break, B, layover, D has four regular stops and gives 2.
  v.stops = std::int16_t(regular - 2);
  std::int32_t time = 0, distance = 0;
  rte_time_totals(route, time, distance);
  v.time = time;
  v.distance = distance / 10;
  LocationRecord first;
  const std::uint8_t f = rte_slot_at(route, 0);
  // The location is read only as a condition, since the costing receives just the route. When the
  // read fails `cost` is not written, so callers must pass values that were reset.
  if (f != kRteFree && sch_read_location(route.stops[f].location, first)) v.cost = rte_route_cost_units(route);
  v.weight = v.volume = v.pieces = v.pallets = 0;
  for (const RouteOrderEntry& o : route.orders) {
    // Compares slots, not sequence positions. An order picked up further along is skipped, because
    // it is not on board when the route leaves its first stop.
    if (!rte_entry_in_use(o.pickup_slot) || f == kRteFree || o.pickup_slot != f) continue;
    ctb_add_order_quantities(o, &v.weight, &v.volume, &v.pieces, &v.pallets);
  }
}

// Adds to `t` without clearing it, so the caller resets it once before the first route. A route
// whose first location cannot be read adds no cost but still counts in everything else.
void rte_add_route_to_totals(const RouteRecord& route, LocationRecord& location, RouteTotals& t) {
  const std::uint8_t first = rte_slot_at(route, 0);
  if (first != kRteFree && sch_read_location(route.stops[first].location, location)) {
    std::int32_t labour = 0, stops = 0, equipment = 0;
    sch_route_costs(route, location, labour, stops, equipment);
    t.cost = add32(t.cost, std::int64_t{labour} + stops + equipment);
  }
  switch (route.route_type) {
    case 'L': ++t.locals; break;
    case 'T': ++t.teams; break;
    case 'S': ++t.smotrs; break;
    case 'R': ++t.shuttles; break;
    default: break;
  }
  // A type 'R' route adds its distance, times and cost, but no stops, orders or load.
  const bool relay = route.route_type == 'R';
  const int n = stops_of(route);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    const StopSlot& s = route.stops[slot];
    t.distance = add32(t.distance, s.distance);
    t.drive = add32(t.drive, s.drive_minutes);
    // Break and layover minutes go to their own totals and are neither service nor customer stops.
    // Distance and driving were added above, so the leg leading to such a stop is still counted.
    if (rte_stop_is(s, "BR")) {
      t.breaks = add32(t.breaks, s.stop_minutes);
    } else if (rte_stop_is(s, "LO") || rte_stop_is(s, "LU")) {
      t.layover = add32(t.layover, s.stop_minutes);
    } else {
      t.wait = add32(t.wait, s.wait_minutes);
      t.service = add32(t.service, s.stop_minutes);
      if (s.window_mark == 'S') ++t.soft_windows;
      // The ends are excluded by position here, so a free slot or a break elsewhere does not
      // disturb the count.
      if (p != 0 && p != n - 1 && !relay) ++t.stops;
    }
  }
  if (!relay) {
    for (const RouteOrderEntry& o : route.orders) {
      if (!rte_entry_in_use(o.pickup_slot)) continue;
      ++t.orders;
      // Every order in use is counted, but only those loaded at the first stop add quantities.
      // With 100 and 250 picked up there and 70 later, the route adds three orders and a weight of
      // 350.
      if (first != kRteFree && o.pickup_slot == first)
        ctb_add_order_quantities(o, &t.weight, &t.volume, &t.pieces, &t.pallets);
    }
  }
  const EnvHeader& h = env_state().header;
  // Recomputed from the running sums after each route and assigned, not added, so the last call
  // leaves the figures for all routes. On-duty time drops a component only when its setting is
  // 'N'.
  std::int64_t total = std::int64_t{t.drive} + t.wait + t.service + t.breaks + t.layover;
  std::int64_t on_duty = total;
  if (h.include_breaks == 'N') on_duty -= t.breaks;
  if (h.include_layovers == 'N') on_duty -= t.layover;
  if (h.include_wait == 'N') on_duty -= t.wait;
  t.total = fld_sat32(total);
  t.on_duty = fld_sat32(on_duty);
}

void rte_totals_over_routes(const RecordList& list, RouteTotals& t) {
  t = RouteTotals{};
  LocationRecord location;
  auto route = std::make_unique<RouteRecord>();
  if (list.file != nullptr && list.ids != nullptr && list.ids_used > 0 && list.id_len > 0) {
    const int len = std::min<int>(list.id_len, 6);
    // Steps by the list's own id length and copies at most six bytes. The record is filled with
    // spaces first, so a shorter id is padded to the full key. Ids that cannot be read are skipped
    // and not counted in `routes`.
    for (int at = 0; at + list.id_len <= list.ids_used; at += list.id_len) {
      std::memset(route.get(), ' ', sizeof(RouteRecord));
      std::memcpy(route->id, list.ids + at, std::size_t(len));
      if (rte_read_route(list.file, *route, 6) <= 0) continue;
      ++t.routes;
      rte_add_route_to_totals(*route, location, t);
    }
  } else if (list.file != nullptr) {
    std::memset(route.get(), 0, sizeof(RouteRecord));
    // The first read uses no key length, and the later ones pass 'n' to move on from the record
    // just read, so the same buffer must be kept through the loop.
    for (std::int16_t got = rte_read_route(list.file, *route, 0); got > 0; got = rte_read_route(list.file, *route, 0, 'n')) {
      ++t.routes;
      rte_add_route_to_totals(*route, location, t);
    }
  }
  // The walk ends on a read that finds nothing, so the status is cleared to keep that from looking
  // like an error to the caller.
  app_status() = 0;
  hm8(t.drive, t.drive_text);
  hm8(t.wait, t.wait_text);
  hm8(t.layover, t.layover_text);
  hm8(t.breaks, t.break_text);
  hm8(t.service, t.service_text);
  hm8(t.on_duty, t.on_duty_text);
  hm8(t.total, t.total_text);
}

namespace {

std::string number(std::int32_t v, int decimals, int width) {
  char buf[16];
  fld_format_fixed(v, std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

bool label(FormRecord* r, int row, int col, const std::string& text) {
  return frm_printf(r, "@p[%d,%d]%s", std::int16_t(row), std::int16_t(col), dlg_form_literal(text, false));
}

// A shown-only value: a field whose text is the value.
bool value(FormRecord* r, int row, int col, const std::string& text) {
  // One '#' per character makes the field exactly as wide as its text. The field just added is the
  // last one, which is how it is found below.
  std::string tmpl(text.size(), '#');
  if (!frm_printf(r, ("@p[%d,%d]@fp[" + tmpl + "]").c_str(), std::int16_t(row), std::int16_t(col), nullptr,
                  &kit::label_field))
    return false;
  r->field(r->field_count() - 1).set_value(text);
  return true;
}

}  // namespace

void rte_route_totals(const RecordList& list) {
  RouteTotals t;
  dlg_working();
  rte_totals_over_routes(list, t);
  dlg_working_close();
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  struct Item {
    int row, col;
    const char* name;
    std::string shown;
  };
  const Item items[] = {
      {1, 1, "Routes", number(t.routes, 0, 8)},       {2, 1, "Stops", number(t.stops, 0, 8)},
      {3, 1, "Orders", number(t.orders, 0, 8)},       {4, 1, "Locals", number(t.locals, 0, 8)},
      {5, 1, "Smotrs", number(t.smotrs, 0, 8)},       {6, 1, "Teams", number(t.teams, 0, 8)},
      {7, 1, "Shuttles", number(t.shuttles, 0, 8)},   {8, 1, "Cost", number(t.cost, 0, 8)},
      {1, 20, "Drive Time", t.drive_text},            {2, 20, "Distance", number(t.distance, 1, 8)},
      {3, 20, "Wait Time", t.wait_text},              {4, 20, "Layover Time", t.layover_text},
      {5, 20, "Break Time", t.break_text},            {6, 20, "Service Time", t.service_text},
      {7, 20, "On-Duty Time", t.on_duty_text},        {8, 20, "Total Time", t.total_text},
      {1, 42, "Soft Windows", number(t.soft_windows, 0, 8)}, {2, 42, "Weight", number(t.weight, 0, 8)},
      {3, 42, "Volume", number(t.volume, 0, 8)},      {4, 42, "Pieces", number(t.pieces, 0, 8)},
      {5, 42, "Pallets", number(t.pallets, 1, 8)},
  };
  // Labels stand left of their column of values (10, 32 and 56).
  const int value_col[] = {10, 32, 56};
  bool ok = true;
  for (const Item& it : items) {
    const int c = it.col == 1 ? 0 : it.col == 20 ? 1 : 2;
    // Right-aligns the label with one space before its value: "Routes" is 6 long, so 10 - 6 - 1
    // puts it at column 3. The item's `col` only selects the column group.
    const int at = std::max(value_col[c] - int(std::strlen(it.name)) - 1, 0);
    ok = ok && label(r, it.row, at, it.name) && value(r, it.row, value_col[c], it.shown);
  }
  ok = ok && rte_page_button(r, 12, 28, "   OK   ", -1, "Close the window", "1");
  if (!ok) return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Totals ", 13, 64, kRteTotalsHelp);
  r->special_keys = dlg_common_keys;
  r->current = r->field_count() - 1;
  kit::form_run(*r);
  kit::form_close(*r);
}

namespace {

constexpr int kInfoValueCol = 6;

struct InfoWindow {
  FormPtr form;
  int first_value = -1;
};

// The window's thirteen values, shown for `route` (blank before the first click).
void fill_info(kit::Form& f, int first, const RouteRecord* route, const RouteInfoValues& v) {
  std::string shown[13];
  if (route != nullptr) {
    shown[0] = std::string(route->id, 6);
    shown[1] = number(v.stops, 0, 8);
    shown[2] = std::string(1, route->route_class);
    shown[3] = std::string(1, route->route_type);
    char date[8];
    fld_format_date(route->dispatch_date, date);
    shown[4] = std::string(date, 8);
    char time[6] = "     ";
    if (route->dispatch_time >= 0) sch_format_rounded_time(route->dispatch_time, 0, time);
    shown[5] = std::string(time, 5);
    char hm[8];
    fld_format_signed_hm(fld_sat16(v.time), hm, 5);
    shown[6] = std::string(hm, 5);
    shown[7] = number(v.distance, 0, 8);
    shown[8] = number(v.cost, 0, 8);
    shown[9] = number(v.weight, 0, 8);
    shown[10] = number(v.volume, 0, 8);
    shown[11] = number(v.pieces, 0, 8);
    shown[12] = number(v.pallets, 1, 8);
  }
  for (int i = 0; i < 13; ++i) {
    f.field(first + i).set_value(shown[i]);
    // Before the first paint the values are only stored. Later calls repaint field by field, which
    // updates the open window without redrawing it whole.
    if (f.painted) kit::form_paint_field(f, first + i);
  }
}

bool build_info(InfoWindow& w) {
  w.form.reset(frm_menu_new());
  FormRecord* r = w.form.get();
  if (!r) return false;
  const char* labels[13] = {"ID", "Stops", "Class", "Type", "Disp", "", "Time", "Dist", "Cost", "Wgt", "Vol", "Pcs", "PAL"};
  bool ok = true;
  for (int i = 0; i < 13 && ok; ++i) ok = label(r, i, 0, labels[i]);
  // A separate pass, so that the thirteen value fields get consecutive indexes. fill_info reaches
  // them as `first + i` and would write into the wrong fields if labels and values were mixed.
  for (int i = 0; i < 13 && ok; ++i) {
    ok = frm_printf(r, "@p[%d,%d]@fp[########]", std::int16_t(i), std::int16_t(kInfoValueCol), nullptr, &kit::label_field);
    if (ok && w.first_value < 0) w.first_value = r->field_count() - 1;
  }
  if (!ok) return false;
  frm_menu_end(r);
  dlg_setup_popup(*r, "Route Info", 13, 14, kRteInfoHelp);
  dlg_place_popup_at(*r, 64 * kit::kCharWidth, 3 * kit::kCharHeight);
  return true;
}

}  // namespace

void rte_route_info() {
  InfoWindow w;
  if (!build_info(w)) return;
  kit::Form& f = *w.form;
  RouteInfoValues v;
  fill_info(f, w.first_value, nullptr, v);
  kit::form_paint(f);
  auto route = std::make_unique<RouteRecord>();
  int x = 0, y = 0;
  while (dlg_wait_click(&x, &y) == 1) {
    MapState& m = map_state();
    std::int16_t segment = -1, picked = -1;
    map_route_at(2, m.routes, std::int16_t(x), std::int16_t(y), m.view, m.device_w, m.device_h, segment, picked);
    const RecordList* drawn = m.route_list;
    // `picked` counts from 1 and comes from the drawn routes, so it is checked against the list
    // before it becomes an offset. A click that hits no route leaves the previous values showing.
    if (picked < 1 || drawn == nullptr || drawn->ids == nullptr || drawn->id_len <= 0 ||
        picked > drawn->ids_used / drawn->id_len)
      continue;
    std::memset(route.get(), ' ', sizeof(RouteRecord));
    std::memcpy(route->id, drawn->ids + (picked - 1) * drawn->id_len, 6);
    // A route that cannot be read says so; the window never shows another route's values.
    if (rte_read_route(env_state().route_file, *route, 6) <= 0) {
      app_status() = 0;
      dlg_message_number(kRteMsgRouteUnreadable);
      fill_info(f, w.first_value, nullptr, v);
      continue;
    }
    // The reset matters for the cost, which stays as it was when the first location is missing;
    // the previous route's cost would otherwise appear under the new id.
    v = RouteInfoValues{};
    rte_route_info_values(*route, v);
    fill_info(f, w.first_value, route.get(), v);
  }
  kit::form_close(f);
}
