// sch_recalc_route, standard re-route, over the 16,000-node bench network: routes of 10, 36 and
// 72 stops (a domicile, customers with weekly windows, service rates and rush hours, the
// domicile again, an order from the domicile to every customer), the legs from the network in
// memory (each leg a search to its destination) and from a ".MTX" file holding rows for the
// locations' nodes. Two layouts: a tour, whose next stop lies a few blocks on (as routes are
// built), and stops scattered over the whole network (every leg crosses much of it).
// In memory, also with the whole rows kept from earlier legs dropped before each recalculation.
// Goal: a 72-stop recalculation under 10 ms in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_network.h"
#include "bench/bench_route.h"
#include "locations/loc_record.h"
#include "network/mtx_file.h"
#include "network/net_state.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "schedule/recalc.h"
#include "schedule/sch_state.h"

namespace {

using bench_route::kMonday;
using bench_route::pad;
constexpr int kCustomers = 71;

std::string node_id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "N%05d", i);
  return pad(b, 8);
}

std::unique_ptr<MatrixHandle> memory_matrix() {
  auto h = std::make_unique<MatrixHandle>();
  const int n = bench_net::kWidth * bench_net::kHeight;
  h->nodes = std::int16_t(n);
  for (int i = 0; i < n; ++i) {
    const std::string id = node_id(i);
    h->ids.insert(h->ids.end(), id.begin(), id.end());
    // A grid of about a mile: 1/10,000 degrees, longitude positive west.
    h->coords.push_back({875000 + (i % bench_net::kWidth) * 150, 410000 + (i / bench_net::kWidth) * 150});
  }
  h->graph = bench_net::graph();
  h->in_memory = true;
  h->rows = 1;
  h->id_bytes = 8 * n;
  h->part_bytes = 2 * n;
  h->row_bytes = 8 * n;
  // The landmarks the legs are led by, made once per network (by the first leg otherwise);
  // BM_LeadLandmarks measures what that costs.
  mtx_leg_landmarks(*h, 'T');
  return h;
}

struct Fixture {
  dos::testing::TempDir dir;
  std::vector<int> nodes;  // the node of the domicile (0) and of each customer
  std::string mtx_path;

  Fixture() {
    bench_route::open_environment(dir);
    KeyedFile* env = env_state().file;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> any(0, bench_net::kWidth * bench_net::kHeight - 1), step(-3, 3);
    std::unique_ptr<MatrixHandle> h = memory_matrix();
    int x = 50, y = 50;
    for (int i = 0; i <= 2 * kCustomers; ++i) {
      const bool scattered = i > kCustomers;
      if (i > 0 && !scattered) {
        x = std::clamp(x + step(rng), 0, bench_net::kWidth - 1);
        y = std::clamp(y + step(rng), 0, bench_net::kHeight - 1);
      }
      const int node = i == 0 ? 50 * bench_net::kWidth + 50 : scattered ? any(rng) : y * bench_net::kWidth + x;
      nodes.push_back(node);
      LocationRecord l;
      const std::string id = i == 0 ? "DEPOT" : scattered ? "S" + std::to_string(i - kCustomers) : "C" + std::to_string(i);
      std::memcpy(l.id, pad(id, 8).data(), 8);
      loc_init_record(l);
      std::memcpy(l.type, i == 0 ? "DOM" : "CUS", 3);
      std::memcpy(l.node, node_id(node).data(), 8);
      l.longitude = h->coords[std::size_t(node)].lon;
      l.latitude = h->coords[std::size_t(node)].lat;
      if (i == 0) {
        auto word = [&l](int offset, std::int16_t v) { std::memcpy(reinterpret_cast<char*>(&l) + offset, &v, 2); };
        word(loc_dom::kPreTrip, 30);
        word(loc_dom::kPostTrip, 15);
        word(loc_dom::kMaxDrive, 600);
        word(loc_dom::kMaxShift, 840);
        word(loc_dom::kMinLayover, 480);
        word(loc_dom::kMaxLayover, 600);
        word(loc_dom::kBreakLength, 30);
        word(loc_dom::kMaxShiftBreak, 300);
        word(loc_dom::kMaxDriveBreak, 240);
        word(loc_dom::kMinShiftBreak, 180);
        word(loc_dom::kMinDriveBreak, 120);
      } else {
        RouteClassSection& s = l.route_class[0];
        for (int w = 0; w < 3; ++w) {
          LocationWindow& win = s.windows[w];
          win.open = std::int16_t(300 + 330 * w + (i % 4) * 15);
          win.close = std::int16_t(win.open + 300);
          for (int d = 0; d < 7; ++d) win.days[d] = 251;
          win.primary_secondary = char(0xFF);
          win.soft_before = win.soft_after = 10;
        }
        s.base_time = 10;
        std::memcpy(s.dispatch_class[0], "STD", 3);
        s.rates[0] = 120;
        s.quantity_kind[0] = 2;
        RushHourWindow& r = l.rush_hour[0];
        r.from = 420;
        r.to = 540;
        r.penalty = 30;
        r.cutover = 45;
        std::memcpy(r.days, "XXXXX  ", 7);
      }
      rec_access('l', 'w', env, &l, 9, 0);
    }
    // The ".MTX" file: rows for the nodes of the locations.
    mtx_path = dir.path() + "/BENCH.MTX";
    MatrixHandle file;
    file.nodes = h->nodes;
    file.ids = h->ids;
    file.coords = h->coords;
    file.row_map.assign(std::size_t(file.nodes), -1);
    std::vector<int> rows(nodes);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t k = 0; k < rows.size(); ++k) file.row_map[std::size_t(rows[k])] = std::int16_t(k);
    file.rows = std::int16_t(rows.size());
    if (mtx_create_file(file, 'C', mtx_path, "") != 0) std::abort();
    MtxLabels labels;
    std::vector<std::uint16_t> out;
    for (int node : rows) {
      mtx_shortest_paths(h->graph, node, 'T', labels);
      if (mtx_write_row(file, labels, out) != 0) std::abort();
    }
    if (mtx_write_header(file) != 0) std::abort();
    sch_read_router_request();
  }

  RouteRecord route(int stops, bool scattered) const {
    const std::string prefix = scattered ? "S" : "C";
    RouteRecord r;
    std::memcpy(r.id, "BENCH ", 6);
    sch_blank_route(r);
    r.dispatch_date = kMonday;
    r.dispatch_time = 360;
    r.route_type = 'S';
    std::uint8_t slot = 0;
    rte_insert_stop(r, 0, pad("DEPOT", 8).data(), "S ", slot);
    for (int i = 1; i < stops - 1; ++i)
      rte_insert_stop(r, r.stop_count, pad(prefix + std::to_string(i), 8).data(), "S ", slot);
    rte_insert_stop(r, r.stop_count, pad("DEPOT", 8).data(), "S ", slot);
    for (int i = 1; i < stops - 1 && i <= kRouteOrders; ++i) {
      int e = -1;
      rte_add_order_entry(r, e);
      RouteOrderEntry& o = r.orders[e];
      std::memset(&o, ' ', sizeof o);
      o.pickup_slot = r.sequence[0];
      o.delivery_slot = r.sequence[i];
      std::snprintf(o.order_id, sizeof o.order_id, "O%d", i);
      std::memcpy(o.order_class, "STD", 3);
      o.weight = 500;
      o.volume = 10;
      o.pieces = std::uint16_t(10 + i % 20);
      o.pallets = 20;
      o.pickup_start_date = o.pickup_end_date = o.delivery_start_date = o.delivery_end_date = INT16_MIN;
    }
    return r;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// `rows_kept` false: the whole rows kept from earlier legs are dropped before each recalculation,
// as at the first recalculation from a domicile after the network is loaded (the landmarks stay).
void run(benchmark::State& state, bool in_memory, bool rows_kept = true) {
  Fixture& f = fixture();
  if (in_memory) {
    mtx_set(memory_matrix());
  } else {
    auto h = mtx_open_host(f.mtx_path);
    if (!h) {
      state.SkipWithError("the matrix file cannot be opened");
      return;
    }
    mtx_set(std::move(h));
  }
  const RouteRecord base = f.route(int(state.range(0)), state.range(1) != 0);
  RecalcStopRecord stops[kRouteStops];
  LocationRecord buffer;
  RouteRecord r = base;
  std::int16_t status = 0;
  int layovers = 0;
  for (auto _ : state) {
    if (!rows_kept) {
      state.PauseTiming();
      for (MtxKeptRow& k : net_state().matrix->kept_rows) k = MtxKeptRow{};
      state.ResumeTiming();
    }
    r = base;
    for (RecalcStopRecord& s : stops) sch_blank_stop_work(s);
    RecalcContext c{nullptr, &buffer, stops};
    sch_recalc_route(r, stops, c);
    status = app_status();
    benchmark::DoNotOptimize(r);
  }
  for (int p = 0; p < r.stop_count; ++p) layovers += rte_stop_is(r.stops[r.sequence[p]], "LO") ? 1 : 0;
  state.counters["stops_out"] = r.stop_count;
  state.counters["layovers"] = layovers;
  state.counters["status"] = status;
  if (sch_state().leg_search) {
    const MtxSearch::Stats& st = sch_state().leg_search->stats();
    state.counters["plain_share"] = st.led + st.plain > 0 ? double(st.plain) / double(st.led + st.plain) : 0;
  }
  app_status() = 0;
  mtx_free();
}

void BM_LeadLandmarks(benchmark::State& state) {
  const MtxGraph g = bench_net::graph();
  for (auto _ : state) {
    MtxLandmarks lm = mtx_build_landmarks(g, 'T');
    benchmark::DoNotOptimize(lm.bound.data());
  }
}
BENCHMARK(BM_LeadLandmarks)->Unit(benchmark::kMillisecond);

void BM_RecalcInMemory(benchmark::State& state) { run(state, true); }
void BM_RecalcInMemoryFirst(benchmark::State& state) { run(state, true, false); }
void BM_RecalcMatrixFile(benchmark::State& state) { run(state, false); }
// Arguments: stops, layout (0 a tour, 1 scattered).
BENCHMARK(BM_RecalcInMemory)->ArgsProduct({{10, 36, 72}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcInMemoryFirst)->ArgsProduct({{10, 36, 72}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcMatrixFile)->ArgsProduct({{10, 36, 72}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
