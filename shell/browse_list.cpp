/*
 * Shows keyed records as pages of fixed-width text rows and keeps an array of marked IDs beside
 * them. The key says where the list stands: a read takes it through the record buffer, a
 * successful read copies it back, and the record is then formatted into a form row. Paging and
 * stepping walk either the file in key order or, in the marked modes, the ID array, which must
 * stay sorted. A file step continues from the last read, so a read that places the cursor has to
 * come first. A key starting with a space means there is no current record.
 */
#include "shell/browse_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kit/fields.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/mem_text.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_util.h"
#include "records/route_record.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/frm_language.h"
#include "shell/msg_library.h"

// One state shared by the whole program, built on first use. Its hooks are optional, so the code
// here tests each one before calling it.
BrowseState& browse_state() {
  static BrowseState state;
  return state;
}

namespace {

// ---- Reading ----------------------------------------------------------------------------

char* id_of(RecordList& l) { return l.key + l.prefix_len; }
// ids_used counts bytes, not IDs: 30 bytes used with 10-byte IDs make 3. A list without an ID
// length counts as empty, which also avoids dividing by zero.
int id_count(const RecordList& l) { return l.id_len > 0 ? l.ids_used / l.id_len : 0; }
const char* marked_id(const RecordList& l, int i) { return l.ids + std::ptrdiff_t(i) * l.id_len; }

// The key of a record is its first key-length bytes.
void key_from_record(RecordList& l) {
  // The key may be the start of the record buffer itself, as app_new_order_list sets it up.
  // Copying a block onto itself with memcpy is undefined, hence the test.
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.key, l.record, std::size_t(l.key_len));
}

// Reads the record of the key (match `match` bytes: key length exact, prefix at or after).
bool read_key(RecordList& l, int match) {
  if (l.file == nullptr || l.record == nullptr) return false;
  // The wanted key is handed over at the start of the record buffer, so the record held there is
  // partly overwritten even when the read then fails.
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.record, l.key, std::size_t(l.key_len));
  if (rec_access(l.kind, 'r', l.file, l.record, match, l.key_len) <= 0) return false;
  key_from_record(l);
  return true;
}
bool read_exact(RecordList& l) { return read_key(l, l.key_len); }
bool read_at_or_after(RecordList& l) { return read_key(l, l.prefix_len); }

// `id` must supply id_len bytes and needs no terminator. Only the first prefix byte is written
// here; a longer prefix keeps its other bytes.
void set_key_id(RecordList& l, const char* id) {
  if (l.prefix_len > 0) l.key[0] = l.kind;
  std::memcpy(id_of(l), id, std::size_t(l.id_len));
}
bool read_id(RecordList& l, const char* id) {
  set_key_id(l, id);
  return read_exact(l);
}
// The first record of the kind.
bool read_first(RecordList& l) {
  if (l.prefix_len > 0) l.key[0] = l.kind;
  // Zero bytes sort before any printable ID, so the read at or after this key lands on the lowest
  // one.
  std::memset(id_of(l), 0, std::size_t(l.id_len));
  return read_at_or_after(l);
}
// Next or previous record of the kind from the file's cursor.
bool step(RecordList& l, bool forward) {
  if (l.file == nullptr) return false;
  // Only the prefix has to match, so a walk ends where the records of this kind end. On failure
  // the key is not copied from the record.
  if (rec_access(l.kind, forward ? 'n' : 'p', l.file, l.record, l.prefix_len, 0) <= 0) return false;
  key_from_record(l);
  return true;
}

// The leading space is the sign for "no current record" that the page functions test in key[0].
void blank_key(RecordList& l) { std::memset(l.key, ' ', std::size_t(l.key_len)); }

// What the reads passed over since `rec_take_skipped` was last called (the list's own, and the
// reads that set the list up), told once for the list: a page filled again over the same
// damaged record says nothing new.
void tell_skipped(RecordList& l) {
  const RecSkipped s = rec_take_skipped();
  // Only the first skipped ID is compared, so the same first ID with a different count stays
  // silent as well.
  if (s.count == 0 || s.first_id == l.told_skipped) return;
  l.told_skipped = s.first_id;
  dlg_tell_skipped_records(s);
}

void discard_input() {
  if (auto f = browse_state().hooks.discard_input) f();
  else rec_flush_keyboard();
}

void show_number(int n) { dlg_message_number(n); }

// ---- Rows -------------------------------------------------------------------------------

bool row_field(const kit::Form& f, int row) { return row >= 0 && row < kListRows && row < f.field_count(); }

std::string row_text(const kit::Form& f, int row) {
  const kit::Field& fl = *f.fields[std::size_t(row)];
  return fl.has_editable() ? fl.value() : fl.text;
}

// `text` must hold exactly kListRowWidth characters and is not terminated. The protect flag set
// here does double duty: it keeps the cursor out of the row and tells row_empty that no record is
// shown.
void set_row(kit::Form& f, int row, const char* text, bool has_record, bool marked) {
  if (!row_field(f, row)) return;
  kit::Field& fl = f.field(row);
  const std::string_view t(text, kListRowWidth);
  if (fl.has_editable()) fl.set_value(t);
  else fl.text.assign(t);
  fl.protect = !has_record;
  fl.own_colours = true;
  const DlgColourScheme& scheme = dlg_colours();
  fl.colour = marked ? kListMarkedColour : scheme.background;
  fl.colour_current = marked ? kListMarkedCurrent : scheme.highlight;
  // Before the form's first painting, changing the field is enough; afterwards the row must be
  // repainted to show the change.
  if (f.painted) kit::form_paint_field(f, row);
}

void blank_row(kit::Form& f, int row) {
  char blank[kListRowWidth];
  std::memset(blank, ' ', sizeof blank);
  set_row(f, row, blank, false, false);
}

// Relies on the protect flag from set_row. A row the form doesn't have counts as empty, so callers
// need no range test of their own.
bool row_empty(const kit::Form& f, int row) { return !row_field(f, row) || f.fields[std::size_t(row)]->protect; }

// The real ID of a row: from the page-ID array for routes, else the start of the row text.
std::string row_id(const RecordList& l, const kit::Form& f, int row) {
  // A route row shows a display form of its ID that need not equal the key, so the true one is
  // kept aside in page_ids. The other kinds work only because their formatters put the ID at
  // column 0.
  if (l.kind == 'r' && l.page_ids != nullptr)
    return std::string(l.page_ids + std::ptrdiff_t(row) * l.id_len, std::size_t(l.id_len));
  std::string t = row_text(f, row);
  // Cuts the row down to the ID, or pads a shorter text with spaces to the full ID length.
  t.resize(std::size_t(l.id_len), ' ');
  return t;
}

// In browse mode the array is no list of marks (the map keeps the routes it plots there).
bool is_marked(const RecordList& l, const char* id) {
  return l.mode != kListBrowse && dlg_list_index_of(l, id, id_count(l)) >= 0;
}

// Stops at a terminator, at `width` or at the row's end, whichever comes first. What it doesn't
// write keeps the blanks laid down by dlg_list_format_row.
void put(char* row, int col, const char* text, int width) {
  for (int i = 0; i < width && col + i < kListRowWidth; ++i) {
    const char c = text[i];
    if (c == '\0') break;
    row[col + i] = c;
  }
}
void put_fixed(char* row, int col, std::int32_t value, int decimals, int width) {
  // The widths passed in this file go up to 9; anything above 16 would overrun this buffer.
  char buf[16];
  fld_format_fixed(value, std::int16_t(decimals), buf, std::int16_t(width));
  put(row, col, buf, width);
}
void put_hm(char* row, int col, std::int16_t minutes, int width) {
  char buf[16];
  fld_format_signed_hm(minutes, buf, std::int16_t(width));
  put(row, col, buf, width);
}
// Copied byte by byte because a field in a raw record may sit at an odd address, where reading
// through a cast pointer is undefined.
std::int16_t i16_at(const std::uint8_t* p, int at) {
  std::int16_t v;
  std::memcpy(&v, p + at, 2);
  return v;
}
std::int32_t i32_at(const std::uint8_t* p, int at) {
  std::int32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

void format_location(const LocationRecord& r, char* row) {
  put(row, 0, r.id, 8);
  put(row, 9, r.type, 3);
  // Not terminated: the join fills all 43 columns and put stops at that width, ending at column
  // 56, before the city at 58.
  char joined[43];
  txt_join_parts(r.address[0], r.address[1], r.address[2], joined, 43);
  put(row, 14, joined, 43);
  put(row, 58, r.city, 13);
  put(row, 72, r.state, 2);
}

void format_node(const NodeRecord& r, char* row) {
  put(row, 0, r.id, 8);
  put(row, 11, r.name, 22);
  put(row, 34, r.city, 16);
  put(row, 51, r.state, 2);
  // The list always shows degrees, also in the edition that types grid references.
  char lat[10], lon[10];
  const char saved = fld_settings().edition_letter;
  if (saved == 'U') fld_settings().edition_letter = ' ';
  fld_format_latlong(r.latitude, r.longitude, lat, lon);
  // The letter is a shared setting, so it has to be restored before anything else formats a
  // position.
  fld_settings().edition_letter = saved;
  put(row, 53, lat, 10);
  put(row, 64, lon, 10);
}

void format_order(OrderRecord& r, char* row) {
  put(row, 0, r.id, 10);
  put(row, 12, r.origin, 8);
  put(row, 21, r.destination, 8);
  put(row, 30, r.order_class, 3);
  put_fixed(row, 35, r.weight, 0, 6);
  put_fixed(row, 42, r.volume, 0, 5);
  put_fixed(row, 48, r.pieces, 0, 5);
  put_fixed(row, 53, r.pallets, 1, 6);
  put(row, 61, r.reference, 10);
  if (r.frequency <= 0) r.frequency = 1;
  put_fixed(row, 72, r.frequency, 0, 2);
}

void format_route(const RouteRecord& r, char* row, char* real_id) {
  const BrowseHooks& h = browse_state().hooks;
  char shown[6];
  rte_display_id(r, shown);
  put(row, 0, shown, 6);
  // Writes 6 bytes, so the caller's slot must be at least that long. The slots of a list's
  // page_ids are id_len bytes apart.
  if (real_id) std::memcpy(real_id, r.id, 6);
  row[11] = r.route_class;
  row[13] = r.route_type;
  char date[8];
  fld_format_date(r.dispatch_date, date);
  put(row, 15, date, 8);
  char time[5];
  if (h.rounded_dispatch_time) h.rounded_dispatch_time(r.dispatch_time, time);
  else fld_format_hhmm(r.dispatch_time, time);
  put(row, 24, time, 5);
  // A route without stops leaves its time and load columns blank rather than showing zeros.
  if (r.stop_count > 0) {
    if (h.route_time_totals) {
      std::int32_t minutes = 0, second = 0;
      h.route_time_totals(&r, &minutes, &second);
      put_hm(row, 30, fld_sat16(minutes), 6);
      put_fixed(row, 37, second, 1, 6);
    }
    // Summed in 64 bits so that adding many orders can't overflow before the totals are narrowed
    // for display.
    std::int64_t weight = 0, volume = 0, pieces = 0, pallets = 0;
    const std::uint8_t first = r.sequence[0];
    for (const RouteOrderEntry& e : r.orders) {
      // Counts only the orders picked up at the first slot of the sequence. With first = 2 and
      // entries of slot 2, 5 and 0xFF weighing 100, 40 and 7, the weight is 100. The separate 0xFF
      // test matters when the sequence itself starts with 0xFF, since those entries would
      // otherwise match.
      if (e.pickup_slot == 0xFF || e.pickup_slot != first) continue;
      weight += e.weight, volume += e.volume, pieces += e.pieces, pallets += e.pallets;
    }
    put_fixed(row, 44, fld_sat32(weight), 0, 6);
    put_fixed(row, 51, fld_sat32(volume), 0, 5);
    put_fixed(row, 57, fld_sat32(pieces), 0, 5);
    put_fixed(row, 63, fld_sat32(pallets), 1, 5);
  }
  put(row, 69, r.trailers[0].trailer_id, 6);
}

// Reads the record by byte offset. The ID starts at byte 1, and it must land at column 0 for
// row_id to find it again.
void format_domicile(const std::uint8_t* p, char* row) {
  put(row, 0, reinterpret_cast<const char*>(p + 1), 9);
  put(row, 10, reinterpret_cast<const char*>(p + 132), 3);
  put_fixed(row, 14, i16_at(p, 114), 0, 4);
  put(row, 19, reinterpret_cast<const char*>(p + 16), 20);
  put(row, 40, reinterpret_cast<const char*>(p + 36), 12);
  std::int16_t left = 0;
  // Without the hook, or when it returns false, the column stays blank, which keeps "unknown"
  // apart from a time of zero.
  if (auto f = browse_state().hooks.domicile_minutes_left; f && f(p, &left)) put_hm(row, 56, left, 5);
  std::int32_t worked = 0;
  // Adds seven 16-bit values at offsets 172 to 184 (158 + 2 * 7 up to 158 + 2 * 13). Negative ones
  // count as zero: 480, -1 and 60 give 540.
  for (int i = 7; i <= 13; ++i) worked += std::max<std::int16_t>(0, i16_at(p, 158 + 2 * i));
  put_hm(row, 66, fld_sat16(worked), 5);
}

// Two record kinds share this row layout but keep four of the fields at different places, so the
// caller passes those offsets in.
void format_table(const std::uint8_t* p, char* row, int number_at, int code_at, int amount_at, int flag_at) {
  put(row, 0, reinterpret_cast<const char*>(p + 1), 6);
  put_fixed(row, 14, i16_at(p, number_at), 0, 4);
  put(row, 25, reinterpret_cast<const char*>(p + code_at), 3);
  put(row, 34, reinterpret_cast<const char*>(p + 20), 8);
  put_fixed(row, 48, i32_at(p, amount_at), 1, 9);
  row[64] = char(p[flag_at]);
}

// The record and the key must belong together here: the text comes from the record, the marked
// colour from the ID in the key.
void fill_row(RecordList& l, kit::Form& f, int row) {
  char text[kListRowWidth];
  char* real = l.kind == 'r' && l.page_ids ? l.page_ids + std::ptrdiff_t(row) * l.id_len : nullptr;
  dlg_list_format_row(l, l.record, text, real);
  set_row(f, row, text, true, is_marked(l, id_of(l)));
}

// A page filled forward has no gaps from the top, so an empty row 0 means that no row can be
// entered.
int first_enterable_row(const kit::Form& f) { return row_empty(f, 0) ? -1 : 0; }

}  // namespace

// ---- Formatting ---------------------------------------------------------------------------

void txt_join_parts(const char* part1, const char* part2, const char* part3, char* out, int width) {
  if (width <= 0) return;
  std::memset(out, ' ', std::size_t(width));
  std::string line;
  bool full = false;
  for (const char* part : {part1, part2, part3}) {
    if (full || part == nullptr) continue;
    const unsigned char first = static_cast<unsigned char>(part[0]);
    if (first == ' ' || first == 0xFF) continue;
    // A part is read up to 32 characters or its terminator, and its trailing spaces are dropped so
    // that the comma follows the text directly.
    int n = 0;
    while (n < 32 && part[n] != '\0') ++n;
    while (n > 0 && part[n - 1] == ' ') --n;
    if (!line.empty()) {
      // A further part needs room for the comma and two characters. At width 43, a line of 40
      // still takes one, while a line of 41 ends the join so that no stray comma is left at the
      // edge.
      if (width - int(line.size()) < 3) {
        full = true;
        continue;
      }
      line += ',';
    }
    line.append(part, std::size_t(n));
    if (int(line.size()) >= width) full = true;
  }
  std::memcpy(out, line.data(), std::min<std::size_t>(line.size(), std::size_t(width)));
}

// Writes kListRowWidth characters without a terminator. real_id is filled for routes only and may
// be null; an unknown kind gives a blank row.
void dlg_list_format_row(const RecordList& list, const void* record, char* row, char* real_id) {
  std::memset(row, ' ', kListRowWidth);
  const auto* p = static_cast<const std::uint8_t*>(record);
  switch (list.kind) {
    case 'l':
      format_location(*static_cast<const LocationRecord*>(record), row);
      break;
    case 'n':
      format_node(*static_cast<const NodeRecord*>(record), row);
      break;
    case 'o':
      // A frequency of 0 or less means once: the buffer is set to 1 as the row shows it.
      format_order(*static_cast<OrderRecord*>(const_cast<void*>(record)), row);
      break;
    case 'r':
      format_route(*static_cast<const RouteRecord*>(record), row, real_id);
      break;
    case 'd':
      format_domicile(p, row);
      break;
    case 'k':
      // The offsets are, in order, those of the number, the code, the amount and the flag.
      format_table(p, row, 18, 14, 32, 17);
      break;
    case 'i':
      format_table(p, row, 14, 16, 36, 19);
      break;
    default:
      break;
  }
}

// ---- The list -------------------------------------------------------------------------------

std::unique_ptr<RecordList> app_new_record_list(char kind, std::int16_t id_len,
                                                std::int16_t prefix_len, KeyedFile* file,
                                                std::int16_t capacity) {
  auto l = std::make_unique<RecordList>();
  l->kind = kind;
  l->id_len = id_len;
  l->prefix_len = prefix_len;
  l->key_len = std::int16_t(id_len + prefix_len);
  l->file = file;
  l->mode = kListBrowse;
  // `capacity` counts IDs, but the array is measured in bytes held in 16 bits. 4000 IDs of 10
  // bytes would need 40000, so the size is cut to 32767, which holds 3276 whole IDs.
  const int bytes = std::clamp(int(capacity) * int(id_len), 0, 32767);
  l->id_storage.assign(std::size_t(std::max(bytes, 1)), ' ');
  l->ids = l->id_storage.data();
  l->ids_capacity = std::int16_t(bytes);
  if (kind == 'r') {
    // One slot per screen row, for the true IDs behind the display IDs that route rows show.
    l->page_storage.assign(std::size_t(kListRows) * std::size_t(std::max<int>(id_len, 1)), ' ');
    l->page_ids = l->page_storage.data();
  }
  return l;
}

// Scans from the front, so unlike mrk_id_list it doesn't depend on the order of the array. Returns
// a position counted in IDs, or -1.
int dlg_list_index_of(const RecordList& list, const char* id, int count) {
  if (list.ids == nullptr || list.id_len <= 0) return -1;
  count = std::min(count, id_count(list));
  for (int i = 0; i < count; ++i)
    if (std::memcmp(marked_id(list, i), id, std::size_t(list.id_len)) == 0) return i;
  return -1;
}

// Works on the ID in the list's key and keeps the array sorted by byte value without duplicates.
// The meaning of the result depends on the operation: a byte offset for 'f', yes or no for 'v', a
// status for 'm' and 'u'.
int mrk_id_list(RecordList& list, char operation) {
  const int count = id_count(list);
  const auto w = std::size_t(list.id_len);
  const char* id = id_of(list);
  int pos = 0;  // first ID not below the key
  while (pos < count && std::memcmp(marked_id(list, pos), id, w) < 0) ++pos;
  const bool found = pos < count && std::memcmp(marked_id(list, pos), id, w) == 0;
  switch (operation) {
    case 'f':
      // 'f' gives the place where the ID is or would go, in bytes: position 1 with 10-byte IDs is
      // 10, and callers divide by id_len. With the array full and the ID absent there is no such
      // place, hence -1.
      if (!found && list.ids_used + list.id_len > list.ids_capacity) return -1;
      return pos * list.id_len;
    case 'v':
      return found ? 1 : 0;
    case 'm': {
      if (found) return 0;
      if (list.ids_used + list.id_len > list.ids_capacity) return kListMarksFull;
      char* at = list.ids + std::ptrdiff_t(pos) * list.id_len;
      // Opens a gap by moving the later IDs up. With 30 bytes used and 10-byte IDs, inserting at
      // position 1 moves 20 bytes. memmove is required because the two ranges overlap.
      std::memmove(at + list.id_len, at, std::size_t(list.ids_used - pos * list.id_len));
      std::memcpy(at, id, w);
      list.ids_used = std::int16_t(list.ids_used + list.id_len);
      // The first mark leaves browse mode; a list showing only its marked records stays that way.
      if (list.mode == kListBrowse) list.mode = kListMarked;
      return 0;
    }
    case 'u': {
      if (!found) return 0;
      char* at = list.ids + std::ptrdiff_t(pos) * list.id_len;
      std::memmove(at, at + list.id_len, std::size_t(list.ids_used - (pos + 1) * list.id_len));
      list.ids_used = std::int16_t(list.ids_used - list.id_len);
      // With the last mark gone the list returns to plain browsing, since the marked modes would
      // have nothing to walk.
      if (list.ids_used == 0) list.mode = kListBrowse;
      return 0;
    }
    default:
      return -1;
  }
}

// Fills the page starting from the record of the key. Forward goes from the top row down; 'b' goes
// from the bottom row up, so the key's record ends up last on the page.
void dlg_list_fill_page(RecordList& l, kit::Form& f, char direction) {
  const bool forward = direction != 'b';
  if (l.kind == 'r' && l.page_ids) std::memset(l.page_ids, ' ', std::size_t(kListRows) * std::size_t(l.id_len));
  int filled = 0;
  bool have = l.key[0] != ' ';
  if (have && l.mode == kListOnlyMarked) {
    const int at = mrk_id_list(l, 'f');
    // No place in a full array counts as past its end, so neither loop runs and the page comes out
    // blank.
    int index = at < 0 ? id_count(l) : at / l.id_len;
    have = false;
    // The key's place in the marked IDs; a marked ID whose record is gone is passed over.
    while (index >= 0 && index < id_count(l) && !(have = read_id(l, marked_id(l, index))))
      index += forward ? 1 : -1;
    while (have && filled < kListRows) {
      fill_row(l, f, forward ? filled : kListRows - 1 - filled);
      ++filled;
      // Leaving before the next read keeps the key, the record and the file's cursor on the last
      // row filled.
      if (filled == kListRows) break;
      have = false;
      // Marked IDs whose records can't be read take no row; the walk goes on until one can be read
      // or the array ends.
      for (index += forward ? 1 : -1; index >= 0 && index < id_count(l); index += forward ? 1 : -1)
        if ((have = read_id(l, marked_id(l, index)))) break;
    }
  } else if (have) {
    // Put the file's cursor on the current record so the rows after it follow in key order;
    // a current record that is gone gives way to the one after it.
    have = read_exact(l) || read_at_or_after(l);
    while (have && filled < kListRows) {
      fill_row(l, f, forward ? filled : kListRows - 1 - filled);
      ++filled;
      if (filled == kListRows) break;
      have = step(l, forward);
    }
  }
  for (int i = filled; i < kListRows; ++i) blank_row(f, forward ? i : kListRows - 1 - i);
  // Tells the page-up code that the start was reached before the page was full, so that it can
  // fill again from the first record.
  if (!forward && filled < kListRows) blank_key(l);
  tell_skipped(l);
}

void dlg_list_page_down(RecordList& l, kit::Form& f) {
  discard_input();
  const int last = kListRows - 1;
  // An empty last row means the end is already on the screen, so there is nothing to page to.
  if (row_empty(f, last)) return;
  const std::string id = row_id(l, f, last);
  set_key_id(l, id.data());
  if (l.mode == kListOnlyMarked) {
    const int index = dlg_list_index_of(l, id.data(), id_count(l));
    if (index < 0 || index + 1 >= id_count(l)) return;
    // Starts the new page one mark after the last row shown, so no row appears twice.
    set_key_id(l, marked_id(l, index + 1));
    dlg_list_fill_page(l, f, 'f');
    return;
  }
  // The exact read puts the file's cursor on the last row's record, and the step then finds the
  // first record of the new page. If either fails, the page stays as it is.
  if (!read_exact(l) || !step(l, true)) return;
  dlg_list_fill_page(l, f, 'f');
}

void dlg_list_page_up(RecordList& l, kit::Form& f) {
  if (f.field_count() > 0 && !row_empty(f, 0)) kit::form_goto(f, 0);
  discard_input();
  if (row_empty(f, 0)) return;
  const std::string id = row_id(l, f, 0);
  set_key_id(l, id.data());
  if (l.mode == kListOnlyMarked) {
    const int index = dlg_list_index_of(l, id.data(), id_count(l));
    if (index <= 0) return;
    set_key_id(l, marked_id(l, index - 1));
    dlg_list_fill_page(l, f, 'b');
    // Fewer marks than rows lay before the old page. Rather than leave blank rows at the top, the
    // page is filled again from the first mark.
    if (l.key[0] == ' ' && id_count(l) > 0) {
      set_key_id(l, marked_id(l, 0));
      dlg_list_fill_page(l, f, 'f');
    }
    return;
  }
  if (!read_exact(l) || !step(l, false)) return;
  dlg_list_fill_page(l, f, 'b');
  // With only three records before the old page, the backward fill leaves the upper rows blank and
  // clears the key; this shows a full page from the first record instead.
  if (l.key[0] == ' ' && read_first(l)) dlg_list_fill_page(l, f, 'f');
}

namespace {

// Moves one place in the marked IDs from the key, which must itself be marked. The last two
// arguments are the codes for "already at the first" and "record not readable", in which the
// callers differ. An unreadable record is reported here, not passed over as in a page fill.
std::int16_t step_marked(RecordList& l, bool forward, std::int16_t at_start, std::int16_t failed) {
  const int index = dlg_list_index_of(l, id_of(l), id_count(l));
  if (index < 0) return kListNotMarked;
  if (forward && index == id_count(l) - 1) return kListLastMarked;
  if (!forward && index == 0) return at_start;
  return read_id(l, marked_id(l, index + (forward ? 1 : -1))) ? 0 : failed;
}

std::int16_t step_file(RecordList& l, bool forward) {
  if (l.mode != kListBrowse) return step_marked(l, forward, kListFirstMarked, kListNotMarked);
  // A copy is needed because reads overwrite the key, and a failed step has to leave the list
  // where it was.
  std::string current(l.key, std::size_t(l.key_len));
  if (read_exact(l)) {
    if (step(l, forward)) return 0;
    std::memcpy(l.key, current.data(), current.size());
    // The failed step may have disturbed the buffer and the cursor, so the current record is read
    // once more before the end or start is reported.
    read_exact(l);
    return forward ? kListAtEnd : kListAtStart;
  }
  // The current record is gone: the record after its place is the next one, and the record
  // before that one the previous.
  if (read_at_or_after(l)) {
    // With records A and C and the current B gone, the read lands on C. That is already the next
    // record, and one step back from it gives A.
    if (forward) return 0;
    if (step(l, false)) return 0;
  }
  std::memcpy(l.key, current.data(), current.size());
  return kListCurrentGone;
}

std::int16_t step_and_tell(RecordList& l, bool forward) {
  const std::int16_t st = step_file(l, forward);
  tell_skipped(l);
  return st;
}

}  // namespace

bool dlg_tell_skipped_records(const RecSkipped& s) {
  if (s.count <= 0) return false;
  std::string text = msg_text_trimmed(kListCurrentGone, 80);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // For three skipped records with R12 first, the message ends in ": R12 (+2)"; the number in
  // brackets counts the others.
  text += ": " + (s.first_id.empty() ? std::string("(no ID)") : s.first_id);
  if (s.count > 1) text += " (+" + std::to_string(s.count - 1) + ")";
  dlg_message(text.c_str());
  return true;
}

std::int16_t dlg_list_next(RecordList& list) { return step_and_tell(list, true); }
std::int16_t dlg_list_previous(RecordList& list) { return step_and_tell(list, false); }
// Walks the marked IDs whatever the mode, unlike dlg_list_next, which follows the file while
// browsing. The start code passed here can't come back from a forward step.
std::int16_t dlg_list_next_sorted(RecordList& list) {
  return step_marked(list, true, kListAtStart, kListReadFailed);
}
std::int16_t dlg_list_previous_sorted(RecordList& list) {
  return step_marked(list, false, kListAtStart, kListReadFailed);
}

// Proposes the ID that follows the key's and checks that no record has it. The list's key moves to
// the proposal even when it turns out to be taken.
std::int16_t dlg_list_locate(RecordList& l) {
  std::vector<char> next(std::size_t(l.id_len) + 1, ' ');
  if (txt_increment_id(id_of(l), next.data(), l.id_len) != 0) return kListNoFreeId;
  set_key_id(l, next.data());
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.record, l.key, std::size_t(l.key_len));
  // Only a result of 0 counts as free; a record found and a failed read both refuse the ID. A list
  // without a file has nothing to clash with.
  const std::int16_t r = l.file ? rec_access(l.kind, 'r', l.file, l.record, l.key_len, l.key_len) : 0;
  // The record buffer keeps the proposed key, so an Add starts from it.
  set_key_id(l, next.data());
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.record, l.key, std::size_t(l.key_len));
  return r == 0 ? 0 : kListNoFreeId;
}

void dlg_find_id_form(kit::Form& form, RecordList& l) {
  char typed[10];
  std::memset(typed, ' ', sizeof typed);
  FormPtr f(frm_menu_new());
  if (!f) return;
  if (!frm_printf(f.get(), "\n\n  Enter the ID to Find") ||
      !frm_printf(f.get(), "@p[2,24]@fd3[@[10,#]]", typed, &kit::string_field, nullptr, nullptr, "U<_") ||
      !frm_printf(f.get(), "@p[5,5]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(f.get(), "@p[5,23]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, " Find ", 6, 36, kListFindHelp);
  f->special_keys = dlg_common_keys;
  const int r = kit::form_run(*f);
  kit::form_close(*f);
  // 1 is the value given to the OK button; any other result leaves the list untouched.
  if (r != 1) return;

  if (!row_empty(form, 0)) kit::form_goto(form, 0);
  std::vector<char> id(std::size_t(l.id_len), ' ');
  // The entry has 10 characters. An 8-byte ID takes the first 8, and a longer ID keeps spaces
  // after the tenth.
  std::memcpy(id.data(), typed, std::min<std::size_t>(sizeof typed, id.size()));
  set_key_id(l, id.data());
  // A partial entry works because the read accepts the first record at or after it.
  if (!read_at_or_after(l)) {
    show_number(kListNotFound);
    return;
  }
  // The read goes through the whole file, so it can land on a record that a list of marked ones
  // doesn't show. The page then stays, though the key has moved.
  if (l.mode == kListOnlyMarked && !is_marked(l, id_of(l))) {
    show_number(kListNotMarked);
    return;
  }
  dlg_list_fill_page(l, form, 'f');
}

// Shows the page again around the current key, moving it only when the key lies outside the rows
// on the screen.
void dlg_list_find_id(kit::Form& f, RecordList& l) {
  const auto w = std::size_t(l.id_len);
  if (!row_empty(f, 0) && l.key[0] != ' ') {
    const std::string first = row_id(l, f, 0);
    const bool last_empty = row_empty(f, kListRows - 1);
    const std::string last = last_empty ? std::string() : row_id(l, f, kListRows - 1);
    const bool after_first = std::memcmp(id_of(l), first.data(), w) > 0;
    // On a page from C to M, the key F keeps C as the first row, while P starts a new page at P. A
    // page with an empty last row reaches the end of the list, so anything after its first row
    // belongs on it.
    const bool not_after_last = last_empty || std::memcmp(id_of(l), last.data(), w) <= 0;
    if (after_first && not_after_last) set_key_id(l, first.data());  // the page stays put
  }
  if (l.mode == kListOnlyMarked) {
    const int count = id_count(l);
    if (count == 0) {
      blank_key(l);
    } else {
      const int at = mrk_id_list(l, 'f');
      // The place found can lie one past the end: with three 10-byte IDs, a key above them all
      // gives 30, thus 3, and is brought back to 2. A full array without the key also leads to the
      // last mark.
      const int index = std::clamp(at < 0 ? count - 1 : at / l.id_len, 0, count - 1);
      if (!read_id(l, marked_id(l, index))) set_key_id(l, marked_id(l, index));
    }
  } else if (!read_at_or_after(l) && !read_first(l)) {
    // Reached when there is nothing at or after the key and no first record either; the blank key
    // makes the fill produce an empty page.
    blank_key(l);
  }
  dlg_list_fill_page(l, f, 'f');
  // The refilled page may be shorter, leaving the cursor on a row without a record. It goes to the
  // top row, or on an empty page only the row number is reset.
  if (row_field(f, f.current) && row_empty(f, f.current)) {
    if (first_enterable_row(f) == 0) kit::form_goto(f, 0);
    else f.current = 0;
  }
}

// Points the key at the cursor's row and leaves the renaming to the hook, whose result is passed
// on. An empty row or an absent hook gives 0.
int dlg_list_rename_id(kit::Form& f, RecordList& l) {
  const int row = f.current;
  if (!row_field(f, row) || row_empty(f, row)) return 0;
  const std::string id = row_id(l, f, row);
  set_key_id(l, id.data());
  if (l.kind == 'r') l.rename_row = std::int16_t(row);
  auto rename = browse_state().hooks.rename_id;
  return rename ? rename(f, l) : 0;
}

// ---- Program switch and the order-selection list -------------------------------------------

int app_saved_list_offset(std::int16_t program) {
  switch (program) {
    case '8': return 566;
    case ':': return 576;
    case '<': return 560;
    case '>': return 568;
    case '@': return 770;
    case 'B': return 652;
    case 'D': return 632;
    default: return 0;
  }
}

// Rebuilds a list from its saved state. All checks come before the first assignment, so a refusal
// leaves the list unchanged.
bool app_restore_record_list(std::int16_t program, const ProgramStateRecord& saved,
                             RecordList& list, int flag, std::int16_t offset_program,
                             std::span<const std::uint8_t> block) {
  // A state block comes from a file: every size in it is checked before it is used.
  const int key_len = saved.key_len, id_len = saved.id_len, prefix = saved.prefix_len;
  // The parts must add up, such as prefix 1 and ID 10 for a key of 11, and the used bytes must be
  // whole IDs: 35 bytes of 10-byte IDs are refused.
  if (key_len <= 0 || key_len > int(sizeof saved.list_key) || id_len <= 0 || prefix < 0 ||
      prefix + id_len != key_len || saved.ids_used < 0 || saved.ids_capacity < 0 ||
      saved.ids_used > saved.ids_capacity || saved.ids_used % id_len != 0 || list.key == nullptr ||
      saved.list_mode < kListBrowse || saved.list_mode > kListOnlyMarked) {
    return false;
  }
  const std::size_t from = std::size_t(saved.ids_offset) + std::size_t(app_saved_list_offset(offset_program));
  // A negative offset turns into a huge number in the sum above, so its sign is tested before the
  // sum is looked at.
  if (saved.ids_offset < 0 || (saved.ids_capacity > 0 && from + std::size_t(saved.ids_used) > block.size()))
    return false;
  if (list.key_len > 0 && key_len > list.key_len) return false;  // the live key buffer's size

  std::memcpy(list.key, saved.list_key, std::size_t(key_len));
  list.key_len = std::int16_t(key_len);
  list.id_len = std::int16_t(id_len);
  list.prefix_len = std::int16_t(prefix);
  list.mode = saved.list_mode;
  // The saved kind stands only for programs not named below; the others fix the kind themselves.
  list.kind = saved.list_kind2;
  if (program == 'B') {
    list.kind = 'l';
  } else {
    switch (program) {
      case ':': list.kind = 'l'; break;
      case '<': list.kind = 'n'; break;
      case '>': list.kind = 'o'; break;
      case '@':
      case 'D': list.kind = 'r'; break;
      default: break;
    }
  }
  list.ids_used = saved.ids_used;
  // With no saved capacity the list keeps its own array. The used size is then 0 as well, because
  // it may not exceed the capacity.
  if (saved.ids_capacity > 0) {
    list.id_storage.assign(std::size_t(saved.ids_capacity), ' ');
    list.ids = list.id_storage.data();
    list.ids_capacity = saved.ids_capacity;
    std::memcpy(list.ids, block.data() + from, std::size_t(saved.ids_used));
  }
  // A flag of 1 restores the position and the marks but leaves the list's file pointer as it was.
  if (flag != 1) {
    EnvState& st = env_state();
    auto reopen = browse_state().hooks.reopen_data_file;
    if (program == 'B' && reopen) {
      reopen(program, 'r');
      reopen(program, 'o');
    }
    if (list.kind == 'r') {
      if (st.route_file == nullptr && reopen) reopen(program, 'r');
      // Taken from the environment only after the hook has run, because reopening may have changed
      // the pointer.
      list.file = st.route_file;
    } else if (list.kind == 'o') {
      if (st.order_file == nullptr && reopen) reopen(program, 'o');
      list.file = st.order_file;
    } else {
      list.file = st.file;
    }
  }
  return true;
}

// Replaces any earlier order list and its buffers, so pointers into the old ones must not be kept.
// The list takes the order file as it is now and won't follow a later change of it.
void app_new_order_list() {
  BrowseState& b = browse_state();
  b.order_work.assign(sizeof(OrderRecord), 0);
  b.order_list = app_new_record_list('o', 10, 0, env_state().order_file, 2400);
  RecordList& l = *b.order_list;
  l.record = b.order_work.data();
  // With no prefix, the key is simply the first 10 bytes of the record. Because both share one
  // buffer, the read functions compare the pointers before copying.
  l.key = reinterpret_cast<char*>(b.order_work.data());
  // This list gets a single 10-byte slot instead of a page of them; filling a page uses the array
  // for routes only.
  l.page_storage.assign(10, 0);
  l.page_ids = l.page_storage.data();
  b.route_work.assign(kRouteWorkAreaSize, 0);
  // The six bytes written from here on need a work area of at least 64806 bytes.
  std::uint8_t* tail = b.route_work.data() + 64800;
  std::memcpy(tail, "***", 3);
  tail[3] = '0';
  const std::int16_t one = 1;
  std::memcpy(tail + 4, &one, 2);
}
