/*
 * Turns the marked routes into the figures and rows of the plotting grid. Each route ID in the
 * map's list is read from the route file, added to the current section and converted into a week
 * node of timed lines and half-day stop counts. The nodes live in a cache in the shared route
 * building state and are copied into the result. The zone record saved by the router fills the
 * router section, from which the averages are divided out. Times are summed in minutes on the
 * first stop's clock and shifted to a stop's own clock only when its line is made.
 */
#include "routebuild/bld_plotting_stats.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "locations/ctb_table.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_param.h"
#include "routebuild/bld_state.h"
#include "routes/route_check.h"
#include "routes/route_load.h"
#include "routes/ui/route_totals.h"
#include "schedule/sch_state.h"
#include "schedule/sch_time.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"
#include "shell/browse_list.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"

namespace {

constexpr const char* kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr int kDay = 1440;

// The sum is formed in 64 bits, so it cannot overflow before fld_sat32 brings it back to 32.
std::int32_t add32(std::int32_t a, std::int64_t b) { return fld_sat32(std::int64_t{a} + b); }

// Rounds toward minus infinity, where C++ division truncates toward zero. A time before the
// dispatch day's midnight needs this: -60 / 1440 truncates to 0 and is lowered to -1, the day
// before.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  std::int32_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// For a positive divisor the result lies in 0..b-1: -60 over 1440 gives -60 + 1440 = 1380, which
// is 23:00.
std::int32_t floor_mod(std::int32_t a, std::int32_t b) { return a - floor_div(a, b) * b; }

// Pads with blanks, cuts longer text and writes a terminator, so `out` needs width + 1 bytes. The
// text is copied by count and not up to a null, so min(width, n) bytes of it must be readable.
void put_text(char* out, std::size_t width, const char* text, std::size_t n) {
  std::memset(out, ' ', width);
  std::memcpy(out, text, std::min(width, n));
  out[width] = '\0';
}

// Takes minutes outside one day as well, since they are wrapped before formatting; the five
// characters of the time are padded to eight.
void time_text(std::int32_t minute_of_day, int kind, char (&out)[9]) {
  char t[6] = "     ";
  sch_format_rounded_time(std::int16_t(floor_mod(minute_of_day, kDay)), kind, t);
  put_text(out, 8, t, 5);
}

// The trailer type a route was given: a first trailer slot written as '*' and a type.
bool route_trailer_type(const RouteRecord& r, char (&type)[4]) {
  std::memset(type, 0, sizeof type);
  const char* id = r.trailers[0].trailer_id;
  if (id[0] != '*') return false;
  for (int i = 0; i < 3; ++i) type[i] = id[1 + i] == '\0' ? ' ' : id[1 + i];
  return type[0] != ' ';
}

// Appends one line, so the order of the calls is the order of the list. An `entry` of -1 marks a
// line that belongs to no order.
void event(RouteWeekNode& node, const char* label, std::size_t n, const char* location8, int weekday, const char (&time)[9],
           char kind, int entry, int stop) {
  StopEvent e;
  put_text(e.label, 12, label, n);
  put_text(e.location, 8, location8, 8);
  std::memcpy(e.weekday, kDayNames[floor_mod(weekday, 7)], 4);
  std::memcpy(e.time, time, sizeof e.time);
  e.kind = kind;
  e.entry = std::int16_t(entry);
  e.stop = std::int16_t(stop);
  node.events.push_back(e);
}

// The result is in tenths of a pallet; both callers divide it by ten.
std::int32_t pallet_load(const RouteRecord& route) {
  // INT32_MIN marks a load the profile did not set, which keeps a real load of zero apart from
  // none.
  std::int32_t load = INT32_MIN;
  rte_route_load_profile(route, load);
  if (load != INT32_MIN) return load;
  // A class that mixes pallets gives no profile: the plain sum of the entries.
  std::int32_t w = 0, v = 0, p = 0, pal = 0;
  for (const RouteOrderEntry& e : route.orders)
    if (rte_entry_in_use(e.pickup_slot)) ctb_add_order_quantities(e, &w, &v, &p, &pal);
  return pal;
}

}  // namespace

bool RouteWeekNode::is_new() const { return std::memcmp(id, kBldNewRouteId, 6) == 0; }

// A day number that leaves 2 when divided by seven is a Monday: day 2 gives 0, and day 1 gives -1,
// which floor_mod turns into 6, Sunday.
int bld_weekday_after(std::int32_t day, std::int32_t days) {
  return int(floor_mod(day + days - 2, 7));
}

std::int32_t bld_quantity_of_kind(int kind, std::int32_t weight, std::int32_t volume, std::int32_t pieces,
                                  std::int32_t pallets) {
  switch (kind) {
    case 0: return weight;
    case 1: return volume;
    case 2: return pieces;
    case 3: return pallets;
    default: return -1;
  }
}

void bld_set_quantity_kind(PlottingStatistics& s, int kind) {
  static constexpr const char* kHeaders[4] = {"  Weight", "  Volume", "  Pieces", " Pallets"};
  s.quantity_kind = std::int16_t(kind);
  if (kind >= 0 && kind < 4) std::memcpy(s.quantity_header, kHeaders[kind], 9);
  for (PlottingSection* p : {&s.router, &s.current, &s.averages})
    p->shown = bld_quantity_of_kind(kind, p->weight, p->volume, p->pieces, p->pallets);
  for (RouteWeekNode& n : s.nodes) n.shown = bld_quantity_of_kind(kind, n.weight, n.volume, n.pieces, n.pallets);
}

void bld_merge_trailer_type(const char* type3, char (&list)[kBldTrailerList + 1]) {
  std::vector<std::string> types;
  // Types start four characters apart, three for the type and one for the comma; a blank or null
  // at a start ends the list.
  for (int at = 0; at + 3 <= kBldTrailerList; at += 4) {
    if (list[at] == '\0' || list[at] == ' ') break;
    types.emplace_back(list + at, 3);
  }
  const std::string t(type3, 3);
  // Both the insertion point and the test for a repeat rely on the list being sorted on entry.
  const auto at = std::lower_bound(types.begin(), types.end(), t);
  if (at != types.end() && *at == t) return;
  types.insert(at, t);
  // (60 + 1) / 4 allows 15 types, which take 15 * 3 + 14 = 59 characters. The one dropped is the
  // last in sort order, which may be an older type and not the new one.
  if (types.size() > std::size_t(kBldTrailerList + 1) / 4) types.pop_back();
  // Clearing the whole array supplies the terminator, as the joined text is copied without one.
  std::memset(list, 0, sizeof list);
  std::string joined;
  for (const std::string& s : types) joined += (joined.empty() ? "" : ",") + s;
  std::memcpy(list, joined.data(), std::min<std::size_t>(joined.size(), kBldTrailerList));
}

void bld_stop_events(char kind, std::uint8_t first, const std::uint8_t* next, RouteWeekNode& node,
                     const RouteRecord& route, std::int32_t minute, int weekday, int stop) {
  char time[9];
  time_text(minute, 1, time);
  int guard = 0;
  // An entry number outside the order table ends the chain, and the guard ends one that loops back
  // on itself.
  for (std::uint8_t e = first; e != kRteFree && e < kRouteOrders && guard < kRouteOrders; e = next[e], ++guard) {
    const RouteOrderEntry& o = route.orders[e];
    if (kind == 'D') {
      node.weight = add32(node.weight, o.weight);
      node.volume = add32(node.volume, o.volume);
      node.pieces = add32(node.pieces, o.pieces);
    }
    const std::uint8_t slot = kind == 'D' ? o.delivery_slot : o.pickup_slot;
    // An entry whose slot is out of range still gets its line, with a blank location.
    const char* location = slot < kRouteStops ? route.stops[slot].location : "        ";
    event(node, o.order_id, 10, location, weekday, time, kind, e, stop);
  }
}

// A route without a dispatch date or with a negative dispatch time comes back with its ID, date,
// trailer and pallets only. For the others the stops are walked in sequence with a running time,
// and each stop's order lines are added as it is reached.
RouteWeekNode bld_route_week(const RouteRecord& source) {
  RouteWeekNode node;
  std::memcpy(node.id, source.id, 6);
  node.date = source.dispatch_date;
  char type[4];
  if (route_trailer_type(source, type)) std::memcpy(node.trailer, type, 4);
  else std::memcpy(node.trailer, "   ", 4);
  node.pallets = pallet_load(source) / 10;
  if (source.dispatch_date == INT16_MIN || source.dispatch_time < 0) return node;

  // Scheduling takes the record by non-const reference, so it is given a copy and the caller's
  // record stays as it was read.
  auto route = std::make_unique<RouteRecord>(source);
  auto stops = std::make_unique<RecalcStopRecord[]>(kRouteStops);
  auto buffer = std::make_unique<LocationRecord>();
  std::memset(buffer.get(), ' ', sizeof(LocationRecord));
  rte_schedule_windows(*route, stops.get(), *buffer);
  rte_build_stop_order_index(*route, node.index);
  const RouteRecord& r = *route;
  const int n = std::clamp<int>(r.stop_count, 0, kRouteStops);
  if (n == 0) return node;
  auto zone_of = [&](std::uint8_t slot) {
    return slot < kRouteStops ? sch_time_zone_difference(stops[slot].time_zone) : std::int16_t{0};
  };
  const std::uint8_t first = rte_slot_at(r, 0);
  const std::int32_t z0 = zone_of(first);
  // Runs on past 1440 without wrapping, so that whole days can be divided out at each stop.
  std::int32_t t = r.dispatch_time;
  const int w0 = fld_weekday_index(r.dispatch_date);
  int number = -1;  // the stop's number as the user counts them ("S " and "LU" stops)
  for (int i = 0; i < n; ++i) {
    const std::uint8_t slot = rte_slot_at(r, i);
    if (slot == kRteFree) continue;
    const StopSlot& s = r.stops[slot];
    const bool stop = rte_stop_is(s, "S ");
    if (rte_regular_stop(s)) ++number;
    // Driving and waiting are added before the arrival is taken, the stop's own minutes after it.
    // A later "LU" stop lengthens the trip for the stops behind it but gets no line or count.
    if (stop || rte_stop_is(s, "LU")) t += s.drive_minutes;
    if (stop) t += s.wait_minutes;
    // Orders at the first stop get no lines here: goods loaded there appear, and add their
    // quantities, where they are delivered.
    if (i == 0) {
      char time[9];
      time_text(t, 0, time);
      event(node, "DISPATCH", 8, s.location, w0, time, 0, -1, 0);
    } else if (stop) {
      // The arrival by the stop's own clock: 60 minutes after midnight at a stop two hours behind
      // the first gives -60, so 23:00 on the previous weekday.
      const std::int32_t a = t + zone_of(slot) - z0;
      // Whole days before or after the dispatch day, for a route over a week or a stop behind
      // the first stop's clock as well.
      const int d = int(floor_mod(floor_div(a, kDay) + w0, 7));
      const std::int32_t minute = floor_mod(a, kDay);
      bld_stop_events('D', node.index.delivery_head[slot], node.index.delivery_next, node, r, minute, d, number);
      bld_stop_events('B', node.index.pickup_head[slot], node.index.pickup_next, node, r, minute, d, number);
      // The last stop lists its orders and then the return, but counts in neither half of the day.
      if (i == n - 1) {
        char time[9];
        time_text(minute, 1, time);
        event(node, "RETURN", 6, s.location, d, time, 0, -1, number);
      } else if (minute < 720) {
        ++node.am[d];
      } else {
        ++node.pm[d];
      }
    }
    t += s.stop_minutes;
  }
  return node;
}

namespace {

// The route's week from the cache while neither the route nor the environment changed.
const RouteWeekNode& cached_week(const RouteRecord& route) {
  BldWeekCache& c = bld_state().weeks;
  const KfChangeStamp env = kf_change_stamp(env_state().file);
  const EnvHeader& h = env_state().header;
  const std::array<std::int16_t, 4> rounding{h.round_dispatch, h.round_arrival, h.round_dispatch_minutes,
                                             h.round_arrival_minutes};
  // The nodes hold finished times and time text, so a changed environment file or rounding setting
  // drops them all.
  if (!(c.env == env) || c.rounding != rounding) {
    c.entries.clear();
    c.env = env;
    c.rounding = rounding;
  }
  BldWeekCache::Entry& e = c.entries[std::string(route.id, 6)];
  // The whole record is compared byte for byte, so a change in it rebuilds the node; a new entry
  // holds no record yet and is built as well.
  if (!e.route || std::memcmp(e.route.get(), &route, sizeof route) != 0) {
    e.route = std::make_unique<RouteRecord>(route);
    e.node = bld_route_week(route);
  }
  return e.node;
}

}  // namespace

// Without a route list or an open route file the pass over the routes is skipped, and the result
// still has zero totals, the new route's row and a base date.
std::unique_ptr<PlottingStatistics> bld_plotting_statistics(std::int16_t chosen_entry, std::int16_t candidate_row,
                                                            std::int16_t route_row) {
  auto s = std::make_unique<PlottingStatistics>();
  s->chosen_entry = chosen_entry;
  s->candidate_row = candidate_row;
  s->route_row = route_row;
  s->base_date = -1;
  PlottingSection& cur = s->current;
  std::int32_t minutes = 0;
  const RecordList* list = map_state().route_list;
  KeyedFile* file = env_state().route_file;
  auto route = std::make_unique<RouteRecord>();
  if (list != nullptr && list->ids != nullptr && file != nullptr && list->id_len >= 6) {
    // The IDs are packed id_len bytes apart, and an incomplete one at the end is ignored.
    for (int at = 0; at + list->id_len <= list->ids_used; at += list->id_len) {
      // Blanked on each pass so that nothing of the previous route remains where a read leaves
      // bytes unfilled.
      std::memset(route.get(), ' ', sizeof(RouteRecord));
      std::memcpy(route->id, list->ids + at, 6);
      // A route that cannot be read is left out; the ones after it are still shown.
      if (rte_read_route(file, *route, 6) <= 0) {
        app_status() = 0;
        continue;
      }
      // A route without a dispatch date has no day for the grid to start from.
      const std::int32_t date = route->dispatch_date;
      if (route->dispatch_date != INT16_MIN && (s->base_date == -1 || date < s->base_date)) s->base_date = date;
      ++cur.routes;
      std::int32_t time = 0, distance = 0;
      rte_time_totals(*route, time, distance);
      minutes = add32(minutes, time);
      cur.miles = add32(cur.miles, distance);
      // Tenths are cut off per route, as in the route's own node: two loads of 15 tenths add 1 + 1
      // = 2 pallets, not 3.
      cur.pallets = add32(cur.pallets, pallet_load(*route) / 10);
      std::int32_t pallets = 0;
      // Entries in use count here even on an undated route, whose node has no weight. The pallet
      // sum is discarded, because pallet_load has already given that figure.
      for (const RouteOrderEntry& e : route->orders)
        if (rte_entry_in_use(e.pickup_slot)) ctb_add_order_quantities(e, &cur.weight, &cur.volume, &cur.pieces, &pallets);
      char type[4];
      if (route_trailer_type(*route, type)) bld_merge_trailer_type(type, cur.trailers);
      s->nodes.push_back(cached_week(*route));
    }
  }
  bld_hours_text(minutes, cur.hours, 7);
  if (s->base_date == -1) {
    std::int16_t today = 0;
    char date[9];
    char clock[9];
    txt_now_date_time(date, clock);
    // If the date does not parse, the base date stays -1.
    if (fld_parse_date(date, &today) == 0) s->base_date = today;
  }
  RouteWeekNode fresh;
  std::memcpy(fresh.id, kBldNewRouteId, 7);
  s->nodes.push_back(std::move(fresh));

  ZoneStatisticsRecord z;
  std::memset(&z, 0, sizeof z);
  std::memcpy(z.key, "zon", 3);
  // The key is "zon", a class digit and the zone, so class 0 over all zones reads "zon1***". A
  // class outside 0..4 is clamped to the nearest end.
  z.zone_class = char('1' + std::clamp<int>(env_state().header.zone_class, 0, 4));
  const char* filter = map_state().orders.zone_filter;
  if (filter[0] == '*' || std::memcmp(filter, "ALL", 3) == 0) std::memcpy(z.zone, "***", 3);
  else std::memcpy(z.zone, filter, 3);
  // When no record is read, the router and average figures keep their zeros.
  if (env_state().file != nullptr && rec_param_access('z', 'r', env_state().file, &z, 7, 7) > 0) {
    PlottingSection& r = s->router;
    r.miles = z.distance;
    r.weight = z.weight;
    r.volume = z.volume;
    r.pieces = z.pieces;
    r.pallets = z.pallets;
    r.routes = z.routes;
    bld_hours_text(z.minutes, r.hours, 7);
    std::memcpy(r.trailers, z.trailer_types, kBldTrailerList);
    r.trailers[kBldTrailerList] = '\0';
    // Guards the divisions below, which drop the remainder.
    if (z.routes > 0) {
      PlottingSection& a = s->averages;
      a.miles = r.miles / z.routes;
      a.weight = r.weight / z.routes;
      a.volume = r.volume / z.routes;
      a.pieces = r.pieces / z.routes;
      a.pallets = r.pallets / z.routes;
      bld_hours_text(z.minutes / z.routes, a.hours, 6);
    }
  }
  // A zone without a saved record is an ordinary case, so no status from the read is left for the
  // caller.
  app_status() = 0;
  bld_set_quantity_kind(*s, 0);
  return s;
}

// With no statistics the three outputs keep their values; otherwise they are copied out before the
// reset destroys them.
void bld_free_plotting_statistics(std::unique_ptr<PlottingStatistics>& s, std::int16_t& chosen_entry,
                                  std::int16_t& candidate_row, std::int16_t& route_row) {
  if (!s) return;
  chosen_entry = s->chosen_entry;
  candidate_row = s->candidate_row;
  route_row = s->route_row;
  s.reset();
}
