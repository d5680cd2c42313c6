// Label entries of a drawing and their placement: lines by rank along straight stretches of their
// visible runs, then points above their symbols, each only where it lies inside the window and
// clear of every label placed before it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kartmap/md_draw.h"
#include "kartmap/md_geometry.h"
#include "kartmap/md_handle.h"

using namespace md_internal;

namespace {

// Device values kept in 16-bit label fields; the clipped points of a window always fit, the
// clamp only keeps a degenerate window from wrapping.
std::int16_t sat16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

// v * q / 32768 for a Q15 factor, truncated toward zero as the renderer's other Q15 products.
std::int32_t q15(std::int32_t v, std::int32_t q) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * q / 32768);
}

std::uint32_t alloc(KartDrawHandle* h, std::uint16_t bytes) {
  void* p = mdListAlloc(h, bytes);
  if (p == nullptr) return kNone;
  return static_cast<std::uint32_t>(static_cast<std::uint8_t*>(p) - h->list_base);
}

}  // namespace

namespace md_internal {

std::uint32_t line_label_entry(KartDrawHandle* h, const MapFeature& f, std::int16_t style) {
  for (std::uint32_t e = h->line_labels; e != kNone; e = at<LineLabelEntry>(h, e)->next) {
    const LineLabelEntry* le = at<LineLabelEntry>(h, e);
    if (le->id[0] == f.id[0] && le->id[1] == f.id[1] && le->database == h->database) return e;
  }
  const std::uint32_t e = alloc(h, kEntryBytes);
  if (e == kNone) return kNone;
  LineLabelEntry* le = at<LineLabelEntry>(h, e);
  le->next = h->line_labels;
  le->runs = kNone;
  le->id[0] = f.id[0], le->id[1] = f.id[1];
  le->style = f.style;
  le->database = h->database;
  le->attributes = f.attributes;
  le->rank = f.rank;
  le->flags = style == 2 ? kNoLabel : 0;
  le->line_width = h->line_width;
  h->line_labels = e;
  ++h->line_label_count;
  return e;
}

std::uint32_t label_run_begin(KartDrawHandle* h, std::uint32_t entry, std::int32_t x, std::int32_t y) {
  const std::uint32_t r = alloc(h, sizeof(LabelRun));
  if (r == kNone) return kNone;
  LabelRun* run = at<LabelRun>(h, r);
  LineLabelEntry* le = at<LineLabelEntry>(h, entry);
  run->next = le->runs;
  run->length = 0;
  run->x = sat16(x), run->y = sat16(y);
  run->first = run->last = kNone;
  le->runs = r;
  ++h->run_count;
  return r;
}

bool label_run_step(KartDrawHandle* h, std::uint32_t run, std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return true;
  const std::uint32_t s = alloc(h, sizeof(LabelStep));
  if (s == kNone) return false;
  LabelStep* step = at<LabelStep>(h, s);
  step->dx = sat16(dx), step->dy = sat16(dy);
  LabelRun* r = at<LabelRun>(h, run);
  if (r->first == kNone) r->first = s;
  r->last = s;
  r->length += mdApproxLength16(step->dx, step->dy);
  return true;
}

std::uint32_t point_label_entry(KartDrawHandle* h, const MapFeature& f, std::int32_t x, std::int32_t y,
                                std::int16_t style) {
  const std::uint32_t e = alloc(h, kEntryBytes);
  if (e == kNone) return kNone;
  PointLabelEntry* pe = at<PointLabelEntry>(h, e);
  pe->next = h->point_labels;
  pe->database = h->database;
  pe->attributes = f.attributes;
  pe->style = f.style;
  pe->flags = style == 2 ? kNoLabel : 0;
  pe->x = sat16(x), pe->y = sat16(y);
  pe->a = h->point_label_a, pe->b = h->point_label_b;
  h->point_labels = e;
  ++h->point_label_count;
  return e;
}

}  // namespace md_internal

namespace {

struct Rect {
  std::int32_t x0, y0, x1, y1;
};

// A label's text, styled and measured through the hooks. False after a failed hook (status 2).
struct LabelText {
  char out[81] = {};
  std::int16_t length = 0;
  std::int32_t width = 0, height = 0;
  bool empty = false;
};
bool fetch_label(KartDrawHandle* h, void* database, void* attributes, void* style, LabelText& t) {
  char text[81] = {};
  std::int16_t code = 0;
  if (!ran(h, hook<mdhook::GetAttribute>(h, kMdGetAttribute)(database, attributes, style, &code, 80, text))) {
    return false;
  }
  t.empty = text[0] == '\0';
  if (!ran(h, hook<mdhook::AttributeStyle>(h, kMdAttributeStyle)(h->xform, style, code, text, 1, t.out, 80,
                                                                  &t.length))) {
    return false;
  }
  t.length = std::clamp<std::int16_t>(t.length, 0, 80);
  return ran(h, hook<mdhook::TextSize>(h, kMdTextSize)(h->user, t.out, t.length, &t.width, &t.height));
}

bool inside_window(const KartDrawHandle* h, const Rect& r) {
  return h->x0 <= r.x0 && r.x1 <= h->x1 && h->y0 <= r.y0 && r.y1 <= h->y1;
}

// Touching edges count: labels need a pixel of air between them.
bool overlaps_placed(const KartDrawHandle* h, const Rect& r) {
  for (std::uint32_t p = h->label_rects; p != kNone; p = at<LabelRect>(h, p)->next) {
    const LabelRect* q = at<LabelRect>(h, p);
    if (r.x0 <= q->x1 && q->x0 <= r.x1 && r.y0 <= q->y1 && q->y0 <= r.y1) return true;
  }
  return false;
}

// Remembers a placed label; -4 when the label area is full (the label stays drawn).
std::int16_t record_rect(KartDrawHandle* h, const Rect& r) {
  if (h->rect_cursor + sizeof(LabelRect) > h->end) return kMdBufferTooSmall;
  const std::uint32_t at_rect = h->rect_cursor;
  h->rect_cursor += sizeof(LabelRect);
  LabelRect* q = at<LabelRect>(h, at_rect);
  q->next = h->label_rects;
  q->x0 = sat16(r.x0), q->y0 = sat16(r.y0), q->x1 = sat16(r.x1), q->y1 = sat16(r.y1);
  h->label_rects = at_rect;
  return kMdOk;
}

bool mdLabelDraw(KartDrawHandle* h, const LabelText& t, std::int32_t x, std::int32_t y, std::int32_t angle) {
  if (bound(h, kMdLabelBegin) && !ran(h, hook<mdhook::OnUser>(h, kMdLabelBegin)(h->user))) return false;
  if (!ran(h, hook<mdhook::DrawText>(h, kMdDrawText)(h->user, t.out, t.length, x, y, angle, nullptr))) return false;
  return !bound(h, kMdLabelEnd) || ran(h, hook<mdhook::OnUser>(h, kMdLabelEnd)(h->user));
}

struct Fit {
  std::int32_t x, y, angle;
  Rect rect;
};

constexpr std::int32_t kQuarter = 0x40000000;  // 90 degrees
constexpr std::int32_t kHalf = static_cast<std::int32_t>(0x80000000u);  // 180 degrees (wraps)
constexpr std::int32_t kVertical = 0x3FFFFFFF;  // what the arctangent answers for a vertical chord

std::int16_t diff16(std::int32_t d) { return sat16(d); }

// A place for a label of width w (negative: it holds a shield) and height hgt on one run: the
// first stretch of the label's length, from the run's start on, that is straight within the
// tolerance and whose label lies in the window clear of the placed ones.
bool mdLabelFitRun(const KartDrawHandle* h, const LabelRun& run, std::int32_t w, std::int32_t hgt, std::int32_t tolerance,
             Fit& fit) {
  if (w > 0 && run.length < w) return false;
  if (run.first == kNone) return false;
  const std::int32_t need = std::abs(w);
  const std::int32_t half = (h->line_width + 1) / 2;
  const LabelStep* steps = at<LabelStep>(h, run.first);
  const std::uint32_t count = (run.last - run.first) / sizeof(LabelStep) + 1;
  std::int32_t px = run.x, py = run.y;
  for (std::uint32_t i = 0; i < count; px += steps[i].dx, py += steps[i].dy, ++i) {
    std::int32_t qx = px, qy = py, length = 0;
    std::uint32_t j = i;
    while (length < need && j < count) {
      qx += steps[j].dx, qy += steps[j].dy;
      length += mdApproxLength16(steps[j].dx, steps[j].dy);
      ++j;
    }
    if (length < need) return false;  // no later start can reach the label's length either
    const std::int16_t cdx = diff16(qx - px), cdy = diff16(qy - py);
    std::int32_t a = mdAtan2(cdy, cdx);
    if (w > 0) {
      // Straight enough: every step end inside the stretch within the tolerance of the chord.
      const std::int32_t k = mdCos(a), n = mdSin(a);
      bool straight = true;
      std::int32_t rx = px, ry = py;
      for (std::uint32_t m = i; m + 1 < j && straight; ++m) {
        rx += steps[m].dx, ry += steps[m].dy;
        const std::int64_t cross = static_cast<std::int64_t>(rx - px) * n - static_cast<std::int64_t>(ry - py) * k;
        // Rounded: the Q15 factors fall a little short of 1, and truncation would pass a
        // 3-pixel bend at a tolerance of 2.
        if (((cross < 0 ? -cross : cross) + 16384) / 32768 > tolerance) straight = false;
      }
      if (!straight) continue;
      // Labels read left to right: a stretch pointing left starts from its end, turned round;
      // a vertical one (the arctangent gives just under +90 degrees either way) reads upward.
      std::int32_t sx = px, sy = py;
      if (a >= kQuarter) {
        a = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(kHalf));
        sx = qx, sy = qy;
      } else if (a <= -kQuarter) {
        a = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(kHalf));
        sx = qx, sy = qy;
      } else if (a == kVertical && qy < py) {
        sx = qx, sy = qy;
      }
      const std::int32_t ck = mdCos(a), cn = mdSin(a);
      const std::int32_t g = (length - w) / 2;
      const std::int32_t x = sx + q15(g, ck) - q15(half, cn), y = sy + q15(g, cn) + q15(half, ck);
      Rect r;
      if (a >= 0) {
        r = {x - q15(hgt, cn), y, x + q15(w, ck), y + q15(w, cn) + q15(hgt, ck)};
      } else {
        r = {x, y + q15(w, cn), x + q15(w, ck) - q15(hgt, cn), y + q15(hgt, ck)};
      }
      if (!inside_window(h, r) || overlaps_placed(h, r)) continue;
      fit = {x, y, a, r};
      return true;
    }
    // A shield label stands upright, centred on the stretch.
    const std::int32_t x = px + q15(length / 2, mdCos(a)), y = py + q15(length / 2, mdSin(a));
    const Rect r{x - need / 2, y - hgt / 2, x + need / 2, y + hgt / 2};
    if (!inside_window(h, r) || overlaps_placed(h, r)) continue;
    fit = {x, y, 0, r};
    return true;
  }
  return false;
}

// Line labels by ascending rank; within a rank newest entry first. Returns the status.
std::int16_t mdPlaceLineLabels(KartDrawHandle* h) {
  std::int16_t warning = kMdOk;
  int placed = 0;
  // Each walk handles one rank; the next walk takes the lowest rank above it still waiting, so
  // ranks no entry holds cost nothing.
  for (int rank = 0; placed < h->max_line_labels;) {
    int next_rank = -1;
    for (std::uint32_t e = h->line_labels; e != kNone && placed < h->max_line_labels;
         e = at<LineLabelEntry>(h, e)->next) {
      LineLabelEntry* le = at<LineLabelEntry>(h, e);
      if ((le->flags & (kPlaced | kNoLabel)) != 0) continue;
      if (le->rank > rank && (next_rank < 0 || le->rank < next_rank)) next_rank = le->rank;
      if (le->rank != rank) continue;
      LabelText t;
      if (!fetch_label(h, le->database, le->attributes, le->style, t)) return kMdHookFailed;
      if (t.empty) continue;
      const std::int16_t step = h->label_step;
      h->line_width = le->line_width;
      for (std::int32_t tolerance = t.width > 0 ? 0 : step; tolerance >= 0 && tolerance <= step;) {
        Fit fit{};
        bool found = false;
        for (std::uint32_t r = le->runs; r != kNone && !found; r = at<LabelRun>(h, r)->next) {
          found = mdLabelFitRun(h, *at<LabelRun>(h, r), t.width, t.height, tolerance, fit);
        }
        if (found) {
          if (!mdLabelDraw(h, t, fit.x, fit.y, fit.angle)) return kMdHookFailed;
          ++placed;
          if (record_rect(h, fit.rect) != kMdOk) warning = kMdBufferTooSmall;
          le->flags |= kPlaced;
          break;
        }
        if (step == 0) break;
        tolerance += step;
      }
    }
    if (next_rank < 0) break;
    rank = next_rank;
  }
  return warning;
}

// Point labels centred above their points, newest first.
std::int16_t mdPlacePointLabels(KartDrawHandle* h) {
  std::int16_t warning = kMdOk;
  int placed = 0;
  for (std::uint32_t e = h->point_labels; e != kNone && placed < h->max_point_labels;
       e = at<PointLabelEntry>(h, e)->next) {
    PointLabelEntry* pe = at<PointLabelEntry>(h, e);
    if ((pe->flags & (kPlaced | kNoLabel)) != 0) continue;
    LabelText t;
    if (!fetch_label(h, pe->database, pe->attributes, pe->style, t)) return kMdHookFailed;
    const std::int32_t x0 = pe->x - t.width / 2, y0 = pe->y + pe->b / 2;
    const std::int32_t x1 = x0 + t.width, y1 = y0 + t.height;
    const Rect r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    if (!inside_window(h, r) || overlaps_placed(h, r)) continue;
    if (!mdLabelDraw(h, t, x0, y0, 0)) return kMdHookFailed;
    ++placed;
    if (record_rect(h, r) != kMdOk) warning = kMdBufferTooSmall;
    pe->flags |= kPlaced;
  }
  return warning;
}

}  // namespace

int mdPlaceLabels(KartDrawHandle* h) {
  if (!valid(h)) return kMdNotHandle;
  if (h->list_base == nullptr) return h->status = kMdOk;
  h->status = mdPlaceLineLabels(h);
  if (h->status <= 0) h->status = mdPlacePointLabels(h);
  return h->status;
}
