/*
 * Keeps file records in one block of memory and finds them by a linear search over fixed-size
 * slots. A record enters through cache_load, which reads it from a file, or cache_place_copy,
 * which copies it from memory and may evict others; both get their place from make_slot. Slots are
 * copied out, changed and written back, so a change counts only after cache_put_slot. Compaction
 * can change slot numbers and data places, so neither may be held across a call that places a
 * record without checking the generation.
 */
#include "kartmap/mr_cache.h"

#include <cstring>

#include "kartmap/mr_bytes.h"

namespace mr_detail {

namespace {

// Slot 1 ends at the block's end: with a size of 17000 and 59-byte slots it starts at 16941, and
// slot 2 at 16882.
std::uint8_t* slot_at(const MapCacheBlock& c, int index) {
  return c.buffer + c.size - static_cast<std::size_t>(index) * kSlotSize;
}

// What a slot needs: its held bytes and the slot itself.
std::uint16_t needed_room(const MapCacheSlot& s) { return static_cast<std::uint16_t>(cache_held_bytes(s) + kSlotSize); }

// The first free slot whose room holds `need`, or -1.
int reusable_slot(const MapCacheBlock& c, std::uint32_t need) {
  for (int i = 1; i <= c.slots(); ++i) {
    MapCacheSlot s;
    cache_slot(c, i, s);
    if (s.use == kUseFree && s.room >= need) return i;
  }
  return -1;
}

std::uint32_t free_rooms(const MapCacheBlock& c) {
  std::uint32_t sum = 0;
  for (int i = 1; i <= c.slots(); ++i) {
    MapCacheSlot s;
    cache_slot(c, i, s);
    // A room includes the slot's own bytes, because a compaction gives back both the data and the
    // slot.
    if (s.use == kUseFree) sum += s.room;
  }
  return sum;
}

// A slot for `held` data bytes: a free one with room enough, else, after a compaction when the
// free slots together make the room, a new one below the lowest. -1 when there is no room.
int make_slot(MapCacheBlock& c, std::uint16_t held) {
  const std::uint32_t need = std::uint32_t{held} + kSlotSize;
  int index = -1;
  if (c.free_space() < need) {
    index = reusable_slot(c, need);
    // Compacts only when that is sure to make the room. The index stays -1, so a new slot is then
    // cut from the joined free space.
    if (index < 0 && free_rooms(c) + c.free_space() >= need) cache_compact(c);
  }
  if (index > 0) return index;
  if (c.free_space() < need) return -1;
  MapCacheSlot s;
  s.data = c.bottom;
  s.room = static_cast<std::uint16_t>(need);
  // The slot stays free until the caller has filled it, so a failed read leaves it reusable.
  s.use = kUseFree;
  index = c.slots() + 1;
  c.top = static_cast<std::uint16_t>(c.top + kSlotSize);
  c.bottom = static_cast<std::uint16_t>(c.bottom + held);
  cache_put_slot(c, index, s);
  return index;
}

}  // namespace

bool cache_slot(const MapCacheBlock& c, int index, MapCacheSlot& out) {
  if (c.buffer == nullptr || index < 1 || index > c.slots()) return false;
  const std::uint8_t* p = slot_at(c, index);
  out.map = static_cast<std::int16_t>(u16(p));
  out.offset = s32(p + 2);
  out.stamp = s32(p + 6);
  out.data = u16(p + 10);
  out.use = p[12];
  out.room = u16(p + 13);
  out.length = u16(p + 15);
  std::memcpy(out.header, p + 17, kHeaderSize);
  return true;
}

// The index must be at least 1 and its slot must lie within the block; make_slot raises `top`
// before it writes a new one.
void cache_put_slot(MapCacheBlock& c, int index, const MapCacheSlot& s) {
  std::uint8_t* p = slot_at(c, index);
  put16(p, static_cast<std::uint16_t>(s.map));
  put32(p + 2, static_cast<std::uint32_t>(s.offset));
  put32(p + 6, static_cast<std::uint32_t>(s.stamp));
  put16(p + 10, s.data);
  p[12] = s.use;
  put16(p + 13, s.room);
  put16(p + 15, s.length);
  std::memcpy(p + 17, s.header, kHeaderSize);
}

std::uint8_t cache_slot_use(const MapCacheBlock& c, int index) {
  if (c.buffer == nullptr || index < 1 || index > c.slots()) return kUseFree;
  return slot_at(c, index)[12];
}

std::uint32_t cache_held_bytes(const MapCacheSlot& s) {
  if (s.use == kUseFree) return 0;
  if (s.use == kUseItems) {
    // With 2 in byte 8 and 7 in the word at 24, five items or 70 bytes are held. The result can
    // exceed 16 bits, so callers must bound it before narrowing.
    const int first = s.header[8], count = u16(s.header + 24);
    return count > first ? static_cast<std::uint32_t>(count - first) * kItemSize : 0;
  }
  return s.length > kHeaderSize ? s.length - kHeaderSize : 0u;
}

int cache_find(const MapCacheBlock& c, int map, std::int32_t offset, bool database) {
  if (c.buffer == nullptr || (database && c.mode == kModeAttributes)) return -1;
  for (int i = 1; i <= c.slots(); ++i) {
    const std::uint8_t* p = slot_at(c, i);
    // A freed slot keeps its old map and offset, so its use has to be tested too.
    if (p[12] != kUseFree && static_cast<std::int16_t>(u16(p)) == map && s32(p + 2) == offset) return i;
  }
  return -1;
}

void cache_empty(MapCacheBlock& c, std::int16_t mode) {
  // No bytes are cleared: a `top` of 0 puts the slots out of reach, and `bottom` returns to just
  // behind the fixed bytes.
  c.top = 0;
  c.bottom = c.base;
  c.mode = mode;
  c.attr_map = -1;
  ++c.generation;
}

void cache_compact(MapCacheBlock& c) {
  std::uint16_t bottom = c.base;
  int kept = 0;
  const int count = c.slots();
  for (int i = 1; i <= count; ++i) {
    MapCacheSlot s;
    cache_slot(c, i, s);
    if (s.use == kUseFree) continue;
    const auto held = static_cast<std::uint16_t>(cache_held_bytes(s));
    // Data lies in slot order, so each move goes down onto room already passed over.
    if (held > 0 && s.data != bottom) std::memmove(c.buffer + bottom, c.buffer + s.data, held);
    s.data = bottom;
    s.room = needed_room(s);
    bottom = static_cast<std::uint16_t>(bottom + held);
    // `kept` never passes `i`, so no slot still to be read is overwritten.
    cache_put_slot(c, ++kept, s);
  }
  c.bottom = bottom;
  c.top = static_cast<std::uint16_t>(kept * kSlotSize);
  ++c.generation;
}

std::int16_t cache_load(MapCacheBlock& c, const MapFileOps& files, void* file, int map, std::int32_t offset,
                        std::uint16_t length, int& index) {
  index = -1;
  if (c.buffer == nullptr || length < kHeaderSize) return kMrOk;
  const auto held = static_cast<std::uint16_t>(length - kHeaderSize);
  // The first try works with the cache as it stands, the second with an emptied one. With size
  // 17000 and base 33, a record of 8500 bytes needs 8458 + 59 + 8500 = 17017 of 16967 bytes, so
  // both fail: the index stays -1, the status is kMrOk, and the earlier records are gone.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int slot = c.mode == kModeAttributes ? -1 : make_slot(c, held);
    // The record is read whole into the free space above the bottom before its data moves to
    // the slot's place.
    if (slot > 0 && c.free_space() >= length) {
      MapCacheSlot s;
      cache_slot(c, slot, s);
      std::uint8_t* scratch = c.buffer + c.bottom;
      if (files.seek(file, offset, 0) != 0) return kMrSeekFailed;
      // Read as one item of `length` bytes, so a partial read returns 0 and the slot is not
      // written.
      if (files.read(scratch, length, 1, file) != 1) return kMrShortRead;
      std::memcpy(s.header, scratch, kHeaderSize);
      std::memmove(c.buffer + s.data, scratch + kHeaderSize, held);
      s.map = static_cast<std::int16_t>(map);
      s.offset = offset;
      s.stamp = 0;
      s.use = kUseWhole;
      s.length = length;
      cache_put_slot(c, slot, s);
      index = slot;
      return kMrOk;
    }
    if (attempt == 0) cache_empty(c, kModeRecords);
  }
  return kMrOk;
}

int cache_place_copy(MapCacheBlock& c, int map, std::int32_t offset, const std::uint8_t* header,
                     std::uint16_t length, std::uint8_t use, const std::uint8_t* data, std::int32_t stamp,
                     CacheEvicted evicted, void* arg) {
  if (c.buffer == nullptr || use == kUseFree || length < kHeaderSize) return -1;
  MapCacheSlot shape;
  std::memcpy(shape.header, header, kHeaderSize);
  shape.use = use;
  shape.length = length;
  // Child items are copied out of the record, so they never hold more than it.
  if (cache_held_bytes(shape) > length) return -1;
  const auto held = static_cast<std::uint16_t>(cache_held_bytes(shape));
  const std::uint32_t need = std::uint32_t{held} + kSlotSize;
  if (c.free_space() < need && reusable_slot(c, need) < 0) {
    // Room the farther records would free, counted before any of them goes.
    std::uint32_t room = std::uint32_t{c.free_space()} + free_rooms(c);
    for (int i = 1; i <= c.slots(); ++i) {
      MapCacheSlot s;
      cache_slot(c, i, s);
      if (s.use != kUseFree && s.stamp > stamp) room += s.room;
    }
    if (room < need) return -1;
    // Three records with rooms of 217 and stamps 10, 20 and 30 fill a block of 651 bytes. A new
    // one needing 217 with stamp 15 could gain 434, and the loop stops once stamp 30 has gone.
    while (std::uint32_t{c.free_space()} + free_rooms(c) < need) {
      int worst = -1;
      std::int32_t worst_stamp = stamp;
      for (int i = 1; i <= c.slots(); ++i) {
        MapCacheSlot s;
        cache_slot(c, i, s);
        // Starting from the new record's own stamp keeps records of equal stamp; among equal worst
        // ones the lowest slot goes.
        if (s.use != kUseFree && s.stamp > worst_stamp) worst = i, worst_stamp = s.stamp;
      }
      if (worst < 0) return -1;
      MapCacheSlot s;
      cache_slot(c, worst, s);
      // Reported before the slot is freed, so the callback still sees the use the record had.
      if (evicted != nullptr) evicted(arg, s);
      s.use = kUseFree;
      cache_put_slot(c, worst, s);
      // The data has not moved yet, but its room may be reused at once, so holders of its place
      // must look again.
      ++c.generation;
    }
  }
  const int slot = make_slot(c, held);
  if (slot < 0) return -1;
  MapCacheSlot s;
  cache_slot(c, slot, s);
  s.map = static_cast<std::int16_t>(map);
  s.offset = offset;
  s.stamp = stamp;
  s.use = use;
  s.length = length;
  std::memcpy(s.header, header, kHeaderSize);
  // `data` is not read when nothing is held.
  if (held > 0) std::memcpy(c.buffer + s.data, data, held);
  cache_put_slot(c, slot, s);
  return slot;
}

}  // namespace mr_detail
