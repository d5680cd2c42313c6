#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "kartmap/mr_internal.h"
#include "kartmap/mr_map.h"

using mr_detail::RetrievalCursor;
using mr_detail::Record;
using mr_detail::clamp32;
using mr_detail::kHeaderSize;
using mr_detail::kKindIndex;
using mr_detail::kKindOf;
using mr_detail::kLine;
using mr_detail::kMaxLevel;
using mr_detail::kPoint;
using mr_detail::kArea;
using mr_detail::kNoPoints;
using mr_detail::box_add;
using mr_detail::part_box;
using mr_detail::kStateClone;
using mr_detail::kStateDatabase;
using mr_detail::kStateRetrieval;
using mr_detail::kUseItems;
using mr_detail::kUseWhole;
using mr_detail::overlaps;
using mr_detail::rec;
using mr_detail::start_feature;
using mr_detail::feature_length;
using mr_detail::geometry;
using mr_detail::next_point;
using mr_detail::s32;
using mr_detail::u16;

// ---- Nearest-feature search ------------------------------------------------------------------

std::int32_t mr_distance(std::int64_t dx, std::int64_t dy) {
  const std::int64_t a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy;
  const std::int64_t hi = std::max(a, b), lo = std::min(a, b);
  std::int64_t d = (lo + ((7 * hi) >> 2)) >> 1;
  if (d < hi) d = hi;
  return static_cast<std::int32_t>(std::min<std::int64_t>(d, kMrFar));
}

namespace {

struct Search {
  MapDatabaseHandle* db = nullptr;
  MapDatabaseHandle walker;  // reads the records and features, as a retrieval does
  MrPoint point{};
  MrWindow window;
  int detail = 0;
  int mode = 1;
  MrFeatureFilter filter = nullptr;
  std::int16_t fa = 0, fb = 0;
  bool found = false;
  std::int32_t* best = nullptr;
  MrPoint* nearest = nullptr;
  std::int32_t* segment = nullptr;
  FeatureInfo* info = nullptr;
  bool done() const { return found && *best == 0; }
};

MrPoint nearest_in(const MrWindow& b, const MrPoint& p) {
  return {std::clamp(p.x, std::min(b.x_min, b.x_max), std::max(b.x_min, b.x_max)),
          std::clamp(p.y, std::min(b.y_min, b.y_max), std::max(b.y_min, b.y_max))};
}

std::int32_t distance_to(const MrPoint& p, const MrPoint& q) {
  return mr_distance(std::int64_t{q.x} - p.x, std::int64_t{q.y} - p.y);
}

std::int32_t box_distance(const MrPoint& p, const MrWindow& b) { return distance_to(p, nearest_in(b, p)); }

MrPoint half_of(const MrPoint& a, const MrPoint& b) { return {a.x / 2 + b.x / 2, a.y / 2 + b.y / 2}; }

// The segment's point nearest to p by eight halvings, and its distance.
std::int32_t segment_distance(const MrPoint& p, MrPoint a, MrPoint b, MrPoint& at) {
  for (int i = 0; i < 8 && (a.x != b.x || a.y != b.y); ++i) {
    if (distance_to(p, a) < distance_to(p, b)) b = half_of(a, b);
    else a = half_of(a, b);
  }
  at = half_of(a, b);
  return distance_to(p, at);
}

// The sign of a*b - c*d, exact for factors of up to 34 bits (products need more than 64).
int product_difference_sign(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  struct Wide {
    int sign;
    std::uint64_t hi, lo;
  };
  const auto mul = [](std::int64_t x, std::int64_t y) {
    const int sign = (x == 0 || y == 0) ? 0 : ((x < 0) != (y < 0) ? -1 : 1);
    const std::uint64_t ux = static_cast<std::uint64_t>(x < 0 ? -x : x), uy = static_cast<std::uint64_t>(y < 0 ? -y : y);
    constexpr std::uint64_t kLow = 0xFFFFFFFFu;
    const std::uint64_t p00 = (ux & kLow) * (uy & kLow), p01 = (ux & kLow) * (uy >> 32);
    const std::uint64_t p10 = (ux >> 32) * (uy & kLow), p11 = (ux >> 32) * (uy >> 32);
    const std::uint64_t mid = (p00 >> 32) + (p01 & kLow) + (p10 & kLow);
    return Wide{sign, p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (p00 & kLow) | (mid << 32)};
  };
  const Wide l = mul(a, b), r = mul(c, d);
  if (l.sign != r.sign) return l.sign > r.sign ? 1 : -1;
  if (l.sign == 0) return 0;
  const int magnitude = l.hi != r.hi ? (l.hi > r.hi ? 1 : -1) : l.lo != r.lo ? (l.lo > r.lo ? 1 : -1) : 0;
  return l.sign > 0 ? magnitude : -magnitude;
}

// 1 a crossing of the ray upward from p, 0 none, 2 p lies on the segment.
int crossing(const MrPoint& p, MrPoint a, MrPoint b) {
  std::int64_t ax = std::int64_t{a.x} - p.x, ay = std::int64_t{a.y} - p.y;
  std::int64_t bx = std::int64_t{b.x} - p.x, by = std::int64_t{b.y} - p.y;
  if (ax > bx) std::swap(ax, bx), std::swap(ay, by);
  if (ax > 0 || bx < 0 || (ay < 0 && by < 0)) return 0;
  if (ay > 0 && by > 0) return bx > 0 ? 1 : 0;
  const int cross = product_difference_sign(ax, by, ay, bx);
  if (cross == 0) return 2;
  // A segment that ends at the ray counts on one side only, so a corner on it is not counted
  // twice.
  return cross < 0 && bx > 0 ? 1 : 0;
}

void take(Search& s, std::int32_t d, const MrPoint& at, std::int32_t seg, bool set_segment) {
  RetrievalCursor& c = *s.walker.cursor;
  s.found = true;
  *s.best = d;
  *s.nearest = at;
  if (set_segment) *s.segment = seg;
  s.info->locator = {c.map, rec(c).offset, geometry(c), c.feature, static_cast<std::uint16_t>(rec(c).size())};
}

// The current part's points (the feature's first applicable part).
void part_points(Search& s, std::vector<MrPoint>& out) {
  RetrievalCursor& c = *s.walker.cursor;
  out.clear();
  for (std::int32_t i = 0; i < c.points; ++i) out.push_back(next_point(c, i));
}

// The box of a packet of the part's points.
MrWindow box_of_points(const std::vector<MrPoint>& v, std::size_t from, std::size_t to) {
  MrWindow b = kNoPoints;
  for (std::size_t i = from; i < to && i < v.size(); ++i) box_add(b, v[i]);
  return b;
}

void measure(Search& s) {
  RetrievalCursor& c = *s.walker.cursor;
  std::vector<MrPoint> v;
  part_points(s, v);
  if (v.empty()) return;
  const std::int16_t g = geometry(c);
  if (g == kPoint) {
    const std::int32_t d = distance_to(s.point, v[0]);
    if (!s.found || d < *s.best) take(s, d, v[0], 0, false);
    return;
  }
  if (g == kLine) {
    if (v.size() == 1) {
      const std::int32_t d = distance_to(s.point, v[0]);
      if (!s.found || d < *s.best) take(s, d, v[0], 0, true);
      return;
    }
    // Packets of ten points, each repeating the last of the one before.
    for (std::size_t first = 0; first + 1 < v.size(); first += 9) {
      const std::size_t end = std::min(first + 10, v.size());
      const MrWindow b = box_of_points(v, first, end);
      if (s.found && !(overlaps(b, s.window) && box_distance(s.point, b) < *s.best)) continue;
      for (std::size_t i = first; i + 1 < end; ++i) {
        MrPoint at;
        const std::int32_t d = segment_distance(s.point, v[i], v[i + 1], at);
        if (!s.found || d < *s.best) take(s, d, at, static_cast<std::int32_t>(i), true);
      }
    }
    return;
  }
  // An area by its outer ring, closed from its last point back to its first.
  if (s.found && box_distance(s.point, part_box(c)) > *s.best) return;
  v.push_back(v.front());
  int crossings = 0;
  for (std::size_t first = 0; first + 1 < v.size(); first += 9) {
    const std::size_t end = std::min(first + 10, v.size());
    const MrWindow b = box_of_points(v, first, end);
    const bool measured = !s.found || (overlaps(b, s.window) && box_distance(s.point, b) < *s.best);
    for (std::size_t i = first; i + 1 < end; ++i) {
      const int x = crossing(s.point, v[i], v[i + 1]);
      if (x == 2) {
        MrPoint at;
        segment_distance(s.point, v[i], v[i + 1], at);
        take(s, 0, at, static_cast<std::int32_t>(i), true);
        return;
      }
      crossings += x;
      if (measured) {
        MrPoint at;
        const std::int32_t d = segment_distance(s.point, v[i], v[i + 1], at);
        if (!s.found || d < *s.best) take(s, d, at, static_cast<std::int32_t>(i), true);
      }
    }
  }
  if (crossings % 2 == 1) take(s, 0, s.point, 0, false);
}

void test_features(Search& s) {
  MapDatabaseHandle& h = s.walker;
  RetrievalCursor& c = *h.cursor;
  for (int slot = 0; slot < 3 && !s.done(); ++slot) {
    if ((h.kinds & kKindOf[kKindIndex[slot]]) == 0) continue;
    c.kind_slot = slot;
    const Record& r = rec(c);
    const int k = kKindIndex[slot];
    std::size_t at = r.kind_offset[k];
    for (int n = 1; n <= r.kind_count[k] && !s.done(); ++n) {
      const std::size_t length = feature_length(c, at);
      if (length == 0) break;
      c.feature = n, c.feature_at = at, c.feature_length = length;
      at += length;
      if (!start_feature(h)) continue;
      if (s.filter != nullptr) {
        FeatureInfo candidate;
        candidate.locator = {c.map, r.offset, geometry(c), n, static_cast<std::uint16_t>(r.size())};
        const int keep = s.filter(s.fa, s.fb, s.db, &candidate);
        // The filter may have read attributes into the database buffer.
        if (!mr_detail::refresh_record(h, c.path.back())) return;
        if (keep == 0) continue;
      }
      measure(s);
    }
  }
}

// The measure children and maps are ordered by: the larger of the distances in x and y from the
// point to the nearest point of the box, y scaled by the proportions of the neighbourhood w x h.
std::int64_t order_measure(const MrPoint& p, const MrWindow& b, std::int64_t w, std::int64_t ht) {
  const MrPoint q = nearest_in(b, p);
  const std::int64_t dx = std::llabs(std::int64_t{q.x} - p.x);
  std::int64_t dy = std::llabs(std::int64_t{q.y} - p.y);
  const std::int64_t big = std::max<std::int64_t>(std::max(w, ht), 1), small = std::max<std::int64_t>(std::min(w, ht), 1);
  const std::int64_t ratio = std::max<std::int64_t>(big / small, 1);
  // A file's boxes and extent may be as far apart and as thin as 32 bits allow: the scaled
  // distance then stops at the largest measure rather than overflowing.
  if (w < ht) dy /= ratio;
  else dy = dy > std::numeric_limits<std::int64_t>::max() / ratio ? std::numeric_limits<std::int64_t>::max() : dy * ratio;
  return std::max(dx, dy);
}

// A child of the record being visited, as its item names it.
struct Child {
  std::int32_t offset;
  std::uint16_t length;
  MrWindow box;
  std::int64_t measure;
};

// The record's children nearest first by the measure in the neighbourhood w x h. The order is
// kept in this list, not written back into the cached record: a record pushed out and read again
// from its file comes back in file order, and a walk going on over it would skip children.
void children_nearest_first(const Record& r, const MrPoint& p, std::int64_t w, std::int64_t ht,
                            std::vector<Child>& kids) {
  kids.clear();
  for (int i = r.first_child; i < r.item_count; ++i) {
    const std::uint8_t* it = r.item(i);
    if (it == nullptr) break;
    const MrWindow b = r.box(it + 6);
    kids.push_back({s32(it), u16(it + 4), b, order_measure(p, b, w, ht)});
  }
  std::stable_sort(kids.begin(), kids.end(), [](const Child& a, const Child& b) { return a.measure < b.measure; });
}

// The child a walk enters: from the clone's cache in mode 0, else from the caches or the file.
// Its first item must point back to the record it was reached from (a record held as header
// and child items has no links; it was checked when it was preloaded), and it lies below it.
bool enter_child(MapDatabaseHandle& h, int mode, const Child& k, std::int32_t parent, int parent_level,
                 Record& child) {
  RetrievalCursor& c = *h.cursor;
  if (k.offset < 0 || c.visited.count(k.offset) != 0) return false;
  const bool ok = mode == 0 ? mr_detail::find_record(h, c.map, k.offset, true, child)
                            : mr_detail::load_record(h, k.offset, k.length, child);
  if (!ok || child.level >= parent_level) return false;
  if (child.use == kUseWhole) {
    const std::uint8_t* back = child.item(0);
    if (back == nullptr || s32(back) != parent) return false;
  }
  c.visited.insert(k.offset);
  return true;
}

void visit(Search& s, int depth) {
  MapDatabaseHandle& h = s.walker;
  RetrievalCursor& c = *h.cursor;
  if (s.db->progress != nullptr) s.db->progress(s.db->progress_arg);
  const Record& r = rec(c);
  if (r.level == s.detail) return test_features(s);
  if (r.level < s.detail || depth > kMaxLevel + 1) return;
  const std::int64_t w = std::max(std::int64_t{s.point.x} - s.window.x_min, std::int64_t{s.window.x_max} - s.point.x);
  const std::int64_t ht = std::max(std::int64_t{s.point.y} - s.window.y_min, std::int64_t{s.window.y_max} - s.point.y);
  std::vector<Child> kids;
  children_nearest_first(r, s.point, w, ht, kids);
  const std::int32_t here = r.offset;
  const int level = r.level;
  for (const Child& k : kids) {
    if (s.done() || h.status != kMrOk) return;
    if (!overlaps(k.box, s.window)) continue;
    if (s.found && box_distance(s.point, k.box) >= *s.best) continue;
    Record child;
    if (!enter_child(h, s.mode, k, here, level, child)) {
      if (h.status != kMrOk) return;
      continue;
    }
    c.path.push_back(child);
    visit(s, depth + 1);
    c.path.pop_back();
  }
}

// Maps whose extent holds the point first, each group in catalogue order: the catalogue is
// reordered through this list, so map indices stay where the format bytes and locators have them.
std::vector<int> maps_at_point(const MapDatabaseHandle& db, const MrPoint& p, int detail) {
  std::vector<int> order, out;
  const MrWindow at_point = mr_detail::window_around(p, {1, 1});
  for (int i = 0; i < static_cast<int>(db.catalogue.size()); ++i) {
    const MapCatalogueEntry& e = db.catalogue[static_cast<std::size_t>(i)];
    (e.level < detail || !overlaps(mr_detail::entry_box(e), at_point) ? out : order).push_back(i);
  }
  order.insert(order.end(), out.begin(), out.end());
  return order;
}

// A walker: reads records and features for the handle searched or preloaded, as a retrieval does.
void set_walker(MapDatabaseHandle& w, MapDatabaseHandle& on, int mode, int detail) {
  w.state = kStateRetrieval;
  w.files = on.files;
  w.memory = on.memory;
  w.owner = &on;
  w.mode = mode;
  w.detail = detail;
  w.cursor = std::make_unique<RetrievalCursor>();
}

}  // namespace

int mrFeatureFind(MapDatabaseHandle* h, const MrPoint* point, std::uint32_t class_mask, const MrPoint* half_size,
                  int detail, int mode, MrFeatureFilter filter, std::int16_t filter_a, std::int16_t filter_b,
                  MrPoint* nearest, std::int32_t* segment, FeatureInfo* info, std::int32_t* best) {
  if (best != nullptr) *best = kMrFar;
  if (!mr_detail::usable(h)) return 0;
  if (h->state != kStateDatabase && h->state != kStateClone) {
    h->status = kMrBadHandle;
    return 0;
  }
  if (point == nullptr || nearest == nullptr || segment == nullptr || info == nullptr || best == nullptr) {
    h->status = kMrNullArgument;
    return 0;
  }
  if ((mode != 0 && mode != 1) || (mode == 0 && mr_detail::clone_cache_of(*h) == nullptr)) {
    h->status = kMrBadMode;
    return 0;
  }
  MapDatabaseHandle& db = mr_detail::database_of(*h);
  Search s;
  s.db = h;
  s.point = *point;
  s.detail = detail;
  s.mode = mode;
  s.filter = filter, s.fa = filter_a, s.fb = filter_b;
  s.best = best, s.nearest = nearest, s.segment = segment, s.info = info;
  if (half_size != nullptr) {
    s.window = mr_detail::window_around(*point, *half_size);
  } else {
    const MrWindow e = mr_detail::database_extent(db);
    const MrPoint c{e.x_min / 2 + e.x_max / 2, e.y_min / 2 + e.y_max / 2};
    s.window = mr_detail::window_around(
        c, {clamp32(std::int64_t{e.x_max} - c.x), clamp32(std::int64_t{e.y_max} - c.y)});
  }
  MapDatabaseHandle& w = s.walker;
  set_walker(w, *h, mode, detail);
  w.part_types = {1, 22, 256};
  w.kinds = ((class_mask & 0x001) ? kPoint : 0) | ((class_mask & 0x01E) ? kLine : 0) | ((class_mask & 0x7E0) ? kArea : 0);
  RetrievalCursor& c = *w.cursor;
  for (int i : maps_at_point(db, *point, detail)) {
    if (s.done()) break;
    c.map = i;
    c.format = db.formats[static_cast<std::size_t>(i)];
    c.visited.clear();
    Record root;
    if (mode == 0) {
      if (!mr_detail::find_record(w, i, 0, true, root)) continue;
      if (s.found && box_distance(s.point, root.own_box()) >= *best) continue;
      if (half_size == nullptr || overlaps(root.own_box(), s.window)) {
        c.visited.insert(0);
        c.path.assign(1, root);
        visit(s, 0);
        c.path.clear();
      }
      continue;
    }
    if (s.found && box_distance(s.point, mr_detail::entry_box(db.catalogue[static_cast<std::size_t>(i)])) >= *best)
      continue;
    c.file = w.files.open(mr_detail::map_path(db, i, ".MAP").c_str(), "rb");
    if (c.file == nullptr) {
      h->status = kMrOpenFailed;
      break;
    }
    std::uint8_t header[kHeaderSize];
    std::int16_t st = mr_detail::read_at(w.files, c.file, 0, header, kHeaderSize);
    if (st == kMrOk && mr_detail::load_record(w, 0, u16(header), root)) {
      // The map's own box, from its header, must meet the window.
      if (half_size == nullptr || overlaps(root.own_box(), s.window)) {
        c.visited.insert(0);
        c.path.assign(1, root);
        visit(s, 0);
        c.path.clear();
      }
    } else if (st == kMrOk) {
      st = w.status;
    }
    if (w.files.close(c.file) != 0 && st == kMrOk) st = kMrCloseFailed;
    c.file = nullptr;
    if (st == kMrOk) st = w.status;
    if (st != kMrOk) {
      h->status = st;
      break;
    }
  }
  return s.found ? 1 : 0;
}

// ---- Clone handles ---------------------------------------------------------------------------

MapDatabaseHandle* mrCacheOpen(MapDatabaseHandle* db, std::int32_t size) {
  if (db == nullptr || db->status != kMrOk) return nullptr;
  auto* clone = new MapDatabaseHandle;
  clone->state = kStateClone;
  mr_detail::share_access(*clone, *db);
  if (db->state != kStateDatabase) {
    clone->status = kMrBadHandle;
    return clone;
  }
  if (size < 0 || size >= 65536) {
    clone->status = kMrBadSize;
    return clone;
  }
  if (size > 0) {
    auto* buffer = static_cast<std::uint8_t*>(db->memory.allocate(static_cast<std::uint16_t>(size)));
    if (buffer == nullptr) {
      clone->status = kMrNoMemory;
      return clone;
    }
    clone->cache.buffer = buffer;
    clone->cache.size = static_cast<std::uint16_t>(size);
  }
  mr_detail::cache_empty(clone->cache, mr_detail::kModeRecords);
  clone->owner = db;
  ++db->bound;
  return clone;
}

int mrCacheClose(MapDatabaseHandle* clone) {
  if (clone == nullptr || clone->status != kMrOk) return 0;
  if (clone->state != kStateClone) {
    clone->status = kMrBadHandle;
    return kMrBadHandle;
  }
  // A retrieval started on the clone reads its cache: the clone waits for its end.
  if (clone->bound > 0) {
    clone->status = kMrBound;
    return kMrBound;
  }
  if (clone->ann_file != nullptr) {
    const int rc = clone->files.close(clone->ann_file);
    clone->ann_file = nullptr;
    if (rc != 0) {
      clone->status = kMrCloseFailed;
      return kMrCloseFailed;
    }
  }
  if (clone->owner != nullptr && clone->owner->bound > 0) --clone->owner->bound;
  clone->owner = nullptr;
  if (clone->cache.buffer != nullptr) clone->memory.free(clone->cache.buffer);
  clone->cache = mr_detail::MapCacheBlock{};
  clone->state = mr_detail::kStateClosed;
  delete clone;
  return 0;
}

namespace {

// The preloading of one clone: the range of levels, their neighbourhoods and what was lost.
struct Preload {
  MapDatabaseHandle* clone = nullptr;
  MapDatabaseHandle walker;
  MrPoint point{};
  int detail = 0, top = 0;
  const MrPoint* in = nullptr;
  MrPoint* out = nullptr;

  // The neighbourhood a record of this level is wanted in: its own level's in the range, the
  // first (coarsest) one above it.
  const MrPoint& half_of(int level) const { return in[level > top ? 0 : top - level]; }
  // How a record of this level and box is wanted: whole, as header and child items, or not (0).
  std::uint8_t wanted(int level, const MrWindow& box) const {
    if (level < detail) return 0;
    if (!overlaps(box, mr_detail::window_around(point, half_of(level)))) return 0;
    return level > top ? kUseItems : kUseWhole;
  }
  std::int32_t measure(int level, const MrWindow& box) const {
    const MrPoint& hs = half_of(level);
    return clamp32(order_measure(point, box, std::llabs(std::int64_t{hs.x}), std::llabs(std::int64_t{hs.y})));
  }
  // A record that was evicted or could not be placed: the neighbourhoods of its level and every
  // lower level of the range stop short of it, in the axis where it lies farther, the other axis
  // keeping the proportions of that level's input.
  void lost(int level, const MrWindow& box) {
    const MrPoint q = nearest_in(box, point);
    const std::int64_t dx = std::llabs(std::int64_t{q.x} - point.x), dy = std::llabs(std::int64_t{q.y} - point.y);
    for (int l = detail; l <= top && l <= level; ++l) {
      const int k = top - l;
      const std::int64_t hx = std::llabs(std::int64_t{in[k].x}), hy = std::llabs(std::int64_t{in[k].y});
      std::int64_t nx = 0, ny = 0;
      if (dx * hy >= dy * hx) {
        nx = dx;
        ny = hx > 0 ? dx * hy / hx : hy;
      } else {
        ny = dy;
        nx = hy > 0 ? dy * hx / hy : hx;
      }
      out[k].x = clamp32(std::min<std::int64_t>(std::llabs(std::int64_t{out[k].x}), nx));
      out[k].y = clamp32(std::min<std::int64_t>(std::llabs(std::int64_t{out[k].y}), ny));
    }
  }
};

void slot_lost(void* arg, const mr_detail::MapCacheSlot& slot) {
  auto& p = *static_cast<Preload*>(arg);
  Record r;
  r.level = slot.header[6];
  r.ox = s32(slot.header + 26), r.oy = s32(slot.header + 30);
  p.lost(r.level, r.box(slot.header + 34));
}

// Places the record the walk stands on into the clone the way it is wanted.
void place(Preload& p, const Record& r, std::uint8_t use) {
  mr_detail::MapCacheBlock& cache = p.clone->cache;
  // Read from the clone itself: it is held there already.
  if (r.cache == &cache) return;
  const int held = mr_detail::cache_find(cache, r.map, r.offset, false);
  if (held > 0) {
    mr_detail::MapCacheSlot slot;
    mr_detail::cache_slot(cache, held, slot);
    if (slot.use == use) return;
    // Held the other way: it goes, so a record is never held twice.
    slot.use = mr_detail::kUseFree;
    mr_detail::cache_put_slot(cache, held, slot);
    ++cache.generation;
  }
  const std::uint8_t* data = r.body;
  if (use == kUseItems) {
    // The child items, which must lie inside the record.
    const std::size_t from = r.item_offset + static_cast<std::size_t>(r.first_child) * mr_detail::kItemSize;
    const std::size_t n = r.item_count > r.first_child
                              ? static_cast<std::size_t>(r.item_count - r.first_child) * mr_detail::kItemSize
                              : 0;
    if (n > 0 && !r.has(from, n)) return;
    data = n > 0 ? r.at(from) : nullptr;
  }
  if (mr_detail::cache_place_copy(cache, r.map, r.offset, r.header, r.length, use, data,
                                  p.measure(r.level, r.own_box()), slot_lost, &p) < 0)
    p.lost(r.level, r.own_box());
}

void preload_visit(Preload& p, int depth) {
  MapDatabaseHandle& h = p.walker;
  RetrievalCursor& c = *h.cursor;
  const Record& r = rec(c);
  const std::uint8_t use = p.wanted(r.level, r.own_box());
  if (use == 0) return;
  place(p, r, use);
  if (r.level <= p.detail || depth > kMaxLevel + 1) return;
  const MrPoint& hs = p.half_of(r.level - 1);
  std::vector<Child> kids;
  children_nearest_first(r, p.point, std::llabs(std::int64_t{hs.x}), std::llabs(std::int64_t{hs.y}), kids);
  const std::int32_t here = r.offset;
  const int level = r.level;
  for (const Child& k : kids) {
    if (h.status != kMrOk) return;
    if (p.wanted(level - 1, k.box) == 0) continue;
    Record child;
    if (!enter_child(h, 1, k, here, level, child)) continue;
    c.path.push_back(child);
    preload_visit(p, depth + 1);
    c.path.pop_back();
  }
}

// Step 3: what the cache holds and is no longer wanted, or held the other way, goes; the rest
// takes its measure as its stamp.
void keep_wanted(Preload& p) {
  mr_detail::MapCacheBlock& cache = p.clone->cache;
  const int maps = static_cast<int>(mr_detail::database_of(*p.clone).catalogue.size());
  for (int i = 1; i <= cache.slots(); ++i) {
    mr_detail::MapCacheSlot slot;
    Record r;
    if (!mr_detail::cache_slot(cache, i, slot) || slot.use == mr_detail::kUseFree) continue;
    const bool usable = mr_detail::bind_record(r, cache, i) && slot.map >= 0 && slot.map < maps;
    if (usable && p.wanted(r.level, r.own_box()) == slot.use) {
      slot.stamp = p.measure(r.level, r.own_box());
    } else {
      slot.use = mr_detail::kUseFree;
      ++cache.generation;
    }
    mr_detail::cache_put_slot(cache, i, slot);
  }
}

// Step 4: the cache resized, its slots kept at the end; false when the memory would not do it.
bool resize(Preload& p, std::uint16_t size) {
  MapDatabaseHandle& clone = *p.clone;
  mr_detail::MapCacheBlock& cache = clone.cache;
  if (cache.buffer == nullptr) {
    cache.buffer = static_cast<std::uint8_t*>(clone.memory.allocate(size));
    if (cache.buffer == nullptr) return false;
    cache.size = size;
    mr_detail::cache_empty(cache, mr_detail::kModeRecords);
    return true;
  }
  if (size > cache.size) {
    auto* grown = static_cast<std::uint8_t*>(clone.memory.reallocate(cache.buffer, size));
    if (grown == nullptr) return false;
    std::memmove(grown + size - cache.top, grown + cache.size - cache.top, cache.top);
    cache.buffer = grown;
    cache.size = size;
    ++cache.generation;
    return true;
  }
  // Shrinking: the farthest records go until the rest fits.
  for (;;) {
    std::uint32_t need = 0;
    int worst = -1;
    std::int32_t worst_stamp = INT32_MIN;
    for (int i = 1; i <= cache.slots(); ++i) {
      mr_detail::MapCacheSlot s;
      mr_detail::cache_slot(cache, i, s);
      if (s.use == mr_detail::kUseFree) continue;
      need += mr_detail::cache_held_bytes(s) + mr_detail::kSlotSize;
      if (worst < 0 || s.stamp > worst_stamp) worst = i, worst_stamp = s.stamp;
    }
    if (need <= size) break;
    mr_detail::MapCacheSlot s;
    mr_detail::cache_slot(cache, worst, s);
    slot_lost(&p, s);
    s.use = mr_detail::kUseFree;
    mr_detail::cache_put_slot(cache, worst, s);
  }
  mr_detail::cache_compact(cache);
  std::memmove(cache.buffer + size - cache.top, cache.buffer + cache.size - cache.top, cache.top);
  // The block is laid out for the new size from here on, whether or not the memory shrinks.
  cache.size = size;
  auto* shrunk = static_cast<std::uint8_t*>(clone.memory.reallocate(cache.buffer, size));
  if (shrunk == nullptr) return false;
  cache.buffer = shrunk;
  return true;
}

}  // namespace

int mrCacheLoad(MapDatabaseHandle* clone, std::int32_t size, const MrPoint* point, int detail, int levels,
                const MrPoint* half_sizes, MrPoint* out_half_sizes) {
  if (!mr_detail::usable(clone)) return 0;
  if (clone->state != kStateClone) {
    clone->status = kMrBadHandle;
    return 0;
  }
  if (size < 0 || size > 65535 || (size == 0 && clone->cache.buffer == nullptr)) {
    clone->status = kMrBadSize;
    return 0;
  }
  if (levels < 0) {
    clone->status = kMrBadLevels;
    return 0;
  }
  if (levels == 0) return 1;
  if (point == nullptr || half_sizes == nullptr || out_half_sizes == nullptr) {
    clone->status = kMrNullArgument;
    return 0;
  }
  if (detail < 0 || static_cast<std::int64_t>(detail) + levels - 1 > INT32_MAX) {
    clone->status = kMrBadItems;
    return 0;
  }
  MapDatabaseHandle& db = mr_detail::database_of(*clone);
  Preload p;
  p.clone = clone;
  p.point = *point;
  p.detail = detail;
  p.top = detail + levels - 1;
  p.in = half_sizes;
  p.out = out_half_sizes;
  std::copy(half_sizes, half_sizes + levels, out_half_sizes);
  // Maps whose extent meets the first neighbourhood first, nearest first, the others behind.
  const MrPoint& first = half_sizes[0];
  const MrWindow around = mr_detail::window_around(*point, first);
  std::vector<std::pair<std::int64_t, int>> near;
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(db.catalogue.size()); ++i) {
    const MapCatalogueEntry& e = db.catalogue[static_cast<std::size_t>(i)];
    const MrWindow box = mr_detail::entry_box(e);
    if (e.level < detail || !overlaps(box, around)) {
      order.push_back(i);
      continue;
    }
    near.emplace_back(order_measure(*point, box, std::llabs(std::int64_t{first.x}), std::llabs(std::int64_t{first.y})), i);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> maps;
  for (const auto& [m, i] : near) maps.push_back(i);
  maps.insert(maps.end(), order.begin(), order.end());
  keep_wanted(p);
  if (size != 0 && size != clone->cache.size && !resize(p, static_cast<std::uint16_t>(size))) {
    clone->status = kMrNoMemory;
    return 0;
  }
  // Map by map, the wanted records not yet held the wanted way, from each root, nearest first.
  MapDatabaseHandle& w = p.walker;
  set_walker(w, *clone, 1, detail);
  RetrievalCursor& c = *w.cursor;
  for (int i : maps) {
    c.map = i;
    c.format = db.formats[static_cast<std::size_t>(i)];
    c.visited.clear();
    c.file = w.files.open(mr_detail::map_path(db, i, ".MAP").c_str(), "rb");
    if (c.file == nullptr) {
      clone->status = kMrOpenFailed;
      return 0;
    }
    std::uint8_t header[kHeaderSize];
    Record root;
    std::int16_t st = mr_detail::read_at(w.files, c.file, 0, header, kHeaderSize);
    if (st == kMrOk && mr_detail::load_record(w, 0, u16(header), root)) {
      c.visited.insert(0);
      c.path.assign(1, root);
      preload_visit(p, 0);
      c.path.clear();
    }
    if (st == kMrOk) st = w.status;
    if (w.files.close(c.file) != 0 && st == kMrOk) st = kMrCloseFailed;
    c.file = nullptr;
    if (st != kMrOk) {
      clone->status = st;
      return 0;
    }
  }
  for (int k = 0; k < levels; ++k)
    if (out_half_sizes[k].x != half_sizes[k].x || out_half_sizes[k].y != half_sizes[k].y) return 0;
  return 1;
}
