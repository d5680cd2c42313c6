// The run behind Multiple Route Rename: optionally every route's dispatch moved to the latest
// its windows and the router's planning period allow, then the routes sorted into the rename
// rows by their dispatch and renamed row by row in order of dispatch, each from the row's start
// number by its increment.
#pragma once

#include <cstdint>

#include "records/rename_rows_record.h"
#include "records/route_record.h"
#include "schedule/sch_time.h"
#include "shell/browse_list.h"

inline constexpr std::int16_t kSchRenameDone = 198, kSchRenameIdTaken = 844, kSchRenameNoFit = 845;

// Over the list's marked routes (mode 1 or 2; the marks are cleared when no row fails) or every
// route of the list's file. 0, or the 1-based row whose numbers do not fit its ID length (no
// route renamed then). `renamed` gets the number of routes given a new ID; app_status is left
// 198 when done, 845 when a row failed, else the last rename failure (844, 571, 572, 573).
// The list's key gets the lowest new ID. With `shift` 'Y' each route is first moved as late as
// allowed and saved with its member record.
int sch_shift_dispatch_times(const RenameRowsRecord& rows, int& renamed, RecordList& list, char shift);

// The router's planning period (the router request "comrtr  "): its first date and time is the
// latest a route may be dispatched, its last the latest service start of a route's last stop.
// A blank or unreadable text is no date (0x8000) or no time (-1).
struct SchPlanningPeriod {
  std::int16_t first_date = INT16_MIN, first_time = -1, last_date = INT16_MIN, last_time = -1;
};
SchPlanningPeriod sch_router_period();

// Minutes the route's dispatch may move later: bounded by the period's first date and time at
// the first stop, its last at the last stop's service start, and the order and location windows
// of the stops between (as the window slack has them). 0 for a route without a dispatch.
std::int32_t sch_latest_dispatch_slack(const RouteRecord& route, const StopBounds* bounds72,
                                       const SchPlanningPeriod& period);

// The new ID of the n-th number of a row: the prefix's characters up to its first blank (at most
// length - 1 of them), then `number` zero-filled to fill `length`, then blanks to 6.
void sch_rename_row_id(const RenameRow& row, std::int32_t number, char* out6);
