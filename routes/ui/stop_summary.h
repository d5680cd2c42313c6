// The Route Stop Summary page of the route editor: the route's header, one row per stop with
// its arrival, window mark, early/late text, drive, off-duty, wait and service minutes and
// distance, the route's totals, and the buttons to recalculate, review the net change,
// re-sequence and move on.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/kit/list.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_totals.h"
#include "shell/frm_language.h"

// Exit codes of the page's own buttons.
inline constexpr int kStsOptions = 217, kStsRecalc = 218, kStsSequence = 219, kStsNetChange = 220;
inline constexpr int kStsSelectStop = 10, kStsFocusFirst = 300, kStsTabOnCancel = 313;

struct RteStopSummaryPage {
  FormPtr form;
  kit::ListWin* list = nullptr;
  int list_field = -1;
  // The header fields' variables.
  char id[6] = {};
  char date[6] = {};
  char time[4] = {};
  char route_class = '1', route_type = 'L', pay_type = 'N';
  // Totals shown on the page's bottom line.
  char cost[10] = {}, hours[6] = {}, drive[6] = {}, off_duty[5] = {}, wait[6] = {}, service[5] = {}, distance[6] = {};
  RouteSummaryTotals before, current;
  StopOrderIndex before_index{}, current_index{};
  RouteRecord* route = nullptr;  // the editor's working copy while the page runs
  bool changed = false;          // Sequence changed the stops
  int message = 0;               // a grid message waiting for the border
  // Field numbers, found by name once the form is built.
  struct FieldIds {
    int id = -1, date = -1, time = -1, cost = -1, hours = -1, drive = -1, off_duty = -1, wait = -1, service = -1,
        distance = -1, cancel = -1;
  } ids;
};

// Runs the page on the editor's working copy: the exit code for the editor (0, 1, 41, 42, 43,
// 208, 210, 212, 302). The page's form stays for the next route unless the code leaves it.
int rte_stop_summary(RteEditor& editor);

// The grid check of a stop row's cell (column 6..10) with the typed text: 0 stored (or nothing
// to store), else the message that refuses it. Totals follow the store.
int fld_order_grid11_exit_check(RouteRecord& route, int row, int column, const char* text, RouteSummaryTotals& totals);
// The texts of one stop row as the page shows them (11 cells), `clock` running on from the
// previous row; used by the page and its tests.
void rte_fill_stop_rows(RouteRecord& route, kit::ListWin& list);
