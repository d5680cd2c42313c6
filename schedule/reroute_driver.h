// The re-route: a route re-timed from scratch under the two re-route recalculation options. The
// old layover and break pseudo-stops come out (with "Re-Route, Maintain Breaks" the breaks'
// minutes stay with the stop after them), the legs are computed again, each stop's service
// minutes come from its orders, the allowed arrival intervals are built, the walk places waits,
// breaks and layovers under the domicile's limits, the slots are rebuilt, actual trip values,
// order and trailer slots follow their stops, and the pay type comes from the farthest stop.
#pragma once

#include "records/route_record.h"
#include "schedule/sch_state.h"

// Re-routes the context's route in place. app_status: the first problem met, 0 when none.
void sch_reroute_driver(RecalcContext& context);

// Takes the "LO" and "BR" pseudo-stops out of the route and refills the stop work records.
void sch_reroute_stop_records(RouteRecord& route, RecalcStopRecord* stops, RecalcContext& context);

// The route's pay type from its farthest "S " stop and the domicile's distance cut-offs (in
// sch_state().limits): blank without cut-offs, 'T' for a team route, '2', '1' or 'H'. A trip
// that cannot be made leaves app_status 751. The trip ends come from the stop work records
// (by slot) when given, else from the locations.
void sch_route_pay_type(RouteRecord& route, const RecalcStopRecord* stops = nullptr);
