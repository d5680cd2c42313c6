/*
 * Reads and edits the stops and orders of one route record and derives times and totals from them.
 * The `sequence` bytes are slot numbers into `stops` in order of travel, and order entries name
 * their two ends by slot, so shifting the sequence leaves the orders valid. Positions are resolved
 * through rte_slot_at, which turns a bad position or byte into kRteFree. Stop times run forward
 * from the dispatch, a later stop absorbing the pseudo-stops right before it. The order lookup at
 * the end goes from the map's ID lists to the route file and fills the order from the entry found
 * there.
 */
#include "routes/route_services.h"

#include <cstring>

#include "locations/loc_record.h"
#include "orders/order_records.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "routes/route_check.h"
#include "routes/route_time.h"

namespace {

constexpr std::uint8_t kBlank = ' ';

bool is_type(const StopSlot& s, const char* t) { return s.stop_type[0] == t[0] && s.stop_type[1] == t[1]; }

// Clamps a damaged count, so loops over positions stay within the sequence: -1 counts as 0,
// anything above kRouteStops as kRouteStops.
int stop_count(const RouteRecord& r) {
  return r.stop_count < 0 ? 0 : r.stop_count > kRouteStops ? kRouteStops : r.stop_count;
}

// The slot at a position when it is a valid slot number.
const StopSlot* slot_at(const RouteRecord& r, int p) {
  const std::uint8_t s = rte_slot_at(r, p);
  return s < kRouteStops ? &r.stops[s] : nullptr;
}

// Inserts entry i into the list starting at `head`, chained through `next`, keyed on `key`
// (the position of the entry's other end); `key_of` gives the key of an entry already listed.
template <class KeyOf>
void insert_sorted(std::uint8_t& head, std::uint8_t* next, std::uint8_t i, std::uint8_t key,
                   const RouteRecord& r, KeyOf key_of) {
  // `link` addresses the byte to be changed, the head or some entry's `next`, so inserting at the
  // front needs no case of its own.
  std::uint8_t* link = &head;
  // A list can hold at most kRouteOrders entries, so the guard ends the walk even on a looped
  // chain.
  int guard = 0;
  while (*link != kRteFree && *link < kRouteOrders && guard++ < kRouteOrders) {
    const std::uint8_t e = *link;
    const std::uint8_t k = key_of(e);
    // Larger keys stay in front. With keys 3, 2, 1 listed, a new key 2 passes the 3, passes the 2
    // if that order's ID is not greater, and stops before the 1.
    const bool pass = k > key || (k == key && std::memcmp(r.orders[e].order_id, r.orders[i].order_id, 10) <= 0);
    if (!pass) break;
    link = &next[e];
  }
  // The new entry must take over the rest of the list before the link is redirected, or it would
  // point at itself.
  next[i] = *link;
  *link = i;
}

}  // namespace

void sch_blank_route(RouteRecord& r) {
  char id[6];
  std::memcpy(id, r.id, 6);
  // The fill marks all stop slots and order entries free at once; the fields below are those whose
  // empty value is not 0xFF or must be explicit.
  std::memset(&r, 0xFF, sizeof r);
  std::memcpy(r.id, id, 6);
  r.dispatch_time = -1;
  r.dispatch_date = INT16_MIN;
  r.stop_count = 0;
  std::memset(r.comment, ' ', sizeof r.comment);
  std::memset(r.driver1, ' ', sizeof r.driver1);
  std::memset(r.driver2, ' ', sizeof r.driver2);
  std::memset(r.tractor, ' ', sizeof r.tractor);
  r.route_type = 'L';
  r.route_class = '1';
  r.pay_type = ' ';
  r.reserved158 = 0;
}

int rte_entry_in_use(std::uint8_t b) { return b != kRteFree && b != kBlank ? 1 : 0; }
int rte_slot_in_use(std::uint8_t b) { return b != kRteFree ? 1 : 0; }

std::uint8_t rte_slot_at(const RouteRecord& r, int p) {
  // Bytes behind the stop count may still hold old slot numbers, so they are reported as free.
  if (p < 0 || p >= stop_count(r)) return kRteFree;
  const std::uint8_t s = r.sequence[p];
  return s < kRouteStops ? s : kRteFree;
}

bool rte_stop_is(const StopSlot& s, const char* t) { return is_type(s, t); }
bool rte_regular_stop(const StopSlot& s) { return is_type(s, "S ") || is_type(s, "LU"); }

int rte_find_order_entry(const char* id, const RouteRecord& r) {
  for (int i = 0; i < kRouteOrders; ++i)
    if (rte_entry_in_use(r.orders[i].pickup_slot) && std::memcmp(r.orders[i].order_id, id, 10) == 0) return i;
  return -1;
}

// Returns a position, not a slot number; for a location visited twice it is the earlier visit.
int rte_find_stop_location(const char* id, const RouteRecord& r) {
  for (int p = 0; p < stop_count(r); ++p) {
    const StopSlot* s = slot_at(r, p);
    if (s != nullptr && rte_slot_in_use(std::uint8_t(s->location[0])) && std::memcmp(s->location, id, 8) == 0)
      return p;
  }
  return -1;
}

void rte_build_stop_order_index(const RouteRecord& r, StopOrderIndex& x) {
  std::memset(&x, kRteFree, sizeof x);
  // Positions are collected before any entry is listed, because they are the sort keys. A slot
  // that is not an "S " stop keeps 0xFF and so sorts ahead of real positions.
  for (int p = 0; p < stop_count(r); ++p) {
    const std::uint8_t s = rte_slot_at(r, p);
    if (s != kRteFree && is_type(r.stops[s], "S ")) x.position[s] = std::uint8_t(p);
  }
  auto pos = [&](std::uint8_t slot) { return slot < kRouteStops ? x.position[slot] : kRteFree; };
  for (int i = 0; i < kRouteOrders; ++i) {
    const RouteOrderEntry& e = r.orders[i];
    // Both slots index the head arrays below, so an entry with either one out of range is left out
    // of both lists.
    if (!rte_entry_in_use(e.pickup_slot) || e.pickup_slot >= kRouteStops || e.delivery_slot >= kRouteStops)
      continue;
    const auto self = std::uint8_t(i);
    insert_sorted(x.pickup_head[e.pickup_slot], x.pickup_next, self, pos(e.delivery_slot), r,
                  [&](std::uint8_t o) { return pos(r.orders[o].delivery_slot); });
    insert_sorted(x.delivery_head[e.delivery_slot], x.delivery_next, self, pos(e.pickup_slot), r,
                  [&](std::uint8_t o) { return pos(r.orders[o].pickup_slot); });
  }
}

void stp_split_trailing_pseudo_minutes(std::int32_t& layover, int position, const RouteRecord& r,
                                       std::int32_t& other) {
  layover = other = 0;
  // Walks backwards from the stop before `position`. A position past the end is cut to the stop
  // count, which sums the pseudo-stops that close the route.
  for (int p = (position < stop_count(r) ? position : stop_count(r)) - 1; p >= 0; --p) {
    const StopSlot* s = slot_at(r, p);
    if (s == nullptr) break;
    if (rte_regular_stop(*s)) break;
    (is_type(*s, "LO") ? layover : other) += s->stop_minutes;
  }
}

void stp_trailing_pseudo_minutes(std::int32_t& sum, int position, const RouteRecord& r) {
  std::int32_t layover = 0, other = 0;
  stp_split_trailing_pseudo_minutes(layover, position, r, other);
  sum = layover + other;
}

void rte_stop_arrival_departure(const RouteRecord& r, int p, std::int16_t extra, std::int16_t& ad,
                                std::int16_t& am, std::int16_t& dd, std::int16_t& dm) {
  if (r.dispatch_date == INT16_MIN || r.dispatch_time < 0) return;
  const StopSlot* s = slot_at(r, p);
  if (s == nullptr) return;
  std::int32_t trailing = 0;
  stp_trailing_pseudo_minutes(trailing, p, r);
  // The first stop arrives at the dispatch itself, and its own drive, wait and stop minutes all go
  // into its departure. The departure passed in is ignored.
  if (p == 0) {
    ad = dd = r.dispatch_date;
    am = dm = r.dispatch_time;
    sch_normalise_day_minute(dd, dm, std::int32_t{s->drive_minutes} + s->wait_minutes + s->stop_minutes + trailing,
                             dd, dm);
    return;
  }
  // The departure arguments still hold the previous stop's departure here, so the arrival must be
  // worked out before they are overwritten. Departure at 1410 plus 45 drive and 10 wait is 1465,
  // minute 25 of the next day.
  sch_normalise_day_minute(dd, dm, std::int32_t{s->drive_minutes} + s->wait_minutes + trailing + extra, ad, am);
  sch_normalise_day_minute(ad, am, s->stop_minutes, dd, dm);
}

void rte_split_stop_time(const StopSlot& slot, std::int32_t& minutes, std::int32_t& fixed,
                         std::int32_t& excess, int class_index) {
  // These values stand for the early returns: without a class or a location all minutes are
  // excess.
  fixed = 0;
  excess = minutes;
  if (class_index < 0 || class_index > 8) return;
  LocationRecord loc;
  char id[8];
  std::memcpy(id, slot.location, 8);
  if (loc_find(id, loc) != 0) return;
  fixed = loc.route_class[class_index].base_time;
  // With 30 fixed minutes, a stop of 20 is raised to 30 with no excess, and a stop of 50 keeps its
  // 50 with 20 excess.
  if (minutes < fixed) {
    minutes = fixed;
    excess = 0;
  } else {
    excess = minutes - fixed;
  }
}

void rte_time_totals(const RouteRecord& r, std::int32_t& time_total, std::int32_t& distance_total) {
  const EnvHeader& h = env_state().header;
  const int class_index = loc_route_class_index(r.route_class);
  std::int32_t layover = 0, breaks = 0, wait = 0, drive = 0, stop = 0, distance = 0;
  for (int p = 0; p < stop_count(r); ++p) {
    const StopSlot* s = slot_at(r, p);
    if (s == nullptr) continue;
    // Works on a copy, so raising an "LU" stop to its fixed minutes changes the totals but not the
    // record.
    std::int32_t m = s->stop_minutes;
    if (is_type(*s, "LU")) {
      std::int32_t fixed = 0, excess = 0;
      rte_split_stop_time(*s, m, fixed, excess, class_index);
      layover += excess;
    } else if (is_type(*s, "LO")) {
      layover += m;
    } else if (is_type(*s, "BR")) {
      breaks += m;
    }
    if (h.include_wait == 'Y') wait += s->wait_minutes;
    drive += s->drive_minutes;
    stop += m;
    distance += s->distance;
  }
  time_total = drive + wait + stop;
  // Breaks and layovers are already inside `stop`, so they are taken off again, while waits were
  // left out while summing. The drive minutes to such stops still count.
  if (h.include_breaks == 'N') time_total -= breaks;
  if (h.include_layovers == 'N') time_total -= layover;
  distance_total = distance;
}

void stp_index_in_sequence(const RouteRecord& r, std::int16_t& k) {
  if (k <= 0) return;
  int regular = 0, others = 0;
  // Runs until k + 1 regular stops have been passed, counting the pseudo-stops met on the way. For
  // BR, A, BR, B and k = 1 it meets two, giving position 3.
  for (int p = 0; p < stop_count(r) && regular <= k; ++p) {
    const StopSlot* s = slot_at(r, p);
    if (s != nullptr && rte_regular_stop(*s)) ++regular;
    else ++others;
  }
  k = std::int16_t(k + others);
}

// Fills a slot but leaves the sequence alone; the caller has to place the returned number.
int rte_new_stop_slot(RouteRecord& r, const char* location_id, const char* type2) {
  int free_slot = -1;
  for (int s = 0; s < kRouteStops && free_slot < 0; ++s)
    if (!rte_slot_in_use(std::uint8_t(r.stops[s].location[0]))) free_slot = s;
  if (free_slot < 0) return kRouteStops;
  StopSlot& s = r.stops[free_slot];
  std::memset(&s, 0xFF, sizeof s);
  std::memcpy(s.location, location_id, 8);
  std::memcpy(s.stop_type, type2, 2);
  s.drive_minutes = s.wait_minutes = s.stop_minutes = 0;
  s.distance = 0;
  s.actual_date = INT16_MIN;
  s.actual_arrival = s.actual_departure = -1;
  s.actual_delivered = s.actual_picked_up = s.actual_odometer = 0;
  s.reserved38 = 0;
  std::memset(s.reserved40, ' ', sizeof s.reserved40);
  return free_slot;
}

std::int16_t rte_insert_stop(RouteRecord& r, int position, const char* location_id, const char* type2,
                             std::uint8_t& slot) {
  const int n = stop_count(r);
  if (n >= kRouteStops) return app_status() = kRteStopsFull;
  // The slot is obtained before the sequence is touched, so a refusal leaves the route as it was.
  const int free_slot = rte_new_stop_slot(r, location_id, type2);
  if (free_slot == kRouteStops) return app_status() = kRteStopsFull;
  if (position < 0) position = 0;
  if (position > n) position = n;
  std::memmove(r.sequence + position + 1, r.sequence + position, std::size_t(n - position));
  r.sequence[position] = std::uint8_t(free_slot);
  r.stop_count = std::int16_t(n + 1);
  slot = std::uint8_t(free_slot);
  return 0;
}

bool rte_remove_stop(RouteRecord& r, int position) {
  const int n = stop_count(r);
  if (position < 0 || position >= n) return false;
  const std::uint8_t s = r.sequence[position];
  // Order entries and trailers that name this slot are not changed here; the caller has to deal
  // with them.
  if (s < kRouteStops) std::memset(&r.stops[s], 0xFF, sizeof r.stops[s]);
  std::memmove(r.sequence + position, r.sequence + position + 1, std::size_t(n - position - 1));
  r.stop_count = std::int16_t(n - 1);
  return true;
}

std::int16_t rte_add_order_entry(RouteRecord& r, int& index) {
  for (int i = 0; i < kRouteOrders; ++i) {
    // Stricter than rte_entry_in_use: a blank byte does not count as free here. Nothing is
    // reserved either, so a second call returns the same index until the caller sets the pick-up
    // slot.
    if (r.orders[i].pickup_slot == kRteFree) {
      index = i;
      return 0;
    }
  }
  return app_status() = kRteOrdersFull;
}

int rte_find_order_in_routes(OrderRecord& order, const RoutedOrderView& map, KeyedFile* route_file) {
  if (map.order_ids == nullptr || map.route_ids == nullptr || route_file == nullptr) return 0;
  int plotted = -1;
  for (int i = 0; i < map.order_count && plotted < 0; ++i)
    if (std::memcmp(map.order_ids + 10 * std::size_t(i), order.id, 10) == 0) plotted = i;
  if (plotted < 0) return 0;
  const char* route_id = map.route_ids + 6 * std::size_t(plotted);
  bool drawn = false;
  for (int i = 0; i < map.route_count && !drawn && map.routes != nullptr; ++i)
    drawn = std::memcmp(map.routes + 6 * std::size_t(i), route_id, 6) == 0;
  if (!drawn) return 0;
  RouteRecord route;
  std::memset(&route, ' ', sizeof route);
  std::memcpy(route.id, route_id, 6);
  // A missing route and one refused by the check both end here as 0. The order is written only
  // after its entry is found, so a result of 0 leaves it untouched.
  if (rte_read_route(route_file, route, 6) <= 0) return 0;
  const int e = rte_find_order_entry(order.id, route);
  if (e < 0) return 0;
  fil_order_from_route_entry(route, route.orders[e], order);
  return 1;
}
