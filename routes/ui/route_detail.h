// Route Detail: one route as a week chart, a line per stop with its stop code, arrival and
// location label, and beside it seven days in half-hour squares showing the stop's windows, its
// arrival, its wait and its service or pseudo-stop time. Nothing is changed.
#pragma once

#include <string>

#include "platform/kit/form.h"
#include "records/route_record.h"

inline constexpr int kRteDetailSquares = 336;  // 7 days of 48 half hours
inline constexpr int kRteDetailFirstSquare = 29;  // text column of square 0
inline constexpr int kRteDetailHelp = 46;

// Writes the chart into `chart`: line 0 the day ruler, line j + 1 the stop at position j.
// Empty, or the message that ends Route Detail (a stop's or a template location is missing).
std::string rte_route_detail_chart(const RouteRecord& route, kit::Form& chart);

// Builds the chart under the working note and shows it until OK or Esc; a message ends it.
void rte_route_detail(const RouteRecord& route);

inline constexpr std::int16_t kRteMsgNotADayCell = 7109;
// Column 1..21 of the manual plotting grid to its day: 3k + 1 is the morning of day offset k
// (half 1), 3k + 3 its afternoon (half 0); any other column gives -1 and -1 and 7109, else 0.
std::int16_t rte_grid_column_to_day(int column, std::int16_t& day_offset, std::int16_t& half);
