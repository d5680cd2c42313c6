/*
 * Copies flagged order entries from one route into another, one order at a time. Each order is
 * first compared with the target's entries and, on a match, only adds its quantities there;
 * otherwise it takes a free entry and place() finds or inserts its two stops, asking the chooser
 * where the route leaves the answer open. A snapshot taken before each order undoes a placement
 * that was cancelled or failed. A nonzero run.status stops the loop, while a cancelled order only
 * makes the final result 0.
 */
#include "routes/route_copy_orders.h"

#include <algorithm>
#include <cstring>

#include "process/app_process.h"
#include "routes/route_services.h"

namespace {

constexpr std::int16_t kMsgBreak = 900, kMsgPickupAfterDelivery = 645;
constexpr std::int64_t kMaxWeight = 999999, kMaxVolume = 65535, kMaxPieces = 65535, kMaxPallets = 9999;

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// A slot out of range gives a filler of 0xFF bytes, so callers can compare eight bytes without
// testing the slot first. The filler is static because its address is returned.
const char* location_of(const RouteRecord& r, std::uint8_t slot) {
  static const char kNone[8] = {char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                                char(0xFF), char(0xFF), char(0xFF), char(0xFF)};
  return slot < kRouteStops ? r.stops[slot].location : kNone;
}
bool at(const RouteRecord& r, int position, const char* loc8) {
  const std::uint8_t s = rte_slot_at(r, position);
  return s != kRteFree && std::memcmp(r.stops[s].location, loc8, 8) == 0;
}

// Adds the source's quantities to the merged entry: false when one would pass its maximum.
bool merge_quantities(RouteOrderEntry& into, const RouteOrderEntry& from) {
  // Summed in 64 bits so that the limits are tested on the true totals: volumes 65000 and 1000
  // give 66000, which is refused, where 16 bits would wrap to 464.
  const std::int64_t w = std::int64_t{into.weight} + from.weight, v = std::int64_t{into.volume} + from.volume;
  const std::int64_t p = std::int64_t{into.pieces} + from.pieces, pl = std::int64_t{into.pallets} + from.pallets;
  // All four totals are tested before the first is stored, so a refused merge leaves the entry
  // untouched.
  if (w > kMaxWeight || v > kMaxVolume || p > kMaxPieces || pl > kMaxPallets) return false;
  into.weight = std::int32_t(w);
  into.volume = std::uint16_t(v);
  into.pieces = std::uint16_t(p);
  into.pallets = std::int16_t(pl);
  if (from.split_mark == 'P') into.split_mark = 'P';
  return true;
}

// One order's stops in the target: 1 placed, 0 cancelled, -1 with run.status set.
int place(RouteRecord& t, RouteOrderEntry& e, const char* P, const char* D, const RteStopChooser& choose,
          RteCopyRun& run) {
  auto insert = [&](int position, const char* loc, std::uint8_t& end) {
    std::uint8_t slot = kRteFree;
    if (rte_insert_stop(t, position, loc, "S ", slot) != 0) {
      run.status = kRteStopsFull;
      return false;
    }
    end = slot;
    return true;
  };
  const int n = stops_of(t);
  if (n == 0) {
    // An empty target becomes the order's round trip: P, D and back to P.
    std::uint8_t back = kRteFree;
    if (!insert(0, P, e.pickup_slot) || !insert(1, D, e.delivery_slot) || !insert(2, P, back)) return -1;
    return 1;
  }
  // A route that returns to its start counts that location once.
  const bool round = at(t, n - 1, location_of(t, rte_slot_at(t, 0)));
  // For D, Q, X, D the pick-up search covers positions 0 to 2, so D is found once and nothing is
  // asked.
  const int m = round ? n - 1 : n;
  int found = 0, last = -1;
  for (int p = 0; p < m; ++p)
    if (at(t, p, P)) ++found, last = p;
  int pickup_position = -1;
  // Only a single match is taken without asking; none or several go to the chooser, and without a
  // chooser the order counts as cancelled.
  if (found == 1) {
    e.pickup_slot = rte_slot_at(t, last);
    pickup_position = last;
  } else {
    const int chosen = choose ? choose(t, e, P, D, false, -1) : -1;
    if (chosen < 0 || chosen > n) return 0;
    if (chosen < n && at(t, chosen, P)) {
      e.pickup_slot = rte_slot_at(t, chosen);
      pickup_position = chosen;
    } else {
      if (!insert(chosen, P, e.pickup_slot)) return -1;
      pickup_position = chosen;
    }
  }
  // Counted again, since a new pick-up stop makes the route one longer.
  const int now = stops_of(t);
  if (pickup_position == now - 1) {
    std::uint8_t slot = kRteFree;
    if (!insert(now, D, slot)) return -1;
    e.delivery_slot = slot;
    return 1;
  }
  // The delivery is looked for only behind this order's own pick-up.
  found = 0, last = -1;
  // Unlike the pick-up search, this one includes the last stop, so an order that ends at the start
  // of a round trip can be delivered there.
  for (int p = pickup_position + 1; p < now; ++p)
    if (at(t, p, D)) ++found, last = p;
  if (found == 1) {
    e.delivery_slot = rte_slot_at(t, last);
    return 1;
  }
  for (;;) {
    const int chosen = choose ? choose(t, e, P, D, true, pickup_position) : -1;
    // A choice equal to the stop count is valid and appends the stop at the end.
    if (chosen < 0 || chosen > now) return 0;
    if (chosen <= pickup_position) {
      run.status = 0;
      if (choose) {
        // Asked again; the chooser shows the message with the next question.
        app_status() = kMsgPickupAfterDelivery;
        continue;
      }
      return 0;
    }
    if (chosen < now && at(t, chosen, D)) {
      e.delivery_slot = rte_slot_at(t, chosen);
      return 1;
    }
    std::uint8_t slot = kRteFree;
    if (!insert(chosen, D, slot)) return -1;
    e.delivery_slot = slot;
    return 1;
  }
}

}  // namespace

int rte_copy_marked_orders(const RouteRecord& source, RouteRecord& target, const std::uint8_t flags[kRouteOrders],
                           const RteStopChooser& choose, RteCopyRun& run) {
  run = RteCopyRun{};
  bool all_placed = true;
  for (int i = 0; i < kRouteOrders && run.status == 0; ++i) {
    if (flags[i] == 0 || !rte_entry_in_use(source.orders[i].pickup_slot)) continue;
    // Breaks are polled between orders, so one that is seen here never leaves an order half
    // placed.
    app_poll_break();
    if (app_status() == kMsgBreak) {
      run.status = kMsgBreak;
      break;
    }
    const RouteOrderEntry& s = source.orders[i];
    const char* P = location_of(source, s.pickup_slot);
    const char* D = location_of(source, s.delivery_slot);
    // The whole record is kept because place() may already have inserted the pick-up stop when the
    // delivery is cancelled.
    const RouteRecord before = target;
    // The same order between the same places and of the same class takes the quantities.
    int merged = -1;
    for (int k = 0; k < kRouteOrders && merged < 0; ++k) {
      const RouteOrderEntry& e = target.orders[k];
      if (!rte_entry_in_use(e.pickup_slot)) continue;
      if (std::memcmp(e.order_id, s.order_id, 10) == 0 && std::memcmp(location_of(target, e.pickup_slot), P, 8) == 0 &&
          std::memcmp(location_of(target, e.delivery_slot), D, 8) == 0 &&
          std::memcmp(e.order_class, s.order_class, 3) == 0)
        merged = k;
    }
    if (merged >= 0) {
      if (!merge_quantities(target.orders[merged], s)) {
        run.status = kRteOrderOverMaximum;
        break;
      }
      run.merged = true;
      run.placed[i] = true;
      continue;
    }
    run.merged = false;
    int k = -1;
    for (int j = 0; j < kRouteOrders && k < 0; ++j)
      if (!rte_entry_in_use(target.orders[j].pickup_slot)) k = j;
    if (k < 0) {
      run.status = kRteOrdersFull;
      break;
    }
    // The copied entry still holds the source's slot numbers, which mean nothing in the target
    // until place() overwrites both.
    target.orders[k] = s;
    const int r = place(target, target.orders[k], P, D, choose, run);
    if (r == 1) {
      run.placed[i] = true;
      continue;
    }
    // Cancelled or failed: the target goes back to what it was before this order.
    target = before;
    all_placed = false;
  }
  return run.status == 0 && all_placed ? 1 : 0;
}
