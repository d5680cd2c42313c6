// Typed access to the records of the environment, order and route files: one call named by a
// kind letter and an operation letter. It stamps the kind letter into the key, packs on write
// and unpacks on read, keeps the coordinate index record of a location or node in step, erases
// a route's member record with the route and refuses changes the edition makes read-only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/kf.h"
#include "records/rec_state.h"

struct RecordKind {
  char letter;
  int size;            // bytes of the record in memory
  int pack_offset;     // 0: stored unpacked
  bool stamp;          // the kind letter is byte 0 of the key
  int write_flag;      // index into EditionSettings::write_flags
  int stored_extra;    // bytes stored beyond the packed body (routes: 4)
};

// The kind's description, or null for a letter that is no record kind.
const RecordKind* rec_kind(char letter);

// Routes that pack to nothing are stored 4 bytes longer than the record; every buffer that
// receives a stored route is this large.
inline constexpr std::size_t kRouteStoredMax = 12492 + 4;
// The largest stored form of any kind.
inline constexpr std::size_t kRecStoredMax = kRouteStoredMax;

inline constexpr std::int16_t kRecWriteFailed = 572;
inline constexpr std::int16_t kRecEraseFailed = 573;
inline constexpr std::int16_t kRecReadOnly = 699;
// A walk that did the rest passed over records that do not unpack ("Read error.").
inline constexpr std::int16_t kRecPassedOver = 746;

// Checks a record as stored (`length` bytes in `buffer`, which holds `capacity` bytes) and
// expands it in place into the kind's full size. false for a stored form that does not
// describe exactly the kind's size.
bool rec_unpack_stored(const RecordKind& kind, void* buffer, std::size_t capacity, int length);

// operation 'r' read (match length n, key length k), 'n' next, 'p' previous (match length n),
// 'w' write (key length n), 'e' erase (key length n). `record` holds the kind's full size.
// Reads: the stored length, 0 when nothing matches, -1 on failure (also for a stored record that
// does not unpack to exactly the kind's size). Write: 0, 572, 699. Erase: 0, 573, 699.
// A walk steps over a stored record that does not unpack: 'n', 'p' and a read whose match is
// shorter than the kind's key (one that finds the first record at or after a key) go on to the
// record beyond it (the keyed file's cursor stands on it) and note it for rec_take_skipped. A
// read of one whole key still fails on it with -1.
std::int16_t rec_access(char kind, char operation, KeyedFile* f, void* record, int n, int k);

// The records walks passed over since the last call (count, kind, first ID); the tally starts
// again. A walk takes it before it starts and after it ends, so that it can tell what it
// passed over and does not report success over it.
RecSkipped rec_take_skipped();
