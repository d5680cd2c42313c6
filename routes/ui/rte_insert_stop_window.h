// The " Insert Stop " window: the stops of the route an order is copied into, from which the
// dispatcher picks the stop before which the order's new pick-up or delivery stop goes (or the
// stop at the order's location itself).
#pragma once

#include "routes/route_copy_orders.h"

inline constexpr int kRteInsertStopHelp = 84;

// The chooser of the order copy over the window: the chosen sequence position, or -1 after
// Cancel or Esc. A 645 pending in app_status (a delivery chosen before its pick-up) is shown
// first.
int rte_insert_stop_choice(const RouteRecord& target, const RouteOrderEntry& entry, const char* pickup8,
                           const char* delivery8, bool delivery, int pickup_position);
RteStopChooser rte_insert_stop_window();
