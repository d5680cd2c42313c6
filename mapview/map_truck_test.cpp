#include "mapview/map_truck.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapview/map_routes.h"
#include "mapview/map_test_util.h"
#include "records/kf.h"
#include "shell/browse_list.h"

namespace {

using maptest::location;
using maptest::pad;

constexpr std::int16_t kMonday = 15000;  // a day number

// D 08:00-08:30, A 09:00-09:20, B 10:00-10:10, back at D at 11:00.
RouteRecord day_route() {
  RouteRecord r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, "R1    ", 6);
  r.dispatch_date = kMonday;
  r.dispatch_time = 8 * 60;
  const char* ids[] = {"D", "A", "B", "D"};
  const std::int16_t drive[] = {0, 30, 40, 50}, stop[] = {30, 20, 10, 0};
  r.stop_count = 4;
  for (auto& s : r.stops) s.location[0] = static_cast<char>(0xFF);
  for (auto& o : r.orders) o.pickup_slot = 0xFF;
  for (int i = 0; i < 4; ++i) {
    r.sequence[i] = static_cast<std::uint8_t>(i);
    StopSlot& s = r.stops[i];
    std::memcpy(s.location, pad(ids[i]).data(), 8);
    std::memcpy(s.stop_type, "S ", 2);
    s.drive_minutes = drive[i];
    s.wait_minutes = 0;
    s.stop_minutes = stop[i];
  }
  return r;
}

struct MapTruck : maptest::Screen {};

TEST_F(MapTruck, TheLegOfEachTime) {
  const RouteRecord r = day_route();
  const struct {
    int minute, last, next, percent;
  } cases[] = {
      {7 * 60, 0, 0, 99},        // before the dispatch: on the way to the first stop (its point)
      {8 * 60 + 15, 0, 0, 100},  // at the depot
      {8 * 60 + 45, 0, 1, 75},   // 45 of the 60 minutes from the depot's arrival to A's
      {9 * 60 + 10, 0, 1, 100},  // at A
      {10 * 60 + 5, 1, 2, 100},  // at B
      {12 * 60, 3, 3, 100},      // after the last departure: at the last stop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minute);
    const TruckLeg leg = map_truck_leg(r, static_cast<std::int16_t>(c.minute), kMonday);
    EXPECT_EQ(leg.last, c.last);
    EXPECT_EQ(leg.next, c.next);
    EXPECT_EQ(leg.percent, c.percent);
  }
  // A later day is later still.
  EXPECT_EQ(map_truck_leg(r, 0, kMonday + 1).next, 3);
}

std::int16_t g_minute = 0;

TEST_F(MapTruck, TheTruckIsMarkedBetweenItsStops) {
  put(location("D", lon(100), lat(300)));
  put(location("A", lon(300), lat(300)));
  put(location("B", lon(300), lat(100)));
  ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 10), 0);
  KeyedFile* routes = kf_open("C:\\T.ROU", kKfNormal);
  env_state().route_file = routes;
  RouteRecord r = day_route();
  ASSERT_EQ(rec_access('r', 'w', routes, &r, 6, 0), 0);
  auto list = app_new_record_list('r', 6, 0, routes, 1500);
  std::vector<std::uint8_t> work(kRouteStoredMax);
  list->record = work.data();
  MapState& m = map_state();
  ViewExtent e = m.view;
  map_route_list_build(*list, m.routes, '0', e, 0);
  m.hooks.locate_truck_form = [](std::int16_t& day, std::int16_t& minute) {
    day = kMonday;
    minute = g_minute;
    return true;
  };
  g_minute = 8 * 60 + 45;  // three quarters from D (100, 300) to A (300, 300): (250, 300)
  map_locate_truck(*list, m.view);
  EXPECT_EQ(display::pixel(246, 300), kTruckBoxColour);
  EXPECT_EQ(display::pixel(254, 296), kTruckBoxColour);
  EXPECT_NE(display::pixel(250, 300), kTruckBoxColour);  // an outline
  // Cancelled: nothing drawn.
  m.hooks.locate_truck_form = [](std::int16_t&, std::int16_t&) { return false; };
  gk_set_color(m.colors.background);
  gk_clear();
  map_locate_truck(*list, m.view);
  EXPECT_EQ(count(kTruckBoxColour), 0);
  map_route_lists_clear(m.routes);
  kf_close(routes);
  env_state().route_file = nullptr;
}

}  // namespace
