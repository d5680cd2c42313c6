// Stop work records and leg times: what the scheduling passes need of each stop's location,
// read once per recalculation, and each leg's distance and drive minutes from the previous real
// stop over the street network or the travel matrix.
#pragma once

#include "records/route_record.h"
#include "schedule/sch_state.h"

// Fills the stop work record of slot `slot` of the context's route from the location in that
// slot. A location that cannot be read gives the blank record of sch_blank_stop_work (its first
// ID character blank), never what the table held for another stop before.
void rte_fill_stop_work(RecalcContext& context, int slot);

// Every leg of the route's stop sequence, from one real stop to the next ("LO" and "BR" stops in
// between start and end no leg and keep 0): into the slots' distance and drive minutes, the
// entries' leg values, and the sequence block's drive total. Failure in app_status: 701 when no
// street network can be had, 751 when a leg could not be computed (it stays 0; the others are
// computed). With the legs hook set, legs come from it instead of the network.
void rte_leg_times(RouteRecord& route, RecalcStopRecord* stops);
