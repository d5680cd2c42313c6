#include "mapview/map_objects.h"
#include "mapview/map_object_labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapview/map_cache.h"
#include "mapview/map_display_settings.h"
#include "mapview/map_orders.h"
#include "mapview/map_picks.h"
#include "mapview/map_redraw.h"
#include "mapview/map_test_util.h"
#include "platform/display/keys.h"
#include "records/order_record.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

namespace {

using maptest::location;
using maptest::node;
using maptest::pad;

std::vector<std::uint8_t> picture() {
  std::vector<std::uint8_t> p(display::kWidth * display::kHeight);
  for (int y = 0; y < display::kHeight; ++y)
    for (int x = 0; x < display::kWidth; ++x) p[static_cast<std::size_t>(y * display::kWidth + x)] = display::pixel(x, y);
  return p;
}

struct MapObjects : maptest::Screen {
  void network(bool dual = true) {
    NodeRecord a = node("A", lon(100), lat(200)), b = node("B", lon(400), lat(200)), c = node("C", lon(100), lat(400)),
               d = node("D", lon(400), lat(400));
    maptest::link(a, "B", ' ', '1', 30, "MAIN ST");
    maptest::link(a, "C", 'O', '1', 20, "ONE WAY");
    maptest::link(b, "A", ' ', '1', 30, "MAIN ST");
    if (dual) {
      maptest::link(b, "D", 'D', '1', 20, "DUAL");
      maptest::link(d, "B", 'D', '1', 20, "DUAL");
      put(d);
    }
    for (NodeRecord* n : {&a, &b, &c}) put(*n);
  }
  int link_pixels(int x0, int y0, int x1, int y1) { return count(static_cast<std::uint8_t>(map_state().colors.link), x0, y0, x1, y1); }
};

TEST_F(MapObjects, NetworkDrawsTwoWayLinksOnceAndArrowsAThirdAlong) {
  network();
  only({kLyNetwork, kLyLinkLabels});
  map_state().label_kinds[0] = '*';
  map_redraw(1, 1, 1, 1);
  const ScreenObjectCache& c = map_state().cache;
  ASSERT_TRUE(map_cache_active());
  EXPECT_EQ(c.node_count, 4);
  // A-B once (from A, the lower ID), A->C one-way, B<->D in both directions.
  EXPECT_EQ(c.link_count, 4);
  EXPECT_TRUE(map_cache_find('k', pad("A").data(), pad("B").data()).found);
  EXPECT_FALSE(map_cache_find('k', pad("B").data(), pad("A").data()).found);
  EXPECT_TRUE(map_cache_find('k', pad("D").data(), pad("B").data()).found);
  char label[32];
  ASSERT_TRUE(map_cache_get_label('k', pad("A").data(), pad("C").data(), label, sizeof label));
  EXPECT_STREQ(label, "ONE WAY");
  // The one-way link A (100,200) -> C (100,400) carries a filled arrow at (100,266): more link
  // colour there than at the same spot of the plain link A -> B.
  const int arrow = link_pixels(90, 256, 110, 276);
  const int plain = link_pixels(156, 190, 176, 210);
  EXPECT_GT(arrow, plain + 10);
  // Nodes are marked in the node colour.
  EXPECT_EQ(display::pixel(100, 200), map_state().colors.node);
}

TEST_F(MapObjects, AChangedRecordIsSeenByTheNextRedraw) {
  network();
  only({kLyNetwork});
  map_redraw(1, 1, 1, 1);
  ASSERT_TRUE(map_cache_find('n', pad("C").data()).found);
  EXPECT_EQ(map_cache_node(map_cache_find('n', pad("C").data()).index).y, 400);
  // C moves; the environment's index is read again for the next redraw.
  NodeRecord c = node("C", lon(100), lat(300));
  put(c);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(map_cache_node(map_cache_find('n', pad("C").data()).index).y, 300);
  // A node without coordinates is not drawn, nor its links.
  put(node("C", 0, 0));
  map_redraw(1, 1, 1, 1);
  EXPECT_FALSE(map_cache_find('n', pad("C").data()).found);
  EXPECT_FALSE(map_cache_find('k', pad("A").data(), pad("C").data()).found);
}

TEST_F(MapObjects, QuickRedrawFromTheCacheRepaintsTheSamePicture) {
  // No link reaches a node drawn before it (the quick redraw draws all links first).
  network(false);
  put(location("L1", lon(250), lat(300), "A"));
  only({kLyNetwork, kLyLocations, kLyLinkLabels, kLyNodeLabels, kLyLocationLabels});
  MapState& m = map_state();
  m.label_kinds[0] = '*';
  m.label_kinds[1] = 41;
  m.label_kinds[2] = ')';
  map_redraw(1, 1, 1, 1);
  const auto full = picture();
  map_redraw(1, 1, 0, 1);  // the cache is up: network and locations come from it
  const auto quick = picture();
  int differ = 0, first = -1;
  for (std::size_t i = 0; i < full.size(); ++i)
    if (full[i] != quick[i]) {
      if (first < 0) first = static_cast<int>(i);
      ++differ;
    }
  EXPECT_EQ(differ, 0) << "first at " << first % 640 << "," << first / 640 << ": " << int(full[first]) << " vs " << int(quick[first]);
  // The picks answer from the cache.
  char id[8];
  std::int16_t sx, sy;
  EXPECT_EQ(map_location_at(251, 301, m.view, kW, kH, id, sx, sy), 1);
  EXPECT_EQ(std::string(id, 8), pad("L1"));
}

TEST_F(MapObjects, LocationsInTypeAndZoneColoursWithTheirNodeLines) {
  MapState& m = map_state();
  put(node("N1", lon(500), lat(100)));
  LocationRecord typed = location("L1", lon(200), lat(200), "N1", "CUS");
  LocationRecord other = location("L2", lon(300), lat(300), "", "XXX");
  put(typed);
  put(other);
  std::memcpy(m.location_types.codes[0], "CUS", 3);
  m.location_types.marker[0] = 4;
  m.location_types.marker[1] = 99;  // a damaged colour is the symbol
  m.thresholds.location_colouring = 2;
  only({kLyLocations, kLyLocationNodeLines});
  map_redraw(1, 1, 1, 1);
  std::int16_t w = 0, h = 0;
  map_icon_size(m.icons.location.get(), h, w);
  // L1 a box outline in colour 4 of the symbol's size; L2 the symbol itself.
  EXPECT_EQ(display::pixel(200 - w / 2, 200), 4);
  EXPECT_EQ(display::pixel(200 - w / 2 + w - 1, 200 - h / 2), 4);
  EXPECT_EQ(display::pixel(199, 201), m.colors.background);  // an outline only
  EXPECT_NE(display::pixel(300, 300), m.colors.background);  // the symbol
  EXPECT_EQ(map_cache_location(0).colour, 4);
  EXPECT_EQ(map_cache_location(1).colour, kLocationTypeSymbol);
  // The line to the neighbourhood node in white, and the cache attached.
  EXPECT_GT(count(15, 300, 100, 480, 200), 20);
  ASSERT_EQ(m.cache.location_count, 2);
  EXPECT_EQ(m.cache.node_count, 0);  // the network is not shown: no node entry to attach to

  // With the routes shown the boxes grow by a quarter of the symbol's width.
  only({kLyLocations, kLyRoutes});
  map_redraw(1, 1, 1, 1);
  const int g = std::max(1, w / 4);
  EXPECT_EQ(display::pixel(200 - w / 2 - g, 200), 4);
  EXPECT_NE(display::pixel(200 - w / 2, 200), 4);
  // By zone: the codes shown paint their locations, the n-th in the n-th zone colour.
  m.thresholds.location_colouring = 1;
  std::memcpy(typed.zone_class[0].zone, "Z02", 3);
  put(typed);
  std::memcpy(m.zone_ring, "Z01Z02", 6);
  m.zone_ring_count = 2;
  env_state().zone_class = 0;
  only({kLyLocations});
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(display::pixel(200 - w / 2, 200), m.colors.zones[1]);
  // Once the ring has gone round its next slot is 0 again, and every slot still paints.
  std::memcpy(m.zone_ring, "Z09Z02Z03Z04Z05Z06Z07Z08", 24);
  m.zone_ring_count = 1;
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(display::pixel(200 - w / 2, 200), m.colors.zones[1]);
}

struct MapRoutesDrawn : maptest::Screen {
  KeyedFile* routes = nullptr;
  std::unique_ptr<RecordList> list;
  std::vector<std::uint8_t> work = std::vector<std::uint8_t>(kRouteStoredMax);
  void SetUp() override {
    maptest::Screen::SetUp();
    ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 10), 0);
    routes = kf_open("C:\\T.ROU", kKfNormal);
    env_state().route_file = routes;
    list = app_new_record_list('r', 6, 0, routes, 1500);
    list->record = work.data();
    list->key = reinterpret_cast<char*>(work.data());
    map_state().route_list = list.get();
    put(location("D", lon(100), lat(100), "", "DOM"));
    put(location("A", lon(300), lat(100)));
    put(location("B", lon(300), lat(300)));
    put(location("C", lon(100), lat(300)));
  }
  void TearDown() override {
    map_state().route_list = nullptr;
    map_route_lists_clear(map_state().routes);
    kf_close(routes);
    env_state().route_file = nullptr;
    maptest::Screen::TearDown();
  }
  void add(const std::string& id, const std::vector<std::string>& stops) {
    RouteRecord r;
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.id, pad(id, 6).data(), 6);
    r.stop_count = static_cast<std::int16_t>(stops.size());
    for (auto& o : r.orders) o.pickup_slot = 0xFF;
    for (std::size_t i = 0; i < stops.size(); ++i) {
      r.sequence[i] = static_cast<std::uint8_t>(i);
      std::memcpy(r.stops[i].location, pad(stops[i]).data(), 8);
      std::memcpy(r.stops[i].stop_type, "S ", 2);
    }
    ASSERT_EQ(rec_access('r', 'w', routes, &r, 6, 0), 0);
  }
  int route_pixels(int k, int x0, int y0, int x1, int y1) {
    return count(static_cast<std::uint8_t>(map_state().colors.routes[k % 8]), x0, y0, x1, y1);
  }
};

TEST_F(MapRoutesDrawn, DomicileLegsHideOnLongerRoutesAndTheIdMoves) {
  add("R4", {"D", "A", "B", "C", "D"});  // four legs: D-A, A-B, B-C, C-D
  MapState& m = map_state();
  m.route_display = '0';
  m.routes_changed = true;
  only({kLyRoutes});
  map_redraw(1, 1, 1, 1);
  ASSERT_EQ(map_route_count(m.routes), 1);
  // Legs A-B (x 300) and B-C (y 300) are drawn, D-A (y 100) and C-D (x 100) are not.
  EXPECT_GT(route_pixels(0, 298, 150, 302, 250), 50);
  EXPECT_GT(route_pixels(0, 150, 298, 250, 302), 50);
  EXPECT_EQ(route_pixels(0, 150, 97, 250, 103), 0);
  EXPECT_EQ(route_pixels(0, 97, 150, 103, 250), 0);
  // The ID sits at three quarters of the second leg (A-B, so at (300, 250)), right of its tick.
  EXPECT_GT(route_pixels(0, 304, 240, 360, 262), 10);

  // With the stems shown every leg is drawn.
  m.layers[kLyDomicileLegs] = 1;
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(route_pixels(0, 150, 98, 250, 102), 50);
}

TEST_F(MapRoutesDrawn, AThreeStopRouteShowsEveryLegAndItsIdOnTheFirst) {
  add("R3", {"D", "A", "D"});
  map_state().routes_changed = true;
  only({kLyRoutes});
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(route_pixels(0, 150, 97, 250, 103), 50);
  // The first leg runs from D (100,100) to A (300,100): three quarters along is x 250, the tick
  // goes 6 up and the ID starts 11 left of it, above the line.
  EXPECT_GT(route_pixels(0, 236, 80, 300, 94), 10);
  // Two routes on one leg: picks come in turn.
  add("R5", {"D", "A", "D"});
  map_state().routes_changed = true;
  map_redraw(1, 1, 1, 1);
  std::int16_t seg = -1, route = -1;
  map_route_at(2, map_state().routes, 200, 100, map_state().view, kW, kH, seg, route);
  EXPECT_EQ(route, 1);
  map_route_at(2, map_state().routes, 200, 100, map_state().view, kW, kH, seg, route);
  EXPECT_EQ(route, 2);
  map_route_at(2, map_state().routes, 200, 100, map_state().view, kW, kH, seg, route);
  EXPECT_EQ(route, 2);
}

TEST_F(MapRoutesDrawn, StopLabelsFollowChangesToTheRouteAndItsLocations) {
  MapState& m = map_state();
  const auto text = static_cast<std::uint8_t>(m.colors.label_text);
  auto labelled = [&](int x, int y) { return count(text, x + 4, y - 8, x + 140, y + 8); };
  // A redraw after the routes changed builds their lists (and sets the layers by scale); the
  // next one draws the stop labels alone.
  auto draw = [&](bool routes_changed) {
    m.routes_changed = routes_changed;
    if (routes_changed) map_redraw(1, 1, 1, 1);
    only({kLyRoutes, kLyStopLabels});
    m.label_kinds[3] = '+';  // the city
    map_redraw(1, 1, 1, 1);
  };
  add("R3", {"D", "A", "D"});
  draw(true);
  EXPECT_GT(labelled(300, 100), 80);  // "CITY A"
  EXPECT_EQ(labelled(300, 300), 0);

  // Redraws after the route file changed: the labels are those of the route as it is now.
  add("R3", {"D", "B", "D"});
  draw(true);
  EXPECT_EQ(labelled(300, 100), 0);
  EXPECT_GT(labelled(300, 300), 80);  // "CITY B"

  // And of the location as it is now.
  LocationRecord b = location("B", lon(300), lat(300));
  std::memset(b.city, ' ', sizeof b.city);
  put(b);
  draw(false);
  EXPECT_EQ(labelled(300, 300), 0);
}

struct MapOrdersPlotted : maptest::Screen {
  KeyedFile* orders = nullptr;
  void SetUp() override {
    maptest::Screen::SetUp();
    ASSERT_EQ(kf_create("C:\\T.ORD", 1024, 10), 0);
    orders = kf_open("C:\\T.ORD", kKfNormal);
    env_state().order_file = orders;
    browse_state().order_list = app_new_record_list('o', 10, 0, orders, 2400);
    grenv::set_word(env_state().grenv, grenv::kDisplayToggle, 1);  // pending orders
    put(location("D", lon(100), lat(100), "", "DOM"));
    put(location("A", lon(300), lat(200)));
    put(location("B", lon(400), lat(300)));
  }
  void TearDown() override {
    browse_state().order_list.reset();
    kf_close(orders);
    env_state().order_file = nullptr;
    maptest::Screen::TearDown();
  }
  // Every order of the file plotted by a redraw that shows the orders alone.
  static PlottedOrderTable& plot_all() {
    PlottedOrderTable& t = map_state().orders;
    t.mode = '0';
    t.rebuild = 1;
    only({kLyOrders});
    map_redraw(1, 1, 1, 1);
    return t;
  }
  void add(const std::string& id, const std::string& origin, const std::string& destination,
           std::int16_t pallets = 0) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    std::memcpy(o.id, pad(id, 10).data(), 10);
    std::memcpy(o.origin, pad(origin).data(), 8);
    std::memcpy(o.destination, pad(destination).data(), 8);
    o.weight = 100;
    o.volume = o.pieces = 0;
    o.pallets = pallets;
    o.frequency = 0;
    ASSERT_EQ(rec_access('o', 'w', orders, &o, 10, 0), 0);
  }
};

TEST_F(MapOrdersPlotted, OrdersAtOneLocationStackAndPickUpsSitAtTheirOrigin) {
  add("O1", "D", "A");
  add("O2", "D", "A");
  add("O3", "D", "A");
  add("O4", "B", "D");  // a pick-up: its destination is the domicile
  PlottedOrderTable& t = plot_all();
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(t.rebuild, 0);
  EXPECT_EQ(t.frequencies[0], 1);  // at least 1
  EXPECT_EQ(std::string(t.location_ids[3], 8), pad("B"));
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  EXPECT_EQ(dup, (std::vector<std::int16_t>{0, 1, 2, 0}));
  EXPECT_EQ(browse_state().order_list->ids_used, 40);
  // The label anchor of each: left of the location by the symbol's width and one symbol height
  // up per order before it.
  std::int16_t w = 0, h = 0;
  map_icon_size(map_state().icons.order.get(), h, w);
  std::int16_t pos = 0;
  EXPECT_EQ(map_order_label_at(map_state().view, static_cast<std::int16_t>(300 - w - 1),
                               static_cast<std::int16_t>(200 - 2 * (h + 1)), pos), 2);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(t.hit, 2);
  EXPECT_EQ(map_order_label_at(map_state().view, static_cast<std::int16_t>(400 - w - 1 + w + h), 300, pos), -1);
  // The symbols are on the screen, stacked.
  EXPECT_NE(count(static_cast<std::uint8_t>(map_state().colors.background), 300 - 2 * w - 1, 200 - 3 * (h + 1) - h,
                  300, 200 + h),
            (2 * w + 2) * (4 * h + 4));
}

TEST_F(MapOrdersPlotted, TheCountEndsTheTableNotAPointThatLooksLikeTheMark) {
  // An order at 0.0255 degrees west: x 255, which the end mark was.
  put(location("E", 255, 425000));
  add("O1", "D", "E");
  add("O2", "D", "A");
  PlottedOrderTable& t = map_state().orders;
  t.mode = '0';
  t.rebuild = 1;
  map_plot_orders_for_redraw(map_state().view);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.points[0][0], 255);
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  EXPECT_EQ(dup.size(), 2u);
  EXPECT_EQ(t.points[2][0], kPlotEndMark);
}

// The routed orders wait for a route file: a redraw before it is open builds nothing and keeps
// the flag, so the redraw after it plots them; switching the source plots the other orders.
TEST_F(MapOrdersPlotted, RoutedOrdersArePlottedOnceTheRouteFileOpensAndTheSourceSwitches) {
  add("O1", "D", "A");
  PlottedOrderTable& t = plot_all();
  ASSERT_EQ(t.count, 1);  // the pending order

  map_toggle_display(false);  // routed orders
  EXPECT_EQ(t.rebuild, 1);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(t.count, 0);  // no route file: the pending order is gone from the map
  EXPECT_EQ(t.rebuild, 1);

  ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 10), 0);
  env_state().route_file = kf_open("C:\\T.ROU", kKfNormal);
  auto route = std::make_unique<RouteRecord>();
  std::memset(route.get(), ' ', sizeof *route);
  std::memcpy(route->id, "R1    ", 6);
  route->stop_count = 2;
  for (auto& o : route->orders) o.pickup_slot = 0xFF;
  route->sequence[0] = 0;
  route->sequence[1] = 1;
  std::memcpy(route->stops[0].location, pad("D").data(), 8);
  std::memcpy(route->stops[1].location, pad("B").data(), 8);
  route->orders[0].pickup_slot = 0;
  route->orders[0].delivery_slot = 1;
  std::memcpy(route->orders[0].order_id, pad("RO1", 10).data(), 10);
  ASSERT_EQ(rec_access('r', 'w', env_state().route_file, route.get(), 6, 0), 0);
  auto routes = app_new_record_list('r', 6, 0, env_state().route_file, 10);
  std::memcpy(routes->ids, "R1    ", 6);
  routes->ids_used = 6;
  map_state().route_list = routes.get();
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.rebuild, 0);
  EXPECT_EQ(std::string(t.location_ids[0], 8), pad("B"));
  EXPECT_EQ(std::string(t.route_ids[0], 6), "R1    ");

  map_toggle_display(false);  // back to the pending orders
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(std::string(t.location_ids[0], 8), pad("A"));
  map_state().route_list = nullptr;
  kf_close(env_state().route_file);
  env_state().route_file = nullptr;
}

// Label Order: clicks on an order's label point step its label through ID, destination,
// frequency, weight, volume, pieces, pallets and none; the last choice is kept in the label list
// and drawn by every redraw, and a remembered label comes off first when the order is labelled
// again.
TEST_F(MapOrdersPlotted, LabelOrderStepsThroughItsContentsAndKeepsTheLast) {
  add("O1", "D", "A");
  add("O2", "D", "A");
  add("O3", "D", "A", 25);
  PlottedOrderTable& t = map_state().orders;
  t.mode = '0';
  t.rebuild = 1;
  ASSERT_EQ(t.label_kind, kNoLabel);
  only({kLyOrders});
  map_redraw(1, 1, 1, 1);
  ASSERT_EQ(t.count, 3);
  std::int16_t w = 0, h = 0;
  map_icon_size(map_state().icons.order.get(), h, w);
  // O3 is the third order at A (300, 200): its anchor is lifted twice.
  const int ax = 300 - w - 1, ay = 200 - 2 * (h + 1);
  const int right = ax - w / 2 - 2, baseline = ay - h / 2 + h + 2;
  const auto label_pixels = [&] { return count(1, right - 90, baseline - 13, right - 1, baseline); };
  ASSERT_EQ(label_pixels(), 0);

  const ObjectLabelState& st = map_state().object_labels.order;
  const char* expected[8] = {"O3", "A", "0", "   100", "    0", "    0", "  2.5", ""};
  std::int16_t kind = 0;
  map_label_order_step('f');
  for (int click = 0; click < 8; ++click) {
    map_label_order_step('l', static_cast<std::int16_t>(ax + (click % 2)), static_cast<std::int16_t>(ay));
    EXPECT_EQ(std::string(st.key, 10), pad("O3", 10));
    ASSERT_EQ(st.index, click);
    EXPECT_STREQ(st.text[st.index], expected[click]);
    if (click == 0) {
      EXPECT_GT(label_pixels(), 10);
    }
  }
  EXPECT_EQ(label_pixels(), 0);  // the eighth content is no label
  // Ended on none, the layer's own default: nothing is remembered.
  map_label_order_step('f');
  EXPECT_EQ(map_label_list('g', 'o', pad("O3", 10).data(), &kind), 0);

  // The whole loop: two clicks on O3 (its ID, then its destination), one on O1 (which starts at
  // the content shown last), then a key.
  display::push_click(ax, ay);
  display::push_click(ax, ay);
  display::push_click(300 - w - 1, 200);
  display::push_key(key::Esc);
  map_label_order();
  ASSERT_EQ(map_label_list('g', 'o', pad("O3", 10).data(), &kind), 1);
  EXPECT_EQ(kind, 49);
  ASSERT_EQ(map_label_list('g', 'o', pad("O1", 10).data(), &kind), 1);
  EXPECT_EQ(kind, 49);
  EXPECT_EQ(st.key[0], ' ');  // the state is emptied
  // A redraw draws the remembered labels though the layer shows none.
  gk_set_color(static_cast<gk_word>(map_state().colors.background));
  gk_fill_bar(0, 0, kW - 1, kH - 1);
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(label_pixels(), 10);
  EXPECT_GT(count(1, 300 - w - 1 - w / 2 - 92, 200 - h / 2 + h + 2 - 13, 300 - w - 1 - w / 2 - 3, 200 - h / 2 + h + 2), 10);

  // Labelled again: its remembered label comes off (one redraw without it) and the new content
  // is its ID; a click on nothing keeps it.
  map_label_order_step('l', static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay));
  EXPECT_EQ(map_label_list('g', 'o', pad("O3", 10).data(), &kind), 0);
  EXPECT_STREQ(st.text[st.index], "O3");
  map_label_order_step('l', 600, 440);
  EXPECT_EQ(std::string(st.key, 10), pad("O3", 10));
  map_label_order_step('f');
  ASSERT_EQ(map_label_list('g', 'o', pad("O3", 10).data(), &kind), 1);
  EXPECT_EQ(kind, 41);
}

// A click outside the map band ends the loop at once, keeping nothing.
TEST_F(MapOrdersPlotted, LabelOrderEndsOnAClickOutsideTheMapBand) {
  add("O1", "D", "A");
  plot_all();
  display::push_click(300, 470);  // the status row
  display::push_click(300, 200);
  map_label_order();
  std::int16_t kind = 0;
  EXPECT_EQ(map_label_list('g', 'o', pad("O1", 10).data(), &kind), 0);
}

}  // namespace
