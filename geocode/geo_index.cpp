#include "geocode/geo_index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include <bit>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "geocode/geo_util.h"

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t uint_le(const std::uint8_t* p, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr std::size_t kRecordBuffer = 512;
constexpr std::size_t kKeyMax = 80;

bool fail(GeoIndexContext* ctx, int code) {
  ctx->internal = code;
  return false;
}

bool check_header(GeoIndexContext* ctx, const std::uint8_t* h) {
  ctx->version = u16(h);
  ctx->type = u16(h + 2);
  ctx->header_blocks = u16(h + 4);
  ctx->dir_offset = u16(h + 6);
  ctx->subtable_count = u16(h + 8);
  ctx->convention = u16(h + 10);
  std::memcpy(ctx->kept, h + 12, 10);
  std::memcpy(ctx->signature, h + 22, 12);
  ctx->byte34 = h[34];
  ctx->byte35 = h[35];
  ctx->width = (h[34] & 3) + 2;
  if (ctx->version > 1) return false;
  if (std::memcmp(h + 22, "(C)", 3) != 0 || std::memcmp(h + 29, " KART", 5) != 0) return false;
  // A header area of no blocks, or of more blocks than the file holds, cannot be read.
  if (ctx->header_blocks == 0 || ctx->header_blocks > ctx->file_blocks) return false;
  return true;
}

// Directory entry k: descriptor offset and identifier; false when it lies outside the area.
bool dir_entry(const GeoIndexContext* ctx, int k, std::uint32_t* offset, std::uint32_t* id) {
  std::size_t at = static_cast<std::size_t>(ctx->dir_offset) + 8 * static_cast<std::size_t>(k);
  if (at + 8 > ctx->header_size) return false;
  *offset = uint_le(ctx->header + at, 4);
  *id = uint_le(ctx->header + at + 4, 4);
  return true;
}

// Key made from the caller's text as the selected subtable compares it.
std::size_t prepare_key(const GeoIndexContext* ctx, const char* text, char* key) {
  const GeoSubtable& d = ctx->selected;
  if (d.flags() & kGeoFlagVariable) {
    char tmp[kKeyMax];
    std::size_t n = std::strlen(text);
    if (n > kKeyMax - 1) n = kKeyMax - 1;
    std::memcpy(tmp, text, n);
    tmp[n] = 0;
    geoStripIgnored(key, tmp);
    return std::strlen(key);
  }
  if (d.flags() & kGeoFlagNumberLead) {
    std::size_t k = d.key_length() > ctx->width ? d.key_length() - static_cast<std::size_t>(ctx->width) : 0;
    if (k > kKeyMax - 1) k = kKeyMax - 1;
    geoStripIgnoredBounded(key, text, k);
    key[k] = 0;
    return std::strlen(key);
  }
  if (d.flags() & kGeoFlagNumeric) {
    std::memset(key, 0, 8);
    std::size_t n = std::strlen(text);
    std::memcpy(key, text, n < static_cast<std::size_t>(ctx->width) ? n : static_cast<std::size_t>(ctx->width));
    return static_cast<std::size_t>(ctx->width);
  }
  std::size_t n = std::strlen(text);
  if (n > kKeyMax - 1) n = kKeyMax - 1;
  std::memcpy(key, text, n);
  key[n] = 0;
  return n;
}

// Sign of record m against the prepared key; 2 when the record cannot be read.
bool record_at(GeoIndexContext* ctx, std::int32_t n, const std::uint8_t** fixed_out, const std::uint8_t** key_out,
               std::size_t* key_len_out);

int compare_record(GeoIndexContext* ctx, int id, std::int32_t m, const char* key) {
  if (!geoSelectSubtable(ctx, id)) return 2;
  const std::uint16_t flags = ctx->selected.flags();
  if ((flags & kGeoFlagShorter) && !(flags & (kGeoFlagNumeric | kGeoFlagNumberLead))) {
    // Compared where it lies: within the shorter length the record key needs no copy.
    const std::uint8_t* fixed = nullptr;
    const std::uint8_t* rkey = nullptr;
    std::size_t klen = 0;
    if (!record_at(ctx, m, &fixed, &rkey, &klen)) return 2;
    if (ctx->selected.fixed_length() + klen + 1 > kRecordBuffer) return fail(ctx, kGeoErrRecordLong), 2;
    const char* rk = reinterpret_cast<const char*>(rkey);
    std::size_t lr = strnlen(rk, klen), lk = std::strlen(key);
    return geoCollateBounded(rk, key, lr < lk ? lr : lk, 0);
  }
  std::uint8_t buf[kRecordBuffer];
  int len = geoReadRecord(ctx, id, m, buf, sizeof buf);
  if (len < 0) return 2;
  const GeoSubtable& d = ctx->selected;
  const std::uint8_t* rkey = buf + d.fixed_length();
  if (d.flags() & kGeoFlagNumeric) {
    // A key shorter than a number holds none; its bytes end at the buffer's end.
    if (len < ctx->width) return -1;
    std::uint32_t rn = uint_le(rkey, ctx->width);
    std::uint32_t kn = uint_le(reinterpret_cast<const std::uint8_t*>(key), ctx->width);
    return kn < rn ? 1 : -1;
  }
  if (d.flags() & kGeoFlagNumberLead) {
    if (len < ctx->width) return -1;
    rkey += ctx->width;
  }
  const char* rk = reinterpret_cast<const char*>(rkey);
  std::size_t lr = std::strlen(rk), lk = std::strlen(key);
  if (d.flags() & kGeoFlagShorter) return geoCollateBounded(rk, key, lr < lk ? lr : lk, 0);
  return geoCollateBounded(rk, key, lr > lk ? lr : lk, 1);
}

void copy_name(char* out, const char* name) {
  std::size_t n = std::strlen(name);
  if (n > 79) n = 79;
  std::memcpy(out, name, n);
  out[n] = 0;
}

constexpr int kMaxNames = 1024;  // names a name block can hold

// count × 2048 bytes from block into dst with positioned reads: the stream's own buffering would
// only copy each block once more.
bool read_exact(GeoIndexContext* ctx, std::int32_t block, std::int32_t count, std::uint8_t* dst) {
  if (ctx->fd < 0 || block < 0 || count <= 0 || block + count > ctx->file_blocks) return false;
  std::size_t want = static_cast<std::size_t>(count) * kGeoBlockSize;
  off_t at = static_cast<off_t>(block) * static_cast<off_t>(kGeoBlockSize);
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = pread(ctx->fd, dst + got, want - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t slot_of(std::int32_t block) { return static_cast<std::uint32_t>(block) % kGeoCacheSlots; }

GeoCacheEntry* entry_at(const GeoIndexContext* ctx, std::uint32_t slot) { return ctx->cache ? ctx->cache[slot] : nullptr; }

void drop_entry(GeoIndexContext* ctx, GeoCacheEntry* e) {
  for (GeoCacheEntry** p = &ctx->entries; *p; p = &(*p)->next)
    if (*p == e) {
      *p = e->next;
      break;
    }
  ctx->cache[e->slot] = nullptr;
  geoRelease(e);
}

void empty_cache(GeoIndexContext* ctx) {
  while (GeoCacheEntry* e = ctx->entries) {
    ctx->entries = e->next;
    ctx->cache[e->slot] = nullptr;
    geoRelease(e);
  }
}

// Every buffer forgets what it held: after the cache is emptied none of it may be trusted.
void forget_buffers(GeoIndexContext* ctx) {
  for (GeoBlockBuffer* b : {&ctx->pair, &ctx->halves[0], &ctx->halves[1]}) {
    b->block = -1;
    b->count = 0;
    b->stamp = 0;
  }
}

enum class Fill { kLoaded, kUncached, kFailed };

// Brings count blocks from block into the cache entry of its slot; kUncached when no memory can
// be had for it (the caller reads into its own buffer instead).
Fill cache_fill(GeoIndexContext* ctx, std::int32_t block, std::int32_t count, GeoCacheEntry** out) {
  if (!ctx->cache) {
    ctx->cache = static_cast<GeoCacheEntry**>(geoAlloc(kGeoCacheSlots * sizeof(GeoCacheEntry*)));
    if (!ctx->cache) return Fill::kUncached;
    for (std::uint32_t k = 0; k < kGeoCacheSlots; ++k) ctx->cache[k] = nullptr;
  }
  const std::uint32_t slot = slot_of(block);
  GeoCacheEntry* e = ctx->cache[slot];
  const std::size_t want = static_cast<std::size_t>(count) * kGeoBlockSize;
  if (!e || e->capacity < want) {
    if (e) drop_entry(ctx, e);
    // A run of two blocks may be a name block: room for the offsets of its names comes with it.
    const std::size_t names = count == kGeoCacheRun ? kMaxNames * sizeof(std::uint16_t) : 0;
    void* p = geoAlloc(sizeof(GeoCacheEntry) + want + names);
    if (!p) return Fill::kUncached;
    e = new (p) GeoCacheEntry();
    e->capacity = want;
    e->data = static_cast<std::uint8_t*>(p) + sizeof(GeoCacheEntry);
    if (names) e->names = reinterpret_cast<std::uint16_t*>(e->data + want);
    e->slot = slot;
    e->next = ctx->entries;
    ctx->entries = e;
    ctx->cache[slot] = e;
  }
  e->block = -1;
  e->count = 0;
  e->stamp = 0;
  e->name_count = 0;
  if (!read_exact(ctx, block, count, e->data)) return Fill::kFailed;
  e->block = block;
  e->count = count;
  e->stamp = ++ctx->loads;
  *out = e;
  return Fill::kLoaded;
}

// The cache entry the buffer's data lies in, while it still holds what the buffer took from it.
GeoCacheEntry* held_entry(const GeoIndexContext* ctx, const GeoBlockBuffer* buf) {
  if (buf->stamp == 0) return nullptr;
  GeoCacheEntry* e = entry_at(ctx, buf->slot);
  return e && e->stamp == buf->stamp ? e : nullptr;
}

long whole_blocks(std::int64_t size) { return size > 0 ? static_cast<long>(size / static_cast<std::int64_t>(kGeoBlockSize)) : 0; }

// A name block held in the pair buffer, with the offsets of its names found by walking them.
struct NameBlock {
  int n = 0;
  const std::uint8_t* data = nullptr;
  const std::uint16_t* name_at = nullptr;
  const char* name(int i) const { return reinterpret_cast<const char*>(data + name_at[i]); }
  std::uint16_t word(int i, int w) const { return u16(data + 4 + 4 * i + 2 * w); }
};

constexpr std::size_t kNameBlockSize = 2 * kGeoBlockSize;
// The zero-byte search below reads eight bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little);

// Finds the ends of the n names from `at` on, eight bytes at a time; false when they do not all
// end within the two blocks.
bool walk_names(const std::uint8_t* d, int n, std::size_t at, std::uint16_t* name_at) {
  name_at[0] = static_cast<std::uint16_t>(at);
  int ends = 0;
  for (std::size_t base = at; base < kNameBlockSize && ends < n; base += 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, d + base, std::min<std::size_t>(8, kNameBlockSize - base));
    if (kNameBlockSize - base < 8) v |= ~std::uint64_t{0} << (8 * (kNameBlockSize - base));
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t zeros = ~(((v & low7) + low7) | v | low7);  // 0x80 in each zero byte
    while (zeros != 0 && ends < n) {
      std::size_t pos = base + static_cast<std::size_t>(__builtin_ctzll(zeros) / 8);
      ++ends;
      if (ends < n) name_at[ends] = static_cast<std::uint16_t>(pos + 1);
      zeros &= zeros - 1;
    }
  }
  return ends == n;
}

// Loads and checks the name block of street-name record r. The offsets of its names are kept
// with the blocks (in the cache entry, or for the pair buffer's own memory in the context) so
// that a block already walked is not walked again.
bool load_name_block(GeoIndexContext* ctx, std::int32_t r, NameBlock* nb) {
  std::uint8_t buf[kRecordBuffer];
  if (geoReadRecord(ctx, kGeoSubStreets, r, buf, sizeof buf) < 0) return false;
  if (ctx->selected.fixed_length() < 2) return fail(ctx, kGeoErrNoSubtable);
  std::int32_t block = u16(buf);
  if (!geoReadBlocks(ctx, block, 2, &ctx->pair)) return false;
  const std::uint8_t* d = ctx->pair.data;
  nb->data = d;
  GeoCacheEntry* e = held_entry(ctx, &ctx->pair);
  if (e && e->name_count > 0) {
    nb->name_at = e->names;
    nb->n = e->name_count;
    return true;
  }
  nb->name_at = ctx->name_at;
  if (!e && ctx->names_read == ctx->pair.reads && ctx->name_count > 0) {
    nb->n = ctx->name_count;
    return true;
  }
  ctx->name_count = 0;
  int n = u16(d);
  std::size_t last = u16(d + 2);
  std::size_t at = 4 + 4 * static_cast<std::size_t>(n);
  // Counts, offsets and names must all stay within the two blocks.
  if (n == 0 || n > kMaxNames || at >= kNameBlockSize) return fail(ctx, kGeoErrRead);
  if (!walk_names(d, n, at, ctx->name_at)) return fail(ctx, kGeoErrRead);
  if (last != ctx->name_at[n - 1]) return fail(ctx, kGeoErrRead);
  ctx->name_count = n;
  ctx->names_read = ctx->pair.reads;
  nb->n = n;
  if (e && e->names) {
    std::memcpy(e->names, ctx->name_at, static_cast<std::size_t>(n) * sizeof(std::uint16_t));
    e->name_count = n;
    nb->name_at = e->names;
  }
  return true;
}

void stripped(const char* name, char* out) {
  char tmp[kKeyMax];
  copy_name(tmp, name);
  geoStripIgnored(out, tmp);
}

// Sign of key against name: whole names, or within the key's length in partial mode.
int name_compare(const char* key, const char* name, bool partial) {
  if (!partial) return geoCollate(key, name);
  char sn[kKeyMax];
  stripped(name, sn);
  return -geoCollateBounded(sn, key, std::strlen(key), 1);
}

void fill_slot(const NameBlock& nb, int i, GeoStreetSlot* out) {
  out->block = static_cast<std::int16_t>(nb.word(i, 0));
  out->offset = nb.word(i, 1);
  copy_name(out->name, nb.name(i));
}

enum class Scan { kFound, kNearest, kStop, kContinue, kFailed };

// First entry of the name block of record r + 1, if there is one.
bool first_of_next(GeoIndexContext* ctx, std::int32_t r, GeoStreetSlot* out) {
  if (r + 1 >= geoSubtableCount(ctx, kGeoSubStreets)) return false;
  NameBlock nb;
  if (!load_name_block(ctx, r + 1, &nb)) return false;
  fill_slot(nb, 0, out);
  return true;
}

// `text` is the name as given: an equal name is taken as the very one only when it is the same
// text character for character.
Scan scan_block(GeoIndexContext* ctx, std::int32_t r, const char* key, const char* text, bool partial, bool test_last,
                GeoStreetSlot* out) {
  NameBlock nb;
  if (!load_name_block(ctx, r, &nb)) return Scan::kFailed;
  if (test_last && !partial && geoCollate(key, nb.name(nb.n - 1)) > 0) return Scan::kContinue;
  if (partial) fill_slot(nb, nb.n - 1, out);  // provisional
  // The names are in collating order: the walk starts at the first name not below the key. The
  // walk's first name is the one the search last moved hi to, whose compare is kept.
  int lo = 0, hi = nb.n, at_hi = 0;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    int c = name_compare(key, nb.name(mid), partial);
    if (c > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
      at_hi = c;
    }
  }
  for (int i = lo; i < nb.n; ++i) {
    int c = i == hi ? at_hi : name_compare(key, nb.name(i), partial);
    if (c > 0) continue;
    if (c < 0) {
      if (!partial) return Scan::kStop;
      fill_slot(nb, i, out);
      return Scan::kNearest;
    }
    fill_slot(nb, i, out);
    if (std::strcmp(nb.name(i), text) != 0) {
      // An equal name that is not the same text: the next name may be the very one.
      if (i + 1 < nb.n) {
        if (std::strcmp(nb.name(i + 1), text) == 0) fill_slot(nb, i + 1, out);
      } else {
        GeoStreetSlot next;
        if (first_of_next(ctx, r, &next) && std::strcmp(next.name, text) == 0) *out = next;
      }
    }
    return Scan::kFound;
  }
  return Scan::kContinue;
}

}  // namespace


bool geoReadBlocks(GeoIndexContext* ctx, std::int32_t block, std::int32_t count, GeoBlockBuffer* buf) {
  if (!buf || !buf->own) return fail(ctx, kGeoErrNoBuffer);
  if (buf->block == block && buf->count == count && (buf->stamp == 0 || held_entry(ctx, buf))) return true;
  if (count <= 0 || static_cast<std::size_t>(count) * kGeoBlockSize > buf->size) return fail(ctx, kGeoErrNoBuffer);
  buf->block = -1;
  buf->count = 0;
  buf->stamp = 0;
  if (ctx->fd < 0 || block < 0 || block + count > ctx->file_blocks) return fail(ctx, kGeoErrRead);
  if (count <= kGeoCacheRun) {
    const std::uint32_t slot = slot_of(block);
    GeoCacheEntry* e = entry_at(ctx, slot);
    Fill f = Fill::kLoaded;
    if (!e || e->stamp == 0 || e->block != block || e->count != count) f = cache_fill(ctx, block, count, &e);
    if (f == Fill::kFailed) return fail(ctx, kGeoErrRead);
    if (f == Fill::kLoaded) {
      buf->data = e->data;
      buf->stamp = e->stamp;
      buf->slot = slot;
      buf->block = block;
      buf->count = count;
      ++buf->reads;
      return true;
    }
  }
  if (!read_exact(ctx, block, count, buf->own)) return fail(ctx, kGeoErrRead);
  buf->data = buf->own;
  buf->block = block;
  buf->count = count;
  ++buf->reads;
  return true;
}

int geoIndexOpen(GeoIndexContext* ctx, const char* path) {
  ctx->magic = kGeoContextMagic;
  ctx->internal = 0;
  ctx->selected_id = kGeoNoSubtable;
  empty_cache(ctx);
  forget_buffers(ctx);
  ctx->fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (ctx->fd < 0) return ctx->internal = kGeoErrOpen;
  struct stat st {};
  if (fstat(ctx->fd, &st) != 0) return ctx->internal = kGeoErrRead;
  ctx->file_blocks = whole_blocks(static_cast<std::int64_t>(st.st_size));
  // Block 0 tells how long the header area is; it is read once and kept.
  if (!ctx->header || ctx->header_size < kGeoBlockSize) return ctx->internal = kGeoErrNoBuffer;
  if (!read_exact(ctx, 0, 1, ctx->header)) return ctx->internal = kGeoErrRead;
  if (!check_header(ctx, ctx->header)) return ctx->internal = kGeoErrHeader;
  std::size_t area = static_cast<std::size_t>(ctx->header_blocks) * kGeoBlockSize;
  if (area != ctx->header_size) {
    auto* bigger = static_cast<std::uint8_t*>(geoAlloc(area));
    if (!bigger) return ctx->internal = kGeoErrNoBuffer;
    std::memcpy(bigger, ctx->header, kGeoBlockSize);
    geoRelease(ctx->header);
    ctx->header = bigger;
    ctx->header_size = area;
  }
  if (ctx->header_blocks > 1 && !read_exact(ctx, 1, ctx->header_blocks - 1, ctx->header + kGeoBlockSize))
    return ctx->internal = kGeoErrRead;
  // Every index this geocoder reads has street-name entries of 4 bytes; the slot layout
  // depends on it.
  if (geoSelectSubtable(ctx, kGeoSubStreets)) {
    if (ctx->selected.entry_size() != 4 || !(ctx->selected.flags() & kGeoFlagShorter))
      return ctx->internal = kGeoErrHeader;
  }
  ctx->internal = 0;
  return 0;
}

void geoIndexClose(GeoIndexContext* ctx) {
  if (ctx->fd >= 0) ::close(ctx->fd);
  ctx->fd = -1;
  ctx->selected_id = kGeoNoSubtable;
  empty_cache(ctx);
  forget_buffers(ctx);
}

void geoCacheRelease(GeoIndexContext* ctx) {
  empty_cache(ctx);
  forget_buffers(ctx);
  geoRelease(ctx->cache);
  ctx->cache = nullptr;
}

bool geoSelectSubtable(GeoIndexContext* ctx, int id) {
  if (ctx->magic != kGeoContextMagic || !ctx->header) return fail(ctx, kGeoErrContext);
  if (ctx->selected_id == id) return true;
  for (int k = 0; k < ctx->subtable_count; ++k) {
    std::uint32_t offset = 0, entry_id = 0;
    if (!dir_entry(ctx, k, &offset, &entry_id)) break;
    if (entry_id != static_cast<std::uint32_t>(id)) continue;
    if (offset == 0 || offset >= ctx->header_size || offset + 26 > ctx->header_size) break;
    for (int w = 0; w < 13; ++w) ctx->selected.word[w] = u16(ctx->header + offset + 2 * w);
    ctx->selected_data = offset + 26;
    ctx->selected_id = id;
    return true;
  }
  return fail(ctx, kGeoErrNoSubtable);
}

std::int32_t geoSubtableCount(GeoIndexContext* ctx, int id) {
  int saved = ctx->internal;
  if (!geoSelectSubtable(ctx, id)) {
    ctx->internal = saved;
    return 0;
  }
  return ctx->selected.count();
}

namespace {

// Where record n of the selected subtable lies in the header area: its fixed part and its key.
bool record_at(GeoIndexContext* ctx, std::int32_t n, const std::uint8_t** fixed_out, const std::uint8_t** key_out,
               std::size_t* key_len_out) {
  const GeoSubtable& d = ctx->selected;
  std::int64_t count = d.count();
  if (n < 0 || n >= count) return fail(ctx, kGeoErrRange);
  const std::uint8_t* area = ctx->header;
  const std::size_t end = ctx->header_size;
  std::size_t data = ctx->selected_data;
  std::size_t f = d.fixed_length();
  std::size_t nn = static_cast<std::size_t>(n);
  std::size_t fixed_table = (d.flags() & kGeoFlagFixedTable) ? static_cast<std::size_t>(count) * f : 0;
  auto outside = [&](std::size_t from, std::size_t len) { return from > end || len > end - from; };
  if (outside(data, fixed_table)) return fail(ctx, kGeoErrNoSubtable);
  const std::uint8_t* fixed = nullptr;
  const std::uint8_t* key = nullptr;
  std::size_t key_len = 0;
  if (!(d.flags() & kGeoFlagVariable)) {
    std::size_t k = d.key_length();
    std::size_t rec = k + f;
    std::size_t at = data + fixed_table + nn * rec;
    if (outside(at, rec) || d.key_offset() + k > rec) return fail(ctx, kGeoErrNoSubtable);
    if (fixed_table) {
      fixed = area + data + nn * f;
    } else {
      if (d.fixed_offset() + f > rec) return fail(ctx, kGeoErrNoSubtable);
      fixed = area + at + d.fixed_offset();
    }
    key = area + at + d.key_offset();
    key_len = k;
  } else if (d.flags() & kGeoFlagOffsetTable) {
    int w = d.key_length();
    if (w < 1 || w > 4) return fail(ctx, kGeoErrNoSubtable);
    std::size_t table = data + fixed_table;
    std::size_t tlen = static_cast<std::size_t>(count) * static_cast<std::size_t>(w);
    if (outside(table, tlen)) return fail(ctx, kGeoErrNoSubtable);
    std::size_t body = table + tlen;
    std::size_t from = nn == 0 ? 0 : uint_le(area + table + (nn - 1) * static_cast<std::size_t>(w), w);
    std::size_t to = uint_le(area + table + nn * static_cast<std::size_t>(w), w);
    if (to < from || outside(body + from, to - from)) return fail(ctx, kGeoErrNoSubtable);
    std::size_t len = to - from;
    std::size_t skip = fixed_table ? d.key_offset() : f + d.key_offset();
    if (skip > len) return fail(ctx, kGeoErrNoSubtable);
    fixed = fixed_table ? area + data + nn * f : area + body + from;
    key = area + body + from + skip;
    key_len = len - skip;
  } else {
    // Records follow each other; every step of the walk stays within the area.
    std::size_t at = data + fixed_table;
    std::size_t step_fixed = fixed_table ? 0 : f;
    for (std::size_t i = 0;; ++i) {
      if (at >= end) return fail(ctx, kGeoErrNoSubtable);
      const void* z = std::memchr(area + at, 0, end - at);
      if (!z) return fail(ctx, kGeoErrNoSubtable);
      std::size_t klen = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - (area + at));
      if (outside(at + klen + 1, step_fixed)) return fail(ctx, kGeoErrNoSubtable);
      if (i == nn) {
        key = area + at;
        key_len = klen;
        fixed = fixed_table ? area + data + nn * f : area + at + klen + 1;
        break;
      }
      at += klen + 1 + step_fixed;
    }
  }
  *fixed_out = fixed;
  *key_out = key;
  *key_len_out = key_len;
  return true;
}

}  // namespace

int geoReadRecord(GeoIndexContext* ctx, int id, std::int32_t n, std::uint8_t* buf, std::size_t size) {
  if (!geoSelectSubtable(ctx, id)) return -1;
  if (!buf || size == 0) return fail(ctx, kGeoErrNoBuffer), -1;
  const std::uint8_t* fixed = nullptr;
  const std::uint8_t* key = nullptr;
  std::size_t key_len = 0;
  if (!record_at(ctx, n, &fixed, &key, &key_len)) return -1;
  const std::size_t f = ctx->selected.fixed_length();
  if (f + key_len + 1 > size) return fail(ctx, kGeoErrRecordLong), -1;
  std::memcpy(buf, fixed, f);
  std::memcpy(buf + f, key, key_len);
  buf[f + key_len] = 0;
  return static_cast<int>(key_len);
}

std::int32_t geoKeySearch(GeoIndexContext* ctx, int id, const char* text, bool floor_mode) {
  if (!geoSelectSubtable(ctx, id)) return -1;
  const GeoSubtable& d = ctx->selected;
  if (!floor_mode && !(d.flags() & kGeoFlagVariable) && std::strlen(text) > d.key_length()) return -1;
  char key[kKeyMax + 8];
  prepare_key(ctx, text, key);
  std::int32_t low = 0, high = static_cast<std::int32_t>(d.count()) - 1;
  if (high < 0) return -1;
  bool found = false;
  while (low <= high) {
    std::int32_t mid = low + (high - low) / 2;
    int c = compare_record(ctx, id, mid, key);
    if (c == 2) return -1;
    if (c < 0) {
      low = mid + 1;
    } else {
      if (c == 0) found = true;
      high = mid - 1;
    }
  }
  if (!floor_mode) return found ? low : -1;
  if (found) return low;
  return low > 0 ? low - 1 : 0;
}

GeoLookup geoStreetLookup(GeoIndexContext* ctx, const char* text, bool partial, GeoStreetSlot* out) {
  if (!geoSelectSubtable(ctx, kGeoSubStreets)) return kGeoNotFound;
  if (!(ctx->selected.flags() & kGeoFlagShorter)) return fail(ctx, kGeoErrNoSubtable), kGeoNotFound;
  char key[kKeyMax];
  stripped(text, key);
  std::int32_t records = geoSubtableCount(ctx, kGeoSubStreets);
  std::int32_t r = -1;
  bool first_equal = false;
  if (ctx->selected.flags() & kGeoFlagNumeric) {
    // Numbered records (a running number ahead of each block's first name) are walked in order:
    // the last one whose name is not above the key leads to the name block.
    for (std::int32_t k = 0; k < records; ++k) {
      std::uint8_t buf[kRecordBuffer];
      int len = geoReadRecord(ctx, kGeoSubStreets, k, buf, sizeof buf);
      if (len < 0) return kGeoNotFound;
      if (len < ctx->width) return fail(ctx, kGeoErrNoSubtable), kGeoNotFound;
      const char* name = reinterpret_cast<const char*>(buf + ctx->selected.fixed_length() + ctx->width);
      std::size_t n = static_cast<std::size_t>(len - ctx->width);
      if (geoCollateBounded(name, key, n, 1) > 0) break;
      r = k;
    }
    if (r < 0) r = 0;
    if (records == 0) return kGeoNotFound;
  } else {
    r = geoKeySearch(ctx, kGeoSubStreets, key, true);
    if (r < 0) return kGeoNotFound;
    first_equal = compare_record(ctx, kGeoSubStreets, r, key) == 0;
  }
  GeoStreetSlot slot{};
  slot.block = -1;
  bool have_provisional = false;
  for (std::int32_t rec = first_equal && r > 0 ? r - 1 : r; rec < records; ++rec) {
    Scan s = scan_block(ctx, rec, key, text, partial, first_equal, &slot);
    have_provisional = partial && s != Scan::kFailed;
    if (s == Scan::kFailed || s == Scan::kStop) return kGeoNotFound;
    if (s == Scan::kFound) {
      *out = slot;
      return kGeoFound;
    }
    if (s == Scan::kNearest) {
      *out = slot;
      return kGeoNearest;
    }
    if (!first_equal) {
      if (!partial) return kGeoNotFound;
      // Every name of the block is below the key: the nearest following name opens the next block.
      GeoStreetSlot next;
      if (first_of_next(ctx, rec, &next)) slot = next;
      *out = slot;
      return kGeoNearest;
    }
  }
  if (have_provisional) {
    *out = slot;
    return kGeoNearest;
  }
  return kGeoNotFound;
}

int geoNameBlockCount(GeoIndexContext* ctx, std::int32_t r) {
  NameBlock nb;
  return load_name_block(ctx, r, &nb) ? nb.n : -1;
}

bool geoNameBlockEntry(GeoIndexContext* ctx, std::int32_t r, int i, GeoStreetSlot* out) {
  NameBlock nb;
  if (!load_name_block(ctx, r, &nb) || i < 0 || i >= nb.n) return false;
  fill_slot(nb, i, out);
  return true;
}
