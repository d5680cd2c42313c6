/*
 * Adds one order to a copy of the route and writes the copy back only when it still passes
 * rte_check_route. The order's locations are first looked up among the present stops, which
 * settles how many stops are new and whether the pick-up can stand before the delivery. New stops
 * then go in ahead of the stop that the summary row maps to, and the order entry is filled with
 * the resulting slots. Entries hold stop slots, while searching and inserting work on sequence
 * positions, so a position found before an insertion may be out of date after it.
 */
#include "routes/route_add_order.h"

#include <algorithm>
#include <cstring>

#include "routes/route_check.h"
#include "routes/route_services.h"

namespace {

constexpr std::int16_t kMsgEntriesFull = 306;

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

int orders_at(const RouteRecord& r, std::uint8_t slot) {
  int n = 0;
  for (const RouteOrderEntry& e : r.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    n += (e.pickup_slot == slot) + (e.delivery_slot == slot);
  }
  return n;
}

// The first match counts, so on a route that ends where it starts the shared location gives
// position 0.
int position_of_location(const RouteRecord& r, const char* location8) {
  const int n = stops_of(r);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t s = rte_slot_at(r, p);
    if (s != kRteFree && std::memcmp(r.stops[s].location, location8, 8) == 0) return p;
  }
  return -1;
}

}  // namespace

int rte_find_or_insert_stop(bool& stops_changed, RouteRecord& work, int& insert_at, int known, const char* location8) {
  if (known >= 0) return rte_slot_at(work, known);
  std::uint8_t slot = kRteFree;
  if (rte_insert_stop(work, insert_at, location8, "S ", slot) != 0) return -1;
  // A second new stop goes right after this one, so the pick-up comes first.
  ++insert_at;
  stops_changed = true;
  return slot;
}

int rte_position_of_summary_row(const RouteRecord& r, int row) {
  const int n = stops_of(r);
  if (n <= 1) return n == 0 ? 0 : 0;
  int first_row = 1;  // row 0 is the first stop
  for (int p = 1; p < n - 1; ++p) {
    const std::uint8_t s = rte_slot_at(r, p);
    const bool regular = s != kRteFree && rte_stop_is(r.stops[s], "S ");
    // With stops D, A, B, D, one order at A and two at B, row 3 fails 3 < 1 + 1 at A, first_row
    // becomes 2, and 3 < 2 + 2 gives position 2, which is B.
    const int rows = regular ? std::max(1, orders_at(r, s)) : 1;
    if (row < first_row + rows) return p;
    first_row += rows;
  }
  return n - 1;
}

std::int16_t rte_add_order_to_route(RouteRecord& route, const char* id, char kind, const char* location,
                                    const char* pickup_location, int row, RteAddedOrder& added) {
  added = RteAddedOrder{};
  const int n = stops_of(route);
  if (n < 1 || rte_check_route(route) != 0) return kRteDamaged;
  if (rte_find_order_entry(id, route) >= 0) return kRteOrderIdUsed;
  int entry = -1;
  for (int i = 0; i < kRouteOrders && entry < 0; ++i)
    if (route.orders[i].pickup_slot == kRteFree) entry = i;
  if (entry < 0) return kMsgEntriesFull;
  const bool pick_drop = kind == kRtePickDrop;
  if (pick_drop && std::memcmp(location, pickup_location, 8) == 0) return kRteSamePlaces;

  // Where each of the order's locations stands now, and how many stops are new.
  const int at_delivery = position_of_location(route, location);
  const int at_pickup = pick_drop ? position_of_location(route, pickup_location) : -1;
  const int new_stops = (at_delivery < 0) + (pick_drop && at_pickup < 0);
  if (n + new_stops > kRouteStops) return kRteNoStopFits;
  if (pick_drop && at_pickup >= 0 && at_delivery >= 0 && at_pickup > at_delivery) return kRtePickupAfterDelivery;

  RouteRecord work = route;
  // New stops stay between the first and the last stop; on a route of one stop the position is 1,
  // behind it.
  int insert_at = std::clamp(rte_position_of_summary_row(work, row), 1, std::max(1, n - 1));
  // A pick-up stop that exists already after the place a new delivery stop would take cannot
  // come before it.
  if (pick_drop && at_pickup >= 0 && at_delivery < 0 && at_pickup >= insert_at) return kRtePickupAfterDelivery;
  // Equality is allowed: with the delivery at 2 and the insertion at 2, the new pick-up takes 2
  // and pushes the delivery to 3.
  if (pick_drop && at_pickup < 0 && at_delivery >= 0 && insert_at > at_delivery) return kRtePickupAfterDelivery;
  auto stop_for = [&](const char* loc, int known) {
    return rte_find_or_insert_stop(added.stops_changed, work, insert_at, known, loc);
  };
  int pickup = -1, delivery = -1;
  if (pick_drop) {
    pickup = stop_for(pickup_location, at_pickup);
    // Inserting the pick-up may have moved an existing delivery stop on by one, so at_delivery
    // cannot be used here.
    delivery = stop_for(location, position_of_location(work, location));
  } else if (kind == kRteBackhaul) {
    pickup = stop_for(location, at_delivery);
    // Read after the insertion, which moves the last stop to a higher position.
    delivery = rte_slot_at(work, stops_of(work) - 1);
  } else {
    pickup = rte_slot_at(work, 0);
    delivery = stop_for(location, at_delivery);
  }
  if (pickup < 0 || delivery < 0 || pickup == kRteFree || delivery == kRteFree || pickup == delivery) {
    added.stops_changed = false;
    return kRteDamaged;
  }
  RouteOrderEntry& e = work.orders[entry];
  // Fields not set below keep the 0xFF fill.
  std::memset(&e, 0xFF, sizeof e);
  e.pickup_slot = std::uint8_t(pickup);
  e.delivery_slot = std::uint8_t(delivery);
  std::memcpy(e.order_id, id, 10);
  std::memset(e.order_class, ' ', 3);
  e.weight = 0, e.volume = 0, e.pieces = 0, e.pallets = 0;
  e.pickup_start_date = e.delivery_start_date = e.pickup_end_date = e.delivery_end_date = INT16_MIN;
  e.pickup_start_time = e.delivery_start_time = e.pickup_end_time = e.delivery_end_time = -1;
  // Every operation leaves pick-ups before their deliveries.
  if (rte_check_route(work) != 0) {
    added.stops_changed = false;
    return kRteDamaged;
  }
  route = work;
  added.entry = entry;
  return 0;
}
