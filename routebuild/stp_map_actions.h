// The stop actions of the Route menu's Stops pull-down on the routes drawn on the map: Add a
// clicked location to a clicked route, Move a stop from one route to another, Delete a stop; and
// the stop-sequence helpers they share.
#pragma once

#include <cstdint>

#include "records/route_record.h"

// Order entries in use picked up or delivered at the slot.
int stp_count_stop_orders(const RouteRecord& route, int slot);
