#include "network/mtx_graph.h"

#include <algorithm>

MtxGraphBuilder::MtxGraphBuilder(std::int32_t nodes) : nodes_(nodes) {}

void MtxGraphBuilder::add(std::int32_t from, const MtxArc& arc, char type) {
  from_.push_back(from);
  arcs_.push_back(arc);
  types_.push_back(type);
}

MtxGraph MtxGraphBuilder::finish() {
  MtxGraph g;
  g.nodes = nodes_;
  g.first.assign(static_cast<std::size_t>(nodes_) + 1, 0);
  for (std::int32_t f : from_) ++g.first[static_cast<std::size_t>(f) + 1];
  for (std::int32_t i = 0; i < nodes_; ++i) g.first[i + 1] += g.first[i];
  g.arcs.resize(arcs_.size());
  g.types.resize(arcs_.size());
  // Each node's arcs go in the reverse of the order they were added: the desk put every new
  // link in front of its node's list.
  std::vector<std::uint32_t> fill(g.first.begin() + 1, g.first.end());
  for (std::size_t k = 0; k < arcs_.size(); ++k) {
    std::uint32_t at = --fill[static_cast<std::size_t>(from_[k])];
    g.arcs[at] = arcs_[k];
    g.types[at] = types_[k];
  }
  from_.clear();
  arcs_.clear();
  types_.clear();
  return g;
}

MtxSearch::MtxSearch() : bucket_(65536, -1) {}

MtxSearch::Queue::Queue(MtxSearch& s, std::size_t arcs, std::uint32_t start) : s_(s), at_(start), top_(start) {
  if (s_.pool_.size() < arcs + 1) s_.pool_.resize(arcs + 1);
  bucket_ = s_.bucket_.data();
  pool_ = s_.pool_.data();
  cap_ = s_.pool_.size();
}

void MtxSearch::Queue::grow() {
  s_.pool_.resize(2 * cap_);
  pool_ = s_.pool_.data();
  cap_ = s_.pool_.size();
}

template <char C>
void MtxSearch::search(const MtxGraph& g, std::int32_t source, const std::int32_t* targets, std::size_t count) {
  Node* const node = nodes_.data();
  const std::uint32_t* const first = g.first.data();
  const MtxArc* const arcs = g.arcs.data();

  // Labels only grow along a path (saturating at 0xFFFE), so the smallest label in the queue
  // never falls below the one last taken and one forward sweep over the buckets suffices.
  // Within a bucket the last node queued is taken first, as in the desk's sorted list.
  Queue q(*this, g.arcs.size(), 0);
  node[source] = {0, 0, 0, static_cast<std::int16_t>(source), -1};
  touched_.push_back(source);
  node[source].entry = q.push(source, 0);
  auto key = [](const Node& x) -> std::uint32_t {
    if constexpr (C == 'D') return x.distance;
    else if constexpr (C == 'C') return x.cost;
    else return x.time;
  };
  // With targets, the search ends once every entry still queued has a label above all of
  // theirs: their labels are final. Relaxations only queue labels of the bucket taken or above,
  // so the targets' largest label need only be looked at when the sweep moves on.
  std::uint32_t seen = 0xFFFFFFFF, limit = 0;
  while (q.next()) {
    if (count > 0 && q.at() != seen) {
      seen = q.at();
      limit = 0;
      for (std::size_t t = 0; t < count; ++t) limit = std::max(limit, key(node[targets[t]]));
      if (q.at() > limit) {
        q.drop();
        break;
      }
    }
    const auto [b, e] = q.take();
    if (node[b].entry != e) continue;  // moved since; its live entry is elsewhere
    node[b].entry = -1;
    const std::uint32_t tb = node[b].time, db = node[b].distance, cb = node[b].cost;
    for (std::uint32_t a = first[b], end = first[b + 1]; a < end; ++a) {
      const MtxArc& arc = arcs[a];
      Node& f = node[arc.to];
      std::uint32_t t = tb + arc.time;
      std::uint32_t d = db + arc.distance;
      std::uint32_t c = cb + arc.cost;
      if (t > kMtxLabelCap) t = kMtxLabelCap;
      if (d > kMtxLabelCap) d = kMtxLabelCap;
      if (c > kMtxLabelCap) c = kMtxLabelCap;
      std::uint32_t nk, ns, fk, fs;
      if constexpr (C == 'D') {
        nk = d, ns = t, fk = f.distance, fs = f.time;
      } else if constexpr (C == 'C') {
        nk = c, ns = t, fk = f.cost, fs = f.time;
      } else {
        nk = t, ns = d, fk = f.time, fs = f.distance;
      }
      if (nk < fk || (nk == fk && ns < fs)) {
        if (f.pred < 0) touched_.push_back(arc.to);
        f.time = static_cast<std::uint16_t>(t);
        f.distance = static_cast<std::uint16_t>(d);
        f.cost = static_cast<std::uint16_t>(c);
        f.pred = static_cast<std::int16_t>(b);
        f.entry = q.push(arc.to, nk);
      }
    }
  }
}

void MtxSearch::reset(std::size_t n) {
  constexpr Node kBlank{kMtxUnreached, kMtxUnreached, kMtxUnreached, -1, -1};
  if (nodes_.size() != n) {
    nodes_.assign(n, kBlank);
  } else {
    for (std::int32_t v : touched_) nodes_[static_cast<std::size_t>(v)] = kBlank;
  }
  touched_.clear();
}

void MtxSearch::run(const MtxGraph& g, std::int32_t source, char criterion, MtxLabels& out) {
  const auto n = static_cast<std::size_t>(g.nodes);
  reset(n);
  if (source >= 0 && static_cast<std::size_t>(source) < n) {
    if (criterion == 'D') {
      search<'D'>(g, source, nullptr, 0);
    } else if (criterion == 'C') {
      search<'C'>(g, source, nullptr, 0);
    } else {
      search<'T'>(g, source, nullptr, 0);
    }
  }
  out.distance.resize(n);
  out.time.resize(n);
  out.cost.resize(n);
  out.pred.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.distance[i] = nodes_[i].distance;
    out.time[i] = nodes_[i].time;
    out.cost[i] = nodes_[i].cost;
    out.pred[i] = nodes_[i].pred;
  }
}

void MtxSearch::run_to_many(const MtxGraph& g, std::int32_t source, const std::int32_t* targets, std::size_t count,
                            char criterion, MtxNodeLabels* out) {
  const auto n = static_cast<std::size_t>(g.nodes);
  auto inside = [n](std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < n; };
  std::vector<std::int32_t> valid;
  valid.reserve(count);
  for (std::size_t t = 0; t < count; ++t)
    if (inside(targets[t])) valid.push_back(targets[t]);
  for (std::size_t t = 0; t < count; ++t) out[t] = {};
  if (!inside(source) || valid.empty()) return;
  reset(n);
  if (criterion == 'D') {
    search<'D'>(g, source, valid.data(), valid.size());
  } else if (criterion == 'C') {
    search<'C'>(g, source, valid.data(), valid.size());
  } else {
    search<'T'>(g, source, valid.data(), valid.size());
  }
  for (std::size_t t = 0; t < count; ++t) {
    if (!inside(targets[t])) continue;
    const Node& x = nodes_[static_cast<std::size_t>(targets[t])];
    out[t] = {x.distance, x.time, x.cost};
  }
}

MtxNodeLabels MtxSearch::run_to(const MtxGraph& g, std::int32_t source, std::int32_t target, char criterion) {
  MtxNodeLabels out;
  run_to_many(g, source, &target, 1, criterion, &out);
  return out;
}

void mtx_shortest_paths(const MtxGraph& g, std::int32_t source, char criterion, MtxLabels& out) {
  MtxSearch s;
  s.run(g, source, criterion, out);
}
