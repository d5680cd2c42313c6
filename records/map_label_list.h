// The list of map objects that carry a label of their own, with the label content of each:
// at most 100 entries of 24 bytes, sorted by type letter and key.
#pragma once

#include <cstdint>

#include "records/record_layout.h"

#pragma pack(push, 1)
struct MapLabelEntry {
  char type;            // letter of the labelled object
  char key[20];         // left-aligned, blank-filled
  char unused21;
  std::int16_t value;   // label content setting
};
#pragma pack(pop)
static_assert(sizeof(MapLabelEntry) == 24);
KV_FIELD_AT(MapLabelEntry, value, 22);

inline constexpr int kMapLabelMax = 100;

struct MapLabelList {
  std::int16_t count = 0;
  MapLabelEntry entries[kMapLabelMax] = {};
};

// Key width of a type letter: 8 for 'l', 'n', 's', 'C', 'c', 'p'; 16 for 'k'; 10 for 'o'; 0 else.
int map_label_key_width(char type);

// Runs one action on a list: 'i' empty (1); 'a' insert with *value (1, or 0 when full or
// present); 'd' remove (1, 0 not present); 'g' look up into *value (1, 0 not found); 'c' remove
// every entry of the type (1). `key` holds the type's key width of bytes (unused for 'i', 'c').
int map_label_list_run(MapLabelList& list, char action, char type, const char* key,
                       std::int16_t* value);

// The same on the program's list (kept in the records state).
int map_label_list(char action, char type, const char* key, std::int16_t* value);
