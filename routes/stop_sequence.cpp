/*
 * Edits the order of a route's stops by rearranging the slot numbers in the sequence, while the
 * stop records stay in their slots. Moving and flipping change the sequence first, then test the
 * pick-up rule and copy the saved sequence back if it fails. Deleting makes its refusals before
 * its first write, so it needs no saved copy.
 */
#include "routes/stop_sequence.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "locations/ctb_table.h"
#include "records/rec_shared.h"
#include "routes/route_services.h"

namespace {

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// Looks only at the counted part of the sequence, so a slot left over beyond the stop count gives
// -1.
int position_of(const RouteRecord& r, std::uint8_t slot) {
  for (int p = 0; p < stops_of(r); ++p)
    if (r.sequence[p] == slot) return p;
  return -1;
}

}  // namespace

bool rte_pickups_before_deliveries(const RouteRecord& r) {
  for (const RouteOrderEntry& e : r.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    const int p = position_of(r, e.pickup_slot), d = position_of(r, e.delivery_slot);
    // An entry whose slot is missing from the sequence breaks the rule, and so does one picked up
    // and delivered at the same position.
    if (p < 0 || d < 0 || p >= d) return false;
  }
  return true;
}

std::int16_t stp_move_stop_in_sequence(RouteRecord& r, int a, int b) {
  const int n = stops_of(r);
  // Putting a stop in front of itself or in front of its present follower leaves the order as it
  // is, hence b == a and b == a + 1.
  if (a < 0 || a >= n || b < 0 || b > n || b == a || b == a + 1) return -1;
  const bool ordered = rte_pickups_before_deliveries(r);
  std::uint8_t seq[kRouteStops];
  std::memcpy(seq, r.sequence, sizeof seq);
  const std::uint8_t s = r.sequence[a];
  if (b < a) {
    std::memmove(r.sequence + b + 1, r.sequence + b, std::size_t(a - b));
    r.sequence[b] = s;
  } else {
    std::memmove(r.sequence + a, r.sequence + a + 1, std::size_t(b - 1 - a));
    // Taking the stop out shifts the later ones down by one: moving position 1 in front of
    // position 4 lands it at 3.
    r.sequence[b - 1] = s;
  }
  // A route that kept the rule keeps it; one read damaged is not made to refuse every move.
  if (ordered && !rte_pickups_before_deliveries(r)) {
    std::memcpy(r.sequence, seq, sizeof seq);
    return kStpPickupAfterDelivery;
  }
  return 0;
}

std::int16_t stp_flip_sequence(RouteRecord& r) {
  const int n = stops_of(r);
  if (n <= 0) return 0;
  std::uint8_t seq[kRouteStops];
  std::memcpy(seq, r.sequence, sizeof seq);
  const std::uint8_t first = r.sequence[0], last = r.sequence[n - 1];
  const bool loop = first < kRouteStops && last < kRouteStops &&
                    std::memcmp(r.stops[first].location, r.stops[last].location, 8) == 0;
  // The ends are compared by location, since a return to the start occupies a slot of its own.
  if (loop) {
    for (int i = 1; i <= (n - 2) / 2; ++i) std::swap(r.sequence[i], r.sequence[n - 1 - i]);
  } else {
    // Here the last stop takes part: with four stops only positions 1 and 3 swap, and position 2
    // is the middle.
    for (int i = 1; i <= (n - 1) / 2; ++i) std::swap(r.sequence[i], r.sequence[n - i]);
  }
  if (!rte_pickups_before_deliveries(r)) {
    std::memcpy(r.sequence, seq, sizeof seq);
    return kStpPickupAfterDelivery;
  }
  return 0;
}

std::int16_t stp_delete_stop(RouteRecord& r, int position) {
  const int n = stops_of(r);
  if (position < 0 || position >= n) return -1;
  const std::uint8_t slot = r.sequence[position];
  if (position == 0 || (position == n - 1 && sch_first_last_stop_same(r, position) != 0)) return kStpStopKept;
  for (const RouteTrailerSlot& t : r.trailers) {
    if (static_cast<std::uint8_t>(t.trailer_id[0]) == kRteFree) continue;
    if (t.hook_slot == slot || t.drop_slot == slot) return kStpStopKept;
  }
  // Entries are cleared while the slot still belongs to this stop; left in place, they would refer
  // to a stop no longer in the sequence.
  for (RouteOrderEntry& e : r.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    if (e.pickup_slot == slot || e.delivery_slot == slot) std::memset(&e, 0xFF, sizeof e);
  }
  rte_remove_stop(r, position);
  r.sequence[stops_of(r)] = kRteFree;
  return 0;
}

void stp_stop_delivered_quantities(const RouteRecord& r, int slot, std::int32_t& volume, std::int32_t& weight,
                                   std::int32_t& pieces, std::int32_t& pallets) {
  // Cleared before adding, so a slot without deliveries reports zeros.
  volume = weight = pieces = pallets = 0;
  for (const RouteOrderEntry& e : r.orders) {
    if (!rte_entry_in_use(e.pickup_slot) || e.delivery_slot != slot) continue;
    ctb_add_order_quantities(e, &weight, &volume, &pieces, &pallets);
  }
}
