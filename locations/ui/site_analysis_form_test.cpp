/*
 * Tests the site analysis against a small road network and two locations in a temporary
 * environment. The form tests queue keys, run the command and search the screens recorded on the
 * way. The others skip the form, call the analysis with order files written for the case, and
 * check its status, the saved domicile and the log. Matrix, report hook and edition settings are
 * global, so tests that change them must put them back.
 */
#include "locations/ui/site_analysis_form.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "network/mtx_test_util.h"
#include "network/net_node.h"
#include "network/net_state.h"
#include "records/edition.h"
#include "shell/field_format.h"
#include "shell/report/report_output.h"

namespace {

using loc_test::id8;
using loc_test::Order;
using loc_test::write_orders;

class Site : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    EnvState& e = env_state();
    std::strcpy(e.env_dir, "C:\\");
    std::strcpy(e.order_dir, "C:\\");
    loc_test::put(e.env_name, 8, "TEST");
    loc_test::put(e.header.company, 32, "ACME TRUCKING");
    // Has the run hold its network in memory; the break test depends on this when it expects the
    // matrix to be gone.
    e.header.matrix_in_memory = 1;
    mtx_free();
    // Gives the report its wording from the message library, so log lines can be compared with
    // real texts. The hook outlives the fixture, hence the reset in TearDown.
    rpt_state().message_text = [](int number, char* out, int width) {
      msg_text(-number, out, width);
      return true;
    };
    // N1 - N2 both ways, N1 -> N4 one way, N3 on its own.
    nodes_ = {node("N1", 1000000), node("N2", 999000), node("N3", 990000), node("N4", 1001000)};
    link(nodes_[0], nodes_[1], true);
    link(nodes_[0], nodes_[3], false);
    // Links are stored inside the node records, so the nodes are written only after they have been
    // linked.
    for (NodeRecord& n : nodes_) ASSERT_EQ(rec_access('n', 'w', env(), &n, 9, 0), 0);
    // A and C stand exactly on their nodes, 1000 units apart in longitude; several tests expect
    // their midpoint, 999500.
    place("A", "N1", 1000000, 400000);
    place("C", "N2", 999000, 400000);
  }
  void TearDown() override {
    mtx_free();
    rpt_state().message_text = nullptr;
    ui_test::Screen::TearDown();
  }
  static NodeRecord node(const std::string& id, std::int32_t lon) {
    NodeRecord n;
    loc_test::put(n.id, 8, id);
    net_node_defaults(n);
    n.longitude = lon;
    n.latitude = 400000;
    return n;
  }
  // Each pass adds one directed link, and the second swaps the ends. A one-way road exists only in
  // the record of p and is marked 'O'.
  static void link(NodeRecord& p, NodeRecord& q, bool both) {
    for (int k = 0; k < (both ? 2 : 1); ++k) {
      NodeRecord& from = k ? q : p;
      LinkSlot& s = from.links[net_insert_link_slot(from, (k ? p : q).id).index];
      s.distance = 60;
      s.speed = 30;
      if (!both) s.road_type = 'O';
    }
  }
  void place(const std::string& id, const std::string& node, std::int32_t lon, std::int32_t lat) const {
    LocationRecord r = new_location(id);
    r.longitude = lon, r.latitude = lat;
    loc_test::put(r.node, 8, node);
    write(r);
  }
  bool has_location(const std::string& id) const {
    LocationRecord r;
    char key[8];
    loc_test::put(key, 8, id);
    return loc_find(key, r) == 0;
  }
  // A file that does not exist gives an empty list, which is how a test sees that no log was
  // written.
  std::vector<std::string> log_lines(const std::string& name) const {
    std::ifstream in(dir_.path() + "/" + name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Matches only at the start of a line, where the log puts the location ID.
  static bool has_line(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
  // Goes straight to the analysis, without the form or its checks. Slots past the given files, and
  // those given as "", are left blank.
  std::int16_t run(const std::vector<std::string>& files, const SitDisplay& display = {}) {
    SitOrderNames names;
    for (int k = 0; k < kSitOrderFiles; ++k) {
      loc_test::put(names[k], 8, k < int(files.size()) ? files[k] : "");
      names[k][8] = '\0';
    }
    return sit_run_analysis(id8("NEWDOM").c_str(), names, display);
  }
  std::vector<NodeRecord> nodes_;
};

// The two destinations' centres are each other's place; their mean does not move in the first
// pass, so the new domicile is their midpoint after one pass.
TEST_F(Site, FormRunsTheAnalysisAndWritesTheDomicile) {
  // The last values of the two orders differ, 100 against 300, yet the plain midpoint is expected.
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}});
  write_orders("C:\\WEEK2.ORD", {{"P1", "C", 300}});
  // Typed in lower case; the location is looked up in upper case below.
  ui_test::type("newdom");
  ui_test::keys({key::Tab});
  ui_test::type("week1");
  ui_test::keys({key::Tab});
  ui_test::type("week2");
  // Alt-X starts the run, Enter dismisses the result message and Esc leaves the form that comes
  // back.
  ui_test::keys({key::Alt('x'), key::Enter, key::Esc});
  sit_site_analysis();
  const std::string result = screen_with("New Domicile Coordinates:");
  ASSERT_FALSE(result.empty());
  EXPECT_NE(result.find("Latitude :  40.0000"), std::string::npos) << result;
  // (1000000 + 999000) / 2 = 999500, stored positive to the west in ten-thousandths of a degree;
  // the message shows it positive to the east, so the sign turns.
  EXPECT_NE(result.find("Longitude: -99.9500"), std::string::npos) << result;  // west of Greenwich
  const LocationRecord d = read("NEWDOM");
  EXPECT_EQ(std::string(d.type, 3), "DOM");
  EXPECT_EQ(d.longitude, 999500);
  EXPECT_EQ(d.latitude, 400000);
  // The form came back after the run.
  EXPECT_NE(last_screen_with(" Site Analysis ").find("Name of Output Domicile"), std::string::npos);
  EXPECT_EQ(app_status(), 0);
}

TEST_F(Site, RefusalsAndCancelChangeNothing) {
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}, {"O2", "C", 100}});
  ui_test::keys({key::Alt('x'), key::Enter});  // no domicile yet
  ui_test::type("A");
  ui_test::keys({key::Alt('x'), key::Enter});  // an existing location
  // The refused "A" is still in the field, so the cursor goes back to the start and NEWDOM is
  // typed over it.
  ui_test::keys({key::Home});
  ui_test::type("NEWDOM");
  ui_test::keys({key::Alt('x'), key::Enter});  // no order file
  ui_test::keys({key::Tab});
  ui_test::type("WEEK9");
  ui_test::keys({key::Alt('x'), key::Enter, key::Esc});
  sit_site_analysis();
  // One message for each refusal above, in the same order.
  for (int m : {534, 570, 124, 652}) EXPECT_TRUE(any_screen_has(message(m))) << m;
  EXPECT_FALSE(has_location("NEWDOM"));
  EXPECT_TRUE(log_lines("NEWDOM.LOG").empty());
}

TEST_F(Site, LogListsUnusableDestinationsAndTheStatistics) {
  // A location record cut short on disk is no location.
  const std::string broken = "l" + id8("BROKEN") + std::string(20, '\x01');
  // The key is the type letter and the eight-character ID, nine bytes in all; only 20 bytes of
  // data follow it.
  ASSERT_EQ(kf_write(env(), broken.data(), 9, int(broken.size())), 0);
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}, {"O2", "GHOST", 5}, {"O3", "BROKEN", 5}});
  write_orders("C:\\WEEK2.ORD", {{"P1", "C", 100}});
  // WEEK2 sits in the seventh slot to show that blank slots are passed over and that names keep
  // their place in the log. A row holds six names of 8 + 1 characters, 54 in all, so "WEEK1" is
  // followed by 49 blanks and WEEK2 starts the second row.
  ASSERT_EQ(run({"WEEK1", "", "", "", "", "", "WEEK2"}), 0);
  const std::vector<std::string> log = log_lines("NEWDOM.LOG");
  ASSERT_GT(log.size(), 20u);
  EXPECT_NE(log[0].find("ACME TRUCKING"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("PAGE   1"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("SITE ANALYSIS LOG"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("ENVIRONMENT NAME:  TEST"), std::string::npos) << log[2];
  EXPECT_EQ(log[4].substr(0, 23), "LOC ID   FAILURE REASON");
  EXPECT_EQ(log[5], std::string(80, '='));
  const std::vector<std::string> rest(log.begin() + 6, log.end());
  std::string lat(10, ' '), lon(10, ' ');
  // The expected texts come from the formatter itself, which fixes their width; the check after
  // the loop pins the actual longitude.
  fld_format_latlong(400000, 999500, lat.data(), lon.data());
  const std::vector<std::string> want = {
      "GHOST    DESTINATION LOCATION NOT FOUND.",
      "BROKEN   DESTINATION LOCATION NOT FOUND.",
      "",
      "**** SITE ANALYSIS STATISTICS ****",
      "ORDER FILE(S) INPUT:       ",
      "WEEK1" + std::string(49, ' '),  // six names, each with a blank
      "WEEK2" + std::string(49, ' '),
      "",
      "ORDER DESTINATIONS INPUT:     2",
      "OUTPUT DOMICILE NAME:      NEWDOM  ",
      "DOMICILE COORDINATES:      ",
      "     LATITUDE :  " + lat,
      "     LONGITUDE:  " + lon,
      "",
      std::string(80, '-'),
      "*** END OF REPORT ***",
  };
  ASSERT_GE(rest.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::string got = rest[i];
    // A message line is as wide as the message field.
    if (i < 2) got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, want[i]) << i;
  }
  EXPECT_NE(lon.find("-99.9500"), std::string::npos) << lon;
}

TEST_F(Site, FailedRunsWriteNoDomicile) {
  place("Z", "ZZ", 1000500, 400000);  // its node is not in the network
  place("X", "N3", 990000, 400000);   // no road to it
  place("Y", "N4", 1001000, 400000);  // a one-way road to it
  // Each case gives its orders, the status wanted, and line starts the log must or must not have.
  // IDs there are padded to eight characters plus a blank, so "A" cannot match a longer ID. In the
  // first case two orders go to A, which makes just one destination.
  const struct {
    const char* what;
    std::vector<Order> orders;
    std::int16_t want;
    std::vector<std::string> logged, not_logged;
    std::function<void()> before;
  } cases[] = {
      {"one destination", {{"O1", "A", 1}, {"O2", "A", 1}}, 7522, {}, {}},
      {"none", {{"O1", "GHOST", 1}}, 7523, {"GHOST    DESTINATION"}, {}},
      {"node not in the matrix", {{"O1", "A", 1}, {"O2", "C", 1}, {"O3", "Z", 1}}, 701,
       {"Z        THE TRAVEL MATRIX"}, {"A        ", "C        "}},
      // After the failed trip to X every later trip of the site fails too.
      {"unreachable", {{"O1", "A", 1}, {"O2", "X", 1}, {"O3", "C", 1}}, 751,
       {"X        SOME TRIPS", "C        SOME TRIPS"}, {"A        "}},
      // Y cannot reach A, but the later site A reaches Y: the run still failed.
      {"a later site succeeds", {{"O1", "Y", 1}, {"O2", "A", 1}}, 751, {}, {"A        "}},
      {"locations are read-only", {{"O1", "A", 1}, {"O2", "C", 1}}, kRecReadOnly, {}, {},
       [] { edition_settings().write_flags[kWriteFlagLocations] = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what an earlier case's `before` changed; the read-only case switches off the write
    // flag for locations.
    edition_settings() = EditionSettings{};
    if (c.before) c.before();
    // The orders of the previous case must not remain in the file.
    std::remove((dir_.path() + "/WEEK1.ORD").c_str());
    write_orders("C:\\WEEK1.ORD", c.orders);
    EXPECT_EQ(run({"WEEK1"}), c.want);
    EXPECT_FALSE(has_location("NEWDOM"));
    const std::vector<std::string> log = log_lines("NEWDOM.LOG");
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(has_line(log, "*** END OF REPORT ***"));  // closed
    for (const std::string& l : c.logged) EXPECT_TRUE(has_line(log, l)) << l;
    for (const std::string& l : c.not_logged) EXPECT_FALSE(has_line(log, l)) << l;
  }
  edition_settings() = EditionSettings{};
}

// A destination without coordinates is where its trips put it, at its node, not at 0, 0.
TEST_F(Site, DestinationWithoutCoordinatesStandsAtItsNode) {
  // Replaces the fixture's C. With C taken to be at N2, 999000, the midpoint with A is again
  // 999500; a C at 0 would pull it to 500000.
  place("C", "N2", 0, 0);
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}, {"O2", "C", 100}});
  ASSERT_EQ(run({"WEEK1"}), 0);
  const LocationRecord d = read("NEWDOM");
  EXPECT_EQ(d.longitude, 999500);
  EXPECT_EQ(d.latitude, 400000);
}

TEST_F(Site, HostileCoordinatesGiveADefinedResult) {
  // The extreme 32-bit values would overflow a plain 32-bit sum or negation. Only success and a
  // saved domicile are asked for, not particular coordinates.
  place("H", "N1", std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min());
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}, {"O2", "H", 100}, {"O3", "C", 1}});
  ASSERT_EQ(run({"WEEK1"}), 0);
  EXPECT_TRUE(has_location("NEWDOM"));
}

TEST_F(Site, UserBreakWritesNoDomicile) {
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}, {"O2", "C", 100}});
  // Calls the break handler directly, as an interrupt from the keyboard would, from inside a
  // progress callback; this stops the run at a known stage.
  auto brk = [](int) { app_break_signal_handler(SIGINT); };
  SitDisplay in_contraction, in_sites;
  in_contraction.iterations = brk;
  in_sites.processed = brk;
  // The break among the sites comes last because the matrix check after the loop looks at what
  // that run left behind.
  for (const SitDisplay* d : {&in_contraction, &in_sites}) {
    EXPECT_EQ(run({"WEEK1"}, *d), 900);
    EXPECT_FALSE(has_location("NEWDOM"));
    EXPECT_TRUE(has_line(log_lines("NEWDOM.LOG"), "STOPPED BY THE USER."));
  }
  // The network held in memory is let go after a break among the sites, to be loaded afresh.
  EXPECT_FALSE(net_state().matrix);
  // A matrix file stays in use.
  app_status() = 0;
  const std::string mtx = dir_.path() + "/TEST.MTX";
  // Now the network comes from a matrix file opened beforehand, which the broken run must leave
  // open.
  ASSERT_EQ(mtx_test::build(nodes_, 'F', {}, 'T', mtx, 1), 0);
  ASSERT_EQ(mtx_open_file("C:\\TEST.ENV"), 0);
  EXPECT_EQ(run({"WEEK1"}, in_sites), 900);
  ASSERT_TRUE(net_state().matrix);
  EXPECT_FALSE(net_state().matrix->in_memory);
}

// The log is named after the domicile, which may hold characters no file name can.
TEST_F(Site, LogStaysBesideTheEnvironment) {
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 100}, {"O2", "C", 100}});
  SitOrderNames names;
  for (auto& n : names) std::memset(n, ' ', 8), n[8] = '\0';
  std::memcpy(names[0], "WEEK1", 5);
  // Each dot and the backslash become an underscore in the log's name, so "..\D.1" logs to
  // "___D_1.LOG", while the location keeps its ID as given.
  ASSERT_EQ(sit_run_analysis(id8("..\\D.1").c_str(), names), 0);
  EXPECT_TRUE(has_location("..\\D.1"));
  EXPECT_FALSE(log_lines("___D_1.LOG").empty());
}

}  // namespace
