// The " Order List " over the current order file, the order edit loop every order screen goes
// through, and the " Order Totals " popup.
#pragma once

#include <cstdint>

#include "platform/kit/form.h"
#include "records/order_record.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

inline constexpr int kOrdListHelp = 101, kOrdTotalsHelp = 102;
inline constexpr std::int16_t kOrdNoOrders = 103, kOrdUnreadable = 746;

// What the Order List changes of the map's order plot: the plot mode ('0' every order, '2'
// the marked ones) and the rebuild flag; `routed_source` when the map plots routed orders.
struct OrdPlot {
  char* mode = nullptr;
  std::int16_t* rebuild = nullptr;
  bool routed_source = false;
};

// Order > List over the marked-order list (the program's long-lived list of kind 'o', whose IDs
// are the orders plotted): the window works on a copy of the marks, which become the program's
// only when it is left with OK. 1 when the map must be redrawn.
int ord_order_list(RecordList& marked, const OrdPlot& plot);
// Sets the list up for orders over `buffer` (an order record) and reads the first order: 0, or
// 103 when the file holds none (the key is then blank).
std::int16_t ord_order_list_init(RecordList& list, OrderRecord& buffer, bool routed_source);
// The buttons of the window: 1 when it is to end; `changed` set by Add, Copy, Delete and edits.
int ord_order_list_buttons(kit::Form& list_form, int exit_code, RecordList& list, int& changed);
// The " Order List " window over the list: its exit code, or -1 when it cannot be built.
int ord_order_list_window(RecordList& list, int& changed);

// Edits the order of the list's current key (blank: a new order) and steps with Next, Prev,
// Increment and a chosen ID; every exit but Cancel writes a new or changed order. 1 when a new
// order was saved, a destination changed or the location editor opened from the form says so.
// A list of kind 'r' holds a route in its record and names one of its order entries (0..99) by
// its entry index: that order is edited in the form with its origin and destination fixed, and
// the entry takes the form's values only after OK (Esc and Cancel leave it as it was);
// Increment, Next, Prev and a new ID are refused with 7602; the origin and destination still
// open the location editor. The route record itself is the caller's to save; 1 when the entry
// changed or the location editor says the map must be redrawn.
int ord_edit_order(RecordList& list);

// The six totals: orders, weight, volume, pieces, pallets (tenths) and frequency, 64-bit.
struct OrdTotals {
  std::int64_t orders = 0, weight = 0, volume = 0, pieces = 0, pallets = 0, frequency = 0;
};
// One order's share: its quantities once and frequency 1, or times its frequency above 1.
void ord_totals_add_order(const OrderRecord& order, OrdTotals& totals);
// Over the list's marked IDs, or every order of the file when none is marked.
void ord_totals_accumulate(RecordList& list, OrdTotals& totals);
// The popup.
void ord_order_totals(RecordList& list);
