// The map actions on orders and stops at the desk's limits. Goals: one routed order moved into
// a route of 70 stops, both routes recalculated and the net change shown, under 30 ms; the
// route pick and the stop pick over 1,500 drawn routes of 72 stops under 2 ms each; the order
// usage counts over 2,000 routes of 50 orders for 2,400 plotted orders under 30 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_route.h"
#include "mapview/map_picks.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "routebuild/bld_order_usage.h"
#include "routebuild/rte_move_orders.h"
#include "routebuild/rte_route_select.h"
#include "routebuild/stp_map_actions.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "routes/ui/route_totals.h"
#include "shell/browse_list.h"

namespace {

using bench_route::pad;

// A route of `customers` customers between two DEPOT stops, with an order to each of the first
// `orders` customers.
RouteRecord route_of(const std::string& id, int first, int customers, int orders) {
  RouteRecord r;
  std::memcpy(r.id, pad(id, 6).data(), 6);
  sch_blank_route(r);
  r.dispatch_date = bench_route::kMonday;
  r.dispatch_time = 360;
  std::uint8_t slot = 0;
  rte_insert_stop(r, 0, pad("DEPOT", 8).data(), "S ", slot);
  for (int i = 0; i < customers; ++i) {
    rte_insert_stop(r, r.stop_count, pad("C" + std::to_string(first + i), 8).data(), "S ", slot);
    r.stops[slot].stop_minutes = 15;
    r.stops[slot].drive_minutes = 20;
  }
  rte_insert_stop(r, r.stop_count, pad("DEPOT", 8).data(), "S ", slot);
  for (int e = 0; e < orders; ++e) {
    RouteOrderEntry& o = r.orders[e];
    std::memset(&o, ' ', sizeof o);
    o.pickup_slot = r.sequence[0];
    o.delivery_slot = r.sequence[1 + e % customers];
    const std::string oid = id + "-" + std::to_string(e);
    std::memcpy(o.order_id, pad(oid, 10).data(), 10);
    o.weight = 100;
    o.volume = o.pieces = 0;
    o.pallets = 0;
    o.pickup_start_date = o.pickup_end_date = o.delivery_start_date = o.delivery_end_date = INT16_MIN;
    o.pickup_start_time = o.pickup_end_time = o.delivery_start_time = o.delivery_end_time = -1;
  }
  return r;
}

struct MoveFixture {
  dos::testing::TempDir dir;
  std::unique_ptr<RecordList> routes, orders;
  RouteRecord buffer;
  MoveFixture() {
    bench_route::open_environment(dir);
    KeyedFile* env = env_state().file;
    LocationRecord d = bench_route::location("DEPOT", "DOM");
    rec_access('l', 'w', env, &d, 9, 0);
    for (int i = 0; i < 80; ++i) {
      LocationRecord l = bench_route::location("C" + std::to_string(i), "CUS");
      bench_route::window(l, 0, 360, 1080);
      rec_access('l', 'w', env, &l, 9, 0);
    }
    kf_create("C:\\MOVE.ROU", 1536, 10);
    env_state().route_file = kf_open("C:\\MOVE.ROU", kKfNormal);
    rte_save_route(env_state().route_file, route_of("BIG", 0, 68, 90));   // 70 stops
    rte_save_route(env_state().route_file, route_of("SMALL", 70, 5, 5));  // the order's route
    routes = app_new_record_list('r', 6, 0, env_state().route_file, 1500);
    routes->record = &buffer;
    routes->key = reinterpret_cast<char*>(&buffer);
    std::memcpy(routes->ids, "BIG   SMALL ", 12);
    routes->ids_used = 12;
    map_state().route_list = routes.get();
    browse_state().order_list = app_new_record_list('o', 10, 0, nullptr, 2400);
    std::memcpy(browse_state().order_list->ids, pad("SMALL-0", 10).data(), 10);
    browse_state().order_list->ids_used = 10;
    PlottedOrderTable& t = map_state().orders;
    t.count = 1;
    std::memcpy(t.location_ids[0], pad("C70", 8).data(), 8);
    std::memcpy(t.route_ids[0], "SMALL ", 6);
    grenv::set_word(env_state().grenv, grenv::kDisplayToggle, 0);  // routed orders
    // Every leg 20 minutes and 12.3 units, as a travel matrix would give them.
    sch_state().hooks.legs = [](const RecalcStopRecord&, const RecalcStopRecord&, std::uint16_t& tenths, std::int16_t& minutes) {
      minutes = 20;
      tenths = 123;
      return 0;
    };
    display::open(display::Backend::Headless);
  }
  ~MoveFixture() {
    display::close();
    map_state().route_list = nullptr;
    browse_state().order_list.reset();
    kf_close(env_state().route_file);
    kf_close(env_state().file);
    env_state() = EnvState{};
  }
};

// Move the order of SMALL after stop 30 of BIG: the warnings box, the net change of both routes
// and Reject, which discards the held update so that every pass starts from the same file.
void BM_MoveOrderIntoRouteOf70Stops(benchmark::State& state) {
  static MoveFixture f;
  const std::int16_t picked[kBldPicked + 1] = {0, -1};
  int decision = 0;
  for (auto _ : state) {
    bld_pick_state().clear();
    std::memcpy(bld_pick_state().picked_route, "SMALL ", 6);
    display::push_key(key::Enter);
    display::push_key(key::Alt('R'));
    decision = rte_move_orders(picked, 0, 30, -1, -1);
  }
  // Every pass reached the net change and was rejected there.
  if (decision != kMoveRejected) state.SkipWithError("the move did not reach its net change");
  RouteRecord big;
  rte_read_route_id(env_state().route_file, "BIG   ", big);
  // The recalculation ran to its end (status 0) on the legs given above.
  state.counters["recalc_status"] = rte_recalc_route(big);
}
BENCHMARK(BM_MoveOrderIntoRouteOf70Stops)->Unit(benchmark::kMillisecond);

// 1,500 drawn routes of 72 stops, each a line of its own far from the others.
struct PickFixture {
  PickFixture() {
    MapState& m = map_state();
    map_route_lists_clear(m.routes);
    for (int k = 0; k < kRouteDisplayMax; ++k) {
      const std::size_t bytes = sizeof(std::int32_t) + kRouteStops * sizeof(RoutePoint);
      auto* block = static_cast<std::int32_t*>(std::malloc(bytes));
      block[0] = kRouteStops;
      auto* points = reinterpret_cast<RoutePoint*>(block + 1);
      for (int j = 0; j < kRouteStops; ++j) points[j] = {1000000 + 100 * j, 400000 + 1000 * k};
      m.routes.table[k] = block;
    }
    // The view around route 750, stops 30 to 40.
    m.view = ViewExtent{1003000, 1004000, 1149600, 1150400};
    m.device_w = 640;
    m.device_h = 480;
  }
  ~PickFixture() { map_route_lists_clear(map_state().routes); }
  static std::pair<std::int16_t, std::int16_t> screen(std::int32_t x, std::int32_t y) {
    const MapState& m = map_state();
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    std::int16_t sx = 0, sy = 0;
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, x, y, sx, sy);
    return {sx, sy};
  }
};

void BM_PickRouteOver1500Routes(benchmark::State& state) {
  static PickFixture f;
  const auto [x, y] = PickFixture::screen(1003550, 1150000);  // halfway along a leg of route 750
  for (auto _ : state) {
    std::int16_t route = -1, leg = -1;
    rte_pick_route_at(x, y, route, leg);
    benchmark::DoNotOptimize(route);
  }
}
BENCHMARK(BM_PickRouteOver1500Routes)->Unit(benchmark::kMicrosecond);

void BM_PickStopOver1500Routes(benchmark::State& state) {
  static PickFixture f;
  MapState& m = map_state();
  const auto [x, y] = PickFixture::screen(1003500, 1150000);  // stop 35 of route 750
  for (auto _ : state) {
    std::int16_t sx = 0, sy = 0, stop = -1, route = -1;
    map_stop_at(2, m.routes, x, y, m.view, m.device_w, m.device_h, sx, sy, stop, route);
    stp_pick_shared_stop(route, stop);
    benchmark::DoNotOptimize(stop);
  }
}
BENCHMARK(BM_PickStopOver1500Routes)->Unit(benchmark::kMicrosecond);

// 2,000 routes of 50 orders; 2,400 plotted order IDs, half of them on the routes.
struct UsageFixture {
  dos::testing::TempDir dir;
  std::vector<char> ids;
  UsageFixture() {
    bench_route::open_environment(dir);
    kf_create("C:\\USAGE.ROU", 4096, 10);
    env_state().route_file = kf_open("C:\\USAGE.ROU", kKfNormal);
    kf_update(env_state().route_file, 'h');
    for (int k = 0; k < 2000; ++k) {
      const RouteRecord r = route_of("U" + std::to_string(k), 0, 10, 50);
      rec_access('r', 'w', env_state().route_file, const_cast<RouteRecord*>(&r), 6, 0);
    }
    kf_update(env_state().route_file, 'r');
    ids.resize(2400 * 10);
    for (int i = 0; i < 2400; ++i) {
      const std::string id = i % 2 == 0 ? "U" + std::to_string(i) + "-" + std::to_string(i % 50) : "X" + std::to_string(i);
      std::memcpy(ids.data() + 10 * i, pad(id, 10).data(), 10);
    }
  }
  ~UsageFixture() {
    kf_close(env_state().route_file);
    kf_close(env_state().file);
    env_state() = EnvState{};
  }
};

void BM_CountOrderUsage(benchmark::State& state) {
  static UsageFixture f;
  std::vector<std::int16_t> usage;
  for (auto _ : state) {
    bld_count_order_usage_in(env_state().route_file, f.ids.data(), 2400, usage);
    benchmark::DoNotOptimize(usage.data());
  }
}
BENCHMARK(BM_CountOrderUsage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
