#include "records/rec_access.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "records/coord_index_record.h"
#include "records/edition.h"
#include "records/location_record.h"
#include "records/net_invalidate.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_pack.h"
#include "records/rec_state.h"
#include "records/route_record.h"

namespace {

constexpr RecordKind kKinds[] = {
    {'l', sizeof(LocationRecord), 10, true, kWriteFlagLocations, 0},
    {'a', sizeof(CoordIndexRecord), 0, true, kWriteFlagLocations, 0},
    {'n', sizeof(NodeRecord), 10, true, kWriteFlagNodes, 0},
    {'b', sizeof(CoordIndexRecord), 0, true, kWriteFlagNodes, 0},
    {'o', sizeof(OrderRecord), 10, false, kWriteFlagOrders, 0},
    {'r', sizeof(RouteRecord), 6, false, kWriteFlagRoutes, 4},
    {'m', sizeof(RouteMemberRecord), 14, true, kWriteFlagRoutes, 0},
    {'d', 288, 10, true, kWriteFlagRoutes, 0},
    {'k', 52, 8, true, kWriteFlagRoutes, 0},
    {'i', 40, 8, true, kWriteFlagRoutes, 0},
};

static_assert(sizeof(RouteRecord) + 4 == kRouteStoredMax);

using Staging = std::array<std::uint8_t, kRecStoredMax>;

std::int16_t word_at(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

std::int32_t int32_at(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Checks the stored form just read into `st` (length `len`) and expands it in place. A record
// whose packed body does not describe exactly the kind's size is a read error.
bool unpack_stored(const RecordKind& kind, std::uint8_t* st, int len) {
  if (kind.pack_offset == 0) return len == kind.size;
  const int off = kind.pack_offset;
  if (len < off + 4) return false;
  const int w = (kind.size - off) / 2;
  const int p = word_at(st + off + 2);
  if (word_at(st + off) != w || p < 2 || p > w) return false;
  if (len < off + 2 * p) return false;  // the stream must lie within what was stored
  return rec_unpack_words(st + off, static_cast<std::size_t>(kind.size - off)) == 0;
}

// Bytes of a kind's whole key: the kind letter and an 8-character ID, or a bare order (10) or
// route (6) ID, or the member record's letter and route ID.
int key_length(const RecordKind& kind) {
  switch (kind.letter) {
    case 'o': return 10;
    case 'r': return 6;
    case 'm': return 7;
    default: return 9;
  }
}

void note_skipped(const RecordKind& kind, const std::uint8_t* stored, int len) {
  RecSkipped& s = rec_state().skipped;
  if (s.count++ > 0) return;
  const int from = kind.stamp ? 1 : 0;
  const int to = std::min(len, key_length(kind));
  s.kind = kind.letter;
  s.first_id.assign(reinterpret_cast<const char*>(stored) + from, std::size_t(std::max(to - from, 0)));
  while (!s.first_id.empty() && (s.first_id.back() == ' ' || s.first_id.back() == '\0')) s.first_id.pop_back();
}

std::int16_t read_op(const RecordKind& kind, char op, KeyedFile* f, std::uint8_t* record, int n,
                     int k) {
  Staging st{};
  std::memcpy(st.data(), record, static_cast<std::size_t>(kind.size));
  const std::size_t cap = static_cast<std::size_t>(kind.size + kind.stored_extra);
  std::int16_t res;
  switch (op) {
    case 'r': res = kf_read(f, st.data(), cap, n, k); break;
    case 'n': res = kf_next(f, st.data(), cap, n); break;
    case 'p': res = kf_previous(f, st.data(), cap, n); break;
    default: return -1;
  }
  const auto step = [&] { return op == 'p' ? kf_previous(f, st.data(), cap, n) : kf_next(f, st.data(), cap, n); };
  // Member records share the route file and sort among the routes; route reads pass over them.
  while (kind.letter == 'r' && res > 0 && st[0] == 'm') res = step();
  if (res <= 0) return res;
  const bool walking = op != 'r' || n < key_length(kind);
  while (!unpack_stored(kind, st.data(), res)) {
    if (!walking) return -1;
    note_skipped(kind, st.data(), res);
    res = step();
    while (kind.letter == 'r' && res > 0 && st[0] == 'm') res = step();
    if (res <= 0) return res;
  }
  std::memcpy(record, st.data(), static_cast<std::size_t>(kind.size));
  return res;
}

// Brings the coordinate index record of a location or node in step with it; the caller holds
// the file's updates. 0 or -1.
std::int16_t index_step(const RecordKind& kind, KeyedFile* f, const std::uint8_t* record, int n) {
  CoordIndexRecord idx;
  std::memset(&idx, ' ', sizeof idx);
  idx.kind = kind.letter == 'l' ? 'a' : 'b';
  std::memcpy(idx.id, record + 1, sizeof idx.id);
  const int at = kind.letter == 'l' ? offsetof(LocationRecord, longitude)
                                    : offsetof(NodeRecord, longitude);
  idx.longitude = int32_at(record + at);
  idx.latitude = int32_at(record + at + 4);
  if (idx.longitude == 0 && idx.latitude == 0) {
    // No coordinates: no index record, so map picks never find it.
    const std::int16_t found = kf_seek(f, &idx, n, n);
    if (found < 0) return -1;
    if (found == 0) return 0;
    return kf_erase(f, &idx, n);
  }
  return kf_write(f, &idx, n, sizeof idx);
}

std::int16_t write_op(const RecordKind& kind, KeyedFile* f, std::uint8_t* record, int n) {
  if (edition_settings().write_flags[kind.write_flag] == 0) return kRecReadOnly;
  Staging st{};  // zero beyond the record: a route's 4 extra stored bytes come from here
  std::memcpy(st.data(), record, static_cast<std::size_t>(kind.size));

  const bool indexed = kind.letter == 'l' || kind.letter == 'n';
  std::int16_t index_result = 0;
  if (indexed) {
    if (kf_update(f, 'h') != 0) {
      if (kind.letter == 'n') net_invalidate_derived_files();
      return kRecWriteFailed;
    }
    index_result = index_step(kind, f, st.data(), n);
  }

  int stored = kind.size;
  if (kind.pack_offset != 0) {
    const std::int16_t w = static_cast<std::int16_t>((kind.size - kind.pack_offset) / 2);
    std::memcpy(st.data() + kind.pack_offset, &w, 2);
    const std::int16_t p = rec_pack_words(st.data() + kind.pack_offset);
    stored = kind.pack_offset + 2 * p + kind.stored_extra;
  }
  // The caller's buffer holds the stored form from here on, as it always has.
  std::memcpy(record, st.data(), static_cast<std::size_t>(kind.size));

  std::int16_t result;
  if (indexed) {
    if (index_result == 0) {
      result = kf_write(f, st.data(), n, stored);
      if (result == 0) {
        // The record only counts as written once the held update is on disk.
        if (kf_update(f, 'r') != 0) result = -1;
      } else {
        kf_update(f, 'd');
      }
    } else {
      result = -1;
      kf_update(f, 'd');
    }
    if (kind.letter == 'n') net_invalidate_derived_files();
  } else {
    result = kf_write(f, st.data(), n, stored);
  }
  return result == 0 ? 0 : kRecWriteFailed;
}

std::int16_t erase_with_companion(KeyedFile* f, std::uint8_t* record, int n, char companion);

std::int16_t erase_op(const RecordKind& kind, KeyedFile* f, std::uint8_t* record, int n) {
  if (edition_settings().write_flags[kind.write_flag] == 0) return kRecReadOnly;
  char companion = 0;
  if (kind.letter == 'l') companion = 'a';
  if (kind.letter == 'n') companion = 'b';
  if (kind.letter == 'r') companion = 'm';
  if (companion == 0) return kf_erase(f, record, n) == 0 ? 0 : kRecEraseFailed;

  // A node gone changes the network as much as a node written.
  const std::int16_t result = erase_with_companion(f, record, n, companion);
  if (kind.letter == 'n') net_invalidate_derived_files();
  return result;
}

std::int16_t erase_with_companion(KeyedFile* f, std::uint8_t* record, int n, char companion) {
  // The record and its companion go in one held update, so a failure leaves no orphan.
  if (kf_update(f, 'h') != 0) return kRecEraseFailed;
  if (kf_erase(f, record, n) != 0) {
    kf_update(f, 'd');
    return kRecEraseFailed;
  }
  std::uint8_t key[kKfMaxKey + 1];
  int key_len;
  key[0] = static_cast<std::uint8_t>(companion);
  if (companion == 'm') {
    std::memcpy(key + 1, record, 6);
    key_len = 7;
  } else {
    key_len = n;  // the erase above succeeded, so 1 <= n <= the longest key
    std::memcpy(key + 1, record + 1, static_cast<std::size_t>(n - 1));
  }
  // A missing companion is no error; a companion erase that broke the file is.
  if (kf_erase(f, key, key_len) != 0 && kf_error_state(f) != 0) {
    kf_update(f, 'd');
    return kRecEraseFailed;
  }
  return kf_update(f, 'r') == 0 ? 0 : kRecEraseFailed;
}

}  // namespace

bool rec_unpack_stored(const RecordKind& kind, void* buffer, std::size_t capacity, int length) {
  if (capacity < static_cast<std::size_t>(kind.size) || length < 0 ||
      static_cast<std::size_t>(length) > capacity)
    return false;
  return unpack_stored(kind, static_cast<std::uint8_t*>(buffer), length);
}

const RecordKind* rec_kind(char letter) {
  for (const RecordKind& k : kKinds)
    if (k.letter == letter) return &k;
  return nullptr;
}

RecSkipped rec_take_skipped() {
  RecSkipped taken = rec_state().skipped;
  rec_state().skipped = RecSkipped{};
  return taken;
}

std::int16_t rec_access(char kind_letter, char operation, KeyedFile* f, void* record_ptr, int n,
                        int k) {
  const RecordKind* kind = rec_kind(kind_letter);
  auto* record = static_cast<std::uint8_t*>(record_ptr);
  const bool change = operation == 'w' || operation == 'e';
  const std::int16_t failed = operation == 'w' ? kRecWriteFailed
                              : operation == 'e' ? kRecEraseFailed
                                                 : std::int16_t{-1};
  if (kind == nullptr || record == nullptr) return failed;
  if (kind->stamp) record[0] = static_cast<std::uint8_t>(kind->letter);
  if (change && edition_settings().write_flags[kind->write_flag] == 0) return kRecReadOnly;
  if (f == nullptr) return failed;
  // Keys are at most 32 bytes and lie inside the record.
  if (n < 0 || n > kKfMaxKey || n > kind->size) return failed;
  switch (operation) {
    case 'r':
      if (k < n || k > kKfMaxKey || k > kind->size) return -1;
      return read_op(*kind, operation, f, record, n, k);
    case 'n':
    case 'p': return read_op(*kind, operation, f, record, n, k);
    case 'w': return write_op(*kind, f, record, n);
    case 'e': return erase_op(*kind, f, record, n);
    default: return -1;
  }
}
