// Kart map files on the machine: the metropolitan areas the map data's map codes stand for, the
// search for the maps' attribute files in the current directory and along PATH, and the list of
// the maps found, by area name, that the " KART Map Files " screen shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- The metro table ------------------------------------------------------------------------
inline constexpr int kKartMetroRows = 284;  // the last row is empty
inline constexpr int kKartCodeSize = 6;     // "ABD_SD": three letters or digits, "_", the state
inline constexpr int kKartAreaSize = 20;    // "ABERDEEN, SD", blank-padded

#pragma pack(push, 1)
struct KartMetroRow {
  char code[kKartCodeSize];
  char zero;
  char area[kKartAreaSize];
};
#pragma pack(pop)
static_assert(sizeof(KartMetroRow) == 27);

// The rows, sorted by code, the empty one last.
const KartMetroRow* map_kart_metro_table();

// The map list shows the first 15 characters of an area name.
inline constexpr int kKartListNameSize = 15;

// Binary search of the table for the 6 bytes of `code` (exact comparison). Found: `out_name`
// gets the row's first 15 characters and a terminator, `found` 1 and `row` the row's index.
// Not found: `out_name` gets the code itself (6 characters), `found` 0 and `row` -1.
void map_kart_metro_lookup(const char* code, char out_name[kKartListNameSize + 1], int& found,
                           std::int16_t& row);

// ---- The map list ---------------------------------------------------------------------------
inline constexpr int kKartListMax = 350;

struct KartMapEntry {
  char name[kKartListNameSize + 1] = {};
  std::int16_t row = -1;      // metro row the name came from
  std::int16_t selected = 0;  // the entry's check field
};

// Sorted by name (byte order), at most kKartListMax entries, one per name.
struct KartMapList {
  std::vector<KartMapEntry> entries;
};

void map_kart_list_clear(KartMapList& list);
// Lists the area of a map code (its first 6 bytes) at its sorted place: 1 when a new entry was
// made; 0 for a code the table does not know, a name already listed, or a full list.
int map_kart_list_add(KartMapList& list, const char* code);
// Ticks the entries of the chosen maps: `names` holds `slots` names of `slot_size` bytes, each a
// map code (zero-filled; an empty one is passed over). Every other entry is cleared.
void map_kart_list_mark(KartMapList& list, const char* names, int slots, int slot_size);

// ---- The search for map files ---------------------------------------------------------------
// PATH entries this long or longer are passed over.
inline constexpr std::size_t kKartPathEntryMax = 23;

// Lists every attribute file ("*.ANN") of the DOS directory `dir` ("" the current one) whose
// name is at most 10 characters long, while the list has room. When at least one was found,
// `out_dir` becomes the directory followed by "\" (nothing for the current directory, and no
// second "\" or one after a drive's ":"). Returns the number of map files found.
int map_kart_scan_dir(KartMapList& list, const std::string& dir, std::string& out_dir);
// The current directory, then each DOS PATH entry (ended by ';' or by a ':' that is no drive's)
// shorter than kKartPathEntryMax, until a directory holds a map file: the number found there
// (0 when none did).
int map_kart_scan_path(KartMapList& list, std::string& out_dir);
