/*
 * Supplies the field, array, chain and time helpers of the records layer. Sorted arrays are packed
 * elements in caller-owned memory whose counts and positions are in bytes, not elements; insert
 * and delete both find their place with the jump search and then shift the tail. Chains are sorted
 * by relinking their records, without moving them. Time comparison goes through the zone lookup in
 * the shared records state, which may be unset.
 */
#include "records/rec_util.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display/display.h"
#include "records/rec_state.h"

namespace {

int justify(char* field, int length, bool upper) {
  int first = 0;
  while (first < length && field[first] == ' ') ++first;
  if (first == length) return length;  // all blanks: unchanged
  // Copying forward within the field works since `out` never passes `i`. With `upper`, "  ab "
  // becomes "AB   "; characters outside a to z are left as they are.
  int out = 0;
  for (int i = first; i < length; ++i) {
    char c = field[i];
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    field[out++] = c;
  }
  while (out < length) field[out++] = ' ';
  return length;
}

// The jump search, on 32-bit byte counts; the 16-bit variant narrows its results.
template <typename Count>
int jump_search(const std::uint8_t* a, Count count, std::int16_t size, const void* key,
                Count* position) {
  if (size <= 0 || count < 0) {
    *position = 0;
    return 1;
  }
  const auto cmp = [&](Count at) { return std::memcmp(key, a + at, static_cast<std::size_t>(size)); };
  // pos stays on an element below the key, or one size before the array while none is known. For
  // size 10 the jumps are 2560, 640, 160 and 40 bytes, so the first one tests offset 2550, and the
  // scan then goes on 10 bytes at a time.
  Count pos = -static_cast<Count>(size);
  // The first step is size x 256 taken as a 16-bit value, as it always was: jumps only serve
  // elements shorter than 128 bytes, longer ones take single steps.
  std::int16_t step = static_cast<std::int16_t>(static_cast<std::uint16_t>(size) * 256u);
  while (step > size) {
    while (pos + step < count && cmp(pos + step) > 0) pos += step;
    step = static_cast<std::int16_t>(step / 4);
  }
  pos += size;
  while (pos < count) {
    const int c = cmp(pos);
    // Stopping at the first element not below the key gives the insertion point: 0 means found, -1
    // that the key belongs before this element, and the 1 after the loop that it belongs at the
    // end.
    if (c <= 0) {
      *position = pos;
      return c == 0 ? 0 : -1;
    }
    pos += size;
  }
  *position = count;
  return 1;
}

}  // namespace

int rec_normalize_id(char* field, int length) { return justify(field, length, true); }
int rec_left_justify(char* field, int length) { return justify(field, length, false); }

int rec_jump_search(const void* array, std::int16_t count, std::int16_t size, const void* key,
                    std::int16_t* position) {
  // Counts are compared unsigned: a byte count above 32767 still searches the whole array.
  std::int32_t pos = 0;
  // An offset above 32767 comes back negative, 40000 as -25536; callers restore it by a cast to
  // uint16_t.
  const int r = jump_search<std::int32_t>(static_cast<const std::uint8_t*>(array),
                                          static_cast<std::uint16_t>(count), size, key, &pos);
  *position = static_cast<std::int16_t>(pos);
  return r;
}

int rec_jump_search_huge(const void* array, std::int32_t count, std::int16_t size, const void* key,
                         std::int32_t* position) {
  return jump_search<std::int32_t>(static_cast<const std::uint8_t*>(array), count, size, key,
                                   position);
}

std::int16_t rec_sorted_insert(void* array, std::int16_t* count, std::int16_t capacity,
                               std::int16_t size, const void* element) {
  // Count and capacity are in bytes. A full array is reported before the search, so even an
  // element already present gets kRecArrayFull.
  if (*count >= capacity) return kRecArrayFull;
  std::int16_t pos;
  if (rec_jump_search(array, *count, size, element, &pos) == 0) return kRecArrayPresent;
  auto* a = static_cast<std::uint8_t*>(array);
  const auto at = static_cast<std::uint16_t>(pos);
  const auto used = static_cast<std::uint16_t>(*count);
  // With 24 bytes used, size 8 and position 8, 16 bytes move from 8 to 16 and the count becomes
  // 32.
  std::memmove(a + at + size, a + at, used - at);
  std::memcpy(a + at, element, static_cast<std::size_t>(size));
  *count = static_cast<std::int16_t>(*count + size);
  return 0;
}

std::int16_t rec_sorted_delete(void* array, std::int16_t* count, std::int16_t size, const void* key) {
  std::int16_t pos;
  if (rec_jump_search(array, *count, size, key, &pos) != 0) return kRecArrayAbsent;
  auto* a = static_cast<std::uint8_t*>(array);
  const auto at = static_cast<std::uint16_t>(pos);
  const auto used = static_cast<std::uint16_t>(*count);
  std::memmove(a + at, a + at + size, static_cast<std::size_t>(used - at - size));
  std::memset(a + used - size, 0, static_cast<std::size_t>(size));
  *count = static_cast<std::int16_t>(*count - size);
  return 0;
}

// The array need not be sorted; the result is a byte offset, or -200 when the key is absent.
std::int16_t rec_array_find(const void* array, std::int16_t count, std::int16_t size, const void* key) {
  std::int16_t offset;
  if (rec_array_find_linear(array, count, size, key, &offset) == 0) return offset;
  return -200;
}

std::int16_t rec_array_find_linear(const void* array, std::int16_t count, std::int16_t size,
                                   const void* key, std::int16_t* offset) {
  const auto* a = static_cast<const std::uint8_t*>(array);
  if (size <= 0) return 1;
  for (std::int32_t at = 0; at + size <= count; at += size) {
    if (std::memcmp(a + at, key, static_cast<std::size_t>(size)) == 0) {
      *offset = static_cast<std::int16_t>(at);
      return 0;
    }
  }
  return 1;
}

namespace {

void*& next_of(void* record) { return *static_cast<void**>(record); }

const void* key_of(void* record) { return static_cast<std::uint8_t*>(record) + sizeof(void*); }

// Merges two sorted chains; on equal keys the record of `r` comes first.
void* merge(void* l, void* r, int key_length) {
  void* head = nullptr;
  void** tail = &head;
  while (l && r) {
    // `pick` is an alias of l or r, so advancing it moves that chain on. `tail` has to take the
    // link's address first, while `pick` still names the record just appended.
    void*& pick = std::memcmp(key_of(l), key_of(r), static_cast<std::size_t>(key_length)) < 0 ? l : r;
    *tail = pick;
    tail = &next_of(pick);
    pick = next_of(pick);
  }
  *tail = l ? l : r;
  return head;
}

}  // namespace

void* rec_sort_linked_list(void* head, int key_length) {
  // The chain's link is a host pointer here, so the key starts after it rather than at byte 4.
  std::vector<void*> lists;
  for (void* p = head; p != nullptr; p = next_of(p)) lists.push_back(p);
  if (lists.empty()) return nullptr;
  // The links are cut only after the walk above has used them; each record is now a chain of one.
  for (void* p : lists) next_of(p) = nullptr;
  std::size_t n = lists.size();
  while (n > 1) {
    std::size_t out = 0;
    // `out` stays at or below `i`, so a result never replaces a list still waiting. Equal keys do
    // not keep their order: A, B, C with one key come out as B, A, C.
    for (std::size_t i = 0; i + 1 < n; i += 2) lists[out++] = merge(lists[i], lists[i + 1], key_length);
    if (n % 2 == 1) {
      // The odd list is merged into the list just produced, and is the earlier one there.
      lists[out - 1] = merge(lists[n - 1], lists[out - 1], key_length);
    }
    n = out;
  }
  return lists[0];
}

int rec_time_compare_tz(std::int16_t day1, std::int16_t minute1, const char* zone1,
                        std::int16_t day2, std::int16_t minute2, const char* zone2) {
  std::int32_t d1 = day1, m1 = minute1, d2 = day2, m2 = minute2;
  if (std::memcmp(zone1, zone2, 3) != 0) {
    const TimeZoneLookup lookup = rec_state().time_zone_lookup;
    auto shift = [&](const char* zone, std::int32_t& day, std::int32_t& minute) {
      std::int16_t diff;
      // A blank or unknown zone, or no lookup set, leaves the time unshifted.
      if (zone[0] == ' ' || lookup == nullptr || !lookup(zone, &diff)) return;
      // Minute 1400 of day 5 plus 60 becomes minute 20 of day 6. At most one day is corrected, so
      // differences must be shorter than a day.
      minute += diff;
      // A minute of exactly 1440 stays on its day.
      if (minute > 1440) {
        minute -= 1440;
        ++day;
      } else if (minute < 0) {
        minute += 1440;
        --day;
      }
    };
    shift(zone1, d1, m1);
    shift(zone2, d2, m2);
  }
  if (d1 != d2) return d1 > d2 ? 1 : -1;
  if (m1 != m2) return m1 > m2 ? 1 : -1;
  return 0;
}

void rec_free_block_table(void** table, int entries) {
  if (table == nullptr) return;
  // Blocks must fill the table from the front: freeing ends at the first null slot, while the loop
  // below clears every slot.
  for (int i = 0; i < entries && table[i] != nullptr; ++i) std::free(table[i]);
  for (int i = 0; i < entries; ++i) table[i] = nullptr;
}

void rec_flush_keyboard() { display::flush_keys(); }
