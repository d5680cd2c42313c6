#include "geocode/ui/gcd_view.h"

#include "mapview/map_focal.h"
#include "mapview/map_graphics.h"
#include "mapview/map_markers.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "records/location_record.h"
#include "shell/dlg_mouse.h"

namespace {
constexpr std::int32_t kViewRange = 30;  // 1/10000 degree each way: a few blocks
}  // namespace

void gcd_view_address(const LocationRecord& location) {
  MapState& m = map_state();
  const ViewExtent saved = m.view;
  map_focal_set_view(location.latitude, location.longitude, kViewRange);
  map_redraw(1, 1, 1, 1);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  std::int16_t sx = 0, sy = 0;
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, location.longitude, location.latitude, sx, sy);
  map_draw_location_marker(sx, sy, true, "", kNoLabel);
  int x = 0, y = 0;
  dlg_mouse_show();
  dlg_wait_click(&x, &y);
  dlg_mouse_hide();
  m.view = saved;
  rec_refresh_map_params(m.view);
  map_apply_visibility();
  map_redraw(1, 1, 1, 1);
}
