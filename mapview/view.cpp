// Map view geometry; the rules of every rounding are the desk's own.
#include "mapview/view.h"

#include <algorithm>
#include <cstdlib>

#include "mapview/map_markers.h"

namespace {

// Saturates rather than wraps, so an edge pushed past the 32-bit range stops at the limit instead
// of changing sign.
std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int64_t longitude_scale(std::int64_t latitude) {
  auto f = map_geo_services().longitude_scale;
  // without the network subsystem the equator's scale stands in; a scale of 0 or less (a pole,
  // a damaged table) would divide by zero, so it counts as 1
  std::int64_t w = f ? f(clamp32(latitude)) : 10000;
  return std::max<std::int64_t>(w, 1);
}

// Without a distance service the result is 0, which makes map_view_scale report a scale of 0.
std::int64_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  auto f = map_geo_services().straight_line_distance;
  return f ? f(x1, y1, x2, y2) : 0;
}


}  // namespace

MapGeoServices& map_geo_services() {
  static MapGeoServices s;
  return s;
}

// The factors are pixels per world unit with 16 fraction bits: 640 pixels over a span of 64000
// give 41943040 / 64000 = 655. An empty or inverted span gets the factor 1 instead of a division.
void map_scale_factors(std::int16_t w, std::int16_t h, const ViewExtent& v, std::int32_t& fx, std::int32_t& fy) {
  const std::int64_t dx = std::int64_t{v.x_max} - v.x_min, dy = std::int64_t{v.y_max} - v.y_min;
  fx = dx > 0 ? clamp32(std::int64_t{w} * 65536 / dx) : 1;
  fy = dy > 0 ? clamp32(std::int64_t{h} * 65536 / dy) : 1;
}

// The product of a scale factor and a world distance is formed in 64 bits (a 32-bit product
// overflows for points a few views away) and the device difference is not cut to 16 bits
// before the reduction into +-2000.
void map_world_to_screen(std::int32_t fx, std::int32_t fy, std::int16_t w, std::int16_t h, const ViewExtent& v,
                         std::int32_t x, std::int32_t y, std::int16_t& sx, std::int16_t& sy) {
  std::int64_t u = (std::int64_t{fx} * (std::int64_t{x} - v.x_min)) >> 16;
  std::int64_t t = (std::int64_t{fy} * (std::int64_t{y} - v.y_min)) >> 16;
  // World x grows to the west and y to the north, but device coordinates grow right and down, so
  // both offsets are taken from the device size.
  std::int64_t px = w - u, py = h - t;
  // Both coordinates are halved together, which keeps the point on nearly the same line through
  // device (0, 0); halving only the large one would turn a line drawn to it. (7037, 241) becomes
  // (3518, 120), then (1759, 60).
  while (std::llabs(px) > 2000 || std::llabs(py) > 2000) {
    px >>= 1;  // arithmetic shifts: a negative coordinate stays negative
    py >>= 1;
  }
  sx = static_cast<std::int16_t>(px);
  sy = static_cast<std::int16_t>(py);
}

void map_screen_to_world(std::int16_t sx, std::int16_t sy, std::int32_t& x, std::int32_t& y, const ViewExtent& v,
                         std::int16_t w, std::int16_t h) {
  const std::int64_t dx = std::int64_t{v.x_max} - v.x_min, dy = std::int64_t{v.y_max} - v.y_min;
  // For small spans and edges below 100000 the work is done in tenths of a unit, so the result can
  // be rounded rather than truncated.
  const bool fine = dx < 100000 && dy < 100000 && v.x_min < 100000 && v.x_max < 100000 && v.y_min < 100000 &&
                    v.y_max < 100000;
  const std::int64_t p = fine ? 10 : 1;
  const std::int64_t W = std::max<std::int64_t>(w, 1), H = std::max<std::int64_t>(h, 1);  // no division by 0
  // This is the position mirrored within the view; the last two lines mirror it back. For a view
  // of 0..1000, width 640 and sx 1: 10000 - 9984 = 16 tenths, rounded to 2, and x = 1000 + 0 - 2 =
  // 998.
  std::int64_t a = p * v.x_max - (dx * p * (W - sx)) / W;
  std::int64_t b = p * v.y_max - (dy * p * (H - sy)) / H;
  if (fine) {
    // Halves go up for positive values; a negative remainder never reaches 5, so negative values
    // are cut toward zero.
    auto round10 = [](std::int64_t n) { return n / 10 + (n % 10 >= 5 ? 1 : 0); };
    a = round10(a);
    b = round10(b);
  }
  x = clamp32(std::int64_t{v.x_max} + v.x_min - a);
  y = clamp32(std::int64_t{v.y_max} + v.y_min - b);
}

// Grows one axis about its centre until the view has the 25:18 shape on the ground, and never
// shrinks the other. The longitude scale at the middle latitude converts between the two axes.
void map_fit_aspect(ViewExtent& v) {
  const std::int64_t m = (std::int64_t{v.y_min} + v.y_max) >> 1;
  std::int64_t w = longitude_scale(m), f = 10000;
  const std::int64_t dx = std::int64_t{v.x_max} - v.x_min, dy = std::int64_t{v.y_max} - v.y_min;
  const std::int64_t e = dy * 25 / 18;
  // Halving both numbers keeps their ratio nearly unchanged while making them small; 10000 and
  // 10000 end as 156 and 156. The loop stops once either is 200 or less, so w stays at least 1 for
  // the division below.
  while (w > 200 && f > 200) {
    w >>= 1;
    f >>= 1;
  }
  // The width that the present height calls for: a height of 1800 gives e = 2500, and at equal w
  // and f a view 1000 wide gains 750 on each side.
  const std::int64_t g = e * f / w;
  if (g > dx) {
    const std::int64_t p = (g - dx) >> 1;
    v.x_min = clamp32(v.x_min - p);
    v.x_max = clamp32(v.x_max + p);
    return;
  }
  const std::int64_t o = dx * 18 / 25 * w / f;
  if (o > dy) {
    const std::int64_t p = (o - dy) >> 1;
    v.y_min = clamp32(v.y_min - p);
    v.y_max = clamp32(v.y_max + p);
  }
}

void map_pad_extent(ViewExtent& v, std::int16_t divisor) {
  std::int64_t span = std::int64_t{v.x_max} - v.x_min;
  // Only the width has a minimum. Halving the shortfall drops an odd unit, so a span of 165 stays
  // 165.
  if (span < 166) {
    const std::int64_t p = (166 - span) >> 1;
    v.x_min = clamp32(v.x_min - p);
    v.x_max = clamp32(v.x_max + p);
  }
  if (divisor == 0) return;  // no margin rather than a division by zero
  // The margin is measured on the edges as already widened, so it has to follow the step above.
  const std::int64_t px = (std::int64_t{v.x_max} - v.x_min) / divisor;
  const std::int64_t py = (std::int64_t{v.y_max} - v.y_min) / divisor;
  v.x_min = clamp32(v.x_min - px);
  v.x_max = clamp32(v.x_max + px);
  v.y_min = clamp32(v.y_min - py);
  v.y_max = clamp32(v.y_max + py);
}

int map_zoom(std::int16_t mode, std::int16_t, std::int16_t, ViewExtent& v, std::int16_t, std::int16_t) {
  if (mode != 2 && mode != 4) return 0;
  // Mode 2 takes a quarter off each side and halves the span; mode 4 adds a half to each side and
  // doubles it. Shifts drop remainders, so a span of 10 becomes 6 and then 12, not 10 again.
  const int shift = mode == 2 ? 2 : 1;
  const int sign = mode == 2 ? 1 : -1;
  const std::int64_t px = (std::int64_t{v.x_max} - v.x_min) >> shift;
  const std::int64_t py = (std::int64_t{v.y_max} - v.y_min) >> shift;
  v.x_min = clamp32(v.x_min + sign * px);
  v.x_max = clamp32(v.x_max - sign * px);
  v.y_min = clamp32(v.y_min + sign * py);
  v.y_max = clamp32(v.y_max - sign * py);
  return 1;
}

void map_zoom_rect(const ZoomBox& box, ViewExtent& v, std::int16_t w, std::int16_t h) {
  const std::int64_t dx = std::int64_t{v.x_max} - v.x_min, dy = std::int64_t{v.y_max} - v.y_min;
  const std::int64_t W = std::max<std::int64_t>(w, 1), H = std::max<std::int64_t>(h, 1);
  // The old eastern and southern edges are kept because v is overwritten while all four results
  // still depend on them.
  const std::int64_t x0 = v.x_min, y0 = v.y_min;
  // The left side of the box, x1, gives the western edge, x_max. On a view of 0..6400 a box from 0
  // to 320 of 640 pixels gives 3200..6400. A box with x1 above x2 would invert the view.
  v.x_max = clamp32(x0 + dx * (W - box.x1) / W);
  v.x_min = clamp32(x0 + dx * (W - box.x2) / W);
  v.y_max = clamp32(y0 + dy * (H - box.y1) / H);
  v.y_min = clamp32(y0 + dy * (H - box.y2) / H);
}

void map_zoom_box_drag(std::int16_t x, std::int16_t y, ZoomBox& box, std::int16_t background,
                       const MapMousePoll& poll) {
  // Drawing by exclusive-or over the background restores the wanted colour: 14 ^ 7 = 9 is set, and
  // 9 ^ 7 = 14 appears.
  gk_set_color(static_cast<std::int16_t>(kZoomBoxColour ^ background));
  box.x1 = x;
  box.y1 = y;
  std::int16_t mx = x, my = y;
  while (poll && poll(mx, my)) gk_xor_box(x, y, mx, my);
  // The poll that reports the release still updates mx and my, so the box ends there although no
  // band is drawn for it. The last band stays on screen for the caller to remove.
  box.x2 = mx;
  box.y2 = my;
  if (box.x1 > box.x2) std::swap(box.x1, box.x2);
  if (box.y1 > box.y2) std::swap(box.y1, box.y2);
}

int map_pan(std::int16_t mode, std::int16_t x, std::int16_t y, ViewExtent& v, std::int16_t w, std::int16_t h) {
  const std::int64_t dx = std::int64_t{v.x_max} - v.x_min, dy = std::int64_t{v.y_max} - v.y_min;
  std::int64_t ex = 0, ey = 0;
  if (mode == 2) {
    // Shifting the view by the distance from its centre to the clicked point keeps the spans and
    // puts that point in the middle.
    const std::int64_t cx = v.x_min + dx / 2, cy = v.y_min + dy / 2;
    std::int32_t px = 0, py = 0;
    map_screen_to_world(x, y, px, py, v, w, h);
    ex = px - cx;
    ey = py - cy;
  } else if (mode == 4) {
    // The edges are those of the map band the redraw shows, not of the whole device: the bars
    // above and below it take no clicks for the map.
    const int top = kMapBandTop, bottom = h - kMapBandBelow;
    bool moved = false;
    // Later tests override earlier ones on the same axis: with a width of 8 and x = 3 both side
    // tests hold and the right edge wins. One test on each axis may hold, so a corner scrolls
    // diagonally.
    if (x <= 5) ex = dx, moved = true;
    if (w - x <= 5) ex = -dx, moved = true;
    if (bottom - y <= 5) ey = -dy, moved = true;
    if (y - top <= 5) ey = dy, moved = true;
    if (!moved) return 0;
  } else {
    return 0;
  }
  v.x_min = clamp32(v.x_min + ex);
  v.x_max = clamp32(v.x_max + ex);
  v.y_min = clamp32(v.y_min + ey);
  v.y_max = clamp32(v.y_max + ey);
  return 1;
}

void map_view_scale(const ViewExtent& v, std::int32_t& scale) {
  // The northern and southern edges span the same longitudes but may differ in ground length, so
  // their mean is used.
  const std::int64_t top = distance(v.x_min, v.y_max, v.x_max, v.y_max);
  const std::int64_t bottom = distance(v.x_min, v.y_min, v.x_max, v.y_min);
  scale = clamp32((top + bottom) / 2);
}

// e x k leaves 32 bits for large eastward offsets (32767 x 144566), so it is formed in 64.
void map_offset_point(std::int32_t x, std::int32_t y, std::int32_t offsets, std::int32_t& out_x, std::int32_t& out_y) {
  const bool km = map_geo_services().kilometres;
  const std::int64_t d = km ? 4001 : 2486, k = km ? 89829 : 144566;
  // The low half holds the east offset and the high half the north one, each signed. In miles, 100
  // north moves y by 3600000 / 2486 = 1448.
  const auto e = static_cast<std::int16_t>(static_cast<std::uint32_t>(offsets) & 0xFFFF);
  const auto n = static_cast<std::int16_t>(static_cast<std::uint32_t>(offsets) >> 16);
  const std::int64_t ny = y + std::int64_t{n} * 36000 / d;
  // The scale is taken halfway between the old and new latitudes, so the new y has to be known
  // first. East is subtracted because x is positive west.
  const std::int64_t w = longitude_scale((y + ny) >> 1);
  out_y = clamp32(ny);
  out_x = clamp32(x - std::int64_t{e} * k / w);
}

void map_window_around_point(std::int32_t y, std::int32_t x, std::int32_t range, ViewExtent& v) {
  // Half the range is kept in a signed 16-bit value, so range must not exceed 65535.
  const auto r = static_cast<std::int16_t>(static_cast<std::uint32_t>(range >> 1) & 0xFFFF);
  const std::int32_t q = r * 18 / 25;
  auto pack = [](std::int32_t north, std::int32_t east) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(north) << 16) | (static_cast<std::uint32_t>(east) & 0xFFFF));
  };
  // The north-west corner supplies both maxima and the south-east corner both minima. A range of
  // 32000 gives q = 11520, a square of side 23040, which map_fit_aspect then widens to about
  // 32000.
  map_offset_point(x, y, pack(q, -q), v.x_max, v.y_max);
  map_offset_point(x, y, pack(-q, q), v.x_min, v.y_min);
  map_fit_aspect(v);
  if (range <= 10) map_pad_extent(v, 20);
}

std::uint16_t map_isqrt(std::int32_t n) {
  // 46340 squared is 2147395600, so this limit keeps the root inside the upper bracket.
  if (n > 2147395600) n = 2147395600;
  if (n <= 0) return 0;
  if (n <= 2) return 1;
  std::int64_t low = 1, high, guess;
  // 511 squared is 261121; the smaller bracket saves steps for small values. For n = 8 the search
  // ends between 2 and 3, and 3 is returned because 9 is nearer than 4.
  if (n <= 261121) high = 511, guess = 256;
  else high = 46340, guess = 23170;
  while (high - low > 1) {
    const std::int64_t sq = guess * guess;
    if (sq > n) high = guess;
    else if (sq < n) low = guess;
    else return static_cast<std::uint16_t>(guess);
    guess = low + (high - low) / 2;
  }
  // the bisection leaves low^2 < n < high^2 with high = low + 1: the nearer of the two
  return static_cast<std::uint16_t>(n - low * low <= high * high - n ? low : high);
}
