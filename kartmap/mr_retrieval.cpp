// Retrievals: the features of the records a walk delivers, their parts and points in packets,
// the clip test and the items asked for, and a found feature set as the current one.
#include "kartmap/mr_map.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kartmap/mr_internal.h"

using namespace mr_detail;

namespace mr_detail {

// ---- Features and parts of the delivered record ----

Record& rec(RetrievalCursor& c) { return c.path.back(); }
std::int16_t geometry(const RetrievalCursor& c) { return c.kind_slot < 0 ? 0 : kKindOf[kKindIndex[c.kind_slot]]; }

// The feature's length by the map's format; 0 when it does not fit the record, or when the map
// is of a format this library cannot read, whose features are then never looked at.
std::size_t feature_length(const RetrievalCursor& c, std::size_t at) {
  if (c.format != 1 && c.format != 2) return 0;
  const Record& r = c.path.back();
  if (!r.has(at, kFeatureSize)) return 0;
  if (c.format == 2 && geometry(c) == kArea) {
    if (!r.has(at, 36)) return 0;
    const std::size_t n = u16(r.at(at + 32));
    return n >= 36 && r.has(at, n) ? n : 0;
  }
  return kFeatureSize;
}

const std::uint8_t* fbytes(RetrievalCursor& c) { return rec(c).at(c.feature_at); }

// Rings of the current area: whether a ring table is present and how many rings it holds.
int ring_count(RetrievalCursor& c) {
  const std::uint16_t v = u16(fbytes(c) + 2);
  return (v & 0x8000) != 0 ? (v & 0x7FFF) : 1;
}

// Ring k of the current area: where its point data lie and how many points it has.
bool ring(RetrievalCursor& c, int k, std::size_t& at, std::int32_t& count) {
  const Record& r = rec(c);
  const std::uint8_t* f = fbytes(c);
  const std::uint16_t v = u16(f + 2);
  const std::size_t base = c.feature_at + u16(f);
  if ((v & 0x8000) == 0) {
    if (k != 0) return false;
    at = base, count = v;
    return true;
  }
  const std::size_t entry = base + static_cast<std::size_t>(k) * 4;
  if (k >= (v & 0x7FFF) || !r.has(entry, 4)) return false;
  at = entry + u16(r.at(entry));
  count = u16(r.at(entry + 2));
  return true;
}

int index_part_count(RetrievalCursor& c) {
  if (c.format != 2 || geometry(c) != kArea) return 0;
  return u16(fbytes(c) + 34) & 0x7FFF;
}

// The parts a part type gives the current feature (0: the type does not apply).
int parts_of(RetrievalCursor& c, std::int16_t type) {
  switch (type) {
    case 1: return geometry(c) == kPoint ? 1 : 0;
    case 22: return geometry(c) == kLine ? 1 : 0;
    case 256: return geometry(c) == kArea ? 1 : 0;
    case 512: return geometry(c) == kArea ? std::max(ring_count(c) - 1, 0) : 0;
    case 1024: return index_part_count(c);
    default: return 0;
  }
}

// How many points of stepped data at `at` the record really holds, at most `count`.
std::int32_t points_that_fit(const Record& r, std::size_t at, std::int32_t count) {
  if (count <= 0 || !r.has(at, 4)) return 0;
  const std::size_t steps = (r.size() - at - 4) / 2;
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(steps) + 1));
}

// Index i of the current index part.
std::size_t index_at(RetrievalCursor& c, std::int32_t i) {
  const std::uint8_t* p = rec(c).at(c.data_at + static_cast<std::size_t>(i) * static_cast<std::size_t>(c.index_width));
  return c.index_width == 2 ? u16(p) : p[0];
}

// Sets the cursor on part `part_in_type` of the current part type.
void setup_part(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  Record& r = rec(c);
  const std::uint8_t* f = fbytes(c);
  const std::int16_t type = h.part_types[static_cast<std::size_t>(c.type_index)];
  c.indexed = false;
  c.delivered = 0;
  c.points = 0;
  switch (type) {
    case 1:
      c.data_at = c.feature_at;
      c.points = 1;
      break;
    case 22:
      c.data_at = c.feature_at + u16(f);
      c.points = points_that_fit(r, c.data_at, u16(f + 2));
      break;
    case 256:
    case 512: {
      std::size_t at = 0;
      std::int32_t n = 0;
      if (ring(c, type == 256 ? 0 : c.part_in_type + 1, at, n)) c.data_at = at, c.points = points_that_fit(r, at, n);
      break;
    }
    case 1024: {
      if (c.part_in_type == 0) c.next_index_part = c.feature_at + 36;
      const std::size_t at = c.next_index_part;
      c.index_width = (u16(f + 34) & 0x8000) != 0 ? 2 : 1;
      // The index parts must lie inside their feature.
      const std::size_t feature_end = std::min(r.size(), c.feature_at + c.feature_length);
      if (!r.has(at, 2) || at + 2 > feature_end) break;
      const std::int32_t n = u16(r.at(at));
      const std::size_t room = (feature_end - (at + 2)) / static_cast<std::size_t>(c.index_width);
      c.points = static_cast<std::int32_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(room)));
      c.data_at = at + 2;
      c.next_index_part = at + 2 + static_cast<std::size_t>(n) * static_cast<std::size_t>(c.index_width);
      c.indexed = true;
      // The shared points: the area's single ring, decoded once for the part.
      c.ring.clear();
      std::size_t ring_at = 0;
      std::int32_t ring_n = 0;
      if (ring(c, 0, ring_at, ring_n)) {
        ring_n = points_that_fit(r, ring_at, ring_n);
        std::uint16_t x = 0, y = 0;
        for (std::int32_t i = 0; i < ring_n; ++i) {
          if (i == 0) {
            x = u16(r.at(ring_at)), y = u16(r.at(ring_at + 2));
          } else {
            const std::uint8_t* s = r.at(ring_at + 4 + static_cast<std::size_t>(i - 1) * 2);
            x = static_cast<std::uint16_t>(x + static_cast<std::int8_t>(s[0]));
            y = static_cast<std::uint16_t>(y + static_cast<std::int8_t>(s[1]));
          }
          c.ring.push_back({r.decode_x(x), r.decode_y(y)});
        }
      }
      // An index outside the ring ends the part there.
      for (std::int32_t i = 0; i < c.points; ++i) {
        if (index_at(c, i) >= c.ring.size()) {
          c.points = i;
          break;
        }
      }
      break;
    }
    default: break;
  }
}

// Point i (in order) of the current part; stepped data must be read in order from 0.
MrPoint next_point(RetrievalCursor& c, std::int32_t i) {
  const Record& r = c.path.back();
  if (c.indexed) return c.ring[index_at(c, i)];
  if (i == 0) {
    c.sx = u16(r.at(c.data_at)), c.sy = u16(r.at(c.data_at + 2));
    c.step_at = c.data_at + 4;
  } else {
    const std::uint8_t* s = r.at(c.step_at);
    c.sx = static_cast<std::uint16_t>(c.sx + static_cast<std::int8_t>(s[0]));
    c.sy = static_cast<std::uint16_t>(c.sy + static_cast<std::int8_t>(s[1]));
    c.step_at += 2;
  }
  return {r.decode_x(c.sx), r.decode_y(c.sy)};
}

// The box of the current part, its points not yet delivered included; a format 2 area's own.
MrWindow part_box(RetrievalCursor& c) {
  const Record& r = c.path.back();
  if (c.format == 2 && geometry(c) == kArea) {
    const std::uint8_t* f = r.at(c.feature_at);
    return {s32(f + 16), s32(f + 24), s32(f + 20), s32(f + 28)};
  }
  MrWindow b = kNoPoints;
  // The delivery's place in the part is kept across the scan.
  const std::uint16_t keep_x = c.sx, keep_y = c.sy;
  const std::size_t keep_step = c.step_at;
  for (std::int32_t i = 0; i < c.points; ++i) box_add(b, next_point(c, i));
  c.sx = keep_x, c.sy = keep_y, c.step_at = keep_step;
  if (c.points == 0) b = MrWindow{};
  return b;
}

// The current feature at its first listed part type that applies, with its count of parts over
// all listed types; false when none applies.
bool start_feature(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  c.parts_total = 0;
  int first = -1;
  for (std::size_t i = 0; i < h.part_types.size(); ++i) {
    const int n = parts_of(c, h.part_types[i]);
    if (n > 0 && first < 0) first = static_cast<int>(i);
    c.parts_total += n;
  }
  if (first < 0) return false;
  c.type_index = first;
  c.part_in_type = 0;
  c.parts_of_type = parts_of(c, h.part_types[static_cast<std::size_t>(first)]);
  c.part = 1;
  setup_part(h);
  return true;
}

// Feature `number` (from 1) of the current kind and on, the first one a listed part type applies
// to; false when the kind has no more.
bool feature_from(MapDatabaseHandle& h, int number, std::size_t at) {
  RetrievalCursor& c = *h.cursor;
  const Record& r = rec(c);
  const int slot = kKindIndex[c.kind_slot];
  for (; number <= r.kind_count[slot]; ++number) {
    const std::size_t length = feature_length(c, at);
    if (length == 0) return false;  // the rest of the kind does not fit its record
    c.feature = number;
    c.feature_at = at;
    c.feature_length = length;
    if (start_feature(h)) return true;
    at += length;
  }
  return false;
}

// The first feature of a selected kind from kind slot `slot` on.
bool kind_from(MapDatabaseHandle& h, int slot) {
  RetrievalCursor& c = *h.cursor;
  for (; slot < 3; ++slot) {
    const std::int16_t g = kKindOf[kKindIndex[slot]];
    if ((h.kinds & g) == 0) continue;
    c.kind_slot = slot;
    if (feature_from(h, 1, rec(c).kind_offset[kKindIndex[slot]])) return true;
  }
  c.kind_slot = -1;
  return false;
}

// States 4 to 7 and 0: the next feature, wherever it is.
int next_feature_state(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  if (c.in_record && c.kind_slot >= 0) {
    if (feature_from(h, c.feature + 1, c.feature_at + c.feature_length)) return 4;
    if (kind_from(h, c.kind_slot + 1)) return 5;
  }
  if (h.status == kMrOk && next_record(h)) return 6;
  if (h.status == kMrOk && next_map(h)) return 7;
  return 0;
}

int advance(MapDatabaseHandle& h, bool limited) {
  RetrievalCursor& c = *h.cursor;
  if (c.started && c.in_record && c.kind_slot >= 0) {
    if (limited && c.delivered < c.points) return 1;
    c.delivered = 0;
    if (c.part_in_type + 1 < c.parts_of_type) {
      ++c.part_in_type;
      ++c.part;
      setup_part(h);
      return 2;
    }
    for (std::size_t i = static_cast<std::size_t>(c.type_index) + 1; i < h.part_types.size(); ++i) {
      const int n = parts_of(c, h.part_types[i]);
      if (n == 0) continue;
      c.type_index = static_cast<int>(i);
      c.part_in_type = 0;
      c.parts_of_type = n;
      ++c.part;
      setup_part(h);
      return 3;
    }
  }
  c.started = true;
  return next_feature_state(h);
}

bool passes_clip(MapDatabaseHandle& h) {
  return h.clip == 0 || h.cursor->set_by_find || overlaps(part_box(*h.cursor), h.window);
}

// Past every feature that fails the clip test: the state of the first that passes, or 0.
int skip_clipped(MapDatabaseHandle& h, int state) {
  while (state >= 4 && !passes_clip(h)) state = next_feature_state(h);
  return state;
}

void put_box(AttributeResult& r, const MrWindow& b) {
  r.kind = 6;
  r.size = 16;
  if (r.room < 16 || r.dest == nullptr) return;
  const std::int32_t v[4] = {b.x_min, b.y_min, b.x_max, b.y_max};
  std::memcpy(r.dest, v, sizeof v);
}

void put_items(MapDatabaseHandle& h, std::span<AttributeResult> items) {
  RetrievalCursor& c = *h.cursor;
  const Record& r = rec(c);
  const std::uint8_t* f = r.at(c.feature_at);
  for (std::size_t i = 0; i < h.item_kinds.size(); ++i) {
    AttributeResult& out = items[i];
    const std::int16_t kind = h.item_kinds[i];
    if (kind == 6) continue;
    static constexpr std::uint16_t kSize[9] = {0, 4, 2, 1, 1, 4, 16, 1, 4};
    static constexpr std::uint16_t kRoom[9] = {0, 4, 2, 1, 1, 8, 16, 1, 4};
    if (kind < 1 || kind > 8) continue;
    out.kind = static_cast<std::uint16_t>(kind);
    out.size = kSize[kind];
    if (out.room < kRoom[kind] || out.dest == nullptr) continue;
    switch (kind) {
      case 1: { const std::int32_t v = s32(f + 8); std::memcpy(out.dest, &v, 4); break; }
      case 2: { const std::int16_t v = s16(f + 12); std::memcpy(out.dest, &v, 2); break; }
      case 3: *static_cast<std::uint8_t*>(out.dest) = f[14]; break;
      case 4: *static_cast<std::uint8_t*>(out.dest) = f[15] & 0x0F; break;
      case 5: {
        const FeatureId id{c.map, s32(f + 4)};
        std::memcpy(out.dest, &id, sizeof id);
        break;
      }
      case 7: *static_cast<std::uint8_t*>(out.dest) = f[15] & 0x40; break;
      case 8: {
        const std::int32_t v = wrap32(std::int64_t{r.offset} + static_cast<std::int64_t>(c.feature_at) - kHeaderSize);
        std::memcpy(out.dest, &v, 4);
        break;
      }
      default: break;
    }
  }
}

bool retrieval(MapDatabaseHandle* r) {
  if (!usable(r)) return false;
  if (r->state != kStateRetrieval || r->cursor == nullptr) {
    r->status = kMrBadHandle;
    return false;
  }
  return true;
}

// The delivered record made current again before it is read; one that is gone for good is
// left, and the walk goes on after it.
bool current_record_ready(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  if (!c.in_record || c.path.empty()) return true;
  if (refresh_record(h, c.path.back())) return true;
  if (h.status != kMrOk) return false;
  c.path.pop_back();
  c.in_record = false;
  c.kind_slot = -1;
  c.set_by_find = false;
  c.started = true;
  c.advance = true;
  return true;
}

}  // namespace mr_detail

MapDatabaseHandle* mrRetrieveBegin(MapDatabaseHandle* h, int mode, int clip, std::uint32_t class_mask, int detail,
                                   const MrPoint* centre, const MrPoint* half_size,
                                   std::span<const std::int16_t> part_types, std::span<const std::int16_t> item_kinds) {
  if (!usable(h)) return nullptr;
  // Clones share their database's chain of retrieval handles.
  MapDatabaseHandle& db = database_of(*h);
  MapDatabaseHandle* r = nullptr;
  for (auto& each : db.chain) {
    if (!each->busy) {
      r = each.get();
      break;
    }
  }
  if (r == nullptr) r = add_retrieval_handle(db);
  r->status = kMrOk;
  r->state = kStateRetrieval;
  r->owner = nullptr;
  share_access(*r, *h);
  std::int16_t st = kMrOk;
  if (centre == nullptr || half_size == nullptr) st = kMrNullArgument;
  if (mode != 0 && mode != 1) st = kMrBadMode;
  if ((class_mask & 0x7FF) == 0) st = kMrBadMask;
  if (h->state != kStateDatabase && h->state != kStateClone) st = kMrBadHandle;
  if (mode == 0 && h->state != kStateClone) st = kMrBound;
  if (clip != 0 && clip != 1) st = kMrBadClip;
  if (h->state == kStateDatabase &&
      std::int64_t{h->buffer_size} < static_cast<std::int64_t>(h->catalogue.size()) * kPerMap + 16388)
    st = kMrBadSize;
  const bool has2 = std::find(item_kinds.begin(), item_kinds.end(), 2) != item_kinds.end();
  const bool has4 = std::find(item_kinds.begin(), item_kinds.end(), 4) != item_kinds.end();
  if ((has4 && !has2) || detail < 0 || item_kinds.size() > kMaxItemKinds) st = kMrBadItems;
  for (std::int16_t t : part_types)
    if (t != 1 && t != 22 && t != 256 && t != 512 && t != 1024) st = kMrBadPartType;
  if (part_types.size() > kMaxPartTypes) st = kMrBadPartType;
  r->status = st;
  if (st != kMrOk) return r;
  r->busy = true;
  r->owner = h;
  ++h->bound;
  r->mode = mode;
  r->clip = clip;
  r->kinds = ((class_mask & 0x001) ? kPoint : 0) | ((class_mask & 0x01E) ? kLine : 0) | ((class_mask & 0x7E0) ? kArea : 0);
  r->detail = detail;
  r->window = window_around(*centre, *half_size);
  r->part_types.assign(part_types.begin(), part_types.end());
  r->item_kinds.assign(item_kinds.begin(), item_kinds.end());
  if (r->cursor == nullptr) r->cursor = std::make_unique<RetrievalCursor>();
  *r->cursor = RetrievalCursor{};
  return r;
}

int mrFeaturePacket(MapDatabaseHandle* r, std::int32_t max_points, std::span<MrPoint> points, FeatureInfo* info,
                    std::span<AttributeResult> items) {
  if (r == nullptr) return 0;
  if (!usable(r)) return 0;
  if (points.empty() || info == nullptr || items.size() < r->item_kinds.size()) {
    r->status = kMrNullArgument;
    return 0;
  }
  if (!retrieval(r)) return 0;
  if (!current_record_ready(*r)) return 0;
  RetrievalCursor& c = *r->cursor;
  int state = c.state;
  if (!c.advance) {
    if (state == 0) {
      info->part_points = info->points_now = info->points_done = 0;
      info->parts = info->part = 0;
      return 0;
    }
  } else {
    state = skip_clipped(*r, advance(*r, true));
  }
  c.advance = true;
  c.state = state;
  if (state == 0 || r->status != kMrOk) return 0;
  const std::int32_t limit =
      static_cast<std::int32_t>(std::min<std::int64_t>(max_points <= 0 ? INT32_MAX : max_points, points.size()));
  info->kind = geometry(c);
  info->parts = static_cast<std::int16_t>(std::min(c.parts_total, 32767));
  info->part = static_cast<std::int16_t>(std::min(c.part, 32767));
  info->part_type = r->part_types[static_cast<std::size_t>(c.type_index)];
  info->locator = {c.map, rec(c).offset, geometry(c), c.feature, static_cast<std::uint16_t>(rec(c).size())};
  info->part_points = c.points;
  // Each packet after a part's first repeats the last point, so each packet is a polyline of its
  // own; a packet of one point cannot repeat and still move on, so it does not.
  std::int32_t n = 0;
  if (c.delivered > 0 && limit > 1) points[static_cast<std::size_t>(n++)] = c.last;
  while (n < limit && c.delivered < c.points) {
    c.last = next_point(c, c.delivered++);
    points[static_cast<std::size_t>(n++)] = c.last;
  }
  info->points_now = n;
  info->points_done = c.delivered;
  if (state >= 4) put_items(*r, items);
  if (state >= 2) {
    for (std::size_t i = 0; i < r->item_kinds.size(); ++i)
      if (r->item_kinds[i] == 6) put_box(items[i], part_box(c));
  }
  c.set_by_find = false;
  return 1;
}

int mrNextFeature(MapDatabaseHandle* r) {
  if (!retrieval(r)) return 0;
  if (!current_record_ready(*r)) return 0;
  RetrievalCursor& c = *r->cursor;
  c.started = true;
  const int state = skip_clipped(*r, next_feature_state(*r));
  c.state = state;
  c.advance = false;
  return state;
}

int mrNextPartType(MapDatabaseHandle* r) {
  if (!retrieval(r)) return 0;
  if (!current_record_ready(*r)) return 0;
  RetrievalCursor& c = *r->cursor;
  if (!c.in_record || c.kind_slot < 0 || (!c.advance && c.state == 0)) return 0;
  // The parts of the feature are numbered over all its listed types, in the list's order.
  int part = 1;
  for (std::size_t i = 0; i < r->part_types.size(); ++i) {
    const int n = parts_of(c, r->part_types[i]);
    if (static_cast<int>(i) <= c.type_index || n == 0) {
      part += n;
      continue;
    }
    c.type_index = static_cast<int>(i);
    c.part_in_type = 0;
    c.parts_of_type = n;
    c.part = part;
    setup_part(*r);
    c.started = true;
    c.state = 3;
    c.advance = false;
    return r->part_types[i];
  }
  return 0;
}

int mrRetrieveEnd(MapDatabaseHandle* r) {
  if (!retrieval(r)) return 0;
  if (r->ann_file != nullptr) {
    const int rc = r->files.close(r->ann_file);
    r->ann_file = nullptr;
    if (rc != 0) {
      r->status = kMrCloseFailed;
      return kMrCloseFailed;
    }
  }
  RetrievalCursor& c = *r->cursor;
  if (c.file != nullptr) {
    const int rc = r->files.close(c.file);
    c.file = nullptr;
    if (rc != 0) {
      r->status = kMrCloseFailed;
      return kMrCloseFailed;
    }
  }
  c.path.clear();
  if (r->owner != nullptr && r->owner->bound > 0) --r->owner->bound;
  r->owner = nullptr;
  r->busy = false;
  r->status = kMrOk;
  return 0;
}

// ---- Setting a found feature -----------------------------------------------------------------

namespace {

// The record the locator names, made the cursor's only record: in mode 0 only from the clone's
// cache, else from the caches or the map file.
bool load_located(MapDatabaseHandle& h, const FeatureLocator& loc) {
  RetrievalCursor& c = *h.cursor;
  MapDatabaseHandle& db = database_of(h);
  Record r;
  if (h.mode == 0) {
    MapCacheBlock* clone = clone_cache_of(h);
    const int slot = clone != nullptr ? cache_find(*clone, loc.map, loc.record_offset, false) : -1;
    if (slot < 0 || cache_slot_use(*clone, slot) != kUseWhole || !bind_record(r, *clone, slot) || r.map < 0 ||
        r.map >= static_cast<int>(db.catalogue.size())) {
      h.status = kMrBadMode;
      return false;
    }
    c.map = r.map;
    c.format = db.formats[static_cast<std::size_t>(r.map)];
  } else {
    if (loc.map < 0 || loc.map >= static_cast<std::int32_t>(db.catalogue.size())) {
      h.status = kMrBadPartType;
      return false;
    }
    if (c.file == nullptr || c.map != loc.map) {
      if (!close_map(h)) return false;
      c.file = h.files.open(map_path(db, loc.map, ".MAP").c_str(), "rb");
      if (c.file == nullptr) {
        h.status = kMrOpenFailed;
        return false;
      }
      c.map = loc.map;
      c.format = db.formats[static_cast<std::size_t>(loc.map)];
      c.visited.clear();
    }
    if (!load_record(h, loc.record_offset, loc.record_length, r)) {
      if (h.status == kMrOk) h.status = kMrBadPartType;
      return false;
    }
  }
  c.path.clear();
  c.path.push_back(r);
  c.in_record = true;
  return true;
}

// Feature `number` of a kind in the cursor's record, without the part-type search.
bool seek_feature(RetrievalCursor& c, std::int16_t kind, int number) {
  int slot = -1;
  for (int s = 0; s < 3; ++s)
    if (kKindOf[kKindIndex[s]] == kind) slot = s;
  if (slot < 0) return false;
  c.kind_slot = slot;
  const Record& r = rec(c);
  const int k = kKindIndex[slot];
  if (number < 1 || number > r.kind_count[k]) return false;
  std::size_t at = r.kind_offset[k];
  for (int i = 1; i <= number; ++i) {
    const std::size_t length = feature_length(c, at);
    if (length == 0) return false;
    c.feature = i, c.feature_at = at, c.feature_length = length;
    at += length;
  }
  return true;
}

}  // namespace

int mrFeatureSet(MapDatabaseHandle* r, const FeatureInfo* info) {
  if (!retrieval(r)) return 0;
  if (info == nullptr) {
    r->status = kMrNullArgument;
    return 0;
  }
  RetrievalCursor& c = *r->cursor;
  if (!load_located(*r, info->locator)) return 0;
  if (!seek_feature(c, static_cast<std::int16_t>(info->locator.kind), info->locator.number) || !start_feature(*r)) {
    r->status = kMrBadPartType;
    return 0;
  }
  c.started = true;
  c.set_by_find = true;
  c.advance = false;
  c.state = 4;
  return 0;
}
