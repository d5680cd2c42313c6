// The screen-object cache: every node, location and link the full redraw puts on the screen,
// with its screen point and label, in one block of 20000 bytes. Picks answer from it without
// reading the data files, a quick redraw repaints the network and the locations from it, and
// the labels of map objects live in its entries.
//
// The three kinds share the block back to back, nodes first, then locations, then links, each
// region packed and sorted by its key. Locations and links refer to node entries by their byte
// position in the block; inserting or removing a node moves those references with the entries.
#pragma once

#include <cstdint>
#include <memory>

#include "records/record_layout.h"

inline constexpr std::int32_t kCacheBytes = 20000;
inline constexpr std::int32_t kCacheNoRef = -1;
inline constexpr int kCachedNodeLabel = 24;      // 23 characters and the terminator
inline constexpr int kCachedLocationLabel = 26;  // 25
inline constexpr int kCachedLinkLabel = 21;      // 20
// Within this many screen units in both axes a cached node or location is under a point.
inline constexpr std::int16_t kCachePickUnits = 3;

#pragma pack(push, 1)
struct CachedNode {
  char id[8];
  char label[kCachedNodeLabel];
  std::int16_t x, y;
};
struct CachedLocation {
  char id[8];
  char label[kCachedLocationLabel];
  std::int16_t x, y;
  std::int16_t colour;  // 0..15 a box outline; -1 or 16 the location symbol
  std::int32_t node;    // position of the neighbourhood node's entry, kCacheNoRef none
};
struct CachedLink {
  std::int16_t line_width;
  char label[kCachedLinkLabel];
  char road_type;       // 'O' one-way and 'D' dual-way carry an arrow
  std::int32_t from;    // positions of the two node entries
  std::int32_t to;
};
#pragma pack(pop)
static_assert(sizeof(CachedNode) == 36);
static_assert(sizeof(CachedLocation) == 44);
static_assert(sizeof(CachedLink) == 32);
KV_FIELD_AT(CachedLocation, colour, 38);
KV_FIELD_AT(CachedLocation, node, 40);
KV_FIELD_AT(CachedLink, road_type, 23);
KV_FIELD_AT(CachedLink, from, 24);

struct ScreenObjectCache {
  std::unique_ptr<std::uint8_t[]> block;  // null: the cache is not active
  std::int32_t free_bytes = 0;
  std::int16_t node_count = 0, location_count = 0, link_count = 0;
  std::int32_t node_region = 0, location_region = 0, link_region = 0;  // offsets in the block
};

// 0 releases the block, 1 allocates a new one; both empty every region.
void map_cache_reset(int mode);
bool map_cache_active();

// 1 when the entry was inserted or updated, 0 when there was no room (the caller releases the
// cache then). An existing entry takes the new point and label; a location also its colour, and
// loses its node reference until it is attached again. A link needs both end nodes cached
// (otherwise 0); its line width is the current link line width, plus 2 for link type 'B'.
int map_cache_add_node(const char* id8, std::int16_t x, std::int16_t y, const char* label);
int map_cache_add_location(const char* id8, std::int16_t x, std::int16_t y, const char* label, std::int16_t colour);
int map_cache_add_link(const char* from8, const char* to8, const char* label, char link_type, char road_type);

// Kinds: 'n' node, 'l' location, 'k' link (key 2 is the to-node). Absent keys change nothing.
void map_cache_remove(char kind, const char* key1, const char* key2 = nullptr);
struct CacheFind {
  bool found = false;
  int index = 0;              // the entry, or where it would be inserted
  std::int32_t position = 0;  // its byte position in the block
};
CacheFind map_cache_find(char kind, const char* key1, const char* key2 = nullptr);
// Copies the label out (empty text when the entry is absent): false when absent.
bool map_cache_get_label(char kind, const char* key1, const char* key2, char* out, int out_size);
void map_cache_set_label(char kind, const char* key1, const char* key2, const char* text);
void map_cache_move(char kind, const char* id8, std::int16_t x, std::int16_t y);
void map_cache_attach_location(const char* location8, const char* node8);
void map_cache_set_location_mark(const char* location8, std::int16_t colour);

// The entries by index within their regions (tests, the labels of map objects).
CachedNode map_cache_node(int index);
CachedLocation map_cache_location(int index);
CachedLink map_cache_link(int index);
// The node entry at a byte position (a reference of a location or link).
CachedNode map_cache_node_at_position(std::int32_t position);

// 1 and the first node (locations: location), in ID order, within kCachePickUnits of the point
// in both axes; else 0.
int map_cache_node_at(std::int16_t x, std::int16_t y, char* id8, std::int16_t& out_x, std::int16_t& out_y);
int map_cache_location_at(std::int16_t x, std::int16_t y, char* id8, std::int16_t& out_x, std::int16_t& out_y);
// 1 and the link whose ends' distances to the point exceed its length by at most 1, the least
// excess winning and, on a tie, the one whose from-node is nearer the point.
int map_cache_link_at(std::int16_t x, std::int16_t y, char* from8, char* to8, std::int16_t& x1, std::int16_t& y1,
                      std::int16_t& x2, std::int16_t& y2, std::int16_t& line_width);

// The Euclidean length rounded to the nearest integer; 65535 when dx² + dy² leaves 32 bits.
std::uint16_t map_distance(std::uint16_t dx, std::uint16_t dy);
// The same rounding without the 16- and 32-bit limits, for points far off the screen.
std::int64_t map_distance_wide(std::int64_t dx, std::int64_t dy);
// |a - b| of two screen coordinates as map_distance takes it.
inline std::uint16_t map_screen_delta(std::int32_t a, std::int32_t b) {
  const std::int32_t d = a > b ? a - b : b - a;
  return static_cast<std::uint16_t>(d > 65535 ? 65535 : d);
}
