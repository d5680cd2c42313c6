/*
 * Shows what a change does to one or two routes, as a popup of old, new and difference rows, and
 * takes the user's decision on it. Totals are first turned into fixed-width text, then laid out as
 * label fields, and the code the form ends with becomes the decision. The remaining functions
 * recalculate a changed route and let the route editor work on it: the working copy is written to
 * the route file, edited there by ID and read back, in that order. The copy is read back whatever
 * the decision, so a caller that gets a reject also gets the edited route.
 */
#include "routes/ui/net_change.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "routes/ui/route_editor.h"
#include "schedule/route_save.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/frm_language.h"

namespace {

constexpr int kHelpButtons = 144, kHelpPlain = 60;

void fixed(std::int32_t v, int decimals, char* out, int width) {
  fld_format_fixed(v, std::int16_t(decimals), out, std::int16_t(width));
  out[width] = '\0';
}

// Cuts or pads to the width, so the result has that length whatever src holds; shown() relies on
// this for the field's size. out needs width + 1 bytes.
void text(char* out, int width, const char* src) {
  std::memset(out, ' ', std::size_t(width));
  std::memcpy(out, src, std::min<std::size_t>(std::strlen(src), std::size_t(width)));
  out[width] = '\0';
}

// An ID may fill all 6 characters without a terminator, hence strnlen. For a blank ID the search
// gives npos, and npos + 1 is 0, so the result is empty.
std::string trimmed(const char* id) {
  std::string s(id, strnlen(id, 6));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

void numbers(NetChangeRow& row, std::int32_t hours, std::int32_t distance, std::int32_t cost, std::int32_t weight,
             std::int32_t volume, std::int32_t pieces, std::int32_t pallets) {
  // The formatter takes 16 bits, so the hours are limited to that range first.
  fld_format_signed_hm(fld_sat16(hours), row.hours, 6);
  row.hours[6] = '\0';
  fixed(distance, 1, row.distance, 6);
  fixed(cost, 0, row.cost, 8);
  fixed(weight, 0, row.weight, 6);
  fixed(volume, 0, row.volume, 5);
  fixed(pieces, 0, row.pieces, 5);
  fixed(pallets, 1, row.pallets, 5);
}

// A difference of zero shows blank, as the hours do.
void blank_zero(char* field, std::int32_t v, int width) {
  if (v == 0) {
    // Blanks of the full width, not an empty string, because shown() sizes the field by the length
    // of the text.
    std::memset(field, ' ', std::size_t(width));
    field[width] = '\0';
  }
}

// After less before, so growth is positive: a cost going from 500 to 540 gives 40. Stops, class
// and type have no difference and stay blank.
void difference(const RouteSummaryTotals& b, const RouteSummaryTotals& a, NetChangeRow& row) {
  std::memset(&row, 0, sizeof row);
  text(row.stops, 2, "");
  text(row.route_class, 1, "");
  text(row.route_type, 1, "");
  const std::int32_t d[] = {a.hours - b.hours, a.distance - b.distance, a.cost - b.cost, a.weight - b.weight,
                            a.volume - b.volume, a.pieces - b.pieces, a.pallets - b.pallets};
  numbers(row, d[0], d[1], d[2], d[3], d[4], d[5], d[6]);
  blank_zero(row.distance, d[1], 6);
  blank_zero(row.cost, d[2], 8);
  blank_zero(row.weight, d[3], 6);
  blank_zero(row.volume, d[4], 5);
  blank_zero(row.pieces, d[5], 5);
  blank_zero(row.pallets, d[6], 5);
}

// The net is worked out from the totals, since the two difference rows are already text: +30 on
// one route and -50 on the other give -20. Stops, class and type stay unset in the sums, as the
// difference does not read them.
void sum_rows(const RouteSummaryTotals& b1, const RouteSummaryTotals& a1, const RouteSummaryTotals& b2,
              const RouteSummaryTotals& a2, NetChangeRow& row) {
  RouteSummaryTotals before, after;
  before.hours = b1.hours + b2.hours, after.hours = a1.hours + a2.hours;
  before.distance = b1.distance + b2.distance, after.distance = a1.distance + a2.distance;
  before.cost = b1.cost + b2.cost, after.cost = a1.cost + a2.cost;
  before.weight = b1.weight + b2.weight, after.weight = a1.weight + a2.weight;
  before.volume = b1.volume + b2.volume, after.volume = a1.volume + a2.volume;
  before.pieces = b1.pieces + b2.pieces, after.pieces = a1.pieces + a2.pieces;
  before.pallets = b1.pallets + b2.pallets, after.pallets = a1.pallets + a2.pallets;
  difference(before, after, row);
}

bool shown(FormRecord* r, int row, int col, const char* value) {
  // One # for each character, so the text itself sets the width of the field. The value then goes
  // into the last field, which is the one just added.
  std::string tmpl(std::strlen(value), '#');
  const std::string fmt = "@p[%d,%d]@fp[" + tmpl + "]";
  if (!frm_printf(r, fmt.c_str(), std::int16_t(row), std::int16_t(col), nullptr, &kit::label_field)) return false;
  r->field(r->field_count() - 1).set_value(value);
  return true;
}

// One row of fields at the columns given (stops, class, type, hours ... pallets).
bool put_row(FormRecord* r, int row, const int* cols, const NetChangeRow& v, bool with_head) {
  // Difference rows leave these three out; cols keeps its ten entries, so the numbers use the same
  // indexes in both cases.
  if (with_head && (!shown(r, row, cols[0], v.stops) || !shown(r, row, cols[1], v.route_class) ||
                    !shown(r, row, cols[2], v.route_type)))
    return false;
  return shown(r, row, cols[3], v.hours) && shown(r, row, cols[4], v.distance) && shown(r, row, cols[5], v.cost) &&
         shown(r, row, cols[6], v.weight) && shown(r, row, cols[7], v.volume) && shown(r, row, cols[8], v.pieces) &&
         shown(r, row, cols[9], v.pallets);
}

// A click ends the form with the button's own code, 251, 40 or 242, so these strings must match
// the decision constants that the hot keys are turned into.
bool decision_buttons(FormRecord* r, int row, int accept, int info, int reject) {
  return frm_printf(r, "@p[%d,%d]@fh1d2[ Accept ]", std::int16_t(row), std::int16_t(accept), nullptr, &dlg_button_class,
                    "Accept Route Changes and Exit", "251") &&
         frm_printf(r, "@p[%d,%d]@fh1d2[ Stop Info ]", std::int16_t(row), std::int16_t(info), nullptr, &dlg_button_class,
                    "View the Route Stop Summary", "40") &&
         frm_printf(r, "@p[%d,%d]@fh1d2[ Reject ]", std::int16_t(row), std::int16_t(reject), nullptr, &dlg_button_class,
                    "Reject Move Request and Exit", "242");
}

int run(FormRecord* r, const std::string& title, int rows, int cols, int help, bool buttons) {
  frm_menu_end(r);
  dlg_setup_popup(*r, title.c_str(), rows, cols, help);
  r->special_keys = dlg_common_keys;
  // The cursor starts on the first button.
  for (int i = 0; i < r->field_count(); ++i)
    if (!r->field(i).protect) {
      r->current = i;
      break;
    }
  const int x = kit::form_run(*r);
  kit::form_close(*r);
  // Without decision buttons there is nothing for the hot keys to stand for, so the code goes back
  // as it came.
  return buttons ? rte_net_change_hot_keys(x) : x;
}

}  // namespace

// Maps three key codes to the results of the three buttons. Other codes, those of the buttons
// themselves among them, pass through unchanged.
int rte_net_change_hot_keys(int code) {
  switch (code) {
    case 0x1E00: return kNetAccept;
    case 0x1F00: return kNetStopInfo;
    case 0x1300: return kNetReject;
    default: return code;
  }
}

void rte_net_change_row(const RouteSummaryTotals& t, NetChangeRow& row) {
  std::memset(&row, 0, sizeof row);
  char stops[8];
  fixed(t.customer_stops, 0, stops, 2);
  text(row.stops, 2, stops);
  text(row.route_class, 1, t.route_class);
  text(row.route_type, 1, t.route_type);
  numbers(row, t.hours, t.distance, t.cost, t.weight, t.volume, t.pieces, t.pallets);
}

void rte_net_change_difference(const RouteSummaryTotals& b, const RouteSummaryTotals& a, NetChangeRow& row) {
  difference(b, a, row);
}

// Returns 0 when the form cannot be built, which is not a decision. Without decision buttons the
// OK gives 1.
int rte_net_change_one(const RouteSummaryTotals& before, const RouteSummaryTotals& after, bool buttons) {
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  NetChangeRow old_row, new_row, diff;
  rte_net_change_row(before, old_row);
  rte_net_change_row(after, new_row);
  difference(before, after, diff);
  // The positions follow the heading text, with class and type at 11 and 13 on either side of the
  // slash in C/T.
  static constexpr int cols[] = {7, 11, 13, 16, 23, 30, 39, 47, 54, 61};
  bool ok = frm_printf(r, "@p[1,0]      #St  C/T  Hours Distance  Cost   Weight Volume Pieces Pallets") &&
            frm_printf(r, "@p[2,0]@[68,\304]") && frm_printf(r, "@p[5,0]@[68,\304]") &&
            frm_printf(r, "@p[3,2]Old") && frm_printf(r, "@p[4,2]New") && frm_printf(r, "@p[6,2]Net Change") &&
            put_row(r, 3, cols, old_row, true) && put_row(r, 4, cols, new_row, true) && put_row(r, 6, cols, diff, false);
  ok = ok && (buttons ? decision_buttons(r, 8, 2, 29, 59)
                      : frm_printf(r, "@p[8,30]@fd2[   OK   ]", nullptr, &dlg_button_class,
                                   "Return to the Route Stop Summary", "1"));
  if (!ok) return 0;
  const std::string title = " Net Change Information for Route:  " + trimmed(before.display_id);
  return run(r, title, 9, 68, buttons ? kHelpButtons : kHelpPlain, buttons);
}

int rte_net_change_two(const RouteSummaryTotals& b1, const RouteSummaryTotals& a1, const RouteSummaryTotals& b2,
                       const RouteSummaryTotals& a2) {
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  NetChangeRow o1, n1, d1, o2, n2, d2, net;
  rte_net_change_row(b1, o1);
  rte_net_change_row(a1, n1);
  difference(b1, a1, d1);
  rte_net_change_row(b2, o2);
  rte_net_change_row(a2, n2);
  difference(b2, a2, d2);
  sum_rows(b1, a1, b2, a2, net);
  // Each column lies three to the right of the one-route popup's, to make room for the
  // six-character IDs at column 2.
  static constexpr int cols[] = {10, 14, 16, 19, 26, 33, 42, 50, 57, 64};
  char id1[7], id2[7];
  text(id1, 6, b1.display_id);
  text(id2, 6, b2.display_id);
  bool ok = frm_printf(r, "@p[1,0]         #St  C/T  Hours Distance  Cost   Weight Volume Pieces Pallets") &&
            frm_printf(r, "@p[2,0]@[71,\304]") && frm_printf(r, "@p[6,0]@[71,\304]") &&
            frm_printf(r, "@p[10,0]@[71,\304]") && frm_printf(r, "@p[4,2]-- New") && frm_printf(r, "@p[8,2]-- New") &&
            frm_printf(r, "@p[5,2]Difference") && frm_printf(r, "@p[9,2]Difference") &&
            frm_printf(r, "@p[11,2]Net Change") && shown(r, 3, 2, id1) && shown(r, 7, 2, id2) &&
            put_row(r, 3, cols, o1, true) && put_row(r, 4, cols, n1, true) && put_row(r, 5, cols, d1, false) &&
            put_row(r, 7, cols, o2, true) && put_row(r, 8, cols, n2, true) && put_row(r, 9, cols, d2, false) &&
            put_row(r, 11, cols, net, false) && decision_buttons(r, 13, 2, 30, 61);
  if (!ok) return 0;
  const std::string title =
      " Net Change Information for Routes:  " + trimmed(b1.display_id) + " & " + trimmed(b2.display_id);
  return run(r, title, 14, 71, kHelpButtons, true);
}

std::int16_t rte_recalc_changed_routes(RouteRecord& route, RouteSummaryTotals* after, const char* label) {
  if (label != nullptr) {
    char line[80];
    std::snprintf(line, sizeof line, " %s Route: %s ... Recalculating", label, trimmed(route.id).c_str());
    dlg_working_popup(line);
  }
  // The totals are read from the recalculated route, so this comes first. They are filled whatever
  // the status, which the caller has to look at.
  const std::int16_t st = rte_recalc_route(route);
  if (after != nullptr) rte_fill_summary_totals(route, *after);
  return st;
}

namespace {

// The route editor in map mode over the routes of `ids` (`n` IDs of 6 characters, the first
// the one it opens on): its OK accepts (251), anything else rejects (242).
int edit_in_map_mode(const char* ids, int n) {
  KeyedFile* file = env_state().route_file;
  RouteRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  std::memcpy(buffer.id, ids, 6);
  auto list = app_new_record_list('r', 6, 0, file, std::int16_t(n));
  // The list's record and key both point at this local buffer, which holds the ID the editor opens
  // on. It is declared before the list and so outlives it.
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  // The list steps through its IDs in ascending order.
  std::vector<std::string> sorted;
  for (int i = 0; i < n; ++i) sorted.emplace_back(ids + 6 * i, 6);
  std::sort(sorted.begin(), sorted.end());
  // The same ID given twice is listed once, so ids_used, counted in characters, is 12 for two
  // different IDs and 6 for a repeated one.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) std::memcpy(list->ids + 6 * i, sorted[i].data(), 6);
  list->ids_used = std::int16_t(6 * sorted.size());
  list->mode = kListOnlyMarked;
  list->kind = 'm';
  return rte_edit_route(*list, kRtePageStops) == kRteMapAccept ? kNetAccept : kNetReject;
}

// Writes a working copy for the editor: false (with the message shown) when it failed.
bool write_for_editor(RouteRecord& route) {
  const std::int16_t st = rte_save_route(env_state().route_file, route);
  // 0, 1 and -1 all count as saved; another status is shown to the user.
  if (st == 0 || st == 1 || st == -1) return true;
  dlg_message_number(st);
  return false;
}

// Reads into a record of its own, so that a failed read leaves the caller's route as it was.
void read_back(RouteRecord& route) {
  RouteRecord back;
  if (rte_read_route_id(env_state().route_file, route.id, back)) route = back;
}

}  // namespace

int rte_edit_changed_routes(RouteRecord& route, const char* ids, int n) {
  // ids must hold 6 characters for each of the n IDs. Only route is written and read back here; a
  // second ID is shown as the file has it.
  n = std::clamp(n, 1, 2);
  if (!write_for_editor(route)) return kNetReject;
  const int decision = edit_in_map_mode(ids, n);
  read_back(route);
  return decision;
}

// Both routes go into the file before the editor opens, because it is given only their IDs. The
// target comes first in ids, so the editor starts on it.
int stp_edit_moved_routes(RouteRecord& target, RouteRecord& originating) {
  if (!write_for_editor(target) || !write_for_editor(originating)) return kNetReject;
  char ids[12];
  std::memcpy(ids, target.id, 6);
  std::memcpy(ids + 6, originating.id, 6);
  const int decision = edit_in_map_mode(ids, 2);
  read_back(target);
  read_back(originating);
  return decision;
}
