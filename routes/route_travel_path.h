// The travel path of a route: the map points its legs follow over the street network, leg by
// leg between consecutive "S " and "LU" stops, from the path of each leg's trip.
#pragma once

#include <cstdint>
#include <vector>

#include "records/route_record.h"

inline constexpr int kTravelPathPoints = 1250;  // a 10000-byte buffer of 8-byte points
inline constexpr std::int16_t kTravelNoNetwork = 701;

struct TravelPoint {
  std::int32_t x;  // longitude, 1/10000 degree, positive west
  std::int32_t y;  // latitude
};
static_assert(sizeof(TravelPoint) == 8);

// The points of the route's travel path into `points` (cleared first, at most 1250): each
// path element's location, or node, point in order. `stems` covers the legs from and to the
// domicile too (a route of two stops always has them). Returns the status: 0; 701 when no
// street network can be had; 190 a network without nodes; or the failure of the first leg that
// could not be traced (540 a stop's location missing, 638 its neighbourhood node, 636 a node the
// network does not hold, 637 or 537 no path, 638 a place of the path without its
// coordinate index record), from which leg on no more points are added. The
// status is also left in the program's status word, as the callers expect.
std::int16_t rte_travel_path_points(const RouteRecord& route, std::vector<TravelPoint>& points, bool stems);
