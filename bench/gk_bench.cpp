// One map-like frame into the framebuffer: 50,000 line segments of mixed styles (street
// polylines of up to 24 pixels a step), 5,000 filled polygons (arrows, shields, small areas)
// and 5,000 text labels. Goal: under 10 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/display/display.h"
#include "platform/gk/gk.h"

namespace {

struct Frame {
  struct Seg {
    std::int16_t x, y, style, colour;
    bool move;
  };
  struct Poly {
    std::int16_t xs[6], ys[6], count, colour;
  };
  struct Label {
    std::int16_t x, y;
    char text[9];
  };
  std::vector<Seg> segs;
  std::vector<Poly> polys;
  std::vector<Label> labels;
};

Frame make_frame() {
  std::mt19937 rng(12345);
  auto uni = [&](int lo, int hi) { return static_cast<std::int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  Frame f;
  const std::int16_t styles[] = {1, 1, 1, 3, 3, 5, 2, 4};
  std::int16_t x = 320, y = 240;
  for (int i = 0; i < 50000; ++i) {
    bool move = i % 12 == 0;
    if (move) x = uni(-20, 660), y = uni(12, 490);  // some polylines start off the screen
    else x = static_cast<std::int16_t>(x + uni(-24, 24)), y = static_cast<std::int16_t>(y + uni(-24, 24));
    f.segs.push_back({x, y, styles[i % 8], static_cast<std::int16_t>(1 + i % 15), move});
  }
  for (int i = 0; i < 5000; ++i) {
    Frame::Poly p{};
    p.count = static_cast<std::int16_t>(3 + i % 4);
    std::int16_t cx = uni(0, 639), cy = uni(32, 463);
    for (int k = 0; k < p.count; ++k) {
      double a = 6.2831853 * k / p.count;
      int r = 4 + i % 12;
      p.xs[k] = static_cast<std::int16_t>(cx + r * std::cos(a));
      p.ys[k] = static_cast<std::int16_t>(cy + r * std::sin(a));
    }
    p.colour = static_cast<std::int16_t>(i % 16);
    f.polys.push_back(p);
  }
  for (int i = 0; i < 5000; ++i) {
    Frame::Label l{uni(-30, 639), uni(32, 470), {}};
    for (int k = 0; k < 8; ++k) l.text[k] = static_cast<char>('A' + (i + k) % 26);
    f.labels.push_back(l);
  }
  return f;
}

void run(benchmark::State& state, int parts) {
  display::open(display::Backend::Headless);
  gk::terminate();
  gk::set_mode(gk::kGraphicsMode);
  gk::set_viewport(0, 32, 639, 464, -1, -1);
  const Frame f = make_frame();
  for (auto _ : state) {
    if (parts & 1) for (const auto& s : f.segs) {
      if (s.move) {
        gk::set_color(s.colour);
        gk::line_style(s.style);
        gk::move_to(s.x, s.y);
      } else {
        gk::line_to(s.x, s.y);
      }
    }
    if (parts & 2) for (const auto& p : f.polys) gk::fill_polygon(p.xs, p.ys, p.count, p.colour);
    gk::text_style(1, 1, 0, 0);
    gk::text_colors(1, 7);
    if (parts & 4) for (const auto& l : f.labels) {
      gk::text_pos(l.x, l.y);
      gk::draw_text(l.text);
      gk::end_text();
    }
    benchmark::DoNotOptimize(display::framebuffer()[1000]);
  }
}
void BM_MapFrame(benchmark::State& state) { run(state, 7); }
void BM_Lines(benchmark::State& state) { run(state, 1); }
void BM_Polygons(benchmark::State& state) { run(state, 2); }
void BM_Labels(benchmark::State& state) { run(state, 4); }
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
