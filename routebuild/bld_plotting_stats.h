// What Manual Order Plotting shows of the marked routes: each route's week as morning and
// afternoon stop counts per weekday, its stops and orders in time order, and the statistics of
// the routes beside those the router program saved for the zone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "records/route_filter_record.h"
#include "records/route_record.h"
#include "routes/route_services.h"

inline constexpr int kBldTrailerList = 60;
inline constexpr char kBldNewRouteId[] = "New ID";

// One line of a route's stop list. Window lines (kind 'W') follow the stop events of a route
// while a plotting step offers them.
struct StopEvent {
  char label[13] = {};     // "DISPATCH", "RETURN", an order ID, or a window line's text
  char location[9] = {};
  char weekday[4] = {};    // "Mon".."Sun"
  char time[9] = {};       // rounded dispatch or arrival time
  char kind = 0;           // 'D' delivery, 'B' pickup, 0 dispatch/return, 'W' a window line
  std::int16_t entry = -1; // order entry index in the route
  std::int16_t stop = -1;  // number of the event's stop ("S " and "LU" stops, the first 0)
};

struct RouteWeekNode {
  std::vector<StopEvent> events;
  StopOrderIndex index{};
  char id[7] = {};
  std::int16_t am[7] = {}, pm[7] = {};  // stops per weekday, Monday first
  std::int32_t date = 0;                // the dispatch date sign-extended
  std::int32_t shown = 0, weight = 0, volume = 0, pieces = 0;
  std::int32_t pallets = 0;             // the route's load, whole pallets
  char trailer[4] = {};
  // Where the window lines of a plotting step begin in `events`, -1 while there are none.
  std::int16_t window_from = -1;
  bool is_new() const;
};

struct PlottingSection {
  char hours[8] = {};        // hours:minutes, 7 wide
  std::int32_t miles = 0;    // tenths
  std::int32_t shown = 0;
  std::int32_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  std::int16_t routes = 0;
  char trailers[kBldTrailerList + 1] = {};
};

struct PlottingStatistics {
  PlottingSection router, current, averages;
  std::vector<RouteWeekNode> nodes;  // the marked routes in order, then "New ID"
  std::int32_t base_date = -1;
  std::int16_t candidate_row = 0;
  std::int16_t chosen_entry = -1;
  std::int16_t route_row = -1;
  std::int16_t day_offset = -1;      // after a plotting step: the weekday index
  std::int16_t half = -1;            // 1 morning, 0 afternoon
  std::int16_t cell_empty = 0;
  std::int16_t quantity_kind = 0;    // 0 weight, 1 volume, 2 pieces, 3 pallets
  char quantity_header[9] = "  Weight";
};

// The statistics of the marked routes (the map's route list) and the router's saved figures
// of the zone filter's zone; the three selections kept.
std::unique_ptr<PlottingStatistics> bld_plotting_statistics(std::int16_t chosen_entry, std::int16_t candidate_row,
                                                            std::int16_t route_row);
// One route's week node.
RouteWeekNode bld_route_week(const RouteRecord& route);
// The order events of one stop: kind 'D' or 'B', the order entries from `first` along `next`
// until 255; each takes the minute of day and weekday index given. Only deliveries add their
// quantities to the node, so an order counts once however many of its ends the route holds.
void bld_stop_events(char kind, std::uint8_t first, const std::uint8_t* next, RouteWeekNode& node,
                     const RouteRecord& route, std::int32_t minute, int weekday, int stop);
// Adds a 3-character trailer type to a comma-separated list of up to fifteen, kept sorted and
// without repeats.
void bld_merge_trailer_type(const char* type3, char (&list)[kBldTrailerList + 1]);
// The quantity of the kind chosen (0..3), -1 for any other kind.
std::int32_t bld_quantity_of_kind(int kind, std::int32_t weight, std::int32_t volume, std::int32_t pieces,
                                  std::int32_t pallets);
// Sets the kind shown: the header text and the shown quantity of the sections and nodes.
void bld_set_quantity_kind(PlottingStatistics& s, int kind);
// Hands back the three selections and frees the statistics.
void bld_free_plotting_statistics(std::unique_ptr<PlottingStatistics>& s, std::int16_t& chosen_entry,
                                  std::int16_t& candidate_row, std::int16_t& route_row);
// The weekday index (Monday 0) of a day number offset by `days`, for any sign.
int bld_weekday_after(std::int32_t day, std::int32_t days);
