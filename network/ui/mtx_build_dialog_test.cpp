#include "network/ui/mtx_build_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "network/net_state.h"
#include "network/ui/mtx_notice.h"
#include "platform/display/keys.h"
#include "process/app_process.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;

NodeRecord node(const char* id) {
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memset(n.id, ' ', 8);
  std::memcpy(n.id, id, std::strlen(id));
  n.longitude = 870000;
  n.latitude = 410000;
  return n;
}

void link(NodeRecord& n, const char* to, std::int16_t distance) {
  for (LinkSlot& s : n.links) {
    if (s.to_node[0] != ' ') continue;
    std::memset(&s, 0, sizeof s);
    s.road_type = ' ';
    s.distance = distance;
    std::memset(s.to_node, ' ', 8);
    std::memcpy(s.to_node, to, std::strlen(to));
    std::memset(s.name, ' ', sizeof s.name);
    s.link_type = '1';
    std::memset(s.direction, ' ', 2);
    return;
  }
}

class BuildDialog : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    mtx_free();
  }
  void TearDown() override {
    mtx_free();
    param_test::EnvScreen::TearDown();
  }
  // A-B-C in a line, D without a link; locations on B (two), C, and on a node that is missing.
  void small_network(bool with_locations = true) {
    NodeRecord a = node("A"), b = node("B"), c = node("C"), d = node("D");
    link(a, "B", 10);
    link(b, "A", 10);
    link(b, "C", 20);
    link(c, "B", 20);
    for (NodeRecord* n : {&a, &b, &c, &d}) ASSERT_EQ(rec_access('n', 'w', env_state().file, n, 9, 0), 0);
    if (!with_locations) return;
    const char* const on[][2] = {{"L1", "B"}, {"L2", "B"}, {"L3", "C"}, {"L4", "ZZ"}};
    for (const auto& p : on) {
      LocationRecord l;
      std::memset(&l, ' ', sizeof l);
      std::memcpy(l.id, p[0], std::strlen(p[0]));
      std::memcpy(l.node, p[1], std::strlen(p[1]));
      l.longitude = 870001;
      l.latitude = 410001;
      std::memset(l.route_class, 0xFF, sizeof l.route_class);
      ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0);
    }
  }
  bool matrix_file_exists() const { return dos::host_path("C:\\TEST.MTX").has_value(); }
  // The counters the dialog showed on its last screen: nodes, neighborhood, without link, rows.
  std::vector<std::string> shown_counters(const std::string& screen) const {
    std::vector<std::string> out;
    const std::size_t at = screen.find(" Build Travel Matrix ");
    if (at == std::string::npos) return out;
    const std::size_t top = screen.rfind('\n', at) + 1;
    const std::size_t left = screen.substr(top, 80).find(char(kit::glyph::DTL));
    for (int row = 7; row <= 10; ++row) {
      std::string cell = screen.substr(top + std::size_t(row + 1) * 81 + left + 1 + 35, 5);
      while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
      out.push_back(cell);
    }
    return out;
  }
  std::string last_screen_with(const std::string& text) const {
    std::string found;
    for (const std::string& s : screens())
      if (s.find(text) != std::string::npos) found = s;
    return found;
  }
};

TEST_F(BuildDialog, BuildsAndOutcomes) {
  struct Case {
    const char* name;
    bool network, locations;
    std::vector<std::uint16_t> script;
    int result;
    bool matrix;  // a usable matrix is loaded afterwards
    int rows;
    std::vector<std::string> counters;
    const char* message;
  } cases[] = {
      {"full", true, true, {key::Space, key::Tab, key::Enter, key::Tab, key::Enter}, 1, true, 4, {"4", "4", "1", "4"}, nullptr},
      {"condensed by Alt-B: one row per distinct node", true, true, {key::Alt('B'), key::Tab, key::Enter}, 1, true, 2,
       {"4", "2", "1", "2"}, nullptr},
      {"Close builds nothing", true, true, {key::Tab, key::Tab, key::Enter}, 0, false, 0, {}, nullptr},
      {"Esc builds nothing", true, true, {key::Space, key::Esc}, 0, false, 0, {}, nullptr},
      {"no node", false, false, {key::Tab, key::Enter, key::Enter, key::Tab, key::Enter}, 1, false, 0, {},
       "The environment has no nodes."},
      {"condensed without locations on the network", true, false, {key::Tab, key::Enter, key::Enter, key::Esc}, 0,
       false, 0, {}, "No location names a node"},
      {"Ctrl-C stops the build", true, true, {key::Space, key::Tab, key::Enter, key::CtrlC, key::Enter, key::Tab, key::Enter},
       1, false, 0, {}, "Stopped by the user."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mtx_free();
    env_close(env_state().file);
    env_state().file = nullptr;
    std::filesystem::remove_all(env_dir_.path());
    std::filesystem::create_directories(env_dir_.path());
    ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
    ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
    if (c.network) small_network(c.locations);
    // The matrix was kept in memory: a build puts it on disk.
    env_state().header.matrix_in_memory = 1;
    ASSERT_EQ(env_write_header(), 0);
    forget_screens();
    for (std::uint16_t k : c.script) display::push_key(k);
    EXPECT_EQ(mtx_build_dialog(), c.result);
    EXPECT_EQ(net_state().matrix != nullptr, c.matrix);
    if (c.matrix) {
      EXPECT_FALSE(net_state().matrix->in_memory);
      EXPECT_EQ(net_state().matrix->nodes, 4);
      EXPECT_EQ(net_state().matrix->rows, c.rows);
      EXPECT_EQ(header_on_disk().matrix_in_memory, 0);
      EXPECT_EQ(shown_counters(last_screen_with("   OK   ")), c.counters);
    } else if (c.result == 0 && !c.message) {
      EXPECT_FALSE(matrix_file_exists());
      EXPECT_EQ(header_on_disk().matrix_in_memory, 1);
    }
    if (c.message) { EXPECT_TRUE(any_screen_has(c.message)); }
    if (std::string(c.name).find("Ctrl-C") != std::string::npos) {
      EXPECT_NE(mtx_open_file("C:\\TEST.ENV"), 0);  // an unfinished file is refused
    }
    // The outcome was shown; nothing is left in the status word to stop the next build.
    EXPECT_EQ(app_status(), 0);
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));  // every key was used
  }
}

}  // namespace

namespace {

// A node the search cannot use does not stop the build: the rest of the network is built, and
// what was left out is said once when the build is done.
TEST_F(BuildDialog, OddNodesDoNotStopTheBuild) {
  small_network();
  NodeRecord e = node("E");
  link(e, "E", 5);  // a link to itself: odd, but nothing the search cannot take
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &e, 9, 0), 0);
  NodeRecord again = node("B");  // B's ID again, under a longer key: no node of the table
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &again, 10, 0), 0);
  forget_screens();
  for (std::uint16_t k : {key::Space, key::Tab, key::Enter, key::Enter, key::Tab, key::Enter}) display::push_key(k);
  EXPECT_EQ(mtx_build_dialog(), 1);
  ASSERT_TRUE(net_state().matrix);
  EXPECT_EQ(net_state().matrix->nodes, 5);
  EXPECT_EQ(net_state().matrix->rows, 5);
  EXPECT_TRUE(any_screen_has("Node B was left out of the network: its ID repeats or breaks key order."));
  EXPECT_EQ(app_status(), 0);
}

TEST_F(BuildDialog, LayoutTextsAndPicture) {
  small_network();
  picture("network", "mtx_build_dialog");
  keys({key::Tab, key::Enter, key::Esc});
  EXPECT_EQ(mtx_build_dialog(), 0);
  const std::string title = " Build Travel Matrix ";
  expect_places(title, {
      {"Full or Condensed Matrix", 2, 9},
      {"C", 2, 35},
      {"Build Statistics", 5, 14},
      {"   Number of Nodes in Network", 7, 0},
      {"    0", 7, 35},
      {"   Number of Neighborhood Nodes", 8, 0},
      {"   Number of Nodes without a Link", 9, 0},
      {"   Number of Matrix Rows Built", 10, 0},
      {"    0", 10, 35},
      {" Build ", 12, 5},
      {" Close ", 12, 32},
  });
  EXPECT_NE(first_screen().find("Space bar toggles"), std::string::npos);
  // The tabs after the last statistic are blanks to the next stops, not glyphs.
  EXPECT_TRUE(frame_has(title, 10, 0, "   Number of Matrix Rows Built     "));
  EXPECT_TRUE(std::filesystem::exists(picture_path()));
  // After the build OK stands where Build was, and the counters show the condensed build.
  const std::string after = last_screen_with("   OK   ");
  ASSERT_FALSE(after.empty());
  const std::size_t ok = after.find("   OK   ");
  const std::string row12 = after.substr(after.rfind('\n', ok) + 1, 80);
  EXPECT_EQ(row12.find("Build"), std::string::npos);
  EXPECT_EQ(shown_counters(after), (std::vector<std::string>{"4", "2", "1", "2"}));
}

}  // namespace

namespace {

// The environment opens its built matrix, closes it again, and without one the first use loads
// the network into memory.
TEST_F(BuildDialog, MatrixFollowsTheEnvironment) {
  net_install_env_hooks();
  small_network(false);
  keys({key::Space, key::Tab, key::Enter, key::Tab, key::Enter});
  ASSERT_EQ(mtx_build_dialog(), 1);
  ASSERT_TRUE(net_state().matrix);
  env_close(env_state().file);
  env_state().file = nullptr;
  EXPECT_FALSE(net_state().matrix);
  ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  ASSERT_TRUE(net_state().matrix);
  EXPECT_FALSE(net_state().matrix->in_memory);
  EXPECT_EQ(net_state().matrix->rows, 4);

  // Kept in memory: opening leaves the handle null until the first use loads the network.
  env_state().header.matrix_in_memory = 1;
  ASSERT_EQ(env_write_header(), 0);
  env_close(env_state().file);
  env_state().file = nullptr;
  ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  EXPECT_FALSE(net_state().matrix);
  EXPECT_EQ(mtx_load_network(), 0);
  ASSERT_TRUE(net_state().matrix);
  EXPECT_TRUE(net_state().matrix->in_memory);
  EXPECT_EQ(net_state().matrix->nodes, 4);
  EXPECT_EQ(env_state().header.matrix_in_memory, 1);
  // A node write makes it stale; the next use loads it again.
  NodeRecord e = node("E");
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &e, 9, 0), 0);
  EXPECT_FALSE(net_state().matrix);
  EXPECT_EQ(mtx_load_network(), 0);
  EXPECT_EQ(net_state().matrix->nodes, 5);
  env_state().hooks.open_matrix = nullptr;
  env_state().hooks.free_matrix = nullptr;
}

// An environment without a node gets a matrix without a node and 190: later trips find no node
// instead of loading the network each time.
TEST_F(BuildDialog, NoNodeInMemoryIsLoadedOnce) {
  app_status() = 0;
  EXPECT_EQ(mtx_load_network(), kMtxNoNode);
  EXPECT_EQ(app_status(), kMtxNoNode);
  ASSERT_TRUE(net_state().matrix);
  EXPECT_EQ(net_state().matrix->nodes, 0);
  EXPECT_TRUE(net_state().matrix->in_memory);
  app_status() = 0;
  EXPECT_EQ(mtx_load_network(), 0);  // loaded already
  // A node written makes it stale, and the next use loads the new network.
  NodeRecord a = node("A");
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &a, 9, 0), 0);
  EXPECT_FALSE(net_state().matrix);
  EXPECT_EQ(mtx_load_network(), 0);
  EXPECT_EQ(net_state().matrix->nodes, 1);
}

// The in-memory load takes an odd network as the build does, and keeps what it left out for
// the notice.
TEST_F(BuildDialog, InMemoryLoadKeepsItsNotice) {
  small_network(false);
  NodeRecord again = node("B");
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &again, 10, 0), 0);
  app_status() = 0;
  EXPECT_EQ(mtx_load_network(), 0);
  ASSERT_TRUE(net_state().matrix);
  EXPECT_EQ(net_state().matrix->nodes, 4);
  EXPECT_EQ(net_state().left_out.records, 1);
  const std::string notice = mtx_load_notice(net_state().left_out);
  EXPECT_EQ(notice, "Node B was left out of the network: its ID repeats or breaks key order.");
  mtx_free();
  EXPECT_FALSE(net_state().left_out.any());
  // Both kinds, and more than one record left out.
  MtxLeftOut both;
  both.nodes = 3;
  both.records = 2;
  both.first = "B       ";
  EXPECT_EQ(mtx_load_notice(both),
            "The network has more than 15998 nodes: the 3 after the first 15998 were left out.\n"
            "Node B was left out of the network: its ID repeats or breaks key order. (+1)");
  EXPECT_EQ(mtx_load_notice(MtxLeftOut{}), "");
}

}  // namespace
