/*
 * Checks graphics start-up, the palettes, the "KVENV.GRF" file, the scale styles, the map reset
 * and the setup record, using real files in a temporary directory and a headless display. The
 * fixture mounts that directory as drive C and clears the map and environment state before each
 * test; some tests mount a new directory for every case. Environment records are built by
 * record(), stored by write_grenv() and read back through map_open_graphics_env(). Messages and
 * reset hooks append to file-level logs, so a test can check which calls came and in what order.
 */
#include "mapview/map_graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/map_label_list.h"
#include "records/rec_param.h"
#include "records/rec_state.h"
#include "shell/msg_library.h"

namespace {

// The start-up test expects this width and height back in device_w and device_h, and half of each,
// 320 and 240, as the pointer position. A change of size here has to be made there too.
constexpr char kDevice[] = "device vga\nwidth 640\nheight 480\ncolours 16\ntype 6\n";
// The explicit length keeps the zero bytes: built from the pointer alone, the string would stop at
// the first zero, after 4 of its 14 bytes. The refused-kernel test alters single bytes of copies
// of this one.
const std::string kKernel("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14);

// Filled through the show_message hook. It outlives a test, so SetUp empties it, and the start-up
// test empties it again before each case.
std::vector<int> g_messages;
void record_message(int n) { g_messages.push_back(n); }

struct mapview_graphics : ::testing::Test {
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    // Paths such as "C:\\KVENV.GRF" now lead into the temporary directory, and so do the files a
    // test writes through `dir`.
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);  // only the current directory is searched
    env_state() = EnvState{};
    // The hook below has to be set after this line, because assigning a new MapState drops
    // whatever hooks were there.
    map_state() = MapState{};
    map_state().hooks.show_message = record_message;
    g_messages.clear();
    gk_binding_reset();
    gk::terminate();
    display::open(display::Backend::Headless);
  }
  void TearDown() override {
    // Closing comes before the state is reset, since the open file's handle is kept in env_state()
    // and would be lost with it.
    map_close_graphics_env();
    env_state() = EnvState{};
    map_state() = MapState{};
    gk_binding_reset();
    display::close();
    ::unsetenv("KVDESK_PATH");
  }
  // Writes records (key length 6) into a fresh "KVENV.GRF".
  void write_grenv(const std::vector<std::string>& records) {
    // The file has to exist before kf_open can put records in it, and it is closed again at the
    // end so that the code under test opens it itself.
    ASSERT_EQ(env_create_data_file("C:\\KVENV.GRF"), 0);
    KeyedFile* f = kf_open("C:\\KVENV.GRF", kKfNormal);
    ASSERT_NE(f, nullptr);
    // The key is the first 6 bytes of the record itself, so a record made by record() is filed
    // under "xgrenv".
    for (const std::string& r : records) ASSERT_EQ(kf_write(f, r.data(), 6, static_cast<int>(r.size())), 0);
    kf_close(f);
  }
  // A full record with the given names; the rest as the defaults have it.
  // The directory is blank-padded as the desk writes it, or zero-padded as older files hold it.
  static std::string record(const char* dir, const char* env, const char* route, const char* order,
                            char dir_pad = ' ') {
    std::uint8_t r[grenv::kSize];
    // Starting from the defaults means a test sees a difference only in the fields set below. Data
    // source 1 and filter "Z12" are chosen to differ from the values 0 and "***" that the tests
    // expect when nothing was taken from the file.
    env_grenv_defaults(r);
    auto put = [&](int at, const char* text, int width) {
      // The field is blanked first and the text laid over it without its terminating zero: "R1" in
      // a width of 8 becomes "R1" and six blanks. The text must not be longer than the width.
      std::memset(r + at, ' ', static_cast<std::size_t>(width));
      std::memcpy(r + at, text, std::strlen(text));
    };
    std::memset(r + grenv::kEnvDir, dir_pad, 80);
    std::memcpy(r + grenv::kEnvDir, dir, std::strlen(dir));
    put(grenv::kEnvName, env, 8);
    put(grenv::kRouteName, route, 8);
    put(grenv::kOrderName, order, 8);
    put(grenv::kZoneFilter, "Z12", 3);
    grenv::set_word(r, grenv::kDataSource, 1);
    return std::string(reinterpret_cast<const char*>(r), grenv::kSize);
  }
  // The name fields have a fixed width and no terminating zero, so the length has to be given.
  std::string text(const char* field, int width) { return std::string(field, static_cast<std::size_t>(width)); }
};

// With both files missing just 133 is expected, which pins the order: the device configuration is
// looked for first, and its absence ends the start-up before the kernel is reported.
TEST_F(mapview_graphics, StartUpFindsBothFilesOrReportsTheMissingOne) {
  struct Case {
    bool device, kernel;
    int result;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {true, true, 0, {}},
      {false, true, -1, {133}},
      {true, false, -1, {134}},
      {false, false, -1, {133}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device) + std::to_string(c.kernel));
    dos::testing::TempDir d;
    // A new directory for each case keeps a file written for an earlier case from being found in
    // this one.
    ASSERT_TRUE(dos::set_drive('C', d.path()));
    if (c.device) d.write("KVGRF.DEV", kDevice);
    if (c.kernel) d.write("AHDPLML.KRN", kKernel);
    gk_binding_reset();
    g_messages.clear();
    // Zeroed so that 320 and 240 further down can come only from this start-up and not from the
    // case before.
    map_state().mouse_x = map_state().mouse_y = 0;
    EXPECT_EQ(map_start_graphics(), c.result);
    EXPECT_EQ(g_messages, c.messages);
    if (c.result == 0) {
      EXPECT_EQ(map_state().device_path, "KVGRF.DEV");  // found in the current directory
      EXPECT_NE(gk_binding_state().table, nullptr);
      EXPECT_EQ(map_state().device_w, 640);
      EXPECT_EQ(map_state().device_h, 480);
      EXPECT_EQ(map_state().mouse_x, 320);
      EXPECT_EQ(map_state().mouse_y, 240);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(display::palette_register(i), map_palette_value('l', i)) << i;
    }
  }
}

// A kernel file that is found but refused is not reported by the start-up itself: the first
// kernel operation tries the default file, and every operation that finds no kernel says so.
TEST_F(mapview_graphics, StartUpWithARefusedKernelGoesOnAndEachOperationSaysSo) {
  struct Case {
    std::string kernel;
    std::int16_t code;
  };
  // Each copy differs from the good kernel in one byte, at offset 2, 7 or 0; the fourth case is a
  // file of just two bytes. All four are expected to end with the same code, 16.
  std::string old_version = kKernel, wrong_word6 = kKernel, bad_magic = kKernel;
  old_version[2] = 0x35;
  wrong_word6[7] = 0x08;
  bad_magic[0] = 'X';
  const Case cases[] = {{old_version, 16}, {wrong_word6, 16}, {bad_magic, 16}, {"AH", 16}};
  for (const Case& c : cases) {
    dos::testing::TempDir d;
    ASSERT_TRUE(dos::set_drive('C', d.path()));
    d.write("KVGRF.DEV", kDevice);
    d.write("AHDPLML.KRN", c.kernel);
    gk_binding_reset();
    std::string printed;
    // The callback holds a reference to `printed`, which dies at the end of the loop body, so it
    // is taken out again right after the start-up.
    gk_set_print_string([&](std::string_view t) { printed += t; });
    EXPECT_EQ(map_start_graphics(), 0);
    gk_set_print_string(nullptr);
    EXPECT_EQ(gk_binding_state().table, nullptr);
    ASSERT_FALSE(printed.empty());
    // How often the message is repeated is left open: this checks that no character foreign to the
    // message was printed, and the next line that the output begins with one whole message.
    EXPECT_EQ(printed.find_first_not_of("Kernel error.\r\n"), std::string::npos);
    EXPECT_EQ(printed.substr(0, 15), "Kernel error.\r\n");
    std::int16_t fn = 0, code = 0;
    gk_error_info(fn, code);
    EXPECT_EQ(fn, 180);
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(mapview_graphics, StartUpEmptiesTheKeyboard) {
  dir.write("KVGRF.DEV", kDevice);
  dir.write("AHDPLML.KRN", kKernel);
  // The key is queued before the start-up, so an empty queue afterwards shows that the start-up
  // flushed it.
  display::push_key(0x1E61);
  ASSERT_EQ(map_start_graphics(), 0);
  display::Event ev;
  EXPECT_FALSE(display::poll_event(ev));
}

TEST_F(mapview_graphics, ModeFollowsDisplayType) {
  // Besides the two types with a mode of their own, the list holds neighbours such as 5 and 7 and
  // a negative type, which must all fall back to 0.
  const std::pair<std::int16_t, std::int16_t> cases[] = {{3, 2}, {6, 3}, {0, 0}, {1, 0}, {5, 0}, {7, 0}, {-1, 0}};
  for (auto [type, mode] : cases) EXPECT_EQ(map_mode_for_display(type), mode) << type;
}

TEST_F(mapview_graphics, PalettesInEgaLayout) {
  // The two tables differ at indexes 2, 4, 9 and 13 (42 against 2, 12 against 4, 13 against 57, 46
  // against 61), so a mix-up of 'l' and 'r' shows in the registers.
  const int program[16] = {0, 1, 42, 3, 12, 5, 20, 7, 56, 13, 58, 59, 60, 46, 62, 63};
  const int standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  dir.write("AHDPLML.KRN", kKernel);
  ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
  ASSERT_EQ(map_set_palette('l'), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(display::palette_register(i), program[i]) << i;
  ASSERT_EQ(map_set_palette('r'), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(display::palette_register(i), standard[i]) << i;
  EXPECT_EQ(map_set_palette('x'), -1);
  // A refused letter must leave the registers as the last accepted one set them, here the standard
  // palette.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(display::palette_register(i), standard[i]) << i;
  EXPECT_EQ(map_palette_value('l', 16), -1);
  EXPECT_EQ(map_palette_value('l', -1), -1);
}

TEST_F(mapview_graphics, PathOfTheFileByDirectoryLength) {
  // "C:\\" is 3 characters and 66 more make 69, exactly kGrenvDirMax. The full path then has 69 +
  // 1 + 9 = 79 characters; one letter more in the directory and the call must fail.
  const std::string dir69 = "C:\\" + std::string(66, 'A');
  struct Case {
    std::string dir;
    bool ok;
    std::string path;
  };
  const Case cases[] = {
      {"C:", true, "C:\\KVENV.GRF"},
      {"C:\\ROUTES\\WEEK", true, "C:\\ROUTES\\WEEK\\KVENV.GRF"},
      {dir69, true, dir69 + "\\KVENV.GRF"},
      {dir69 + "B", false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(map_grenv_path(c.dir, path), c.ok) << c.dir.size();
    if (c.ok) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST_F(mapview_graphics, FirstRunCreatesTheFileAndWorksWithDefaults) {
  map_open_graphics_env(1);
  ASSERT_NE(env_state().grenv_file, nullptr);
  const std::uint8_t* g = env_state().grenv;
  EXPECT_EQ(std::memcmp(g, "xgrenv", 6), 0);
  EXPECT_EQ(grenv::word(g, grenv::kMapOn), 1);
  EXPECT_EQ(grenv::word(g, grenv::kDataSource), 0);
  EXPECT_EQ(grenv::word(g, grenv::kLocationColouring), 2);
  EXPECT_EQ(grenv::word(g, grenv::kDisplayToggle), 1);
  EXPECT_TRUE(grenv::blank(g, grenv::kEnvName, 8));
  // The record itself is written at the first change, not now.
  std::uint8_t probe[grenv::kSize];
  // The key has to be in the buffer before the read, as the record is looked up by its first 6
  // bytes. A result of 0 means there is no such record; after the write the same read gives the
  // full length.
  std::memcpy(probe, "xgrenv", 6);
  EXPECT_EQ(rec_param_access('x', 'r', env_state().grenv_file, probe, 6, 6), 0);
  EXPECT_EQ(map_write_graphics_env(), 0);
  EXPECT_EQ(rec_param_access('x', 'r', env_state().grenv_file, probe, 6, 6), grenv::kSize);
}

TEST_F(mapview_graphics, RecordReadAndZoneFilterTakenOnlyOnTheSecondOpen) {
  write_grenv({record("C:\\DATA", "WEEK", "R1", "O1")});
  map_open_graphics_env(1);
  EXPECT_EQ(grenv::word(env_state().grenv, grenv::kDataSource), 1);
  // The record has been read by now, as the data source shows, but a fresh start leaves the route
  // filter at "***". The filter is taken over by the open with 0.
  EXPECT_EQ(text(map_state().route_filter, 3), "***");
  map_open_graphics_env(0);  // reopened once the environment is open
  EXPECT_EQ(text(map_state().route_filter, 3), "Z12");
}

TEST_F(mapview_graphics, ShortAndOverlongRecords) {
  // A record cut short keeps the defaults for what it lacks.
  std::string shortened = record("C:\\DATA", "WEEK", "", "").substr(0, 100);
  // The 100 bytes still hold the environment name but end before the data source and the
  // colouring. The record carried data source 1, so the 0 found below is the default and not the
  // file's value.
  write_grenv({shortened});
  map_open_graphics_env(0);
  const std::uint8_t* g = env_state().grenv;
  EXPECT_EQ(text(reinterpret_cast<const char*>(g) + grenv::kEnvName, 8), "WEEK    ");
  EXPECT_EQ(grenv::word(g, grenv::kDataSource), 0);
  EXPECT_EQ(grenv::word(g, grenv::kLocationColouring), 2);
  map_close_graphics_env();
  // The first file is removed so that write_grenv() starts from an empty one and the short record
  // is not found again.
  ASSERT_EQ(::remove((dir.path() + "/KVENV.GRF").c_str()), 0);

  // A record longer than its kind is not read over the in-memory copy: defaults in memory.
  std::string longer = record("C:\\DATA", "WEEK", "", "") + std::string(60, 'x');
  write_grenv({longer});
  map_open_graphics_env(0);
  EXPECT_TRUE(grenv::blank(env_state().grenv, grenv::kEnvName, 8));
  EXPECT_EQ(grenv::word(env_state().grenv, grenv::kDataSource), 0);
}

TEST_F(mapview_graphics, FreshStartTakesOverNamesWhoseFilesExist) {
  struct Case {
    const char* label;
    std::vector<std::string> files;  // below the drive
    const char* dir;                 // in the record
    const char* env;
    const char* route;
    const char* order;
    int flag;
    std::string want_env, want_dir, want_route, want_order;
  };
  const Case cases[] = {
      {"all there", {"DATA/WEEK.ENV", "DATA/R1.ROU", "DATA/O1.ORD"}, "C:\\DATA", "WEEK", "R1", "O1", 1,
       "WEEK    ", "C:\\DATA", "R1      ", "O1      "},
      {"route gone", {"DATA/WEEK.ENV", "DATA/O1.ORD"}, "C:\\DATA", "WEEK", "R1", "O1", 1,
       "WEEK    ", "C:\\DATA", "        ", "O1      "},
      // The environment is gone: its name is not taken, but a route file of the remembered name
      // in the directory current now is.
      {"environment gone", {"R1.ROU", "DATA/R1.ROU"}, "C:\\DATA", "WEEK", "R1", "O1", 1,
       "        ", "", "R1      ", "        "},
      {"no environment name", {"R1.ROU"}, "C:\\DATA", "", "R1", "", 1, "        ", "", "        ", "        "},
      {"wildcards are not names", {"DATA/WEEK.ENV", "DATA/R1.ROU"}, "C:\\DATA", "WEEK", "*", "?1", 1,
       "WEEK    ", "C:\\DATA", "        ", "        "},
      {"second open takes nothing", {"DATA/WEEK.ENV", "DATA/R1.ROU"}, "C:\\DATA", "WEEK", "R1", "", 0,
       "        ", "", "        ", "        "},
  };
  // Each case runs with both kinds of padding and the same expected names, so neither trailing
  // blanks nor zeros may end up in the directory used to look for the files.
  for (const char pad : {' ', '\0'})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (pad == ' ' ? ", blank-padded" : ", zero-padded"));
    dos::testing::TempDir d;
    ASSERT_TRUE(dos::set_drive('C', d.path()));
    // The content is a single "x", so the names are taken over because the files exist, whatever
    // is in them.
    for (const std::string& f : c.files) d.write(f, "x");
    // The file of the previous case is closed while its handle is still in env_state(); the reset
    // then clears the names that case took over.
    map_close_graphics_env();
    env_state() = EnvState{};
    write_grenv({record(c.dir, c.env, c.route, c.order, pad)});
    map_open_graphics_env(c.flag);
    const EnvState& e = env_state();
    EXPECT_EQ(text(e.env_name, 8), c.want_env);
    EXPECT_EQ(std::string(e.env_dir), c.want_dir);
    // The route and order directories follow the environment's directory, and stay empty when no
    // environment is taken over, even where a route name is.
    EXPECT_EQ(std::string(e.route_dir), c.want_dir);
    EXPECT_EQ(std::string(e.order_dir), c.want_dir);
    EXPECT_EQ(text(e.route_name, 8), c.want_route);
    EXPECT_EQ(text(e.order_name, 8), c.want_order);
    map_close_graphics_env();
  }
}

TEST_F(mapview_graphics, DamagedFileEndsTheProgramAndIsLeftAlone) {
  std::string junk(3000, '\0');
  // A fixed formula gives the same junk on every run: 11, 48, 85 and so on, modulo 256.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  dir.write("KVENV.GRF", junk);
  // The exit happens in a child process, so the test goes on and can look at the file afterwards.
  // Unchanged bytes show that a file that cannot be opened is not replaced by a newly created one.
  EXPECT_EXIT(map_open_graphics_env(1), ::testing::ExitedWithCode(160),
              "\\(8002\\) GRAPHICS ENVIRONMENT FILE CANNOT BE OPENED");
  EXPECT_EQ(dir.read("KVENV.GRF"), junk);
}

TEST_F(mapview_graphics, NameTakenByADirectoryEndsTheProgramAndIsLeftAlone) {
  dir.mkdir("KVENV.GRF");
  // The file inside lets the test see that the directory was neither emptied nor replaced.
  dir.write("KVENV.GRF/KEEP.DAT", "kept");
  EXPECT_EXIT(map_open_graphics_env(1), ::testing::ExitedWithCode(160),
              "\\(8002\\) GRAPHICS ENVIRONMENT FILE CANNOT BE OPENED");
  EXPECT_EQ(dir.read("KVENV.GRF/KEEP.DAT"), "kept");
}

TEST_F(mapview_graphics, SymbolSizeAndLineStylesFromTheScale) {
  struct Case {
    bool km;
    std::int32_t scale;
    std::int16_t size_class, link, street;
  };
  // The cases sit on both sides of each limit. In miles the class changes above 200, 35 and 10,
  // and the line styles above 60. The kilometre limits are the same ones times 1.6: 320, 56, 16
  // and 96.
  const Case cases[] = {
      {false, 201, 1, 1, 3}, {false, 200, 2, 1, 3}, {false, 61, 2, 1, 3}, {false, 60, 2, 3, 5},
      {false, 36, 2, 3, 5},  {false, 35, 3, 3, 5},  {false, 11, 3, 3, 5}, {false, 10, 4, 3, 5},
      {false, 0, 4, 3, 5},   {false, -5, 4, 3, 5},  {false, 2147483647, 1, 1, 3},
      {true, 321, 1, 1, 3},  {true, 320, 2, 1, 3},  {true, 97, 2, 1, 3},  {true, 96, 2, 3, 5},
      {true, 57, 2, 3, 5},   {true, 56, 3, 3, 5},   {true, 17, 3, 3, 5},  {true, 16, 4, 3, 5},
  };
  for (const Case& c : cases) {
    map_geo_services().kilometres = c.km;
    MapScaleStyles st;
    st.scale = c.scale;
    map_symbol_size(st);
    SCOPED_TRACE(std::to_string(c.km) + " " + std::to_string(c.scale));
    EXPECT_EQ(st.size_class, c.size_class);
    EXPECT_EQ(st.marker_kind, c.size_class);
    EXPECT_EQ(st.link_style, c.link);
    EXPECT_EQ(st.route_style, c.link);
    EXPECT_EQ(st.street_style, c.street);
    EXPECT_EQ(st.fixed_style1, 1);
    EXPECT_EQ(st.fixed_style3, 3);
    EXPECT_EQ(st.scale, c.scale);
  }
  // The cases end with kilometres switched on, so the flag is put back for the tests that follow.
  map_geo_services().kilometres = false;
}

TEST_F(mapview_graphics, RefreshReloadsSymbolsOnlyWhenTheClassChanges) {
  ASSERT_TRUE(dos::set_drive('D', KV_PROGDATA_DIR));
  msg_library_open_close("D:\\KVDEF.LIB");
  MapState& m = map_state();
  ViewExtent v{0, 0, 0, 0};
  rec_refresh_map_params(v);  // no span: scale 0, class 4
  ASSERT_NE(m.icons.city, nullptr);
  // The address serves as the identity of the loaded symbol: if it is still the same after the
  // second refresh, the symbol was kept.
  const Icon* loaded = m.icons.city.get();
  std::int16_t h = 0, w = 0;
  map_icon_size(loaded, h, w);
  EXPECT_EQ(w, 11);  // the close-in drawing
  rec_refresh_map_params(v);
  EXPECT_EQ(m.icons.city.get(), loaded);  // the same class: not read again
  std::int32_t scale = 0;
  // The scale is worked out separately from the same view, and both places that store it have to
  // agree with it.
  map_view_scale(v, scale);
  EXPECT_EQ(m.view_scale, scale);
  EXPECT_EQ(m.styles.scale, scale);
  EXPECT_EQ(m.symbols_class, m.styles.size_class);
  msg_library_open_close("");
}

// What the reset hooks saw.
struct ResetLog {
  std::vector<std::string> calls;
  std::string route;
};
ResetLog g_log;

TEST_F(mapview_graphics, ResetPutsTheMapBackAndRedraws) {
  MapHooks& h = map_state().hooks;
  h.clear_order_work_text = [] { g_log.calls.push_back("orders"); };
  h.read_route = [](const char id[6]) {
    g_log.route.assign(id, 6);
    return true;
  };
  // The hook sets a view of its own, which lets the test check further down that the reset takes
  // its new reset view from the view after this call.
  h.apply_focal_point = [] {
    g_log.calls.push_back("focal");
    map_state().view = ViewExtent{1, 2, 3, 4};
  };
  h.redraw = [] { g_log.calls.push_back("redraw"); };

  struct Case {
    const char* label;
    std::int16_t focal_saved;
    const char* focal_route;
    std::int16_t redraw;
    char show_one;
    const char* last_call;
    std::string route;
  };
  // The second case has a saved focal point and a route but redraw 0: neither may be used, so the
  // last call stays "orders". The route display becomes '1' just in the case where a focal route
  // is read.
  const Case cases[] = {
      {"plain redraw", 0, "      ", 1, '0', "redraw", ""},
      {"no redraw", 1, "RT0001", 0, '0', "orders", ""},
      {"focal location", 1, "      ", 1, '0', "focal", ""},
      {"focal route", 1, "RT0001", 1, '1', "focal", "RT0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_log = ResetLog{};
    MapState& m = map_state();
    // Everything the reset has to restore is first set to something else, again for each case,
    // since the case before has left it restored.
    m.reset_view = ViewExtent{100, 900, 200, 800};
    m.view = ViewExtent{0, 1, 0, 1};
    std::memcpy(m.route_filter, "Z12", 3);
    m.route_display = 'x';
    m.road_labels[kRoadHighways].count = 3;
    std::memcpy(m.zone_ring, "Z01", 3);
    m.zone_ring_count = 1;
    m.route_display_words[0] = m.route_display_words[1] = 7;
    for (auto& k : m.label_kinds) k = 44;
    m.trace.on = 1;
    m.layers[kLyInterstates] = 1;
    std::int16_t value = 3;
    ASSERT_EQ(map_label_list('a', 'l', "LOC00001", &value), 1);
    std::uint8_t* g = env_state().grenv;
    env_grenv_defaults(g);
    grenv::set_word(g, grenv::kFocalSaved, c.focal_saved);
    std::memcpy(g + grenv::kFocalRoute, c.focal_route, 6);

    // Started at 9, so the expected 1, 0 and 0 must have been written by the call.
    std::int16_t w1 = 9, w2 = 9, w3 = 9;
    map_reset_view(w1, w2, w3, c.redraw);
    EXPECT_EQ(w1, 1);
    EXPECT_EQ(w2, 0);
    EXPECT_EQ(w3, 0);
    // The flags are worked out again (no environment: the records' defaults at scale 0).
    EXPECT_EQ(m.label_kinds[0], 42);
    EXPECT_EQ(m.label_kinds[1], 41);
    EXPECT_EQ(m.label_kinds[2], 41);
    EXPECT_EQ(m.label_kinds[3], 42);
    EXPECT_EQ(m.trace.on, 0);
    EXPECT_EQ(m.layers[kLyInterstates], 0);
    EXPECT_EQ(m.layers[kLyStreets], 1);
    EXPECT_EQ(m.layers[kLyDomicileLegs], 1);
    EXPECT_EQ(rec_state().labels.count, 0);
    EXPECT_EQ(text(m.route_filter, 3), "***");
    EXPECT_EQ(m.route_display_words[0], 1);
    EXPECT_EQ(m.route_display_words[1], 1);
    EXPECT_EQ(m.route_display, c.show_one);
    EXPECT_EQ(m.road_labels[kRoadHighways].count, 0);
    EXPECT_EQ(m.zone_ring_count, 0);
    EXPECT_EQ(m.zone_ring[0], ' ');
    EXPECT_EQ(g_log.route, c.route);
    ASSERT_GE(g_log.calls.size(), 1u);
    EXPECT_EQ(g_log.calls.front(), "orders");
    // An empty screen-object cache, and the route lists are built again.
    EXPECT_TRUE(map_cache_active());
    EXPECT_EQ(m.cache.node_count, 0);
    EXPECT_TRUE(m.routes_changed);
    // With a focal point the last call is "focal", so no separate redraw may follow it.
    EXPECT_EQ(g_log.calls.back(), c.last_call);
    if (std::string(c.last_call) == "focal") {
      EXPECT_EQ(m.reset_view.x_min, 1);  // the focal point's view is the new reset view
    } else {
      EXPECT_EQ(m.view.x_min, 100);
      EXPECT_EQ(m.view.x_max, 900);
      EXPECT_EQ(m.reset_view.x_min, 100);
    }
  }
}

}  // namespace

TEST_F(mapview_graphics, SetupRecordBlanksReadsAndWrites) {
  std::uint8_t r[kMapSetupSize];
  std::memset(r, 'x', sizeof r);
  EXPECT_EQ(map_setup_record(r, 'i'), 0);
  EXPECT_EQ(r[0], 's');
  // The buffer was full of 'x', so this shows that all 99 bytes after the letter were blanked.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r) + 1, kMapSetupSize - 1), std::string(kMapSetupSize - 1, ' '));
  // No environment: nothing to read or write.
  EXPECT_EQ(map_setup_record(r, 'r'), -1);
  EXPECT_EQ(map_setup_record(r, 'w'), -1);

  ASSERT_EQ(env_create("C:\\T.ENV"), 1);
  ASSERT_EQ(env_open("C:\\T.ENV"), 0);
  std::memcpy(r + 1, "ATBE", 4);
  // Cleared first, so the 100 checked below comes from the write.
  app_status() = 0;
  EXPECT_EQ(map_setup_record(r, 'w'), 0);
  EXPECT_EQ(app_status(), 100);
  std::uint8_t back[kMapSetupSize] = {};
  EXPECT_EQ(map_setup_record(back, 'r'), kMapSetupSize);
  EXPECT_EQ(std::memcmp(back, r, kMapSetupSize), 0);
  // The environment is open here, so -1 is due to the unknown letter alone.
  EXPECT_EQ(map_setup_record(back, 'q'), -1);
  // TearDown closes just the graphics environment file, so this one is closed here, and the
  // pointer is cleared so that no stale handle stays behind.
  env_close(env_state().file);
  env_state().file = nullptr;
}

TEST_F(mapview_graphics, RedrawPaintsOnlyTheBandInTheBackground) {
  kit::fill(0, 0, display::kColumns, display::kRows, 'x', 0x07);
  map_state().colors.background = 9;
  map_redraw(1, 1, 1, 1);
  // Text rows are 16 pixels high: the band starts with row 2 at pixel 32 and ends with row 28 at
  // 463, and row 29 begins at 464. The four pixels lie on either side of these two edges.
  EXPECT_EQ(display::pixel(0, 31), 0);   // the menu bar row keeps its picture
  EXPECT_EQ(display::pixel(0, 32), 9);
  EXPECT_EQ(display::pixel(639, 463), 9);
  EXPECT_EQ(display::pixel(0, 464), 0);  // so does the status row
  const std::string screen = display::screen_text();
  // Each line of the screen text takes kColumns characters and one separator, so row 2 starts at 2
  // * (kColumns + 1). The 'x' characters inside the band must be gone as well, while those in row
  // 29 stay.
  EXPECT_EQ(screen.substr(std::size_t(2) * (display::kColumns + 1), display::kColumns),
            std::string(display::kColumns, ' '));
  EXPECT_EQ(screen.substr(std::size_t(29) * (display::kColumns + 1), 1), "x");
}
