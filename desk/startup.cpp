#include "desk/startup.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "locations/loc_domicile.h"
#include "locations/loc_state.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_colors.h"
#include "mapview/map_extents.h"
#include "mapview/map_kart.h"
#include "mapview/map_params.h"
#include "mapview/map_saved_state.h"
#include "mapview/map_graphics.h"
#include "mapview/map_state.h"
#include "network/net_node.h"
#include "network/net_state.h"
#include "orders/order_records.h"
#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/kit/pcx.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/map_label_list.h"
#include "records/rec_access.h"
#include "records/rec_param.h"
#include "records/rec_util.h"
#include "records/report_request.h"
#include "records/state_stack.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "schedule/sch_state.h"
#include "schedule/windows_setup.h"
#include "process/app_path.h"
#include "process/app_process.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/file_manager.h"
#include "shell/fil_view.h"
#include "desk/edit_modes.h"
#include "desk/main_loop.h"
#include "desk/menu_dialogs.h"
#include "shell/msg_library.h"
#include "shell/popup_place.h"
#include "shell/ren_rename.h"
#include "shell/report/help_file.h"
#include "shell/report/report_output.h"
#include "desk/startup_map.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"
#include "routebuild/bld_router_request.h"

namespace {

constexpr int kCommandRecordSize = 220;
constexpr int kRouterMessageAt = 214;
constexpr std::int16_t kRequestEnvironmentOpened = 14;

bool blank(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] != ' ') return false;
  }
  return true;
}

bool blank_or_empty(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] != ' ' && p[i] != '\0') return false;
  }
  return true;
}

bool version_is_ours(const char* v) { return std::memcmp(v, kProgramVersion, kVersionLength) == 0; }

template <std::size_t N>
void copy_terminated(char (&to)[N], const char* from, std::size_t width) {
  std::memset(to, 0, N);
  std::memcpy(to, from, strnlen(from, std::min(width, N - 1)));
}

// The context a resumed start restored goes back into the environment's state.
void take_context(const ProgramContext& c) {
  EnvState& e = env_state();
  DeskState& d = desk_state();
  std::memcpy(e.env_name, c.env_name, 8);
  std::memcpy(e.order_name, c.order_name, 8);
  std::memcpy(e.route_name, c.route_name, 8);
  copy_terminated(e.env_dir, c.env_dir, 80);
  copy_terminated(e.order_dir, c.order_dir, 80);
  copy_terminated(e.route_dir, c.route_dir, 80);
  std::memcpy(d.version, c.version, kVersionLength);
  e.auto_attach = c.auto_attach;
  app_set_break_flag(c.break_flag);
  EditionSettings& ed = edition_settings();
  std::memcpy(ed.write_flags, c.write_flags, sizeof ed.write_flags);
  ed.letter = c.edition;
  app_status() = c.status;
}

// The local copy of the graphics environment record's colouring word.
void take_colour_mode() {
  desk_state().colour_mode = grenv::word(env_state().grenv, grenv::kLocationColouring);
}

// The map set-up of a freshly opened environment: its view, its map setup record, the scale.
bool kart_source() { return grenv::word(env_state().grenv, grenv::kDataSource) != 0; }

void map_setup_for_environment(char resume, const ProgramStateRecord* saved) {
  MapState& m = map_state();
  map_initial_extent(m.view, resume, saved);
  std::uint8_t setup[kMapSetupSize];
  if (map_setup_record(setup, 'r') <= 0) {
    map_setup_record(setup, 'i');
    map_setup_record(setup, 'w');
  }
  rec_refresh_map_params(m.view);
}

// After a change of environment: the new data's view becomes the home view, the map goes back
// to its starting state, and the new environment's settings and colours are taken in.
void reopen_map() {
  MapState& m = map_state();
  desk_settings_refresh();
  // The map work area: the 2,400 plotted positions (19,200 bytes) of the old environment mean
  // nothing in the new one.
  std::memset(m.orders.points, 0xFF, sizeof m.orders.points[0] * kPlottedOrdersMax);
  m.orders.count = 0;
  m.orders.rebuild = 1;
  map_setup_for_environment('0', nullptr);
  m.reset_view = m.view;
  std::int16_t w1 = 0, w2 = 0, w3 = 0;
  map_reset_view(w1, w2, w3, 0);
  // The maps of the new environment: the Kart maps it chose or the street maps of its setup
  // record, and what it shows of them.
  if (kart_source()) map_kart_start();
  else map_open_kvl_files(nullptr, m.kvl.slots, 'o');
  map_load_display_params(m.thresholds);
  map_apply_visibility();
  map_load_colors();
}

// Before the new environment is taken in: the maps of the old one are closed.
void close_map() {
  if (kart_source()) map_kart_end();
  else map_open_kvl_files(nullptr, map_state().kvl.slots, 'c');
}

// A program switch hands the screen over the way the suite's other programs expect it: the
// kernel told, the standard palette back, out of graphics mode.
void leave_display() {
  gk_word variable = 0;
  gk_op131(variable, variable);
  map_set_palette('r');
  gk_leave_graphics();
  display::close();
}

}  // namespace

void desk_install_hooks() {
  EnvHooks& h = env_state().hooks;
  h.ask_yes_no = [](const std::string& q) { return desk_yes_no(q); };
  h.show_message = [](const std::string& t) { desk_message(t); };
  h.file_box = [](const std::string& title, const std::string& start_dir,
                  const std::string& pattern, std::string& chosen) {
    // With no environment yet the choice starts in the current directory.
    const std::string start = start_dir.empty() ? std::string("C:\\") : start_dir;
    return !desk_state().close_requested && fil_env_file_box(title, start, pattern, chosen);
  };
  h.map_reopen = reopen_map;
  h.map_close = close_map;
  net_install_env_hooks();
  // The code tables: freed with the environment, and the time-zone lookup of the records layer.
  loc_install_hooks();
  LocHooks& lh = loc_state().hooks;
  lh.status_prompt = [](const char* t) { app_status_prompt(t); };
  lh.status_refresh = app_status_refresh;
  lh.click_in_bands = app_click_in_bands;
  browse_state().hooks.delete_nodes = [](KeyedFile* f, const char* ids, int count) {
    return net_delete_nodes(f, ids, count);
  };
  desk_map_install();
  // The file manager's View shows the file without making it current.
  fil_view_install();
  // The scheduling engine draws nothing: its messages and notes come to the desk's boxes.
  SchHooks& sched = sch_state().hooks;
  sched.show_message = [](int number) { desk_message_number(number); };
  sched.show_note = [](int first, int second) { dlg_note(1, first, second); };
  // Route rows of the lists show the route's time totals and its dispatch time rounded, a
  // resumed list reopens the order and route files it works on, and Copy Order builds its
  // orders from route entries.
  BrowseHooks& lists = browse_state().hooks;
  lists.route_time_totals = [](const void* route, std::int32_t* minutes, std::int32_t* distance) {
    rte_time_totals(*static_cast<const RouteRecord*>(route), *minutes, *distance);
  };
  lists.rounded_dispatch_time = [](std::int16_t minute, char* out5) { sch_format_rounded_time(minute, 0, out5); };
  lists.reopen_data_file = [](std::int16_t program, char kind) { ord_reopen_data_file(program, kind); };
  lists.order_from_route_entry = fil_order_from_route_entry;
  // Every pop-up the kit shows, its own included, is placed by the desk's rule.
  dlg_popup_hook_install();
  PstHooks& p = pst_state().hooks;
  p.close_files = app_close_files;
  p.leave_graphics = leave_display;
  // Keys typed ahead belong to no one once the desk hands over.
  p.drain_keyboard = rec_flush_keyboard;
  // Messages written into a report come from the definition library, left-aligned (the
  // negative number asks for that).
  rpt_state().message_text = [](int number, char* out, int width) {
    msg_text(-number, out, width);
    return true;
  };
  // A written report request hands over to the report writer with the list it came from.
  rpt_request_hooks().switch_program = [](std::int16_t next, const PstListView& list) {
    app_program_switch_saving(next, list);
  };
  // The hand-overs of route building and of a drawn zone end in the switch to the router.
  bld_router_hooks().switch_program = [](std::int16_t next) { app_program_switch(next); };
  app_edit_hooks_install();
  // Rename of every list; a node takes its links along.
  browse_state().hooks.rename_id = ren_rename_dialog;
  ren_hooks().node_links = [](KeyedFile* env, void* node, const char* new_id) {
    return ren_rename_node_links(env, *static_cast<NodeRecord*>(node), new_id);
  };
}

void app_alloc_work_areas() {
  DeskState& d = desk_state();
  std::memset(d.path_trace, ' ', sizeof d.path_trace);
  d.order_work.assign(kOrderWorkSize, 0);
  d.route_work.assign(kRouteWorkSize, 0);
  d.env_list = app_new_record_list('l', 8, 1, nullptr, 0);
}

RecordList& app_environment_list() {
  DeskState& d = desk_state();
  if (!d.env_list) d.env_list = app_new_record_list('l', 8, 1, nullptr, 0);
  if (d.location_work.size() < std::size_t(kLocationWorkSize)) d.location_work.assign(kLocationWorkSize, 0);
  RecordList& l = *d.env_list;
  // The list screens put buffers of their own in while they run; afterwards the list is back on
  // the location work record, whose key is the record's start (kind letter and ID).
  l.record = d.location_work.data();
  l.key = reinterpret_cast<char*>(d.location_work.data());
  l.file = env_state().file;
  return l;
}

void app_free_work_areas() {
  DeskState& d = desk_state();
  d.order_work = {};
  d.route_work = {};
  d.route_list.reset();
  d.env_list.reset();
  BrowseState& b = browse_state();
  b.route_work = {};
  b.order_list.reset();
  b.order_work = {};
}

void app_fresh_start_defaults() {
  DeskState& d = desk_state();
  EnvState& e = env_state();
  std::memcpy(d.version, kProgramVersion, kVersionLength);
  app_status() = 0;
  d.context.hand_back = 0;
  std::memset(e.env_dir, 0, sizeof e.env_dir);
  std::memset(e.order_dir, 0, sizeof e.order_dir);
  std::memset(e.route_dir, 0, sizeof e.route_dir);
  std::memset(e.env_name, ' ', 8);
  std::memset(e.order_name, ' ', 8);
  std::memset(e.route_name, ' ', 8);
}

void app_route_list_setup() {
  DeskState& d = desk_state();
  // The route work record is both its record and its key: a route's key is its identifier.
  d.route_list = app_new_record_list('r', kRouteIdLength, 0, env_state().route_file, kRouteListCapacity);
  d.route_list->record = d.route_work.data();
  d.route_list->key = reinterpret_cast<char*>(d.route_work.data());
  MapState& m = map_state();
  map_route_lists_clear(m.routes);
  m.route_list = d.route_list.get();
  m.routes_changed = true;
  d.route_loaded = '0';
  d.route_file_open = 0;
  m.route_display = '1';
}

int app_start_graphics_device() {
  if (map_start_graphics() != 0) return -1;
  // The device's path crosses a program switch with the rest of the context.
  DeskState& d = desk_state();
  const std::string& device = map_state().device_path;
  std::memset(d.context.device_path, 0, sizeof d.context.device_path);
  std::memcpy(d.context.device_path, device.data(),
              std::min(device.size(), sizeof d.context.device_path - 1));
  return 0;
}

void app_check_versions() {
  DeskState& d = desk_state();
  EnvState& e = env_state();
  if (!version_is_ours(d.version)) app_fatal_exit(kFatalVersion);
  e.file = e.order_file = e.route_file = nullptr;
  if (!msg_library_is_open()) msg_library_open_close(d.deflib_path);
  if (!blank_or_empty(e.env_name, 8)) {
    char path[kFilPathSize];
    fil_make_path(e.env_dir, e.env_name, 'e', path);
    if (path[0] == '\0' || env_open(path) == -1) app_fatal_exit(kFatalEnvironment);
  }
  msg_read_edition_settings();
  char version[kVersionLength];
  msg_text(0, version, kVersionLength);
  std::memcpy(d.version, version, kVersionLength);
  if (!version_is_ours(d.version)) app_fatal_exit(kFatalVersion);
  const EditionSettings& ed = edition_settings();
  std::memcpy(d.context.write_flags, ed.write_flags, sizeof ed.write_flags);
  d.context.edition = ed.letter;
  // Report headings name the program by the version the library confirmed.
  rpt_state().version.assign(d.version, kVersionLength);
}

std::string app_splash_banner(const std::string& version, const std::string& release,
                              const std::string& year) {
  std::string t =
      "Karven Systems\n"
      "\n"
      "        KARVEN\n"
      "        Truck Routing and Scheduling\n"
      "        Interactive Planning Desk\n"
      "\n"
      "        Version xxxx   Release xx/xx/xx\n"
      "\n"
      "        Karven Systems, 1 Depot Road, Springfield\n"
      "        Copyright (C) xxxx Karven Systems.  All rights reserved.";
  const auto put = [&t](const char* placeholder, const std::string& value) {
    const std::size_t at = t.find(placeholder);
    if (at != std::string::npos) t.replace(at, std::strlen(placeholder), value);
  };
  put("xxxx", version);
  put("xx/xx/xx", release);
  put("xxxx", year);
  return t;
}

void app_splash_picture(const std::string& dos_path, const std::string& version,
                        const std::string& release, const std::string& year) {
  constexpr std::uint8_t kColour = 31;
  kit::Form f;
  f.c_field = f.c_window = f.c_current = kColour;
  const char* lines[] = {
      "Karven Systems",
      "KARVEN",
      "Truck Routing and Scheduling",
      "Interactive Planning Desk",
  };
  for (int i = 0; i < 4; ++i) f.put_text(i, 3, lines[i], kColour);
  f.put_text(7, 4, "Version", kColour);
  f.put_text(8, 4, "Release", kColour);
  f.put_text(7, 15, version.substr(0, 4), kColour);
  f.put_text(8, 13, release.substr(0, 8), kColour);
  f.put_text(13, 3, "Karven Systems", kColour);
  f.put_text(14, 3, "All rights reserved.", kColour);
  f.put_text(15, 3, "Copyright (C)", kColour);
  f.put_text(15, 17, year.substr(0, 4), kColour);
  f.put_text(25, 3, "Press any key to continue...", kColour);

  // 16 rows by 45 columns with its single border; a message stands in the border.
  auto box = std::make_unique<kit::PictureBox>(14, 43);
  box->attr = kColour;
  box->border = kit::Border::Single;
  box->border_attr = kColour;
  const auto host = dos::host_path(dos_path, dos::Resolve::Existing);
  kit::Picture picture;
  std::string error;
  if (!host) {
    box->message = " File Not Found ";
  } else if (kit::pcx_load(*host, picture, error)) {
    box->set_picture(picture);
  } else {
    box->message = "Unable to load PCX file";
  }
  const int field = f.add_field(" ", -1, 6, 28);
  f.field(field).protect = true;
  f.attach(field, std::move(box));

  f.win.border = kit::Border::Single;
  f.win.attr = f.win.border_attr = kColour;
  f.win.rows = kit::kRows - 4;
  f.win.cols = kit::kColumns - 4;
  f.rows = f.win.rows, f.cols = f.win.cols;
  kit::win_centre(f.win);
  kit::form_paint(f);
  // One key (or a click) goes on.
  for (;;) {
    if (desk_state().close_requested) break;
    const kit::Input in = kit::read_input();
    if (in.code == -1) break;
    if (in.code == -2) continue;
    if (in.code == kit::result::MouseEvent && !(in.mouse.mask & (2 | 8 | 32))) continue;
    break;
  }
  kit::form_close(f);
}

void app_splash() {
  const DeskState& d = desk_state();
  const std::string version(d.version, 4);
  const std::string release(d.version + 5, 8);
  char message7[79];
  msg_text(-7, message7, 79);
  const std::string year(message7 + 3, 4);
  std::string pcx;
  if (app_find_on_path("KARVEN.PCX", pcx) != 0) {
    app_splash_picture(pcx, version, release, year);
  } else {
    desk_message(app_splash_banner(version, release, year));
  }
}

void app_open_environment_at_start() {
  DeskState& d = desk_state();
  EnvState& e = env_state();
  const bool resumed = d.resume == '1';
  if (resumed && e.file != nullptr) {
    std::uint8_t record[kCommandRecordSize];
    std::memset(record, 0, sizeof record);
    std::memcpy(record, "comrtr  ", 8);
    if (kf_read(e.file, record, sizeof record, 8, 8) <= 0) {
      std::memset(record, 0, sizeof record);
      std::memcpy(record, "comrtr  ", 8);
      rec_command_defaults(record, e.header);
    }
    std::int16_t number = 0;
    std::memcpy(&number, record + kRouterMessageAt, 2);
    if (number > 0) {
      if (!d.close_requested) dlg_note(1, 8522, 8523, number);
      number = 0;
      std::memcpy(record + kRouterMessageAt, &number, 2);
      kf_write(e.file, record, 8, kCommandRecordSize);
    }
  }
  if (resumed && d.context.hand_back < 2) {
    d.context.hand_back = 0;
    app_status() = 0;
  }
  // The order-selection list and the route-building work area, with the order file as it is.
  app_new_order_list();

  if (resumed && d.context.hand_back != 0) {
    app_status() = -1;
  } else if (e.file == nullptr) {
    for (;;) {
      char directory[81] = {};
      char name[10] = {};
      if (!d.close_requested && env_select_file(directory, name) == 1) {
        if (env_open_or_create(directory, name) == 1) {
          env_reset_names(name, directory);
          env_reset_file_names(name, directory);
          if (e.grenv_file != nullptr) map_write_graphics_env();
          break;
        }
        desk_message("Unable to open environment file...Possible version conflict ");
        continue;
      }
      // A closed window is an answer too: nobody is left to choose an environment.
      if (d.close_requested || desk_yes_no("No environment file is active.  Do you want to exit?")) {
        display::close();
        gk_leave_graphics();
        app_fatal_exit(kFatalNoEnvironment);
      }
    }
    d.context.request = kRequestEnvironmentOpened;
    app_status() = 0;
    // The environment chosen here was not open when the colours were loaded: its own colours,
    // date format and distance unit hold from its first screen on.
    desk_settings_refresh();
    map_load_colors();
  }
  if (app_status() != 0) return;

  map_open_graphics_env(0);
  take_colour_mode();
  if (resumed) {
    // The names the other program left in the record win, a blank one too (it closed that
    // file); a name of zero bytes is taken as blank.
    const auto take = [](char* name, const std::uint8_t* remembered) {
      char as_name[8];
      for (int i = 0; i < 8; ++i) as_name[i] = remembered[i] == 0 ? ' ' : char(remembered[i]);
      if (std::memcmp(as_name, name, 8) != 0) std::memcpy(name, as_name, 8);
    };
    take(e.route_name, e.grenv + 98);
    take(e.order_name, e.grenv + 106);
  }
  // The order and route files the desk worked on before the switch are open again, for the
  // lists and the menus that need them.
  if (resumed) {
    if (auto reopen = browse_state().hooks.reopen_data_file) {
      reopen(kProgDesk, 'r');
      reopen(kProgDesk, 'o');
    }
  } else {
    // A fresh start took the names of the files worked on last from the graphics environment
    // record; the files themselves open here, so the bar names only files the desk really has.
    fil_open_remembered_file('r');
    fil_open_remembered_file('o');
  }
  for (auto& entry : map_state().travel_paths) std::memset(entry, ' ', kTravelPathEntrySize);
  d.location_work.assign(kLocationWorkSize, 0);
  d.node_work.assign(kNodeWorkSize, 0);
  RecordList& list = app_environment_list();
  if (resumed) {
    // The list the switch saved comes back as a location list (the files were reopened above);
    // a saved list that does not fit is left out, and the list starts empty.
    app_restore_record_list(kProgDesk, d.saved, list, 1, kProgDesk, pst_state().popped.block);
    list.kind = 'l';
    list.file = e.file;
  }
  map_label_list('i', 0, nullptr, nullptr);
  std::memset(map_state().zone_ring, ' ', sizeof map_state().zone_ring);
  map_state().zone_ring_count = 0;
  d.route_class_index = 0;
  if (const auto& orders = browse_state().order_list) orders->file = e.order_file;
  app_status() = 0;
  d.goto_record = -50;
}

void app_close_files() {
  EnvState& e = env_state();
  map_close_map_files();
  if (e.file != nullptr) env_close(e.file);
  e.file = nullptr;
  if (e.order_file != nullptr) kf_close(e.order_file);
  if (e.route_file != nullptr) kf_close(e.route_file);
  e.order_file = e.route_file = nullptr;
  msg_library_open_close("");
}

void desk_main() {
  DeskState& d = desk_state();
  EnvState& e = env_state();
  desk_install_hooks();
  desk_watch_close();

  std::string library;
  if (app_find_on_path("KVDEF.LIB", library) == 0 || library.size() > std::size_t(kDefLibPathLength)) {
    app_fatal_exit(kFatalNoLibrary);
  }
  copy_terminated(d.deflib_path, library.c_str(), kDefLibPathLength);

  app_install_break_handler();

  if (!display::open()) {
    // A script that cannot be played is the tester's mistake, not a screen that is missing.
    if (display::script_failed()) {
      std::fprintf(stderr, "kvdesk: %s\n", display::open_error().c_str());
    } else {
      std::fputs(kNoDisplay, stdout);
      std::fputs("\n", stdout);
      // The window system's own reason is what a user needs to mend it.
      if (!display::open_error().empty()) std::fprintf(stderr, "kvdesk: %s\n", display::open_error().c_str());
    }
    dos::dos_exit(kExitNoDisplay);
  }

  if (app_start_graphics_device() != 0) {
    msg_library_open_close("");
    display::close();
    dos::dos_exit(0);
  }
  display::mouse_show();

  app_alloc_work_areas();

  d.resume = pst_take_desk_state(d.context, d.saved);
  if (d.resume != '1') {
    d.resume = '0';
    d.program_state.assign(sizeof(ProgramStateRecord), 0);
    app_fresh_start_defaults();
    d.saved.hand_back_a = d.saved.hand_back_b = d.saved.hand_back_c = 0;
    map_open_graphics_env(1);
    take_colour_mode();
  } else {
    const auto& block = pst_state().popped.block;
    d.program_state.assign(block.begin(), block.begin() + sizeof(ProgramStateRecord));
    take_context(d.context);
  }

  switch (hlp_start(kHlpTextLimit)) {
    case kHlpLoaded:
      kit::set_help_lookup(hlp_lookup_text);
      d.help_open = true;
      break;
    case -1: desk_message_number(132); break;
    default: desk_message_number(131); break;
  }

  if (blank(reinterpret_cast<const char*>(e.grenv + 90), 8)) {
    e.header = EnvHeader{};
    e.header.key = 'g';
    env_header_defaults(e.header);
    app_status() = 101;
    std::memset(e.env_name, ' ', 8);
  }

  app_check_versions();
  desk_settings_refresh();
  if (d.resume == '0') app_splash();
  map_load_colors();

  app_open_environment_at_start();
  if (app_status() != 0) dos::dos_exit(0);

  MapState& m = map_state();
  m.resume = d.resume;
  // The lists and flags the switch saved come back before the map is set up for the
  // environment, the words of the record after it.
  const bool flags_kept = map_restore_road_labels(d.resume, d.saved, pst_state().popped.block);
  // The street maps and the borders are there before the view is set up.
  map_open_boundaries();
  map_setup_for_environment(d.resume, &d.saved);
  if (d.resume == '0') {
    for (std::int16_t& kind : m.label_kinds) kind = 40;
    map_overlay_clear();
    m.reset_view = m.view;
  } else {
    map_restore_saved_words(d.resume, d.saved);
    d.click_x = d.saved.cursor_x;
    d.click_y = std::int16_t(d.saved.cursor_y - 20);
  }
  map_load_display_params(m.thresholds);
  // A fresh start, or a switch after which the flags are worked out again: the thresholds
  // decide. Otherwise the flags stay as the dispatcher left them, label kinds included.
  if (!flags_kept) map_apply_visibility();

  app_route_list_setup();
  if (e.route_file != nullptr) {
    const char* remembered = reinterpret_cast<const char*>(e.grenv + 130);
    if (!blank(remembered, kRouteIdLength)) {
      std::memset(d.route_work.data(), ' ', 10);
      std::memcpy(d.route_work.data(), remembered, kRouteIdLength);
      static_assert(kRouteWorkSize >= sizeof(RouteRecord));
      const std::int16_t got =
          rte_read_route(e.route_file, *reinterpret_cast<RouteRecord*>(d.route_work.data()), kRouteIdLength);
      if (got > 0) {
        d.route_loaded = '1';
      } else if (got < 0 && app_status() == kRteDamaged) {
        // A damaged route another program left is not shown; the user is told once.
        app_status() = 0;
        desk_message_number(kRteDamaged);
      }
    }
    // Without a remembered route to show alone, the new start shows the file's routes the way
    // Route > File does; one route from an empty buffer would be no route at all.
    if (d.resume == '0' && d.route_loaded != '1') map_state().route_display = '0';
    d.route_file_open = 1;
  }

  if (kart_source()) map_kart_start();

  app_main_loop();

  if (d.help_open) hlp_stop();
  d.help_open = false;
  app_bars_destroy();
  display::close();
  if (kart_source()) map_kart_end();
  map_icon_set_free(map_state().icons);
  map_close_graphics_env();
  app_free_work_areas();
  // The data files are closed too: a handle left to the end of the process keeps nothing safer.
  app_close_files();
  bool failed = false;
  pst_exit_to_caller(kExitPlain, failed);
  dos::dos_exit(kExitPlain);
}

DeskState& desk_state() {
  static DeskState state;
  return state;
}

void desk_state_reset() {
  desk_state() = DeskState{};
  map_state() = MapState{};
}
