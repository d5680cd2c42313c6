// The program switch: kvdesk hands control to another program of the suite by saving its
// working state as one block on the stack file "kvstack.tmp" and ending with that program's id
// as exit code; started again, it takes its own block off the stack and resumes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are stored little-endian");

// Program ids; the id of the next program is also the exit code that names it.
inline constexpr std::int16_t kProgDesk = 'B';
inline constexpr std::int16_t kProgRouter = 'H';
inline constexpr std::int16_t kProgReports = 'N';
inline constexpr std::int16_t kProgImportExport = 'J';
inline constexpr std::int16_t kProgExportDbf = 'Z';
inline constexpr std::int16_t kProgResources = 'E';
inline constexpr int kExitPlain = 99;

inline constexpr int kStackEntries = 24;  // entries 1..24; entry 0 is never used
inline constexpr char kStackFileName[] = "kvstack.tmp";

inline constexpr char kFatalStackOpen[] = "(4510) KARVEN STACK ERROR";
inline constexpr char kFatalStackCreate[] = "(4500) KARVEN INTERNAL STACK ERROR";
inline constexpr char kFatalStackFull[] = "(4520) KARVEN INTERNAL STACK ERROR";

#pragma pack(push, 1)
struct StackEntry {
  std::int16_t id;
  std::int16_t size;
};
struct StackFileHeader {
  std::int16_t count;
  StackEntry entry[kStackEntries + 1];
  std::uint8_t spare[2];
};

struct ProgramStateRecord {
  std::int16_t owner;             // 'B'
  std::int16_t next_program;      // the exit code
  std::int16_t request;           // request word exchanged with the called program
  std::int16_t hand_back;         // 0 none, 1 Goto; 2 or more at a resume stops the desk
  std::int16_t status;            // app_status: request to and answer from the next program
  char env_name[8];
  char order_name[8];
  char route_name[8];
  char env_dir[80];
  char order_dir[80];
  char route_dir[80];
  char deflib_path[80];
  char device_path[80];
  char version[14];
  std::int16_t write_flags[6];
  std::int16_t break_flag;
  std::int16_t hand_back_a;
  std::int16_t hand_back_b;
  std::int16_t hand_back_c;
  std::int16_t auto_attach;
  char edition;
  std::uint8_t unused471[31];
  char list_kind;
  std::uint8_t unused503;
  char list_key[10];
  std::int16_t key_len;
  std::int16_t id_len;
  std::int16_t prefix_len;
  std::int16_t list_mode;
  char list_kind2;
  std::uint8_t unused523;
  std::int16_t ids_used;
  std::int16_t ids_capacity;
  std::int16_t ids_offset;        // always 0
  std::int16_t block1_size;       // always 0
  std::uint8_t unused532[14];
  std::int16_t caller_546;
  std::int16_t caller_548;
  std::uint8_t unused550;
  char block_flag;                // always '0'
  std::int32_t view[4];
  std::int32_t reset_view[4];
  std::int16_t road_label_count[3];
  std::int16_t highlight_count;
  std::int16_t link_label_setting;
  std::int16_t location_label_setting;
  std::int16_t block2_size;       // always 0
  std::int16_t node_label_setting;
  std::int16_t device_width;
  std::int16_t device_height;
  std::int16_t cursor_x;
  std::int16_t cursor_y;          // saved raised by 20
  std::int16_t unused608;
  std::int16_t map_label_count;
  std::int16_t unused612;
  std::int16_t overlay_count;
  std::int16_t unused616;
  std::int16_t zone_ring_next;
  std::int16_t zone_class;
  char zone_ring[24];
  std::uint8_t unused646[6];
};
#pragma pack(pop)

static_assert(sizeof(StackFileHeader) == 104);
static_assert(sizeof(ProgramStateRecord) == 652);
static_assert(offsetof(ProgramStateRecord, env_name) == 10);
static_assert(offsetof(ProgramStateRecord, env_dir) == 34);
static_assert(offsetof(ProgramStateRecord, deflib_path) == 274);
static_assert(offsetof(ProgramStateRecord, version) == 434);
static_assert(offsetof(ProgramStateRecord, write_flags) == 448);
static_assert(offsetof(ProgramStateRecord, break_flag) == 460);
static_assert(offsetof(ProgramStateRecord, auto_attach) == 468);
static_assert(offsetof(ProgramStateRecord, edition) == 470);
static_assert(offsetof(ProgramStateRecord, list_kind) == 502);
static_assert(offsetof(ProgramStateRecord, list_key) == 504);
static_assert(offsetof(ProgramStateRecord, list_kind2) == 522);
static_assert(offsetof(ProgramStateRecord, ids_used) == 524);
static_assert(offsetof(ProgramStateRecord, caller_546) == 546);
static_assert(offsetof(ProgramStateRecord, block_flag) == 551);
static_assert(offsetof(ProgramStateRecord, view) == 552);
static_assert(offsetof(ProgramStateRecord, reset_view) == 568);
static_assert(offsetof(ProgramStateRecord, road_label_count) == 584);
static_assert(offsetof(ProgramStateRecord, block2_size) == 596);
static_assert(offsetof(ProgramStateRecord, cursor_y) == 606);
static_assert(offsetof(ProgramStateRecord, map_label_count) == 610);
static_assert(offsetof(ProgramStateRecord, overlay_count) == 614);
static_assert(offsetof(ProgramStateRecord, zone_ring) == 622);

// Sizes of the parts of a state block after the record.
inline constexpr int kRoadLabelSize = 40;
inline constexpr int kHighlightSize = 20;
inline constexpr int kMapLabelSize = 24;
inline constexpr int kOverlaySize = 6;
inline constexpr int kLayerFlagsSize = 56;
inline constexpr int kHighlightMax = 20;
inline constexpr int kOverlayMax = 200;
inline constexpr int kStateBlockFixed = 652 + kLayerFlagsSize;  // 708

// The program's environment context and edition settings: what crosses a switch in the fields
// 4..461 and 468..470 of the record.
struct ProgramContext {
  std::int16_t request = 0;
  std::int16_t hand_back = 0;
  std::int16_t status = 0;
  char env_name[8] = {};
  char order_name[8] = {};
  char route_name[8] = {};
  char env_dir[80] = {};
  char order_dir[80] = {};
  char route_dir[80] = {};
  char deflib_path[80] = {};
  char device_path[80] = {};
  char version[14] = {};
  std::int16_t write_flags[6] = {};
  std::int16_t break_flag = 0;
  std::int16_t auto_attach = 0;
  char edition = 0;
};

// The record list a switch saves (the list a report was asked from, else the location list).
struct PstListView {
  char kind = 0;
  const char* key = nullptr;  // current key, key_len bytes used (at most 10)
  std::int16_t key_len = 0;
  std::int16_t id_len = 0;
  std::int16_t prefix_len = 0;
  std::int16_t mode = 0;
  std::span<const std::uint8_t> ids;  // the used bytes of the ID array (the marked IDs)
  std::int16_t ids_capacity = 0;
};

// What the map display keeps across a switch.
struct PstMapState {
  std::int16_t hand_back_a = 0;
  std::int16_t hand_back_c = 0;
  std::int32_t view[4] = {};
  std::int32_t reset_view[4] = {};
  std::int16_t link_label_setting = 40;
  std::int16_t location_label_setting = 40;
  std::int16_t node_label_setting = 40;
  std::int16_t cursor_x = 0;
  std::int16_t cursor_y = 0;
  std::int16_t zone_ring_next = 0;
  std::int16_t zone_class = 0;
  char zone_ring[24] = {};
  std::span<const std::uint8_t> road_labels[3];  // 40-byte entries each
  std::span<const std::uint8_t> highlights;      // 20-byte entries, at most 20
  std::span<const std::uint8_t> map_labels;      // 24-byte entries
  std::span<const std::uint8_t> overlay;         // 6-byte entries, at most 200
  std::uint8_t layer_flags[kLayerFlagsSize] = {};
};

// Where each part of a state block lies, as read back by the resuming desk.
struct PstBlockLayout {
  std::size_t ids = 0, ids_size = 0;
  std::size_t road_labels[3] = {}, road_labels_size[3] = {};
  std::size_t highlights = 0, highlights_size = 0;
  std::size_t map_labels = 0, map_labels_size = 0;
  std::size_t overlay = 0, overlay_size = 0;
  std::size_t layer_flags = 0;
};

// Results of the stack file operations.
enum class PstResult {
  Ok,
  Full,           // 24 entries already: nothing written
  CannotOpen,     // the file cannot be opened (or created, for a pop)
  Damaged,        // the file is short, or its header is not a stack header
  WriteFailed,    // a write did not complete; the header was not changed
};

// The outcome of a pop.
struct PstPopped {
  char resume_flag = '0';   // '1' when the caller's own block was taken off
  std::int16_t top_id = 0;  // id of the top entry (0 for an empty stack)
  std::int16_t size = 0;
  std::vector<std::uint8_t> block;  // the top block, whoever owns it
};

// Stack file operations on a host path.
PstResult pst_push_file(const std::string& host_path, std::int16_t id, const void* block,
                        std::int16_t size);
PstResult pst_pop_file(const std::string& host_path, std::int16_t id, PstPopped& out);

// The host path of "kvstack.tmp" in the current directory.
std::string pst_stack_path();

// Moves a damaged stack file aside under the first free name with the extension .001 to .999
// beside it (never over a file already there, never deleting it). The new file name, or empty
// when it could not be moved.
std::string pst_set_aside(const std::string& host_path);

// The program switch state: the popped block and the hooks that shut the program down.
struct PstHooks {
  void (*close_map_files)() = nullptr;     // map files and the boundary library
  void (*leave_graphics)() = nullptr;      // kernel reset, palette, leave graphics, cache
  void (*drain_keyboard)() = nullptr;
  void (*release_screen_slot)(const char* name) = nullptr;
  void (*close_files)() = nullptr;         // environment, order, route files, definition library
};
struct PstState {
  PstPopped popped;
  PstHooks hooks;
  std::string stack_path;  // empty: pst_stack_path()
};
PstState& pst_state();

// Pushes a block; `failed` is set when the stack is full (or the write failed). A stack file
// that cannot be opened or is damaged ends the program.
void pst_push_state(std::int16_t id, const void* block, std::int16_t size, bool& failed);

// Looks at the top entry and takes it off when it is the caller's. The result is the top block
// (null when the stack is empty); it stays in pst_state().popped. A stack file that cannot be
// created, or is damaged, ends the program; a damaged one is set aside first (pst_set_aside) and
// the message says where it went, so the next start begins with a new stack.
const std::uint8_t* pst_pop_state(std::int16_t id, char& resume_flag, std::int16_t& top_id,
                                  std::int16_t& size);

// The desk's resume at start-up: pops its own entry and, when there was one, checks the block
// against its own counts, copies the record into `record` and restores the context from it.
// Returns the resume flag ('0' fresh start, '1' resumed); the whole block stays in
// pst_state().popped for the list and map readers. A block of the desk's that is not a state
// block ends the program rather than resuming from garbage.
char pst_take_desk_state(ProgramContext& context, ProgramStateRecord& record);

void pst_pack_environment_names(ProgramStateRecord& r, const ProgramContext& c);
void app_restore_saved_state(const ProgramStateRecord& r, ProgramContext& c);
void pst_pack_file_descriptor(ProgramStateRecord& r, const PstListView& list);

// Fills the map's part of the record (counts, settings, views, cursor raised by 20, ring).
void pst_pack_map_state(ProgramStateRecord& r, const PstMapState& m, std::int16_t device_width,
                        std::int16_t device_height);

// Assembles the block: record, marked IDs, the map's lists and the layer flags. False when the
// parts do not match the record's counts or the block would not fit a stack entry.
bool pst_build_state_block(std::vector<std::uint8_t>& out, const ProgramStateRecord& r,
                           const PstListView& list, const PstMapState& m);

// Checks a popped desk block against its own counts and gives where its parts are.
bool pst_block_layout(std::span<const std::uint8_t> block, PstBlockLayout& out);

// Saves everything and ends the program with `next` as exit code. Does not return.
[[noreturn]] void pst_switch_program(std::int16_t next, std::int16_t value546,
                                     std::int16_t value548, const ProgramContext& context,
                                     ProgramStateRecord& record, const PstListView& list,
                                     const PstMapState& map, std::int16_t device_width,
                                     std::int16_t device_height);

// Pushes and, on success, releases the named screen slot, closes the files and ends the program
// with `exit_code`. On failure sets `failed` and returns.
void pst_push_state_and_exit(std::int16_t id, int exit_code, const void* block,
                             std::int16_t size, const char* slot_name, bool& failed);

// With code 99 ends the program at once, leaving the stack alone; any other code is refused
// (`failed` set).
void pst_exit_to_caller(int code, bool& failed);
