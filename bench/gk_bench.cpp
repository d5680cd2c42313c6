// One map-like frame into the framebuffer: 50,000 line segments of mixed styles (street
// polylines of up to 24 pixels a step), 5,000 filled polygons (arrows, shields, small areas)
// and 5,000 text labels. Goal: under 10 ms a frame.
//
// The peer: the same frame drawn by cairo into a 640 x 480 image surface in the same run, without
// antialiasing (lines, fills and text), the dashes of the line styles as dash patterns, the labels
// in an 8-pixel monospace face. Goal: the kernel at least twice as fast as cairo. After the
// table: cairo's time per frame over the kernel's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>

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
// Milliseconds per whole frame, for the ratio printed after the table.
double g_ms_kernel = 0, g_ms_cairo = 0;

double per_frame_ms(const benchmark::State& state, std::chrono::steady_clock::time_point t0) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 1e3 * s / static_cast<double>(state.iterations());
}

// The kernel's 16 colours through the display's palette, for cairo.
struct CairoColours {
  double rgb[16][3];
  CairoColours() {
    display::open(display::Backend::Headless);
    for (int c = 0; c < 16; ++c) {
      const std::uint32_t v = display::rgb_of_index(std::uint8_t(c));
      rgb[c][0] = (v >> 16 & 255) / 255.0, rgb[c][1] = (v >> 8 & 255) / 255.0, rgb[c][2] = (v & 255) / 255.0;
    }
  }
};

void cairo_colour(cairo_t* cr, const CairoColours& colours, int c) {
  const double* v = colours.rgb[c & 15];
  cairo_set_source_rgb(cr, v[0], v[1], v[2]);
}

// The kernel's line styles as dash patterns (1 solid, the others dotted or dashed).
void cairo_style(cairo_t* cr, int style) {
  static const double dots[] = {1, 1}, dashes[] = {4, 2}, long_dashes[] = {8, 3}, dash_dot[] = {6, 2, 1, 2};
  switch (style) {
    case 2: cairo_set_dash(cr, dots, 2, 0); break;
    case 3: cairo_set_dash(cr, dashes, 2, 0); break;
    case 4: cairo_set_dash(cr, long_dashes, 2, 0); break;
    case 5: cairo_set_dash(cr, dash_dot, 4, 0); break;
    default: cairo_set_dash(cr, nullptr, 0, 0); break;
  }
}

void BM_CairoMapFrame(benchmark::State& state) {
  const Frame f = make_frame();
  const CairoColours colours;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, fo);
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 8.0);
  // The map band is the clip, as the kernel's viewport is.
  cairo_rectangle(cr, 0, 32, 640, 433);
  cairo_clip(cr);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bool open = false;
    for (const auto& s : f.segs) {
      if (s.move) {
        if (open) cairo_stroke(cr);
        cairo_colour(cr, colours, s.colour);
        cairo_style(cr, s.style);
        cairo_move_to(cr, s.x + 0.5, s.y + 0.5);
        open = true;
      } else {
        cairo_line_to(cr, s.x + 0.5, s.y + 0.5);
      }
    }
    if (open) cairo_stroke(cr);
    for (const auto& p : f.polys) {
      cairo_colour(cr, colours, p.colour);
      cairo_move_to(cr, p.xs[0], p.ys[0]);
      for (int k = 1; k < p.count; ++k) cairo_line_to(cr, p.xs[k], p.ys[k]);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_colour(cr, colours, 1);
    for (const auto& l : f.labels) {
      cairo_move_to(cr, l.x, l.y + 8);
      cairo_show_text(cr, l.text);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[1000]);
  }
  g_ms_cairo = per_frame_ms(state, t0);
  cairo_font_options_destroy(fo);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_MapFrame(benchmark::State& state) {
  const auto t0 = std::chrono::steady_clock::now();
  run(state, 7);
  g_ms_kernel = per_frame_ms(state, t0);
}
void BM_Lines(benchmark::State& state) { run(state, 1); }
void BM_Polygons(benchmark::State& state) { run(state, 2); }
void BM_Labels(benchmark::State& state) { run(state, 4); }
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoMapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_ms_kernel > 0 && g_ms_cairo > 0) {
    std::printf("\nmap frame: kernel %.2f ms, cairo %.2f ms: cairo takes %.2f times the kernel's time "
                "(goal: at least 2)\n",
                g_ms_kernel, g_ms_cairo, g_ms_cairo / g_ms_kernel);
  }
  return 0;
}
