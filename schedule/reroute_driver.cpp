#include "schedule/reroute_driver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "process/app_process.h"
#include "records/env_file.h"
#include "routes/route_services.h"
#include "schedule/arrival_intervals.h"
#include "schedule/network_trip.h"
#include "schedule/reroute_timing.h"
#include "schedule/reroute_writeback.h"
#include "schedule/sch_time.h"
#include "schedule/stop_service.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"
#include "shell/field_format.h"

namespace {

int count_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

bool blank_letter(char c) { return c == ' ' || c == '\0' || c == '\xFF'; }

bool mapped(std::int16_t code) {
  return code == kSchNoWindowStrict || code == kSchNoAllowedArrival || code == 15;
}

// The limits of a route whose first stop is no domicile.
void default_limits(DomicileLimits& d) {
  d = DomicileLimits{};
  d.distance_cutoff[0] = d.distance_cutoff[1] = 0;
  d.pre_trip = d.post_trip = 0;
  d.max_drive = 600;
  d.max_shift = 900;
  d.min_layover = d.max_layover = 480;
  d.min_service = 0;
  d.team_layovers = 0;
  d.max_wait_stop = 0x7FFF;
  d.break_length = 0;
  d.max_shift_break = d.max_drive_break = d.min_shift_break = d.min_drive_break = 0x7FFF;
  d.max_layovers = 255;
}

// The drop data of the stop being worked on into record 0 of the stop table.
void drop_data(const RecalcStopRecord& r, const WindowTemplate* t, StopLegRecord& out) {
  const RouteClassSection& s = r.section;
  out.first_last = !blank_letter(s.first_last) ? s.first_last : t != nullptr ? t->first_last : ' ';
  out.drop_time = s.drop_time > 0 ? s.drop_time : t != nullptr ? t->drop_time : 0;
  if (s.drop_store == 'N' || s.drop_store == 'Y') out.drop_store = s.drop_store;
  else if (t != nullptr && (t->drop_store == 'N' || t->drop_store == 'Y')) out.drop_store = t->drop_store;
  else out.drop_store = 'N';
}

const WindowTemplate* template_of(const RecalcStopRecord& r) {
  const std::int16_t t = sch_template_index(r.type);
  const auto& all = sch_state().templates;
  return t >= 0 && std::size_t(t) < all.size() ? &all[std::size_t(t)] : nullptr;
}

}  // namespace

void sch_reroute_stop_records(RouteRecord& route, RecalcStopRecord* stops, RecalcContext& context) {
  SchState& s = sch_state();
  const bool maintain = env_state().header.recalc_reroute_breaks != 0;
  if (maintain)
    for (StopScheduleEntry& e : s.entries) e.layover = 0;
  for (int p = 0; p < count_of(route);) {
    const std::uint8_t slot = rte_slot_at(route, p);
    const StopSlot* st = slot != kRteFree ? &route.stops[slot] : nullptr;
    if (st == nullptr || !(rte_stop_is(*st, "LO") || rte_stop_is(*st, "BR"))) {
      ++p;
      continue;
    }
    if (maintain && rte_stop_is(*st, "BR") && p < count_of(route) - 1) {
      const std::uint8_t next = rte_slot_at(route, p + 1);
      if (next != kRteFree)
        s.entries[next].layover = fld_sat16(std::int32_t{s.entries[next].layover} + std::max<std::int16_t>(st->stop_minutes, 0));
    }
    if (stops != nullptr) stops[slot].location[0] = '\xFF';
    rte_remove_stop(route, p);
  }
  // A record that holds its slot's location already was read for this recalculation.
  for (int p = 0; p < count_of(route); ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    if (stops == nullptr || std::memcmp(stops[slot].location, route.stops[slot].location, 8) != 0)
      rte_fill_stop_work(context, slot);
  }
}

void sch_route_pay_type(RouteRecord& route, const RecalcStopRecord* stops) {
  SchState& s = sch_state();
  const int n = count_of(route);
  const std::uint8_t first = rte_slot_at(route, 0);
  std::int64_t farthest = 0;
  const SchLegSource& table = s.hooks.legs;
  const MatrixHandle* h = table || first == kRteFree ? nullptr : sch_matrix();
  if (first != kRteFree && (table || h != nullptr)) {
    // The trip ends as the legs take them: the location's node, offsets and coordinates.
    LocationRecord l;
    auto fill = [&](int slot, RecalcStopRecord& r) {
      if (stops != nullptr) {
        r = stops[slot];
        return;
      }
      sch_blank_stop_work(r);
      if (!sch_read_location(route.stops[slot].location, l)) return;
      std::memcpy(r.location, l.id, 8);
      std::memcpy(r.node, l.node, 8);
      r.trip_word1 = l.east_offset;
      r.trip_word2 = l.north_offset;
      r.longitude = l.longitude;
      r.latitude = l.latitude;
    };
    auto end_of = [&](const RecalcStopRecord& r) {
      SchTripEnd e;
      e.node = h->find(r.node);
      e.east = r.trip_word1, e.north = r.trip_word2;
      e.longitude = r.longitude, e.latitude = r.latitude;
      return e;
    };
    RecalcStopRecord from, to;
    fill(first, from);
    // Every leg starts at the first stop: over the network they come from one search or one
    // row, a leg table is asked leg by leg. The first failing leg ends the look.
    std::vector<SchTripEnd> ends;
    std::vector<std::uint8_t> slots;
    for (int p = 1; p < n - 1; ++p) {
      const std::uint8_t slot = rte_slot_at(route, p);
      if (slot == kRteFree || !rte_stop_is(route.stops[slot], "S ")) continue;
      if (std::memcmp(route.stops[slot].location, route.stops[first].location, 8) == 0) continue;
      slots.push_back(slot);
      if (!table) {
        fill(slot, to);
        ends.push_back(end_of(to));
      }
    }
    const std::size_t legs = slots.size();
    std::vector<std::uint16_t> distance(legs, 0);
    std::vector<std::int16_t> minutes(legs, 0);
    std::vector<int> rc(legs, 0);
    if (!table && legs > 0)
      sch_leg_trips(*h, sch_net_settings(), end_of(from), ends.data(), legs, distance.data(), minutes.data(), rc.data());
    for (std::size_t k = 0; k < legs; ++k) {
      if (table) {
        fill(slots[k], to);
        rc[k] = table(from, to, distance[k], minutes[k]);
      }
      if (rc[k] != 0) {
        app_status() = kSchLegFailed;
        break;
      }
      farthest = std::max<std::int64_t>(farthest, distance[k]);
    }
  }
  // Cut-offs are whole distance units, trips tenths; 32 bits, as cut-offs above 3,276 are real.
  const std::int64_t c1 = std::int64_t{s.limits.distance_cutoff[0]} * 10;
  const std::int64_t c2 = std::int64_t{s.limits.distance_cutoff[1]} * 10;
  char pay = ' ';
  if (c1 != 0 || c2 != 0) {
    if (route.route_type == 'T') pay = 'T';
    else if (farthest >= c2) pay = '2';
    else if (farthest >= c1) pay = '1';
    else pay = 'H';
  }
  route.pay_type = pay;
}

void sch_reroute_driver(RecalcContext& c) {
  SchState& s = sch_state();
  if (c.route == nullptr || c.stops == nullptr) return;
  RouteRecord& r = *c.route;
  RecalcStopRecord* stops = c.stops;
  std::int16_t L = 0;
  sch_windows_init(r);
  sch_reroute_stop_records(r, stops, c);
  const int n = count_of(r);
  s.seq.stop_count = std::int16_t(n);
  std::memcpy(s.seq.sequence, r.sequence, std::size_t(n));
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(r, p);
    if (slot != kRteFree) std::memcpy(s.stop_ids[p], r.stops[slot].location, 8);
    else std::memset(s.stop_ids[p], ' ', 8);
  }
  s.stop_legs.assign(std::size_t(n), StopLegRecord{});

  // Legs. What failed here is kept apart: the window pass replaces the status, but a route
  // timed with legs of 0 must never pass for a clean one.
  rte_leg_times(r, stops);
  s.leg_status = app_status();
  L = app_status();
  app_status() = 0;

  // Domicile limits.
  const std::uint8_t first = rte_slot_at(r, 0);
  const std::uint8_t last = rte_slot_at(r, n - 1);
  LocationRecord* dom = c.location;
  LocationRecord own;
  if (dom == nullptr) dom = &own;
  if (first != kRteFree && std::memcmp(stops[first].type, "DOM", 3) == 0 && stops[first].location[0] != ' ' &&
      sch_read_location(stops[first].location, *dom)) {
    sch_domicile_limits(*dom, 0);
  } else {
    default_limits(s.limits);
  }
  s.limits.max_wait_route = 0x7FFF;
  s.limits.max_on_duty = 20160;
  std::int32_t fixed = 0;
  if (first != kRteFree) {
    s.entries[first].service = s.entries[first].fixed = s.limits.pre_trip;
    fixed += s.limits.pre_trip;
  }
  if (last != kRteFree && n > 1) {
    s.entries[last].service = s.entries[last].fixed = s.limits.post_trip;
    fixed += s.limits.post_trip;
  }

  // Orders.
  std::int16_t routed = 0;
  for (int i = 0; i < kRouteOrders; ++i) {
    const RouteOrderEntry& o = r.orders[i];
    OrderWorkEntry& w = s.orders[i];
    if (!rte_entry_in_use(o.pickup_slot) || o.pickup_slot >= kRouteStops || o.delivery_slot >= kRouteStops) {
      w.pickup_slot = w.delivery_slot = 0xFF;
      w.area = -1;
      continue;
    }
    ++routed;
    w.excluded = 0;
    w.area = std::int16_t(i);
    w.pickup_slot = o.pickup_slot;
    w.delivery_slot = o.delivery_slot;
    w.letter = o.split_mark == 'S' ? 'S' : 'P';
    OrderWorkArea& a = s.areas[i];
    a.weight = o.weight;
    a.volume = o.volume;
    a.pieces = o.pieces;
    a.pallets = o.pallets;
    std::memcpy(a.order_class, o.order_class, 3);
    a.pickup_handling = sch_order_handling_minutes(stops[o.pickup_slot], a, sch_template_index(stops[o.pickup_slot].type));
    a.delivery_handling =
        sch_order_handling_minutes(stops[o.delivery_slot], a, sch_template_index(stops[o.delivery_slot].type));
  }
  s.seq.routed_orders = routed;

  // Stops: base minutes, coordinates, service.
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(r, p);
    if (slot == kRteFree) continue;
    StopScheduleEntry& e = s.entries[slot];
    const RecalcStopRecord& rec = stops[slot];
    const WindowTemplate* t = template_of(rec);
    e.base_minutes = rec.section.base_time > 0 ? rec.section.base_time : t != nullptr ? t->base_time : 0;
    s.stop_legs[std::size_t(p)].longitude = rec.longitude;
    s.stop_legs[std::size_t(p)].latitude = rec.latitude;
    if (p == 0 || p == n - 1) continue;
    drop_data(rec, t, s.stop_legs[0]);
    sch_stop_service(slot);
    fixed += e.service;
  }
  s.seq.fixed_total = fld_sat16(fixed);

  L = sch_windows_schedule(stops, r);
  app_status() = 0;

  // Rush periods of every stop's location, from its stop work record (a stop whose location
  // could not be read has none).
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(r, p);
    if (slot == kRteFree || stops[slot].location[0] == ' ') continue;
    sch_rush_periods(stops[slot], s.stop_legs[std::size_t(p)].rush);
  }

  sch_windows_reroute(r.dispatch_time, r.route_type, s.seq, s.entries);
  // The walk's window faults are what the user is to hear of; an order-window conflict met
  // before must not hide them.
  if (app_status() != 0 && (L == 0 || (mapped(app_status()) && !mapped(L)))) L = app_status();
  app_status() = 0;
  for (int p = 0; p < n; ++p)
    if (s.seq.sequence[p] < kRouteStops) s.entries[s.seq.sequence[p]].position = std::int16_t(p);

  // The old slots, and the running number of each stop among the stops of its location.
  std::uint8_t slot_map[kRouteStops];
  std::memset(slot_map, 0xFF, sizeof slot_map);
  std::vector<StopSlot> old_slots(r.stops, r.stops + kRouteStops);
  std::uint8_t old_sequence[kRouteStops];
  std::memcpy(old_sequence, r.sequence, sizeof old_sequence);
  std::vector<int> occurrence(std::size_t(n), 0);
  for (int p = 0; p < n; ++p) {
    int k = 1;
    for (int q = 0; q < p; ++q) k += std::memcmp(s.stop_ids[q], s.stop_ids[p], 8) == 0 ? 1 : 0;
    occurrence[std::size_t(p)] = k;
  }

  // The soft marks are taken against the hard windows.
  sch_windows_init(r);
  for (int p = 0; p < n; ++p)
    if (s.seq.sequence[p] < kRouteStops) s.entries[s.seq.sequence[p]].soft = 0;
  sch_windows_schedule(stops, r);
  app_status() = 0;
  for (int p = 0; p < n; ++p)
    if (s.seq.sequence[p] < kRouteStops) s.entries[s.seq.sequence[p]].position = std::int16_t(p);
  sch_mark_soft_windows(r);
  std::vector<RecalcStopRecord> old_records(stops, stops + kRouteStops);
  sch_rebuild_stop_slots(r, stops, slot_map);

  for (int i = 0; i < kRouteOrders; ++i) {
    if (!rte_entry_in_use(r.orders[i].pickup_slot) || s.orders[i].pickup_slot == 0xFF) continue;
    r.orders[i].pickup_slot = s.orders[i].pickup_slot;
    r.orders[i].delivery_slot = s.orders[i].delivery_slot;
  }

  // Actual trip values stay with their visit: the same location and the same running number.
  const int m = count_of(r);
  for (int a = 0; a < n; ++a) {
    const StopSlot& o = old_slots[old_sequence[a] < kRouteStops ? old_sequence[a] : 0];
    if (old_sequence[a] >= kRouteStops || !(rte_stop_is(o, "S ") || rte_stop_is(o, "LU"))) continue;
    int k = 0;
    for (int b = 0; b < m; ++b) {
      StopSlot& x = r.stops[r.sequence[b]];
      if (!rte_regular_stop(x) || std::memcmp(x.location, s.stop_ids[a], 8) != 0) continue;
      if (++k != occurrence[std::size_t(a)]) continue;
      x.actual_date = o.actual_date;
      x.actual_arrival = o.actual_arrival;
      x.actual_departure = o.actual_departure;
      x.actual_delivered = o.actual_delivered;
      x.actual_picked_up = o.actual_picked_up;
      x.actual_odometer = o.actual_odometer;
      break;
    }
  }

  // Trailers follow their hook and drop stops; a stop no longer in the route leaves 0xFF. Every
  // trailer in use is mapped, also one behind an empty slot, whose old numbers would otherwise
  // name stops that are no longer there.
  for (RouteTrailerSlot& t : r.trailers) {
    if (std::uint8_t(t.trailer_id[0]) == 0xFF) continue;
    t.hook_slot = t.hook_slot < kRouteStops ? slot_map[t.hook_slot] : 0xFF;
    t.drop_slot = t.drop_slot < kRouteStops ? slot_map[t.drop_slot] : 0xFF;
  }

  // The stop work records follow their stops to the new slots (the locations were read once);
  // stops at layover locations are "LU" stops.
  for (int p = 0; p < kRouteStops; ++p) sch_blank_stop_work(stops[p]);
  for (int old = 0; old < kRouteStops; ++old)
    if (slot_map[old] < kRouteStops) stops[slot_map[old]] = old_records[std::size_t(old)];
  for (int p = 0; p < m; ++p) {
    StopSlot& x = r.stops[r.sequence[p]];
    const RecalcStopRecord& rec = stops[r.sequence[p]];
    if (rte_stop_is(x, "S ") && rec.location[0] != ' ' && std::memcmp(rec.type, "LYV", 3) == 0)
      std::memcpy(x.stop_type, "LU", 2);
  }

  if (s.leg_status != kSchNoNetwork) sch_route_pay_type(r, stops);
  if (app_status() != 0 && L == 0) L = app_status();
  app_status() = L;
  s.stop_legs.clear();
}
