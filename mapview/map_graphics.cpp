#include "mapview/map_graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "platform/kit/screen.h"
#include "platform/dos/dos_path.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/map_label_list.h"
#include "records/rec_param.h"
#include "process/app_process.h"

MapState& map_state() {
  static MapState state;
  return state;
}

namespace {

// The program's palette brightens a few entries for the map (green, red and the light colours
// the streets and highlights use); the standard one is the EGA set the text screen expects.
constexpr std::uint8_t kPaletteProgram[16] = {0, 1, 42, 3, 12, 5, 20, 7, 56, 13, 58, 59, 60, 46, 62, 63};
constexpr std::uint8_t kPaletteStandard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Before a fatal message the screen goes back to text: rows 1..25, columns 1..80, attribute 7.
void text_screen_reset() { gk_text_screen(0, 1, 1, 25, 80, 7); }

void show(int number) {
  if (auto f = map_state().hooks.show_message) f(number);
}

// A fixed-width field as a terminated text, cut at its first terminator.
template <std::size_t N>
void field_text(const std::uint8_t* r, int at, int width, char (&out)[N]) {
  static_assert(N > 0);
  const std::size_t w = static_cast<std::size_t>(width) < N - 1 ? static_cast<std::size_t>(width) : N - 1;
  std::memcpy(out, r + at, w);
  out[w] = '\0';
}

// The remembered name as an 8.3 base name: up to 8 characters, trailing blanks dropped. Names
// with wildcards or blanks inside would make the directory search find another file, so they
// count as no name.
bool base_name(const std::uint8_t* r, int at, char (&out)[9]) {
  field_text(r, at, 8, out);
  int n = static_cast<int>(std::strlen(out));
  while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
  return n > 0 && dos::is_valid_83(out);
}

// The directory search for the exact path, as the desk tests that a file exists.
bool file_found(const char* path) {
  if (path[0] == '\0') return false;
  FileEntry entry{};
  return fil_find_file(path, 0, &entry) == 0;
}

}  // namespace

// ---- Start-up -------------------------------------------------------------------------------

std::int16_t map_mode_for_display(std::int16_t display_type) {
  if (display_type == 3) return 2;
  if (display_type == 6) return 3;
  return 0;
}

int map_palette_value(char letter, int index) {
  if (index < 0 || index > 15) return -1;
  if (letter == 'l') return kPaletteProgram[index];
  if (letter == 'r') return kPaletteStandard[index];
  return -1;
}

int map_set_palette(char letter) {
  if (letter != 'l' && letter != 'r') return -1;
  for (std::int16_t i = 0; i < 16; ++i) {
    const std::int16_t value = static_cast<std::int16_t>(map_palette_value(letter, i));
    gk_set_palette(i, value);
  }
  return 0;
}

void map_init_graphics_view() {
  MapState& m = map_state();
  gk_word type = 0;
  gk_display_type(type);
  gk_set_mode(map_mode_for_display(type));
  map_set_palette('l');
  gk_word w = 0, h = 0;
  if (gk_device_size(w, h) == 0 && w > 0 && h > 0) {
    m.device_w = w;
    m.device_h = h;
  }
  display::flush_keys();
  m.mouse_x = static_cast<std::int16_t>(m.device_w >> 1);
  m.mouse_y = static_cast<std::int16_t>(m.device_h >> 1);
  gk_op16(0, 0, 0);
}

int map_start_graphics() {
  MapState& m = map_state();
  if (m.hooks.open_library) m.hooks.open_library();
  std::string device, kernel;
  const int missing = map_find_graphics_files(device, kernel);
  if (missing != 0) {
    show(missing);
    return -1;
  }
  m.device_path = device;
  // A failed load is not reported here: the first kernel operation tries the default file.
  gk_load_kernel(kernel.c_str());
  app_set_text_screen_hook(text_screen_reset);
  gk_open_device(device.c_str());
  map_init_graphics_view();
  return 0;
}

// ---- The graphics environment file -----------------------------------------------------------

bool map_grenv_path(std::string_view current_dir, std::string& path) {
  if (current_dir.size() > static_cast<std::size_t>(kGrenvDirMax)) return false;
  path.assign(current_dir);
  path += '\\';
  path += kGrenvFileName;
  return true;
}

void map_open_graphics_env(int fresh_start) {
  EnvState& env = env_state();
  MapState& m = map_state();

  char cwd[128] = {};
  std::string path;
  if (app_current_directory(cwd) != 0) app_fatal_exit(kGrenvCannotOpen);
  if (!map_grenv_path(cwd, path)) app_fatal_exit(kGrenvPathTooLong);

  // A second call (once the environment is open) reopens the file.
  if (env.grenv_file != nullptr) {
    kf_close(env.grenv_file);
    env.grenv_file = nullptr;
  }
  KeyedFile* f = kf_open(path, kKfNormal);
  if (f == nullptr) {
    // A file that is there but will not open (damaged, read-only) is left as it is: creating
    // over it would throw away what it holds, and "cannot be created" would send the user
    // looking for the wrong fault.
    if (dos::host_path(path, dos::Resolve::Existing).has_value()) app_fatal_exit(kGrenvCannotOpen);
    if (env_create_data_file(path) != 0) app_fatal_exit(kGrenvCannotCreate);
    f = kf_open(path, kKfNormal);
    if (f == nullptr) app_fatal_exit(kGrenvCannotOpen);
  }
  env.grenv_file = f;

  // The defaults go in first, so a record cut short keeps defaults for what it lacks.
  std::uint8_t record[grenv::kSize];
  env_grenv_defaults(record);
  const std::int16_t got = rec_param_access('x', 'r', f, record, 6, 6);
  if (got > 0) {
    std::memcpy(env.grenv, record, grenv::kSize);
    if (fresh_start == 0) std::memcpy(m.route_filter, env.grenv + grenv::kZoneFilter, 3);
  } else {
    env_grenv_defaults(env.grenv);  // written at the first change of a field
  }

  if (fresh_start != 1 || grenv::blank(env.grenv, grenv::kEnvName, 8)) return;

  const std::uint8_t* g = env.grenv;
  char dir[81];
  field_text(g, grenv::kEnvDir, 80, dir);
  // Written blank-padded; files of older desks padded it with zero bytes, which end it as well.
  for (std::size_t n = std::strlen(dir); n > 0 && dir[n - 1] == ' ';) dir[--n] = '\0';
  char name[9];
  char found_path[kFilPathSize];
  if (base_name(g, grenv::kEnvName, name)) {
    fil_make_path(dir, name, 'e', found_path);
    if (file_found(found_path)) {
      env_reset_file_names(name, dir);
      // env_reset_file_names forgets the open files' names; only the names are taken here, the
      // files are opened later by the start-up.
    }
  }
  // The route and order names are looked for in the environment directory that is current now,
  // whether or not the remembered environment itself was found.
  char env_dir[81];
  std::memcpy(env_dir, env.env_dir, 80);
  env_dir[80] = '\0';
  if (base_name(g, grenv::kRouteName, name)) {
    fil_make_path(env_dir, name, 'r', found_path);
    if (file_found(found_path)) std::memcpy(env.route_name, g + grenv::kRouteName, 8);
  }
  if (base_name(g, grenv::kOrderName, name)) {
    fil_make_path(env_dir, name, 'o', found_path);
    if (file_found(found_path)) std::memcpy(env.order_name, g + grenv::kOrderName, 8);
  }
}

std::int16_t map_write_graphics_env() {
  EnvState& env = env_state();
  std::memcpy(env.grenv, "xgrenv", 6);
  return rec_param_access('x', 'w', env.grenv_file, env.grenv, 6, 6);
}

void map_close_graphics_env() {
  EnvState& env = env_state();
  if (env.grenv_file != nullptr) kf_close(env.grenv_file);
  env.grenv_file = nullptr;
}

// ---- The environment's view, its map setup record and the map band ---------------------------

int map_setup_record(std::uint8_t* record, char op) {
  record[0] = 's';
  if (op == 'i') {
    std::memset(record, ' ', kMapSetupSize);
    record[0] = 's';
    return 0;
  }
  KeyedFile* env = env_state().file;
  if (env == nullptr || (op != 'r' && op != 'w')) return -1;
  if (op == 'r') {
    const std::int16_t got = kf_read(env, record, kMapSetupSize, 1, 1);
    if (got < 0) app_status() = 571;
    return got;
  }
  if (kf_write(env, record, 1, kMapSetupSize) != 0) {
    app_status() = 572;
    return -1;
  }
  app_status() = 100;
  return 0;
}

// ---- Scale and reset ------------------------------------------------------------------------

void map_symbol_size(MapScaleStyles& st) {
  const bool km = map_geo_services().kilometres;
  // The kilometre limits are the mile limits times 8 / 5.
  const std::int32_t far_out = km ? 320 : 200, middle = km ? 56 : 35, close_in = km ? 16 : 10,
                     detail = km ? 96 : 60;
  const std::int32_t s = st.scale;
  st.size_class = s > far_out ? 1 : s > middle ? 2 : s > close_in ? 3 : 4;
  st.link_style = s <= detail ? 3 : 1;
  st.street_style = s <= detail ? 5 : 3;
  st.marker_kind = st.size_class;
  st.route_style = st.link_style;
  st.fixed_style1 = 1;
  st.fixed_style3 = 3;
}

void rec_refresh_map_params(const ViewExtent& view) {
  MapState& m = map_state();
  std::int32_t scale = 0;
  map_view_scale(view, scale);
  m.view_scale = scale;
  m.styles.scale = scale;
  map_symbol_size(m.styles);
  if (m.styles.size_class != m.symbols_class) {
    m.symbols_class = m.styles.size_class;
    map_load_symbols(m.styles.size_class, m.icons);
  }
}

void map_reset_view(std::int16_t& word1, std::int16_t& word2, std::int16_t& word3, std::int16_t redraw) {
  MapState& m = map_state();
  const MapHooks& h = m.hooks;
  word1 = 1;
  word2 = 0;
  word3 = 0;

  m.trace.on = 0;
  for (std::int16_t& kind : m.label_kinds) kind = 40;  // "(": no label until visibility says
  for (RoadLabelList& l : m.road_labels) l.count = 0;
  map_label_list('i', 0, nullptr, nullptr);
  std::memset(m.zone_ring, ' ', sizeof m.zone_ring);
  m.zone_ring_count = 0;
  if (h.clear_order_work_text) h.clear_order_work_text();

  m.view = m.reset_view;
  rec_refresh_map_params(m.view);
  m.layers = LayerFlags{};
  map_load_display_params(m.thresholds);
  map_apply_visibility();
  m.layers[kLyDomicileLegs] = 1;

  m.route_display = '0';
  std::memcpy(m.route_filter, "***", 3);
  m.route_display_words[0] = m.route_display_words[1] = 1;
  // The next redraw draws every object again into an empty cache, and builds the route lists.
  map_cache_reset(0);
  map_cache_reset(1);
  m.routes_changed = true;

  if (redraw == 0) return;
  const std::uint8_t* g = env_state().grenv;
  if (grenv::word(g, grenv::kFocalSaved) == 1) {
    if (!grenv::blank(g, grenv::kFocalRoute, 6)) {
      m.route_display = '1';
      char id[6];
      std::memcpy(id, g + grenv::kFocalRoute, 6);
      if (h.read_route) h.read_route(id);
    }
    if (h.apply_focal_point) {
      h.apply_focal_point();
      m.reset_view = m.view;
      return;
    }
  }
  if (h.redraw) h.redraw();
}
