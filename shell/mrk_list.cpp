/*
 * Turns keys and clicks on a list window's rows into marks, page moves and form exit codes. Both
 * paths first copy the current row's ID into the list's key buffer, because the mark calls and
 * whoever receives the exit code work from that key. Marking then changes the marked list and
 * repaints the one row, while paging refills the rows and repaints the whole form. Keys with no
 * meaning here fall through to the common handler.
 */
#include "shell/mrk_list.h"

#include <cstring>

#include "platform/display/keys.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/lst_window.h"

namespace {

RecordList* list_of(kit::Form& f) { return static_cast<RecordList*>(f.user); }

bool is_row(const kit::Form& f, int n) { return n >= 0 && n < kListRows && n < f.field_count(); }
// A protected row field is an empty line of the page.
bool filled(const kit::Form& f, int n) { return is_row(f, n) && !f.fields[std::size_t(n)]->protect; }

int last_filled(const kit::Form& f) {
  for (int r = kListRows - 1; r >= 0; --r)
    if (filled(f, r)) return r;
  // Row 0 is also the answer for a page with no filled row, so callers get a valid index but not
  // proof of a record.
  return 0;
}

// The current row's ID into the list's key buffer.
void take_row_id(kit::Form& f, RecordList& l) {
  const int row = f.current;
  if (!filled(f, row)) return;
  char* id = l.key + l.prefix_len;
  if (l.kind == 'r' && l.page_ids != nullptr) {
    // IDs lie end to end in page_ids: with an id_len of 6, row 3 starts at byte 18.
    std::memcpy(id, l.page_ids + std::ptrdiff_t(row) * l.id_len, std::size_t(l.id_len));
    l.rename_row = std::int16_t(row);
    return;
  }
  const kit::Field& fl = f.field(row);
  const std::string t = fl.has_editable() ? fl.value() : fl.text;
  // A short text is blank-filled to id_len, so nothing of the previous key remains.
  for (int i = 0; i < l.id_len; ++i) id[i] = i < int(t.size()) ? t[std::size_t(i)] : ' ';
}

void row_colours(kit::Form& f, int row, bool marked) {
  kit::Field& fl = f.field(row);
  const DlgColourScheme& scheme = dlg_colours();
  fl.own_colours = true;
  fl.colour = marked ? kListMarkedColour : scheme.background;
  fl.colour_current = marked ? kListMarkedCurrent : scheme.highlight;
  kit::form_paint_field(f, row);
}

void page(kit::Form& f, RecordList& l, bool down) {
  if (down) {
    dlg_list_page_down(l, f);
    const int last = last_filled(f);
    // A shorter last page can leave the cursor on an empty row; a cursor on a scroll mark stays
    // put.
    if (f.current > last && is_row(f, f.current)) kit::form_goto(f, last);
  } else {
    dlg_list_page_up(l, f);
  }
  kit::form_paint(f);
}

bool row_click(kit::Form& f, int n, bool double_click) {
  RecordList* l = list_of(f);
  if (l == nullptr || !filled(f, n)) return true;
  take_row_id(f, *l);
  if (double_click) kit::form_end(f, kListOpenCode);
  else mrk_toggle_row(f, *l);
  return true;
}

void page_of_form(kit::Form& f, bool down) {
  if (RecordList* l = list_of(f)) page(f, *l, down);
}

bool scroll_click(kit::Form& f, int n, bool) {
  RecordList* l = list_of(f);
  if (l == nullptr) return true;
  page(f, *l, n == kListScrollDown);
  lst_scroll_while_held(f, page_of_form, n == kListScrollDown);
  return true;
}

}  // namespace

const kit::FieldFuncs mrk_list_row_field = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, row_click, false};
const kit::FieldFuncs mrk_list_scroll_field = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, scroll_click, false};

void mrk_toggle_row(kit::Form& f, RecordList& l) {
  // For other kinds the key must already hold this row's ID, as both callers here ensure.
  if (l.kind == 'r' && is_row(f, f.current)) take_row_id(f, l);
  if (!filled(f, f.current)) return;
  if (mrk_id_list(l, 'v') == 1) {
    mrk_id_list(l, 'u');
    row_colours(f, f.current, false);
    return;
  }
  // A refused mark returns before the repaint, so the row keeps its unmarked colours.
  if (mrk_id_list(l, 'm') != 0) {
    dlg_message_number(kListMarksFull);
    return;
  }
  row_colours(f, f.current, true);
}

int mrk_list_key_handler(kit::Form& f, std::uint16_t k) {
  RecordList* l = list_of(f);
  const bool on_row = is_row(f, f.current);
  if (l != nullptr && on_row) take_row_id(f, *l);
  // Space shares the toggle case below.
  if (k == key::Space) k = 0x4503;
  switch (k) {
    case key::Tab:
      if (!on_row && f.current != kListScrollUp && f.current != kListScrollDown) break;
      kit::form_end(f, kListTabCode);
      return 1;
    case key::Enter:
      if (!filled(f, f.current)) break;
      kit::form_end(f, kListOpenCode);
      return 1;
    case 0x4501:
    case key::PgUp:
      if (l == nullptr) break;
      page(f, *l, false);
      return 1;
    case 0x4502:
    case key::PgDn:
      if (l == nullptr) break;
      page(f, *l, true);
      return 1;
    case 0x4503:
      if (l == nullptr || !on_row) break;
      mrk_toggle_row(f, *l);
      return 1;
    case key::Up:
      // With rows 0 to 6 filled, Up on 0 goes to 6 and Down on 6 goes to 0; elsewhere 0 is
      // returned without asking the common keys.
      if (on_row && f.current == 0) {
        kit::form_goto(f, last_filled(f));
        return 1;
      }
      return 0;
    case key::Down:
      if (on_row && f.current == last_filled(f)) {
        kit::form_goto(f, 0);
        return 1;
      }
      return 0;
    default:
      break;
  }
  return dlg_common_keys(f, k);
}
