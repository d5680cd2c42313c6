// Read-only views of routes: Route Info, beside the map, for the route last clicked; and Route
// Totals, over the marked routes of a list or every route of its file.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

inline constexpr int kRteInfoHelp = 54, kRteTotalsHelp = 109;
inline constexpr std::int16_t kRteMsgRouteUnreadable = 746;

struct RouteInfoValues {
  std::int16_t stops = 0;     // "S " and "LU" stops less the two ends
  std::int32_t distance = 0;  // whole units
  std::int32_t cost = 0;      // whole currency units, 0..9999
  std::int32_t time = 0;      // minutes
  std::int32_t weight = 0, volume = 0, pieces = 0;
  std::int32_t pallets = 0;   // tenths
};
// The values of one route. Without its first stop's location no cost is computed: `cost` keeps
// what it held.
void rte_route_info_values(const RouteRecord& route, RouteInfoValues& values);

// Route > Scan: the window beside the map fills with each route clicked until a key, another
// button or a click on the bars ends it.
void rte_route_info();

struct RouteTotals {
  std::int32_t routes = 0, stops = 0, orders = 0, locals = 0, smotrs = 0, teams = 0, shuttles = 0, cost = 0;
  std::int32_t drive = 0, distance = 0 /* tenths */, wait = 0, layover = 0, breaks = 0, service = 0, on_duty = 0,
               total = 0, soft_windows = 0;
  std::int32_t weight = 0, volume = 0, pieces = 0, pallets = 0 /* tenths */;
  // Drive, wait, layover, break, service, on-duty and total as hours:minutes, 8 wide (blank
  // for 0), terminated.
  char drive_text[9] = {}, wait_text[9] = {}, layover_text[9] = {}, break_text[9] = {}, service_text[9] = {},
       on_duty_text[9] = {}, total_text[9] = {};
};
// One route's share (`location` a work buffer for its first stop's location).
void rte_add_route_to_totals(const RouteRecord& route, LocationRecord& location, RouteTotals& totals);
// Every marked route of the list, or every route of its file when none is marked; the time
// texts written at the end.
void rte_totals_over_routes(const RecordList& list, RouteTotals& totals);
// The Route List's Totals window.
void rte_route_totals(const RecordList& list);
