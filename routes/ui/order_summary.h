// The Route Order Summary page of the route editor: the route's orders stop by stop, with a
// total line for the first and the last stop, the counts of deliveries and pick-ups and the
// route's order totals; orders are added, deleted, viewed in the order form, moved and split
// from here, and an order's ID, class, quantities and split mark are edited in the grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/list.h"
#include "records/route_record.h"
#include "routes/ui/route_editor.h"
#include "shell/frm_language.h"

// Exit codes of the page's own buttons and keys.
inline constexpr int kOsmView = 30, kOsmAdd = 200, kOsmDelete = 204, kOsmMove = 221, kOsmSplit = 222;
inline constexpr int kOsmFocusId = 300, kOsmTabOnCancel = 313, kOsmNoAction = 999;
inline constexpr int kOsmHelp = 51;

// The grid's columns.
enum RteOrderColumn { kOcSn, kOcLocation, kOcLabel, kOcOrder, kOcClass, kOcWeight, kOcVolume, kOcPieces,
                      kOcPallets, kOcSplit, kOcColumns };

// The page's counts and totals (pallets in tenths).
struct RteOrderTotals {
  std::int32_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  std::int16_t deliveries = 0, pickups = 0;
};
// Over the entries in use: the totals, and the deliveries and pick-ups by kind (a pick/drop
// order counts in both). The pallets are the route's pallet load where one is computed.
void rte_order_summary_init(const RouteRecord& route, RteOrderTotals& totals);

// The grid's rows for the route, and the order entry each row stands for (-1: a stop or total
// row without an order).
void rte_order_summary_fill(const RouteRecord& route, kit::ListWin& list, std::vector<int>& row_entry);

// The page's exit codes: its own stand for themselves, the Alt keys of its buttons become their
// codes, anything else 999.
int rte_order_summary_code(int code);

// Rows whose first cell names the first or the return stop or a pseudo-stop: no order there.
bool rte_order_summary_stop_row(const std::string& code2);

// Whether the form may end with `code` (mapped): 0, or the message that keeps it open.
// `selected` is the selected row (-1 none) and `row_code` its first cell.
int rte_order_summary_leave_check(const RouteRecord& route, int selected, const std::string& row_code, int code);

// The check of a grid cell being left: `text` is what the cell holds and gets what it is to
// show. `entry` is the row's order entry (-1 none); `row_code` the row's first cell. 0 taken
// (the entry and the totals follow), else the message that refuses it.
int fld_order_grid10_exit_check(RouteRecord& route, int entry, const std::string& row_code, int column,
                                std::string& text, RteOrderTotals& totals);

// The entries of the marked rows, one flag byte per entry: true when any is flagged.
bool rte_marked_order_entries(const kit::ListWin& list, const std::vector<int>& row_entry,
                              std::uint8_t flags[kRouteOrders]);

struct RteOrderSummaryPage {
  FormPtr form;
  kit::ListWin* list = nullptr;
  int list_field = -1;
  char id[6] = {};
  char date[6] = {};
  char time[4] = {};
  RteOrderTotals totals;
  std::vector<int> row_entry;
  int selected = -1;           // the selected row, -1 until the first key in the grid
  char order_text[12] = {};    // the selected row's order ID and location, blank-filled
  char location_text[12] = {};
  std::string class_list;
  RouteRecord* route = nullptr;  // the editor's working copy while the page runs
  struct FieldIds {
    int id = -1, date = -1, time = -1, deliveries = -1, pickups = -1, weight = -1, volume = -1, pieces = -1,
        pallets = -1, cancel = -1;
  } ids;
};

// Runs the page on the editor's working copy: the exit code for the editor (0, 1, 40, 42, 43,
// 210, 212, 302, and 221 or 222 after a move or a split, which wrote the routes). The form stays
// for the next route unless the code leaves the page.
int rte_order_summary(RteEditor& editor);
