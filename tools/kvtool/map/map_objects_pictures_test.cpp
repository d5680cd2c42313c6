// Headless pictures of the desk's objects over the Andorra street maps (© OpenStreetMap
// contributors, ODbL): a small network, locations, a route and plotted orders placed on the
// streets of Andorra la Vella, drawn by the redraw and picked back at their screen points. The
// pictures are also written as PNG files into the build tree (objects_*.png).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapview/map_cache.h"
#include "mapview/map_icons.h"
#include "mapview/map_object_labels.h"
#include "mapview/map_orders.h"
#include "mapview/map_saved_state.h"
#include "mapview/map_test_util.h"
#include "mapview/map_picks.h"
#include "mapview/map_redraw.h"
#include "network/net_state.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "records/state_stack.h"
#include "shell/browse_list.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/map_fixture.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }

struct AndorraObjects : ::testing::Test {
  static dos::testing::TempDir* dir;
  KeyedFile* routes = nullptr;
  KeyedFile* orders = nullptr;
  std::unique_ptr<RecordList> route_list;
  std::vector<std::uint8_t> route_work = std::vector<std::uint8_t>(kRouteStoredMax);
  std::int32_t fx = 0, fy = 0;

  static void SetUpTestSuite() {
    if (!std::filesystem::exists(map_fixture::andorra_extract())) return;
    dir = new dos::testing::TempDir;
    osm::Data data;
    std::string error;
    kvl::Built built;
    if (!osm::read(map_fixture::andorra_extract(), data, error) || !kvl::build(data, "AD", dir->path(), built, error)) {
      ADD_FAILURE() << error;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (dir == nullptr) GTEST_SKIP() << "no OpenStreetMap extract at " << map_fixture::andorra_extract();
    dos::clear_break();
    ASSERT_TRUE(map_fixture::open_screen(dir->path()));
    map_fixture::open_maps("AD");
    std::filesystem::remove(dir->path() + "/T.ENV");
    std::filesystem::remove(dir->path() + "/T.ROU");
    std::filesystem::remove(dir->path() + "/T.ORD");
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
    ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 10), 0);
    routes = kf_open("C:\\T.ROU", kKfNormal);
    ASSERT_EQ(kf_create("C:\\T.ORD", 1024, 10), 0);
    orders = kf_open("C:\\T.ORD", kKfNormal);
    EnvState& e = env_state();
    e.route_file = routes;
    e.order_file = orders;
    route_list = app_new_record_list('r', 6, 0, routes, 1500);
    route_list->record = route_work.data();
    route_list->key = reinterpret_cast<char*>(route_work.data());
    browse_state().order_list = app_new_record_list('o', 10, 0, orders, 2400);
    MapState& m = map_state();
    m.route_list = route_list.get();
    map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 20));
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  }
  void TearDown() override {
    if (dir == nullptr) return;
    maptest::save_frame();
    map_route_lists_clear(map_state().routes);
    map_state().route_list = nullptr;
    mtx_free();
    browse_state().order_list.reset();
    kf_close(routes);
    kf_close(orders);
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state().file = env_state().route_file = env_state().order_file = nullptr;
    map_fixture::close_screen();
    dos::clear_break();
  }

  // The world point drawn at a screen point of the current view.
  static void world(int sx, int sy, std::int32_t& x, std::int32_t& y) {
    const MapState& m = map_state();
    map_screen_to_world(static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy), x, y, m.view, m.device_w,
                        m.device_h);
  }
  // Where a world point is drawn.
  void screen(std::int32_t x, std::int32_t y, std::int16_t& sx, std::int16_t& sy) const {
    const MapState& m = map_state();
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, x, y, sx, sy);
  }

  NodeRecord node(const std::string& id, int sx, int sy) {
    NodeRecord n;
    std::memset(&n, ' ', sizeof n);
    n.kind = 'n';
    std::memcpy(n.id, pad(id).data(), 8);
    for (LinkSlot& s : n.links) s.distance = s.state_cross = s.speed = s.toll = 0, s.reserved0 = 0;
    world(sx, sy, n.longitude, n.latitude);
    return n;
  }
  static void link(NodeRecord& n, const std::string& to, char road, const std::string& name) {
    for (LinkSlot& s : n.links) {
      if (s.to_node[0] != ' ') continue;
      std::memcpy(s.to_node, pad(to).data(), 8);
      s.road_type = road;
      s.link_type = '3';
      s.distance = 5;
      s.speed = 25;
      std::memcpy(s.name, pad(name, 20).data(), 20);
      return;
    }
  }
  LocationRecord location(const std::string& id, int sx, int sy, const char* type, const std::string& node_id = "") {
    LocationRecord l;
    std::memset(&l, ' ', sizeof l);
    l.kind = 'l';
    std::memcpy(l.id, pad(id).data(), 8);
    std::memcpy(l.type, type, 3);
    std::memcpy(l.address[0], pad("CLIENT " + id, 32).data(), 32);
    std::memcpy(l.city, pad("ANDORRA LA VELLA", 16).data(), 16);
    std::memcpy(l.node, pad(node_id).data(), 8);
    l.east_offset = l.north_offset = 0;
    world(sx, sy, l.longitude, l.latitude);
    return l;
  }
  static void put(NodeRecord n) { ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0); }
  static void put(LocationRecord l) { ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0); }
  void route(const std::string& id, const std::vector<std::string>& stops) {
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
  void order(const std::string& id, const std::string& origin, const std::string& destination) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    std::memcpy(o.id, pad(id, 10).data(), 10);
    std::memcpy(o.origin, pad(origin).data(), 8);
    std::memcpy(o.destination, pad(destination).data(), 8);
    o.weight = 1200;
    o.volume = o.pieces = 0;
    o.pallets = 0;
    o.frequency = 1;
    ASSERT_EQ(rec_access('o', 'w', orders, &o, 10, 0), 0);
  }
  static int count(std::int16_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += display::pixel(x, y) == colour;
    return n;
  }
  static void save(const char* name) { display::save_png(std::string(KV_BINARY_DIR) + "/objects_" + name + ".png"); }

  // A network, locations, a route and orders around Andorra la Vella: N1 - N2 two-way, N2 -> N3
  // one-way, N3 - N4 dual-way; a domicile and two customers of their types; a route of four
  // stops; three orders for one customer.
  void place_everything() {
    NodeRecord n1 = node("AV1", 120, 150), n2 = node("AV2", 360, 150), n3 = node("AV3", 360, 390),
               n4 = node("AV4", 560, 390);
    link(n1, "AV2", ' ', "AV MERITXELL");
    link(n2, "AV1", ' ', "AV MERITXELL");
    link(n2, "AV3", 'O', "CARRER MAJOR");
    link(n3, "AV4", 'D', "AV CARLEMANY");
    link(n4, "AV3", 'D', "AV CARLEMANY");
    for (NodeRecord* n : {&n1, &n2, &n3, &n4}) put(*n);
    put(location("DEPOT", 160, 300, "DOM", "AV1"));
    put(location("CUST1", 460, 240, "CUS", "AV2"));
    put(location("CUST2", 260, 420, "CUS", "AV3"));
    route("R1", {"DEPOT", "CUST1", "CUST2", "DEPOT"});
    order("ORD1", "DEPOT", "CUST1");
    order("ORD2", "DEPOT", "CUST1");
    order("ORD3", "DEPOT", "CUST1");
    MapState& m = map_state();
    std::memcpy(m.location_types.codes[0], "CUS", 3);
    m.location_types.marker[0] = 12;
    std::memcpy(m.location_types.codes[1], "DOM", 3);
    m.location_types.marker[1] = 16;
    m.thresholds.location_colouring = 2;
    m.layers[kLyNetwork] = m.layers[kLyLocations] = m.layers[kLyRoutes] = m.layers[kLyOrders] = 1;
    m.layers[kLyLocationLabels] = m.layers[kLyNodeLabels] = 1;
    m.layers[kLyDomicileLegs] = 0;
    // Road labels and shields share the colours of the objects the pictures look for.
    m.thresholds.t[kThStreetLabels] = m.thresholds.t[kThHighwayLabels] = -1;
    m.layers[kLyStreetLabels] = m.layers[kLyHighwayLabels] = 0;
    m.label_kinds[1] = 41;  // locations by ID
    m.label_kinds[2] = ')';  // nodes by ID
    m.routes_changed = true;
    m.orders.mode = '0';
    m.orders.rebuild = 1;
    grenv::set_word(env_state().grenv, grenv::kDisplayToggle, 1);  // pending orders
  }
};
dos::testing::TempDir* AndorraObjects::dir = nullptr;

TEST_F(AndorraObjects, EverythingOnTheStreetsOfAndorraLaVella) {
  place_everything();
  MapState& m = map_state();
  const MapColors& c = m.colors;
  const ViewExtent before = m.view;
  map_redraw(1, 1, 1, 1);
  save("andorra");
  // The routes fit inside the view: it did not move.
  EXPECT_EQ(std::memcmp(&before, &m.view, sizeof before), 0);
  // Streets under the objects.
  EXPECT_GT(count(c.street, 0, 32, 639, 463), 1000);
  // The network: AV1 - AV2 once in the cache, AV3 <-> AV4 both ways, the one-way link with its
  // arrow a third along (360, 230).
  EXPECT_TRUE(map_cache_find('k', pad("AV1").data(), pad("AV2").data()).found);
  EXPECT_FALSE(map_cache_find('k', pad("AV2").data(), pad("AV1").data()).found);
  EXPECT_TRUE(map_cache_find('k', pad("AV4").data(), pad("AV3").data()).found);
  EXPECT_GT(count(c.link, 350, 220, 370, 240), count(c.link, 350, 300, 370, 320) + 10);
  EXPECT_EQ(m.cache.location_count, 3);
  // The customers as boxes in their type's colour (12), the domicile as the symbol.
  std::int16_t lw = 0, lh = 0;
  map_icon_size(m.icons.location.get(), lh, lw);
  EXPECT_GT(count(12, 460 - lw, 240 - lh, 460 + lw, 240 + lh), 4);
  EXPECT_EQ(count(12, 160 - lw, 300 - lh, 160 + lw, 300 + lh), 0);
  // The route of four stops with the domicile legs off: only CUST1 - CUST2 is drawn.
  const std::int16_t rc = c.routes[0];
  EXPECT_GT(count(rc, 330, 300, 390, 360), 5);   // along CUST1 (460,240) - CUST2 (260,420)
  EXPECT_EQ(count(rc, 190, 280, 230, 300), 0);   // the first leg, from the depot, is not there
  // Three orders at CUST1, stacked one symbol height apart.
  EXPECT_EQ(m.orders.count, 3);
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  EXPECT_EQ(dup, (std::vector<std::int16_t>{0, 1, 2}));

  // With the domicile legs shown the first leg is drawn too.
  m.layers[kLyDomicileLegs] = 1;
  map_redraw(1, 1, 1, 1);
  save("andorra_stems");
  EXPECT_GT(count(rc, 180, 260, 260, 300), 5);
}

TEST_F(AndorraObjects, ATravelPathFollowsTheNetworkInsteadOfTheStraightLeg) {
  place_everything();
  MapState& m = map_state();
  const std::int16_t rc = m.colors.routes[0];
  // CUST1 (460,240) to CUST2 (260,420) drawn straight passes (410,285).
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(count(rc, 400, 275, 420, 295), 3);
  // Its travel path runs over the network: CUST1, AV2 (360,150), the one-way link down to AV3
  // (360,390), CUST2.
  for (auto& e : m.travel_paths) std::memset(e, ' ', sizeof e);
  std::memcpy(m.travel_paths[0], pad("R1", 6).data(), 6);
  m.routes_changed = true;
  map_redraw(1, 1, 1, 1);
  save("andorra_travel_path");
  EXPECT_EQ(count(rc, 400, 275, 420, 295), 0);
  EXPECT_GT(count(rc, 355, 200, 365, 280), 20);  // along AV2 - AV3
  EXPECT_GT(count(rc, 400, 185, 420, 205), 3);   // CUST1 - AV2
}

TEST_F(AndorraObjects, TheRouteIdStandsOnTheTravelPath) {
  place_everything();
  MapState& m = map_state();
  const std::int16_t rc = m.colors.routes[0];
  // Drawn straight, the ID of the four-stop route stands three quarters along its second leg,
  // CUST1 (460,240) - CUST2 (260,420): at (310,375), the leg flat, so on a tick 6 up and the
  // text to its left.
  map_redraw(1, 1, 1, 1);
  save("andorra_route_id");
  const int straight = count(rc, 292, 350, 318, 368);
  EXPECT_GT(straight, 10);
  EXPECT_EQ(count(rc, 371, 372, 400, 394), 0);
  // Along the travel path CUST1 - AV2 (360,150) - AV3 (360,390) - CUST2 (479 pixels long) a
  // quarter back from CUST2 is near (360,375), on the steep link down to AV3: a tick 9 right
  // and the text right of it.
  for (auto& e : m.travel_paths) std::memset(e, ' ', sizeof e);
  std::memcpy(m.travel_paths[0], pad("R1", 6).data(), 6);
  m.routes_changed = true;
  map_redraw(1, 1, 1, 1);
  save("andorra_route_id_travel_path");
  EXPECT_EQ(count(rc, 292, 350, 318, 368), 0);
  EXPECT_GT(count(rc, 362, 366, 369, 386), 10);  // the tick
  EXPECT_GT(count(rc, 371, 372, 400, 394), 10);
}

TEST_F(AndorraObjects, ClicksOnKnownObjectsPickThem) {
  place_everything();
  route("R2", {"DEPOT", "CUST1", "CUST2", "DEPOT"});
  MapState& m = map_state();
  m.layers[kLyDomicileLegs] = 1;
  map_redraw(1, 1, 1, 1);
  const ViewExtent& v = m.view;
  const std::int16_t w = m.device_w, h = m.device_h;
  char id[8], to[8];
  std::int16_t sx = 0, sy = 0, x1, y1, x2, y2, wid;
  for (bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "from the cache" : "from the files");
    if (!cached) map_cache_reset(0);
    ASSERT_EQ(net_pick_node(2, 361, 151, v, w, h, sx, sy, id, 'l'), 1);
    EXPECT_EQ(std::string(id, 8), pad("AV2"));
    ASSERT_EQ(map_location_at(459, 241, v, w, h, id, sx, sy), 1);
    EXPECT_EQ(std::string(id, 8), pad("CUST1"));
    ASSERT_EQ(map_link_at(240, 150, v, w, h, id, to, x1, y1, x2, y2, wid), 1);
    EXPECT_EQ(std::string(id, 8) + std::string(to, 8), pad("AV1") + pad("AV2"));
    ASSERT_EQ(map_link_at(360, 300, v, w, h, id, to, x1, y1, x2, y2, wid), 1);
    EXPECT_EQ(std::string(id, 8) + std::string(to, 8), pad("AV2") + pad("AV3"));
  }
  // Two routes on one leg: route 1, route 2, then unchanged.
  std::int16_t seg = -1, route_no = -1;
  for (int want : {1, 2, 2}) {
    map_route_at(2, m.routes, 360, 330, v, w, h, seg, route_no);
    EXPECT_EQ(route_no, want);
    EXPECT_EQ(seg, 1);
  }
  std::int16_t stop = 0;
  map_stop_at(2, m.routes, 262, 418, v, w, h, sx, sy, stop, route_no);
  EXPECT_EQ(route_no, 1);
  EXPECT_EQ(stop, 2);
  // The order label over the third order at CUST1.
  std::int16_t ow = 0, oh = 0;
  map_icon_size(m.icons.order.get(), oh, ow);
  std::int16_t pos = -1;
  EXPECT_EQ(map_order_label_at(v, static_cast<std::int16_t>(460 - ow - 1), static_cast<std::int16_t>(240 - 2 * (oh + 1)),
                               pos), 2);
}

TEST_F(AndorraObjects, RoadsAndPlacesOfTheMapUnderAClick) {
  MapState& m = map_state();
  m.layers = LayerFlags{};
  m.layers[kLyStreets] = m.layers[kLyCities] = m.layers[kLyMajorCities] = m.layers[kLyPlaces] = 1;
  map_redraw(1, 1, 1, 1);
  // A street pixel: the road under it is a street of that cell.
  int found = 0, tried = 0;
  for (int y = 60; y < 440 && tried < 40; y += 7) {
    for (int x = 20; x < 620 && tried < 40; x += 11) {
      if (display::pixel(x, y) != m.colors.street) continue;
      ++tried;
      StreetRecord r;
      found += map_road_at(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), m.view, m.device_w, m.device_h, r);
    }
  }
  ASSERT_GT(tried, 10);
  EXPECT_GE(found, tried * 3 / 4);
  // The background is no road.
  StreetRecord r;
  int bg_x = -1, bg_y = -1;
  for (int y = 40; y < 460 && bg_x < 0; ++y)
    for (int x = 5; x < 635 && bg_x < 0; ++x) {
      bool clear = true;
      for (int dy = -2; dy <= 2 && clear; ++dy)
        for (int dx = -2; dx <= 2 && clear; ++dx) clear = display::pixel(x + dx, y + dy) == m.colors.background;
      if (clear) bg_x = x, bg_y = y;
    }
  ASSERT_GE(bg_x, 0);
  EXPECT_EQ(map_road_at(static_cast<std::int16_t>(bg_x), static_cast<std::int16_t>(bg_y), m.view, m.device_w,
                        m.device_h, r), 0);
  // The capital is a major city of the map: a click on its point finds it.
  map_fixture::set_view(map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 40));
  m.layers[kLyMajorCities] = 1;
  std::int32_t best = -1;
  StreetRecord city;
  char kind = 0;
  const char key[1] = {kMajorCity};
  map_read_records(m.kvl.slots[0], key, 1, [&](const std::uint8_t* rec, int length) {
    if (length < kMajorCityRecordSize) return true;
    StreetRecord c;
    std::memcpy(&c, rec + kMajorCityKeyLength, sizeof c);
    if (!map_in_view(m.view, c.start_lon, c.start_lat)) return true;
    city = c;
    best = 1;
    return false;
  });
  ASSERT_EQ(best, 1);
  std::int32_t fxx = 0, fyy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fxx, fyy);
  std::int16_t cx = 0, cy = 0;
  map_world_to_screen(fxx, fyy, m.device_w, m.device_h, m.view, city.start_lon, city.start_lat, cx, cy);
  StreetRecord got;
  ASSERT_EQ(map_kvl_feature_at(static_cast<std::int16_t>(cx + 2), static_cast<std::int16_t>(cy - 2), m.view, m.device_w,
                               m.device_h, got, kind), 1);
  EXPECT_EQ(kind, kFeatureMajorCity);
  EXPECT_EQ(std::memcmp(got.name_text, city.name_text, 20), 0);
}

// ---- Labels placed by clicks ----------------------------------------------------------------

TEST_F(AndorraObjects, ALocationLabelCyclesAndOutlivesRedrawAndSwitch) {
  place_everything();
  MapState& m = map_state();
  // The layer shows no location labels at any scale.
  m.thresholds.t[kThLocationLabels] = -1;
  m.layers[kLyLocationLabels] = 0;
  map_apply_visibility();
  ASSERT_EQ(m.label_kinds[1], kNoLabel);
  map_redraw(1, 1, 1, 1);
  // The label stands at (x + 6, y + 4) of CUST1 (460, 240), its baseline at y + 4.
  auto blue = [&] { return count(1, 466, 230, 639, 244); };
  const int bare = blue();
  map_label_location('f');
  ObjectLabelState& st = m.object_labels.location;
  std::vector<std::string> shown;
  std::vector<int> pixels;
  for (int click = 0; click < 4; ++click) {
    map_label_location('l', 460, 240);
    shown.emplace_back(st.text[st.index]);
    pixels.push_back(blue());
    if (click == 1) save("label_location");
  }
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "CUST1");
  EXPECT_FALSE(shown[1].empty());
  EXPECT_EQ(shown[2], "ANDORRA LA VELLA");
  EXPECT_EQ(shown[3], "");
  EXPECT_GT(pixels[0], bare);
  EXPECT_GT(pixels[2], pixels[0]);  // the city is the longest
  EXPECT_EQ(pixels[3], bare);        // none: the screen as it was
  // Once more: the ID; leaving the mode keeps it.
  map_label_location('l', 460, 240);
  map_label_location('f');
  std::int16_t kind = 0;
  ASSERT_EQ(map_label_list('g', 'l', pad("CUST1").data(), &kind), 1);
  EXPECT_EQ(kind, 41);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(blue(), pixels[0]);
  map_redraw(1, 1, 0, 1);  // the quick redraw from the cache
  EXPECT_EQ(blue(), pixels[0]);
  // A program switch and the start after it.
  PstMapState pm;
  map_pack_saved_state(pm);
  ProgramStateRecord r{};
  r.owner = kProgDesk;
  r.next_program = 'H';
  pst_pack_map_state(r, pm, 640, 480);
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(pst_build_state_block(block, r, PstListView{}, pm));
  map_label_list('i', 0, nullptr, nullptr);
  map_cache_reset(0);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(blue(), bare);
  ProgramStateRecord back;
  std::memcpy(&back, block.data(), sizeof back);
  map_restore_road_labels('1', back, block);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(blue(), pixels[0]);
  // A click on the labelled location takes its label off first, then shows the next content.
  map_label_location('l', 460, 240);
  EXPECT_EQ(map_label_list('g', 'l', pad("CUST1").data(), &kind), 0);
  map_label_location('f');
}

TEST_F(AndorraObjects, ALinkLabelIsKeptUnderOneKeyFromEitherEnd) {
  place_everything();
  MapState& m = map_state();
  m.thresholds.t[kThLinkLabels] = -1;
  m.layers[kLyLinkLabels] = 0;
  map_apply_visibility();
  map_redraw(1, 1, 1, 1);
  map_label_link('f');
  // AV3 -> AV4 (dual-way) clicked near its middle: its name first.
  map_label_link('l', 460, 390);
  ObjectLabelState& st = m.object_labels.link;
  EXPECT_EQ(std::string(st.key, 16), pad("AV3") + pad("AV4"));
  EXPECT_EQ(std::string(st.text[st.index]), "AV CARLEMANY");
  map_label_link('l', 462, 390);  // the same link: its type
  EXPECT_EQ(std::string(st.text[st.index]), "3");
  map_label_link('f');
  std::int16_t kind = 0;
  ASSERT_EQ(map_label_list('g', 'k', (pad("AV3") + pad("AV4")).data(), &kind), 1);
  EXPECT_EQ(kind, 45);
  map_redraw(1, 1, 1, 1);
  save("label_link");
}

TEST_F(AndorraObjects, LabelRoadsAndLandmarks) {
  MapState& m = map_state();
  map_redraw(1, 1, 1, 1);
  // A road under a click: the first street pixel of the band's middle row.
  int sx = -1;
  for (int x = 100; x < 540 && sx < 0; ++x)
    if (display::pixel(x, 250) == m.colors.street) sx = x;
  ASSERT_GE(sx, 0);
  map_label_roads('f', 2, 0, 0, m.view, m.device_w, m.device_h);
  map_label_roads('l', 2, std::int16_t(sx), 250, m.view, m.device_w, m.device_h);
  const RoadLabelState& road = m.object_labels.road;
  ASSERT_NE(road.entry.name[0], ' ');
  EXPECT_TRUE(road.shown);
  map_label_roads('f', 2, 0, 0, m.view, m.device_w, m.device_h);
  const int streets = m.road_labels[kRoadStreets].count + m.road_labels[kRoadHighways].count;
  EXPECT_EQ(streets, 1);
  map_redraw(1, 1, 1, 1);
  save("label_road");
  // A click on the remembered label takes it off again.
  const RoadLabelList& l = m.road_labels[m.road_labels[kRoadStreets].count == 1 ? kRoadStreets : kRoadHighways];
  std::int16_t lx = 0, ly = 0;
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, l.entries[0].lon1, l.entries[0].lat1, lx, ly);
  std::int16_t box[4];
  map_road_label_box(l.entries[0].name, lx, ly, box);
  map_label_roads('l', 2, std::int16_t((box[0] + box[2]) / 2), std::int16_t((box[1] + box[3]) / 2), m.view,
                  m.device_w, m.device_h);
  EXPECT_EQ(m.road_labels[kRoadStreets].count + m.road_labels[kRoadHighways].count, 0);
  map_label_roads('f', 2, 0, 0, m.view, m.device_w, m.device_h);
  // Erase All Labels empties every road list and turns the landmarks' labels off.
  m.layers[kLyCityLabels] = 1;
  m.auto_labels.count = 3;
  map_erase_all_labels();
  EXPECT_EQ(m.auto_labels.count, 0);
  EXPECT_EQ(m.layers[kLyCityLabels], 0);
}

}  // namespace
