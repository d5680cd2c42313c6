/*
 * Tests a route record against the rules that let other code use its stop slots as array indexes,
 * and reads routes through that test. The stop count and sequence are tested first, building a map
 * from slot to sequence position that the order tests then rely on.
 */
#include "routes/route_check.h"

#include "process/app_process.h"
#include "records/rec_access.h"
#include "routes/route_services.h"

const char* rte_route_fault(const RouteRecord& r) {
  if (r.stop_count < 0 || r.stop_count > kRouteStops) return "stop count outside 0..72";
  // The class picks the section of every location's windows and rates; there are nine.
  if (r.route_class < '1' || r.route_class > '9') return "route class outside 1..9";
  const int n = r.stop_count;
  int position[kRouteStops];
  for (int& p : position) p = -1;
  for (int p = 0; p < n; ++p) {
    const std::uint8_t s = r.sequence[p];
    // The range test must come before the byte is used as an index into position.
    if (s >= kRouteStops) return "a stop sequence byte is 72 or more";
    if (position[s] >= 0) return "a stop slot stands twice in the sequence";
    position[s] = p;
  }
  auto placed = [&](std::uint8_t s) {
    return s < kRouteStops && rte_slot_in_use(std::uint8_t(r.stops[s].location[0]));
  };
  for (const RouteOrderEntry& e : r.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    if (!placed(e.pickup_slot) || !placed(e.delivery_slot)) return "an order names a stop slot not in use";
    if (position[e.pickup_slot] < 0 || position[e.delivery_slot] < 0)
      return "an order names a stop slot not in the sequence";
    // Sequence positions are compared, not slot numbers: with the sequence 0, 2, 1 an order from
    // slot 2 to slot 1 passes, as 1 < 2.
    if (position[e.pickup_slot] >= position[e.delivery_slot]) return "an order is not picked up before its delivery";
    // Breaks and layovers are taken out and placed anew by every recalculation; an order tied to
    // one would be left naming a slot that no longer holds it.
    for (std::uint8_t s : {e.pickup_slot, e.delivery_slot})
      if (rte_stop_is(r.stops[s], "BR") || rte_stop_is(r.stops[s], "LO"))
        return "an order is picked up or delivered at a break or layover";
  }
  for (const RouteTrailerSlot& t : r.trailers) {
    if (std::uint8_t(t.trailer_id[0]) == kRteFree) continue;
    for (std::uint8_t s : {t.hook_slot, t.drop_slot})
      if (s != kRteFree && !placed(s)) return "a trailer is hooked or dropped at a stop slot not in use";
  }
  return nullptr;
}

std::int16_t rte_check_route(const RouteRecord& route) {
  if (rte_route_fault(route) == nullptr) return 0;
  // Stores the code in app_status and returns it in one step; a route that passes leaves
  // app_status as it was.
  return app_status() = kRteDamaged;
}

std::int16_t rte_read_route(KeyedFile* file, RouteRecord& route, int match, char operation) {
  const std::int16_t got = rec_access('r', operation, file, &route, match, match);
  if (got <= 0) return got;
  // A refused route gives the same -1 as a read error, so callers tell the two apart by
  // app_status.
  return rte_check_route(route) == 0 ? got : std::int16_t(-1);
}
