/*
 * Draws a route as rows of text in a form, one row per stop against a week of half-hour squares,
 * and shows it in a scrolling popup. The chart builder walks the stops in route order with a
 * running clock, counted in minutes from midnight of the dispatch date. On each row the open
 * windows go down first, because the colour of the arrival, wait and service marks depends on
 * them. Any text it returns is an error that the popup code shows in place of the chart. The grid
 * column conversion at the end stands apart from all this.
 */
#include "routes/ui/route_detail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "locations/loc_record.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "records/location_record.h"
#include "records/rec_shared.h"
#include "routes/route_services.h"
#include "schedule/sch_time.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"

namespace {

constexpr std::uint8_t kInside = 0x0F, kOutside = 0xC0;
constexpr char kShade = '\xB0';
constexpr int kSquaresPerDay = 48, kMaxLines = 12;
constexpr const char* kDays[7] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }
// Class characters '1' to '9' give index 0 to 8; anything else falls back to the first class.
int class_index(const RouteRecord& r) { return r.route_class >= '1' && r.route_class <= '9' ? r.route_class - '1' : 0; }

// The squares of one stop line: the chart columns, the inside-a-window flags and the marks.
struct Line {
  kit::Form& chart;
  int row;
  // Set by draw_windows and read by in_window when the marks are coloured.
  bool inside[kRteDetailSquares] = {};

  // Squares past the week's end are left off the chart.
  void mark(int square, char c, std::uint8_t attr) {
    if (square < 0 || square >= kRteDetailSquares) return;
    chart.put_text(row, kRteDetailFirstSquare + square, std::string(1, c), attr);
  }
  void run(int from, int count, char c, std::uint8_t attr) {
    for (int i = 0; i < count; ++i) mark(from + i, c, attr);
  }
  bool in_window(int square) const { return square >= 0 && square < kRteDetailSquares && inside[square]; }
};

// The windows of a stop for the route's class: the location's own, or its type's template
// location's when the location has none. False when the template is needed and missing.
bool stop_windows(const LocationRecord& location, int cls, const LocationWindow*& windows, LocationRecord& buffer) {
  // The result points into `location` or `buffer`, so both must stay alive and unchanged while the
  // windows are in use.
  windows = location.route_class[cls].windows;
  if (windows[0].open != -1) return true;
  char id[8];
  loc_template_id(location.type, id);
  if (!sch_read_location(id, buffer)) return false;
  windows = buffer.route_class[cls].windows;
  return true;
}

void draw_windows(Line& line, const LocationWindow* windows, int first_day) {
  for (int w = 0; w < 6; ++w) {
    const LocationWindow& x = windows[w];
    if (x.open < 0 || x.open >= kMinutesPerDay) continue;
    // A window that closes past midnight runs on into the next day.
    int length = x.close >= x.open ? x.close - x.open : x.close + kMinutesPerDay - x.open;
    // Whole squares only: 23:00 to 02:00 is 120 + 1440 - 1380 = 180 minutes, so 6 squares from
    // square 46, ending at 51 on the next day. Equal open and close times draw nothing.
    length = std::clamp(length, 0, 2 * kMinutesPerDay) / 30;
    // k counts days from the chart's first day, while the day bytes are indexed by weekday, hence
    // the shift by first_day.
    for (int k = 0; k < 7; ++k) {
      if (!loc_window_day_open(x.days[(first_day + k) % 7])) continue;
      const int from = kSquaresPerDay * k + x.open / 30;
      line.run(from, length, kShade, 0);
      for (int s = from; s < from + length && s < kRteDetailSquares; ++s) line.inside[s] = true;
    }
  }
}

}  // namespace

std::string rte_route_detail_chart(const RouteRecord& route, kit::Form& chart) {
  LocationRecord location, buffer;
  const std::uint8_t first = rte_slot_at(route, 0);
  if (first == kRteFree || !sch_read_location(route.stops[first].location, location))
    return "The location corresponding to the DOM on this route has been deleted!";
  // Without both a dispatch date and time the chart still shows labels and windows, but no arrival
  // times or marks.
  const bool timed = route.dispatch_date != INT16_MIN && route.dispatch_time >= 0;
  const int first_day = route.dispatch_date != INT16_MIN ? fld_weekday_index(route.dispatch_date) : 0;
  const int cls = class_index(route);

  chart.put_text(0, 0, "St Arriv Identifier", 0);
  for (int k = 0; k < 7; ++k) {
    const std::string day = std::string(kDays[(first_day + k) % 7]) + "........6...........12..........18..........";
    chart.put_text(0, kRteDetailFirstSquare + kSquaresPerDay * k, day, 0);
  }
  // From here t is the time the previous stop is left. Leaving at 510 with a 40 minute drive
  // arrives at 550 (9:10); 25 of wait and 40 of service make t 615.
  std::int32_t t = route.dispatch_time;
  int regular = 0;
  const int n = stops_of(route);
  for (int j = 0; j < n; ++j) {
    const std::uint8_t slot = rte_slot_at(route, j);
    Line line{chart, j + 1};
    chart.put_text(line.row, kRteDetailFirstSquare, std::string(kRteDetailSquares, '.'), 0);
    if (slot == kRteFree) continue;
    const StopSlot& s = route.stops[slot];
    const bool stop = rte_stop_is(s, "S ");
    char code[3] = {s.stop_type[0], s.stop_type[1], '\0'};
    // Only regular stops advance the number, so pseudo-stops in between do not shift the codes of
    // later stops.
    if (stop) fil_stop_code_text(route, regular++, code, 2, j);
    std::string label(20, ' ');
    if (stop || rte_stop_is(s, "LU")) {
      if (!sch_read_location(s.location, location)) {
        char text[96];
        std::snprintf(text, sizeof text, "The location corresponding to STOP %d on this route has been deleted!",
                      std::max(regular - 1, 0));
        return text;
      }
      char l24[24];
      loc_label_text(location, l24);
      label.assign(l24, 20);
    }
    std::int32_t a = 0;
    char when[6] = "     ";
    if (timed) {
      a = t + s.drive_minutes;
      t = a + s.wait_minutes + s.stop_minutes;
      // The double modulo brings even a negative time into 0..1439. The text is therefore a time
      // of day; the day itself shows only in the square.
      fld_format_signed_hm(std::int16_t(((a % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay), when, 5);
      when[5] = '\0';
    }
    chart.put_text(line.row, 0, std::string(code, 2) + " " + std::string(when, 5) + " " + label, 0);
    if (stop) {
      const LocationWindow* windows = nullptr;
      if (!stop_windows(location, cls, windows, buffer)) return "Default locations on this route have been deleted!";
      draw_windows(line, windows, first_day);
    }
    if (!timed || a < 0) continue;
    // An arrival past the week is held at square 336, which mark() rejects, so nothing of that
    // stop's marks appears.
    const int at = int(std::min<std::int32_t>(a / 30, kRteDetailSquares));
    line.mark(at, '+', line.in_window(at) ? kInside : kOutside);
    const int waits = std::max(0, int(s.wait_minutes)) / 30;
    // The whole run takes its colour from its first square, even if the window closes partway.
    line.run(at + 1, waits, 'W', line.in_window(at + 1) ? kInside : kOutside);
    const int service = std::max(0, int(s.stop_minutes)) / 30;
    if (stop) line.run(at + 1 + waits, service, 'S', line.in_window(at + 1 + waits) ? kInside : kOutside);
    else line.run(at + 1 + waits, service, 'O', kInside);
  }
  return {};
}

void rte_route_detail(const RouteRecord& route) {
  dlg_working();
  auto chart = std::make_unique<kit::Form>();
  const std::string message = rte_route_detail_chart(route, *chart);
  dlg_working_close();
  if (!message.empty()) {
    dlg_message(message.c_str());
    return;
  }
  // One line per stop plus the ruler, up to 12; a longer chart has to scroll.
  const int lines = std::min(stops_of(route) + 1, kMaxLines);
  auto view = std::make_unique<kit::FormView>(std::move(chart), lines, 76);
  if (view->vbar()) view->view_cols = 75;
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  const std::string id = dlg_form_literal(std::string_view(route.id, 6), false);
  const bool ok = frm_printf(r, "Route: %s", id) && frm_printf(r, "@p[2,0]@f{chart}b[]", nullptr, nullptr, std::move(view)) &&
                  frm_printf(r, "@p[%d,33]@fd2[  OK  ]", std::int16_t(lines + 5), nullptr, &dlg_button_class,
                             "Close the Route Detail", "1");
  if (!ok) return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Detail ", lines + 7, 78, kRteDetailHelp);
  r->special_keys = dlg_common_keys;
  r->current = r->find("chart");
  kit::form_run(*r);
  kit::form_close(*r);
}

std::int16_t rte_grid_column_to_day(int column, std::int16_t& day_offset, std::int16_t& half) {
  // Column 4 gives day 1 and half 1, column 6 day 1 and half 0; column 5, the middle of that day's
  // three, is refused.
  day_offset = half = -1;
  if (column < 1 || column > 21) return kRteMsgNotADayCell;
  const int k = (column - 1) / 3, at = (column - 1) % 3;
  if (at == 1) return kRteMsgNotADayCell;
  day_offset = std::int16_t(k);
  half = at == 0 ? 1 : 0;
  return 0;
}
