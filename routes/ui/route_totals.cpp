/*
 * Works out a route's figures for the summary screen and runs the schedule over the route, leaving
 * the drawing to its callers. The totals come from a walk over the stops by position, then time
 * and cost from the whole route, then the orders. The saving path recalculates, writes the route
 * and reads it back, so the caller goes on with the stored record where that read succeeds. The
 * schedule calls report through the shared app_status(), which is set back to 0 before control
 * returns.
 */
#include "routes/ui/route_totals.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "locations/ctb_table.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_shared.h"
#include "routes/route_check.h"
#include "routes/route_load.h"
#include "schedule/arrival_intervals.h"
#include "schedule/recalc.h"
#include "schedule/route_costs.h"
#include "schedule/route_save.h"
#include "schedule/sch_time.h"
#include "shell/field_format.h"

namespace {

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// Turns the class digit into an index from 0, so '3' gives 2. Any other character, a blank
// included, counts as class '1'.
int class_index(const RouteRecord& r) { return r.route_class >= '1' && r.route_class <= '9' ? r.route_class - '1' : 0; }

void put_char(char* out2, char c) {
  out2[0] = c;
  out2[1] = '\0';
}

}  // namespace

std::int32_t rte_route_cost_units(const RouteRecord& route) {
  LocationRecord first;
  const std::uint8_t slot = rte_slot_at(route, 0);
  // With no first stop, or one whose location cannot be read, a blank location record goes into
  // the calculation, so a cost still comes out.
  if (slot == kRteFree || !sch_read_location(route.stops[slot].location, first)) {
    std::memset(&first, ' ', sizeof first);
  }
  std::int32_t labour = 0, stops = 0, equipment = 0;
  sch_route_costs(route, first, labour, stops, equipment);
  // Summed in 64 bits because three 32-bit costs could overflow before the range test.
  const std::int64_t units = std::int64_t{labour} + stops + equipment;
  return units < 0 || units > 9999 ? 9999 : std::int32_t(units);
}

void rte_refresh_time_and_cost(const RouteRecord& route, RouteSummaryTotals& t) {
  std::int32_t time_total = 0, distance = 0;
  rte_time_totals(route, time_total, distance);
  t.hours = time_total;
  t.distance = distance;
  t.cost = rte_route_cost_units(route);
}

void rte_fill_summary_totals(RouteRecord& route, RouteSummaryTotals& t) {
  // The reset below would lose the caller's index pointer, so it is held across it. The other
  // fields return to their defaults, which lets the sums start from 0.
  StopOrderIndex* index = t.index;
  t = RouteSummaryTotals{};
  t.index = index;
  rte_display_id(route, t.display_id);
  t.display_id[6] = '\0';
  put_char(t.route_class, route.route_class);
  put_char(t.route_type, route.route_type);
  put_char(t.pay_type, route.pay_type);
  char date[8];
  fld_format_date(route.dispatch_date, date);
  // Characters 2 and 5 are the separators and are left out. The seventh character of date6 stays
  // the zero from the reset and ends the text.
  const char d6[6] = {date[0], date[1], date[3], date[4], date[6], date[7]};
  std::memcpy(t.date6, d6, 6);
  char hhmm[5];
  fld_format_hhmm(route.dispatch_time, hhmm);
  const char t4[4] = {hhmm[0], hhmm[1], hhmm[3], hhmm[4]};
  std::memcpy(t.time4, t4, 4);

  const int n = stops_of(route);
  std::int16_t regular = 0;
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    StopSlot& s = route.stops[slot];
    t.drive += s.drive_minutes;
    t.wait += s.wait_minutes;
    if (rte_stop_is(s, "LU")) {
      // The split may change `minutes`, which is then stored back into the stop, so filling the
      // totals can alter the route.
      std::int32_t minutes = s.stop_minutes, fixed = 0, excess = 0;
      rte_split_stop_time(s, minutes, fixed, excess, class_index(route));
      s.stop_minutes = fld_sat16(minutes);
      t.service += fixed;
      t.off_duty += excess;
    } else if (rte_stop_is(s, "S ")) {
      t.service += s.stop_minutes;
      ++regular;
    } else {
      t.off_duty += s.stop_minutes;
    }
  }
  // Four regular stops give 2 customer stops; a route with one or none gives 0, not a negative
  // count.
  t.customer_stops = std::int16_t(std::max(0, regular - 2));
  // Must follow the loop, so that the time total and the cost see the LU minutes stored there.
  rte_refresh_time_and_cost(route, t);

  const std::uint8_t first = rte_slot_at(route, 0);
  std::int32_t pallets = 0;
  for (const RouteOrderEntry& e : route.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    ctb_add_order_quantities(e, &t.weight, &t.volume, &t.pieces, &pallets);
    // When the first position is free, every order in use counts among the others.
    if (first != kRteFree && e.pickup_slot == first) ++t.first_stop_orders;
    else ++t.other_orders;
  }
  // Without a computed load (a class that mixes pallets) the pallets stay the plain sum.
  constexpr std::int32_t kNoLoad = INT32_MIN;
  // A value no real load takes, so a computed load of 0 still replaces the plain sum.
  std::int32_t load = kNoLoad;
  rte_route_load_profile(route, load);
  t.pallets = load != kNoLoad ? load : pallets;
  if (t.index != nullptr) rte_build_stop_order_index(route, *t.index);
}

void stp_early_late_text(const ArrivalInterval* w, std::int32_t minute, char* out) {
  std::memset(out, ' ', 6);
  out[6] = '\0';
  if (w == nullptr) {
    std::memcpy(out, "NO WIN", 6);
    return;
  }
  // -1 means that no window was found on that side. With windows 480-600 and 780-900, minute 700
  // has lag 100 and lead 80, so it shows 1:20 and 'E'; at 690 both are 90 and it shows 'L'.
  std::int32_t lead = -1, lag = -1;
  for (; w != nullptr; w = w->next) {
    if (minute >= w->lo && minute <= w->hi) return;
    if (w->lo > minute) {
      const std::int32_t d = w->lo - minute;
      if (lead < 0 || d < lead) lead = d;
    } else {
      const std::int32_t d = minute - w->hi;
      if (lag < 0 || d < lag) lag = d;
    }
  }
  char letter = 'L';
  std::int32_t amount = lag;
  if (lag < 0 || (lead >= 0 && lead < lag)) letter = 'E', amount = lead;
  fld_format_minutes_hm(amount, out, 5);
  out[5] = letter;
}

int stp_window_status(const ArrivalInterval* w, std::int32_t minute) {
  if (w == nullptr) return 0;
  for (; w != nullptr; w = w->next) {
    if (minute >= w->lo && minute <= w->hi) return 0;
    if (minute >= std::int32_t{w->lo} - w->before && minute <= std::int32_t{w->hi} + w->after) return 1;
    // Stops at the first window whose soft start is still ahead, so the list has to be in
    // ascending order. With lo 480 and before 15, minute 470 gives 1 and minute 460 gives 2.
    if (minute < std::int32_t{w->lo} - w->before) return 2;
  }
  return 2;
}

void rte_schedule_windows(RouteRecord& route, RecalcStopRecord* stops, LocationRecord& buffer) {
  for (int i = 0; i < kRouteStops; ++i) sch_blank_stop_work(stops[i]);
  RecalcContext c{&route, &buffer, stops};
  app_status() = 0;
  sch_windows_run(c, false);
  app_status() = 0;
}

bool rte_read_route_id(KeyedFile* file, const char* id6, RouteRecord& route) {
  char id[6];
  // Copied first because id6 may point into the very route that is blanked next.
  std::memcpy(id, id6, 6);
  std::memset(&route, ' ', sizeof route);
  std::memcpy(route.id, id, 6);
  const std::int16_t st = rte_read_route(file, route, 6);
  if (st <= 0) {
    app_status() = 0;
    return false;
  }
  return true;
}

std::int16_t rte_save_and_reload(KeyedFile* file, RouteRecord& route) {
  const std::int16_t st = rte_save_route(file, route);
  // Statuses 0, 1 and -1 go on to the read. If that read fails, the route in memory is kept and
  // the result is still 0.
  if (st != 0 && st != 1 && st != -1) return st;
  RouteRecord back;
  if (rte_read_route_id(file, route.id, back)) route = back;
  return 0;
}

std::int16_t rte_recalc_route(RouteRecord& route) {
  auto stops = std::make_unique<RecalcStopRecord[]>(kRouteStops);
  for (int i = 0; i < kRouteStops; ++i) sch_blank_stop_work(stops[i]);
  auto location = std::make_unique<LocationRecord>();
  std::memset(location.get(), ' ', sizeof(LocationRecord));
  RecalcContext c{nullptr, location.get(), stops.get()};
  sch_recalc_route(route, stops.get(), c);
  // The status has to be taken before app_status() is cleared for the next caller.
  const std::int16_t st = app_status();
  app_status() = 0;
  return st;
}

std::int16_t rte_recalc_and_save(RouteRecord& route) {
  // The recalculation's messages are not shown here; the times it leaves are saved.
  rte_recalc_route(route);
  return rte_save_and_reload(env_state().route_file, route);
}
