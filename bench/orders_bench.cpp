// Orders on a large order file: 20,000 orders beside an environment of 5,000 locations.
//   A page of the Order List: 19 rows read and formatted from a place in the file. Goal: under
//   5 ms.
//   Mark by Order File: the locations that are a destination of an order of the file, over all
//   5,000 locations. Goal: under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "locations/loc_record.h"
#include "orders/order_records.h"
#include "orders/ui/ord_list.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/form.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "shell/browse_list.h"
#include "shell/mrk_marking.h"

namespace {

constexpr int kLocations = 5000, kOrders = 20000;

std::string id_of(char letter, int i, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%c%06d", letter, i);
  std::string s(b);
  s.resize(std::size_t(width), ' ');
  return s;
}

// Drive C: with BENCH.ENV (the locations) and BENCH.ORD (the orders), built once.
struct Files {
  dos::testing::TempDir dir;
  Files() {
    setenv("KVDESK_FSYNC", "0", 1);
    dos::set_drive('C', dir.path());
    if (env_create("C:\\BENCH.ENV") != 1 || env_open("C:\\BENCH.ENV") != 0) std::abort();
    EnvState& e = env_state();
    {
      RecHeldBatch batch(e.file, 200);
      for (int i = 0; i < kLocations; ++i) {
        LocationRecord l;
        std::memcpy(l.id, id_of('L', i, 8).data(), 8);
        loc_init_record(l);
        if (!batch.begin() || rec_access('l', 'w', e.file, &l, 9, 0) != 0 || !batch.done_one()) std::abort();
      }
      if (!batch.commit()) std::abort();
    }
    if (env_create_data_file("C:\\BENCH.ORD") != 0) std::abort();
    e.order_file = kf_open("C:\\BENCH.ORD", kKfNormal);
    RecHeldBatch batch(e.order_file, 200);
    std::mt19937 rng(7);
    // A third of the locations receive orders.
    std::uniform_int_distribution<int> to(0, kLocations / 3);
    for (int i = 0; i < kOrders; ++i) {
      OrderRecord o;
      std::memcpy(o.id, id_of('O', i, 10).data(), 10);
      ord_blank_record(o);
      std::memcpy(o.origin, id_of('L', kLocations - 1, 8).data(), 8);
      std::memcpy(o.destination, id_of('L', to(rng) * 3, 8).data(), 8);
      o.weight = 100 + i % 900, o.frequency = 1;
      if (!batch.begin() || rec_access('o', 'w', e.order_file, &o, 10, 0) != 0 || !batch.done_one()) std::abort();
    }
    if (!batch.commit()) std::abort();
    std::strcpy(e.order_dir, "C:\\");
  }
};
Files& files() {
  static Files f;
  return f;
}

void BM_OrderListPage(benchmark::State& state) {
  files();
  OrderRecord buffer;
  auto list = app_new_record_list('o', 10, 0, env_state().order_file, 2400);
  if (ord_order_list_init(*list, buffer, false) != 0) state.SkipWithError("no orders");
  kit::Form form;
  for (int i = 0; i < kListRows; ++i) form.add_field(std::string(75, kit::kEditable), 75, 2 + i, 0);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> at(0, kOrders - kListRows - 1);  // full pages
  for (auto _ : state) {
    std::memcpy(buffer.id, id_of('O', at(rng), 10).data(), 10);
    dlg_list_fill_page(*list, form, 'f');
  }
  if (form.field(kListRows - 1).protect) state.SkipWithError("a page was not filled");
}

void BM_MarkByOrderFile(benchmark::State& state) {
  files();
  LocationRecord buffer;
  auto list = app_new_record_list('l', 8, 1, env_state().file, 2000);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  list->key_len = 9;
  int marked = 0;
  for (auto _ : state) {
    list->mode = kListBrowse;
    list->ids_used = 0;
    if (mrk_locations_match(*list, "Order File", "BENCH", false, 0, 0, false, false) != 0)
      state.SkipWithError("the mark failed");
    marked = list->ids_used / 8;
  }
  state.counters["marked"] = marked;
}

}  // namespace

BENCHMARK(BM_OrderListPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkByOrderFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
