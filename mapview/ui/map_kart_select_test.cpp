/*
 * Runs the Kart map selection with queued keys against small map files written for the test, then
 * checks the screen, the stored record and the number of maps open. The fixture clears the shared
 * Kart and map state before and after a test, ending open maps first, and its map() writes the
 * pair of files an area needs to be listed and opened. A choice goes through the environment
 * record, so a test can set one before the dialog and read the new one back after it.
 */
#include "mapview/ui/map_kart_select.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kartmap/mr_test_writer.h"
#include "mapview/map_kart.h"
#include "mapview/map_state.h"
#include "platform/display/keys.h"
#include "shell/param_form_test_util.h"

namespace {

std::vector<int> g_messages;

// A Kart map of one street, enough for the maps to open.
std::vector<std::uint8_t> small_map() {
  mrtest::Node root;
  root.level = 4;
  mrtest::Node leaf;
  leaf.level = 1;
  mrtest::Feature street;
  street.id = 1;
  street.cls = 1;
  street.rings = {{{51200, 0}, {51200, 20480}}};
  leaf.lines.push_back(street);
  root.children.push_back(leaf);
  return mrtest::MapWriter(1).write(root);
}

class KartMapFiles : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    map_state() = MapState{};
    map_kart_state() = KartMapState{};
    map_state().hooks.show_message = [](int n) { g_messages.push_back(n); };
    g_messages.clear();
  }
  void TearDown() override {
    map_kart_end();
    map_kart_state() = KartMapState{};
    map_state() = MapState{};
    ::unsetenv("KVDESK_PATH");
    param_test::EnvScreen::TearDown();
  }
  // The attribute file and the geometry of a map, in the directory below C:\ ("" C:\ itself).
  void map(const std::string& code, const std::string& sub = "") {
    const std::string base = env_dir_.path() + "/" + (sub.empty() ? "" : sub + "/") + code;
    std::filesystem::create_directories(std::filesystem::path(base).parent_path());
    std::ofstream(base + ".ANN", std::ios::binary).write("\0\0\0\0", 4);
    const std::vector<std::uint8_t> b = small_map();
    std::ofstream(base + ".MAP", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static void choose(const std::string& dir, std::initializer_list<const char*> codes) {
    KartRecord& r = map_kart_state().record;
    // Clears earlier codes first; a code is copied as six bytes without a terminator, which the
    // zeros behind it provide.
    r = KartRecord{};
    std::memcpy(r.key, "et", 2);
    std::memcpy(r.directory, dir.data(), dir.size());
    for (const char* c : codes) std::memcpy(r.names[r.count++], c, 6);
    map_kart_write_record();
  }
  // The record as the environment holds it: directory, then the codes.
  static std::string on_disk() {
    // Reading replaces the record in memory, so the text shows what was written and not what the
    // dialog left behind.
    map_kart_read_record();
    const KartRecord& r = map_kart_state().record;
    std::string s = std::string(r.directory) + "|";
    for (int i = 0; i < r.count && i < kKartMaxMaps; ++i) s += std::string(r.names[i], strnlen(r.names[i], 9)) + ",";
    return s;
  }
  static void keys(std::initializer_list<std::uint16_t> k) {
    for (std::uint16_t c : k) display::push_key(c);
  }
  static int open_maps() {
    int n = 0;
    for (KartOpenMap* m : map_kart_state().maps) n += m != nullptr;
    return n;
  }
};

TEST_F(KartMapFiles, ListsTheAreasTicksTheChosenAndStoresTheNewChoice) {
  for (const char* c : {"ABD_SD", "LA2_CA", "LAX_CA", "YUM_AZ", "QQQ_QQ"}) map(c);
  choose("", {"YUM_AZ"});
  // ABERDEEN, LOS ANGELES, YUMA (ticked): tick Aberdeen, untick Yuma.
  keys({key::Space, key::Tab, key::Tab, key::Space, key::Tab, key::Enter});
  // LA2_CA and LAX_CA share one line and QQQ_QQ gets none, so five files make three entries. Space
  // ticks the first, two Tabs reach Yuma, Space unticks it and Tab moves to OK.
  EXPECT_EQ(map_kart_select_files(), 1);
  const std::string s = first_screen();
  // The border character follows the title at once, because the title set on the window has no
  // trailing blank.
  EXPECT_NE(s.find(" KART Map Files\xCD"), std::string::npos) << s;
  // Names are right-aligned in 15 columns: 12 characters here, three blanks before them.
  EXPECT_NE(s.find("[ ]   ABERDEEN, SD"), std::string::npos);
  EXPECT_NE(s.find("[ ]LOS ANGELES, CA"), std::string::npos);
  EXPECT_NE(s.find("[X]       YUMA, AZ"), std::string::npos);
  EXPECT_EQ(s.find("QQQ"), std::string::npos);
  EXPECT_EQ(on_disk(), "|ABD_SD,");
  EXPECT_EQ(open_maps(), 1);
  EXPECT_TRUE(g_messages.empty());

  // Cancel and Esc change nothing.
  forget_screens();
  keys({key::Space, key::Esc});
  EXPECT_EQ(map_kart_select_files(), 0);
  EXPECT_EQ(on_disk(), "|ABD_SD,");
}

TEST_F(KartMapFiles, MapsAlongPathKeepTheirDirectory) {
  map("SEA_WA", "MAPS");
  ::setenv("KVDESK_PATH", "C:\\NOWHERE;C:\\MAPS", 1);
  keys({key::Space, key::Tab, key::Enter});
  EXPECT_EQ(map_kart_select_files(), 1);
  // The directory is stored once for the record, with its closing backslash, and the code without
  // it.
  EXPECT_EQ(on_disk(), "C:\\MAPS\\|SEA_WA,");
  EXPECT_EQ(open_maps(), 1);
}

TEST_F(KartMapFiles, NoMapFilesShowsMessage130) {
  EXPECT_EQ(map_kart_select_files(), 0);
  EXPECT_EQ(g_messages, std::vector<int>{kMsgNoMapFiles});
  // The empty list is reported before a form is built.
  EXPECT_TRUE(screens().empty());
}

TEST_F(KartMapFiles, TwentySixTickedIsRefusedAndTheFormStays) {
  const KartMetroRow* t = map_kart_metro_table();
  // 26 areas of the table: every tenth row has a name of its own.
  std::vector<std::string> codes;
  // i is a table row, not a count: rows 0, 10 and so on up to 250 give the 26 codes.
  for (int i = 0; codes.size() < 26; i += 10) codes.emplace_back(t[i].code, kKartCodeSize);
  for (const std::string& c : codes) map(c);
  for (int i = 0; i < 26; ++i) keys({key::Space, key::Tab});
  keys({key::Enter});
  // The form again, all still ticked: untick the first and OK.
  keys({key::Space});
  // The Space before this loop leaves 25 ticked, the most accepted. 26 Tabs then pass the entries
  // and reach OK.
  for (int i = 0; i < 26; ++i) keys({key::Tab});
  keys({key::Enter});
  EXPECT_EQ(map_kart_select_files(), 1);
  EXPECT_EQ(g_messages, std::vector<int>{kMsgTooManyMapFiles});
  EXPECT_EQ(screens().size() > 54u, true);
  map_kart_read_record();
  EXPECT_EQ(map_kart_state().record.count, 25);
  EXPECT_EQ(open_maps(), 25);
}

TEST_F(KartMapFiles, OkWithNothingTickedStoresNoMaps) {
  map("ABD_SD");
  choose("", {"ABD_SD"});
  // Starts the stored map, so the empty choice has an open map to close.
  ASSERT_EQ(map_kart_start(), 0);
  ASSERT_EQ(open_maps(), 1);
  keys({key::Space, key::Tab, key::Enter});
  // Unlike Cancel, OK with no ticks is a choice: it returns 1 and stores a count of 0.
  EXPECT_EQ(map_kart_select_files(), 1);
  EXPECT_EQ(on_disk(), "|");
  EXPECT_EQ(map_kart_state().record.count, 0);
  EXPECT_EQ(open_maps(), 0);
}

}  // namespace
