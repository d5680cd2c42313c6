// Time operations the scheduling passes and several route and order screens share: time-zone
// differences, per-stop service starts and departures in each stop's local time, drive minutes
// between two locations over the street network, setting a dispatch back from the first stop,
// a location's route-class windows with the template fallback, and the first opening of a
// location in a half day. The day and minute carries are in routes/route_time.h; the test
// whether a route ends where it starts is the records layer's sch_first_last_stop_same.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "records/node_record.h"
#include "records/rec_shared.h"
#include "records/route_record.h"
#include "routes/route_time.h"
#include "schedule/sch_state.h"

// The location whose ID (8 characters, as a stop slot holds it) is given: true when read.
bool sch_read_location(const char* id8, LocationRecord& location);

// The code's difference in minutes from the time-zone table; 0 when the code is not there (or
// no table is loaded).
std::int16_t sch_time_zone_difference(const char* code3);

// Service start and departure (day, minute) of the "S " and "LU" stops, indexed by slot.
struct StopBounds {
  std::int16_t start_day = 0;
  std::int16_t start_minute = 0;
  std::int16_t departure_day = 0;
  std::int16_t departure_minute = 0;
};
// Fills the bounds of the route's "S " and "LU" stops; nothing without a dispatch date.
void sch_stop_window_bounds(const RouteRecord& route, StopBounds* bounds72);

// Drive distance (tenths) and minutes from the first to the second location (or node) over the
// street network; returns the status word (0 success; the failure is also left there).
std::int16_t sch_trip_minutes(const char* from_id, const char* to_id, std::uint16_t& distance,
                              std::int16_t& minutes);
// The travel-matrix node index of a location (its neighbourhood node) or of a node ID; -1 with
// the status word 621 (blank ID), 638 (no such node) or 636 (node not in the network).
int sch_location_matrix_node(const char* id8, LocationRecord& location, NodeRecord& node);

// Moves the dispatch back by the leg to the second location (0: computed over the network) and
// the domicile's pre-trip minutes, and by its minimum layover when the leg is longer than its
// drive limit; days are borrowed while the time is below 0. A route without a dispatch time is
// left as it is.
void sch_dispatch_from_first_stop(RouteRecord& route, const char* second_id, std::int16_t leg_minutes);

// Copies the location's section of the class (-1: the router request's class) into `section`;
// mode 1 also copies the type's template section into `template_section`, mode 2 does so only
// when the location's own section has no windows, and then into both. Both start without
// windows. 0, or 571 when the location cannot be read (shown).
std::int16_t sch_location_class_windows(const char* location_id, int class_index, int mode,
                                        RouteClassSection& section, RouteClassSection& template_section);

// The first opening of the weekday in the morning (opening before 12:00) or the afternoon (open
// at 12:00 or later; 750 for a window open across noon) among the section's windows; -1 none.
std::int16_t sch_first_open_in_half(int weekday, bool morning, const RouteClassSection& section);

// The opening found for the weekday and half, searching the other half and then earlier
// weekdays when the requested one has none (with a note); the weekday becomes the one found on.
// A location with no windows, or closed on every weekday, gives 0 (morning) or 720 (afternoon)
// after message 7207, the weekday unchanged.
std::int16_t sch_find_window_day(int& weekday, bool morning, const char* location_id, int class_index);
