// Travel matrix search speed on a road-like network of 16000 nodes: a grid with diagonals,
// one-way streets and mixed speeds. The peers are Boost Graph's dijkstra_shortest_paths over the
// same links, in the same run, twice: weighted by time alone (the plain search), and computing
// what the desk computes, the time, distance and cost labels of every node with ties in time
// broken by the smaller distance. After the table: the peers' time per source over ours.
#include <benchmark/benchmark.h>

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "bench/bench_network.h"
#include "network/mtx_file.h"
#include "network/mtx_graph.h"
#include "network/mtx_rows.h"
#include "network/net_formulas.h"

namespace {

using bench_net::kHeight;
using bench_net::kWidth;
using bench_net::Road;
using bench_net::roads;

const MtxGraph& kv_graph() {
  static const MtxGraph g = bench_net::graph();
  return g;
}

using BglGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                    boost::property<boost::edge_weight_t, int>>;
const BglGraph& bgl_graph() {
  static const BglGraph g = [] {
    std::vector<std::pair<int, int>> edges;
    std::vector<int> weights;
    for (const Road& r : roads()) {
      edges.emplace_back(r.from, r.to);
      weights.push_back(r.arc.time);
    }
    return BglGraph(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(),
                    weights.begin(), kWidth * kHeight);
  }();
  return g;
}

// The desk's labels for the peer: time, then distance, then cost; the order compares time and,
// among equal times, distance, as the desk's search does under the time criterion.
struct Label {
  std::uint32_t time, distance, cost;
};
struct LabelLess {
  bool operator()(const Label& a, const Label& b) const {
    return a.time < b.time || (a.time == b.time && a.distance < b.distance);
  }
};
struct LabelPlus {
  Label operator()(const Label& a, const Label& b) const {
    constexpr std::uint32_t inf = std::numeric_limits<std::uint32_t>::max();
    if (a.time == inf || b.time == inf) return {inf, inf, inf};
    return {a.time + b.time, a.distance + b.distance, a.cost + b.cost};
  }
};
struct Arc {
  Label w;
};
using BglLabelGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, Arc>;
const BglLabelGraph& bgl_label_graph() {
  static const BglLabelGraph g = [] {
    std::vector<std::pair<int, int>> edges;
    std::vector<Arc> arcs;
    for (const Road& r : roads()) {
      edges.emplace_back(r.from, r.to);
      arcs.push_back({{r.arc.time, r.arc.distance, r.arc.cost}});
    }
    return BglLabelGraph(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), arcs.begin(),
                         kWidth * kHeight);
  }();
  return g;
}

// Microseconds per source, for the ratios printed after the table.
double g_us_kv = 0, g_us_boost = 0, g_us_boost_labels = 0;

double per_source_us(const benchmark::State& state, std::chrono::steady_clock::time_point t0) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 1e6 * s / static_cast<double>(state.iterations());
}

void BM_MatrixSearchPerSource(benchmark::State& state) {
  const MtxGraph& g = kv_graph();
  MtxSearch search;
  MtxLabels labels;
  int source = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    search.run(g, source, 'T', labels);
    benchmark::DoNotOptimize(labels.time.data());
    source = (source + 997) % g.nodes;
  }
  g_us_kv = per_source_us(state, t0);
  state.counters["graph_bytes"] = static_cast<double>(g.memory_bytes());
  state.counters["links"] = static_cast<double>(g.arcs.size());
}
BENCHMARK(BM_MatrixSearchPerSource)->Unit(benchmark::kMicrosecond);

void BM_BoostDijkstraPerSource(benchmark::State& state) {
  const BglGraph& g = bgl_graph();
  const auto n = boost::num_vertices(g);
  std::vector<int> dist(n);
  std::vector<BglGraph::vertex_descriptor> pred(n);
  int source = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    boost::dijkstra_shortest_paths(
        g, static_cast<BglGraph::vertex_descriptor>(source),
        boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
            .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g))));
    benchmark::DoNotOptimize(dist.data());
    source = (source + 997) % static_cast<int>(n);
  }
  g_us_boost = per_source_us(state, t0);
}
BENCHMARK(BM_BoostDijkstraPerSource)->Unit(benchmark::kMicrosecond);

void BM_BoostDijkstraLabelsPerSource(benchmark::State& state) {
  const BglLabelGraph& g = bgl_label_graph();
  const auto n = boost::num_vertices(g);
  std::vector<Label> label(n);
  std::vector<BglLabelGraph::vertex_descriptor> pred(n);
  constexpr std::uint32_t inf = std::numeric_limits<std::uint32_t>::max();
  auto run = [&](int source) {
    boost::dijkstra_shortest_paths(
        g, static_cast<BglLabelGraph::vertex_descriptor>(source),
        boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
            .distance_map(boost::make_iterator_property_map(label.begin(), boost::get(boost::vertex_index, g)))
            .weight_map(boost::get(&Arc::w, g))
            .distance_compare(LabelLess())
            .distance_combine(LabelPlus())
            .distance_inf(Label{inf, inf, inf})
            .distance_zero(Label{0, 0, 0}));
  };
  // The peer computes what we compute: the same time and distance labels (cost is not compared
  // by the tie rule, so equal paths may differ in it), below the desk's 16-bit cap.
  {
    MtxSearch search;
    MtxLabels ours;
    long differ = 0;
    for (int src : {0, 7777, 15999}) {
      search.run(kv_graph(), src, 'T', ours);
      run(src);
      for (std::size_t i = 0; i < n; ++i)
        if (label[i].time < kMtxLabelCap && label[i].distance < kMtxLabelCap &&
            (ours.time[i] != label[i].time || ours.distance[i] != label[i].distance))
          ++differ;
    }
    state.counters["labels_differing"] = static_cast<double>(differ);
  }
  int source = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    boost::dijkstra_shortest_paths(
        g, static_cast<BglLabelGraph::vertex_descriptor>(source),
        boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
            .distance_map(boost::make_iterator_property_map(label.begin(), boost::get(boost::vertex_index, g)))
            .weight_map(boost::get(&Arc::w, g))
            .distance_compare(LabelLess())
            .distance_combine(LabelPlus())
            .distance_inf(Label{inf, inf, inf})
            .distance_zero(Label{0, 0, 0}));
    benchmark::DoNotOptimize(label.data());
    source = (source + 997) % static_cast<int>(n);
  }
  g_us_boost_labels = per_source_us(state, t0);
}
BENCHMARK(BM_BoostDijkstraLabelsPerSource)->Unit(benchmark::kMicrosecond);

// The whole matrix: every node a source, rows laid out as in the file and handed over in
// order, on 1 to 8 threads.
void BM_FullMatrix(benchmark::State& state) {
  const MtxGraph& g = kv_graph();
  MatrixHandle layout;
  layout.nodes = static_cast<std::int16_t>(g.nodes);
  layout.rows = layout.nodes;
  layout.row_bytes = 8 * g.nodes;
  std::uint64_t check = 0;
  for (auto _ : state) {
    MtxRowJob job;
    job.graph = &g;
    job.layout = &layout;
    job.criterion = 'T';
    job.threads = static_cast<int>(state.range(0));
    job.sink = [&](int, const MtxLabels& labels) {
      check += labels.time[17];
      return 0;
    };
    mtx_compute_rows(job);
  }
  benchmark::DoNotOptimize(check);
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(g.nodes), benchmark::Counter::kIsIterationInvariantRate);
  const double file_bytes = static_cast<double>(mtx_file_size(g.nodes, g.nodes, 0));
  state.counters["file_bytes"] = file_bytes;
}
BENCHMARK(BM_FullMatrix)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_us_kv > 0) {
    std::printf("\nper source: ours %.1f us; Boost time only %.1f us (%.2f of ours); Boost with the desk's "
                "labels %.1f us (%.2f of ours)\n",
                g_us_kv, g_us_boost, g_us_boost / g_us_kv, g_us_boost_labels, g_us_boost_labels / g_us_kv);
  }
  return 0;
}
