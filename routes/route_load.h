// The pallet load of a route: the pallet places the orders loaded at the route's stop slot 0
// take on the trailer, grouped by pick-up and delivery stop, less an allowance for the trailer
// type's overhead and rounded up to whole pallets per group. Only routes whose class does not
// allow pallet mixing have one.
#pragma once

#include <cstdint>

#include "records/route_record.h"

// The pallets (tenths, a multiple of 10) loaded at stop slot 0 into `result`; `result` is left
// as it was when the route's class is missing from code table '4' or allows pallet mixing.
void rte_route_load_profile(const RouteRecord& route, std::int32_t& result);
