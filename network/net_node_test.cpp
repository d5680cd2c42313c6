#include "network/net_node.h"

#include <gtest/gtest.h>

#include "network/mtx_test_util.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "network/mtx_file.h"
#include "network/net_state.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/net_invalidate.h"
#include "records/rec_access.h"

namespace {

std::string pad(const std::string& s) { return (s + "        ").substr(0, 8); }

NodeRecord node(const std::string& id) {
  NodeRecord n;
  std::memcpy(n.id, pad(id).data(), 8);
  net_node_defaults(n);
  return n;
}

LinkSlot& add(NodeRecord& n, const std::string& to, std::int16_t dist, char road = ' ',
              std::int16_t stx = 0) {
  NetSlotFind f = net_insert_link_slot(n, pad(to).data());
  EXPECT_TRUE(f.found);
  LinkSlot& s = n.links[f.index];
  s.road_type = road;
  s.distance = dist;
  s.state_cross = stx;
  s.speed = 30;
  std::memcpy(s.direction, "NE", 2);
  return s;
}

std::string to_list(const NodeRecord& n) {
  std::string out;
  for (int i = 0; i < net_count_links(n); ++i) out += std::string(n.links[i].to_node, 1);
  return out;
}

TEST(net_node, SlotsStaySortedAndBounded) {
  NodeRecord n = node("M");
  for (const char* to : {"D", "B", "F", "C"}) add(n, to, 10);
  EXPECT_EQ(to_list(n), "BCDF");
  EXPECT_EQ(net_link_insert_position(n, pad("E").data()), 3);
  EXPECT_EQ(net_link_insert_position(n, pad("A").data()), 0);
  // Inserting an existing to-node resets that slot in place.
  n.links[1].distance = 99;
  net_insert_link_slot(n, pad("C").data());
  EXPECT_EQ(n.links[1].distance, 0);
  EXPECT_EQ(to_list(n), "BCDF");
  for (const char* to : {"A", "G", "H"}) add(n, to, 10);
  EXPECT_EQ(to_list(n), "ABCDFGH");
  // A full node is refused, not shifted.
  EXPECT_FALSE(net_insert_link_slot(n, pad("E").data()).found);
  EXPECT_EQ(to_list(n), "ABCDFGH");
  EXPECT_EQ(net_link_insert_position(n, pad("Z").data()), -1);
  EXPECT_EQ(net_find_link_slot(n, pad("Z").data()).index, 7);
  net_remove_link(n, pad("C").data());
  EXPECT_EQ(to_list(n), "ABDFGH");
  EXPECT_EQ(n.links[6].to_node[0], ' ');
  EXPECT_EQ(net_find_link_slot(n, pad("Q").data()).index, 6);
}

TEST(net_node, MirrorKeepsTheCrossingFromTheFarEnd) {
  NodeRecord a = node("A"), b = node("B");
  add(a, "B", 100, ' ', 30);
  add(b, "A", 5);
  net_mirror_link(a, b);
  const LinkSlot& r = b.links[0];
  EXPECT_EQ(r.distance, 100);
  EXPECT_EQ(r.state_cross, 70);  // the state line is 30 from A, so 70 from B
  EXPECT_EQ(std::string(r.direction, 2), "SW");
  EXPECT_EQ(std::string(r.to_node, 8), pad("A"));
}

TEST(net_node, ReverseLinkFollowsRoadType) {
  struct Case {
    char old_road, new_road;
    bool copy, b_has_link;
    int want_result;
    const char* want_b;  // to-list of B afterwards
    std::int16_t want_dist;
    char want_road;
  } cases[] = {
      {'O', ' ', false, false, 1, "A", 100, ' '},  // reverse added, state crossing 100 - 30
      {' ', 'O', false, true, 1, "", 0, 0},        // reverse removed
      {' ', 'D', false, true, 1, "A", 7, 'D'},     // only the road type
      {' ', 'D', true, true, 1, "A", 100, 'D'},    // mirrored
      {'D', 'D', false, true, 1, "A", 7, ' '},     // nothing
  };
  for (const auto& c : cases) {
    NodeRecord a = node("A"), b = node("B");
    add(a, "B", 100, c.new_road, 30);
    if (c.b_has_link) add(b, "A", 7);
    EXPECT_EQ(net_sync_reverse_link(a, b, c.copy, c.old_road), c.want_result);
    EXPECT_EQ(to_list(b), c.want_b) << c.old_road << c.new_road;
    if (*c.want_b) {
      EXPECT_EQ(b.links[0].distance, c.want_dist) << c.old_road << c.new_road;
      EXPECT_EQ(b.links[0].road_type, c.want_road) << c.old_road << c.new_road;
    }
    if (c.old_road == 'O') {
      EXPECT_EQ(b.links[0].state_cross, 70);
    }
  }
  // A far node with seven links cannot take the reverse link.
  NodeRecord a = node("A"), b = node("B");
  add(a, "B", 100, ' ');
  for (const char* to : {"C", "D", "E", "F", "G", "H", "I"}) add(b, to, 1);
  EXPECT_EQ(net_sync_reverse_link(a, b, false, 'O'), 0);
  EXPECT_EQ(to_list(b), "CDEFGHI");
}

// Opposite one-way streets are two links of their own: turning or keeping A's link one-way
// never takes B's one-way link for a reverse.
TEST(net_node, OppositeOneWayLinkIsNoReverse) {
  NodeRecord a = node("A"), b = node("B");
  add(a, "B", 100, 'O');
  add(b, "A", 7, 'O');
  EXPECT_EQ(net_sync_reverse_link(a, b, false, ' '), 1);
  EXPECT_EQ(to_list(b), "A");
  EXPECT_EQ(b.links[0].distance, 7);
}

class net_file : public testing::Test {
 protected:
  void SetUp() override {
    // One file per test: ctest runs the tests of this fixture side by side.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The whole executable and each of its cases run side by side: the process tells them apart.
    path_ = (std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()) + ".ENV")).string();
    std::filesystem::remove(path_);
    ASSERT_EQ(kf_create_host(path_.c_str(), 1024, 4), 0);
    env_ = kf_open_host(path_.c_str(), kKfNormal);
    ASSERT_NE(env_, nullptr);
  }
  void TearDown() override {
    kf_close(env_);
    std::filesystem::remove(path_);
  }
  void put(NodeRecord n) { ASSERT_EQ(rec_access('n', 'w', env_, &n, 9, 0), 0); }
  NodeRecord get(const std::string& id) {
    NodeRecord n = node(id);
    EXPECT_GT(rec_access('n', 'r', env_, &n, 9, 9), 0);
    return n;
  }
  std::string path_;
  KeyedFile* env_ = nullptr;
};

TEST_F(net_file, CheckNode) {
  put(node("P1"));
  NodeRecord n;
  char blank[8];
  std::memset(blank, ' ', 8);
  EXPECT_EQ(net_check_node(blank, n, env_), kNetBlankId);
  char id[9] = " p1     ";
  EXPECT_EQ(net_check_node(id, n, env_), 0);
  EXPECT_EQ(std::string(id, 8), pad("P1"));
  char missing[9] = "NOPE    ";
  EXPECT_EQ(net_check_node(missing, n, env_), kNetNoSuchNode);
  // A node with values out of the forms' ranges opens, so that it can be mended.
  NodeRecord bad = node("P2");
  add(bad, "P1", 10).speed = 5000;
  put(bad);
  char p2[9] = "P2      ";
  EXPECT_EQ(net_check_node(p2, n, env_), 0);
  EXPECT_EQ(n.links[0].speed, 5000);
}

TEST_F(net_file, NeighboursFollowAnEdit) {
  NodeRecord a = node("A"), b = node("B"), c = node("C");
  add(a, "C", 40);
  add(c, "A", 40);
  for (const char* to : {"D", "E", "F", "G", "H", "I", "J"}) add(b, to, 1);
  put(a);
  put(b);
  put(c);
  // The edit adds links to B (full) and removes the one to C.
  NodeRecord old = get("A");
  char old_ids[8 * 7 + 1] = {};
  std::memcpy(old_ids, old.links[0].to_node, 8);
  NodeRecord edited = old;
  net_remove_link(edited, pad("C").data());
  add(edited, "B", 25);
  EXPECT_EQ(net_sync_neighbours(env_, old_ids, old, edited), kNetNeighbourFull);
  EXPECT_EQ(to_list(get("B")), "DEFGHIJ");
  EXPECT_EQ(to_list(get("C")), "");
  // A new link to a node with room gets its reverse, crossing seen from the far end.
  NodeRecord old2 = get("A");
  NodeRecord e2 = old2;
  add(e2, "C", 50, ' ', 20);
  char none[1] = {};
  EXPECT_EQ(net_sync_neighbours(env_, none, old2, e2), 0);
  NodeRecord c2 = get("C");
  ASSERT_EQ(to_list(c2), "A");
  EXPECT_EQ(c2.links[0].distance, 50);
  EXPECT_EQ(c2.links[0].state_cross, 30);
}

TEST_F(net_file, EditsKeepTheNeighboursOwnOneWayLink) {
  NodeRecord a = node("A"), b = node("B"), c = node("C");
  add(a, "B", 40, 'O');
  add(a, "C", 30, 'O');
  add(b, "A", 45, 'O');  // the other direction, a street of its own
  add(c, "A", 30);       // a stale standard reverse of A's one-way link
  put(a);
  put(b);
  put(c);
  NodeRecord old = get("A");
  char old_ids[8 * 7 + 1] = {};
  std::memcpy(old_ids, old.links[0].to_node, 8);
  std::memcpy(old_ids + 8, old.links[1].to_node, 8);
  // A's link to B gets a new distance ('u'), its link to C goes ('d').
  NodeRecord edited = old;
  edited.links[0].distance = 41;
  net_remove_link(edited, pad("C").data());
  EXPECT_EQ(net_sync_neighbours(env_, old_ids, old, edited), 0);
  NodeRecord b2 = get("B");
  ASSERT_EQ(to_list(b2), "A");
  EXPECT_EQ(b2.links[0].distance, 45);
  EXPECT_EQ(to_list(get("C")), "");
  // Deleting A's one-way link to B leaves B's own link too.
  NodeRecord old2 = get("A");
  NodeRecord e2 = old2;
  net_remove_link(e2, pad("B").data());
  EXPECT_EQ(net_sync_neighbours(env_, old_ids, old2, e2), 0);
  EXPECT_EQ(to_list(get("B")), "A");
}

TEST_F(net_file, DeletedNodeLosesEveryLinkIntoIt) {
  NodeRecord x = node("X"), y = node("Y"), z = node("Z");
  add(x, "Y", 10);
  add(y, "X", 10);
  add(z, "X", 10, 'O');  // one way into X, not listed in X
  add(z, "Y", 10);
  put(x);
  put(y);
  put(z);
  EXPECT_EQ(net_unlink_deleted_node(env_, pad("X").data(), 1), 0);
  EXPECT_EQ(to_list(get("Y")), "");
  EXPECT_EQ(to_list(get("Z")), "Y");
  // Several deleted nodes in one walk; the deleted ones themselves are left for their erase.
  add(x, "Z", 4);
  put(x);
  const std::string both = pad("Y") + pad("Z");
  EXPECT_EQ(net_unlink_deleted_node(env_, both.data(), 2), 0);
  EXPECT_EQ(to_list(get("X")), "");
  EXPECT_EQ(to_list(get("Y")), "");  // its link to X went with the first walk
  EXPECT_EQ(to_list(get("Z")), "Y");
}

TEST_F(net_file, BreakEndsTheWalkOverEveryNode) {
  NodeRecord a = node("A"), x = node("X"), z = node("Z");
  add(a, "X", 10, 'O');
  add(z, "X", 10, 'O');
  put(a);
  put(x);
  put(z);
  app_status() = 0;
  app_set_break_flag(1);  // Ctrl-C pressed before the clean-up starts
  EXPECT_EQ(net_unlink_deleted_node(env_, pad("X").data(), 1), kMtxUserBreak);
  EXPECT_EQ(app_status(), kMtxUserBreak);
  EXPECT_EQ(to_list(get("A")), "");   // the first node was done before the poll
  EXPECT_EQ(to_list(get("Z")), "X");  // the walk never reached it
  app_status() = 0;
  EXPECT_EQ(net_unlink_deleted_node(env_, pad("X").data(), 1), 0);
  EXPECT_EQ(to_list(get("Z")), "");
}

TEST_F(net_file, FailedWritesStayInTheStatusWord) {
  NodeRecord x = node("X"), y = node("Y");
  add(x, "Y", 10);
  add(y, "X", 10);
  put(x);
  put(y);
  kf_close(env_);
  env_ = kf_open_host(path_.c_str(), kKfReadOnly);
  ASSERT_NE(env_, nullptr);
  app_status() = 0;
  EXPECT_EQ(net_unlink_deleted_node(env_, pad("X").data(), 1), kNetWriteFailed);
  EXPECT_EQ(app_status(), kNetWriteFailed);
  EXPECT_EQ(to_list(get("Y")), "X");
  app_status() = 0;
}

TEST_F(net_file, NodeWritesDropAnInMemoryMatrix) {
  mtx_set(mtx_test::in_memory(std::vector<char>(8, 'A'), {{0, 0}}, MtxGraph{1, {0, 0}, {}, {}}, {}));
  ASSERT_TRUE(net_state().matrix);
  put(node("W"));
  EXPECT_FALSE(net_state().matrix);
}

}  // namespace

// A save is one held update: a neighbour that cannot take its reverse link leaves every other
// neighbour and the node itself as the file held them.
TEST_F(net_file, SaveIsAllOrNothing) {
  NodeRecord a = node("A"), b = node("B"), c = node("C");
  for (const char* to : {"D", "E", "F", "G", "H", "I", "J"}) add(b, to, 1);
  put(a);
  put(b);
  put(c);
  NodeRecord before = get("A");
  NodeRecord edited = before;
  add(edited, "C", 30);
  add(edited, "B", 25);
  EXPECT_EQ(net_save_node(env_, before, edited), kNetNeighbourFull);
  EXPECT_EQ(to_list(get("A")), "");
  EXPECT_EQ(to_list(get("C")), "");
  EXPECT_EQ(to_list(get("B")), "DEFGHIJ");
  // Without the full neighbour the node and its neighbour's reverse link are written together.
  edited = before;
  add(edited, "C", 30);
  EXPECT_EQ(net_save_node(env_, before, edited), 0);
  EXPECT_EQ(to_list(get("A")), "C");
  EXPECT_EQ(to_list(get("C")), "A");
  // A node whose neighbour cannot be written is not written either.
  edition_settings().write_flags[kWriteFlagNodes] = 0;
  NodeRecord again = get("A");
  NodeRecord e2 = again;
  net_remove_link(e2, pad("C").data());
  EXPECT_EQ(net_save_node(env_, again, e2), kNetWriteFailed);
  edition_settings().write_flags[kWriteFlagNodes] = 1;
  EXPECT_EQ(to_list(get("A")), "C");
  EXPECT_EQ(to_list(get("C")), "A");
}

TEST_F(net_file, DeleteNodesInOneWalk) {
  NodeRecord a = node("A"), b = node("B"), c = node("C"), d = node("D"), e = node("E");
  add(a, "B", 10);
  add(b, "A", 10);
  add(b, "C", 10);
  add(c, "B", 10);
  add(e, "D", 5, 'O');  // a one-way link into D from a node D does not list
  add(c, "D", 7);
  add(d, "C", 7);
  for (NodeRecord* n : {&a, &b, &c, &d, &e}) put(*n);
  const char ids[] = "B       D       ";
  EXPECT_EQ(net_delete_nodes(env_, ids, 2), 0);
  EXPECT_EQ(to_list(get("A")), "");
  EXPECT_EQ(to_list(get("C")), "");
  EXPECT_EQ(to_list(get("E")), "");
  NodeRecord probe = node("B");
  EXPECT_EQ(rec_access('n', 'r', env_, &probe, 9, 9), 0);
  probe = node("D");
  EXPECT_EQ(rec_access('n', 'r', env_, &probe, 9, 9), 0);
  // An erase that fails leaves every node as it was, links included.
  NodeRecord f = node("F"), g = node("G");
  add(f, "G", 3);
  add(g, "F", 3);
  put(f);
  put(g);
  edition_settings().write_flags[kWriteFlagNodes] = 0;
  EXPECT_NE(net_delete_nodes(env_, "G       ", 1), 0);
  edition_settings().write_flags[kWriteFlagNodes] = 1;
  app_status() = 0;
  EXPECT_EQ(to_list(get("F")), "G");
  EXPECT_EQ(to_list(get("G")), "F");
}

TEST_F(net_file, RenameNodeRepointsItsLinks) {
  NodeRecord a = node("A"), b = node("B"), c = node("C");
  add(a, "B", 10, 'D');
  add(b, "A", 10, 'D');
  add(b, "X", 4);  // B's table must stay sorted once A becomes Z
  add(c, "A", 6, 'O');
  for (NodeRecord* n : {&a, &b, &c}) put(*n);
  NodeRecord old = get("A");
  ASSERT_EQ(ren_rename_node_links(env_, old, pad("Z").data()), 0);
  EXPECT_EQ(std::string(old.id, 8), pad("Z"));
  EXPECT_EQ(to_list(get("B")), "XZ");
  EXPECT_EQ(to_list(get("C")), "Z");
  EXPECT_EQ(to_list(get("Z")), "B");
  // A dual-way neighbour without a link back: 571, and nothing of the rename is written.
  NodeRecord p = node("P"), q = node("Q");
  add(p, "Q", 10, 'D');
  put(p);
  put(q);
  NodeRecord po = get("P");
  EXPECT_EQ(ren_rename_node_links(env_, po, pad("R").data()), 571);
  NodeRecord probe = node("R");
  EXPECT_EQ(rec_access('n', 'r', env_, &probe, 9, 9), 0);
}
