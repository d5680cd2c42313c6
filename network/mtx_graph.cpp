#include "network/mtx_graph.h"

#include <algorithm>

MtxGraphBuilder::MtxGraphBuilder(std::int32_t nodes) : nodes_(nodes) {}

void MtxGraphBuilder::add(std::int32_t from, const MtxArc& arc) {
  from_.push_back(from);
  arcs_.push_back(arc);
}

MtxGraph MtxGraphBuilder::finish() {
  MtxGraph g;
  g.nodes = nodes_;
  g.first.assign(static_cast<std::size_t>(nodes_) + 1, 0);
  for (std::int32_t f : from_) ++g.first[static_cast<std::size_t>(f) + 1];
  for (std::int32_t i = 0; i < nodes_; ++i) g.first[i + 1] += g.first[i];
  g.arcs.resize(arcs_.size());
  // Each node's arcs go in the reverse of the order they were added: the desk put every new
  // link in front of its node's list.
  std::vector<std::uint32_t> fill(g.first.begin() + 1, g.first.end());
  for (std::size_t k = 0; k < arcs_.size(); ++k) g.arcs[--fill[from_[k]]] = arcs_[k];
  from_.clear();
  arcs_.clear();
  return g;
}

MtxSearch::MtxSearch() : bucket_(65536, -1) {}

void MtxSearch::run(const MtxGraph& g, std::int32_t source, char criterion, MtxLabels& out) {
  const auto n = static_cast<std::size_t>(g.nodes);
  out.distance.assign(n, kMtxUnreached);
  out.time.assign(n, kMtxUnreached);
  out.cost.assign(n, kMtxUnreached);
  out.pred.assign(n, -1);
  current_.assign(n, -1);
  pool_.clear();
  if (source < 0 || static_cast<std::size_t>(source) >= n) return;

  std::uint16_t* const dist = out.distance.data();
  std::uint16_t* const time = out.time.data();
  std::uint16_t* const cost = out.cost.data();
  std::int16_t* const pred = out.pred.data();
  std::int32_t* const bucket = bucket_.data();
  std::int32_t* const cur = current_.data();
  const std::uint32_t* const first = g.first.data();
  const MtxArc* const arcs = g.arcs.data();

  // The label the queue is sorted by, and the one that breaks its ties.
  std::uint16_t* key = time;
  std::uint16_t* second = dist;
  if (criterion == 'D') {
    key = dist;
    second = time;
  } else if (criterion == 'C') {
    key = cost;
    second = time;
  }

  auto push = [&](std::int32_t v, std::uint16_t k) {
    auto idx = static_cast<std::int32_t>(pool_.size());
    pool_.push_back({v, bucket[k]});
    bucket[k] = idx;
    cur[v] = idx;
  };

  dist[source] = time[source] = cost[source] = 0;
  pred[source] = static_cast<std::int16_t>(source);
  push(source, 0);
  // Labels only grow along a path (saturating at 0xFFFE), so the smallest label in the queue
  // never falls below the one last taken and one forward sweep over the buckets suffices.
  std::uint32_t at = 0;
  std::uint32_t top = 0;
  for (;;) {
    while (at <= top && bucket[at] < 0) ++at;
    if (at > top) break;
    std::int32_t e = bucket[at];
    bucket[at] = pool_[e].next;
    std::int32_t b = pool_[e].node;
    if (cur[b] != e) continue;  // moved since; its live entry is elsewhere
    cur[b] = -1;
    const std::uint16_t tb = time[b], db = dist[b], cb = cost[b];
    for (std::uint32_t a = first[b], end = first[b + 1]; a < end; ++a) {
      const MtxArc& arc = arcs[a];
      const std::int32_t f = arc.to;
      std::uint32_t t = std::uint32_t{tb} + arc.time;
      std::uint32_t d = std::uint32_t{db} + arc.distance;
      std::uint32_t c = std::uint32_t{cb} + arc.cost;
      if (t > kMtxLabelCap) t = kMtxLabelCap;
      if (d > kMtxLabelCap) d = kMtxLabelCap;
      if (c > kMtxLabelCap) c = kMtxLabelCap;
      std::uint32_t nk, ns;
      if (key == time) {
        nk = t;
        ns = d;
      } else if (key == dist) {
        nk = d;
        ns = t;
      } else {
        nk = c;
        ns = t;
      }
      if (nk < key[f] || (nk == key[f] && ns < second[f])) {
        time[f] = static_cast<std::uint16_t>(t);
        dist[f] = static_cast<std::uint16_t>(d);
        cost[f] = static_cast<std::uint16_t>(c);
        pred[f] = static_cast<std::int16_t>(b);
        push(f, static_cast<std::uint16_t>(nk));
        if (nk > top) top = nk;
      }
    }
  }
}

void mtx_shortest_paths(const MtxGraph& g, std::int32_t source, char criterion, MtxLabels& out) {
  MtxSearch s;
  s.run(g, source, criterion, out);
}
