// The frequency split of the hand-over to the router at the desk's limit of 2,400 orders, each of
// frequency 3, into a new zoned order file on the machine's disk (writes synced as the desk syncs
// them). Goal with the held writes: under 1 s; the unheld run, one commit per copy, is shown
// beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_route.h"
#include "locations/zon_polygon.h"
#include "platform/dos/dos_file.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "routebuild/bld_router_request.h"

namespace {

constexpr int kOrders = 2400;

struct World {
  dos::testing::TempDir dir;
  std::vector<ZoneOrderNode> list;
  World() {
    bench_route::open_environment(dir);
    // The disk as the desk finds it.
    unsetenv("KVDESK_FSYNC");
    kf_create("C:\\WEEK.ORD", 4096, 10);
    env_state().order_file = kf_open("C:\\WEEK.ORD", kKfNormal);
    kf_update(env_state().order_file, 'h');
    for (int i = 0; i < kOrders; ++i) {
      OrderRecord o;
      std::memset(&o, ' ', sizeof o);
      char id[11];
      std::snprintf(id, sizeof id, "O%05d", i);
      std::memcpy(o.id, id, std::strlen(id));
      std::memcpy(o.origin, "DEPOT   ", 8);
      std::memcpy(o.destination, "CUST    ", 8);
      o.weight = 100;
      o.frequency = 3;
      rec_access('o', 'w', env_state().order_file, &o, 10, 0);
      ZoneOrderNode z;
      std::memcpy(z.order_id, o.id, 10);
      list.push_back(z);
    }
    kf_update(env_state().order_file, 'r');
  }
};

World& world() {
  static World w;
  return w;
}

KeyedFile* fresh_zoned_file(const char* path) {
  dos::delete_file(path);
  env_create_data_file(path);
  return kf_open(path, kKfNormal);
}

void BM_SplitHeld(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    state.PauseTiming();
    KeyedFile* zoned = fresh_zoned_file("C:\\Z1.ORD");
    state.ResumeTiming();
    if (bld_split_frequencies(zoned, 1, 0, w.list) != 0) state.SkipWithError("the split failed");
    kf_close(zoned);
  }
}
BENCHMARK(BM_SplitHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SplitUnheld(benchmark::State& state) {
  World& w = world();
  auto order = std::make_unique<OrderRecord>();
  for (auto _ : state) {
    state.PauseTiming();
    KeyedFile* zoned = fresh_zoned_file("C:\\Z2.ORD");
    state.ResumeTiming();
    for (const ZoneOrderNode& z : w.list) {
      std::memset(order.get(), ' ', sizeof(OrderRecord));
      std::memcpy(order->id, z.order_id, 10);
      rec_access('o', 'r', env_state().order_file, order.get(), 10, 10);
      if (zon_split_order(zoned, *order) != 0) state.SkipWithError("the split failed");
    }
    kf_close(zoned);
  }
}
BENCHMARK(BM_SplitUnheld)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
