// Lines, boxes, bars, polygons, seed fill, markers, rubber bands and saved rectangles.
//
// All coordinates arrive as 16-bit device pixels and are widened to int before any arithmetic,
// so a point far off the screen is clipped, never wrapped onto it. Lines are walked with the
// closed form of the Bresenham walk (the minor coordinate of step i is the rounding of
// i * minor / major), which lets a clipped line start at its first visible step and still hit
// exactly the pixels the unclipped line would.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/display/display.h"
#include "platform/gk/gk_internal.h"

namespace gk {

namespace {

constexpr int kSlotPolygon = 40, kSlotFillPolygon = 142, kSlotMarker = 155,
              kSlotReadPixel = 19, kSlotSaveRect = 37, kSlotRestoreRect = 38, kSlotFillAt = 10;

std::uint8_t* fb() { return display::framebuffer(); }

struct Extent {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -(1 << 30), y2 = -(1 << 30);
  void add(int x, int y) {
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
  void mark() const {
    if (x1 <= x2) display::mark_dirty(x1, y1, x2, y2);
  }
};

// Visits the steps of the segment whose major coordinate lies within [lo, hi], calling
// f(major, minor) with x-major or y-major coordinates as `xmajor` says. Returns false when the
// segment has no step in that range.
template <class F>
void walk(int x0, int y0, int x1, int y1, const ClipRect& clip, F f) {
  const int dx = x1 - x0, dy = y1 - y0;
  const bool xmajor = std::abs(dx) >= std::abs(dy);
  const int a0 = xmajor ? x0 : y0, b0 = xmajor ? y0 : x0;
  const int da = xmajor ? dx : dy, db = xmajor ? dy : dx;
  const int lo = xmajor ? clip.x1 : clip.y1, hi = xmajor ? clip.x2 : clip.y2;
  const int sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;
  const std::int64_t n = std::abs(da), m = std::abs(db);
  std::int64_t first, last;
  if (sa > 0) first = std::max<std::int64_t>(0, lo - a0), last = std::min<std::int64_t>(n, hi - a0);
  else first = std::max<std::int64_t>(0, a0 - hi), last = std::min<std::int64_t>(n, a0 - lo);
  if (first > last) return;
  // minor offset of step i = floor((2 i m + n) / 2n); for n = 0 the single step has offset 0
  const std::int64_t two_n = n == 0 ? 1 : 2 * n;
  std::int64_t t = 2 * first * m + n;
  std::int64_t off = t / two_n, rem = t % two_n;
  for (std::int64_t i = first; i <= last; ++i) {
    int a = static_cast<int>(a0 + sa * i), b = static_cast<int>(b0 + sb * off);
    if (!f(xmajor, a, b)) return;
    rem += 2 * m;
    while (rem >= two_n) rem -= two_n, ++off;
  }
}

void undo_band(RubberBand& band) {
  if (!band.shown) return;
  Extent e;
  for (std::int32_t p : band.pixels) {
    fb()[p] ^= band.colour;
    e.add(p % display::kWidth, p / display::kWidth);
  }
  e.mark();
  band.shown = false;
  band.pixels.clear();
}

void show_band(RubberBand& band, std::uint8_t colour) {
  Extent e;
  band.colour = colour;
  for (std::int32_t p : band.pixels) {
    fb()[p] ^= colour;
    e.add(p % display::kWidth, p / display::kWidth);
  }
  e.mark();
  band.shown = true;
}

bool inside(const ClipRect& c, int x, int y) { return x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2; }

void put_le16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
}
int get_le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// A plane byte spread over eight pixel bytes: pixel k (the byte's bit 7 - k) in byte k.
constexpr std::array<std::uint64_t, 256> kSpread = [] {
  std::array<std::uint64_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int k = 0; k < 8; ++k)
      if (v >> (7 - k) & 1) t[static_cast<std::size_t>(v)] |= std::uint64_t{1} << (8 * k);
  return t;
}();

}  // namespace

void plot_span(int x1, int x2, int y, std::uint8_t colour) {
  const ClipRect& c = state().viewport;
  if (y < c.y1 || y > c.y2) return;
  x1 = std::max(x1, c.x1), x2 = std::min(x2, c.x2);
  if (x1 > x2) return;
  fill_pixels(fb() + y * display::kWidth + x1, x2 - x1 + 1, colour);
}

// A line of `width` pixels: at every step of the walk a span of that many pixels across the
// major direction, centred on the walked pixel (the extra pixel of an even width goes to the
// right or below). This is the hot path of every redraw. The walk is clipped along the major
// direction once; when the whole band of the line's visible steps is also inside the viewport
// across it (nearly always), the steps are walked with a pointer and no per-pixel checks.
// One dirty rectangle is marked per segment.
namespace {

// The unchecked walk: `count` steps from p, moving `pa` bytes a step along the major direction
// and `pb` more whenever the minor coordinate moves on. Each step's span of kWidth pixels is a
// row (y-major lines), written with overlapping word stores, or a column (x-major lines).
template <bool kRow, int kWidth>
void walk_spans(std::uint8_t* p, int count, std::ptrdiff_t pa, std::ptrdiff_t pb, std::int32_t rem,
                std::int32_t step, std::int32_t wrap, std::uint8_t colour) {
  const std::uint64_t pattern = 0x0101010101010101ull * colour;
  const auto p32 = static_cast<std::uint32_t>(pattern);
  const auto p16 = static_cast<std::uint16_t>(pattern);
  for (int i = 0; i < count; ++i) {
    if constexpr (kWidth == 1) {
      *p = colour;
    } else if constexpr (!kRow) {
      for (int k = 0; k < kWidth; ++k) p[k * display::kWidth] = colour;
    } else if constexpr (kWidth >= 8) {
      std::memcpy(p, &pattern, 8);
      std::memcpy(p + kWidth - 8, &pattern, 8);  // width 9: the two overlap
    } else if constexpr (kWidth >= 4) {
      std::memcpy(p, &p32, 4);
      std::memcpy(p + kWidth - 4, &p32, 4);
    } else {
      std::memcpy(p, &p16, 2);
      std::memcpy(p + kWidth - 2, &p16, 2);
    }
    p += pa;
    rem += step;
    const bool carry = rem >= wrap;
    rem -= carry ? wrap : 0;
    p += carry ? pb : 0;
  }
}

using Walker = void (*)(std::uint8_t*, int, std::ptrdiff_t, std::ptrdiff_t, std::int32_t, std::int32_t,
                        std::int32_t, std::uint8_t);
template <bool kRow, int... kWidths>
constexpr std::array<Walker, sizeof...(kWidths)> walkers(std::integer_sequence<int, kWidths...>) {
  return {&walk_spans<kRow, kWidths + 1>...};
}
// by line width 1 to 9, for x-major and y-major lines
constexpr auto kColumnWalkers = walkers<false>(std::make_integer_sequence<int, 9>{});
constexpr auto kRowWalkers = walkers<true>(std::make_integer_sequence<int, 9>{});

}  // namespace

void draw_segment(int x0, int y0, int x1, int y1, int width, std::uint8_t colour, bool mark) {
  const ClipRect& c = state().viewport;
  const int lo = -(width - 1) / 2, hi = lo + width - 1;
  constexpr int kW = display::kWidth;
  const int dx = x1 - x0, dy = y1 - y0;
  // Most segments lie wholly inside the viewport, band and all: every step is drawn from the
  // first, with no clipping to work out.
  if (width >= 1 && width <= 9) {
    const int xa = std::min(x0, x1), xb = std::max(x0, x1), ya = std::min(y0, y1), yb = std::max(y0, y1);
    const int n = xb - xa, m = yb - ya;
    if (n >= m) {
      if (xa >= c.x1 && xb <= c.x2 && ya + lo >= c.y1 && yb + hi <= c.y2) {
        if (mark) display::mark_dirty(xa, ya + lo, xb, yb + hi);
        kColumnWalkers[width - 1](fb() + (y0 + lo) * kW + x0, n + 1, dx < 0 ? -1 : 1, dy < 0 ? -kW : kW, n,
                                  2 * m, n == 0 ? 1 : 2 * n, colour);
        return;
      }
    } else if (xa + lo >= c.x1 && xb + hi <= c.x2 && ya >= c.y1 && yb <= c.y2) {
      if (mark) display::mark_dirty(xa + lo, ya, xb + hi, yb);
      kRowWalkers[width - 1](fb() + y0 * kW + x0 + lo, m + 1, dy < 0 ? -kW : kW, dx < 0 ? -1 : 1, m, 2 * n,
                             2 * m, colour);
      return;
    }
  }
  const bool xmajor = std::abs(dx) >= std::abs(dy);
  const int a0 = xmajor ? x0 : y0, b0 = xmajor ? y0 : x0;
  const int da = xmajor ? dx : dy, db = xmajor ? dy : dx;
  const int alo = xmajor ? c.x1 : c.y1, ahi = xmajor ? c.x2 : c.y2;
  const int blo = xmajor ? c.y1 : c.x1, bhi = xmajor ? c.y2 : c.x2;
  const int sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;
  const std::int64_t n = std::abs(da), m = std::abs(db);
  std::int64_t first, last;
  if (sa > 0) first = std::max<std::int64_t>(0, alo - a0), last = std::min<std::int64_t>(n, ahi - a0);
  else first = std::max<std::int64_t>(0, a0 - ahi), last = std::min<std::int64_t>(n, a0 - alo);
  if (first > last) return;
  const std::int64_t two_n = n == 0 ? 1 : 2 * n;
  // an unclipped start (step 0) and end (step n) need no division: their offsets are 0 and m
  const std::int64_t t = 2 * first * m + n;
  int b = first == 0 ? b0 : static_cast<int>(b0 + sb * (t / two_n));
  std::int32_t rem = static_cast<std::int32_t>(first == 0 ? t : t % two_n);
  const std::int32_t step = static_cast<std::int32_t>(2 * m), wrap = static_cast<std::int32_t>(two_n);
  const int a = static_cast<int>(a0 + sa * first);
  const int count = static_cast<int>(last - first) + 1;
  // the minor coordinate of the last visible step, in the same closed form as the first
  const int b_last = last == n ? b0 + db : static_cast<int>(b0 + sb * ((2 * last * m + n) / two_n));
  const int bmin = std::min(b, b_last), bmax = std::max(b, b_last);
  const int a_last = a + sa * (count - 1);
  if (mark) {
    if (xmajor) display::mark_dirty(a, bmin + lo, a_last, bmax + hi);
    else display::mark_dirty(bmin + lo, a, bmax + hi, a_last);
  }
  std::uint8_t* const base = fb();
  // x-major: a column span per step; y-major: a row span per step
  const int stride = xmajor ? kW : 1, along = xmajor ? 1 : kW;
  if (bmin + lo >= blo && bmax + hi <= bhi && width >= 1 && width <= 9) {
    std::uint8_t* p = base + a * along + (b + lo) * stride;
    const std::ptrdiff_t pa = sa * along, pb = sb * stride;
    (xmajor ? kColumnWalkers : kRowWalkers)[width - 1](p, count, pa, pb, rem, step, wrap, colour);
    return;
  }
  // the band crosses the viewport's edge across the line: each step's span is cut to it
  for (int i = 0, ai = a; i < count; ++i, ai += sa) {
    const int ba = std::max(b + lo, blo), bb = std::min(b + hi, bhi);
    if (ba <= bb) {  // a span wholly outside is not even pointed at
      std::uint8_t* p = base + ai * along + ba * stride;
      for (int k = ba; k <= bb; ++k, p += stride) *p = colour;
    }
    rem += step;
    if (rem >= wrap) {
      rem -= wrap;
      b += sb;
    }
  }
}

std::size_t rect_bytes(int width, int height) {
  if (width <= 0 || height <= 0) return kRectHeader;
  return kRectHeader + static_cast<std::size_t>((width + 7) / 8) * 4 * static_cast<std::size_t>(height);
}

std::int16_t line_to(std::int16_t x, std::int16_t y) {
  auto& s = state();
  draw_segment(s.cur_x, s.cur_y, x, y, s.line_width, s.colour);
  s.cur_x = x;
  s.cur_y = y;
  return kOk;
}

// Outline box: one-pixel edges in the current colour whatever the line style.
std::int16_t box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  auto& s = state();
  int ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  plot_span(ax, bx, ay, s.colour);
  plot_span(ax, bx, by, s.colour);
  for (int y = std::max(ay + 1, s.viewport.y1); y <= std::min(by - 1, s.viewport.y2); ++y) {
    plot_span(ax, ax, y, s.colour);
    plot_span(bx, bx, y, s.colour);
  }
  display::mark_dirty(ax, ay, bx, by);
  return kOk;
}

std::int16_t fill_bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  auto& s = state();
  int ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  for (int y = std::max(ay, s.viewport.y1); y <= std::min(by, s.viewport.y2); ++y) plot_span(ax, bx, y, s.colour);
  display::mark_dirty(ax, ay, bx, by);
  return kOk;
}

// Outline through the points, closed back to the first, in the current colour and line style.
std::int16_t polygon(const std::int16_t* xs, const std::int16_t* ys, std::int16_t count) {
  if (!xs || !ys || count < 1) return fail(kSlotPolygon, kErrArgument);
  auto& s = state();
  for (int i = 0; i < count; ++i) {
    int j = (i + 1) % count;
    draw_segment(xs[i], ys[i], xs[j], ys[j], s.line_width, s.colour);
  }
  return kOk;
}

namespace {

auto floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

// Each edge crosses the rows it spans half-open in y (its lower end point's row is not counted).
// The crossings are kept exact, as a whole part and a remainder over the edge's height, and
// walked row by row through an active edge list. A pair of crossings at xa <= xb fills from
// ceil(xa) to floor(xb). The sort key 2 * floor(x) + (x not whole) orders the crossings as
// their exact values do, except among crossings with the same floor and ceiling, whose order
// decides no pixel; and both ends come back from it.
void fill_polygon_rows(const std::int16_t* xs, const std::int16_t* ys, int count, std::uint8_t c) {
  auto& s = state();
  int ymin = ys[0], ymax = ys[0];
  for (int i = 1; i < count; ++i) ymin = std::min<int>(ymin, ys[i]), ymax = std::max<int>(ymax, ys[i]);
  const int ya = std::max(ymin, s.viewport.y1), yb = std::min(ymax, s.viewport.y2);
  // Small figures keep their edges on the stack; the rest use the kernel's scratch.
  constexpr int kSmall = 32;
  PolyEdge small_edges[kSmall], small_active[kSmall];
  std::int32_t small_keys[kSmall];
  PolyEdge *edges = small_edges, *active = small_active;
  std::int32_t* keys = small_keys;
  if (count > kSmall) {
    s.poly_edges.resize(static_cast<std::size_t>(count));
    s.poly_active.resize(static_cast<std::size_t>(count));
    s.poly_keys.resize(static_cast<std::size_t>(count));
    edges = s.poly_edges.data(), active = s.poly_active.data(), keys = s.poly_keys.data();
  }
  int n_edges = 0, n_active = 0, n_keys = 0;
  for (int i = 0; i < count; ++i) {
    int j = (i + 1) % count;
    int x0 = xs[i], y0 = ys[i], x1 = xs[j], y1 = ys[j];
    if (y0 == y1) continue;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    const int r0 = std::max(y0, ya), r1 = std::min(y1 - 1, yb);
    if (r0 > r1) continue;
    const std::int32_t den = y1 - y0, run = x1 - x0;  // at most 65535 each way
    PolyEdge e{r0, r1, x0, 0, 0, 0, den};
    if (r0 > y0) {  // starts above the viewport: its crossing of the first visible row
      const std::int64_t num = static_cast<std::int64_t>(r0 - y0) * run;
      const std::int64_t q = floor_div(num, den);
      e.x = static_cast<std::int32_t>(x0 + q);
      e.rem = static_cast<std::int32_t>(num - q * den);
    }
    e.dx = static_cast<std::int32_t>(floor_div(run, den));
    e.drem = run - e.dx * den;
    edges[n_edges++] = e;
  }
  // By first row; which of two edges starting on one row comes first decides no pixel (each row's
  // crossings are sorted by value). A figure of a few edges is sorted in place.
  if (n_edges <= kSmall) {
    for (int i = 1; i < n_edges; ++i) {
      const PolyEdge e = edges[i];
      int at = i;
      while (at > 0 && edges[at - 1].r0 > e.r0) edges[at] = edges[at - 1], --at;
      edges[at] = e;
    }
  } else {
    std::sort(edges, edges + n_edges, [](const PolyEdge& a, const PolyEdge& b) { return a.r0 < b.r0; });
  }
  std::uint8_t* const base = fb();
  int next = 0;
  for (int y = n_edges == 0 ? 0 : edges[0].r0; next < n_edges || n_active > 0;) {
    while (next < n_edges && edges[next].r0 == y) active[n_active++] = edges[next++];
    n_keys = 0;
    for (int k = 0; k < n_active;) {
      PolyEdge& e = active[k];
      const std::int32_t key = 2 * e.x + (e.rem != 0);
      // insertion into the row's sorted keys: a row has few crossings
      int at = n_keys++;
      while (at > 0 && keys[at - 1] > key) keys[at] = keys[at - 1], --at;
      keys[at] = key;
      if (e.r1 == y) {  // its last row: the last active edge takes its place
        e = active[--n_active];
        continue;
      }
      e.x += e.dx;
      e.rem += e.drem;
      if (e.rem >= e.den) e.rem -= e.den, ++e.x;
      ++k;
    }
    // pairs of crossings; an odd one left over (cannot happen for a closed figure) is dropped
    std::uint8_t* const row = base + y * display::kWidth;
    for (int k = 0; k + 1 < n_keys; k += 2) {
      const int left = std::max((keys[k] + 1) >> 1, s.viewport.x1);
      const int right = std::min(keys[k + 1] >> 1, s.viewport.x2);
      if (left <= right) fill_pixels(row + left, right - left + 1, c);
    }
    if (n_active == 0 && next < n_edges) y = edges[next].r0;
    else ++y;
  }
}

// A triangle is the same fill without the edge list. With its corners sorted by row, A above
// B above C, every row from A's down to the one above C's is crossed by exactly two edges: AC,
// and AB above B's row or BC from it on; edges along a row cross none. The pair's pixels run
// from the ceiling of the lower crossing to the floor of the higher, which the two crossings'
// sort keys give without ordering them. The direction arrows of links are triangles, thousands
// of them in a redraw of a large network.
void fill_triangle_rows(const std::int16_t* xs, const std::int16_t* ys, std::uint8_t c) {
  const ClipRect& vp = state().viewport;
  int ia = 0, ib = 1, ic = 2;  // sorted by y; among equal rows the order decides no pixel
  if (ys[ib] < ys[ia]) std::swap(ia, ib);
  if (ys[ic] < ys[ib]) std::swap(ib, ic);
  if (ys[ib] < ys[ia]) std::swap(ia, ib);
  const int xa = xs[ia], ya = ys[ia], xb = xs[ib], yb = ys[ib], xc = xs[ic], yc = ys[ic];
  const int first = std::max(ya, vp.y1), last = std::min(yc - 1, vp.y2);
  if (first > last) return;
  // An edge's exact crossing of row y: x + rem / den, stepped by dx + drem / den a row.
  struct Edge {
    std::int32_t x, rem, dx, drem, den;
    void start(int x0, int y0, int x1, int y1, int y) {  // y0 < y1, y0 <= y
      den = y1 - y0;
      const std::int32_t run = x1 - x0;
      const std::int64_t num = static_cast<std::int64_t>(y - y0) * run;
      const std::int64_t q = floor_div(num, den);
      x = static_cast<std::int32_t>(x0 + q);
      rem = static_cast<std::int32_t>(num - q * den);
      dx = static_cast<std::int32_t>(floor_div(run, den));
      drem = run - dx * den;
    }
    std::int32_t key() const { return 2 * x + (rem != 0); }
    void step() {
      x += dx;
      rem += drem;
      if (rem >= den) rem -= den, ++x;
    }
  };
  Edge long_edge, short_edge;
  long_edge.start(xa, ya, xc, yc, first);
  const bool upper = first < yb;
  if (upper) short_edge.start(xa, ya, xb, yb, first);
  else short_edge.start(xb, yb, xc, yc, first);
  std::uint8_t* row = fb() + first * display::kWidth;
  for (int y = first; y <= last; ++y, row += display::kWidth) {
    if (y == yb && y > first) short_edge.start(xb, yb, xc, yc, y);
    const std::int32_t k1 = long_edge.key(), k2 = short_edge.key();
    const int left = std::max((std::min(k1, k2) + 1) >> 1, vp.x1);
    const int right = std::min(std::max(k1, k2) >> 1, vp.x2);
    if (left <= right) fill_pixels(row + left, right - left + 1, c);
    long_edge.step();
    short_edge.step();
  }
}

// Filled polygon (even-odd rule) in the given colour: on every pixel row the pixels between
// pairs of edge crossings, plus the one-pixel outline, so that thin and small figures such as
// the direction arrows of links always show. The current colour is not changed.
std::int16_t fill_polygon(const std::int16_t* xs, const std::int16_t* ys, std::int16_t count,
                          std::int16_t colour) {
  if (!xs || !ys || count < 1 || colour < 0 || colour > 15) return fail(kSlotFillPolygon, kErrArgument);
  const auto c = static_cast<std::uint8_t>(colour);
  if (count == 3) fill_triangle_rows(xs, ys, c);
  else fill_polygon_rows(xs, ys, count, c);
  for (int i = 0; i < count; ++i) {
    int j = (i + 1) % count;
    draw_segment(xs[i], ys[i], xs[j], ys[j], 1, c, false);  // inside the rectangle marked below
  }
  int xmin = xs[0], xmax = xs[0], ymin = ys[0], ymax = ys[0];
  for (int i = 1; i < count; ++i) {
    xmin = std::min<int>(xmin, xs[i]), xmax = std::max<int>(xmax, xs[i]);
    ymin = std::min<int>(ymin, ys[i]), ymax = std::max<int>(ymax, ys[i]);
  }
  display::mark_dirty(xmin, ymin, xmax, ymax);
  return kOk;
}

// Seed fill at the current point: the 4-connected area of the seed pixel's colour, within the
// viewport, takes the given colour.
std::int16_t fill_at(std::int16_t colour) {
  if (colour < 0 || colour > 15) return fail(kSlotFillAt, kErrArgument);
  auto& s = state();
  const ClipRect& c = s.viewport;
  if (!inside(c, s.cur_x, s.cur_y)) return kOk;
  const auto to = static_cast<std::uint8_t>(colour);
  const std::uint8_t from = fb()[s.cur_y * display::kWidth + s.cur_x];
  if (from == to) return kOk;
  Extent e;
  std::vector<std::pair<int, int>> stack{{s.cur_x, s.cur_y}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    std::uint8_t* row = fb() + y * display::kWidth;
    if (row[x] != from) continue;
    int l = x, r = x;
    while (l > c.x1 && row[l - 1] == from) --l;
    while (r < c.x2 && row[r + 1] == from) ++r;
    std::fill(row + l, row + r + 1, to);
    e.add(l, y), e.add(r, y);
    for (int ny : {y - 1, y + 1}) {
      if (ny < c.y1 || ny > c.y2) continue;
      const std::uint8_t* nrow = fb() + ny * display::kWidth;
      for (int nx = l; nx <= r; ++nx)
        if (nrow[nx] == from && (nx == l || nrow[nx - 1] != from)) stack.emplace_back(nx, ny);
    }
  }
  e.mark();
  return kOk;
}

// Marker kinds 1 to 4 (the symbol size classes): a filled square of 2 * kind + 1 pixels a side
// centred on the current point, in the current colour.
std::int16_t marker(std::int16_t kind) {
  if (kind < 1 || kind > 4) return fail(kSlotMarker, kErrArgument);
  auto& s = state();
  const ClipRect& c = s.viewport;
  const int x1 = s.cur_x - kind, x2 = s.cur_x + kind, y1 = s.cur_y - kind, y2 = s.cur_y + kind;
  if (x1 >= c.x1 && x2 <= c.x2 && y1 >= c.y1 && y2 <= c.y2) {  // nearly always: no row is cut
    std::uint8_t* row = fb() + y1 * display::kWidth + x1;
    for (int y = y1; y <= y2; ++y, row += display::kWidth) fill_pixels(row, 2 * kind + 1, s.colour);
  } else {
    for (int y = y1; y <= y2; ++y) plot_span(x1, x2, y, s.colour);
  }
  display::mark_dirty(s.cur_x - kind, s.cur_y - kind, s.cur_x + kind, s.cur_y + kind);
  return kOk;
}

// Reading is not clipped by the viewport. A point off the device has no colour: it answers -1
// and an error, so a caller that scans a square around a click near the edge for a map colour
// (black included) never finds one outside the screen.
std::int16_t read_pixel(std::int16_t x, std::int16_t y, std::int16_t& colour) {
  if (x < 0 || y < 0 || x >= kDeviceWidth || y >= kDeviceHeight) {
    colour = -1;
    return fail(kSlotReadPixel, kErrArgument);
  }
  colour = fb()[y * display::kWidth + x];
  return kOk;
}

// Rubber-band box: the previous box comes off, the new one goes on, each perimeter pixel XORed
// with the current colour exactly once (so a box one pixel high or wide undoes exactly too).
std::int16_t xor_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  auto& s = state();
  undo_band(s.xor_box);
  const ClipRect& c = s.viewport;
  int ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  auto& px = s.xor_box.pixels;
  auto add = [&](int x, int y) {
    if (inside(c, x, y)) px.push_back(y * display::kWidth + x);
  };
  for (int y : {ay, by}) {
    if (y < c.y1 || y > c.y2 || (y == by && by == ay && !px.empty())) continue;
    for (int x = std::max(ax, c.x1); x <= std::min(bx, c.x2); ++x) add(x, y);
    if (ay == by) break;
  }
  for (int y = std::max(ay + 1, c.y1); y <= std::min(by - 1, c.y2); ++y) {
    add(ax, y);
    if (bx != ax) add(bx, y);
  }
  show_band(s.xor_box, s.colour);
  return kOk;
}

std::int16_t xor_box_end() {
  undo_band(state().xor_box);
  return kOk;
}

// Rubber-band line from the current point, one pixel wide.
std::int16_t xor_line(std::int16_t x, std::int16_t y) {
  auto& s = state();
  undo_band(s.xor_line);
  const ClipRect& c = s.viewport;
  walk(s.cur_x, s.cur_y, x, y, c, [&](bool xmajor, int a, int b) {
    int px = xmajor ? a : b, py = xmajor ? b : a;
    if (inside(c, px, py)) s.xor_line.pixels.push_back(py * display::kWidth + px);
    return true;
  });
  show_band(s.xor_line, s.colour);
  return kOk;
}

std::int16_t xor_line_end() {
  undo_band(state().xor_line);
  return kOk;
}

std::int16_t save_rect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::uint8_t* buffer, std::size_t size) {
  int ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  int w = bx - ax + 1, h = by - ay + 1;
  if (w > 32767 || h > 32767) return fail(kSlotSaveRect, kErrArgument);
  if (!buffer || size < rect_bytes(w, h)) return fail(kSlotSaveRect, kErrBuffer);
  const int b = (w + 7) / 8;
  put_le16(buffer, w);
  put_le16(buffer + 2, h);
  put_le16(buffer + 4, b);
  std::uint8_t* out = buffer + kRectHeader;
  std::fill(out, out + static_cast<std::size_t>(b) * 4 * h, std::uint8_t{0});
  for (int r = 0; r < h; ++r) {
    int y = ay + r;
    std::uint8_t* row = out + static_cast<std::size_t>(r) * 4 * b;
    if (y < 0 || y >= kDeviceHeight) continue;  // off the device: saved as colour 0
    for (int i = std::max(0, -ax); i < w && ax + i < kDeviceWidth; ++i) {
      std::uint8_t v = fb()[y * display::kWidth + ax + i];
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (i & 7));
      for (int p = 0; p < 4; ++p)
        if (v >> p & 1) row[p * b + i / 8] |= bit;
    }
  }
  return kOk;
}

// Puts a saved block with its top-left corner at (x, y), clipped to the viewport. The block's
// header is checked against its size first: a block from a file can be anything.
std::int16_t restore_rect(std::int16_t x, std::int16_t y, const std::uint8_t* buffer,
                          std::size_t size, std::int16_t mode) {
  if (mode != kPutCopy && mode != kPutCombine && mode != kPutMask) return fail(kSlotRestoreRect, kErrArgument);
  if (!buffer || size < kRectHeader) return fail(kSlotRestoreRect, kErrBuffer);
  const int w = get_le16(buffer), h = get_le16(buffer + 2), b = get_le16(buffer + 4);
  if (w < 1 || h < 1 || w > 32767 || h > 32767 || b != (w + 7) / 8 || size < rect_bytes(w, h))
    return fail(kSlotRestoreRect, kErrBuffer);
  const ClipRect& c = state().viewport;
  const std::uint8_t* in = buffer + kRectHeader;
  const int x0 = std::max<int>(x, c.x1), x1 = std::min<int>(x + w - 1, c.x2);
  // Eight pixels at a time: each plane byte spread to eight pixel bytes by the table, the four
  // planes shifted to their bits. The map's symbols, thousands in a redraw, come through here.
  for (int r = std::max(0, c.y1 - y); r < h && y + r <= c.y2; ++r) {
    const std::uint8_t* row = in + static_cast<std::size_t>(r) * 4 * b;
    std::uint8_t* dst = fb() + (y + r) * display::kWidth;
    for (int px = x0; px <= x1;) {
      const int i = px - x, g = i >> 3, k0 = i & 7;
      const std::uint64_t v8 = kSpread[row[g]] | kSpread[row[b + g]] << 1 | kSpread[row[2 * b + g]] << 2 |
                               kSpread[row[3 * b + g]] << 3;
      const int n = std::min(8 - k0, x1 - px + 1);
      std::uint8_t* d = dst + px;
      if (n == 8) {
        std::uint64_t old;
        std::memcpy(&old, d, 8);
        const std::uint64_t out = mode == kPutCopy ? v8 : mode == kPutCombine ? old | v8 : old & v8;
        std::memcpy(d, &out, 8);
      } else {
        std::uint8_t v[8];
        std::memcpy(v, &v8, 8);  // byte k is pixel k (little-endian host)
        for (int k = 0; k < n; ++k) {
          if (mode == kPutCopy) d[k] = v[k0 + k];
          else if (mode == kPutCombine) d[k] |= v[k0 + k];
          else d[k] &= v[k0 + k];
        }
      }
      px += n;
    }
  }
  display::mark_dirty(x, y, x + w - 1, y + h - 1);
  return kOk;
}

}  // namespace gk
