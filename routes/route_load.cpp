/*
 * Sums the route's pallets per pair of pick-up and delivery slots, then takes an allowance off
 * each group, rounds it up to a multiple of 10 and totals the groups picked up at slot 0. The
 * class entry decides whether there is a result at all; a missing trailer type only makes the
 * allowance 0.
 */
#include "routes/route_load.h"

#include <cstring>
#include <vector>

#include "locations/ctb_table.h"
#include "records/env_file.h"
#include "routes/route_services.h"

void rte_route_load_profile(const RouteRecord& route, std::int32_t& result) {
  KeyedFile* env = env_state().file;
  RouteClassEntry c;
  std::memset(&c, ' ', sizeof c);
  // A blank class is looked up as the character code 0, which no entry has.
  c.digit = route.route_class == ' ' ? '\0' : route.route_class;
  if (ctb_table('g', env, '4', &c, nullptr, nullptr) != 0 || c.pallet_mix != 0) return;
  TrailerTypeEntry t;
  std::memset(&t, ' ', sizeof t);
  std::memcpy(t.code, route.trailers[0].trailer_id + 1, 3);
  std::int32_t overhead = 0, pallets = 0;
  if (ctb_table('g', env, '2', &t, nullptr, nullptr) == 0) {
    overhead = t.overhead;
    pallets = t.pallets;
  }
  const std::int32_t stack = std::uint8_t(c.pallet_stack & 0xFF);
  // Pair sums in 32 bits: a hundred orders of 999.9 pallets pass 16 bits.
  std::vector<std::int32_t> pair(std::size_t(kRouteStops) * kRouteStops, 0);
  bool flagged[kRouteOrders] = {};
  for (int i = 0; i < kRouteOrders; ++i) {
    const RouteOrderEntry& o = route.orders[i];
    if (!rte_entry_in_use(o.pickup_slot) || o.pickup_slot >= kRouteStops || o.delivery_slot >= kRouteStops) continue;
    std::int32_t& sum = pair[std::size_t(o.pickup_slot) * kRouteStops + o.delivery_slot];
    // The entry that first makes a pair's sum nonzero stands for the group, so the second loop
    // counts the group once.
    if (o.pallets != 0 && sum == 0) flagged[i] = true;
    sum += o.pallets;
  }
  std::int32_t loaded0 = 0;
  for (int i = 0; i < kRouteOrders; ++i) {
    if (!flagged[i]) continue;
    const RouteOrderEntry& o = route.orders[i];
    std::int32_t d = pair[std::size_t(o.pickup_slot) * kRouteStops + o.delivery_slot];
    // With overhead 40, pallets 200, a stack limit of 20 and d = 100, the share is 4000 / 240 = 16
    // and 84 rounds up to 90.
    std::int32_t share = overhead + pallets == 0 ? 0 : std::int32_t(std::int64_t{overhead} * d / (overhead + pallets));
    if (share > stack) share = stack;
    d = (d - share + 9) / 10 * 10;
    if (o.pickup_slot == 0) loaded0 += d;
  }
  result = loaded0;
}
