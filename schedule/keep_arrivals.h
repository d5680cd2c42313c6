// Keeping the first morning and afternoon arrivals: after the window engine has timed the
// working copy of a route, each stop day's first morning and first afternoon stop is brought
// back to the arrival it had in the route as last stored, by moving the dispatch, shortening or
// lengthening waits and layovers, and inserting "LO" and "BR" pseudo-stops. Breaks come out
// first and the order stops' service minutes may be worked out again from the order quantities.
#pragma once

#include <cstdint>

#include "records/route_record.h"
#include "schedule/sch_state.h"

inline constexpr std::int16_t kSchStoredRouteMissing = 571;
inline constexpr std::int16_t kSchStopLocationMissing = 540;

// The pass on the working route and its stop work records. Service flag 'Y' works the order-stop
// service minutes out again, a blank takes byte 10 of the "comitfr " command record, anything
// else leaves them. app_status: 571 when the stored route cannot be read (the walk then keeps
// nothing), 540 when a stop's location cannot be read for its service.
void sch_layover_pass_b(RouteRecord& route, RecalcStopRecord* stops, char service_flag);

// The first-arrival table from the stored route.
void sch_record_first_arrivals(const RouteRecord& stored);
// Leg times of the route's sequence without its pseudo-stops (whose slots keep their values).
void sch_legs_without_pseudo_stops(RouteRecord& route, RecalcStopRecord* stops);
// Takes every "BR" stop between the first and the last out of the route.
void sch_remove_breaks(RouteRecord& route);
// The walk that brings the recorded stops back to their arrivals.
void sch_keep_arrivals_walk(RouteRecord& route, RecalcStopRecord* stops);
// A pseudo-stop of `minutes` (type "LO" or "BR") at `position` in the first free slot: false when
// the route has no free slot or no free place in its sequence.
bool sch_insert_pseudo_stop(RouteRecord& route, RecalcStopRecord* stops, int position, const char* type2,
                            std::int16_t minutes);
