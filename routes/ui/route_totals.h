// What the route editor and the net change forms compute about a route besides drawing it: the
// route's header and totals as the Stop Summary shows them, the early/late text and window
// status of a stop's arrival, the window-only re-timing behind the stop list, and ReCalc.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "records/route_record.h"
#include "routes/route_services.h"
#include "schedule/sch_state.h"


// A route's header and totals. Totals stay numbers; they are formatted only when shown, so a
// value that a text could not hold (100 hours and more) is never parsed back.
struct RouteSummaryTotals {
  char display_id[7] = {};
  char route_class[2] = {};
  char route_type[2] = {};
  char pay_type[2] = {};
  char date6[7] = {};   // the date text without its separators
  char time4[5] = {};   // HH:MM without the colon
  std::int32_t hours = 0;     // route time total, minutes
  std::int32_t drive = 0, off_duty = 0, wait = 0, service = 0;
  std::int32_t cost = 0;      // whole units, 0..9999
  std::int32_t distance = 0;  // tenths
  std::int32_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  std::int16_t first_stop_orders = 0;  // orders picked up at the first stop
  std::int16_t other_orders = 0;
  std::int16_t customer_stops = 0;     // "S " stops less the first and the last
  std::int16_t edited_row = -1;
  StopOrderIndex* index = nullptr;     // the caller's, filled when set
};

// Fills the block from the route. An "LU" stop shorter than its location's service time for
// the route's class is lengthened to it in the route.
void rte_fill_summary_totals(RouteRecord& route, RouteSummaryTotals& totals);
// Only the time total and the cost again (after a store into a stop).
void rte_refresh_time_and_cost(const RouteRecord& route, RouteSummaryTotals& totals);
// Costs summed and shown as whole units: a sum below 0 or above 9,999 shows 9,999.
std::int32_t rte_route_cost_units(const RouteRecord& route);

// The windows of a stop are its allowed arrival intervals (week minutes from the start of the
// dispatch day). "NO WIN" without windows; blank inside one; else the smaller of the lead to
// the next window and the lag after the last ended one (a tie is late) as hours:minutes in five
// characters and 'E' or 'L'. out gets six characters and a terminator.
void stp_early_late_text(const ArrivalInterval* windows, std::int32_t minute, char* out7);
// 0 inside a window (or without windows), 1 inside its soft margins, 2 otherwise.
int stp_window_status(const ArrivalInterval* windows, std::int32_t minute);

// The window engine by itself on the route: allowed arrival intervals of every stop in
// sch_state().entries, stop work records in `stops` (72, by slot).
void rte_schedule_windows(RouteRecord& route, RecalcStopRecord* stops, LocationRecord& buffer);

// ReCalc: recalculates the route (its messages are not shown), saves it and reads it back.
// 0, or the save's status.
std::int16_t rte_recalc_and_save(RouteRecord& route);
// The recalculation alone on the route: the status it left (0 or a message number), app_status
// cleared.
std::int16_t rte_recalc_route(RouteRecord& route);

// Reads the route of `id` (6 characters) through the route check: true when it was read.
bool rte_read_route_id(KeyedFile* file, const char* id6, RouteRecord& route);
// Saves the route and reads it back into `route`: 0, or the save's status (the route kept).
std::int16_t rte_save_and_reload(KeyedFile* file, RouteRecord& route);
