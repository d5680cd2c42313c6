/*
 * Edits the order of a route's stops in a form that is rebuilt after each accepted action. The
 * outer loop runs the form, applies the action its exit code names to the route in memory and
 * shows any refusal, until OK saves the route or Cancel restores the copy taken at the start.
 * Hotel and Relay are the exception: the form's own check carries them out before the form ends.
 * Row numbers in the list are positions in the sequence, and the selected row and a pending move
 * are kept in one shared run state.
 */
#include "routes/ui/stop_sequencing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "locations/loc_record.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/rec_shared.h"
#include "routes/route_services.h"
#include "routes/stop_sequence.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_totals.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/fil_view.h"
#include "shell/frm_language.h"
#include "shell/msg_library.h"
#include "shell/msg_note.h"

namespace {

constexpr int kHelp = 65, kAddHelp = 66, kListHelp = 23;
constexpr std::int16_t kMsgFull = 305, kMsgNotDomicile = 686, kMsgNoSelection = 7125, kMsgFirst = 740;
constexpr std::int16_t kMsgDeleteWhich = 7126, kMsgMoveWhich = 7127, kMsgEnds = 734, kMsgMovePending = 7128;
constexpr std::int16_t kMsgSamePlace = 735, kMsgNotLayover = 7129, kMsgNoLayoverLocation = 7130;
constexpr std::int16_t kMsgNoLocation = 540, kMsgOnRoute = 821, kMsgReadError = 746, kMsgDamaged = 6475;
constexpr std::int16_t kMsgLocationsOf = 9000;

// The count is limited to the size of the stop table, so loops over positions stay in bounds even
// with a bad count in the record.
int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// The 9-byte key is the kind letter followed by the 8-character ID. The result is true only when
// the record was found.
bool read_location(const char* id8, LocationRecord& l) {
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id8, 8);
  return rec_access('l', 'r', env_state().file, &l, 9, 9) > 0;
}

// Alt keys become the codes of the matching buttons, so later checks see one code per action.
// Everything else passes through, including 0 for Cancel and 1 for OK.
int code_of(int x) {
  switch (x) {
    case 0x1E00: return kSeqAdd;     // Alt-A
    case 0x2000: return kSeqDelete;  // Alt-D
    case 0x3200: return kSeqMove;    // Alt-M
    case 0x2100: return kSeqFlip;    // Alt-F
    case 0x2300: return kSeqHotel;   // Alt-H
    case 0x1300: return kSeqRelay;   // Alt-R
    default: return x;
  }
}

std::string label_of(const StopSlot& s) {
  LocationRecord l;
  // Without a readable record the bare ID serves as the label.
  if (!read_location(s.location, l)) return std::string(s.location, 8);
  char label[24];
  loc_label_text(l, label);
  return std::string(label, 24);
}

// One row per position: the stop code and the location's label.
std::vector<std::string> stp_fill_sequence_list(const RouteRecord& r) {
  std::vector<std::string> rows;
  // Counts only the "S " stops, and is raised before use, so the first of them is number 0
  // whatever breaks or layovers lie between.
  int c = -1;
  for (int i = 0; i < stops_of(r); ++i) {
    const std::uint8_t slot = rte_slot_at(r, i);
    std::string code = "  ", label;
    // An unresolved position still gets a row, a blank one, because row numbers are used directly
    // as positions.
    if (slot != kRteFree) {
      const StopSlot& s = r.stops[slot];
      if (rte_stop_is(s, "S ")) {
        char t[3] = {' ', ' ', '\0'};
        fil_stop_code_text(r, ++c, t, 2, i);
        code.assign(t, 2);
        label = label_of(s);
      } else {
        code.assign(s.stop_type, 2);
        if (rte_stop_is(s, "LU")) label = label_of(s);
      }
    }
    label.resize(24, ' ');
    rows.push_back(" " + code + " " + label + " ");
  }
  return rows;
}

// The rows are chosen, not typed into.
bool stp_sequence_list_keys(kit::Form& f, kit::ListWin&, std::uint16_t k) {
  const std::uint8_t ch = key::char_of(k);
  // Returning true swallows the key, so typing and deleting cannot change the text of a row.
  if (k == key::Backspace || k == key::Del || (ch >= 0x20 && ch != 0x7F && key::scan_of(k) != 0x0F && ch != ' '))
    return true;
  // These keys belong to the form: character 0 with a scan code from 0x10 to 0x32 covers Alt with
  // a letter, so the buttons' hot keys work while the list has the focus.
  if (k == key::Tab || k == key::ShiftTab || k == key::Esc || (ch == 0 && key::scan_of(k) >= 0x10 &&
                                                                key::scan_of(k) <= 0x32))
    return dlg_common_keys(f, k) != 0;
  return false;
}

std::unique_ptr<kit::ListWin> text_list(const std::vector<std::string>& rows, int shown, int width) {
  kit::ListColumn c;
  c.col = 0, c.width = width, c.editable = true;
  // At least one row is shown, even for an empty list.
  auto list = std::make_unique<kit::ListWin>(std::vector<kit::ListColumn>{c}, std::max(1, shown), width);
  const DlgColourScheme& scheme = dlg_colours();
  list->attr = scheme.background;
  list->attr_current = scheme.highlight;
  list->bar_attr = scheme.background;
  for (const std::string& t : rows) {
    kit::ListRow row = list->blank_row();
    row.cells[0] = t.substr(0, std::size_t(width));
    row.cells[0].resize(std::size_t(width), ' ');
    list->data.push_back(std::move(row));
  }
  // The column is editable, so it is this handler that keeps typed characters out.
  list->on_key = stp_sequence_list_keys;
  return list;
}

// Space marks the current row, and only that one.
bool stp_mark_list_row(kit::Form& form, kit::ListWin& l, std::uint16_t k) {
  if (k == key::Space) {
    // Clearing every mark first keeps at most one row marked, which the picker relies on when it
    // takes the first marked row it meets.
    for (kit::ListRow& row : l.data) row.marked = false;
    if (l.cur < l.row_count()) l.data[std::size_t(l.cur)].marked = true;
    kit::form_paint_field(form, form.current);
    return true;
  }
  const std::uint8_t ch = key::char_of(k);
  if (k == key::Backspace || k == key::Del || (ch > 0x20 && ch != 0x7F)) return true;
  if (k == key::Tab || k == key::ShiftTab || k == key::Esc || (ch == 0 && key::scan_of(k) >= 0x10 &&
                                                                key::scan_of(k) <= 0x32))
    return dlg_common_keys(form, k) != 0;
  return false;
}

// A list of rows with OK, one more button and Cancel, Space or a click marking one row: the
// marked row (the current one when none is marked), -1 after Cancel or Esc, or `other`.
int pick_row(const char* title, const std::string& heading, const std::vector<std::string>& rows, int width,
             const char* ok_prompt, const char* other_text, int other_hot, const char* other_prompt, int other) {
  FormPtr f(frm_menu_new());
  if (!f) return -1;
  FormRecord* r = f.get();
  auto list = text_list(rows, 5, width);
  // The list itself moves into the form below; this pointer is how its marks are read afterwards,
  // and it may be used only while the form exists.
  kit::ListWin* lw = list.get();
  // Replaces the handler set by the list builder, which does not treat Space as a mark.
  lw->on_key = stp_mark_list_row;
  const std::string other_code = std::to_string(-10);
  bool ok = frm_printf(r, "%s", heading) && frm_printf(r, "@p[2,0]@f{StopList}b[]", nullptr, nullptr, std::move(list)) &&
            rte_page_button(r, 8, 1, "   OK   ", -1, ok_prompt, "-2") &&
            (other_text == nullptr || rte_page_button(r, 8, 16, other_text, other_hot, other_prompt, other_code.c_str())) &&
            rte_page_button(r, 8, width - 8, " Cancel ", -1, "Exit Without Saving", "-1");
  if (!ok) return -1;
  frm_menu_end(r);
  dlg_setup_popup(*r, title, 9, width + 1, kListHelp);
  r->special_keys = [](kit::Form& form, std::uint16_t k) -> int {
    // With the list in focus its own handler has already dealt with the key, so the form's handler
    // stays out.
    if (form.field(form.current).embed != nullptr) return 0;
    return dlg_common_keys(form, k);
  };
  const int x = kit::form_run(*r);
  kit::form_close(*r);
  // Alt-R stands for the extra button. In a list without that button the caller passes a negative
  // value for it, so the key ends the list with no choice made.
  if (x == -10 || x == 0x1300) return other;
  if (x != -2) return -1;
  for (int i = 0; i < lw->row_count(); ++i)
    if (lw->data[std::size_t(i)].marked) return i;
  return 0;
}

// OK of the Input Request with a location ID: 0 when the ID names a location not on the route,
// else the message that refuses it. The ID is upper-cased in place.
int stp_add_stop_input_check(const RouteRecord& route, char* id8) {
  const int st = fld_check_id(id8, 8);
  if (st != 0) return st;
  LocationRecord l;
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id8, 8);
  // The seek result is kept because it tells the cases apart: above 0 found, 0 absent, -1 a read
  // error, and any other value is reported as damage.
  const std::int16_t found = kf_seek(env_state().file, &l, 9, 9);
  // A location that exists is still refused when one of the route's stops already uses it.
  if (found > 0) return rte_find_stop_location(id8, route) >= 0 ? kMsgOnRoute : 0;
  return found == 0 ? kMsgNoLocation : found == -1 ? kMsgReadError : kMsgDamaged;
}

// The title of the location list of Add: the environment's name in message 9000.
std::string env_locations_title() {
  const std::string env(env_state().env_name, 8);
  const MsgArg name(env);
  return msg_format(msg_text_trimmed(kMsgLocationsOf, 50), &name, 1);
}

// The " Input Request " of Add: 1 with the location ID, "BR" or "LO" in text8.
int stp_add_stop_input(const RouteRecord& route, char* text8) {
  char id[8];
  std::memset(id, ' ', 8);
  // All three radio fields are bound to this variable, which makes them exclude one another; 0
  // preselects the location.
  std::int16_t which = 0;  // 0 location, 1 break, 2 layover: one radio group
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const char* radio = "@p[%d,2](@p[%d,3]@fd[#]@p[%d,4]) %s";
  const bool ok =
      frm_printf(r, radio, 1, 1, &which, &kit::radio_field, "Add a Service Location to the Route", 1, "Location ID") &&
      frm_printf(r, "@p[1,17]@fd3[########]", id, &kit::string_field, "Enter a Valid ID", nullptr, "U_") &&
      frm_printf(r, radio, 2, 2, &which, &kit::radio_field, "Add a Break to the Route", 2, "Break") &&
      frm_printf(r, radio, 3, 3, &which, &kit::radio_field, "Add a Layover to the Route", 3, "Layover") &&
      rte_page_button(r, 5, 1, "   OK   ", -1, "Save Changes and Exit", "1") &&
      rte_page_button(r, 5, 10, "  List  ", 2, "View List of Service Locations", "239") &&
      rte_page_button(r, 5, 19, " Cancel ", -1, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Input Request ", 6, 27, kAddHelp);
  r->special_keys = dlg_common_keys;
  kit::form_load_all(*r);
  int result = 0;
  for (;;) {
    const int x = kit::form_run(*r);
    // Stored after every run, whatever ended it, so the choice and the ID are up to date before
    // they are looked at.
    kit::form_store_all(*r);
    if (x == 239 || x == 0x2600) {  // Alt-L
      fil_list_env_locations(env_state().file, env_locations_title());
      kit::form_load_all(*r);
      continue;
    }
    if (x != 1) break;
    if (which == 1 || which == 2) {
      // Filled with blanks after the two letters, because that is how the insertion tells a break
      // or layover from a location ID that begins the same way.
      std::memset(text8, ' ', 8);
      std::memcpy(text8, which == 1 ? "BR" : "LO", 2);
      result = 1;
      break;
    }
    // The check may change the ID in place, so it works on a copy, and the caller's buffer is
    // written only after the ID passes.
    char typed[8];
    std::memcpy(typed, id, 8);
    if (const int st = stp_add_stop_input_check(route, typed); st != 0) {
      dlg_message_number(st);
      continue;
    }
    std::memcpy(text8, typed, 8);
    result = 1;
    break;
  }
  kit::form_close(*r);
  return result;
}

std::string minutes_digits(std::int16_t m) {
  char buf[8];
  fld_format_signed_hm(m, buf, 5);
  std::string s(buf, 5);
  return s;
}

// The candidates to choose from: the chosen row, -2 for Reset to LO, -1 for Cancel or Esc.
int stp_layover_locations(const LayoverCandidate* table, int found) {
  std::vector<std::string> rows;
  for (int i = 0; i < found; ++i) {
    const LayoverCandidate& c = table[i];
    char detour[8];
    fld_format_fixed(c.detour, 1, detour, 5);
    // The pieces add up to 43 characters, 1+23+2+5+1+5+1+5, which fits the list's width of 44 and
    // lines up with the heading.
    rows.push_back(" " + std::string(c.label, 23) + "  " + minutes_digits(c.drive) + " " + minutes_digits(c.duty) + " " +
                   std::string(detour, 5));
  }
  const std::string heading = "@p[0,26]Drive Shift Miles@p[1,0]\304\304Location Identifier@[5,\304]to LU\304to LU\304Added@[2,\304]";
  return pick_row(" Layover Locations ", heading, rows, 44, "Change LO to selected LU", " Reset to LO ", 1,
                  "Reset LU to standard LO", -2);
}

void hotel(RouteRecord& route, int s) {
  // The table must outlive the list, since the chosen row is an index into it.
  auto table = std::make_unique<LayoverCandidate[]>(kLayoverCandidates);
  const int found = rte_layover_candidates(table.get(), route, s);
  if (found == 0) return dlg_message_number(kMsgNoLayoverLocation);
  // A result of -1 matches neither branch below, so Cancel leaves the stop untouched.
  const int row = stp_layover_locations(table.get(), found);
  if (row >= 0) stp_set_layover_location(route, table.get(), s, row, false);
  else if (row == -2) stp_set_layover_location(route, table.get(), s, -2, true);
}

// 1 after OK, 0 after Cancel or Esc.
int stp_relay_locations(RouteRecord& route) {
  if (stops_of(route) == 0) {
    dlg_message_number(kSeqNoStops);
    return 0;
  }
  // Both vectors grow together, so a row number also finds the full 8-character ID.
  std::vector<std::string> rows, ids;
  LocationRecord l;
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  KeyedFile* env = env_state().file;
  // A key length of 1 matches on the kind letter alone: the first call starts at the first
  // location and the later ones step on until the status is no longer positive.
  for (std::int16_t st = rec_access('l', 'r', env, &l, 1, 9); st > 0; st = rec_access('l', 'n', env, &l, 1, 9)) {
    if (std::memcmp(l.type, "DOM", 3) != 0) continue;
    ids.emplace_back(l.id, 8);
    rows.push_back(std::string(l.id, 8) + " " + std::string(l.identifier, 24) + "         " + std::string(l.city, 16));
  }
  // The scan ends on a status that is no fault of the user's, so it is cleared.
  app_status() = 0;
  if (rows.empty()) {
    dlg_message_number(kSeqNoDomicile);
    return 0;
  }
  const int row = pick_row(" Relay ", "\n Loc Id   Name@[29, ]City", rows, 58, "Save Changes and Exit", nullptr, -1,
                           nullptr, -3);
  if (row < 0) return 0;
  stp_relay_to(route, ids[std::size_t(row)].c_str());
  return 1;
}

// Lives across rebuilds of the form, so the highlight returns to the same row after an action.
struct Run {
  RouteRecord& route;
  int selected = -1;
  int from = -1;  // a move waiting for its target, -1 none
};

// The form's leave check: whether the exit code `x` (Move's second step taking the place of
// what ended the form) may end the run; Hotel and Relay are carried out here.
bool stp_sequencing_check(Run& run, kit::Form& form, int n, int& x) {
  const int s = run.selected;
  if (run.from != -1) {
    // The second step of Move takes the place of whatever ended the form.
    if (s <= 0 || s == run.from || s == run.from + 1) {
      dlg_field_message(form, s <= 0 ? kMsgFirst : kMsgSamePlace);
      run.from = -1;
      return false;
    }
    x = kSeqMove;
  } else if (x == kSeqAdd) {
    // An empty route has no row to select, so any selection is accepted and the insertion creates
    // the first stops.
    if (n == 0) run.selected = 0;
    else if (n > 1) {
      // Refused here, before the input form opens, so the user does not type an ID for a stop that
      // cannot be added. The limit lets a route of 71 stops grow to 72.
      const int st = s < 0 || s >= n ? kMsgNoSelection : s == 0 ? kMsgFirst : n > 71 ? kMsgFull : 0;
      if (st != 0) {
        dlg_message_number(st);
        return false;
      }
    }
  } else if (x == kSeqDelete) {
    if (s < 0 || s >= n) {
      dlg_message_number(kMsgDeleteWhich);
      return false;
    }
  } else if (x == kSeqMove) {
    // The first and last stops are the route's ends and stay where they are.
    const int st = s < 0 || s >= n ? kMsgMoveWhich : (s == 0 || s == n - 1) ? kMsgEnds : 0;
    if (st != 0) {
      dlg_message_number(st);
      return false;
    }
    // The first step only remembers the stop. Returning false keeps the same form running, and its
    // next exit is taken as the second step.
    run.from = s;
    dlg_field_message(form, kMsgMovePending);
    return false;
  } else if (x == kSeqHotel) {
    const std::uint8_t slot = rte_slot_at(run.route, s);
    // The free-slot test must come before the stop types are read, because the slot is used as an
    // index.
    if (s < 0 || s >= n || slot == kRteFree ||
        !(rte_stop_is(run.route.stops[slot], "LO") || rte_stop_is(run.route.stops[slot], "LU"))) {
      dlg_message_number(kMsgNotLayover);
      return false;
    }
    // The route changes here, and the true result then ends the form, so it is rebuilt with the
    // new location labels.
    hotel(run.route, s);
  } else if (x == kSeqRelay) {
    stp_relay_locations(run.route);
  }
  return true;
}

// Builds and runs the form once; the accepted exit code.
int stp_sequencing_form(Run& run) {
  const int n = stops_of(run.route);
  // The list shows between 1 and 20 rows, and the rule and buttons below are placed relative to
  // that height.
  const int v = std::max(1, std::min(n, 20));
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  auto list = text_list(stp_fill_sequence_list(run.route), v, 33);
  kit::ListWin* lw = list.get();
  // The test matters after a delete: when the last row is gone, the old selection no longer exists
  // and the list keeps its own start.
  if (run.selected >= 0 && run.selected < lw->row_count()) lw->set_current(run.selected, 0);
  const bool ok = frm_printf(r, "@p[0,0]@[3,\304]SN\304Location Identifier@[20,\304]") &&
                  frm_printf(r, "@p[1,0]@f{bob}b[]", nullptr, nullptr, std::move(list)) &&
                  frm_printf(r, "@p[%d,0]@[36,\304]", std::int16_t(v + 1)) &&
                  rte_page_button(r, v + 2, 0, "  Add  ", 2, "Add Stop Before the Selected Stop", "200") &&
                  rte_page_button(r, v + 2, 8, " Delete ", 1, "Delete the Selected Stop", "204") &&
                  rte_page_button(r, v + 2, 17, "  Move  ", 2, "Move the Selected Stop", "221") &&
                  rte_page_button(r, v + 2, 26, "  Flip  ", 2, "Reverse the Sequence of All Stops", "219") &&
                  rte_page_button(r, v + 4, 0, "   OK   ", -1, "Save Changes & Exit Sequencing", "1") &&
                  rte_page_button(r, v + 4, 9, " Hotel ", 1, "List Locations Close to Layover", "211") &&
                  rte_page_button(r, v + 4, 17, " Relay ", 1, "List Available Relay Locations", "215") &&
                  rte_page_button(r, v + 4, 26, " Cancel ", -1, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Stop Sequencing ", v + 5, 34, kHelp);
  const int list_field = r->find("bob");
  // With no stops the list is protected and the focus starts on the next field, the Add button.
  r->field(list_field).protect = n == 0;
  r->current = n == 0 ? list_field + 1 : list_field;
  r->special_keys = [list_field](kit::Form& form, std::uint16_t k) -> int {
    if (form.current == list_field) return 0;
    return dlg_common_keys(form, k);
  };
  for (;;) {
    int x = code_of(kit::form_run(*r));
    // Taken after each run and before the check, which judges the row the user left highlighted.
    if (n > 0 && lw->row_count() > 0) run.selected = lw->cur;
    if (!stp_sequencing_check(run, *r, n, x)) continue;
    kit::form_close(*r);
    return x;
  }
}

}  // namespace

int stp_add_stop(RouteRecord& route, int selected, const char* text8) {
  const int n = stops_of(route);
  const bool pseudo = std::memcmp(text8, "BR", 2) == 0 || std::memcmp(text8, "LO", 2) == 0;
  // Only blanks may follow the two letters: "BR" with six blanks is a break, while "BRIDGE" is
  // treated as a location ID.
  const bool pseudo_id = pseudo && std::all_of(text8 + 2, text8 + 8, [](char c) { return c == ' '; });
  std::uint8_t slot = 0;
  // The first stop must be a domicile. It goes in twice, as start and as end, so a new route
  // begins and finishes at the same place.
  if (n == 0) {
    LocationRecord l;
    if (pseudo_id || !read_location(text8, l) || std::memcmp(l.type, "DOM", 3) != 0) return kMsgNotDomicile;
    if (rte_insert_stop(route, 0, text8, "S ", slot) != 0 || rte_insert_stop(route, 1, text8, "S ", slot) != 0) {
      app_status() = 0;
      return kMsgFull;
    }
    return 0;
  }
  // The new stop goes in front of the selected one; nothing goes in front of the first.
  if (selected < 0 || selected >= n) return kMsgNoSelection;
  if (selected == 0) return kMsgFirst;
  if (n >= kRouteStops) return kMsgFull;
  char id[8];
  // A break or plain layover keeps this blank location.
  std::memset(id, ' ', 8);
  const char* type = "S ";
  if (pseudo_id) {
    type = text8[0] == 'B' ? "BR" : "LO";
  } else {
    std::memcpy(id, text8, 8);
    LocationRecord l;
    // A location of type LYV becomes a located layover instead of a service stop.
    if (read_location(id, l) && std::memcmp(l.type, "LYV", 3) == 0) type = "LU";
  }
  if (rte_insert_stop(route, selected, id, type, slot) != 0) {
    app_status() = 0;
    return kMsgFull;
  }
  return 0;
}

void stp_set_layover_location(RouteRecord& route, const LayoverCandidate* table, int p, int row, bool reset) {
  const std::uint8_t slot = rte_slot_at(route, p);
  if (slot == kRteFree) return;
  StopSlot& s = route.stops[slot];
  // Reset uses neither the table nor the row, so it comes before the row's range test. The drive
  // time is cleared along with the location it belonged to.
  if (reset) {
    std::memcpy(s.stop_type, "LO", 2);
    std::memset(s.location, ' ', 8);
    s.drive_minutes = 0;
    return;
  }
  // The limit is the table's capacity, not the number of candidates found, so the caller must pass
  // a row that was really filled.
  if (row < 0 || row >= kLayoverCandidates) return;
  std::memcpy(s.stop_type, "LU", 2);
  std::memcpy(s.location, table[row].location, 8);
}

int stp_relay_to(RouteRecord& route, const char* id8) {
  const int n = stops_of(route);
  if (n == 0) return kSeqNoStops;
  // Both ends get the same domicile; in a route of one stop the two positions coincide and the
  // same slot is written twice.
  for (int p : {0, n - 1}) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot != kRteFree) std::memcpy(route.stops[slot].location, id8, 8);
  }
  return 0;
}

int stp_sequence_stops(RouteRecord& route) {
  // Every action, Hotel and Relay included, edits the route in place, so this copy is what lets
  // Cancel undo the whole session.
  auto saved = std::make_unique<RouteRecord>(route);
  Run run{route};
  int x = 0;
  do {
    x = stp_sequencing_form(run);
    std::int16_t st = 0;
    switch (x) {
      case 0:
        route = *saved;
        break;
      case 1:
        st = rte_save_and_reload(env_state().route_file, route);
        break;
      case kSeqAdd: {
        // One character longer than the ID and zeroed, so the text stays terminated.
        char text[9] = {};
        if (stp_add_stop_input(route, text) == 1) st = std::int16_t(stp_add_stop(route, run.selected, text));
        break;
      }
      case kSeqDelete:
        st = stp_delete_stop(route, run.selected);
        break;
      case kSeqMove:
        st = stp_move_stop_in_sequence(route, run.from, run.selected);
        // Taking the stop out moves the later ones up by one. Stop 1 placed before stop 4 ends at
        // position 3, so the selection drops from 4 to 3 and stays on the moved stop.
        if (st == 0 && run.selected > run.from) --run.selected;
        break;
      case kSeqFlip:
        st = stp_flip_sequence(route);
        break;
      // Hotel and Relay arrive here with their work already done; the loop only needs to rebuild
      // the form.
      default:
        break;
    }
    if (st > 0) dlg_message_number(st);
    // A pending move ends with the pass, whether it succeeded or was refused, so the next exit is
    // not mistaken for its second step.
    run.from = -1;
  } while (x != 0 && x != 1);
  return x == 1 ? 1 : 0;
}
