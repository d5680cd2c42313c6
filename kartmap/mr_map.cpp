// Databases: opening a catalogue of Kart maps (or a single map) with the caller's file and
// memory operations, its extent, closing it, and the status of a handle.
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

// Rebuilds a full coordinate from its low 16 bits at a level, taking the value nearest the origin.
// With origin 1000, level 2 and stored 253, os is 250 and d is 3, so the result is 3 * 1024 + 1000
// * 256 = 259072, which is 1012 * 256.
std::int32_t mr_decode(std::uint16_t stored, std::int32_t origin, int level) {
  const int s = std::clamp(level, 0, kMaxLevel);
  const std::int32_t os = origin >> s;
  const std::int64_t orr = static_cast<std::int64_t>(os) * (std::int64_t{1} << s);
  // The difference is taken modulo 65536 and then read as signed, so a point just below the origin
  // still decodes when the stored value has wrapped: stored 65535 with os 2 gives -3.
  const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(stored - static_cast<std::uint16_t>(os)));
  return wrap32(static_cast<std::int64_t>(d) * (std::int64_t{1} << (s + 8)) + orr * 256);
}

// ---- The program's operation tables ----------------------------------------------------------

const MapFileOps& mr_dos_file_ops() {
  static const MapFileOps ops{
      [](const char* path, const char* mode) -> void* { return dos::open_file(path, mode); },
      [](void* f, std::int32_t offset, int origin) { return std::fseek(static_cast<std::FILE*>(f), offset, origin); },
      [](void* dest, std::size_t size, std::size_t count, void* f) {
        // Returns the number of whole items read. Callers here ask for one item of n bytes, so
        // anything but 1 means a short read.
        return std::fread(dest, size, count, static_cast<std::FILE*>(f));
      },
      [](void* f) { return dos::close_file(static_cast<std::FILE*>(f)); }};
  return ops;
}

const MapMemoryOps& mr_heap_memory_ops() {
  // A size of 0 asks for one byte, because malloc(0) may return null, which would look like
  // exhausted memory, and realloc to 0 may free the block.
  static const MapMemoryOps ops{[](std::uint16_t size) { return std::malloc(size == 0 ? 1 : size); },
                                [](void* b, std::uint16_t size) { return std::realloc(b, size == 0 ? 1 : size); },
                                [](void* b) { std::free(b); }};
  return ops;
}


// ---- Databases -------------------------------------------------------------------------------

namespace mr_detail {

// A status once set blocks further calls until mrClearStatus, so the first error is the one kept.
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
  // Two steps are enough for the longest chain, retrieval to clone to database, and the bound also
  // ends the walk if owners form a loop.
  for (int i = 0; i < 2 && p->state != kStateDatabase && p->owner != nullptr; ++i) p = p->owner;
  return *p;
}

MapCacheBlock* clone_cache_of(MapDatabaseHandle& h) {
  // A retrieval started directly on a database has an owner that is not a clone, so it falls
  // through to null.
  MapDatabaseHandle* clone = h.state == kStateClone ? &h : h.owner;
  if (clone == nullptr || clone->state != kStateClone || clone->cache.buffer == nullptr) return nullptr;
  return &clone->cache;
}

// Reads `n` bytes at `offset` of an open file: the status on failure.
std::int16_t read_at(const MapFileOps& f, void* file, std::int32_t offset, void* dest, std::size_t n) {
  if (f.seek(file, offset, 0) != 0) return kMrSeekFailed;
  // The block is read as a single item, so a partial read counts as failure; with n of 0 the call
  // only seeks.
  if (n > 0 && f.read(dest, n, 1, file) != 1) return kMrShortRead;
  return kMrOk;
}

// The index must be inside the catalogue; it is not checked here. The name is cut at its dot and
// lower-cased, while the extension is added as given: ROADS.MAP with ".MAP" gives roads.MAP after
// the directory.
std::string map_path(const MapDatabaseHandle& h, int map, const char* extension) {
  std::string path = h.directory;
  const char* name = h.catalogue[static_cast<std::size_t>(map)].name;
  for (int i = 0; i < 8 && i < 14 && name[i] != '.' && name[i] != '\0'; ++i) {
    // Leaves room for a four-character extension and a terminator within 80 bytes: name characters
    // stop once the path holds 75.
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
  // The header has to be read first, since its word at byte 2 places the format byte: a word of
  // 100 puts it at offset 106.
  return read_at(f, file, static_cast<std::int32_t>(u16(header + 2)) + 6, &format, 1);
}

// Catalogue units are 256 decoded units. The product is made in 64 bits and saturated, so a large
// coordinate stops at the 32-bit limit instead of changing sign.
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
  // Without maps the starting values would leave an inverted box, so the extent becomes a single
  // point at zero.
  if (db.catalogue.empty()) x0 = y0 = x1 = y1 = 0;
  return {clamp32(x0 * 256), clamp32(y0 * 256), clamp32(x1 * 256), clamp32(y1 * 256)};
}

// A new idle handle at the end of the database's chain of retrieval handles.
MapDatabaseHandle* add_retrieval_handle(MapDatabaseHandle& db) {
  // The chain owns the handle through a pointer, so the returned address stays valid when the
  // vector grows. Owner and file access are not set here.
  auto r = std::make_unique<MapDatabaseHandle>();
  r->state = kStateRetrieval;
  r->cursor = std::make_unique<RetrievalCursor>();
  db.chain.push_back(std::move(r));
  return db.chain.back().get();
}

}  // namespace mr_detail

namespace {

// Fills the catalogue and the parallel format list, from the .TBL file when it opens, otherwise
// from one map's own header. Failures are left in the status for mrOpen to check.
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
    // Tested before anything is sized from the file's count. 100 maps need 3300 + 16384 = 19684
    // bytes of buffer.
    if (std::int64_t{n} * kPerMap + kSpare > h.buffer_size) {
      h.status = kMrBadSize;
      f.close(tbl);
      return;
    }
    h.catalogue.resize(static_cast<std::size_t>(n));
    // Entries are read straight into the structs, so MapCatalogueEntry must keep the file's layout
    // and its size of kEntrySize bytes.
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
      // Each listed map is opened once for its format byte, so one missing map fails the whole
      // open.
      void* map = f.open(map_path(h, i, ".MAP").c_str(), "rb");
      if (map == nullptr) {
        h.status = kMrOpenFailed;
        return;
      }
      std::uint8_t header[kHeaderSize];
      h.status = read_map_header(f, map, header, h.formats[static_cast<std::size_t>(i)]);
      // The map is closed even after a failed read, and a close error does not replace the read
      // error.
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
    // This record serves only to decode the header's box, which needs just level and origin.
    // Unlike own_box, no spare unit is added at the sides.
    Record root;
    root.level = header[6];
    root.ox = s32(header + 26), root.oy = s32(header + 30);
    // Shifting by 8 returns to catalogue units, which entry_box multiplies back: 259072 becomes
    // 1012.
    e.x_min = root.decode_x(u16(header + 34)) >> 8;
    e.y_min = root.decode_y(u16(header + 36)) >> 8;
    e.x_max = root.decode_x(u16(header + 38)) >> 8;
    e.y_max = root.decode_y(u16(header + 40)) >> 8;
    h.catalogue.assign(1, e);
    h.formats.assign(1, format);
  }
}

// Stands in for an absent callback, so an opened database has a progress function to call.
void noop_progress(void*) {}

}  // namespace

MapDatabaseHandle* mrOpen(const char* directory, const char* name, int kind, std::int32_t buffer_size,
                          const MapFileOps* files, const MapMemoryOps* memory, MrProgress progress,
                          void* progress_arg) {
  // Null comes back only when there is no allocator; other failures return a handle whose status
  // tells the reason.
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
  // The allocator and the cache take 16-bit sizes, so 65535 is the largest buffer.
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
  // The single-map path has not been checked against the buffer yet; it needs at least 33 + 16384
  // = 16417 bytes.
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
  // With 100 maps the entries fill bytes 0 to 3199, the formats 3200 to 3299, and the cache starts
  // at 3300.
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
  // The cache points into the buffer just freed, so its view is dropped too.
  h->cache = MapCacheBlock{};
  h->state = kStateClosed;
  delete h;
}

}  // namespace

int mrClose(MapDatabaseHandle* h) {
  // A null handle or one with a status set is left as it is, and nothing is released.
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
    // Forgetting the file keeps a later close, made after the status is cleared, from closing it
    // twice.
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
    // Clones and retrievals pass usable but have no extent of their own, so they get the
    // bad-handle status; an earlier error is kept.
    if (h != nullptr && h->status == kMrOk) h->status = kMrBadHandle;
    return;
  }
  if (centre == nullptr || half_size == nullptr) {
    h->status = kMrNullArgument;
    return;
  }
  const MrWindow e = database_extent(*h);
  // Halving before adding keeps the sum inside 32 bits.
  centre->x = e.x_min / 2 + e.x_max / 2;
  centre->y = e.y_min / 2 + e.y_max / 2;
  // For a box spanning the full 32-bit range the centre is -1 and the distance 2147483648, which
  // is clamped to 2147483647.
  half_size->x = clamp32(std::int64_t{e.x_max} - centre->x);
  half_size->y = clamp32(std::int64_t{e.y_max} - centre->y);
}

std::int16_t mrStatus(const MapDatabaseHandle* h) { return h == nullptr ? std::int16_t{1} : h->status; }
void mrClearStatus(MapDatabaseHandle* h) {
  if (h != nullptr) h->status = kMrOk;
}
int mr_map_count(const MapDatabaseHandle* h) {
  if (h == nullptr) return 0;
  // Clones and retrievals report their database's count. The cast is only to suit database_of, and
  // nothing is changed.
  return static_cast<int>(database_of(const_cast<MapDatabaseHandle&>(*h)).catalogue.size());
}
