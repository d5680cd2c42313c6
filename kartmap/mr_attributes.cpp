// The attribute records of a feature, read from the map's .ANN file through a block of the
// database buffer.
#include "kartmap/mr_map.h"

#include <algorithm>
#include <cstring>

#include "kartmap/mr_internal.h"

using namespace mr_detail;

// Walks the records from id->attributes plus *position and returns how many entries of `results`
// it filled. A record takes an entry whether or not its code was asked for, and *position moves
// past it, so a later call with the same id goes on from there.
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
  // The block is reused only when more than 256 of its bytes follow the list's start; a list
  // starting nearer the end is read anew.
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
    // Starting half a block early lets lists shortly before this one share the block.
    const std::int32_t start = std::max<std::int32_t>(id->attributes - kAttributeBlock / 2, 0);
    if (h->files.seek(h->ann_file, start, 0) != 0) {
      h->status = kMrSeekFailed;
      return 0;
    }
    // The read overwrites the cached records, so their slots must be dropped first.
    cache_empty(cache, kModeAttributes);
    // Near the end of the file the block holds fewer bytes: only those read are walked.
    cache.attr_valid = static_cast<std::int32_t>(h->files.read(block, 1, kAttributeBlock, h->ann_file));
    cache.attr_map = id->map;
    cache.attr_start = start;
    cache.attr_length = kAttributeBlock;
  }
  // With attributes 5000, attr_start 4000 and *position 12, the walk begins at byte 1012 of the
  // block.
  std::int64_t at = std::int64_t{id->attributes} - cache.attr_start + *position;
  const int most = std::min<int>(max_items, static_cast<int>(results.size()));
  int walked = 0;
  while (walked < most && at >= 0 && at + 4 <= cache.attr_valid) {
    const std::uint8_t* p = block + at;
    const std::uint16_t length = u16(p), type = u16(p + 2);
    // The length counts the record's own 4 header bytes; a smaller one would give no valid step to
    // the next record.
    if (length == 0 || length < 4 || at + length > cache.attr_valid) break;
    AttributeResult& out = results[static_cast<std::size_t>(walked)];
    out.size = static_cast<std::uint16_t>(length - 4);
    bool wanted = false;
    for (std::int16_t code : codes) {
      static constexpr std::uint16_t kType[10] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2};
      // Codes 0 to 7 match the type of the same number, 8 and 9 match types 1 and 2, and 10
      // matches every type.
      if (code == 10 || (code >= 0 && code < 10 && kType[code] == type)) wanted = true;
    }
    out.kind = type;
    if (wanted && type == 1) {
      out.kind = 8;
      if (out.room > 0 && out.dest != nullptr) {
        const std::size_t n = std::min<std::size_t>(out.room, length - 4u);
        if (n > 0) {
          std::memcpy(out.dest, p + 4, n);
          // The last byte copied becomes the terminator: "P0" stored with its zero is whole in a
          // room of 16, while a room of 2 gives "P".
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

