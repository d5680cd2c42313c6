// The keyed-file engine: a fixed-depth paged B-tree (root list in the header page, index pages,
// leaves or overflow chains) with copy-on-write commits and two alternating header copies.
//
// Every page the engine reads is checked before it is used (entry and record bounds, page
// numbers inside the file), so a damaged file disables the handle instead of sending a cursor
// outside a buffer. Walks over lists and chains are bounded by the page size and record length.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dos/dos_path.h"
#include "records/kf.h"
#include "records/kf_internal.h"
#include "records/kf_io.h"

namespace {

using u8 = std::uint8_t;

constexpr int kNone = -1;

inline int rd(const u8* b, int off) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8)));
}
inline void wr(u8* b, int off, int v) {
  b[off] = static_cast<u8>(v & 0xFF);
  b[off + 1] = static_cast<u8>((v >> 8) & 0xFF);
}
// An entry of an entry list: child word, key length byte, key, pad to an even size.
inline int entry_size(int key_len) { return (3 + key_len + 1) & ~1; }
// A leaf record: length word, key length word, record, pad to an even size.
inline int record_size(int len) { return (4 + len + 1) & ~1; }

// Search key K (k bytes) against stored key S (s bytes): true when K <= S.
inline bool key_at_or_below(const u8* key, int k, const u8* stored, int s) {
  int m = k < s ? k : s;
  int c = m > 0 ? std::memcmp(key, stored, static_cast<std::size_t>(m)) : 0;
  if (c != 0) return c < 0;
  return k <= s;
}

void set_error(KeyedFile* f, int code) {
  if (f->error_state == 0) f->error_state = static_cast<std::int16_t>(code);
}

int P(const KeyedFile* f) { return f->page_size; }
int page_count(const KeyedFile* f) { return rd(f->header_buffer, P(f) - 4); }
int stack_size(const KeyedFile* f) { return rd(f->header_buffer, P(f) - 6); }
bool valid_page(const KeyedFile* f, int page) { return page >= 3 && page < page_count(f); }

// Pages come from the file's cache when it holds them; every page read or written goes into it,
// and a write that fails takes the page out (what reached the disk is then unknown).
bool read_page(KeyedFile* f, int page, u8* buffer) {
  KfPageCache& cache = f->file->cache;
  if (const u8* cached = cache.find(page)) {
    std::memcpy(buffer, cached, static_cast<std::size_t>(P(f)));
    return true;
  }
  if (!kf_io::read_at(f->file->fd, buffer, static_cast<std::size_t>(P(f)),
                      static_cast<std::int64_t>(page) * P(f))) {
    return false;
  }
  cache.store(page, buffer);
  return true;
}
bool write_page(KeyedFile* f, int page, const u8* buffer) {
  KfPageCache& cache = f->file->cache;
  if (!kf_io::write_at(f->file->fd, buffer, static_cast<std::size_t>(P(f)),
                       static_cast<std::int64_t>(page) * P(f))) {
    cache.forget(page);
    return false;
  }
  cache.store(page, buffer);
  return true;
}

// Used length of an entry list that must end before `limit`, or -1 when it is malformed.
int list_used(const u8* b, int limit, int pages) {
  int o = 2;
  for (;;) {
    if (o + 2 > limit) return -1;
    int child = rd(b, o);
    if (child == 0) return o + 2;
    if (child < 3 || child >= pages || o + 3 > limit) return -1;
    int k = b[o + 2];
    if (k > kKfMaxKey) return -1;
    o += entry_size(k);
  }
}

// Used length of a leaf page, or -1 when a record does not fit its page.
int leaf_used_checked(const u8* b, int page_size) {
  int o = 2;
  for (;;) {
    if (o + 2 > page_size) return -1;
    int len = rd(b, o);
    if (len == 0) return o + 2;
    if (len < 0 || len > page_size - 8 || o + 4 > page_size) return -1;
    int k = rd(b, o + 2);
    if (k < 1 || k > kKfMaxKey || k > len) return -1;
    o += record_size(len);
  }
}

// Pages held in memory were checked when loaded, so these walks need no bounds checks.
int leaf_used(const u8* b) {
  int o = 2;
  while (rd(b, o) != 0) o += record_size(rd(b, o));
  return o + 2;
}
int index_used(const u8* b) {
  int o = 2;
  while (rd(b, o) != 0) o += entry_size(b[o + 2]);
  return o + 2;
}
int root_used(const KeyedFile* f) { return index_used(f->header_buffer); }

bool chain_head_ok(const KeyedFile* f, const u8* b) {
  int len = rd(b, 2), k = rd(b, 4);
  return valid_page(f, rd(b, 0)) && len > P(f) - 8 && len <= kKfMaxRecord && k >= 1 &&
         k <= kKfMaxKey && k <= len;
}

inline bool is_chain(const KeyedFile* f) { return rd(f->leaf_buffer, 0) != 0; }

// The header page of a file, checked the way the engine relies on it: a root list that fits
// before the free-page stack, stack entries naming pages of the file.
bool header_ok(const u8* h, int page_size) {
  int pages = rd(h, page_size - 4), n = rd(h, page_size - 6);
  if (pages < 5 || n < 0 || 2 * n + 6 + 4 > page_size) return false;
  int limit = page_size - 6 - 2 * n;
  int used = list_used(h, limit, pages);
  if (used < 0 || rd(h, 2) == 0) return false;
  for (int i = 0; i < n; ++i) {
    int v = rd(h, limit + 2 * i);
    if (v < 0) v = -v;
    if (v < 3 || v >= pages) return false;
  }
  return true;
}

enum Which { kIndex, kLeaf };

// The index or leaf buffer of a handle: a page of the file's cache shown in place, or the
// handle's own copy once it changes it.
struct Buffer {
  u8*& bytes;
  u8* own;
  int& slot;
  std::int16_t& page;
  std::int16_t& dirty;
};
Buffer buffer_of(KeyedFile* f, Which which) {
  if (which == kIndex) return {f->index_buffer, f->index_own, f->index_slot, f->index_page, f->index_dirty};
  return {f->leaf_buffer, f->leaf_own, f->leaf_slot, f->leaf_page, f->leaf_dirty};
}

// The buffer shows no page any more (its view, if any, is let go).
void drop_buffer(KeyedFile* f, Which which) {
  Buffer b = buffer_of(f, which);
  if (b.slot >= 0) f->file->cache.unpin(b.slot);
  b.slot = -1;
  b.bytes = b.own;
  b.page = kNone;
  b.dirty = 0;
}

// Before the handle changes its buffer: a shown page becomes the handle's own copy (`copy`
// false when the caller replaces every byte anyway).
void own_buffer(KeyedFile* f, Which which, bool copy = true) {
  Buffer b = buffer_of(f, which);
  if (b.slot < 0) return;
  if (copy) std::memcpy(b.own, b.bytes, static_cast<std::size_t>(P(f)));
  f->file->cache.unpin(b.slot);
  b.slot = -1;
  b.bytes = b.own;
  if (which == kIndex) f->index_entries_valid = false;
}

// Loads `page` into the index or leaf buffer, writing back a dirty buffer first. A cached page
// is shown in place; one the cache cannot hold is read into the handle's own buffer.
bool load(KeyedFile* f, Which which, int page) {
  Buffer b = buffer_of(f, which);
  if (b.page == page && page != kNone) return true;
  if (b.dirty) {
    if (!write_page(f, b.page, b.bytes)) {
      set_error(f, 102);
      return false;
    }
    b.dirty = 0;
  }
  drop_buffer(f, which);
  if (!valid_page(f, page)) {
    set_error(f, 104);
    return false;
  }
  KfPageCache& cache = f->file->cache;
  int slot = cache.pin(page);
  if (slot < 0) {
    if (!kf_io::read_at(f->file->fd, b.own, static_cast<std::size_t>(P(f)), static_cast<std::int64_t>(page) * P(f))) {
      set_error(f, 103);
      return false;
    }
    cache.store(page, b.own);
    slot = cache.pin(page);
  }
  if (slot >= 0) {
    b.slot = slot;
    b.bytes = const_cast<u8*>(cache.bytes(slot));
  }
  if (which == kIndex) f->index_entries_valid = false;
  // A page is checked once for what it is loaded as; the cache remembers that it passed.
  const u8* bytes = b.bytes;
  const bool leaf = rd(bytes, 0) == 0;
  const KfPageCache::Checked check =
      which == kIndex ? KfPageCache::kIndexPage : leaf ? KfPageCache::kLeafPage : KfPageCache::kChainHead;
  if (!cache.passed(page, check)) {
    bool ok;
    if (which == kIndex) {
      ok = leaf && list_used(bytes, P(f), page_count(f)) > 0;
    } else {
      ok = leaf ? leaf_used_checked(bytes, P(f)) > 0 : chain_head_ok(f, bytes);
    }
    if (!ok) {
      drop_buffer(f, which);
      set_error(f, 104);
      return false;
    }
    cache.mark(page, check);
  }
  b.page = static_cast<std::int16_t>(page);
  return true;
}

bool flush_buffer(KeyedFile* f, Which which) {
  std::int16_t& dirty = which == kIndex ? f->index_dirty : f->leaf_dirty;
  if (!dirty) return true;
  int page = which == kIndex ? f->index_page : f->leaf_page;
  if (!write_page(f, page, which == kIndex ? f->index_buffer : f->leaf_buffer)) {
    set_error(f, 102);
    return false;
  }
  dirty = 0;
  return true;
}


// The first entry at `at` (offsets into list b) whose key is >= K, by a binary search: the keys
// of a list are in ascending order with the empty key last. -1 when there is none.
int search_entries(const u8* b, const std::vector<std::int16_t>& at, const u8* key, int k) {
  std::size_t lo = 0, hi = at.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const int o = at[mid], s = b[o + 2];
    if (s == 0 || key_at_or_below(key, k, b + o + 3, s)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo < at.size() ? at[lo] : -1;
}

void find_offsets(const u8* b, std::vector<std::int16_t>& at) {
  at.clear();
  for (int o = 2; rd(b, o) != 0; o += entry_size(b[o + 2])) at.push_back(static_cast<std::int16_t>(o));
}

// find_entry over the index page in the buffer (hundreds of entries).
int find_index_entry(KeyedFile* f, const u8* key, int k) {
  if (f->index_slot >= 0) return search_entries(f->index_buffer, f->file->cache.entries(f->index_slot), key, k);
  if (!f->index_entries_valid) {
    find_offsets(f->index_buffer, f->index_entries);
    f->index_entries_valid = true;
  }
  return search_entries(f->index_buffer, f->index_entries, key, k);
}

// find_entry over the root list, whose offsets the file keeps while the list is unchanged.
int find_root_entry(KeyedFile* f, const u8* key, int k) {
  KfSharedFile* file = f->file;
  if (!file->root_entries_valid) {
    find_offsets(f->header_buffer, file->root_entries);
    file->root_entries_valid = true;
  }
  return search_entries(f->header_buffer, file->root_entries, key, k);
}

// Entry boundaries of a list around an offset. A duplicate's root cursor is an offset into its
// parent's root list, which may have changed since, so these never trust it to be a boundary.
int entry_after(const u8* b, int off) {
  int o = 2;
  while (o <= off && rd(b, o) != 0) o += entry_size(b[o + 2]);
  return o;  // may be the terminating word
}
int entry_before(const u8* b, int off) {
  int o = 2, prev = -1;
  while (o < off && rd(b, o) != 0) {
    prev = o;
    o += entry_size(b[o + 2]);
  }
  return prev;
}
int last_entry(const u8* b) { return entry_before(b, 0x7FFF); }

bool descend(KeyedFile* f, const u8* key, int k) {
  f->leaf_cursor = kNone;
  if (k < 0 || k > kKfMaxKey) return false;
  int r = find_root_entry(f, key, k);
  if (r < 0) {
    set_error(f, 104);
    return false;
  }
  f->root_cursor = static_cast<std::int16_t>(r);
  if (!load(f, kIndex, rd(f->header_buffer, r))) return false;
  int i = find_index_entry(f, key, k);
  if (i < 0) {
    set_error(f, 104);
    return false;
  }
  f->index_cursor = static_cast<std::int16_t>(i);
  if (!load(f, kLeaf, rd(f->index_buffer, i))) return false;
  if (is_chain(f)) {
    f->leaf_cursor = 2;
    return true;
  }
  const u8* b = f->leaf_buffer;
  int o = 2;
  while (rd(b, o) != 0 && !key_at_or_below(key, k, b + o + 4, rd(b, o + 2))) {
    o += record_size(rd(b, o));
  }
  f->leaf_cursor = static_cast<std::int16_t>(o);
  return true;
}

// Moves to the next index entry (and the next root entry when the index page ends) and loads
// its child. Returns the record length there, 0 at the end of the file, -1 on failure.
int step_to_next_entry(KeyedFile* f) {
  const u8* ix = f->index_buffer;
  int ic = f->index_cursor;
  ic += entry_size(ix[ic + 2]);
  if (rd(ix, ic) == 0) {
    int rc = entry_after(f->header_buffer, f->root_cursor);
    if (rd(f->header_buffer, rc) == 0) return 0;
    f->root_cursor = static_cast<std::int16_t>(rc);
    if (!load(f, kIndex, rd(f->header_buffer, rc))) return -1;
    ic = 2;
    if (rd(f->index_buffer, 2) == 0) {
      set_error(f, 104);
      return -1;
    }
  }
  f->index_cursor = static_cast<std::int16_t>(ic);
  if (!load(f, kLeaf, rd(f->index_buffer, ic))) return -1;
  f->leaf_cursor = 2;
  return rd(f->leaf_buffer, 2);  // 0 for an empty leaf: the end
}

int step_next(KeyedFile* f) {
  if (f->leaf_cursor < 0) return -1;
  if (!is_chain(f)) {
    const u8* b = f->leaf_buffer;
    int o = f->leaf_cursor;
    if (rd(b, o) != 0) o += record_size(rd(b, o));
    if (rd(b, o) != 0) {
      f->leaf_cursor = static_cast<std::int16_t>(o);
      return rd(b, o);
    }
  }
  int r = step_to_next_entry(f);
  if (r <= 0) f->leaf_cursor = kNone;
  return r;
}

int step_previous(KeyedFile* f) {
  if (f->leaf_cursor < 0) return -1;
  if (!is_chain(f) && f->leaf_cursor > 2) {
    const u8* b = f->leaf_buffer;
    int o = 2, prev = 2;
    while (o < f->leaf_cursor && rd(b, o) != 0) {
      prev = o;
      o += record_size(rd(b, o));
    }
    f->leaf_cursor = static_cast<std::int16_t>(prev);
    return rd(b, prev);
  }
  f->leaf_cursor = kNone;
  int ic = entry_before(f->index_buffer, f->index_cursor);
  if (ic < 0) {
    int rc = entry_before(f->header_buffer, f->root_cursor);
    if (rc < 0) return 0;
    f->root_cursor = static_cast<std::int16_t>(rc);
    if (!load(f, kIndex, rd(f->header_buffer, rc))) return -1;
    ic = last_entry(f->index_buffer);
    if (ic < 0) return -1;
  }
  f->index_cursor = static_cast<std::int16_t>(ic);
  if (!load(f, kLeaf, rd(f->index_buffer, ic))) return -1;
  int lc = 2;
  if (!is_chain(f)) {
    const u8* b = f->leaf_buffer;
    if (rd(b, 2) == 0) return -1;
    for (int o = 2; rd(b, o) != 0; o += record_size(rd(b, o))) lc = o;
  }
  f->leaf_cursor = static_cast<std::int16_t>(lc);
  return rd(f->leaf_buffer, lc);
}

bool matches(const KeyedFile* f, const void* key, int n) {
  const u8* b = f->leaf_buffer + f->leaf_cursor;
  return rd(b, 2) >= n && (n == 0 || std::memcmp(b + 4, key, static_cast<std::size_t>(n)) == 0);
}

// ---- page allocation --------------------------------------------------------------------------

bool kf_grow(KeyedFile* f) {
  u8* h = f->header_buffer;
  int n = stack_size(f), count = page_count(f), g = f->growth;
  if (root_used(f) + 2 * (n + g) + 6 > P(f)) {
    set_error(f, 107);
    return false;
  }
  // The new pages are written out in full (zeros, the last byte a blank: what a file extended by
  // its last byte reads as), not left as a hole. A page first written into a hole makes the
  // file system allocate a block, and a durable commit then waits for that allocation to be
  // journalled as well; written here, once per growth, the commits that later fill these pages
  // flush their data only.
  if (count + g > 0x7FFF) {
    set_error(f, 106);
    return false;
  }
  const std::size_t grown = static_cast<std::size_t>(g) * static_cast<std::size_t>(P(f));
  std::unique_ptr<u8[]> zeros(new (std::nothrow) u8[grown]());
  if (zeros) zeros[grown - 1] = 0x20;
  static const u8 blank = 0x20;
  const bool written = zeros ? kf_io::write_at(f->file->fd, zeros.get(), grown, static_cast<std::int64_t>(count) * P(f))
                             : kf_io::write_at(f->file->fd, &blank, 1, static_cast<std::int64_t>(count + g) * P(f) - 1);
  // Pages past the committed count may be cached from a change that was discarded.
  for (int p = count; p < count + g; ++p) f->file->cache.forget(p);
  if (!written) {
    set_error(f, 106);
    return false;
  }
  wr(h, P(f) - 4, count + g);
  // Page `count` is taken at once; the rest are pushed so that count + 1 is used next.
  for (int p = count + g - 1; p >= count + 1; --p) {
    ++n;
    wr(h, P(f) - 6 - 2 * n, p);
  }
  wr(h, P(f) - 6, n);
  wr(h, P(f) - 6 - 2 * n - 2, 0);
  f->header_dirty = 1;
  return true;
}

// Takes the last positive entry of the spare list, or 0 when it has none.
int take_spare(KfSharedFile* file) {
  std::vector<std::int16_t>& spare = file->spare;
  for (std::size_t i = spare.size(); i-- > 0;) {
    const int v = spare[i];
    if (v > 0) {
      spare[i] = spare.back();
      spare.pop_back();
      return v;
    }
  }
  return 0;
}

// Finds the pages of the file that nothing reaches: not the tree as this handle holds it (its
// index and leaf buffers may be newer than their pages on disk), not the free-page stack or the
// spare list, not a page the change in progress has taken. They are what an earlier open left
// over when its spare list did not fit the stack at close; they go on the spare list. Anything
// the walk cannot read or make sense of stops it with nothing collected: a page in use is never
// handed out. A page that merely looks like it points somewhere is kept too, which is safe.
void collect_unreached(KeyedFile* f) {
  KfSharedFile* file = f->file;
  file->unreached_collected = true;
  const int count = page_count(f), ps = P(f);
  std::vector<char> used(static_cast<std::size_t>(count), 0);
  auto mark = [&](int page) {
    if (page < 0) page = -page;
    if (page >= 0 && page < count) used[static_cast<std::size_t>(page)] = 1;
  };
  for (int p = 0; p < 3 && p < count; ++p) mark(p);
  const u8* h = f->header_buffer;
  const int n = stack_size(f);
  for (int i = 0; i < n; ++i) mark(rd(h, ps - 6 - 2 * n + 2 * i));
  for (int v : file->spare) mark(v);
  for (int v : file->taken) mark(v);
  if (f->index_page != kNone) mark(f->index_page);
  if (f->leaf_page != kNone) mark(f->leaf_page);

  auto buffers = std::make_unique<u8[]>(2 * static_cast<std::size_t>(ps));
  u8* index_copy = buffers.get();
  u8* page_copy = index_copy + ps;
  for (int r = 2; rd(h, r) != 0; r += entry_size(h[r + 2])) {
    const int ip = rd(h, r);
    if (!valid_page(f, ip)) return;
    mark(ip);
    const u8* ix = index_copy;
    if (ip == f->index_page) {
      ix = f->index_buffer;
    } else if (!read_page(f, ip, index_copy) || rd(index_copy, 0) != 0 ||
               list_used(index_copy, ps, count) < 0) {
      return;
    }
    for (int o = 2; rd(ix, o) != 0; o += entry_size(ix[o + 2])) {
      int page = rd(ix, o);
      const u8* b = page_copy;
      if (page == f->leaf_page) {
        b = f->leaf_buffer;
      } else if (!read_page(f, page, page_copy)) {
        return;
      }
      mark(page);
      // A chain: follow its pages. A leaf's word 0 is 0.
      for (int steps = 0; rd(b, 0) != 0 && steps < count; ++steps) {
        page = rd(b, 0);
        if (!valid_page(f, page)) break;
        mark(page);
        if (!read_page(f, page, page_copy)) return;
        b = page_copy;
      }
    }
  }
  for (int p = count - 1; p >= 3; --p) {
    if (!used[static_cast<std::size_t>(p)]) {
      file->spare.push_back(static_cast<std::int16_t>(p));
      file->spare_committed.push_back(static_cast<std::int16_t>(p));
    }
  }
}

// Takes a free page: a spare page (those are lost when the file closes, so they go first), else
// the first positive entry from the top of the stack, else one that no walk reaches, else a
// grown page.
int take_page(KeyedFile* f) {
  KfSharedFile* file = f->file;
  int page = take_spare(file);
  if (page == 0) {
    u8* h = f->header_buffer;
    const int n = stack_size(f);
    const int top = P(f) - 6 - 2 * n;
    for (int i = 0; i < n && page == 0; ++i) {
      const int off = top + 2 * i;
      const int v = rd(h, off);
      if (v > 0) {
        if (off != top) wr(h, off, rd(h, top));
        wr(h, top, 0);
        wr(h, P(f) - 6, n - 1);
        f->header_dirty = 1;
        page = v;
      }
    }
  }
  if (page == 0 && !file->unreached_collected) {
    collect_unreached(f);
    page = take_spare(file);
  }
  if (page == 0) {
    const int first = page_count(f);
    if (!kf_grow(f)) return -1;
    page = first;
  }
  file->taken.push_back(static_cast<std::int16_t>(page));
  return page;
}

// Room the stack keeps free for a growth and two root entries, so that it never starves the
// root list.
int stack_reserve(const KeyedFile* f) { return 2 * f->growth + 2 * entry_size(kKfMaxKey); }

bool stack_has_room(const KeyedFile* f) {
  return root_used(f) + 2 * (stack_size(f) + 1) + 6 + stack_reserve(f) <= P(f);
}

void push_stack(KeyedFile* f, int entry) {
  u8* h = f->header_buffer;
  const int n = stack_size(f) + 1;
  wr(h, P(f) - 6 - 2 * n, entry);
  wr(h, P(f) - 6, n);
  f->header_dirty = 1;
}

// Frees a page for this operation: it may not be reused before the operation is committed.
// The stack shares the header page with the root list, so a file that shrinks a long way can
// free more pages than the header can name; those wait on the spare list.
bool free_page(KeyedFile* f, int page) {
  if (stack_has_room(f)) {
    push_stack(f, -page);
  } else {
    f->file->spare.push_back(static_cast<std::int16_t>(-page));
  }
  return true;
}

// Before a header is written: spare pages move onto the stack as far as it has room, so that
// they outlive the open.
void settle_spare(KeyedFile* f) {
  std::vector<std::int16_t>& spare = f->file->spare;
  for (std::size_t i = spare.size(); i-- > 0 && stack_has_room(f);) {
    if (spare[i] <= 0) continue;
    push_stack(f, spare[i]);
    spare[i] = spare.back();
    spare.pop_back();
  }
}

void release_freed_pages(KeyedFile* f) {
  u8* h = f->header_buffer;
  int n = stack_size(f);
  for (int i = 0, off = P(f) - 6 - 2 * n; i < n; ++i, off += 2) {
    int v = rd(h, off);
    if (v < 0) wr(h, off, -v);
  }
  for (std::int16_t& v : f->file->spare) {
    if (v < 0) v = static_cast<std::int16_t>(-v);
  }
}

// ---- entry lists ------------------------------------------------------------------------------

void put_entry(u8* b, int off, int child, const u8* key, int k) {
  wr(b, off, child);
  b[off + 2] = static_cast<u8>(k);
  if (k > 0) std::memcpy(b + off + 3, key, static_cast<std::size_t>(k));
  if ((k & 1) == 0) b[off + 3 + k] = 0;
}

bool insert_root_entry(KeyedFile* f, int off, int child, const u8* key, int k) {
  u8* h = f->header_buffer;
  int used = root_used(f), e = entry_size(k);
  f->header_dirty = 1;
  if (used + 2 * stack_size(f) + e + 6 > P(f)) {
    set_error(f, 105);
    return false;
  }
  std::memmove(h + off + e, h + off, static_cast<std::size_t>(used - off));
  put_entry(h, off, child, key, k);
  f->file->root_entries_valid = false;
  return true;
}

void remove_root_entry(KeyedFile* f, int off) {
  u8* h = f->header_buffer;
  int used = root_used(f), e = entry_size(h[off + 2]);
  std::memmove(h + off, h + off + e, static_cast<std::size_t>(used - off - e));
  std::memset(h + used - e, 0, static_cast<std::size_t>(e));
  f->header_dirty = 1;
  f->file->root_entries_valid = false;
}

// Splits the index page in the buffer in two; the half holding the index cursor stays.
bool split_index(KeyedFile* f) {
  own_buffer(f, kIndex);
  u8* ix = f->index_buffer;
  u8* w = f->work_buffer;
  int used = index_used(ix), ic = f->index_cursor;
  f->header_dirty = 1;
  f->index_dirty = 1;
  f->index_entries_valid = false;
  int target = ix[ic + 2] == 0 ? ic : used / 2;
  int sp = 2, lower_last = -1;
  while (sp < target && rd(ix, sp) != 0) {
    lower_last = sp;
    sp += entry_size(ix[sp + 2]);
  }
  if (lower_last < 0 || rd(ix, sp) == 0) {
    set_error(f, 104);
    return false;
  }
  u8 key[kKfMaxKey];
  int k = ix[lower_last + 2];
  std::memcpy(key, ix + lower_last + 3, static_cast<std::size_t>(k));
  int np = take_page(f);
  if (np < 0) return false;
  std::memset(w, 0, static_cast<std::size_t>(P(f)));
  if (ic < sp) {
    // The lower part stays; the upper part moves to the new page and takes over the old root
    // entry, and the lower part gets a new root entry before it.
    std::memcpy(w + 2, ix + sp, static_cast<std::size_t>(used - sp));
    if (!write_page(f, np, w)) {
      set_error(f, 102);
      return false;
    }
    std::memset(ix + sp, 0, static_cast<std::size_t>(P(f) - sp));
    wr(f->header_buffer, f->root_cursor, np);
    return insert_root_entry(f, f->root_cursor, f->index_page, key, k);
  }
  std::memcpy(w + 2, ix + 2, static_cast<std::size_t>(sp - 2));
  if (!write_page(f, np, w)) {
    set_error(f, 102);
    return false;
  }
  std::memmove(ix + 2, ix + sp, static_cast<std::size_t>(used - sp));
  std::memset(ix + 2 + used - sp, 0, static_cast<std::size_t>(P(f) - (2 + used - sp)));
  f->index_cursor = static_cast<std::int16_t>(ic - (sp - 2));
  if (!insert_root_entry(f, f->root_cursor, np, key, k)) return false;
  f->root_cursor = static_cast<std::int16_t>(f->root_cursor + entry_size(k));
  return true;
}

bool insert_index_entry(KeyedFile* f, int child, const u8* key, int k) {
  int e = entry_size(k);
  if (index_used(f->index_buffer) + e > P(f) && !split_index(f)) return false;
  own_buffer(f, kIndex);
  u8* ix = f->index_buffer;
  int used = index_used(ix), ic = f->index_cursor;
  std::memmove(ix + ic + e, ix + ic, static_cast<std::size_t>(used - ic));
  put_entry(ix, ic, child, key, k);
  f->index_cursor = static_cast<std::int16_t>(ic + e);
  f->index_dirty = 1;
  f->index_entries_valid = false;
  return true;
}

bool delete_index_entry(KeyedFile* f) {
  own_buffer(f, kIndex);
  u8* ix = f->index_buffer;
  int ic = f->index_cursor, used = index_used(ix);
  int e = entry_size(ix[ic + 2]);
  if (ix[ic + 2] == 0) {
    // The empty-key entry closes the file's key range and is never removed.
    set_error(f, 104);
    return false;
  }
  std::memmove(ix + ic, ix + ic + e, static_cast<std::size_t>(used - ic - e));
  std::memset(ix + used - e, 0, static_cast<std::size_t>(e));
  f->index_dirty = 1;
  f->index_entries_valid = false;
  if (rd(ix, ic) != 0) return true;
  // The page's last entry went: its root entry must carry the new last key, or go.
  remove_root_entry(f, f->root_cursor);
  if (rd(ix, 2) == 0) {
    if (!free_page(f, f->index_page)) return false;
    drop_buffer(f, kIndex);
    return true;
  }
  int last = last_entry(ix);
  return insert_root_entry(f, f->root_cursor, f->index_page, ix + last + 3, ix[last + 2]);
}

bool is_last_leaf(const KeyedFile* f) { return f->index_buffer[f->index_cursor + 2] == 0; }

// Deletes the record at the cursor (a leaf record, or a whole chain).
bool delete_at_cursor(KeyedFile* f) {
  const int cur = f->leaf_cursor;
  f->leaf_cursor = kNone;
  if (is_chain(f)) {
    const int len = rd(f->leaf_buffer, 2), piece = P(f) - 8;
    int page = f->leaf_page, done = 0;
    const u8* b = f->leaf_buffer;
    for (;;) {
      done += len - done < piece ? len - done : piece;
      int next = rd(b, 0);
      if (!free_page(f, page)) return false;
      if (done == len) {
        if (next != 0) {
          set_error(f, 104);
          return false;
        }
        break;
      }
      if (!valid_page(f, next)) {
        set_error(f, 104);
        return false;
      }
      if (!read_page(f, next, f->work_buffer)) {
        set_error(f, 103);
        return false;
      }
      b = f->work_buffer;
      page = next;
    }
    drop_buffer(f, kLeaf);
    return delete_index_entry(f);
  }
  own_buffer(f, kLeaf);
  u8* b = f->leaf_buffer;
  int used = leaf_used(b), s = record_size(rd(b, cur));
  std::memmove(b + cur, b + cur + s, static_cast<std::size_t>(used - cur - s));
  std::memset(b + used - s, 0, static_cast<std::size_t>(s));
  f->leaf_dirty = 1;
  if (rd(b, 2) == 0 && !is_last_leaf(f)) {
    if (!free_page(f, f->leaf_page)) return false;
    drop_buffer(f, kLeaf);
    return delete_index_entry(f);
  }
  return true;
}

// ---- commit -----------------------------------------------------------------------------------

// Moves the changed leaf and index page to fresh pages (never overwriting a page the committed
// header reaches) and repoints their parents. `finish` ends the operation: outside a hold the
// pages it freed become reusable.
bool commit(KeyedFile* f, bool finish) {
  if (f->leaf_dirty) {
    if (f->index_page == kNone || rd(f->index_buffer, f->index_cursor) != f->leaf_page) {
      set_error(f, 104);
      return false;
    }
    int np = take_page(f);
    if (np < 0 || !free_page(f, f->leaf_page)) return false;
    f->leaf_page = static_cast<std::int16_t>(np);
    own_buffer(f, kIndex);
    wr(f->index_buffer, f->index_cursor, np);
    f->index_dirty = 1;
    f->index_entries_valid = false;
  }
  if (f->index_dirty) {
    if (rd(f->header_buffer, f->root_cursor) != f->index_page) {
      set_error(f, 104);
      return false;
    }
    int np = take_page(f);
    if (np < 0 || !free_page(f, f->index_page)) return false;
    f->index_page = static_cast<std::int16_t>(np);
    wr(f->header_buffer, f->root_cursor, np);
    f->header_dirty = 1;
  }
  if (finish && f->mode != 3) release_freed_pages(f);
  return true;
}

// Writes the dirty leaf and index pages, then the header to the other slot. The pages the new
// header names reach the disk before it does, so a crash never leaves a header that names
// pages still in flight.
int flush_all(KeyedFile* f) {
  if (!flush_buffer(f, kLeaf) || !flush_buffer(f, kIndex)) return -1;
  settle_spare(f);
  if (!f->header_dirty) {
    f->file->spare_committed = f->file->spare;
    return 0;
  }
  const int fd = f->file->fd;
  if (f->file->sync && !kf_io::sync(fd)) {
    set_error(f, 102);
    return -1;
  }
  u8* h = f->header_buffer;
  int g = rd(h, 0) % 3 + 1;
  wr(h, 0, g);
  wr(h, P(f) - 2, g);
  int slot = 3 - f->header_slot;
  if (!write_page(f, slot, h) || (f->file->sync && !kf_io::sync(fd))) {
    set_error(f, 102);
    return -1;
  }
  f->header_slot = static_cast<std::int16_t>(slot);
  f->header_dirty = 0;
  f->file->spare_committed = f->file->spare;
  return 0;
}

// Drops every change since the last header on disk.
bool revert(KeyedFile* f) {
  drop_buffer(f, kIndex);
  drop_buffer(f, kLeaf);
  f->header_dirty = 0;
  f->leaf_cursor = kNone;
  f->file->spare = f->file->spare_committed;
  f->file->taken.clear();
  f->file->cache.forget_checks();
  f->file->root_entries_valid = false;
  if (!read_page(f, f->header_slot, f->header_buffer) ||
      !header_ok(f->header_buffer, P(f))) {
    set_error(f, 103);
    return false;
  }
  return true;
}

// ---- write ------------------------------------------------------------------------------------

struct Work {
  int fill;
  int last;  // offset of the last record placed, -1 none
  int threshold;
};

bool emit(KeyedFile* f, Work& w) {
  u8* b = f->work_buffer;
  if (w.last < 0) return true;
  wr(b, w.fill, 0);
  std::memset(b + w.fill + 2, 0, static_cast<std::size_t>(P(f) - w.fill - 2));
  u8 key[kKfMaxKey];
  int k = rd(b, w.last + 2);
  std::memcpy(key, b + w.last + 4, static_cast<std::size_t>(k));
  int page = take_page(f);
  if (page < 0) return false;
  if (!write_page(f, page, b)) {
    set_error(f, 102);
    return false;
  }
  if (!insert_index_entry(f, page, key, k)) return false;
  wr(f->work_buffer, 0, 0);
  w.fill = 2;
  w.last = -1;
  return true;
}

bool needs_emit(const KeyedFile* f, const Work& w, int s) {
  return w.fill > w.threshold || w.fill + s + 2 > P(f);
}

bool place(KeyedFile* f, Work& w, const u8* entry, int s) {
  if (needs_emit(f, w, s) && !emit(f, w)) return false;
  std::memcpy(f->work_buffer + w.fill, entry, static_cast<std::size_t>(s));
  w.last = w.fill;
  w.fill += s;
  return true;
}

bool store_chain(KeyedFile* f, const u8* rec, int k, int len) {
  int head = take_page(f);
  if (head < 0 || !insert_index_entry(f, head, rec, k)) return false;
  u8* b = f->work_buffer;
  const int piece = P(f) - 8;
  int page = head, off = 0;
  for (;;) {
    int rest = len - off, n = rest < piece ? rest : piece;
    int next = 0;
    if (rest > piece && (next = take_page(f)) < 0) return false;
    std::memset(b, 0, static_cast<std::size_t>(P(f)));
    wr(b, 0, next);
    wr(b, 2, len);
    wr(b, 4, k);
    std::memcpy(b + 6, rec + off, static_cast<std::size_t>(n));
    if (!write_page(f, page, b)) {
      set_error(f, 102);
      return false;
    }
    off += n;
    if (next == 0) return true;
    page = next;
  }
}

bool exact_key_at_cursor(const KeyedFile* f, const u8* key, int k) {
  const u8* b = f->leaf_buffer + f->leaf_cursor;
  return rd(b, 0) != 0 && rd(b, 2) == k && std::memcmp(b + 4, key, static_cast<std::size_t>(k)) == 0;
}

bool write_record(KeyedFile* f, const u8* rec, int k, int len) {
  if (!descend(f, rec, k)) return false;
  if (exact_key_at_cursor(f, rec, k)) {
    if (!delete_at_cursor(f)) return false;
    // Removing the old record may have changed the index page; moving it to a fresh page now
    // keeps the second descent from writing it back over its committed page.
    if (f->index_dirty && !commit(f, false)) return false;
    if (!descend(f, rec, k)) return false;
  }
  const int p = P(f);
  const bool is_long = len > p - 8;
  const bool chain = is_chain(f);
  const int cur = f->leaf_cursor;
  const u8* lb = f->leaf_buffer;
  u8* wb = f->work_buffer;
  Work w{2, -1, p};
  // Appends at the end of the file fill leaves completely; inserts elsewhere split in halves.
  if (!is_long && !chain && leaf_used(lb) + len + 4 > p && !is_last_leaf(f)) w.threshold = p / 2;
  wr(wb, 0, 0);
  if (!chain) {
    for (int o = 2; o < cur;) {
      int s = record_size(rd(lb, o));
      if (!place(f, w, lb + o, s)) return false;
      o += s;
    }
  }
  if (is_long) {
    if (!emit(f, w) || !store_chain(f, rec, k, len)) return false;
  } else {
    int s = record_size(len);
    if (needs_emit(f, w, s) && !emit(f, w)) return false;
    wr(wb, w.fill, len);
    wr(wb, w.fill + 2, k);
    std::memcpy(wb + w.fill + 4, rec, static_cast<std::size_t>(len));
    if (len & 1) wb[w.fill + 4 + len] = 0;
    w.last = w.fill;
    w.fill += s;
    // A record landing before a chain gets a leaf of its own.
    if (chain && !emit(f, w)) return false;
  }
  if (cur == 2 && w.fill == 2) return true;
  if (rd(lb, cur) == 0 && w.fill == 2 && !is_last_leaf(f)) {
    if (!free_page(f, f->leaf_page)) return false;
    drop_buffer(f, kLeaf);
    return delete_index_entry(f);
  }
  for (int o = cur; rd(lb, o) != 0;) {
    int s = record_size(rd(lb, o));
    if (!place(f, w, lb + o, s)) return false;
    o += s;
  }
  wr(wb, w.fill, 0);
  std::memset(wb + w.fill + 2, 0, static_cast<std::size_t>(p - w.fill - 2));
  own_buffer(f, kLeaf, false);
  std::memcpy(f->leaf_buffer, wb, static_cast<std::size_t>(p));
  f->leaf_dirty = 1;
  return true;
}

// Ends a change: commit, and outside a hold write the new header.
std::int16_t finish_change(KeyedFile* f, bool ok) {
  ok = ok && commit(f, true) && (f->mode == 3 || flush_all(f) == 0);
  f->leaf_cursor = kNone;
  if (!ok && f->error_state == 0) set_error(f, 104);
  return ok ? 0 : -1;
}

bool fsync_wanted() {
  const char* v = std::getenv("KVDESK_FSYNC");
  return !(v && std::strcmp(v, "0") == 0);
}

bool valid_header_copy(const u8* b, int page_size) {
  int g = rd(b, 0);
  return g >= 1 && g <= 3 && rd(b, page_size - 2) == g;
}

// The files open for writing in this program. Two writers on one file would each commit over
// the other's header and lose its writes, so a second one is refused.
std::vector<KfSharedFile*>& writers() {
  static std::vector<KfSharedFile*> open_for_writing;
  return open_for_writing;
}

bool open_for_writing(dev_t device, ino_t inode) {
  for (const KfSharedFile* w : writers())
    if (w->device == device && w->inode == inode) return true;
  return false;
}

int& open_failure() {
  static int reason = 0;
  return reason;
}

KeyedFile* open_fd(int fd, int mode, std::string_view name) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return nullptr;
  if (mode == kKfNormal && open_for_writing(st.st_dev, st.st_ino)) {
    open_failure() = kKfOpenForWriting;
    return nullptr;
  }
  u8 p0[10];
  if (!kf_io::read_at(fd, p0, sizeof p0, 0)) return nullptr;
  int version = rd(p0, 0), ps = rd(p0, 2), g = rd(p0, 4);
  // An odd page size could not hold a record of P - 8 bytes and its terminating word.
  if (version != 1 || ps < 512 || ps > 8192 || (ps & 1) || g < 4 || g > 64 || rd(p0, 6) != 0 ||
      rd(p0, 8) != 0) {
    return nullptr;
  }
  auto* f = new KeyedFile;
  f->pages.reset(new u8[static_cast<std::size_t>(3 * ps)]());
  f->index_buffer = f->index_own = f->pages.get();
  f->leaf_buffer = f->leaf_own = f->index_buffer + ps;
  f->work_buffer = f->leaf_buffer + ps;
  auto* file = new KfSharedFile;
  static std::uint64_t serials = 0;
  file->serial = ++serials;
  file->fd = fd;
  file->refs = 1;
  file->writable = mode == kKfNormal;
  file->sync = fsync_wanted();
  file->device = st.st_dev;
  file->inode = st.st_ino;
  file->header.reset(new u8[static_cast<std::size_t>(ps)]());
  file->cache.reset(ps);
  f->file = file;
  f->header_buffer = file->header.get();
  f->version = 1;
  f->page_size = static_cast<std::int16_t>(ps);
  f->growth = static_cast<std::int16_t>(g);
  f->mode = static_cast<std::int16_t>(mode);
  std::size_t n = name.size() < 49 ? name.size() : 49;
  std::memcpy(f->path, name.data(), n);
  f->path[n] = 0;

  u8* s1 = f->header_buffer;
  u8* s2 = f->work_buffer;
  bool ok = kf_io::read_at(fd, s1, static_cast<std::size_t>(ps), ps) &&
            kf_io::read_at(fd, s2, static_cast<std::size_t>(ps), 2 * static_cast<std::int64_t>(ps));
  int slot = 0;
  if (ok) {
    bool v1 = valid_header_copy(s1, ps), v2 = valid_header_copy(s2, ps);
    int g1 = rd(s1, 0), g2 = rd(s2, 0);
    if (v1 && v2) {
      if (g1 != g2) slot = g1 == g2 % 3 + 1 ? 1 : 2;
    } else if (v1) {
      slot = 1;
    } else if (v2) {
      slot = 2;
    }
  }
  if (slot == 2) std::memcpy(s1, s2, static_cast<std::size_t>(ps));
  if (slot == 0 || !header_ok(s1, ps)) {
    f->file->fd = -1;
    delete f->file;
    delete f;
    return nullptr;
  }
  f->header_slot = static_cast<std::int16_t>(slot);
  if (file->writable) writers().push_back(file);
  open_failure() = 0;
  return f;
}

void release_file(KfSharedFile* file, int* close_result) {
  if (--file->refs > 0) return;
  std::vector<KfSharedFile*>& w = writers();
  w.erase(std::remove(w.begin(), w.end(), file), w.end());
  int r = file->fd >= 0 ? ::close(file->fd) : 0;
  if (close_result) *close_result = r;
  delete file;
}

bool path_acceptable(std::string_view path) {
  return !path.empty() && path[0] != ' ' && path.size() < 50;
}

}  // namespace

// ---- interface --------------------------------------------------------------------------------

// Opens the system file of a keyed file. Only a regular file qualifies: opening is done without
// blocking, so a pipe or device under a data file's name is refused instead of hanging the open
// (or, on create, instead of having pages written into it).
static int open_system_file(const char* host_path, int flags) {
  int fd = ::open(host_path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::int16_t kf_create_host(const char* host_path, int page_size, int growth) {
  if (page_size < 512 || page_size > 8192 || (page_size & 1) || growth < 4 || growth > 64) {
    return -10;
  }
  if (!host_path || !*host_path) return -20;
  // Truncating a file that a handle is writing would destroy what it holds.
  struct stat st;
  if (::stat(host_path, &st) == 0 && open_for_writing(st.st_dev, st.st_ino)) return -20;
  int fd = open_system_file(host_path, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) return -20;
  const int p = page_size;
  auto page = std::make_unique<u8[]>(static_cast<std::size_t>(p));
  auto put = [&](int n) {
    return kf_io::write_at(fd, page.get(), static_cast<std::size_t>(p),
                           static_cast<std::int64_t>(n) * p);
  };
  std::int16_t rc = 0;
  wr(page.get(), 0, 1);
  wr(page.get(), 2, p);
  wr(page.get(), 4, growth);
  if (!put(0)) rc = -50;
  for (int slot = 1; slot <= 2 && rc == 0; ++slot) {
    std::memset(page.get(), 0, static_cast<std::size_t>(p));
    wr(page.get(), 0, slot);
    put_entry(page.get(), 2, 3, nullptr, 0);
    wr(page.get(), p - 4, 5);
    wr(page.get(), p - 2, slot);
    if (!put(slot)) rc = static_cast<std::int16_t>(-50 - slot);
  }
  if (rc == 0) {
    std::memset(page.get(), 0, static_cast<std::size_t>(p));
    put_entry(page.get(), 2, 4, nullptr, 0);
    if (!put(3)) rc = -53;
  }
  if (rc == 0) {
    std::memset(page.get(), 0, static_cast<std::size_t>(p));
    if (!put(4)) rc = -54;
  }
  bool synced = rc != 0 || !fsync_wanted() || kf_io::sync(fd);
  if (::close(fd) != 0 || !synced) {
    if (rc == 0) rc = -60;
  }
  return rc;
}

std::int16_t kf_create(std::string_view path, int page_size, int growth) {
  if (page_size < 512 || page_size > 8192 || (page_size & 1) || growth < 4 || growth > 64) {
    return -10;
  }
  if (!path_acceptable(path)) return -20;
  auto host = dos::host_path(path, dos::Resolve::Create);
  if (!host) return -20;
  return kf_create_host(host->c_str(), page_size, growth);
}

KeyedFile* kf_open_host(const char* host_path, int mode) {
  open_failure() = -1;
  if ((mode != kKfReadOnly && mode != kKfNormal) || !host_path || !*host_path) return nullptr;
  int fd = open_system_file(host_path, mode == kKfReadOnly ? O_RDONLY : O_RDWR);
  if (fd < 0) return nullptr;
  KeyedFile* f = open_fd(fd, mode, host_path);
  if (!f) ::close(fd);
  return f;
}

KeyedFile* kf_open(std::string_view path, int mode) {
  open_failure() = -1;
  if ((mode != kKfReadOnly && mode != kKfNormal) || !path_acceptable(path)) return nullptr;
  auto host = dos::host_path(path, dos::Resolve::Existing);
  if (!host) return nullptr;
  int fd = open_system_file(host->c_str(), mode == kKfReadOnly ? O_RDONLY : O_RDWR);
  if (fd < 0) return nullptr;
  KeyedFile* f = open_fd(fd, mode, path);
  if (!f) ::close(fd);
  return f;
}

std::int16_t kf_close(KeyedFile* f) {
  if (!f) return -1;
  if (f->owner) return kf_free_duplicate(f);
  std::int16_t rc = 0;
  if (f->error_state) {
    rc = -5;
  } else {
    // A hold still open at close was never released: its changes are not committed.
    if (f->mode == 3 && !revert(f)) rc = -10;
    if (rc == 0 && kf_flush_header(f) < 0) rc = -10;
  }
  int closed = 0;
  drop_buffer(f, kIndex);
  drop_buffer(f, kLeaf);
  release_file(f->file, &closed);
  if (closed != 0 && rc == 0) rc = -20;
  delete f;
  return rc;
}

std::int16_t kf_seek(KeyedFile* f, const void* key, int match_len, int key_len) {
  if (!f || f->error_state || match_len < 0 || key_len < match_len || key_len > kKfMaxKey ||
      (!key && key_len > 0)) {
    return -1;
  }
  const u8* k = static_cast<const u8*>(key);
  if (!descend(f, k, key_len)) return -1;
  int len;
  if (!is_chain(f) && rd(f->leaf_buffer, f->leaf_cursor) == 0) {
    len = step_next(f);
    if (len <= 0) return static_cast<std::int16_t>(len);
  } else {
    len = rd(f->leaf_buffer, f->leaf_cursor);
  }
  if (!matches(f, k, match_len)) {
    f->leaf_cursor = kNone;
    return 0;
  }
  return static_cast<std::int16_t>(len);
}

std::int16_t kf_copy_current(KeyedFile* f, void* buffer, std::size_t capacity) {
  if (!f || f->error_state || f->leaf_cursor < 0 || !buffer) return -1;
  const u8* b = f->leaf_buffer;
  const int len = rd(b, f->leaf_cursor);
  if (len <= 0 || static_cast<std::size_t>(len) > capacity) return -1;
  u8* out = static_cast<u8*>(buffer);
  if (!is_chain(f)) {
    std::memcpy(out, b + f->leaf_cursor + 4, static_cast<std::size_t>(len));
    return static_cast<std::int16_t>(len);
  }
  const int piece = P(f) - 8;
  int done = 0;
  for (;;) {
    if (rd(b, 2) != len) return -1;
    int n = len - done < piece ? len - done : piece;
    std::memcpy(out + done, b + 6, static_cast<std::size_t>(n));
    done += n;
    int next = rd(b, 0);
    if (done == len) return next == 0 ? static_cast<std::int16_t>(len) : -1;
    if (!valid_page(f, next)) return -1;
    if (!read_page(f, next, f->work_buffer)) {
      set_error(f, 103);
      return -1;
    }
    b = f->work_buffer;
  }
}

std::int16_t kf_read(KeyedFile* f, void* buffer, std::size_t capacity, int match_len,
                     int key_len) {
  if (!buffer || key_len < 0 || static_cast<std::size_t>(key_len) > capacity) return -1;
  std::int16_t r = kf_seek(f, buffer, match_len, key_len);
  if (r <= 0) return r;
  return kf_copy_current(f, buffer, capacity);
}

static std::int16_t step_and_copy(KeyedFile* f, void* buffer, std::size_t capacity,
                                  int match_len, bool forward) {
  if (!f || !buffer || match_len < 0 || match_len > kKfMaxKey ||
      static_cast<std::size_t>(match_len) > capacity) {
    return -1;
  }
  std::int16_t r = forward ? kf_next_raw(f) : kf_prev_raw(f);
  if (r <= 0) return r;
  if (!matches(f, buffer, match_len)) {
    f->leaf_cursor = kNone;
    return 0;
  }
  return kf_copy_current(f, buffer, capacity);
}

std::int16_t kf_next(KeyedFile* f, void* buffer, std::size_t capacity, int match_len) {
  return step_and_copy(f, buffer, capacity, match_len, true);
}

std::int16_t kf_previous(KeyedFile* f, void* buffer, std::size_t capacity, int match_len) {
  return step_and_copy(f, buffer, capacity, match_len, false);
}

std::int16_t kf_next_raw(KeyedFile* f) {
  if (!f || f->error_state) return -1;
  return static_cast<std::int16_t>(step_next(f));
}

std::int16_t kf_prev_raw(KeyedFile* f) {
  if (!f || f->error_state) return -1;
  int r = step_previous(f);
  if (r <= 0) f->leaf_cursor = kNone;
  return static_cast<std::int16_t>(r);
}

std::int16_t kf_write(KeyedFile* f, const void* record, int key_len, int record_len) {
  if (!f || !record || key_len < 1 || record_len < key_len || record_len > kKfMaxRecord ||
      key_len > kKfMaxKey || f->mode == kKfReadOnly || f->error_state || f->hold_doomed) {
    return -1;
  }
  f->file->taken.clear();
  ++f->file->changes;
  bool ok = write_record(f, static_cast<const u8*>(record), key_len, record_len);
  return finish_change(f, ok);
}

std::int16_t kf_erase(KeyedFile* f, const void* key, int key_len) {
  if (!f || !key || key_len < 1 || key_len > kKfMaxKey || f->mode == kKfReadOnly ||
      f->error_state || f->hold_doomed) {
    return -1;
  }
  ++f->file->changes;
  const u8* k = static_cast<const u8*>(key);
  f->file->taken.clear();
  if (!descend(f, k, key_len)) return -1;
  if (!exact_key_at_cursor(f, k, key_len)) {
    f->leaf_cursor = kNone;
    return -1;
  }
  return finish_change(f, delete_at_cursor(f));
}

KfChangeStamp kf_change_stamp(const KeyedFile* f) {
  if (f == nullptr || f->file == nullptr) return {};
  return {f->file->serial, f->file->changes};
}

std::int16_t kf_update(KeyedFile* f, char letter) {
  if (!f || f->error_state) return -1;
  switch (letter) {
    case 'h':
      // A read-only handle has nothing to hold.
      if (f->mode == kKfReadOnly) return 0;
      if (f->mode == 1) {
        f->mode = 3;
        f->hold_depth = 1;
        f->hold_doomed = false;
      } else {
        ++f->hold_depth;
      }
      return 0;
    case 'r':
      if (f->mode != 3) return 0;
      if (--f->hold_depth > 0) return 0;
      f->mode = 1;
      if (f->hold_doomed) {
        f->hold_doomed = false;
        ++f->file->changes;
        revert(f);
        return -1;
      }
      release_freed_pages(f);
      return kf_flush_header(f);
    case 'd':
      if (f->mode != 3) return 0;
      ++f->file->changes;
      if (--f->hold_depth > 0) {
        f->hold_doomed = true;
      } else {
        f->mode = 1;
        f->hold_doomed = false;
      }
      return revert(f) ? 0 : -1;
    default:
      return -1;
  }
}

std::int16_t kf_flush_header(KeyedFile* f) {
  if (!f || f->error_state) return -1;
  // A header written in the middle of a hold would commit part of the held change; the
  // outermost release writes it.
  if (f->owner || f->mode == 3) return 0;
  return static_cast<std::int16_t>(flush_all(f));
}

KeyedFile* kf_duplicate(KeyedFile* f) {
  if (!f) return nullptr;
  const int ps = f->page_size;
  auto* d = new KeyedFile;
  d->owner = f;
  d->file = f->file;
  ++d->file->refs;
  d->header_buffer = f->header_buffer;
  d->pages.reset(new u8[static_cast<std::size_t>(3 * ps)]());
  d->index_buffer = d->index_own = d->pages.get();
  d->leaf_buffer = d->leaf_own = d->index_buffer + ps;
  d->work_buffer = d->leaf_buffer + ps;
  d->version = f->version;
  d->page_size = f->page_size;
  d->growth = f->growth;
  d->spare = f->spare;
  d->first_header_slot = f->first_header_slot;
  d->mode = kKfReadOnly;
  d->error_state = f->error_state;
  d->header_slot = f->header_slot;
  d->root_cursor = f->root_cursor;
  std::memcpy(d->path, f->path, sizeof d->path);
  return d;
}

std::int16_t kf_free_duplicate(KeyedFile* dup) {
  if (!dup) return -1;
  drop_buffer(dup, kIndex);
  drop_buffer(dup, kLeaf);
  release_file(dup->file, nullptr);
  delete dup;
  return 0;
}

int kf_error_state(const KeyedFile* f) { return f ? f->error_state : 0; }
int kf_open_failure() { return open_failure(); }
int kf_mode(const KeyedFile* f) { return f ? f->mode : 0; }
int kf_page_size(const KeyedFile* f) { return f ? f->page_size : 0; }
