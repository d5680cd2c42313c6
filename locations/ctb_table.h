// The code tables of an environment: time zones, trailer types, order classes, route classes,
// zone compatibility, tractor types and key assignments. Each table is one record "t" + digit of
// the environment file holding its fixed-size entries sorted by key; every part of the desk
// reaches them through ctb_table, which caches a read-only copy of each table it read and holds
// a table for update in a 4000-byte buffer while a table window edits it.
#pragma once

#include <cstdint>

#include "records/kf.h"
#include "records/record_layout.h"
#include "records/route_record.h"

inline constexpr int kCtbTables = 8;
inline constexpr int kCtbRecordMax = 4000;  // bytes of a table record, key and count included
inline constexpr int kCtbHeader = 4;        // 't', digit, int16 count

// Statuses of ctb_table (message numbers for the caller).
inline constexpr std::int16_t kCtbNotFound = 606;
inline constexpr std::int16_t kCtbFull = 107;
inline constexpr std::int16_t kCtbWriteFailed = 572;

#pragma pack(push, 1)

struct KeyAssignmentEntry {  // table '0'
  char key_name[9];
  char command[8];
};

struct TimeZoneEntry {  // table '1'
  char code[3];
  char description[20];
  char spare;
  std::int16_t minutes;  // -1440..1440
};

struct TrailerTypeEntry {  // table '2'
  char code[3];
  char spare3;
  char description[16];
  char spare20[2];
  std::int32_t weight;          // 0..99999
  std::int16_t volume;          // 0..9999
  std::int16_t pallets;         // tenths, 0..999
  std::int16_t overhead;        // tenths, 0..99
  std::int16_t class_value[9];  // route classes '1'..'9': 0..99, 32000 for "X"
  char tractor[3];
  std::uint8_t assign_sequence; // 1..99
  char basis[3];                // "WGT", "VOL", "PAL", "ALL" or blank
  char spare57;
  std::int16_t gtl_percent;     // 100..150
  std::int16_t load_percent[8]; // 2, 3, 4, 5, 6-10, 11-15, 16-20, 21+ stops
};

struct OrderClassEntry {  // table '3'
  char code[3];
  char description[20];
  char trailers[10][3];  // trailer types of table '2', used slots packed to the left
  char compartment;      // a letter or a blank
  char load_sequence;    // '0'..'9' or a blank
  char split;            // 'Y', 'N' or 'P' (primary)
  char spare56[3];
};

struct RouteClassEntry {  // table '4'
  char digit;
  char description[20];
  char consolidate;   // 'Y', 'N', 'F'
  char split;         // 'Y', 'N', 'G', 'B'
  char split_by;      // 'P', 'V', 'W'
  std::uint8_t pallet_mix;  // 1 yes, 0 no
  char position;      // 'A', 'N', 'T', 'X'
  std::int16_t pallet_stack;  // tenths, 0..99
  std::int16_t boundary;      // 0..999
};

struct ZoneCompatibilityEntry {  // table '5'
  char code[3];
  char description[20];
  char spare;
  std::int16_t mix_limit;
  char zones[10][3];
  char layover;  // 'Y' or 'N'
  char spare57;
};

struct TractorTypeEntry {  // table '6'
  char code[3];
  char description[20];
  char spare23;
  std::int16_t max_strings;  // 1..999
  char reload;               // 'Y' or 'N'
  char spare27;
};

#pragma pack(pop)

static_assert(sizeof(KeyAssignmentEntry) == 17);
static_assert(sizeof(TimeZoneEntry) == 26);
KV_FIELD_AT(TimeZoneEntry, minutes, 24);
static_assert(sizeof(TrailerTypeEntry) == 76);
KV_FIELD_AT(TrailerTypeEntry, description, 4);
KV_FIELD_AT(TrailerTypeEntry, weight, 22);
KV_FIELD_AT(TrailerTypeEntry, volume, 26);
KV_FIELD_AT(TrailerTypeEntry, pallets, 28);
KV_FIELD_AT(TrailerTypeEntry, overhead, 30);
KV_FIELD_AT(TrailerTypeEntry, class_value, 32);
KV_FIELD_AT(TrailerTypeEntry, tractor, 50);
KV_FIELD_AT(TrailerTypeEntry, assign_sequence, 53);
KV_FIELD_AT(TrailerTypeEntry, basis, 54);
KV_FIELD_AT(TrailerTypeEntry, gtl_percent, 58);
KV_FIELD_AT(TrailerTypeEntry, load_percent, 60);
static_assert(sizeof(OrderClassEntry) == 59);
KV_FIELD_AT(OrderClassEntry, description, 3);
KV_FIELD_AT(OrderClassEntry, trailers, 23);
KV_FIELD_AT(OrderClassEntry, compartment, 53);
KV_FIELD_AT(OrderClassEntry, load_sequence, 54);
KV_FIELD_AT(OrderClassEntry, split, 55);
static_assert(sizeof(RouteClassEntry) == 30);
KV_FIELD_AT(RouteClassEntry, pallet_mix, 24);
KV_FIELD_AT(RouteClassEntry, pallet_stack, 26);
KV_FIELD_AT(RouteClassEntry, boundary, 28);
static_assert(sizeof(ZoneCompatibilityEntry) == 58);
KV_FIELD_AT(ZoneCompatibilityEntry, mix_limit, 24);
KV_FIELD_AT(ZoneCompatibilityEntry, zones, 26);
KV_FIELD_AT(ZoneCompatibilityEntry, layover, 56);
static_assert(sizeof(TractorTypeEntry) == 28);
KV_FIELD_AT(TractorTypeEntry, max_strings, 24);
KV_FIELD_AT(TractorTypeEntry, reload, 26);

inline constexpr std::int16_t kTrailerClassX = 32000;  // a route-class value typed as "X"

// Key length and entry size of a table digit '0'..'7'; false for any other byte.
bool ctb_table_layout(char digit, int* key_len, int* entry_size);

// One call of the engine: operation 'l' hold for update, 'a' load read-only, 'v' find, 'g' get,
// 's' get at position, 'u' insert or update, 'd' delete, 'w' write back, 'f' free. A non-null
// position is read before and written after; a non-null count receives the entry count after
// every operation but 'f'. 0, 606 key not found, 107 table full, 572 write failed (also for 'w'
// on a table not held for update); -1 for a digit that names no table. Any other letter does
// nothing and returns 0.
std::int16_t ctb_table(char operation, KeyedFile* env, char digit, void* entry,
                       std::int16_t* position, std::int16_t* count);

// What a load found wrong with a stored table. The entries stay as they are stored (the other
// programs of the suite read the same record); the fault is only told, the first one found.
enum class CtbFault : std::uint8_t { None, CountBeyond, BlankKey, Duplicate, OutOfOrder };
struct CtbCheck {
  CtbFault fault = CtbFault::None;
  std::int16_t entry = 0;   // the entry it was found at (0-based); the count for CountBeyond
  std::int16_t stored = 0;  // entries the record holds
  bool sound() const { return fault == CtbFault::None; }
};
// Checks a stored table record (`len` bytes, key and count included): a count beyond the
// entries the record holds, a blank key, a key stored twice, keys out of order.
CtbCheck ctb_check_record(char digit, const std::uint8_t* record, int len);
// The check of a table as its last load found it (sound when it is not loaded).
CtbCheck ctb_table_check(char digit);
// Messages of a damaged table: the table's digit and the entry (or count) as arguments.
inline constexpr int kCtbMsgCountBeyond = 1971, kCtbMsgBlankKey = 1972, kCtbMsgDuplicate = 1973,
                     kCtbMsgOutOfOrder = 1974;
int ctb_check_message(const CtbCheck& check);

// The state letter of a table: 'x' not loaded, 'r' read-only copy, 'u' held for update.
char ctb_table_state(char digit);
// Releases a table (the environment's hook when it closes or opens).
void ctb_free_table(char digit);
// The time-zone lookup the records layer uses (registered in rec_state at start-up): true with
// the zone's difference in minutes when code table '1' of the open environment holds it.
bool ctb_time_zone_lookup(const char zone[3], std::int16_t* minutes);
// Registers the code-table free hook with the environment and the time-zone lookup with the
// records layer.
void ctb_install_hooks();

// With first = 0 the running zone becomes the new zone and the result is 0. Otherwise, when the
// codes differ, the minutes of the new zone less those of the running zone (0 for a code not
// in table '1'), and the running zone becomes the new one unless the new code starts with a
// blank.
std::int16_t ctb_time_zone_difference(std::int16_t first, char running[3], const char new_zone[3]);

// Fills the environment's 100-byte map setup record 's' with blanks, 's' in its first byte.
void ctb_blank_map_list(void* record);

// Keeps the codes of a packed list (count codes of `width` bytes) that occur in the reference
// text (searched in steps of `width` up to `ref_length` characters, ending at a code that starts
// with a blank); the others are removed. Returns the new count.
std::int16_t ctb_code_list_keep_common(char* packed, const char* reference, std::int16_t ref_length,
                                       std::int16_t count, std::int16_t width);

// Adds an order entry's weight, volume, pieces and pallets (tenths) to four running totals,
// held to the 32-bit range.
void ctb_add_order_quantities(const RouteOrderEntry& entry, std::int32_t* weight, std::int32_t* volume,
                              std::int32_t* pieces, std::int32_t* pallets);

// The trailer-type list of a route class (built by scheduling): `count` entries of 42 bytes with
// the trailer type code at +14.
inline constexpr int kTrailerListEntrySize = 42;
inline constexpr int kTrailerListCodeAt = 14;
inline constexpr std::int16_t kCtbNoTrailerFits = 7123;
// Chooses the first trailer type of the list that every stop of the route and the extra
// location accept for the route's class: trailer slot 0 becomes '*' and that code. 0, or 7123
// (slot 0 unchanged) when none fits or the route's class is no class '1'..'9'. An empty list
// changes nothing and gives 0.
// The locations are read from the open environment.
std::int16_t ctb_location_trailers(RouteRecord& route, const std::uint8_t* list, int count,
                                   const char extra_location[8]);
