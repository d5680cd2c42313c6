/*
 * Links the map's click actions to the status window and the mouse through optional hooks and one
 * blocking wait, leaving the clicked point both in the caller's variables and in the shared map
 * state.
 */
#include "routebuild/bld_click.h"

#include "mapview/map_state.h"
#include "records/env_file.h"
#include "shell/browse_list.h"
#include "shell/dlg_mouse.h"

void bld_prompt(const char* text) {
  if (auto p = map_state().hooks.status_prompt) p(text);
}

void bld_status_back() {
  if (auto r = map_state().hooks.status_refresh) r();
}

bool bld_wait_click(std::int16_t& x, std::int16_t& y) {
  int cx = 0, cy = 0;
  if (dlg_wait_click(&cx, &cy) != 1) return false;
  x = std::int16_t(cx);
  y = std::int16_t(cy);
  map_state().mouse_x = x;
  map_state().mouse_y = y;
  return true;
}

bool bld_routed_source() { return grenv::word(env_state().grenv, grenv::kDisplayToggle) == 0; }

const char* bld_listed_route(int route_index) {
  const RecordList* list = map_state().route_list;
  if (list == nullptr || list->ids == nullptr || list->id_len != 6) return nullptr;
  // ids_used counts bytes: 18 means three routes, so index 3 gives ids + 12 and index 4 gives
  // null.
  return route_index >= 1 && route_index <= list->ids_used / 6 ? list->ids + 6 * (route_index - 1) : nullptr;
}
