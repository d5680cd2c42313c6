// Deleting marked nodes from the Node List: 800 of a 16,000-node network (a grid with its
// two-way streets, one-way streets every fifth line and diagonals), the links into them taken
// out of every other node. The network is rebuilt from a copy of the file before each run; the
// reference is the node-by-node delete (a walk over the whole node file for every node), timed
// on fewer nodes and reported per node.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "network/net_node.h"
#include "records/kf.h"
#include "records/node_record.h"
#include "records/rec_access.h"

namespace {

constexpr int kWidth = 160, kHeight = 100;  // 16000 nodes

std::string id_of(int i) {
  char b[9];
  std::snprintf(b, sizeof b, "N%05d  ", i);
  return std::string(b, 8);
}

const std::string& master() {
  static const std::string path = [] {
    setenv("KVDESK_FSYNC", "0", 1);
    const std::string p = (std::filesystem::temp_directory_path() / "kv_delete_master.env").string();
    std::filesystem::remove(p);
    if (kf_create_host(p.c_str(), 4096, 64) != 0) std::abort();
    KeyedFile* env = kf_open_host(p.c_str(), kKfNormal);
    kf_update(env, 'h');
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int i = y * kWidth + x;
        NodeRecord n;
        std::memcpy(n.id, id_of(i).data(), 8);
        net_node_defaults(n);
        n.longitude = 1000000 - 100 * x;
        n.latitude = 400000 + 100 * y;
        auto add = [&](int to, char road) {
          if (to < 0 || to >= kWidth * kHeight) return;
          NetSlotFind f = net_insert_link_slot(n, id_of(to).data());
          if (!f.found) return;
          n.links[f.index].distance = 10;
          n.links[f.index].speed = 30;
          n.links[f.index].road_type = road;
        };
        if (x + 1 < kWidth) add(i + 1, y % 5 == 2 ? 'O' : ' ');
        if (x > 0 && y % 5 != 2) add(i - 1, ' ');
        if (y + 1 < kHeight) add(i + kWidth, ' ');
        if (y > 0) add(i - kWidth, ' ');
        if ((x * 7 + y * 3) % 4 == 0 && x + 1 < kWidth && y + 1 < kHeight) add(i + kWidth + 1, 'D');
        if (rec_access('n', 'w', env, &n, 9, 0) != 0) {
          std::fprintf(stderr, "cannot write node %d\n", i);
          std::abort();
        }
        if (i % 500 == 499) {  // committed in batches
          kf_update(env, 'r');
          kf_update(env, 'h');
        }
      }
    kf_update(env, 'r');
    kf_close(env);
    return p;
  }();
  return path;
}

std::vector<char> marked(int count) {
  std::mt19937 rng(11);
  std::vector<int> all(kWidth * kHeight);
  for (int i = 0; i < int(all.size()); ++i) all[std::size_t(i)] = i;
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<char> ids;
  for (int i = 0; i < count; ++i) {
    const std::string id = id_of(all[std::size_t(i)]);
    ids.insert(ids.end(), id.begin(), id.end());
  }
  return ids;
}

KeyedFile* fresh_copy() {
  const std::string work = (std::filesystem::temp_directory_path() / "kv_delete_work.env").string();
  std::filesystem::copy_file(master(), work, std::filesystem::copy_options::overwrite_existing);
  return kf_open_host(work.c_str(), kKfNormal);
}

void BM_DeleteMarkedNodes(benchmark::State& state) {
  const int count = int(state.range(0));
  const std::vector<char> ids = marked(count);
  for (auto _ : state) {
    state.PauseTiming();
    KeyedFile* env = fresh_copy();
    state.ResumeTiming();
    if (net_delete_nodes(env, ids.data(), count) != 0) state.SkipWithError("delete failed");
    state.PauseTiming();
    kf_close(env);
    state.ResumeTiming();
  }
  state.counters["nodes"] = count;
}
BENCHMARK(BM_DeleteMarkedNodes)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(3);

// The node-by-node way: one delete, and so one walk over every node, for each node.
void BM_DeleteNodeByNode(benchmark::State& state) {
  const int count = int(state.range(0));
  const std::vector<char> ids = marked(count);
  for (auto _ : state) {
    state.PauseTiming();
    KeyedFile* env = fresh_copy();
    state.ResumeTiming();
    for (int i = 0; i < count; ++i)
      if (net_delete_nodes(env, ids.data() + 8 * i, 1) != 0) state.SkipWithError("delete failed");
    state.PauseTiming();
    kf_close(env);
    state.ResumeTiming();
  }
  state.counters["nodes"] = count;
}
BENCHMARK(BM_DeleteNodeByNode)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
