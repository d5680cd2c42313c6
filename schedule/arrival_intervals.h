// Allowed arrival intervals: for every stop of a route, the sorted, disjoint minutes of the
// planning week at which the truck may arrive there, from the location's weekly windows for the
// route's class (shifted into the first stop's time zone, narrowed so that the service ends
// inside, widened by soft tolerances when the stop's windows are soft), cut down by the order
// windows of the orders handled at the stop. All times are week minutes of the first stop's zone.
#pragma once

#include <cstdint>

#include "records/route_record.h"
#include "schedule/sch_state.h"

// Builds every stop's list. Returns the status pending at the call when it was not 0, else the
// first status a stop or an order caused (0 none); app_status is left 0. Does nothing (returns
// the pending status) for a route without a planning week.
std::int16_t sch_windows_schedule(RecalcStopRecord* stops, const RouteRecord& route);

// One stop's list from the window work buffer (sch_state().window_work).
void sch_stop_intervals(StopScheduleEntry& entry);
// The route's first stop gets the single interval [0, 10,080].
void sch_first_stop_interval(const SequenceBlock& sequence);
// Applies one order's windows to its pick-up and delivery stops.
void sch_order_windows(const OrderWorkEntry& order);
// Narrows (or, in strict mode, first replaces) a stop's list by the order window [a, b].
void sch_apply_order_window(StopScheduleEntry& entry, std::int32_t a, std::int32_t b);
// The order's four (date, time) pairs in week minutes.
void sch_order_window_minutes(const RouteOrderEntry& order, OrderWorkArea& area);

// Marks the windows of the order stops between the first and the last soft when the
// environment uses soft windows, else not soft.
void sch_mark_soft_windows(const RouteRecord& route);

// ---- The interval node pool ---------------------------------------------------------------
void sch_pool_reset();   // frees every block and nulls the lists of all 72 entries
void sch_pool_grow();    // one more block of 124 nodes on the free list
ArrivalInterval* sch_node_take();
// Unlinks the node after `before` (or the head of `owner` when `before` is null), gives it back
// to the free list and returns the node that followed it.
ArrivalInterval* sch_node_release(ArrivalInterval*& owner, ArrivalInterval* before);
// Gives a whole list back in one splice and nulls it.
void sch_list_release(ArrivalInterval*& list);
// Inserts a node [start, old hi] after `node` and cuts `node` to end at `end`.
void sch_node_split(ArrivalInterval* node, std::int16_t end, std::int16_t start);

// The window engine by itself, as the window-only recalculation options and the stop summary's
// re-timing run it: clears the work areas, fills the stop work record of every stop of the
// context's route, sets up the week and the service minutes, marks soft windows when asked
// (`soft`: the environment's "Use Soft Windows"), and builds the lists. The result of
// sch_windows_schedule.
std::int16_t sch_windows_run(RecalcContext& context, bool soft);
