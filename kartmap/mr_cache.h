// The map record cache inside the map retrieval library: records of the ".MAP" files kept in
// one caller-sized block, found again by (map index, file offset). A database keeps its cache
// in the data area of its buffer, behind the catalogue and the format bytes, and the same area
// holds, in turn, the attribute block; a clone handle keeps a private cache that only its
// preloading fills. Record data grows upward from the fixed bytes at the start, slots grow
// downward from the end; nothing is allocated while records are placed.
//
// Internal to the library (the interface is kartmap/mr_map.h).
#pragma once

#include <cstdint>

#include "kartmap/mr_map.h"

namespace mr_detail {

inline constexpr int kHeaderSize = 42;
inline constexpr int kItemSize = 14;

// A slot at the end of the block, laid out byte by byte:
//   0 map (16) · 2 offset (32) · 6 stamp (32) · 10 data (16) · 12 use (8) · 13 room (16) ·
//   15 length (16): the record bytes read, header included · 17 the record's 42-byte header.
// The length is what the data and every bound check is measured by, so a record whose first
// header word disagrees with the item that pointed to it can never be cut short by a compaction.
inline constexpr int kSlotSize = 17 + kHeaderSize;

inline constexpr std::uint8_t kUseWhole = 1;  // the whole record is held
inline constexpr std::uint8_t kUseItems = 2;  // only the header and the child items
inline constexpr std::uint8_t kUseFree = 3;

inline constexpr std::int16_t kModeRecords = 1;
inline constexpr std::int16_t kModeAttributes = 2;

struct MapCacheBlock {
  std::uint8_t* buffer = nullptr;
  std::uint16_t size = 0;
  std::uint16_t base = 0;    // bytes at the start that never move (a database's catalogue)
  std::uint16_t bottom = 0;  // bytes used from the start, the fixed ones included
  std::uint16_t top = 0;     // bytes used by slots at the end
  std::int16_t mode = kModeRecords;
  // The attribute block held in mode 2.
  std::int32_t attr_map = -1, attr_start = 0, attr_length = 0;
  std::int32_t attr_valid = 0;  // of its bytes, those the read delivered
  // Grows whenever held data may have moved or gone (compaction, emptying, eviction, resizing):
  // a user holding a place in the block finds its record again when it changed.
  std::uint32_t generation = 0;

  int slots() const { return top / kSlotSize; }
  std::uint16_t free_space() const { return static_cast<std::uint16_t>(size - bottom - top); }
};

// One slot, copied out of the block.
struct MapCacheSlot {
  std::int16_t map = 0;
  std::int32_t offset = 0;
  std::int32_t stamp = 0;
  std::uint16_t data = 0;
  std::uint8_t use = kUseFree;
  std::uint16_t room = 0;
  std::uint16_t length = 0;
  std::uint8_t header[kHeaderSize] = {};
};

// Slot `index` (from 1); false when the index is beyond the slots in use.
bool cache_slot(const MapCacheBlock& c, int index, MapCacheSlot& out);
void cache_put_slot(MapCacheBlock& c, int index, const MapCacheSlot& s);
// The slot's use, map and offset without copying it.
std::uint8_t cache_slot_use(const MapCacheBlock& c, int index);
// The data bytes a slot holds: the record less its header (use 1) or its child items (use 2).
std::uint32_t cache_held_bytes(const MapCacheSlot& s);

// The slot holding (map, offset), or -1; a database cache (`database`) finds nothing while it
// holds the attribute block.
int cache_find(const MapCacheBlock& c, int map, std::int32_t offset, bool database);

// Drops every slot and sets the mode (records or the attribute block).
void cache_empty(MapCacheBlock& c, std::int16_t mode);

// Removes free slots and cuts every room to what its slot holds, keeping data and slots in order.
void cache_compact(MapCacheBlock& c);

// Reads the record of `length` bytes at `offset` of map `map` into the cache through the file
// table. Returns the status (4 seek, 5 short read) and the slot in `index`, -1 when the record
// does not fit even into the emptied cache.
std::int16_t cache_load(MapCacheBlock& c, const MapFileOps& files, void* file, int map, std::int32_t offset,
                        std::uint16_t length, int& index);

// Places a copy of a record's header and held bytes (`cache_held_bytes` of the use) without scratch, first in a free slot or the
// free space; when there is no room, the records whose stamp is greater than `stamp` are evicted,
// greatest first, as long as that frees enough (each evicted one is reported to `evicted`). The
// slot, or -1 when the record is not placed.
using CacheEvicted = void (*)(void* arg, const MapCacheSlot& slot);
int cache_place_copy(MapCacheBlock& c, int map, std::int32_t offset, const std::uint8_t* header,
                     std::uint16_t length, std::uint8_t use, const std::uint8_t* data, std::int32_t stamp,
                     CacheEvicted evicted, void* arg);

}  // namespace mr_detail
