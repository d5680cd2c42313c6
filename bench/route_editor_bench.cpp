// The route editor on a route of 72 stops (a domicile, 70 customers with five weekly windows
// each, the domicile again) and 100 orders: opening the editor on its Stop Summary, painting the
// page with every row (the window engine included) and leaving it; the stop rows filled alone;
// and, when the recalculation is there, ReCalc of the route with its save. Goals: opening and
// painting under 5 ms, with ReCalc under 15 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_route.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_totals.h"
#include "routes/ui/stop_summary.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"

namespace {

using bench_route::location;
using bench_route::window;

struct Fixture {
  dos::testing::TempDir dir;
  RouteRecord route;
  RouteRecord buffer;
  std::unique_ptr<RecordList> list;

  Fixture() {
    bench_route::open_environment(dir);
    KeyedFile* env = env_state().file;
    LocationRecord d = location("DEPOT", "DOM");
    rec_access('l', 'w', env, &d, 9, 0);
    for (int i = 0; i < bench_route::kCustomers; ++i) {
      LocationRecord l = location("C" + std::to_string(i), "CUS");
      const int shift = (i % 5) * 15;
      window(l, 0, 360 + shift, 480);
      window(l, 1, 510 + shift, 600);
      window(l, 2, 630 + shift, 720);
      window(l, 3, 780 + shift, 900);
      window(l, 4, 930 + shift, 1020);
      rec_access('l', 'w', env, &l, 9, 0);
    }
    route = bench_route::full_route();
    kf_create("C:\\BENCH.ROU", 1536, 10);
    env_state().route_file = kf_open("C:\\BENCH.ROU", kKfNormal);
    rte_save_route(env_state().route_file, route);
    sch_read_router_request();
    list = app_new_record_list('r', 6, 0, env_state().route_file, 10);
    list->record = &buffer;
    list->key = reinterpret_cast<char*>(&buffer);
    display::open(display::Backend::Headless);
  }
  ~Fixture() {
    display::close();
    kf_close(env_state().route_file);
    kf_close(env_state().file);
    env_state() = EnvState{};
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Open the editor on the route, paint the Stop Summary with its 72 rows, leave with Esc.
void BM_OpenAndPaintStopSummary(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::memcpy(f.buffer.id, "BENCH ", 6);
    display::push_key(key::Esc);
    benchmark::DoNotOptimize(rte_edit_route(*f.list, kRtePageStops));
  }
}
BENCHMARK(BM_OpenAndPaintStopSummary)->Unit(benchmark::kMillisecond);

// The stop rows alone: the window engine over the route and the texts of every row.
void BM_FillStopRows(benchmark::State& state) {
  Fixture& f = fixture();
  kit::ListWin list(std::vector<kit::ListColumn>(11), 16, 76);
  for (auto& c : list.columns) c.width = 6;
  for (auto _ : state) {
    RouteRecord r = f.route;
    rte_fill_stop_rows(r, list);
    benchmark::DoNotOptimize(list.data.data());
  }
}
BENCHMARK(BM_FillStopRows)->Unit(benchmark::kMillisecond);

// ReCalc from the Stop Summary: the recalculation, the save and the read back, then the page
// painted again and left.
void BM_OpenRecalcAndPaint(benchmark::State& state) {
  Fixture& f = fixture();
  // Legs from a table in place of a street network: 20 minutes and 12.3 miles each.
  sch_state().hooks.legs = [](const RecalcStopRecord&, const RecalcStopRecord&, std::uint16_t& d, std::int16_t& m) {
    m = 20;
    d = 123;
    return 0;
  };
  for (auto _ : state) {
    std::memcpy(f.buffer.id, "BENCH ", 6);
    display::push_key(key::Alt('R'));
    display::push_key(key::Esc);
    benchmark::DoNotOptimize(rte_edit_route(*f.list, kRtePageStops));
  }
  sch_state().hooks.legs = nullptr;
}
BENCHMARK(BM_OpenRecalcAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
