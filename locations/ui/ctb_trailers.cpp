// Trailer Types and Trailer Capacity: the table-window pattern over table '2', with the tractor
// types of table '6' offered and checked, and the capacity checks before every save.
#include <algorithm>
#include <cstring>

#include "locations/ctb_table.h"
#include "locations/ui/ctb_windows.h"
#include "locations/ui/ui_text.h"
#include "platform/kit/fields.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"

namespace {

constexpr char kListPrompt[] = "Press Any Key For A List";
// Column numbers as show fills them and convert receives them: the nine classes take 7 to 15 and
// the tractor 16. A column inserted before them shifts both constants.
constexpr int kClassCol = 7, kTractorCol = 16;
// Slot k of load_percent stands in column 4 + k, so the eight slots take columns 4 to 11.
constexpr int kQuantityCol = 2, kGtlCol = 3, kPercentCol = 4;
// Message 534 serves twice here: for a type without capacity and for a blank description.
constexpr std::int16_t kMsgNoCapacity = 534, kMsgBadClass = 525, kMsgReloadTractor = 648;
constexpr std::int16_t kMsgRising = 808, kMsgNotFound = 606;

using loc_ui::bytes;
using loc_ui::fitted;
using loc_ui::put_fitted;
using loc_ui::trimmed;
// The text is taken by length, not up to a terminator, and the buffer limits width to 16.
std::string number_text(std::int64_t v, int decimals, int width) {
  char buf[16];
  fld_format_fixed(std::int32_t(v), std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}
// The value counts in units of the last decimal: "12.5" in a column with one decimal gives 125.
std::int64_t cell_number(const std::string& text, int decimals) {
  std::int64_t v = 0;
  kit::parse_fixed(trimmed(text), decimals, v);
  return v;
}
bool writable() { return edition_settings().write_flags[kWriteFlagCodeTables] != 0; }


// The reverse of the class branch in convert, which stores kTrailerClassX for a typed X, so a
// stored class shows as it was entered.
std::string class_text(std::int16_t v) { return v >= kTrailerClassX ? "X " : number_text(v, 0, 2); }

// The first entry, in key order, that `bad` finds, is brought into view: 0 or its message.
int first_bad(CtbWindow& w, int message, bool (*bad)(const TrailerTypeEntry&)) {
  TrailerTypeEntry t;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '2', &t, &pos, &count);
  for (std::int16_t i = 0; i < count; ++i) {
    // The call takes pos by address, so it is set from i again for each entry.
    pos = i;
    ctb_table('s', env_state().file, '2', &t, &pos, nullptr);
    if (!bad(t)) continue;
    const int row = w.row_of(t.code);
    // An entry without a row leaves the cursor where it is; its message is still returned and
    // still stops the save.
    if (row >= 0) w.show_row(row, 1);
    return message;
  }
  return 0;
}

// One positive capacity is enough: weight 0, volume 0 and pallets 5 (half a pallet) passes.
bool without_capacity(const TrailerTypeEntry& t) { return t.weight <= 0 && t.volume <= 0 && t.pallets <= 0; }

// A trailer type that carries nothing cannot be assigned, so the table is not saved with one.
int ctb_trailer_capacity_required(CtbWindow& w) { return first_bad(w, kMsgNoCapacity, without_capacity); }

bool rising(const TrailerTypeEntry& t) {
  // Equal neighbours are allowed. 100, 90, 90, 80 passes, while 100, 80, 85 is caught at k = 2. A
  // new type, with 0 in all eight slots, passes too.
  for (int k = 1; k < 8; ++k)
    if (t.load_percent[k] > t.load_percent[k - 1]) return true;
  return false;
}

// The load percentages of a trailer type never rise from one slot to the next.
int ctb_trailer_capacity_order(CtbWindow& w) { return first_bad(w, kMsgRising, rising); }

// A tractor type that pulls this trailer type: it exists, and a reload tractor only pulls the
// trailer type of its own code.
int tractor_problem(const char tractor[3], const char trailer[3], bool* missing) {
  TractorTypeEntry t;
  // The entry is blanked and given just its key; the lookup by 'g' supplies the other fields,
  // among them reload.
  std::memset(&t, ' ', sizeof t);
  std::memcpy(t.code, tractor, 3);
  const std::int16_t got = ctb_table('g', env_state().file, '6', &t, nullptr, nullptr);
  ctb_table('f', env_state().file, '6', nullptr, nullptr, nullptr);
  if (missing) *missing = got != 0;
  if (got != 0) return kMsgNotFound;
  // The reload flag counts only once the entry was found. A reload tractor "T53" is accepted for
  // trailer type "T53" and refused for "T48".
  return t.reload == 'Y' && std::memcmp(t.code, trailer, 3) != 0 ? kMsgReloadTractor : 0;
}

// Before the list is shown: a tractor type that is gone, or a reload tractor of another code,
// is blanked in the held table; the file sees it only when the user saves.
void repair_tractors(CtbWindow& w) {
  TrailerTypeEntry t;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '2', &t, &pos, &count);
  // Table '6' is loaded once for the whole loop and released after it. A call of tractor_problem
  // in the loop would release it after each entry.
  ctb_table('l', env_state().file, '6', nullptr, nullptr, nullptr);
  for (std::int16_t i = 0; i < count; ++i) {
    pos = i;
    ctb_table('s', env_state().file, '2', &t, &pos, nullptr);
    // A blank tractor means that none is assigned, so there is nothing to check.
    if (t.tractor[0] == ' ') continue;
    TractorTypeEntry tr;
    std::memset(&tr, ' ', sizeof tr);
    std::memcpy(tr.code, t.tractor, 3);
    const bool gone = ctb_table('g', env_state().file, '6', &tr, nullptr, nullptr) != 0;
    if (gone || (tr.reload == 'Y' && std::memcmp(tr.code, t.code, 3) != 0)) {
      std::memset(t.tractor, ' ', 3);
      ctb_table('u', env_state().file, '2', &t, nullptr, nullptr);
    }
  }
  ctb_table('f', env_state().file, '6', nullptr, nullptr, nullptr);
  // The rows were filled before this ran and may still show the blanked codes.
  w.refill();
}

}  // namespace

// Builds the choices of the Tractor column, each code followed by a comma, for example "T1 ,T2 ,
// ". Table '6' is loaded for this and released again, and at most 50 codes are taken.
std::string ctb_tractor_code_list() {
  std::string list;
  TractorTypeEntry t;
  std::int16_t count = 0, pos = 0;
  ctb_table('l', env_state().file, '6', &t, &pos, &count);
  for (std::int16_t i = 0; i < count && i < 50; ++i) {
    pos = i;
    ctb_table('s', env_state().file, '6', &t, &pos, nullptr);
    list += bytes(t.code, 3) + ",";
  }
  ctb_table('f', env_state().file, '6', nullptr, nullptr, nullptr);
  // The three blanks are the last choice, with which the user takes a tractor away; an empty table
  // offers just this one.
  return list + "   ";
}

// Runs over the table '2' that the Trailer Types window already works on. It returns 1 after a
// successful save and 0 otherwise, and on 0 the caller goes back to the stored table.
int ctb_trailer_capacity(void*, std::int16_t*, std::int16_t*) {
  CtbWindowDef d;
  d.digit = '2';
  d.title = " Trailer Capacity ";
  d.rows = 14, d.cols = 78, d.help = 122, d.list_help = 122;
  d.heading = "\n Type    Description   Qty GTL   2    3    4    5   6-10 11-15 16-20   21+";
  d.rule_row = 12, d.rule_width = 78, d.button_row = 13;
  d.buttons = {{"   OK   ", 5, -1, "Save Changes and Exit", "1", ""},
               {" Cancel ", 65, -1, "Exit Without Saving", "0", "Cancel"}};
  d.list_rows = 10, d.list_cols = 75;
  using kit::CellKind;
  d.columns = {ctb_column(0, 3, false, "TrailerType", ""), ctb_column(4, 16, false, "Description", ""),
               ctb_column(21, 3, true, "Quantity", kListPrompt, CellKind::Pick, "WGT,VOL,PAL,ALL,   "),
               ctb_column(25, 3, true, "GTL", "Enter a number from 100 to 150", CellKind::Number, "", 0, 100, 150)};
  for (int at : {30, 35, 40, 45, 50, 55, 62, 67})
    d.columns.push_back(ctb_column(at, 3, true, "", "Enter a number from 0 to 100", CellKind::Number, "", 0, 0, 100));
  d.add_delete = false;
  // OK without write permission keeps the window open, so a result of 1 from ctb_run_window means
  // here that the table was written.
  d.read_only_stays = true;
  // The Trailer Types window goes on using the held table, so it must not be released when this
  // window closes.
  d.release_at_end = false;
  // Code and description are protected here, so Tab from Cancel has to land on Quantity, the first
  // column that takes input.
  d.tab_cancel_col = kQuantityCol;
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& t = *reinterpret_cast<const TrailerTypeEntry*>(e);
    row.cells = {bytes(t.code, 3), bytes(t.description, 16), bytes(t.basis, 3), number_text(t.gtl_percent, 0, 3)};
    for (int k = 0; k < 8; ++k) row.cells.push_back(number_text(t.load_percent[k], 0, 3));
  };
  d.convert = [](CtbWindow&, std::uint8_t* e, int col, std::string& text) {
    auto& t = *reinterpret_cast<TrailerTypeEntry*>(e);
    if (col == kQuantityCol) put_fitted(t.basis, text, 3);
    else if (col == kGtlCol) t.gtl_percent = std::int16_t(cell_number(text, 0));
    else if (col >= kPercentCol) t.load_percent[col - kPercentCol] = std::int16_t(cell_number(text, 0));
    return 0;
  };
  // The order is checked at the save and not cell by cell, so the percentages may rise for a while
  // as the user changes one after the other.
  d.before_write = ctb_trailer_capacity_order;
  return ctb_run_window(d) == 1 ? 1 : 0;
}

int ctb_trailer_types() {
  const std::string tractors = ctb_tractor_code_list();
  CtbWindowDef d;
  d.digit = '2';
  d.title = " Trailer Types ";
  d.rows = 14, d.cols = 78, d.help = 121, d.list_help = 121;
  d.heading = "\n Type    Description   AS   Wgt  Vol  Pal Ovh  1  2  3  4  5  6  7  8  9 Trc";
  d.rule_row = 12, d.rule_width = 78, d.button_row = 13;
  d.buttons = {{"   OK   ", 5, -1, "Save Changes and Exit", "1", ""},
               {" Capacity ", 21, 1, "Display the Trailer Capacity window", "235", ""},
               {" Add ", 38, 1, "Display the Add window", "200", ""},
               {" Delete ", 50, 1, "Delete the selected ID", "204", ""},
               {" Cancel ", 65, -1, "Exit Without Saving", "0", "Cancel"}};
  d.list_rows = 10, d.list_cols = 75;
  using kit::CellKind;
  // Limits of columns with a decimal are in tenths: 999 is 99.9 pallets and 99 is 9.9 overhead.
  d.columns = {ctb_column(0, 3, false, "TrailerType", ""),
               ctb_column(4, 16, true, "Description", "Enter up to 16 characters", CellKind::Text, "", 0, 0, 0, "U<"),
               ctb_column(21, 2, true, "AssignSeq", "Enter a number from 1 to 99", CellKind::Number, "", 0, 1, 99),
               ctb_column(24, 5, true, "Weight", "Enter a number from 0 to 99999", CellKind::Number, "", 0, 0, 99999),
               ctb_column(30, 4, true, "Volume", "Enter a number from 0 to 9999", CellKind::Number, "", 0, 0, 9999),
               ctb_column(35, 4, true, "Pallets", "Enter a number from 0 to 99.9", CellKind::Number, "", 1, 0, 999),
               ctb_column(40, 3, true, "Overhead", "Enter a number from 0 to 9.9", CellKind::Number, "", 1, 0, 99)};
  // The classes stand 3 apart from 44 to 68, before the tractor at 71. They are text cells because
  // an X is allowed, so convert has to check the digits itself.
  for (int k = 0; k < 9; ++k)
    d.columns.push_back(ctb_column(44 + 3 * k, 2, true, "", "Enter a number from 0 to 99 or an X", CellKind::Text, "", 0, 0, 0, "U>"));
  d.columns.push_back(ctb_column(71, 3, true, "Tractor", kListPrompt, CellKind::Pick, tractors));
  d.add_title = " Add Trailer Type ";
  d.add_text = "\n\n  Enter the Trailer Type:  @fd3[###]\n";
  d.add_max = 50;
  d.delete_question = "Delete Trailer Type %s?";
  d.read_only_stays = true;
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& t = *reinterpret_cast<const TrailerTypeEntry*>(e);
    row.cells = {bytes(t.code, 3),          bytes(t.description, 16),      number_text(t.assign_sequence, 0, 2),
                 number_text(t.weight, 0, 5), number_text(t.volume, 0, 4), number_text(t.pallets, 1, 4),
                 number_text(t.overhead, 1, 3)};
    for (int k = 0; k < 9; ++k) row.cells.push_back(class_text(t.class_value[k]));
    row.cells.push_back(bytes(t.tractor, 3));
  };
  d.convert = [](CtbWindow&, std::uint8_t* e, int col, std::string& text) {
    auto& t = *reinterpret_cast<TrailerTypeEntry*>(e);
    // The ranges of the columns fit the narrower fields: 99 a byte, 9999 a 16-bit number. Weight
    // goes up to 99999 and needs 32 bits.
    switch (col) {
      case 1:
        if (text.empty() || text[0] == ' ') return int(kMsgNoCapacity);
        put_fitted(t.description, text, 16);
        return 0;
      case 2: t.assign_sequence = std::uint8_t(cell_number(text, 0)); return 0;
      case 3: t.weight = std::int32_t(cell_number(text, 0)); return 0;
      case 4: t.volume = std::int16_t(cell_number(text, 0)); return 0;
      case 5: t.pallets = std::int16_t(cell_number(text, 1)); return 0;
      case 6: t.overhead = std::int16_t(cell_number(text, 1)); return 0;
      default: break;
    }
    if (col >= kClassCol && col < kClassCol + 9) {
      // An empty class is stored as 0.
      std::string v = trimmed(text);
      std::int16_t value = 0;
      if (v == "X" || v == "x") {
        value = kTrailerClassX;
      } else if (!v.empty()) {
        // At most two digits pass, which also keeps std::stoi from throwing. "-1" and "1A" are
        // refused with 525.
        if (v.size() > 2 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
          return int(kMsgBadClass);
        value = std::int16_t(std::stoi(v));
      }
      t.class_value[col - kClassCol] = value;
      // The cell shows the stored form, so a typed "x" turns into "X ".
      text = class_text(value);
      return 0;
    }
    if (col == kTractorCol) {
      const std::string code = fitted(text, 3);
      // A blank choice skips the check and clears the tractor below.
      if (code[0] != ' ') {
        const int problem = tractor_problem(code.data(), t.code, nullptr);
        if (problem != 0) return problem;
      }
      std::memcpy(t.tractor, code.data(), 3);
    }
    return 0;
  };
  // The entry arrives blank except for its code, and two blanks read as a 16-bit number are 8224,
  // so every number is set. The capacities start at 0, so the table cannot be saved until one of
  // them is filled in.
  d.fresh = [](std::uint8_t* e) {
    auto& t = *reinterpret_cast<TrailerTypeEntry*>(e);
    t.assign_sequence = 1;
    t.weight = 0, t.volume = 0, t.pallets = 0, t.overhead = 0;
    for (auto& v : t.class_value) v = 0;
    t.gtl_percent = 100;
    for (auto& p : t.load_percent) p = 0;
  };
  d.on_open = repair_tractors;
  d.before_write = ctb_trailer_capacity_required;
  d.extra = [](CtbWindow& w, int code) {
    // The Capacity button's own code or Alt+C; other codes are left alone.
    if (code != kCtbCapacity && code != 0x2E00) return false;
    w.form->current = w.list_field;
    w.status = ctb_trailer_capacity_required(w);
    if (w.status != 0) return true;
    // The edits made so far are written first, because leaving the capacity window without saving
    // reloads the table from the file and would drop them as well. Without write permission this
    // step is passed over.
    if (writable() && ctb_table('w', env_state().file, '2', nullptr, nullptr, nullptr) != 0) {
      w.status = kCtbWriteFailed;
      return true;
    }
    kit::form_hide(*w.form);
    if (ctb_trailer_capacity(nullptr, nullptr, nullptr) == 0) {
      // Left without saving: the window goes on with the table as stored.
      ctb_table('f', env_state().file, '2', nullptr, nullptr, nullptr);
      // A failed reload is shown by the loop of ctb_run_window, which reports w.status after each
      // code.
      w.status = ctb_table('l', env_state().file, '2', nullptr, nullptr, nullptr);
    }
    w.refill();
    return true;
  };
  return ctb_run_window(d);
}
