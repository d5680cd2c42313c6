// The recalculation every change of a route ends with: the route's times brought up to date by
// the method the environment's recalculation options choose (the window engine alone, the leg
// times, the keeping of the first morning and afternoon arrivals, or the re-route). It works on
// a private copy and hands the result back in the caller's buffer; writing the route stays with
// the caller.
#pragma once

#include <cstdint>

#include "records/route_record.h"
#include "schedule/sch_state.h"

inline constexpr std::int16_t kSchMsgNoDispatchDate = 754;

// Recalculates `route` with the stop work table `stops` (72 records, blank-filled by the caller)
// and the caller's context (its location buffer; the route and table fields are set here).
// app_status: 0; 753 (a stop has no usable window in strict mode), 756 (a wait over the
// domicile's limit), 755 (a stop outside its windows, or a route past 14 days); 701 (no street
// network) or 751 (a leg could not be computed) when the route was timed without its legs.
// A route of no or one stop is left as it is with 0; a damaged route (its class outside
// '1'..'9' among the faults) with 6475, and a route without a dispatch date with 754 when the
// method times it against the windows.
void sch_recalc_route(RouteRecord& route, RecalcStopRecord* stops, RecalcContext& context);

// Size in bytes of a record of the kind: 'd' 288, 'i' 40, 'k' 52, 'l' 3036, 'n' 392, 'o' 116,
// 'r' 12,492; 0 for any other letter.
int sch_record_size(char kind);
