// The inside of the map retrieval library, shared by its sources: the handle, the retrieval
// cursor, the view of a cached record, and the record and feature steps the retrieval, the
// nearest-feature search and the preloading of clones all walk with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kartmap/mr_bytes.h"
#include "kartmap/mr_cache.h"
#include "kartmap/mr_map.h"

namespace mr_detail {

inline constexpr std::int16_t kStateDatabase = 1;
inline constexpr std::int16_t kStateClone = 2;
inline constexpr std::int16_t kStateRetrieval = 3;
inline constexpr std::int16_t kStateClosed = 3082;
inline constexpr int kFeatureSize = 16;
inline constexpr int kEntrySize = 32;
inline constexpr int kPerMap = 33;            // a catalogue entry and a format byte
inline constexpr std::int32_t kSpare = 16384;  // the buffer's room beyond the catalogue
inline constexpr int kAttributeBlock = 8192;
inline constexpr int kMaxLevel = 23;          // level + 8 shifts must stay inside 32 bits
inline constexpr int kMaxItemKinds = 9;
inline constexpr int kMaxPartTypes = 5;

inline std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
inline std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The box no point has widened yet, and a box widened to hold a point: every box of points
// (a part's, a packet's) is made with these.
inline constexpr MrWindow kNoPoints{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
inline void box_add(MrWindow& b, const MrPoint& p) {
  b.x_min = std::min(b.x_min, p.x), b.y_min = std::min(b.y_min, p.y);
  b.x_max = std::max(b.x_max, p.x), b.y_max = std::max(b.y_max, p.y);
}

inline bool overlaps(const MrWindow& a, const MrWindow& b) {
  return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}
// The window centre +- half size, held inside 32 bits.
inline MrWindow window_around(const MrPoint& c, const MrPoint& h) {
  return {clamp32(std::int64_t{c.x} - h.x), clamp32(std::int64_t{c.y} - h.y), clamp32(std::int64_t{c.x} + h.x),
          clamp32(std::int64_t{c.y} + h.y)};
}

// A record of a map's tree as the cache holds it: its header values, and where its bytes lie
// now. The bytes can move or go whenever another record or the attribute block is placed, so
// every user refreshes the view (`refresh_record`) after anything that may have loaded.
struct Record {
  int map = -1;
  std::int32_t offset = 0;
  std::uint16_t length = 0;  // the bytes read, header included
  std::uint8_t use = kUseWhole;
  std::uint8_t header[kHeaderSize] = {};
  int level = 0;
  int first_child = 0;
  std::uint16_t kind_offset[3] = {};  // points, lines, areas
  std::uint16_t kind_count[3] = {};
  std::uint16_t item_offset = 0, item_count = 0;
  std::int32_t ox = 0, oy = 0;
  int next_item = 0;  // the walk's next child to look at
  // Where the bytes after the header (use 1) or the child items (use 2) are.
  MapCacheBlock* cache = nullptr;
  std::uint32_t generation = 0;
  int slot = -1;
  std::uint8_t* body = nullptr;

  std::size_t size() const { return length; }
  // Whether `n` bytes at record offset `at` are held. The header lives in the slot, so no
  // section of a record may start inside it.
  bool has(std::size_t at, std::size_t n) const {
    return use == kUseWhole && at >= kHeaderSize && at <= length && n <= length - at;
  }
  // The byte at record offset `at`; only for places `has` answered for.
  const std::uint8_t* at(std::size_t offset_in_record) const { return body + (offset_in_record - kHeaderSize); }
  // Item i of the item array, or null when it is not held.
  const std::uint8_t* item(int i) const {
    if (i < 0 || i >= item_count) return nullptr;
    if (use == kUseItems) return i >= first_child ? body + static_cast<std::size_t>(i - first_child) * kItemSize : nullptr;
    const std::size_t where = item_offset + static_cast<std::size_t>(i) * kItemSize;
    return has(where, kItemSize) ? at(where) : nullptr;
  }
  std::int32_t decode_x(std::uint16_t v) const { return mr_decode(v, ox, level); }
  std::int32_t decode_y(std::uint16_t v) const { return mr_decode(v, oy, level); }
  // A box of stored coordinates with one stored unit to spare on each side.
  MrWindow box(const std::uint8_t* p) const {
    return {decode_x(static_cast<std::uint16_t>(u16(p) - 1)), decode_y(static_cast<std::uint16_t>(u16(p + 2) - 1)),
            decode_x(static_cast<std::uint16_t>(u16(p + 4) + 1)), decode_y(static_cast<std::uint16_t>(u16(p + 6) + 1))};
  }
  MrWindow own_box() const { return box(header + 34); }
};

enum Geometry : std::int16_t { kPoint = 1, kLine = 2, kArea = 4 };
inline constexpr int kKindIndex[3] = {2, 1, 0};  // areas, lines, points: the order of delivery
inline constexpr std::int16_t kKindOf[3] = {kPoint, kLine, kArea};

struct RetrievalCursor {
  void* file = nullptr;
  int map = -1;
  int format = 0;
  std::vector<Record> path;  // root first; the last is the delivered record
  bool in_record = false;
  std::unordered_set<std::int32_t> visited;  // records entered, so no hostile tree loops
  int clone_slot = 0;        // mode 0: the clone cache's slot delivered last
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

}  // namespace mr_detail

struct MapDatabaseHandle {
  std::int16_t status = kMrOk;
  std::int16_t state = mr_detail::kStateDatabase;
  std::int16_t bound = 0;
  // A clone's database; a retrieval's database or clone.
  MapDatabaseHandle* owner = nullptr;
  MapFileOps files;
  MapMemoryOps memory;
  std::string directory, name;
  bool has_directory = false;
  std::vector<MapCatalogueEntry> catalogue;
  std::vector<std::uint8_t> formats;
  std::uint8_t* buffer = nullptr;
  std::int32_t buffer_size = 0;
  // A database: the cache in its buffer; a clone: its private cache.
  mr_detail::MapCacheBlock cache;
  int ann_map = -1;
  void* ann_file = nullptr;
  // Retrievals.
  std::vector<std::unique_ptr<MapDatabaseHandle>> chain;
  bool busy = false;
  int mode = 1, clip = 1, kinds = 0, detail = 0;
  MrWindow window;
  std::vector<std::int16_t> item_kinds, part_types;
  std::unique_ptr<mr_detail::RetrievalCursor> cursor;
  MrProgress progress = nullptr;
  void* progress_arg = nullptr;
};

namespace mr_detail {

// Whether a call may work on the handle: not null, no status set, and a database, clone or
// retrieval (any other state sets status 6).
bool usable(MapDatabaseHandle* h);
// A retrieval or clone reads its database's files as the database does: the same file and
// memory operations, directory, name and progress callback.
void share_access(MapDatabaseHandle& to, const MapDatabaseHandle& from);
// The database a handle works on: itself, a clone's database, or that of a retrieval's owner.
MapDatabaseHandle& database_of(MapDatabaseHandle& h);
// The clone cache a handle reads first: a clone's own, or that of the clone a retrieval was
// started on; null when there is none or it has no buffer.
MapCacheBlock* clone_cache_of(MapDatabaseHandle& h);

std::int16_t read_at(const MapFileOps& f, void* file, std::int32_t offset, void* dest, std::size_t n);
std::string map_path(const MapDatabaseHandle& db, int map, const char* extension);
std::int16_t read_map_header(const MapFileOps& f, void* file, std::uint8_t header[kHeaderSize], std::uint8_t& format);
// The extent of every map of a database, in decoded units.
MrWindow database_extent(const MapDatabaseHandle& db);
MrWindow entry_box(const MapCatalogueEntry& e);
// A new idle handle at the end of the database's chain of retrieval handles.
MapDatabaseHandle* add_retrieval_handle(MapDatabaseHandle& db);

// Records. The view of the record held in a cache slot; false when it is not a usable record.
bool bind_record(Record& r, MapCacheBlock& cache, int slot);
// The record (map, offset) from the caches the handle reads: its clone's first (a whole record,
// or with `items_only` also one held as header and child items), then the database's.
bool find_record(MapDatabaseHandle& h, int map, std::int32_t offset, bool items_only, Record& out);
// The record at `offset` of the cursor's open map, from the caches or read into the database
// cache; false with the status set when a read failed, or without a status when the record is
// not usable (too short, too deep, or too long for the cache).
bool load_record(MapDatabaseHandle& h, std::int32_t offset, std::uint16_t length, Record& out);
// Makes a view current again after other records were placed: found again, or read again from
// the cursor's open map. Its walk position is kept.
bool refresh_record(MapDatabaseHandle& h, Record& r);

// Features and parts of the cursor's current record.
Record& rec(RetrievalCursor& c);
std::int16_t geometry(const RetrievalCursor& c);
std::size_t feature_length(const RetrievalCursor& c, std::size_t at);
bool start_feature(MapDatabaseHandle& h);
MrPoint next_point(RetrievalCursor& c, std::int32_t i);
// The box of the current part, its points not yet delivered included (a format 2 area's own
// stored box); the delivery's place in the part is kept.
MrWindow part_box(RetrievalCursor& c);
// The first feature of a selected kind from kind slot `slot` on; false when the record has none.
bool kind_from(MapDatabaseHandle& h, int slot);

// The walk. The next record to deliver after the cursor's position in the open map's tree (in
// mode 0 the clone cache's next record); the next map of the catalogue walked from its root;
// the open map closed (false with the status set when that fails).
bool next_record(MapDatabaseHandle& h);
bool next_map(MapDatabaseHandle& h);
bool close_map(MapDatabaseHandle& h);

}  // namespace mr_detail
