#include "desk/main_loop.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "locations/ui/ctb_windows.h"
#include "locations/ui/loc_list.h"
#include "locations/ui/site_analysis_form.h"
#include "locations/ui/zon_tools.h"
#include "mapview/map_colors.h"
#include "mapview/map_display_settings.h"
#include "mapview/map_extents.h"
#include "mapview/map_focal.h"
#include "mapview/map_graphics.h"
#include "mapview/map_highlight.h"
#include "mapview/map_saved_state.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "mapview/ui/map_file_dialogs.h"
#include "mapview/ui/map_kart_select.h"
#include "network/ui/mtx_build_dialog.h"
#include "network/ui/mtx_params_dialog.h"
#include "network/ui/mtx_path_dialog.h"
#include "network/ui/net_map_actions.h"
#include "network/ui/net_node_list.h"
#include "orders/ui/order_file.h"
#include "orders/ui/ord_classes.h"
#include "orders/ui/ord_list.h"
#include "routebuild/bld_define_zone.h"
#include "routebuild/bld_order_actions.h"
#include "routebuild/stp_map_actions.h"
#include "shell/dlg_mouse.h"
#include "routes/ui/route_list.h"
#include "routes/ui/route_parameters.h"
#include "schedule/ui/route_file.h"
#include "platform/display/display.h"
#include "platform/dos/dos_printer.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/state_stack.h"
#include "process/app_process.h"
#include "shell/browse_list.h"
#include "shell/file_manager.h"
#include "shell/fil_view.h"
#include "desk/click_mode.h"
#include "desk/edit_modes.h"
#include "desk/label_modes.h"
#include "shell/display_params_form.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/env_params_form.h"
#include "shell/graphics_params_form.h"
#include "desk/menu_dialogs.h"
#include "desk/menu_table.h"
#include "desk/route_modes.h"
#include "desk/startup.h"
#include "desk/startup_map.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"

namespace {

using Handler = void (*)();

// After a switch to a program of the suite that is not installed, the launcher starts the desk
// again with its notice here: the user reads it on the desk, not only on a terminal they may not
// see. Shown once, as plain text cut to a line of the screen.
void show_launcher_notice() {
  const char* notice = std::getenv("KVDESK_NOTICE");
  if (notice == nullptr || *notice == '\0') return;
  std::string text;
  for (const char* p = notice; *p != '\0' && text.size() < 76; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  unsetenv("KVDESK_NOTICE");
  desk_message(text);
}

void exit_item() {
  if (desk_yes_no(" Exit to DOS? ")) desk_state().exit_requested = true;
}

void environment_file() {
  char directory[81] = {};
  char name[10] = {};
  if (env_change_environment(directory, name) != 0) {
    desk_map_refresh();
    app_status_refresh();
    if (auto* bar = title_bar_state().menu_bar) app_menu_bar_hot_colours(*bar, 0x4F, dlg_colours().menu_hot);
  }
}

void environment_parameters() {
  if (env_parameters_dialog() != 1) return;
  // A new date order or distance unit holds for the fields and the map from the next screen
  // on; the scale on the status line is given in the new unit at once.
  desk_settings_refresh();
  rec_refresh_map_params(map_state().view);
  app_status_refresh();
}

// Whether the map is drawn at all: a word of the graphics environment record, which is written
// again at once so that the next start draws (or not) the same way.
void graphics_parameters() {
  std::uint8_t* g = env_state().grenv;
  std::int16_t map_on = grenv::word(g, grenv::kMapOn);
  if (env_graphics_dialog(&map_on) == 0) return;
  grenv::set_word(g, grenv::kMapOn, map_on);
  if (env_state().grenv_file != nullptr && map_write_graphics_env() != 0) {
    desk_message_number(kEnvWriteFailed);
  }
  map_load_display_params(map_state().thresholds);
  map_apply_visibility();
  desk_map_refresh();
}

// Back to the view the environment came up with, its labels and route display too.
void reset_view() {
  std::int16_t* w = desk_state().reset_words;
  display::mouse_hide();
  map_reset_view(w[0], w[1], w[2], 1);
  app_status_refresh();
  app_repaint_bars();
  display::mouse_show();
}

void highlight_road() {
  if (grenv::word(env_state().grenv, grenv::kDataSource) != 0) {
    dlg_message("This feature is not supported for KART Map data");
    return;
  }
  map_highlight_road();
  app_repaint_bars();
}

// Map > Parameters: a new data source gets the thresholds of its own layers.
void map_data_source() {
  if (map_params_dialog() == 0) return;
  map_load_display_params(map_state().thresholds);
  map_apply_visibility();
  desk_map_refresh();
  app_status_refresh();
}

// What the map shows now, until the thresholds are next rebuilt.
void current_settings() {
  if (map_display_settings() == 0) return;
  map_apply_visibility();
  desk_map_refresh();
}

// The stored limits of the map layers, in the form of the map data source.
void map_parameters_form() {
  const bool kart = grenv::word(env_state().grenv, grenv::kDataSource) != 0;
  if ((kart ? map_kart_params_form() : map_kvl_params_form()) == 0) return;
  map_apply_visibility();
  desk_map_refresh();
}

void display_settings() {
  if (env_display_dialog() == 0) return;
  map_apply_visibility();
  desk_map_refresh();
}

// Display > Print Screen: the printer chosen and set up, then the screen as it is.
void print_screen() {
  const int result = map_print_dialog();
  if (result == 1) {
    app_status_prompt(" Working...");
    const bool printed = gk_print_screen() == 0;
    app_status_refresh();
    // The port is a file or a command of this machine, not a printer on a cable: the user is
    // told where the page went, or where it would not go.
    const std::string target = dos::printer_target();
    const std::string where = !target.empty() && target[0] == '|' ? "the command \"" + target.substr(1) + "\""
                                                                  : target;
    desk_message(printed ? "The screen was printed to " + where + "."
                         : "The screen could not be printed to " + where + ".");
  } else if (result != 0) {
    desk_message_number(result);
  }
}

bool street_layers_shown() {
  const LayerFlags& f = map_state().layers;
  return f[kLyCities] || f[kLyMajorCities] || f[kLyHighways] || f[kLyInterstates] || f[kLyPlaces] || f[kLyStreets];
}

// Map > File: the Kart maps or the own street maps to show; the map is drawn again after a Kart
// choice, and after an own-map choice when any of their layers is shown.
void map_files() {
  if (grenv::word(env_state().grenv, grenv::kDataSource) != 0) {
    if (map_kart_select_files() == 0) return;
  } else if (map_select_kvl_files() == 0 || !street_layers_shown()) {
    return;
  }
  display::mouse_hide();
  map_redraw(1, 1, 0, 1);
  app_repaint_bars();
  display::mouse_show();
}

void node_list() {
  constexpr int kMsgNoEnvironment = 101;
  if (env_state().file == nullptr) return desk_message_number(kMsgNoEnvironment);
  const int changed = net_node_list(app_environment_list());
  app_environment_list();
  if (changed != 0) {
    desk_map_refresh();
    app_status_refresh();
  }
}

// Display > Goto.
void goto_menu() {
  switch (app_menu_goto()) {
    case 1: {
      // The whole environment again, and no focal object any more.
      MapState& m = map_state();
      map_initial_extent(m.view, '0', nullptr);  // the whole environment
      app_environment_list().file = env_state().file;
      m.reset_view = m.view;
      std::uint8_t* g = env_state().grenv;
      std::memset(g + grenv::kFocalLocation, ' ', grenv::kScale - grenv::kFocalLocation);
      std::memset(g + grenv::kScale, 0, 4);
      grenv::set_word(g, grenv::kFocalSaved, 0);
      if (env_state().grenv_file != nullptr && map_write_graphics_env() != 0) desk_message_number(kEnvWriteFailed);
      rec_refresh_map_params(m.view);
      map_apply_visibility();
      desk_map_refresh();
      app_status_refresh();
      break;
    }
    case 2:
      if (map_focal_point() != 0) {
        desk_map_refresh();
        app_status_refresh();
      }
      break;
    default:
      break;
  }
}

void location_list() {
  const int changed = loc_location_list(app_environment_list());
  app_environment_list();
  if (changed != 0) {
    desk_map_refresh();
    app_status_refresh();
  }
}

void travel_path_menu() {
  switch (app_menu_show_path()) {
    case 1: app_trace_by_clicks(); break;
    case 2: net_trace_by_id(); break;
    case 3: mtx_path_detail_dialog(); break;
    default: break;
  }
}

void location_parameters() {
  if (loc_parameters() != 0) desk_map_refresh();
}

void site_analysis() {
  sit_site_analysis();
  app_repaint_bars();
  display::mouse_show();
}

void travel_matrix() {
  mtx_build_dialog();
  app_repaint_bars();
}

void default_display_menu() {
  switch (app_menu_default_display()) {
    case 1: graphics_parameters(); break;
    case 2: display_settings(); break;
    case 4:
      if (map_color_dialog() != 0) {
        // The new scheme shows at once: the band in its background, the bar's hot letters.
        display::mouse_hide();
        map_redraw(1, 1, 1, 1);
        if (auto* bar = title_bar_state().menu_bar) {
          app_menu_bar_hot_colours(*bar, 0x4F, dlg_colours().menu_hot);
        }
        app_repaint_bars();
        display::mouse_show();
      }
      break;
    case 3: map_parameters_form(); break;
    case 5:
      if (loc_type_colors() != 0) {
        if (desk_state().colour_mode != 2) app_set_location_colour_mode(2);
        desk_map_refresh();
      }
      break;
    default: break;
  }
}

// Define Zone draws its polygon by mouse over the shown locations; Display Zone Colors adds a
// zone to the ring the locations layer colours. Choosing zones one after another keeps the ring:
// only a change of the colouring mode clears it.
void zone_menu() {
  const int r = app_menu_zone();
  if (r == 1) {
    if (!app_layer_shown(kLayerLocations)) {
      desk_message_number(8504);
      return;
    }
    dlg_wait_button_release();
    const MapState& m = map_state();
    if (bld_define_zone_by_mouse(m.device_w, m.device_h, m.view, m.thresholds) == 1) {
      // The drawing may have switched the map to zone colours for the new zone, unstored.
      desk_state().colour_mode = m.thresholds.location_colouring;
      desk_map_refresh();
    }
  } else if (r == 2) {
    if (!app_layer_shown(kLayerLocations)) {
      desk_message_number(8504);
      return;
    }
    if (desk_state().colour_mode != 1) app_set_location_colour_mode(1);
    if (zon_choose_zone() != 0) desk_map_refresh();
    else app_repaint_bars();
  }
}
void stops_menu() {
  switch (app_menu_stops()) {
    case 1: app_stop_info(); break;
    case 2: stp_add_stop_by_click(); break;
    case 3: stp_move_stop_by_click(); break;
    case 4: stp_delete_stop_by_click(); break;
    default: break;
  }
}
void orders_menu() {
  switch (app_menu_orders()) {
    case 1: bld_map_delete_from_route(); break;
    case 2: bld_map_move_order(); break;
    default: break;
  }
}

// Order > File: a newly chosen order file becomes the file of the order list, route building
// starts over on it and the map plots its orders.
void order_file() {
  char path[kOrdFileBuffer] = {};
  if (ord_choose_order_file(path) == 0) return;
  if (const auto& orders = browse_state().order_list) orders->file = env_state().order_file;
  auto& work = browse_state().route_work;
  if (work.size() > 5) {
    work[3] = '0';
    const std::int16_t state = 1;
    std::memcpy(work.data() + 4, &state, 2);
  }
  // The map plots every order of the new file at its next redraw.
  map_state().orders.mode = '0';
  map_state().orders.rebuild = 1;
  desk_map_refresh();
  app_status_refresh();
}

// Route > File: the chosen route file becomes the route list's; no route is drawn from it yet.
void route_file() {
  char path[kFilPathBuffer] = {};
  if (sch_choose_route_file(path) == 0) return;
  DeskState& d = desk_state();
  if (d.route_list) d.route_list->file = env_state().route_file;
  d.route_file_open = 1;
  map_state().route_display = '0';
  map_state().routes_changed = true;
  // Routed orders shown on the map come from the file just opened.
  if (grenv::word(env_state().grenv, grenv::kDisplayToggle) == 0) map_state().orders.rebuild = 1;
  desk_map_refresh();
  app_status_refresh();
}

void order_list() {
  if (env_state().order_file == nullptr) return desk_message_number(8500);
  BrowseState& b = browse_state();
  if (!b.order_list) app_new_order_list();
  b.order_list->file = env_state().order_file;
  PlottedOrderTable& plotted = map_state().orders;
  OrdPlot plot;
  plot.mode = &plotted.mode;
  plot.rebuild = &plotted.rebuild;
  plot.routed_source = grenv::word(env_state().grenv, grenv::kDisplayToggle) == 0;
  if (ord_order_list(*b.order_list, plot) != 0) {
    desk_map_refresh();
    app_status_refresh();
  }
}

void route_list() {
  if (env_state().route_file == nullptr) return desk_message_number(8501);
  DeskState& d = desk_state();
  if (!d.route_list) return;
  if (rte_route_list(*d.route_list) != 0) desk_map_refresh();
}

void router_menu() {
  switch (app_menu_router()) {
    case 1: app_program_switch(kProgRouter); break;
    case 2: {
      char path[kFilPathBuffer];
      fil_select_file_to_view(path, "*.LOG");
      break;
    }
    default: break;
  }
}

void reports_menu() {
  static constexpr std::int16_t kStatus[] = {2004, 2008, 2009};
  const int r = app_menu_reports();
  if (r < 1 || r > 3) return;
  app_status() = kStatus[r - 1];
  app_program_switch(kProgReports, ' ');
}


void zoom_box() { app_click_mode_run(app_click_zoom_box()); }
void zoom_in() { app_click_mode_run(app_click_zoom_in()); }
void zoom_out() { app_click_mode_run(app_click_zoom_out()); }
void scroll() { app_click_mode_run(app_click_scroll()); }
void export_dbf() { app_program_switch(kProgExportDbf); }
void resource_module() { app_program_switch(kProgResources); }

struct Row {
  Handler run;
  bool available;  // false: the handler's part is not built yet
};

// One row per item code of the main menu table; the codes without an item stay empty.
const Row* dispatch_table() {
  static Row t[kDispatchRows] = {};
  static bool built = false;
  if (built) return t;
  built = true;
  t[1] = {current_settings, true};
  t[2] = {app_selective_labels_menu, true};
  t[3] = {zoom_box, true};
  t[4] = {zoom_in, true};
  t[5] = {zoom_out, true};
  t[6] = {goto_menu, true};
  t[7] = {scroll, true};
  t[8] = {reset_view, true};
  t[9] = {print_screen, true};
  t[10] = {default_display_menu, true};
  t[11] = {exit_item, true};
  t[21] = {map_files, true};
  t[22] = {map_data_source, true};
  t[23] = {highlight_road, true};
  t[31] = {environment_file, true};
  t[32] = {environment_parameters, true};
  t[33] = {[] { ctb_trailer_types(); }, true};
  t[34] = {[] { ctb_tractor_types(); }, true};
  t[35] = {[] { ctb_route_classes(); }, true};
  t[36] = {ord_order_classes, true};
  t[37] = {[] { ctb_zone_compatibility(); }, true};
  t[38] = {[] { ctb_time_zones(); }, true};
  t[41] = {node_list, true};
  t[42] = {mtx_network_params_dialog, true};
  t[51] = {location_list, true};
  t[52] = {location_parameters, true};
  t[43] = {app_nodes_menu, true};
  t[44] = {app_links_menu, true};
  t[45] = {travel_path_menu, true};
  t[53] = {app_edit_location_mode, true};
  t[54] = {app_add_location_mode, true};
  t[55] = {app_move_location_mode, true};
  t[56] = {app_delete_location_mode, true};
  t[58] = {app_connect_location_mode, true};
  t[57] = {zone_menu, true};
  t[61] = {order_file, true};
  t[62] = {order_list, true};
  t[63] = {ord_map_edit_order, true};
  t[64] = {ord_map_add_order, true};
  t[65] = {bld_map_add_to_route, true};
  t[66] = {ord_map_delete_order, true};
  t[71] = {route_file, true};
  t[72] = {route_list, true};
  t[73] = {rte_route_parameters, true};
  t[78] = {stops_menu, true};
  t[74] = {app_route_filter, true};
  t[67] = {app_order_zone_summary, true};
  t[82] = {app_route_building, true};
  t[75] = {app_route_info, true};
  t[76] = {app_route_detail_mode, true};
  t[77] = {app_edit_route_mode, true};
  t[80] = {app_show_travel_path_mode, true};
  t[81] = {app_locate_truck, true};
  t[79] = {orders_menu, true};
  t[91] = {router_menu, true};
  t[92] = {reports_menu, true};
  t[93] = {site_analysis, true};
  t[94] = {travel_matrix, true};
  t[95] = {[] { app_menu_import_export(); }, true};
  t[96] = {export_dbf, true};
  t[97] = {resource_module, true};
  return t;
}

}  // namespace

int app_menu_import_export() {
  static constexpr std::int16_t kStatus[] = {2010, 2005, 2002, 2007};
  const int r = app_popup(Popup::ImportExport);
  if (r < 1 || r > 4) return 0;
  app_status() = kStatus[r - 1];
  app_program_switch(kProgImportExport, ' ');
}

bool app_dispatch(int code) {
  if (code <= 0 || code >= kDispatchRows) return false;
  const Row& row = dispatch_table()[code];
  if (row.run == nullptr) return false;
  row.run();
  return true;
}

bool app_item_not_available(int code) {
  if (code <= 0 || code >= kDispatchRows) return false;
  const Row& row = dispatch_table()[code];
  return row.run != nullptr && !row.available;
}

void app_main_loop() {
  DeskState& d = desk_state();
  display::mouse_hide();
  // A fresh start opens on the saved focal point, which also becomes the view a reset returns to.
  if (d.resume != '1' && grenv::word(env_state().grenv, grenv::kFocalSaved) == 1 && map_focal_point_map()) {
    map_state().reset_view = map_state().view;
  } else {
    map_redraw(1, 1, 1, 1);
  }
  app_title_line();
  app_status_line_create();
  MenuBarStyle style;
  style.hot = dlg_colours().menu_hot;
  std::unique_ptr<kit::Form> bar = app_menu_bar_build(app_main_menu_table(), style);
  if (!bar) app_fatal_exit("(4004) Memory allocation error");
  title_bar_state().menu_bar = bar.get();
  kit::form_paint(*bar);
  display::mouse_show();
  show_launcher_notice();
  while (!d.exit_requested && !d.close_requested) {
    const int code = app_menu_bar_run(*bar);
    if (d.close_requested) break;
    app_dispatch(code);
  }
  kit::form_close(*bar);
  title_bar_state().menu_bar = nullptr;
}

void app_toggle_path_route(const char* id) {
  auto& list = map_state().travel_paths;
  int at = -1;
  for (int i = 0; i < kTravelPathEntries; ++i) {
    if (list[i][0] == ' ' || list[i][0] == '\0' || std::memcmp(list[i], id, kRouteIdLength) == 0) {
      at = i;
      break;
    }
  }
  if (at < 0) {
    app_status() = 999;
    return;
  }
  if (list[at][0] == ' ' || list[at][0] == '\0') {
    std::memset(list[at], ' ', kTravelPathEntrySize);
    std::memcpy(list[at], id, kRouteIdLength);
    return;
  }
  for (int i = at; i + 1 < kTravelPathEntries; ++i) std::memcpy(list[i], list[i + 1], kTravelPathEntrySize);
  std::memset(list[kTravelPathEntries - 1], ' ', kRouteIdLength);
}

void app_set_location_colour_mode(std::int16_t mode) {
  DeskState& d = desk_state();
  EnvState& e = env_state();
  d.colour_mode = mode;
  std::memcpy(e.grenv + 188, &mode, 2);
  if (e.grenv_file != nullptr) map_write_graphics_env();
  MapState& m = map_state();
  // The locations layer reads its copy of the word at its next redraw.
  m.thresholds.location_colouring = mode;
  std::memset(m.zone_ring, ' ', sizeof m.zone_ring);
  m.zone_ring_count = 0;
}

void app_program_switch(int exit_code, char list_kind) {
  // The environment browse list goes with the state, its kind byte as the caller gives it.
  const RecordList& env = app_environment_list();
  PstListView list;
  list.kind = list_kind;
  list.key = env.key;
  list.key_len = env.key_len;
  list.id_len = env.id_len;
  list.prefix_len = env.prefix_len;
  list.mode = env.mode;
  if (env.ids != nullptr && env.ids_used > 0) {
    list.ids = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(env.ids), std::size_t(env.ids_used));
  }
  list.ids_capacity = env.ids_capacity;
  app_program_switch_saving(exit_code, list);
}

void app_program_switch_saving(int exit_code, const PstListView& list) {
  DeskState& d = desk_state();
  EnvState& e = env_state();
  ProgramContext c = d.context;
  std::memcpy(c.env_name, e.env_name, 8);
  std::memcpy(c.order_name, e.order_name, 8);
  std::memcpy(c.route_name, e.route_name, 8);
  std::memcpy(c.env_dir, e.env_dir, 80);
  std::memcpy(c.order_dir, e.order_dir, 80);
  std::memcpy(c.route_dir, e.route_dir, 80);
  std::memset(c.deflib_path, 0, sizeof c.deflib_path);
  std::memcpy(c.deflib_path, d.deflib_path, 79);
  std::memcpy(c.version, d.version, kVersionLength);
  c.status = app_status();
  // The words the desk changes while it runs are taken as they stand now, not as the start
  // found them.
  c.break_flag = app_break_flag();
  c.auto_attach = e.auto_attach != 0 ? 1 : 0;
  const EditionSettings& ed = edition_settings();
  std::memcpy(c.write_flags, ed.write_flags, sizeof c.write_flags);
  c.edition = ed.letter;

  ProgramStateRecord record{};
  if (d.program_state.size() >= sizeof record) std::memcpy(&record, d.program_state.data(), sizeof record);
  PstMapState map;
  map_pack_saved_state(map);
  map.cursor_x = d.click_x;
  map.cursor_y = d.click_y;
  pst_switch_program(std::int16_t(exit_code), 0, 0, c, record, list, map, display::kWidth,
                     display::kHeight);
}
