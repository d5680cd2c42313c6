#include "desk/startup_map.h"

#include <cstring>

#include "mapview/map_colors.h"
#include "mapview/map_focal.h"
#include "mapview/map_graphics.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "network/net_formulas.h"
#include "platform/display/display.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "shell/display_params_form.h"
#include "shell/field_format.h"
#include "desk/menu_dialogs.h"
#include "desk/route_modes.h"
#include "shell/msg_library.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"

namespace {

void show_message(int number) { desk_message_number(number); }

void open_library() {
  if (!msg_library_is_open()) msg_library_open_close(desk_state().deflib_path);
}

bool read_route(const char route_id[6]) {
  DeskState& d = desk_state();
  KeyedFile* routes = env_state().route_file;
  if (routes == nullptr || d.route_work.size() < std::size_t(kRouteWorkSize)) return false;
  std::memset(d.route_work.data(), ' ', 10);
  std::memcpy(d.route_work.data(), route_id, kRouteIdLength);
  return rec_access('r', 'r', routes, d.route_work.data(), kRouteIdLength, kRouteIdLength) > 0;
}

void redraw() { map_redraw(1, 1, 1, 1); }

// After the Environment Display Settings: the layers and labels of the environment's own
// objects are off until the visibility rule, with the record read again, sets them.
void display_params_reload() {
  MapState& m = map_state();
  for (Layer l : {kLyBoundaries, kLyLocations, kLyNetwork, kLyRoutes, kLyOrders, kLyLocationLabels, kLyLinkLabels,
                  kLyNodeLabels, kLyStopLabels, kLyOrderLabels})
    m.layers[l] = 0;
  map_read_display_params(m.thresholds);
}

// While the map is drawn, input from the window is moved into the queue now and then, so that a
// Ctrl-C typed there sets the break flag. The headless screen plays its script only when the
// program reads input.
void poll_input() {
  if (display::backend() != display::Backend::Sdl) return;
  static std::uint32_t last = 0;
  const std::uint32_t now = display::ticks_ms();
  if (now - last < 40) return;
  last = now;
  display::pump_input();
}

std::uint16_t map_distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return net_straight_line_distance(x1, y1, x2, y2, map_geo_services().kilometres);
}

// Grid references are laid out in kilometres whatever unit the environment uses.
std::uint16_t grid_distance(std::int32_t lon1, std::int32_t lat1, std::int32_t lon2, std::int32_t lat2) {
  return net_straight_line_distance(lon1, lat1, lon2, lat2, true);
}

void grid_offset(std::int32_t lon, std::int32_t lat, std::int32_t packed, std::int32_t* out_lon,
                 std::int32_t* out_lat) {
  net_offset_point(lon, lat, packed, true, out_lon, out_lat);
}

}  // namespace

void desk_map_install() {
  MapHooks& h = map_state().hooks;
  h.show_message = show_message;
  h.open_library = open_library;
  h.read_route = read_route;
  h.redraw = redraw;
  app_route_hooks_install();
  h.status_prompt = [](const char* text) { app_status_prompt(text); };
  h.status_refresh = [] { app_status_refresh(); };
  h.repaint_bars = [] { app_repaint_bars(); };
  h.apply_focal_point = [] { map_focal_point_map(); };
  h.poll_input = poll_input;
  env_display_form_hooks().map_reload = display_params_reload;
  desk_settings_refresh();
}

void desk_settings_refresh() {
  const EnvHeader& header = env_state().header;
  MapGeoServices& g = map_geo_services();
  g.longitude_scale = net_longitude_scale;
  g.straight_line_distance = map_distance;
  g.kilometres = header.units != 0;

  FieldSettings& f = fld_settings();
  f.edition_letter = edition_settings().letter;
  f.date_format = header.date_format;
  f.grid.distance = grid_distance;
  f.grid.offset_point = grid_offset;
}

void desk_colours_refresh() { map_load_colors(); }

void desk_map_refresh() {
  display::mouse_hide();
  map_redraw(1, 1, 1, 1);
  app_repaint_bars();
  display::mouse_show();
}
