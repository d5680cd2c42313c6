// The orders of a route as the order summary, the order moves and the split see them: the kind
// of an order entry, the removal of the stops that orders no longer use (the one rule every
// operation that takes orders out of a route follows), and the deletion of marked entries.
// Only the caller's route record changes.
#pragma once

#include <cstdint>

#include "records/route_record.h"

// 'D' a delivery (picked up at the route's first stop), 'B' a backhaul (delivered at its last
// stop), 'P' a pick/drop order between two other stops.
char rte_order_kind(const RouteRecord& route, const RouteOrderEntry& entry);

// Takes out of the sequence every stop flagged in `touched` (one byte per stop slot) that no
// order entry in use still picks up or delivers at. A stop stays when a trailer hooks or drops
// there, when it is the first stop, or when it is the first or last stop of a route that
// returns to where it started. The number of stops removed.
int rte_remove_freed_stops(RouteRecord& route, const std::uint8_t touched[kRouteStops]);

// Deletes the flagged entries (one byte per entry) and then the stops they leave unused: a
// delivery's delivery stop, a backhaul's pick-up stop, both stops of a pick/drop order. The
// number of entries deleted; `deliveries` and `pickups` count down as the kinds say (a
// pick/drop order in both); `stops_changed` is set when a stop was removed.
int rte_delete_order_entries(RouteRecord& route, const std::uint8_t flags[kRouteOrders], std::int16_t& deliveries,
                             std::int16_t& pickups, bool& stops_changed);
