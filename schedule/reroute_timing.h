// The scheduler of the re-route: one walk over the stops in sequence order with a running clock,
// deciding for every stop its wait, the layover and break minutes taken before it and the extra
// drive minutes rush hours add to the leg into it, under the domicile's hours-of-service limits.
// A wait is first absorbed into the last layover as far as its maximum length and the windows of
// the stops in between allow. Results are left in the stops' StopScheduleEntry fields (layover,
// wait, rush) and the sequence block's totals; the first limit the route breaks in app_status.
#pragma once

#include <cstdint>

#include "schedule/sch_state.h"

// Runs the walk over the sequence block's stops, starting at the dispatch time (never moved).
// Reads the stop table (sch_state().stop_legs, by position) for coordinates and rush periods and
// the domicile limits of sch_state().limits. app_status: 14 (no allowed arrival, or the route ran
// past 14 days), 15 (a wait longer than the maximum per stop), 33 (too many layovers, or a local
// route needed one), 16 (waits longer than the maximum per route), 2 (on-duty time too long).
void sch_windows_reroute(std::int16_t dispatch_time, char route_type, SequenceBlock& sequence,
                         StopScheduleEntry* entries72);

// For the current stop and clock of the walk: the first allowed interval whose end is not before
// the clock gives the wait (its start less the clock, when later) and the window slack (its end
// less the clock and the wait). None: app_status 14, wait 0, slack 10,080.
void sch_find_window();
// The part of the current wait the last layover can take (0 before any layover).
std::int64_t sch_absorbable_wait();
// Extra minutes of the leg from position q to p arriving at clock c after d minutes of drive,
// from the first of p's rush periods that applies to the leg's time and direction.
std::int32_t sch_rush_hour_minutes(int q, int p, std::int64_t c, std::int32_t d);
