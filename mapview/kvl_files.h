// The program's own street map files (".KVL", one per area code) and the boundary file
// "KVBND.LIB": the grid-cell keys their records are found by, the walk over the cells of a
// view, the table of open map files and its opening from the environment's setup record, and
// the position of a city.
//
// The files are keyed files the program only reads. A cell record is the 10-byte cell key, two
// bytes that only order the records of one cell, and from byte 12 a stream of street records.
#pragma once

#include <cstdint>
#include <functional>

#include "mapview/view.h"

struct KeyedFile;

inline constexpr int kKvlSlots = 25;
inline constexpr int kCellKeyLength = 10;
inline constexpr int kCellRecordKeyLength = 12;   // the cell key and its ordering bytes
inline constexpr int kCellStreamOffset = 12;
inline constexpr int kCellRecordBuffer = 2048;    // no cell record is longer
inline constexpr std::int32_t kStreetCellSeconds = 180;    // 3 minutes
inline constexpr std::int32_t kHighwayCellSeconds = 3600;  // 1 degree
inline constexpr char kBoundaryFileName[] = "KVBND.LIB";
inline constexpr char kKvlExtension[] = ".KVL";

// Record kinds of a map file.
inline constexpr char kCellHighway = 'a';  // 1-degree cells: highways (borders in KVBND.LIB)
inline constexpr char kCellStreet = 'c';   // 3-minute cells: streets
inline constexpr char kCellPlace = 'e';    // 3-minute cells: parks, schools, airports
inline constexpr char kCellCity = 'f';     // 3-minute cells: cities and local places
inline constexpr char kMajorCity = 'g';    // unpacked street records of major cities
inline constexpr char kIndexCity = 'b';    // city index blocks
inline constexpr char kIndexStreet = 'd';  // street index blocks
inline constexpr int kMajorCityRecordSize = 127;  // 'g', two key bytes, one StreetRecord
inline constexpr int kMajorCityKeyLength = 3;
inline constexpr int kIndexKeyLength = 6;         // kind letter and five name-key characters
// Index records are stored under those 6 bytes and the 2 that follow (a block number), so that
// blocks whose last names begin alike keep keys of their own; a search takes the first 6.
inline constexpr int kIndexRecordKeyLength = 8;
inline constexpr int kIndexStreamOffset = 8;

inline constexpr int kMapSetupCodes = 50;         // 25 two-letter codes at bytes 1..50

// Messages.
inline constexpr int kMsgSetupUnreadable = 7525;
inline constexpr int kMsgNoMapFiles = 130;
inline constexpr int kMsgTooManyMapFiles = 7524;
inline constexpr int kMsgCityNotFound = 7518;

// v * 9 / 25 in 32 bits, truncated toward zero.
void map_to_arc_seconds(std::int32_t coordinate, std::int32_t& seconds);
// The key of the 3-minute cell (kind letter 'c'; callers overwrite byte 0 for 'e' and 'f') and
// of the 1-degree cell ('a') holding a point given in arc-seconds.
void map_street_cell_key(std::int32_t latitude_s, std::int32_t longitude_s, char key[kCellKeyLength]);
void map_highway_cell_key(std::int32_t latitude_s, std::int32_t longitude_s, char key[kCellKeyLength]);
// The key of a cell of `kind` holding a world point (1/10000 degree).
void map_cell_key_of(char kind, std::int32_t latitude, std::int32_t longitude, char key[kCellKeyLength]);

// The stream handed to a cell walk's visitor: the whole record (key first) and its length.
// The visitor returns false to end the walk.
using MapCellVisitor = std::function<bool(const std::uint8_t* record, int length)>;
// Reads every record of every cell of `kind` ('a', 'c', 'e' or 'f') that the view touches, in
// cell order, and hands each to the visitor. The break flag is tested before each cell and
// each record. 1 when the walk ended early (break or visitor), else 0.
// With `poll` false the break flag is not tested (picks).
int map_walk_cells(KeyedFile* file, char kind, const ViewExtent& view, const MapCellVisitor& visit, bool poll = true);
// The records whose first `match` key bytes (1..10) are those of `key`: one cell, or every 'g'
// record. No break test as in the drawing walks: a pick answers even after a redraw was broken
// off. 1 when the visitor ended it or the file is damaged.
int map_read_records(KeyedFile* file, const char* key, int match, const MapCellVisitor& visit);
// Every 'g' record of a map file in key order: 1 when the visitor ended it. The major cities
// are few and drawn to their end: no break test.
int map_walk_major_cities(KeyedFile* file, const MapCellVisitor& visit);

// The table of open map files: slot i holds the file of the i-th code of the setup record.
struct KvlFiles {
  KeyedFile* slots[kKvlSlots] = {};
  KeyedFile* boundary = nullptr;
};
KvlFiles& map_kvl_files();

// True when `codes` is set, index <= 24 and both characters of that code are letters.
bool map_code_valid(const char* codes, int index);
// With codes: the 100-byte record zero-filled and the 50 bytes of codes copied to bytes 1..50;
// without: the setup record of the environment (zero-filled when there is none, after message
// 7525 when it could not be read).
void map_setup_codes(const char* codes, std::uint8_t* record);
// Closes every open slot; with 'o' and own map files as the data source, opens the file of
// each valid code found in the current directory or along PATH (from `codes`, else the setup
// record). A code that is not two letters is skipped.
void map_open_kvl_files(const char* codes, KeyedFile** slots, char op);
// A keyed file found in the current directory or along PATH, opened read-only; null if not.
KeyedFile* map_open_library(const char* file_name);
// The map files of the environment and the boundary file, as the environment is opened.
void map_open_boundaries();
// Closes the map files and the boundary file (shut-down, program switch).
void map_close_map_files();
// 1 with the city's position (1/10000 degree, longitude positive west), or 0 after message
// 7518 when the city file does not have it.
int map_city_position(const char* city, const char* state, std::int32_t& latitude, std::int32_t& longitude);
