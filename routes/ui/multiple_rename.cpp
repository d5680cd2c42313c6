/*
 * Lets the user edit the rename rows in a table and then starts the rename run with them. The rows
 * live in one record, and the list holds a second copy as text: a cell left is parsed into the
 * record, and a change of order or count has to be made in both. The dialog loop acts on the code
 * the form ends with. OK checks the rows singly, compacts, sorts, tests neighbours for overlap,
 * writes the record and then renames, each step relying on the one before. A separate popup asks
 * for a single date.
 */
#include "routes/ui/multiple_rename.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ui/ctb_windows.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/rec_param.h"
#include "records/rec_util.h"
#include "schedule/rename_run.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr int kChoiceHelp = 2;
constexpr int kViewRows = 10;
constexpr int kRowWidth = 62;
// The buttons carry the same numbers as text, so a click and Alt-A or Alt-D end the form alike;
// change both places together.
constexpr int kAddRow = 200, kDeleteRow = 204;
constexpr std::int16_t kMsgOneDateOnly = 749, kMsgFromAfterTo = 712, kMsgOverlap = 750;
constexpr std::int16_t kMsgWriteFailed = 572;

enum Col { cFromDate, cFromTime, cToDate, cToTime, cPrefix, cStart, cIncrement, cLength };

// One count of minutes, so that a window's ends compare as single numbers: day 14002 at 08:00 is
// 14002 * 1440 + 480 = 20163360.
std::int32_t from_of(const RenameRow& r) { return std::int32_t{r.from_date} * 1440 + r.from_time; }
std::int32_t to_of(const RenameRow& r) { return std::int32_t{r.to_date} * 1440 + r.to_time; }
// The From date alone decides: a row with a prefix and numbers but no dates counts as empty and is
// dropped when OK compacts the rows.
bool empty(const RenameRow& r) { return r.from_date == 0; }

// Increment and length start at the least the cell check takes. The prefix must be blanks, not
// zero bytes, for prefix_length() to find it empty; an untouched row then passes the fit test, as
// the start number 0 is one digit in a length of 1.
RenameRow rte_multiple_rename_new_row() {
  RenameRow r;
  std::memset(&r, 0, sizeof r);
  r.increment = 1;
  r.length = 1;
  std::memset(r.prefix, ' ', sizeof r.prefix);
  r.spare = ' ';
  return r;
}

std::string text_of(const char* p, int n) { return std::string(p, std::size_t(n)); }

std::string date_text(std::int16_t day) {
  char out[8];
  std::memset(out, ' ', sizeof out);
  if (day != 0) fld_format_date(day, out);
  return text_of(out, 8);
}

std::string time_text(std::int16_t minutes, bool blank) {
  char out[5];
  std::memset(out, ' ', sizeof out);
  if (!blank) fld_format_hhmm(minutes, out);
  return text_of(out, 5);
}

std::string number_text(std::int32_t v, int width) {
  char out[16];
  std::snprintf(out, sizeof out, "%*ld", width, static_cast<long>(v));
  return std::string(out).substr(0, std::size_t(width));
}

std::vector<kit::ListColumn> columns() {
  auto col = [](int at, int width, const char* format = "") {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = true, c.format = format;
    return c;
  };
  return {col(1, 8), col(10, 5), col(17, 8), col(26, 5), col(33, 5, "U<"), col(41, 6), col(48, 6), col(59, 1)};
}

kit::ListRow row_cells(const kit::ListWin& list, const RenameRow& r) {
  kit::ListRow row = list.blank_row();
  // A time of 0 is left blank only while the row has neither date; with a date it is shown, since
  // the window then starts or ends at midnight.
  const bool no_dates = r.from_date == 0 && r.to_date == 0;
  row.cells[cFromDate] = date_text(r.from_date);
  row.cells[cFromTime] = time_text(r.from_time, no_dates && r.from_time == 0);
  row.cells[cToDate] = date_text(r.to_date);
  row.cells[cToTime] = time_text(r.to_time, no_dates && r.to_time == 0);
  row.cells[cPrefix] = text_of(r.prefix, 5);
  row.cells[cStart] = number_text(r.start, 6);
  row.cells[cIncrement] = number_text(r.increment, 6);
  row.cells[cLength] = number_text(r.length, 1);
  return row;
}

// A cell left by the user into its row: 0, or the message that keeps the cursor in it.
int rte_multiple_rename_field_check(RenameRow& r, int col, std::string& text) {
  char buf[16];
  std::memset(buf, ' ', sizeof buf);
  std::memcpy(buf, text.data(), std::min<std::size_t>(text.size(), sizeof buf));
  int rc = 0;
  switch (col) {
    case cFromDate:
    case cToDate: {
      std::int16_t day = 0;
      rc = fld_parse_date(buf, &day);
      // A parsed day of INT16_MIN is stored as 0, the row's value for no date, which empty() and
      // the one-date check look for.
      if (rc == 0) (col == cFromDate ? r.from_date : r.to_date) = day == INT16_MIN ? std::int16_t(0) : day;
      if (rc == 0) text = date_text(col == cFromDate ? r.from_date : r.to_date);
      break;
    }
    case cFromTime:
    case cToTime: {
      std::int16_t m = 0;
      rc = fld_parse_hhmm(buf, &m);
      if (rc == 0) (col == cFromTime ? r.from_time : r.to_time) = m < 0 ? std::int16_t(0) : m;
      break;
    }
    case cPrefix:
      rec_normalize_id(buf, 5);
      if (std::memcmp(buf, "     ", 5) != 0) rc = fld_check_filename(buf, 5);
      if (rc == 0) std::memcpy(r.prefix, buf, 5), text = text_of(buf, 5);
      break;
    case cStart:
    case cIncrement: {
      std::int32_t v = 0;
      rc = col == cStart ? fld_parse_fixed(buf, 6, &v, 0, kRenameStartMax, 0)
                         : fld_parse_fixed(buf, 6, &v, 1, kRenameIncrementMax, 0);
      if (rc == 0) (col == cStart ? r.start : r.increment) = v, text = number_text(v, 6);
      break;
    }
    case cLength: {
      std::int16_t v = 0;
      rc = fld_parse_fixed16(buf, 1, &v, 1, 6, 0);
      if (rc == 0) r.length = v, text = number_text(v, 1);
      break;
    }
    default:
      break;
  }
  // After a refused entry the row still holds its last good value and the cell the text as typed,
  // so the user can correct it in place.
  return rc;
}

int digits_of(std::int32_t v) {
  int d = 1;
  while (v >= 10) v /= 10, ++d;
  return d;
}

// Counts back from the end, so a blank inside the prefix counts: "A B  " gives 3. A zeroed row
// gives 5, as zero bytes are not blanks.
int prefix_length(const RenameRow& r) {
  int n = 5;
  while (n > 0 && r.prefix[n - 1] == ' ') --n;
  return n;
}


// Alt-A and Alt-D add and delete rows from within the table too, once its field is stored.
bool rte_multiple_rename_list_keys(kit::Form& form, kit::ListWin& l, std::uint16_t k) {
  if (k == key::Alt('A') || k == key::Alt('D')) {
    if (l.edited() && !l.check_current(form)) return true;
    kit::form_end(form, k == key::Alt('A') ? kAddRow : kDeleteRow);
    return true;
  }
  return ctb_list_key(form, l, k);
}

}  // namespace

int rte_rename_choice() {
  static const char* const labels[] = {" Single   ID  ", " Multiple IDs "};
  static const int hot[] = {1, 1};
  switch (dlg_pick_menu(" Route Rename ", labels, hot, 2, 2, 14, kChoiceHelp)) {
    case 1: return kRteRenameSingle;
    case 2: return kRteRenameMultiple;
    default: return 0;
  }
}

void rte_multiple_rename_load_rows(RenameRowsRecord& rec) {
  std::memset(&rec, ' ', sizeof rec);
  std::memcpy(rec.key, kRenameRowsKey, 8);
  rec_command_defaults(&rec, env_state().header);
  KeyedFile* env = env_state().file;
  // A failed or short read may leave part of a record in the buffer, so the defaults are built
  // again from the start.
  if (env == nullptr || kf_read(env, &rec, sizeof rec, 8, 8) != std::int16_t(sizeof rec)) {
    std::memset(&rec, ' ', sizeof rec);
    std::memcpy(rec.key, kRenameRowsKey, 8);
    rec_command_defaults(&rec, env_state().header);
  }
  // The first row is replaced rather than ended, so the dialog has a row to type in even with
  // nothing stored.
  if (empty(rec.rows[0]) || !rec_rename_row_valid(rec.rows[0])) rec.rows[0] = rte_multiple_rename_new_row();
  bool ended = false;
  for (RenameRow& r : rec.rows) {
    // Row 0 is exempt because a new row has no From date and would otherwise clear the whole
    // table. After the first bad row the rest are zeroed even if valid: with rows 0, 1 and 3
    // filled, row 3 goes too.
    if (!ended && &r != &rec.rows[0] && (empty(r) || !rec_rename_row_valid(r))) ended = true;
    if (ended) std::memset(&r, 0, sizeof r);
  }
}

// Works in place: n never passes i, so a row is read before anything is written over it. Filled,
// empty, filled becomes two filled rows, and the tail is zeroed so that a later load ends there.
int rte_multiple_rename_compact(RenameRowsRecord& rec) {
  int n = 0;
  for (int i = 0; i < kRenameRows; ++i)
    if (!empty(rec.rows[i])) rec.rows[n++] = rec.rows[i];
  for (int i = n; i < kRenameRows; ++i) std::memset(&rec.rows[i], 0, sizeof rec.rows[i]);
  return n;
}

void rte_multiple_rename_sort(RenameRowsRecord& rec, int count) {
  const int n = std::clamp(count, 0, kRenameRows);
  std::stable_sort(rec.rows, rec.rows + n, [](const RenameRow& a, const RenameRow& b) { return from_of(a) < from_of(b); });
}

// Rows are tested in order and the first message ends the search, with row set to the row it
// names. The dates are compared only once the row is known to have both.
int rte_multiple_rename_form_check(const RenameRowsRecord& rec, int count, int& row) {
  for (int i = 0; i < std::min(count, kRenameRows); ++i) {
    const RenameRow& r = rec.rows[i];
    row = i;
    if ((r.from_date == 0) != (r.to_date == 0)) return kMsgOneDateOnly;
    if (r.from_date != 0 && from_of(r) > to_of(r)) return kMsgFromAfterTo;
    // Only the first number is tested here: prefix "ABC" with start 99 needs 3 + 2 = 5 characters,
    // too many for length 4. The run has a no-fit result of its own, which the dialog handles as
    // well.
    if (prefix_length(r) + digits_of(std::max(r.start, 0)) > r.length) return kSchRenameNoFit;
  }
  return 0;
}

// Needs the rows sorted by From and each From no later than its To; comparing neighbours then
// covers all pairs. Both ends belong to the window, so a row up to 12:00 and the next from 12:00
// overlap, while 12:01 passes.
int rte_multiple_rename_overlap(const RenameRowsRecord& rec, int count, int& row) {
  for (int i = 0; i + 1 < std::min(count, kRenameRows); ++i) {
    row = i;
    if (to_of(rec.rows[i]) >= from_of(rec.rows[i + 1])) return kMsgOverlap;
  }
  return 0;
}

int rte_multiple_rename_entry(RecordList& routes) {
  auto rec = std::make_unique<RenameRowsRecord>();
  rte_multiple_rename_load_rows(*rec);
  return rte_multiple_rename_dialog(*rec, routes);
}

int rte_multiple_rename_dialog(RenameRowsRecord& rows_record, RecordList& routes) {
  RenameRowsRecord* rec = &rows_record;
  // The first row counts even when it is empty, so the table opens with at least one.
  int count = 0;
  while (count < kRenameRows && (count == 0 || !empty(rec->rows[count]))) ++count;

  auto owned = std::make_unique<kit::ListWin>(columns(), kViewRows, kRowWidth);
  // The form takes ownership of the list when the table field is added below; this pointer stays
  // for the callbacks and is good only as long as the form.
  kit::ListWin* list = owned.get();
  const DlgColourScheme& scheme = dlg_colours();
  list->attr = scheme.background;
  list->attr_current = scheme.highlight;
  list->bar_attr = scheme.background;
  auto refill = [&]() {
    list->data.clear();
    for (int i = 0; i < count; ++i) list->data.push_back(row_cells(*list, rec->rows[i]));
  };
  refill();
  char shift = 'N';

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "@p[1,1]Shift To Latest Possible Dispatch Time?") &&
            frm_printf(r, "@p[1,42]@fd2[#]", &shift, &kit::cycle_field, "Click mouse button for options", "Y,N") &&
            frm_printf(r, "@p[3,5]From@p[3,22]To@p[3,41]Start@p[3,59]Field") &&
            frm_printf(r, "@p[4,0] Date     Time   Date     Time   Prefix  Number Increment  Length") &&
            frm_printf(r, "@p[5,0]@f{table}b[]", nullptr, nullptr, std::move(owned)) &&
            frm_printf(r, "@p[16,6]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
            frm_printf(r, "@p[16,20]@fh1d2[ Add Row ]", nullptr, &dlg_button_class, "Add a row at the end",
                       "200") &&
            frm_printf(r, "@p[16,35]@fh1d2[ Delete Row ]", nullptr, &dlg_button_class, "Delete the last row",
                       "204") &&
            frm_printf(r, "@p[16,53]@f{cancel}d2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Multiple Route Rename ", 17, 66, kRteMultipleRenameHelp);
  const int table = r->find("table");
  // Holds because the OK button is the field added right after the table.
  const int ok_button = table + 1;
  r->special_keys = [table](kit::Form& form, std::uint16_t k) -> int {
    if (form.current == table) return 0;  // the table's own handler, which hands on the rest
    if (k == key::Alt('A')) return kit::form_end(form, kAddRow), 1;
    if (k == key::Alt('D')) return kit::form_end(form, kDeleteRow), 1;
    return dlg_common_keys(form, k);
  };
  list->on_key = rte_multiple_rename_list_keys;
  RenameRowsRecord* rows = rec;
  list->cell_check = [rows, r](kit::ListWin& l, int row, int col) -> int {
    if (row < 0 || row >= kRenameRows) return 0;
    const int st = rte_multiple_rename_field_check(rows->rows[row], col, l.cell(row, col));
    if (st != 0) dlg_field_message(*r, st);
    return st;
  };
  // A cell still being edited has to be checked and stored before the focus moves to a button; 1
  // refuses the move. A table without rows has no cell to check.
  r->before_field_leave = [table, list](kit::Form& form, int field) -> int {
    if (field != table || list->row_count() == 0) return 0;
    return list->check_current(form) ? 0 : 1;
  };

  int result = 0;
  for (;;) {
    // Cleared on each turn so that the status read after the rename run comes from that run.
    app_status() = 0;
    const int x = kit::form_run(*r);
    kit::form_store_all(*r);
    if (x == 0) break;
    if (x == kCtbTabPastList) {
      r->current = ok_button;
      continue;
    }
    if (x != 1 && x != kAddRow && x != kDeleteRow) continue;
    int bad = 0;
    if (const int st = rte_multiple_rename_form_check(*rec, count, bad); st != 0) {
      dlg_field_message(*r, st);
      list->set_current(bad, 0);
      r->current = table;
      continue;
    }
    if (x == kAddRow) {
      if (count >= kRenameRows) {
        dlg_message("Maximum number of rows reached\n");
      } else {
        rec->rows[count] = rte_multiple_rename_new_row();
        list->insert_row(count, row_cells(*list, rec->rows[count]));
        ++count;
        list->set_current(count - 1, 0);
        r->current = table;
      }
      continue;
    }
    if (x == kDeleteRow) {
      if (count > 0) {
        // Takes off the last row, whichever row the cursor is in. Zeroing it keeps it out of the
        // record that OK saves.
        --count;
        std::memset(&rec->rows[count], 0, sizeof rec->rows[count]);
        list->delete_row(count);
      }
      continue;
    }
    // OK: the rows in order of their From, tested against each other, saved, then carried out.
    count = std::max(rte_multiple_rename_compact(*rec), 0);
    rte_multiple_rename_sort(*rec, count);
    // Compacting and sorting may have moved rows, so the list is rebuilt before bad, an index into
    // the new order, places the cursor.
    refill();
    if (const int st = rte_multiple_rename_overlap(*rec, count, bad); st != 0) {
      dlg_field_message(*r, st);
      list->set_current(bad, 0);
      r->current = table;
      continue;
    }
    // Saved before the run, so a failed write leaves the routes as they were and the dialog open.
    if (env_state().file == nullptr || kf_write(env_state().file, rec, 8, int(sizeof *rec)) != 0) {
      dlg_message_number(kMsgWriteFailed);
      continue;
    }
    int renamed = 0;
    const int failed_row = sch_shift_dispatch_times(*rec, renamed, routes, shift == 'Y' ? 'Y' : 'N');
    const std::int16_t st = app_status();
    app_status() = 0;
    if (st == kSchRenameNoFit) {
      dlg_message_number(st);
      // The run counts its rows from 1 and the list from 0; max covers a result of 0.
      list->set_current(std::max(failed_row - 1, 0), 0);
      r->current = table;
      continue;
    }
    if (st == kSchRenameDone) {
      char text[40];
      std::snprintf(text, sizeof text, " %d records renamed\n", renamed);
      dlg_message(text);
      result = renamed > 0 ? 1 : 0;
      break;
    }
    // Some routes could not be renamed. The run has taken the marks, so a second OK would go
    // over the whole file: the dialog ends here.
    dlg_message_number(st);
    result = renamed > 0 ? 1 : 0;
    break;
  }
  kit::form_close(*r);
  return result;
}

namespace {

// The date typed into the popup: 0 with its day number, else the message that keeps it open.
int rte_date_input_check(const char* digits6, std::int16_t& chosen) {
  // Puts back the separators that the field does not store: 050198 becomes 05/01/98.
  char text[8] = {digits6[0], digits6[1], '/', digits6[2], digits6[3], '/', digits6[4], digits6[5]};
  int rc = fld_parse_date(text, &chosen);
  // A negative day is refused here, INT16_MIN included, which the table's date cells take as no
  // date.
  if (rc == 0 && chosen < 0) rc = kRteMsgDateBeforeFirst;
  return rc;
}

}  // namespace

std::int32_t rte_date_input(std::int32_t day) {
  char digits[6];
  std::memset(digits, ' ', sizeof digits);
  if (day >= kFldFirstDay && day <= kFldLastDay) {
    char shown[8];
    fld_format_date(std::int16_t(day), shown);
    const char d6[6] = {shown[0], shown[1], shown[3], shown[4], shown[6], shown[7]};
    std::memcpy(digits, d6, 6);
  }
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "@p[1,1]Enter a Date:") ||
      !frm_printf(r, "@p[1,16]@fd[##/##/##]", digits, &kit::digits_field, "Enter a valid date for the first column") ||
      !frm_printf(r, "@p[3,1]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[3,16]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Input Request ", 4, 25, kRteDateInputHelp);
  r->special_keys = dlg_common_keys;
  std::int16_t chosen = 0;
  int result = 0;
  for (;;) {
    result = kit::form_run(*r);
    if (result != 1) break;
    kit::form_store_all(*r);
    const int rc = rte_date_input_check(digits, chosen);
    if (rc == 0) break;
    dlg_message_number(rc);
  }
  kit::form_close(*r);
  // Only OK returns the day: after Cancel, chosen may still hold a date refused on an earlier try.
  return result == 1 ? chosen : 0;
}
