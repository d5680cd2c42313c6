#include "kartmap/mr_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kartmap/mr_internal.h"
#include "platform/dos/dos_file.h"

using namespace mr_detail;

std::int32_t mr_decode(std::uint16_t stored, std::int32_t origin, int level) {
  const int s = std::clamp(level, 0, kMaxLevel);
  const std::int32_t os = origin >> s;
  const std::int64_t orr = static_cast<std::int64_t>(os) * (std::int64_t{1} << s);
  const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(stored - static_cast<std::uint16_t>(os)));
  return wrap32(static_cast<std::int64_t>(d) * (std::int64_t{1} << (s + 8)) + orr * 256);
}

// ---- The program's operation tables ----------------------------------------------------------

const MapFileOps& mr_dos_file_ops() {
  static const MapFileOps ops{
      [](const char* path, const char* mode) -> void* { return dos::open_file(path, mode); },
      [](void* f, std::int32_t offset, int origin) { return std::fseek(static_cast<std::FILE*>(f), offset, origin); },
      [](void* dest, std::size_t size, std::size_t count, void* f) {
        return std::fread(dest, size, count, static_cast<std::FILE*>(f));
      },
      [](void* f) { return dos::close_file(static_cast<std::FILE*>(f)); }};
  return ops;
}

const MapMemoryOps& mr_heap_memory_ops() {
  static const MapMemoryOps ops{[](std::uint16_t size) { return std::malloc(size == 0 ? 1 : size); },
                                [](void* b, std::uint16_t size) { return std::realloc(b, size == 0 ? 1 : size); },
                                [](void* b) { std::free(b); }};
  return ops;
}


// ---- Databases -------------------------------------------------------------------------------

namespace mr_detail {

bool usable(MapDatabaseHandle* h) {
  if (h == nullptr || h->status != kMrOk) return false;
  if (h->state == kStateDatabase || h->state == kStateClone || h->state == kStateRetrieval) return true;
  h->status = kMrBadHandle;
  return false;
}

void share_access(MapDatabaseHandle& to, const MapDatabaseHandle& from) {
  to.files = from.files;
  to.memory = from.memory;
  to.directory = from.directory;
  to.name = from.name;
  to.progress = from.progress;
  to.progress_arg = from.progress_arg;
}

MapDatabaseHandle& database_of(MapDatabaseHandle& h) {
  MapDatabaseHandle* p = &h;
  for (int i = 0; i < 2 && p->state != kStateDatabase && p->owner != nullptr; ++i) p = p->owner;
  return *p;
}

MapCacheBlock* clone_cache_of(MapDatabaseHandle& h) {
  MapDatabaseHandle* clone = h.state == kStateClone ? &h : h.owner;
  if (clone == nullptr || clone->state != kStateClone || clone->cache.buffer == nullptr) return nullptr;
  return &clone->cache;
}

// Reads `n` bytes at `offset` of an open file: the status on failure.
std::int16_t read_at(const MapFileOps& f, void* file, std::int32_t offset, void* dest, std::size_t n) {
  if (f.seek(file, offset, 0) != 0) return kMrSeekFailed;
  if (n > 0 && f.read(dest, n, 1, file) != 1) return kMrShortRead;
  return kMrOk;
}

std::string map_path(const MapDatabaseHandle& h, int map, const char* extension) {
  std::string path = h.directory;
  const char* name = h.catalogue[static_cast<std::size_t>(map)].name;
  for (int i = 0; i < 8 && i < 14 && name[i] != '.' && name[i] != '\0'; ++i) {
    if (path.size() + 1 + 4 >= 80) break;
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    path += c;
  }
  return path + extension;
}

// The header of a map file and its format byte.
std::int16_t read_map_header(const MapFileOps& f, void* file, std::uint8_t header[kHeaderSize], std::uint8_t& format) {
  if (std::int16_t st = read_at(f, file, 0, header, kHeaderSize); st != kMrOk) return st;
  return read_at(f, file, static_cast<std::int32_t>(u16(header + 2)) + 6, &format, 1);
}

MrWindow entry_box(const MapCatalogueEntry& e) {
  return {clamp32(std::int64_t{e.x_min} * 256), clamp32(std::int64_t{e.y_min} * 256),
          clamp32(std::int64_t{e.x_max} * 256), clamp32(std::int64_t{e.y_max} * 256)};
}

MrWindow database_extent(const MapDatabaseHandle& db) {
  std::int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const MapCatalogueEntry& e : db.catalogue) {
    x0 = std::min<std::int64_t>(x0, e.x_min), y0 = std::min<std::int64_t>(y0, e.y_min);
    x1 = std::max<std::int64_t>(x1, e.x_max), y1 = std::max<std::int64_t>(y1, e.y_max);
  }
  if (db.catalogue.empty()) x0 = y0 = x1 = y1 = 0;
  return {clamp32(x0 * 256), clamp32(y0 * 256), clamp32(x1 * 256), clamp32(y1 * 256)};
}

}  // namespace mr_detail

namespace {

void read_catalogue(MapDatabaseHandle& h) {
  const MapFileOps& f = h.files;
  void* tbl = f.open((h.directory + h.name + ".TBL").c_str(), "rb");
  if (tbl != nullptr) {
    std::uint8_t head[4];
    if (f.read(head, 4, 1, tbl) != 1) {
      h.status = kMrShortRead;
      f.close(tbl);
      return;
    }
    const int n = u16(head + 2);
    if (std::int64_t{n} * kPerMap + kSpare > h.buffer_size) {
      h.status = kMrBadSize;
      f.close(tbl);
      return;
    }
    h.catalogue.resize(static_cast<std::size_t>(n));
    if (n > 0 && f.read(h.catalogue.data(), static_cast<std::size_t>(n) * kEntrySize, 1, tbl) != 1) {
      h.status = kMrShortRead;
      f.close(tbl);
      return;
    }
    if (f.close(tbl) != 0) {
      h.status = kMrCloseFailed;
      return;
    }
    h.formats.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      void* map = f.open(map_path(h, i, ".MAP").c_str(), "rb");
      if (map == nullptr) {
        h.status = kMrOpenFailed;
        return;
      }
      std::uint8_t header[kHeaderSize];
      h.status = read_map_header(f, map, header, h.formats[static_cast<std::size_t>(i)]);
      if (f.close(map) != 0 && h.status == kMrOk) h.status = kMrCloseFailed;
      if (h.status != kMrOk) return;
    }
  } else {
    void* map = f.open((h.directory + h.name + ".MAP").c_str(), "rb");
    if (map == nullptr) {
      h.status = kMrOpenFailed;
      return;
    }
    std::uint8_t header[kHeaderSize];
    std::uint8_t format = 0;
    h.status = read_map_header(f, map, header, format);
    if (f.close(map) != 0 && h.status == kMrOk) h.status = kMrCloseFailed;
    if (h.status != kMrOk) return;
    MapCatalogueEntry e{};
    std::memset(e.name, 0, sizeof e.name);
    const std::string name = h.name + ".MAP";
    std::memcpy(e.name, name.data(), std::min(name.size(), sizeof e.name));
    e.level = header[6];
    Record root;
    root.level = header[6];
    root.ox = s32(header + 26), root.oy = s32(header + 30);
    e.x_min = root.decode_x(u16(header + 34)) >> 8;
    e.y_min = root.decode_y(u16(header + 36)) >> 8;
    e.x_max = root.decode_x(u16(header + 38)) >> 8;
    e.y_max = root.decode_y(u16(header + 40)) >> 8;
    h.catalogue.assign(1, e);
    h.formats.assign(1, format);
  }
}

void noop_progress(void*) {}

// A new idle handle at the end of the database's chain of retrieval handles.
MapDatabaseHandle* add_retrieval_handle(MapDatabaseHandle& db) {
  auto r = std::make_unique<MapDatabaseHandle>();
  r->state = kStateRetrieval;
  r->cursor = std::make_unique<RetrievalCursor>();
  db.chain.push_back(std::move(r));
  return db.chain.back().get();
}

}  // namespace

MapDatabaseHandle* mrOpen(const char* directory, const char* name, int kind, std::int32_t buffer_size,
                          const MapFileOps* files, const MapMemoryOps* memory, MrProgress progress,
                          void* progress_arg) {
  if (memory == nullptr || memory->allocate == nullptr) return nullptr;
  auto* h = new MapDatabaseHandle;
  if (name == nullptr || files == nullptr) h->status = kMrNullArgument;
  else if (kind != 1) h->status = kMrBadKind;
  else if (std::strlen(name) > 8) h->status = kMrLongName;
  else if (!files->open || !files->seek || !files->read || !files->close) h->status = kMrNoFileOp;
  else if (!memory->reallocate || !memory->free) h->status = kMrNoMemoryOp;
  if (h->status != kMrOk) return h;
  h->files = *files;
  h->memory = *memory;
  h->progress = progress != nullptr ? progress : noop_progress;
  h->progress_arg = progress_arg;
  if (directory != nullptr) h->directory = directory, h->has_directory = true;
  h->name = name;
  if (buffer_size <= 0 || buffer_size >= 65536) {
    h->status = kMrBadSize;
    return h;
  }
  h->buffer_size = buffer_size;
  h->buffer = static_cast<std::uint8_t*>(memory->allocate(static_cast<std::uint16_t>(buffer_size)));
  if (h->buffer == nullptr) {
    h->status = kMrNoMemory;
    return h;
  }
  read_catalogue(*h);
  if (h->status != kMrOk) return h;
  if (static_cast<std::int64_t>(h->catalogue.size()) * kPerMap + kSpare > buffer_size) {
    h->status = kMrBadSize;
    return h;
  }
  // The catalogue and the format bytes at the start of the buffer, the record cache after them.
  std::memcpy(h->buffer, h->catalogue.data(), h->catalogue.size() * kEntrySize);
  std::memcpy(h->buffer + h->catalogue.size() * kEntrySize, h->formats.data(), h->formats.size());
  MapCacheBlock& cache = h->cache;
  cache.buffer = h->buffer;
  cache.size = static_cast<std::uint16_t>(buffer_size);
  cache.base = static_cast<std::uint16_t>(h->catalogue.size() * kPerMap);
  cache_empty(cache, kModeRecords);
  // The first retrieval's handle is ready before any is started.
  add_retrieval_handle(*h);
  return h;
}

namespace {

void release(MapDatabaseHandle* h) {
  if (h->buffer != nullptr) h->memory.free(h->buffer);
  h->buffer = nullptr;
  h->cache = MapCacheBlock{};
  h->state = kStateClosed;
  delete h;
}

}  // namespace

int mrClose(MapDatabaseHandle* h) {
  if (h == nullptr || h->status != kMrOk) return 0;
  if (h->state != kStateDatabase) {
    h->status = kMrBadHandle;
    return kMrBadHandle;
  }
  if (h->bound > 0) {
    h->status = kMrBound;
    return kMrBound;
  }
  if (h->ann_file != nullptr && h->files.close(h->ann_file) != 0) {
    h->ann_file = nullptr;
    h->status = kMrCloseFailed;
    return kMrCloseFailed;
  }
  for (auto& r : h->chain) r->state = kStateClosed;
  release(h);
  return 0;
}

void mrExtent(MapDatabaseHandle* h, MrPoint* centre, MrPoint* half_size) {
  if (!usable(h) || h->state != kStateDatabase) {
    if (h != nullptr && h->status == kMrOk) h->status = kMrBadHandle;
    return;
  }
  if (centre == nullptr || half_size == nullptr) {
    h->status = kMrNullArgument;
    return;
  }
  const MrWindow e = database_extent(*h);
  centre->x = e.x_min / 2 + e.x_max / 2;
  centre->y = e.y_min / 2 + e.y_max / 2;
  half_size->x = clamp32(std::int64_t{e.x_max} - centre->x);
  half_size->y = clamp32(std::int64_t{e.y_max} - centre->y);
}

std::int16_t mrStatus(const MapDatabaseHandle* h) { return h == nullptr ? std::int16_t{1} : h->status; }
void mrClearStatus(MapDatabaseHandle* h) {
  if (h != nullptr) h->status = kMrOk;
}
int mr_map_count(const MapDatabaseHandle* h) {
  if (h == nullptr) return 0;
  return static_cast<int>(database_of(const_cast<MapDatabaseHandle&>(*h)).catalogue.size());
}

// ---- Records through the caches --------------------------------------------------------------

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

// ---- Retrievals ------------------------------------------------------------------------------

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
  MrWindow b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  // The delivery's place in the part is kept across the scan.
  const std::uint16_t keep_x = c.sx, keep_y = c.sy;
  const std::size_t keep_step = c.step_at;
  for (std::int32_t i = 0; i < c.points; ++i) {
    const MrPoint p = next_point(c, i);
    b.x_min = std::min(b.x_min, p.x), b.y_min = std::min(b.y_min, p.y);
    b.x_max = std::max(b.x_max, p.x), b.y_max = std::max(b.y_max, p.y);
  }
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

// ---- Attributes ------------------------------------------------------------------------------

int mrFeatureAttrib(MapDatabaseHandle* h, const FeatureId* id, std::span<const std::int16_t> codes,
                    std::int32_t* position, int max_items, std::span<AttributeResult> results) {
  if (!usable(h)) return 0;
  if (id == nullptr || position == nullptr || results.empty()) {
    h->status = kMrNullArgument;
    return 0;
  }
  if (id->attributes == 0 || codes.empty()) return 0;
  MapDatabaseHandle& db = database_of(*h);
  if (id->map < 0 || id->map >= static_cast<std::int32_t>(db.catalogue.size()) || id->attributes < 0) {
    h->status = kMrNullArgument;
    return 0;
  }
  // The block lies in the data area of the database buffer, where the record cache is.
  MapCacheBlock& cache = db.cache;
  std::uint8_t* block = cache.buffer + cache.base;
  const bool reuse = cache.mode == kModeAttributes && cache.attr_map == id->map && id->attributes >= cache.attr_start &&
                     std::int64_t{id->attributes} < std::int64_t{cache.attr_start} + cache.attr_length - 256;
  if (!reuse) {
    if (h->ann_map != id->map || h->ann_file == nullptr) {
      if (h->ann_file != nullptr && h->files.close(h->ann_file) != 0) {
        h->ann_file = nullptr;
        h->status = kMrCloseFailed;
        return 0;
      }
      h->ann_file = h->files.open(map_path(db, id->map, ".ANN").c_str(), "rb");
      if (h->ann_file == nullptr) {
        h->status = kMrOpenFailed;
        return 0;
      }
      h->ann_map = id->map;
    }
    const std::int32_t start = std::max<std::int32_t>(id->attributes - kAttributeBlock / 2, 0);
    if (h->files.seek(h->ann_file, start, 0) != 0) {
      h->status = kMrSeekFailed;
      return 0;
    }
    cache_empty(cache, kModeAttributes);
    // Near the end of the file the block holds fewer bytes: only those read are walked.
    cache.attr_valid = static_cast<std::int32_t>(h->files.read(block, 1, kAttributeBlock, h->ann_file));
    cache.attr_map = id->map;
    cache.attr_start = start;
    cache.attr_length = kAttributeBlock;
  }
  std::int64_t at = std::int64_t{id->attributes} - cache.attr_start + *position;
  const int most = std::min<int>(max_items, static_cast<int>(results.size()));
  int walked = 0;
  while (walked < most && at >= 0 && at + 4 <= cache.attr_valid) {
    const std::uint8_t* p = block + at;
    const std::uint16_t length = u16(p), type = u16(p + 2);
    if (length == 0 || length < 4 || at + length > cache.attr_valid) break;
    AttributeResult& out = results[static_cast<std::size_t>(walked)];
    out.size = static_cast<std::uint16_t>(length - 4);
    bool wanted = false;
    for (std::int16_t code : codes) {
      static constexpr std::uint16_t kType[10] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2};
      if (code == 10 || (code >= 0 && code < 10 && kType[code] == type)) wanted = true;
    }
    out.kind = type;
    if (wanted && type == 1) {
      out.kind = 8;
      if (out.room > 0 && out.dest != nullptr) {
        const std::size_t n = std::min<std::size_t>(out.room, length - 4u);
        if (n > 0) {
          std::memcpy(out.dest, p + 4, n);
          static_cast<char*>(out.dest)[n - 1] = '\0';
        } else {
          static_cast<char*>(out.dest)[0] = '\0';
        }
      }
    } else if (wanted && type == 2) {
      out.kind = 9;
      if (out.room >= 2 && out.dest != nullptr && length >= 6) std::memcpy(out.dest, p + 4, 2);
    }
    at += length;
    *position += length;
    ++walked;
  }
  return walked;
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
