// The weekly time-window engine on the largest route the desk holds: 72 stops (a domicile, 70
// customers, the domicile again), six weekly windows at every customer, 100 orders with
// pick-up and delivery windows, and a few template locations. Two measures: the engine proper
// (planning week and templates, service minutes, the allowed arrival intervals of every stop
// and the order windows) over stop work records already filled, and the same pass with the 72
// location reads that fill them. Goal: under 1 ms a route.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_route.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "schedule/arrival_intervals.h"
#include "schedule/sch_state.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"

namespace {

using bench_route::kMonday;
using bench_route::location;
using bench_route::window;

struct Fixture {
  dos::testing::TempDir dir;
  RouteRecord route;
  RecalcStopRecord stops[kRouteStops];
  LocationRecord buffer;

  Fixture() {
    bench_route::open_environment(dir);
    KeyedFile* env = env_state().file;
    for (const char* t : {"*CUS", "*LYV", "*DRP", "*WHS", "*DOM"}) {
      LocationRecord l = location(t, "TMP");
      window(l, 0, 360, 1080, "XXXXX  ", 0);
      rec_access('l', 'w', env, &l, 9, 0);
    }
    LocationRecord d = location("DEPOT", "DOM");
    rec_access('l', 'w', env, &d, 9, 0);
    for (int i = 0; i < bench_route::kCustomers; ++i) {
      LocationRecord l = location("C" + std::to_string(i), "CUS");
      const int shift = (i % 5) * 15;
      // Stored afternoon first: the engine takes them in order of their openings.
      window(l, 0, 780 + shift, 900);
      window(l, 1, 930 + shift, 1020);
      window(l, 2, 360 + shift, 480);
      window(l, 3, 510 + shift, 600);
      window(l, 4, 630 + shift, 720);
      window(l, 5, 540, 660, "     XX", 0);
      l.route_class[0].base_time = 15;
      rec_access('l', 'w', env, &l, 9, 0);
    }
    route = bench_route::full_route();
    // Order windows: picked up any time in the week, delivered on a weekday of their own.
    for (int e = 0; e < kRouteOrders; ++e) {
      RouteOrderEntry& o = route.orders[e];
      o.pickup_start_date = kMonday, o.pickup_start_time = 0;
      o.pickup_end_date = kMonday + 6, o.pickup_end_time = 1440;
      o.delivery_start_date = std::int16_t(kMonday + e % 5), o.delivery_start_time = 360;
      o.delivery_end_date = std::int16_t(kMonday + e % 5), o.delivery_end_time = 1200;
    }
    for (RecalcStopRecord& s : stops) sch_blank_stop_work(s);
    RecalcContext c{&route, &buffer, stops};
    for (int p = 0; p < route.stop_count; ++p) rte_fill_stop_work(c, route.sequence[p]);
    sch_read_router_request();
  }
  ~Fixture() {
    kf_close(env_state().file);
    env_state().file = nullptr;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The engine proper over filled stop work records.
void BM_WindowEngine(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t intervals = 0;
  for (auto _ : state) {
    sch_work_reset();
    sch_windows_init(f.route);
    sch_windows_service(f.route);
    const std::int16_t status = sch_windows_schedule(f.stops, f.route);
    benchmark::DoNotOptimize(status);
  }
  for (const StopScheduleEntry& e : sch_state().entries)
    for (const ArrivalInterval* x = e.intervals; x != nullptr; x = x->next) ++intervals;
  state.counters["intervals"] = double(intervals);
  app_status() = 0;
}
BENCHMARK(BM_WindowEngine)->Unit(benchmark::kMicrosecond);

// The same with the stop work records filled from the 72 location records.
void BM_WindowPassWithLocationReads(benchmark::State& state) {
  Fixture& f = fixture();
  RecalcContext c{&f.route, &f.buffer, f.stops};
  for (auto _ : state) {
    const std::int16_t status = sch_windows_run(c, false);
    benchmark::DoNotOptimize(status);
  }
  app_status() = 0;
}
BENCHMARK(BM_WindowPassWithLocationReads)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
