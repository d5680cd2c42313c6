// The search toward one target led by landmark bounds, and the landmarks it is led by.
//
// A leg of a route needs the labels the whole row gives its destination. The plain search to the
// target takes every node whose label lies below the target's, which for legs across the
// network is most of it. Led by a lower bound of the label still to go (from the labels of a few
// landmarks, by the triangle inequality), the search takes only the nodes that can lie on a best
// path to the target: it finds the target's criterion label and its tie-breaker exactly.
//
// The third label is another matter: the row keeps, of the paths with both labels equal, the
// first its own order of taking nodes comes upon, and the led search takes nodes in another
// order. But that order can be told from the labels: the row takes buckets in order, and within
// a bucket the node queued last first; a node is queued with its final labels when the
// predecessor it keeps is taken, that node's links in turn. So of the links into a node whose
// labels add up, the row relaxes first the one from the node of the smallest criterion label,
// and among several of that label the one taken first: the one queued last, which goes back to
// the order in which their own predecessors were taken. Walking back from the target along
// those links gives the row's path and its third label. Where a node was queued from one of the
// same label (a link of no criterion label), its place in the bucket is not told by that rule,
// and where a link of nothing in both labels could close a loop of equal labels, or a label
// reaches the cap, the plain search answers.

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>

#include "network/mtx_graph.h"

namespace {

constexpr std::uint8_t kOnStack = 2;  // the third-label walk is inside it
constexpr std::uint8_t kDone = 4;     // the predecessor the row keeps there is known
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;  // bound not worked out yet
constexpr std::uint32_t kCannot = 0xFFFFFFFE;   // the node cannot reach the target
constexpr std::uint32_t kQueueLimit = 0xFFFD;   // the highest bucket the led search queues in
constexpr std::size_t kSlots = kMtxLandmarkSlots;

template <char C>
std::uint32_t key_of(const MtxArc& a) {
  if constexpr (C == 'D') return a.distance;
  else if constexpr (C == 'C') return a.cost;
  else return a.time;
}
template <char C>
std::uint32_t tie_of(const MtxArc& a) {
  if constexpr (C == 'T') return a.distance;
  else return a.time;
}
template <char C>
std::uint32_t third_of(const MtxArc& a) {
  if constexpr (C == 'C') return a.distance;
  else return a.cost;
}

std::uint32_t key_of(char c, const MtxArc& a) { return c == 'D' ? key_of<'D'>(a) : c == 'C' ? key_of<'C'>(a) : key_of<'T'>(a); }

// Exact, unsaturated labels of one criterion from `source` over the arcs `first`/`arcs`.
void exact_labels(std::int32_t nodes, const std::vector<std::uint32_t>& first, const std::vector<MtxArc>& arcs,
                  char c, std::int32_t source, std::vector<std::uint32_t>& out) {
  out.assign(static_cast<std::size_t>(nodes), kMtxFar);
  using Item = std::pair<std::uint32_t, std::int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
  out[static_cast<std::size_t>(source)] = 0;
  q.push({0, source});
  while (!q.empty()) {
    const auto [d, u] = q.top();
    q.pop();
    if (d != out[static_cast<std::size_t>(u)]) continue;
    for (std::uint32_t a = first[static_cast<std::size_t>(u)]; a < first[static_cast<std::size_t>(u) + 1]; ++a) {
      const std::uint32_t nd = d + key_of(c, arcs[a]);
      std::uint32_t& v = out[arcs[a].to];
      if (nd < v) {
        v = nd;
        q.push({nd, arcs[a].to});
      }
    }
  }
}

// Eight 16-bit lanes: a node's labels from the landmarks, or to them.
using Lanes = std::uint16_t __attribute__((vector_size(16)));
static_assert(kSlots == 8, "one vector of lanes holds the labels of all landmark slots");

Lanes lanes_at(const std::uint16_t* p) {
  Lanes x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The target's side of the bound of a search, taken once per search.
struct TargetLanes {
  Lanes from;       // from each landmark to the target
  Lanes to;         // from the target to each landmark
  Lanes from_far;   // all ones where the landmark does not reach the target
  Lanes to_reach;   // all ones where the target reaches the landmark
};

TargetLanes target_lanes(const std::uint16_t* b) {
  const Lanes far = Lanes{} + kMtxLandmarkFar;
  TargetLanes t;
  t.from = lanes_at(b);
  t.to = lanes_at(b + kSlots);
  t.from_far = reinterpret_cast<Lanes>(t.from == far);
  t.to_reach = reinterpret_cast<Lanes>(t.to != far);
  return t;
}

// The least label still to go from a node (its labels at `b`) to the target, by every landmark
// at once: from a landmark L, label(L, target) - label(L, v); to it, label(v, L) - label(target,
// L); the largest of those above 0. kCannot where a landmark shows the target out of the node's
// reach: the landmark reaches the node but not the target, or the target reaches it but the
// node does not. A label the landmark's search did not reach bounds nothing otherwise.
std::uint32_t lanes_bound(const TargetLanes& t, const std::uint16_t* b) {
  const Lanes far = Lanes{} + kMtxLandmarkFar;
  const Lanes from = lanes_at(b), to = lanes_at(b + kSlots);
  const Lanes cannot = (t.from_far & ~reinterpret_cast<Lanes>(from == far)) |
                       (reinterpret_cast<Lanes>(to == far) & t.to_reach);
  // Differences below 0 count as 0; a label the landmark's search did not reach is the largest
  // there is, so subtracted it gives 0.
  const Lanes a = (t.from - from) & reinterpret_cast<Lanes>(t.from > from);
  const Lanes c = (to - t.to) & reinterpret_cast<Lanes>(to > t.to);
  const Lanes m = a > c ? a : c;
  std::uint64_t half[2];
  std::memcpy(half, &cannot, sizeof half);
  if ((half[0] | half[1]) != 0) return kCannot;
  std::uint16_t h = 0;
  for (std::size_t i = 0; i < kSlots; ++i) h = m[i] > h ? m[i] : h;
  return h;
}

}  // namespace

char mtx_criterion(char criterion) { return criterion == 'D' || criterion == 'C' ? criterion : 'T'; }

MtxLandmarks mtx_build_landmarks(const MtxGraph& g, char criterion, int count) {
  count = std::max(count, 0);
  MtxLandmarks lm;
  lm.criterion = mtx_criterion(criterion);
  lm.nodes = g.nodes;
  lm.arcs = g.arcs.size();
  const auto n = static_cast<std::size_t>(std::max(g.nodes, 0));
  if (n == 0 || g.first.size() != n + 1) return lm;
  // The links turned round.
  lm.in_first.assign(n + 1, 0);
  for (const MtxArc& a : g.arcs) ++lm.in_first[std::size_t(a.to) + 1];
  for (std::size_t v = 0; v < n; ++v) lm.in_first[v + 1] += lm.in_first[v];
  lm.in_arcs.resize(g.arcs.size());
  lm.in_index.resize(g.arcs.size());
  std::vector<std::uint32_t> fill(lm.in_first.begin(), lm.in_first.end() - 1);
  for (std::size_t u = 0; u < n; ++u) {
    for (std::uint32_t a = g.first[u]; a < g.first[u + 1]; ++a) {
      MtxArc r = g.arcs[a];
      const std::size_t v = r.to;
      r.to = static_cast<std::uint16_t>(u);
      lm.in_index[fill[v]] = a;
      lm.in_arcs[fill[v]++] = r;
    }
  }
  lm.count = std::clamp(count, 0, std::min(g.nodes, kMtxLandmarkSlots));
  const auto k = static_cast<std::size_t>(lm.count);
  lm.bound.assign(n * 2 * kSlots, 0);
  auto held = [](std::uint32_t x) {
    return x == kMtxFar ? kMtxLandmarkFar : static_cast<std::uint16_t>(std::min<std::uint32_t>(x, kMtxLandmarkCap));
  };
  // Each landmark is the node farthest, there and back, from those chosen before (the first
  // the farthest from node 0); a node none of them reaches counts as near, so that a node
  // without links is never chosen while the network has others.
  std::vector<std::uint32_t> from, to, score(n, kMtxFar);
  exact_labels(g.nodes, g.first, g.arcs, lm.criterion, 0, from);
  for (std::size_t i = 0; i < k; ++i) {
    std::size_t best = 0;
    std::uint32_t best_score = 0;
    for (std::size_t v = 0; v < n; ++v) {
      const std::uint32_t s = i == 0 ? (from[v] == kMtxFar ? 0 : from[v]) : score[v];
      if (s > best_score) best = v, best_score = s;
    }
    const auto l = static_cast<std::int32_t>(best);
    exact_labels(g.nodes, g.first, g.arcs, lm.criterion, l, from);
    exact_labels(g.nodes, lm.in_first, lm.in_arcs, lm.criterion, l, to);
    for (std::size_t v = 0; v < n; ++v) {
      lm.bound[v * 2 * kSlots + i] = held(from[v]);
      lm.bound[v * 2 * kSlots + kSlots + i] = held(to[v]);
      const std::uint64_t there_back = std::uint64_t(from[v] == kMtxFar ? 0 : from[v]) + (to[v] == kMtxFar ? 0 : to[v]);
      score[v] = std::min<std::uint32_t>(score[v], static_cast<std::uint32_t>(std::min<std::uint64_t>(there_back, kMtxFar - 1)));
    }
  }
  return lm;
}

void MtxSearch::reset_lead(std::size_t n) {
  constexpr Lead kBlank{kMtxFar, kMtxFar, kUnknown, -1};
  constexpr Walk kUnwalked{0, 0, -1, 0, 0};
  if (lead_.size() != n) {
    lead_.assign(n, kBlank);
    walk_.assign(n, kUnwalked);
  } else {
    for (std::int32_t v : lead_touched_) lead_[static_cast<std::size_t>(v)] = kBlank;
    for (std::int32_t v : walk_touched_) walk_[static_cast<std::size_t>(v)] = kUnwalked;
  }
  lead_touched_.clear();
  walk_touched_.clear();
}

template <char C>
bool MtxSearch::lead(const MtxGraph& g, const MtxLandmarks& lm, std::int32_t source, std::int32_t target,
                     MtxNodeLabels& out) {
  const std::uint16_t* const bound = lm.bound.data();
  const TargetLanes tl = target_lanes(bound + static_cast<std::size_t>(target) * 2 * kSlots);
  auto bound_of = [&](std::int32_t v) { return lanes_bound(tl, bound + static_cast<std::size_t>(v) * 2 * kSlots); };

  Lead* const node = lead_.data();
  const std::uint32_t* const first = g.first.data();
  const MtxArc* const arcs = g.arcs.data();
  auto touch = [&](std::int32_t v) {
    if (node[v].bound == kUnknown) {
      node[v].bound = bound_of(v);
      lead_touched_.push_back(v);
    }
    return node[v].bound;
  };

  // The bound is consistent (it falls along a link by no more than the link's label), so the
  // label plus the bound never falls along a path and the buckets are swept once, as in the
  // plain search. Labels here are not saturated; a bucket past the queue's last is not
  // queued, and the plain search answers if that could matter.
  const std::uint32_t hs = touch(source);
  if (hs == kCannot) {
    out = {};
    return true;
  }
  if (hs > kQueueLimit) return false;
  Queue q(*this, g.arcs.size(), hs);
  node[source].key = node[source].tie = 0;
  node[source].entry = q.push(source, hs);
  bool overflow = false;
  while (q.next()) {
    // The target's bound is 0: once the sweep passes its label, no node left can lead to it
    // with a smaller one, nor with an equal one and a smaller tie-breaker.
    if (q.at() > node[target].key) {
      q.drop();
      break;
    }
    const auto [b, e] = q.take();
    if (node[b].entry != e) continue;
    node[b].entry = kLeadTaken;
    const std::uint32_t kb = node[b].key, sb = node[b].tie;
    for (std::uint32_t a = first[b], end = first[b + 1]; a < end; ++a) {
      const MtxArc& arc = arcs[a];
      const std::int32_t v = arc.to;
      const std::uint32_t kv = kb + key_of<C>(arc), sv = sb + tie_of<C>(arc);
      Lead& f = node[v];
      if (!(kv < f.key || (kv == f.key && sv < f.tie))) continue;
      const std::uint32_t h = touch(v);
      if (h == kCannot) continue;
      f.key = kv;
      f.tie = sv;
      const std::uint64_t r = std::uint64_t{kv} + h;
      if (r > kQueueLimit) {
        overflow = true;
        f.entry = -1;
        continue;
      }
      f.entry = q.push(v, static_cast<std::uint32_t>(r));
    }
  }
  const Lead& t = node[target];
  if (t.key == kMtxFar) {
    if (overflow) return false;
    out = {};  // nothing that can reach the target is reached
    return true;
  }
  // Saturated labels in the row: the row's own rules of the cap decide.
  if (t.key >= kMtxLabelCap || t.tie >= kMtxLabelCap || t.entry != kLeadTaken) return false;

  // The row's own path to the target and its third label: a walk back over the links whose two
  // labels add up exactly, each node worked out once, its predecessors before it.
  Walk* const walk = walk_.data();
  walk[source] = {0, 0, -1, 0, kDone};
  walk_touched_.push_back(source);
  const std::uint32_t* const in_first = lm.in_first.data();
  const MtxArc* const in_arcs = lm.in_arcs.data();
  const std::uint32_t* const in_index = lm.in_index.data();
  stack_.clear();
  // Whether the row relaxes link a1 (taken from node y1) before link a2 (from y2), both links of
  // nodes the walk is done with; unknown where the order within a bucket is not that of pushes
  // made before the bucket was reached. The row takes buckets in order; within one it takes
  // the node queued last first, and a node is queued with its final labels when the
  // predecessor it keeps is taken, each node's links in turn.
  enum class Order { kBefore, kAfter, kUnknown };
  auto before = [&](std::int32_t y1, std::uint32_t a1, std::int32_t y2, std::uint32_t a2) {
    for (;;) {
      if (y1 == y2) return a1 < a2 ? Order::kBefore : Order::kAfter;
      if (node[y1].key != node[y2].key) return node[y1].key < node[y2].key ? Order::kBefore : Order::kAfter;
      // One bucket: y1 is taken first if it was queued after y2. A predecessor of the same
      // label (a link of no criterion label) queued it while the bucket was being taken.
      const Walk& w1 = walk[y1];
      const Walk& w2 = walk[y2];
      if (w1.pred < 0 || w2.pred < 0 || node[w1.pred].key == node[y1].key || node[w2.pred].key == node[y2].key)
        return Order::kUnknown;
      y1 = w2.pred, a1 = w2.arc, y2 = w1.pred, a2 = w1.arc;
    }
  };
  // Of the links into a node whose labels add up, the row keeps the one it relaxes first: from a
  // node of the smallest criterion label, and among several of that label the first taken.
  auto open = [&](std::int32_t v) -> bool {
    const Lead& x = node[v];
    Walk& xw = walk[v];
    xw = {0, kMtxFar, -1, 0, kOnStack};
    walk_touched_.push_back(v);
    for (std::uint32_t a = in_first[v]; a < in_first[v + 1]; ++a) {
      const MtxArc& arc = in_arcs[a];
      const Lead& y = node[arc.to];
      if (y.entry != kLeadTaken || y.key + key_of<C>(arc) != x.key || y.tie + tie_of<C>(arc) != x.tie) continue;
      // A link of nothing in both labels can close a loop of equal labels.
      if (key_of<C>(arc) == 0 && tie_of<C>(arc) == 0) return false;
      xw.first = std::min(xw.first, y.key);
    }
    if (xw.first == kMtxFar) return false;  // no way in: the labels do not add up (cannot happen)
    stack_.push_back({v, in_first[v]});
    return true;
  };
  if (!(walk[target].state & kDone) && !open(target)) return false;
  while (!stack_.empty()) {
    auto& [v, a] = stack_.back();
    const Lead& x = node[v];
    Walk& xw = walk[v];
    if (a == in_first[v + 1]) {
      xw.state = kDone;
      stack_.pop_back();
      continue;
    }
    const MtxArc& arc = in_arcs[a];
    const std::int32_t u = arc.to;
    const Lead& y = node[u];
    if (y.key != xw.first || y.entry != kLeadTaken || y.key + key_of<C>(arc) != x.key ||
        y.tie + tie_of<C>(arc) != x.tie) {
      ++a;
      continue;
    }
    const Walk& yw = walk[u];
    if (yw.state & kOnStack) return false;
    if (!(yw.state & kDone)) {
      if (!open(u)) return false;
      continue;
    }
    const Order o = xw.pred < 0 ? Order::kBefore : before(u, in_index[a], xw.pred, xw.arc);
    if (o == Order::kUnknown) return false;
    if (o == Order::kBefore) {
      xw.pred = u;
      xw.arc = in_index[a];
      xw.third = std::min<std::uint32_t>(yw.third + third_of<C>(arc), kMtxLabelCap);
    }
    ++a;
  }
  const Walk& tw = walk[target];
  const auto key = static_cast<std::uint16_t>(t.key), tie = static_cast<std::uint16_t>(t.tie),
             third = static_cast<std::uint16_t>(tw.third);
  if constexpr (C == 'D') out = {key, tie, third};
  else if constexpr (C == 'C') out = {third, tie, key};
  else out = {tie, key, third};
  return true;
}

MtxNodeLabels MtxSearch::run_to(const MtxGraph& g, const MtxLandmarks* lm, std::int32_t source, std::int32_t target,
                                char criterion) {
  const auto n = static_cast<std::size_t>(g.nodes);
  if (source < 0 || static_cast<std::size_t>(source) >= n || target < 0 || static_cast<std::size_t>(target) >= n)
    return {};
  const char c = mtx_criterion(criterion);
  if (lm != nullptr && lm->fits(g, c) && lm->count > 0) {
    reset_lead(n);
    MtxNodeLabels out;
    const bool done = c == 'D'   ? lead<'D'>(g, *lm, source, target, out)
                      : c == 'C' ? lead<'C'>(g, *lm, source, target, out)
                                 : lead<'T'>(g, *lm, source, target, out);
    if (done) {
      ++stats_.led;
      return out;
    }
    ++stats_.plain;
  }
  return run_to(g, source, target, criterion);
}
