/*
 * Exercises the headless screen through its public calls, and the rendering, click and code page
 * helpers directly on plain buffers. Tests on the fixture run between an open and a close of the
 * headless back end, so they share the display's global state and need no window. Input tests push
 * presses, moves and keys, then poll the queue and compare what comes out. Press times are passed
 * in as numbers instead of being slept for. The test of opening by name drives the environment
 * variables itself and therefore does without the fixture.
 */
#include "platform/display/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/cp437.h"
#include "platform/display/keys.h"
#include "platform/display/png_read.h"
#include "platform/display/render.h"

namespace {

class display_screen : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test touches a screen
  // that did not open.
  void SetUp() override { ASSERT_TRUE(display::open(display::Backend::Headless)); }
  void TearDown() override { display::close(); }

  // Bands 7 pixels wide and 5 high run through all 16 indexes, so a wrong palette entry or a
  // shifted pixel shows up in a comparison.
  static void paint_pattern() {
    for (int y = 0; y < display::kHeight; ++y)
      for (int x = 0; x < display::kWidth; ++x) display::pixel(x, y) = std::uint8_t((x / 7 + y / 5) & 15);
    display::mark_all_dirty();
  }
};

// In rgbRGB a capital bit adds 0xAA to its channel and a small one 0x55. 0x14 is g' and R, giving
// 0xAA5500; 0x3C is r', g', b' and R, giving 0xFF5555.
TEST_F(display_screen, EgaPaletteThroughRegisters) {
  EXPECT_EQ(display::ega_to_rgb(0x00), 0x000000u);
  EXPECT_EQ(display::ega_to_rgb(0x3F), 0xFFFFFFu);
  EXPECT_EQ(display::ega_to_rgb(0x14), 0xAA5500u);  // brown
  EXPECT_EQ(display::ega_to_rgb(0x38), 0x555555u);
  EXPECT_EQ(display::ega_to_rgb(0x04), 0xAA0000u);
  EXPECT_EQ(display::ega_to_rgb(0x24), 0xFF0000u);  // r' and R give 0xFF
  EXPECT_EQ(display::rgb_of_index(6), 0xAA5500u);
  display::set_palette_register(6, 0x3C);
  EXPECT_EQ(display::rgb_of_index(6), 0xFF5555u);
  display::set_palette_register(6, 0xFF);  // only six bits exist
  EXPECT_EQ(display::palette_register(6), 0x3F);
  display::set_palette_register(16, 0x01);  // no such register: ignored
  display::reset_palette();
  EXPECT_EQ(display::palette_register(6), 0x14);
}

// The counter runs -1, 0, 0, -1, -2, -1, 0 through these calls. Without the stop at 0 the second
// show would reach 1, and one hide would no longer be enough to hide the pointer.
TEST_F(display_screen, PointerCounterNestsLikeTheMouseDriver) {
  EXPECT_FALSE(display::mouse_visible());  // hidden until shown
  display::mouse_show();
  EXPECT_TRUE(display::mouse_visible());
  display::mouse_show();  // the counter stops at 0
  display::mouse_hide();
  EXPECT_FALSE(display::mouse_visible());
  display::mouse_hide();
  display::mouse_show();
  EXPECT_FALSE(display::mouse_visible());  // two hides need two shows
  display::mouse_show();
  EXPECT_TRUE(display::mouse_visible());
}

TEST_F(display_screen, PngIsTheFramebufferThroughThePaletteWithoutThePointer) {
  paint_pattern();
  // A non-standard register value makes the comparison below fail if the PNG were written with the
  // standard colours.
  display::set_palette_register(3, 0x2A);
  display::mouse_show();
  display::mouse_move_to(5, 5);
  display::present();
  // The pointer was shown at this very pixel and presented, so a pointer drawn into the
  // framebuffer would change the value from 1.
  EXPECT_EQ(display::pixel(5, 5), std::uint8_t((5 / 7 + 5 / 5) & 15));  // read-back is the picture

  const auto path = (std::filesystem::temp_directory_path() / "kvdesk_display_test.png").string();
  ASSERT_TRUE(display::save_png(path));
  int w = 0, h = 0;
  const auto rgb = display::read_png_rgb(path, w, h);
  // Removed before the assertions that follow, since a fatal one returns at once and would leave
  // the file behind.
  std::remove(path.c_str());
  // Both size checks are fatal because the loop takes its bounds and its row stride from w and h.
  ASSERT_EQ(w, display::kWidth);
  ASSERT_EQ(h, display::kHeight);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t want = display::rgb_of_index(display::pixel(x, y));
      ASSERT_EQ(rgb[std::size_t(y) * w + x], want) << x << "," << y;
    }
  EXPECT_FALSE(display::save_png("/nonexistent-dir/x.png"));
}

TEST(display_render, ScalesAndLaysThePointerOverThePictureOnly) {
  std::vector<std::uint8_t> fb(std::size_t(display::kWidth) * display::kHeight, 0);
  fb[0] = 1, fb[1] = 2, fb[display::kWidth] = 3;
  // The entries differ from each other, from the 0 that fills the output and from the pointer
  // colours 1 and 2, so each output value tells where it came from.
  const std::uint32_t lut[16] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  const std::size_t pitch = 3 * display::kWidth;
  std::vector<std::uint32_t> out(pitch * 3 * display::kHeight, 0);
  // Rectangle corners are inclusive: 0,0,1,1 is 2 x 2 screen pixels, which factor 3 turns into 6 x
  // 6 output pixels. The pitch counts pixels, not bytes.
  display::render_rect(fb.data(), lut, display::fit_scale(3), display::Rect{0, 0, 1, 1}, out.data(), pitch);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const int sx = x / 3, sy = y / 3;
      EXPECT_EQ(out[y * pitch + x], lut[fb[sy * display::kWidth + sx]]) << x << "," << y;
    }
  EXPECT_EQ(out[6], 0u);  // outside the rectangle nothing is written

  // Drawn after the picture into the same output, with 1 as outline and 2 as fill colour. Screen
  // row 2, column 1 begins at output row 6, column 3.
  display::render_pointer(0, 0, 1, 2, display::fit_scale(3), display::Rect{0, 0, 639, 479}, out.data(), pitch);
  EXPECT_EQ(out[0], 1u);           // the tip is outline
  EXPECT_EQ(out[2 * 3 * pitch + 3], 2u);  // row 2, column 1 is fill
  EXPECT_EQ(fb[0], 1);             // the framebuffer itself is untouched
  // Clipped at the screen edge and to the clip rectangle.
  EXPECT_TRUE(display::pointer_rect(635, 475).x1 == 639 && display::pointer_rect(635, 475).y1 == 479);
}

// The tighter side decides the size and the rest is halved, rounding down. 900 x 700 allows a
// height of 900 * 3 / 4 = 675, leaving 25 rows, 12 of them above. 300 x 100 allows a width of 133,
// leaving 167 columns, 83 of them on the left. A 1 x 1 window still gets a picture of one pixel
// instead of height 0.
TEST(display_render, FitsAnyWindowWithTheProportionsKept) {
  struct Case {
    int win_w, win_h, x, y, w, h;
  } cases[] = {
      {640, 480, 0, 0, 640, 480},    {1280, 960, 0, 0, 1280, 960}, {900, 700, 0, 12, 900, 675},
      {1000, 800, 0, 25, 1000, 750}, {2000, 1500, 0, 0, 2000, 1500}, {1000, 480, 180, 0, 640, 480},
      {300, 100, 83, 0, 133, 100},   {1, 1, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    const display::Fit f = display::fit_window(c.win_w, c.win_h);
    EXPECT_EQ(f.x, c.x) << c.win_w << "x" << c.win_h;
    EXPECT_EQ(f.y, c.y) << c.win_w << "x" << c.win_h;
    EXPECT_EQ(f.w, c.w) << c.win_w << "x" << c.win_h;
    EXPECT_EQ(f.h, c.h) << c.win_w << "x" << c.win_h;
    // Every window pixel of the picture shows the screen pixel whose band it is in, and the bars
    // give the nearest edge.
    EXPECT_EQ(f.col[0], f.x);
    // The band tables hold one entry more than there are columns or rows; the last is the end of
    // the picture, which lets col[sx + 1] be read for the last column too.
    EXPECT_EQ(f.col[display::kWidth], f.x + f.w);
    EXPECT_EQ(f.row[display::kHeight], f.y + f.h);
    for (int wx = 0; wx < c.win_w; ++wx) {
      const int sx = f.screen_x(wx);
      if (wx >= f.x && wx < f.x + f.w) {
        // Column sx covers the window pixels from col[sx] up to col[sx + 1]. A picture narrower
        // than 640 has columns without a pixel of their own, so the upper bound is taken as at
        // least one past the start.
        ASSERT_TRUE(f.col[sx] <= wx && wx < std::max(f.col[sx + 1], f.col[sx] + 1)) << wx;
        ASSERT_EQ(sx, int(std::int64_t(wx - f.x) * display::kWidth / f.w));
      } else {
        // In the 1000 x 480 window the picture covers x 180..819, so 179 gives column 0 and 820
        // gives column 639.
        ASSERT_EQ(sx, wx < f.x ? 0 : display::kWidth - 1);
      }
    }
  }
  // Drawn into a 900 x 700 window: the bars stay as they were, the picture is the screen scaled.
  std::vector<std::uint8_t> fb(std::size_t(display::kWidth) * display::kHeight);
  // Neighbours in a row differ by 7 modulo 16, so a picture shifted by one column cannot pass. The
  // colours start at 100 to stand apart from the 0 of the bars.
  for (std::size_t i = 0; i < fb.size(); ++i) fb[i] = std::uint8_t(i * 7 % 16);
  std::uint32_t lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = std::uint32_t(100 + i);
  const display::Fit f = display::fit_window(900, 700);
  std::vector<std::uint32_t> out(900 * 700, 0);
  display::render_rect(fb.data(), lut, f, display::Rect{0, 0, display::kWidth - 1, display::kHeight - 1}, out.data(), 900);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 900; ++x) {
      // Only y needs testing, as the picture fills the full width of 900; the bars are rows 0..11
      // and 687..699.
      const bool inside = y >= f.y && y < f.y + f.h;
      const std::uint32_t want = inside ? lut[fb[std::size_t(f.screen_y(y)) * display::kWidth + std::size_t(f.screen_x(x))]] : 0;
      ASSERT_EQ(out[std::size_t(y) * 900 + std::size_t(x)], want) << x << "," << y;
    }
}

TEST(display_clicks, DoubleClickTimingRules) {
  using display::kDoubleClickMs;
  struct Press {
    int x, y;
    std::uint16_t button;
    std::uint32_t t;
    bool dbl;
  };
  // Both limits are inclusive: 400 ms still counts, and so does a move of 4 pixels on each axis. A
  // press of another button becomes the new first press. In the last case the unsigned difference
  // 0x10 - 0xFFFFFF00 is 0x110, or 272 ms, so a clock that wraps between presses does no harm.
  const std::vector<std::vector<Press>> cases = {
      {{10, 10, 1, 1000, false}, {10, 10, 1, 1000 + kDoubleClickMs, true}},      // at the limit
      {{10, 10, 1, 1000, false}, {10, 10, 1, 1001 + kDoubleClickMs, false}},     // too late
      {{10, 10, 1, 1000, false}, {14, 6, 1, 1100, true}},                        // within the slop
      {{10, 10, 1, 1000, false}, {15, 10, 1, 1100, false}},                      // moved too far
      {{10, 10, 1, 1000, false}, {10, 10, 2, 1100, false}, {10, 10, 2, 1200, true}},  // other button
      {{10, 10, 1, 0, false}, {10, 10, 1, 100, true}, {10, 10, 1, 200, false}, {10, 10, 1, 300, true}},
      {{10, 10, 1, 0xFFFFFF00u, false}, {10, 10, 1, 0x00000010u, true}},       // clock wraps
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A tracker of its own for each case keeps the last press of one case from pairing with the
    // first of the next.
    display::ClickTracker t;
    for (std::size_t k = 0; k < cases[i].size(); ++k) {
      const auto& p = cases[i][k];
      EXPECT_EQ(t.press(p.x, p.y, p.button, p.t), p.dbl) << "case " << i << " press " << k;
    }
  }
}

// The right button goes down while left is still held, so the mask reads 3, then 1, then 0 as they
// are released. The second left press comes 200 ms after the first and one pixel away, which makes
// it a DoubleClick with the ordinary press bit 0x02.
TEST_F(display_screen, MouseEventsCarryMasksAndDoubleClicks) {
  display::push_press(100, 50, display::kLeft, 5000);
  display::push_release(100, 50, display::kLeft, 5050);
  display::push_press(101, 51, display::kLeft, 5200);
  display::push_press(300, 200, display::kRight, 5300);
  display::push_release(300, 200, display::kRight, 5350);
  display::push_release(300, 200, display::kLeft, 5400);
  struct Want {
    display::EventKind kind;
    std::uint16_t button, buttons, mask;
  };
  using K = display::EventKind;
  const Want want[] = {
      {K::MouseDown, 1, 1, 0x02},   {K::MouseUp, 1, 0, 0x04},   {K::DoubleClick, 1, 1, 0x02},
      {K::MouseDown, 2, 3, 0x08},   {K::MouseUp, 2, 1, 0x10},   {K::MouseUp, 1, 0, 0x04},
  };
  for (const auto& w : want) {
    display::Event ev;
    ASSERT_TRUE(display::poll_event(ev));
    EXPECT_EQ(ev.kind, w.kind);
    EXPECT_EQ(ev.button, w.button);
    EXPECT_EQ(ev.buttons, w.buttons);
    EXPECT_EQ(ev.mask, w.mask);
  }
  // Presses and releases move the pointer themselves; no separate move was pushed.
  EXPECT_EQ(display::mouse_x(), 300);
  EXPECT_EQ(display::mouse_buttons(), 0);
  EXPECT_EQ(display::press_mask(display::kMiddle), 0x20);
  EXPECT_EQ(display::release_mask(display::kMiddle), 0x40);
}

// The first two moves become one event carrying the later position, 700,-5 clamped to 639,0. The
// key then stands at the end of the queue, so the third move stays separate and the order of input
// is kept.
TEST_F(display_screen, MovesMergeAndTheQueueIsBounded) {
  display::push_move(1, 1);
  display::push_move(700, -5);  // clamped to the screen
  display::push_key(key::Enter);
  display::push_move(3, 3);
  display::Event ev;
  ASSERT_TRUE(display::poll_event(ev));
  EXPECT_EQ(ev.kind, display::EventKind::MouseMove);
  EXPECT_EQ(ev.x, 639);
  EXPECT_EQ(ev.y, 0);
  EXPECT_EQ(ev.mask, display::kMaskMove);
  ASSERT_TRUE(display::poll_event(ev));
  EXPECT_EQ(ev.key, key::Enter);
  ASSERT_TRUE(display::poll_event(ev));
  EXPECT_EQ(ev.x, 3);
  EXPECT_FALSE(display::poll_event(ev));

  // Ten keys more than fit are pushed, and the full queue drops the newcomers instead of pushing
  // out older events.
  for (std::size_t i = 0; i < display::kQueueLimit + 10; ++i) display::push_key(std::uint16_t(i));
  display::push_click(5, 5);  // dropped: the queue is full
  std::size_t n = 0;
  while (display::poll_event(ev)) {
    EXPECT_EQ(ev.kind, display::EventKind::Key);
    ++n;
  }
  EXPECT_EQ(n, display::kQueueLimit);
}

TEST_F(display_screen, FlushDropsKeysOnly) {
  display::push_key(key::Esc);
  display::push_click(7, 8);
  display::push_key(key::Enter);
  display::flush_keys();
  display::Event ev;
  ASSERT_TRUE(display::poll_event(ev));
  EXPECT_EQ(ev.kind, display::EventKind::MouseDown);
  ASSERT_TRUE(display::poll_event(ev));
  EXPECT_EQ(ev.kind, display::EventKind::MouseUp);
  EXPECT_FALSE(display::poll_event(ev));
}

// The upper bound leaves ten seconds for real time passing during the test. Close is not final: a
// key pushed afterwards is still delivered.
TEST_F(display_screen, HeadlessWaitsNeverSleep) {
  const std::uint32_t t0 = display::ticks_ms();
  display::Event ev = display::wait_event(60000);
  EXPECT_EQ(ev.kind, display::EventKind::Timeout);
  EXPECT_GE(display::ticks_ms() - t0, 60000u);  // the clock moved on by the limit
  EXPECT_LT(display::ticks_ms() - t0, 70000u);
  EXPECT_EQ(display::wait_event().kind, display::EventKind::Close);
  display::push_key(key::F(1));
  ev = display::wait_event();
  EXPECT_EQ(ev.kind, display::EventKind::Key);
  EXPECT_EQ(ev.key, 0x3B00);
}

// At namespace scope because the hook is a plain function pointer, to which only a lambda without
// captures converts.
int breaks = 0;
TEST_F(display_screen, BreakHook) {
  display::raise_break();  // no hook: nothing happens
  display::set_break_hook([] { ++breaks; });
  display::raise_break();
  EXPECT_EQ(breaks, 1);
  // Unhooked so that later tests do not count breaks here.
  display::set_break_hook(nullptr);
}

TEST(display_open, ChoosesTheBackEndByName) {
  setenv("KVDESK_DISPLAY", "headless", 1);
  ASSERT_TRUE(display::open());
  EXPECT_EQ(display::backend(), display::Backend::Headless);
  EXPECT_EQ(display::scale(), 1);
  // A failed open leaves the back end at None even though the headless one was open just before.
  setenv("KVDESK_DISPLAY", "vga", 1);
  EXPECT_FALSE(display::open());
  EXPECT_EQ(display::backend(), display::Backend::None);
  EXPECT_NE(display::open_error().find("vga"), std::string::npos);
  // No X display to open: the window cannot be made.
  setenv("KVDESK_DISPLAY", "sdl", 1);
  const char* saved = getenv("DISPLAY");
  // Copied before the variable is removed, since the pointer from getenv need not stay valid after
  // the environment changes.
  std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Names one video driver so that SDL cannot fall back to another that works without an X
  // display.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  EXPECT_FALSE(display::open());
  EXPECT_FALSE(display::open_error().empty());
  unsetenv("SDL_VIDEODRIVER");
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
  setenv("KVDESK_DISPLAY", "headless", 1);
}

// Bytes 0x1E and 0x1F stand for the triangle glyphs here, not for control codes. The rejected
// strings are a euro sign, which code page 437 lacks, then a cut-off sequence, a lone continuation
// byte, an overlong form, a surrogate and a value above U+10FFFF.
TEST(display_cp437, TranslatesBothWays) {
  std::string out, err;
  ASSERT_TRUE(cp437::from_utf8("K\xC3\xB6ln \xE2\x94\x80\xC3\x9F", out, err)) << err;
  EXPECT_EQ(out, "K\x94ln \xC4\xE1");
  EXPECT_EQ(cp437::to_utf8(out), "K\xC3\xB6ln \xE2\x94\x80\xC3\x9F");
  EXPECT_EQ(cp437::to_utf8("\x1E\x1F"), "\xE2\x96\xB2\xE2\x96\xBC");
  for (int b = 1; b < 256; ++b) EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(std::uint8_t(b))), b) << b;
  const char* bad[] = {"\xE2\x82\xAC", "\xC3", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  for (const char* s : bad) {
    EXPECT_FALSE(cp437::from_utf8(s, out, err)) << s;
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
