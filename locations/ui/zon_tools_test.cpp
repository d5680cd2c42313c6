#include "locations/ui/zon_tools.h"

#include <gtest/gtest.h>


#include "locations/ui/ui_test_util.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_icons.h"
#include "mapview/map_state.h"
#include "platform/gk/gk.h"

namespace {

using ui_test::keys;
using ui_test::put;
using ui_test::text;

class Zones : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    ASSERT_NO_FATAL_FAILURE(load_graphics_kernel());
    MapState& m = map_state();
    m.orders.count = 0;
    m.orders.points[0][0] = kPlotEndMark;
    std::memcpy(m.orders.zone_filter, "***", 3);
    std::memset(m.zone_ring, ' ', sizeof m.zone_ring);
    m.zone_ring_count = 0;
    env_state().zone_class = 1;
  }
  void TearDown() override {
    if (env_state().order_file != nullptr) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    gk_binding_reset();
    gk::terminate();
    ui_test::Screen::TearDown();
  }
  // The colour on the screen at the left edge of the location symbol of a world point.
  static std::int16_t symbol_edge_colour(std::int32_t x, std::int32_t y, std::int16_t w, std::int16_t h,
                                         const ViewExtent& view) {
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(w, h, view, fx, fy);
    std::int16_t sx = 0, sy = 0, ih = 0, iw = 0;
    map_world_to_screen(fx, fy, w, h, view, x, y, sx, sy);
    map_icon_size(nullptr, ih, iw);
    std::int16_t colour = -1;
    gk::read_pixel(std::int16_t(sx - iw / 2), sy, colour);
    return colour;
  }
  // Plotted entries: a location ID and its zone code each.
  void plot(const std::vector<std::pair<std::string, std::string>>& entries) {
    PlottedOrderTable& t = map_state().orders;
    int i = 0;
    for (const auto& [id, zone] : entries) {
      t.points[i][0] = t.points[i][1] = 10;
      put(t.location_ids[i], 8, id);
      std::memcpy(t.zone_codes[i], zone.data(), 3);
      ++i;
    }
    t.points[i][0] = kPlotEndMark;
    t.count = std::int16_t(i);
  }
  void open_orders() {
    loc_test::write_orders("C:\\WEEK.ORD", {});
    env_state().order_file = kf_open("C:\\WEEK.ORD", kKfNormal);
  }
  void add_zoned(const std::string& id, const std::string& zone, std::int32_t lon = 10, std::int32_t lat = 10) {
    LocationRecord r = new_location(id);
    r.longitude = lon, r.latitude = lat;
    std::memcpy(r.zone_class[1].zone, zone.data(), 3);
    write(r);
  }
  std::string ring() const { return std::string(map_state().zone_ring, 24); }
  // Picks the entry `down` rows below the proposed one and presses OK.
  void pick(int down) {
    keys({key::of_char('x')});
    for (int i = 0; i < down; ++i) keys({key::Down});
    keys({key::Enter});
    ui_test::click("   OK   ");
  }
};

TEST_F(Zones, TableListHoldsTheValidPlottedCodesSortedThenAll) {
  char out[kZonListLength];
  zon_codes_in_table(out, sizeof out);
  EXPECT_STREQ(out, "ALL");
  plot({{"A", "B  "}, {"B", "A  "}, {"C", " X "}, {"D", "\xff\xff\xff"}, {"E", "B  "}, {"F", std::string(3, '\0')},
        {"G", "Q,R"}, {"H", "C1 "}});
  // The entry after the end mark is not plotted.
  map_state().orders.points[7][0] = kPlotEndMark;
  zon_codes_in_table(out, sizeof out);
  EXPECT_STREQ(out, "A  ,B  ,ALL");
  map_state().orders.points[7][0] = 10;
  zon_codes_in_table(out, sizeof out);
  EXPECT_STREQ(out, "A  ,B  ,C1 ,ALL");
  // A full list still ends with ALL, inside its length.
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 150; ++i) many.push_back({"L", "Z" + std::to_string(100 + i).substr(1)});
  plot(many);
  zon_codes_in_table(out, 40);
  EXPECT_STREQ(out, "Z00,Z01,Z02,Z03,Z04,Z05,Z06,Z07,Z08,ALL");
  zon_codes_in_table(out, sizeof out);
  EXPECT_LT(std::strlen(out), sizeof out);
  EXPECT_EQ(std::string(out).substr(std::strlen(out) - 4), ",ALL");
}

TEST_F(Zones, FilterNeedsOrdersAndPlottedLocations) {
  keys({key::Enter});
  EXPECT_EQ(zon_filter_choice(), 0);
  EXPECT_TRUE(any_screen_has(message(kZonNoOrderFile)));
  open_orders();
  keys({key::Enter});
  EXPECT_EQ(zon_filter_choice(), 0);
  EXPECT_TRUE(any_screen_has(message(kZonNothingPlotted)));
  EXPECT_EQ(text(map_state().orders.zone_filter, 3), "***");
}

TEST_F(Zones, FilterTakesAPlottedZoneAndAllClearsIt) {
  open_orders();
  plot({{"A", "N1 "}, {"B", "S1 "}, {"C", "N1 "}});
  // Proposed: ALL (the filter is "***"); one row up is S1.
  keys({key::of_char('x'), key::Up, key::Enter});
  ui_test::click("   OK   ");
  EXPECT_EQ(zon_filter_choice(), 1);
  EXPECT_TRUE(any_screen_has(message(kZonTitle)));
  EXPECT_EQ(text(map_state().orders.zone_filter, 3), "S1 ");
  EXPECT_EQ(text(reinterpret_cast<const char*>(env_state().grenv) + 190, 3), "S1 ");
  // Proposed now: S1; the row below is ALL, which means no filter.
  pick(1);
  EXPECT_EQ(zon_filter_choice(), 1);
  EXPECT_EQ(text(map_state().orders.zone_filter, 3), "***");
  EXPECT_EQ(text(reinterpret_cast<const char*>(env_state().grenv) + 190, 3), "***");
  // Cancel keeps the filter.
  keys({key::Esc});
  EXPECT_EQ(zon_filter_choice(), 0);
  EXPECT_EQ(text(map_state().orders.zone_filter, 3), "***");
}

TEST_F(Zones, ChoiceListsTheZonesOfTheCurrentClass) {
  char out[kZonListLength];
  add_zoned("A", "W2 ");
  add_zoned("B", "E1 ");
  add_zoned("C", "W2 ");
  add_zoned("D", " NO");
  add_zoned("E", "\xff\xff\xff");
  LocationRecord other = new_location("F");
  std::memcpy(other.zone_class[0].zone, "K0 ", 3);
  write(other);
  zon_codes_of_locations(out, sizeof out);
  EXPECT_STREQ(out, "E1 ,W2 ");
  // A full list takes no more codes, in the order of the walk.
  zon_codes_of_locations(out, 4);
  EXPECT_STREQ(out, "W2 ");
}

TEST_F(Zones, ChoiceWithoutZonesShowsTheMessage) {
  add_zoned("A", "   ");
  keys({key::Enter});
  EXPECT_EQ(zon_choose_zone(), 0);
  EXPECT_TRUE(any_screen_has(message(kZonNoZones)));
  EXPECT_EQ(ring(), std::string(24, ' '));
}

TEST_F(Zones, ChosenZonesFillTheRingOfEightAndWrap) {
  for (int i = 1; i <= 9; ++i) add_zoned("L" + std::to_string(i), "Z" + std::to_string(i) + " ");
  // The picker proposes the first zone of the list; row i - 1 below it is Zi.
  for (int i = 1; i <= 8; ++i) {
    pick(i - 1);
    EXPECT_EQ(zon_choose_zone(), 1) << i;
  }
  EXPECT_EQ(ring(), "Z1 Z2 Z3 Z4 Z5 Z6 Z7 Z8 ");
  EXPECT_EQ(map_state().zone_ring_count, 0);
  // A zone already in the ring changes nothing.
  pick(2);
  EXPECT_EQ(zon_choose_zone(), 0);
  EXPECT_EQ(ring(), "Z1 Z2 Z3 Z4 Z5 Z6 Z7 Z8 ");
  // The ninth takes the slot of the first.
  pick(8);
  EXPECT_EQ(zon_choose_zone(), 1);
  EXPECT_EQ(ring(), "Z9 Z2 Z3 Z4 Z5 Z6 Z7 Z8 ");
  EXPECT_EQ(map_state().zone_ring_count, 1);
}

TEST_F(Zones, PolygonGivesTheZoneToEveryLocationInside) {
  for (int i = 0; i < 23; ++i) add_zoned("IN" + std::to_string(10 + i), "OLD", 100 + 30 * i, 200);
  add_zoned("OUT1", "OLD", 1500, 200);
  add_zoned("OUT2", "OLD", 500, 1200);
  plot({{"IN10", "OLD"}, {"OUT1", "OLD"}, {"IN32", "OLD"}, {"IN10", "OLD"}});
  const ZonePolygon square = {{0, 0, 1000, 0}, {1000, 0, 1000, 1000}, {1000, 1000, 0, 1000}, {0, 1000, 0, 0}};
  const ViewExtent view{0, 2000, 0, 2000};
  EXPECT_EQ(symbol_edge_colour(100, 200, 640, 400, view), 0);
  EXPECT_EQ(zon_assign_polygon(square, "NEW", 640, 400, view), 0);
  // Drawn at once in the colour of the zone's slot.
  EXPECT_EQ(symbol_edge_colour(100, 200, 640, 400, view), map_state().colors.zones[0]);
  EXPECT_EQ(symbol_edge_colour(1500, 200, 640, 400, view), 0);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(text(read("IN" + std::to_string(10 + i)).zone_class[1].zone, 3), "NEW") << i;
  EXPECT_EQ(text(read("OUT1").zone_class[1].zone, 3), "OLD");
  EXPECT_EQ(text(read("OUT2").zone_class[1].zone, 3), "OLD");
  // The other classes keep their zones.
  EXPECT_NE(text(read("IN10").zone_class[0].zone, 3), "NEW");
  const PlottedOrderTable& t = map_state().orders;
  EXPECT_EQ(text(t.zone_codes[0], 3), "NEW");
  EXPECT_EQ(text(t.zone_codes[1], 3), "OLD");
  EXPECT_EQ(text(t.zone_codes[2], 3), "NEW");
  EXPECT_EQ(text(t.zone_codes[3], 3), "NEW");
  // The zone took a slot of the ring, so the map colours it.
  EXPECT_EQ(ring().substr(0, 3), "NEW");
  EXPECT_EQ(map_state().zone_ring_count, 1);
  // A second polygon with the zone keeps its slot.
  EXPECT_EQ(zon_assign_polygon(square, "NEW", 640, 400, view), 0);
  EXPECT_EQ(map_state().zone_ring_count, 1);
}

TEST_F(Zones, BlankCodeClearsTheZoneAndABadCodeWritesNothing) {
  add_zoned("IN", "OLD", 500, 500);
  const ZonePolygon square = {{0, 0, 1000, 0}, {1000, 0, 1000, 1000}, {1000, 1000, 0, 1000}, {0, 1000, 0, 0}};
  const ViewExtent view{0, 2000, 0, 2000};
  EXPECT_EQ(zon_assign_polygon(square, "\x01\x02\x03", 640, 400, view), -1);
  EXPECT_EQ(text(read("IN").zone_class[1].zone, 3), "OLD");
  EXPECT_EQ(zon_assign_polygon(square, " AB", 640, 400, view), 0);
  EXPECT_EQ(text(read("IN").zone_class[1].zone, 3), std::string(3, '\0'));
  EXPECT_EQ(ring(), std::string(24, ' '));
}

TEST_F(Zones, WriteSkipsLocationsThatCannotBeReadAndReportsRefusedWrites) {
  add_zoned("A", "OLD");
  LocationRecord work;
  EXPECT_EQ(zon_write_zone_codes("MISSING A       ", "NEW", 2, work), 0);
  EXPECT_EQ(text(read("A").zone_class[1].zone, 3), "NEW");
  edition_settings().write_flags[kWriteFlagLocations] = 0;
  EXPECT_EQ(zon_write_zone_codes("A       ", "XYZ", 1, work), kRecReadOnly);
  edition_settings().write_flags[kWriteFlagLocations] = 1;
  EXPECT_EQ(text(read("A").zone_class[1].zone, 3), "NEW");
}

}  // namespace
