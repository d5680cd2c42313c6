#include "kartmap/mr_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/dos/dos_file.h"

namespace {

constexpr std::int16_t kStateDatabase = 1;
constexpr std::int16_t kStateRetrieval = 3;
constexpr std::int16_t kStateClosed = 3082;
constexpr int kHeaderSize = 42;
constexpr int kItemSize = 14;
constexpr int kFeatureSize = 16;
constexpr int kEntrySize = 32;
constexpr int kPerMap = 33;            // a catalogue entry and a format byte
constexpr std::int32_t kSpare = 16384;  // the buffer's room beyond the catalogue
constexpr int kAttributeBlock = 8192;
constexpr int kMaxLevel = 23;          // level + 8 shifts must stay inside 32 bits
constexpr int kMaxItemKinds = 9;
constexpr int kMaxPartTypes = 5;

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(u16(p)); }
std::int32_t s32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// One record of a map's tree, read whole.
struct Record {
  std::int32_t offset = 0;
  std::vector<std::uint8_t> bytes;
  int level = 0;
  int first_child = 0;
  std::uint16_t kind_offset[3] = {};  // points, lines, areas
  std::uint16_t kind_count[3] = {};
  std::uint16_t item_offset = 0, item_count = 0;
  std::int32_t ox = 0, oy = 0;
  int next_item = 0;  // the walk's next child to look at

  std::size_t size() const { return bytes.size(); }
  bool has(std::size_t at, std::size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
  // Item i of the item array, or null when it does not lie in the record.
  const std::uint8_t* item(int i) const {
    const std::size_t at = item_offset + static_cast<std::size_t>(i) * kItemSize;
    return i >= 0 && i < item_count && has(at, kItemSize) ? bytes.data() + at : nullptr;
  }
  std::int32_t decode_x(std::uint16_t v) const { return mr_decode(v, ox, level); }
  std::int32_t decode_y(std::uint16_t v) const { return mr_decode(v, oy, level); }
  // A box of stored coordinates with one stored unit to spare on each side.
  MrWindow box(const std::uint8_t* p) const {
    return {decode_x(static_cast<std::uint16_t>(u16(p) - 1)), decode_y(static_cast<std::uint16_t>(u16(p + 2) - 1)),
            decode_x(static_cast<std::uint16_t>(u16(p + 4) + 1)), decode_y(static_cast<std::uint16_t>(u16(p + 6) + 1))};
  }
};

bool overlaps(const MrWindow& a, const MrWindow& b) {
  return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}

enum Geometry : std::int16_t { kPoint = 1, kLine = 2, kArea = 4 };
constexpr int kKindIndex[3] = {2, 1, 0};  // areas, lines, points: the order of delivery
constexpr std::int16_t kKindOf[3] = {kPoint, kLine, kArea};

struct Cursor {
  void* file = nullptr;
  int map = -1;
  int format = 0;
  std::vector<Record> path;  // root first; the last is the delivered record
  bool in_record = false;
  std::unordered_set<std::int32_t> visited;  // records entered, so no hostile tree loops
  // Feature.
  int kind_slot = -1;  // index into kKindIndex
  int feature = 0;     // from 1
  std::size_t feature_at = 0;
  std::size_t feature_length = 0;
  bool set_by_find = false;
  // Parts.
  int type_index = 0;
  int part_in_type = 0, parts_of_type = 0, parts_total = 0, part = 0;
  std::size_t next_index_part = 0;  // of a format 2 area: where the next index part starts
  // The current part: stepped point data, or indices into the area's ring.
  bool indexed = false;
  std::size_t data_at = 0;      // point data, or the part's indices
  int index_width = 1;
  std::int32_t points = 0, delivered = 0;
  std::size_t step_at = 0;      // stepped data: the next step
  std::uint16_t sx = 0, sy = 0;  // stepped data: the last stored point
  MrPoint last{};
  std::vector<MrPoint> ring;    // indexed parts: the ring decoded
  bool advance = true;
  int state = 0;
  bool started = false;
};

}  // namespace

struct MapDatabaseHandle {
  std::int16_t status = kMrOk;
  std::int16_t state = kStateDatabase;
  std::int16_t bound = 0;
  MapDatabaseHandle* owner = nullptr;
  MapFileOps files;
  MapMemoryOps memory;
  std::string directory, name;
  bool has_directory = false;
  std::vector<MapCatalogueEntry> catalogue;
  std::vector<std::uint8_t> formats;
  std::uint8_t* buffer = nullptr;
  std::int32_t buffer_size = 0;
  // The attribute block in the database buffer.
  int ann_map = -1;
  void* ann_file = nullptr;
  int block_map = -1;
  std::int32_t block_start = 0, block_valid = 0;
  // Retrievals.
  std::vector<std::unique_ptr<MapDatabaseHandle>> chain;
  bool busy = false;
  int mode = 1, clip = 1, kinds = 0, detail = 0;
  MrWindow window;
  std::vector<std::int16_t> item_kinds, part_types;
  std::unique_ptr<Cursor> cursor;
};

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

namespace {

bool usable(const MapDatabaseHandle* h) {
  return h != nullptr && h->status == kMrOk && (h->state == kStateDatabase || h->state == kStateRetrieval);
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

}  // namespace

MapDatabaseHandle* mrOpen(const char* directory, const char* name, int kind, std::int32_t buffer_size,
                          const MapFileOps* files, const MapMemoryOps* memory) {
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
  // The catalogue and the format bytes at the start of the buffer, as the cache expects them.
  std::memcpy(h->buffer, h->catalogue.data(), h->catalogue.size() * kEntrySize);
  std::memcpy(h->buffer + h->catalogue.size() * kEntrySize, h->formats.data(), h->formats.size());
  return h;
}

namespace {

void release(MapDatabaseHandle* h) {
  if (h->buffer != nullptr) h->memory.free(h->buffer);
  h->buffer = nullptr;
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
  std::int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const MapCatalogueEntry& e : h->catalogue) {
    x0 = std::min<std::int64_t>(x0, e.x_min), y0 = std::min<std::int64_t>(y0, e.y_min);
    x1 = std::max<std::int64_t>(x1, e.x_max), y1 = std::max<std::int64_t>(y1, e.y_max);
  }
  if (h->catalogue.empty()) x0 = y0 = x1 = y1 = 0;
  const std::int32_t ax0 = clamp32(x0 * 256), ay0 = clamp32(y0 * 256), ax1 = clamp32(x1 * 256), ay1 = clamp32(y1 * 256);
  centre->x = ax0 / 2 + ax1 / 2;
  centre->y = ay0 / 2 + ay1 / 2;
  half_size->x = clamp32(std::int64_t{ax1} - centre->x);
  half_size->y = clamp32(std::int64_t{ay1} - centre->y);
}

std::int16_t mrStatus(const MapDatabaseHandle* h) { return h == nullptr ? std::int16_t{1} : h->status; }
void mrClearStatus(MapDatabaseHandle* h) {
  if (h != nullptr) h->status = kMrOk;
}
int mr_map_count(const MapDatabaseHandle* h) { return h == nullptr ? 0 : static_cast<int>(h->catalogue.size()); }

// ---- Retrievals ------------------------------------------------------------------------------

namespace {

MapDatabaseHandle& db_of(MapDatabaseHandle& r) { return r.owner != nullptr ? *r.owner : r; }

bool read_record(MapDatabaseHandle& r, std::int32_t offset, std::uint16_t length, Record& out) {
  Cursor& c = *r.cursor;
  out = Record{};
  out.offset = offset;
  if (length < kHeaderSize) return false;
  out.bytes.resize(length);
  if (std::int16_t st = read_at(r.files, c.file, offset, out.bytes.data(), length); st != kMrOk) {
    r.status = st;
    return false;
  }
  const std::uint8_t* b = out.bytes.data();
  out.level = b[6];
  out.first_child = b[8];
  for (int k = 0; k < 3; ++k) out.kind_offset[k] = u16(b + 10 + 2 * k), out.kind_count[k] = u16(b + 18 + 2 * k);
  out.item_offset = u16(b + 16);
  out.item_count = u16(b + 24);
  out.ox = s32(b + 26), out.oy = s32(b + 30);
  out.next_item = out.first_child;
  return out.level <= kMaxLevel;
}

// ---- Features and parts of the delivered record ----

Record& rec(Cursor& c) { return c.path.back(); }
std::int16_t geometry(const Cursor& c) { return c.kind_slot < 0 ? 0 : kKindOf[kKindIndex[c.kind_slot]]; }

// The feature's length by the map's format; 0 when it does not fit the record.
std::size_t feature_length(const Cursor& c, std::size_t at) {
  const Record& r = c.path.back();
  if (!r.has(at, kFeatureSize)) return 0;
  if (c.format == 2 && geometry(c) == kArea) {
    if (!r.has(at, 36)) return 0;
    const std::size_t n = u16(r.bytes.data() + at + 32);
    return n >= 36 && r.has(at, n) ? n : 0;
  }
  return kFeatureSize;
}

const std::uint8_t* fbytes(Cursor& c) { return rec(c).bytes.data() + c.feature_at; }

// Rings of the current area: whether a ring table is present and how many rings it holds.
int ring_count(Cursor& c) {
  const std::uint16_t v = u16(fbytes(c) + 2);
  return (v & 0x8000) != 0 ? (v & 0x7FFF) : 1;
}

// Ring k of the current area: where its point data lie and how many points it has.
bool ring(Cursor& c, int k, std::size_t& at, std::int32_t& count) {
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
  at = entry + u16(r.bytes.data() + entry);
  count = u16(r.bytes.data() + entry + 2);
  return true;
}

int index_part_count(Cursor& c) {
  if (c.format != 2 || geometry(c) != kArea) return 0;
  return u16(fbytes(c) + 34) & 0x7FFF;
}

// The parts a part type gives the current feature (0: the type does not apply).
int parts_of(Cursor& c, std::int16_t type) {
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
std::size_t index_at(Cursor& c, std::int32_t i) {
  const std::uint8_t* p = rec(c).bytes.data() + c.data_at + static_cast<std::size_t>(i) * static_cast<std::size_t>(c.index_width);
  return c.index_width == 2 ? u16(p) : p[0];
}

// Sets the cursor on part `part_in_type` of the current part type.
void setup_part(MapDatabaseHandle& h) {
  Cursor& c = *h.cursor;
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
      const std::int32_t n = u16(r.bytes.data() + at);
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
            x = u16(r.bytes.data() + ring_at), y = u16(r.bytes.data() + ring_at + 2);
          } else {
            const std::uint8_t* s = r.bytes.data() + ring_at + 4 + static_cast<std::size_t>(i - 1) * 2;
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

}  // namespace

namespace {

// Point i (in order) of the current part; stepped data must be read in order from 0.
MrPoint next_point(Cursor& c, std::int32_t i) {
  const Record& r = c.path.back();
  if (c.indexed) return c.ring[index_at(c, i)];
  if (i == 0) {
    c.sx = u16(r.bytes.data() + c.data_at), c.sy = u16(r.bytes.data() + c.data_at + 2);
    c.step_at = c.data_at + 4;
  } else {
    const std::uint8_t* s = r.bytes.data() + c.step_at;
    c.sx = static_cast<std::uint16_t>(c.sx + static_cast<std::int8_t>(s[0]));
    c.sy = static_cast<std::uint16_t>(c.sy + static_cast<std::int8_t>(s[1]));
    c.step_at += 2;
  }
  return {r.decode_x(c.sx), r.decode_y(c.sy)};
}

// The box of the current part, its points not yet delivered included; a format 2 area's own.
MrWindow part_box(Cursor& c) {
  const Record& r = c.path.back();
  if (c.format == 2 && geometry(c) == kArea) {
    const std::uint8_t* f = r.bytes.data() + c.feature_at;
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
  Cursor& c = *h.cursor;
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
  Cursor& c = *h.cursor;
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
  Cursor& c = *h.cursor;
  for (; slot < 3; ++slot) {
    const std::int16_t g = kKindOf[kKindIndex[slot]];
    if ((h.kinds & g) == 0) continue;
    c.kind_slot = slot;
    if (feature_from(h, 1, rec(c).kind_offset[kKindIndex[slot]])) return true;
  }
  c.kind_slot = -1;
  return false;
}

// The walk of the open map's tree: the next record to deliver after the current position.
bool next_record(MapDatabaseHandle& h) {
  Cursor& c = *h.cursor;
  if (c.file == nullptr || c.path.empty()) return false;
  // A delivered record is left: its parent goes on with its next child.
  if (c.in_record) {
    c.path.pop_back();
    c.in_record = false;
  }
  while (!c.path.empty()) {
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
    if (!read_record(h, offset, length, child)) {
      if (h.status != kMrOk) return false;
      continue;
    }
    // Its first item must point back to the record it was reached from, and it lies below it.
    const std::uint8_t* back = child.item(0);
    if (back == nullptr || s32(back) != parent_offset || child.level >= parent_level) continue;
    c.visited.insert(offset);
    c.path.push_back(std::move(child));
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
  Cursor& c = *h.cursor;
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
  Cursor& c = *h.cursor;
  const MapDatabaseHandle& db = db_of(h);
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
    if (!read_record(h, 0, u16(header), root)) {
      if (h.status != kMrOk) return false;
      continue;
    }
    c.visited.insert(0);
    c.path.push_back(std::move(root));
    if (next_record(h)) return true;
    if (h.status != kMrOk) return false;
  }
  return false;
}

// States 4 to 7 and 0: the next feature, wherever it is.
int next_feature_state(MapDatabaseHandle& h) {
  Cursor& c = *h.cursor;
  if (c.in_record && c.kind_slot >= 0) {
    if (feature_from(h, c.feature + 1, c.feature_at + c.feature_length)) return 4;
    if (kind_from(h, c.kind_slot + 1)) return 5;
  }
  if (h.status == kMrOk && next_record(h)) return 6;
  if (h.status == kMrOk && next_map(h)) return 7;
  return 0;
}

int advance(MapDatabaseHandle& h, bool limited) {
  Cursor& c = *h.cursor;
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
  Cursor& c = *h.cursor;
  const Record& r = rec(c);
  const std::uint8_t* f = r.bytes.data() + c.feature_at;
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

}  // namespace

MapDatabaseHandle* mrRetrieveBegin(MapDatabaseHandle* db, int mode, int clip, std::uint32_t class_mask, int detail,
                                   const MrPoint* centre, const MrPoint* half_size,
                                   std::span<const std::int16_t> part_types, std::span<const std::int16_t> item_kinds) {
  if (!usable(db)) return nullptr;
  MapDatabaseHandle* r = nullptr;
  for (auto& h : db->chain)
    if (!h->busy) r = h.get();
  if (r == nullptr) {
    db->chain.push_back(std::make_unique<MapDatabaseHandle>());
    r = db->chain.back().get();
  }
  r->status = kMrOk;
  r->state = kStateRetrieval;
  r->files = db->files;
  r->memory = db->memory;
  r->directory = db->directory;
  r->name = db->name;
  std::int16_t st = kMrOk;
  if (centre == nullptr || half_size == nullptr) st = kMrNullArgument;
  if (mode != 0 && mode != 1) st = kMrBadMode;
  if ((class_mask & 0x7FF) == 0) st = kMrBadMask;
  if (db->state != kStateDatabase) st = kMrBadHandle;
  if (mode == 0) st = kMrBound;  // no clone handles here
  if (clip != 0 && clip != 1) st = kMrBadClip;
  if (std::int64_t{db->buffer_size} < static_cast<std::int64_t>(db->catalogue.size()) * kPerMap + 16388) st = kMrBadSize;
  const bool has2 = std::find(item_kinds.begin(), item_kinds.end(), 2) != item_kinds.end();
  const bool has4 = std::find(item_kinds.begin(), item_kinds.end(), 4) != item_kinds.end();
  if ((has4 && !has2) || detail < 0 || item_kinds.size() > kMaxItemKinds) st = kMrBadItems;
  for (std::int16_t t : part_types)
    if (t != 1 && t != 22 && t != 256 && t != 512 && t != 1024) st = kMrBadPartType;
  if (part_types.size() > kMaxPartTypes) st = kMrBadPartType;
  r->status = st;
  if (st != kMrOk) return r;
  r->busy = true;
  r->owner = db;
  ++db->bound;
  r->mode = mode;
  r->clip = clip;
  r->kinds = ((class_mask & 0x001) ? kPoint : 0) | ((class_mask & 0x01E) ? kLine : 0) | ((class_mask & 0x7E0) ? kArea : 0);
  r->detail = detail;
  r->window = {clamp32(std::int64_t{centre->x} - half_size->x), clamp32(std::int64_t{centre->y} - half_size->y),
               clamp32(std::int64_t{centre->x} + half_size->x), clamp32(std::int64_t{centre->y} + half_size->y)};
  r->part_types.assign(part_types.begin(), part_types.end());
  r->item_kinds.assign(item_kinds.begin(), item_kinds.end());
  if (r->cursor == nullptr) r->cursor = std::make_unique<Cursor>();
  *r->cursor = Cursor{};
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
  Cursor& c = *r->cursor;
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
  Cursor& c = *r->cursor;
  c.started = true;
  const int state = skip_clipped(*r, next_feature_state(*r));
  c.state = state;
  c.advance = false;
  return state;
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
  Cursor& c = *r->cursor;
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
  MapDatabaseHandle& db = db_of(*h);
  if (id->map < 0 || id->map >= static_cast<std::int32_t>(db.catalogue.size()) || id->attributes < 0) {
    h->status = kMrNullArgument;
    return 0;
  }
  std::uint8_t* block = db.buffer + db.catalogue.size() * kPerMap;
  const bool reuse = db.block_map == id->map && id->attributes >= db.block_start &&
                     std::int64_t{id->attributes} < std::int64_t{db.block_start} + kAttributeBlock - 256;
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
    db.block_map = -1;
    // Near the end of the file the block holds fewer bytes: only those read are walked.
    db.block_valid = static_cast<std::int32_t>(h->files.read(block, 1, kAttributeBlock, h->ann_file));
    db.block_map = id->map;
    db.block_start = start;
  }
  std::int64_t at = std::int64_t{id->attributes} - db.block_start + *position;
  const int most = std::min<int>(max_items, static_cast<int>(results.size()));
  int walked = 0;
  while (walked < most && at >= 0 && at + 4 <= db.block_valid) {
    const std::uint8_t* p = block + at;
    const std::uint16_t length = u16(p), type = u16(p + 2);
    if (length == 0 || length < 4 || at + length > db.block_valid) break;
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

// The record the locator names, read into the cursor as its only record.
bool load_located(MapDatabaseHandle& h, const FeatureLocator& loc) {
  Cursor& c = *h.cursor;
  MapDatabaseHandle& db = db_of(h);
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
  }
  Record r;
  if (!read_record(h, loc.record_offset, loc.record_length, r)) {
    if (h.status == kMrOk) h.status = kMrBadPartType;
    return false;
  }
  c.path.clear();
  c.path.push_back(std::move(r));
  c.in_record = true;
  return true;
}

// Feature `number` of a kind in the cursor's record, without the part-type search.
bool seek_feature(Cursor& c, std::int16_t kind, int number) {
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
  Cursor& c = *r->cursor;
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
  Cursor& c = *s.walker.cursor;
  s.found = true;
  *s.best = d;
  *s.nearest = at;
  if (set_segment) *s.segment = seg;
  s.info->locator = {c.map, rec(c).offset, geometry(c), c.feature, static_cast<std::uint16_t>(rec(c).size())};
}

// The current part's points (the feature's first applicable part).
void part_points(Search& s, std::vector<MrPoint>& out) {
  Cursor& c = *s.walker.cursor;
  out.clear();
  for (std::int32_t i = 0; i < c.points; ++i) out.push_back(next_point(c, i));
}

MrWindow box_of_points(const std::vector<MrPoint>& v, std::size_t from, std::size_t to) {
  MrWindow b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (std::size_t i = from; i < to && i < v.size(); ++i) {
    b.x_min = std::min(b.x_min, v[i].x), b.y_min = std::min(b.y_min, v[i].y);
    b.x_max = std::max(b.x_max, v[i].x), b.y_max = std::max(b.y_max, v[i].y);
  }
  return b;
}

void measure(Search& s) {
  Cursor& c = *s.walker.cursor;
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
  if (s.found && box_distance(s.point, box_of_points(v, 0, v.size())) > *s.best) return;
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
  Cursor& c = *h.cursor;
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
        if (s.filter(s.fa, s.fb, s.db, &candidate) == 0) continue;
      }
      measure(s);
    }
  }
}

void visit(Search& s, int depth) {
  MapDatabaseHandle& h = s.walker;
  Cursor& c = *h.cursor;
  Record& r = rec(c);
  if (r.level == s.detail) return test_features(s);
  if (r.level < s.detail || depth > kMaxLevel + 1) return;
  // Children nearest first.
  const std::int64_t w = std::max(std::int64_t{s.point.x} - s.window.x_min, std::int64_t{s.window.x_max} - s.point.x);
  const std::int64_t ht = std::max(std::int64_t{s.point.y} - s.window.y_min, std::int64_t{s.window.y_max} - s.point.y);
  struct Child {
    std::int32_t offset;
    std::uint16_t length;
    MrWindow box;
    std::int64_t measure;
  };
  std::vector<Child> kids;
  for (int i = r.first_child; i < r.item_count; ++i) {
    const std::uint8_t* it = r.item(i);
    if (it == nullptr) break;
    const MrWindow b = r.box(it + 6);
    const MrPoint q = nearest_in(b, s.point);
    std::int64_t dx = std::llabs(std::int64_t{q.x} - s.point.x), dy = std::llabs(std::int64_t{q.y} - s.point.y);
    const std::int64_t big = std::max<std::int64_t>(std::max(w, ht), 1), small = std::max<std::int64_t>(std::min(w, ht), 1);
    const std::int64_t ratio = std::max<std::int64_t>(big / small, 1);
    dy = w >= ht ? dy * ratio : dy / ratio;
    kids.push_back({s32(it), u16(it + 4), b, std::max(dx, dy)});
  }
  std::stable_sort(kids.begin(), kids.end(), [](const Child& a, const Child& b) { return a.measure < b.measure; });
  const std::int32_t here = r.offset;
  const int level = r.level;
  for (const Child& k : kids) {
    if (s.done() || h.status != kMrOk) return;
    if (!overlaps(k.box, s.window)) continue;
    if (s.found && box_distance(s.point, k.box) >= *s.best) continue;
    if (k.offset < 0 || c.visited.count(k.offset) != 0) continue;
    Record child;
    if (!read_record(h, k.offset, k.length, child)) {
      if (h.status != kMrOk) return;
      continue;
    }
    const std::uint8_t* back = child.item(0);
    if (back == nullptr || s32(back) != here || child.level >= level) continue;
    c.visited.insert(k.offset);
    c.path.push_back(std::move(child));
    visit(s, depth + 1);
    c.path.pop_back();
  }
}

}  // namespace

int mrFeatureFind(MapDatabaseHandle* h, const MrPoint* point, std::uint32_t class_mask, const MrPoint* half_size,
                  int detail, int mode, MrFeatureFilter filter, std::int16_t filter_a, std::int16_t filter_b,
                  MrPoint* nearest, std::int32_t* segment, FeatureInfo* info, std::int32_t* best) {
  if (best != nullptr) *best = kMrFar;
  if (!usable(h)) return 0;
  if (h->state != kStateDatabase) {
    h->status = kMrBadHandle;
    return 0;
  }
  if (point == nullptr || nearest == nullptr || segment == nullptr || info == nullptr || best == nullptr) {
    h->status = kMrNullArgument;
    return 0;
  }
  if (mode != 1) {
    h->status = kMrBadMode;  // no clone caches here
    return 0;
  }
  Search s;
  s.db = h;
  s.point = *point;
  s.detail = detail;
  s.filter = filter, s.fa = filter_a, s.fb = filter_b;
  s.best = best, s.nearest = nearest, s.segment = segment, s.info = info;
  if (half_size != nullptr) {
    s.window = {clamp32(std::int64_t{point->x} - half_size->x), clamp32(std::int64_t{point->y} - half_size->y),
                clamp32(std::int64_t{point->x} + half_size->x), clamp32(std::int64_t{point->y} + half_size->y)};
  } else {
    MrPoint c{}, hs{};
    mrExtent(h, &c, &hs);
    s.window = {clamp32(std::int64_t{c.x} - hs.x), clamp32(std::int64_t{c.y} - hs.y), clamp32(std::int64_t{c.x} + hs.x),
                clamp32(std::int64_t{c.y} + hs.y)};
  }
  MapDatabaseHandle& w = s.walker;
  w.state = kStateRetrieval;
  w.files = h->files;
  w.memory = h->memory;
  w.owner = h;
  w.part_types = {1, 22, 256};
  w.kinds = ((class_mask & 0x001) ? kPoint : 0) | ((class_mask & 0x01E) ? kLine : 0) | ((class_mask & 0x7E0) ? kArea : 0);
  w.detail = detail;
  w.cursor = std::make_unique<Cursor>();
  Cursor& c = *w.cursor;
  // Maps whose extent holds the point first, each group in catalogue order.
  std::vector<int> order;
  const MrWindow at_point{clamp32(std::int64_t{point->x} - 1), clamp32(std::int64_t{point->y} - 1),
                          clamp32(std::int64_t{point->x} + 1), clamp32(std::int64_t{point->y} + 1)};
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(h->catalogue.size()); ++i) {
    const MapCatalogueEntry& e = h->catalogue[static_cast<std::size_t>(i)];
    const MrWindow ext{clamp32(std::int64_t{e.x_min} * 256), clamp32(std::int64_t{e.y_min} * 256),
                       clamp32(std::int64_t{e.x_max} * 256), clamp32(std::int64_t{e.y_max} * 256)};
    (e.level < detail || !overlaps(ext, at_point) ? out : order).push_back(i);
  }
  order.insert(order.end(), out.begin(), out.end());
  for (int i : order) {
    if (s.done()) break;
    const MapCatalogueEntry& e = h->catalogue[static_cast<std::size_t>(i)];
    const MrWindow ext{clamp32(std::int64_t{e.x_min} * 256), clamp32(std::int64_t{e.y_min} * 256),
                       clamp32(std::int64_t{e.x_max} * 256), clamp32(std::int64_t{e.y_max} * 256)};
    if (s.found && box_distance(s.point, ext) >= *best) continue;
    c.file = w.files.open(map_path(*h, i, ".MAP").c_str(), "rb");
    if (c.file == nullptr) {
      h->status = kMrOpenFailed;
      break;
    }
    c.map = i;
    c.format = h->formats[static_cast<std::size_t>(i)];
    c.visited.clear();
    std::uint8_t header[kHeaderSize];
    std::int16_t st = read_at(w.files, c.file, 0, header, kHeaderSize);
    Record root;
    if (st == kMrOk && read_record(w, 0, u16(header), root)) {
      // The map's own box, from its header, must meet the window.
      if (half_size == nullptr || overlaps(root.box(header + 34), s.window)) {
        c.visited.insert(0);
        c.path.assign(1, std::move(root));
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
