/*
 * Checks that start-up connects the map, the forms, the file viewers, the report writer and the
 * program switch to the running desk. The tests put values into process-wide state objects, run an
 * install, refresh or start-up step, then call through a registered hook or read the state the
 * step should have filled. A step that ends the process runs in a death test, and what it did is
 * judged by its exit code, its error text or the stack file on disk. Files named on C: land in the
 * fixture's dir_ folder, where plain stdio reads them back.
 */
#include "desk/startup_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "mapview/map_colors.h"
#include "mapview/map_graphics.h"
#include "mapview/map_saved_state.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "network/net_formulas.h"
#include "platform/display/keys.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "records/rec_param.h"
#include "records/route_record.h"
#include "records/report_request.h"
#include "records/state_stack.h"
#include "process/app_process.h"
#include "shell/browse_list.h"
#include "shell/dlg_colours.h"
#include "shell/field_format.h"
#include "shell/file_manager.h"
#include "shell/fil_view.h"
#include "desk/main_loop.h"
#include "shell/popup_place.h"
#include "shell/report/report_output.h"
#include "desk/startup.h"
#include "desk/startup_test_util.h"

namespace {

// Gives each test fresh environment, field, edition and colour state on top of the base desk.
// These objects outlive a test, so a value left behind would otherwise reach the next one.
class desk_map_wiring : public desk_test::Desk {
 protected:
  void SetUp() override {
    desk_test::Desk::SetUp();
    env_state() = EnvState{};
    fld_settings() = FieldSettings{};
    edition_settings() = EditionSettings{};
    dlg_colours() = DlgColourScheme{};
  }
  // Closes the environment file before EnvState is replaced, because the assignment drops the only
  // pointer kept here. Order and route files are not closed here; a test that has them open closes
  // them itself.
  void TearDown() override {
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state() = EnvState{};
    fld_settings() = FieldSettings{};
    edition_settings() = EditionSettings{};
    dlg_colours() = DlgColourScheme{};
    map_geo_services() = MapGeoServices{};
    desk_test::Desk::TearDown();
  }
  // A new environment, open, with the colour record given (none when null).
  void open_environment(const char* name, const ColorRecord* colours) {
    const std::string path = std::string("C:\\") + name + ".ENV";
    ASSERT_EQ(env_create(path), 1);
    ASSERT_EQ(env_open(path), 0);
    if (colours != nullptr) {
      // Works on a copy because the same call also reads into the record it is given, so it takes
      // a writable one, while colours is const.
      ColorRecord r = *colours;
      ASSERT_EQ(rec_param_access('c', 'w', env_state().file, &r, 5, 5), 0);
    }
  }
};

// Needs no environment file: the refresh reads the header held in memory, so the test sets the
// header fields directly.
TEST_F(desk_map_wiring, SettingsFollowTheEditionAndTheEnvironment) {
  edition_settings().letter = 'U';
  env_state().header.date_format = 'D';
  env_state().header.units = 0;
  desk_settings_refresh();
  // Held by reference, so the checks after the second refresh see the new values without fetching
  // the settings again.
  const FieldSettings& f = fld_settings();
  EXPECT_EQ(f.edition_letter, 'U');
  EXPECT_EQ(f.date_format, 'D');
  EXPECT_FALSE(map_geo_services().kilometres);
  ASSERT_NE(f.grid.distance, nullptr);
  ASSERT_NE(f.grid.offset_point, nullptr);
  // Grid references work in kilometres even in an environment that counts miles.
  const std::int32_t a[2] = {12000, 515000}, b[2] = {21000, 523000};
  EXPECT_EQ(f.grid.distance(a[0], a[1], b[0], b[1]), net_straight_line_distance(a[0], a[1], b[0], b[1], true));
  // With units 0 the map measures in miles, so its answer for the same two points has to differ
  // from the kilometre one. This also shows that the two hooks are not the same function.
  EXPECT_NE(map_geo_services().straight_line_distance(a[0], a[1], b[0], b[1]),
            net_straight_line_distance(a[0], a[1], b[0], b[1], true));
  std::int32_t got[2] = {}, want[2] = {};
  // Two signed 16-bit offsets in one word, 25 in the high half and -40 in the low. The mask cuts
  // -40 down to 0xFFD8, giving 0x0019FFD8; without it the sign bits would overwrite the 25.
  const std::int32_t packed = (25 << 16) | (std::int32_t(-40) & 0xFFFF);
  f.grid.offset_point(a[0], a[1], packed, &got[0], &got[1]);
  net_offset_point(a[0], a[1], packed, true, &want[0], &want[1]);
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[1], want[1]);

  // A change of environment parameters is taken in by the next refresh.
  edition_settings().letter = 'A';
  env_state().header.date_format = 'M';
  env_state().header.units = 1;
  desk_settings_refresh();
  EXPECT_EQ(f.edition_letter, 'A');
  EXPECT_EQ(f.date_format, 'M');
  EXPECT_TRUE(map_geo_services().kilometres);
  EXPECT_EQ(map_geo_services().straight_line_distance(a[0], a[1], b[0], b[1]),
            net_straight_line_distance(a[0], a[1], b[0], b[1], true));
}

// Calls the hooks as the map would, through map_state().hooks, so both the registration and the
// functions behind it are tested.
TEST_F(desk_map_wiring, MapMessagesAndTheLibraryGoThroughTheDesk) {
  use_messages({{133, "The graphics device configuration was not found"}});
  std::strcpy(desk_state().deflib_path, "C:\\KVDEF.LIB");
  desk_install_hooks();
  const MapHooks& h = map_state().hooks;
  ASSERT_NE(h.show_message, nullptr);
  ASSERT_NE(h.open_library, nullptr);
  watch_screens();
  // Queued before the call, so the key is already waiting when the message asks for one.
  display::push_key(key::Enter);
  h.show_message(133);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_[0].find("The graphics device configuration was not found"), std::string::npos) << seen_[0];

  // The library has to be closed first: the hook opens it only when it is not open, so with an
  // open library the last check would prove nothing.
  msg_library_open_close("");
  ASSERT_FALSE(msg_library_is_open());
  h.open_library();
  EXPECT_TRUE(msg_library_is_open());
}

TEST_F(desk_map_wiring, FormsTakeTheColoursOfTheOpenEnvironmentAndOfTheNextOne) {
  desk_install_hooks();
  // No environment: the colour record's defaults.
  desk_colours_refresh();
  EXPECT_EQ(dlg_colours().popup[popup_byte::Window], 0xF0);
  EXPECT_EQ(dlg_colours().menu_hot, 0xFC);

  // Starts from the defaults and changes three fields to values that differ from them, so each
  // check below can tell a loaded record from a default one.
  ColorRecord blue;
  map_color_record_defaults(blue);
  blue.menu_background = 0x1E;
  blue.hot_key = 0x1C;
  blue.background = 1;
  open_environment("BLUE", &blue);
  desk_colours_refresh();
  EXPECT_EQ(dlg_colours().popup[popup_byte::Window], 0x1E);
  EXPECT_EQ(dlg_colours().menu_hot, 0x1C);
  EXPECT_EQ(map_state().colors.background, 1);

  // An environment change reloads them: the new one has no record, which gets its defaults.
  env_close(env_state().file);
  // Cleared at once because TearDown closes whatever file is still set; if the next open failed,
  // the old pointer would be closed a second time.
  env_state().file = nullptr;
  open_environment("PLAIN", nullptr);
  // Changed in memory only. Finding 'D' in the field settings afterwards shows that map_reopen
  // refreshes them as well as the colours.
  env_state().header.date_format = 'D';
  ASSERT_NE(env_state().hooks.map_reopen, nullptr);
  env_state().hooks.map_reopen();
  EXPECT_EQ(dlg_colours().popup[popup_byte::Window], 0xF0);
  EXPECT_EQ(map_state().colors.background, 7);
  EXPECT_EQ(fld_settings().date_format, 'D');
  ColorRecord written;
  std::memcpy(written.key, "color", 5);
  // A read returns the record's length. PLAIN was made without a colour record, so a full-size
  // result means the reload also stored the defaults in the file.
  EXPECT_EQ(rec_param_access('c', 'r', env_state().file, &written, 5, 5), kColorRecordSize);
  // ... and the map's view is the new environment's home view.
  EXPECT_EQ(std::memcmp(&map_state().view, &map_state().reset_view, sizeof(ViewExtent)), 0);
  EXPECT_GT(map_state().view_scale, 0);
}

// A text pop-up of the kit's own, placed once the desk's hooks are in: as the desk's rule places
// it, which is not how the kit alone would.
TEST_F(desk_map_wiring, KitPopupsArePlacedByTheDesksRule) {
  // Builds the same form each time: two unbroken 60-character words and a blank, 121 characters in
  // one line. That is a shape for which the kit's placement and the desk's come out different.
  const auto text_popup = [](kit::Form& f) {
    f.put_text(0, 0, std::string(60, 'x') + " " + std::string(60, 'y'), 0x1F);
    f.measure();
    f.win.border = kit::Border::Single;
  };
  const auto placed = [](kit::Form& f) {
    return std::vector<int>{f.win.row, f.win.col, f.win.rows, f.win.cols, f.rows};
  };
  const int flags = popup_flag::TextFit;
  // The kit's own placement has to be taken with no placer set, before desk_install_hooks puts the
  // desk's in.
  kit::set_popup_placer(nullptr);
  kit::Form own;
  text_popup(own);
  PopupStyle style;
  kit::popup_place(own, &style, "Note", flags);

  desk_install_hooks();
  ASSERT_TRUE(kit::popup_placer());
  kit::Form by_kit;
  text_popup(by_kit);
  PopupStyle kit_style;
  kit::popup_place(by_kit, &kit_style, "Note", flags);
  // A fresh form for each placement, since placing writes its result into the form and a used one
  // would start from other measurements.
  kit::Form by_desk;
  text_popup(by_desk);
  PopupStyle desk_style;
  dlg_place_popup(&desk_style, "Note", by_desk, flags);
  EXPECT_EQ(placed(by_kit), placed(by_desk));
  EXPECT_NE(placed(by_kit), placed(own));
  // Installing it again changes nothing.
  desk_install_hooks();
  kit::Form again;
  text_popup(again);
  PopupStyle again_style;
  kit::popup_place(again, &again_style, "Note", flags);
  EXPECT_EQ(placed(again), placed(by_desk));
  // The placer belongs to the kit, not to this fixture, so it is taken out again for the tests
  // that follow.
  kit::set_popup_placer(nullptr);
}

// Start-up sets up the order-selection list over the order file, the route-building work area
// and the route list; shut-down frees them.
TEST_F(desk_map_wiring, StartUpSetsUpTheOrderAndRouteListsAndTheBuildingArea) {
  open_environment("PLAN", nullptr);
  ASSERT_EQ(kf_create("C:\\JAN.ORD", 1024, 10), 0);
  env_state().order_file = kf_open("C:\\JAN.ORD", kKfNormal);
  ASSERT_NE(env_state().order_file, nullptr);
  // The work areas come first, as in desk_main; the open step and the route list then work on
  // them.
  app_alloc_work_areas();
  app_open_environment_at_start();
  const BrowseState& b = browse_state();
  ASSERT_TRUE(b.order_list);
  EXPECT_EQ(b.order_list->kind, 'o');
  EXPECT_EQ(b.order_list->file, env_state().order_file);
  ASSERT_EQ(b.route_work.size(), std::size_t(kRouteWorkAreaSize));
  EXPECT_EQ(std::memcmp(b.route_work.data() + 64800, "***0", 4), 0);
  std::int16_t state = 0;
  // The 16-bit word is copied out of the byte buffer rather than read through a cast pointer. It
  // sits right behind the four characters checked above, at 64800 + 4.
  std::memcpy(&state, b.route_work.data() + 64804, 2);
  EXPECT_EQ(state, 1);
  // The route list browses the route file with the route work record as record and key.
  app_route_list_setup();
  const RecordList* routes = desk_state().route_list.get();
  ASSERT_NE(routes, nullptr);
  EXPECT_EQ(routes->kind, 'r');
  EXPECT_EQ(routes->id_len, 6);
  EXPECT_EQ(routes->key_len, 6);
  EXPECT_EQ(routes->prefix_len, 0);
  EXPECT_EQ(routes->ids_capacity, 9000);
  EXPECT_EQ(routes->file, env_state().route_file);
  EXPECT_EQ(routes->record, desk_state().route_work.data());
  // Record and key share one buffer, as in read_route, which puts the route ID at the front of
  // route_work and reads the record over it. With no prefix, the key is just the 6-byte ID.
  EXPECT_EQ(static_cast<const void*>(routes->key), routes->record);
  app_free_work_areas();
  EXPECT_FALSE(desk_state().route_list);
  EXPECT_FALSE(browse_state().order_list);
  EXPECT_TRUE(browse_state().route_work.empty());
  // This test opened the order file itself, and TearDown closes only the environment file.
  kf_close(env_state().order_file);
  env_state().order_file = nullptr;
  map_close_graphics_env();
}

// A resumed start brings its own version field back: one of another release ends the desk
// before the remembered environment is even looked for (a missing one would end it with 4014).
TEST_F(desk_map_wiring, RestoredVersionOfAnotherReleaseEndsBeforeAnyFileIsOpened) {
  use_messages({});
  std::memcpy(desk_state().version, "10.1*03/01/96*", kVersionLength);
  std::memcpy(env_state().env_name, "GONE    ", 8);
  std::strcpy(env_state().env_dir, "C:\\");
  // Both faults are present, a foreign version and a missing environment, so the message shows
  // which is checked first. The exit code is 160 in both cases; only the text tells them apart.
  // The exit happens in a child process, so the test goes on to the second case.
  EXPECT_EXIT(app_check_versions(), ::testing::ExitedWithCode(160), "\\(4017\\) CONFLICTING");
  std::memcpy(desk_state().version, kProgramVersion, kVersionLength);
  EXPECT_EXIT(app_check_versions(), ::testing::ExitedWithCode(160), "\\(4014\\) ENVIRONMENT");
}

// View in the file dialog goes to the viewers; a file that is not there is said so.
TEST_F(desk_map_wiring, FileViewersAreInstalled) {
  use_messages({});
  // The hooks are emptied before the install, so a viewer that works below must have been
  // registered by it.
  const FilManagerHooks saved = fil_manager_state().hooks;
  fil_manager_state().hooks = FilManagerHooks{};
  desk_install_hooks();
  for (auto [kind, shown] : {std::pair{'e', "Could not open file C:\\NONE.X"}, {'o', "Could not open file C:\\NONE.X"},
                             {'r', "Could not open file C:\\NONE.X"}, {'L', "Error opening file"}}) {
    SCOPED_TRACE(kind);
    // Cleared in every round, so the count of one screen covers this kind alone.
    seen_.clear();
    watch_screens();
    display::push_key(key::Enter);
    fil_view_file("C:\\NONE.X", kind);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_NE(seen_[0].find(shown), std::string::npos) << seen_[0];
  }
  // This class's TearDown resets neither the kit's hooks nor the file dialog's, so they are put
  // back here.
  kit::set_input_hook(nullptr);
  fil_manager_state().hooks = saved;
  kit::set_popup_placer(nullptr);
}

// A resumed desk carries the hand-back words it was given (A and C through the map, B through
// the record) and the environment list with its marked IDs into its next switch, and saves the
// break and auto-attach words as they stand then.
TEST_F(desk_map_wiring, HandBackWordsAndTheListSurviveAResumeAndTheNextSwitch) {
  desk_install_hooks();
  open_environment("PLAN", nullptr);
  const std::string stack = dir_ + "/kvstack.tmp";
  pst_state().stack_path = stack;
  {
    // A zeroed header makes a valid stack file with a count of 0, to which the push below adds its
    // entry.
    const StackFileHeader empty{};
    std::FILE* f = std::fopen(stack.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(&empty, sizeof empty, 1, f), 1u);
    std::fclose(f);
  }
  ProgramStateRecord saved{};
  saved.owner = kProgDesk;
  saved.next_program = kProgRouter;
  // Three different values, so that a mix-up between the words would show at the end.
  saved.hand_back_a = 5;
  saved.hand_back_b = 3;
  saved.hand_back_c = 7;
  const std::uint8_t ids[] = {'L', 'O', 'C', '0', '0', '0', '0', '1', 'L', 'O', 'C', '0', '0', '0', '0', '3'};
  // The key is the one-byte list kind followed by an 8-byte ID, which gives prefix_len 1, id_len 8
  // and key_len 9.
  const char key[9] = {'l', 'L', 'O', 'C', '0', '0', '0', '0', '3'};
  PstListView marked;
  marked.kind = 'l';
  marked.key = key;
  marked.key_len = 9;
  marked.id_len = 8;
  marked.prefix_len = 1;
  marked.mode = kListMarked;
  marked.ids = ids;
  marked.ids_capacity = 80;
  pst_pack_file_descriptor(saved, marked);
  saved.list_kind = 'l';
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(pst_build_state_block(block, saved, marked, PstMapState{}));
  ASSERT_EQ(pst_push_file(stack, kProgDesk, block.data(), std::int16_t(block.size())), PstResult::Ok);

  // The start's own steps of a resume.
  DeskState& d = desk_state();
  ASSERT_EQ(pst_take_desk_state(d.context, d.saved), '1');
  // The popped block begins with the state record. Its bytes are kept in program_state, from which
  // word B comes back at the next switch, while the map words are restored separately below.
  d.program_state.assign(pst_state().popped.block.begin(),
                         pst_state().popped.block.begin() + sizeof(ProgramStateRecord));
  map_restore_saved_words('1', d.saved);
  d.resume = '1';
  app_alloc_work_areas();
  app_open_environment_at_start();
  EXPECT_EQ(app_status(), 0);
  const RecordList& list = app_environment_list();
  EXPECT_EQ(list.kind, 'l');
  EXPECT_EQ(list.mode, kListMarked);
  // Two marked IDs of 8 bytes each: ids_used counts bytes, not IDs.
  ASSERT_EQ(list.ids_used, 16);
  EXPECT_EQ(std::memcmp(list.ids, ids, sizeof ids), 0);
  EXPECT_EQ(std::memcmp(list.key, key, sizeof key), 0);
  // The file is the one open now; a pointer cannot be carried over in the saved state.
  EXPECT_EQ(list.file, env_state().file);
  // Set after the resume, while the saved record held 0, so a 1 in the new record can only be the
  // value at the time of the switch.
  env_state().auto_attach = 1;

  // The switch ends the process with the next program's number as exit code. It runs in a child,
  // so the break flag set there does not reach this process, and the outcome has to be read from
  // the stack file.
  EXPECT_EXIT(
      {
        app_set_break_flag(1);
        app_program_switch(kProgRouter);
      },
      ::testing::ExitedWithCode(kProgRouter), "");
  pst_state().stack_path.clear();
  std::FILE* f = std::fopen(stack.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  StackFileHeader h{};
  ASSERT_EQ(std::fread(&h, sizeof h, 1, f), 1u);
  // The resume took its entry off and the switch pushed a new one, so the count is 1 and not 2.
  ASSERT_EQ(h.count, 1);
  ProgramStateRecord r{};
  ASSERT_EQ(std::fread(&r, sizeof r, 1, f), 1u);
  std::uint8_t after[sizeof ids] = {};
  ASSERT_EQ(std::fread(after, sizeof after, 1, f), 1u);
  std::fclose(f);
  EXPECT_EQ(r.ids_used, 16);
  EXPECT_EQ(r.list_mode, kListMarked);
  EXPECT_EQ(std::memcmp(after, ids, sizeof ids), 0);
  EXPECT_EQ(r.hand_back_a, 5);
  EXPECT_EQ(r.hand_back_b, 3);
  EXPECT_EQ(r.hand_back_c, 7);
  EXPECT_EQ(r.break_flag, 1);
  EXPECT_EQ(r.auto_attach, 1);
  // TearDown does not reset the map's words, so 5 and 7 would be carried into a later test.
  map_state().hand_back_a = map_state().hand_back_c = 0;
  map_close_graphics_env();
  if (env_state().order_file != nullptr) kf_close(env_state().order_file);
  if (env_state().route_file != nullptr) kf_close(env_state().route_file);
  env_state().order_file = env_state().route_file = nullptr;
  app_free_work_areas();
}

// A location report writes its request and hands over to the report writer, the list it came
// from saved with its marked IDs right behind the state record.
TEST_F(desk_map_wiring, ReportRequestSwitchesToTheReportWriterSavingTheList) {
  desk_install_hooks();
  open_environment("PLAN", nullptr);
  const std::string stack = dir_ + "/kvstack.tmp";
  pst_state().stack_path = stack;
  StackFileHeader empty{};
  {
    std::FILE* f = std::fopen(stack.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(&empty, sizeof empty, 1, f), 1u);
    std::fclose(f);
  }
  const std::uint8_t ids[] = {'L', 'O', 'C', '0', '0', '0', '0', '1',
                              'L', 'O', 'C', '0', '0', '0', '0', '2'};
  // No prefix is set for this list, so the key is the bare 8-byte ID, without the kind letter used
  // in the resume test.
  const char key[8] = {'L', 'O', 'C', '0', '0', '0', '0', '1'};
  PstListView list;
  list.kind = 'l';
  list.key = key;
  list.key_len = 8;
  list.id_len = 8;
  list.mode = 1;
  list.ids = ids;
  list.ids_capacity = 800;
  EXPECT_EXIT(rpt_request_list_report(list), ::testing::ExitedWithCode(kProgReports), "");
  pst_state().stack_path.clear();

  std::FILE* f = std::fopen(stack.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  StackFileHeader h{};
  ASSERT_EQ(std::fread(&h, sizeof h, 1, f), 1u);
  ASSERT_EQ(h.count, 1);
  // Entries are numbered from 1, so with a count of 1 the entry in use is entry[1].
  EXPECT_EQ(h.entry[1].id, kProgDesk);
  // Only the two IDs in use are stored, 2 x 8 = 16 bytes behind the fixed part. The capacity of
  // 800 is just noted in the record.
  ASSERT_EQ(h.entry[1].size, kStateBlockFixed + 16);
  std::vector<std::uint8_t> block(std::size_t(h.entry[1].size));
  ASSERT_EQ(std::fread(block.data(), block.size(), 1, f), 1u);
  std::fclose(f);
  ProgramStateRecord r;
  std::memcpy(&r, block.data(), sizeof r);
  EXPECT_EQ(r.next_program, kProgReports);
  EXPECT_EQ(r.status, kStatusEnvReport);
  EXPECT_EQ(r.list_kind, 'l');
  EXPECT_EQ(r.ids_used, 16);
  EXPECT_EQ(r.ids_capacity, 800);
  EXPECT_EQ(std::memcmp(block.data() + sizeof r, ids, sizeof ids), 0);
}

// A log writer's message comes from the definition library, upper-cased as reports show it.
TEST_F(desk_map_wiring, ReportMessagesComeFromTheLibrary) {
  use_messages({{900, "  Stopped by the user"}});
  desk_install_hooks();
  // A reference to the shared control block: rpt_control takes its command from there, so each
  // step sets c.command and calls it again.
  ReportControl& c = rpt_block();
  c = ReportControl{};
  std::strcpy(c.output_name, "C:\\SITE.LOG");
  c.width = 80;
  c.command = 'o';
  ASSERT_EQ(rpt_control(), 0);
  rpt_put_message(900);
  // The log is closed before it is read back, so that its text has reached the disk.
  c.command = 'c';
  ASSERT_EQ(rpt_control(), 0);
  std::FILE* f = std::fopen((dir_ + "/SITE.LOG").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char got[80] = {};
  const std::size_t n = std::fread(got, 1, sizeof got - 1, f);
  std::fclose(f);
  // The two leading blanks of the library text are dropped. The remaining 19 characters are padded
  // with 31 blanks to 50, not to the report width of 80.
  EXPECT_EQ(std::string(got, n), "STOPPED BY THE USER" + std::string(31, ' ') + "\n");
  rpt_state() = ReportState{};
}


// Route rows of the Route List and of the route file viewer show a route's distance in full,
// past what 16 bits hold (two legs of 2,000.0 miles make 4,000.0).
TEST_F(desk_map_wiring, RouteRowsShowDistancesPastSixteenBits) {
  use_messages({});
  open_environment("LONG", nullptr);
  desk_install_hooks();
  static RouteRecord rt;
  // Blanks go in first and the fields are set over them; numeric fields must then be set
  // explicitly, since two blanks read as a 16-bit number are 0x2020.
  std::memset(&rt, ' ', sizeof rt);
  std::memcpy(rt.id, "R00001", 6);
  std::memset(rt.alternate_id, 0xFF, 6);
  rt.route_class = '1', rt.route_type = 'L';
  rt.dispatch_date = std::int16_t(0x8000), rt.dispatch_time = -1, rt.stop_count = 3;
  for (int i = 0; i < 3; ++i) {
    rt.sequence[i] = std::uint8_t(i);
    StopSlot& s = rt.stops[i];
    std::memcpy(s.location, "L1      ", 8);
    std::memcpy(s.stop_type, "S ", 2);
    // Distances are in tenths: 0 + 20000 + 20000 = 40000, shown as 4000.0. Each leg fits a signed
    // 16-bit number, but the sum passes 32767 and would wrap to -25536.
    s.distance = i == 0 ? 0 : 20000;
    s.drive_minutes = s.stop_minutes = s.wait_minutes = 0;
  }
  // Replaces the blank fill, which would otherwise read as pickup slot 32.
  for (RouteOrderEntry& e : rt.orders) e.pickup_slot = 0xFF;
  auto routes = app_new_record_list('r', 6, 0, nullptr, 1);
  char row[kListRowWidth];
  dlg_list_format_row(*routes, &rt, row, nullptr);
  EXPECT_EQ(std::string(row + 37, 6), "4000.0");

  ASSERT_EQ(env_create_data_file("C:\\LONG.ROU"), 0);
  KeyedFile* f = kf_open("C:\\LONG.ROU", kKfNormal);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(rec_access('r', 'w', f, &rt, 6, 0), 0);
  // Closed before the viewer is called, since the viewer is given only the path and opens the file
  // itself.
  kf_close(f);
  watch_screens();
  display::push_key(key::Esc);
  fil_list_route_file("C:\\LONG.ROU");
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_[0].find("4000.0"), std::string::npos) << seen_[0];
}

}  // namespace
