/*
 * Drives the map's file, parameter and printer screens through the real form code: a test queues
 * keys, runs the dialog to its end and then checks the captured screens, the messages, the open
 * map slots and the records on disk. Keys must be queued before the call, because the dialog
 * returns only when its form ends. The fixture clears the shared map state before and after a
 * test; a derived one adds a graphics kernel and printer driver files. The last test calls the
 * page placement and driver table functions directly.
 */
#include "mapview/ui/map_file_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kartmap/mr_test_writer.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_kart.h"
#include "mapview/map_graphics.h"
#include "mapview/map_print.h"
#include "mapview/map_state.h"
#include "platform/display/keys.h"
#include "records/kf.h"
#include "records/rec_param.h"
#include "shell/param_form_test_util.h"

namespace {

// Filled by the hook set in SetUp, which captures nothing and so needs a variable at namespace
// scope.
std::vector<int> g_messages;

class MapFileScreens : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    // The reset comes before the hook is set, since assigning a new MapState would wipe it.
    map_state() = MapState{};
    env_grenv_defaults(env_state().grenv);
    map_state().hooks.show_message = [](int n) { g_messages.push_back(n); };
    g_messages.clear();
  }
  void TearDown() override {
    // Open maps and files are closed before the state that holds their handles is overwritten, and
    // the base fixture is taken down last.
    map_kart_end();
    map_kart_state() = KartMapState{};
    map_close_map_files();
    if (env_state().grenv_file != nullptr) kf_close(env_state().grenv_file);
    env_state().grenv_file = nullptr;
    map_state() = MapState{};
    ::unsetenv("KVDESK_PATH");
    ::unsetenv("KVDESK_PRINTER");
    param_test::EnvScreen::TearDown();
  }
  // Creates a real keyed file so that map_open_kvl_files can open it. A failed ASSERT leaves this
  // helper, not the test that called it.
  void map_file(const std::string& name) {
    const std::string path = "C:\\" + name;
    ASSERT_EQ(kf_create(path, 1024, 10), 0) << name;
  }
  // Takes two-letter codes run together, as "ZZTX", and puts them behind the record's first byte;
  // they must fit in kMapSetupCodes.
  void setup_codes(const std::string& codes) {
    std::uint8_t r[kMapSetupSize];
    map_setup_record(r, 'i');
    std::memcpy(r + 1, codes.data(), codes.size());
    ASSERT_EQ(map_setup_record(r, 'w'), 0);
  }
  std::string setup_on_disk() {
    std::uint8_t r[kMapSetupSize];
    EXPECT_EQ(map_setup_record(r, 'r'), kMapSetupSize);
    // Unused slots are blank, so dropping trailing blanks leaves just the stored codes; a
    // one-letter code in last place would lose its blank as well.
    std::string s(reinterpret_cast<char*>(r) + 1, kMapSetupCodes);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static void keys(std::initializer_list<std::uint16_t> k) {
    for (std::uint16_t c : k) display::push_key(c);
  }
};

TEST_F(MapFileScreens, KvlMapFilesListsTheAreasAndOpensTheCheckedOnes) {
  for (const char* f : {"AD.KVL", "XY.KVL", "TX.KVL", "A.KVL", "ABC.KVL"}) map_file(f);
  setup_codes("ZZTX");  // ZZ is no longer anywhere
  // "A ", "AD", "TEXAS" (checked), "XY": check AD and XY.
  keys({key::Tab, key::Space, key::Tab, key::Tab, key::Space, key::Tab, key::Enter});
  // The cursor starts on "A "; the Tabs step through AD, TEXAS and XY to the OK button, where
  // Enter ends the form with 1.
  EXPECT_EQ(map_select_kvl_files(), 1);
  const std::string s = first_screen();
  EXPECT_NE(s.find(" KVL Map Files "), std::string::npos);
  EXPECT_NE(s.find("[X] TEXAS"), std::string::npos);
  EXPECT_NE(s.find("[ ] AD"), std::string::npos);
  EXPECT_NE(s.find("[ ] A "), std::string::npos);
  EXPECT_EQ(s.find("ABC"), std::string::npos);
  // TEXAS stays checked from the old record, ZZ is gone, and the codes follow name order.
  EXPECT_EQ(setup_on_disk(), "ADTXXY");
  const KvlFiles& k = map_kvl_files();
  EXPECT_NE(k.slots[0], nullptr);
  EXPECT_NE(k.slots[1], nullptr);
  EXPECT_NE(k.slots[2], nullptr);
  EXPECT_EQ(k.slots[3], nullptr);

  // Cancel and Esc change nothing.
  forget_screens();
  keys({key::Esc});
  EXPECT_EQ(map_select_kvl_files(), 0);
  EXPECT_EQ(setup_on_disk(), "ADTXXY");
}

TEST_F(MapFileScreens, NoMapFilesAndTooManyChecked) {
  // No keys are queued: with an empty list the dialog returns before it builds a form.
  EXPECT_EQ(map_select_kvl_files(), 0);
  EXPECT_EQ(g_messages, std::vector<int>{kMsgNoMapFiles});
  g_messages.clear();
  // 26 areas all checked: refused, the screen comes back; then Cancel.
  for (int i = 0; i < 26; ++i) map_file(std::string{'Q', static_cast<char>('A' + i)} + ".KVL");
  // Each pair checks an area and moves on, so the 26th Tab lands on OK.
  for (int i = 0; i < 26; ++i) keys({key::Space, key::Tab});
  keys({key::Enter});
  keys({key::Esc});
  EXPECT_EQ(map_select_kvl_files(), 0);
  EXPECT_EQ(g_messages, std::vector<int>{kMsgTooManyMapFiles});
  // A refused OK followed by Esc stores nothing, although the marks were set.
  EXPECT_EQ(setup_on_disk(), "");
}

TEST_F(MapFileScreens, ALongListScrollsToTheCursor) {
  // 100 areas, the most the list takes: 25 rows of four, more than the screen holds.
  for (int i = 0; i < 100; ++i)
    map_file(std::string{static_cast<char>('R' + i / 26), static_cast<char>('A' + i % 26)} + ".KVL");
  // i = 99 gives "UV" ('R' + 3, 'A' + 21). State codes in between show as names, yet RA still
  // sorts first and UV last, as UTAH comes before it, so 99 Tabs reach UV.
  for (int i = 0; i < 99; ++i) keys({key::Tab});
  keys({key::Space, key::Tab, key::Enter});
  EXPECT_EQ(map_select_kvl_files(), 1);
  EXPECT_NE(first_screen().find("RA"), std::string::npos);
  EXPECT_EQ(first_screen().find("UV"), std::string::npos);  // the last row is below the window
  EXPECT_NE(screens().back().find("[X] UV"), std::string::npos);
  EXPECT_EQ(setup_on_disk(), "UV");
}

TEST_F(MapFileScreens, MapParametersSwitchesTheDataSource) {
  // The write after OK is skipped unless a graphics environment file is open, so the test needs
  // one on disk.
  ASSERT_EQ(env_create_data_file("C:\\KVENV.GRF"), 0);
  env_state().grenv_file = kf_open("C:\\KVENV.GRF", kKfNormal);
  ASSERT_NE(env_state().grenv_file, nullptr);
  map_file("AD.KVL");
  setup_codes("AD");
  // Opens the own maps first, so that the switch has something to close.
  map_open_kvl_files(nullptr, map_kvl_files().slots, 'o');
  ASSERT_NE(map_kvl_files().slots[0], nullptr);
  auto source_on_disk = [] {
    // Reads into a buffer of its own, so the check sees the file and not the word the dialog set
    // in memory.
    std::uint8_t g[grenv::kSize] = {};
    std::memcpy(g, "xgrenv", 6);
    EXPECT_GT(rec_param_access('x', 'r', env_state().grenv_file, g, 6, 6), 0);
    return grenv::word(g, grenv::kDataSource);
  };
  // The Kart map the environment chose, one street.
  mrtest::Node root, leaf;
  root.level = 4;
  leaf.level = 1;
  mrtest::Feature street;
  street.id = 1, street.cls = 1;
  street.rings = {{{51200, 0}, {51200, 20480}}};
  leaf.lines.push_back(street);
  root.children.push_back(leaf);
  const std::vector<std::uint8_t> map = mrtest::MapWriter(1).write(root);
  std::ofstream(env_dir_.path() + "/CITY.MAP", std::ios::binary)
      .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
  std::ofstream(env_dir_.path() + "/CITY.ANN", std::ios::binary).write("\0\0\0\0", 4);
  map_kart_state() = KartMapState{};
  KartRecord& chosen = map_kart_state().record;
  std::memcpy(chosen.directory, "C:\\", 3);
  std::memcpy(chosen.names[0], "CITY", 4);
  chosen.count = 1;
  map_kart_write_record();
  // KVL to KART: the own maps close and the Kart maps start.
  keys({key::Enter, key::Up, key::Enter, key::Tab, key::Enter});
  // Enter opens the list, Up moves from KVL to KART, Enter takes it, and Tab and Enter press OK.
  EXPECT_EQ(map_params_dialog(), 1);
  EXPECT_NE(first_screen().find("Map Data Source: KVL"), std::string::npos);
  EXPECT_EQ(map_kvl_files().slots[0], nullptr);
  EXPECT_NE(map_kart_state().handle, nullptr);
  EXPECT_NE(map_kart_state().maps[0], nullptr);
  EXPECT_EQ(grenv::word(env_state().grenv, grenv::kDataSource), 1);
  EXPECT_EQ(source_on_disk(), 1);
  // The same source again only writes the record; back to KVL opens them.
  keys({key::Tab, key::Enter});
  EXPECT_EQ(map_params_dialog(), 1);
  EXPECT_EQ(map_kvl_files().slots[0], nullptr);
  EXPECT_NE(map_kart_state().handle, nullptr);
  keys({key::Enter, key::Down, key::Enter, key::Tab, key::Enter});
  EXPECT_EQ(map_params_dialog(), 1);
  EXPECT_NE(map_kvl_files().slots[0], nullptr);
  EXPECT_EQ(source_on_disk(), 0);
  // Back on the own maps the Kart maps are ended; their choice stays in the environment.
  EXPECT_EQ(map_kart_state().handle, nullptr);
  EXPECT_EQ(map_kart_state().maps[0], nullptr);
  EXPECT_EQ(map_kart_state().record.count, 1);
  keys({key::Esc});
  EXPECT_EQ(map_params_dialog(), 0);
}

// Adds a kernel to the fixture. The binding is reset before the load and again on the way out, so
// no kernel carries over between tests.
class PrinterScreen : public MapFileScreens {
 protected:
  void SetUp() override {
    MapFileScreens::SetUp();
    std::ofstream(env_dir_.path() + "/AHDPLML.KRN", std::ios::binary).write("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14);
    gk_binding_reset();
    ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
  }
  void TearDown() override {
    gk_binding_reset();
    MapFileScreens::TearDown();
  }
  void copy_drivers(std::initializer_list<const char*> names) {
    for (const char* n : names)
      std::filesystem::copy_file(std::string(KV_SOURCE_DIR) + "/data/gk/" + n, env_dir_.path() + "/" + n,
                                 std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(PrinterScreen, DriversInOneOrTwoColumnsAndTheRememberedChoice) {
  EXPECT_EQ(map_print_dialog(), kMsgNoPrinterDriver);
  std::ofstream(env_dir_.path() + "/OTHER.PRT") << "name x\n";
  EXPECT_EQ(map_print_dialog(), kMsgNoPrinterDriver);  // a driver the table does not know
  const char* thirteen[] = {"AHDBW24.PRT", "AHDBW8.PRT", "AHDCLVW.PRT", "AHDCNA2.PRT", "AHDCO24.PRT",
                            "AHDCO8.PRT",  "AHDCPST.PRT", "AHDDCNX.PRT", "AHDDJET.PRT", "AHDEPGQ.PRT",
                            "AHDLJTP.PRT", "AHDLMX6.PRT", "AHDMITS.PRT"};
  for (const char* n : thirteen) copy_drivers({n});
  ::setenv("KVDESK_PRINTER", (env_dir_.path() + "/printer.out").c_str(), 1);
  // Nothing remembered: OK without a choice.
  forget_screens();
  // One Tab for each radio field brings the cursor to OK with chosen still -1.
  for (int i = 0; i < 13; ++i) keys({key::Tab});
  keys({key::Enter});
  EXPECT_EQ(map_print_dialog(), kMsgNoPrinterChosen);
  const std::string one = first_screen();
  EXPECT_NE(one.find(" Available Printer Drivers "), std::string::npos);
  EXPECT_NE(one.find("( ) CALCOMP COLORVIEW 5913"), std::string::npos);
  EXPECT_NE(one.find("( ) MITSUBISHI G-500"), std::string::npos);
  EXPECT_EQ(one.find("   OK   ") > one.find("MITSUBISHI"), true);  // below the single column

  // The 24-pin Epson chosen (the list is in name order: CALCOMP, CANON, EPSON 24-PIN B/W ...).
  forget_screens();
  keys({key::Tab, key::Tab, key::Space});
  // Two Tabs reach the third entry; 11 more make 13 and stand on OK.
  for (int i = 0; i < 11; ++i) keys({key::Tab});
  keys({key::Enter});
  EXPECT_EQ(map_print_dialog(), 1);
  EXPECT_STREQ(header_on_disk().printer_driver, "AHDBW24.PRT");
  // Remembered: shown chosen, and OK takes it.
  copy_drivers({"AHDOKIP.PRT"});
  forget_screens();
  // A fourteenth driver adds a field, and no Space is pressed: the choice comes from the stored
  // name alone.
  for (int i = 0; i < 14; ++i) keys({key::Tab});
  keys({key::Enter});
  EXPECT_EQ(map_print_dialog(), 1);
  const std::string two = first_screen();
  EXPECT_NE(two.find("(\x07) EPSON 24-PIN B/W PRINTER"), std::string::npos);
  // Fourteen drivers: two columns of seven, the second at column 38.
  const std::size_t at = two.find("HEWLETT PACKARD DESKJET");
  const std::size_t line = two.rfind('\n', at) + 1;
  // Takes the whole 80-column row that holds the DeskJet. With 14 drivers row 0 holds entries 0
  // and 7, so CALCOMP must be on it too.
  EXPECT_NE(two.substr(line, 80).find("CALCOMP"), std::string::npos);
  EXPECT_NE(two.find(" Cancel "), std::string::npos);
  // Cancel prints nothing.
  keys({key::Esc});
  EXPECT_EQ(map_print_dialog(), 0);
}

// KVDESK_PRINTER names the output: a file that can be created gives 1, a path in a missing
// directory the not-ready message. A driver file with the wrong content is reported as no driver.
TEST_F(PrinterScreen, SetupScalesThePageAndTestsThePort) {
  copy_drivers({"AHDCPST.PRT"});
  ::setenv("KVDESK_PRINTER", (env_dir_.path() + "/printer.out").c_str(), 1);
  EXPECT_EQ(map_print_setup("AHDCPST.PRT"), 1);
  ::setenv("KVDESK_PRINTER", "/nonexistent/dir/printer.out", 1);
  EXPECT_EQ(map_print_setup("AHDCPST.PRT"), kMsgPrinterNotReady);
  std::ofstream(env_dir_.path() + "/AHDDJET.PRT") << "not a driver\n";
  EXPECT_EQ(map_print_setup("AHDDJET.PRT"), kMsgNoPrinterDriver);
  // Without an environment the choice is not remembered.
  kf_close(env_state().file);
  env_state().file = nullptr;
  EXPECT_FALSE(map_remember_printer("AHDCPST.PRT"));
  EXPECT_EQ(map_remembered_printer(), "");
}

TEST(MapPrintPlacement, KeepsTheScreensProportions) {
  // Upright letter paper at 300 dpi: the width fills the paper across.
  PrintPlacement p = map_print_placement(640, 480, 1.0f, 2400, 3150, 300, 300);
  EXPECT_EQ(p.orientation, 1);  // taller than wide: turned
  // Turned, the picture's long side runs down the page, so y / x is 640 / 480, about 1.33.
  EXPECT_NEAR(double(p.y) / p.x, 640.0 / 480.0, 0.01);
  EXPECT_LE(p.y, 3150);
  EXPECT_LE(p.x, 2400);
  // Wide paper stays upright.
  p = map_print_placement(640, 480, 1.0f, 3300, 2400, 300, 300);
  EXPECT_EQ(p.orientation, -1);
  EXPECT_NEAR(double(p.x) / p.y, 640.0 / 480.0, 0.01);
  // A roll (m2 = -1): turned, ten times the resolution stands in for its length.
  p = map_print_placement(640, 480, 1.0f, 1920, -1, 144, 72);
  EXPECT_EQ(p.orientation, 1);
  EXPECT_LE(p.x, 1920);
  EXPECT_GT(p.y, 0);
  // Damaged page blocks: no division by zero, sizes held in 16 bits.
  p = map_print_placement(640, 480, 0.0f, 30000, 32767, 0, 0);
  EXPECT_GT(p.x, 0);
  EXPECT_GT(p.y, 0);
  p = map_print_placement(640, 480, 1e30f, 32767, 100, 1, 32767);
  EXPECT_GE(p.x, -32768);
  EXPECT_LE(p.x, 32767);
  EXPECT_EQ(map_printer_table_name("ahdbw24.prt"), std::string("EPSON 24-PIN B/W PRINTER"));
  // The lookup ignores case but needs the extension.
  EXPECT_EQ(map_printer_table_name("AHDBW24"), nullptr);
  std::vector<std::string> names;
  EXPECT_EQ(map_printer_known("AHDXJET.PRT", 2, names), 1);
  EXPECT_EQ(names[2], "XEROX 4020");
  std::vector<std::string> files;
  map_printer_file(2, {"XEROX 4020", "NOBODY"}, files);
  // An unknown name gives an empty file name, which keeps files in step with names.
  EXPECT_EQ(files, (std::vector<std::string>{"AHDXJET.PRT", ""}));
}

}  // namespace
