/*
 * Keeps a sorted array of label entries and runs single-letter actions on it. Each call builds a
 * 21-byte key, type letter first, which a binary search compares with the entries as raw bytes;
 * insert and remove shift the tail so the order holds. The last function applies the same actions
 * to the list in the shared records state.
 */
#include "records/map_label_list.h"

#include <cstring>

#include "records/rec_state.h"

int map_label_key_width(char type) {
  switch (type) {
    case 'l': case 'n': case 's': case 'C': case 'c': case 'p': return 8;
    case 'k': return 16;
    case 'o': return 10;
    default: return 0;
  }
}

namespace {

// Binary search over the 21-byte keys: the index of the key, or where it would be inserted.
int search(const MapLabelList& list, const char* key21, bool& found) {
  // The range is half open, so an empty list gives 0 and a key above all others gives count, both
  // valid insert positions.
  int low = 0, high = list.count;
  found = false;
  while (low < high) {
    const int mid = (low + high) / 2;
    const int c = std::memcmp(&list.entries[mid], key21, 21);
    if (c == 0) {
      found = true;
      return mid;
    }
    if (c < 0) low = mid + 1; else high = mid;
  }
  return low;
}

void remove_at(MapLabelList& list, int i) {
  // For the last entry the length is 0 and only the count drops; with count 5 and i 3, one entry
  // moves down.
  std::memmove(&list.entries[i], &list.entries[i + 1],
               sizeof(MapLabelEntry) * static_cast<std::size_t>(list.count - i - 1));
  --list.count;
}

}  // namespace

int map_label_list_run(MapLabelList& list, char action, char type, const char* key,
                       std::int16_t* value) {
  // A count that is out of range (a damaged saved state) is treated as an empty list.
  if (list.count < 0 || list.count > kMapLabelMax) list.count = 0;
  char key21[21];
  // Blanks fill the bytes beyond the type's width, so keys of one type compare equal whenever
  // their significant bytes do.
  std::memset(key21, ' ', sizeof key21);
  key21[0] = type;
  const int width = map_label_key_width(type);
  if (key != nullptr && width > 0) std::memcpy(key21 + 1, key, static_cast<std::size_t>(width));
  bool found;
  switch (action) {
    case 'i':
      list.count = 0;
      return 1;
    case 'a': {
      if (list.count >= kMapLabelMax) return 0;
      const int at = search(list, key21, found);
      if (found) return 0;
      // Opens a gap at the insert position; the full check above guarantees room for the shifted
      // last entry.
      std::memmove(&list.entries[at + 1], &list.entries[at],
                   sizeof(MapLabelEntry) * static_cast<std::size_t>(list.count - at));
      MapLabelEntry& e = list.entries[at];
      std::memcpy(&e, key21, 21);
      e.unused21 = ' ';
      e.value = value ? *value : 0;
      ++list.count;
      return 1;
    }
    case 'd': {
      const int at = search(list, key21, found);
      if (!found) return 0;
      remove_at(list, at);
      return 1;
    }
    case 'g': {
      const int at = search(list, key21, found);
      if (!found) return 0;
      if (value) *value = list.entries[at].value;
      return 1;
    }
    case 'c': {
      int i = 0;
      while (i < list.count) {
        if (list.entries[i].type == type) remove_at(list, i);  // look at the moved-in entry too
        else ++i;
      }
      return 1;
    }
    default: return 0;
  }
}

int map_label_list(char action, char type, const char* key, std::int16_t* value) {
  return map_label_list_run(rec_state().labels, action, type, key, value);
}
