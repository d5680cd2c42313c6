/*
 * Checks the route display lists and the overlay segments against real state. Each route test
 * writes routes into a keyed file, runs map_route_list_build in one or more modes and compares the
 * results that must agree: the ID array, the point table and the extent. Mode '0' takes its routes
 * from the file, '2' from the file by the listed IDs, and '1' and '3' from the work buffer behind
 * the list's record, so a route has to be copied there first. The overlay test uses only the
 * global map state.
 */
#include "mapview/map_routes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapview/map_extents.h"
#include "mapview/map_state.h"
#include "mapview/map_test_util.h"
#include "process/app_process.h"
#include "records/kf.h"
#include "shell/browse_list.h"

namespace {

using maptest::location;
using maptest::pad;

// A route with stops at the given locations and types ("S ", "LU", "BR", "LO").
RouteRecord route(const std::string& id, const std::vector<std::pair<std::string, const char*>>& stops) {
  RouteRecord r;
  // Blanks pad the ID and location fields; the count and the used slots are filled in below.
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, pad(id, 6).data(), 6);
  r.stop_count = static_cast<std::int16_t>(stops.size());
  // Slots that the loop below does not fill keep 0xFF as the first byte of their location.
  for (auto& s : r.stops) s.location[0] = static_cast<char>(0xFF);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Slots out of sequence order, as editing leaves them.
    const std::uint8_t slot = static_cast<std::uint8_t>(stops.size() - 1 - i);
    // With three stops, positions 0, 1, 2 get slots 2, 1, 0, so a reader that ignored the sequence
    // would see the stops backwards.
    r.sequence[i] = slot;
    std::memcpy(r.stops[slot].location, pad(stops[i].first).data(), 8);
    std::memcpy(r.stops[slot].stop_type, stops[i].second, 2);
  }
  return r;
}

struct MapRoutes : maptest::Environment {
  KeyedFile* routes = nullptr;
  std::unique_ptr<RecordList> list;
  std::vector<std::uint8_t> work = std::vector<std::uint8_t>(kRouteStoredMax);
  RouteDisplayLists lists;
  void SetUp() override {
    maptest::Environment::SetUp();
    ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 10), 0);
    routes = kf_open("C:\\T.ROU", kKfNormal);
    ASSERT_NE(routes, nullptr);
    env_state().route_file = routes;
    list = app_new_record_list('r', 6, 0, routes, 1500);
    // Record and key share the start of the work buffer, where a route has its ID.
    list->record = work.data();
    list->key = reinterpret_cast<char*>(work.data());
    // Longitude comes before latitude. The three places together span 15000 to 15200 by 424900 to
    // 425100.
    put(location("D", 15000, 425000));
    put(location("A", 15100, 425100));
    put(location("B", 15200, 424900));
  }
  void TearDown() override {
    // After this the destructor of the lists finds an empty table.
    map_route_lists_clear(lists);
    kf_close(routes);
    env_state().route_file = nullptr;
    maptest::Environment::TearDown();
  }
  // Taken by value because rec_access gets a writable pointer to the record.
  void add(RouteRecord r) { ASSERT_EQ(rec_access('r', 'w', routes, &r, 6, 0), 0); }
  // ids_used counts bytes, not IDs: two routes make 12.
  std::string ids() const { return std::string(list->ids, static_cast<std::size_t>(list->ids_used)); }
};

TEST_F(MapRoutes, AllRoutesHoldThePointsOfTheirRealStops) {
  add(route("R1", {{"D", "S "}, {"A", "S "}, {"A", "BR"}, {"B", "LU"}, {"X", "S "}, {"D", "S "}}));
  add(route("R2", {{"D", "LO"}, {"D", "BR"}}));
  ViewExtent e = kEmptyExtent;
  EXPECT_EQ(map_route_list_build(*list, lists, '0', e, 0), 1);
  EXPECT_EQ(ids(), "R1    R2    ");
  // R2 has no plotted stop but still gets a block with count 0. A null entry would end the table
  // there and break the match with the IDs.
  EXPECT_EQ(map_route_count(lists), 2);
  const auto p = map_route_points(lists, 0);
  ASSERT_EQ(p.size(), 5u);  // the break gets no point
  EXPECT_EQ(p[1].x, 15100);
  EXPECT_EQ(p[2].y, 424900);
  EXPECT_EQ(p[3].x, 0);  // X has no coordinates
  EXPECT_EQ(p[3].y, 0);
  EXPECT_TRUE(map_route_points(lists, 1).empty());  // only pseudo-stops
  // The location without coordinates does not drag the extent to (0, 0).
  EXPECT_EQ(e.x_min, 15000);
  EXPECT_EQ(e.x_max, 15200);
  EXPECT_EQ(e.y_min, 424900);
  EXPECT_EQ(e.y_max, 425100);
  // The work record still holds what it held.
  EXPECT_EQ(work[0], 0);
}

TEST_F(MapRoutes, RebuildsKeepTheTableInStepWithTheList) {
  add(route("R1", {{"D", "S "}, {"A", "S "}, {"D", "S "}}));
  add(route("R2", {{"D", "S "}, {"B", "S "}, {"D", "S "}}));
  add(route("R3", {{"D", "S "}, {"A", "S "}, {"B", "S "}, {"D", "S "}}));
  ViewExtent e = kEmptyExtent;
  map_route_list_build(*list, lists, '0', e, 0);
  ASSERT_EQ(map_route_count(lists), 3);
  // One route rebuilt shorter from the work record; the others untouched.
  const RouteRecord shorter = route("R2", {{"D", "S "}, {"D", "S "}});
  // Mode '3' takes the route from the work buffer and its place from the index argument; it does
  // not look the ID up in the list.
  std::memcpy(work.data(), &shorter, sizeof shorter);
  // The address is kept to show that entry 0 is not even reallocated.
  const void* r1 = lists.table[0];
  // Both stops are D, whose point the first build already took into the extent.
  EXPECT_EQ(map_route_list_build(*list, lists, '3', e, 1), 0);  // nothing new in the extent
  EXPECT_EQ(map_route_points(lists, 1).size(), 2u);
  EXPECT_EQ(lists.table[0], r1);
  EXPECT_EQ(map_route_points(lists, 2).size(), 4u);

  // The marked routes: one of them is gone and is left out, the IDs close up.
  std::memcpy(list->ids, "R3    R9    R1    ", 18);
  // Three IDs of 6 bytes. R9 cannot be read, so R1 moves from position 2 to 1 and 12 bytes remain
  // in use.
  list->ids_used = 18;
  list->mode = 2;
  map_route_list_build(*list, lists, '2', e, 0);
  EXPECT_EQ(ids(), "R3    R1    ");
  EXPECT_EQ(map_route_count(lists), 2);
  EXPECT_EQ(map_route_points(lists, 0).size(), 4u);
  // The marked build keeps mode 2; a list in another mode would come out as 1.
  EXPECT_EQ(list->mode, 2);
  // The whole table is cleared before the rebuild, so the third entry of the first build does not
  // linger.
  EXPECT_EQ(lists.table[2], nullptr);

  // One route alone.
  std::memcpy(work.data(), &shorter, sizeof shorter);
  map_route_list_build(*list, lists, '1', e, 0);
  EXPECT_EQ(ids(), "R2    ");
  EXPECT_EQ(map_route_count(lists), 1);
  EXPECT_EQ(list->mode, 1);
}

TEST_F(MapRoutes, ASavedFocalPointKeepsTheViewAndAPendingStatusStopsTheBuild) {
  add(route("R1", {{"D", "S "}, {"A", "S "}, {"D", "S "}}));
  // A saved focal point with a blank route ID counts as one other than a route, which turns
  // widening off.
  grenv::set_word(env_state().grenv, grenv::kFocalSaved, 1);
  std::memset(env_state().grenv + grenv::kFocalRoute, ' ', 6);
  ViewExtent e = kEmptyExtent;
  EXPECT_EQ(map_route_list_build(*list, lists, '0', e, 0), 0);
  EXPECT_EQ(e.x_min, kEmptyExtent.x_min);
  // The points are still stored; only the extent is left alone.
  EXPECT_EQ(map_route_count(lists), 1);
  // A saved route focal point lets the routes widen it again.
  std::memcpy(env_state().grenv + grenv::kFocalRoute, "R1    ", 6);
  EXPECT_EQ(map_route_list_build(*list, lists, '0', e, 0), 1);
  app_status() = 900;
  // A pending status makes mode '0' return before it clears the table, so the old list must go
  // first for the count of 0 to prove that nothing was built.
  map_route_lists_clear(lists);
  EXPECT_EQ(map_route_list_build(*list, lists, '0', e, 0), 0);
  EXPECT_EQ(map_route_count(lists), 0);
}

TEST_F(MapRoutes, ABreakStopsTheAllAndMarkedBuildsBetweenRoutes) {
  add(route("R1", {{"D", "S "}, {"A", "S "}, {"D", "S "}}));
  add(route("R2", {{"D", "S "}, {"B", "S "}, {"D", "S "}}));
  add(route("R3", {{"D", "S "}, {"A", "S "}, {"B", "S "}, {"D", "S "}}));
  // Ctrl-C is typed while the first route is being built.
  static int polls = 0;
  // The counter is static so that the lambda can use it without a capture.
  map_state().hooks.poll_input = [] {
    if (++polls == 1) app_set_break_flag(1);
  };
  for (const char mode : {'0', '2'}) {
    SCOPED_TRACE(mode);
    polls = 0;
    app_status() = 0;
    // The break raised in the '0' round would otherwise end the '2' round before its first route.
    app_set_break_flag(0);
    std::memcpy(list->ids, "R1    R2    R3    ", 18);
    // Only mode '2' reads these IDs; mode '0' resets ids_used and writes its own.
    list->ids_used = 18;
    ViewExtent e = kEmptyExtent;
    map_route_list_build(*list, lists, mode, e, 0);
    EXPECT_EQ(map_route_count(lists), 1);  // the route built before the break stays
    EXPECT_EQ(ids(), "R1    ");
    // Input is polled only after a route: the first pass of the marked build checks the pending
    // state without polling.
    EXPECT_EQ(polls, 1);
  }
  // Hook, break flag and status are global and would carry over into later tests.
  map_state().hooks.poll_input = nullptr;
  app_set_break_flag(0);
  app_status() = 0;
}

TEST(map_overlay_segments, JoinedSegmentsShareTheirPointAndTheListStopsAtItsRoom) {
  map_state() = MapState{};
  map_overlay_add_segment(10, 10, 20, 20, 3);
  map_overlay_add_segment(20, 20, 30, 10, 5);  // starts where the last ended
  map_overlay_add_segment(50, 50, 60, 60, 1);
  const Overlay& o = map_state().overlay;
  // Three segments have six ends, but the second starts on the last point of the first, which
  // saves one entry.
  ASSERT_EQ(o.count, 5);
  EXPECT_EQ(o.entries[0].flags, kOverlayMove | kOverlayStyle3);
  EXPECT_EQ(o.entries[1].flags, kOverlayStyle3);
  // A joined segment has no move flag, yet its end point takes the style of its own type.
  EXPECT_EQ(o.entries[2].flags, kOverlayStyle5);
  EXPECT_EQ(o.entries[3].flags, kOverlayMove);
  // Five entries plus 300 more go past the room of 200; the surplus is dropped without an error.
  for (int i = 0; i < 300; ++i) map_overlay_add_point(static_cast<std::int16_t>(i), 0, false, 1);
  EXPECT_EQ(map_state().overlay.count, kOverlayMax);
  map_state() = MapState{};
}

}  // namespace
