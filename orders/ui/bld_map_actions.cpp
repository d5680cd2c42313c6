/*
 * Guards map actions before they start and refreshes the map after them. The checks pick the first
 * refusal that applies, show its message and return 0. The order check may first switch the layer
 * and the source in the shared map state, and on success it redraws through the same finishing
 * routine that callers use after an action.
 */
#include "orders/ui/bld_map_actions.h"

#include "mapview/map_display_settings.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "records/env_file.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"

int bld_map_action_allowed(std::int16_t routes_shown, KeyedFile* route_file, int routes_needed) {
  int refusal = 0;
  if (route_file == nullptr) {
    refusal = kMsgNoRouteFile;
  } else if (routes_shown == 0) {
    refusal = kMsgRoutesNotShown;
  } else if (routes_needed != 0) {
    const RecordList* list = map_state().route_list;
    if (list == nullptr || list->ids_used <= 0) refusal = kMsgNoMarkedRoutes;
  }
  if (refusal == 0) return 1;
  dlg_message_number(refusal);
  return 0;
}

int bld_map_action_mode(KeyedFile* order_file, KeyedFile* route_file, bool plot_may_be_empty, int wanted) {
  MapState& m = map_state();
  // Read afresh on each call, because map_toggle_display may change the source between the first
  // test and the later ones.
  const auto pending = [] { return grenv::word(env_state().grenv, grenv::kDisplayToggle) != 0; };
  if (wanted != kWantAnySource) {
    m.layers[kLyOrders] = 1;
    // Toggles only when the sources differ: kWantRouted while pending gives false != true, so the
    // display switches. A refusal further down does not undo the switch or the layer turned on
    // above.
    if ((wanted == kWantPending) != pending()) {
      map_toggle_display(false);
      // The plot follows the source before its count is judged.
      m.orders.mode = '0';
      m.orders.rebuild = 1;
      // The usage counts went by the old plot's indexes; the next order move counts them again.
      m.orders.usage.clear();
      map_plot_orders_for_redraw(m.view);
    }
  }
  int refusal = 0;
  if (pending() && order_file == nullptr) refusal = kMsgNoOrderFile;
  else if (!pending() && route_file == nullptr) refusal = kMsgNoRouteFile;
  else if (m.layers[kLyOrders] == 0) refusal = kMsgOrdersNotShown;
  else if (m.orders.count <= 0 && !plot_may_be_empty) refusal = kMsgNoCandidateOrders;
  if (refusal != 0) {
    dlg_message_number(refusal);
    return 0;
  }
  bld_map_action_finish(-1, false, false);
  return 1;
}

void bld_map_action_finish(int route_index, bool rebuild_plot, bool keep_cache) {
  MapState& m = map_state();
  // route_index counts from 0 but map_read_listed_route from 1, so index 0 reads route 1. If the
  // read fails, the display list is not rebuilt, but the redraw still follows.
  if (route_index >= 0 && m.route_list != nullptr && map_read_listed_route(static_cast<std::int16_t>(route_index + 1))) {
    // The build gets a copy, so m.view keeps its value whatever happens to the extent.
    ViewExtent extent = m.view;
    map_route_list_build(*m.route_list, m.routes, '3', extent, route_index);
  }
  if (rebuild_plot) {
    m.orders.rebuild = 1;
    m.orders.mode = '0';
    m.orders.usage.clear();
  }
  dlg_mouse_hide();
  map_redraw(1, 1, keep_cache ? 0 : 1, 1);
  dlg_mouse_show();
  if (m.hooks.status_refresh) m.hooks.status_refresh();
  if (m.hooks.repaint_bars) m.hooks.repaint_bars();
}
