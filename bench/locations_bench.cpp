// Locations on a large environment: 10,000 locations beside the 16,000-node bench network (a
// grid of nodes 1/100 degree apart, as in the network benchmarks).
//   Set over every location: one commit per location (each write its own header) against the
//   held batches Set commits in. Goal: under 0.5 s for the 10,000.
//   The nearest node of a location: the walk over every node index record against the search
//   with its index of node cells in place, the answers checked to be the same.
//   A page of the Location List: 19 rows read and formatted from a place in the file. Goal:
//   under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "locations/loc_rc_copy.h"
#include "locations/loc_record.h"
#include "locations/loc_set.h"
#include "network/net_node.h"
#include "platform/kit/form.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "shell/browse_list.h"

namespace {

constexpr int kWidth = 160, kHeight = 100;  // 16000 nodes
constexpr int kLocations = 10000;

std::string node_id(int i) {
  char b[9];
  std::snprintf(b, sizeof b, "N%05d  ", i);
  return std::string(b, 8);
}
std::string location_id(int i) {
  char b[9];
  std::snprintf(b, sizeof b, "L%06d ", i);
  return std::string(b, 8);
}

struct Loc {
  std::int32_t lon, lat;
};
const std::vector<Loc>& places() {
  static const std::vector<Loc> p = [] {
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int32_t> x(1000000 - 100 * kWidth, 1000000), y(400000, 400000 + 100 * kHeight);
    std::vector<Loc> out;
    for (int i = 0; i < kLocations; ++i) out.push_back({x(rng), y(rng)});
    return out;
  }();
  return p;
}

// The environment, built once: nodes and locations written in held batches.
KeyedFile* env() {
  static KeyedFile* f = [] {
    setenv("KVDESK_FSYNC", "0", 1);
    const std::string p = (std::filesystem::temp_directory_path() / "kv_locations_bench.env").string();
    std::filesystem::remove(p);
    if (kf_create_host(p.c_str(), 1536, 10) != 0) std::abort();
    KeyedFile* e = kf_open_host(p.c_str(), kKfNormal);
    RecHeldBatch batch(e, 200);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      NodeRecord n;
      std::memcpy(n.id, node_id(i).data(), 8);
      net_node_defaults(n);
      n.longitude = 1000000 - 100 * (i % kWidth);
      n.latitude = 400000 + 100 * (i / kWidth);
      if (!batch.begin() || rec_access('n', 'w', e, &n, 9, 0) != 0 || !batch.done_one()) std::abort();
    }
    for (int i = 0; i < kLocations; ++i) {
      LocationRecord r;
      std::memcpy(r.id, location_id(i).data(), 8);
      loc_init_record(r);
      r.longitude = places()[std::size_t(i)].lon;
      r.latitude = places()[std::size_t(i)].lat;
      std::memcpy(r.type, i % 3 ? "CUS" : "STR", 3);
      std::memcpy(r.address[0], "A CUSTOMER OF THE BENCH", 23);
      if (!batch.begin() || rec_access('l', 'w', e, &r, 9, 0) != 0 || !batch.done_one()) std::abort();
    }
    if (!batch.commit()) std::abort();
    return e;
  }();
  return f;
}

void BM_SetOneCommitEach(benchmark::State& state) {
  KeyedFile* e = env();
  char value[8] = {'O', 'N', 'E', ' ', ' ', ' ', ' ', ' '};
  for (auto _ : state) {
    LocationRecord r;
    int n = 0;
    for (bool first = true; loc_walk(e, r, first); first = false) {
      loc_set_apply(r, 8, value, 0, 0);
      if (rec_access('l', 'w', e, &r, 9, 0) != 0) state.SkipWithError("write failed");
      ++n;
    }
    if (n != kLocations) state.SkipWithError("not every location was set");
  }
  state.SetItemsProcessed(state.iterations() * kLocations);
}

// A list over every location of the environment, as the Location List's bulk buttons get it.
std::unique_ptr<RecordList> all_locations(LocationRecord& buffer) {
  auto list = app_new_record_list('l', 8, 1, env(), 0);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  return list;
}

void BM_SetHeldBatches(benchmark::State& state) {
  LocationRecord buffer;
  auto list = all_locations(buffer);
  char value[8] = {'H', 'E', 'L', 'D', ' ', ' ', ' ', ' '};
  for (auto _ : state) {
    int changed = 0;
    if (loc_set_all(*list, "Type", value, 0, 0, &changed) != 0 || changed != kLocations)
      state.SkipWithError("Set did not change every location");
  }
  state.SetItemsProcessed(state.iterations() * kLocations);
}

// The route-class copy commits each location as it writes it (a failure keeps what came before).
void BM_RouteClassCopyOneCommitEach(benchmark::State& state) {
  LocationRecord buffer;
  auto list = all_locations(buffer);
  for (auto _ : state) {
    int changed = 0;
    if (rte_route_class_copy_all(*list, 0, 1, -1, &changed) != 0 || changed != kLocations)
      state.SkipWithError("the copy did not change every location");
  }
  state.SetItemsProcessed(state.iterations() * kLocations);
}

// The walk is timed on a sample of the locations (each one reads all 16,000 node records); the
// index on all of them. Both give the same node for the sample.
constexpr int kWalkSample = 100;

void BM_NearestNodeWalk(benchmark::State& state) {
  KeyedFile* e = env();
  LocationRecord r;
  std::memset(&r, ' ', sizeof r);
  for (auto _ : state) {
    for (int i = 0; i < kWalkSample; ++i) {
      r.longitude = places()[std::size_t(i)].lon, r.latitude = places()[std::size_t(i)].lat;
      char node[8];
      loc_nearest_node_in(e, false, r, node);
      benchmark::DoNotOptimize(node);
    }
  }
  state.SetItemsProcessed(state.iterations() * kWalkSample);
}

void BM_NearestNodeGrid(benchmark::State& state) {
  KeyedFile* e = env();
  LocationRecord r;
  std::memset(&r, ' ', sizeof r);
  char walked[kWalkSample][8];
  for (int i = 0; i < kWalkSample; ++i) {
    r.longitude = places()[std::size_t(i)].lon, r.latitude = places()[std::size_t(i)].lat;
    loc_nearest_node_in(e, false, r, walked[i]);
  }
  const LocNearestNodeIndex index(e, false);
  for (int i = 0; i < kWalkSample; ++i) {
    r.longitude = places()[std::size_t(i)].lon, r.latitude = places()[std::size_t(i)].lat;
    char fast[8];
    loc_nearest_node_in(e, false, r, fast);
    if (std::memcmp(walked[i], fast, 8) != 0) state.SkipWithError("the index and the walk differ");
  }
  for (auto _ : state) {
    for (const Loc& p : places()) {
      r.longitude = p.lon, r.latitude = p.lat;
      char node[8];
      loc_nearest_node_in(e, false, r, node);
      benchmark::DoNotOptimize(node);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLocations);
}

void BM_GridBuild(benchmark::State& state) {
  KeyedFile* e = env();
  for (auto _ : state) {
    const LocNearestNodeIndex index(e, false);
    benchmark::DoNotOptimize(index.size());
  }
}

void BM_ListPage(benchmark::State& state) {
  KeyedFile* e = env();
  LocationRecord buffer;
  auto list = app_new_record_list('l', 8, 1, e, 800);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  kit::Form form;
  for (int i = 0; i < kListRows; ++i) form.add_field(std::string(75, kit::kEditable), 75, 2 + i, 0);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> at(0, kLocations - kListRows - 1);  // full pages
  for (auto _ : state) {
    buffer.kind = 'l';
    std::memcpy(buffer.id, location_id(at(rng)).data(), 8);
    dlg_list_fill_page(*list, form, 'f');
  }
  if (form.field(kListRows - 1).protect && kLocations > kListRows) state.SkipWithError("a page was not filled");
}

}  // namespace

BENCHMARK(BM_SetOneCommitEach)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SetHeldBatches)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RouteClassCopyOneCommitEach)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NearestNodeWalk)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NearestNodeGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
