// Record browse lists: the descriptor behind every list window (locations, nodes, orders,
// routes and the domicile, trailer and tractor tables) and the operations the windows share:
// fill a page of 19 rows either way, page down and up, step to the next or previous record (or
// marked ID), find an ID, propose the next free ID, refresh after a change, and the marked-ID
// array with its three modes.
//
// A list window is a form whose fields 0 to 18 are the page rows; each row is an 80-character
// text whose first ID-length characters are the record's ID (route rows show a display ID, the
// real IDs are kept in the page-ID array).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/form.h"
#include "records/kf.h"
#include "records/rec_state.h"
#include "records/state_stack.h"

struct OrderRecord;
struct RouteOrderEntry;
struct RouteRecord;

inline constexpr int kListRows = 19;
inline constexpr int kListRowWidth = 80;

// Modes of a list.
inline constexpr std::int16_t kListBrowse = 0;   // the file in key order
inline constexpr std::int16_t kListMarked = 1;   // marks exist; Next/Prev step through them
inline constexpr std::int16_t kListOnlyMarked = 2;

// Results (message numbers for the caller).
inline constexpr std::int16_t kListNotMarked = 200;
inline constexpr std::int16_t kListAtStart = 201;
inline constexpr std::int16_t kListAtEnd = 202;
inline constexpr std::int16_t kListFirstMarked = 203;
inline constexpr std::int16_t kListLastMarked = 204;
inline constexpr std::int16_t kListReadFailed = 571;
inline constexpr std::int16_t kListNoFreeId = 574;
inline constexpr std::int16_t kListMarksFull = 575;
inline constexpr std::int16_t kListNotFound = 625;
inline constexpr std::int16_t kListCurrentGone = 746;

inline constexpr int kListFindHelp = 82;  // help number of the Find dialog

struct RecordList {
  void* record = nullptr;          // one record of the list's kind, filled by every read
  char* key = nullptr;             // key_len bytes; may point into the record (orders, routes)
  std::int16_t key_len = 0;        // prefix + ID
  std::int16_t prefix_len = 0;     // 1 for kinds keyed by their letter, 0 for orders and routes
  std::int16_t mode = kListBrowse;
  char* ids = nullptr;             // marked IDs, ID-length wide, ascending
  std::int16_t ids_used = 0;       // bytes in use
  std::int16_t ids_capacity = 0;   // bytes
  std::int16_t id_len = 0;
  KeyedFile* file = nullptr;
  char kind = 0;                   // 'l', 'n', 'o', 'r', 'd', 'k', 'i'
  std::int16_t rename_row = 0;     // the page row a Rename works on (routes)
  std::int16_t entry_index = 0;    // the route's order entry a route list opens in the order editor
  char* page_ids = nullptr;        // real IDs of the rows of a route page (19 x ID length)

  std::string told_skipped;        // the damaged record the list told of last (told once)
  std::vector<char> id_storage;    // what `ids` points into
  std::vector<char> page_storage;  // what `page_ids` points into, when the list owns it
};

// What the lists need from the layers around them; unset hooks leave their part out. Rows that
// are not marked take the Background and Highlight colours of the scheme (dlg_colours()).
struct BrowseHooks {
  // The Rename dialog of the list windows for the list's current key: nonzero when renamed.
  int (*rename_id)(kit::Form& list_form, RecordList& list) = nullptr;
  // Route totals of the environment: total minutes and distance (tenths) of a route, in full.
  void (*route_time_totals)(const void* route, std::int32_t* minutes, std::int32_t* distance) = nullptr;
  // The dispatch time rounded as for dispatch, 5 characters; unset: the time as it is.
  void (*rounded_dispatch_time)(std::int16_t minute, char* out5) = nullptr;
  // Signed minutes a domicile row shows as its first hours column; false: blank.
  bool (*domicile_minutes_left)(const void* record, std::int16_t* minutes) = nullptr;
  // Reopens the current order ('o') or route ('r') file for the lists.
  void (*reopen_data_file)(std::int16_t program, char type) = nullptr;
  // Throws away waiting keys and clicks before a page moves; unset: the keyboard is flushed.
  void (*discard_input)() = nullptr;
  // Deletes nodes (8-byte IDs) with every link into them, in one walk over the node file and
  // one held update: 0, or the status that stopped it and left every node as it was (the
  // network's own; unset: a node list cannot delete).
  int (*delete_nodes)(KeyedFile* env, const char* ids, int count) = nullptr;
  // The order a route's order entry stands for (`fil_order_from_route_entry` of the orders
  // subsystem): blanked, its ID kept, then filled from the entry and the route's stop slots.
  // Unset: Copy Order answers that it is not available.
  void (*order_from_route_entry)(const RouteRecord& route, const RouteOrderEntry& entry,
                                 OrderRecord& order) = nullptr;
};

struct BrowseState {
  BrowseHooks hooks;
  // The order-selection list, its work record and the route-building work area.
  std::unique_ptr<RecordList> order_list;
  std::vector<std::uint8_t> order_work;   // one order record
  std::vector<std::uint8_t> route_work;   // the route-building work area
};
BrowseState& browse_state();

inline constexpr std::uint8_t kListMarkedColour = 0x70, kListMarkedCurrent = 0x0F;
inline constexpr int kRouteWorkAreaSize = 64832;

// A new list with room for `capacity` IDs, mode 0, no IDs; record and key are the caller's.
std::unique_ptr<RecordList> app_new_record_list(char kind, std::int16_t id_len,
                                                std::int16_t prefix_len, KeyedFile* file,
                                                std::int16_t capacity);

// Page filling and moving. `direction` 'f' fills rows 0..18 from the current record, 'b' rows
// 18..0; a backward fill that runs out before the top blanks the key.
void dlg_list_fill_page(RecordList& list, kit::Form& form, char direction);
void dlg_list_page_down(RecordList& list, kit::Form& form);
void dlg_list_page_up(RecordList& list, kit::Form& form);

// 0 with the next or previous record read, else 200..204 or 746.
std::int16_t dlg_list_next(RecordList& list);
std::int16_t dlg_list_previous(RecordList& list);
// Through the ID array: 0, 200 (not in it), 201 (first), 204 (last), 571 (read failed).
std::int16_t dlg_list_next_sorted(RecordList& list);
std::int16_t dlg_list_previous_sorted(RecordList& list);
// Index of the ID among the first `count` IDs of the array, -1 when absent.
int dlg_list_index_of(const RecordList& list, const char* id, int count);
// The next free ID after the current key's: 0 with the key set to it, else 574.
std::int16_t dlg_list_locate(RecordList& list);

// The Find dialog; moves the page to the ID found.
void dlg_find_id_form(kit::Form& form, RecordList& list);
// Refills the page around the current key after a change (Add, Copy, Delete, Rename, ...).
void dlg_list_find_id(kit::Form& form, RecordList& list);
// The current row's ID becomes the key and the Rename dialog runs; its result.
int dlg_list_rename_id(kit::Form& form, RecordList& list);

// The marked-ID array with the list's current key: 'f' the key's byte offset or where it would
// go (-1 absent and full), 'v' 1 when marked, 'm' mark (0, or 575 when full; mode 0 becomes 1),
// 'u' unmark (0; the mode goes back to 0 when no mark is left).
int mrk_id_list(RecordList& list, char operation);

// A walk over records passed over records that do not unpack (rec_take_skipped): message 746
// with the first one's ID and how many more, shown once; false when there were none.
bool dlg_tell_skipped_records(const RecSkipped& skipped);

// Offset of a program's saved IDs in the state block.
int app_saved_list_offset(std::int16_t program);
// Rebuilds a list from the saved program state: key, lengths, mode, kind and IDs; unless
// `flag` is 1 the list is bound again to its file. A saved list whose sizes do not fit the
// live list or the block is refused (false) and leaves the list as it was.
bool app_restore_record_list(std::int16_t program, const ProgramStateRecord& saved,
                             RecordList& list, int flag, std::int16_t offset_program,
                             std::span<const std::uint8_t> block);
// The order-selection list over the order work record, and the route-building work area.
void app_new_order_list();

// Up to three 32-character address parts joined by ',' into `width` characters (blank-filled).
void txt_join_parts(const char* part1, const char* part2, const char* part3, char* out, int width);

// The row text of a record of the list's kind (80 characters, blank-filled); for routes the
// real ID is written to `real_id` (ID-length bytes) when given.
void dlg_list_format_row(const RecordList& list, const void* record, char* row, char* real_id);
