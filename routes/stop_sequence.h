// Changes of a route's stop sequence that every route screen shares: moving a stop, reversing
// the stops, removing a stop with the orders it serves, and the rule that holds after each of
// them: every order is picked up before it is delivered. An operation that would break the
// rule is refused and leaves the route as it was.
#pragma once

#include <cstdint>

#include "records/route_record.h"

inline constexpr std::int16_t kStpPickupAfterDelivery = 7725;
inline constexpr std::int16_t kStpStopKept = 7726;

// True when every order entry in use is picked up at an earlier position than it is delivered.
bool rte_pickups_before_deliveries(const RouteRecord& route);

// Takes the stop at position `from` out of the sequence and puts it in front of the stop that
// stood at position `to` (the stop count: at the end). 0, -1 for positions outside the route or
// a move that changes nothing, or 7725 (route unchanged) when an order would be delivered before
// it is picked up.
std::int16_t stp_move_stop_in_sequence(RouteRecord& route, int from, int to);

// Reverses the stops after the first (the last stays too when the route returns to where it
// started). All or nothing: 7725 and the route unchanged when an order would then be delivered
// before its pick-up; 0 otherwise (also when there is nothing to reverse).
std::int16_t stp_flip_sequence(RouteRecord& route);

// Removes the stop at `position` with every order entry picked up or delivered there. The
// first stop, the last stop of a route that returns to its start, and a stop where a trailer is
// hooked or dropped stay: 7726. -1 for a position outside the route; 0 when removed.
std::int16_t stp_delete_stop(RouteRecord& route, int position);

// The quantities of the orders delivered at the slot (pick-ups there do not count).
void stp_stop_delivered_quantities(const RouteRecord& route, int slot, std::int32_t& volume, std::int32_t& weight,
                                   std::int32_t& pieces, std::int32_t& pallets);
