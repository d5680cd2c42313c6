// Locate Truck: where each route's truck is at a day and time, from its stops' arrival and
// departure times, marked on the map as a yellow box.
#pragma once

#include <cstdint>

#include "mapview/view.h"
#include "records/route_record.h"

struct RecordList;

inline constexpr std::int16_t kTruckBoxColour = 14;  // yellow

// The leg a truck is on at a time: the stop passed last and the next stop, as ranks among the
// route's "S " and "LU" stops (the point indices of its display list), and how far along the
// leg it is in percent. Before the first arrival it is on the way to the first stop; between an
// arrival and its departure at that stop (100); after the last departure at the last stop.
struct TruckLeg {
  int last = 0;
  int next = 0;
  std::int32_t percent = 100;
};
// `day` is a day number (as dispatch dates are) and `minute` the minute of that day.
TruckLeg map_truck_leg(const RouteRecord& route, std::int16_t minute, std::int16_t day);

// Asks for a day and time (the map's Locate Truck form hook) and marks the truck of every
// route of the list; of the route first in its ID array when none is listed.
void map_locate_truck(RecordList& list, const ViewExtent& view);
