/*
 * Edits a node and its links in two popup forms that share one in-memory copy of the record.
 * net_edit_node runs one form at a time; the form returns a code for the button or key that ended
 * it, the node is saved unless that code is 0, and the code then picks the next form or the next
 * node. NodeEdit carries the state between the forms: the copy being edited, the copy last known
 * to be on file, and the result for the caller. Link cells go into the record as they are left,
 * while node fields go in when the form ends.
 */
#include "network/ui/net_node_form.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "network/net_node.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/rec_util.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr int kNodeHelp = 97;
constexpr int kLinkHelp = 85;
constexpr int kAddHelp = 86;
// These numbers select the message text in dlg_message_number and dlg_field_message. Several
// conditions share a number: a full node and a full neighbour both give kMsgNodeFull in the Add
// Link popup.
constexpr int kMsgExists = 570;
constexpr int kMsgReadFailed = 571;
constexpr int kMsgOwnId = 581;
constexpr int kMsgAlreadyLinked = 584;
constexpr int kMsgNodeFull = 585;
constexpr int kMsgZeroDistance = 7606;
constexpr int kMsgToll = 805;
constexpr int kMsgSpeedOrType = 7701;
constexpr int kMsgSpeedAndType = 512;
constexpr int kMsgStateCross = 617;
constexpr char kSave[] = "Save Changes and Exit";
constexpr char kCancel[] = "Exit Without Saving";
constexpr char kListPrompt[] = "Press Any Key For A List";
constexpr char kMissing[] = "** MISSING **";

// A slot is free when its to-node starts with a blank or a NUL. Callers test just the last slot to
// see whether a node is full, which relies on links filling the slots from the front without gaps.
bool used(const LinkSlot& s) { return s.to_node[0] != ' ' && s.to_node[0] != '\0'; }

// Record fields need not end in a NUL, so the length is bounded by n before the trailing blanks
// are dropped.
std::string trim(const char* p, std::size_t n) {
  std::string s(p, strnlen(p, n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The list and the file are borrowed from the caller and must outlive the edit. Both forms change
// node, while saved stays the reference for the next save.
struct NodeEdit {
  RecordList* list = nullptr;
  KeyedFile* env = nullptr;
  NodeRecord node{};
  // The node as the file holds it: what a save compares with and syncs the neighbours from.
  // It moves on only when a save succeeds or another node is taken up, so a failed save is
  // tried again in full at the next exit.
  NodeRecord saved{};
  // True until the first successful save. It makes the ID field of the node form editable and
  // keeps save() from skipping a node whose two copies are still equal.
  bool is_new = false;
  // Returned by net_edit_node. It becomes 1 when a new node is saved, a position changes or a road
  // type changes, and nothing sets it back to 0 during the edit.
  int result = 0;
  int form = kNodeForm;
  bool links_changed = false;  // a road type changed in the link form
  int to_row = -1;             // the link form's current row when it asked for the to-node
};

// Takes up a node (read, or new): both copies become it.
void take(NodeEdit& e, const NodeRecord& n, bool is_new) {
  e.node = n;
  e.saved = n;
  e.is_new = is_new;
}

// The ID may be blank, in which case the node form has to obtain one before save() will write the
// node.
void new_node(NodeEdit& e, const char* id8) {
  NodeRecord n;
  std::memcpy(n.id, id8, 8);
  net_node_defaults(n);
  take(e, n, true);
}

// One save of the edit loop: the neighbours in step and the node written, all in one held update
// that is discarded on any failure. The message is shown; true when the file holds the node.
bool save(NodeEdit& e) {
  if (e.node.id[0] == ' ' || e.node.id[0] == '\0') {
    // A new node whose ID was never accepted has nothing to be written under.
    if (e.is_new) dlg_message_number(kNetBlankId);
    return false;
  }
  if (e.is_new) e.result = 1;
  // The whole record is compared byte for byte, so moving between forms without a change writes
  // nothing.
  if (!e.is_new && std::memcmp(&e.node, &e.saved, sizeof e.node) == 0) return true;
  // Both copies are passed on because the neighbours are brought into step from the difference
  // between the old links and the new ones.
  int msg = net_save_node(e.env, e.saved, e.node);
  if (msg == 0) {
    // The node is read back so that the edit goes on from what the file really holds, including
    // anything the save itself altered. If this read fails, neither copy is touched.
    NodeRecord back;
    if (net_read_node(e.env, e.node.id, back)) {
      take(e, back, false);
    } else {
      msg = kMsgNodeUnreadable;
    }
  }
  if (msg != 0) dlg_message_number(msg);
  return msg == 0;
}

void beep() { kit::tone(1500, 1); }

bool is_alt(std::uint16_t k, char c) { return k == key::Alt(c); }
// Compares with the code of each letter in turn, because the Alt codes are not assumed to be
// consecutive.
bool is_alt_letter(std::uint16_t k) {
  for (char c = 'A'; c <= 'Z'; ++c)
    if (k == key::Alt(c)) return true;
  return false;
}

// ---- The read-only ID field: Enter or a click asks for another ID ---------------------------

bool select_id_key(kit::Form& f, int, std::uint16_t k) {
  if (k != key::Enter) return false;
  kit::form_end(f, kNodeCodeSelectId);
  return true;
}
bool select_id_click(kit::Form& f, int, bool) {
  kit::form_end(f, kNodeCodeSelectId);
  return true;
}
// Loading is borrowed from the string field so that the ID is displayed as usual, but nothing can
// be typed: both the key and the click handler end the form with kNodeCodeSelectId.
const kit::FieldFuncs kSelectIdField = {nullptr, nullptr, select_id_key, kit::string_field.load, nullptr, 0,
                                        select_id_click, false};

// Each entry gives column, text, prompt, exit code and the index of the hot letter in the text, or
// -1 for none. The index counts the leading blanks: 4 in " Prev " is the v, which matches Alt+V in
// the exit tests. The row stops at the first button that cannot be built.
bool buttons_row(FormRecord* r, int row, std::initializer_list<std::tuple<int, const char*, const char*, int, int>> list) {
  for (const auto& [col, text, prompt, code, hot] : list) {
    const std::string t = dlg_form_literal(text, true);
    const std::string c = std::to_string(code);
    const bool ok = hot >= 0 ? frm_printf(r, "@p[%d,%d]@fh%dd2[%s]", std::int16_t(row), std::int16_t(col), nullptr,
                                          &dlg_button_class, std::int16_t(hot), prompt, c, t)
                             : frm_printf(r, "@p[%d,%d]@fd2[%s]", std::int16_t(row), std::int16_t(col), nullptr,
                                          &dlg_button_class, prompt, c, t);
    if (!ok) return false;
  }
  return true;
}

// ---- Node form ------------------------------------------------------------------------------

struct NodeValues {
  char id[8], name[22], city[16], state[2], dirs[20];
  std::int32_t latitude, longitude;  // longitude shown east positive
};

// Returns the code that ended the form. 0 stands for Cancel and also for a form that could not be
// built, so the caller saves nothing in either case.
int node_form_run(NodeEdit& e) {
  NodeValues v;
  std::memcpy(v.id, e.node.id, 8);
  std::memcpy(v.name, e.node.name, 22);
  std::memcpy(v.city, e.node.city, 16);
  std::memcpy(v.state, e.node.state, 2);
  std::memcpy(v.dirs, e.node.directions, 20);
  v.latitude = e.node.latitude;
  // The record counts west as positive and the form shows east as positive, so the sign is turned
  // here and turned back on exit. A stored 20000 is shown as -2.0000.
  v.longitude = -e.node.longitude;

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  // A new node gets an editable ID field named "write", an existing one a read-only field named
  // "nowrite". The leave hook goes by these names to decide whether the ID needs checking.
  const bool fresh = e.is_new;
  bool ok = frm_printf(r, "\n  Node ID\n  Name\n  City@[31, ]Latitude\n") &&
            frm_printf(r, "  State@[30, ]Longitude\n\n  Trip Directions Detail") &&
            (fresh ? frm_printf(r, "@p[1,12]@f{write}d3[@[8,#]]", v.id, &kit::string_field, "Enter a node ID", nullptr, "U<")
                   : frm_printf(r, "@p[1,12]@f{nowrite}d3[@[8,#]]", v.id, &kSelectIdField, "Click to Select a new ID",
                                nullptr, "U<")) &&
            frm_printf(r, "@p[2,12]@fd3[@[22,#]]", v.name, &kit::string_field, nullptr, nullptr, "U<") &&
            frm_printf(r, "@p[3,12]@fd3[@[16,#]]", v.city, &kit::string_field, nullptr, nullptr, "U<") &&
            frm_printf(r, "@p[4,12]@fd3[##]", v.state, &kit::string_field, nullptr, nullptr, "U<") &&
            frm_printf(r, "@p[3,49]@f{lat}d2[#########]", &v.latitude, &kit::number_field, nullptr, nullptr) &&
            frm_printf(r, "@p[4,49]@f{lon}d2[#########]", &v.longitude, &kit::number_field, nullptr, nullptr) &&
            frm_printf(r, "@p[6,26]@fd3[@[20,#]]", v.dirs, &kit::string_field, nullptr, nullptr, "U<") &&
            buttons_row(r, 10,
                        {{2, "   OK   ", kSave, 1, -1},
                         {12, " Links ", "View the Link Information", kNodeCodeLinks, 1},
                         {21, " Increment ", "Increment the Current ID", kNodeCodeIncrement, 1},
                         {34, " Next ", "Display the Next ID", kNodeCodeNext, 1},
                         {42, " Prev ", "Display the Previous ID", kNodeCodePrev, 4},
                         {50, " Cancel ", kCancel, 0, -1}});
  if (!ok) return 0;
  const int lat = r->find("lat"), lon = r->find("lon");
  // Coordinates are whole numbers of 1/10000 degree, so the limits below stand for 90 degrees of
  // latitude and 180 of longitude either way.
  r->field(lat).decimals = r->field(lon).decimals = 4;
  r->field(lat).lo = -900000, r->field(lat).hi = 900000;
  r->field(lon).lo = -1800000, r->field(lon).hi = 1800000;
  // Cancel must remain the last field added, because it is found by position. With another button
  // behind it, the leave hook would let the wrong button skip the checks.
  const int cancel = r->field_count() - 1;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Node Information ", 11, 60, kNodeHelp);
  r->special_keys = dlg_common_keys;

  // Returning 1 keeps the cursor in the field and 0 lets it go. The hook tidies text on the way
  // out and, for the ID of a new node, also checks that it is valid and not yet on file.
  r->before_field_leave = [&](kit::Form& form, int n) -> int {
    // Leaving for the Cancel button by mouse checks nothing: the form is being cancelled.
    if (form.leaving_by_mouse &&
        kit::form_field_at(form, display::mouse_x() / 8, display::mouse_y() / 16) == cancel)
      return 0;
    kit::Field& fl = form.field(n);
    if (n != lat && n != lon) {
      std::string t = fl.value();
      rec_normalize_id(t.data(), int(t.size()));
      fl.set_value(t);
      kit::form_paint_field(form, n);
    }
    if (form.name_of(n) != "write") return 0;
    char id[8];
    std::string t = fl.value();
    t.resize(8, ' ');
    std::memcpy(id, t.data(), 8);
    int msg = fld_check_id(id, 8);
    if (msg == 0) {
      // The lookup goes through a scratch record so that a hit cannot overwrite the node being
      // edited. Above 0 means the ID is taken, below 0 that the read failed, and 0 that it is
      // free.
      NodeRecord probe;
      std::memset(&probe, ' ', sizeof probe);
      probe.kind = 'n';
      std::memcpy(probe.id, id, 8);
      const std::int16_t rc = rec_access('n', 'r', e.env, &probe, 9, 9);
      if (rc > 0) msg = kMsgExists;
      else if (rc < 0) msg = kMsgReadFailed;
    }
    if (msg != 0) {
      beep();
      dlg_field_message(form, msg);
      return 1;
    }
    std::memcpy(v.id, id, 8);
    // An accepted ID goes into the node at once, ahead of the other fields. The field then turns
    // read-only and is renamed, so a later exit does not check it again. The node still counts as
    // new until save() succeeds.
    std::memcpy(e.node.id, id, 8);
    fl.set_value(std::string(id, 8));
    form.retype(n, &kSelectIdField);
    form.rename(n, "nowrite");
    kit::form_paint_field(form, n);
    return 0;
  };

  // An exit by a key (Alt+letter, F2) leaves the ID field without passing the hook above.
  r->leave_check = [&](kit::Form& form, int code) -> int {
    if (code == 0 || form.current < 0 || form.name_of(form.current) != "write") return 0;
    return r->before_field_leave(form, form.current);
  };

  int code = 0;
  for (;;) {
    kit::form_load_all(*r);
    code = kit::form_run(*r);
    if (code != 0) {
      kit::form_store_all(*r);
      std::memcpy(e.node.name, v.name, 22);
      std::memcpy(e.node.city, v.city, 16);
      std::memcpy(e.node.state, v.state, 2);
      std::memcpy(e.node.directions, v.dirs, 20);
      // The comparison has to come before the two assignments below, or a moved node would never
      // be noticed. Its longitude is negated to match the sign in the record.
      if (v.latitude != e.node.latitude || -v.longitude != e.node.longitude) e.result = 1;
      e.node.latitude = v.latitude;
      e.node.longitude = -v.longitude;
    }
    if (code == 0 || code == 1 || code == kNodeCodeLinks || is_alt(std::uint16_t(code), 'L')) break;
    // These codes go back to net_edit_node, which acts on them. Any other code runs the form again
    // with the values just stored.
    if (code == kNodeCodeIncrement || code == kNodeCodeNext || code == kNodeCodePrev || code == kNodeCodeSelectId ||
        is_alt(std::uint16_t(code), 'I') || is_alt(std::uint16_t(code), 'V') || is_alt(std::uint16_t(code), 'N'))
      break;
  }
  kit::form_close(*r);
  return code;
}

// ---- Link form ------------------------------------------------------------------------------

enum Col { kName, kDist, kType, kRoad, kSpeed, kDir, kStx, kToll, kTo, kToName, kCols };

// Ties the list rows to the link slots of the node under edit. The form owns the list window, so
// the list pointer is good just as long as the form is.
struct LinkForm {
  NodeEdit* e = nullptr;
  FormRecord* form = nullptr;
  kit::ListWin* list = nullptr;
  int list_field = -1;
  std::vector<bool> missing;  // per row: the to-node is not in the file
};

// Right-aligns a scaled number in its column: 125 with one decimal and width 5 gives a blank and
// 12.5. Zero is shown as blanks, and a number too wide for the column as asterisks, so no digits
// are dropped unseen.
std::string fixed(std::int32_t v, int decimals, int width) {
  std::string t = v == 0 ? std::string() : kit::fixed_text(v, decimals);
  if (int(t.size()) > width) t = std::string(std::size_t(width), '*');
  return std::string(std::size_t(width - int(t.size())), ' ') + t;
}

// Reads the to-node from the file for its name and, on the same read, records whether it exists.
// check_list relies on that flag later.
void fill_row(LinkForm& lf, int r) {
  const LinkSlot& s = lf.e->node.links[r];
  kit::ListRow& row = lf.list->data[std::size_t(r)];
  row.cells[kName] = std::string(s.name, 20);
  row.cells[kDist] = fixed(s.distance, 1, 5);
  row.cells[kType] = std::string(1, s.link_type);
  row.cells[kRoad] = std::string(1, s.road_type == 'O' || s.road_type == 'D' ? s.road_type : ' ');
  row.cells[kSpeed] = fixed(s.speed, 0, 3);
  row.cells[kDir] = std::string(s.direction, 2);
  row.cells[kStx] = fixed(s.state_cross, 1, 5);
  row.cells[kToll] = fixed(s.toll, 2, 6);
  row.cells[kTo] = std::string(s.to_node, 8);
  NodeRecord to;
  const bool found = net_read_node(lf.e->env, s.to_node, to);
  lf.missing[std::size_t(r)] = !found;
  // The missing mark is 13 characters long, exactly the width of the name column, so the resize
  // below leaves it whole.
  row.cells[kToName] = found ? std::string(to.name, 13) : std::string(kMissing);
  row.cells[kToName].resize(13, ' ');
}

// Row r of the list belongs to slot r.
void load_list(LinkForm& lf) {
  kit::ListWin& l = *lf.list;
  const int n = net_count_links(lf.e->node);
  l.data.resize(std::size_t(n), l.blank_row());
  lf.missing.assign(std::size_t(n), false);
  for (int r = 0; r < n; ++r) {
    l.data[std::size_t(r)] = l.blank_row();
    fill_row(lf, r);
  }
  // Deleting the last of three rows leaves the cursor at 2 with two rows left, and the clamp moves
  // it to 1. The inner max keeps the upper bound at 0 for an empty list, since clamp needs a range
  // that is not reversed.
  l.cur = std::clamp(l.cur, 0, std::max(0, n - 1));
}

// Gives the number scaled by its decimals, so "12.5" with one decimal is 125. A blank cell is 0
// and text that is no number is -1, which the callers' range checks refuse. Huge values are
// clamped so that they fail the same checks instead of wrapping round.
std::int32_t cell_number(const std::string& t, int decimals) {
  std::string s = t;
  s.erase(0, s.find_first_not_of(' '));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::int64_t v = 0;
  if (!s.empty() && !kit::parse_fixed(s, decimals, v)) return -1;
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

void show_cell_prompt(LinkForm& lf, int col) {
  const char* text = "";
  switch (col) {
    case kDist: text = "Enter a number from 1 to 999.9"; break;
    case kSpeed: text = "Enter a number from 0 to 999"; break;
    case kStx: text = "Enter a number from 0 to 999.9"; break;
    case kToll: text = "Enter a number from 0 to 300.00"; break;
    case kTo: text = "Double Click to View the To-Node"; break;
    case kType: case kRoad: case kDir: text = kListPrompt; break;
    default: break;
  }
  kit::form_prompt(*lf.form, "");
  kit::form_prompt(*lf.form, text);
}

// The list is made the current field first so that the message belongs to it. Callers write
// "return refuse(...), 1", where the comma makes 1 the result and so keeps the cursor in the cell.
void refuse(LinkForm& lf, int msg) {
  beep();
  lf.form->current = lf.list_field;
  dlg_field_message(*lf.form, msg);
}

// Leaving a cell stores it into the row's slot at once; a value the slot cannot take keeps the
// cursor in the cell.
int check_cell(LinkForm& lf, int r, int c) {
  NodeEdit& e = *lf.e;
  if (r < 0 || r >= net_count_links(e.node)) return 0;
  LinkSlot& s = e.node.links[r];
  std::string& t = lf.list->cell(r, c);
  switch (c) {
    case kName: {
      rec_normalize_id(t.data(), int(t.size()));
      std::memcpy(s.name, t.data(), 20);
      break;
    }
    case kDist: {
      const std::int32_t v = cell_number(t, 1);
      // A distance of 0 belongs only to a barrier, and is never stored for any other link.
      if (v == 0 && s.link_type != 'B') return refuse(lf, kMsgZeroDistance), 1;
      // The slot holds tenths in 16 bits, so 32767 is the largest value that fits. Text that is no
      // number arrives as -1 and is refused here too.
      if (v < 0 || v > 32767) return refuse(lf, kMsgZeroDistance), 1;
      s.distance = std::int16_t(v);
      break;
    }
    case kType:
      // The type is not compared with the speed here. The user has to change the two cells one
      // after the other, so the pair is judged in check_list once both are done.
      s.link_type = t.empty() ? ' ' : t[0];
      break;
    case kRoad: {
      const char now = t.empty() ? ' ' : t[0];
      // Any stored road type other than O or D counts as blank, just as fill_row shows it. Merely
      // passing through the cell is therefore not taken for a change.
      const char before = s.road_type == 'O' || s.road_type == 'D' ? s.road_type : ' ';
      if (now == before) break;
      if (before == 'O') {
        // Leaving one-way needs a slot at the to-node only when it has no link back yet.
        NodeRecord to;
        if (net_read_node(e.env, s.to_node, to) && !net_find_link_slot(to, e.node.id).found &&
            used(to.links[kNodeLinkSlots - 1])) {
          // The old type goes back into the cell, so the row and the slot agree again after the
          // refusal.
          t = std::string(1, before);
          return refuse(lf, kNetNeighbourFull), 1;
        }
      }
      s.road_type = now;
      lf.e->links_changed = true;
      break;
    }
    case kSpeed: {
      const std::int32_t v = cell_number(t, 0);
      if (v < 0 || v > 999) return refuse(lf, kFldErrAboveMaximum), 1;
      s.speed = std::int16_t(v);
      break;
    }
    case kDir: {
      rec_normalize_id(t.data(), int(t.size()));
      std::memcpy(s.direction, t.data(), 2);
      break;
    }
    case kStx: {
      const std::int32_t v = cell_number(t, 1);
      if (v < 0 || v > 32767) return refuse(lf, kMsgStateCross), 1;
      s.state_cross = std::int16_t(v);
      break;
    }
    case kToll: {
      const std::int32_t v = cell_number(t, 2);
      // Tolls are in hundredths, so 30000 is 300.00. The column itself accepts up to 99999, and
      // this check is the tighter of the two.
      if (v < 0 || v > 30000) return refuse(lf, kMsgToll), 1;
      s.toll = std::int16_t(v);
      break;
    }
    default:
      break;
  }
  return 0;
}

// The whole list before any exit but Cancel: the first fault is shown with the cursor on it.
bool check_list(LinkForm& lf) {
  const NodeRecord& n = lf.e->node;
  for (int r = 0; r < net_count_links(n); ++r) {
    // A link to a node that is gone is shown so that it can be deleted; it is not held up.
    if (lf.missing[std::size_t(r)]) continue;
    const LinkSlot& s = n.links[r];
    int msg = 0, col = 0;
    // A link needs either a speed or a type, never both: speed 0 with a blank type is refused, and
    // so is speed 30 with type 9. The state crossing must lie short of the link's end, so 12.5 on
    // a link of 12.5 is refused as well.
    if (s.speed == 0 && s.link_type == ' ') msg = kMsgSpeedOrType, col = kType;
    else if (s.speed != 0 && s.link_type != ' ') msg = kMsgSpeedAndType, col = kType;
    else if (s.state_cross != 0 && s.state_cross >= s.distance) msg = kMsgStateCross, col = kStx;
    else if (s.distance == 0 && s.link_type != 'B') msg = kMsgZeroDistance, col = kDist;
    if (msg == 0) continue;
    lf.form->current = lf.list_field;
    lf.list->set_current(r, col);
    kit::form_paint_field(*lf.form, lf.list_field);
    dlg_message_number(msg);
    return false;
  }
  return true;
}

// Asks for the to-node until an ID passes or the popup is left, then puts a link with starting
// values into the node in memory. The neighbour is not written here; it is brought into step when
// the node is saved.
void add_link(LinkForm& lf) {
  NodeEdit& e = *lf.e;
  char id[8];
  std::memset(id, ' ', sizeof id);
  FormPtr f(frm_menu_new());
  if (!f) return;
  if (!frm_printf(f.get(), "\n\n  Enter the To Node:  @fd3[@[8,#]]\n", id, &kit::string_field, nullptr, nullptr, "U<") ||
      !frm_printf(f.get(), "@p[5,4]@fd2[   OK   ]", nullptr, &dlg_button_class, kSave, "1") ||
      !frm_printf(f.get(), "@p[5,20]@fd2[ Cancel ]", nullptr, &dlg_button_class, kCancel, "0"))
    return;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, " Add Link ", 7, 34, kAddHelp);
  f->special_keys = dlg_common_keys;
  for (;;) {
    const int r = kit::form_run(*f);
    if (r != 1) break;
    kit::form_store_all(*f);
    int msg = fld_check_id(id, 8);
    NodeRecord to;
    // The tests run in this order because each needs the ones before it to have passed. The last
    // one looks at the links of the neighbour, which are filled in by the read two lines above it.
    if (msg == 0 && std::memcmp(id, e.node.id, 8) == 0) msg = kMsgOwnId;
    if (msg == 0 && used(e.node.links[kNodeLinkSlots - 1])) msg = kMsgNodeFull;
    if (msg == 0 && !net_read_node(e.env, id, to)) msg = kNetNoSuchNode;
    if (msg == 0 && net_find_link_slot(e.node, id).found) msg = kMsgAlreadyLinked;
    // The neighbour needs a free slot for the link back, unless it already has one to this node.
    if (msg == 0 && !net_find_link_slot(to, e.node.id).found && used(to.links[kNodeLinkSlots - 1])) msg = kMsgNodeFull;
    if (msg != 0) {
      dlg_message_number(msg);
      continue;
    }
    const NetSlotFind placed = net_insert_link_slot(e.node, id);
    if (placed.found) {
      LinkSlot& s = e.node.links[placed.index];
      std::memset(&s, ' ', sizeof s);
      std::memcpy(s.to_node, id, 8);
      // The numbers must be set after the blank fill, since two blanks read as a 16-bit number are
      // 8224. The distance starts at 0.1 because 0 is kept for barriers. With speed 0 and a blank
      // type, check_list holds the form until the user enters one of them.
      s.distance = 1;
      s.speed = s.toll = s.state_cross = 0;
      s.road_type = ' ';
      s.link_type = ' ';
    }
    break;
  }
  kit::form_close(*f);
}

// Removes the link of the current row from the node in memory after a confirmation. The caller
// must reload the list afterwards, because the rows below the deleted one now belong to other
// slots.
void delete_link(LinkForm& lf) {
  NodeEdit& e = *lf.e;
  const int r = lf.list->cur;
  if (r < 0 || r >= net_count_links(e.node)) return;
  const LinkSlot& s = e.node.links[r];
  const std::string text = "  Delete Link " + trim(s.name, 20) + " (To-node: " + trim(s.to_node, 8) + ")?";
  if (dlg_yes_no(text.c_str()) != 1) return;
  const int last = net_count_links(e.node) - 1;
  // With four links and row 1 deleted, slots 2 and 3 move down to 1 and 2, and slot 3 is then
  // blanked. Without the blanking the last link would stand there twice.
  net_shift_link_slots(e.node, r, 'c');
  std::memset(&e.node.links[last], ' ', sizeof(LinkSlot));
}

// Runs the link list until a code concerns the caller. Adding, deleting and moving between the
// list and the buttons also end the inner form run, but they are dealt with in the loop here and
// do not leave the function.
int link_form_run(NodeEdit& e) {
  LinkForm lf;
  lf.e = &e;
  char from_id[8], from_name[22];
  std::memcpy(from_id, e.node.id, 8);
  std::memcpy(from_name, e.node.name, 22);

  auto col = [](int at, int width, bool editable, kit::CellKind kind = kit::CellKind::Text, const char* choices = "",
                int decimals = 0, std::int64_t hi = 2147483647, const char* format = "") {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable, c.kind = kind, c.choices = choices, c.decimals = decimals;
    c.lo = 0, c.hi = hi, c.format = format;
    return c;
  };
  using kit::CellKind;
  std::vector<kit::ListColumn> cols = {
      col(1, 20, true, CellKind::Text, "", 0, 0, "U<"),
      col(22, 5, true, CellKind::Number, "", 1, 32767),
      col(28, 1, true, CellKind::Pick, "1,2,3,4,5,6,7,8,9,B, "),
      col(31, 1, true, CellKind::Pick, "Oneway,Dualway,       "),
      col(34, 3, true, CellKind::Number, "", 0, 999),
      col(38, 2, true, CellKind::Pick, "N,S,E,W,NE,SE,NW,SW, "),
      col(42, 5, true, CellKind::Number, "", 1, 32767),
      col(48, 6, true, CellKind::Number, "", 2, 99999),
      col(55, 8, true),
      col(64, 13, false),
  };
  auto list = std::make_unique<kit::ListWin>(cols, 7, 76);
  const DlgColourScheme& scheme = dlg_colours();
  list->attr = scheme.background;
  list->attr_current = scheme.highlight;
  list->bar_attr = scheme.background;
  // The plain pointer is taken before the unique_ptr is moved into the form below, after which
  // that variable is empty. It stays usable until the form goes.
  lf.list = list.get();

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "\n From Node@[12, ]Name\n\n Link Name@[12, ]") &&
            frm_printf(r, "Dist Typ Rd Spd Dir St-X  Toll   To-Node  Name") &&
            frm_printf(r, "@p[1,11]@f{nowrite}d3[@[8,#]]", from_id, &kSelectIdField, "Click to Select a new ID", nullptr, "") &&
            frm_printf(r, "@p[1,27]@fpd3[@[22,#]]", from_name, &kit::string_field, nullptr, nullptr, "") &&
            frm_printf(r, "@p[4,0]@f{bob}b[]", nullptr, nullptr, std::move(list)) &&
            buttons_row(r, 14,
                        {{2, "   OK   ", kSave, 1, -1},
                         {13, "  Node  ", "View the Node Information", kNodeCodeNode, 3},
                         {24, "  Add  ", "Add a new link", kNodeCodeAdd, 2},
                         {34, " Delete ", "Delete the selected link", kNodeCodeDelete, 1},
                         {45, "  Next  ", "Display the Next ID", kNodeCodeNext, 2},
                         {56, "  Prev  ", "Display the Previous ID", kNodeCodePrev, 5}});
  // Cancel is built apart from the other buttons because it needs a field name, by which the Tab
  // handler recognises the end of the button row.
  ok = ok && frm_printf(r, "@p[14,67]@f{Cancel}d2[ Cancel ]", nullptr, &dlg_button_class, kCancel, "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Link Information ", 15, 78, kLinkHelp);
  lf.form = r;
  lf.list_field = r->find("bob");
  const int first_field = r->find("nowrite");

  // Tab on Cancel wraps round to the first cell of the list by way of kNodeCodeToList. Inside the
  // list this hook steps aside, and the list's own handler below decides which keys go to the
  // common one.
  r->special_keys = [&](kit::Form& form, std::uint16_t k) -> int {
    if (k == key::Tab && form.current >= 0 && form.name_of(form.current) == "Cancel") {
      kit::form_end(form, kNodeCodeToList);
      return 1;
    }
    if (form.current == lf.list_field) return 0;
    return dlg_common_keys(form, k);
  };
  lf.list->on_key = [&](kit::Form& form, kit::ListWin& l, std::uint16_t k) -> bool {
    if (k == key::Tab) {
      // Tab goes to the next editable column of the same row. From the to-node column there is
      // none, as the name behind it is read-only, so Tab leaves the list for the outer fields if
      // the current cell passes its check. A refused move still uses up the key.
      int next = -1;
      for (int c = l.cur_col + 1; c < kCols && next < 0; ++c)
        if (l.columns[std::size_t(c)].editable) next = c;
      if (next >= 0 && l.move_cell(form, form.current, l.cur, next)) {
        kit::form_paint_field(form, form.current);
      } else if (next < 0 && l.check_current(form)) {
        kit::form_end(form, kNodeCodeToOuter);
      }
      return true;
    }
    if (k == key::Enter && l.cur_col == kTo) {
      kit::form_end(form, kNodeCodeToNode);
      return true;
    }
    if (k == key::Enter && l.hit_double && l.hit_col == kTo) {
      // The flag is cleared so that a later Enter is not taken for another double click.
      l.hit_double = false;
      kit::form_end(form, kNodeCodeToNode);
      return true;
    }
    switch (k) {
      case key::Esc: case key::ShiftTab: case 0x3C00: case 0x3D00:
        return dlg_common_keys(form, k) != 0;
      default:
        break;
    }
    if (l.cur_col == kTo) {
      // The to-node is shown, not typed: it only opens that node.
      const std::uint8_t ch = key::char_of(k);
      if ((ch >= 0x20 && ch != 0x7F) || k == key::Backspace || k == key::Del) {
        beep();
        return true;
      }
    }
    if (is_alt_letter(k)) {
      // A cell typed into is checked on the way out.
      if (l.edited() && !l.check_current(form)) return true;
      return dlg_alt_key_exit(form, k) != 0;
    }
    return false;
  };
  // These hooks hold references to lf, a local of this function, so the form must not run after
  // the function has returned.
  lf.list->cell_check = [&](kit::ListWin&, int row, int c) { return check_cell(lf, row, c); };
  lf.list->on_cell = [&](kit::ListWin&, int, int c) { show_cell_prompt(lf, c); };
  r->on_field_enter = [&](kit::Form&, int field) {
    if (field == lf.list_field) show_cell_prompt(lf, lf.list->cur_col);
  };

  load_list(lf);
  bool reload = false;
  int code = 0;
  for (;;) {
    if (reload) load_list(lf);
    reload = false;
    const bool empty = lf.list->row_count() == 0;
    // An empty list has no cell to stand on, so it is closed to the cursor, which moves to the ID
    // field instead.
    r->field(lf.list_field).protect = empty;
    if (empty) {
      if (r->current == lf.list_field) r->current = first_field;
    } else if (r->current == lf.list_field && lf.list->cur_col == 0 && lf.list->cur == 0) {
      lf.list->set_current(0, 0);
    }
    code = kit::form_run(*r);
    // A cell typed into and not left yet is taken in (or refused) first.
    if (code != 0 && lf.list->row_count() > 0 && !lf.list->check_current(*r)) continue;
    if (code != 0 && !check_list(lf)) continue;
    // The row is noted in NodeEdit because lf is gone by the time net_edit_node opens the to-node.
    if (code == kNodeCodeToNode) e.to_row = lf.list->cur;
    // Cancel has code 0 and so does not report a changed road type. The flag is cleared at the end
    // so that the next run of the form starts afresh.
    if (code != 0 && lf.e->links_changed) e.result = 1;
    const std::uint16_t k = std::uint16_t(code);
    if (code == 0 || code == 1 || code == kNodeCodeNode || is_alt(k, 'O')) break;
    if (code == kNodeCodeAdd || is_alt(k, 'A')) {
      add_link(lf);
      reload = true;
      continue;
    }
    if (code == kNodeCodeDelete || is_alt(k, 'D')) {
      delete_link(lf);
      reload = true;
      continue;
    }
    if (code == kNodeCodeNext || code == kNodeCodePrev || code == kNodeCodeSelectId || code == kNodeCodeToNode ||
        is_alt(k, 'V') || is_alt(k, 'N'))
      break;
    if (code == kNodeCodeToOuter) {
      r->current = first_field;
      continue;
    }
    if (code == kNodeCodeToList) {
      r->current = empty ? first_field : lf.list_field;
      if (!empty) lf.list->set_current(0, 0);
      continue;
    }
  }
  lf.e->links_changed = false;
  kit::form_close(*r);
  return code;
}

// ---- The edit loop --------------------------------------------------------------------------

char* list_id(RecordList& l) { return l.key + l.prefix_len; }

// The list's record becomes the node after a step of the list.
void from_list_record(NodeEdit& e) {
  NodeRecord n;
  std::memcpy(&n, e.list->record, sizeof n);
  take(e, n, false);
}

}  // namespace

// Edits the node under the list's key, or a new one when the key is blank, and goes on from node
// to node until OK or Cancel. On return the key holds the ID of the node shown last, and the
// result tells whether something the caller watches for has changed.
int net_edit_node(RecordList& list, int first_form) {
  NodeEdit e;
  e.list = &list;
  e.env = list.file;
  // Any value other than kLinkForm opens the node form.
  e.form = first_form == kLinkForm ? kLinkForm : kNodeForm;
  char id[8];
  std::memcpy(id, list_id(list), 8);
  for (char& c : id)
    if (c == '\0') c = ' ';
  if (id[0] == ' ') {
    new_node(e, id);
  } else {
    NodeRecord n;
    if (!net_read_node(e.env, id, n)) {
      dlg_message_number(kMsgNodeUnreadable);
      return 0;
    }
    take(e, n, false);
  }

  for (;;) {
    const int code = e.form == kNodeForm ? node_form_run(e) : link_form_run(e);
    // The save comes before the code is acted on, so edits are written before another node
    // replaces them in memory. Cancel skips it.
    if (code != 0) save(e);
    const std::uint16_t k = std::uint16_t(code);
    if (code == 0 || code == 1) break;
    if (code == kNodeCodeNode || is_alt(k, 'O')) {
      e.form = kNodeForm;
    } else if (code == kNodeCodeLinks || is_alt(k, 'L')) {
      e.form = kLinkForm;
    } else if (code == kNodeCodeIncrement || is_alt(k, 'I')) {
      // The search for a free ID starts from the node on screen. When it succeeds, the ID found
      // stands in the list's key and becomes a new node, which reaches the file with the next
      // save.
      std::memcpy(list_id(list), e.node.id, 8);
      if (dlg_list_locate(list) == 0) {
        new_node(e, list_id(list));
      } else {
        dlg_message_number(kListNoFreeId);
      }
    } else if (code == kNodeCodeNext || code == kNodeCodePrev || is_alt(k, 'N') || is_alt(k, 'V')) {
      // The list may stand elsewhere after a jump to another ID or a to-node, so it is first set
      // to the node shown. The form stays the same, so Next in the link form shows the next node's
      // links.
      std::memcpy(list_id(list), e.node.id, 8);
      const bool forward = code == kNodeCodeNext || is_alt(k, 'N');
      const std::int16_t msg = forward ? dlg_list_next(list) : dlg_list_previous(list);
      if (msg != 0) dlg_message_number(msg);
      if (msg == 0) from_list_record(e);
    } else if (code == kNodeCodeSelectId) {
      char want[8];
      std::memset(want, ' ', sizeof want);
      // A blank or cancelled entry leaves the current node in place. An ID that cannot be read
      // starts a new node under that ID.
      if (dlg_enter_id(want, 8) == 1 && want[0] != ' ') {
        NodeRecord n;
        if (net_read_node(e.env, want, n)) take(e, n, false);
        else new_node(e, want);
      }
    } else if (code == kNodeCodeToNode) {
      // The to-node of the link form's current row.
      NodeRecord n;
      // The row is checked against the present number of links before it is used as a slot index,
      // and it is reset afterwards so that it serves one jump only.
      if (e.to_row >= 0 && e.to_row < net_count_links(e.node)) {
        char to[8];
        std::memcpy(to, e.node.links[e.to_row].to_node, 8);
        if (net_read_node(e.env, to, n)) take(e, n, false);
        else dlg_message_number(kMsgNodeUnreadable);
      }
      e.to_row = -1;
    }
  }
  // The list goes on from the node shown last.
  if (e.node.id[0] != ' ' && e.node.id[0] != '\0') std::memcpy(list_id(list), e.node.id, 8);
  return e.result;
}
