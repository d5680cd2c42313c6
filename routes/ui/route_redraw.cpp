#include "routes/ui/route_redraw.h"

#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "records/rec_util.h"
#include "shell/browse_list.h"

void rte_redraw_after_change(const RouteRecord& route) {
  MapState& m = map_state();
  RecordList* list = m.route_list;
  if (list == nullptr || list->ids == nullptr || list->id_len != 6 || list->ids_used <= 0) return;
  std::int16_t at = 0;
  if (rec_jump_search(list->ids, list->ids_used, 6, route.id, &at) != 0) return;
  // The changed route stands in as the list's record for the rebuild of its one entry.
  RouteRecord copy = route;
  void* record = list->record;
  list->record = &copy;
  ViewExtent extent = m.view;
  map_route_list_build(*list, m.routes, '3', extent, at / 6);
  list->record = record;
  m.routes_changed = true;
}
