/*
 * Runs the editing of nodes, links and locations by clicks on the map. A command is usually a
 * constant ClickModeDef: a menu function hands it to app_click_mode_run, which calls the handler
 * for a click, and the handler passes the position on with the current view and device size and
 * returns nonzero when the map changed. A move waits for its second click inside the handler and
 * then clears the shared move_state. Adding links and tracing a path loop here instead, because
 * the functions they call are given no click position. The hooks must be installed before another
 * screen calls through them.
 */
#include "desk/edit_modes.h"

#include <cstdint>

#include "desk/click_mode.h"
#include "desk/menu_dialogs.h"
#include "desk/menu_table.h"
#include "desk/startup_map.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"
#include "geocode/ui/gcd_geocode.h"
#include "locations/loc_state.h"
#include "locations/ui/loc_edit.h"
#include "mapview/map_edit.h"
#include "mapview/map_params.h"
#include "mapview/map_picks.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "network/ui/mtx_path_dialog.h"
#include "network/ui/net_map_actions.h"
#include "platform/display/display.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "shell/dlg_mouse.h"

#include <cstring>
#include <memory>

namespace {

// The number is both the status edit_node looks for after a pick and the message it then shows.
constexpr int kMsgReadOnly = 699;

const ViewExtent& view() { return map_state().view; }
std::int16_t W() { return map_state().device_w; }
std::int16_t H() { return map_state().device_h; }


// The action letter selects what happens to the node: 's' from edit_node, 'd' from delete_node,
// 'm' from merge_node. The call also fills sx, sy and id, which are dropped here; the mode goes by
// the return value alone.
int pick_node(std::int16_t x, std::int16_t y, char action) {
  DeskState& d = desk_state();
  d.click_kind = 2;
  std::int16_t sx = 0, sy = 0;
  char id[8];
  return net_pick_node(2, x, y, view(), W(), H(), sx, sy, id, action);
}

// A nonzero result together with status 699 brings up the read-only message. The result is still
// returned unchanged, so the mode treats the click as a success and prompts again.
int edit_node(std::int16_t x, std::int16_t y) {
  const int r = pick_node(x, y, 's');
  if (r != 0 && app_status() == kMsgReadOnly) {
    desk_message_number(kMsgReadOnly);
    // The status outlives this click: left at 699, it would be copied into the saved context at
    // the next program switch.
    app_status() = 0;
  }
  return r;
}
int delete_node(std::int16_t x, std::int16_t y) { return pick_node(x, y, 'd'); }
int merge_node(std::int16_t x, std::int16_t y) { return pick_node(x, y, 'm'); }

int add_node(std::int16_t x, std::int16_t y) {
  desk_state().click_kind = 2;
  char id[8];
  std::int16_t sx = 0, sy = 0;
  // label_kinds is indexed by object: 0 for links, 1 for locations, 2 for nodes.
  return map_add_node(2, x, y, view(), W(), H(), map_state().label_kinds[2], id, sx, sy);
}

// A move: the first click picks, a second one places.
int move_with(int (*pick)(std::int16_t, std::int16_t, std::int16_t, const ViewExtent&, std::int16_t, std::int16_t),
              int (*place)(std::int16_t, std::int16_t, std::int16_t, const ViewExtent&, std::int16_t, std::int16_t),
              const char* second_prompt, std::int16_t x, std::int16_t y) {
  // When the pick returns 0 the handler ends at once, without asking for a second click.
  if (pick(2, x, y, view(), W(), H()) == 0) return 0;
  // The button may still be down from the picking click; without this wait the same press could be
  // taken for the placing one.
  dlg_wait_button_release();
  app_status_prompt(second_prompt);
  std::int16_t cx = 0, cy = 0;
  int result = 0;
  // Anything but 1 means no click to place at, so result stays 0 and the mode sees an unchanged
  // map.
  if (desk_next_click(cx, cy) == 1) result = place(2, cx, cy, view(), W(), H());
  // Cleared only after the placing, and also when the second click was refused, so that a started
  // move does not carry over to the next click.
  map_edit_state().move_state = 0;
  return result;
}

int move_node(std::int16_t x, std::int16_t y) {
  return move_with(map_move_node_pick, map_move_node, " MOVE NODE...Now click where you want to move the node to ",
                   x, y);
}

int edit_link(std::int16_t x, std::int16_t y) {
  desk_state().click_kind = 2;
  int changed = 0;
  return net_edit_link(2, x, y, W(), H(), view(), map_state().label_kinds[0], &changed);
}

int split_link(std::int16_t x, std::int16_t y) {
  desk_state().click_kind = 2;
  return net_split_link(x, y, view(), W(), H());
}

int edit_location(std::int16_t x, std::int16_t y) {
  desk_state().click_kind = 2;
  return map_edit_location_click(2, x, y, view(), W(), H());
}
int add_location(std::int16_t x, std::int16_t y) {
  desk_state().click_kind = 2;
  // This mode also runs while the locations layer is hidden (ClickNeeds::None), so the call is
  // told whether the layer is shown.
  return map_add_location(2, x, y, view(), W(), H(), map_state().label_kinds[1],
                          app_layer_shown(kLayerLocations));
}
int move_location(std::int16_t x, std::int16_t y) {
  return move_with(map_move_location_pick, map_move_location,
                   " MOVE LOCATION...Now click where you want to move the location to ", x, y);
}
int delete_location(std::int16_t x, std::int16_t y) {
  desk_state().click_kind = 2;
  return map_delete_location(2, x, y, view(), W(), H());
}
int connect_location(std::int16_t x, std::int16_t y) { return map_attach_locations(2, x, y, view(), W(), H()); }

// Edit Location redraws with the pointer hidden, and the bars are repainted after every click.
void location_redraw() {
  display::mouse_hide();
  map_redraw(1, 1, 1, 1);
  app_repaint_bars();
  display::mouse_show();
}

// The pick works on drawn nodes, so the mode is refused while the network is hidden. The release
// step keeps the click that chose the menu item from counting as the first click on the map. With
// on_change null, a change is followed by the plain refresh.
const ClickModeDef kEditNode{" EDIT NODE...Click on the node you would like to edit ", ClickNeeds::Network, true,
                             PromptAgain::AfterSuccess, app_click_release_first, edit_node, nullptr};
// A new node needs no existing one to click on, so no layer is required.
const ClickModeDef kAddNode{" ADD NODE...Click where you would like to add a node ", ClickNeeds::None, true,
                            PromptAgain::Always, app_click_release_first, add_node, app_click_quick_refresh};
const ClickModeDef kMoveNode{" MOVE NODE...Click on the node you would like to move ", ClickNeeds::Network, true,
                             PromptAgain::Always, app_click_release_first, move_node, app_click_quick_refresh};
const ClickModeDef kDeleteNode{" DELETE NODE...Click on the node you would like to delete ", ClickNeeds::Network,
                               true, PromptAgain::Always, app_click_release_first, delete_node,
                               app_click_quick_refresh};
// Here and in kSplitLink a click on the title, menu or status row does not end the mode, unlike in
// the node modes.
const ClickModeDef kEditLink{" EDIT LINK ...Click on the link you would like to edit ", ClickNeeds::Network, false,
                             PromptAgain::AfterSuccess, app_click_release_first, edit_link, nullptr};
// The two links are named by the node they share, so the handler is a node pick with action 'm'.
const ClickModeDef kMergeLink{" MERGE LINK...Click on the node that has the two links ", ClickNeeds::Network, true,
                              PromptAgain::Never, app_click_release_first, merge_node, nullptr};
const ClickModeDef kSplitLink{" SPLIT LINK...Click on the link you want to split ", ClickNeeds::Network, false,
                              PromptAgain::Always, app_click_release_first, split_link, nullptr};
// The location modes have no release step before their first wait. This one replaces the plain
// refresh with location_redraw, which also repaints the bars.
const ClickModeDef kEditLocation{" EDIT LOCATION... Click on the location you want to edit", ClickNeeds::Locations,
                                 true, PromptAgain::Always, nullptr, edit_location, location_redraw};
const ClickModeDef kAddLocation{" ADD LOCATION... Click on the location you want to add", ClickNeeds::None, true,
                                PromptAgain::AfterSuccess, nullptr, add_location, nullptr};
const ClickModeDef kMoveLocation{" MOVE LOCATION...Click on the location you would like to move ",
                                 ClickNeeds::Locations, true, PromptAgain::Always, nullptr, move_location,
                                 app_click_quick_refresh};
const ClickModeDef kDeleteLocation{" DELETE LOCATION...Click on the location you want to delete",
                                   ClickNeeds::Locations, true, PromptAgain::AfterSuccess, nullptr, delete_location,
                                   nullptr};
const ClickModeDef kConnectLocation{" ATTACH LOCATION...First, click on a location(s), then click on a node ",
                                    ClickNeeds::Locations, true, PromptAgain::AfterSuccess, nullptr, connect_location,
                                    nullptr};

void add_link_mode() {
  // app_click_mode_run is not used here, so the layer check and the wait for the button release
  // are done by hand.
  if (!app_layer_shown(kLayerNetwork)) return desk_message_number(8505);
  dlg_wait_button_release();
  bool changed = false;
  while (net_add_link() != 0) changed = true;
  // The map is refreshed once for the whole series: three links added in a row cost one refresh,
  // and none added costs none.
  if (changed) desk_map_refresh();
  app_status_refresh();
}

// The location editor on its Information page for one location, from the map and from the path
// detail: 1 when it changed.
int edit_one_location(const char id8[8]) {
  // Without an open environment file there is no record to edit, and 0 tells the caller that
  // nothing changed.
  if (env_state().file == nullptr) return 0;
  // The list only points into this buffer, so the buffer is declared first and outlives it.
  auto buffer = std::make_unique<LocationRecord>();
  // Blanks, not zeros, fill the fields that are not set below.
  std::memset(buffer.get(), ' ', sizeof *buffer);
  buffer->kind = 'l';
  // Exactly 8 bytes are copied; the id needs no terminating zero but must be at least that long.
  std::memcpy(buffer->id, id8, 8);
  auto list = app_new_record_list('l', 8, 1, env_state().file, 100);
  list->record = buffer.get();
  // The key is the start of the record itself, not a copy, so a change to those bytes changes the
  // key too.
  list->key = reinterpret_cast<char*>(buffer.get());
  return loc_edit(*list, kLocPageInfo, loc_state().route_class);
}

}  // namespace

// A result outside 1 to 4 starts no mode.
void app_nodes_menu() {
  switch (app_menu_nodes()) {
    case 1: app_click_mode_run(kEditNode); break;
    case 2: app_click_mode_run(kAddNode); break;
    case 3: app_click_mode_run(kMoveNode); break;
    case 4: app_click_mode_run(kDeleteNode); break;
    default: break;
  }
}

void app_links_menu() {
  switch (app_menu_links()) {
    case 1: app_click_mode_run(kEditLink); break;
    case 2: add_link_mode(); break;
    case 3: app_click_mode_run(kMergeLink); break;
    case 4: app_click_mode_run(kSplitLink); break;
    default: break;
  }
}

void app_trace_by_clicks() {
  // The loop has no body because the call does the work; it is repeated until it returns 0, and
  // then the status line is put back.
  while (net_trace_by_clicks() != 0) {
  }
  app_status_refresh();
}

void app_edit_location_mode() { app_click_mode_run(kEditLocation); }
void app_add_location_mode() { app_click_mode_run(kAddLocation); }
void app_move_location_mode() {
  app_click_mode_run(kMoveLocation);
  // move_with returns early on a failed pick without touching move_state, so it is cleared once
  // more when the mode is over.
  map_edit_state().move_state = 0;
}
void app_delete_location_mode() { app_click_mode_run(kDeleteLocation); }
void app_connect_location_mode() { app_click_mode_run(kConnectLocation); }

// The map, location and network code call back through these pointers, so they need not know the
// desk. edit_one_location is local to this file and is reached from outside through the two
// edit_location hooks.
void app_edit_hooks_install() {
  map_state().hooks.node_action = net_node_action;
  loc_state().hooks.goto_record = map_goto_record;
  loc_state().hooks.geocode_location = gcd_geocode_location;
  loc_state().hooks.batch_geocode = gcd_batch_geocode;
  loc_state().hooks.geocode_parameters = gcd_parameters;
  map_edit_hooks().edit_location = edit_one_location;
  net_ui_hooks().edit_location = edit_one_location;
}
