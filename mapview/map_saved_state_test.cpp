/*
 * Sends the map's saved state through a real state block and back. The tests fill the global state
 * or hand-made parts, build a block, run the two restore functions on it and its record, and
 * compare. One test covers a normal switch, the other a block with too many entries, an unknown
 * label type and an unusable home view.
 */
#include "mapview/map_saved_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mapview/map_state.h"
#include "records/map_label_list.h"
#include "records/rec_state.h"

namespace {

// Map state and map label list are separate globals, so resetting MapState alone would leave
// labels behind from test to test.
struct MapSavedState : ::testing::Test {
  void SetUp() override {
    map_state() = MapState{};
    map_label_list('i', 0, nullptr, nullptr);
  }
  void TearDown() override {
    map_state() = MapState{};
    map_label_list('i', 0, nullptr, nullptr);
  }
  // The block a switch writes from the map as it stands.
  static std::vector<std::uint8_t> block(std::int16_t next_program = 'H') {
    // Holds spans into the live map state, which stays untouched until the block is built below.
    PstMapState pm;
    map_pack_saved_state(pm);
    ProgramStateRecord r{};
    r.owner = kProgDesk;
    r.next_program = next_program;
    pst_pack_map_state(r, pm, 640, 480);
    std::vector<std::uint8_t> out;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(pst_build_state_block(out, r, PstListView{}, pm));
    return out;
  }
  static ProgramStateRecord record_of(const std::vector<std::uint8_t>& b) {
    ProgramStateRecord r;
    // The record stands at the very start of the block.
    std::memcpy(&r, b.data(), sizeof r);
    return r;
  }
};

TEST_F(MapSavedState, ASwitchAndItsResumeKeepViewLabelsListsAndLayers) {
  MapState& m = map_state();
  m.view = {100, 900, 200, 800};
  // Differs from the view, so a wrong fallback to the view would give an x_min of 100 instead of
  // 50.
  m.reset_view = {50, 950, 150, 850};
  m.label_kinds[0] = '*';
  m.label_kinds[1] = 43;
  m.label_kinds[2] = ')';
  // Two zone IDs of three characters, stored back to back without a terminator.
  std::memcpy(m.zone_ring, "Z01Z02", 6);
  m.zone_ring_count = 2;
  m.road_labels[kRoadInterstates].count = 1;
  std::memcpy(m.road_labels[kRoadInterstates].entries[0].name, "I 40                ", 20);
  m.highlighted.count = 1;
  std::memcpy(m.highlighted.names[0], "AV MERITXELL        ", 20);
  std::int16_t v = 42;
  map_label_list('a', 'l', "LOC00001", &v);
  map_overlay_append(10, 20, kOverlayMove);
  map_overlay_append(30, 40, 0);
  m.layers[kLyRoutes] = 1;
  m.layers[kLyDomicileLegs] = 1;
  const auto b = block();
  const ProgramStateRecord r = record_of(b);

  map_state() = MapState{};
  map_label_list('i', 0, nullptr, nullptr);
  // Set by hand, since neither restore function brings the current view back.
  map_state().view = {100, 900, 200, 800};
  EXPECT_TRUE(map_restore_road_labels('1', r, b));
  map_restore_saved_words('1', r);
  const MapState& n = map_state();
  EXPECT_EQ(n.reset_view.x_min, 50);
  EXPECT_EQ(n.label_kinds[0], '*');
  EXPECT_EQ(n.label_kinds[1], 43);
  EXPECT_EQ(n.zone_ring_count, 2);
  EXPECT_EQ(std::string(n.zone_ring, 6), "Z01Z02");
  EXPECT_EQ(n.road_labels[kRoadInterstates].count, 1);
  EXPECT_EQ(std::string(n.road_labels[kRoadInterstates].entries[0].name, 4), "I 40");
  EXPECT_EQ(n.highlighted.count, 1);
  std::int16_t got = 0;
  EXPECT_EQ(map_label_list('g', 'l', "LOC00001", &got), 1);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(n.overlay.count, 2);
  EXPECT_EQ(n.overlay.entries[1].x, 30);
  // map_restore_saved_words has bound the overlay to this view; without that, following the view
  // could drop its points.
  map_overlay_follow_view();  // the restored view is the overlay's: it is kept
  EXPECT_EQ(n.overlay.count, 2);
  EXPECT_EQ(n.layers[kLyRoutes], 1);
  EXPECT_EQ(n.layers[kLyDomicileLegs], 1);

  // After program 86 the flags are worked out again; a fresh start keeps nothing.
  const auto b86 = block(kProgRecomputeFlags);
  EXPECT_FALSE(map_restore_road_labels('1', record_of(b86), b86));
  EXPECT_EQ(map_state().layers[kLyRoutes], 0);
  // Program 86 discards the layer flags but not the overlay.
  EXPECT_EQ(map_state().overlay.count, 2);
  // The block is the good one from before; the resume character alone makes this a fresh start.
  EXPECT_FALSE(map_restore_road_labels('0', record_of(b), b));
  EXPECT_EQ(map_state().road_labels[kRoadInterstates].count, 0);
  EXPECT_EQ(map_state().highlighted.count, 0);
}

TEST_F(MapSavedState, CountsBeyondTheirListsAreHeldToTheirRoom) {
  // A block from another hand with 30 street labels (the list holds 20) and a label list entry
  // of no known type.
  ProgramStateRecord r{};
  r.owner = kProgDesk;
  r.next_program = 'H';
  std::vector<std::uint8_t> streets(30 * kRoadLabelSize, 'S');
  MapLabelEntry bad{};
  bad.type = 'x';
  std::vector<std::uint8_t> labels(reinterpret_cast<std::uint8_t*>(&bad), reinterpret_cast<std::uint8_t*>(&bad) + sizeof bad);
  PstMapState pm;
  // The parts point into the local vectors, which must live until the block is built.
  pm.road_labels[0] = streets;
  pm.map_labels = labels;
  pst_pack_map_state(r, pm, 640, 480);
  std::vector<std::uint8_t> b;
  ASSERT_TRUE(pst_build_state_block(b, r, PstListView{}, pm));
  // True speaks only for the layer flags; cut or skipped entries do not make it false.
  EXPECT_TRUE(map_restore_road_labels('1', r, b));
  EXPECT_EQ(map_state().road_labels[kRoadStreets].count, kRoadLabelMax);
  // The key width for 'x' is 0, so the entry never reaches the list.
  EXPECT_EQ(rec_state().labels.count, 0);
  // A saved home view that is no window gives way to the start's view.
  map_state().view = {1, 2, 3, 4};
  // Changing the record after the block was built is enough, as the home view is read from the
  // record.
  r.reset_view[0] = 10, r.reset_view[1] = 5;
  map_restore_saved_words('1', r);
  EXPECT_EQ(map_state().reset_view.x_min, 1);
}

}  // namespace
