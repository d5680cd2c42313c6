/*
 * Drives the split, merge, delete, add and trace actions of the map with scripted keys and clicks,
 * then checks what the node file holds. The fixture tests build node records in memory, link them,
 * write them with put(), run an action and read the nodes back with get(). Keys and clicks are
 * queued before the call, because the action runs its dialogs to the end before it returns. The
 * map state is global, so the fixture sets its view and hooks before a test and resets it
 * afterwards.
 */
#include "network/ui/net_map_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_cache.h"
#include "mapview/map_graphics.h"
#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "network/net_formulas.h"
#include "network/net_node.h"
#include "network/net_state.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/gk/gk.h"
#include "process/app_process.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/browse_list.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

// Fills with blanks up to w and cuts anything longer, so pad("X") is X and seven blanks. Node IDs
// are fixed 8-byte fields without a terminator, and comparisons take all 8 bytes.
std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }

// Every test node lies on this latitude, so links run level on the screen and a point on a link is
// found by varying the pixel column alone.
constexpr std::int32_t kLat = 425000;

class MapActions : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    // The kernel file has to be written before gk_load_kernel is asked to load it, and the binding
    // is reset first so that no state of an earlier test is carried over.
    env_dir_.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
    gk_binding_reset();
    gk::terminate();
    ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
    const gk_word mode = 3;
    gk_set_mode(mode);
    // The map measures with the same formula that the tests call directly, so the percentages and
    // lengths reckoned here agree with those of the actions.
    map_geo_services().straight_line_distance = [](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
      return net_straight_line_distance(x1, y1, x2, y2, false);
    };
    MapState& m = map_state();
    // The view spans longitudes 0 to 30000 and latitudes 410000 to 440000, which takes in all the
    // test nodes (10000 to 22000, at 425000). A node outside it could not be clicked.
    m.view = {0, 30000, 410000, 440000};
    rec_refresh_map_params(m.view);
    map_cache_reset(0);
    // Without this hook a pick through net_pick_node with action 'm' would not reach
    // net_node_action, and the merge tests depend on that path.
    m.hooks.node_action = net_node_action;
    browse_state().hooks.discard_input = [] {};
    mtx_free();
  }
  void TearDown() override {
    mtx_free();
    map_state() = MapState{};
    param_test::EnvScreen::TearDown();
  }
  // The position is set after net_node_defaults so that the defaults cannot overwrite it. Nothing
  // is written to the file until put() is called.
  NodeRecord node(const std::string& id, std::int32_t lon) {
    NodeRecord n;
    std::memcpy(n.id, pad(id).data(), 8);
    net_node_defaults(n);
    n.longitude = lon;
    n.latitude = kLat;
    return n;
  }
  // Adds one direction of a link in memory, so a two-way link needs a call for both nodes. The
  // reference points into a.links: use it before another insert into the same node, which may move
  // the slots.
  static LinkSlot& link(NodeRecord& a, const std::string& to, std::int16_t dist, std::int16_t toll = 0,
                        const char* name = "") {
    NetSlotFind f = net_insert_link_slot(a, pad(to).data());
    LinkSlot& s = a.links[f.index];
    s.distance = dist;
    s.speed = 30;
    s.toll = toll;
    std::memcpy(s.name, pad(name, 20).data(), 20);
    return s;
  }
  void put(NodeRecord n) { ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0); }
  // The record serves as the key first and receives the data afterwards, so whatever n held is
  // lost even when the node is not found. A read reports success with a value above 0, where a
  // write reports it with 0.
  bool get(const std::string& id, NodeRecord& n) {
    n = node(id, 0);
    return rec_access('n', 'r', env_state().file, &n, 9, 9) > 0;
  }
  // X (20000) and Y (10000), linked both ways (of the road type given, when one is).
  void link_x_y(char road_type, std::int16_t dist, std::int16_t toll, const char* name) {
    NodeRecord x = node("X", 20000), y = node("Y", 10000);
    // The slots are changed through pointers into x and y, so the road type must be set before the
    // two records are written.
    for (LinkSlot* s : {&link(x, "Y", dist, toll, name), &link(y, "X", dist, toll, name)})
      if (road_type != 0) s->road_type = road_type;
    put(x);
    put(y);
  }
  // Splits the link between X (20000) and Y (10000) with a new node N1 placed 30 percent of
  // the way from X, by the same reckoning as the split.
  void split_x_y_at_30_percent() {
    std::int16_t xs = 0, ys = 0, yx = 0, yy = 0;
    screen(20000, kLat, xs, ys);
    screen(10000, kLat, yx, yy);
    // The pixel whose world point lies 30 percent of the way from X, by the same reckoning.
    std::int16_t px = xs;
    // Walks the pixel columns from X towards Y and stops at the first whose whole-number
    // percentage is 30, so anything from 30 up to just under 31 percent fits. A fixed pixel would
    // depend on the device width and on rounding.
    for (std::int16_t c = xs; c != yx; c = std::int16_t(c + (yx > xs ? 1 : -1))) {
      std::int32_t wx = 0, wy = 0;
      map_screen_to_world(c, ys, wx, wy, map_state().view, map_state().device_w, map_state().device_h);
      const std::int32_t d = net_straight_line_distance(20000, kLat, 10000, kLat, false);
      const std::int32_t n = net_straight_line_distance(20000, kLat, wx, wy, false);
      if (100 * n / d == 30) {
        px = c;
        break;
      }
    }
    // The queue is in the order the split reads it: the confirmation, the click that places the
    // node, its ID, then five Tabs to reach OK. A field added to the Add Node form would change
    // the number of Tabs.
    keys({key::Enter});  // Yes, split it
    display::push_move(px, ys);
    display::push_click(px, ys);
    type("n1");
    for (int i = 0; i < 5; ++i) keys({key::Tab});
    keys({key::Enter});  // OK of the Add Node form
    // The link is picked at its middle, well away from both end nodes. The new node goes to px,
    // which is a separate click.
    const std::int16_t mid = std::int16_t((xs + yx) / 2);
    ASSERT_EQ(net_split_link(mid, ys, map_state().view, map_state().device_w, map_state().device_h), 1);
  }
  // The device point of a world point in the view.
  static void screen(std::int32_t lon, std::int32_t lat, std::int16_t& sx, std::int16_t& sy) {
    const MapState& m = map_state();
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, lon, lat, sx, sy);
  }
};

// The share is cut to a whole number and then held between 1 and length - 1: 99 percent of 3 gives
// 2, 0 percent of 10 gives 1, and 150 percent of 10 gives 9. Percentages outside 0 to 100 are
// covered too.
TEST(net_split, FirstPartKeepsBothPartsAtLeastOne) {
  const struct {
    std::int32_t percent;
    std::int16_t length, want;
  } cases[] = {{30, 100, 30}, {0, 10, 1}, {100, 10, 9}, {150, 10, 9}, {-5, 10, 1}, {50, 2, 1}, {99, 3, 2}};
  for (const auto& c : cases) EXPECT_EQ(net_split_first_part(c.percent, c.length), c.want) << c.percent << " " << c.length;
}

TEST_F(MapActions, SplitKeepsTheTollOnTheLongerPart) {
  link_x_y(0, 100, 150, "RIVER RD");
  split_x_y_at_30_percent();
  NodeRecord n, xx, yy2;
  ASSERT_TRUE(get("N1", n));
  ASSERT_TRUE(get("X", xx));
  ASSERT_TRUE(get("Y", yy2));
  const LinkSlot& xn = xx.links[net_find_link_slot(xx, pad("N1").data()).index];
  const LinkSlot& ny = n.links[net_find_link_slot(n, pad("Y").data()).index];
  // 30 percent of 100 leaves 30 and 70. The toll of 150 stays whole on the part of 70 and is not
  // shared out.
  EXPECT_EQ(xn.distance, 30);
  EXPECT_EQ(ny.distance, 70);
  EXPECT_EQ(ny.toll, 150);
  EXPECT_EQ(xn.toll, 0);
  EXPECT_EQ(std::string(ny.name, 8), "RIVER RD");
  EXPECT_FALSE(net_find_link_slot(xx, pad("Y").data()).found);
  EXPECT_TRUE(net_find_link_slot(yy2, pad("N1").data()).found);
  EXPECT_EQ(net_count_links(n), 2);
}

// A dual-way link split in two: each half has one length both ways, and a merge of the new
// node gives the link its length back in both directions.
TEST_F(MapActions, SplitOfADualWayLinkKeepsOneLengthEachWayAndMergesBack) {
  link_x_y('D', 17, 0, "RING RD");
  split_x_y_at_30_percent();
  NodeRecord n, xx, yy;
  ASSERT_TRUE(get("N1", n));
  ASSERT_TRUE(get("X", xx));
  ASSERT_TRUE(get("Y", yy));
  const auto dist = [](const NodeRecord& a, const NodeRecord& b) {
    const NetSlotFind f = net_find_link_slot(a, b.id);
    return f.found ? a.links[f.index].distance : std::int16_t(-1);
  };
  // 30 percent of 17 is 5.1, cut to 5, and the other part is the remainder, 12. Taking the
  // remainder instead of rounding both parts is what lets the merge below come back to exactly 17.
  EXPECT_EQ(dist(xx, n), 5);
  EXPECT_EQ(dist(n, xx), 5);
  EXPECT_EQ(dist(n, yy), 12);
  EXPECT_EQ(dist(yy, n), 12);

  std::int16_t sx = 0, sy = 0;
  screen(n.longitude, n.latitude, sx, sy);
  keys({key::Enter});  // Yes, merge
  char id[8];
  std::int16_t ox = 0, oy = 0;
  EXPECT_EQ(net_pick_node(2, sx, sy, map_state().view, map_state().device_w, map_state().device_h, ox, oy, id, 'm'), 1);
  ASSERT_FALSE(get("N1", n));
  ASSERT_TRUE(get("X", xx));
  ASSERT_TRUE(get("Y", yy));
  EXPECT_EQ(dist(xx, yy), 17);
  EXPECT_EQ(dist(yy, xx), 17);
}

TEST_F(MapActions, MergeMakesOneLinkOfTwo) {
  NodeRecord a = node("A", 22000), n = node("N", 20000), b = node("B", 15000);
  link(a, "N", 30, 100, "SHORT");
  link(n, "A", 30, 100, "SHORT");
  link(n, "B", 50, 50, "LONG RD");
  link(b, "N", 50, 50, "LONG RD");
  for (NodeRecord* r : {&a, &n, &b}) put(*r);
  std::int16_t sx = 0, sy = 0;
  screen(20000, kLat, sx, sy);
  keys({key::Enter});  // Yes
  char id[8];
  std::int16_t ox = 0, oy = 0;
  EXPECT_EQ(net_pick_node(2, sx, sy, map_state().view, map_state().device_w, map_state().device_h, ox, oy, id, 'm'), 1);
  NodeRecord gone, ga, gb;
  EXPECT_FALSE(get("N", gone));
  ASSERT_TRUE(get("A", ga));
  ASSERT_TRUE(get("B", gb));
  // The merged link adds the lengths (30 + 50 = 80) and the tolls (100 + 50 = 150), and takes its
  // name from the longer part.
  ASSERT_EQ(net_count_links(ga), 1);
  EXPECT_EQ(ga.links[0].distance, 80);
  EXPECT_EQ(ga.links[0].toll, 150);
  EXPECT_EQ(std::string(ga.links[0].name, 7), "LONG RD");
  ASSERT_EQ(net_count_links(gb), 1);
  EXPECT_EQ(std::string(gb.links[0].to_node, 8), pad("A"));
}

TEST_F(MapActions, MergeRefusesWhereTheNeighboursAreLinked) {
  NodeRecord a = node("A", 22000), n = node("N", 20000), b = node("B", 15000);
  link(a, "N", 30);
  link(n, "A", 30);
  link(n, "B", 50);
  link(b, "N", 50);
  link(b, "A", 70, 0, "").road_type = 'O';  // B already reaches A one way
  for (NodeRecord* r : {&a, &n, &b}) put(*r);
  // No key is queued, since a refusal asks no question. One link between the neighbours is enough
  // to refuse, even in one direction.
  EXPECT_EQ(net_node_action('m', pad("N").c_str()), 0);
  NodeRecord still;
  EXPECT_TRUE(get("N", still));
}

TEST_F(MapActions, DeleteTakesTheNodeAndItsLinks) {
  NodeRecord a = node("A", 22000), n = node("N", 20000);
  link(a, "N", 30);
  link(n, "A", 30);
  put(a);
  put(n);
  keys({key::Enter});
  EXPECT_EQ(net_node_action('d', pad("N").c_str()), 1);
  NodeRecord r;
  EXPECT_FALSE(get("N", r));
  ASSERT_TRUE(get("A", r));
  // A held a link to N, and deleting N must take that slot out of A as well, or A would point to a
  // node that is gone.
  EXPECT_EQ(net_count_links(r), 0);
  EXPECT_EQ(app_status(), 0);
}

TEST_F(MapActions, AddLinkByTwoClicksAndATracedPath) {
  put(node("A", 20000));
  put(node("B", 12000));
  std::int16_t ax = 0, ay = 0, bx = 0, by = 0;
  screen(20000, kLat, ax, ay);
  screen(12000, kLat, bx, by);
  display::push_click(ax, ay);  // first node
  display::push_move(ax + 1, ay);
  display::push_click(bx, by);  // second node
  display::push_move(bx + 1, by);
  display::push_click(std::int16_t((ax + bx) / 2), std::int16_t(ay - 40));  // a bend in the road
  display::push_click(ax, ay);  // the path ends on the first node
  for (int i = 0; i < 7; ++i) keys({key::Tab});
  keys({key::Enter});  // OK of the link form: type 9, no speed
  EXPECT_EQ(net_add_link(), 1);
  NodeRecord a, b;
  ASSERT_TRUE(get("A", a));
  ASSERT_TRUE(get("B", b));
  ASSERT_EQ(net_count_links(b), 1);
  ASSERT_EQ(net_count_links(a), 1);
  // The path is traced from B, the second node picked, back to A through the bend. The straight
  // distance is therefore a lower bound for the stored length, which must be the same in both
  // directions.
  const std::int16_t straight = static_cast<std::int16_t>(net_straight_line_distance(20000, kLat, 12000, kLat, false));
  EXPECT_GT(b.links[0].distance, straight);  // the bend makes it longer than the straight line
  EXPECT_EQ(b.links[0].link_type, '9');
  EXPECT_EQ(a.links[0].distance, b.links[0].distance);
}

TEST_F(MapActions, TraceIsDrawnAndKept) {
  NodeRecord a = node("A", 20000), m = node("M", 17000), b = node("B", 12000);
  link(a, "M", 40);
  link(m, "A", 40);
  link(m, "B", 60);
  link(b, "M", 60);
  for (NodeRecord* r : {&a, &m, &b}) put(*r);
  const char blank[9] = "        ";
  net_trace(pad("A").c_str(), pad("B").c_str(), blank, blank);
  EXPECT_EQ(app_status(), 0);
  EXPECT_EQ(map_state().trace.on, 1);
  // The shortest way from A to B runs through M, so the kept path has three points with the
  // longitude of M in the middle.
  ASSERT_EQ(map_state().trace.points.size(), 3u);
  EXPECT_EQ(map_state().trace.points[1].first, 17000);
  net_trace_clear();
  EXPECT_EQ(map_state().trace.on, 0);
  // By IDs: the same IDs twice are refused.
  type("a");
  keys({key::Tab});
  type("a");
  keys({key::Tab, key::Enter, key::Enter});
  EXPECT_EQ(net_trace_by_id(), 0);
  EXPECT_TRUE(any_screen_has("7703"));
}

}  // namespace
