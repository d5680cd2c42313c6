// Route building and the route display filter at the desk's limits. Goals: the candidate list of
// 2,400 plotted orders under 100 ms; the plotting statistics of 200 marked routes of 20 stops
// under 50 ms, a route's week built again only when that route changed; the route filter over
// 1,500 routes of 30 stops with six zone codes under 150 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_route.h"
#include "mapview/map_state.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "routebuild/bld_candidates.h"
#include "routebuild/bld_plotting_stats.h"
#include "routebuild/bld_state.h"
#include "routes/ui/route_filter.h"
#include "schedule/route_save.h"
#include "shell/browse_list.h"

namespace {

using bench_route::pad;

// Customers run from C0 to C199, and both the routes and the orders take their numbers modulo this
// count, so every customer id they use has a location record.
constexpr int kLocations = 200;

std::string customer(int i) { return "C" + std::to_string(i); }

// An environment of a domicile and 200 customers open on weekdays, in six zones.
void put_locations() {
  KeyedFile* env = env_state().file;
  LocationRecord d = bench_route::location("DEPOT", "DOM");
  rec_access('l', 'w', env, &d, 9, 0);
  for (int i = 0; i < kLocations; ++i) {
    LocationRecord l = bench_route::location(customer(i), "CUS");
    // Opening times step from 360 to 650 in tens and repeat every 30 customers: customer 31 opens
    // at 370. All close at 1080.
    bench_route::window(l, 0, 360 + 10 * (i % 30), 1080);
    bench_route::window(l, 1, -1, -1);
    char zone[4];
    // Codes repeat every 12 customers, Z00 to Z11, so customer 18 is in Z06. A route of 28
    // consecutive customers meets all twelve, even where its numbers wrap from 199 to 0, because
    // at least 14 of them lie on one side of the wrap.
    std::snprintf(zone, sizeof zone, "Z%02d", i % 12);
    std::memcpy(l.zone_class[0].zone, zone, 3);
    rec_access('l', 'w', env, &l, 9, 0);
  }
}

// A route DEPOT, `customers` customers from `first`, DEPOT, dispatched Monday 06:00, with an
// order to each customer.
RouteRecord route_of(const std::string& id, int first, int customers) {
  RouteRecord r;
  // Nothing sets the id again after sch_blank_route, so the blanking has to leave it in place.
  std::memcpy(r.id, pad(id, 6).data(), 6);
  sch_blank_route(r);
  r.dispatch_date = bench_route::kMonday;
  r.dispatch_time = 360;
  std::uint8_t slot = 0;
  rte_insert_stop(r, 0, pad("DEPOT", 8).data(), "S ", slot);
  for (int i = 0; i < customers; ++i) {
    // The insert reports the new stop's slot, which indexes r.stops; r.sequence gives the slot at
    // each position. Customer numbers wrap: first 196 gives C196 to C199, then C0.
    rte_insert_stop(r, r.stop_count, pad(customer((first + i) % kLocations), 8).data(), "S ", slot);
    // No recalculation runs here, so these figures stay as written.
    r.stops[slot].stop_minutes = 15;
    r.stops[slot].drive_minutes = 20;
    r.stops[slot].distance = 123;
  }
  rte_insert_stop(r, r.stop_count, pad("DEPOT", 8).data(), "S ", slot);
  // Position 0 is the domicile, so order e is delivered at position 1 + e. Customers beyond
  // kRouteOrders are stops without an order.
  for (int e = 0; e < customers && e < kRouteOrders; ++e) {
    RouteOrderEntry& o = r.orders[e];
    // The blanks suit the text fields only. A two-byte number left blank would read as 0x2020, or
    // 8224, so the numbers are set one by one below.
    std::memset(&o, ' ', sizeof o);
    o.pickup_slot = r.sequence[0];
    o.delivery_slot = r.sequence[1 + e];
    std::memcpy(o.order_id, pad(id + "-" + std::to_string(e), 10).data(), 10);
    o.weight = 100;
    o.volume = o.pieces = 0;
    o.pallets = 0;
    o.pickup_start_date = o.pickup_end_date = o.delivery_start_date = o.delivery_end_date = INT16_MIN;
    o.pickup_start_time = o.pickup_end_time = o.delivery_start_time = o.delivery_end_time = -1;
  }
  return r;
}

// Fills a new environment and route file, then marks every route in a list. The route file and
// route list in the global states belong to the World built last, so a benchmark has to finish all
// its runs before the next one builds its own.
struct World {
  dos::testing::TempDir dir;
  std::unique_ptr<RecordList> routes;
  RouteRecord buffer;
  World(const char* route_file, int count, int customers) {
    bench_route::open_environment(dir);
    put_locations();
    kf_create(route_file, 4096, 10);
    env_state().route_file = kf_open(route_file, kKfNormal);
    routes = app_new_record_list('r', 6, 0, env_state().route_file, 1500);
    routes->record = &buffer;
    // The record and its key share one buffer, which requires the id to be the first field of
    // RouteRecord.
    routes->key = reinterpret_cast<char*>(&buffer);
    for (int k = 0; k < count; ++k) {
      char id[7];
      std::snprintf(id, sizeof id, "R%04d", k);
      RouteRecord r = route_of(id, k * 7, customers);
      rte_save_route(env_state().route_file, r);
      std::memcpy(routes->ids + 6 * k, pad(id, 6).data(), 6);
    }
    // Counted in bytes, not routes: 1,500 routes give 9000. The count may not exceed the 1,500 ids
    // the list was made for.
    routes->ids_used = std::int16_t(6 * count);
    routes->mode = kListOnlyMarked;
    map_state().route_list = routes.get();
  }
  ~World() {
    // The global pointer is cleared before the list is freed, and the files are closed before the
    // state holding their handles is reset. The members, dir included, are destroyed only after
    // this body.
    map_state().route_list = nullptr;
    kf_close(env_state().route_file);
    kf_close(env_state().file);
    env_state() = EnvState{};
  }
};

void BM_BuildCandidatesOf2400Orders(benchmark::State& state) {
  static World w("C:\\CAND.ROU", 0, 0);
  // The library may call this function several times while it settles the iteration count; the
  // flag keeps the order file and tables from being built again.
  static bool ready = false;
  if (!ready) {
    ready = true;
    kf_create("C:\\CAND.ORD", 4096, 10);
    env_state().order_file = kf_open("C:\\CAND.ORD", kKfNormal);
    browse_state().order_list = app_new_record_list('o', 10, 0, env_state().order_file, kPlottedOrdersMax);
    RecordList& l = *browse_state().order_list;
    PlottedOrderTable& t = map_state().orders;
    // Index i names the same order in the list and in the plotted table, so both are filled
    // together with the record. Each customer receives 12 of the 2,400 orders, all with one
    // frequency because 200 is a multiple of 5: customer 7 always gets 3.
    for (int i = 0; i < kPlottedOrdersMax; ++i) {
      OrderRecord o;
      std::memset(&o, ' ', sizeof o);
      char id[11];
      std::snprintf(id, sizeof id, "O%05d", i);
      std::memcpy(o.id, pad(id, 10).data(), 10);
      std::memcpy(o.origin, pad("DEPOT", 8).data(), 8);
      std::memcpy(o.destination, pad(customer(i % kLocations), 8).data(), 8);
      std::memcpy(o.order_class, "STD", 3);
      o.weight = 100, o.volume = 1, o.pieces = 1, o.pallets = 0;
      o.frequency = std::int16_t(1 + i % 5);
      rec_access('o', 'w', env_state().order_file, &o, 10, 0);
      std::memcpy(l.ids + 10 * i, o.id, 10);
      t.points[i][0] = t.points[i][1] = 10;
      std::memcpy(t.location_ids[i], o.destination, 8);
      t.frequencies[i] = o.frequency;
      std::memcpy(t.zone_codes[i], "***", 3);
    }
    // 2,400 ids of 10 bytes make 24000, which fits in 16 bits; more than 3,276 orders would not.
    l.ids_used = std::int16_t(10 * kPlottedOrdersMax);
    // This row lies one past the last order, so points needs kPlottedOrdersMax + 1 rows.
    t.points[kPlottedOrdersMax][0] = 255;
    t.count = kPlottedOrdersMax;
  }
  std::size_t n = 0;
  for (auto _ : state) n = bld_build_candidates().size();
  state.counters["candidates"] = double(n);
}
BENCHMARK(BM_BuildCandidatesOf2400Orders)->Unit(benchmark::kMillisecond);

void BM_PlottingStatisticsOf200Routes(benchmark::State& state) {
  static World w("C:\\PLOT.ROU", 200, 18);  // 20 stops each
  // The week cache is global and the route ids repeat between benchmarks, so it is emptied first.
  // The untimed call below fills it, leaving the loop to measure reuse.
  bld_state().weeks = BldWeekCache{};
  auto first = bld_plotting_statistics(-1, 0, -1);  // every week built once
  std::size_t nodes = 0;
  for (auto _ : state) {
    auto s = bld_plotting_statistics(-1, 0, -1);
    nodes = s->nodes.size();
  }
  state.counters["nodes"] = double(nodes);
  state.counters["weeks_kept"] = double(bld_state().weeks.entries.size());
}
BENCHMARK(BM_PlottingStatisticsOf200Routes)->Unit(benchmark::kMillisecond);

// The same after one route changed: only its week is built again.
void BM_PlottingStatisticsAfterOneRouteChanged(benchmark::State& state) {
  static World w("C:\\PLOT2.ROU", 200, 18);
  bld_state().weeks = BldWeekCache{};
  auto first = bld_plotting_statistics(-1, 0, -1);
  // Same route as the one World saved: k = 100 also starts at 700, giving C100 to C117.
  RouteRecord r = route_of("R0100", 700, 18);
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The first customer's minutes go 21, 22 and so on to 69, then 20, so each pass of the loop
    // saves a value different from the one before.
    r.stops[r.sequence[1]].drive_minutes = std::int16_t(20 + (++k % 50));
    // Saving a copy keeps anything the save does to its argument out of the next pass.
    RouteRecord copy = r;
    rte_save_route(env_state().route_file, copy);
    state.ResumeTiming();
    auto s = bld_plotting_statistics(-1, 0, -1);
    benchmark::DoNotOptimize(s->nodes.size());
  }
}
BENCHMARK(BM_PlottingStatisticsAfterOneRouteChanged)->Unit(benchmark::kMillisecond);

// range(0): 6 the zones Z06..Z11, which every route visits; 20 the zones Z20..Z25, which no
// location has, so that every stop of every route is looked at.
void BM_RouteFilterOf1500RoutesInSixZones(benchmark::State& state) {
  static World w("C:\\FILTER.ROU", 1500, 28);  // 30 stops each
  RouteFilterRecord f;
  // Criteria other than the key and the zones stay zero.
  std::memset(&f, 0, sizeof f);
  f.key = 'f';
  const int first = int(state.range(0));
  for (int i = 0; i < kRouteFilterZones; ++i) std::snprintf(f.zones[i], 4, "Z%02d", first + i);
  std::vector<char> ids;
  RouteFilterTotals t;
  for (auto _ : state) rte_filter_routes(env_state().route_file, f, 1500, ids, t);
  state.counters["matched"] = t.count;
}
BENCHMARK(BM_RouteFilterOf1500RoutesInSixZones)->Arg(6)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
