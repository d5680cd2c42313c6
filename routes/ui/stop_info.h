// Stops > Scan: a small window at the top right of the screen shows, for each stop clicked on
// the map, its route, its location and the quantities of the orders delivered there.
#pragma once

#include <cstdint>

#include "records/route_record.h"

inline constexpr int kStopInfoHelp = 55;

struct StopInfoFigures {
  char route_id[6];
  char location[8];
  std::int32_t weight = 0, volume = 0, pieces = 0, pallets = 0;  // pallets in tenths
};

// The figures of the stop numbered `stop` (counted over "S " and "LU" stops, the first 0) of
// the route: false when the number names no stop past the route's start.
bool stp_stop_info_figures(const RouteRecord& route, std::int16_t stop, StopInfoFigures& figures);

// Runs the window and its click loop until a key, another button or a click on the bars.
void stp_stop_info();
