// A map screen for the tests and benchmarks of the own street maps: the headless display with
// the built-in kernel in the desk's mode and palette, the definition library's symbols, the
// network's distance formulas for the scale, and map files opened from a host directory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_graphics.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "network/net_formulas.h"
#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/gk/gk.h"
#include "records/env_file.h"
#include "shell/msg_library.h"

namespace map_fixture {

// The Andorra extract beside the source tree (© OpenStreetMap contributors, ODbL).
inline std::string andorra_extract() { return std::string(KV_SOURCE_DIR) + "/../shared/data/osm/andorra.osm.gz"; }

inline std::uint16_t miles(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return net_straight_line_distance(x1, y1, x2, y2, false);
}

// Drive C: is `dir` (host), D: the program data with KVDEF.LIB. The screen is cleared.
inline bool open_screen(const std::string& dir) {
  dos::reset_drives_from_environment();
  if (!dos::set_drive('C', dir) || !dos::set_drive('D', KV_PROGDATA_DIR)) return false;
  env_state() = EnvState{};
  env_grenv_defaults(env_state().grenv);
  map_state() = MapState{};
  if (!display::open(display::Backend::Headless)) return false;
  std::ofstream(dir + "/AHDPLML.KRN", std::ios::binary).write("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14);
  gk_binding_reset();
  gk::terminate();
  if (gk_load_kernel("C:\\AHDPLML.KRN") != 0) return false;
  const gk_word mode = 3;
  gk_set_mode(mode);
  map_set_palette('l');
  MapGeoServices& g = map_geo_services();
  g.longitude_scale = net_longitude_scale;
  g.straight_line_distance = miles;
  g.kilometres = false;
  msg_library_open_close("D:\\KVDEF.LIB");
  return true;
}

inline void close_screen() {
  map_close_map_files();
  msg_library_open_close("");
  map_state() = MapState{};
  env_state() = EnvState{};
  gk_binding_reset();
  display::close();
}

// Opens CODE.KVL of drive C: into slot 0 and KVBND.LIB.
inline void open_maps(const char* code) {
  std::string codes(kMapSetupCodes, ' ');
  codes.replace(0, 2, code);
  ::setenv("KVDESK_PATH", "C:\\", 1);
  MapState& m = map_state();
  map_open_kvl_files(codes.data(), m.kvl.slots, 'o');
  m.kvl.boundary = map_open_library(kBoundaryFileName);
}

// Makes `view` the current view: its scale, styles and symbols, and the layers the default
// parameters show at that scale.
inline void set_view(const ViewExtent& view) {
  MapState& m = map_state();
  m.view = view;
  rec_refresh_map_params(view);
  m.layers = LayerFlags{};
  map_load_display_params(m.thresholds);
  map_apply_visibility();
}

// A view `range` tenths of a mile wide around a point, fitted to the screen.
inline ViewExtent around(std::int32_t lat, std::int32_t lon, std::int32_t range) {
  ViewExtent v{};
  map_window_around_point(lat, lon, range, v);
  return v;
}

// Andorra la Vella, and the whole country.
inline constexpr std::int32_t kCapitalLat = 425063, kCapitalLon = -15218;
inline ViewExtent country() {
  ViewExtent v{-17900, -14100, 424250, 426650};
  map_fit_aspect(v);
  return v;
}

}  // namespace map_fixture
