#include "network/mtx_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <map>
#include <string>

#include "network/net_env.h"
#include "network/net_formulas.h"
#include "network/net_node.h"
#include "network/net_state.h"
#include "process/app_process.h"
#include "records/rec_access.h"

namespace {

std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }
std::string text(const char* f, std::size_t w) {
  std::string s(f, w);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class mtx_path : public testing::Test {
 protected:
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The whole executable and each of its cases run side by side: the process tells them apart.
    path_ = (std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()) + ".ENV")).string();
    std::filesystem::remove(path_);
    ASSERT_EQ(kf_create_host(path_.c_str(), 2048, 8), 0);
    env_ = kf_open_host(path_.c_str(), kKfNormal);
    ASSERT_NE(env_, nullptr);
    app_status() = 0;
  }
  void TearDown() override {
    mtx_free();
    kf_close(env_);
    std::filesystem::remove(path_);
  }
  NodeRecord& node(const std::string& id, std::int32_t lon, const char* state = "AA") {
    NodeRecord& n = nodes_[id];
    std::memcpy(n.id, pad(id).data(), 8);
    net_node_defaults(n);
    std::memcpy(n.name, pad("NODE " + id, 22).data(), 22);
    std::memcpy(n.state, state, 2);
    n.longitude = lon;
    n.latitude = 400000;
    return n;
  }
  // A standard link both ways, its state line `stx` from a.
  void link(const std::string& a, const std::string& b, std::int16_t dist, std::int16_t stx = 0) {
    for (int k = 0; k < 2; ++k) {
      NodeRecord& from = nodes_[k ? b : a];
      NetSlotFind f = net_insert_link_slot(from, pad(k ? a : b).data());
      ASSERT_TRUE(f.found);
      LinkSlot& s = from.links[f.index];
      s.distance = dist;
      s.speed = 30;
      s.state_cross = stx == 0 ? 0 : static_cast<std::int16_t>(k ? dist - stx : stx);
      std::memcpy(s.name, pad("ROAD " + a + b, 20).data(), 20);
      std::memcpy(s.direction, k ? "W " : "E ", 2);
    }
  }
  void location(const std::string& id, const std::string& at, std::int16_t east_tenths) {
    LocationRecord l;
    std::memset(&l, ' ', sizeof l);
    l.kind = 'l';
    std::memcpy(l.id, pad(id).data(), 8);
    std::memcpy(l.address[0], pad("CUSTOMER " + id, 32).data(), 32);
    std::memcpy(l.node, pad(at).data(), 8);
    l.east_offset = east_tenths;
    l.north_offset = 0;
    l.longitude = l.latitude = 0;
    ASSERT_EQ(rec_access('l', 'w', env_, &l, 9, 0), 0);
  }
  void load() {
    kf_update(env_, 'h');  // one commit for the whole network
    for (auto& [id, n] : nodes_) {
      NodeRecord c = n;
      ASSERT_EQ(rec_access('n', 'w', env_, &c, 9, 0), 0);
    }
    ASSERT_EQ(kf_update(env_, 'r'), 0);
    ASSERT_EQ(net_env_load_in_memory(env_, s_), 0);
  }
  std::vector<PathLeg> legs(const std::string& from, const std::string& to, bool split, int want_rc = 0) {
    PathQuery q;
    char a[9], b[9];
    std::memcpy(a, pad(from).data(), 8);
    std::memcpy(b, pad(to).data(), 8);
    const MatrixHandle& h = *net_state().matrix;
    std::vector<PathLeg> out;
    int rc = mtx_path_resolve_ends(env_, h, a, b, q);
    if (rc == 0) rc = mtx_path_compute(env_, h, s_, q, split, out);
    EXPECT_EQ(rc, want_rc);
    return out;
  }
  static std::string ids(const std::vector<PathLeg>& v) {
    std::string out;
    for (const auto& l : v) out += (out.empty() ? "" : ",") + text(l.id, 8) + (l.kind == kLegNone ? "" : std::string(1, l.kind));
    return out;
  }
  std::map<std::string, NodeRecord> nodes_;
  NetSettings s_;
  std::string path_;
  KeyedFile* env_ = nullptr;
};

TEST_F(mtx_path, NodeToNodeAndStateLines) {
  node("A", 1000000);
  node("X", 999000);
  node("B", 998000, "BB");
  link("A", "X", 100);
  link("X", "B", 90, 30);
  load();
  auto v = legs("A", "B", false);
  EXPECT_EQ(ids(v), "An,Xn,Bn");
  EXPECT_EQ(text(v[0].road, 20), "");  // the From node takes no road
  EXPECT_EQ(text(v[1].road, 20), "ROAD AX");
  EXPECT_EQ(v[1].distance, 100);
  const std::int32_t m = (net_link_travel_time(90, ' ', 30, s_) + 5) / 10;
  EXPECT_EQ(v[2].minutes, m);
  EXPECT_EQ(text(v[2].direction, 2), "E");
  // Split at the state line: the part up to it and the rest add up to the link.
  v = legs("A", "B", true);
  ASSERT_EQ(ids(v), "An,Xn,,Bn");
  EXPECT_EQ(text(v[2].road, 20), "State Crossing");
  EXPECT_EQ(v[2].distance, 30);
  EXPECT_EQ(v[3].distance, 60);
  EXPECT_EQ(v[2].minutes + v[3].minutes, m);
  EXPECT_EQ(text(v[3].state, 2), "BB");
  // The other way round the crossing lies 60 from X's side.
  v = legs("B", "A", true);
  ASSERT_EQ(ids(v), "Bn,,Xn,An");
  EXPECT_EQ(v[1].distance, 60);
}

// A node record that cannot be read is no node the network may leave out without a word: the
// load is a read error, as a walk that stopped at it always gave.
TEST_F(mtx_path, ANodeRecordThatCannotBeReadFailsTheLoad) {
  node("A", 1000000);
  node("B", 998000);
  link("A", "B", 100);
  load();
  ASSERT_EQ(kf_write(env_, "nAB      !", 9, 10), 0);
  EXPECT_EQ(net_env_load_in_memory(env_, s_), 571);
  app_status() = 0;
}

TEST_F(mtx_path, LocationsOnOneNodeByMode) {
  node("N100", 1000000);
  node("N200", 999000);
  link("N100", "N200", 50);
  location("X", "N100", 3);
  location("Y", "N100", -4);
  load();
  s_.path_mode = 'S';
  auto v = legs("X", "Y", false);
  ASSERT_EQ(ids(v), "Xl,Yl");
  EXPECT_EQ(text(v[1].road, 20), "CONNECTING ROADS");
  EXPECT_GT(v[1].distance, 0);
  EXPECT_EQ(text(v[0].name, 22), "CUSTOMER X");
  s_.path_mode = 'A';
  v = legs("X", "Y", false);
  ASSERT_EQ(ids(v), "Xl,N100n,Yl");
  EXPECT_EQ(text(v[1].road, 20), "CONNECTING ROADS");
  EXPECT_EQ(text(v[2].road, 20), "CONNECTING ROADS");
  // From a location to another node: the connector, then the road.
  v = legs("X", "N200", false);
  ASSERT_EQ(ids(v), "Xl,N100n,N200n");
  EXPECT_EQ(text(v[2].road, 20), "ROAD N100N200");
}

// A node that shares its ID with a location: the location wins the ID, but the legs of the
// walk are nodes, so the trace draws them where the nodes are.
TEST_F(mtx_path, NodeSharingALocationIdIsANodeLeg) {
  node("P", 1000000);
  node("Q", 999000);
  link("P", "Q", 40);
  location("Q", "Q", 0);
  location("L", "P", 2);
  load();
  auto v = legs("L", "Q", false);
  EXPECT_EQ(ids(v), "Ll,Pn,Qn,Ql");
}

// Paths longer than any fixed leg table: every node is listed.
TEST_F(mtx_path, LongPathKeepsEveryNode) {
  const int n = 450;
  for (int i = 0; i < n; ++i) node("N" + std::to_string(1000 + i), 1000000 - 10 * i);
  for (int i = 0; i + 1 < n; ++i) link("N" + std::to_string(1000 + i), "N" + std::to_string(1001 + i), 1);
  load();
  auto v = legs("N1000", "N" + std::to_string(1000 + n - 1), false);
  ASSERT_EQ(v.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(text(v.front().id, 8), "N1000");
  EXPECT_EQ(text(v.back().id, 8), "N1449");
}

TEST_F(mtx_path, EndsAreChecked) {
  node("A", 1000000);
  node("B", 999000);
  node("C", 998000);
  link("A", "B", 10);
  location("L", " ", 0);
  load();
  legs("        ", "B", false, kPathBlankId);
  legs("A", "a", false, kPathSameEnds);
  legs("A", "NOPE", false, kNetNoSuchNode);
  legs("L", "A", false, kNetBlankId);  // a location without a neighborhood node
  legs("A", "C", false, kTripNoColumn);
}

}  // namespace
