// After the re-route walk: the route's stop slots rebuilt from the StopScheduleEntry results.
// Every stop gets its drive (with rush minutes), wait, stop minutes and distance; layovers and
// breaks become "LO" and "BR" pseudo-stops in front of the stop they precede; a layover at a
// layover location ("LYV") is folded into that stop ("LU"); each intermediate stop is marked by
// how its arrival meets its soft windows. Slot i ends at position i, order slots follow.
#pragma once

#include <cstdint>

#include "records/route_record.h"
#include "schedule/sch_state.h"

// The soft result of every intermediate stop of the finished walk.
void sch_soft_window_marks();
// 0 when t lies in an interval of the list (or the list is empty), 1 when it lies in one
// widened by its tolerances, 2 otherwise.
std::uint8_t sch_soft_window_result(const ArrivalInterval* list, std::int32_t t);

// Rebuilds the slots of `route` (whose stops are those of the sequence block, with the stop work
// records of `stops` by old slot and their IDs in sch_state().stop_ids by position). Fills
// `slot_map` (old slot number to new, 0xFF for slots not in the route) and renumbers the order
// work entries' slots.
void sch_rebuild_stop_slots(RouteRecord& route, const RecalcStopRecord* stops, std::uint8_t* slot_map72);
// In the order work entries, a pick-up or delivery slot equal to `old_slot` becomes new + 80,
// so that it is not matched again; the rebuild takes the 80 off at its end.
void sch_renumber_order_slots(std::uint8_t old_slot, std::uint8_t new_slot);
