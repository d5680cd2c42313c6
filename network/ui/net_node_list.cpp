/*
 * Shows the nodes of the environment file in a browse window and acts on the row the user is on.
 * net_node_list lends the RecordList a record buffer and a block for marked IDs, fills the page
 * and runs the form in a loop. The code that ends a run goes to net_node_list_buttons, which does
 * the work and says whether to close. Both sides share the list's key, which names the current
 * node, and a changed flag that is set but not cleared while the window lives. A report starts
 * once the window is closed, while the list still has its buffers.
 */
#include "network/ui/net_node_list.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mapview/map_edit.h"
#include "network/mtx_file.h"
#include "network/net_node.h"
#include "network/ui/net_node_form.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/report_request.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/fil_copy.h"
#include "shell/frm_language.h"
#include "shell/lst_window.h"
#include "shell/mrk_list.h"
#include "shell/mrk_marking.h"

namespace {

constexpr int kListHelp = 98;
constexpr int kTotalsHelp = 99;
constexpr int kMsgReadOnly = 699;

enum Code {
  kAdd = 200, kDelete = 204, kFind = 205, kGoto = 207, kMark = 209, kRename = 213, kReports = 214, kTotals = 216,
};

// The same action arrives as the button's own number or as its Alt key, so both have to be tested.
bool is_code(int code, int button, char alt) { return code == button || code == key::Alt(alt); }

struct NodeListState {
  int last_row = 0;  // the row the user was on when a button was pressed
};

// The key begins with the kind byte, so the ID starts prefix_len bytes in.
char* list_id(RecordList& l) { return l.key + l.prefix_len; }

// A protected row is one without a record, and the cursor must not be put there.
bool row_has_record(const kit::Form& f, int row) {
  return row >= 0 && row < kListRows && row < f.field_count() && !f.fields[std::size_t(row)]->protect;
}

// The form belongs to owner from the start, so a failure further down returns null without leaking
// it.
FormRecord* describe(FormPtr& owner) {
  owner.reset(frm_menu_new());
  FormRecord* r = owner.get();
  if (!r) return nullptr;
  const bool u = edition_settings().letter == 'U';
  // No Copy, so the row of the other lists does not fit: the node list keeps its own.
  static constexpr LstButton kButtons[] = {
      {22, 4, "  Add   ", 2, "Display the Add window", kAdd, 'A'},
      {22, 16, " Delete ", 1, "Delete an ID or marked list", kDelete, 'D'},
      {22, 28, "  Find  ", 2, "Display the Find window", kFind, 'F'},
      {22, 40, "  Mark  ", 2, "Display the Mark window", kMark, 'M'},
      {22, 52, " Rename ", 3, "Display the Rename window", kRename, 'N'},
      {22, 64, " Totals ", 1, "Display the Totals window", kTotals, 'T'},
      {24, 9, "   OK   ", -1, "Save Changes and Exit", 1, 0},
      {24, 25, "  Goto  ", 2, "Focus on the current ID in graphics", kGoto, 'G'},
      {24, 41, " Reports ", 3, "Display the Report window", kReports, 'P'},
      {24, 58, " Cancel ", -1, "Exit Without Saving", 0, 0},
  };
  if (!lst_add_frame(r, u ? "\nID         Name                   Place            RC  Latitude  Longitude"
                          : "\nID         Name                   City             St  Latitude  Longitude") ||
      !lst_add_buttons(r, kButtons))
    return nullptr;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Node List ", 25, 76, kListHelp);
  const DlgColourScheme& scheme = dlg_colours();
  for (int f : {kListScrollUp, kListScrollDown}) {
    kit::Field& fl = r->field(f);
    fl.own_colours = true;
    fl.colour = scheme.popup[popup_byte::Field];
    fl.colour_current = scheme.popup[popup_byte::Current];
  }
  return r;
}

// The first node of the file into the list's record, or a blank key when there is none.
bool read_first(RecordList& l) {
  auto* n = static_cast<NodeRecord*>(l.record);
  std::memset(n, ' ', sizeof *n);
  n->kind = 'n';
  // A key length of 1 compares the kind byte alone, so whichever node comes first matches; a full
  // node key is 9 bytes.
  return rec_access('n', 'r', l.file, n, 1, 1) > 0;
}

}  // namespace

// A two-way link is stored in both of its nodes, so it counts only at the node with the lower ID:
// A-B counts while A is read and is passed over at B. A one-way link counts wherever it is found.
// With marks set, a two-way link whose lower end is unmarked is therefore left out.
NetTotals net_count_totals(RecordList& l) {
  NetTotals t;
  auto count = [&](const NodeRecord& n) {
    ++t.nodes;
    for (int k = 0; k < net_count_links(n); ++k) {
      const LinkSlot& s = n.links[k];
      if (s.road_type == 'O') ++t.one_way;
      else if (std::memcmp(n.id, s.to_node, 8) < 0) (s.road_type == 'D' ? t.dual_way : t.standard)++;
    }
  };
  NodeRecord n;
  // ids_used is a length in bytes, 8 for each ID: three marks give 24. A marked ID whose record
  // cannot be read is skipped and not counted as a node.
  if (l.ids_used > 0 && l.id_len == 8) {
    for (int i = 0; i < l.ids_used / 8; ++i)
      if (net_read_node(l.file, l.ids + 8 * i, n)) count(n);
    return t;
  }
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  // The first read finds the start and 'n' steps on from the record in n, so count must leave n
  // unchanged.
  for (std::int16_t rc = rec_access('n', 'r', l.file, &n, 1, 1); rc > 0; rc = rec_access('n', 'n', l.file, &n, 1, 0))
    count(n);
  return t;
}

void net_node_totals(RecordList& l) {
  dlg_working();
  NetTotals t = net_count_totals(l);
  dlg_working_close();
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  // The number fields are bound to the members of t, which therefore has to outlive the form.
  if (!frm_printf(r, "\n     Nodes\n     Oneway Links") || !frm_printf(r, "\n     Dual-Way Links\n     Standard Links") ||
      !frm_printf(r, "@p[1,21]@f{nodcount}p[#####]", &t.nodes, &kit::number_field) ||
      !frm_printf(r, "@p[2,21]@f{oneway}p[#####]", &t.one_way, &kit::number_field) ||
      !frm_printf(r, "@p[3,21]@f{dualway}p[#####]", &t.dual_way, &kit::number_field) ||
      !frm_printf(r, "@p[4,21]@f{links}p[#####]", &t.standard, &kit::number_field) ||
      !frm_printf(r, "@p[7,11]@fd2[   OK   ]", nullptr, &dlg_button_class, "Close the window", "1"))
    return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Network Totals ", 8, 31, kTotalsHelp);
  r->special_keys = dlg_common_keys;
  kit::form_load_all(*r);
  kit::form_run(*r);
  kit::form_close(*r);
}

int net_node_list_buttons(kit::Form& form, int code, RecordList& l, int* changed) {
  // Reports closes the window like OK and Cancel; the caller looks at the same code again to tell
  // them apart.
  if (code == 0 || code == 1 || is_code(code, kReports, 'P')) return 1;
  if (is_code(code, kAdd, 'A')) {
    // A blank ID makes the node form start a new node.
    std::memset(list_id(l), ' ', 8);
    if (net_edit_node(l, kNodeForm) != 0) *changed = 1;
    dlg_list_find_id(form, l);
  } else if (is_code(code, kDelete, 'D')) {
    if (fil_delete_listed_ids(form, l) != 0) {
      *changed = 1;
      dlg_list_find_id(form, l);
    }
  } else if (is_code(code, kFind, 'F')) {
    dlg_find_id_form(form, l);
  } else if (is_code(code, kGoto, 'G')) {
    // Cleared first so that an older status is not taken for the result of this call. Afterwards 0
    // and 1000 both count as success; other values show their message and keep the list open.
    app_status() = 0;
    map_goto_record(l);
    const std::int16_t s = app_status();
    app_status() = 0;
    if (s != 0 && s != 1000) {
      dlg_message_number(s);
      return 0;
    }
    *changed = 1;
    return 1;
  } else if (is_code(code, kMark, 'M')) {
    if (mrk_mark_nodes(l) != 0) dlg_list_find_id(form, l);
  } else if (is_code(code, kRename, 'N')) {
    // With the nodes' write flag at 0 the rename is refused before its dialog opens.
    if (edition_settings().write_flags[kWriteFlagNodes] == 0) {
      dlg_message_number(kMsgReadOnly);
    } else if (dlg_list_rename_id(form, l) != 0) {
      *changed = 1;
      dlg_list_find_id(form, l);
    }
  } else if (is_code(code, kTotals, 'T')) {
    net_node_totals(l);
  } else if (code == kListTabCode) {
    // Tab leaves the rows for the first field whose hot letter is A. In "  Add   " that letter is
    // at index 2; OK and Cancel have -1 and fail the range test.
    for (int i = 0; i < form.field_count(); ++i) {
      const kit::Field& fl = form.field(i);
      if (fl.hot >= 0 && fl.hot < int(fl.text.size()) && fl.text[std::size_t(fl.hot)] == 'A') {
        kit::form_goto(form, i);
        break;
      }
    }
  } else if (code == kListOpenCode) {
    if (net_edit_node(l, kNodeForm) != 0) *changed = 1;
    // Done even when the form returns 0: a changed name is saved without counting as a map change,
    // and Next or Prev may have moved the key.
    dlg_list_find_id(form, l);
  }
  return 0;
}

int net_node_list(RecordList& l) {
  // The list's own buffers for the life of the window.
  NodeRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  buffer.kind = 'n';
  l.kind = 'n';
  // One kind byte plus the 8 bytes of the ID.
  l.key_len = 9;
  l.prefix_len = 1;
  l.id_len = 8;
  l.mode = kListBrowse;
  l.record = &buffer;
  // Key and record are the same memory, so a record read into the buffer also moves the key. This
  // needs the kind and ID to be the first 9 bytes of NodeRecord.
  l.key = reinterpret_cast<char*>(&buffer);
  l.file = env_state().file;
  // ids points into this string, so it must not be resized while the window runs. 800 marks take
  // 6400 bytes, which fits the 16-bit capacity.
  l.id_storage.assign(std::size_t(kNodeListMarks) * 8, ' ');
  l.ids = l.id_storage.data();
  l.ids_used = 0;
  l.ids_capacity = std::int16_t(kNodeListMarks * 8);

  int changed = 0;
  bool reports = false;
  FormPtr owner;
  FormRecord* f = describe(owner);
  if (f != nullptr && l.file != nullptr) {
    // An empty file gives a message but the window still opens, so that a first node can be added.
    if (!read_first(l)) {
      std::memset(list_id(l), ' ', 8);
      dlg_message_number(kMsgNoNodes);
    }
    f->user = &l;
    NodeListState state;
    // Only rows are remembered; moving on to a button leaves last_row as it was, which is how the
    // button finds its row.
    f->on_field_enter = [&state](kit::Form&, int n) {
      if (n >= 0 && n < kListRows) state.last_row = n;
    };
    f->special_keys = lst_window_keys;
    dlg_list_fill_page(l, *f, 'f');
    f->current = 0;
    for (;;) {
      // The cursor goes back to the rows, on the row it left.
      if (f->current > kListScrollDown || !row_has_record(*f, f->current))
        f->current = row_has_record(*f, state.last_row) ? state.last_row : 0;
      const int code = kit::form_run(*f);
      // A button works on the row the user was on.
      if (row_has_record(*f, state.last_row) && (f->current > kListScrollDown)) f->current = state.last_row;
      if (net_node_list_buttons(*f, code, l, &changed) != 0) {
        reports = is_code(code, kReports, 'P');
        break;
      }
    }
    kit::form_close(*f);
  }
  // Has to come before the pointers below are cleared, because the report view is built from the
  // list.
  if (reports) {
    rpt_request_list_report(lst_report_view(l));  // hands over to the report writer, or leaves its message
    if (app_status() != 0) {
      dlg_message_number(app_status());
      app_status() = 0;
    }
  }
  owner.reset();
  // The buffer is local to this function, so the list must not keep pointers to it after the
  // return.
  l.record = nullptr;
  l.key = nullptr;
  l.ids = nullptr;
  l.ids_used = 0;
  l.mode = kListBrowse;
  l.id_storage.clear();
  return changed;
}
