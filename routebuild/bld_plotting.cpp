/*
 * Lets the user put orders into routes by hand, on a form with a week grid of the marked routes.
 * Each pass of the outer loop builds fresh statistics, runs the form, carries out the chosen plot
 * or removal and starts again, since either one changes the routes. A click leaves its row, day,
 * half and stop line in the statistics, where the plotting and removing steps read them. Plotting
 * runs inside a hold on the route file, so a refused move can be dropped as a whole. Routes are
 * passed to the order moves by their place in the map's marked route list, so a new route must be
 * marked before it can receive an order.
 */
#include "routebuild/bld_plotting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ctb_table.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/list.h"
#include "platform/kit/menu.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "routebuild/bld_route_building.h"
#include "routebuild/bld_state.h"
#include "routebuild/rte_move_orders.h"
#include "routebuild/rte_route_select.h"
#include "routebuild/stp_window_lines.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/ui/multiple_rename.h"
#include "routes/ui/route_detail.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_totals.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "schedule/sch_time.h"
#include "schedule/windows_setup.h"
#include "shell/browse_list.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/msg_note.h"

namespace {

constexpr int kRowsShown = 5, kRowWidth = 64;
constexpr int kQuantityPick = 258, kCurrentTrailers = 259, kRouterTrailers = 260;
constexpr const char* kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// Grid columns: the route ID, three per day (morning, comma, afternoon), quantity, trailer.
constexpr int kGId = 0, kGQuantity = 22, kGTrailer = 23;

std::string fit(const std::string& s, int width) {
  std::string r = s.substr(0, std::size_t(width));
  r.resize(std::size_t(width), ' ');
  return r;
}
std::string chars(const char* p, int n) { return bld_chars(p, n); }
std::string number(std::int32_t v, int decimals, int width) { return bld_number(v, decimals, width); }
// Held to two digits so that the text fits its grid cell: 120 shows as 99.
std::string count2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2d", std::clamp(v, 0, 99));
  return buf;
}

// Day k takes cells 1 + 3k to 3 + 3k. The third day (k = 2) has cells 7, 8 and 9 at columns 21, 23
// and 24, which leaves quantity and trailer as cells 22 and 23. grid_row and the column-to-day
// lookup depend on this order.
std::vector<kit::ListColumn> grid_columns() {
  auto col = [](int at, int width, bool editable) {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable;
    return c;
  };
  std::vector<kit::ListColumn> cols = {col(1, 6, true)};
  for (int k = 0; k < 7; ++k) {
    cols.push_back(col(9 + 6 * k, 2, false));
    cols.push_back(col(11 + 6 * k, 1, false));
    cols.push_back(col(12 + 6 * k, 2, false));
  }
  cols.push_back(col(51, 8, false));
  cols.push_back(col(60, 3, false));
  return cols;
}

// The row for a new route shows its ID cell and leaves the rest blank, as it has no counts yet.
kit::ListRow grid_row(const kit::ListWin& l, const PlottingStatistics& s, const RouteWeekNode& n) {
  kit::ListRow r = l.blank_row();
  r.cells[kGId] = chars(n.id, 6);
  if (!n.is_new()) {
    for (int k = 0; k < 7; ++k) {
      const std::int32_t day = s.base_date + k;
      // A day outside the route's week shows nothing.
      if (day < n.date || day > n.date + 6) continue;
      // The counts are stored by weekday, not by grid column. With a base date on a Wednesday the
      // first column reads index 2.
      const int w = bld_weekday_after(s.base_date, k);
      r.cells[std::size_t(1 + 3 * k)] = count2(n.am[w]);
      r.cells[std::size_t(2 + 3 * k)] = ",";
      r.cells[std::size_t(3 + 3 * k)] = count2(n.pm[w]);
    }
    r.cells[kGQuantity] = number(n.shown, 0, 8);
    r.cells[kGTrailer] = chars(n.trailer, 3);
  }
  return r;
}

// One line of a stop list: label, location, weekday, time, kind.
std::string event_line(const StopEvent& e) {
  // The precisions cap how far each text is read, so a label that fills its 10 characters needs no
  // terminator.
  char line[48];
  std::snprintf(line, sizeof line, "%-10.10s %-8.8s %-3.3s %-5.5s %c", e.label, e.location, e.weekday, e.time,
                e.kind == 'D' || e.kind == 'B' ? e.kind : ' ');
  return fit(line, 33);
}

// The stop list of a node beside a screen cell: the position chosen (0 for the first line, and
// for Esc).
int stop_list(const RouteWeekNode& n, int col, int row) {
  std::vector<std::string> lines;
  for (const StopEvent& e : n.events) lines.push_back(event_line(e));
  kit::PopupStyle style;
  const DlgColourScheme& sc = dlg_colours();
  style.c_text = sc.popup[popup_byte::Field];
  style.c_current = sc.popup[popup_byte::Current];
  style.border_attr = sc.popup[popup_byte::Border];
  const int r = kit::popup_list(lines, std::min(col, 80 - 35), std::min(row + 1, 24), 4, 33, 0, style);
  return r > 0 ? r - 1 : 0;
}

// The pointer leads into the candidate vector and is good until that vector changes. Null means
// that no order is current.
const char* current_location(const std::vector<BuildCandidate>& c, const PlottingStatistics& s) {
  if (s.candidate_row < 0 || std::size_t(s.candidate_row) >= c.size()) return nullptr;
  return c[std::size_t(s.candidate_row)].location;
}

// The result counts routes, not characters: a match at offset 12 is route 2. It is the form in
// which the order moves take a route, and it goes stale as soon as an ID is inserted or removed
// before it.
int marked_position(const char* id6) {
  const RecordList* list = map_state().route_list;
  if (list == nullptr || list->ids == nullptr) return -1;
  for (int at = 0; at + 6 <= list->ids_used; at += 6)
    if (std::memcmp(list->ids + at, id6, 6) == 0) return at / 6;
  return -1;
}

// Adds a route ID to the marked route list in its sorted place: false when the list is full.
bool mark_route(const char* id6, bool& added) {
  // added stays false for a route that was marked before, though the result is true. A caller that
  // undoes its step can thus tell its own mark from one that must stay.
  added = false;
  RecordList* list = map_state().route_list;
  if (list == nullptr || list->ids == nullptr) return false;
  if (marked_position(id6) >= 0) return true;
  if (list->ids_used + 6 > list->ids_capacity) return false;
  int at = 0;
  while (at + 6 <= list->ids_used && std::memcmp(list->ids + at, id6, 6) < 0) at += 6;
  // The IDs from the insertion point on move up by one before the new one is written. Putting B
  // between A and C moves 6 characters from offset 6 to offset 12.
  std::memmove(list->ids + at + 6, list->ids + at, std::size_t(list->ids_used - at));
  std::memcpy(list->ids + at, id6, 6);
  list->ids_used = std::int16_t(list->ids_used + 6);
  list->mode = kListOnlyMarked;
  map_state().routes_changed = true;
  added = true;
  return true;
}

void unmark_route(const char* id6) {
  RecordList* list = map_state().route_list;
  const int p = marked_position(id6);
  if (p < 0 || list == nullptr) return;
  const int at = p * 6;
  // Closes the gap, which keeps the remaining IDs in sorted order.
  std::memmove(list->ids + at, list->ids + at + 6, std::size_t(list->ids_used - at - 6));
  list->ids_used = std::int16_t(list->ids_used - 6);
  map_state().routes_changed = true;
}

// The sum mixes units and is good just for a comparison with zero, to tell an empty route from a
// loaded one. It is taken in 64 bits because a large weight could overflow 32.
std::int64_t load_of(const RouteWeekNode& n) { return std::int64_t{n.weight} + n.volume + n.pieces + n.pallets; }

}  // namespace

// Looks for a text attribute near the normal one that stays readable: the low four bits are the
// text colour, the high four the background. It skips the normal value and a text colour equal to
// the background. 0x17 gives 0x18, 0x10 passes over 0x11 to 0x12, and 0x1F runs into the next
// background at 0x20, turns round and ends at 0x1E. The bounded loop falls back to the normal
// value.
std::uint8_t bld_header_attribute(std::uint8_t normal) {
  std::uint8_t c = std::uint8_t(normal + 1);
  int direction = 1;
  for (int guard = 0; guard < 1024; ++guard) {
    if ((c & 0x0F) == 0) direction = -1;
    const bool same = (c >> 4) == (c & 0x0F);
    if (same || (c & 0x0F) == 0 || c == normal) {
      c = std::uint8_t(c + direction);
      if ((c & 0x0F) == 0 && c != std::uint8_t(normal - 1)) return c;
      continue;
    }
    return c;
  }
  return normal;
}

int bld_stop_position(const std::vector<StopEvent>& events, int chosen, const char* location8) {
  int position = -1, remembered = -1, last = 0;
  for (const StopEvent& e : events)
    if (e.kind != 'W') last = std::max<int>(last, e.stop);
  for (int j = 0; j < chosen && j < int(events.size()); ++j) {
    const StopEvent& e = events[std::size_t(j)];
    if (e.kind == 'W') break;
    position = e.stop;
    if (location8 != nullptr && std::memcmp(e.location, location8, 8) == 0) remembered = e.stop + 1;
  }
  if (position < 0) {
    dlg_message_number(kMsgNoEventBefore);
    return -1;
  }
  if (remembered >= 0 && remembered - 1 != position) position = remembered;
  // The route comes back to its last stop: nothing goes after it.
  if (last > 0) position = std::min(position, last - 1);
  return std::max(position, 0);
}

// Gives a blank route its first and last stop, both at the domicile found at one end of the
// plotted order. The result is 0 or the number of the message to show; the caller shows it.
std::int16_t bld_new_route_stops(RouteRecord& route, const PlottingStatistics&, int plotted) {
  const RecordList* ids = browse_state().order_list.get();
  if (ids == nullptr || ids->ids == nullptr || (plotted + 1) * 10 > ids->ids_used || env_state().order_file == nullptr)
    return kMsgUnreadable;
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, ids->ids + 10 * plotted, 10);
  if (rec_access('o', 'r', env_state().order_file, &o, 10, 10) <= 0) {
    app_status() = 0;
    return kMsgUnreadable;
  }
  LocationRecord l;
  const char* domicile = nullptr;
  // The origin is tried first. The order of these tests also matters for l: it must still hold the
  // domicile's record when the stop minutes are read from it below, and the destination is read
  // just when the origin is no domicile.
  if (sch_read_location(o.origin, l) && std::memcmp(l.type, "DOM", 3) == 0) domicile = o.origin;
  else if (sch_read_location(o.destination, l) && std::memcmp(l.type, "DOM", 3) == 0) domicile = o.destination;
  if (domicile == nullptr) return kMsgNoDomicileAtEnds;
  for (int i = 0; i < 2; ++i) {
    std::uint8_t slot = 0;
    if (rte_insert_stop(route, i, domicile, "S ", slot) != 0) return kMsgUnreadable;
    StopSlot& s = route.stops[slot];
    // These values mark the actual date and times as not set.
    s.actual_date = INT16_MIN;
    s.actual_arrival = s.actual_departure = -1;
    // The domicile's start and end minutes.
    s.stop_minutes = loc_word(l, i == 0 ? loc_dom::kPreTrip : loc_dom::kPostTrip);
  }
  return 0;
}

// Prepares the route for a plotting step, either a new one or a marked one without load. The
// result is 0 when ready, a positive message number, or -1 when the request for an ID was not
// confirmed, which needs no message. marked tells the caller whether the route's mark has to be
// taken back on an undo.
std::int16_t bld_new_route_setup(PlottingStatistics& s, const RouteWeekNode& node, RouteRecord& route,
                                 std::int16_t& time, int& weekday, bool& written, bool& marked, int plotted) {
  written = marked = false;
  const char* location = nullptr;
  const RouteBuildState& st = bld_state();
  if (s.candidate_row >= 0 && std::size_t(s.candidate_row) < st.candidates.size())
    location = st.candidates[std::size_t(s.candidate_row)].location;
  if (location == nullptr) return kMsgNoOrderCurrent;
  const bool half_morning = s.half == 1;
  std::int32_t date = s.base_date + std::max<int>(s.day_offset, 0);
  weekday = bld_weekday_after(s.base_date, std::max<int>(s.day_offset, 0));
  if (!node.is_new()) {
    // A marked route without quantities keeps its record: the order goes after its first stop
    // at the first opening of the clicked half.
    std::memset(&route, ' ', sizeof route);
    std::memcpy(route.id, node.id, 6);
    if (!rte_read_route_id(env_state().route_file, node.id, route)) return kMsgUnreadable;
    int w = weekday;
    // The search takes the weekday by reference and may move it to a later opening, so the caller
    // gets the day from w.
    time = sch_find_window_day(w, half_morning, location, -1);
    app_status() = 0;
    weekday = w;
    return 0;
  }
  char id[6], route_class = '1';
  std::memset(id, ' ', 6);
  if (rte_add_order_request(id, &route_class, true) != 1) return -1;
  const RecordList* list = map_state().route_list;
  // Checked before the route is built and saved, so that a full list is found while there is still
  // nothing to undo.
  if (list == nullptr || list->ids_used + 6 > list->ids_capacity) return kMsgListFull;
  std::memset(&route, ' ', sizeof route);
  std::memcpy(route.id, id, 6);
  sch_blank_route(route);
  route.dispatch_date = INT16_MIN;
  route.dispatch_time = -1;
  if (const std::int16_t rc = bld_new_route_stops(route, s, plotted); rc != 0) return rc;
  route.route_class = route_class >= '1' && route_class <= '9' ? route_class : '1';
  int w = weekday;
  time = sch_find_window_day(w, half_morning, location, -1);
  app_status() = 0;
  if (w != weekday) {
    int moved = w - weekday;
    // A weekday change becomes a date shift that stays on or after the base date. With a Wednesday
    // base and Friday clicked, an opening on Monday gives 0 - 4 = -4, which lies before the base,
    // so 7 is added and the date moves 3 days on.
    if (date + moved < s.base_date) moved += 7;
    date += moved;
    weekday = w;
  }
  route.dispatch_date = std::int16_t(std::clamp<std::int32_t>(date, kFldFirstDay, kFldLastDay));
  route.dispatch_time = time;
  sch_dispatch_from_first_stop(route, location, 0);
  app_status() = 0;
  // The save works on a copy, so route stays as built here for the caller. Results -1, 0 and 1
  // count as stored; others end the setup.
  RouteRecord out = route;
  const std::int16_t saved = rte_save_route(env_state().route_file, out);
  if (saved != 0 && saved != 1 && saved != -1) return kMsgUnreadable;
  written = true;
  if (!mark_route(route.id, marked)) return kMsgListFull;
  return 0;
}

// Plots the current candidate into the clicked route. The row, day, half and stop line come from
// the statistics as the grid click left them. The steps are to set up the route if needed, find
// its place in the marked list, work out position and time, and then offer the move. Leaving after
// the hold was taken means calling undo first, or the hold would stay open.
void bld_plot_order(std::vector<BuildCandidate>& candidates, PlottingStatistics& s) {
  if (s.route_row < 0 || std::size_t(s.route_row) >= s.nodes.size()) {
    dlg_message_number(kMsgRouteDamaged);
    return;
  }
  const char* location = current_location(candidates, s);
  if (location == nullptr) return;
  const RouteWeekNode& node = s.nodes[std::size_t(s.route_row)];
  const int plotted = candidates[std::size_t(s.candidate_row)].plotted;
  KeyedFile* file = env_state().route_file;
  // The whole step in one hold: a net change not accepted leaves the route file as it was,
  // with a route set up for the step gone and an existing one as it stood.
  const bool held = file != nullptr && kf_update(file, 'h') == 0;
  auto route = std::make_unique<RouteRecord>();
  int position = 0, weekday = bld_weekday_after(s.base_date, std::max<int>(s.day_offset, 0));
  std::int16_t time = -1;
  // A new row and a route without load both go through the setup. They have no order to choose a
  // place by, so position stays 0, directly after the first stop.
  bool set_up = node.is_new() || load_of(node) <= 0, written = false, marked = false;
  auto undo = [&] {
    if (held) kf_update(file, 'd');
    // Dropping the hold restores the file but not the marked list in memory, so a mark added by
    // this step is removed separately.
    if (marked) unmark_route(route->id);
  };
  if (set_up) {
    const std::int16_t st = bld_new_route_setup(s, node, *route, time, weekday, written, marked, plotted);
    if (st != 0) {
      if (st > 0) dlg_message_number(st);
      undo();
      return;
    }
  }
  // Looked up after the setup, because marking a new route shifts the places of those sorted
  // behind it.
  const int listed = marked_position(set_up ? route->id : node.id);
  if (listed < 0) {
    dlg_message_number(kMsgRouteNotMarked);
    undo();
    return;
  }
  if (!set_up) {
    position = bld_stop_position(node.events, s.chosen_entry, location);
    if (position < 0) {
      undo();
      return;
    }
    // An empty cell has no stop to take a time from, so the first opening in the clicked half is
    // used. Otherwise time stays -1.
    if (s.cell_empty) {
      int w = weekday;
      RouteRecord r;
      std::memset(&r, ' ', sizeof r);
      int cls = 0;
      // Route classes are the characters 1 to 9, while the window search takes an index from 0:
      // class 3 becomes 2. An unreadable route or another character leaves 0.
      if (rte_read_route_id(file, node.id, r) && r.route_class >= '1' && r.route_class <= '9') cls = r.route_class - '1';
      time = sch_find_window_day(w, s.half == 1, location, cls);
      app_status() = 0;
      // The day found replaces the clicked one just for a place directly after the first stop.
      if (position == 0) weekday = w;
    }
  }
  // The order move takes a list of plotted indexes that ends with -1, here with a single order.
  const std::int16_t picked[2] = {std::int16_t(plotted), -1};
  const int r = rte_move_orders(picked, listed, position, weekday, time);
  s.day_offset = std::int16_t(weekday);
  if (r != kMoveAccepted) {
    undo();
    map_state().routes_changed = true;
    return;
  }
  // The changes are kept by releasing the hold. If that fails the mark is taken back, and neither
  // the redraw nor the candidate's count follows.
  if (held && kf_update(file, 'r') != 0) {
    dlg_message_number(kMsgUnreadable);
    if (marked) unmark_route(route->id);
    return;
  }
  map_state().routes_changed = true;
  map_redraw(1, 1, 1, 1);
  // The order's usage count went up with the accepted move itself.
  for (BuildCandidate& c : candidates)
    if (c.plotted == plotted) ++c.routed;
}

// Takes the order of the chosen stop line out of the selected route. The line supplies both the
// order ID and the route entry, so it must come from the event list that was shown to the user.
void bld_remove_order(std::vector<BuildCandidate>& candidates, PlottingStatistics& s) {
  if (s.route_row < 0) {
    dlg_message_number(kMsgNoRouteSelected);
    return;
  }
  if (std::size_t(s.route_row) >= s.nodes.size() || s.nodes[std::size_t(s.route_row)].is_new()) {
    dlg_message_number(kMsgRouteDamaged);
    return;
  }
  const RouteWeekNode& node = s.nodes[std::size_t(s.route_row)];
  const int listed = marked_position(node.id);
  if (listed < 0 || s.chosen_entry < 0 || std::size_t(s.chosen_entry) >= node.events.size()) return;
  const StopEvent& e = node.events[std::size_t(s.chosen_entry)];
  if (e.kind != 'D' && e.kind != 'B') return;  // DISPATCH and RETURN remove nothing
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, e.label, 10);
  const std::int16_t st = rte_remove_order_from_route(o, listed, e.entry, false);
  if (st != 0) {
    dlg_message_number(st);
    return;
  }
  const RecordList* ids = browse_state().order_list.get();
  const int plotted_count = std::clamp<int>(map_state().orders.count, 0, kPlottedOrdersMax);
  for (int i = 0; ids != nullptr && ids->ids != nullptr && i < plotted_count && (i + 1) * 10 <= ids->ids_used; ++i) {
    // The event knows the order by ID, the candidates know it by plotted index. This search links
    // the two, so that the candidate's count of routes goes down by one, but not below 0.
    if (std::memcmp(ids->ids + 10 * i, o.id, 10) != 0) continue;
    for (BuildCandidate& c : candidates)
      if (c.plotted == i && c.routed > 0) --c.routed;
    break;
  }
  map_state().routes_changed = true;
  map_redraw(1, 1, 1, 1);
}

int bld_router_confirm(const char* zone3) { return bld_router_confirm_lines(zone3, 8028, 8029); }

int bld_router_confirm_lines(const char* zone3, int first, int second) {
  // A zone without a file name is shown by its three raw characters.
  const std::string zone = bld_zone_file_name(zone3).empty() ? std::string(zone3, 3) : bld_zone_file_name(zone3);
  // The length is bounded by the buffer because the folder name may fill it without a terminator.
  std::string dir(env_state().env_dir, strnlen(env_state().env_dir, sizeof env_state().env_dir));
  char* lines[16] = {};
  int n = 0;
  n = msg_add_note_line(1, 8020, {}, {}, {}, n, lines);
  for (int m : {8021, 8022, 8023}) n = msg_add_note_line(3, m, zone, {}, {}, n, lines);
  n = msg_add_note_line(3, 8024, dir, {}, {}, n, lines);
  for (int m : {first, second, 8523, 8027}) n = msg_add_note_line(1, m, {}, {}, {}, n, lines);
  return dlg_note_strings(&n, lines, 0) == 1 ? 1 : 0;
}

namespace {

// The form owns the grid; the pointer here is a shortcut that is good while the form lives. The
// field indexes are set while the form is built and must be known before the fill functions run.
struct Screen {
  FormPtr form;
  kit::ListWin* grid = nullptr;
  int grid_field = -1;
  int value_first = -1;  // the statistics' value fields, in order
  int header_field = -1;
};

// The values are pushed in the order in which build_screen creates the fields: five for each of
// the two rows, then three averages. Value 7, the router's hours, thus goes to value_first + 7. A
// new or moved field must change in both places. Painting is skipped until the form is on the
// screen, which lets the first fill run before it is shown.
void fill_statistics(Screen& sc, const PlottingStatistics& s) {
  kit::Form& f = *sc.form;
  const PlottingSection* rows[2] = {&s.current, &s.router};
  std::vector<std::string> v;
  for (const PlottingSection* p : rows) {
    v.push_back(number(p->routes, 0, 5));
    v.push_back(number(p->miles, 1, 7));
    v.push_back(chars(p->hours, 7));
    v.push_back(number(p->shown, 0, 8));
    v.push_back(chars(p->trailers, 3));
  }
  v.push_back(number(s.averages.miles, 1, 6));
  v.push_back(chars(s.averages.hours, 6));
  v.push_back(number(s.averages.shown, 0, 8));
  for (std::size_t i = 0; i < v.size(); ++i) {
    f.field(sc.value_first + int(i)).set_value(v[i]);
    if (f.painted) kit::form_paint_field(f, sc.value_first + int(i));
  }
  f.field(sc.header_field).set_value(s.quantity_header);
  if (f.painted) kit::form_paint_field(f, sc.header_field);
}

// Grid row i stands for node i. Clicks and the view command use a row number directly as a node
// index, so no node may be left out or reordered here.
void fill_grid(Screen& sc, const PlottingStatistics& s) {
  sc.grid->data.clear();
  for (const RouteWeekNode& n : s.nodes) sc.grid->data.push_back(grid_row(*sc.grid, s, n));
  if (sc.form->painted) kit::form_paint_field(*sc.form, sc.grid_field);
}

// A width of 5 gives the format a field of five # marks.
bool shown_value(FormRecord* r, int row, int col, int width) {
  const std::string tmpl(std::size_t(width), '#');
  return frm_printf(r, ("@p[%d,%d]@fp[" + tmpl + "]").c_str(), std::int16_t(row), std::int16_t(col), nullptr,
                    &kit::label_field);
}

// Builds the form in field order, with each step skipped once one has failed. The grid pointer is
// saved before ownership passes to the form, and the values are filled in after the last field
// exists. On false the caller must not use the form.
bool build_screen(Screen& sc, PlottingStatistics& s) {
  auto grid = std::make_unique<kit::ListWin>(grid_columns(), kRowsShown, kRowWidth);
  rte_page_grid_colours(*grid);
  sc.grid = grid.get();
  sc.form.reset(frm_menu_new());
  FormRecord* r = sc.form.get();
  if (r == nullptr) return false;
  const std::string rule(65, '\xC4');
  bool ok = rte_page_button(r, 0, 0, "ChgDate", 0, "Enter a valid date for the first column", "255");
  for (int k = 0; k < 7 && ok; ++k) {
    char date[8];
    fld_format_date(std::int16_t(std::clamp<std::int32_t>(s.base_date + k, kFldFirstDay, kFldLastDay)), date);
    // The first five characters of the date head the column, which starts at 9 + 6k just as the
    // day's grid cells do.
    ok = frm_printf(r, "@p[0,%d]%s", std::int16_t(9 + 6 * k), dlg_form_literal(std::string(date, 5), false)) &&
         frm_printf(r, "@p[1,%d]%s", std::int16_t(10 + 6 * k), kDayNames[bld_weekday_after(s.base_date, k)]);
  }
  ok = ok && frm_printf(r, "@p[1,0]RouteID") &&
       rte_page_button(r, 1, 8, "<", -1, "Shift base date to the previous day", "256") &&
       rte_page_button(r, 1, 50, ">", -1, "Shift base date to the next day", "257") &&
       rte_page_button(r, 1, 51, "  Weight", -1, "Column header determines which route quantity to display", "258") &&
       frm_printf(r, "@p[1,60]Tlr") && frm_printf(r, "@p[2,0]%s", rule) &&
       frm_printf(r, "@p[3,0]@f{grid}b[]", nullptr, nullptr, std::move(grid)) && frm_printf(r, "@p[8,0]%s", rule) &&
       frm_printf(r, "@p[9,0] Statistics...    #Routes      Miles     Hours    Quantity  Tlr") &&
       frm_printf(r, "@p[10,0] Current") && frm_printf(r, "@p[11,0] Router") && frm_printf(r, "@p[12,0] Router Averages");
  if (!ok) return false;
  sc.header_field = -1;
  // The quantity header is found by its command code, so adding a field before it does no harm.
  for (int i = 0; i < r->field_count(); ++i)
    if (kit::field_code(*r, i) == kQuantityPick) sc.header_field = i;
  sc.grid_field = r->find("grid");
  // The next field created gets this index, so no other field may be added between here and the
  // value rows.
  sc.value_first = r->field_count();
  for (int row : {10, 11}) {
    ok = ok && shown_value(r, row, 20, 5) && shown_value(r, row, 29, 7) && shown_value(r, row, 40, 7) &&
         shown_value(r, row, 50, 8) &&
         rte_page_button(r, row, 60, "   ", -1,
                         row == 10 ? "Displays list of trailer types currently in use by routes"
                                   : "Displays list of trailer types used by the router",
                         row == 10 ? "259" : "260");
  }
  ok = ok && shown_value(r, 12, 30, 6) && shown_value(r, 12, 41, 6) && shown_value(r, 12, 50, 8) &&
       rte_page_button(r, 14, 2, "  Done  ", 2, "Exit the Route Building function", "0") &&
       rte_page_button(r, 14, 12, " Remove Order ", 3, "Select an order to remove from the current route", "204") &&
       rte_page_button(r, 14, 28, " Get Order ", 1, "Select an order from the Location Windows Summary pop-up box", "254") &&
       rte_page_button(r, 14, 41, " View Route ", 1, "Select a route for viewing on Route Stop Summary", "40") &&
       rte_page_button(r, 14, 55, "  Route  ", 2, "Initiate the Router for these orders and routes", "252");
  if (!ok) return false;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Manual Order Plotting ", 15, 65, kBldPlotHelp);
  if (sc.header_field >= 0) {
    kit::Field& h = r->field(sc.header_field);
    h.own_colours = true;
    h.colour = h.colour_current = bld_header_attribute(dlg_colours().popup[popup_byte::Window]);
  }
  r->special_keys = [](kit::Form& f, std::uint16_t k) {
    return bld_alt_keys(f, k, {{'E', kBldRemoveOrder}, {'R', kBldToRouter}, {'D', kBldDone}, {'G', kBldGetOrder},
                               {'C', kBldChangeDate}, {'V', kBldViewRoute}});
  };
  fill_grid(sc, s);
  fill_statistics(sc, s);
  r->current = sc.grid_field;
  return true;
}

// A click in the grid: a route ID selects its row; a day cell starts a plotting step.
int grid_click(Screen& sc, PlottingStatistics& s, std::vector<BuildCandidate>& candidates, const kit::MouseEvent& m) {
  if (!(m.mask & 2) || sc.grid_field < 0) return 0;
  kit::Form& f = *sc.form;
  const kit::Field& g = f.field(sc.grid_field);
  // Pixels become character cells, counted from the grid's own corner. A click outside the grid
  // returns 0, one that was dealt with returns 1.
  const int col = m.x / kit::kCharWidth - kit::form_screen_col(f, g.col);
  const int vrow = m.y / kit::kCharHeight - kit::form_screen_row(f, g.row);
  kit::ListWin& l = *sc.grid;
  if (col < 0 || col >= kRowWidth || vrow < 0 || vrow >= kRowsShown) return 0;
  // The grid scrolls: with top at 3, a click on its second line means row 4.
  const int row = l.top + vrow;
  if (row >= l.row_count() || std::size_t(row) >= s.nodes.size()) return 0;
  int column = -1;
  // A click in the gap between two columns leaves -1, which the day test below answers with a
  // message.
  for (std::size_t c = 0; c < l.columns.size(); ++c)
    if (col >= l.columns[c].col && col < l.columns[c].col + l.columns[c].width) column = int(c);
  l.set_current(row, kGId);
  kit::form_goto(f, sc.grid_field);
  kit::form_paint_field(f, sc.grid_field);
  if (column == kGId) {
    s.route_row = std::int16_t(row);
    return 1;
  }
  if (s.candidate_row < 0) {
    dlg_field_message(f, kMsgNoOrderCurrent);
    return 1;
  }
  if (rte_grid_column_to_day(column, s.day_offset, s.half) != 0) {
    dlg_field_message(f, kRteMsgNotADayCell);
    return 1;
  }
  const std::string cell = l.cell(row, column);
  // A count of zero and a blank cell both count as empty, while a cell with 10 does not because of
  // its 1.
  s.cell_empty = cell.find_first_not_of(" 0") == std::string::npos ? 1 : 0;
  RouteWeekNode& node = s.nodes[std::size_t(row)];
  int chosen = 0;
  int last = 0;
  if (!node.is_new() && !node.events.empty()) {
    kit::form_prompt(f, "Add Before Which Order");
    const char* location = current_location(candidates, s);
    // The opening windows of the location are fetched for this pick and freed straight after it,
    // whatever was chosen. last is the highest line that may be chosen, and stays 0 without a
    // location.
    last = location != nullptr ? stp_window_lines(s, location, row) : 0;
    chosen = stop_list(node, m.x / kit::kCharWidth, m.y / kit::kCharHeight);
    stp_free_window_lines(node);
    kit::form_prompt(f, "");
  }
  if ((chosen >= 1 && chosen <= last) || node.is_new() || node.events.empty()) {
    s.route_row = std::int16_t(row);
    s.chosen_entry = std::int16_t(chosen);
    kit::form_end(f, kBldPlotOrder);
  }
  return 1;
}

}  // namespace

// Runs the form until a command needs the caller, and returns that command. Viewing a route, the
// quantity choice and the trailer lists are dealt with here and the form goes on. A form that
// could not be built gives 0, which also ends the caller's loops.
int bld_plotting_screen(PlottingStatistics& s, std::vector<BuildCandidate>& candidates) {
  Screen sc;
  if (!build_screen(sc, s)) return 0;
  kit::Form& f = *sc.form;
  // The handler holds references to sc, s and candidates, so they must outlive the running form.
  f.mouse_handler = [&](kit::Form&, const kit::MouseEvent& m) { return grid_click(sc, s, candidates, m); };
  int result = 0;
  for (;;) {
    const int code = kit::form_run(f);
    const RecordList* list = map_state().route_list;
    if (code == kBldRemoveOrder) {
      if (s.route_row < 0) {
        dlg_field_message(f, kMsgNoRouteSelected);
        continue;
      }
      RouteWeekNode& node = s.nodes[std::size_t(s.route_row)];
      if (node.events.empty()) {
        dlg_field_message(f, kMsgNoStopEvents);
        continue;
      }
      const kit::Field& g = f.field(sc.grid_field);
      // The list opens beside the selected route: its row less the top row gives the line on the
      // screen.
      const int chosen = stop_list(node, kit::form_screen_col(f, g.col) + 8,
                                   kit::form_screen_row(f, g.row) + s.route_row - sc.grid->top);
      if (chosen < 1) continue;
      s.chosen_entry = std::int16_t(chosen);
      result = code;
      break;
    }
    if (code == kBldViewRoute) {
      if (list == nullptr || list->ids_used < 6) {
        dlg_message_number(kMsgNoMarked);
        continue;
      }
      // Viewing goes by the grid's current row, unlike removal, which goes by the selected route.
      const int row = sc.grid->cur;
      if (row < 0 || std::size_t(row) >= s.nodes.size() || s.nodes[std::size_t(row)].is_new()) {
        dlg_message_number(kMsgNotTheNewRow);
        continue;
      }
      RecordList* routes = map_state().route_list;
      if (routes->key != nullptr) std::memcpy(routes->key, s.nodes[std::size_t(row)].id, 6);
      kit::form_hide(f);
      rte_edit_route(*routes, kRtePageStops);
      continue;
    }
    if (code == kBldToRouter) {
      kit::form_hide(f);
      if (bld_router_confirm(map_state().orders.zone_filter) == 1) {
        result = code;
        break;
      }
      continue;
    }
    // A new base date leaves the screen, because the date headings are fixed texts that are set
    // when the form is built.
    if (code == kBldPrevDay || code == kBldNextDay) {
      s.base_date += code == kBldPrevDay ? -1 : 1;
      result = code;
      break;
    }
    if (code == kBldChangeDate) {
      const std::int32_t d = rte_date_input(s.base_date);
      if (d > 0) {
        s.base_date = d;
        result = code;
        break;
      }
      continue;
    }
    if (code == kQuantityPick) {
      static const std::vector<std::string> kinds = {"  Weight", "  Volume", "  Pieces", " Pallets"};
      const kit::Field& h = f.field(sc.header_field);
      kit::PopupStyle style;
      const int k = kit::popup_menu(kinds, kit::form_screen_col(f, h.col), kit::form_screen_row(f, h.row) + 1,
                                    s.quantity_kind, "", style);
      // The popup counts from 1 and the kinds from 0: the third line, Pieces, is kind 2. The form
      // is filled again in place, so the selection stays.
      if (k >= 1 && k - 1 != s.quantity_kind) {
        bld_set_quantity_kind(s, k - 1);
        fill_grid(sc, s);
        fill_statistics(sc, s);
      }
      continue;
    }
    if (code == kCurrentTrailers || code == kRouterTrailers) {
      const PlottingSection& p = code == kCurrentTrailers ? s.current : s.router;
      std::vector<std::string> lines;
      // Trailer codes stand four characters apart, three of them the code: offsets 0, 4, 8. A
      // blank or a zero character ends the list.
      for (int at = 0; at + 3 <= kBldTrailerList && p.trailers[at] != '\0' && p.trailers[at] != ' '; at += 4)
        lines.push_back(" " + std::string(p.trailers + at, 3));
      const kit::Field& t = f.field(f.current);
      if (!lines.empty())
        kit::popup_list(lines, kit::form_screen_col(f, t.col), kit::form_screen_row(f, t.row) + 1, 4, 5, 0, {});
      continue;
    }
    result = code;
    break;
  }
  kit::form_close(f);
  return result;
}

// Runs plotting for the candidate at row. quantity_kind and base_date go in and come out, so that
// the caller can open the screen again as the user left it.
int bld_manual_order_plotting(std::vector<BuildCandidate>& candidates, int row, std::int16_t& quantity_kind,
                              std::int32_t& base_date) {
  SchState& sch = sch_state();
  sch.week.route_class_index = std::int16_t(rte_router_route_class());
  sch.trailer_types.clear();
  sch_trailer_types_for_class();
  if (sch.trailer_types.empty()) dlg_message_number(kMsgNoTrailerForClass);
  // These three carry the selection from one pass to the next: they go into the new statistics and
  // are handed back when the old ones are freed.
  std::int16_t chosen = -1, candidate = std::int16_t(row), route_row = -1;
  int result = 0;
  do {
    std::unique_ptr<PlottingStatistics> s = bld_plotting_statistics(chosen, candidate, route_row);
    bld_set_quantity_kind(*s, quantity_kind);
    // -1 means that no base date was chosen yet, and the one from the statistics stands.
    if (base_date != -1) s->base_date = base_date;
    // A date change needs a new form but no new statistics, as the routes are the same. Plotting
    // and removing leave this inner loop and make the outer one rebuild them.
    do {
      result = bld_plotting_screen(*s, candidates);
    } while (result == kBldChangeDate || result == kBldPrevDay || result == kBldNextDay);
    if (result == kBldRemoveOrder) bld_remove_order(candidates, *s);
    else if (result == kBldPlotOrder) bld_plot_order(candidates, *s);
    // Both are copied before the statistics are freed, or the user's choice would be lost with
    // them.
    quantity_kind = s->quantity_kind;
    base_date = s->base_date;
    bld_free_plotting_statistics(s, chosen, candidate, route_row);
  } while (result == kBldRemoveOrder || result == kBldPlotOrder);
  sch.trailer_types.clear();
  return result;
}
