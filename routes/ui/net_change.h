// The net change of one or two changed routes: the before and after totals and their
// difference, with Accept, Stop Info and Reject, or as a plain display with OK. Changes that
// touch routes are made as one held update of the route file: Accept releases it, anything
// else discards it.
#pragma once

#include <cstdint>

#include "routes/ui/route_totals.h"

inline constexpr int kNetAccept = 251, kNetReject = 242, kNetStopInfo = 40;

// Alt+A, Alt+S and Alt+R as Accept, Stop Info and Reject; any other code unchanged.
int rte_net_change_hot_keys(int code);
// One route: with buttons 251, 40 or 242 (0 after Esc); without, 1 after OK (0 after Esc).
int rte_net_change_one(const RouteSummaryTotals& before, const RouteSummaryTotals& after, bool buttons);
// Two routes: 251, 40 or 242 (0 after Esc).
int rte_net_change_two(const RouteSummaryTotals& before1, const RouteSummaryTotals& after1,
                       const RouteSummaryTotals& before2, const RouteSummaryTotals& after2);

// Recalculates a changed working copy and fills its after block when given; the working popup
// shows the label ("Originating", "Target", "Modified") when given and stays open for the
// caller to close. The recalculation's status (0 or a message number), not shown.
std::int16_t rte_recalc_changed_routes(RouteRecord& route, RouteSummaryTotals* after, const char* label);

// The rows the forms show, for their tests: the field texts of one totals row, in the order
// stop count, class, type, hours, distance, cost, weight, volume, pieces, pallets (the first
// three blank in a difference row).
struct NetChangeRow {
  char stops[3], route_class[2], route_type[2], hours[7], distance[7], cost[9], weight[7], volume[6], pieces[6],
      pallets[6];
};
void rte_net_change_row(const RouteSummaryTotals& t, NetChangeRow& row);
void rte_net_change_difference(const RouteSummaryTotals& before, const RouteSummaryTotals& after, NetChangeRow& row);

// Stop Info of order moves: writes the changed working copy, opens the route editor in map mode
// over the first `n` (1 or 2) IDs of `ids` (6 characters each, the route's own first) and reads
// the route back as the editor left it. 251 when the editor's OK accepted, else 242; with two
// routes the caller writes and reads back the other one itself.
int rte_edit_changed_routes(RouteRecord& route, const char* ids, int n);
// Stop Info of a stop move: writes both working copies, opens the editor on both in map mode and
// reads both back: 251 or 242.
int stp_edit_moved_routes(RouteRecord& target, RouteRecord& originating);
