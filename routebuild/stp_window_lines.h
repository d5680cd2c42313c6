// The time windows of the location being placed, shown below a route's stop events in Manual
// Order Plotting so that the dispatcher sees when the customer is open on the day chosen.
#pragma once

#include <cstdint>

#include "routebuild/bld_plotting_stats.h"

// Appends to the stop events of route row `route_row` the window lines of `location8` for the
// weekday of the base date + the day offset: the position of the route's last stop event (the
// first being 0), or 0 when nothing was appended (no such row, no events, no quantities).
int stp_window_lines(PlottingStatistics& s, const char* location8, int route_row);
// Takes a route's window lines off again; a route without them is left as it is.
void stp_free_window_lines(RouteWeekNode& node);
// A window line: a text, or (text null) an opening and closing minute shown as "HH:MM - HH:MM".
StopEvent stp_new_window_line(const char* text, std::int16_t open = -1, std::int16_t close = -1);
