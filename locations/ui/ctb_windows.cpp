/*
 * Runs the windows in which code tables are edited: a list of the entries above a row of buttons,
 * described by a CtbWindowDef. ctb_run_window loads the table, fills the list through the
 * definition's show and runs the form in a loop, where each code the form ends with leads to an
 * add, a delete, a save or the definition's extra. A checked cell passes through check_cell, which
 * converts its text into the shared entry buffer and updates the held table; the file changes only
 * when the table is written. The functions at the end fill in definitions for four tables.
 */
#include "locations/ui/ctb_windows.h"

#include "locations/ui/ui_text.h"

#include <algorithm>
#include <cstring>

#include "locations/ctb_table.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"
#include "shell/msg_library.h"
#include "shell/msg_note.h"

namespace {

constexpr int kAddHelp = 124;
constexpr std::int16_t kMsgTableFull = 575, kMsgCodeExists = 608, kMsgReadOnly = 699;
constexpr std::int16_t kMsgBlank = 534;
constexpr char kListPrompt[] = "Press Any Key For A List";

using loc_ui::bytes;
using loc_ui::fitted;
using loc_ui::put_fitted;
using loc_ui::trimmed;

// Without this flag Add, Delete and OK are refused. Cells can still be edited, but the changes
// stay in the held table.
bool writable() { return edition_settings().write_flags[kWriteFlagCodeTables] != 0; }

// The message takes the place of the prompt, so the cursor can stay in the refused cell without a
// message box to close.
void show_in_border(kit::Form& f, int number) { kit::form_prompt(f, msg_text_trimmed(number, 99)); }

// Alt with a letter arrives with character 0 and the scan code of the key. The three ranges are
// the letter rows Q to P, A to L and Z to M, so Alt+A is 0x1E00; function keys such as F2 (0x3C00)
// lie outside.
bool is_alt_letter(std::uint16_t k) {
  const int s = key::scan_of(k);
  return key::char_of(k) == 0 && ((s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32));
}

// A number typed into a Number cell, as its column holds it.
std::int64_t cell_number(const std::string& text, int decimals) {
  // A number with decimals counts in units of the last one: "9.9" with one decimal gives 99.
  std::int64_t v = 0;
  kit::parse_fixed(trimmed(text), decimals, v);
  return v;
}

// Values beyond 16 bits are held at the limit and do not wrap: 40000 is stored as 32767. The bytes
// are copied because e is a plain byte buffer at an arbitrary offset; get16 reads them back the
// same way.
void put16(std::uint8_t* e, int at, std::int64_t v) {
  const std::int16_t x = std::int16_t(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
  std::memcpy(e + at, &x, 2);
}
std::int16_t get16(const std::uint8_t* e, int at) {
  std::int16_t x;
  std::memcpy(&x, e + at, 2);
  return x;
}

// A description typed into its cell: upper case, left-justified (the column's format letters
// did that), never blank.
int store_description(std::uint8_t* e, int at, int width, std::string& text) {
  // The refusal comes before the first write, so the entry keeps its old description.
  if (text.empty() || text[0] == ' ') return kMsgBlank;
  const std::size_t cell = std::size_t(std::max(width, 0));
  // "EASTERN" in a field of 20 is 7 letters and 13 blanks, with no terminator; a longer text is
  // cut at the width.
  const std::size_t n = std::min(text.size(), cell);
  std::memcpy(e + at, text.data(), n);
  std::memset(e + at + n, ' ', cell - n);
  return 0;
}

// The characters are taken by length, without a terminator, so width may be at most 16.
std::string number_text(std::int64_t v, int decimals, int width) {
  char buf[16];
  fld_format_fixed(std::int32_t(v), std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

// The marker is replaced as plain text and not by a format call, so a percent sign in a code does
// no harm. Only the first marker is replaced, and a question without one stays as it is.
std::string replace_code(const std::string& question, const std::string& code, bool as_char) {
  std::string q = question;
  const std::size_t at = q.find(as_char ? "%c" : "%s");
  if (at != std::string::npos) q.replace(at, 2, as_char ? code.substr(0, 1) : trimmed(code));
  return q;
}

// Finds where the cursor goes when the list is empty or Tab leaves it: the first field other than
// the list that has functions, or 0 if there is none.
int first_button(const kit::Form& f, int list_field) {
  for (int i = 0; i < f.field_count(); ++i)
    if (i != list_field && f.fields[std::size_t(i)]->funcs != nullptr) return i;
  return 0;
}

}  // namespace

// ---- The special keys ----------------------------------------------------------------------

int ctb_cancel_key(kit::Form& f, std::uint16_t k) {
  // A field with an embedded object is the list. The index is tested first because current may lie
  // outside the fields.
  const bool on_list = f.current >= 0 && f.current < f.field_count() && f.field(f.current).embed != nullptr;
  if (on_list) return 0;  // the list's own handler decides, and hands on what it leaves
  // The jump back to the list needs its row and column, which the loop of ctb_run_window knows, so
  // the form is ended with a code for it. The button is recognised by its name, which its
  // definition must therefore give as "Cancel".
  if (k == key::Tab && f.current >= 0 && f.current < f.field_count() && f.name_of(f.current) == "Cancel") {
    kit::form_end(f, kCtbTabOnCancel);
    return 1;
  }
  return dlg_common_keys(f, k);
}

bool ctb_list_key(kit::Form& f, kit::ListWin& list, std::uint16_t k) {
  if (k == key::Tab) {
    // Looks for the next editable column to the right in the same row. In the time zones Tab goes
    // from column 1 to 2; from 2 there is none left, and the list is done.
    int next = -1;
    for (int c = list.cur_col + 1; c < int(list.columns.size()) && next < 0; ++c)
      if (list.columns[std::size_t(c)].editable) next = c;
    if (next >= 0) {
      list.move_cell(f, f.current, list.cur, next);
      kit::form_paint_field(f, f.current);
    } else if (list.check_current(f)) {
      // Reached only if the last cell passed its check; a refused one keeps the cursor in the
      // list.
      kit::form_end(f, kCtbTabPastList);
    }
    return true;
  }
  if (k == 0x4A2D || k == 0x4E2B) return true;  // grey minus and plus: no row delete or insert
  // The keys the list has no use for go to the common handler.
  switch (k) {
    case key::Esc:
    case key::ShiftTab:
    case key::Home:
    case key::End:
    case 0x3C00:  // F2
    case 0x3D00:  // F3
      return dlg_common_keys(f, k) != 0;
    default:
      // The buttons' hot letters come this way, so they work from inside the list.
      if (is_alt_letter(k)) {
        // A cell typed into is checked on the way out; one only passed through is not, so a
        // row that still lacks a value can be deleted or the window left.
        if (list.edited() && !list.check_current(f)) return true;
        return dlg_common_keys(f, k) != 0;
      }
      return false;
  }
}

// ---- The running window --------------------------------------------------------------------

void CtbWindow::refill() {
  // Rebuilds the rows from the held table, row i from entry i. fetch relies on this order. The
  // shared entry buffer is overwritten, so a caller that still needs its content has to set it
  // again.
  if (!list) return;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, def->digit, entry.data(), &pos, &count);
  // The cursor's place is noted before the rows go and restored at the end, on the last row if
  // there are fewer now: row 9 becomes row 8 when nine rows are left.
  const int keep = list->cur, keep_col = list->cur_col;
  list->data.clear();
  for (std::int16_t i = 0; i < count; ++i) {
    pos = i;
    ctb_table('s', env_state().file, def->digit, entry.data(), &pos, nullptr);
    kit::ListRow r = list->blank_row();
    def->show(*this, entry.data(), r);
    // Cells are cut or padded to their column's width, which row_of needs for comparing keys by
    // length.
    for (std::size_t c = 0; c < r.cells.size() && c < list->columns.size(); ++c)
      r.cells[c] = fitted(r.cells[c], list->columns[c].width);
    list->data.push_back(std::move(r));
  }
  if (!list->data.empty()) list->set_current(std::min(keep, list->row_count() - 1), keep_col);
}

int CtbWindow::fetch(int row) {
  // Blanked first, so a row out of range leaves no earlier entry in the buffer to be stored by
  // mistake.
  std::memset(entry.data(), ' ', entry.size());
  if (!list || row < 0 || row >= list->row_count()) return kCtbNotFound;
  put_fitted(entry.data(), list->cell(row, 0), key_len);
  // The rows stand in the table's order: an entry found anywhere but at its row's place is
  // another one under the same key (a damaged table's repeat), not the row's.
  std::int16_t pos = 0;
  const std::int16_t got = ctb_table('g', env_state().file, def->digit, entry.data(), &pos, nullptr);
  return got == 0 && pos != row ? kCtbNotFound : got;
}

// Stores whatever the entry buffer holds under the key in it, so a successful fetch of the row has
// to come first. This updates the held table and not the file.
int CtbWindow::store() { return ctb_table('u', env_state().file, def->digit, entry.data(), nullptr, nullptr); }

void CtbWindow::show_row(int row, int col) {
  if (!list || !form) return;
  // Focus goes to the list as well, so the row is current even when a button started the action.
  form->current = list_field;
  list->set_current(row, col);
}

// Compares key_len bytes, so key needs that many but no terminator, and the key column must be at
// least as wide as the key. Returns -1 when no row has it.
int CtbWindow::row_of(const char* key) const {
  if (!list) return -1;
  for (int i = 0; i < list->row_count(); ++i)
    if (std::memcmp(list->data[std::size_t(i)].cells[0].data(), key, std::size_t(key_len)) == 0) return i;
  return -1;
}

namespace {

// The row texts of an entry, each as wide as its column.
kit::ListRow row_for(CtbWindow& w, const std::uint8_t* e) {
  kit::ListRow r = w.list->blank_row();
  w.def->show(w, e, r);
  for (std::size_t c = 0; c < r.cells.size() && c < w.list->columns.size(); ++c)
    r.cells[c] = fitted(r.cells[c], w.list->columns[c].width);
  return r;
}

// The field check of every cell: the row's entry is fetched, the text converted into it and
// the entry stored again; a refused text keeps the cursor in the cell and stores nothing.
int check_cell(CtbWindow& w, int row, int col) {
  // Clears the message of an earlier refusal, which would otherwise stay in the border after the
  // correction.
  kit::form_prompt(*w.form, "");
  if (col == 0 || !w.def->convert) return 0;
  // An entry the table cannot give back (a damaged table) takes no edit: said, not dropped.
  if (const int missing = w.fetch(row); missing != 0) {
    show_in_border(*w.form, missing);
    return 1;
  }
  // convert works on a copy. A refused text therefore stays in the cell as typed, and an accepted
  // one comes back in its stored form.
  std::string text = w.list->cell(row, col);
  const int problem = w.def->convert(w, w.entry.data(), col, text);
  if (problem != 0) {
    show_in_border(*w.form, problem);
    return 1;
  }
  w.list->cell(row, col) = fitted(text, w.list->columns[std::size_t(col)].width);
  w.store();
  return 0;
}

void show_prompt(CtbWindow& w) {
  if (!w.list || w.list->cur_col >= int(w.def->columns.size())) return;
  kit::form_prompt(*w.form, w.def->columns[std::size_t(w.list->cur_col)].prompt);
}

// Asks for a code in a popup and adds an entry under it. Returns 0 when it was added or the user
// left, else the message that the loop shows.
int add_entry(CtbWindow& w) {
  const CtbWindowDef& d = *w.def;
  if (!writable()) return kMsgReadOnly;
  char code[4] = {' ', ' ', ' ', 0};
  // With fixed choices the first one is already set when the popup opens; otherwise the code
  // starts blank.
  if (!d.add_choices.empty()) code[0] = d.add_choices[0];
  FormPtr a(frm_menu_new());
  if (!a) return 0;
  const bool pick = !d.add_choices.empty();
  const bool ok = pick ? frm_printf(a.get(), d.add_text.c_str(), code, &PickListField, kListPrompt, d.add_choices.c_str())
                       : frm_printf(a.get(), d.add_text.c_str(), code, &kit::string_field, nullptr, nullptr, "U<_");
  if (!ok || !frm_printf(a.get(), "@p[5,3]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(a.get(), "@p[5,21]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(a.get());
  dlg_setup_popup(*a, d.add_title.c_str(), 7, d.add_width, kAddHelp);
  a->special_keys = dlg_common_keys;
  const int r = kit::form_run(*a);
  kit::form_close(*a);
  a.reset();
  // Only the OK button gives 1; leaving any other way adds nothing.
  if (r != 1) return 0;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, d.digit, w.entry.data(), &pos, &count);
  // A table at its limit takes no more: with add_max 50 the 51st entry is refused. A limit of 0
  // means no check here.
  if (d.add_max > 0 && count >= d.add_max) return kMsgTableFull;
  if (code[0] == ' ') return 0;
  if (d.refuse_add) {
    const int no = d.refuse_add(code);
    if (no != 0) return no;
  }
  // The count above was read with an entry in this buffer, so it is blanked before the new key
  // goes in.
  std::memset(w.entry.data(), ' ', w.entry.size());
  std::memcpy(w.entry.data(), code, std::size_t(std::min(w.key_len, 3)));
  const std::int16_t found = ctb_table('v', env_state().file, d.digit, w.entry.data(), &pos, &count);
  // Status 0 means that the code was found, which is the failure case for an add.
  if (found == 0) return kMsgCodeExists;
  // Numbers have to be set before the store, as the blanks of a new entry would read as 8224 in a
  // 16-bit field.
  if (d.fresh) d.fresh(w.entry.data());
  const std::int16_t st = ctb_table('u', env_state().file, d.digit, w.entry.data(), &pos, &count);
  if (st != 0) return st;
  // The update returned the place of the new entry; inserting the row there keeps row i and entry
  // i together.
  w.list->insert_row(pos, row_for(w, w.entry.data()));
  w.show_row(pos, d.add_goes_to_description ? d.description_col : 1);
  if (d.after_change) d.after_change(w);
  return 0;
}

int delete_entry(CtbWindow& w) {
  const CtbWindowDef& d = *w.def;
  if (!writable()) return kMsgReadOnly;
  if (w.list->row_count() == 0) return 0;
  const int row = w.list->cur;
  std::memset(w.entry.data(), ' ', w.entry.size());
  // The code is copied out of the row because before_delete may rebuild the list.
  const std::string code = fitted(w.list->cell(row, 0), w.key_len);
  std::memcpy(w.entry.data(), code.data(), std::size_t(w.key_len));
  std::int16_t pos = 0;
  // The entry is looked up before the question, so the user is not asked about one that the table
  // does not have.
  const std::int16_t st = ctb_table('v', env_state().file, d.digit, w.entry.data(), &pos, nullptr);
  if (st != 0) return st;
  if (!dlg_yes_no(replace_code(d.delete_question, code, d.delete_as_char).c_str())) return 0;
  if (d.before_delete) d.before_delete(w, code.c_str());
  // The key is set again because before_delete may refill the list through this same buffer, as
  // the zone window's does.
  std::memcpy(w.entry.data(), code.data(), std::size_t(w.key_len));
  const std::int16_t del = ctb_table('d', env_state().file, d.digit, w.entry.data(), &pos, nullptr);
  if (del != 0) return del;
  // The row number still holds, since a refill keeps the order and the cursor's row was not
  // removed before this.
  w.list->delete_row(row);
  if (d.after_change) d.after_change(w);
  return 0;
}

}  // namespace

// Returns the code that ended the window: 1 after OK, 0 after Cancel or when the window could not
// be built. If read_only_stays is off, OK without write permission also ends with 1, so a caller
// that takes 1 for a save has to set it.
int ctb_run_window(const CtbWindowDef& d) {
  CtbWindow w;
  w.def = &d;
  // A digit without a known layout ends here, before a table or form is touched.
  if (!ctb_table_layout(d.digit, &w.key_len, &w.entry_size)) return 0;
  w.entry.assign(std::size_t(w.entry_size) + 1, ' ');
  std::vector<kit::ListColumn> cols;
  for (const CtbColumn& c : d.columns) cols.push_back(c.cell);
  if (!cols.empty()) cols[0].editable = false;  // the key is protected: the cursor skips it
  auto list = std::make_unique<kit::ListWin>(cols, d.list_rows, d.list_cols);
  const DlgColourScheme& scheme = dlg_colours();
  list->attr = scheme.background;
  list->attr_current = scheme.highlight;
  list->bar_attr = scheme.background;
  list->on_key = ctb_list_key;
  // The form takes over the list below; this plain pointer stays good as long as the form lives.
  w.list = list.get();

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  // The rule never runs past the window: the time zones ask for 78 in a window of 55 and get 55.
  const int rule = std::min(d.rule_width, d.cols);
  // The heading is itself form text, so commands such as "@[10, ]" in it are carried out.
  bool ok = frm_printf(r, d.heading.c_str()) && frm_printf(r, "@p[%d,0]@[%d,_]", std::int16_t(d.rule_row), std::int16_t(rule)) &&
            frm_printf(r, "@p[2,2]@f{bob}b[]", nullptr, nullptr, std::move(list));
  for (const CtbButton& b : d.buttons) {
    if (!ok) break;
    const std::string name = b.name.empty() ? std::string() : "{" + b.name + "}";
    // A button with a hot letter has one more place in its format, so the two calls below must
    // pass matching arguments.
    const std::string head = "@p[%d,%d]@f" + name + (b.hot >= 0 ? "h%dd2[%s]" : "d2[%s]");
    const std::string text = dlg_form_literal(b.text, true);
    // Arguments in the order the text takes them: place, variable and functions, hot letter,
    // the data strings, then the button's text.
    ok = b.hot >= 0 ? frm_printf(r, head.c_str(), std::int16_t(d.button_row), std::int16_t(b.col), nullptr, &dlg_button_class,
                                 std::int16_t(b.hot), b.prompt.c_str(), b.code.c_str(), text)
                    : frm_printf(r, head.c_str(), std::int16_t(d.button_row), std::int16_t(b.col), nullptr, &dlg_button_class,
                                 b.prompt.c_str(), b.code.c_str(), text);
  }
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, d.title.c_str(), d.rows, d.cols, d.help);
  r->special_keys = ctb_cancel_key;
  w.form = r;
  w.list_field = r->find("bob");
  if (w.list_field < 0) return 0;
  // The handlers refer to w, which is declared before the form and so outlives it on every return.
  w.list->cell_check = [&w](kit::ListWin&, int row, int col) { return check_cell(w, row, col); };
  w.list->on_cell = [&w](kit::ListWin&, int, int) { show_prompt(w); };
  r->on_field_enter = [&w](kit::Form&, int field) {
    if (field == w.list_field) show_prompt(w);
  };
  const int buttons_from = first_button(*r, w.list_field);

  std::int16_t count = 0;
  // After a failed load the window still opens, with an empty list, once the message has been
  // shown.
  const std::int16_t held = ctb_table('l', env_state().file, d.digit, nullptr, nullptr, &count);
  if (held != 0) dlg_message_number(held);
  else w.refill();
  if (const CtbCheck check = ctb_table_check(d.digit); !check.sound()) {
    // The arguments are the table's number, the entry and the stored value. Entries count from 0
    // and are shown from 1, so entry 4 is reported as 5; for a count beyond the limit the value is
    // passed as it is.
    const MsgArg args[] = {int(d.digit - '0'), check.fault == CtbFault::CountBeyond ? int(check.entry) : check.entry + 1,
                           int(check.stored)};
    dlg_message(msg_format(msg_text_trimmed(ctb_check_message(check), kMsgTextMax), args, 3).c_str());
  }
  // Runs after the rows are filled, as the definitions' on_open works on the list.
  if (d.on_open) d.on_open(w);
  r->current = w.list_field;
  // The cursor starts in the first column that takes input: 1 for time zones, 2 for trailer
  // capacity, where the description is protected too.
  int first_col = 1;
  while (first_col < int(w.list->columns.size()) && !w.list->columns[std::size_t(first_col)].editable) ++first_col;
  if (w.list->row_count() > 0) w.list->set_current(0, first_col);

  int code = 0;
  for (bool running = true; running;) {
    const bool empty = w.list->row_count() == 0;
    // An empty list cannot hold the cursor, so it is protected and the first button takes over.
    // This is tested on each turn because an add or a delete changes it.
    r->field(w.list_field).protect = empty;
    if (empty && r->current == w.list_field) r->current = buttons_from;
    code = kit::form_run(*r);
    // Cleared for each code, so that a message is shown once and not again after the next key.
    w.status = 0;
    switch (code) {
      case 1:
        if (!writable()) {
          dlg_message_number(kMsgReadOnly);
          running = d.read_only_stays;
          if (running) code = -1;
          break;
        }
        // A refusal leaves the switch with the window still running; the check has already brought
        // the entry into view.
        if (d.before_write) {
          w.status = d.before_write(w);
          if (w.status != 0) break;
        }
        // A failed write keeps the window open with the edits, so nothing typed is lost.
        if (ctb_table('w', env_state().file, d.digit, nullptr, nullptr, nullptr) != 0) w.status = kCtbWriteFailed;
        else running = false;
        break;
      case 0:
        // Nothing is written, so the edits are lost when the held table is released.
        running = false;
        break;
      case kCtbAdd:
      // Alt+A, the hot letter of the Add button.
      case 0x1E00:
        if (d.add_delete) w.status = add_entry(w);
        break;
      case kCtbDelete:
      // Alt+D, the hot letter of the Delete button.
      case 0x2000:
        if (d.add_delete) w.status = delete_entry(w);
        break;
      case kCtbTabOnCancel:
        if (!empty) w.show_row(0, d.tab_cancel_col);
        else r->current = buttons_from;
        break;
      case kCtbTabPastList:
        r->current = buttons_from;
        break;
      default:
        if (d.extra) d.extra(w, code);
        break;
    }
    if (w.status != 0) dlg_message_number(w.status);
  }
  // The list belongs to the form, so the pointer is cleared before the form goes.
  w.list = nullptr;
  f.reset();
  // Skipped for a window opened on top of another one that still uses the same table.
  if (d.release_at_end) ctb_table('f', env_state().file, d.digit, nullptr, nullptr, nullptr);
  return code;
}

// ---- The four windows of this file ---------------------------------------------------------

CtbColumn ctb_column(int col, int width, bool editable, std::string name, std::string prompt, kit::CellKind kind,
                     std::string choices, int decimals, std::int64_t lo, std::int64_t hi, std::string format) {
  CtbColumn c;
  c.cell.col = col, c.cell.width = width, c.cell.editable = editable, c.cell.kind = kind;
  // lo and hi count in units of the last decimal, as the stored number does: decimals 1 with hi 99
  // allows up to 9.9.
  c.cell.choices = std::move(choices), c.cell.decimals = decimals, c.cell.lo = lo, c.cell.hi = hi;
  c.cell.format = std::move(format);
  c.name = std::move(name), c.prompt = std::move(prompt);
  return c;
}

// The four numbers are screen columns. Only Cancel gets a name, by which ctb_cancel_key knows it
// when Tab is pressed there.
std::vector<CtbButton> ctb_standard_buttons(int ok, int add, int del, int cancel, const char* ok_text) {
  return {{ok_text, ok, -1, "Save Changes and Exit", "1", ""},
          {" Add ", add, 1, "Display the Add window", "200", ""},
          {" Delete ", del, 1, "Delete the selected ID", "204", ""},
          {" Cancel ", cancel, -1, "Exit Without Saving", "0", "Cancel"}};
}


int ctb_time_zones() {
  CtbWindowDef d;
  d.digit = '1';
  d.title = " Time Zones ";
  d.rows = 14, d.cols = 55, d.help = 119;
  d.heading = "\n Time Zone      Description        Time Difference";
  d.rule_row = 12, d.rule_width = 78, d.button_row = 13;
  d.buttons = ctb_standard_buttons(4, 18, 29, 43);
  d.list_rows = 10, d.list_cols = 52;
  d.columns = {ctb_column(2, 3, false, "TimeZone", ""),
               ctb_column(10, 20, true, "Description", "Enter up to 20 characters", kit::CellKind::Text, "", 0, 0, 0, "U<"),
               ctb_column(37, 6, true, "TimeDiff", "Enter a time from -24:00 to 24:00")};
  d.add_title = " Add Time Zone ";
  d.add_text = "\n\n  Enter the Time Zone:  @fd3[###]\n";
  d.add_max = 50;
  d.delete_question = "Delete Time Zone %s?";
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& z = *reinterpret_cast<const TimeZoneEntry*>(e);
    row.cells[0] = bytes(z.code, 3);
    row.cells[1] = bytes(z.description, 20);
    char t[6];
    // The difference is kept as signed minutes at offset 24, behind the code (0 to 2) and the
    // description (3 to 22).
    fld_format_signed_hm(get16(e, 24), t, 6);
    row.cells[2] = bytes(t, 6);
  };
  d.convert = [](CtbWindow&, std::uint8_t* e, int col, std::string& text) {
    if (col == 1) return store_description(e, 3, 20, text);
    char t[6];
    put_fitted(t, text, 6);
    std::int16_t m = 0;
    // The limits are 24 hours either way in minutes, 24 × 60 = 1440.
    const int problem = fld_parse_time_or_quantity(t, &m, -1440, 1440, 6);
    if (problem != 0) return problem;
    put16(e, 24, m);
    char shown[6];
    fld_format_signed_hm(m, shown, 6);
    // The cell is rewritten from the parsed minutes, so every accepted spelling ends up in the
    // same form.
    text = bytes(shown, 6);
    return 0;
  };
  d.fresh = [](std::uint8_t* e) { put16(e, 24, 0); };
  return ctb_run_window(d);
}

namespace {
// The pallet stack shows its decimal even when it is 0 ("0.0").
std::string stack_text(std::int16_t tenths) {
  std::string t = kit::fixed_text(tenths, 1);
  // Padded on the left to the column's three places; 15 gives "1.5", which fills them already.
  if (t.size() < 3) t = std::string(3 - t.size(), ' ') + t;
  return t;
}
}  // namespace

// Turns the stored letters into the texts of the list. They are short forms of the choices
// offered, such as "Freq" for "Frequency", but with the same first letter, so convert gets the
// same letter from either. An unknown letter shows as an empty text.
CtbRouteClassTexts ctb_route_class_texts(char consolidate, char split, char split_by, char position) {
  CtbRouteClassTexts t;
  t.consolidate = consolidate == 'Y' ? "Yes" : consolidate == 'N' ? "No" : consolidate == 'F' ? "Freq" : "";
  t.split = split == 'Y' ? "Yes" : split == 'N' ? "No" : split == 'G' ? "GTL" : split == 'B' ? "Bound" : "";
  t.split_by = split_by == 'P' ? "Pallet" : split_by == 'V' ? "Volume" : split_by == 'W' ? "Weight" : "";
  t.position = position == 'A' ? "Anywhere" : position == 'N' ? "Nose" : position == 'T' ? "Tail"
               : position == 'X' ? "Not Nose" : "";
  return t;
}

int ctb_route_classes() {
  CtbWindowDef d;
  d.digit = '4';
  d.title = " Route Classes ";
  d.rows = 13, d.cols = 78, d.help = 118;
  d.heading =
      "                                                              Pallet Pallet "
      "\n RC  Description@[10, ]Cons Split Split-By   Pos   Boundary Mix   Stack";
  d.rule_row = 11, d.rule_width = 78, d.button_row = 12;
  d.buttons = ctb_standard_buttons(6, 27, 46, 65);
  d.list_rows = 9, d.list_cols = 75;
  using kit::CellKind;
  d.columns = {ctb_column(0, 1, false, "RouteClass", ""),
               ctb_column(3, 20, true, "Description", "Enter up to 20 characters", CellKind::Text, "", 0, 0, 0, "U<"),
               ctb_column(24, 4, true, "Consolidate", kListPrompt, CellKind::Pick, "Yes,No,Frequency"),
               ctb_column(29, 5, true, "Split", kListPrompt, CellKind::Pick, "Yes,No,GTL,Boundary"),
               ctb_column(36, 6, true, "Split-By", kListPrompt, CellKind::Pick, "Pallets,Volume,Weight"),
               ctb_column(43, 8, true, "Position", kListPrompt, CellKind::Pick, "Anywhere,Nose,Tail,Not Nose"),
               ctb_column(54, 3, true, "Boundary", "Enter a number from 0 to 999", CellKind::Number, "", 0, 0, 999),
               ctb_column(62, 1, true, "Pal-Mix", "Space bar toggles", CellKind::Cycle, "Y,N"),
               ctb_column(68, 3, true, "Pal-Stack", "Enter a number from 0 to 9.9", CellKind::Number, "", 1, 0, 99)};
  d.add_title = " Add Route Class ";
  d.add_text = "\n\n  Enter the Route Class ID:  @fd2[#]\n";
  d.add_width = 32;
  d.add_choices = "1,2,3,4,5,6,7,8,9";
  d.add_goes_to_description = true;
  d.delete_question = "Delete Route Class %c?";
  // The key is a single digit, so the question has the %c marker, which takes one character.
  d.delete_as_char = true;
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& c = *reinterpret_cast<const RouteClassEntry*>(e);
    const CtbRouteClassTexts t = ctb_route_class_texts(c.consolidate, c.split, c.split_by, c.position);
    // Boundary is a whole number at offset 28, the pallet stack is in tenths at offset 26, and the
    // mix is a 1 or 0 shown as Y or N.
    row.cells = {bytes(&c.digit, 1), bytes(c.description, 20), t.consolidate, t.split, t.split_by, t.position,
                 number_text(get16(e, 28), 0, 3), c.pallet_mix == 1 ? "Y" : "N", stack_text(get16(e, 26))};
  };
  d.convert = [](CtbWindow&, std::uint8_t* e, int col, std::string& text) {
    auto& c = *reinterpret_cast<RouteClassEntry*>(e);
    const std::string t = trimmed(text);
    switch (col) {
      case 1: return store_description(e, 1, 20, text);
      // An empty text leaves the stored letter as it was; the same holds for the next three
      // columns.
      case 2: if (!t.empty()) c.consolidate = t[0]; return 0;
      case 3: if (!t.empty()) c.split = t[0]; return 0;
      case 4: if (!t.empty()) c.split_by = t[0]; return 0;
      // "Nose" and "Not Nose" begin with the same letter, so the second is stored as X.
      case 5: if (!t.empty()) c.position = t == "Not Nose" ? 'X' : t[0]; return 0;
      case 6: put16(e, 28, cell_number(text, 0)); return 0;
      case 7: c.pallet_mix = !t.empty() && t[0] == 'Y' ? 1 : 0; return 0;
      case 8: put16(e, 26, cell_number(text, 1)); return 0;
      default: return 0;
    }
  };
  d.fresh = [](std::uint8_t* e) {
    auto& c = *reinterpret_cast<RouteClassEntry*>(e);
    // A new class is neither consolidated nor split, goes anywhere and has a boundary of 90, all
    // of which show texts that the pick lists also offer.
    c.consolidate = 'N', c.split = 'N', c.split_by = 'P', c.position = 'A', c.pallet_mix = 0;
    put16(e, 26, 0);
    put16(e, 28, 90);
  };
  return ctb_run_window(d);
}

int ctb_tractor_types() {
  CtbWindowDef d;
  d.digit = '6';
  d.title = " Tractor Types ";
  d.rows = 14, d.cols = 40, d.help = 120;
  d.heading = "\n Type    Description       Max   Reload";
  d.rule_row = 12, d.rule_width = 40, d.button_row = 13;
  d.buttons = ctb_standard_buttons(2, 11, 19, 30, "  OK  ");
  d.list_rows = 10, d.list_cols = 37;
  using kit::CellKind;
  d.columns = {ctb_column(0, 3, false, "TractorType", ""),
               ctb_column(4, 20, true, "Description", "Enter up to 20 characters", CellKind::Text, "", 0, 0, 0, "U<"),
               ctb_column(25, 3, true, "MaxStrings", "Enter a number from 1 to 999", CellKind::Number, "", 0, 1, 999),
               ctb_column(33, 1, true, "Reload", "Space bar toggles", CellKind::Cycle, "Y,N")};
  d.add_title = " Add Tractor Type ";
  d.add_text = "\n\n  Enter the Tractor Type:  @fd3[###]\n";
  d.add_max = 50;
  d.delete_question = "Delete Tractor Type %s?";
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& t = *reinterpret_cast<const TractorTypeEntry*>(e);
    row.cells = {bytes(t.code, 3), bytes(t.description, 20), number_text(get16(e, 24), 0, 3), t.reload == 'Y' ? "Y" : "N"};
  };
  d.convert = [](CtbWindow&, std::uint8_t* e, int col, std::string& text) {
    auto& t = *reinterpret_cast<TractorTypeEntry*>(e);
    switch (col) {
      case 1: return store_description(e, 3, 20, text);
      case 2: put16(e, 24, cell_number(text, 0)); return 0;
      // A cleared cell counts as N, so the flag is never left blank by an edit.
      case 3: t.reload = trimmed(text).empty() ? 'N' : trimmed(text)[0]; return 0;
      default: return 0;
    }
  };
  d.fresh = [](std::uint8_t* e) {
    // 1 is the lowest number the column accepts.
    put16(e, 24, 1);
    reinterpret_cast<TractorTypeEntry*>(e)->reload = 'N';
  };
  return ctb_run_window(d);
}

// Lists the codes for the Compatible Zone columns from the held table, so zones added but not yet
// saved are included. At most 65 are taken, the same number the window allows. The blank choice at
// the end empties a slot.
std::string ctb_zone_code_list() {
  std::string list;
  ZoneCompatibilityEntry z;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '5', &z, &pos, &count);
  for (std::int16_t i = 0; i < count && i < 65; ++i) {
    pos = i;
    ctb_table('s', env_state().file, '5', &z, &pos, nullptr);
    list += bytes(z.code, 3) + ",";
  }
  return list.empty() ? "   " : list + "   ";
}

namespace {

constexpr int kZoneCols = 10, kZoneFirstCol = 2;
constexpr std::int16_t kMsgOwnZone = 519, kMsgTwice = 542, kMsgDomZone = 521, kMsgAboveMax = 509;

// Runs on opening and after each add or delete, so the pick lists offer the zones that exist at
// that moment.
void set_zone_choices(CtbWindow& w) {
  const std::string codes = ctb_zone_code_list();
  for (int k = 0; k < kZoneCols; ++k) w.list->columns[std::size_t(kZoneFirstCol + k)].choices = codes;
}

// Takes a zone out of every entry's compatible zones, the later slots moving up. A blank code
// names no compatible zone (blank slots are empty ones), so nothing moves for it; each removal
// shortens the slots still to look at, as the freed last slot is blank.
void ctb_zone_remove_everywhere(CtbWindow& w, const char* code) {
  if (code == nullptr || std::memcmp(code, "   ", 3) == 0) return;
  ZoneCompatibilityEntry z;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '5', &z, &pos, &count);
  for (std::int16_t i = 0; i < count; ++i) {
    pos = i;
    ctb_table('s', env_state().file, '5', &z, &pos, nullptr);
    bool changed = false;
    // k stays put after a removal, because the next zone has moved into that slot. Taking A out of
    // A, B, A, C first gives B, A, C and then B, C.
    for (int k = 0, end = kZoneCols; k < end;) {
      if (std::memcmp(z.zones[k], code, 3) != 0) {
        ++k;
        continue;
      }
      // Moves the slots behind k down by one; for the last slot the length is 0 and only the
      // blanking below remains.
      std::memmove(z.zones[k], z.zones[k + 1], std::size_t(kZoneCols - 1 - k) * 3);
      std::memset(z.zones[kZoneCols - 1], ' ', 3);
      changed = true;
      --end;
    }
    if (changed) ctb_table('u', env_state().file, '5', &z, nullptr, nullptr);
  }
  w.refill();
}

}  // namespace

int ctb_zone_compatibility() {
  const std::int16_t limit = env_state().header.zone_mix_limit;
  CtbWindowDef d;
  d.digit = '5';
  d.title = " Location Zone Compatibility ";
  d.rows = 14, d.cols = 78, d.help = 123;
  d.heading = " Zone Description@[10, ]@[11,-] Compatible Zone @[11,-] Limit LYV";
  d.rule_row = 12, d.rule_width = 77, d.button_row = 13;
  d.buttons = ctb_standard_buttons(6, 27, 46, 65);
  d.list_rows = 10, d.list_cols = 75;
  using kit::CellKind;
  d.columns = {ctb_column(0, 3, false, "LocationZone", ""),
               ctb_column(4, 20, true, "Description", "Enter up to 20 characters", CellKind::Text, "", 0, 0, 0, "U<")};
  for (int k = 0; k < kZoneCols; ++k)
    d.columns.push_back(ctb_column(25 + 4 * k, 3, true, "Zones", kListPrompt, CellKind::Pick, "   "));
  d.columns.push_back(ctb_column(66, 3, true, "MixLimit", "Enter a number from 0 to " + std::to_string(limit),
                             CellKind::Number, "", 0, 0, 999));
  d.columns.push_back(ctb_column(71, 3, true, "LyvZone", "Click field or use space bar to change value", CellKind::Cycle, "Yes,No"));
  d.add_title = " Add Zone ID ";
  d.add_text = "\n\n  Enter the Zone ID:  @fd3[###]\n";
  d.add_max = 65;
  d.delete_question = "Delete Zone ID %s?";
  // The code DOM cannot be added as a zone; message 521 says so.
  d.refuse_add = [](const char* code) { return std::memcmp(code, "DOM", 3) == 0 ? int(kMsgDomZone) : 0; };
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& z = *reinterpret_cast<const ZoneCompatibilityEntry*>(e);
    // Fourteen cells: code, description, ten zones, then the limit in column 12 and the layover in
    // column 13.
    row.cells.assign(2 + kZoneCols + 2, "");
    row.cells[0] = bytes(z.code, 3);
    row.cells[1] = bytes(z.description, 20);
    for (int k = 0; k < kZoneCols; ++k) row.cells[std::size_t(kZoneFirstCol + k)] = bytes(z.zones[k], 3);
    row.cells[kZoneFirstCol + kZoneCols] = number_text(get16(e, 24), 0, 3);
    row.cells[kZoneFirstCol + kZoneCols + 1] = z.layover == 'Y' ? "Yes" : "No";
  };
  d.convert = [limit](CtbWindow& w, std::uint8_t* e, int col, std::string& text) {
    auto& z = *reinterpret_cast<ZoneCompatibilityEntry*>(e);
    if (col == 1) return store_description(e, 3, 20, text);
    if (col == kZoneFirstCol + kZoneCols) {
      const std::int64_t v = cell_number(text, 0);
      // The column itself accepts up to 999; the environment's own limit is tested here, so that
      // going over it gives message 509.
      if (v > limit) return int(kMsgAboveMax);
      put16(e, 24, v);
      return 0;
    }
    if (col == kZoneFirstCol + kZoneCols + 1) {
      const std::string t = trimmed(text);
      z.layover = t.empty() ? 'N' : t[0];
      return 0;
    }
    const int k = col - kZoneFirstCol;
    const std::string code = fitted(text, 3);
    // A zone is not listed as compatible with itself, and the loop below refuses one that already
    // stands in another slot of the row. Blank texts pass both checks.
    if (code[0] != ' ' && std::memcmp(code.data(), z.code, 3) == 0) return int(kMsgOwnZone);
    const int row = w.list->cur;
    for (int other = 0; other < kZoneCols && code[0] != ' '; ++other)
      if (other != k && fitted(w.list->cell(row, kZoneFirstCol + other), 3) == code) return int(kMsgTwice);
    std::memcpy(z.zones[k], code.data(), 3);
    // The slots close up from the first: a zone behind a blank slot moves into it.
    for (int from = 0; from < kZoneCols; ++from) {
      // With A in slot 0 and C in slot 2, C moves to slot 1. A zone picked far to the right thus
      // lands in the first free slot.
      if (z.zones[from][0] == ' ') continue;
      for (int to = 0; to < from; ++to) {
        if (z.zones[to][0] != ' ') continue;
        std::memcpy(z.zones[to], z.zones[from], 3);
        std::memset(z.zones[from], ' ', 3);
        break;
      }
    }
    // Closing up may have moved several zones, so all ten cells of the row are written again and
    // not only the edited one.
    for (int s = 0; s < kZoneCols; ++s) w.list->cell(row, kZoneFirstCol + s) = bytes(z.zones[s], 3);
    // check_cell writes text back into the edited cell. It must hold what slot k has now, or a
    // zone that moved left would show twice.
    text = bytes(z.zones[k], 3);
    return 0;
  };
  d.fresh = [](std::uint8_t* e) {
    auto& z = *reinterpret_cast<ZoneCompatibilityEntry*>(e);
    put16(e, 24, 0);
    z.layover = 'N';
  };
  d.after_change = set_zone_choices;
  d.before_delete = ctb_zone_remove_everywhere;
  d.on_open = set_zone_choices;
  return ctb_run_window(d);
}
