// The " Insert Stop " window: the stops of the route an order is copied into, from which the
// dispatcher picks the stop before which the order's new pick-up or delivery stop goes (or the
// stop at the order's location itself).
#pragma once

#include "routes/route_copy_orders.h"

inline constexpr int kRteInsertStopHelp = 84;

// The chooser of one order copy run over the window: the chosen sequence position (Enter, or a
// click on a stop's ID), or -1 after Cancel or Esc. The window is made at the run's first
// question and stays until the last copy of the chooser goes. A 645 pending in app_status (a
// delivery chosen before its pick-up) is shown over the window, whose cursor stays where it
// was, before the choice is asked again.
RteStopChooser rte_insert_stop_window();
