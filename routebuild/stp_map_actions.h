// The stop actions of the Route menu's Stops pull-down on the routes drawn on the map: Add a
// clicked location to a clicked route, Move a stop from one route to another, Delete a stop; and
// the stop-sequence helpers they share.
#pragma once

#include <cstdint>

#include "records/route_record.h"

inline constexpr std::int16_t kMsgStopOnRoute = 821, kMsgRouteHas72 = 305, kMsgStopHasOrders = 7124;
inline constexpr std::int16_t kMsgDeleteStopLine = 7624, kMsgDeleteStopRoute = 7625;

// Stops > Add, Move and Delete: click modes that run until a wait ends without a click.
void stp_add_stop_by_click();
void stp_move_stop_by_click();
void stp_delete_stop_by_click();

// A new stop before the stop at `position` (the stop count appends): `text` an 8-character
// location ID ("LU" for a layover location, else "S "), or "BR" / "LO" for a break or layover.
// The slot it took, or -1 (554) when no slot is free.
int stp_insert_stop(RouteRecord& route, const char* text, int position);
// Order entries in use picked up or delivered at the slot.
int stp_count_stop_orders(const RouteRecord& route, int slot);
// The position of stop number `stop_number` and its location into `location8`; -1 (nothing
// copied) when the route has no such stop.
int stp_stop_location_at(char* location8, const RouteRecord& route, int stop_number);
// A stop picked on the map, resolved to one route when several drawn routes have a stop at its
// point (the " Select Route " chooser); both -1 when the choice is cancelled.
void stp_pick_shared_stop(std::int16_t& route_index, std::int16_t& stop_number);
// " NOTE " asking to delete the stop: nonzero when confirmed.
int stp_confirm_delete(const RouteRecord& route, const char* location8, int stop_number);
