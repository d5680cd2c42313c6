/*
 * Keeps the time windows of one location as extra lines at the end of a route's stop events. A new
 * request first takes the old lines off. window_from marks where they begin, or is -1 without
 * them, and removal erases from there to the end, so no other event may be appended behind them.
 */
#include "routebuild/stp_window_lines.h"

#include <cstring>

#include "process/app_process.h"
#include "schedule/sch_time.h"
#include "shell/field_format.h"

StopEvent stp_new_window_line(const char* text, std::int16_t open, std::int16_t close) {
  StopEvent e;
  e.kind = 'W';
  std::memset(e.label, ' ', 12);
  std::memset(e.location, ' ', 8);
  if (text != nullptr) {
    std::memcpy(e.label, text, std::min<std::size_t>(std::strlen(text), 12));
    return e;
  }
  char hhmm[6] = "     ";
  fld_format_hhmm(open, hhmm);
  // The opening time fills label bytes 3 to 7 and the closing time goes into the location field:
  // 420 and 1020 give "   07:00 -  " and "17:00   ".
  std::memcpy(e.label + 3, hhmm, 5);
  e.label[9] = '-';
  fld_format_hhmm(close, hhmm);
  std::memcpy(e.location, hhmm, 5);
  return e;
}

int stp_window_lines(PlottingStatistics& s, const char* location8, int route_row) {
  if (route_row < 0 || std::size_t(route_row) >= s.nodes.size()) return 0;
  RouteWeekNode& node = s.nodes[std::size_t(route_row)];
  stp_free_window_lines(node);
  if (node.events.empty()) return 0;
  const std::int64_t load = std::int64_t{node.weight} + node.volume + node.pieces + node.pallets;
  if (load <= 0) return 0;
  const int last = int(node.events.size()) - 1;
  node.window_from = std::int16_t(node.events.size());
  StopEvent heading = stp_new_window_line("WINDOW for");
  std::memcpy(heading.location, location8, 8);
  node.events.push_back(heading);
  RouteClassSection section, defaults;
  if (sch_location_class_windows(location8, -1, 2, section, defaults) != 0) {
    // The failed read is reported by a line of its own, so the application status is reset.
    app_status() = 0;
    node.events.push_back(stp_new_window_line("Read Error"));
    return last;
  }
  const std::int32_t day = s.base_date + s.day_offset;
  const int w = int(fld_weekday_index(std::int16_t(day)));
  bool any = false;
  for (const LocationWindow& win : section.windows) {
    // A negative opening minute ends the list, while 0xFF for the weekday skips just that window.
    if (win.open < 0) break;
    if (win.days[w] == 0xFF) continue;
    node.events.push_back(stp_new_window_line(nullptr, win.open, win.close));
    any = true;
  }
  if (!any) node.events.push_back(stp_new_window_line("No Windows"));
  return last;
}

void stp_free_window_lines(RouteWeekNode& node) {
  if (node.window_from < 0) return;
  if (std::size_t(node.window_from) < node.events.size())
    node.events.erase(node.events.begin() + node.window_from, node.events.end());
  node.window_from = -1;
}
