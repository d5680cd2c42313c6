// The price of a route in whole currency units: labour by the route's pay type, the stop
// charges (dispatch, layovers, stops) and the equipment cost (by the hour and by distance), from
// the cost parameters of its domicile; a relay route is priced by its shuttle rate. The time
// basis (on-duty, total and service minutes, distance, paid straight-time and overtime minutes
// by shift) is worked out first from the stops and the environment's on-duty switches.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "records/route_record.h"

struct RouteTimeBasis {
  std::int32_t on_duty = 0;
  std::int32_t total = 0;
  std::int32_t service = 0;
  std::int32_t distance = 0;  // tenths
  std::int32_t stops = 0;     // "S " stops
  std::int32_t layovers = 0;  // "LO" stops
  std::int32_t straight = 0;  // paid straight-time minutes
  std::int32_t overtime = 0;
};

// The three amounts of the route (whole units, each hundredths amount x as (x + 50) div 100).
void sch_route_costs(const RouteRecord& route, const LocationRecord& domicile, std::int32_t& labour,
                     std::int32_t& stop_charges, std::int32_t& equipment);

RouteTimeBasis sch_route_time_totals(const RouteRecord& route, const LocationRecord& domicile);
// A shift of `minutes` into the paid straight-time and overtime minutes.
void sch_close_shift(RouteTimeBasis& basis, std::int32_t minutes, const LocationRecord& domicile);
// Labour, stop charges and equipment in hundredths.
std::int32_t sch_labour_cost(const RouteRecord& route, const RouteTimeBasis& basis, const LocationRecord& domicile);
std::int32_t sch_stop_charges(const RouteTimeBasis& basis, const LocationRecord& domicile);
std::int32_t sch_equipment_cost(const RouteTimeBasis& basis, const LocationRecord& domicile);
// The quantity cost of the orders loaded at the first stop: unit 0 pieces, 1 weight per
// hundred, 2 pallets, 3 volume.
std::int32_t sch_quantity_cost(const RouteRecord& route, std::int16_t unit, std::int16_t rate);
