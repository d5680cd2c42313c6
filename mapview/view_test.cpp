/*
 * Checks the map view geometry against results worked out by hand, with small fake services in
 * place of the street network. The fixture installs those services in the shared table before a
 * geometry test and clears them afterwards, and single tests swap one entry where they need a
 * pole, a real cosine or kilometres. The cases favour truncation, the edges of a range and
 * products that leave 32 bits. The last test needs no services; it loads a kernel, sets a graphics
 * mode and compares pixels in the headless framebuffer.
 */
#include "mapview/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

// A scale equal to the equator's makes both axes equally long, so expected spans follow from 25:18
// alone.
std::int16_t flat_scale(std::int32_t) { return 10000; }
// Takes 1/10000 degree, as the real service does: 386900 is 38.69 degrees and gives about 7805.
std::int16_t cos_scale(std::int32_t lat) {
  return static_cast<std::int16_t>(std::lround(10000 * std::cos(lat / 10000.0 * M_PI / 180)));
}
// Ignores latitude and returns a tenth of the longitude difference, held at 65535 so that it fits
// the 16-bit result.
std::uint16_t tenth_distance(std::int32_t x1, std::int32_t, std::int32_t x2, std::int32_t) {
  return static_cast<std::uint16_t>(std::min<std::int64_t>(std::llabs(std::int64_t{x2} - x1) / 10, 65535));
}

// map_geo_services() returns one static object, so a test that changes it would affect later ones
// without the reset in TearDown.
class mapview_geometry : public ::testing::Test {
 protected:
  void SetUp() override { map_geo_services() = MapGeoServices{flat_scale, tenth_distance, false}; }
  void TearDown() override { map_geo_services() = MapGeoServices{}; }
};

bool same(const ViewExtent& a, const ViewExtent& b) {
  return a.x_min == b.x_min && a.x_max == b.x_max && a.y_min == b.y_min && a.y_max == b.y_max;
}

TEST_F(mapview_geometry, WorldToScreen) {
  struct Case {
    ViewExtent view;
    std::int32_t x, y;
    std::int16_t sx, sy;
  };
  // In the case 10 views east, the unreduced point is (640 + 6397, 480 - 239) = (7037, 241), and
  // two halvings give (1759, 60). With the factor 1, 3 * 65536 units make 3 pixels, hence 640 - 3
  // = 637.
  const Case cases[] = {
      {{0, 64000, 0, 48000}, 64000, 48000, 1, 1},         // x max, y max: 639.6 truncates to 639
      {{0, 64000, 0, 48000}, 0, 0, 640, 480},
      {{0, 64000, 0, 48000}, 32000, 24000, 321, 241},     // factors 655 truncate
      {{1000, 1000, 0, 48000}, 1000 + 3 * 65536, 0, 637, 480},  // x span 0: Fx = 1
      {{0, 64000, 0, 48000}, -640000, 24000, 1759, 60},   // 10 views east, reduced
      {{0, 166, 0, 120}, -166000, 60, 1251, 0},           // the 32-bit product would overflow
      {{0, 166, 0, 120}, 2000000000, -2000000000, -1839, 1907},  // -7.71e9, 8e9 halved 22 times
  };
  for (const Case& c : cases) {
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(640, 480, c.view, fx, fy);
    std::int16_t sx = 0, sy = 0;
    map_world_to_screen(fx, fy, 640, 480, c.view, c.x, c.y, sx, sy);
    EXPECT_EQ(sx, c.sx) << c.x << "," << c.y;
    EXPECT_EQ(sy, c.sy) << c.x << "," << c.y;
    EXPECT_LE(std::abs(sx), 2000);
    EXPECT_LE(std::abs(sy), 2000);
  }
}

TEST_F(mapview_geometry, FarPointsStayOnTheirLine) {
  const ViewExtent v{0, 64000, 0, 48000};
  std::int32_t fx, fy;
  map_scale_factors(640, 480, v, fx, fy);
  std::int16_t sx, sy;
  map_world_to_screen(fx, fy, 640, 480, v, -640000, -230000, sx, sy);
  // unreduced: u = floor(655 * -640000 / 65536) = -6397, v = floor(655 * -230000 / 65536) = -2299
  const double ux = 640 + 6397, uy = 480 + 2299;
  // Equal ratios mean both axes shrank by the same factor: 1759 / 7037 and 694 / 2779 are both
  // about 0.25. The tolerance covers the bits lost in the shifts.
  EXPECT_NEAR(sx / ux, sy / uy, 0.002);
  EXPECT_LE(std::abs(sx), 2000);
  // Halving stops at the first value within 2000, so the larger coordinate may not fall below
  // about half of that.
  EXPECT_GT(std::abs(sx), 1000);
}

TEST_F(mapview_geometry, ScreenToWorld) {
  struct Case {
    ViewExtent view;
    std::int16_t sx, sy;
    std::int32_t x, y;
  };
  // Points outside the device are extrapolated. In the last case, 640 + 32768 = 33408 pixels at 10
  // units each give 334080, and 480 - 32767 = -32287 pixels give -322870.
  const Case cases[] = {
      {{0, 6400, 0, 4800}, 0, 0, 6400, 4800},
      {{0, 6400, 0, 4800}, 640, 480, 0, 0},
      {{900000, 964000, 380000, 428000}, 0, 0, 964000, 428000},  // precision 1
      {{900000, 964000, 380000, 428000}, 640, 480, 900000, 380000},
      {{0, 1000, 0, 1000}, 1, 479, 998, 2},                       // 998.4 and 2.08, rounded
      {{0, 1000, 0, 1000}, 320, 240, 500, 500},
      {{-3000000, 3000000, -1000000, 1000000}, 0, 0, 3000000, 1000000},  // spans x 640 leave 32 bits
      {{0, 6400, 0, 4800}, -32768, 32767, 334080, -322870},
  };
  for (const Case& c : cases) {
    std::int32_t x = 0, y = 0;
    map_screen_to_world(c.sx, c.sy, x, y, c.view, 640, 480);
    EXPECT_EQ(x, c.x) << c.sx << "," << c.sy;
    EXPECT_EQ(y, c.y) << c.sx << "," << c.sy;
  }
}

TEST_F(mapview_geometry, FitPadZoom) {
  // A height of 1800 calls for a width of 1800 * 25 / 18 = 2500, so the missing 1500 is split into
  // 750 a side.
  ViewExtent v{0, 1000, 0, 1800};
  map_fit_aspect(v);
  EXPECT_TRUE(same(v, {-750, 1750, 0, 1800}));
  // Here the height is short: 2500 * 18 / 25 = 1800 against 1000, so 400 is added above and below.
  v = {0, 2500, 0, 1000};
  map_fit_aspect(v);
  EXPECT_TRUE(same(v, {0, 2500, -400, 1400}));
  // The scale 0 counts as 1, so a height of 100 calls for a width of 138 * 10000 and the view
  // grows far past its old edges.
  map_geo_services().longitude_scale = [](std::int32_t) -> std::int16_t { return 0; };  // a pole
  v = {0, 100, 0, 100};
  map_fit_aspect(v);  // no division by zero
  EXPECT_LT(v.x_min, 0);

  v = {0, 100, 0, 50};
  map_pad_extent(v, 10);
  EXPECT_TRUE(same(v, {-49, 149, -5, 55}));  // widened by 33 a side to 166, then span / 10
  v = {0, 1000, 0, 500};
  map_pad_extent(v, 20);
  EXPECT_TRUE(same(v, {-50, 1050, -25, 525}));

  // Spans that are multiples of 32 can be halved four times with every quarter a whole number: 640
  // goes to 40 and 224 to 14. Only then does zooming out restore the start exactly.
  const ViewExtent start{320, 320 + 32 * 20, -640, -640 + 32 * 7};
  v = start;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map_zoom(2, 0, 0, v, 640, 480), 1);
  EXPECT_EQ(v.x_max - v.x_min, 40);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map_zoom(4, 0, 0, v, 640, 480), 1);
  EXPECT_TRUE(same(v, start));
  EXPECT_EQ(map_zoom(3, 0, 0, v, 640, 480), 0);
  EXPECT_TRUE(same(v, start));
  v = {INT32_MIN + 10, INT32_MAX - 10, 0, 10};
  map_zoom(4, 0, 0, v, 640, 480);  // a span past 32 bits is clamped, not wrapped
  EXPECT_EQ(v.x_min, INT32_MIN);
  EXPECT_EQ(v.x_max, INT32_MAX);
}

TEST_F(mapview_geometry, ZoomRectAndPan) {
  ViewExtent v{0, 6400, 0, 4800};
  // The upper left quarter of the device is the north-western quarter of the view, so both maxima
  // stay and both minima move.
  map_zoom_rect({0, 320, 0, 240}, v, 640, 480);
  EXPECT_TRUE(same(v, {3200, 6400, 2400, 4800}));
  // The span of 4000000 times 640 pixels is 2.56e9, past 32 bits; a box over the whole device must
  // still return the same view.
  v = {-2000000, 2000000, -1000000, 1000000};
  map_zoom_rect({0, 640, 0, 480}, v, 640, 480);
  EXPECT_TRUE(same(v, {-2000000, 2000000, -1000000, 1000000}));

  struct Pan {
    std::int16_t mode, x, y, w;
    int result;
    std::int32_t ex, ey;
  };
  // At height 480 the band runs from 32 to 464, so y = 37 and 459 still scroll while 38 and 458 do
  // not. The width of 8 puts x = 3 within 5 pixels of both sides, where the right one wins.
  const Pan pans[] = {
      {4, 3, 200, 640, 1, 6400, 0},    {4, 637, 200, 640, 1, -6400, 0}, {4, 300, 477, 640, 1, 0, -4800},
      {4, 3, 3, 640, 1, 6400, 4800},   {4, 3, 200, 8, 1, -6400, 0},     {4, 320, 38, 640, 0, 0, 0},
      {4, 320, 37, 640, 1, 0, 4800},   {4, 300, 459, 640, 1, 0, -4800}, {4, 300, 458, 640, 0, 0, 0},
      {4, 6, 240, 640, 0, 0, 0},       {2, 320, 240, 640, 1, 0, 0},     {2, 0, 0, 640, 1, 3200, 2400},
      {3, 0, 0, 640, 0, 0, 0},
  };
  for (const Pan& p : pans) {
    ViewExtent pv{0, 6400, 0, 4800};
    EXPECT_EQ(map_pan(p.mode, p.x, p.y, pv, p.w, 480), p.result) << p.mode << " " << p.x << "," << p.y;
    EXPECT_TRUE(same(pv, {p.ex, 6400 + p.ex, p.ey, 4800 + p.ey})) << p.mode << " " << p.x << "," << p.y;
  }
}

TEST_F(mapview_geometry, ScaleAndOffsets) {
  std::int32_t s = 0;
  map_view_scale({0, 6400, 0, 4800}, s);
  EXPECT_EQ(s, 640);
  map_view_scale({0, 2000000, 0, 10}, s);  // two distances of 65535 do not overflow their sum
  EXPECT_EQ(s, 65535);

  struct Off {
    bool km;
    std::int16_t north, east;
    std::int32_t x, y;
  };
  // At the flat scale 32767 east is 4736994122 / 10000 = 473699, and 900000 - 473699 = 426301. In
  // kilometres 100 north is 3600000 / 4001 = 899.
  const Off offs[] = {
      {false, 100, 0, 900000, 401448}, {true, 100, 0, 900000, 400899},
      {false, 0, 32767, 426301, 400000},  // 32767 x 144566 leaves 32 bits
      {false, 0, -1, 900014, 400000},  {true, -100, 10, 899911, 399101},
  };
  for (const Off& o : offs) {
    map_geo_services().kilometres = o.km;
    // Each half goes through an unsigned 16-bit type first; otherwise the sign bits of an east
    // offset of -1 would fill the north half.
    std::int32_t off = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(o.north)) << 16 |
                                                 static_cast<std::uint16_t>(o.east));
    std::int32_t x = 0, y = 0;
    map_offset_point(900000, 400000, off, x, y);
    EXPECT_EQ(x, o.x) << o.north << "," << o.east;
    EXPECT_EQ(y, o.y) << o.north << "," << o.east;
  }
}

TEST_F(mapview_geometry, WindowAroundAPoint) {
  map_geo_services().longitude_scale = cos_scale;
  ViewExtent v{};
  // Latitude comes before longitude here. The range of 32000 is in tenths, hence the expected
  // width of about 3200 miles.
  map_window_around_point(386900, 929200, 32000, v);
  const double mid = (v.y_min + v.y_max) / 2.0 / 10000 * M_PI / 180;
  // A degree of longitude shrinks with the cosine of the latitude, so the width is converted at
  // the middle of the window; the height needs no such factor.
  const double width_miles = (v.x_max - v.x_min) / 10000.0 * 69.17 * std::cos(mid);
  const double height_miles = (v.y_max - v.y_min) / 10000.0 * 69.17;
  EXPECT_NEAR(width_miles, 3200, 160);
  EXPECT_NEAR(height_miles / width_miles, 18.0 / 25, 0.02);
  map_window_around_point(386900, 929200, 10, v);  // a tiny window gets the margin
  EXPECT_GE(v.x_max - v.x_min, 166);
}

TEST_F(mapview_geometry, IntegerSquareRoot) {
  // 261121 and 261122 lie on either side of the switch between the two search brackets, and
  // 2147395600 is the largest value not cut down.
  const std::pair<std::int32_t, std::uint16_t> cases[] = {
      {8, 3},         {15, 4},         {10, 3},          {2147483647, 46340}, {-5, 0},
      {0, 0},         {1, 1},          {2, 1},           {3, 2},              {261121, 511},
      {261122, 511},  {262144, 512},   {2147395600, 46340}, {2147395599, 46340},
      {36000 * 36000 + 26000 * 26000, 44407}, {6, 2}, {7, 3}};
  for (auto [n, want] : cases) EXPECT_EQ(map_isqrt(n), want) << n;
  for (std::int32_t n = 3; n < 5000; ++n) {
    const double r = std::sqrt(static_cast<double>(n));
    EXPECT_EQ(map_isqrt(n), static_cast<std::uint16_t>(std::lround(r))) << n;
  }
}

// The zoom box follows the pointer while the button is held, drawn in the zoom-box colour
// combined with the background so that it shows yellow on it; the box comes back ordered, and
// removing the last band gives the screen back byte for byte.
TEST(mapview_zoom_box, DragDrawsRubberBandsAndOrdersTheBox) {
  dos::testing::TempDir dir;
  ASSERT_TRUE(dos::set_drive('C', dir.path()));
  // The explicit length is needed because the bytes contain zeros, at which a plain C string would
  // end.
  dir.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
  display::open(display::Backend::Headless);
  gk_binding_reset();
  ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
  ASSERT_EQ(gk_set_mode(3), 0);
  const std::int16_t bg = 7;
  gk_set_color(bg);
  gk_fill_bar(0, 0, 639, 479);
  // The framebuffer is read as one byte per pixel, 640 by 480, so the copy can be compared byte
  // for byte at the end.
  const std::vector<std::uint8_t> before(display::framebuffer(), display::framebuffer() + 640 * 480);

  // The pointer first moves right and down from (100, 100), then to the other side of it, so the
  // final box needs its corners swapped.
  const std::vector<std::pair<std::int16_t, std::int16_t>> held = {{120, 90}, {150, 130}, {80, 60}};
  std::size_t polls = 0;
  ZoomBox box{};
  map_zoom_box_drag(100, 100, box, bg, [&](std::int16_t& x, std::int16_t& y) {
    if (polls < held.size()) {
      x = held[polls].first, y = held[polls].second;
      ++polls;
      return true;
    }
    // The release point belongs to the box but gets no band, which is why the box starts at (70,
    // 50) and the visible band at (80, 60).
    x = 70, y = 50;  // released here
    return false;
  });
  EXPECT_EQ(box.x1, 70);
  EXPECT_EQ(box.x2, 100);
  EXPECT_EQ(box.y1, 50);
  EXPECT_EQ(box.y2, 100);
  // the band on screen is the last one drawn while held: (100, 100) to (80, 60)
  EXPECT_EQ(display::pixel(80, 60), kZoomBoxColour);
  // (100, 80) lies on the right side of the last band and (90, 80) inside it, so the pair shows
  // that only the outline is drawn.
  EXPECT_EQ(display::pixel(100, 80), kZoomBoxColour);
  EXPECT_EQ(display::pixel(90, 80), bg);
  EXPECT_EQ(display::pixel(150, 130), bg);  // earlier bands came off
  // The drag leaves its last band on screen; the comparison with the first copy holds only after
  // this call.
  gk_xor_box_end();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), display::framebuffer()));
  gk_binding_reset();
  display::close();
}

}  // namespace
