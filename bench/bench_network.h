// The road-like network of 16,000 nodes the benchmarks share: a 160 x 100 grid with diagonals,
// one-way streets and mixed speeds, built the same way on every run.
#pragma once

#include <random>
#include <vector>

#include "network/mtx_graph.h"
#include "network/net_formulas.h"
#include "network/net_settings.h"

namespace bench_net {

inline constexpr int kWidth = 160, kHeight = 100;  // 16000 nodes

struct Road {
  int from, to;
  MtxArc arc;
};

inline const std::vector<Road>& roads() {
  static const std::vector<Road> r = [] {
    std::vector<Road> out;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(8, 16);
    NetSettings s;
    const char types[] = {'2', '4', '6', '8', ' '};
    auto add = [&](int a, int b, bool both, char type, int dist) {
      std::int16_t speed = static_cast<std::int16_t>(type == ' ' ? 25 + dist : 0);
      auto t = net_link_travel_time(static_cast<std::int16_t>(dist), type, speed, s);
      auto c = net_link_cost(static_cast<std::int16_t>(dist), t, 0, s);
      MtxArc arc{static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(t),
                 static_cast<std::uint16_t>(dist), static_cast<std::uint16_t>(c)};
      out.push_back({a, b, arc});
      if (both) {
        arc.to = static_cast<std::uint16_t>(a);
        out.push_back({b, a, arc});
      }
    };
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int i = y * kWidth + x;
        // Every fifth street runs one way; main roads every tenth line are faster.
        char t = types[(x / 10 + y / 10) % 5];
        if (x + 1 < kWidth) add(i, i + 1, y % 5 != 2, y % 10 == 0 ? '8' : t, len(rng));
        if (y + 1 < kHeight) add(i, i + kWidth, x % 5 != 3, x % 10 == 0 ? '8' : t, len(rng));
        if (x + 1 < kWidth && y + 1 < kHeight && (x * 7 + y * 3) % 4 == 0)
          add(i, i + kWidth + 1, true, '2', len(rng) * 14 / 10);
      }
    }
    return out;
  }();
  return r;
}

inline MtxGraph graph() {
  MtxGraphBuilder b(kWidth * kHeight);
  for (const Road& r : roads()) b.add(r.from, r.arc);
  return b.finish();
}

}  // namespace bench_net
