/*
 * Runs the window that computes a path between two ids and lists its legs with totals. The dialog
 * makes sure a matrix is loaded, builds the form over a PathDialog, then loops: each form_run
 * returns a code that closes the window, computes the path or opens a record. Typed ids must be
 * stored from the form into the PathDialog before execute reads them. execute fills the totals,
 * the legs and the text lines, where row n of the list is leg n; opening a line relies on that
 * match.
 */
#include "network/ui/mtx_path_dialog.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "network/mtx_path.h"
#include "network/net_settings.h"
#include "network/net_state.h"
#include "network/ui/net_node_form.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/frm_language.h"
#include "shell/frm_list_keys.h"

// One shared instance for the whole program. A hook that is still null makes mtx_path_open_record
// return a message number instead of calling it.
NetUiHooks& net_ui_hooks() {
  static NetUiHooks h;
  return h;
}

namespace {

// These codes end form_run so that the main loop opens the record; the key and click handlers do
// not open anything themselves.
constexpr int kOpenFrom = 401, kOpenTo = 402, kOpenLine = 403;
constexpr int kMsgNotAvailable = 8590;
constexpr int kLines = 18, kLineWidth = 75;

// Judges by the first character alone, so an id with a leading space counts as blank.
bool blank(const char* id8) { return id8[0] == ' ' || id8[0] == '\0'; }

// The key is the kind byte followed by the eight id characters, nine bytes in all. The buffer has
// the full stored size because the read is given it for the record too.
bool exists(char kind, const char* id8) {
  std::vector<std::uint8_t> buffer(kRecStoredMax, ' ');
  buffer[0] = std::uint8_t(kind);
  std::memcpy(buffer.data() + 1, id8, 8);
  return rec_access(kind, 'r', env_state().file, buffer.data(), 9, 9) > 0;
}

// The From and To fields: typed like any text field; Enter or a double click opens the record.
bool id_key(kit::Form& f, int n, std::uint16_t k) {
  if (k == key::Enter) {
    kit::form_end(f, f.name_of(n) == "from" ? kOpenFrom : kOpenTo);
    return true;
  }
  return kit::string_field.key(f, n, k);
}
bool id_click(kit::Form& f, int n, bool double_click) {
  if (!double_click) return false;
  kit::form_end(f, f.name_of(n) == "from" ? kOpenFrom : kOpenTo);
  return true;
}
// Copies the standard text field and replaces two handlers, so other keys still behave as in any
// text field. The static copy outlives the forms that point to it.
const kit::FieldFuncs* open_id_field() {
  static const kit::FieldFuncs t = [] {
    kit::FieldFuncs f = kit::string_field;
    f.key = id_key;
    f.click = id_click;
    return f;
  }();
  return &t;
}

// Copies width characters unless the line ends first. A NUL becomes a space but does not stop the
// copy, so text must have width readable bytes.
void put(std::string& line, int col, const char* text, std::size_t width) {
  for (std::size_t i = 0; i < width && col + int(i) < int(line.size()); ++i)
    line[std::size_t(col) + i] = text[i] == '\0' ? ' ' : text[i];
}

// The columns match the heading line of the dialog. The last one, the state, ends at column 73,
// within the 75 shown.
std::string line_of(const PathLeg& l) {
  std::string line(80, ' ');
  put(line, 0, l.id, 8);
  char buf[8];
  fld_format_fixed(l.distance, 1, buf, 5);
  put(line, 9, buf, 5);
  fld_format_minutes_hm(l.minutes, buf, 6);
  put(line, 15, buf, 6);
  line[22] = l.type;
  put(line, 25, l.direction, 2);
  put(line, 28, l.road, 20);
  put(line, 49, l.name, 22);
  put(line, 72, l.state, 2);
  return line;
}

// The character arrays are exactly as wide as their form fields and have no room for a terminator,
// hence the fixed-length copies. The list pointer in text and the form pointer do not own what
// they point to.
struct PathDialog {
  char from[8], to[8];
  char dist[8], time[7], cost[6];
  std::vector<PathLeg> legs;
  FrmTextLines text;
  FormRecord* form = nullptr;
  int list_field = -1;

  PathDialog() {
    std::memset(from, ' ', sizeof from);
    std::memset(to, ' ', sizeof to);
    clear_totals();
  }
  void clear_totals() {
    std::memset(dist, ' ', sizeof dist);
    std::memset(time, ' ', sizeof time);
    std::memset(cost, ' ', sizeof cost);
  }
};

// The in-memory network when no matrix is loaded; false (the message shown) when there is none.
bool have_matrix() {
  if (net_state().matrix) return true;
  dlg_working();
  const int rc = mtx_load_network();
  dlg_working_close();
  // A non-zero result is itself the number of the message to show; success without a matrix is
  // reported as kMtxNoNode.
  if (rc != 0 || !net_state().matrix) {
    dlg_message_number(rc != 0 ? rc : kMtxNoNode);
    app_status() = 0;
    return false;
  }
  return true;
}

void execute(PathDialog& d) {
  d.clear_totals();
  app_status() = 0;
  // A node edited from this window drops an in-memory matrix: it is loaded again here.
  if (!have_matrix()) return;
  // Must come after have_matrix, which may just have loaded a new matrix.
  const MatrixHandle& h = *net_state().matrix;
  const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));
  PathQuery q;
  // Fills q with the ends; the path is computed only if that succeeds, and the totals are then
  // read from q.trip. The legs are collected locally, so a failure leaves the listed lines and
  // d.legs matching.
  int rc = mtx_path_resolve_ends(env_state().file, h, d.from, d.to, q);
  std::vector<PathLeg> legs;
  // Links are split where they cross a state line, except in the edition without states.
  if (rc == 0) rc = mtx_path_compute(env_state().file, h, s, q, edition_settings().letter != 'U', legs);
  if (rc != 0) {
    app_status() = 0;
    kit::form_load_all(*d.form);
    kit::form_paint(*d.form);
    dlg_message_number(rc);
    return;
  }
  // The totals are distance with one decimal, minutes shown as hours and minutes, and cost without
  // decimals.
  char buf[12];
  fld_format_fixed(q.trip.total[0], 1, buf, 8);
  std::memcpy(d.dist, buf, 8);
  fld_format_minutes_hm(q.trip.total[1], buf, 7);
  std::memcpy(d.time, buf, 7);
  fld_format_fixed(q.trip.total[2], 0, buf, 6);
  std::memcpy(d.cost, buf, 6);
  d.legs = std::move(legs);
  d.text.lines.clear();
  for (const PathLeg& l : d.legs) d.text.lines.push_back(line_of(l));
  d.text.column = 0;
  // A longer earlier path may have left the list scrolled down, so it returns to the first leg.
  d.text.list->top = 0;
  d.text.show();
  d.text.list->set_current(0, 0);
  kit::form_load_all(*d.form);
  kit::form_paint(*d.form);
}

}  // namespace

// Returns 0 once an editor has run, otherwise a message number. With kind ' ' a location is tried
// before a node, so an id used by both opens the location.
int mtx_path_open_record(const char id8[8], char kind) {
  if (blank(id8) || env_state().file == nullptr) return kPathOpenMissing;
  if (kind == kLegLocation || (kind == ' ' && exists('l', id8))) {
    if (!exists('l', id8)) return kPathOpenMissing;
    if (net_ui_hooks().edit_location == nullptr) return kMsgNotAvailable;
    net_ui_hooks().edit_location(id8);
    return 0;
  }
  if (!exists('n', id8)) return kPathOpenMissing;
  NodeRecord buffer;
  // Blanks everything but the kind and id, which form the key at the start of the record. The list
  // points at this local buffer for both record and key, so the editing must be over before the
  // function returns.
  std::memset(&buffer, ' ', sizeof buffer);
  buffer.kind = 'n';
  std::memcpy(buffer.id, id8, 8);
  auto list = app_new_record_list('n', 8, 1, env_state().file, 100);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  net_edit_node(*list, kNodeForm);
  return 0;
}

void mtx_path_detail_dialog() {
  if (env_state().file == nullptr) return dlg_message_number(101);
  app_install_break_handler();
  if (!have_matrix()) return;
  PathDialog d;
  kit::ListColumn col;
  col.col = 0, col.width = kLineWidth, col.editable = false;
  auto list = std::make_unique<kit::ListWin>(std::vector<kit::ListColumn>{col}, kLines, kLineWidth);
  const DlgColourScheme& scheme = dlg_colours();
  list->attr = scheme.background;
  list->attr_current = scheme.highlight;
  list->bar_attr = scheme.background;
  // Taken before the form description below receives the list by move; afterwards the unique_ptr
  // is empty.
  d.text.list = list.get();

  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  const bool ok =
      frm_printf(r, "\n From:@p[1,16]To:@p[1,29]Totals: Dist@p[1,51]Time@p[1,64]Cost") &&
      frm_printf(r, "@p[1,7]@f{from}d3[@[8,#]]", d.from, open_id_field(), nullptr, nullptr, "U<") &&
      frm_printf(r, "@p[1,20]@f{to}d3[@[8,#]]", d.to, open_id_field(), nullptr, nullptr, "U<") &&
      frm_printf(r, "@p[1,42]@fp[########]", d.dist, &kit::string_field) &&
      frm_printf(r, "@p[1,56]@fp[#######]", d.time, &kit::string_field) &&
      frm_printf(r, "@p[1,69]@fp[######]", d.cost, &kit::string_field) &&
      frm_printf(r, "@p[2,0]Loc ID    Dist  Time Typ Dir     Link Name           Location Name      St") &&
      frm_printf(r, "@p[3,0]@f{list}b[]", nullptr, nullptr, std::move(list)) &&
      frm_printf(r, "@p[21,0]@[76,\xC4]") &&
      frm_printf(r, "@p[23,10]@f{Execute}h2d2[ Execute ]", nullptr, &dlg_button_class, "Start the process",
                 std::to_string(kPathExecute)) &&
      frm_printf(r, "@p[23,55]@f{Close}d2[  Close  ]", nullptr, &dlg_button_class, "Close the window", "0");
  if (!ok) return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Path Detail ", 24, 76, kPathDetailHelp);
  d.form = r;
  d.list_field = r->find("list");
  const int from_field = r->find("from");
  const int execute_field = r->find("Execute");
  const int close_field = r->find("Close");
  // Returning 0 in the list leaves the key to on_key below. Tab on Close wraps round to From. Both
  // handlers capture locals by reference, so the form must not run after this function ends.
  r->special_keys = [&](kit::Form& form, std::uint16_t k) -> int {
    if (form.current == d.list_field) return 0;  // the list's own handler
    if (k == key::Tab && form.current == close_field) {
      kit::form_goto(form, from_field);
      return 1;
    }
    return dlg_common_keys(form, k);
  };
  d.text.list->on_key = [&](kit::Form& form, kit::ListWin& l, std::uint16_t k) -> bool {
    if (k == key::Tab) {
      kit::form_goto(form, execute_field);
      return true;
    }
    if (k == key::Enter) {
      // Checking the row here lets the main loop index legs directly. Enter is consumed even when
      // there is no leg.
      if (l.cur >= 0 && l.cur < int(d.legs.size())) kit::form_end(form, kOpenLine);
      return true;
    }
    if (frm_list_key_handler(form, d.list_field, d.text, k) != 0) return true;
    return dlg_common_keys(form, k) != 0;
  };

  for (;;) {
    // An empty list is protected until a path has been computed.
    r->field(d.list_field).protect = d.legs.empty();
    kit::form_load_all(*r);
    const int code = kit::form_run(*r);
    if (code == 0) break;
    if (code == kPathExecute || code == key::Alt('X')) {
      kit::form_store_all(*r);
      execute(d);
      continue;
    }
    int msg = 0;
    if (code == kOpenFrom || code == kOpenTo) {
      kit::form_store_all(*r);
      char id[8];
      std::memcpy(id, code == kOpenFrom ? d.from : d.to, 8);
      msg = mtx_path_open_record(id, ' ');
    } else if (code == kOpenLine) {
      // A leg of kind kLegNone has no record to open and gives the missing message.
      const PathLeg& l = d.legs[std::size_t(d.text.list->cur)];
      msg = l.kind == kLegNone ? kPathOpenMissing : mtx_path_open_record(l.id, l.kind);
    }
    // The editor may have covered the window, so it is repainted first and the message then
    // appears on top.
    kit::form_paint(*r);
    if (msg != 0) dlg_message_number(msg);
  }
  kit::form_close(*r);
}
