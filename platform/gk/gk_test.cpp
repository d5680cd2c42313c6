/*
 * Exercises the drawing kernel on a headless display by comparing the framebuffer with pixel sets
 * worked out by hand or by slower reference code. The kernel keeps its colour, viewport, line
 * width, text style, pointer and rubber bands between calls, so the order of calls within a test
 * matters. The fixture resets that state before each test, and tests call SetUp again to begin a
 * new picture halfway. Most shapes are checked through the set of non-zero pixels, with single
 * colours read separately. The later tests cover the palette, device file, text screen and the
 * numbered entry table.
 */
#include "platform/dos/dos_path.h"
#include "platform/gk/gk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/gk/gk_font.h"
#include "platform/gk/gk_internal.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The tests rely on SetUp leaving a black screen, a viewport over the whole device and default
// attributes. Since they also call it themselves, it must work on a display that is already open
// and drawn on.
class gk_kernel : public ::testing::Test {
 protected:
  void SetUp() override {
    display::open(display::Backend::Headless);
    gk::terminate();
    // When a test calls SetUp itself, a failure here leaves SetUp but not the test, which goes on
    // to its next line.
    ASSERT_EQ(gk::set_mode(gk::kGraphicsMode), gk::kOk);
  }
  static std::uint8_t at(int x, int y) { return display::pixel(x, y); }
  // Pixels of colour 0 are left out, so anything drawn in colour 0 looks like nothing drawn. The
  // result says where something is, not in which colour, so tests that care about the colour also
  // use at().
  static Pixels lit() {
    Pixels p;
    for (int y = 0; y < display::kHeight; ++y)
      for (int x = 0; x < display::kWidth; ++x)
        if (display::pixel(x, y)) p.insert({x, y});
    return p;
  }
  static std::vector<std::uint8_t> snapshot() {
    // Two pointers cannot become bytes, so the braces pick the range constructor and copy the
    // whole framebuffer.
    return {display::framebuffer(), display::framebuffer() + display::kWidth * display::kHeight};
  }
  // Sixteen neighbours in a row take all sixteen colours, because 7 is odd. 640 * 7 is a multiple
  // of 16, so without the row number each row would look the same and a vertical shift would go
  // unnoticed.
  static void pattern() {
    for (int i = 0; i < display::kWidth * display::kHeight; ++i)
      display::framebuffer()[i] = static_cast<std::uint8_t>((i * 7 + i / 640) & 15);
  }
};

// Both corners are included: rect(10, 10, 14, 10) is five pixels. Corners in the wrong order give
// an empty set.
Pixels rect(int x1, int y1, int x2, int y2) {
  Pixels p;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
  return p;
}

TEST_F(gk_kernel, LinesHitTheHandComputedPixels) {
  struct Case {
    int x0, y0, x1, y1, width;
    Pixels want;
  };
  // Halfway steps round away from the start: from (0, 0) to (4, 2) the offsets are 0, 0.5, 1, 1.5
  // and 2, giving rows 0, 1, 1, 2 and 2, so the reversed line lights other pixels. Width is added
  // across the line and does not lengthen it. An even width puts the extra row on the higher side:
  // width 2 at row 10 covers rows 10 and 11.
  const std::vector<Case> cases = {
      {10, 10, 14, 10, 1, rect(10, 10, 14, 10)},
      {5, 5, 5, 5, 1, {{5, 5}}},
      {0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 4, 2, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, 1, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},  // walked from its own start
      {0, 0, 2, 4, 1, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {10, 10, 12, 10, 3, rect(10, 9, 12, 11)},
      {10, 10, 12, 10, 2, rect(10, 10, 12, 11)},
      {20, 10, 20, 12, 5, rect(18, 10, 22, 12)},
  };
  for (const Case& c : cases) {
    // Clears the previous line and puts the width back, so lit() sees this case alone.
    SetUp();
    gk::line_style(static_cast<std::int16_t>(c.width));
    gk::move_to(static_cast<std::int16_t>(c.x0), static_cast<std::int16_t>(c.y0));
    gk::line_to(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1));
    EXPECT_EQ(lit(), c.want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " w" << c.width;
  }
}

// Far-off end points are clipped to the viewport and give exactly the pixels of the unclipped
// walk that lie inside it (checked against a plain walk over every step).
TEST_F(gk_kernel, FarLinesAreClippedNotWrapped) {
  struct Case {
    int x0, y0, x1, y1;
  };
  const Case cases[] = {{-32768, -32768, 32767, 32767}, {-32768, 240, 32767, 240},
                        {320, -32768, 320, 32767},     {0, 0, 32767, 16383},
                        {-20000, 479, 30000, 100},     {32767, -32768, -32768, 32767},
                        {700, -10, 900, 500},          {-5, 5000, 639, -5000}};
  const int vx1 = 100, vy1 = 120, vx2 = 300, vy2 = 330;
  for (const Case& c : cases) {
    SetUp();
    gk::set_color(9);
    gk::set_viewport(vx1, vy1, vx2, vy2, -1, -1);
    gk::move_to(static_cast<std::int16_t>(c.x0), static_cast<std::int16_t>(c.y0));
    gk::line_to(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1));
    Pixels want;
    // The differences reach 65535, and 2 * i * m below then reaches about 8.6 thousand million,
    // which does not fit in 32 bits.
    long long dx = c.x1 - c.x0, dy = c.y1 - c.y0;
    // The walk takes one pixel per step along the longer direction; a tie goes to x.
    bool xm = std::llabs(dx) >= std::llabs(dy);
    long long n = xm ? std::llabs(dx) : std::llabs(dy), m = xm ? std::llabs(dy) : std::llabs(dx);
    for (long long i = 0; i <= n; ++i) {
      // Rounds i * m / n to the nearest whole, halves upwards: for n = 4, m = 2 and i = 1 it is (4
      // + 4) / 8 = 1. The test on n avoids a division by zero for a single point.
      long long off = n ? (2 * i * m + n) / (2 * n) : 0;
      long long x = xm ? c.x0 + (dx < 0 ? -i : i) : c.x0 + (dx < 0 ? -off : off);
      long long y = xm ? c.y0 + (dy < 0 ? -off : off) : c.y0 + (dy < 0 ? -i : i);
      // The walk visits each step and drops what lies outside. For the line from (700, -10) to
      // (900, 500) nothing remains, so the kernel must draw nothing either.
      if (x >= vx1 && x <= vx2 && y >= vy1 && y <= vy2) want.insert({int(x), int(y)});
    }
    EXPECT_EQ(lit(), want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

TEST_F(gk_kernel, ThickLinesStayInsideTheViewport) {
  gk::set_viewport(50, 50, 60, 60, -1, -1);
  gk::line_style(9);
  gk::move_to(-1000, 55);
  gk::line_to(1000, 55);
  // Width 9 around row 55 gives rows 51 to 59, which fit; the ends are cut to columns 50 to 60.
  EXPECT_EQ(lit(), rect(50, 51, 60, 59));
}

TEST_F(gk_kernel, BoxesBarsAndClear) {
  gk::set_color(3);
  // The corners come in reverse order and must be sorted. The 4 x 3 outline leaves just (11, 11)
  // and (12, 11) empty.
  gk::box(13, 12, 10, 10);
  Pixels want = rect(10, 10, 13, 12);
  want.erase({11, 11});
  want.erase({12, 11});
  EXPECT_EQ(lit(), want);

  SetUp();
  gk::set_color(5);
  gk::fill_bar(-5, -5, 2, 1);
  gk::fill_bar(-32768, 479, 32767, 32767);  // the whole last row
  Pixels bars = rect(0, 0, 2, 1);
  for (int x = 0; x < 640; ++x) bars.insert({x, 479});
  EXPECT_EQ(lit(), bars);
  EXPECT_EQ(at(0, 0), 5);

  SetUp();
  gk::set_viewport(20, 30, 25, 32, -1, -1);
  gk::set_color(7);
  // Clearing paints the viewport in the current colour, here 7, and not the whole device. The box
  // drawn next falls on pixels that are already lit, so a larger set would mean that something
  // escaped the viewport.
  gk::clear();
  gk::box(-100, -100, 22, 31);  // only its right and bottom edges reach the viewport
  EXPECT_EQ(lit(), rect(20, 30, 25, 32));
  EXPECT_EQ(at(19, 30), 0);
}

TEST_F(gk_kernel, PolygonsFilledAndOutlined) {
  const std::int16_t tx[] = {0, 4, 0}, ty[] = {0, 0, 4};
  // The edges belong to the filled shape: the triangle covers the points with x + y <= 4. The
  // colour is passed along and is not the current one.
  gk::fill_polygon(tx, ty, 3, 12);
  Pixels tri;
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x + y <= 4; ++x) tri.insert({x, y});
  EXPECT_EQ(lit(), tri);
  EXPECT_EQ(at(2, 2), 12);

  SetUp();
  // The fifth point repeats the first. The fill must accept such a closed list, while the outline
  // below gets four points and has to draw the closing side itself.
  const std::int16_t sx[] = {10, 13, 13, 10, 10}, sy[] = {10, 10, 13, 13, 10};
  gk::fill_polygon(sx, sy, 5, 4);
  EXPECT_EQ(lit(), rect(10, 10, 13, 13));

  SetUp();
  gk::set_color(2);
  gk::polygon(sx, sy, 4);
  Pixels ring = rect(10, 10, 13, 13);
  for (auto p : rect(11, 11, 12, 12)) ring.erase(p);
  EXPECT_EQ(lit(), ring);

  SetUp();  // a huge polygon clipped to the viewport fills it completely
  const std::int16_t bx[] = {-32768, 32767, 32767, -32768}, by[] = {-32768, -32768, 32767, 32767};
  gk::set_viewport(300, 200, 310, 205, -1, -1);
  gk::fill_polygon(bx, by, 4, 1);
  EXPECT_EQ(lit(), rect(300, 200, 310, 205));
  EXPECT_EQ(gk::fill_polygon(bx, by, 0, 1), gk::kErrArgument);
}

// The triangle walk the link arrows go through gives the pixels of the general polygon fill:
// every triangle with corners on a 5 x 5 grid (all shapes, slopes and degenerate ones), inside
// the viewport and cut by it, then random ones anywhere in the 16-bit range under random
// viewports.
TEST_F(gk_kernel, TrianglesFillExactlyAsTheGeneralPolygonFill) {
  constexpr int kSide = 16;  // the compared square at the top left
  using Square = std::array<std::uint8_t, kSide * kSide>;
  // Clears just the compared square, which is enough because the corners or the viewport keep each
  // triangle inside it.
  auto take = [](Square& out) {  // and clears it
    for (int y = 0; y < kSide; ++y) {
      std::uint8_t* row = display::framebuffer() + y * display::kWidth;
      std::memcpy(out.data() + y * kSide, row, kSide);
      std::memset(row, 0, kSide);
    }
  };
  // Both fillers are called directly with the same corners, colour and viewport. Taking the first
  // result also wipes it, so the second starts on black.
  auto same = [&](const std::int16_t* xs, const std::int16_t* ys) {
    Square fast, general;
    gk::fill_triangle_rows(xs, ys, 7);
    take(fast);
    gk::fill_polygon_rows(xs, ys, 3, 7);
    take(general);
    return fast == general;
  };
  struct Viewport {
    std::int16_t x1, y1, x2, y2;
  };
  int checked = 0;
  // The second viewport, columns 4 to 6 and rows 5 to 7, cuts into the grid, which spans 3 to 7 in
  // both directions.
  for (const Viewport v : {Viewport{0, 0, 639, 479}, Viewport{4, 5, 6, 7}}) {
    gk::set_viewport(v.x1, v.y1, v.x2, v.y2, -1, -1);
    for (int a = 0; a < 25; ++a)
      for (int b = 0; b < 25; ++b)
        for (int c = 0; c < 25; ++c) {
          // Each loop number from 0 to 24 stands for one grid point: the remainder by 5 is the
          // column and the quotient the row, so 7 becomes (3 + 2, 3 + 1) = (5, 4).
          const std::int16_t xs[] = {static_cast<std::int16_t>(3 + a % 5), static_cast<std::int16_t>(3 + b % 5),
                                     static_cast<std::int16_t>(3 + c % 5)};
          const std::int16_t ys[] = {static_cast<std::int16_t>(3 + a / 5), static_cast<std::int16_t>(3 + b / 5),
                                     static_cast<std::int16_t>(3 + c / 5)};
          ASSERT_TRUE(same(xs, ys)) << xs[0] << "," << ys[0] << " " << xs[1] << "," << ys[1] << " " << xs[2] << ","
                                    << ys[2] << " viewport " << v.x1 << "," << v.y1;
          ++checked;
        }
  }
  // A fixed seed keeps the cases the same from run to run, so a failure can be reproduced.
  std::uint64_t seed = 19;
  auto next = [&seed](int lo, int hi) {
    // The unsigned product wraps by definition. The low bits of such a generator repeat after
    // short periods, so the result is taken from bit 33 upwards; both ends of the range can occur.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  for (int i = 0; i < 10000; ++i) {
    const int x1 = next(0, kSide - 1), y1 = next(0, kSide - 1);
    // The far corner is drawn from the near one onwards, so the viewport is never inverted and
    // stays within the compared square.
    gk::set_viewport(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                     static_cast<std::int16_t>(next(x1, kSide - 1)), static_cast<std::int16_t>(next(y1, kSide - 1)), -1, -1);
    std::int16_t xs[3], ys[3];
    // Of four triangles one spans the 16-bit range, one is of middling size and two are small, as
    // huge ones alone would rarely have an edge in the square.
    const int reach = i % 4 == 0 ? 32767 : i % 4 == 1 ? 300 : 20;
    for (int k = 0; k < 3; ++k) {
      // Adding 12 centres the corners near the square but can give 32779, which would turn
      // negative in 16 bits without the clamp.
      xs[k] = static_cast<std::int16_t>(std::clamp(next(-reach, reach) + 12, -32768, 32767));
      ys[k] = static_cast<std::int16_t>(std::clamp(next(-reach, reach) + 12, -32768, 32767));
    }
    ASSERT_TRUE(same(xs, ys)) << xs[0] << "," << ys[0] << " " << xs[1] << "," << ys[1] << " " << xs[2] << "," << ys[2];
    ++checked;
  }
  // 2 * 15625 grid triangles and 10000 random ones make 41250. The sum shows that no loop ended
  // early.
  EXPECT_EQ(checked, 2 * 25 * 25 * 25 + 10000);
}

TEST_F(gk_kernel, SeedFillStopsAtTheOutline) {
  gk::set_color(4);
  gk::box(10, 10, 20, 20);
  gk::move_to(15, 15);
  // The fill starts at the pointer set just before and takes its own colour, 2, leaving the
  // current colour 4 to the outline.
  EXPECT_EQ(gk::fill_at(2), gk::kOk);
  for (int y = 9; y <= 21; ++y)
    for (int x = 9; x <= 21; ++x) {
      int want = (x < 10 || x > 20 || y < 10 || y > 20) ? 0 : (x == 10 || x == 20 || y == 10 || y == 20) ? 4 : 2;
      ASSERT_EQ(at(x, y), want) << x << "," << y;
    }
  // The second fill has no outline around it, so the viewport must stop it: (100, 100) is painted
  // and (101, 100) is not. The box keeps it from the inside, which stays 2.
  gk::set_viewport(0, 0, 100, 100, -1, -1);
  gk::move_to(50, 50);  // the outside area, bounded by the viewport
  gk::fill_at(6);
  EXPECT_EQ(at(100, 100), 6);
  EXPECT_EQ(at(101, 100), 0);
  EXPECT_EQ(at(15, 15), 2);
}

TEST_F(gk_kernel, MarkersBySizeClass) {
  for (int kind = 1; kind <= 4; ++kind) {
    SetUp();
    gk::set_color(14);
    gk::move_to(100, 100);
    ASSERT_EQ(gk::marker(static_cast<std::int16_t>(kind)), gk::kOk);
    // Kind k is a filled square reaching k pixels from the pointer each way: kind 1 is 3 x 3 and
    // kind 4 is 9 x 9.
    EXPECT_EQ(lit(), rect(100 - kind, 100 - kind, 100 + kind, 100 + kind));
  }
  EXPECT_EQ(gk::marker(0), gk::kErrArgument);
  EXPECT_EQ(gk::marker(5), gk::kErrArgument);
  SetUp();
  gk::move_to(0, 0);
  gk::marker(2);
  EXPECT_EQ(lit(), rect(0, 0, 2, 2));
}

// Markers, restored blocks, filled bars, rubber bands and text stop at the viewport's edges.
TEST_F(gk_kernel, OperationsClipAtTheViewportEdges) {
  std::vector<std::uint8_t> block(gk::rect_bytes(4, 4));
  gk::set_color(9);
  gk::fill_bar(0, 0, 3, 3);
  // The block lives in the test's own buffer and so survives the SetUp that follows; it is saved
  // while the viewport still covers the corner it comes from.
  ASSERT_EQ(gk::save_rect(0, 0, 3, 3, block.data(), block.size()), gk::kOk);
  SetUp();
  gk::set_viewport(50, 50, 60, 60, -1, -1);
  gk::set_color(14);
  gk::move_to(50, 50);
  gk::marker(2);
  EXPECT_EQ(lit(), rect(50, 50, 52, 52));

  SetUp();
  gk::set_viewport(50, 50, 60, 60, -1, -1);
  ASSERT_EQ(gk::restore_rect(58, 48, block.data(), block.size(), gk::kPutCopy), gk::kOk);
  // The 4 x 4 block would cover columns 58 to 61 and rows 48 to 51. Clipping at the top and right
  // must skip its first two rows and its last column without shifting the rest.
  EXPECT_EQ(lit(), rect(58, 50, 60, 51));
  EXPECT_EQ(at(60, 51), 9);

  SetUp();
  gk::set_viewport(50, 50, 60, 60, -1, -1);
  gk::set_color(6);
  gk::fill_bar(55, 45, 80, 52);
  EXPECT_EQ(lit(), rect(55, 50, 60, 52));

  SetUp();
  gk::set_viewport(50, 50, 60, 60, -1, -1);
  gk::set_color(5);
  gk::xor_box(55, 55, 70, 70);  // only the top and left edges fall inside
  Pixels band = rect(55, 55, 60, 55);
  // Starts at row 56 because the corner (55, 55) is already in the top edge and is drawn once.
  // XORing it twice would leave a hole there.
  for (auto p : rect(55, 56, 55, 60)) band.insert(p);
  EXPECT_EQ(lit(), band);
  gk::move_to(40, 58);
  gk::xor_line(70, 58);
  for (auto p : rect(50, 58, 60, 58)) band.insert(p);
  band.erase({55, 58});  // XORed twice: the box's left edge and the line cross there
  EXPECT_EQ(lit(), band);
  // The two bands are kept apart and may overlap. XOR gives the same result in either order, so
  // ending both restores the screen, including the pixel where they cross.
  gk::xor_line_end();
  gk::xor_box_end();
  EXPECT_TRUE(lit().empty());

  SetUp();
  gk::set_viewport(50, 50, 60, 60, -1, -1);
  // Both colours are non-zero and the background is painted, so the whole cell counts as lit.
  // Eight columns and rows are cut to columns 56 to 60 and rows 50 to 53.
  gk::text_colors(3, 4);
  gk::text_style(1, 1, 0, 1);
  gk::text_pos(56, 53);  // cell rows 46..53, columns 56..63
  gk::draw_text("\xDB");
  EXPECT_EQ(lit(), rect(56, 50, 60, 53));
}

TEST_F(gk_kernel, ReadPixel) {
  display::pixel(7, 8) = 11;
  std::int16_t c = -1;
  EXPECT_EQ(gk::read_pixel(7, 8, c), gk::kOk);
  EXPECT_EQ(c, 11);
  // The first three points lie one step beyond the left, right and bottom edges, where a wrong
  // bound would read a neighbouring row or past the buffer.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {640, 0}, {0, 480}, {-32768, 32767}}) {
    EXPECT_EQ(gk::read_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), c), gk::kErrArgument);
    EXPECT_EQ(c, -1);  // not black: no colour at all
  }
}

TEST_F(gk_kernel, RubberBandsUndoExactly) {
  pattern();
  const auto before = snapshot();
  // 14 ^ 7 is 9. Any non-zero value changes each pixel it is XORed into, which makes the changed
  // pixels countable.
  gk::set_color(14 ^ 7);
  struct Box {
    int x1, y1, x2, y2;
    std::size_t perimeter;  // pixels changed while shown
  };
  // Corners count once: columns 10 to 20 and rows 10 to 15 give 2 * 11 + 2 * 6 - 4 = 30. The last
  // box shows its right and bottom edges, 4 + 4 - 1 = 7 pixels, and the one before lies wholly
  // beyond the screen edges.
  const Box boxes[] = {{10, 10, 20, 15, 30}, {20, 15, 10, 10, 30}, {5, 5, 5, 5, 1},
                       {5, 5, 9, 5, 5},      {5, 5, 5, 9, 5},      {-32768, -32768, 32767, 32767, 0},
                       {-10, -10, 3, 3, 7}};
  for (const Box& b : boxes) {
    gk::xor_box(static_cast<std::int16_t>(b.x1), static_cast<std::int16_t>(b.y1),
                static_cast<std::int16_t>(b.x2), static_cast<std::int16_t>(b.y2));
    auto now = snapshot();
    std::size_t changed = 0;
    // The comparison is with the untouched picture, not the previous box, so each new box must
    // first have removed the one before it.
    for (std::size_t i = 0; i < now.size(); ++i) changed += now[i] != before[i];
    EXPECT_EQ(changed, b.perimeter) << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2;
  }
  gk::set_viewport(0, 0, 10, 10, -1, -1);  // a change of viewport does not spoil the undo
  gk::xor_box_end();
  EXPECT_EQ(snapshot(), before);

  gk::set_viewport(0, 0, 639, 479, -1, -1);
  gk::move_to(100, 100);
  // Each call replaces the line shown before, so after the loop just the line to (639, 0) is
  // visible and a single end must bring the picture back.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{200, 150}, {-32768, 32767}, {100, 100}, {639, 0}})
    gk::xor_line(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  EXPECT_NE(snapshot(), before);
  gk::xor_line_end();
  gk::xor_line_end();  // a second end has nothing to remove
  EXPECT_EQ(snapshot(), before);
}

TEST_F(gk_kernel, SavedRectanglesFitTheDesksSizeRule) {
  for (int w : {1, 7, 8, 9, 15, 16, 17, 639, 640})
    for (int h : {1, 10, 480}) {
      // Callers size their buffers by this formula, so the real size may be smaller but not
      // larger. For 1 x 1 it allows 2 * 4 + 6 = 14 bytes, while the block takes 10: a header of 6
      // and one byte for each of four planes.
      std::size_t rule = static_cast<std::size_t>(((w >> 3) + 2) * 4 * h + 6);
      EXPECT_LE(gk::rect_bytes(w, h), rule) << w << "x" << h;
    }
  EXPECT_EQ(gk::rect_bytes(1, 1), 10u);
}

TEST_F(gk_kernel, SaveAndRestoreInEachPutMode) {
  struct Case {
    int x1, y1, x2, y2, dx, dy;
  };
  // The widths are 1, 9, 33 and 40 pixels, and most starting columns are not multiples of 8, so
  // bits have to be shifted between bytes. The last case touches the device's far corner.
  const Case cases[] = {{0, 0, 0, 0, 300, 200}, {3, 5, 11, 9, 400, 50}, {17, 2, 49, 40, 100, 300},
                        {600, 470, 639, 479, 0, 0}};
  for (const Case& c : cases) {
    for (std::int16_t mode : {gk::kPutCopy, gk::kPutCombine, gk::kPutMask}) {
      SetUp();
      pattern();
      const auto before = snapshot();
      int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(((w >> 3) + 2) * 4 * h + 6));
      // The corners are passed in reverse; the block must still begin at the upper left one. The
      // buffer may be larger than needed.
      ASSERT_EQ(gk::save_rect(static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2),
                              static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), buf.data(),
                              buf.size()),
                gk::kOk);
      // The header holds width and then height in pixels, low byte first.
      EXPECT_EQ(buf[0] | buf[1] << 8, w);
      EXPECT_EQ(buf[2] | buf[3] << 8, h);
      ASSERT_EQ(gk::restore_rect(static_cast<std::int16_t>(c.dx), static_cast<std::int16_t>(c.dy), buf.data(),
                                 buf.size(), mode),
                gk::kOk);
      // The whole screen is compared, so a pixel changed outside the target fails as well.
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          std::uint8_t old = before[y * 640 + x];
          std::uint8_t want = old;
          if (x >= c.dx && x < c.dx + w && y >= c.dy && y < c.dy + h) {
            std::uint8_t src = before[(c.y1 + y - c.dy) * 640 + c.x1 + x - c.dx];
            // Copy replaces the old colour, combine ORs the two indices and mask ANDs them: old 12
            // and saved 10 give 10, 14 and 8.
            want = mode == gk::kPutCopy ? src : mode == gk::kPutCombine ? (old | src) : (old & src);
          }
          ASSERT_EQ(at(x, y), want) << "mode " << mode << " at " << x << "," << y;
        }
    }
  }
}

// Restored blocks of every width, in every put mode, at random places under random viewports,
// give the pixels a plain bit-by-bit reading of the block's planes gives.
TEST_F(gk_kernel, RestoredBlocksMatchTheirPlaneBitsPixelForPixel) {
  std::uint64_t seed = 38;
  auto next = [&seed](int lo, int hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const std::int16_t modes[] = {gk::kPutCopy, gk::kPutCombine, gk::kPutMask};
  for (int i = 0; i < 300; ++i) {
    const int w = next(1, 40), h = next(1, 12), b = (w + 7) / 8;
    std::vector<std::uint8_t> block(gk::rect_bytes(w, h));
    // Width and height stay below 256, so their high bytes are 0. The third header word is the
    // bytes per plane row, rounded up: 9 pixels need 2.
    block[0] = static_cast<std::uint8_t>(w), block[1] = 0, block[2] = static_cast<std::uint8_t>(h), block[3] = 0;
    block[4] = static_cast<std::uint8_t>(b), block[5] = 0;
    // The unused bits at the end of a row get random values too, so a restore that draws them is
    // caught.
    for (std::size_t k = gk::kRectHeader; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(next(0, 255));
    const int vx = next(0, 60), vy = next(0, 60), vx2 = next(vx, 90), vy2 = next(vy, 90);
    gk::set_viewport(static_cast<std::int16_t>(vx), static_cast<std::int16_t>(vy), static_cast<std::int16_t>(vx2),
                     static_cast<std::int16_t>(vy2), -1, -1);
    // Blocks are at most 40 x 12, so these ranges include places wholly outside the viewport on
    // each side.
    const int x = next(-45, 95), y = next(-15, 95);
    const std::int16_t mode = modes[i % 3];
    constexpr std::size_t kRows = 100 * display::kWidth;  // everything the viewports reach
    for (std::size_t k = 0; k < kRows; ++k) display::framebuffer()[k] = static_cast<std::uint8_t>((k * 7 + k / 640) & 15);
    std::vector<std::uint8_t> want(display::framebuffer(), display::framebuffer() + kRows);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        if (x + c < vx || x + c > vx2 || y + r < vy || y + r > vy2) continue;
        std::uint8_t v = 0;
        // Each row stores its four planes one after another, and plane p gives bit p of the
        // colour. The leftmost pixel is the highest bit of its byte: column 9 is bit 6 of the
        // second byte.
        for (int p = 0; p < 4; ++p)
          v |= static_cast<std::uint8_t>((block[gk::kRectHeader + static_cast<std::size_t>((r * 4 + p) * b + c / 8)] >>
                                              (7 - c % 8) & 1) << p);
        std::uint8_t& px = want[static_cast<std::size_t>((y + r) * display::kWidth + x + c)];
        px = mode == gk::kPutCopy ? v : mode == gk::kPutCombine ? static_cast<std::uint8_t>(px | v)
                                                                 : static_cast<std::uint8_t>(px & v);
      }
    ASSERT_EQ(gk::restore_rect(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), block.data(), block.size(),
                               mode),
              gk::kOk);
    ASSERT_EQ(std::memcmp(display::framebuffer(), want.data(), kRows), 0) << "block " << w << "x" << h << " at " << x << "," << y << " mode " << mode;
  }
}

TEST_F(gk_kernel, SavedRectanglesAreCheckedBothWays) {
  std::vector<std::uint8_t> buf(gk::rect_bytes(16, 10));
  // 16 x 10 pixels need 2 * 4 * 10 + 6 = 86 bytes, and one byte less must be refused.
  EXPECT_EQ(gk::save_rect(0, 0, 15, 9, buf.data(), buf.size() - 1), gk::kErrBuffer);
  ASSERT_EQ(gk::save_rect(0, 0, 15, 9, buf.data(), buf.size()), gk::kOk);
  EXPECT_EQ(gk::restore_rect(0, 0, buf.data(), buf.size(), 2), gk::kErrArgument);
  EXPECT_EQ(gk::restore_rect(0, 0, buf.data(), buf.size() - 1, 1), gk::kErrBuffer);
  // Five bytes do not even hold the header, so the length has to be checked before the header is
  // read.
  EXPECT_EQ(gk::restore_rect(0, 0, buf.data(), 5, 1), gk::kErrBuffer);
  auto bad = buf;
  // Sixteen pixels take 2 bytes per plane row, so the header contradicts itself.
  bad[4] = 3;  // bytes per plane row that do not fit the width
  EXPECT_EQ(gk::restore_rect(0, 0, bad.data(), bad.size(), 1), gk::kErrBuffer);
  bad = buf;
  bad[2] = 0xFF, bad[3] = 0x7F;  // a height the block cannot hold
  EXPECT_EQ(gk::restore_rect(0, 0, bad.data(), bad.size(), 1), gk::kErrBuffer);
  // off the device: saved as colour 0, restored clipped
  pattern();
  std::vector<std::uint8_t> edge(gk::rect_bytes(4, 4));
  // Columns and rows -2 and -1 lie off the device, so the device's (0, 0) becomes pixel (2, 2) of
  // the block and lands on (102, 102).
  ASSERT_EQ(gk::save_rect(-2, -2, 1, 1, edge.data(), edge.size()), gk::kOk);
  ASSERT_EQ(gk::restore_rect(-32768, 32767, edge.data(), edge.size(), 1), gk::kOk);
  ASSERT_EQ(gk::restore_rect(100, 100, edge.data(), edge.size(), 1), gk::kOk);
  EXPECT_EQ(at(100, 100), 0);
  EXPECT_EQ(at(102, 102), (0 * 7 + 0) & 15);
  EXPECT_EQ(at(103, 102), (1 * 7) & 15);
}

TEST_F(gk_kernel, TextSitsOnItsBaseline) {
  gk::text_colors(1, 7);
  gk::text_style(1, 1, 0, 1);
  gk::text_pos(100, 50);
  gk::draw_text("A");
  gk::end_text();
  for (int y = 40; y <= 52; ++y)
    for (int x = 98; x <= 110; ++x) {
      int want = 0;
      // The position names the lowest row of the cell, so 8 rows ending at 50 begin at 43. In a
      // font row the highest bit is the leftmost pixel.
      if (x >= 100 && x <= 107 && y >= 43 && y <= 50)
        want = (gk::kFont8x8[static_cast<unsigned char>('A')][y - 43] & (0x80 >> (x - 100))) ? 1 : 7;
      ASSERT_EQ(at(x, y), want) << x << "," << y;
    }
  std::int16_t w = 0, h = 0;
  EXPECT_EQ(gk::text_extent("abc", w, h), gk::kOk);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 8);
  // The first two values magnify width and height: three characters of 8 pixels become 3 * 8 * 2 =
  // 48 wide and 8 * 3 = 24 high.
  gk::text_style(2, 3, 0, 0);
  gk::text_extent("abc", w, h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 24);
  EXPECT_EQ(gk::text_style(1, 1, 1, 0), gk::kErrArgument);
  EXPECT_EQ(gk::text_style(0, 1, 0, 0), gk::kErrArgument);
}

TEST_F(gk_kernel, TransparentMagnifiedAndClippedText) {
  pattern();
  const auto before = snapshot();
  gk::text_colors(15, 0);
  // The last value is 0, so pixels the glyph leaves unset keep the picture behind them instead of
  // the background colour.
  gk::text_style(2, 2, 0, 0);
  gk::text_pos(200, 100);
  gk::draw_text("\xDB");  // the full block: every pixel of the cell is foreground
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Doubled in both directions the cell spans 16 x 16 pixels, rows 85 to 100. Halving the
      // offsets finds the font bit, so row 87 and column 203 read font row 1, bit column 1.
      bool in = x >= 200 && x < 216 && y >= 85 && y <= 100 && (gk::kFont8x8[0xDB][(y - 85) / 2] & (0x80 >> ((x - 200) / 2)));
      ASSERT_EQ(at(x, y), in ? 15 : before[y * 640 + x]) << x << "," << y;
    }
  // the boxed label of the desk: box (x, y)-(x + 24, y - 10), text at (x + 1, y - 1)
  SetUp();
  gk::set_color(4);
  gk::box(50, 60, 74, 50);
  gk::text_style(1, 1, 0, 1);
  gk::text_colors(15, 4);
  gk::text_pos(51, 59);
  gk::draw_text("\xDB\xDB\xDB");
  for (int x = 50; x <= 74; ++x) EXPECT_EQ(at(x, 50), 4) << x;  // top edge untouched
  // The text covers rows 52 to 59, so row 51 stays black between it and the box's top edge at row
  // 50.
  EXPECT_EQ(at(51, 51), 0);
  EXPECT_EQ(at(51, 52), 15);
  EXPECT_EQ(at(51, 59), 15);
  // far-off text positions clip instead of wrapping
  SetUp();
  gk::set_viewport(10, 10, 20, 20, -1, -1);
  gk::text_colors(3, 0);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-32768, 15}, {32767, 15}, {15, -32768}, {15, 32767}}) {
    gk::text_pos(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    // Thirty characters are 240 pixels wide, so from 32767 the later ones pass the 16-bit limit.
    // Wrapped coordinates could come back into view.
    gk::draw_text("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  }
  EXPECT_TRUE(lit().empty());
  gk::text_pos(5, 17);
  gk::draw_text("\xDB\xDB");
  // Two cells from column 5 span 5 to 20 and rows 10 to 17; the viewport cuts off the first five
  // columns.
  EXPECT_EQ(lit(), rect(10, 10, 20, 17));
}

TEST_F(gk_kernel, PaletteDeviceAndModes) {
  EXPECT_EQ(gk::set_palette(2, 42), gk::kOk);
  EXPECT_EQ(display::palette_register(2), 42);
  // There are 16 registers, 0 to 15, and values up to 63 fit; both limits are tried one step
  // beyond.
  EXPECT_EQ(gk::set_palette(16, 1), gk::kErrArgument);
  EXPECT_EQ(gk::set_palette(0, 64), gk::kErrArgument);
  std::int16_t t = 0, w = 0, h = 0;
  gk::display_type(t);
  gk::device_size(w, h);
  EXPECT_EQ(t, 6);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(gk::set_mode(0), gk::kErrArgument);
  std::int16_t x = 0, y = 0;
  gk::convert_point(640, 464, x, y);
  // A point at the device width is moved back to the last column, since columns end at 639.
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 464);
  EXPECT_EQ(gk::set_viewport(0, 0, 10, 10, 0, -1), gk::kErrArgument);
  EXPECT_EQ(gk::set_viewport(700, 0, 800, 10, -1, -1), gk::kErrArgument);
  EXPECT_EQ(gk::line_style(0), gk::kErrArgument);
  EXPECT_EQ(gk::set_color(16), gk::kErrArgument);
  EXPECT_EQ(gk::fill_style(1), gk::kOk);
}

TEST_F(gk_kernel, DeviceFileIsChecked) {
  ASSERT_TRUE(dos::set_drive('D', std::string(KV_SOURCE_DIR) + "/data/gk"));
  EXPECT_EQ(gk::open_device("D:\\KVGRF.DEV"), gk::kOk);
  EXPECT_EQ(gk::open_device("/nonexistent/KVGRF.DEV"), gk::kErrFile);
  // The size and colours must match the device and each key must be present, known and in range.
  // The long number does not fit in 32 bits, and an empty file lacks all keys.
  const std::pair<const char*, std::int16_t> texts[] = {
      {"width 640\nheight 480\ncolours 16\ntype 6\n", gk::kOk},
      {"width 800\nheight 480\ncolours 16\ntype 6\n", gk::kErrFile},
      {"width 640\nheight 480\ncolours 16\n", gk::kErrFile},
      {"width 640\nheight 480\ncolours 16\ntype 6\nspeed 9\n", gk::kErrFile},
      {"width 99999999999\n", gk::kErrFile},
      {"", gk::kErrFile}};
  for (auto [text, want] : texts) {
    // Sends any device name to the scratch file, so the open below reads the text just written.
    // The file must be closed first, or its content might still be buffered.
    gk::set_file_resolver([&](std::string_view) { return std::string("gk_test_device.txt"); });
    FILE* f = std::fopen("gk_test_device.txt", "wb");
    std::fputs(text, f);
    std::fclose(f);
    EXPECT_EQ(gk::open_device("KVGRF.DEV"), want) << text;
  }
  // The resolver is shared by the kernel's later calls, so it is put back before the scratch file
  // goes.
  gk::set_file_resolver(nullptr);
  std::remove("gk_test_device.txt");
}

TEST_F(gk_kernel, TextScreenBeforeAFatalMessage) {
  pattern();
  display::cell(5, 5).ch = 'X';
  // Rows and columns count from 1, so 1, 1 to 25, 80 is the whole text screen, and row 0 is
  // refused below. The last value becomes the cells' attribute.
  ASSERT_EQ(gk::text_screen(0, 1, 1, 25, 80, 7), gk::kOk);
  EXPECT_EQ(display::cell(5, 5).ch, ' ');
  EXPECT_EQ(display::cell(5, 5).attr, 7);
  EXPECT_TRUE(lit().empty());
  EXPECT_EQ(gk::text_screen(0, 0, 1, 25, 80, 7), gk::kErrArgument);
}

// The last set-up step puts every drawing attribute back; leaving graphics leaves nothing of
// the picture, the palette or the text cells; the centre moves the pointer onto the device.
TEST_F(gk_kernel, SetUpStepLeaveGraphicsAndCentre) {
  // Each attribute is moved away from its default first, so one that setup_done forgot would show
  // in the lines or the text size below.
  gk::set_color(3);
  gk::line_style(5);
  gk::set_viewport(100, 100, 110, 110, -1, -1);
  gk::text_style(2, 2, 0, 0);
  gk::text_colors(1, 2);
  gk::move_to(105, 105);
  ASSERT_EQ(gk::setup_done(0, 0, 0), gk::kOk);
  gk::line_to(3, 0);  // from (0, 0), one pixel wide, colour 15, not clipped
  // This second line lies far outside the old viewport and would be missing if that were still in
  // force.
  gk::move_to(630, 470);
  gk::line_to(632, 470);
  Pixels want = rect(0, 0, 3, 0);
  for (auto p : rect(630, 470, 632, 470)) want.insert(p);
  EXPECT_EQ(lit(), want);
  EXPECT_EQ(at(1, 0), 15);
  std::int16_t w = 0, h = 0;
  gk::text_extent("a", w, h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);

  gk::set_palette(2, 42);
  display::cell(3, 3).ch = 'X';
  ASSERT_EQ(gk::leave_graphics(), gk::kOk);
  EXPECT_TRUE(lit().empty());
  EXPECT_EQ(display::palette_register(2), 2);
  EXPECT_EQ(display::cell(3, 3).ch, ' ');

  ASSERT_EQ(gk::set_center(320, 240), gk::kOk);
  EXPECT_EQ(display::mouse_x(), 320);
  EXPECT_EQ(display::mouse_y(), 240);
  // Positions beyond the device are held at its edges: -32768 gives column 0 and 32767 gives row
  // 479.
  gk::set_center(-32768, 32767);
  EXPECT_EQ(display::mouse_x(), 0);
  EXPECT_EQ(display::mouse_y(), 479);
}

TEST_F(gk_kernel, EntryTableAndErrorWord) {
  const gk::Entry* t = gk::entry_table();
  std::int16_t fn = 0, code = 0;
  // Entries take their arguments as an array of pointers, for input and output alike.
  void* none[1] = {nullptr};
  EXPECT_EQ(t[0](none), gk::kErrNoSlot);
  void* info[] = {&fn, &code};
  // Reports the slot number and the code of the failed call through its two pointers, so both
  // failures above and below can be told apart.
  t[gk::kErrorInfoSlot](info);
  EXPECT_EQ(fn, 0);
  EXPECT_EQ(code, gk::kErrNoSlot);
  EXPECT_EQ(t[300](none), gk::kErrNoSlot);
  t[gk::kErrorInfoSlot](info);
  EXPECT_EQ(fn, 300);
  // Slot 46 sets the colour, 31 moves the pointer and 27 draws to a point, as the row of three
  // pixels in colour 9 shows. Callers use these numbers directly, so the entries must keep their
  // places.
  std::int16_t c = 9, x = 3, y = 4, x2 = 5;
  void* col[] = {&c};
  void* mv[] = {&x, &y};
  void* ln[] = {&x2, &y};
  EXPECT_EQ(t[46](col), gk::kOk);
  EXPECT_EQ(t[31](mv), gk::kOk);
  EXPECT_EQ(t[27](ln), gk::kOk);
  EXPECT_EQ(lit(), rect(3, 4, 5, 4));
  EXPECT_EQ(at(4, 4), 9);
}

}  // namespace
