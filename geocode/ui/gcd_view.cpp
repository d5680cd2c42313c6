#include "geocode/ui/gcd_view.h"

#include <cstring>

#include "mapview/map_edit.h"
#include "mapview/map_graphics.h"
#include "mapview/map_highlight.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/location_record.h"

namespace {
constexpr std::int32_t kFocalScale = 10;  // the focal scale of a looked-at address: a few blocks
}  // namespace

void gcd_view_address(const LocationRecord& location) {
  MapState& m = map_state();
  const ViewExtent view = m.view, home = m.reset_view;
  // The address's line stays in the highlight list after the view, as Highlight Road keeps a name.
  char line[20];
  std::memcpy(line, location.address[1], sizeof line);
  bool blank = true;
  for (char c : line) blank = blank && (c == ' ' || c == '\0');
  if (!blank) map_highlight_add(line);
  // The point is shown from memory: no record of the environment is written or erased for it.
  const MapShownPoint point{location.latitude, location.longitude, kFocalScale};
  map_view_location(point);
  m.view = view;
  m.reset_view = home;
  rec_refresh_map_params(m.view);
  map_apply_visibility();
  map_redraw(1, 1, 1, 1);
  app_status() = 0;
}
