// The map retrieval library: reads Kart map data (".MAP" geometry trees and ".ANN" attribute
// records, optionally listed in a ".TBL" catalogue) for the renderer and the feature picking.
// It touches files and the database buffer only through the caller's operation tables, keeps
// its state in handles and reports every error through the status word of a handle; a status
// once set stays, and every later call on that handle does nothing until it is cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---- Operation tables ------------------------------------------------------------------------
struct MapFileOps {
  void* (*open)(const char* path, const char* mode) = nullptr;  // null on failure
  int (*seek)(void* file, std::int32_t offset, int origin) = nullptr;  // 0 on success
  std::size_t (*read)(void* dest, std::size_t size, std::size_t count, void* file) = nullptr;  // whole elements
  int (*close)(void* file) = nullptr;  // 0 on success
};

struct MapMemoryOps {
  void* (*allocate)(std::uint16_t size) = nullptr;
  void* (*reallocate)(void* block, std::uint16_t size) = nullptr;
  void (*free)(void* block) = nullptr;
};

// The program's own tables: files through the DOS layer (DOS paths), memory from the C heap.
const MapFileOps& mr_dos_file_ops();
const MapMemoryOps& mr_heap_memory_ops();

// ---- Status codes ----------------------------------------------------------------------------
inline constexpr std::int16_t kMrOk = 0;
inline constexpr std::int16_t kMrNoMemory = 1;
inline constexpr std::int16_t kMrOpenFailed = 2;
inline constexpr std::int16_t kMrCloseFailed = 3;
inline constexpr std::int16_t kMrSeekFailed = 4;
inline constexpr std::int16_t kMrShortRead = 5;
inline constexpr std::int16_t kMrBadHandle = 6;
inline constexpr std::int16_t kMrBound = 7;
inline constexpr std::int16_t kMrBadSize = 8;
inline constexpr std::int16_t kMrNullArgument = 9;
inline constexpr std::int16_t kMrBadLevels = 10;
inline constexpr std::int16_t kMrBadKind = 11;
inline constexpr std::int16_t kMrBadMode = 12;
inline constexpr std::int16_t kMrBadClip = 13;
inline constexpr std::int16_t kMrBadMask = 14;
inline constexpr std::int16_t kMrNoMemoryOp = 15;
inline constexpr std::int16_t kMrNoFileOp = 16;
inline constexpr std::int16_t kMrBadItems = 17;
inline constexpr std::int16_t kMrBadPartType = 18;
inline constexpr std::int16_t kMrLongName = 21;

// ---- Records of the interface ----------------------------------------------------------------
struct MrPoint {
  std::int32_t x, y;  // decoded units, 256 to a map unit
};

struct MrWindow {
  std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// One per item kind asked for (and per attribute item read): the caller's room and destination,
// the size and kind or code the library sets.
struct AttributeResult {
  std::uint16_t room = 0;
  void* dest = nullptr;
  std::uint16_t size = 0;
  std::uint16_t kind = 0;
};

struct FeatureLocator {
  std::int32_t map = 0;
  std::int32_t record_offset = 0;
  std::int32_t kind = 0;    // 1 point, 2 line, 4 area
  std::int32_t number = 0;  // within its kind in the record, from 1
  std::uint16_t record_length = 0;
};

struct FeatureInfo {
  std::int16_t kind = 0;
  std::int32_t part_points = 0;  // points in the current part
  std::int32_t points_now = 0;   // delivered by this call
  std::int32_t points_done = 0;  // of the part delivered so far, this call included
  std::int16_t parts = 0;
  std::int16_t part = 0;         // from 1
  std::int16_t part_type = 0;
  FeatureLocator locator;
};

struct FeatureId {
  std::int32_t map = 0;
  std::int32_t attributes = 0;  // offset in the ".ANN" file, 0: none
};
static_assert(sizeof(FeatureId) == 8);

// One catalogue entry, as the ".TBL" file and the database buffer hold it.
#pragma pack(push, 1)
struct MapCatalogueEntry {
  char name[14];        // up to 8 characters ended by "."
  std::int16_t level;   // of the map's root record
  std::int32_t x_min, y_min, x_max, y_max;  // map units
};
#pragma pack(pop)
static_assert(sizeof(MapCatalogueEntry) == 32);

struct MapDatabaseHandle;

// Called by the nearest-feature search with its argument each time it visits a record.
using MrProgress = void (*)(void* arg);

// ---- Databases -------------------------------------------------------------------------------
// Opens the catalogue `directory` + `name` + ".TBL", or without one the single map `name` +
// ".MAP". Null only when the memory table or its allocate entry is missing; any other failure
// is a handle with its status set. The buffer (1..65535 bytes, at least 16384 beyond 33 bytes a
// map) holds the catalogue and the record cache every read goes through.
MapDatabaseHandle* mrOpen(const char* directory, const char* name, int kind, std::int32_t buffer_size,
                          const MapFileOps* files, const MapMemoryOps* memory, MrProgress progress = nullptr,
                          void* progress_arg = nullptr);
// 0 after closing; 7 while retrievals are bound, 3 when a file did not close (status set).
int mrClose(MapDatabaseHandle* h);
// Centre and half size of the union of the maps' extents, in decoded units.
void mrExtent(MapDatabaseHandle* h, MrPoint* centre, MrPoint* half_size);
std::int16_t mrStatus(const MapDatabaseHandle* h);  // 1 for a null handle
void mrClearStatus(MapDatabaseHandle* h);
// The number of maps of a database.
int mr_map_count(const MapDatabaseHandle* h);

// ---- Clone handles ---------------------------------------------------------------------------
// A clone is bound to a database and keeps a private record cache of `size` bytes (none for 0;
// 65536 or more: status 8) that only its preloading fills; retrievals and searches started on it
// in mode 0 read only what that cache holds, in mode 1 they look there first. Null for a null
// database or one whose status is set; a database in another state gives a clone with status 6.
MapDatabaseHandle* mrCacheOpen(MapDatabaseHandle* db, std::int32_t size);
// Preloads the clone for the levels detail .. detail + levels - 1 around `point`: half_sizes[k]
// is the neighbourhood of level detail + levels - 1 - k (the first, the coarsest level's), and
// the records above that range are held as header and child items within the first. A new size
// (1..65535) resizes the cache first; 0 keeps it. Where the cache cannot hold everything, the
// farthest records give way and `out_half_sizes` tells how far each level really reaches: 1 when
// they equal the input (everything wanted was loaded), 0 otherwise.
int mrCacheLoad(MapDatabaseHandle* clone, std::int32_t size, const MrPoint* point, int detail, int levels,
                const MrPoint* half_sizes, MrPoint* out_half_sizes);
// 0 after closing the clone (its attribute file, its cache, itself); 7 while retrievals are
// bound to it, 3 when its attribute file did not close (status set).
int mrCacheClose(MapDatabaseHandle* clone);

// ---- Retrievals ------------------------------------------------------------------------------
// Starts a retrieval of the features selected by the class mask (0x001 points, 0x01E lines,
// 0x7E0 areas) in the window centre +- half size at one level of detail, on a database or a
// clone; mode 1 reads the map files through the caches, mode 0 (clones only) the records the
// clone's cache holds at the detail, in slot order. Returns the retrieval handle (check its
// status), or null for a null handle.
MapDatabaseHandle* mrRetrieveBegin(MapDatabaseHandle* db, int mode, int clip, std::uint32_t class_mask, int detail,
                                   const MrPoint* centre, const MrPoint* half_size,
                                   std::span<const std::int16_t> part_types, std::span<const std::int16_t> item_kinds);
// Delivers the next packet of at most `max_points` (and at most the span's size) points with
// the feature's information and the items asked for, one result per listed item kind: 1, or 0
// at the end or on failure.
int mrFeaturePacket(MapDatabaseHandle* r, std::int32_t max_points, std::span<MrPoint> points, FeatureInfo* info,
                    std::span<AttributeResult> items);
// Makes the feature the locator names the current one: the next packet is its first, without
// the clip test. The result carries no meaning; read the status.
int mrFeatureSet(MapDatabaseHandle* r, const FeatureInfo* info);
// Passes over the rest of the current feature; the next packet is the next feature's first.
// Returns the advance state, 0 at the end.
int mrNextFeature(MapDatabaseHandle* r);
// Moves the current feature on to its next listed part type that applies, passing over the
// rest of the present one: the next packet is that type's first. Returns the type, 0 when none
// is left (the feature then goes on where it was).
int mrNextPartType(MapDatabaseHandle* r);
// Walks a feature's attribute record from `position`, filling one result per item for the
// wanted codes (0-7 the types themselves, 8 text, 9 value, 10 every type): the items walked.
int mrFeatureAttrib(MapDatabaseHandle* h, const FeatureId* id, std::span<const std::int16_t> codes,
                    std::int32_t* position, int max_items, std::span<AttributeResult> results);
int mrRetrieveEnd(MapDatabaseHandle* r);

// ---- Nearest-feature search -----------------------------------------------------------------
inline constexpr std::int32_t kMrFar = 999999999;
// A candidate is passed over when the filter answers 0.
using MrFeatureFilter = int (*)(std::int16_t a, std::int16_t b, MapDatabaseHandle* h, const FeatureInfo* candidate);
// The feature of the selected kinds nearest to the point at one level of detail, over every map
// of the database (an area holding the point is at distance 0): 1 when one was found, with its
// locator in `info`, its nearest point, the segment number and the distance; 0 otherwise (the
// distance then 999999999). Mode 1 reads the map files through the caches; mode 0 only the
// records a clone's cache holds (status 12 without one).
int mrFeatureFind(MapDatabaseHandle* h, const MrPoint* point, std::uint32_t class_mask, const MrPoint* half_size,
                  int detail, int mode, MrFeatureFilter filter, std::int16_t filter_a, std::int16_t filter_b,
                  MrPoint* nearest, std::int32_t* segment, FeatureInfo* info, std::int32_t* best);
// The distance the search measures by: an octagonal approximation, at most 999999999.
std::int32_t mr_distance(std::int64_t dx, std::int64_t dy);

// ---- The geometry of the ".MAP" format -------------------------------------------------------
// A stored 16-bit coordinate decoded with its record's origin and level (0..23).
std::int32_t mr_decode(std::uint16_t stored, std::int32_t origin, int level);
