/*
 * Builds a record list window as one form and runs it until a dispatcher ends it. The rows are
 * added first, then the scroll marks and the buttons; the key routing, the page comparison and the
 * return to the list rely on that order of field numbers. Exit codes are translated before the
 * dispatcher sees them, so a button's code is the same whether it was pressed or called by its Alt
 * key. The mark functions at the end copy, compare and take back the marked IDs.
 */
#include "shell/lst_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "records/rec_access.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/fil_copy.h"
#include "shell/mrk_list.h"

namespace {

constexpr int kRowAt = 2;       // the first row's line in the form
constexpr int kRuleRow = 21;
constexpr int kScrollCol = 75;

// The hot index counts the leading blanks: 3 in " Rename " is the n, which agrees with its Alt
// letter N.
constexpr LstButton kCommon[] = {
    {22, 3, "  Add   ", 2, "Display the Add window", 200, 'A'},
    {22, 13, "  Copy  ", 2, "Display the Copy window", 201, 'C'},
    {22, 23, " Delete ", 1, "Delete an ID or marked list", 204, 'D'},
    {22, 33, "  Find  ", 2, "Display the Find window", 205, 'F'},
    {22, 43, "  Mark  ", 2, "Display the Mark window", 209, 'M'},
    {22, 53, " Rename ", 3, "Display the Rename window", 213, 'N'},
    {22, 63, " Totals ", 1, "Display the Totals window", 216, 'T'},
};

bool add_button(FormRecord* r, const LstButton& b) {
  const std::string code = std::to_string(b.code);
  const auto row = std::int16_t(b.row), col = std::int16_t(b.col);
  // The arguments follow the format: the field's variable and class for @f, the hot index for h,
  // the hint and the code as the two strings of d2, then the text.
  return b.hot >= 0 ? frm_printf(r, "@p[%d,%d]@fh%dd2[%s]", row, col, nullptr, &dlg_button_class, std::int16_t(b.hot),
                                 b.prompt, code.c_str(), b.text)
                    : frm_printf(r, "@p[%d,%d]@fd2[%s]", row, col, nullptr, &dlg_button_class, b.prompt, code.c_str(),
                                 b.text);
}

// The field whose hot letter is `c`.
int hot_field(const kit::Form& f, char c) {
  for (int i = 0; i < f.field_count(); ++i) {
    const kit::Field& fl = *f.fields[std::size_t(i)];
    // A hot index outside the text is passed over, so a field without a hot letter never matches.
    // The compare is case-sensitive.
    if (fl.hot >= 0 && fl.hot < int(fl.text.size()) && fl.text[std::size_t(fl.hot)] == c) return i;
  }
  return -1;
}

}  // namespace

std::span<const LstButton> lst_common_buttons() { return kCommon; }

bool lst_add_frame(FormRecord* r, const char* heading) {
  return lst_add_frame(r, heading, LstFrame{kRowAt, kScrollCol, kScrollCol, kRuleRow, nullptr, nullptr});
}

bool lst_add_frame(FormRecord* r, const char* heading, const LstFrame& fr) {
  const kit::FieldFuncs* rows = fr.rows ? fr.rows : &mrk_list_row_field;
  const kit::FieldFuncs* scroll = fr.scroll ? fr.scroll : &mrk_list_scroll_field;
  const int last = fr.first_row + kListRows - 1;
  bool ok = frm_printf(r, heading);
  if (fr.rule_row >= 0) ok = ok && frm_printf(r, "@p[%d,0]@[74,\304]\n", std::int16_t(fr.rule_row));
  const std::string row = "@p[%d,0]@f[@[" + std::to_string(fr.width) + ",#]]";
  // These become fields 0 to 18 as long as the heading adds no field of its own. The first failure
  // stops the loop and skips the rest of the frame.
  for (int i = 0; i < kListRows && ok; ++i) ok = frm_printf(r, row.c_str(), std::int16_t(fr.first_row + i), nullptr, rows);
  ok = ok && frm_printf(r, "@p[%d,%d]@f[\36]", std::int16_t(fr.first_row), std::int16_t(fr.scroll_col), nullptr, scroll) &&
       frm_printf(r, "@p[%d,%d]@f[\37]", std::int16_t(last), std::int16_t(fr.scroll_col), nullptr, scroll);
  for (int i = fr.first_row + 1; i < last && ok; ++i)
    ok = frm_printf(r, "@p[%d,%d]\262", std::int16_t(i), std::int16_t(fr.scroll_col));
  return ok;
}

namespace {
constexpr int kScrollRepeatMs = 120;

std::string row_texts(const kit::Form& f) {
  std::string t;
  for (int i = 0; i < kListRows && i < f.field_count(); ++i) t += f.fields[std::size_t(i)]->text + '\n';
  return t;
}
}  // namespace

void lst_scroll_while_held(kit::Form& f, void (*page)(kit::Form&, bool down), bool down) {
  while (display::mouse_buttons() & 1) {
    // The wait comes before the page, so a short click adds no second page to the one already
    // made.
    const display::Event ev = display::wait_event(kScrollRepeatMs);
    if (ev.kind != display::EventKind::Timeout) {
      // The release, or anything else, is the form's to read: back in the queue, in its order.
      std::vector<display::Event> queued{ev};
      // The events still queued are taken out too, because pushing back only the first would place
      // it behind those that came after it.
      for (display::Event more; display::poll_event(more);) queued.push_back(more);
      for (const display::Event& e : queued) display::push_event(e);
      return;
    }
    // The button is looked at again after the timeout, so that one let go meanwhile does not page
    // once more.
    if (!(display::mouse_buttons() & 1)) return;
    const std::string before = row_texts(f);
    page(f, down);
    if (row_texts(f) == before) return;  // at the end: nothing more to scroll
  }
}

bool lst_add_buttons(FormRecord* r, std::span<const LstButton> buttons) {
  bool ok = true;
  for (const LstButton& b : buttons) ok = ok && add_button(r, b);
  return ok;
}

int lst_window_keys(kit::Form& form, std::uint16_t k) {
  // This range covers the rows and both scroll marks. A form with no current field, a negative
  // number, falls through to the common keys.
  if (form.current >= 0 && form.current <= kListScrollDown) return mrk_list_key_handler(form, k);
  return dlg_common_keys(form, k);
}

// The owner frees a half-built form on the early returns, and release() hands the finished one to
// the caller. The form keeps only a pointer to the list, so the list must outlive it.
FormRecord* lst_build_window(RecordList& list, const LstWindow& w) {
  FormPtr owner(frm_menu_new());
  FormRecord* r = owner.get();
  if (!r) return nullptr;
  if (!lst_add_frame(r, w.heading) || !lst_add_buttons(r, kCommon) || !lst_add_buttons(r, w.buttons)) return nullptr;
  frm_menu_end(r);
  dlg_setup_popup(*r, w.title, 25, 76, w.help);
  r->user = &list;
  r->special_keys = lst_window_keys;
  return owner.release();
}

int lst_exit_code(const LstWindow& w, int x) {
  // The common row is searched first and wins if a window's own button has the same Alt letter.
  // Codes that match no Alt key pass through unchanged.
  for (const LstButton& b : kCommon)
    if (x == key::Alt(b.alt)) return b.code;
  for (const LstButton& b : w.buttons)
    if (b.alt != 0 && x == key::Alt(b.alt)) return b.code;
  return x;
}

// The form stays open between passes and is closed only after the dispatcher returns nonzero, so
// the dispatcher can still work on it. A protected first row is not made current.
int lst_run_window(kit::Form& f, RecordList& list, const LstWindow& w, LstButtons buttons, int& changed) {
  int code = 0;
  dlg_list_fill_page(list, f, 'f');
  for (;;) {
    code = lst_exit_code(w, kit::form_run(f));
    if (buttons(f, code, list, changed) != 0) break;
    // Each pass starts on the list again, unless Tab has just left it for the buttons.
    if (code != kListTabCode && !f.field(0).protect) f.current = 0;
  }
  kit::form_close(f);
  return code;
}

// Here `changed` is only ever set to 1, so the caller must clear it before the run, and one change
// is remembered through later passes.
bool lst_common_button(kit::Form& f, int code, RecordList& list, int& changed) {
  switch (code) {
    case 201:
      if (fil_copy_routes_dialog(list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return true;
    case 204:
      if (fil_delete_listed_ids(f, list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return true;
    case 205:
      dlg_find_id_form(f, list);
      return true;
    case kListTabCode: {
      // Add is found by its letter, not by number; in a window without it the current field stays
      // where it is.
      const int add = hot_field(f, 'A');
      if (add >= 0) f.current = add;
      return true;
    }
    default:
      return false;
  }
}

// The read-only check comes first, so its message is the one shown when no rename is installed
// either.
int lst_rename_current(kit::Form& f, RecordList& list, bool writable, std::int16_t not_available) {
  if (!writable) {
    dlg_message_number(kRecReadOnly);
    return 0;
  }
  if (!browse_state().hooks.rename_id) {
    dlg_message_number(not_available);
    return 0;
  }
  if (dlg_list_rename_id(f, list) == 0) return 0;
  dlg_list_find_id(f, list);
  return 1;
}

void lst_copy_marks(RecordList& to, const RecordList& from) {
  to.mode = from.mode;
  // The count is in bytes, not IDs: two IDs of six characters are 12, and a target with room for 6
  // keeps the first. The cut falls between IDs only when the capacity is a multiple of the ID
  // length.
  const int used = from.ids ? std::clamp<int>(from.ids_used, 0, to.ids_capacity) : 0;
  to.ids_used = std::int16_t(used);
  if (used > 0 && to.ids) std::memcpy(to.ids, from.ids, std::size_t(used));
}

// The order of the IDs matters: the same IDs marked in another order count as different.
bool lst_same_marks(const RecordList& a, const RecordList& b) {
  return a.mode == b.mode && a.ids_used == b.ids_used &&
         (a.ids_used <= 0 || std::memcmp(a.ids, b.ids, std::size_t(a.ids_used)) == 0);
}

bool lst_marks_back(RecordList& program, const RecordList& window, int last_code) {
  // A program list without an ID buffer is left alone, its mode included.
  if (last_code == 0 || program.ids == nullptr || lst_same_marks(program, window)) return false;
  lst_copy_marks(program, window);
  return true;
}

PstListView lst_report_view(const RecordList& list) {
  PstListView view;
  view.kind = list.kind;
  view.key = list.key;
  view.key_len = list.key_len;
  view.id_len = list.id_len;
  view.prefix_len = list.prefix_len;
  view.mode = list.mode;
  // The span points into the list's own buffer, so the view is good only while that buffer lives.
  // A negative count gives an empty span.
  view.ids = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(list.ids),
                                           std::size_t(std::max<int>(list.ids_used, 0)));
  view.ids_capacity = list.ids_capacity;
  return view;
}
