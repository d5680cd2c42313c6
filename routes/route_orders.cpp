/*
 * Deletes flagged order entries from a route and then removes the stops that only those orders
 * needed. Deleting marks the slots each order used, and the marks limit the clean-up, so a stop
 * that was already without orders stays. The caller's delivery and pick-up counts are lowered
 * along the way.
 */
#include "routes/route_orders.h"

#include <algorithm>
#include <cstring>

#include "records/rec_shared.h"
#include "routes/route_services.h"

namespace {

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

bool used_by_orders(const RouteRecord& r, std::uint8_t slot) {
  for (const RouteOrderEntry& e : r.orders)
    if (rte_entry_in_use(e.pickup_slot) && (e.pickup_slot == slot || e.delivery_slot == slot)) return true;
  return false;
}

bool trailer_stop(const RouteRecord& r, std::uint8_t slot) {
  for (const RouteTrailerSlot& t : r.trailers) {
    if (static_cast<std::uint8_t>(t.trailer_id[0]) == kRteFree) continue;
    if (t.hook_slot == slot || t.drop_slot == slot) return true;
  }
  return false;
}

}  // namespace

char rte_order_kind(const RouteRecord& r, const RouteOrderEntry& e) {
  const int n = stops_of(r);
  // The first stop is tested first, so an order from the first stop to the last is 'D', not 'B'.
  if (n > 0 && e.pickup_slot == rte_slot_at(r, 0)) return 'D';
  if (n > 0 && e.delivery_slot == rte_slot_at(r, n - 1)) return 'B';
  return 'P';
}

int rte_remove_freed_stops(RouteRecord& r, const std::uint8_t touched[kRouteStops]) {
  int removed = 0;
  // After a removal p stays put, because the next stop has moved into that position; the count is
  // read again for the same reason.
  for (int p = 0; p < stops_of(r);) {
    const std::uint8_t slot = r.sequence[p];
    const int n = stops_of(r);
    const bool keep = slot >= kRouteStops || touched[slot] == 0 || p == 0 || trailer_stop(r, slot) ||
                      ((p == n - 1) && sch_first_last_stop_same(r, p) != 0) || used_by_orders(r, slot);
    if (keep) {
      ++p;
      continue;
    }
    std::memset(&r.stops[slot], 0xFF, sizeof r.stops[slot]);
    rte_remove_stop(r, p);
    // The place the sequence gave up holds no slot any more.
    r.sequence[stops_of(r)] = kRteFree;
    ++removed;
  }
  return removed;
}

int rte_delete_order_entries(RouteRecord& r, const std::uint8_t flags[kRouteOrders], std::int16_t& deliveries,
                             std::int16_t& pickups, bool& stops_changed) {
  std::uint8_t touched[kRouteStops] = {};
  int deleted = 0;
  for (int i = 0; i < kRouteOrders; ++i) {
    RouteOrderEntry& e = r.orders[i];
    if (flags[i] == 0 || !rte_entry_in_use(e.pickup_slot)) continue;
    // The kind and slots must be read before the entry is wiped.
    const char kind = rte_order_kind(r, e);
    const std::uint8_t pickup = e.pickup_slot, delivery = e.delivery_slot;
    std::memset(&e, 0xFF, sizeof e);
    ++deleted;
    // A 'P' order lowers both counts, and neither goes below 0.
    if (kind != 'B') deliveries = std::int16_t(std::max(0, deliveries - 1));
    if (kind != 'D') pickups = std::int16_t(std::max(0, pickups - 1));
    if (kind != 'D' && pickup < kRouteStops) touched[pickup] = 1;
    if (kind != 'B' && delivery < kRouteStops) touched[delivery] = 1;
  }
  // Runs after all deletions, so a stop shared by two deleted orders is freed too. The flag is
  // only ever set here, never cleared.
  if (rte_remove_freed_stops(r, touched) > 0) stops_changed = true;
  return deleted;
}
