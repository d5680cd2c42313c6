// The route world of the map-action tests: a domicile D and customers A, B, C on drive C:,
// a route file and an order file, the map's route list and plotted orders, and the stored bytes
// of a route and its member record to tell that a rejected change left them as they were.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "mapview/map_orders.h"
#include "orders/order_records.h"
#include "mapview/map_routes.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routebuild/rte_move_orders.h"
#include "routes/route_test_util.h"
#include "routes/ui/route_totals.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "schedule/sch_test_util.h"
#include "shell/browse_list.h"

namespace bld_test {

using route_test::pad;
using route_test::RouteBuilder;

// Fixture that swaps the program's global map, browse and file state for a small known world.
// SetUp puts the previous route list and order list aside and TearDown gives them back, so tests
// can run one after another without seeing each other's routes, orders or picks.
class World : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    edition_settings() = EditionSettings{};
    std::memcpy(env_state().env_dir, "C:\\", 3);
    ASSERT_NE(route_test::open_route_file(), nullptr);
    // The order file is written empty first, so that there is a file for kf_open to open.
    loc_test::write_orders("C:\\TEST.ORD", {});
    env_state().order_file = kf_open("C:\\TEST.ORD", kKfNormal);
    ASSERT_NE(env_state().order_file, nullptr);
    sch_state().hooks = SchHooks{};
    sch_test::even_legs();
    sch_work_reset();
    // The four places form a diamond around (1000100, 400000), each 100 units from its centre: D
    // left, B right, A and C at the two ends of the other axis.
    add_location("D", 1000000, 400000, "DOM");
    add_location("A", 1000100, 400100, "CUS");
    add_location("B", 1000200, 400000, "CUS");
    add_location("C", 1000100, 399900, "CUS");
    MapState& view = map_state();
    // The extent leaves 200 units around the diamond on each side: D at 1000000 lies 200 inside
    // 999800, B at 1000200 lies 200 inside 1000400.
    view.view = ViewExtent{999800, 1000400, 399700, 400300};
    view.device_w = 640;
    view.device_h = 480;
    view.layers[kLyRoutes] = 1;
    routes_ = app_new_record_list('r', 6, 0, env_state().route_file, 1500);
    // Record and key share one buffer, a member of the fixture, because the list only points at
    // it.
    routes_->record = &route_buffer_;
    routes_->key = reinterpret_cast<char*>(&route_buffer_);
    MapState& m = map_state();
    // Only the pointer is kept here, as the map does not own its list; it must be put back before
    // routes_ is destroyed with the fixture.
    was_routes_ = m.route_list;
    m.route_list = routes_.get();
    map_route_lists_clear(m.routes);
    BrowseState& b = browse_state();
    // The order list is owned by the browse state, so it is moved out before app_new_order_list
    // sets up the one the tests fill.
    was_orders_ = std::move(b.order_list);
    app_new_order_list();
    m.orders.count = 0;
    m.orders.usage.clear();
    bld_pick_state().clear();
    // Tests start with pending orders as the source; one that moves orders from route to route
    // calls set_pending(false) first.
    set_pending(true);
  }
  // Undoes SetUp while the fixture's members still exist. The map's route list is switched back
  // and the files are closed before the base class takes the screen down.
  void TearDown() override {
    MapState& m = map_state();
    map_route_lists_clear(m.routes);
    m.route_list = was_routes_;
    m.orders.count = 0;
    m.orders.usage.clear();
    browse_state().order_list = std::move(was_orders_);
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    if (env_state().order_file != nullptr) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    route_test::close_route_file();
    ui_test::Screen::TearDown();
  }
  static void set_pending(bool on) { grenv::set_word(env_state().grenv, grenv::kDisplayToggle, on ? 1 : 0); }
  static KeyedFile* file() { return env_state().route_file; }
  static void save(const RouteRecord& r) {
    const std::int16_t st = rte_save_route(file(), r);
    // Takes the same three statuses as a good save that the move code takes in saved_ok.
    ASSERT_TRUE(st == 0 || st == 1 || st == -1) << st;
  }
  static RouteRecord stored(const char* id) {
    RouteRecord r;
    EXPECT_TRUE(rte_read_route_id(file(), pad(id, 6).data(), r)) << id;
    return r;
  }
  // Follows the sequence, not the slot order, and gives one letter per stop: a route from D over A
  // and B back to D reads "DABD".
  static std::string stops(const RouteRecord& r) {
    std::string s;
    for (int p = 0; p < r.stop_count; ++p) s += std::string(r.stops[r.sequence[p]].location, 1);
    return s;
  }
  // The route's and its member record's bytes as the file holds them.
  static std::string raw(const char* id) {
    // Both records are joined with '|' between them, so a test can compare the whole stored state
    // as one string. A record that cannot be read adds nothing; with both absent the result is
    // "|".
    std::string out;
    std::vector<char> buffer(kRouteStoredMax + 16);
    const std::string key = pad(id, 6);
    std::memcpy(buffer.data(), key.data(), 6);
    std::int16_t n = kf_read(file(), buffer.data(), buffer.size(), 6, 6);
    if (n > 0) out.append(buffer.data(), std::size_t(n));
    out += '|';
    // The member record's key is the padded route ID with an 'm' before it, seven characters in
    // all.
    const std::string member = "m" + key;
    std::memcpy(buffer.data(), member.data(), 7);
    n = kf_read(file(), buffer.data(), buffer.size(), 7, 7);
    if (n > 0) out.append(buffer.data(), std::size_t(n));
    return out;
  }
  // The routes the map draws, in sorted order, with their point lists.
  void draw(std::initializer_list<const char*> ids) {
    std::vector<std::string> sorted;
    for (const char* id : ids) sorted.push_back(pad(id, 6));
    // The IDs must be sorted because the move code finds a route in this list with
    // rec_jump_search, which needs sorted keys.
    std::sort(sorted.begin(), sorted.end());
    routes_->ids_used = 0;
    for (const std::string& id : sorted) {
      std::memcpy(routes_->ids + routes_->ids_used, id.data(), 6);
      routes_->ids_used = std::int16_t(routes_->ids_used + 6);
    }
    // A copy of the view is passed, so the build cannot change the extent that the tests compute
    // their clicks from.
    ViewExtent extent = map_state().view;
    map_route_list_build(*routes_, map_state().routes, '2', extent);
  }
  // A pending order of the order file, plotted at its customer.
  void order(const char* id, const char* origin, const char* destination, std::int32_t weight = 100,
             std::uint16_t volume = 10, std::int16_t frequency = 1, const char* plotted_at = nullptr) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    std::memcpy(o.id, pad(id, 10).data(), 10);
    // Blanking comes after the ID and before the ends and quantities, the order the program itself
    // uses for a new record.
    ord_blank_record(o);
    std::memcpy(o.origin, pad(origin, 8).data(), 8);
    std::memcpy(o.destination, pad(destination, 8).data(), 8);
    o.weight = weight;
    o.volume = volume;
    o.frequency = frequency;
    ASSERT_EQ(rec_access('o', 'w', env_state().order_file, &o, 10, 0), 0);
    plot(id, plotted_at != nullptr ? plotted_at : destination);
  }
  void plot(const char* id, const char* location, const char* route = "") {
    PlottedOrderTable& t = map_state().orders;
    RecordList& list = *browse_state().order_list;
    // The table index and the ID's place in the order list must stay equal, so each call adds
    // exactly one entry to both.
    const int i = t.count++;
    std::memcpy(t.location_ids[i], pad(location, 8).data(), 8);
    std::memcpy(t.route_ids[i], pad(route, 6).data(), 6);
    LocationRecord l;
    std::memset(&l, ' ', sizeof l);
    std::memcpy(l.id, pad(location, 8).data(), 8);
    // The coordinates come from the location file; for an unknown location the point keeps
    // whatever the entry held before.
    if (rec_access('l', 'r', env(), &l, 9, 9) > 0) t.points[i][0] = l.longitude, t.points[i][1] = l.latitude;
    t.rebuild = 0;
    std::memcpy(list.ids + list.ids_used, pad(id, 10).data(), 10);
    list.ids_used = std::int16_t(list.ids_used + 10);
  }
  // The screen point of a world point, and of a location.
  static std::pair<int, int> screen(std::int32_t x, std::int32_t y) {
    const MapState& m = map_state();
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    std::int16_t sx = 0, sy = 0;
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, x, y, sx, sy);
    return {sx, sy};
  }
  std::pair<int, int> at(const char* id) const {
    const LocationRecord l = read(id);
    return screen(l.longitude, l.latitude);
  }
  // Halfway between two locations.
  std::pair<int, int> between(const char* a, const char* b) const {
    // The midpoint is taken in world units and then scaled: between D and B it is (1000100,
    // 400000).
    const LocationRecord la = read(a), lb = read(b);
    return screen((la.longitude + lb.longitude) / 2, (la.latitude + lb.latitude) / 2);
  }
  // The label anchor of plotted order i, where a click picks it.
  static std::pair<int, int> order_label(int i) {
    const MapState& m = map_state();
    std::vector<std::int16_t> dup;
    // The duplicate numbers are made for the whole table before the anchor is asked for, because
    // the anchor takes the order's own number among them.
    map_number_duplicate_ids(dup);
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    std::int64_t ax = 0, ay = 0;
    map_order_anchor(fx, fy, m.view, m.device_w, m.device_h, i, dup[std::size_t(i)], ax, ay);
    return {int(ax), int(ay)};
  }
  static void click_at(std::pair<int, int> p) { ui_test::click_at(p.first, p.second); }
  RouteRecord route_buffer_;
  std::unique_ptr<RecordList> routes_;
  // Not owned: the map's route list as it was before the test.
  RecordList* was_routes_ = nullptr;
  std::unique_ptr<RecordList> was_orders_;
};

}  // namespace bld_test
