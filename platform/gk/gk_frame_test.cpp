// A fixed pseudo-random frame of every kind of primitive, drawn under three viewports, must give
// exactly the framebuffer it always gave: the drawing code is tuned for speed and this pins its
// output pixel for pixel (the hashes were taken from the plain per-pixel implementation).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/display/display.h"
#include "platform/gk/gk.h"

namespace {

// splitmix64: fully specified, so the frame is the same with every standard library.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  std::int16_t coord(int lo, int hi) {
    // one in sixteen is anywhere in the 16-bit range, far off the screen
    return static_cast<std::int16_t>(in(0, 15) == 0 ? in(-32768, 32767) : in(lo, hi));
  }
};

std::uint64_t frame_hash() {
  std::uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  const std::uint8_t* fb = display::framebuffer();
  for (int i = 0; i < display::kWidth * display::kHeight; ++i) h = (h ^ fb[i]) * 0x100000001B3ull;
  return h;
}

// Draws the frame; after each kind of primitive the framebuffer's hash is folded into `h`, so
// pixels later covered by other primitives still count.
void draw_frame(Rng& r, std::uint64_t& h) {
  auto fold = [&h] { h = (h ^ frame_hash()) * 0x100000001B3ull; };
  // polylines of every width, short steps and long ones
  for (int i = 0; i < 3000; ++i) {
    if (i % 10 == 0) {
      gk::set_color(static_cast<std::int16_t>(r.in(0, 15)));
      gk::line_style(static_cast<std::int16_t>(r.in(1, 9)));
      gk::move_to(r.coord(-40, 680), r.coord(-40, 520));
    }
    gk::line_to(r.coord(-40, 680), r.coord(-40, 520));
  }
  fold();
  // short segments from a point, every direction and octant boundary
  for (int i = 0; i < 800; ++i) {
    gk::line_style(static_cast<std::int16_t>(1 + i % 9));
    gk::set_color(static_cast<std::int16_t>(i % 16));
    const std::int16_t x = static_cast<std::int16_t>(r.in(-10, 650)), y = static_cast<std::int16_t>(r.in(-10, 490));
    gk::move_to(x, y);
    gk::line_to(static_cast<std::int16_t>(x + r.in(-30, 30)), static_cast<std::int16_t>(y + r.in(-30, 30)));
  }
  fold();
  // filled polygons and outlines, small and large, some far off or degenerate
  for (int i = 0; i < 600; ++i) {
    std::int16_t xs[9], ys[9];
    const int n = r.in(1, 9);
    const int cx = r.in(-60, 700), cy = r.in(-60, 540), rad = r.in(0, i % 5 == 0 ? 200 : 25);
    for (int k = 0; k < n; ++k) {
      xs[k] = r.in(0, 30) == 0 ? r.coord(0, 0) : static_cast<std::int16_t>(cx + r.in(-rad, rad));
      ys[k] = r.in(0, 30) == 0 ? r.coord(0, 0) : static_cast<std::int16_t>(cy + r.in(-rad, rad));
    }
    if (i % 4 == 3) {
      gk::line_style(static_cast<std::int16_t>(r.in(1, 9)));
      gk::set_color(static_cast<std::int16_t>(r.in(0, 15)));
      gk::polygon(xs, ys, static_cast<std::int16_t>(n));
    } else {
      gk::fill_polygon(xs, ys, static_cast<std::int16_t>(n), static_cast<std::int16_t>(r.in(0, 15)));
    }
  }
  fold();
  // boxes, bars and markers
  for (int i = 0; i < 200; ++i) {
    gk::set_color(static_cast<std::int16_t>(r.in(0, 15)));
    const std::int16_t x1 = r.coord(-40, 680), y1 = r.coord(-40, 520);
    const std::int16_t x2 = static_cast<std::int16_t>(r.in(-40, 680)), y2 = static_cast<std::int16_t>(r.in(-40, 520));
    switch (i % 3) {
      case 0: gk::box(x1, y1, x2, y2); break;
      case 1: gk::fill_bar(x1, y1, static_cast<std::int16_t>(x1 + r.in(-20, 20)), static_cast<std::int16_t>(y1 + r.in(-20, 20))); break;
      default: gk::move_to(x2, y2); gk::marker(static_cast<std::int16_t>(r.in(1, 4)));
    }
  }
  fold();
  // text: magnified and not, opaque and transparent, cut at every edge
  for (int i = 0; i < 500; ++i) {
    const int mag = i % 3 == 0 ? r.in(1, 3) : 1;
    gk::text_style(static_cast<std::int16_t>(mag), static_cast<std::int16_t>(i % 7 == 0 ? r.in(1, 3) : mag), 0,
                   static_cast<std::int16_t>(r.in(0, 1)));
    gk::text_colors(static_cast<std::int16_t>(r.in(0, 15)), static_cast<std::int16_t>(r.in(0, 15)));
    std::string text;
    for (int k = r.in(0, 12); k > 0; --k) text += static_cast<char>(r.in(1, 255));
    gk::text_pos(r.coord(-80, 660), r.coord(-10, 500));
    gk::draw_text(text.c_str());
    gk::end_text();
  }
  fold();
}

TEST(gk_frame, FixedFrameGivesThePinnedPixels) {
  display::open(display::Backend::Headless);
  gk::terminate();
  ASSERT_EQ(gk::set_mode(gk::kGraphicsMode), gk::kOk);
  struct View {
    std::int16_t x1, y1, x2, y2;
    std::uint64_t want;
  };
  const View views[] = {
      {0, 0, 639, 479, 12594404453346418635ull},  // the whole device
      {0, 32, 639, 464, 10417047486467345323ull},  // the map band
      {301, 97, 117, 250, 201855465207933873ull},   // a small one, corners swapped
  };
  Rng r{20240601};
  for (const View& v : views) {
    ASSERT_EQ(gk::set_viewport(v.x1, v.y1, v.x2, v.y2, -1, -1), gk::kOk);
    std::uint64_t h = 0;
    draw_frame(r, h);
    EXPECT_EQ(h, v.want) << "viewport " << v.x1 << "," << v.y1 << " " << v.x2 << "," << v.y2;
  }
}

}  // namespace
