// The window kit's repaint cost: a key press in the stop summary grid (28 x 77 form, 16 visible
// rows of 72 stops, 11 columns, buttons and totals) repaints the whole form, and the picture is
// then turned into RGB pixels as a back end does before showing it. Goal: under 2 ms. And the
// cost of closing windows that others still cover.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"
#include "platform/kit/list.h"

namespace {

struct StopSummary {
  kit::Form f;
  kit::ListWin* list = nullptr;
  int grid = -1;
  StopSummary() {
    f.put_text(1, 2, "Route ID", 0x1F);
    f.put_text(2, 2, "Dispatch Date/Time", 0x1F);
    f.put_text(5, 0, std::string(77, char(0xC4)), 0x1F);
    f.put_text(22, 0, std::string(77, char(0xC4)), 0x1F);
    f.put_text(23, 1, "Cost              Hours           Totals", 0x1F);
    std::vector<kit::ListColumn> cols = {{1, 2, false},  {4, 24, true}, {29, 1, false}, {31, 5, false},
                                         {36, 1, false}, {37, 6, false}, {44, 5, true}, {50, 5, true},
                                         {57, 5, true},  {63, 5, true},  {69, 6, true}};
    auto l = std::make_unique<kit::ListWin>(cols, 16, 76);
    for (int i = 0; i < 72; ++i) {
      kit::ListRow r = l->blank_row();
      r.cells[1] = "Customer " + std::to_string(i);
      r.cells[1].resize(24, ' ');
      r.cells[6] = " 1:05";
      r.cells[10] = "  12.5";
      l->insert_row(i, r);
    }
    list = l.get();
    grid = f.add_field("", 0, 6, 0);
    f.field(grid).funcs = &kit::label_field;
    f.attach(grid, std::move(l));
    const char* buttons[] = {" Options ", " ReCalc ", " Net Change ", " Increment ", " Sequence "};
    int col = 6;
    for (const char* b : buttons) {
      const int n = f.add_field(b, -1, 25, col, 2);
      f.field(n).funcs = &kit::button_field;
      col += 14;
    }
    f.win.border = kit::Border::TitlePrompt;
    f.win.title = " Route Stop Summary ";
    f.win.rows = 28, f.win.cols = 77;
    f.win.row = 0, f.win.col = 0;
    f.win.attr = f.c_window = 0x1F;
    kit::form_paint(f);
  }
};

// What a back end does with the framebuffer before it can show it.
void render_rgb(std::vector<std::uint32_t>& out) {
  std::uint32_t lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = display::rgb_of_index(std::uint8_t(i));
  const std::uint8_t* fb = display::framebuffer();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = lut[fb[i] & 15];
}

void BM_StopSummaryKeyToScreen(benchmark::State& state) {
  display::open(display::Backend::Headless);
  StopSummary s;
  std::vector<std::uint32_t> rgb(std::size_t(display::kWidth) * display::kHeight);
  bool down = true;
  for (auto _ : state) {
    // The key moves the grid's current row (scrolling at the page edges), then the whole form
    // is repainted and the screen rendered.
    s.list->key(s.f, s.grid, down ? key::Down : key::Up);
    if (s.list->cur == 71) down = false;
    if (s.list->cur == 0) down = true;
    kit::form_paint(s.f);
    render_rgb(rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
  display::close();
}
BENCHMARK(BM_StopSummaryKeyToScreen)->Unit(benchmark::kMicrosecond);

void BM_StopSummaryRepaintOnly(benchmark::State& state) {
  display::open(display::Backend::Headless);
  StopSummary s;
  for (auto _ : state) {
    kit::form_paint(s.f);
    benchmark::DoNotOptimize(display::framebuffer());
  }
  display::close();
}
BENCHMARK(BM_StopSummaryRepaintOnly)->Unit(benchmark::kMicrosecond);

// Windows closed out of order: the stop summary, then Stop Info beside it and a message over
// both; the summary goes first, the other two after it. Goal: under 2 ms, painting included.
void BM_ThreeWindowsClosedUnderOthers(benchmark::State& state) {
  display::open(display::Backend::Headless);
  StopSummary s;
  kit::form_hide(s.f);
  kit::Form info, note;
  info.win.border = note.win.border = kit::Border::Double;
  info.win.row = 4, info.win.col = 40, info.win.rows = 18, info.win.cols = 36;
  note.win.row = 12, note.win.col = 20, note.win.rows = 5, note.win.cols = 40;
  info.put_text(0, 1, "Stop Info", 0x1F);
  note.put_text(1, 1, "Route recalculated", 0x4F);
  for (auto _ : state) {
    kit::form_paint(s.f);
    kit::form_paint(info);
    kit::form_paint(note);
    kit::form_hide(s.f);
    kit::form_hide(info);
    kit::form_hide(note);
    benchmark::DoNotOptimize(display::framebuffer());
  }
  display::close();
}
BENCHMARK(BM_ThreeWindowsClosedUnderOthers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
