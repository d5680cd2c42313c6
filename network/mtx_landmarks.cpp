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
// order. But the row takes a node's final labels in the bucket of its criterion label, buckets
// in order: of the links into a node whose labels add up, the one from the node of the smallest
// criterion label is met first. Walking back from the target along those links gives the row's
// third label; where several nodes of that label lead in, the order within a bucket decides,
// so the walk keeps the least and the most third label over them. Where those agree, that is
// the row's label; where they differ (or a link of nothing in both labels could close a loop of
// equal labels, or a label reaches the cap), the plain search answers.

#include <algorithm>
#include <functional>
#include <queue>

#include "network/mtx_graph.h"

namespace {

constexpr std::uint8_t kTaken = 1;    // taken from the queue: its labels are final
constexpr std::uint8_t kOnStack = 2;  // the third-label walk is inside it
constexpr std::uint8_t kDone = 4;     // its least and most third labels are known
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;  // bound not worked out yet
constexpr std::uint32_t kCannot = 0xFFFFFFFE;   // the node cannot reach the target
constexpr std::uint32_t kQueueLimit = 0xFFFD;   // the highest bucket the led search queues in
constexpr std::size_t kMtxActiveLandmarks = 4;   // landmarks asked at every node of one search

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
  std::vector<std::uint32_t> fill(lm.in_first.begin(), lm.in_first.end() - 1);
  for (std::size_t u = 0; u < n; ++u) {
    for (std::uint32_t a = g.first[u]; a < g.first[u + 1]; ++a) {
      MtxArc r = g.arcs[a];
      const std::size_t v = r.to;
      r.to = static_cast<std::uint16_t>(u);
      lm.in_arcs[fill[v]++] = r;
    }
  }
  lm.count = std::clamp(count, 0, g.nodes);
  const auto k = static_cast<std::size_t>(lm.count);
  lm.bound.assign(n * 2 * k, kMtxFar);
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
      lm.bound[v * 2 * k + 2 * i] = from[v];
      lm.bound[v * 2 * k + 2 * i + 1] = to[v];
      const std::uint64_t there_back = std::uint64_t(from[v] == kMtxFar ? 0 : from[v]) + (to[v] == kMtxFar ? 0 : to[v]);
      score[v] = std::min<std::uint32_t>(score[v], static_cast<std::uint32_t>(std::min<std::uint64_t>(there_back, kMtxFar - 1)));
    }
  }
  return lm;
}

void MtxSearch::reset_lead(std::size_t n) {
  constexpr Lead kBlank{kMtxFar, kMtxFar, kUnknown, -1, 0, 0, 0, 0};
  if (lead_.size() != n) {
    lead_.assign(n, kBlank);
  } else {
    for (std::int32_t v : lead_touched_) lead_[static_cast<std::size_t>(v)] = kBlank;
  }
  lead_touched_.clear();
}

template <char C>
bool MtxSearch::lead(const MtxGraph& g, const MtxLandmarks& lm, std::int32_t source, std::int32_t target,
                     MtxNodeLabels& out) {
  const auto k = static_cast<std::size_t>(lm.count);
  const std::uint32_t* const bound = lm.bound.data();
  const std::uint32_t* const tb = bound + static_cast<std::size_t>(target) * 2 * k;
  // The bound of one landmark: the least label still to go from v to the target, or kCannot
  // where the landmark shows the target out of v's reach (v reaches a landmark the target
  // cannot be reached from, or the target reaches one v cannot).
  auto one = [&](const std::uint32_t* b, std::size_t i) -> std::uint32_t {
    std::uint32_t h = 0;
    const std::uint32_t lv = b[2 * i], lt = tb[2 * i];  // landmark to v, landmark to target
    if (lt == kMtxFar) {
      if (lv != kMtxFar) return kCannot;
    } else if (lv != kMtxFar && lt > lv) {
      h = lt - lv;
    }
    const std::uint32_t vl = b[2 * i + 1], tl = tb[2 * i + 1];  // v to landmark, target to landmark
    if (vl == kMtxFar) {
      if (tl != kMtxFar) return kCannot;
    } else if (tl != kMtxFar && vl > tl) {
      h = std::max(h, vl - tl);
    }
    return h;
  };
  // Only the landmarks that bound the source best are asked at every node (any subset gives
  // a consistent bound; a few good ones cost less than all).
  active_.clear();
  {
    const std::uint32_t* b = bound + static_cast<std::size_t>(source) * 2 * k;
    std::pair<std::uint32_t, std::uint32_t> best[kMtxActiveLandmarks];
    std::size_t have = 0;
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t h = one(b, i);
      if (h == kCannot) {
        out = {};
        return true;
      }
      std::pair<std::uint32_t, std::uint32_t> x{h, static_cast<std::uint32_t>(i)};
      if (have < kMtxActiveLandmarks) {
        best[have++] = x;
      } else {
        auto least = std::min_element(best, best + have);
        if (*least < x) *least = x;
      }
    }
    for (std::size_t i = 0; i < have; ++i) active_.push_back(best[i].second);
  }
  auto bound_of = [&](std::int32_t v) -> std::uint32_t {
    const std::uint32_t* b = bound + static_cast<std::size_t>(v) * 2 * k;
    std::uint32_t h = 0;
    for (const std::uint32_t i : active_) {
      const std::uint32_t x = one(b, i);
      if (x == kCannot) return kCannot;
      h = std::max(h, x);
    }
    return h;
  };

  Lead* const node = lead_.data();
  std::int32_t* const bucket = bucket_.data();
  const std::uint32_t* const first = g.first.data();
  const MtxArc* const arcs = g.arcs.data();
  if (pool_.size() < g.arcs.size() + 1) pool_.resize(g.arcs.size() + 1);
  Entry* pool = pool_.data();
  std::size_t used = 0, cap = pool_.size();
  auto push = [&](std::int32_t v, std::uint32_t r) {
    if (used == cap) {
      pool_.resize(2 * cap);
      pool = pool_.data();
      cap = pool_.size();
    }
    auto idx = static_cast<std::int32_t>(used++);
    pool[idx] = {v, bucket[r]};
    bucket[r] = idx;
    node[v].entry = idx;
  };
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
  node[source].key = node[source].tie = 0;
  push(source, hs);
  std::uint32_t at = hs, top = hs;
  bool overflow = false;
  for (;;) {
    while (at <= top && bucket[at] < 0) ++at;
    if (at > top) break;
    // The target's bound is 0: once the sweep passes its label, no node left can lead to it
    // with a smaller one, nor with an equal one and a smaller tie-breaker.
    if (at > node[target].key) {
      for (std::uint32_t r = at; r <= top; ++r) bucket[r] = -1;
      break;
    }
    const std::int32_t e = bucket[at];
    bucket[at] = pool[e].next;
    const std::int32_t b = pool[e].node;
    if (node[b].entry != e) continue;
    node[b].entry = -1;
    node[b].state |= kTaken;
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
      push(v, static_cast<std::uint32_t>(r));
      if (r > top) top = static_cast<std::uint32_t>(r);
    }
  }
  const Lead& t = node[target];
  if (t.key == kMtxFar) {
    if (overflow) return false;
    out = {};  // nothing that can reach the target is reached
    return true;
  }
  // Saturated labels in the row: the row's own rules of the cap decide.
  if (t.key >= kMtxLabelCap || t.tie >= kMtxLabelCap || !(t.state & kTaken)) return false;

  // The least and most third label over the paths with the target's labels: a walk back over
  // the links whose two labels add up exactly, each node worked out once.
  node[source].state |= kDone;
  node[source].lo = node[source].hi = 0;
  const std::uint32_t* const in_first = lm.in_first.data();
  const MtxArc* const in_arcs = lm.in_arcs.data();
  stack_.clear();
  // Of the links into a node whose labels add up, the row keeps the one from the node it took
  // first: the one of the smallest label (a node's final labels are taken in the bucket of its
  // label, buckets in order). Only among several of that label does its order within a bucket
  // matter, and there the walk keeps the least and the most.
  auto open = [&](std::int32_t v) -> bool {
    Lead& x = node[v];
    x.state |= kOnStack;
    x.lo = kMtxFar;
    x.hi = 0;
    x.first = kMtxFar;
    for (std::uint32_t a = in_first[v]; a < in_first[v + 1]; ++a) {
      const MtxArc& arc = in_arcs[a];
      const Lead& y = node[arc.to];
      if (!(y.state & kTaken) || y.key + key_of<C>(arc) != x.key || y.tie + tie_of<C>(arc) != x.tie) continue;
      // A link of nothing in both labels can close a loop of equal labels.
      if (key_of<C>(arc) == 0 && tie_of<C>(arc) == 0) return false;
      x.first = std::min(x.first, y.key);
    }
    if (x.first == kMtxFar) return false;  // no way in: the labels do not add up (cannot happen)
    stack_.push_back({v, in_first[v]});
    return true;
  };
  if (!(node[target].state & kDone) && !open(target)) return false;
  while (!stack_.empty()) {
    auto& [v, a] = stack_.back();
    Lead& x = node[v];
    if (a == in_first[v + 1]) {
      x.state = static_cast<std::uint8_t>((x.state & ~kOnStack) | kDone);
      stack_.pop_back();
      continue;
    }
    const MtxArc& arc = in_arcs[a];
    const std::int32_t u = arc.to;
    const Lead& y = node[u];
    if (y.key != x.first || !(y.state & kTaken) || y.key + key_of<C>(arc) != x.key ||
        y.tie + tie_of<C>(arc) != x.tie) {
      ++a;
      continue;
    }
    if (y.state & kOnStack) return false;
    if (!(y.state & kDone)) {
      if (!open(u)) return false;
      continue;
    }
    const std::uint32_t w = third_of<C>(arc);
    x.lo = std::min(x.lo, std::min<std::uint32_t>(y.lo + w, kMtxLabelCap));
    x.hi = std::max(x.hi, std::min<std::uint32_t>(y.hi + w, kMtxLabelCap));
    ++a;
  }
  if (t.lo != t.hi) return false;
  const auto key = static_cast<std::uint16_t>(t.key), tie = static_cast<std::uint16_t>(t.tie),
             third = static_cast<std::uint16_t>(t.lo);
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
