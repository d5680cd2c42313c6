// How long the screen takes to reach the window: the whole picture through the palette at
// twice the size (and fitted to a window of another size), alone and through the SDL back end
// (on SDL's dummy video driver, so no X server is needed), and a key answered by repainting one
// text row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/display/render.h"

namespace {

void fill_pattern() {
  for (int y = 0; y < display::kHeight; ++y)
    for (int x = 0; x < display::kWidth; ++x) display::pixel(x, y) = std::uint8_t((x / 8 + y / 16) & 15);
}

void BM_ConvertWholeScreenX2(benchmark::State& state) {
  std::vector<std::uint8_t> fb(std::size_t(display::kWidth) * display::kHeight);
  for (std::size_t i = 0; i < fb.size(); ++i) fb[i] = std::uint8_t(i * 7 % 16);
  std::uint32_t lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = display::ega_to_rgb(std::uint8_t(i * 4));
  const std::size_t pitch = 2 * display::kWidth;
  std::vector<std::uint32_t> out(pitch * 2 * display::kHeight);
  const display::Fit fit = display::fit_scale(2);
  for (auto _ : state) {
    display::render_rect(fb.data(), lut, fit, display::Rect{0, 0, display::kWidth - 1, display::kHeight - 1},
                         out.data(), pitch);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertWholeScreenX2)->Unit(benchmark::kMillisecond);

// The same into a window the user sized freely: the picture is scaled by 1000/640.
void BM_ConvertWholeScreenFitted1000x800(benchmark::State& state) {
  std::vector<std::uint8_t> fb(std::size_t(display::kWidth) * display::kHeight);
  for (std::size_t i = 0; i < fb.size(); ++i) fb[i] = std::uint8_t(i * 7 % 16);
  std::uint32_t lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = display::ega_to_rgb(std::uint8_t(i * 4));
  const display::Fit fit = display::fit_window(1000, 800);
  std::vector<std::uint32_t> out(std::size_t(1000) * 800);
  for (auto _ : state) {
    display::render_rect(fb.data(), lut, fit, display::Rect{0, 0, display::kWidth - 1, display::kHeight - 1},
                         out.data(), 1000);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertWholeScreenFitted1000x800)->Unit(benchmark::kMillisecond);

bool open_window() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("KVDESK_SCALE", "2", 1);
  return display::open(display::Backend::Sdl);
}

void BM_PresentWholeScreenX2(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no SDL window");
    return;
  }
  fill_pattern();
  display::mouse_show();
  int n = 0;
  for (auto _ : state) {
    display::pixel(n % display::kWidth, 0) ^= 1;
    ++n;
    display::mark_all_dirty();
    display::present();
  }
  display::close();
}
BENCHMARK(BM_PresentWholeScreenX2)->Unit(benchmark::kMillisecond);

// A key arrives, the program repaints one 80-column text row (8 x 16 cells) and waits again.
void BM_KeyToRepaintedRow(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no SDL window");
    return;
  }
  fill_pattern();
  display::present();
  std::uint8_t colour = 0;
  for (auto _ : state) {
    display::push_key(key::Down);
    display::Event ev;
    if (!display::poll_event(ev)) state.SkipWithError("key lost");
    colour = std::uint8_t((colour + 1) & 15);
    for (int y = 16 * 5; y < 16 * 6; ++y)
      for (int x = 0; x < display::kWidth; ++x) display::pixel(x, y) = colour;
    display::mark_dirty(0, 16 * 5, display::kWidth - 1, 16 * 6 - 1);
    display::poll_event(ev);  // the next look for input puts the repaint on screen
  }
  display::close();
}
BENCHMARK(BM_KeyToRepaintedRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
