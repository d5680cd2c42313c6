/*
 * Keeps the nodes, locations and links of the screen in one memory block and answers searches and
 * picks from it. The block holds three packed arrays, nodes, then locations, then links, each
 * sorted by ID for a halving search. Links and locations refer to nodes by byte offset, so adding
 * or removing a node must correct those references before links are searched again. A nonzero
 * `map_cache_reset` has to come first, and both end nodes must be present before a link is added.
 * The distance functions at the end also work without a cache.
 */
#include "mapview/map_cache.h"

#include <algorithm>
#include <cstring>

#include "mapview/map_state.h"

namespace {

constexpr std::int32_t kNodeSize = sizeof(CachedNode);
constexpr std::int32_t kLocationSize = sizeof(CachedLocation);
constexpr std::int32_t kLinkSize = sizeof(CachedLink);

ScreenObjectCache& cache() { return map_state().cache; }
std::uint8_t* base() { return cache().block.get(); }

template <class T>
T load(std::int32_t position) {
  T v;
  // A region may begin at an offset its type is not aligned for, so entries are copied with memcpy
  // instead of being reached through a typed pointer.
  std::memcpy(&v, base() + position, sizeof v);
  return v;
}
template <class T>
void store(std::int32_t position, const T& v) {
  std::memcpy(base() + position, &v, sizeof v);
}

std::int32_t node_pos(int i) { return cache().node_region + i * kNodeSize; }
std::int32_t location_pos(int i) { return cache().location_region + i * kLocationSize; }
std::int32_t link_pos(int i) { return cache().link_region + i * kLinkSize; }

// Must run after each change of a count: locations begin where the nodes end and links where the
// locations end, and entry positions are derived from these starts.
void recompute_regions() {
  ScreenObjectCache& c = cache();
  c.node_region = 0;
  c.location_region = c.node_count * kNodeSize;
  c.link_region = c.location_region + c.location_count * kLocationSize;
}

// Copies a label with its terminator, cut to the entry's field.
void copy_label(char* field, int size, const char* text) {
  std::memset(field, 0, static_cast<std::size_t>(size));
  if (text == nullptr) return;
  std::size_t n = 0;
  while (n + 1 < static_cast<std::size_t>(size) && text[n] != '\0') ++n;
  std::memcpy(field, text, n);
}

// The 16 key bytes of a link: the IDs of its two node entries.
void link_key(const CachedLink& l, char out[16]) {
  // The ID sits at the start of a node entry, so eight bytes from the offset are the ID. The order
  // of links depends on these IDs, which is why links cannot be searched while `from` and `to` are
  // out of date.
  std::memcpy(out, base() + l.from, 8);
  std::memcpy(out + 8, base() + l.to, 8);
}

int compare_key(char kind, int index, const char* key1, const char* key2) {
  if (kind == 'n') return std::memcmp(key1, base() + node_pos(index), 8);
  if (kind == 'l') return std::memcmp(key1, base() + location_pos(index), 8);
  char k[16];
  link_key(load<CachedLink>(link_pos(index)), k);
  const int c = std::memcmp(key1, k, 8);
  return c != 0 ? c : std::memcmp(key2, k + 8, 8);
}

int count_of(char kind) {
  const ScreenObjectCache& c = cache();
  return kind == 'n' ? c.node_count : kind == 'l' ? c.location_count : c.link_count;
}
std::int32_t size_of(char kind) { return kind == 'n' ? kNodeSize : kind == 'l' ? kLocationSize : kLinkSize; }
std::int32_t pos_of(char kind, int i) {
  return kind == 'n' ? node_pos(i) : kind == 'l' ? location_pos(i) : link_pos(i);
}
bool known_kind(char kind) { return kind == 'n' || kind == 'l' || kind == 'k'; }

// Bytes from entry `index` of `kind` to the end of the last region.
std::int32_t bytes_behind(char kind, int index) {
  const ScreenObjectCache& c = cache();
  const std::int32_t end = c.link_region + c.link_count * kLinkSize;
  return end - pos_of(kind, index);
}

// Opens a gap of the kind's size at `index`: false (nothing changed) when the block has no
// more than that many free bytes.
bool open_gap(char kind, int index) {
  ScreenObjectCache& c = cache();
  const std::int32_t size = size_of(kind);
  if (size >= c.free_bytes) return false;
  const std::int32_t at = pos_of(kind, index);
  // One move shifts the rest of this region and the regions behind it. It must precede the count
  // change, because the position and the length come from the old layout.
  std::memmove(base() + at + size, base() + at, static_cast<std::size_t>(bytes_behind(kind, index)));
  c.free_bytes -= size;
  if (kind == 'n') ++c.node_count;
  else if (kind == 'l') ++c.location_count;
  else ++c.link_count;
  recompute_regions();
  return true;
}

// Slides everything behind the entry over it. References to nodes are left as they are, so
// removing a node needs `drop_refs` afterwards.
void close_gap(char kind, int index) {
  ScreenObjectCache& c = cache();
  const std::int32_t size = size_of(kind);
  const std::int32_t at = pos_of(kind, index);
  const std::int32_t behind = bytes_behind(kind, index) - size;
  std::memmove(base() + at, base() + at + size, static_cast<std::size_t>(behind));
  c.free_bytes += size;
  if (kind == 'n') --c.node_count;
  else if (kind == 'l') --c.location_count;
  else --c.link_count;
  recompute_regions();
}

// After a node entry came in at `position`, every reference to it or a later node moves up.
void shift_refs_up(std::int32_t position) {
  const ScreenObjectCache& c = cache();
  for (int i = 0; i < c.location_count; ++i) {
    CachedLocation l = load<CachedLocation>(location_pos(i));
    // The test is `>=` because the entry that stood at `position` has itself moved. With entry
    // size S and a node put in at S, references 0, S and 2S become 0, 2S and 3S. The no-reference
    // mark must not be shifted.
    if (l.node != kCacheNoRef && l.node >= position) {
      l.node += kNodeSize;
      store(location_pos(i), l);
    }
  }
  for (int i = 0; i < c.link_count; ++i) {
    CachedLink k = load<CachedLink>(link_pos(i));
    if (k.from >= position) k.from += kNodeSize;
    if (k.to >= position) k.to += kNodeSize;
    store(link_pos(i), k);
  }
}

// After the node entry at `position` went: locations lose a reference to it, links that end at
// it go too, and references to later nodes move down.
void drop_refs(std::int32_t position) {
  for (int i = 0; i < cache().location_count; ++i) {
    CachedLocation l = load<CachedLocation>(location_pos(i));
    if (l.node == kCacheNoRef) continue;
    if (l.node == position) l.node = kCacheNoRef;
    else if (l.node > position) l.node -= kNodeSize;
    store(location_pos(i), l);
  }
  for (int i = 0; i < cache().link_count;) {
    CachedLink k = load<CachedLink>(link_pos(i));
    if (k.from == position || k.to == position) {
      // The following link slides into slot i, so i is not advanced. Node offsets stay valid
      // meanwhile, as links lie behind the nodes.
      close_gap('k', i);
      continue;
    }
    if (k.from > position) k.from -= kNodeSize;
    if (k.to > position) k.to -= kNodeSize;
    store(link_pos(i), k);
    ++i;
  }
}

bool near(std::int16_t a, std::int16_t b) {
  const int d = a - b;
  return d >= -kCachePickUnits && d <= kCachePickUnits;
}

}  // namespace

void map_cache_reset(int mode) {
  ScreenObjectCache& c = cache();
  if (mode == 0) {
    c.block.reset();
    c.free_bytes = 0;
  } else {
    // The new block replaces any old one, so a reset with a nonzero mode also empties a cache in
    // use.
    c.block = std::make_unique<std::uint8_t[]>(kCacheBytes);
    c.free_bytes = kCacheBytes;
  }
  c.node_count = c.location_count = c.link_count = 0;
  recompute_regions();
}

bool map_cache_active() { return cache().block != nullptr; }

CacheFind map_cache_find(char kind, const char* key1, const char* key2) {
  CacheFind f;
  if (!map_cache_active() || !known_kind(kind) || key1 == nullptr || (kind == 'k' && key2 == nullptr)) return f;
  // On a miss `low` ends at the slot that keeps the order: among A, C and E, a search for D tests
  // C, then E, and ends with index 2. The index can equal the count, and the position is then the
  // end of the region.
  int low = 0, high = count_of(kind) - 1;
  while (low <= high && !f.found) {
    const int middle = (low + high) / 2;
    const int c = compare_key(kind, middle, key1, key2);
    if (c < 0) high = middle - 1;
    else if (c > 0) low = middle + 1;
    else {
      f.found = true;
      low = middle;
    }
  }
  f.index = low;
  f.position = pos_of(kind, low);
  return f;
}

int map_cache_add_node(const char* id8, std::int16_t x, std::int16_t y, const char* label) {
  if (!map_cache_active()) return 0;
  const CacheFind f = map_cache_find('n', id8);
  CachedNode n{};
  if (f.found) {
    n = load<CachedNode>(f.position);
  } else {
    if (!open_gap('n', f.index)) return 0;
    std::memcpy(n.id, id8, 8);
    // Until this has run, references to later nodes point one entry too low and a link search
    // would compare the wrong IDs.
    shift_refs_up(f.position);
  }
  n.x = x;
  n.y = y;
  copy_label(n.label, kCachedNodeLabel, label);
  store(node_pos(f.index), n);
  return 1;
}

int map_cache_add_location(const char* id8, std::int16_t x, std::int16_t y, const char* label, std::int16_t colour) {
  if (!map_cache_active()) return 0;
  const CacheFind f = map_cache_find('l', id8);
  CachedLocation l{};
  if (!f.found) {
    if (!open_gap('l', f.index)) return 0;
    std::memcpy(l.id, id8, 8);
  } else {
    l = load<CachedLocation>(f.position);
  }
  l.x = x;
  l.y = y;
  l.colour = colour;
  // Adding a location again also drops its node reference, so `map_cache_attach_location` must be
  // called afresh.
  l.node = kCacheNoRef;
  copy_label(l.label, kCachedLocationLabel, label);
  store(location_pos(f.index), l);
  return 1;
}

int map_cache_add_link(const char* from8, const char* to8, const char* label, char link_type, char road_type) {
  if (!map_cache_active()) return 0;
  const CacheFind a = map_cache_find('n', from8), b = map_cache_find('n', to8);
  if (!a.found || !b.found) return 0;
  const CacheFind f = map_cache_find('k', from8, to8);
  // Opening a link gap moves only links, so the two node positions found above still hold. A to B
  // and B to A are separate entries.
  if (!f.found && !open_gap('k', f.index)) return 0;
  CachedLink k{};
  k.line_width = static_cast<std::int16_t>(map_state().styles.link_style + (link_type == 'B' ? 2 : 0));
  copy_label(k.label, kCachedLinkLabel, label);
  k.road_type = road_type;
  k.from = a.position;
  k.to = b.position;
  store(link_pos(f.index), k);
  return 1;
}

void map_cache_remove(char kind, const char* key1, const char* key2) {
  const CacheFind f = map_cache_find(kind, key1, key2);
  if (!f.found) return;
  // The gap is closed first because `drop_refs` works on the new layout; the old position tells it
  // which references to clear and which to lower. A removed node takes its links with it.
  close_gap(kind, f.index);
  if (kind == 'n') drop_refs(f.position);
}

bool map_cache_get_label(char kind, const char* key1, const char* key2, char* out, int out_size) {
  // Emptied before the search, so that a miss leaves an empty string and not old text.
  if (out_size > 0) out[0] = '\0';
  const CacheFind f = map_cache_find(kind, key1, key2);
  if (!f.found || out_size <= 0) return false;
  const char* label = nullptr;
  int size = 0;
  CachedNode n;
  CachedLocation l;
  CachedLink k;
  if (kind == 'n') {
    n = load<CachedNode>(f.position);
    label = n.label, size = kCachedNodeLabel;
  } else if (kind == 'l') {
    l = load<CachedLocation>(f.position);
    label = l.label, size = kCachedLocationLabel;
  } else {
    k = load<CachedLink>(f.position);
    label = k.label, size = kCachedLinkLabel;
  }
  std::size_t len = 0;
  while (static_cast<int>(len) < size && label[len] != '\0') ++len;
  // Leaves room for the terminator: 12 characters going into 8 bytes are cut to 7.
  if (static_cast<int>(len) >= out_size) len = static_cast<std::size_t>(out_size - 1);
  std::memcpy(out, label, len);
  out[len] = '\0';
  return true;
}

void map_cache_set_label(char kind, const char* key1, const char* key2, const char* text) {
  if (!known_kind(kind)) return;
  const CacheFind f = map_cache_find(kind, key1, key2);
  if (!f.found) return;
  if (kind == 'n') {
    CachedNode n = load<CachedNode>(f.position);
    copy_label(n.label, kCachedNodeLabel, text);
    store(f.position, n);
  } else if (kind == 'l') {
    CachedLocation l = load<CachedLocation>(f.position);
    copy_label(l.label, kCachedLocationLabel, text);
    store(f.position, l);
  } else {
    CachedLink k = load<CachedLink>(f.position);
    copy_label(k.label, kCachedLinkLabel, text);
    store(f.position, k);
  }
}

void map_cache_move(char kind, const char* id8, std::int16_t x, std::int16_t y) {
  // Links have no coordinates of their own but take them from their nodes, so moving a node moves
  // the ends of its links too.
  if (kind != 'n' && kind != 'l') return;
  const CacheFind f = map_cache_find(kind, id8);
  if (!f.found) return;
  if (kind == 'n') {
    CachedNode n = load<CachedNode>(f.position);
    n.x = x, n.y = y;
    store(f.position, n);
  } else {
    CachedLocation l = load<CachedLocation>(f.position);
    l.x = x, l.y = y;
    store(f.position, l);
  }
}

void map_cache_attach_location(const char* location8, const char* node8) {
  const CacheFind l = map_cache_find('l', location8), n = map_cache_find('n', node8);
  if (!l.found || !n.found) return;
  CachedLocation e = load<CachedLocation>(l.position);
  // Stores the node's offset, not its ID; when nodes are added or removed later, `shift_refs_up`
  // and `drop_refs` keep it right.
  e.node = n.position;
  store(l.position, e);
}

void map_cache_set_location_mark(const char* location8, std::int16_t colour) {
  const CacheFind f = map_cache_find('l', location8);
  if (!f.found) return;
  CachedLocation e = load<CachedLocation>(f.position);
  e.colour = colour;
  store(f.position, e);
}

// These return copies, so changing one does not alter the cache. The index must be below the count
// of its kind.
CachedNode map_cache_node(int index) { return load<CachedNode>(node_pos(index)); }
CachedLocation map_cache_location(int index) { return load<CachedLocation>(location_pos(index)); }
CachedLink map_cache_link(int index) { return load<CachedLink>(link_pos(index)); }
CachedNode map_cache_node_at_position(std::int32_t position) { return load<CachedNode>(position); }

int map_cache_node_at(std::int16_t x, std::int16_t y, char* id8, std::int16_t& out_x, std::int16_t& out_y) {
  if (!map_cache_active()) return 0;
  for (int i = 0; i < cache().node_count; ++i) {
    const CachedNode n = map_cache_node(i);
    // The first entry within range in ID order wins, not the nearest. The outputs get the entry's
    // own coordinates and are written only on a hit.
    if (near(n.x, x) && near(n.y, y)) {
      std::memcpy(id8, n.id, 8);
      out_x = n.x, out_y = n.y;
      return 1;
    }
  }
  return 0;
}

int map_cache_location_at(std::int16_t x, std::int16_t y, char* id8, std::int16_t& out_x, std::int16_t& out_y) {
  if (!map_cache_active()) return 0;
  for (int i = 0; i < cache().location_count; ++i) {
    const CachedLocation l = map_cache_location(i);
    if (near(l.x, x) && near(l.y, y)) {
      std::memcpy(id8, l.id, 8);
      out_x = l.x, out_y = l.y;
      return 1;
    }
  }
  return 0;
}

int map_cache_link_at(std::int16_t x, std::int16_t y, char* from8, char* to8, std::int16_t& x1, std::int16_t& y1,
                      std::int16_t& x2, std::int16_t& y2, std::int16_t& line_width) {
  if (!map_cache_active()) return 0;
  std::int32_t best_e = 9999, best_d1 = 9999;
  int best = -1;
  for (int i = 0; i < cache().link_count; ++i) {
    const CachedLink k = map_cache_link(i);
    const CachedNode a = map_cache_node_at_position(k.from), b = map_cache_node_at_position(k.to);
    const std::int32_t L = map_distance(map_screen_delta(a.x, b.x), map_screen_delta(a.y, b.y));
    const std::int32_t d1 = map_distance(map_screen_delta(a.x, x), map_screen_delta(a.y, y));
    const std::int32_t d2 = map_distance(map_screen_delta(b.x, x), map_screen_delta(b.y, y));
    // For a point on the line the distances to the ends add up to L. With L = 10, a point 5 along
    // and 2 aside has distances that round to 5 and 5, so e = 0 and it counts; 3 aside gives 6 +
    // 6, so e = 2 and it does not.
    std::int32_t e = L - (d1 + d2);
    if (e < 0) e = -e;
    if (e > 1) continue;
    // The smaller error wins; on equal errors it is the link whose `from` node is nearer to the
    // point.
    if (e < best_e || (e == best_e && d1 < best_d1)) {
      best_e = e, best_d1 = d1, best = i;
    }
  }
  if (best < 0) return 0;
  const CachedLink k = map_cache_link(best);
  const CachedNode a = map_cache_node_at_position(k.from), b = map_cache_node_at_position(k.to);
  std::memcpy(from8, a.id, 8);
  std::memcpy(to8, b.id, 8);
  x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  line_width = k.line_width;
  return 1;
}

namespace {

// The square root of `sum` rounded to the nearest: s with s * s <= sum < (s + 1)^2, plus one
// when s * s + s < sum.
std::uint64_t rounded_root(std::uint64_t sum, std::uint64_t hi) {
  // The loop keeps lo * lo <= sum < hi * hi, so the caller must pass a `hi` whose square is above
  // `sum`.
  std::uint64_t lo = 0;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (mid * mid <= sum) lo = mid;
    else hi = mid;
  }
  // As `sum` is whole, it lies past the square of lo + 0.5 exactly when it exceeds lo * lo + lo:
  // 30 gives 5, 31 gives 6.
  return lo * lo + lo < sum ? lo + 1 : lo;
}

}  // namespace

std::uint16_t map_distance(std::uint16_t dx, std::uint16_t dy) {
  const std::uint64_t sum = std::uint64_t{dx} * dx + std::uint64_t{dy} * dy;
  if (sum > 0xFFFFFFFFull) return 65535;
  const std::uint64_t s = rounded_root(sum, 65536);
  // The largest sum let through, 4294967295, rounds to 65536, which the cast would turn into 0;
  // hence the cap.
  return static_cast<std::uint16_t>(s > 65535 ? 65535 : s);
}

std::int64_t map_distance_wide(std::int64_t dx, std::int64_t dy) {
  // Screen distances of points inside 32-bit world coordinates stay far below 2^31.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  // Capping each side at 2^31 keeps the sum of squares within 2^63 and its root below the bound of
  // 2^32 passed on, so nothing overflows.
  const std::uint64_t ax = static_cast<std::uint64_t>(std::min(dx < 0 ? -dx : dx, kLimit));
  const std::uint64_t ay = static_cast<std::uint64_t>(std::min(dy < 0 ? -dy : dy, kLimit));
  return static_cast<std::int64_t>(rounded_root(ax * ax + ay * ay, std::uint64_t{1} << 32));
}
