#include "mapview/map_trace_path.h"

#include <algorithm>
#include <cstdlib>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_cache.h"
#include "mapview/map_markers.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/form.h"
#include "shell/dlg_mouse.h"

namespace {

constexpr std::int16_t kTraceColour = 14;
constexpr std::int16_t kTraceStyle = 2;
constexpr int kVertexPixels = 10;
constexpr int kEndPixels = 2;

// A left press on the map band: 1; Esc, the right button or the window closing: 0 (the user
// leaves the tracing); anything else is passed over.
int wait_click(std::int16_t& x, std::int16_t& y) {
  const MapState& m = map_state();
  for (;;) {
    const kit::Input in = kit::read_input();
    if (in.code == -1 || in.code == key::Esc) return 0;
    if (in.code != kit::result::MouseEvent) continue;
    if (in.mouse.mask & display::kMaskRightDown) return 0;
    if ((in.mouse.mask & display::kMaskLeftDown) == 0) continue;
    if (in.mouse.y < kMapBandTop || in.mouse.y >= m.device_h - kMapBandBelow) continue;
    x = static_cast<std::int16_t>(in.mouse.x);
    y = static_cast<std::int16_t>(in.mouse.y);
    return 1;
  }
}

std::int64_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const MapGeoServices& g = map_geo_services();
  return g.straight_line_distance ? g.straight_line_distance(x1, y1, x2, y2) : 0;
}

}  // namespace

std::int32_t map_trace_link_path(std::int16_t end_x, std::int16_t end_y, std::int16_t start_x, std::int16_t start_y,
                                 const ViewExtent& view) {
  gk_word w = 0, h = 0;
  gk_device_size(w, h);
  if (w <= 0) w = map_state().device_w;
  if (h <= 0) h = map_state().device_h;
  const std::int64_t V = distance(view.x_min, view.y_min, view.x_min, view.y_max);
  const std::int64_t bottom = distance(view.x_min, view.y_min, view.x_max, view.y_min);
  const std::int64_t top = distance(view.x_min, view.y_max, view.x_max, view.y_max);
  const std::int64_t M = (bottom + top) / 2;
  gk_set_color(kTraceColour);
  gk_line_style(kTraceStyle);

  std::int16_t vx = start_x, vy = start_y;        // the vertex the current segment starts at
  std::int16_t lx = start_x, ly = start_y;        // the last point drawn
  std::int16_t cx = start_x, cy = start_y;        // the last click
  std::int64_t total = 0;
  bool done = false;
  while (!done) {
    while (std::abs(vx - cx) < kVertexPixels && std::abs(vy - cy) < kVertexPixels && !done) {
      if (wait_click(cx, cy) == 0) return 0;
      if (std::abs(cx - end_x) <= kEndPixels && std::abs(cy - end_y) <= kEndPixels) {
        done = true;
        cx = end_x, cy = end_y;
        continue;  // the final click draws nothing
      }
      if (cx == lx && cy == ly) continue;
      dlg_mouse_hide();
      gk_line_to(cx, cy);
      dlg_mouse_show();
      lx = cx, ly = cy;
    }
    // A segment from vertex to vertex: small hand movements in between do not count.
    const std::int64_t gx = std::int64_t{std::abs(vx - cx)} * M * 20 / w;
    const std::int64_t gy = std::int64_t{std::abs(vy - cy)} * V * 20 / h;
    total += map_distance_wide(gx, gy);
    vx = cx, vy = cy;
  }
  const std::int64_t result = total / 20;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, 1, 32767));
}
