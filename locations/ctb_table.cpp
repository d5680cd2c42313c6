/*
 * Keeps one shared slot per code table, filled from its stored record on first use and searched,
 * changed and written back through ctb_table. A slot goes from 'x' to 'r' for a look-up or to 'u'
 * for a change. Changing an 'r' copy first rereads the record into a full-size buffer; edits reach
 * the file only with 'w' and are lost with 'f'. The time-zone functions read table '1' this way,
 * while the trailer choice works on location records and narrows a candidate list stop by stop.
 */
#include "locations/ctb_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "locations/loc_record.h"
#include "locations/loc_state.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/rec_state.h"

LocState& loc_state() {
  static LocState state;
  return state;
}

namespace {

constexpr int kKeyLength[kCtbTables] = {9, 3, 3, 3, 1, 3, 3, 3};
// Indexed by table digit. The sizes for '0' to '6' equal the packed entry structs asserted in the
// header, so a struct and its number here must change together.
constexpr int kEntrySize[kCtbTables] = {17, 26, 76, 59, 30, 58, 28, 40};

int table_index(char digit) { return digit >= '0' && digit <= '7' ? digit - '0' : -1; }

// The count sits in bytes 2 and 3 of the buffer, so the table must be loaded first: a released
// slot has no bytes to read.
std::int16_t count_of(const CodeTableSlot& s) {
  std::int16_t n;
  std::memcpy(&n, s.buffer.data() + 2, 2);
  return n;
}
void set_count(CodeTableSlot& s, std::int16_t n) { std::memcpy(s.buffer.data() + 2, &n, 2); }
std::uint8_t* entry_at(CodeTableSlot& s, int i) {
  return s.buffer.data() + kCtbHeader + std::ptrdiff_t(i) * s.entry_size;
}

// The table's stored record, as much of it as a table record can hold; empty when it is absent
// or unreadable.
std::vector<std::uint8_t> read_stored(KeyedFile* env, char digit) {
  std::vector<std::uint8_t> rec;
  if (env == nullptr) return rec;
  // The scratch record is shared by all calls, which is why the result is copied into a vector of
  // its own.
  static std::vector<std::uint8_t> scratch(kKfMaxRecord);
  scratch[0] = 't';
  scratch[1] = std::uint8_t(digit);
  const std::int16_t len = kf_read(env, scratch.data(), scratch.size(), 2, 2);
  // A read at or after the key may land on another record: only "t" + digit is the table.
  if (len <= 0 || scratch[0] != 't' || scratch[1] != std::uint8_t(digit)) return rec;
  rec.assign(scratch.begin(), scratch.begin() + std::min<int>(len, kCtbRecordMax));
  return rec;
}

// Loads a table in state 'x'. A stored count is held to what the record and the buffer hold,
// so a damaged count never reaches past either.
void load(CodeTableSlot& s, int t, KeyedFile* env, bool update) {
  const char digit = char('0' + t);
  // Table '0' is never read from the file; each load of it starts with no entries.
  const std::vector<std::uint8_t> stored = t == 0 ? std::vector<std::uint8_t>() : read_stored(env, digit);
  const int len = int(stored.size());
  // A table held for update gets all 4000 bytes so that inserts have room; a read-only copy is
  // only as long as its record.
  if (update || t == 0) s.buffer.assign(kCtbRecordMax, ' ');
  else s.buffer.assign(std::size_t(std::max(len, kCtbHeader)), ' ');
  // The check looks at the stored bytes, before the count is clamped below; afterwards a count
  // beyond the record could no longer be seen.
  s.check = ctb_check_record(digit, stored.data(), len);
  std::int16_t n = 0;
  if (len > kCtbHeader) {
    std::memcpy(s.buffer.data(), stored.data(), std::size_t(std::min<int>(len, int(s.buffer.size()))));
    std::int16_t c;
    std::memcpy(&c, stored.data() + 2, 2);
    const int room = std::min<int>(len, int(s.buffer.size())) - kCtbHeader;
    // For table '1', a record of 82 bytes with a stored count of 5 has room for 78 / 26 = 3
    // entries, so n becomes 3.
    n = std::int16_t(std::clamp<int>(c, 0, room / s.entry_size));
  }
  // Key and count are set even when nothing was stored, so an absent table becomes a valid empty
  // one that can be filled and written.
  s.buffer[0] = 't';
  s.buffer[1] = std::uint8_t(digit);
  set_count(s, n);
  s.state = update ? 'u' : 'r';
}

void release(CodeTableSlot& s) {
  s.check = CtbCheck{};
  s.buffer.clear();
  s.buffer.shrink_to_fit();
  s.state = 'x';
}

void hold(CodeTableSlot& s, int t, KeyedFile* env) {
  // A table already held keeps its unsaved edits. A read-only copy is dropped and read again, as
  // its buffer has no room to grow and the record may have changed since.
  if (s.state == 'u') return;
  if (s.state == 'r') release(s);
  load(s, t, env, true);
}

// Linear scan of the sorted entries: 0 with the match's position, or 606 with the position
// where the key would go.
std::int16_t search(CodeTableSlot& s, int key_len, const std::uint8_t* key, std::int16_t& pos) {
  const int n = count_of(s);
  pos = std::int16_t(n);
  for (int i = 0; i < n; ++i) {
    const int c = std::memcmp(key, entry_at(s, i), std::size_t(key_len));
    // Entries below the key are passed; the first one not below it decides. With keys CST, EST and
    // PST, searching MST stops at PST and gives position 2 with 606. This relies on the entries
    // being sorted.
    if (c > 0) continue;
    pos = std::int16_t(i);
    return c == 0 ? 0 : kCtbNotFound;
  }
  return kCtbNotFound;
}

}  // namespace

bool ctb_table_layout(char digit, int* key_len, int* entry_size) {
  const int t = table_index(digit);
  if (t < 0) return false;
  if (key_len) *key_len = kKeyLength[t];
  if (entry_size) *entry_size = kEntrySize[t];
  return true;
}

std::int16_t ctb_table(char op, KeyedFile* env, char digit, void* entry_ptr, std::int16_t* position,
                       std::int16_t* count) {
  const int t = table_index(digit);
  if (t < 0) return -1;
  CodeTableSlot& s = loc_state().tables[t];
  // Set before any load or search, because both step through the buffer by entry_size.
  s.entry_size = std::int16_t(kEntrySize[t]);
  const int es = s.entry_size, kl = kKeyLength[t];
  auto* entry = static_cast<std::uint8_t*>(entry_ptr);
  std::int16_t pos = position ? *position : 0;
  std::int16_t result = 0;
  switch (op) {
    case 'l':
      hold(s, t, env);
      break;
    case 'a':
      if (s.state == 'x') load(s, t, env, false);
      break;
    case 'v':
    case 'g':
      // The load comes before the test for a null entry, so that -1 leaves the table loaded but
      // position and count unwritten.
      if (s.state == 'x') load(s, t, env, false);
      if (entry == nullptr) return -1;
      result = search(s, kl, entry, pos);
      if (result == 0 && op == 'g') std::memcpy(entry, entry_at(s, pos), std::size_t(es));
      break;
    case 's':
      if (s.state == 'x') load(s, t, env, false);
      if (entry == nullptr) return -1;
      // A position outside the entries gives a blank entry and still returns 0; a caller stepping
      // through the table needs the count to know where it ends.
      if (pos < 0 || pos >= count_of(s)) std::memset(entry, ' ', std::size_t(es));
      else std::memcpy(entry, entry_at(s, pos), std::size_t(es));
      break;
    case 'u': {
      if (entry == nullptr) return -1;
      hold(s, t, env);
      // The search must follow hold, which may have reread the table. Its 606 is not passed on:
      // inserting a new key is a success and returns 0.
      if (search(s, kl, entry, pos) == 0) {
        std::memcpy(entry_at(s, pos), entry, std::size_t(es));
        break;
      }
      const int n = count_of(s);
      // Tested before anything moves. Table '2' takes 52 entries (4 + 52 * 76 = 3956 bytes); a
      // 53rd would need 4032 and gives 107.
      if (kCtbHeader + (n + 1) * es > kCtbRecordMax) {
        result = kCtbFull;
        break;
      }
      std::memmove(entry_at(s, pos + 1), entry_at(s, pos), std::size_t(n - pos) * std::size_t(es));
      set_count(s, std::int16_t(n + 1));
      std::memcpy(entry_at(s, pos), entry, std::size_t(es));
      break;
    }
    case 'd': {
      if (entry == nullptr) return -1;
      hold(s, t, env);
      result = search(s, kl, entry, pos);
      if (result != 0) break;
      const int n = count_of(s);
      // Closes the gap by moving the later entries down one place. The last entry's old bytes stay
      // behind the new count, where neither a search nor a write reaches them.
      std::memmove(entry_at(s, pos), entry_at(s, pos + 1), std::size_t(n - pos - 1) * std::size_t(es));
      set_count(s, std::int16_t(n - 1));
      break;
    }
    // The length written follows the current count, not the buffer size. The table stays held
    // after a write, so editing can go on until 'f'.
    case 'w':
      // Only a table held for update has changes to write; anything else is no success.
      if (s.state != 'u' || env == nullptr ||
          kf_write(env, s.buffer.data(), 2, kCtbHeader + count_of(s) * es) != 0)
        result = kCtbWriteFailed;
      break;
    case 'f':
      if (s.state != 'x') release(s);
      if (position) *position = pos;
      return 0;
    default:
      break;
  }
  if (position) *position = pos;
  // After 'w' or an unknown letter the table may still be unloaded, with no buffer to take a count
  // from.
  if (count) *count = s.state == 'x' ? 0 : count_of(s);
  return result;
}

CtbCheck ctb_check_record(char digit, const std::uint8_t* rec, int len) {
  CtbCheck c;
  const int t = table_index(digit);
  if (t < 0 || rec == nullptr || len < kCtbHeader) return c;
  const int es = kEntrySize[t], kl = kKeyLength[t];
  // Space for entries after the header, held to 4000 bytes as a load does, so that both accept the
  // same number of entries.
  const int room = std::min(len, kCtbRecordMax) - kCtbHeader;
  std::int16_t count;
  std::memcpy(&count, rec + 2, 2);
  const int held = std::clamp<int>(count, 0, room / es);
  c.stored = std::int16_t(held);
  if (count < 0 || count > room / es) {
    c.fault = CtbFault::CountBeyond;
    c.entry = count;
    return c;
  }
  for (int i = 0; i < held; ++i) {
    const std::uint8_t* key = rec + kCtbHeader + std::ptrdiff_t(i) * es;
    if (key[0] == ' ') {
      c.fault = CtbFault::BlankKey, c.entry = std::int16_t(i);
      return c;
    }
    // The first entry has no predecessor; each later key must be strictly greater than the one
    // before it.
    if (i == 0) continue;
    const int order = std::memcmp(key - es, key, std::size_t(kl));
    if (order == 0) c.fault = CtbFault::Duplicate;
    else if (order > 0) c.fault = CtbFault::OutOfOrder;
    if (!c.sound()) {
      c.entry = std::int16_t(i);
      return c;
    }
  }
  return c;
}

CtbCheck ctb_table_check(char digit) {
  const int t = table_index(digit);
  return t < 0 ? CtbCheck{} : loc_state().tables[t].check;
}

int ctb_check_message(const CtbCheck& check) {
  switch (check.fault) {
    case CtbFault::CountBeyond: return kCtbMsgCountBeyond;
    case CtbFault::BlankKey: return kCtbMsgBlankKey;
    case CtbFault::Duplicate: return kCtbMsgDuplicate;
    case CtbFault::OutOfOrder: return kCtbMsgOutOfOrder;
    case CtbFault::None: break;
  }
  return 0;
}

char ctb_table_state(char digit) {
  const int t = table_index(digit);
  return t < 0 ? 'x' : loc_state().tables[t].state;
}

void ctb_free_table(char digit) { ctb_table('f', nullptr, digit, nullptr, nullptr, nullptr); }

// The answer comes from the slot as it stands, so while table '1' is held for update its unsaved
// edits count too. On failure minutes is left untouched.
bool ctb_time_zone_lookup(const char zone[3], std::int16_t* minutes) {
  TimeZoneEntry e;
  std::memset(&e, ' ', sizeof e);
  std::memcpy(e.code, zone, 3);
  if (ctb_table('g', env_state().file, '1', &e, nullptr, nullptr) != 0) return false;
  if (minutes) *minutes = e.minutes;
  return true;
}

void ctb_install_hooks() {
  env_state().hooks.free_code_table = ctb_free_table;
  rec_state().time_zone_lookup = ctb_time_zone_lookup;
}

std::int16_t ctb_time_zone_difference(std::int16_t first, char running[3], const char new_zone[3]) {
  if (first == 0) {
    std::memcpy(running, new_zone, 3);
    return 0;
  }
  if (std::memcmp(running, new_zone, 3) == 0) return 0;
  std::int16_t to = 0, from = 0;
  if (!ctb_time_zone_lookup(new_zone, &to)) to = 0;
  // The running zone is looked up before it is overwritten below. Going from a zone at -300
  // minutes to one at -360 gives -60.
  if (!ctb_time_zone_lookup(running, &from)) from = 0;
  if (new_zone[0] != ' ') std::memcpy(running, new_zone, 3);
  return std::int16_t(to - from);
}

void ctb_blank_map_list(void* record) {
  auto* r = static_cast<std::uint8_t*>(record);
  std::memset(r, ' ', kMapSetupSize);
  r[0] = 's';
}

// Works in place and keeps the order of the surviving codes. With width 3, "V48F53R48" against
// "R48V48" becomes "V48R48" and returns 2. Null lists or a width below 1 leave everything as it
// is.
std::int16_t ctb_code_list_keep_common(char* packed, const char* reference, std::int16_t ref_length,
                                       std::int16_t count, std::int16_t width) {
  if (packed == nullptr || reference == nullptr || width <= 0) return count;
  int n = std::max<int>(count, 0);
  for (int i = 0; i < n;) {
    char* code = packed + std::ptrdiff_t(i) * width;
    bool found = false;
    for (int j = 0; j + width <= ref_length; j += width) {
      if (reference[j] == ' ') break;
      if (std::memcmp(reference + j, code, std::size_t(width)) == 0) {
        found = true;
        break;
      }
    }
    if (found) {
      ++i;
      continue;
    }
    // The next code slides into place i, so i does not advance; otherwise that code would go
    // unchecked.
    std::memmove(code, code + width, std::size_t(n - i - 1) * std::size_t(width));
    --n;
  }
  return std::int16_t(n);
}

void ctb_add_order_quantities(const RouteOrderEntry& e, std::int32_t* weight, std::int32_t* volume,
                              std::int32_t* pieces, std::int32_t* pallets) {
  auto add = [](std::int32_t* total, std::int64_t v) {
    // The sum is formed in 64 bits, so it cannot overflow before it is clamped. A null total is
    // skipped.
    if (total) *total = std::int32_t(std::clamp<std::int64_t>(std::int64_t(*total) + v, INT32_MIN, INT32_MAX));
  };
  add(weight, e.weight);
  add(volume, e.volume);
  add(pieces, e.pieces);
  add(pallets, e.pallets);
}

namespace {

bool blank_id(const char* id) {
  const auto c = static_cast<unsigned char>(id[0]);
  return c == ' ' || c == 0xFF || c == 0;
}

bool all_blank(const char* text, int n) {
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') return false;
  return true;
}

// Narrows the candidates to the trailer types the location accepts for the class (or its
// type's template does, when its own list is blank). A location that cannot be read, or has
// no list anywhere, imposes nothing.
void restrict_to_location(std::vector<char>& candidates, int& n, const char* id, int cls, KeyedFile* env) {
  if (blank_id(id)) return;
  LocationRecord loc;
  std::memset(&loc, ' ', sizeof loc);
  std::memcpy(loc.id, id, 8);
  if (rec_access('l', 'r', env, &loc, 9, 9) <= 0) return;
  const char* list = &loc.route_class[cls].trailer_types[0][0];
  LocationRecord tmpl;
  // Only a list with all 30 characters blank falls back to the template, whose id is '*' and the
  // location's type: type "STO" reads "*STO".
  if (all_blank(list, 30)) {
    std::memset(&tmpl, ' ', sizeof tmpl);
    tmpl.id[0] = '*';
    std::memcpy(tmpl.id + 1, loc.type, 3);
    if (rec_access('l', 'r', env, &tmpl, 9, 9) <= 0) return;
    list = &tmpl.route_class[cls].trailer_types[0][0];
    if (all_blank(list, 30)) return;
  }
  n = ctb_code_list_keep_common(candidates.data(), list, 30, std::int16_t(n), 3);
}

}  // namespace

std::int16_t ctb_location_trailers(RouteRecord& route, const std::uint8_t* list, int count,
                                   const char extra_location[8]) {
  if (list == nullptr || count <= 0) return 0;
  const int cls = loc_route_class_index(route.route_class);
  if (cls < 0) return kCtbNoTrailerFits;
  // The codes are copied out of the 42-byte entries, so narrowing them leaves the caller's list
  // unchanged.
  std::vector<char> candidates(std::size_t(count) * 3);
  for (int i = 0; i < count; ++i)
    std::memcpy(candidates.data() + 3 * i, list + std::ptrdiff_t(i) * kTrailerListEntrySize + kTrailerListCodeAt, 3);
  int n = count;
  KeyedFile* env = env_state().file;
  const int stops = std::clamp<int>(route.stop_count, 0, kRouteStops);
  // Each stop can only remove candidates, so the loop ends as soon as none is left and spares the
  // remaining location reads.
  for (int p = 0; p < stops && n > 0; ++p) {
    const int slot = route.sequence[p];
    if (slot >= kRouteStops) continue;
    restrict_to_location(candidates, n, route.stops[slot].location, cls, env);
  }
  if (n > 0 && extra_location != nullptr) restrict_to_location(candidates, n, extra_location, cls, env);
  if (n <= 0) return kCtbNoTrailerFits;
  // The route is touched only once a type has been found. Narrowing kept the list's order, so the
  // first remaining code is the earliest in the list that passed every restriction.
  char* slot = route.trailers[0].trailer_id;
  std::memset(slot, ' ', 6);
  slot[0] = '*';
  std::memcpy(slot + 1, candidates.data(), 3);
  return 0;
}
