#include <gtest/gtest.h>

#include <algorithm>

#include "platform/kit/font.h"
#include "platform/kit/kit_test_util.h"
#include "platform/kit/window.h"

namespace kit {
namespace {

using test::Screen;

TEST(kit_font, GlyphsSitAtTheirCodePagePositions) {
  // 'A' has ink, the blank and NUL have none, the full block 0xDB is all ink, and the single
  // horizontal line 0xC4 has ink on one row band only.
  auto ink = [](int c) {
    int n = 0;
    for (int r = 0; r < 16; ++r) n += __builtin_popcount(kFont8x16[c][r]);
    return n;
  };
  EXPECT_GT(ink('A'), 10);
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(0), 0);
  EXPECT_EQ(ink(0xDB), 8 * 16);
  EXPECT_GT(ink(0xC4), 0);
  EXPECT_LT(ink(0xC4), 8 * 3);
  EXPECT_NE(std::vector<std::uint8_t>(kFont8x16[size_t('A')], kFont8x16[size_t('A')] + 16),
            std::vector<std::uint8_t>(kFont8x16[size_t('B')], kFont8x16[size_t('B')] + 16));
}

class kit_window : public Screen {};

TEST_F(kit_window, TextGoesToPixelsAndCells) {
  put_text(3, 2, "Hi", 0x1E);
  EXPECT_EQ(display::cell(3, 2).ch, 'H');
  EXPECT_EQ(display::cell(4, 2).attr, 0x1E);
  // The pixels of the cell use exactly the attribute's two colours.
  bool fg = false, bg = false;
  for (int y = 32; y < 48; ++y)
    for (int x = 24; x < 32; ++x) {
      const auto p = display::pixel(x, y);
      ASSERT_TRUE(p == 0x0E || p == 0x01);
      (p == 0x0E ? fg : bg) = true;
    }
  EXPECT_TRUE(fg && bg);
  put_text(78, 0, "abc", 0x07);  // clipped at the right edge
  EXPECT_EQ(display::cell(79, 0).ch, 'b');
}

TEST_F(kit_window, HidingRestoresPixelsAndCellsExactly) {
  // Something under the window: text and a pattern of pixels like a map.
  put_text(0, 5, "underneath the window there is a map", 0x2F);
  for (int y = 100; y < 300; ++y)
    for (int x = 50; x < 400; ++x) display::pixel(x, y) = std::uint8_t((x * 7 + y) % 16);
  const auto before = test::snapshot();
  struct Case {
    Border border;
    bool v, h;
    int row, col, rows, cols;
  } cases[] = {
      {Border::Single, false, false, 3, 4, 5, 20},
      {Border::Double, true, false, 0, 0, 28, 78},
      {Border::TitlePrompt, true, true, 10, 60, 10, 40},  // runs off the right edge
      {Border::None, false, false, -2, -3, 4, 6},         // and off the top-left
  };
  for (const auto& c : cases) {
    Window w;
    w.border = c.border, w.vscroll = c.v, w.hscroll = c.h;
    w.row = c.row, w.col = c.col, w.rows = c.rows, w.cols = c.cols;
    w.title = " Title ", w.prompt = "Prompt";
    w.attr = 0x1F, w.border_attr = 0x4F;
    win_show(w);
    win_put(w, 0, 0, "inside text", 0x1F);
    EXPECT_FALSE(test::snapshot() == before);
    win_hide(w);
    EXPECT_TRUE(test::snapshot() == before) << "border " << int(c.border);
  }
}

TEST_F(kit_window, MovedOrResizedWhileShownStillRestoresExactly) {
  put_text(0, 2, "a map row under every place the window goes", 0x2F);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) display::pixel(x, y) = std::uint8_t((x + 3 * y) % 16);
  const auto before = test::snapshot();
  Window w;
  w.border = Border::Single;
  w.row = 1, w.col = 1, w.rows = 4, w.cols = 20;
  win_show(w);
  w.row = 3, w.col = 10;  // moved beside the next map click
  win_show(w);
  EXPECT_EQ(display::cell(1, 1).ch, before.cells[1 * kColumns + 1].ch);  // the old place is back
  w.rows = 8, w.cols = 30;  // and grown
  win_show(w);
  win_hide(w);
  EXPECT_TRUE(test::snapshot() == before);
}

// Three overlapping windows, each with its own frame and text, over a map-like picture.
struct Three {
  struct Place {
    int row, col, rows, cols;
    Border border;
    std::uint8_t attr;
    const char* text;
  };
  static constexpr Place places[3] = {
      {2, 4, 8, 30, Border::Single, 0x1F, "first window, under the others"},
      {5, 20, 10, 25, Border::Double, 0x4E, "second window in the middle"},
      {3, 30, 6, 20, Border::TitlePrompt, 0x2F, "third window on top"},
  };
  Window w[3];
  void show(int i) {
    const Place& p = places[i];
    w[i].row = p.row, w[i].col = p.col, w[i].rows = p.rows, w[i].cols = p.cols;
    w[i].border = p.border, w[i].attr = w[i].border_attr = p.attr;
    w[i].title = " T ";
    win_show(w[i]);
    for (int r = 0; r < p.rows; ++r) win_put(w[i], r, 0, p.text, p.attr);
  }
};

void paint_map() {
  for (int y = 0; y < display::kHeight; ++y)
    for (int x = 0; x < display::kWidth; ++x) display::pixel(x, y) = std::uint8_t((x / 5 + y / 3) % 16);
  put_text(0, 12, "a map row under the windows", 0x02);
}

TEST_F(kit_window, WindowsCloseInAnyOrderAndLeaveNothingBehind) {
  paint_map();
  const auto base = test::snapshot();
  int order[3] = {0, 1, 2};
  do {
    Three t;
    for (int i = 0; i < 3; ++i) t.show(i);
    bool open[3] = {true, true, true};
    for (int k = 0; k < 3; ++k) {
      win_hide(t.w[order[k]]);
      open[order[k]] = false;
      // The screen is what the windows still open, shown in their order, make over the map.
      const auto now = test::snapshot();
      display::open(display::Backend::Headless);
      paint_map();
      Three expect;
      for (int i = 0; i < 3; ++i)
        if (open[i]) expect.show(i);
      const auto want = test::snapshot();
      for (int i = 0; i < 3; ++i) win_hide(expect.w[i]);
      EXPECT_TRUE(now == want) << "closed " << order[0] << order[1] << order[2] << " up to " << k;
      // Back to the screen under test.
      std::copy(now.pixels.begin(), now.pixels.end(), display::framebuffer());
      std::copy(now.cells.begin(), now.cells.end(), display::cells());
    }
    EXPECT_TRUE(test::snapshot() == base);
  } while (std::next_permutation(order, order + 3));
}

TEST_F(kit_window, DrawingIntoACoveredWindowShowsWhenTheCoverGoes) {
  paint_map();
  const auto base = test::snapshot();
  Three t;
  t.show(0);
  t.show(1);
  const auto covered = test::snapshot();
  // Row 4 of the first window runs under the second from screen column 20 on.
  win_put(t.w[0], 4, 0, std::string(30, 'Z'), 0x1F);
  const auto after = test::snapshot();
  for (int c = 20; c < 35; ++c) EXPECT_EQ(display::cell(c, 7).ch, covered.cells[std::size_t(7 * kColumns + c)].ch) << c;
  EXPECT_EQ(display::cell(10, 7).ch, 'Z');
  EXPECT_FALSE(after == covered);
  win_hide(t.w[1]);
  EXPECT_TRUE(test::line_has(7, 5, std::string(30, 'Z')));
  win_hide(t.w[0]);
  EXPECT_TRUE(test::snapshot() == base);
}

TEST_F(kit_window, FrameCarriesTitlePromptAndScrollBars) {
  Window w;
  w.border = Border::TitlePrompt, w.vscroll = true;
  w.row = 2, w.col = 10, w.rows = 6, w.cols = 20;
  w.title = " Help ", w.prompt = "Press Esc";
  w.vpos = 0, w.vtotal = 50, w.vpage = 6;
  win_show(w);
  EXPECT_TRUE(test::line_has(2, 10, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD Help "));
  EXPECT_TRUE(test::line_has(9, 10, "\xC8\xCDPress Esc"));
  EXPECT_EQ(display::cell(31, 3).ch, glyph::Up);
  EXPECT_EQ(display::cell(31, 8).ch, glyph::Down);
  EXPECT_EQ(display::cell(31, 4).ch, glyph::Thumb);
  win_set_prompt(w, "Other");
  EXPECT_TRUE(test::line_has(9, 12, "Other\xCD"));
  test::screenshot("window_frame");
}

}  // namespace
}  // namespace kit
