#include "network/mtx_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <tuple>

#include "network/mtx_load.h"
#include "network/mtx_test_util.h"
#include "network/net_formulas.h"

namespace {

struct Link {
  int from, to;
  std::uint16_t time, distance, cost;
};

MtxGraph make_graph(int n, const std::vector<Link>& links) {
  MtxGraphBuilder b(n);
  for (const Link& l : links) b.add(l.from, {static_cast<std::uint16_t>(l.to), l.time, l.distance, l.cost});
  return b.finish();
}

std::uint16_t sat(std::uint32_t v) { return static_cast<std::uint16_t>(v > 65534 ? 65534 : v); }

// Plain Dijkstra on the pair (criterion label, tie label) with a binary heap.
void plain_dijkstra(int n, const std::vector<Link>& links, int s, char c,
                    std::vector<std::uint16_t>& key, std::vector<std::uint16_t>& tie) {
  key.assign(n, 0xFFFF);
  tie.assign(n, 0xFFFF);
  using Item = std::tuple<std::uint32_t, std::uint32_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
  key[s] = tie[s] = 0;
  q.emplace(0, 0, s);
  while (!q.empty()) {
    auto [k, t, v] = q.top();
    q.pop();
    if (k != key[v] || t != tie[v]) continue;
    for (const Link& l : links) {
      if (l.from != v) continue;
      std::uint16_t lk = c == 'D' ? l.distance : c == 'C' ? l.cost : l.time;
      std::uint16_t lt = c == 'T' ? l.distance : l.time;
      std::uint16_t nk = sat(k + lk), nt = sat(t + lt);
      if (nk < key[l.to] || (nk == key[l.to] && nt < tie[l.to])) {
        key[l.to] = nk;
        tie[l.to] = nt;
        q.emplace(nk, nt, l.to);
      }
    }
  }
}

// The desk's own search: adjacency lists with new links in front, a queue kept as a sorted
// linked list in which a node goes in front of the first queued node whose label is not below
// its new one.
MtxLabels desk_search(int n, const std::vector<Link>& links, int s, char c) {
  std::vector<std::vector<Link>> adj(n);
  for (const Link& l : links) adj[l.from].insert(adj[l.from].begin(), l);
  MtxLabels L;
  L.distance.assign(n, 0xFFFF);
  L.time.assign(n, 0xFFFF);
  L.cost.assign(n, 0xFFFF);
  L.pred.assign(n, -1);
  std::vector<int> next(n, -1), inq(n, 0);
  auto& key = c == 'D' ? L.distance : c == 'C' ? L.cost : L.time;
  L.distance[s] = L.time[s] = L.cost[s] = 0;
  L.pred[s] = static_cast<std::int16_t>(s);
  inq[s] = 1;
  int head = s;
  while (head != -1) {
    int b = head;
    head = next[b];
    inq[b] = 0;
    for (const Link& l : adj[b]) {
      int f = l.to;
      std::uint16_t t = sat(L.time[b] + l.time), co = sat(L.cost[b] + l.cost),
                    d = sat(L.distance[b] + l.distance);
      bool better;
      if (c == 'D') {
        better = d < L.distance[f] || (d == L.distance[f] && t < L.time[f]);
      } else if (c == 'C') {
        better = co < L.cost[f] || (co == L.cost[f] && t < L.time[f]);
      } else {
        better = t < L.time[f] || (t == L.time[f] && d < L.distance[f]);
      }
      if (!better) continue;
      std::uint16_t nk = c == 'D' ? d : c == 'C' ? co : t;
      int prev = -1, at = head;
      while (at != -1 && key[at] < nk) {
        prev = at;
        at = next[at];
      }
      if (at != f) {
        if (inq[f]) {  // unlink the old occurrence further back
          int p = at;
          while (next[p] != f) p = next[p];
          next[p] = next[f];
        }
        next[f] = at;
        if (prev == -1) {
          head = f;
        } else {
          next[prev] = f;
        }
      }
      inq[f] = 1;
      L.time[f] = t;
      L.distance[f] = d;
      L.cost[f] = co;
      L.pred[f] = static_cast<std::int16_t>(b);
    }
  }
  return L;
}

std::vector<Link> random_network(std::mt19937& rng, int n, int links, int weight) {
  std::uniform_int_distribution<int> node(0, n - 1), w(0, weight);
  std::bernoulli_distribution one_way(0.3);
  std::vector<Link> out;
  for (int k = 0; k < links; ++k) {
    int a = node(rng), b = node(rng);
    if (a == b) continue;
    Link l{a, b, static_cast<std::uint16_t>(w(rng)), static_cast<std::uint16_t>(w(rng)),
           static_cast<std::uint16_t>(w(rng))};
    out.push_back(l);
    if (!one_way(rng)) out.push_back({b, a, l.time, l.distance, l.cost});
  }
  return out;
}

TEST(mtx_search, MatchesPlainDijkstraAndTheDeskQueue) {
  std::mt19937 rng(12345);
  MtxSearch search;
  MtxLabels got;
  for (int round = 0; round < 30; ++round) {
    const int n = 5 + round * 3;
    // Small weights make many equal labels, where the pop order decides the stored path.
    auto links = random_network(rng, n, n * 2, round % 2 ? 3 : 40);
    MtxGraph g = make_graph(n, links);
    for (char c : {'T', 'D', 'C'}) {
      for (int s = 0; s < n; ++s) {
        search.run(g, s, c, got);
        std::vector<std::uint16_t> key, tie;
        plain_dijkstra(n, links, s, c, key, tie);
        const auto& gk = c == 'D' ? got.distance : c == 'C' ? got.cost : got.time;
        const auto& gt = c == 'T' ? got.distance : got.time;
        ASSERT_EQ(gk, key) << "round " << round << " criterion " << c << " source " << s;
        ASSERT_EQ(gt, tie) << "round " << round << " criterion " << c << " source " << s;
        MtxLabels desk = desk_search(n, links, s, c);
        ASSERT_EQ(got.distance, desk.distance) << round << c << s;
        ASSERT_EQ(got.time, desk.time) << round << c << s;
        ASSERT_EQ(got.cost, desk.cost) << round << c << s;
        ASSERT_EQ(got.pred, desk.pred) << round << c << s;
      }
    }
  }
}

// The searches to one target (plain and led by landmarks) and to several targets give exactly
// the whole row's labels there, ties included: small weights (zeros among them) make many paths
// of equal labels, large ones labels at the cap, and few links nodes out of reach.
TEST(mtx_search, SearchToATargetMatchesTheWholeRow) {
  std::mt19937 rng(4711);
  MtxSearch whole, to;
  MtxLabels row;
  for (int round = 0; round < 20; ++round) {
    const int weight = round % 4 == 0 ? 2 : round % 4 == 1 ? 5 : round % 4 == 2 ? 60 : 40000;
    // Labels near the cap make every search sweep most of the buckets: fewer nodes there.
    const int n = weight > 1000 ? 4 + round : 4 + round * 3;
    auto links = random_network(rng, n, round % 5 == 4 ? n : n * 3, weight);
    MtxGraph g = make_graph(n, links);
    for (char c : {'T', 'D', 'C'}) {
      const MtxLandmarks lm = mtx_build_landmarks(g, c, 1 + round % 6);
      std::vector<std::int32_t> all(static_cast<std::size_t>(n));
      for (int t = 0; t < n; ++t) all[static_cast<std::size_t>(t)] = t;
      std::vector<MtxNodeLabels> many(static_cast<std::size_t>(n));
      for (int s = 0; s < n; ++s) {
        whole.run(g, s, c, row);
        std::shuffle(all.begin(), all.end(), rng);
        const std::size_t part = static_cast<std::size_t>(s % n) + 1;
        to.run_to_many(g, s, all.data(), part, c, many.data());
        for (std::size_t k = 0; k < part; ++k) {
          const int t = all[k];
          ASSERT_EQ(many[k].distance, row.distance[t]) << round << c << s << "->" << t;
          ASSERT_EQ(many[k].time, row.time[t]) << round << c << s << "->" << t;
          ASSERT_EQ(many[k].cost, row.cost[t]) << round << c << s << "->" << t;
        }
        for (int t = 0; t < n; ++t) {
          for (const MtxLandmarks* lead : {static_cast<const MtxLandmarks*>(nullptr), &lm}) {
            const MtxNodeLabels x = lead ? to.run_to(g, lead, s, t, c) : to.run_to(g, s, t, c);
            ASSERT_EQ(x.distance, row.distance[t]) << round << c << s << "->" << t << (lead ? " led" : "");
            ASSERT_EQ(x.time, row.time[t]) << round << c << s << "->" << t << (lead ? " led" : "");
            ASSERT_EQ(x.cost, row.cost[t]) << round << c << s << "->" << t << (lead ? " led" : "");
          }
        }
      }
    }
  }
  // Both ways of answering were taken: led, and plain where ties could differ in the third label.
  EXPECT_GT(to.stats().led, 0u);
  EXPECT_GT(to.stats().plain, 0u);
  // Outside the graph: unreached; targets outside it among others.
  MtxGraph g = make_graph(3, {{0, 1, 5, 5, 5}});
  EXPECT_EQ(to.run_to(g, 0, 7, 'T').time, kMtxUnreached);
  EXPECT_EQ(to.run_to(g, 0, 0, 'T').time, 0);
  const std::int32_t targets[] = {-1, 1, 3, 2};
  MtxNodeLabels out[4];
  to.run_to_many(g, 0, targets, 4, 'T', out);
  EXPECT_EQ(out[0].time, kMtxUnreached);
  EXPECT_EQ(out[1].time, 5);
  EXPECT_EQ(out[2].time, kMtxUnreached);
  EXPECT_EQ(out[3].time, kMtxUnreached);
}

// Where paths tie in both labels the whole row keeps the one its order of taking nodes meets
// first, and the led search follows that order: with weights of 1 to 3 most targets have
// several such paths of different third labels, and without links of no criterion label the
// led search answers every one itself.
TEST(mtx_search, LedSearchKeepsTheWholeRowsPathAmongTies) {
  std::mt19937 rng(2718);
  MtxSearch whole, led;
  MtxLabels row;
  for (int round = 0; round < 12; ++round) {
    const int n = 30 + 25 * round;
    std::uniform_int_distribution<int> node(0, n - 1), weight(1, 3);
    std::vector<Link> links;
    for (int k = 0; k < 3 * n; ++k)
      links.push_back({node(rng), node(rng), static_cast<std::uint16_t>(weight(rng)),
                       static_cast<std::uint16_t>(weight(rng)), static_cast<std::uint16_t>(weight(rng))});
    const MtxGraph g = make_graph(n, links);
    for (char c : {'T', 'D', 'C'}) {
      const MtxLandmarks lm = mtx_build_landmarks(g, c);
      for (int q = 0; q < 6; ++q) {
        const int s = node(rng);
        whole.run(g, s, c, row);
        for (int t = 0; t < n; ++t) {
          const MtxNodeLabels x = led.run_to(g, &lm, s, t, c);
          ASSERT_EQ(x.distance, row.distance[t]) << round << c << s << "->" << t;
          ASSERT_EQ(x.time, row.time[t]) << round << c << s << "->" << t;
          ASSERT_EQ(x.cost, row.cost[t]) << round << c << s << "->" << t;
        }
      }
    }
  }
  EXPECT_GT(led.stats().led, 0u);
  EXPECT_EQ(led.stats().plain, 0u);
}

// Landmarks made for another criterion or graph are not used; an empty graph has none; a node
// the landmarks show out of reach is answered as unreached.
TEST(mtx_search, LandmarksBelongToTheirGraphAndCriterion) {
  EXPECT_EQ(mtx_build_landmarks(make_graph(0, {}), 'T').count, 0);
  const std::vector<Link> chain = {{0, 1, 10, 1, 1}, {1, 2, 10, 1, 1}, {3, 2, 1, 1, 1}};
  MtxGraph g = make_graph(4, chain);
  const MtxLandmarks by_distance = mtx_build_landmarks(g, 'D', 20);
  EXPECT_EQ(by_distance.count, 4);
  EXPECT_TRUE(by_distance.fits(g, 'D'));
  EXPECT_FALSE(by_distance.fits(g, 'T'));
  EXPECT_FALSE(by_distance.fits(make_graph(4, {{0, 1, 10, 1, 1}}), 'D'));
  EXPECT_EQ(mtx_criterion('x'), 'T');
  MtxSearch s;
  EXPECT_EQ(s.run_to(g, &by_distance, 0, 2, 'T').time, 20);  // another criterion's: plain
  EXPECT_EQ(s.stats().led + s.stats().plain, 0u);
  const MtxLandmarks lm = mtx_build_landmarks(g, 'T', 4);
  EXPECT_EQ(s.run_to(g, &lm, 0, 2, 'T').time, 20);
  EXPECT_EQ(s.run_to(g, &lm, 0, 3, 'T').time, kMtxUnreached);
  EXPECT_EQ(s.run_to(g, &lm, 2, 0, 'T').distance, kMtxUnreached);
  EXPECT_EQ(s.stats().led, 3u);
}

// Over a road-like grid with main roads and one-way streets the led search answers nearly every
// leg itself, and exactly as the whole row does.
TEST(mtx_search, LedSearchOverAGridMatchesTheWholeRow) {
  std::mt19937 rng(99);
  const int w = 24, h = 16, n = w * h;
  std::uniform_int_distribution<int> len(8, 16);
  std::vector<Link> links;
  auto road = [&](int a, int b, bool both, int speed) {
    const int d = len(rng);
    const auto t = static_cast<std::uint16_t>(d * 60 / speed);
    const auto c = static_cast<std::uint16_t>((d * 3 + t) / 4);
    links.push_back({a, b, t, static_cast<std::uint16_t>(d), c});
    if (both) links.push_back({b, a, t, static_cast<std::uint16_t>(d), c});
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (x + 1 < w) road(i, i + 1, y % 5 != 2, y % 6 == 0 ? 55 : 25);
      if (y + 1 < h) road(i, i + w, x % 5 != 3, x % 6 == 0 ? 55 : 25);
    }
  }
  MtxGraph g = make_graph(n, links);
  const MtxLandmarks lm = mtx_build_landmarks(g, 'T');
  MtxSearch whole, led;
  MtxLabels row;
  std::uniform_int_distribution<int> any(0, n - 1);
  for (int q = 0; q < 60; ++q) {
    const int s = any(rng);
    whole.run(g, s, 'T', row);
    for (int k = 0; k < 10; ++k) {
      const int t = any(rng);
      const MtxNodeLabels x = led.run_to(g, &lm, s, t, 'T');
      ASSERT_EQ(x.distance, row.distance[t]) << s << "->" << t;
      ASSERT_EQ(x.time, row.time[t]) << s << "->" << t;
      ASSERT_EQ(x.cost, row.cost[t]) << s << "->" << t;
    }
  }
  EXPECT_GT(led.stats().led, 9 * led.stats().plain);
  EXPECT_EQ(led.stats().plain, 0u);  // no link of no time: the row's order is known throughout
  EXPECT_EQ(lm.count, kMtxLandmarkSlots);
  EXPECT_EQ(mtx_build_landmarks(g, 'T', 3 * kMtxLandmarkSlots).count, kMtxLandmarkSlots);
}

// Random node records: standard, dual-way and one-way streets, barriers stored in one or both
// nodes, links into nodes that are not there, and small distances so that many paths tie.
std::vector<NodeRecord> random_records(std::mt19937& rng, int n) {
  auto id = [](int i) {
    char b[9];
    std::snprintf(b, sizeof b, "R%03d    ", i);
    return std::string(b, 8);
  };
  std::vector<NodeRecord> v(static_cast<std::size_t>(n));
  std::vector<std::map<std::string, LinkSlot>> slots(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::memset(&v[i], ' ', sizeof(NodeRecord));
    v[i].kind = 'n';
    std::memcpy(v[i].id, id(i).data(), 8);
  }
  std::uniform_int_distribution<int> node(0, n - 1), kind(0, 5), dist(0, 4), speed(0, 40),
      type(0, 10);
  auto slot = [&](int to) {
    LinkSlot s;
    std::memset(&s, ' ', sizeof s);
    s.distance = static_cast<std::int16_t>(dist(rng) * 10);
    s.state_cross = 0;
    const int t = type(rng);
    s.link_type = t < 9 ? ' ' : static_cast<char>('1' + t % 9);
    s.speed = static_cast<std::int16_t>(s.link_type == ' ' ? 20 + speed(rng) / 10 * 10 : 0);
    s.toll = static_cast<std::int16_t>(dist(rng) == 0 ? 50 : 0);
    std::memcpy(s.to_node, id(to).data(), 8);
    return s;
  };
  auto room = [&](int a) { return slots[static_cast<std::size_t>(a)].size() < 7; };
  for (int k = 0; k < 3 * n; ++k) {
    const int a = node(rng), b = node(rng);
    if (a == b || !room(a) || !room(b) || slots[a].count(id(b)) || slots[b].count(id(a))) continue;
    LinkSlot s = slot(b);
    switch (kind(rng)) {
      case 0:  // one-way
        s.road_type = 'O';
        slots[a][id(b)] = s;
        break;
      case 1: {  // dual-way: each end its own values
        s.road_type = 'D';
        slots[a][id(b)] = s;
        LinkSlot r = slot(a);
        r.road_type = 'D';
        slots[b][id(a)] = r;
        break;
      }
      case 2:  // barrier in both nodes
      case 3: {  // barrier in one node only
        s.link_type = 'B';
        slots[a][id(b)] = s;
        if (kind(rng) % 2 == 0) {
          LinkSlot r = s;
          std::memcpy(r.to_node, id(a).data(), 8);
          slots[b][id(a)] = r;
        }
        break;
      }
      default: {  // standard
        slots[a][id(b)] = s;
        LinkSlot r = s;
        std::memcpy(r.to_node, id(a).data(), 8);
        slots[b][id(a)] = r;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    int k = 0;
    for (const auto& [to, sl] : slots[static_cast<std::size_t>(i)]) v[i].links[k++] = sl;
    // Now and then a link into a node of another network, which the matrix leaves out.
    if (k < 7 && node(rng) == 0) {
      LinkSlot s = slot(0);
      std::memcpy(s.to_node, "ZZZZZZZZ", 8);
      v[i].links[k] = s;
    }
  }
  return v;
}

// The links of the records as this test reads them: every used slot in slot order, barriers and
// links to missing nodes left out, times and costs by the link formulas.
std::vector<Link> links_of(const std::vector<NodeRecord>& v, const NetSettings& s) {
  std::vector<Link> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (const LinkSlot& sl : v[i].links) {
      if (sl.to_node[0] == ' ') break;
      if (sl.link_type == 'B' || sl.to_node[0] == 'Z') continue;
      const int to = std::atoi(std::string(sl.to_node + 1, 3).c_str());
      const std::int32_t t = net_link_travel_time(sl.distance, sl.link_type, sl.speed, s);
      out.push_back({static_cast<int>(i), to, static_cast<std::uint16_t>(t),
                     static_cast<std::uint16_t>(sl.distance),
                     static_cast<std::uint16_t>(net_link_cost(sl.distance, t, sl.toll, s))});
    }
  }
  return out;
}

TEST(mtx_search, NetworkFromRecordsMatchesPlainDijkstra) {
  std::mt19937 rng(2024);
  NetSettings s;
  MtxSearch search;
  MtxLabels got;
  for (int round = 0; round < 12; ++round) {
    const int n = 6 + round * 4;
    const std::vector<NodeRecord> v = random_records(rng, n);
    MatrixHandle net;
    MtxLoad w;
    ASSERT_EQ(mtx_test::load(v, s, net, w), 0);
    // One barrier pair per barrier held by its lower node.
    std::set<std::pair<int, int>> pairs;
    for (int i = 0; i < n; ++i)
      for (const LinkSlot& sl : v[i].links)
        if (sl.to_node[0] != ' ' && sl.to_node[0] != 'Z' && sl.link_type == 'B') {
          const int to = std::atoi(std::string(sl.to_node + 1, 3).c_str());
          if (i < to) pairs.insert({i, to});
        }
    EXPECT_EQ(net.barriers.size(), pairs.size());
    for (const MtxPair& p : net.barriers) EXPECT_TRUE(pairs.count({p.lo, p.hi}));
    const std::vector<Link> links = links_of(v, s);
    for (char c : {'T', 'D', 'C'}) {
      for (int src = 0; src < n; ++src) {
        search.run(w.graph, src, c, got);
        std::vector<std::uint16_t> key, tie;
        plain_dijkstra(n, links, src, c, key, tie);
        ASSERT_EQ(c == 'D' ? got.distance : c == 'C' ? got.cost : got.time, key)
            << "round " << round << " criterion " << c << " source " << src;
        ASSERT_EQ(c == 'T' ? got.distance : got.time, tie)
            << "round " << round << " criterion " << c << " source " << src;
        ASSERT_EQ(got.pred, desk_search(n, links, src, c).pred)
            << "round " << round << " criterion " << c << " source " << src;
      }
    }
  }
}

TEST(mtx_search, EdgeCases) {
  MtxLabels L;
  // One node: labels 0, its own predecessor.
  mtx_shortest_paths(make_graph(1, {}), 0, 'T', L);
  EXPECT_EQ(L.time[0], 0);
  EXPECT_EQ(L.pred[0], 0);
  // Unreached node keeps 0xFFFF and predecessor -1.
  mtx_shortest_paths(make_graph(2, {}), 0, 'T', L);
  EXPECT_EQ(L.distance[1], 0xFFFF);
  EXPECT_EQ(L.pred[1], -1);
  // Equal time and distance: the first path found stays. The links of node 0 are tried from
  // the last slot back, so 2 is queued before 1; 1, queued last with the same label, is taken
  // first and reaches 3 first.
  auto g = make_graph(4, {{0, 1, 5, 5, 1}, {0, 2, 5, 5, 2}, {1, 3, 5, 5, 1}, {2, 3, 5, 5, 1}});
  mtx_shortest_paths(g, 0, 'T', L);
  EXPECT_EQ(L.pred[3], 1);
  // Equal time: the smaller distance wins.
  auto g2 = make_graph(4, {{0, 1, 5, 4, 9}, {0, 2, 5, 5, 1}, {1, 3, 5, 5, 9}, {2, 3, 5, 5, 1}});
  mtx_shortest_paths(g2, 0, 'T', L);
  EXPECT_EQ(L.pred[3], 1);
  EXPECT_EQ(L.distance[3], 9);
  // By cost the cheaper path wins, labels stay in their units.
  mtx_shortest_paths(g2, 0, 'C', L);
  EXPECT_EQ(L.pred[3], 2);
  EXPECT_EQ(L.cost[3], 2);
  // Sums saturate at 0xFFFE.
  auto g3 = make_graph(3, {{0, 1, 60000, 60000, 60000}, {1, 2, 60000, 60000, 60000}});
  mtx_shortest_paths(g3, 0, 'T', L);
  EXPECT_EQ(L.time[2], 0xFFFE);
  EXPECT_EQ(L.pred[2], 1);
}

}  // namespace
