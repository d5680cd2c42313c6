/*
 * Carries out the desk's actions on routes and pending orders drawn on the map. An action first
 * asks whether the map and the files allow it, then runs a click mode or opens a screen and brings
 * the status line back afterwards. The click handlers turn a position into a route ID, act on it,
 * and return 1 when they did and 0 otherwise. They share the route work record and the route list
 * of the desk state with the rest of the desk.
 */
#include "desk/route_modes.h"

#include <cstring>

#include "desk/click_mode.h"
#include "desk/main_loop.h"
#include "desk/startup_map.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"
#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "mapview/map_truck.h"
#include "orders/ui/bld_map_actions.h"
#include "platform/display/display.h"
#include "records/env_file.h"
#include "process/app_process.h"
#include "routebuild/bld_route_building.h"
#include "routebuild/bld_zone_summary.h"
#include "routes/route_check.h"
#include "routes/ui/route_detail.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_filter.h"
#include "routes/ui/route_info.h"
#include "routes/ui/route_list.h"
#include "routes/ui/stop_info.h"
#include "routes/ui/rte_locate_truck.h"
#include "shell/browse_list.h"

namespace {

bool routes_allowed() {
  // The last argument is 1 here, while app_route_filter passes 0 because it needs no routes on the
  // map.
  return bld_map_action_allowed(map_state().layers[kLyRoutes], env_state().route_file, 1) != 0;
}

// The ID of the drawn route under a click (its 6 characters in the list of drawn routes), or
// nullptr.
const char* clicked_route(std::int16_t x, std::int16_t y) {
  MapState& m = map_state();
  std::int16_t segment = -1, route = -1;
  map_route_at(2, m.routes, x, y, m.view, m.device_w, m.device_h, segment, route);
  const RecordList* drawn = m.route_list;
  // Route numbers count from 1 and ids_used counts bytes. With 18 bytes used and IDs of 6, routes
  // 1 to 3 pass and 4 is refused.
  if (route < 1 || drawn == nullptr || drawn->ids == nullptr || route > drawn->ids_used / drawn->id_len) return nullptr;
  // Points into the drawn list itself, so the ID is valid only while that list's storage stays as
  // it is. Route 3 with IDs of 6 starts at byte 12.
  return drawn->ids + (route - 1) * drawn->id_len;
}

// A click on a route switches its travel path: the route work record takes the route's ID.
int toggle_travel_path(std::int16_t x, std::int16_t y) {
  DeskState& d = desk_state();
  const char* id = clicked_route(x, y);
  if (id == nullptr) return 0;
  if (d.route_work.size() >= 10) {
    // Ten bytes are blanked before the six of the ID go in, so nothing of an earlier key stays
    // behind it.
    std::memset(d.route_work.data(), ' ', 10);
    std::memcpy(d.route_work.data(), id, 6);
  }
  app_toggle_path_route(id);
  return 1;
}


// A click on a route opens the route editor on it; the map follows what the editor changed.
int edit_clicked_route(std::int16_t x, std::int16_t y) {
  MapState& m = map_state();
  DeskState& d = desk_state();
  const char* id = clicked_route(x, y);
  if (id == nullptr) return 0;
  if (!d.route_list || d.route_list->key == nullptr) return 0;
  // After app_route_list_setup the list's key is the start of the route work record, so this sets
  // the ID in that record as well.
  std::memcpy(d.route_list->key, id, 6);
  display::mouse_hide();
  const int changed = rte_edit_route(*d.route_list, kRtePageStops);
  // The editor gets the list by reference; this marks it as a route list again, whatever the
  // editor left there.
  d.route_list->kind = 'r';
  display::mouse_show();
  // Only a reported change marks the routes as changed, but the click counts as handled either
  // way.
  if (changed != 0) m.routes_changed = true;
  return 1;
}

// A click on a route shows its week chart; the route is read into the route work record.
int detail_clicked_route(std::int16_t x, std::int16_t y) {
  DeskState& d = desk_state();
  const char* id = clicked_route(x, y);
  if (id == nullptr) return 0;
  if (d.route_work.size() < sizeof(RouteRecord)) d.route_work.resize(sizeof(RouteRecord));
  // Taken after the resize, which may move the buffer and must first make room for a whole
  // RouteRecord.
  auto* work = reinterpret_cast<RouteRecord*>(d.route_work.data());
  std::memset(work, ' ', sizeof *work);
  std::memcpy(work->id, id, 6);
  const std::int16_t st = rte_read_route(env_state().route_file, *work, 6);
  // Cleared before the result is tested, so a failed read leaves no status behind for later code
  // to act on.
  app_status() = 0;
  if (st <= 0) return 0;
  display::mouse_hide();
  rte_route_detail(*work);
  display::mouse_show();
  return 1;
}

// Does nothing on purpose: the route detail mode passes it where the travel path mode passes
// app_click_quick_refresh.
void no_refresh() {}

const ClickModeDef kEditRoute{" EDIT ROUTE...Click on the route you would like to review ", ClickNeeds::None, true,
                              PromptAgain::AfterSuccess, app_click_release_first, edit_clicked_route, nullptr};

const ClickModeDef kShowTravelPath{" SHOW TRAVEL PATH...Click on the route you would like to work with",
                                   ClickNeeds::None, true, PromptAgain::AfterSuccess, app_click_release_first,
                                   toggle_travel_path, app_click_quick_refresh};

const ClickModeDef kRouteDetail{" ROUTE DETAIL...Click on the route you would like to work with ", ClickNeeds::None,
                                false, PromptAgain::AfterSuccess, app_click_release_first, detail_clicked_route,
                                no_refresh};

}  // namespace

void app_route_detail_mode() {
  if (!routes_allowed()) return;
  app_click_mode_run(kRouteDetail);
}

void app_route_info() {
  if (!routes_allowed()) return;
  app_status_prompt(" ROUTE INFO...Click on the route you would like to work with ");
  rte_route_info();
  app_status_refresh();
}

void app_stop_info() {
  if (!routes_allowed()) return;
  app_status_prompt(" STOP INFO...Click on the stop you would like to work with");
  stp_stop_info();
  app_status_refresh();
}

void app_show_travel_path_mode() {
  if (!routes_allowed()) return;
  app_click_mode_run(kShowTravelPath);
}

void app_edit_route_mode() {
  if (!routes_allowed()) return;
  app_click_mode_run(kEditRoute);
}

void app_locate_truck() {
  if (!routes_allowed()) return;
  MapState& m = map_state();
  // Without a route list there is nothing to search, but the bars and the status line are still
  // restored.
  if (m.route_list != nullptr) map_locate_truck(*m.route_list, m.view);
  app_repaint_bars();
  app_status_refresh();
}

void app_route_filter() {
  if (bld_map_action_allowed(map_state().layers[kLyRoutes], env_state().route_file, 0) == 0) return;
  rte_display_filter();
  app_repaint_bars();
  app_status_refresh();
}

namespace {

// The screens over the plotted pending orders, once the map shows them; the map after them.
void over_pending_orders(int (*screen)(), bool redraw) {
  EnvState& env = env_state();
  if (bld_map_action_mode(env.order_file, env.route_file, false, kWantPending) == 0) return;
  // The screen's result is ignored, so the repainting below follows a cancelled screen too. Route
  // building asks for a map redraw as well; the zone summary does not.
  screen();
  if (redraw) desk_map_refresh();
  app_repaint_bars();
  app_status_refresh();
}

}  // namespace

void app_route_building() { over_pending_orders(bld_route_building, true); }

void app_order_zone_summary() { over_pending_orders(bld_order_zone_summary, false); }

// The form's day and minute go by reference, so what it enters lands in the map's own variables.
// desk_state_reset replaces the whole map state, so the map hook must be installed again after it.
void app_route_hooks_install() {
  rte_list_hooks().totals = [](RecordList& list) { rte_route_totals(list); };
  map_state().hooks.locate_truck_form = [](std::int16_t& day, std::int16_t& minute) {
    return rte_locate_truck_form(day, minute) != 0;
  };
}
