/*
 * Prepares the graphics device, the remembered graphics settings and the first map view, and
 * paints the map band as plain background. Results go into the shared desk and environment states,
 * which later steps read. The initial view binds the geometry services before fitting the default
 * extent and computes the scale last, from the view finally chosen. A missing graphics file is
 * reported by a message, while an environment file that cannot be created is fatal.
 */
#include "shell/startup_map.h"

#include <cstring>
#include <string>

#include "mapview/binding/gk_binding.h"
#include "mapview/view.h"
#include "network/net_formulas.h"
#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/rec_param.h"
#include "shell/base/app_process.h"
#include "shell/menu_dialogs.h"
#include "shell/msg_library.h"
#include "shell/startup_state.h"
#include "shell/title_bar.h"

namespace {

constexpr char kGraphicsEnvFile[] = "KVENV.GRF";
constexpr int kGraphicsEnvPage = 1024;
constexpr char kGraphicsEnvFatal[] = "(4016) GRAPHICS ENVIRONMENT FILE (KVENV.GRF) COULD NOT BE OPENED";

// A default window when the environment gives no extent: about a degree around a depot.
constexpr ViewExtent kDefaultView{875000, 885000, 415000, 422000};

bool exists(const std::string& dos_path) {
  return dos::host_path(dos_path, dos::Resolve::Existing).has_value();
}

// The directory sits at offset 10 and may fill its 79 bytes without a terminator, so the length is
// bounded.
std::string dir_of(const std::uint8_t* record) {
  const char* d = reinterpret_cast<const char*>(record + 10);
  return std::string(d, strnlen(d, 79));
}

// Names are 8 bytes padded with blanks or NULs. Only the tail is trimmed, and an all-blank name
// comes back empty.
std::string name_of(const std::uint8_t* record, int at) {
  std::string s(reinterpret_cast<const char*>(record + at), 8);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

int startup_map_start_graphics() {
  DeskState& d = desk_state();
  if (!msg_library_is_open()) msg_library_open_close(d.deflib_path);
  std::string device, kernel;
  // The result is 0 or the number of the message to show.
  const int missing = map_find_graphics_files(device, kernel);
  if (missing != 0) {
    desk_message_number(missing);
    return -1;
  }
  // A kernel already loaded is kept, so a retry after a device failure goes straight to opening
  // the device.
  if (gk_binding_state().table == nullptr && gk_load_kernel(kernel.c_str()) != 0) {
    desk_message_number(134);
    return -1;
  }
  if (gk_open_device(device.c_str()) != 0) {
    desk_message_number(133);
    return -1;
  }
  std::memset(d.context.device_path, 0, sizeof d.context.device_path);
  std::memcpy(d.context.device_path, device.data(), std::min<std::size_t>(device.size(), 79));
  return 0;
}

void startup_map_open_graphics_env(int flag) {
  EnvState& e = env_state();
  // Closing the earlier handle first lets this be called again without leaking it.
  if (e.grenv_file != nullptr) kf_close(e.grenv_file);
  e.grenv_file = kf_open(kGraphicsEnvFile, kKfNormal);
  if (e.grenv_file == nullptr) {
    if (kf_create(kGraphicsEnvFile, kGraphicsEnvPage, kEnvGrowth) != 0) app_fatal_exit(kGraphicsEnvFatal);
    e.grenv_file = kf_open(kGraphicsEnvFile, kKfNormal);
    if (e.grenv_file == nullptr) app_fatal_exit(kGraphicsEnvFatal);
  }
  std::uint8_t record[kGraphicsEnvSize];
  std::memset(record, 0, sizeof record);
  std::memcpy(record, "xgrenv", 6);
  // The 6-byte key "xgrenv" finds the record. When nothing is read, the defaults are filled in and
  // stored, so the next start finds a record.
  if (rec_param_access('x', 'r', e.grenv_file, record, 6, 6) <= 0) {
    env_grenv_defaults(record);
    rec_param_access('x', 'w', e.grenv_file, record, 6, 0);
  }
  std::memcpy(e.grenv, record, sizeof record);
  // The colour mode is stored low byte first: bytes 02 01 give 0x0102, or 258.
  desk_state().colour_mode = std::int16_t(record[188] | record[189] << 8);
  if (flag != 1) return;

  // Only names whose files are still there are taken over; the record keeps the rest.
  const std::string dir = dir_of(record);
  const std::string env = name_of(record, 90);
  // Directory and name are joined with nothing between them, so the stored directory must end in
  // its separator. Without the environment file, the route and order are not looked at either.
  if (env.empty() || !exists(dir + env + ".ENV")) return;
  // Names in the state are blank-padded to 8 bytes with no terminator, so a shorter name must not
  // keep the tail of the old one.
  std::memset(e.env_name, ' ', 8);
  std::memcpy(e.env_name, env.data(), env.size());
  std::memset(e.env_dir, 0, sizeof e.env_dir);
  std::memcpy(e.env_dir, dir.data(), dir.size());
  // Routes and orders are looked for beside the environment, so their directories change even when
  // neither file exists and the old names stay.
  std::memcpy(e.order_dir, e.env_dir, sizeof e.env_dir);
  std::memcpy(e.route_dir, e.env_dir, sizeof e.env_dir);
  const std::string route = name_of(record, 98);
  if (!route.empty() && exists(dir + route + ".ROU")) {
    std::memset(e.route_name, ' ', 8);
    std::memcpy(e.route_name, route.data(), route.size());
  }
  const std::string order = name_of(record, 106);
  if (!order.empty() && exists(dir + order + ".ORD")) {
    std::memset(e.order_name, ' ', 8);
    std::memcpy(e.order_name, order.data(), order.size());
  }
}

void startup_map_bind_geometry() {
  MapGeoServices& g = map_geo_services();
  g.longitude_scale = net_longitude_scale;
  // The unit is copied at binding time. After a change of units this must run again, or distances
  // keep the old unit.
  g.kilometres = env_state().header.units != 0;
  g.straight_line_distance = [](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return net_straight_line_distance(x1, y1, x2, y2, map_geo_services().kilometres);
  };
}

void startup_map_update_scale() { map_view_scale(desk_state().view, desk_state().scale); }

void startup_map_initial_extent() {
  DeskState& d = desk_state();
  startup_map_bind_geometry();
  // A resumed start keeps the view it had when it handed over, when that view is sound.
  const ViewExtent& saved = *reinterpret_cast<const ViewExtent*>(d.saved.view);
  // Both sides must be strictly larger, so a view left all zero is rejected and the default is
  // used. A saved view is taken as it is, without fitting the aspect again.
  if (d.resume == '1' && saved.x_max > saved.x_min && saved.y_max > saved.y_min) {
    d.view = saved;
  } else {
    d.view = kDefaultView;
    map_fit_aspect(d.view);
  }
  startup_map_update_scale();
}

void startup_map_setup_record() {
  KeyedFile* env = env_state().file;
  if (env == nullptr) return;
  std::uint8_t record[kMapSetupSize];
  std::memset(record, ' ', sizeof record);
  record[0] = 's';
  if (kf_read(env, record, sizeof record, 1, 1) > 0) return;
  // The read used this same buffer, so it is blanked and given its one-byte key 's' again before
  // writing.
  std::memset(record, ' ', sizeof record);
  record[0] = 's';
  if (kf_write(env, record, 1, kMapSetupSize) != 0) app_status() = 572;
}

void desk_map_redraw() {
  // The same colour goes into both halves of the attribute, so background 1 gives 0x11. The map
  // limits are divided by 16 to get text rows.
  const std::uint8_t bg = desk_state().background & 0x0F;
  const std::uint8_t attr = std::uint8_t(bg << 4 | bg);
  kit::fill(0, kMapTop / 16, kit::kColumns, (kMapBottom - kMapTop) / 16, ' ', attr);
}

void desk_map_refresh() {
  display::mouse_hide();
  // The band is painted before the bars. desk_map_redraw does not hide the pointer itself, so a
  // direct caller has to see to that.
  desk_map_redraw();
  app_repaint_bars();
  display::mouse_show();
}
