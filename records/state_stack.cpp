/*
 * Keeps the stack of saved program states in one file and moves the desk's working state on and
 * off it. The file is a fixed header with a count and sizes, then the blocks end to end, so a
 * block's place is found by adding up sizes. On the way out, pst_switch_program packs context,
 * list and map into a record, builds the block, shuts down through the hooks, pushes and exits. On
 * the way in, pst_take_desk_state pops, checks the block and restores the context. A pop creates a
 * missing stack file but a push does not, so a pop has to come first. The popped block, the hooks
 * and an optional path are shared through pst_state().
 */
#include "records/state_stack.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "process/app_process.h"

namespace {

// The noreturn promise lets callers end on this call, as the switch in pst_push_state and the last
// line of pst_switch_program do.
[[noreturn]] void fatal(const char* text) { app_fatal_exit(text); }

// A failed close is reported and otherwise ignored, as the other programs of the suite do.
void close_stack(std::FILE* f) {
  if (std::fclose(f) != 0) std::fputs("error closing file \n", stdout);
}

// Leaves the file position at the end, so a caller that wants to read must seek back first, as
// read_header does.
long file_length(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// The header of an open stack file, checked against the file it heads: the count in range,
// every entry's size a size, and every block there in full. Another program's damaged or
// foreign file is refused here rather than read as garbage.
PstResult read_header(std::FILE* f, StackFileHeader& h, long& blocks_end) {
  long length = file_length(f);
  if (length < static_cast<long>(sizeof h) || std::fseek(f, 0, SEEK_SET) != 0) {
    return PstResult::Damaged;
  }
  if (std::fread(&h, sizeof h, 1, f) != 1) return PstResult::Damaged;
  if (h.count < 0 || h.count > kStackEntries) return PstResult::Damaged;
  // Adds up to where the next block would go: blocks of 708 and 100 bytes behind the 104-byte
  // header give 912. At most 24 entries of 32767 bytes are summed, 786512 in all, so the sum fits
  // a long.
  long end = static_cast<long>(sizeof h);
  for (int k = 1; k <= h.count; ++k) {
    if (h.entry[k].size < 0) return PstResult::Damaged;
    end += h.entry[k].size;
  }
  // Bytes beyond the last block are allowed, since a pop lowers the count without shortening the
  // file.
  if (end > length) return PstResult::Damaged;
  blocks_end = end;
  return PstResult::Ok;
}

bool write_at(std::FILE* f, long offset, const void* data, std::size_t size) {
  if (std::fseek(f, offset, SEEK_SET) != 0) return false;
  // fwrite returns 0 for a size of 0, which would look like a failure, so an empty block skips the
  // call.
  if (size > 0 && std::fwrite(data, size, 1, f) != 1) return false;
  // Flushing here makes a failed write show up as a result the caller can act on; left to fclose
  // it would only be printed by close_stack.
  return std::fflush(f) == 0;
}

// Writes a valid stack of no entries: 104 zero bytes, with the unused entry 0 and the spare bytes
// cleared too.
bool write_empty_header(std::FILE* f) {
  StackFileHeader h;
  std::memset(&h, 0, sizeof h);
  return write_at(f, 0, &h, sizeof h);
}

}  // namespace

// One instance serves the whole program and is made on the first call. Each pop through
// pst_pop_state replaces its popped block.
PstState& pst_state() {
  static PstState state;
  return state;
}

std::string pst_stack_path() {
  // A path set in the state wins over the lookup. If the lookup gives nothing, the bare file name
  // is used as it stands.
  if (!pst_state().stack_path.empty()) return pst_state().stack_path;
  auto host = dos::host_path(kStackFileName, dos::Resolve::Create);
  return host ? *host : std::string(kStackFileName);
}

PstResult pst_push_file(const std::string& host_path, std::int16_t id, const void* block,
                        std::int16_t size) {
  if (size < 0 || (size > 0 && block == nullptr)) return PstResult::WriteFailed;
  // The mode "r+b" needs an existing file and keeps its contents, so pushing before the first pop
  // has created the stack gives CannotOpen.
  std::FILE* f = std::fopen(host_path.c_str(), "r+b");
  if (f == nullptr) return PstResult::CannotOpen;
  StackFileHeader h;
  long end = 0;
  PstResult r = read_header(f, h, end);
  if (r == PstResult::Ok && h.count >= kStackEntries) r = PstResult::Full;
  if (r == PstResult::Ok) {
    // The block goes first and the header after it: a write that fails half-way leaves the
    // stack as it was, since the count still ends before the new block.
    if (!write_at(f, end, block, static_cast<std::size_t>(size))) {
      r = PstResult::WriteFailed;
    } else {
      // The count goes up before it is used as an index because entries start at 1: the first push
      // fills entry[1], and the check for a full stack keeps the index at 24 or less.
      h.count = static_cast<std::int16_t>(h.count + 1);
      h.entry[h.count] = {id, size};
      if (!write_at(f, 0, &h, sizeof h)) r = PstResult::WriteFailed;
    }
  }
  close_stack(f);
  return r;
}

PstResult pst_pop_file(const std::string& host_path, std::int16_t id, PstPopped& out) {
  // Starting from an empty result means that an empty stack or an early failure reports flag '0',
  // id 0 and no block.
  out = PstPopped{};
  std::FILE* f = std::fopen(host_path.c_str(), "r+b");
  if (f == nullptr) {
    // Only a missing file may be created. The mode "w+b" cuts an existing file to nothing, so a
    // file that is there but cannot be opened must not get that far.
    if (errno != ENOENT) return PstResult::CannotOpen;
    f = std::fopen(host_path.c_str(), "w+b");
    if (f == nullptr) return PstResult::CannotOpen;
    bool ok = write_empty_header(f);
    close_stack(f);
    return ok ? PstResult::Ok : PstResult::CannotOpen;
  }
  // An empty file is what a program that was stopped while creating it leaves: a new stack.
  if (file_length(f) == 0) {
    bool ok = write_empty_header(f);
    close_stack(f);
    return ok ? PstResult::Ok : PstResult::CannotOpen;
  }
  StackFileHeader h;
  long end = 0;
  PstResult r = read_header(f, h, end);
  if (r != PstResult::Ok || h.count == 0) {
    close_stack(f);
    return r;
  }
  const StackEntry top = h.entry[h.count];
  // The top block is the last one, so it starts its own size before the end: with an end of 912
  // and a size of 100, at 812.
  long start = end - top.size;
  out.top_id = top.id;
  out.size = top.size;
  out.block.resize(static_cast<std::size_t>(top.size));
  if (std::fseek(f, start, SEEK_SET) != 0 ||
      (top.size > 0 && std::fread(out.block.data(), out.block.size(), 1, f) != 1)) {
    out = PstPopped{};
    close_stack(f);
    return PstResult::Damaged;
  }
  // Another program's block is handed back for a look but stays on the stack, and the resume flag
  // stays '0'.
  if (top.id == id) {
    // Lowering the count is all that removes an entry. The old block stays in the file until a
    // later push writes over it from the same offset.
    h.count = static_cast<std::int16_t>(h.count - 1);
    if (!write_at(f, 0, &h, sizeof h)) {
      out = PstPopped{};
      close_stack(f);
      return PstResult::WriteFailed;
    }
    // Set only once the shorter header is written, so '1' means the block really is off the stack
    // and will not be resumed twice.
    out.resume_flag = '1';
  }
  close_stack(f);
  return PstResult::Ok;
}

void pst_push_state(std::int16_t id, const void* block, std::int16_t size, bool& failed) {
  failed = false;
  // A full stack or a failed write goes back to the caller, who still has a running program; a
  // stack that cannot be opened or read ends it here.
  switch (pst_push_file(pst_stack_path(), id, block, size)) {
    case PstResult::Ok: return;
    case PstResult::Full:
    case PstResult::WriteFailed: failed = true; return;
    case PstResult::CannotOpen:
    case PstResult::Damaged: fatal(kFatalStackOpen);
  }
}

std::string pst_set_aside(const std::string& host_path) {
  const std::filesystem::path from(host_path);
  std::error_code ec;
  for (int n = 1; n <= 999; ++n) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03d", n);
    std::filesystem::path to = from;
    // Replaces the extension rather than adding to it: "kvstack.tmp" becomes "kvstack.001", then
    // "kvstack.002" if that is taken.
    to.replace_extension(ext);
    // symlink_status does not follow links, so a link whose target is gone still counts as a name
    // in use.
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) continue;
    // A link to the new name is made before the old one goes, so nothing already there is
    // ever written over, and the file is never lost on the way.
    std::filesystem::create_hard_link(from, to, ec);
    // The name was taken between the look and the link, so the next number is tried.
    if (ec == std::errc::file_exists) continue;
    if (!ec) {
      std::filesystem::remove(from, ec);
      if (!ec) return to.filename().string();
      // The old name could not be removed, so the new link is taken back and the file stays under
      // its old name alone.
      std::filesystem::remove(to, ec);
      return {};
    }
    // A file system without links: a plain rename to the name just found free.
    std::filesystem::rename(from, to, ec);
    return ec ? std::string() : to.filename().string();
  }
  return {};
}

const std::uint8_t* pst_pop_state(std::int16_t id, char& resume_flag, std::int16_t& top_id,
                                  std::int16_t& size) {
  PstPopped& p = pst_state().popped;
  const std::string path = pst_stack_path();
  const PstResult r = pst_pop_file(path, id, p);
  if (r == PstResult::Damaged) {
    // Ending every start on the same damaged file helps nobody: it is kept under another name
    // for whoever wants to look at it, and the next start begins with a new stack.
    const std::string kept = pst_set_aside(path);
    std::string text = std::string(kFatalStackCreate) + "\nThe state stack " + kStackFileName + " is damaged. ";
    text += kept.empty() ? std::string("It could not be set aside: remove it before the next start.")
                         : "It was kept as " + kept + "; the next start begins with a new stack.";
    fatal(text.c_str());
  }
  if (r != PstResult::Ok) fatal(kFatalStackCreate);
  resume_flag = p.resume_flag;
  top_id = p.top_id;
  size = p.size;
  // The pointer leads into pst_state().popped and is good only until the next pop replaces that
  // block.
  return p.top_id == 0 ? nullptr : p.block.data();
}

char pst_take_desk_state(ProgramContext& context, ProgramStateRecord& record) {
  char resume = '0';
  std::int16_t top = 0, size = 0;
  const std::uint8_t* block = pst_pop_state(kProgDesk, resume, top, size);
  // Without a block of the desk's own, record and context are left exactly as the caller passed
  // them.
  if (resume != '1') return resume;
  PstBlockLayout layout;
  if (block == nullptr || !pst_block_layout(pst_state().popped.block, layout)) {
    // The block is off the stack already, so the next start is a fresh one.
    fatal((std::string(kFatalStackCreate) + "\nThe desk's saved state on " + kStackFileName +
           " is damaged; it was taken off the stack and the next start begins afresh.")
              .c_str());
  }
  // pst_block_layout has already refused blocks under 708 bytes, so the 652 bytes of the record
  // are there to copy.
  std::memcpy(&record, block, sizeof record);
  app_restore_saved_state(record, context);
  return resume;
}

namespace {

template <std::size_t N>
void copy_field(char (&to)[N], const char (&from)[N]) {
  // Copies the whole field, terminator or not, so names that fill all 8 characters survive. Both
  // arrays must have the same length or the call does not compile.
  std::memcpy(to, from, N);
}

}  // namespace

// The counterpart of app_restore_saved_state: a field added to one has to be added to the other,
// or it is lost across a switch.
void pst_pack_environment_names(ProgramStateRecord& r, const ProgramContext& c) {
  r.request = c.request;
  r.hand_back = c.hand_back;
  r.status = c.status;
  copy_field(r.env_name, c.env_name);
  copy_field(r.order_name, c.order_name);
  copy_field(r.route_name, c.route_name);
  copy_field(r.env_dir, c.env_dir);
  copy_field(r.order_dir, c.order_dir);
  copy_field(r.route_dir, c.route_dir);
  copy_field(r.deflib_path, c.deflib_path);
  copy_field(r.device_path, c.device_path);
  copy_field(r.version, c.version);
  std::memcpy(r.write_flags, c.write_flags, sizeof r.write_flags);
  r.break_flag = c.break_flag;
  r.auto_attach = c.auto_attach;
  r.edition = c.edition;
}

void app_restore_saved_state(const ProgramStateRecord& r, ProgramContext& c) {
  c.request = r.request;
  c.hand_back = r.hand_back;
  c.status = r.status;
  copy_field(c.env_name, r.env_name);
  copy_field(c.order_name, r.order_name);
  copy_field(c.route_name, r.route_name);
  copy_field(c.env_dir, r.env_dir);
  copy_field(c.order_dir, r.order_dir);
  copy_field(c.route_dir, r.route_dir);
  copy_field(c.deflib_path, r.deflib_path);
  copy_field(c.device_path, r.device_path);
  copy_field(c.version, r.version);
  // Paths come from a file another program may have written: keep them terminated.
  c.env_dir[79] = c.order_dir[79] = c.route_dir[79] = '\0';
  c.deflib_path[79] = c.device_path[79] = '\0';
  std::memcpy(c.write_flags, r.write_flags, sizeof c.write_flags);
  c.break_flag = r.break_flag;
  c.auto_attach = r.auto_attach;
  c.edition = r.edition;
}

void pst_pack_file_descriptor(ProgramStateRecord& r, const PstListView& list) {
  std::memset(r.list_key, 0, sizeof r.list_key);
  // The limit protects the 10-byte list_key: a length of 12 copies 10 bytes and -1 copies none. It
  // applies to the copy alone; key_len is stored as given.
  int key_len = list.key_len < 0 ? 0 : list.key_len > 10 ? 10 : list.key_len;
  if (list.key != nullptr) std::memcpy(r.list_key, list.key, static_cast<std::size_t>(key_len));
  r.key_len = list.key_len;
  r.id_len = list.id_len;
  r.prefix_len = list.prefix_len;
  r.list_mode = list.mode;
  r.list_kind2 = list.kind;
  // A list too long for 16 bits wraps here and is caught later by pst_build_state_block: 40000
  // bytes turn negative, and 65540 become 4, which no longer matches the list's size.
  r.ids_used = static_cast<std::int16_t>(list.ids.size());
  r.ids_capacity = list.ids_capacity;
}

void pst_pack_map_state(ProgramStateRecord& r, const PstMapState& m, std::int16_t device_width,
                        std::int16_t device_height) {
  r.hand_back_a = m.hand_back_a;
  r.hand_back_c = m.hand_back_c;
  std::memcpy(r.view, m.view, sizeof r.view);
  std::memcpy(r.reset_view, m.reset_view, sizeof r.reset_view);
  for (int i = 0; i < 3; ++i) {
    // The division drops a partial entry: 90 bytes count as 2 labels, or 80 bytes, and
    // pst_build_state_block then refuses the block because the sizes differ.
    r.road_label_count[i] = static_cast<std::int16_t>(m.road_labels[i].size() / kRoadLabelSize);
  }
  r.highlight_count = static_cast<std::int16_t>(m.highlights.size() / kHighlightSize);
  r.link_label_setting = m.link_label_setting;
  r.location_label_setting = m.location_label_setting;
  r.node_label_setting = m.node_label_setting;
  r.device_width = device_width;
  r.device_height = device_height;
  r.cursor_x = m.cursor_x;
  // The map takes 20 off again when it puts the cursor back.
  r.cursor_y = static_cast<std::int16_t>(m.cursor_y + 20);
  r.map_label_count = static_cast<std::int16_t>(m.map_labels.size() / kMapLabelSize);
  r.overlay_count = static_cast<std::int16_t>(m.overlay.size() / kOverlaySize);
  r.zone_ring_next = m.zone_ring_next;
  r.zone_class = m.zone_class;
  std::memcpy(r.zone_ring, m.zone_ring, sizeof r.zone_ring);
}

namespace {

// Sizes of the parts behind the record, from the record's own counts; false when a count is
// negative or out of its range.
bool part_sizes(const ProgramStateRecord& r, std::size_t sizes[7]) {
  // The block layout has no place for the parts these two sizes would describe, so anything but 0
  // is refused.
  if (r.ids_used < 0 || r.block1_size != 0 || r.block2_size != 0) return false;
  for (int i = 0; i < 3; ++i) {
    if (r.road_label_count[i] < 0) return false;
  }
  if (r.highlight_count < 0 || r.highlight_count > kHighlightMax) return false;
  if (r.map_label_count < 0) return false;
  if (r.overlay_count < 0 || r.overlay_count > kOverlayMax) return false;
  sizes[0] = static_cast<std::size_t>(r.ids_used);
  for (int i = 0; i < 3; ++i) sizes[1 + i] = static_cast<std::size_t>(r.road_label_count[i]) * kRoadLabelSize;
  sizes[4] = static_cast<std::size_t>(r.highlight_count) * kHighlightSize;
  sizes[5] = static_cast<std::size_t>(r.map_label_count) * kMapLabelSize;
  sizes[6] = static_cast<std::size_t>(r.overlay_count) * kOverlaySize;
  return true;
}

}  // namespace

bool pst_build_state_block(std::vector<std::uint8_t>& out, const ProgramStateRecord& r,
                           const PstListView& list, const PstMapState& m) {
  out.clear();
  std::size_t sizes[7];
  if (!part_sizes(r, sizes)) return false;
  const std::span<const std::uint8_t> parts[7] = {list.ids,        m.road_labels[0],
                                                  m.road_labels[1], m.road_labels[2],
                                                  m.highlights,    m.map_labels,
                                                  m.overlay};
  std::size_t total = kStateBlockFixed;
  for (int i = 0; i < 7; ++i) {
    // The reader has only the record's counts to go by, so a part whose real length differs would
    // shift all parts after it.
    if (parts[i].size() != sizes[i]) return false;
    total += sizes[i];
  }
  // A stack entry's size is a 16-bit count.
  if (total > 32767) return false;
  out.reserve(total);
  const auto* rec = reinterpret_cast<const std::uint8_t*>(&r);
  out.insert(out.end(), rec, rec + sizeof r);
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  out.insert(out.end(), m.layer_flags, m.layer_flags + kLayerFlagsSize);
  return true;
}

// Walks the parts in the order pst_build_state_block wrote them. The offsets in `out` are to be
// used only when the result is true, as a failed last check leaves them filled in.
bool pst_block_layout(std::span<const std::uint8_t> block, PstBlockLayout& out) {
  out = PstBlockLayout{};
  if (block.size() < kStateBlockFixed) return false;
  ProgramStateRecord r;
  std::memcpy(&r, block.data(), sizeof r);
  std::size_t sizes[7];
  if (r.owner != kProgDesk || !part_sizes(r, sizes)) return false;
  std::size_t at = sizeof r;
  std::size_t* starts[7] = {&out.ids,        &out.road_labels[0], &out.road_labels[1],
                            &out.road_labels[2], &out.highlights, &out.map_labels,
                            &out.overlay};
  std::size_t* lens[7] = {&out.ids_size,        &out.road_labels_size[0],
                          &out.road_labels_size[1], &out.road_labels_size[2],
                          &out.highlights_size, &out.map_labels_size,
                          &out.overlay_size};
  for (int i = 0; i < 7; ++i) {
    *starts[i] = at;
    *lens[i] = sizes[i];
    at += sizes[i];
  }
  out.layer_flags = at;
  // The flags must end exactly at the block's end, so missing and surplus bytes are both refused.
  // With 8 ID bytes and empty lists the flags start at 660 and the block must be 716 long.
  return at + kLayerFlagsSize == block.size();
}

void pst_push_state_and_exit(std::int16_t id, int exit_code, const void* block,
                             std::int16_t size, const char* slot_name, bool& failed) {
  // The push comes before any shutdown, so on failure the screen slot is still held and the files
  // are still open when the caller gets control back.
  pst_push_state(id, block, size, failed);
  if (failed) return;
  const PstHooks& hooks = pst_state().hooks;
  // A name whose second character is blank stands for no slot, which is how pst_switch_program's "
  // " skips the release. The first character is tested before the second so that an empty string
  // is not read past its end.
  if (slot_name != nullptr && slot_name[0] != '\0' && slot_name[1] != ' ' &&
      hooks.release_screen_slot != nullptr) {
    hooks.release_screen_slot(slot_name);
  }
  if (hooks.close_files != nullptr) hooks.close_files();
  dos::dos_exit(exit_code);
}

void pst_switch_program(std::int16_t next, std::int16_t value546, std::int16_t value548,
                        const ProgramContext& context, ProgramStateRecord& record,
                        const PstListView& list, const PstMapState& map,
                        std::int16_t device_width, std::int16_t device_height) {
  record.caller_546 = value546;
  record.caller_548 = value548;
  pst_pack_environment_names(record, context);
  // pst_block_layout accepts only blocks with this owner, so the desk could not resume without it.
  record.owner = kProgDesk;
  record.next_program = next;
  record.list_kind = list.kind;
  pst_pack_file_descriptor(record, list);
  record.ids_offset = 0;
  // These zeros are required: part_sizes refuses the block otherwise, and the record may still
  // hold values from earlier use.
  record.block1_size = 0;
  record.block2_size = 0;
  record.block_flag = '0';
  pst_pack_map_state(record, map, device_width, device_height);

  std::vector<std::uint8_t> block;
  // Built before the hooks run, because the list and map views only point at data held elsewhere;
  // from here on the block has its own copy.
  if (!pst_build_state_block(block, record, list, map)) fatal(kFatalStackFull);

  const PstHooks& hooks = pst_state().hooks;
  if (hooks.close_map_files != nullptr) hooks.close_map_files();
  if (hooks.leave_graphics != nullptr) hooks.leave_graphics();
  if (hooks.drain_keyboard != nullptr) hooks.drain_keyboard();

  bool failed = false;
  pst_push_state_and_exit(kProgDesk, next, block.data(), static_cast<std::int16_t>(block.size()),
                          "  ", failed);
  // Reached when the push reports failure. The map files and graphics have been shut down by then,
  // so there is no desk to return to.
  fatal(kFatalStackFull);
}

void pst_exit_to_caller(int code, bool& failed) {
  // The code 99 matches none of the program ids, which run from 'B' (66) to 'Z' (90), so a plain
  // exit cannot be taken for a switch.
  failed = code != kExitPlain;
  if (!failed) dos::dos_exit(kExitPlain);
}
