// The trees of a database's maps: records found in the caches or read into them, and the walk
// of a map's tree (or of a clone's cache) from record to record down to the retrieval's detail.
#include "kartmap/mr_map.h"

#include <cstring>

#include "kartmap/mr_internal.h"

using namespace mr_detail;

namespace mr_detail {

bool bind_record(Record& r, MapCacheBlock& cache, int slot) {
  MapCacheSlot s;
  if (!cache_slot(cache, slot, s) || s.use == kUseFree) return false;
  if (s.use == kUseWhole && s.length < kHeaderSize) return false;
  r = Record{};
  r.map = s.map;
  r.offset = s.offset;
  r.length = s.length;
  r.use = s.use;
  std::memcpy(r.header, s.header, kHeaderSize);
  const std::uint8_t* b = r.header;
  r.level = b[6];
  r.first_child = b[8];
  for (int k = 0; k < 3; ++k) r.kind_offset[k] = u16(b + 10 + 2 * k), r.kind_count[k] = u16(b + 18 + 2 * k);
  r.item_offset = u16(b + 16);
  r.item_count = u16(b + 24);
  r.ox = s32(b + 26), r.oy = s32(b + 30);
  r.next_item = r.first_child;
  r.cache = &cache;
  r.generation = cache.generation;
  r.slot = slot;
  r.body = cache.buffer + s.data;
  return r.level <= kMaxLevel;
}

bool find_record(MapDatabaseHandle& h, int map, std::int32_t offset, bool items_only, Record& out) {
  if (MapCacheBlock* clone = clone_cache_of(h)) {
    const int i = cache_find(*clone, map, offset, false);
    if (i > 0 && (items_only || cache_slot_use(*clone, i) == kUseWhole)) return bind_record(out, *clone, i);
  }
  // A mode-0 walk reads only what the clone holds.
  if (h.mode == 0) return false;
  MapDatabaseHandle& db = database_of(h);
  const int i = cache_find(db.cache, map, offset, true);
  return i > 0 && bind_record(out, db.cache, i);
}

bool load_record(MapDatabaseHandle& h, std::int32_t offset, std::uint16_t length, Record& out) {
  RetrievalCursor& c = *h.cursor;
  out = Record{};
  if (length < kHeaderSize) return false;
  if (find_record(h, c.map, offset, false, out)) return true;
  if (h.mode == 0 || c.file == nullptr) return false;
  int slot = -1;
  if (std::int16_t st = cache_load(database_of(h).cache, h.files, c.file, c.map, offset, length, slot); st != kMrOk) {
    h.status = st;
    return false;
  }
  // A record too long for the emptied cache is passed over as a damaged one is.
  return slot > 0 && bind_record(out, database_of(h).cache, slot);
}

bool refresh_record(MapDatabaseHandle& h, Record& r) {
  if (r.cache != nullptr && r.cache->generation == r.generation) return true;
  const int next = r.next_item;
  Record fresh;
  bool ok = find_record(h, r.map, r.offset, r.use == kUseItems, fresh);
  const RetrievalCursor& c = *h.cursor;
  if (!ok && r.use == kUseWhole && c.file != nullptr && c.map == r.map) ok = load_record(h, r.offset, r.length, fresh);
  if (!ok) return false;
  fresh.next_item = next;
  r = fresh;
  return true;
}

}  // namespace mr_detail

namespace mr_detail {

// Mode 0: the next whole record of the clone's cache, in slot order, at the detail and in the
// window, that has a feature to deliver.
bool next_clone_record(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  c.path.clear();
  c.in_record = false;
  MapCacheBlock* clone = clone_cache_of(h);
  if (clone == nullptr) return false;
  const MapDatabaseHandle& db = database_of(h);
  while (++c.clone_slot <= clone->slots()) {
    Record r;
    if (cache_slot_use(*clone, c.clone_slot) != kUseWhole || !bind_record(r, *clone, c.clone_slot)) continue;
    if (r.level != h.detail || !overlaps(r.own_box(), h.window)) continue;
    if (r.map < 0 || r.map >= static_cast<int>(db.catalogue.size())) continue;
    c.map = r.map;
    c.format = db.formats[static_cast<std::size_t>(r.map)];
    c.path.push_back(r);
    c.in_record = true;
    c.kind_slot = -1;
    if (kind_from(h, 0)) return true;
    c.path.clear();
    c.in_record = false;
  }
  return false;
}

// The walk of the open map's tree: the next record to deliver after the current position.
bool next_record(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  if (h.mode == 0) return next_clone_record(h);
  if (c.file == nullptr || c.path.empty()) return false;
  // A delivered record is left: its parent goes on with its next child.
  if (c.in_record) {
    c.path.pop_back();
    c.in_record = false;
  }
  while (!c.path.empty()) {
    // Reading the children may have pushed the parent out of the cache.
    if (!refresh_record(h, c.path.back())) {
      if (h.status != kMrOk) return false;
      c.path.pop_back();
      continue;
    }
    Record& parent = c.path.back();
    const std::uint8_t* it = parent.item(parent.next_item);
    if (it == nullptr || parent.next_item >= parent.item_count) {
      c.path.pop_back();
      continue;
    }
    ++parent.next_item;
    if (!overlaps(parent.box(it + 6), h.window)) continue;
    const std::int32_t offset = s32(it);
    const std::uint16_t length = u16(it + 4);
    if (offset < 0 || c.visited.count(offset) != 0) continue;
    Record child;
    const int parent_level = parent.level;
    const std::int32_t parent_offset = parent.offset;
    if (!load_record(h, offset, length, child)) {
      if (h.status != kMrOk) return false;
      continue;
    }
    // Its first item must point back to the record it was reached from, and it lies below it.
    const std::uint8_t* back = child.item(0);
    if (back == nullptr || s32(back) != parent_offset || child.level >= parent_level) continue;
    c.visited.insert(offset);
    c.path.push_back(child);
    if (c.path.back().level <= h.detail) {
      c.in_record = true;
      c.kind_slot = -1;
      if (kind_from(h, 0)) return true;
      c.path.pop_back();
      c.in_record = false;
    }
  }
  return false;
}

bool close_map(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  c.path.clear();
  c.in_record = false;
  if (c.file != nullptr && h.files.close(c.file) != 0) {
    c.file = nullptr;
    h.status = kMrCloseFailed;
    return false;
  }
  c.file = nullptr;
  return true;
}

// The next map of the catalogue, walked from its root.
bool next_map(MapDatabaseHandle& h) {
  RetrievalCursor& c = *h.cursor;
  const MapDatabaseHandle& db = database_of(h);
  while (h.mode == 1 && c.map + 1 < static_cast<int>(db.catalogue.size())) {
    if (!close_map(h)) return false;
    ++c.map;
    c.file = h.files.open(map_path(db, c.map, ".MAP").c_str(), "rb");
    if (c.file == nullptr) {
      h.status = kMrOpenFailed;
      return false;
    }
    c.format = db.formats[static_cast<std::size_t>(c.map)];
    c.visited.clear();
    std::uint8_t header[kHeaderSize];
    if (std::int16_t st = read_at(h.files, c.file, 0, header, kHeaderSize); st != kMrOk) {
      h.status = st;
      return false;
    }
    Record root;
    if (!load_record(h, 0, u16(header), root)) {
      if (h.status != kMrOk) return false;
      continue;
    }
    c.visited.insert(0);
    c.path.push_back(root);
    if (next_record(h)) return true;
    if (h.status != kMrOk) return false;
  }
  return false;
}

}  // namespace mr_detail
