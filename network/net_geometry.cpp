#include "network/net_geometry.h"

#include <algorithm>

namespace {

std::uint16_t offset_of(std::uint16_t du, std::uint16_t span, std::uint16_t v_other,
                        std::uint16_t v_end) {
  std::int64_t dv = std::int64_t{v_other} - std::int64_t{v_end};
  auto q = static_cast<std::int32_t>((std::int64_t{du} * dv) / std::int64_t{span});
  return static_cast<std::uint16_t>(q);
}

// Shifts four values so the smallest is 0 and halves them until the largest fits 45000, which
// keeps every product of two differences below 2^31.
void rescale(const std::int32_t in[4], std::uint16_t out[4]) {
  std::int64_t lo = *std::min_element(in, in + 4);
  std::int64_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = std::int64_t{in[i]} - lo;
  while (*std::max_element(v, v + 4) > 45000)
    for (auto& e : v) e >>= 1;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint16_t>(v[i]);
}

struct Range {
  std::uint16_t lo, hi;
};

bool apart(const Range& a, const Range& b) { return a.hi < b.lo || b.hi < a.lo; }

Range range_of(std::uint16_t a, std::uint16_t b) { return {std::min(a, b), std::max(a, b)}; }

// The working state of one test: u and v are the two axes (x, y or y, x), ends 0..3.
struct Work {
  std::uint16_t u[4], v[4];
  Range ur[2], vr[2];  // per segment
};

// Moves end m of segment seg (other end o) onto u = edge and updates the ranges.
void clip(Work& w, int seg, int m, int o, std::uint16_t edge, bool high) {
  std::uint16_t change = high ? net_clip_offset_high(w.u[m], edge, w.u[o], w.v[o], w.v[m])
                              : net_clip_offset_low(edge, w.u[m], w.u[o], w.v[o], w.v[m]);
  w.v[m] = static_cast<std::uint16_t>(w.v[m] + change);
  if (w.v[m] == w.v[o]) {
    w.vr[seg] = {w.v[m], w.v[m]};
  } else if (w.v[m] < w.v[o]) {
    w.vr[seg].lo = w.v[m];
  } else {
    w.vr[seg].hi = w.v[m];
  }
  w.u[m] = edge;
  if (high) {
    w.ur[seg].hi = edge;
  } else {
    w.ur[seg].lo = edge;
  }
}

// One clipping step on the u axis: the high edge or the low edge; returns false when the
// segments come apart on the v axis.
bool clip_step(Work& w, bool high) {
  if (high) {
    if (w.ur[0].hi < w.ur[1].hi) {
      int m = w.u[3] < w.u[2] ? 2 : 3;
      clip(w, 1, m, 5 - m, w.ur[0].hi, true);
    } else {
      int m = w.u[1] < w.u[0] ? 0 : 1;
      clip(w, 0, m, 1 - m, w.ur[1].hi, true);
    }
  } else {
    if (w.ur[1].lo < w.ur[0].lo) {
      int m = w.u[2] < w.u[3] ? 2 : 3;
      clip(w, 1, m, 5 - m, w.ur[0].lo, false);
    } else {
      int m = w.u[0] < w.u[1] ? 0 : 1;
      clip(w, 0, m, 1 - m, w.ur[1].lo, false);
    }
  }
  return !apart(w.vr[0], w.vr[1]);
}

void swap_axes(Work& w) {
  for (int i = 0; i < 4; ++i) std::swap(w.u[i], w.v[i]);
  std::swap(w.ur, w.vr);
}

}  // namespace

std::uint16_t net_clip_offset_high(std::uint16_t u_end, std::uint16_t u_edge,
                                   std::uint16_t u_other, std::uint16_t v_other,
                                   std::uint16_t v_end) {
  if (u_end == u_other) return 1;
  return offset_of(static_cast<std::uint16_t>(u_end - u_edge),
                   static_cast<std::uint16_t>(u_end - u_other), v_other, v_end);
}

std::uint16_t net_clip_offset_low(std::uint16_t u_edge, std::uint16_t u_end,
                                  std::uint16_t u_other, std::uint16_t v_other,
                                  std::uint16_t v_end) {
  if (u_end == u_other) return 1;
  return offset_of(static_cast<std::uint16_t>(u_edge - u_end),
                   static_cast<std::uint16_t>(u_other - u_end), v_other, v_end);
}

int net_segments_intersect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  const std::int32_t xs[4] = {x1, x2, x3, x4};
  const std::int32_t ys[4] = {y1, y2, y3, y4};
  Work w;
  rescale(xs, w.u);
  rescale(ys, w.v);
  w.ur[0] = range_of(w.u[0], w.u[1]);
  w.ur[1] = range_of(w.u[2], w.u[3]);
  w.vr[0] = range_of(w.v[0], w.v[1]);
  w.vr[1] = range_of(w.v[2], w.v[3]);
  if (apart(w.ur[0], w.ur[1]) || apart(w.vr[0], w.vr[1])) return 0;
  // Right and left edges on x, then top and bottom on y.
  if (!clip_step(w, true)) return 0;
  if (!clip_step(w, false)) return 0;
  swap_axes(w);
  if (!clip_step(w, true)) return 0;
  if (!clip_step(w, false)) return 0;
  return 1;
}
