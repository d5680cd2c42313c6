/*
 * Shows a route's stops as grid rows and writes typed cells back into the stop slots they came
 * from. The row number links the two: row j stands for position j of the stop sequence, and both
 * filling and storing turn it into a slot with rte_slot_at. rte_trip_actuals_form builds the page
 * if there is none yet, then refills the grid from the editor's working copy on each pass of its
 * loop. Meanwhile the grid's cell check stores through page->route, which is set only during a
 * run.
 */
#include "routes/ui/trip_actuals.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "locations/loc_record.h"
#include "locations/ui/ctb_windows.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "process/fixed_point.h"
#include "records/location_record.h"
#include "records/rec_shared.h"
#include "routes/route_services.h"
#include "schedule/sch_time.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"

namespace {

constexpr int kHelp = 77;
constexpr int kRowsShown = 16;
constexpr int kRowWidth = 73;
constexpr std::int16_t kNoDate = INT16_MIN;

// The count is held within the slot table, so a negative or oversized stop_count cannot take
// callers past the last position.
int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

std::vector<kit::ListColumn> columns() {
  auto col = [](int at, int width, bool editable) {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable;
    return c;
  };
  // The entries stand in the order of TripColumn, because its values index the cells. The code and
  // location columns are not editable, which matches the cell check starting at kTripDate.
  return {col(0, 2, false),  col(3, 24, false), col(28, 8, true), col(37, 5, true),
          col(43, 5, true),  col(50, 8, true),  col(59, 5, true), col(67, 5, true)};
}

std::string fixed(std::int32_t v, int decimals, int width) {
  char buf[16];
  fld_format_fixed(v, std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}
std::string date_text(std::int16_t day) {
  char buf[8];
  fld_format_date(day, buf);
  return std::string(buf, 8);
}
std::string hhmm_text(std::int16_t minute) {
  char buf[5];
  fld_format_hhmm(minute, buf);
  return std::string(buf, 5);
}

// What a cell shows of the slot's stored value.
std::string shown(const StopSlot& s, int column) {
  switch (column) {
    case kTripDate: return date_text(s.actual_date);
    case kTripArrival: return hhmm_text(s.actual_arrival);
    case kTripDeparture: return hhmm_text(s.actual_departure);
    case kTripOdometer: return fixed(s.actual_odometer, 1, 8);
    case kTripDelivered: return fixed(s.actual_delivered, 0, 5);
    case kTripPickedUp: return fixed(s.actual_picked_up, 0, 5);
    default: return {};
  }
}

// The cell's text in a field buffer of `width`, blank-padded.
void to_field(const char* text, char* buf, int width) {
  std::memset(buf, ' ', std::size_t(width));
  std::memcpy(buf, text, std::min<std::size_t>(std::strlen(text), std::size_t(width)));
}

}  // namespace

void rte_trip_actuals_fill(const RouteRecord& route, kit::ListWin& grid) {
  grid.data.clear();
  const int n = stops_of(route);
  int regular = 0;
  LocationRecord location;
  for (int j = 0; j < n; ++j) {
    kit::ListRow row = grid.blank_row();
    const std::uint8_t slot = rte_slot_at(route, j);
    // A free position still gets a blank row, or the rows after it would no longer match their
    // sequence positions when a cell is stored.
    if (slot == kRteFree) {
      grid.data.push_back(std::move(row));
      continue;
    }
    const StopSlot& s = route.stops[slot];
    auto put = [&row](int c, const std::string& text) {
      std::string& cell = row.cells[std::size_t(c)];
      const std::size_t width = cell.size();
      cell = text.substr(0, width);
      cell.resize(width, ' ');
    };
    // The slot's 8 characters are the fallback label, with control characters and 0xFF turned to
    // blanks. The 24-character label replaces them only when the location record is read.
    std::string label(s.location, 8);
    for (char& c : label)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0xFF) c = ' ';
    if (sch_read_location(s.location, location)) {
      char text[24];
      loc_label_text(location, text);
      label.assign(text, 24);
    }
    put(kTripLocation, label);
    if (rte_stop_is(s, "S ")) {
      char code[3] = {' ', ' ', '\0'};
      // Only stops of type "S " advance regular, so other stops in between do not use up a number;
      // j is still the position in the whole sequence.
      fil_stop_code_text(route, regular++, code, 2, j);
      put(kTripCode, std::string(code, 2));
    } else {
      put(kTripCode, std::string(s.stop_type, 2));
    }
    for (int c = kTripDate; c <= kTripPickedUp; ++c) put(c, shown(s, c));
    grid.data.push_back(std::move(row));
  }
}

int rte_trip_actuals_store(RouteRecord& route, int row, int column, const char* text) {
  if (row < 0 || row >= stops_of(route)) return 0;
  const std::uint8_t slot = rte_slot_at(route, row);
  if (slot == kRteFree) return 0;
  StopSlot& s = route.stops[slot];
  // The stop to compare with is the one a position earlier in the sequence, not the neighbouring
  // slot. On row 0, or when that position is free, there is none and the order tests are skipped.
  const std::uint8_t prev_slot = row > 0 ? rte_slot_at(route, row - 1) : kRteFree;
  const StopSlot* prev = prev_slot != kRteFree ? &route.stops[prev_slot] : nullptr;
  char buf[16];
  switch (column) {
    case kTripDate: {
      to_field(text, buf, 8);
      std::int16_t day = kNoDate;
      if (const int st = fld_parse_date(buf, &day); st != 0) return st;
      s.actual_date = day;
      // kNoDate is the lowest 16-bit value, so a previous stop that holds it never counts as
      // later; a day left at kNoDate is not compared at all.
      if (prev != nullptr && day != kNoDate && prev->actual_date > day) return kRteMsgDateBeforePrevious;
      return 0;
    }
    case kTripArrival:
    case kTripDeparture: {
      to_field(text, buf, 5);
      std::int16_t minute = -1;
      if (const int st = fld_parse_hhmm(buf, &minute); st != 0) return st;
      (column == kTripArrival ? s.actual_arrival : s.actual_departure) = minute;
      return 0;
    }
    case kTripOdometer: {
      to_field(text, buf, 8);
      std::int32_t tenths = 0;
      if (const int st = fld_parse_fixed(buf, 8, &tenths, 0, 9999999, 1); st != 0) return st;
      s.actual_odometer = tenths;
      // Only stops of type "S " are tested against the previous odometer, and a reading of 0 is
      // exempt. After 1234.5 (12345 tenths), typing 1234.0 stores 12340 and then returns 547; an
      // equal reading passes.
      if (rte_stop_is(s, "S ") && prev != nullptr && tenths != 0 && prev->actual_odometer > tenths)
        return kRteMsgOdometerBelowPrevious;
      return 0;
    }
    case kTripDelivered:
    case kTripPickedUp: {
      to_field(text, buf, 5);
      std::int32_t q = 0;
      // Two limits apply: the parser gets the range 0 to 99999, which fits five digits, and then
      // anything over 65000 is refused. So 65001 is stored and returns 509, while 65000 returns 0.
      if (const int st = fld_parse_fixed(buf, 5, &q, 0, 99999, 0); st != 0) return st;
      (column == kTripDelivered ? s.actual_delivered : s.actual_picked_up) = q;
      return q > 65000 ? kRteMsgQuantityTooLarge : 0;
    }
    default:
      return 0;
  }
}

namespace {

int page_code(int x) {
  switch (x) {
    case 0x1F00: return kRteToStops;      // Alt-S
    case 0x1800: return kRteToOrders;     // Alt-O
    case 0x1200: return kRteToResources;  // Alt-E
    case 0x3100: return kRteNext;         // Alt-N
    case 0x2F00: return kRtePrev;         // Alt-V
    default: return x;
  }
}

const char* column_prompt(int column) {
  switch (column) {
    case kTripOdometer: return "Enter a number from 0 to 999999.9";
    case kTripDelivered:
    case kTripPickedUp: return "Enter a number from 0 to 65000";
    default: return "";
  }
}

bool build(RteActualPage& p) {
  auto grid = std::make_unique<kit::ListWin>(columns(), kRowsShown, kRowWidth);
  rte_page_grid_colours(*grid);
  // The grid is moved into the form's field further down, so this plain pointer is taken first; it
  // is good only as long as the form lives.
  p.grid = grid.get();
  p.form.reset(frm_menu_new());
  FormRecord* r = p.form.get();
  if (!r) return false;
  // The chain stops at the first piece that fails. The page then drops both the partial form and
  // the grid pointer, so the next run builds again from nothing.
  const bool ok =
      frm_printf(r, "@p[1,2]Route ID@p[1,40]Dispatch Date/Time") &&
      frm_printf(r, "@p[3,0] SN Location Identifier      Actual Arrival Depart Odometer Qty Del Pickup") &&
      frm_printf(r, "@p[20,0]@[76,\304]") &&
      frm_printf(r, "@p[1,12]@f{nowrite}d2[######]", p.id, &kit::select_field, "Click to Select a new ID", "302") &&
      frm_printf(r, "@p[1,60]@fp[##/##/##]", p.date, &kit::digits_field) &&
      frm_printf(r, "@p[1,69]@fp[##:##]", p.time, &kit::digits_field) &&
      frm_printf(r, "@p[4,1]@f{bob}b[]", nullptr, nullptr, std::move(grid)) &&
      rte_page_button(r, 21, 2, "   OK   ", -1, "Save Changes and Exit", "1") &&
      rte_page_button(r, 21, 13, "  Next  ", 2, "Display the Next ID", "210") &&
      rte_page_button(r, 21, 23, "  Prev  ", 5, "Display the Previous ID", "212") &&
      rte_page_button(r, 21, 33, "  Stops ", 2, "Access Route Stop Summary", "40") &&
      rte_page_button(r, 21, 43, " Orders ", 1, "Access Route Order Summary", "41") &&
      rte_page_button(r, 21, 53, " Resources ", 2, "Access Route Resources", "43") &&
      rte_page_button(r, 21, 67, " Cancel ", -1, "Exit Without Saving", "0", "Cancel");
  if (!ok) {
    p.form.reset();
    p.grid = nullptr;
    return false;
  }
  frm_menu_end(r);
  dlg_setup_popup(*r, " Actual Trip Information ", 22, 76, kHelp);
  p.id_field = r->find("nowrite");
  p.grid_field = r->find("bob");
  p.cancel_field = r->find("Cancel");
  rte_page_grid_keys(*r, p.grid_field, p.cancel_field, *p.grid, kTripTabOnCancel);
  // The callbacks hold the page's address, so the page must not move while the form exists; it
  // stays put on the heap under ed.actual_page.
  RteActualPage* page = &p;
  p.grid->on_key = [](kit::Form& form, kit::ListWin& l, std::uint16_t k) -> bool { return ctb_list_key(form, l, k); };
  p.grid->on_cell = [page](kit::ListWin&, int, int col) {
    if (page->form) kit::form_prompt(*page->form, column_prompt(col));
  };
  p.grid->cell_check = [page](kit::ListWin& l, int row, int col) -> int {
    if (page->route == nullptr || col < kTripDate) return 0;
    const std::string text = l.cell(row, col);
    const int st = rte_trip_actuals_store(*page->route, row, col, text.c_str());
    if (st != 0) {
      kit::tone(800, 100);
      dlg_field_message(*page->form, st);
      return st;
    }
    // An accepted cell is rewritten from the slot, so it shows the stored value in its standard
    // format. A refused one has returned above with the typed text still in it.
    const std::uint8_t slot = rte_slot_at(*page->route, row);
    if (slot != kRteFree) l.cell(row, col) = shown(page->route->stops[slot], col);
    return 0;
  };
  return true;
}

void load_header(RteActualPage& p, const RouteRecord& r) {
  rte_display_id(r, p.id);
  rte_page_date_time(r, p.date, p.time);
}

}  // namespace

int rte_trip_actuals_form(RteEditor& ed) {
  if (!ed.actual_page) ed.actual_page = std::make_unique<RteActualPage>();
  RteActualPage& p = *ed.actual_page;
  if (!p.form && !build(p)) return kRteExitCancel;
  p.route = &ed.work;
  int x = 0;
  bool first = true;
  for (bool done = false; !done;) {
    // The refill also follows a refused cell: text that did not parse gives way to the slot's
    // value, while a value refused by an order or quantity test is shown as stored.
    rte_trip_actuals_fill(ed.work, *p.grid);
    load_header(p, ed.work);
    kit::form_load_all(*p.form);
    p.form->field(p.id_field).set_value(std::string(p.id, 6));
    const bool rows = p.grid->row_count() > 0;
    p.form->field(p.grid_field).protect = !rows;
    if (rows && (first || p.grid->cur >= p.grid->row_count())) p.grid->set_current(0, kTripDate);
    if (first) p.form->current = rows ? p.grid_field : p.id_field;
    if (!rows && p.form->current == p.grid_field) p.form->current = p.id_field;
    first = false;
    x = page_code(kit::form_run(*p.form));
    // A cell being left is checked before the page goes; a refusal keeps the form open on it.
    if (x != kRteExitCancel && p.grid->row_count() > 0 && !p.grid->check_current(*p.form)) continue;
    switch (x) {
      case kRteExitCancel:
      case kRteExitOk:
      case kRteToStops:
      case kRteToOrders:
      case kRteToResources:
      case kRteNext:
      case kRtePrev:
      case kRteNewId:
        done = true;
        break;
      case kTripTabOffGrid:
        p.form->current = p.id_field;
        break;
      case kTripTabOnCancel:
        if (rows) {
          p.form->current = p.grid_field;
          p.grid->set_current(p.grid->cur, kTripDate);
        }
        break;
      default:
        break;
    }
  }
  // Cleared on the way out because a page kept for the next route must not store into the working
  // copy between runs.
  p.route = nullptr;
  if (x == kRteExitCancel || x == kRteExitOk || x == kRteToStops || x == kRteToOrders || x == kRteToResources) {
    rte_trip_actuals_close(ed);
  } else {
    kit::form_hide(*p.form);
  }
  return x;
}

// May be called when there is no page. The form is closed before the page that owns it is
// destroyed, and the next run builds a new one.
void rte_trip_actuals_close(RteEditor& ed) {
  if (!ed.actual_page) return;
  if (ed.actual_page->form) kit::form_close(*ed.actual_page->form);
  ed.actual_page.reset();
}
