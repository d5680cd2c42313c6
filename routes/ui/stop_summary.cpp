/*
 * Shows a route as an editable form: a header, a grid with one row per stop, and a line of totals.
 * rte_stop_summary runs the loop, refilling the rows from ed.work on each pass, running the form
 * and acting on the code it ends with. A grid edit goes through the list's cell check into the
 * route in memory and the totals are worked out again, while a header edit is taken when the form
 * is left and saved at once. The grid callbacks reach the route through the page's route pointer,
 * which is set only while the loop runs.
 */
#include "routes/ui/stop_summary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "locations/ui/ctb_windows.h"
#include "locations/ui/loc_edit.h"
#include "locations/loc_state.h"
#include "mapview/map_state.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "records/rec_shared.h"
#include "routes/route_check.h"
#include "routes/ui/net_change.h"
#include "routes/ui/route_redraw.h"
#include "routes/ui/stop_sequencing.h"
#include "schedule/sch_time.h"
#include "schedule/ui/recalc_options.h"
#include "schedule/windows_setup.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"

namespace {

constexpr int kHelp = 53;
// The grid starts at form row 6 and the rule above the totals is drawn at row 22, so 16 rows fill
// the gap exactly. Change it together with the positions in build.
constexpr int kListRowsShown = 16;
constexpr int kRowWidth = 76;
constexpr std::int16_t kMsgDriveNotHere = 7720, kMsgOffDutyNotHere = 7721, kMsgWaitNotHere = 7722;
constexpr std::int16_t kMsgServiceNotHere = 7723, kMsgDistanceNotHere = 7724, kMsgTooLarge = 509;
constexpr std::int16_t kMsgRouteExists = 570, kMsgReadFailed = 571;
constexpr char kListPrompt[] = "Press Any Key For A List";

// These values index both stop_columns and the cells of a row, so the two orders must stay the
// same. The columns from cDrive to cDistance must also stay together, because the exit check tests
// them as a range.
enum Col { cSn, cLocation, cMark, cArrive, cZone, cEarlyLate, cDrive, cOffDuty, cWait, cService, cDistance };

// The stored count is held between 0 and kRouteStops, so a bad count in the record cannot carry a
// loop past the stop slots.
int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }
// Turns the class character into a zero-based index: '3' gives 2. A character outside '1' to '9'
// counts as class 1.
int class_index(const RouteRecord& r) { return r.route_class >= '1' && r.route_class <= '9' ? r.route_class - '1' : 0; }

// The text is taken by length, so the formatter need not end it with a null. The width must fit
// the 16-byte buffer.
std::string hm(std::int32_t minutes, int width) {
  char buf[16];
  fld_format_minutes_hm(minutes, buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}
std::string signed_hm(std::int32_t minutes, int width) {
  char buf[16];
  fld_format_signed_hm(fld_sat16(minutes), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}
// Formats a whole number of tenths with one decimal: 125 reads 12.5.
std::string tenths(std::int32_t value, int width) {
  char buf[16];
  fld_format_fixed(value, 1, buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

// What an "LU" stop's minutes split into for the route's class.
void lu_split(const RouteRecord& r, const StopSlot& s, std::int32_t& fixed, std::int32_t& excess) {
  std::int32_t minutes = s.stop_minutes;
  rte_split_stop_time(s, minutes, fixed, excess, class_index(r));
}

// The value a stop row shows in an editable column.
std::int32_t shown_value(const RouteRecord& r, const StopSlot& s, int col) {
  // The stop type decides where stop_minutes appears: under service for "S ", under off duty for
  // breaks and layovers, and divided over both for "LU". An "LU" stop that splits into 60 fixed
  // and 540 excess minutes shows 1:00 of service and 9:00 off duty.
  const bool lu = rte_stop_is(s, "LU"), regular = rte_stop_is(s, "S ");
  std::int32_t fixed = 0, excess = 0;
  if (lu) lu_split(r, s, fixed, excess);
  switch (col) {
    case cDrive: return s.drive_minutes;
    case cOffDuty: return regular ? 0 : lu ? excess : s.stop_minutes;
    case cWait: return s.wait_minutes;
    case cService: return regular ? s.stop_minutes : lu ? fixed : 0;
    case cDistance: return s.distance;
    default: return 0;
  }
}

// Positions and widths must match the heading line printed in build, and the entries must follow
// the order of Col.
std::vector<kit::ListColumn> stop_columns() {
  auto col = [](int at, int width, bool editable) {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable;
    return c;
  };
  // The Location column takes the cursor (Enter there opens the stop's location) but no typing.
  return {col(1, 2, false), col(4, 24, true), col(29, 1, false), col(31, 5, false),
          col(36, 1, false), col(37, 6, false), col(44, 5, true), col(50, 5, true),
          col(57, 5, true), col(63, 5, true), col(69, 6, true)};
}

// The result is in minutes, since the row filler adds it straight to the clock.
std::int16_t zone_of(const RecalcStopRecord& w) { return sch_time_zone_difference(w.time_zone); }

}  // namespace

// Walks the stops in visiting order with a clock that starts at the dispatch time. Take a regular
// stop with a clock of 480, 60 minutes of drive, 15 of wait and 30 of service: lateness is judged
// at 540, the arrival is 555, and the next stop starts from 585. The route is not const because
// the window mark of each timed stop is stored back in it.
void rte_fill_stop_rows(RouteRecord& route, kit::ListWin& list) {
  auto stops = std::make_unique<RecalcStopRecord[]>(kRouteStops);
  auto buffer = std::make_unique<LocationRecord>();
  // Must run before the loop, which reads its results. Both stops and the schedule entries are
  // indexed by slot, not by position in the route.
  rte_schedule_windows(route, stops.get(), *buffer);
  const SchState& sch = sch_state();

  const int n = stops_of(route);
  const std::uint8_t first = rte_slot_at(route, 0);
  const std::int16_t z0 = first != kRteFree ? zone_of(stops[first]) : 0;
  // Without a dispatch date and time there is no clock to run, so the mark, arrival, zone and
  // early/late cells stay blank and the stored window marks are left alone.
  const bool timed = route.dispatch_date != kSchNoDate && route.dispatch_time >= 0;
  std::int32_t clock = route.dispatch_time;
  int regular_number = 0;
  int reference = -1;  // slot of the nearest "S " or "LU" stop so far

  list.data.clear();
  for (int p = 0; p < n; ++p) {
    kit::ListRow row = list.blank_row();
    const std::uint8_t slot = rte_slot_at(route, p);
    // A position without a slot still gets a blank row. Row numbers therefore equal stop
    // positions, which the exit check and the location editor rely on.
    if (slot == kRteFree) {
      list.data.push_back(std::move(row));
      continue;
    }
    StopSlot& s = route.stops[slot];
    const RecalcStopRecord& w = stops[slot];
    const bool regular = rte_stop_is(s, "S "), lu = rte_stop_is(s, "LU");
    // Cuts or pads the text to the width the blank row gave the cell, so a cell never changes
    // size.
    auto put = [&row](int c, const std::string& text) {
      std::string& cell = row.cells[std::size_t(c)];
      const std::size_t width = cell.size();
      cell = text.substr(0, width);
      cell.resize(width, ' ');
    };
    if (regular) {
      // The number passed counts regular stops only, so breaks and layovers in between do not use
      // one up.
      char code[3] = {' ', ' ', '\0'};
      fil_stop_code_text(route, regular_number++, code, 2, p);
      put(cSn, std::string(code, 2));
    } else {
      put(cSn, std::string(s.stop_type, 2));
    }
    if (regular || lu) {
      std::string name(w.label, 24);
      // A regular stop whose label does not start with a letter or digit shows its 8-character
      // location ID instead.
      if (regular && !std::isalnum(static_cast<unsigned char>(name[0]))) name = std::string(s.location, 8);
      put(cLocation, name);
      // Breaks and plain layovers have no place of their own here, so their times use the zone of
      // the last "S " or "LU" stop before them.
      reference = slot;
    }
    put(cDrive, hm(s.drive_minutes, 5));
    put(cOffDuty, hm(shown_value(route, s, cOffDuty), 5));
    put(cWait, hm(s.wait_minutes, 5));
    put(cService, hm(shown_value(route, s, cService), 5));
    put(cDistance, tenths(s.distance, 6));

    if (timed) {
      const ArrivalInterval* windows = sch.entries[slot].intervals;
      // Drive minutes count only for the stop types that the exit check lets the user give a drive
      // time.
      if (regular || lu) clock += s.drive_minutes;
      if (regular) {
        char text[7];
        // Early or late is worked out before the wait is added, so it describes when the truck
        // gets there. The window mark below is judged after the wait.
        stp_early_late_text(windows, clock, text);
        put(cEarlyLate, std::string(text, 6));
        clock += s.wait_minutes;
      }
      const int status = stp_window_status(windows, clock);
      s.window_mark = status == 2 ? '*' : status == 1 ? 'S' : 'H';
      put(cMark, std::string(1, s.window_mark));
      // The clock runs in the first stop's time zone, and v shifts only the time shown. With a
      // clock of 600 and a stop 60 minutes ahead, 660 is shown while the clock stays at 600.
      const std::int16_t v = reference >= 0 ? std::int16_t(zone_of(stops[reference]) - z0) : 0;
      std::int32_t shown = clock + v;
      // Wraps the time into one day, also from below zero: 1500 becomes 60 and -30 becomes 1410.
      // Exactly one full day is passed on as it is and does not turn into 0.
      if (shown != kMinutesPerDay) shown = ((shown % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
      char time[6];
      sch_format_rounded_time(std::int16_t(shown), p == 0 ? 0 : 1, time);
      put(cArrive, std::string(time, 5));
      if (v != 0 && reference >= 0) put(cZone, std::string(1, stops[reference].time_zone[0]));
      // The stop's own minutes are added for all stop types, so a break or layover delays the
      // stops after it.
      clock += s.stop_minutes;
    }
    list.data.push_back(std::move(row));
  }
}

// Takes the text of an edited cell into the route in memory. It returns 0 when the value is
// stored, ignored or unchanged, else the number of the message that refuses it. Nothing is written
// to the file here; a stored value only leads to new totals.
int fld_order_grid11_exit_check(RouteRecord& route, int row, int col, const char* text, RouteSummaryTotals& totals) {
  if (col < cDrive || col > cDistance) return 0;
  const std::uint8_t slot = rte_slot_at(route, row);
  if (row < 0 || row >= stops_of(route) || slot == kRteFree) return 0;
  StopSlot& s = route.stops[slot];
  char buf[16];
  // The parsers get a blank-padded buffer, and at most 6 characters of the cell are used.
  std::memset(buf, ' ', sizeof buf);
  const std::size_t len = std::min<std::size_t>(std::strlen(text), 6);
  std::memcpy(buf, text, len);
  std::int32_t value = 0;
  if (col == cDistance) {
    // The value comes back in tenths, and the range allowed here is wider than the field it goes
    // into. 6553.5 gives 65535 and is stored; 6553.6 gives 65536 and is refused with 509.
    const int st = fld_parse_fixed(buf, 6, &value, 0, 99999, 1);
    if (st != 0) return st;
    // The stored distance is 16 bits of tenths: a larger one is refused, never wrapped.
    if (value > 0xFFFF) return kMsgTooLarge;
  } else {
    std::int16_t minutes = 0;
    const int st = fld_parse_time_or_quantity(buf, &minutes, 0, 32767, 5);
    if (st != 0) return st;
    value = minutes;
  }
  // A value equal to what the row shows changes nothing (an "LU" row shows a split).
  if (value == shown_value(route, s, col)) return 0;
  const bool regular = rte_stop_is(s, "S "), lu = rte_stop_is(s, "LU");
  int refusal = 0;
  switch (col) {
    case cDrive:
      if (regular || lu) s.drive_minutes = std::int16_t(value);
      else refusal = kMsgDriveNotHere;
      break;
    case cOffDuty:
      // Only the excess part of an "LU" stop can be typed, and the fixed part is added back. With
      // 60 fixed minutes, typing 8:00 stores 60 + 480 = 540.
      if (lu) {
        std::int32_t fixed = 0, excess = 0;
        lu_split(route, s, fixed, excess);
        s.stop_minutes = fld_sat16(fixed + value);
      } else if (!regular) {
        // For a break or plain layover, all of the stop's minutes are off duty.
        s.stop_minutes = std::int16_t(value);
      } else {
        refusal = kMsgOffDutyNotHere;
      }
      break;
    case cWait:
      if (regular) s.wait_minutes = std::int16_t(value);
      else refusal = kMsgWaitNotHere;
      break;
    case cService:
      // An "LU" stop is refused here although it shows service time, because that time comes from
      // the split for the route's class.
      if (regular) s.stop_minutes = std::int16_t(value);
      else refusal = kMsgServiceNotHere;
      break;
    case cDistance:
      if (regular || lu) s.distance = std::uint16_t(value);
      else refusal = kMsgDistanceNotHere;
      break;
    default: break;
  }
  // A zero in a column that does not apply to the stop is dropped without a message, and the route
  // and totals stay as they were.
  if (refusal != 0) return value > 0 ? refusal : 0;
  const std::int16_t edited = std::int16_t(row);
  rte_fill_summary_totals(route, totals);
  // Set after the refill, so the row number stands whatever the refill puts in the totals.
  totals.edited_row = edited;
  return 0;
}

namespace {

// An Alt key arrives as its scan code in the high byte with a zero low byte. Mapping it here lets
// the main loop use one switch for keys and buttons; other codes pass through unchanged.
int page_code(int x) {
  switch (x) {
    case 0x1900: return kStsOptions;     // Alt-P
    case 0x1300: return kStsRecalc;      // Alt-R
    case 0x2300: return kStsNetChange;   // Alt-H
    case 0x1700: return kRteIncrement;   // Alt-I
    case 0x1000: return kStsSequence;    // Alt-Q
    case 0x3100: return kRteNext;        // Alt-N
    case 0x2F00: return kRtePrev;        // Alt-V
    case 0x1800: return kRteToOrders;    // Alt-O
    case 0x1200: return kRteToResources; // Alt-E
    case 0x2E00: return kRteToActual;    // Alt-C
    default: return x;
  }
}

using Fields = RteStopSummaryPage::FieldIds;
Fields& fields_of(RteStopSummaryPage& p) { return p.ids; }

void set_shown(kit::Form& f, int field, const std::string& text) {
  if (field < 0) return;
  f.field(field).set_value(text);
}

void show_totals(RteStopSummaryPage& p) {
  kit::Form& f = *p.form;
  const Fields& ids = fields_of(p);
  const RouteSummaryTotals& t = p.current;
  char cost[16];
  fld_format_fixed(t.cost, 0, cost, 10);
  set_shown(f, ids.cost, std::string(cost, 10));
  set_shown(f, ids.hours, signed_hm(t.hours, 6));
  set_shown(f, ids.drive, signed_hm(t.drive, 6));
  set_shown(f, ids.off_duty, signed_hm(t.off_duty, 5));
  set_shown(f, ids.wait, signed_hm(t.wait, 6));
  set_shown(f, ids.service, signed_hm(t.service, 5));
  set_shown(f, ids.distance, tenths(t.distance, 6));
  // Painting waits until the form has been painted once; before that, setting the values is
  // enough.
  for (int field : {ids.cost, ids.hours, ids.drive, ids.off_duty, ids.wait, ids.service, ids.distance})
    if (field >= 0 && f.painted) kit::form_paint_field(f, field);
}

// The Route ID field is typed into while the route has no ID, else it asks for another route.
void set_id_field(RteStopSummaryPage& p, const RouteRecord& r) {
  kit::Form& f = *p.form;
  const int at = fields_of(p).id;
  const bool blank = std::all_of(r.id, r.id + 6, [](char c) { return c == ' ' || c == '\0'; });
  kit::Field& fl = f.field(at);
  if (blank) {
    // The field name is also state: apply_header reads the field as a typed ID only while it is
    // called "write". Code that needs this field must use the stored index, since a search by name
    // depends on the current mode.
    f.rename(at, "write");
    f.retype(at, &kit::string_field);
    if (fl.data.size() < 2) fl.data.resize(2);
    fl.data[0] = "Enter a Valid ID";
    fl.set_value("");
  } else {
    f.rename(at, "nowrite");
    f.retype(at, &kit::select_field);
    // Both strings are set again because the other mode may have replaced the prompt.
    if (fl.data.size() < 2) fl.data.resize(2);
    fl.data[0] = "Click to Select a new ID";
    fl.data[1] = "302";
    char shown[6];
    rte_display_id(r, shown);
    fl.set_value(std::string(shown, 6));
  }
}

// Copies the route's header into the page variables that the form fields are bound to. A class,
// type or pay code that the choices do not offer becomes 1, L or N, and apply_header then compares
// that value with the record.
void load_header(RteStopSummaryPage& p, const RouteRecord& r) {
  rte_page_date_time(r, p.date, p.time);
  p.route_class = r.route_class >= '1' && r.route_class <= '9' ? r.route_class : '1';
  // strchr also finds the terminating null, so a null type needs its own test.
  p.route_type = std::strchr("LSTR", r.route_type) && r.route_type != '\0' ? r.route_type : 'L';
  p.pay_type = r.pay_type == ' ' ? 'N' : (std::strchr("12HT", r.pay_type) && r.pay_type != '\0' ? r.pay_type : 'N');
  set_id_field(p, r);
  kit::form_load_all(*p.form);
  // The ID field is bound to no variable, so its text is set again after the load.
  set_id_field(p, r);
}

bool build(RteStopSummaryPage& p, RteEditor& ed) {
  auto list = std::make_unique<kit::ListWin>(stop_columns(), kListRowsShown, kRowWidth);
  rte_page_grid_colours(*list);
  // The form takes over the list further down, so this pointer is good only as long as the form
  // exists. Wherever the form is reset, the pointer must be cleared too.
  p.list = list.get();

  p.form.reset(frm_menu_new());
  FormRecord* r = p.form.get();
  if (!r) return false;
  const bool day_first = env_state().header.date_format == 'D';
  // The parts are joined with &&, so the first one that fails stops the rest and the whole form is
  // dropped below.
  bool ok = frm_printf(r, "\n  Route ID@[49, ]Route Class\n") &&
            frm_printf(r, "  Dispatch Date/Time@[40, ]Route Type\n@[62, ]Pay Type") &&
            frm_printf(r, "@p[5,0]\304SN\304Location@[16,\304]HS\304Arrive@[2,\304]E/L@[2,\304]Drive@[2,\304]OffD"
                          "@[3,\304]Wait@[3,\304]SVC@[3,\304]Dist@[2,\304]") &&
            frm_printf(r, "@p[22,0]@[77,\304]") &&
            frm_printf(r, "@p[23,0] Cost@[14, ]Hours@[11, ]Totals") &&
            frm_printf(r, "@p[1,22]@f{nowrite}d2[######]", nullptr, &kit::select_field, "Click to Select a new ID", "302") &&
            frm_printf(r, "@p[2,22]@f{date}d1[##/##/##]", p.date, &kit::digits_field,
                       day_first ? "Enter a Valid Date (Format: DD/MM/YY)" : "Enter a Valid Date (Format: MM/DD/YY)") &&
            frm_printf(r, "@p[2,31]@f{time}d1[##:##]", p.time, &kit::digits_field, "Enter a Valid Dispatch Time for Route") &&
            frm_printf(r, "@p[1,72]@f{class}d2[#]", &p.route_class, &kit::choice_field, kListPrompt, "1,2,3,4,5,6,7,8,9") &&
            frm_printf(r, "@p[2,72]@f{type}d2[#]", &p.route_type, &kit::choice_field, kListPrompt, "Local,SMOTR,Team,Relay") &&
            frm_printf(r, "@p[3,72]@f{pay}d2[#]", &p.pay_type, &kit::choice_field, kListPrompt, "1,2,Hourly,Team,None") &&
            frm_printf(r, "@p[6,0]@f{bobfield}b[]", nullptr, nullptr, std::move(list)) &&
            frm_printf(r, "@p[23,7]@f{cost}p[##########]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[23,26]@f{hours}p[######]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[23,43]@f{drive}p[######]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[23,50]@f{offd}p[#####]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[23,56]@f{wait}p[######]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[23,63]@f{svc}p[#####]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[23,69]@f{dist}p[######]", nullptr, &kit::label_field) &&
            rte_page_button(r, 25, 6, " Options ", 2, "Select Method of Route Recalculation", "217") &&
            rte_page_button(r, 25, 19, " ReCalc ", 1, "Recalculate Route/Stop Times", "218") &&
            rte_page_button(r, 25, 31, " Net Change ", 6, "Review the Impact of the Current Changes", "220") &&
            rte_page_button(r, 25, 47, " Increment ", 1, "Create a New Route with the Next ID", "208") &&
            rte_page_button(r, 25, 62, " Sequence ", 3, "Change the Stops on the Route", "219") &&
            rte_summary_buttons(r, 27, {2, 13, 23, 33, 43, 56, 67}, kRteToOrders);
  if (!ok) {
    p.form.reset();
    p.list = nullptr;
    return false;
  }
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Stop Summary ", 28, 77, kHelp);
  Fields& f = fields_of(p);
  // Looked up once under the name given above and then kept as an index, because set_id_field
  // renames the field.
  f.id = r->find("nowrite");
  f.date = r->find("date");
  f.time = r->find("time");
  f.cost = r->find("cost");
  f.hours = r->find("hours");
  f.drive = r->find("drive");
  f.off_duty = r->find("offd");
  f.wait = r->find("wait");
  f.service = r->find("svc");
  f.distance = r->find("dist");
  f.cancel = r->find("Cancel");
  p.list_field = r->find("bobfield");

  rte_page_grid_keys(*r, p.list_field, f.cancel, *p.list, kStsTabOnCancel);
  // The callbacks keep a plain pointer to the page, which also holds the form, so the page must
  // stay at the same address while the form exists.
  RteStopSummaryPage* page = &p;
  p.list->on_key = [page](kit::Form& form, kit::ListWin& l, std::uint16_t k) -> bool {
    if (l.cur_col == cLocation) {
      if (k == key::Enter) {
        kit::form_end(form, kStsSelectStop);
        return true;
      }
      // The location's name is shown, not typed over.
      const std::uint8_t c = key::char_of(k);
      // Returning true uses the key up, so printable characters do nothing in this column. Scan
      // code 0x0F is Tab, which must still move the cursor.
      if (c >= 0x20 && c != 0x7F && key::scan_of(k) != 0x0F) return true;
      if (k == key::Backspace || k == key::Del) return true;
    }
    (void)page;
    return ctb_list_key(form, l, k);
  };
  p.list->cell_check = [page](kit::ListWin& l, int row, int col) -> int {
    // The route pointer is null while the page is not running, and a hidden form may still hold
    // this callback.
    if (page->route == nullptr || col < cDrive) return 0;
    const std::string text = l.cell(row, col);
    const int st = fld_order_grid11_exit_check(*page->route, row, col, text.c_str(), page->current);
    if (st != 0) {
      page->message = st;
      dlg_field_message(*page->form, st);
      return st;
    }
    // The row shows the stored value again, the totals follow the store.
    const std::uint8_t slot = rte_slot_at(*page->route, row);
    // Only the edited cell is rewritten here. Arrival times further down follow when the main loop
    // next fills the rows.
    if (slot != kRteFree) {
      const StopSlot& s = page->route->stops[slot];
      l.cell(row, col) = col == cDistance ? tenths(s.distance, 6) : hm(shown_value(*page->route, s, col), 5);
    }
    show_totals(*page);
    return 0;
  };
  (void)ed;
  return true;
}

// The location editor on the Windows page over the locations of the route's stops, positioned
// on the selected one.
void edit_stop_location(RouteRecord& route, int row) {
  const std::uint8_t slot = rte_slot_at(route, row);
  if (slot == kRteFree) return;
  // A stop whose location starts with a blank, 0xFF or null has no location to open.
  const auto first = static_cast<std::uint8_t>(route.stops[slot].location[0]);
  if (first == ' ' || first == 0xFF || first == 0) return;
  // The list uses this buffer both as its record and as its key, so it is declared first and
  // outlives the list.
  LocationRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  auto list = app_new_record_list('l', 8, 1, env_state().file, 800);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  const int n = stops_of(route);
  // The last stop is left out: Add and Relay put the same domicile at both ends, so it would only
  // repeat the first.
  for (int p = 0; p + 1 < n; ++p) {
    const std::uint8_t s = rte_slot_at(route, p);
    if (s == kRteFree || !rte_regular_stop(route.stops[s])) continue;
    // ids_used counts bytes, 8 for each location. Stops that no longer fit are left off the list.
    if (list->ids_used + 8 > list->ids_capacity) break;
    std::memcpy(list->ids + list->ids_used, route.stops[s].location, 8);
    list->ids_used = std::int16_t(list->ids_used + 8);
  }
  list->mode = kListOnlyMarked;
  buffer.kind = 'l';
  std::memcpy(buffer.id, route.stops[slot].location, 8);
  list->kind = 'r';
  std::int16_t cls = std::int16_t(class_index(route));
  loc_edit(*list, kLocPageWindows, cls);
}

// Takes what the header fields hold: 0, or the message that keeps the form open.
int apply_header(RteStopSummaryPage& p, RteEditor& ed) {
  kit::Form& f = *p.form;
  RouteRecord& r = ed.work;
  // Must come first: it moves the field texts into the page's date, time, class, type and pay
  // variables, which are read below.
  kit::form_store_all(f);
  const int id_field = fields_of(p).id;
  char id[6];
  std::memcpy(id, r.id, 6);
  if (f.name_of(id_field) == "write") {
    char typed[8];
    std::memset(typed, ' ', sizeof typed);
    const std::string v = f.field(id_field).value();
    std::memcpy(typed, v.data(), std::min<std::size_t>(v.size(), 6));
    for (char& c : typed) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (const int st = fld_check_id(typed, 6); st != 0) return st;
    // A typed ID must be new. The read gives more than 0 for an existing route, less than 0 for a
    // failure, and 0 when the ID is free.
    RouteRecord probe;
    std::memset(&probe, ' ', sizeof probe);
    std::memcpy(probe.id, typed, 6);
    const std::int16_t found = rte_read_route(env_state().route_file, probe, 6);
    // Only the read's result counts here, so any status the lookup left behind is cleared.
    app_status() = 0;
    if (found > 0) return kMsgRouteExists;
    if (found < 0) return kMsgReadFailed;
    std::memcpy(id, typed, 6);
  }
  // The form fields hold digits alone, and the separators are put back for the parser: 150324
  // becomes 15/03/24.
  char date[8] = {p.date[0], p.date[1], '/', p.date[2], p.date[3], '/', p.date[4], p.date[5]};
  char time[5] = {p.time[0], p.time[1], ':', p.time[2], p.time[3]};
  // A route without a dispatch time shows none; its blank digits are no time, not a bad one.
  if (std::all_of(p.time, p.time + 4, [](char c) { return c == ' '; })) std::memset(time, ' ', sizeof time);
  std::int16_t day = 0, minute = 0;
  if (const int st = fld_parse_date(date, &day); st != 0) {
    kit::tone(800, 100);
    return st;
  }
  if (const int st = fld_parse_hhmm(time, &minute); st != 0) {
    kit::tone(800, 100);
    return st;
  }
  // The form's 'N' stands for a blank in the record, the reverse of what load_header does.
  const char pay = p.pay_type == 'N' ? ' ' : p.pay_type;
  const bool differs = std::memcmp(id, r.id, 6) != 0 || day != r.dispatch_date || minute != r.dispatch_time ||
                       p.route_class != r.route_class || p.route_type != r.route_type || pay != r.pay_type;
  // This runs on nearly every exit from the form, so an unchanged header must not cause a write.
  if (!differs) return 0;
  // The route is touched only after all fields have passed, so a refused field leaves the whole
  // header as it was.
  std::memcpy(r.id, id, 6);
  r.dispatch_date = day;
  r.dispatch_time = minute;
  r.route_class = p.route_class;
  r.route_type = p.route_type;
  r.pay_type = pay;
  // A header change is written at once; Cancel puts back what the route was.
  if (const std::int16_t st = rte_editor_save_work(ed); st != 0) return st;
  if (ed.list != nullptr) std::memcpy(ed.list->key, r.id, 6);
  // Once the route has an ID, the field switches to "nowrite". Otherwise the next exit would look
  // up the same ID, find this route and refuse it.
  set_id_field(p, r);
  rte_fill_summary_totals(r, p.current);
  return 0;
}

}  // namespace

// Runs the page until a code leaves it and returns that code to the caller. Page and form are kept
// in the editor, so stepping to another route can use them again.
int rte_stop_summary(RteEditor& ed) {
  if (!ed.stops_page) ed.stops_page = std::make_unique<RteStopSummaryPage>();
  RteStopSummaryPage& p = *ed.stops_page;
  p.route = &ed.work;
  p.changed = false;
  // Each set of totals gets its own index storage, so refilling current does not disturb before,
  // which Net Change compares against.
  p.before.index = &p.before_index;
  p.current.index = &p.current_index;
  rte_fill_summary_totals(ed.work, p.before);
  rte_fill_summary_totals(ed.work, p.current);
  if (!p.form && !build(p, ed)) return kRteExitCancel;
  load_header(p, ed.work);

  // Every exit but Esc and Cancel takes the stop cell being left and the header first; a
  // refusal keeps the form running on it, with its message in the border.
  p.form->leave_check = [&p, &ed](kit::Form& form, int code) -> int {
    if (code == kRteExitCancel) return 0;
    // The cell goes first, so that its value is already in ed.work if the header check saves the
    // route.
    if (p.list->row_count() > 0 && !p.list->check_current(form)) return 1;
    if (const int st = apply_header(p, ed); st != 0) {
      dlg_field_message(form, st);
      return 1;
    }
    return 0;
  };
  int x = 0;
  bool destroy = false, first = true;
  for (bool done = false; !done;) {
    rte_fill_stop_rows(ed.work, *p.list);
    const bool rows = p.list->row_count() > 0;
    p.form->field(p.list_field).protect = !rows;
    // The cursor also goes back to the top when stops were removed and its row no longer exists.
    if (rows && (first || p.list->cur >= p.list->row_count())) p.list->set_current(0, cDrive);
    // A route with stops opens on its stops, a new one on its header.
    if (first) p.form->current = rows ? p.list_field : p.ids.id;
    if (!rows && p.form->current == p.list_field) p.form->current = p.ids.id;
    first = false;
    show_totals(p);
    x = page_code(kit::form_run(*p.form));
    switch (x) {
      case kRteExitCancel:
      case kRteExitOk:
      case kRteToOrders:
      case kRteToResources:
      case kRteToActual:
        done = destroy = true;
        break;
      // These codes lead to another route on the same page, so the form is only hidden. The codes
      // above leave the page and close it.
      case kRteIncrement:
      case kRteNext:
      case kRtePrev:
      case kRteNewId:
        done = true;
        break;
      case kStsRecalc: {
        // Must come before the save, so that Cancel of the editor can still put the route back.
        rte_editor_before_write(ed, ed.work.id);
        const std::int16_t st = rte_recalc_and_save(ed.work);
        if (st != 0) dlg_message_number(st);
        // The totals are refilled after a failure too, so they match whatever ed.work now holds.
        rte_fill_summary_totals(ed.work, p.current);
        break;
      }
      case kStsSequence: {
        // Sequencing writes the route on its OK; Cancel of the editor puts it back.
        rte_editor_before_write(ed, ed.work.id);
        // The copy is compared byte by byte, so an OK that altered nothing does not count as a
        // change.
        const RouteRecord before = ed.work;
        if (stp_sequence_stops(ed.work) != 0 && std::memcmp(&before, &ed.work, sizeof before) != 0) {
          p.changed = true;
          rte_fill_summary_totals(ed.work, p.current);
        }
        break;
      }
      case kStsSelectStop:
        edit_stop_location(ed.work, p.list->cur);
        break;
      case kStsOptions:
        sch_recalc_options();
        break;
      case kStsNetChange:
        rte_net_change_one(p.before, p.current, false);
        break;
      case kStsFocusFirst:
        kit::form_first(*p.form);
        break;
      case kStsTabOnCancel:
        if (p.list->row_count() > 0) {
          p.form->current = p.list_field;
          // Lands on the second stop when there is one: 5 stops give row 1, a single stop gives
          // row 0.
          p.list->set_current(std::min(1, p.list->row_count() - 1), cDrive);
        }
        break;
      default:
        break;
    }
  }
  if (x != 0 && p.changed) {
    // The result is only ever raised, so a higher value set earlier is kept.
    ed.result = std::max(ed.result, 1);
    MapState& m = map_state();
    m.routes_changed = true;
    m.orders.rebuild = 1;
    rte_redraw_after_change(ed.work);
  }
  // From here on the cell check does nothing, even if the hidden form is still around.
  p.route = nullptr;
  // The check holds a reference to ed, so it must not stay in a form that is kept after this call.
  p.form->leave_check = nullptr;
  if (destroy) {
    kit::form_close(*p.form);
    p.form.reset();
    // The list went away with the form that owned it, so the pointer must not be used again until
    // build sets it.
    p.list = nullptr;
  } else {
    kit::form_hide(*p.form);
  }
  return x;
}
