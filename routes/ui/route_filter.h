// Route > Filter: the routes whose totals lie outside the intervals the dispatcher gives (and,
// when zones are named, that stop in one of them) become the routes the map draws; they can be
// shown all at once or walked one by one in the small Route Data window.
#pragma once

#include <cstdint>
#include <vector>

#include "records/kf.h"
#include "records/route_filter_record.h"
#include "records/route_record.h"

inline constexpr int kRteFilterCriteriaHelp = 47, kRteFilterResultsHelp = 48, kRteRouteDataHelp = 49;
inline constexpr std::int16_t kRteMsgFilterListFull = 7550;
inline constexpr char kRteFilterKey = 'f';

// A route as the filter measures it.
struct RouteFilterValues {
  std::int32_t activities = 0;  // stop positions less the two ends, pseudo-stops included
  std::int32_t time = 0;        // minutes
  std::int32_t distance = 0;    // tenths
  std::int32_t weight = 0, volume = 0, pieces = 0;
  std::int32_t pallets = 0;     // tenths
};

// Count, totals and averages of the routes found (distance and pallets in tenths).
struct RouteFilterTotals {
  std::int16_t count = 0;
  RouteFilterValues total, average;
};

// The values of one route: the load leaving its first stop.
void rte_filter_route_values(const RouteRecord& route, RouteFilterValues& values);
// True when every value lies at or outside its interval (distance in whole units, pallets in
// whole pallets; signed, inclusive comparisons).
bool rte_filter_route_matches(const RouteFilterRecord& filter, const RouteFilterValues& values);

// Every route of the file in key order through the filter: the IDs found into `ids` (6 bytes
// each, at most `capacity` routes) and their totals. 0, or 7550 when more routes matched than
// the list can take (the first `capacity` are kept).
std::int16_t rte_filter_routes(KeyedFile* file, const RouteFilterRecord& filter, int capacity, std::vector<char>& ids,
                               RouteFilterTotals& totals);

// The criteria record of the environment: its stored length, or 0 with `record` zeroed and
// keyed when there is none. Zero zone codes read as blank.
std::int16_t rte_filter_record_read(RouteFilterRecord& record);
// 0, or the write's failure.
std::int16_t rte_filter_record_write(RouteFilterRecord& record);

// 1 when no zone is named (all six blank) or a stop of the route is at a location of one of
// the zones in the current zone class.
int rte_route_in_zones(const RouteRecord& route, const char (&zones)[kRouteFilterZones][4]);
// 1 when the location's zone code in `zone_class` (0..4) is one of the six, exactly over three
// characters; a location without a zone there has the blank code. 0 when it cannot be read.
int rte_location_in_zones(const char* id8, int zone_class, const char (&zones)[kRouteFilterZones][4]);

// The criteria form over `record` (read from the environment first): 0 on Cancel or Esc, else
// the exit code, the values stored and written back.
int rte_filter_criteria_form(RouteFilterRecord& record);
// The filter and its results: 1 OK, 2 one at a time, 0 Cancel, Esc or nothing found. Only OK
// and one-at-a-time put the routes found into the route list the map draws.
int rte_filter_results(RouteFilterRecord filter);
// The Route Data walk over the map's route list: 1 OK (the list becomes the routes reached,
// less the bypassed ones), 0 Cancel or Esc (the list unchanged).
int rte_route_data_browser();
// Draws route `slot` of the map's display lists (the route in `route`) in `colour`.
void rte_draw_browsed_route(const RouteRecord& route, int slot, std::int16_t colour);
// Route > Filter.
void rte_display_filter();
