// Editing on the map: the click handlers of the Location and Network menus' map commands (add,
// move, delete, attach and edit a location; add and move a node), the Goto of the location and
// node lists, and the " View Location " window. Each handler takes the click kind (2 a click on
// the map), the click's device point, the view and the device size, and returns 1 when the map
// must be redrawn.
#pragma once

#include <cstdint>

#include "mapview/view.h"
#include "shell/browse_list.h"

inline constexpr int kMsgStopNotDeleted = 7710;
inline constexpr int kMsgGotoNodeNoCoordinates = 7623;
inline constexpr int kAttachMax = 10;

// What the handlers need of the screens above the map, installed by the desk.
struct MapEditHooks {
  // The location editor on its Information page for one location: 1 when it changed.
  int (*edit_location)(const char id8[8]) = nullptr;
};
MapEditHooks& map_edit_hooks();

// What the move and attach commands keep between their clicks.
struct MapEditState {
  std::int16_t move_state = 0;      // 1 after the first click of a move
  char picked[8] = {};              // the location or node the first click took
  std::int16_t picked_route = -1;   // the route (1-based) whose stop the first click was, -1 none
  char attach[kAttachMax][8] = {};  // locations collected by Attach Location
  int attach_count = 0;
};
MapEditState& map_edit_state();

int map_add_location(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                     std::int16_t h, std::int16_t label_kind, bool locations_shown);
int map_move_location_pick(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                           std::int16_t h);
int map_move_location(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                      std::int16_t h);
int map_delete_location(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                        std::int16_t h);
int map_attach_locations(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                         std::int16_t h);
int map_edit_location_click(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                            std::int16_t h);
// Add Node at the click (mode 2), or the Split Link variant of its form (any other mode): the
// form's result, 1 when the new node was saved (its ID and marker point given back).
int map_add_node(std::int16_t mode, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                 std::int16_t h, std::int16_t label_kind, char* out_id8, std::int16_t& out_x, std::int16_t& out_y);
int map_move_node_pick(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                       std::int16_t h);
int map_move_node(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                  std::int16_t h);

// The Goto button of the location and node lists: app_status 1000 when the map is to be shown,
// else the message (606, 571, 760, 7623).
void map_goto_record(RecordList& list);
// A point looked at that no record stands behind (a geocoded address): the view is centred on
// it at `range` and it is marked at every redraw of the window.
struct MapShownPoint {
  std::int32_t latitude = 0, longitude = 0, range = 0;
};
// The " View Location " window over the map centred on `point`.
void map_view_location(const MapShownPoint& point);
