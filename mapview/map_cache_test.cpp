/*
 * Exercises the screen-object cache through its public calls and checks the results against the
 * counters and region offsets in map_state(). Fixture tests start from a fresh MapState with a
 * newly allocated block, so none depends on what another left behind. Most tests pin one
 * hand-worked rule: rounding, references that follow their nodes, room, label bounds or picking.
 * The last one applies random changes to the cache and to standard containers side by side and
 * compares the two after each step.
 */
#include "mapview/map_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

#include "mapview/map_state.h"

namespace {

// Pads a key with spaces to exactly eight characters, or cuts it there. The temporary string lives
// until the end of the full expression, so id(...).data() may be passed straight to a call but
// must not be kept.
std::string id(const std::string& s) { return (s + "        ").substr(0, 8); }

// The state is replaced before the block is allocated; in the other order the assignment would
// throw the new block away. The link widths 1 and 3 expected further down belong to the link style
// set here.
struct CacheTest : ::testing::Test {
  void SetUp() override {
    map_state() = MapState{};
    map_state().styles.link_style = 1;
    map_cache_reset(1);
  }
  void TearDown() override { map_cache_reset(0); }
};

// With r the whole part of the root, (r + 1/2) squared is r * r + r + 1/4, so an integer sum of
// squares rounds up exactly when it is greater than r * r + r. No floating point is needed to
// decide it.
TEST(map_distance, RoundsToTheNearestAndSaturates) {
  EXPECT_EQ(map_distance(3, 4), 5);
  EXPECT_EQ(map_distance(1, 1), 1);  // 1 + 1 is not below 2
  EXPECT_EQ(map_distance(1, 2), 2);  // 2.236
  EXPECT_EQ(map_distance(2, 3), 4);  // 3.606: 3 * 3 + 3 < 13
  EXPECT_EQ(map_distance(0, 0), 0);
  // 65535 squared is 4294836225 and still fits in 32 unsigned bits; the 1000000 added by the next
  // case does not. The last case sums to 2500000000, which fits only if the arithmetic is
  // unsigned.
  EXPECT_EQ(map_distance(65535, 0), 65535);
  EXPECT_EQ(map_distance(65535, 1000), 65535);  // the squares leave 32 bits
  EXPECT_EQ(map_distance(30000, 40000), 50000);
}

TEST_F(CacheTest, ReferencesFollowTheirNodesThroughInsertsAndRemovals) {
  ASSERT_EQ(map_cache_add_node(id("N5").data(), 50, 50, "five"), 1);
  ASSERT_EQ(map_cache_add_node(id("N7").data(), 70, 70, "seven"), 1);
  ASSERT_EQ(map_cache_add_location(id("L1").data(), 51, 51, "loc", -1), 1);
  map_cache_attach_location(id("L1").data(), id("N7").data());
  ASSERT_EQ(map_cache_add_link(id("N5").data(), id("N7").data(), "road", '1', ' '), 1);
  // A node that sorts first moves every entry behind it; the references go with them.
  ASSERT_EQ(map_cache_add_node(id("N1").data(), 10, 10, "one"), 1);
  // N5 and N7 stood at positions 0 and 36 and now stand at 36 and 72. A reference left at 36 would
  // name N5 instead of N7, so this catches an insert that moves entries without adjusting what
  // points to them.
  EXPECT_EQ(std::string(map_cache_node_at_position(map_cache_location(0).node).id, 8), id("N7"));
  const CachedLink k = map_cache_link(0);
  EXPECT_EQ(std::string(map_cache_node_at_position(k.from).id, 8), id("N5"));
  EXPECT_EQ(std::string(map_cache_node_at_position(k.to).id, 8), id("N7"));
  // Removing a node takes the links at it and the locations' references to it.
  map_cache_remove('n', id("N7").data());
  EXPECT_EQ(map_state().cache.link_count, 0);
  EXPECT_EQ(map_cache_location(0).node, kCacheNoRef);
  // N1, N5 and the location remain: 20000 - 72 - 44 = 19884. Both the removed node's 36 bytes and
  // its link's 32 must have been returned.
  EXPECT_EQ(map_state().cache.free_bytes, kCacheBytes - 2 * 36 - 44);
}

TEST_F(CacheTest, EntriesNeedMoreFreeBytesThanTheirSize) {
  ScreenObjectCache& c = map_state().cache;
  int added = 0;
  char key[16];
  // Fills the block until the first refusal. After 554 nodes 56 bytes are free, more than 36, so
  // one more fits; the 20 then left are too few.
  while (true) {
    std::snprintf(key, sizeof key, "N%07d", added);
    if (map_cache_add_node(key, 0, 0, "") == 0) break;
    ++added;
  }
  EXPECT_EQ(added, 555);  // 555 * 36 = 19980; 20 bytes left
  EXPECT_EQ(c.free_bytes, 20);
  // Updating an existing entry needs no room.
  EXPECT_EQ(map_cache_add_node("N0000001", 5, 5, "x"), 1);
  // Exactly the entry size free is not enough.
  map_cache_reset(1);
  for (int i = 0; i < 454; ++i) {
    std::snprintf(key, sizeof key, "L%07d", i);
    ASSERT_EQ(map_cache_add_location(key, 0, 0, "", 16), 1);
  }
  // 454 locations take 19976 bytes and leave 24, so filling with locations alone does not stop at
  // exactly 44. The counter is set by hand to reach that boundary.
  c.free_bytes = 44;
  EXPECT_EQ(map_cache_add_location("Z0000000", 0, 0, "", 16), 0);
  EXPECT_EQ(c.location_count, 454);
}

TEST_F(CacheTest, ReAddingALocationClearsItsNodeAndLabelsAreBounded) {
  map_cache_add_node(id("N1").data(), 1, 1, "a node label longer than its twenty-three characters");
  map_cache_add_location(id("L1").data(), 2, 2, "x", 3);
  map_cache_attach_location(id("L1").data(), id("N1").data());
  EXPECT_NE(map_cache_location(0).node, kCacheNoRef);
  map_cache_add_location(id("L1").data(), 4, 4, "y", 5);
  EXPECT_EQ(map_cache_location(0).node, kCacheNoRef);
  EXPECT_EQ(map_cache_location(0).colour, 5);
  char out[64];
  ASSERT_TRUE(map_cache_get_label('n', id("N1").data(), nullptr, out, sizeof out));
  EXPECT_EQ(std::string(out), "a node label longer tha");
  map_cache_set_label('x', id("N1").data(), nullptr, "changed");  // no such kind: nothing
  map_cache_get_label('n', id("N1").data(), nullptr, out, sizeof out);
  EXPECT_EQ(std::string(out), "a node label longer tha");
  map_cache_set_label('l', id("L1").data(), nullptr, "new");
  map_cache_get_label('l', id("L1").data(), nullptr, out, sizeof out);
  EXPECT_EQ(std::string(out), "new");
  EXPECT_FALSE(map_cache_get_label('l', id("L9").data(), nullptr, out, sizeof out));
  // The buffer still held "new" from the previous lookup, so this shows that a failed lookup
  // clears it.
  EXPECT_EQ(out[0], '\0');
}

TEST_F(CacheTest, PointPicksAreInclusiveAndFirstInIdOrder) {
  map_cache_add_node(id("B").data(), 103, 100, "");
  map_cache_add_node(id("A").data(), 97, 97, "");
  char out[8];
  std::int16_t x = 0, y = 0;
  // Both nodes qualify: B is off by 3 and 0, A by 3 and 3. B is nearer and was added first, yet A
  // wins because its ID sorts first.
  ASSERT_EQ(map_cache_node_at(100, 100, out, x, y), 1);
  EXPECT_EQ(std::string(out, 8), id("A"));
  EXPECT_EQ(x, 97);
  // B misses by 4 in y and A by 7 in x; being close in one axis is not enough.
  EXPECT_EQ(map_cache_node_at(104, 96, out, x, y), 0);
  map_cache_add_location(id("L").data(), 203, 200, "", 16);
  EXPECT_EQ(map_cache_location_at(200, 200, out, x, y), 1);  // exactly 3 away
  EXPECT_EQ(map_cache_location_at(199, 200, out, x, y), 0);
}

TEST_F(CacheTest, DualWayLinkDirectionIsTheNearerFromNode) {
  map_cache_add_node(id("A").data(), 100, 100, "");
  map_cache_add_node(id("B").data(), 200, 100, "");
  ASSERT_EQ(map_cache_add_link(id("A").data(), id("B").data(), "", '1', 'D'), 1);
  ASSERT_EQ(map_cache_add_link(id("B").data(), id("A").data(), "", 'B', 'D'), 1);
  char from[8], to[8];
  std::int16_t x1, y1, x2, y2, w;
  // The two links cover the same line, so their excess is equal: 20 + 80 - 100 = 0. The tie goes
  // to the link whose from-node is nearer, A at 20 against B at 80; the pick at 180 mirrors this.
  ASSERT_EQ(map_cache_link_at(120, 100, from, to, x1, y1, x2, y2, w), 1);
  EXPECT_EQ(std::string(from, 8), id("A"));
  EXPECT_EQ(w, 1);
  ASSERT_EQ(map_cache_link_at(180, 100, from, to, x1, y1, x2, y2, w), 1);
  EXPECT_EQ(std::string(from, 8), id("B"));
  EXPECT_EQ(w, 3);  // link type 'B' draws 2 wider
  EXPECT_EQ(x1, 200);
  // Each end is 50.99 away, rounded to 51, so the excess is 51 + 51 - 100 = 2, one more than a
  // pick allows.
  EXPECT_EQ(map_cache_link_at(150, 110, from, to, x1, y1, x2, y2, w), 0);
  // A link needs its two nodes in the cache.
  EXPECT_EQ(map_cache_add_link(id("A").data(), id("Q").data(), "", '1', ' '), 0);
}

// Random adds, removes, attaches and moves, each step checked against a plain model: what is
// in the cache, in which order, where each reference points, and how the block is laid out.
TEST_F(CacheTest, RandomChangesAgreeWithAModel) {
  struct Loc {
    std::int16_t x, y, colour;
    std::string node;  // empty: none
  };
  // The ordered containers sort padded keys as the cache is expected to: "N1" comes before "N10"
  // because a space sorts below '0'. Links order by from-node, then to-node. That lets the check
  // compare entries index by index.
  std::map<std::string, std::pair<std::int16_t, std::int16_t>> nodes;
  std::map<std::string, Loc> locs;
  std::set<std::pair<std::string, std::string>> links;
  std::mt19937 rng(19);
  // Only 60 IDs per kind are drawn, so updates of existing entries and removals of present ones
  // come up often, along with absent keys.
  auto pick = [&](const char* prefix, int n) { return id(prefix + std::to_string(rng() % n)); };
  auto check = [&](int step) {
    const ScreenObjectCache& c = map_state().cache;
    ASSERT_EQ(c.node_count, static_cast<int>(nodes.size())) << step;
    ASSERT_EQ(c.location_count, static_cast<int>(locs.size())) << step;
    ASSERT_EQ(c.link_count, static_cast<int>(links.size())) << step;
    ASSERT_EQ(c.free_bytes, kCacheBytes - 36 * c.node_count - 44 * c.location_count - 32 * c.link_count) << step;
    // The regions must touch: locations begin where the nodes end, and links where the locations
    // end.
    ASSERT_EQ(c.location_region, 36 * c.node_count);
    ASSERT_EQ(c.link_region, c.location_region + 44 * c.location_count);
    int i = 0;
    for (const auto& [k, p] : nodes) {
      const CachedNode n = map_cache_node(i++);
      ASSERT_EQ(std::string(n.id, 8), k) << step;
      ASSERT_EQ(n.x, p.first);
    }
    i = 0;
    for (const auto& [k, l] : locs) {
      const CachedLocation e = map_cache_location(i++);
      ASSERT_EQ(std::string(e.id, 8), k) << step;
      ASSERT_EQ(e.colour, l.colour);
      if (l.node.empty()) {
        ASSERT_EQ(e.node, kCacheNoRef) << step << " " << k;
      } else {
        ASSERT_EQ(std::string(map_cache_node_at_position(e.node).id, 8), l.node) << step << " " << k;
      }
    }
    i = 0;
    for (const auto& [f, t] : links) {
      const CachedLink e = map_cache_link(i++);
      ASSERT_EQ(std::string(map_cache_node_at_position(e.from).id, 8), f) << step;
      ASSERT_EQ(std::string(map_cache_node_at_position(e.to).id, 8), t) << step;
    }
  };
  for (int step = 0; step < 4000; ++step) {
    // Out of ten draws, three add a node, two a location and two a link; one attaches, one removes
    // a node and one removes a location or a link.
    const unsigned op = rng() % 10;
    if (op < 3) {
      const std::string n = pick("N", 60);
      const auto x = static_cast<std::int16_t>(rng() % 640);
      // Updating needs no room, so a refusal is acceptable only for a node the model does not
      // hold.
      if (map_cache_add_node(n.data(), x, 0, "n")) nodes[n] = {x, 0};
      else ASSERT_FALSE(nodes.count(n));
    } else if (op < 5) {
      const std::string l = pick("L", 60);
      const auto colour = static_cast<std::int16_t>(rng() % 17);
      // Adding again overwrites the whole model entry with an empty node, matching the cache,
      // which drops the reference on an update.
      if (map_cache_add_location(l.data(), 0, 0, "l", colour)) locs[l] = {0, 0, colour, ""};
    } else if (op < 7) {
      // Both draws may give the same node; the model then expects a link from that node to itself.
      const std::string a = pick("N", 60), b = pick("N", 60);
      const bool ok = map_cache_add_link(a.data(), b.data(), "k", '1', 'O');
      if (ok) links.insert({a, b});
      else ASSERT_TRUE(!nodes.count(a) || !nodes.count(b) || map_state().cache.free_bytes <= 32);
    } else if (op == 7) {
      const std::string l = pick("L", 60), n = pick("N", 60);
      map_cache_attach_location(l.data(), n.data());
      if (locs.count(l) && nodes.count(n)) locs[l].node = n;
    } else if (op == 8) {
      const std::string n = pick("N", 60);
      map_cache_remove('n', n.data());
      // Removing a node leaves its locations in place without a reference but takes away each link
      // that has it at either end.
      if (nodes.erase(n)) {
        for (auto& [k, l] : locs)
          if (l.node == n) l.node.clear();
        for (auto it = links.begin(); it != links.end();) {
          if (it->first == n || it->second == n) it = links.erase(it);
          else ++it;
        }
      }
    } else {
      if (rng() % 2) {
        const std::string l = pick("L", 60);
        map_cache_remove('l', l.data());
        locs.erase(l);
      } else {
        const std::string a = pick("N", 60), b = pick("N", 60);
        map_cache_remove('k', a.data(), b.data());
        links.erase({a, b});
      }
    }
    check(step);
    // A failed ASSERT inside the lambda returns only from the lambda, so the loop has to stop
    // itself here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
