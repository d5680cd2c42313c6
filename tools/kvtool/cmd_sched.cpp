// kvtool sched: the weekly window engine and the leg times of one stored route.
//   sched windows ENV ROUFILE ROUTE [--legs FILE]   each stop's allowed arrival intervals
//   sched legs ENV ROUFILE ROUTE [--legs FILE]      each leg's drive minutes and distance
//   sched times ENV ROUFILE ROUTE [--legs FILE]     each stop's arrival and departure as stored
//   sched recalc ENV ROUFILE ROUTE [--option N] [--legs FILE] [--write]
//                                                   the recalculation and its status; --option
//                                                   1..5 picks a method as the Re-Calc Options
//                                                   list them (else the environment's), --write
//                                                   stores the result
// --legs replaces the trips over the street network by a table of "from,to,minutes,tenths"
// lines (location IDs; a pair not listed is looked up the other way round).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "locations/ctb_table.h"
#include "network/mtx_file.h"
#include "network/net_state.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/route_record.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/route_time.h"
#include "routes/ui/route_totals.h"
#include "schedule/arrival_intervals.h"
#include "schedule/recalc.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "schedule/stop_work.h"
#include "shell/field_format.h"
#include "tools/kvtool/kvtool.h"

namespace {

// Blanks, tabs and carriage returns go from the end, so lines of a file with CR LF endings parse
// like others. At the front only blanks and tabs go.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  std::size_t a = 0;
  while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
  return s.substr(a);
}

// Changes case only and cuts nothing, so callers keep the length in bounds themselves. The cast to
// unsigned char matters because toupper is undefined for negative char values.
std::string upper8(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes exactly n bytes of a fixed-width field, which therefore needs no terminator, and drops the
// padding: "DEPOT   " with n = 8 gives "DEPOT".
std::string text(const char* p, int n) { return trim(std::string(p, std::size_t(n))); }

using LegTable = std::map<std::pair<std::string, std::string>, std::pair<int, int>>;

// Stops at the first bad line with its number in error. Rows read before it stay in table, so a
// caller must not use the table after false.
bool read_legs(const std::string& path, LegTable& table, std::string& error) {
  std::error_code ec;
  // Opening a directory as a stream can succeed on some platforms and only fail on reading, so it
  // is ruled out first to give a clear message.
  if (std::filesystem::is_directory(path, ec)) return error = path + " is a directory", false;
  std::ifstream in(path);
  if (!in) return error = "cannot read " + path, false;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Comments and empty lines are counted too, so that the number in an error message is the one
    // an editor shows.
    ++n;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) cells.push_back(trim(cell));
    long minutes = 0, tenths = 0;
    char* end = nullptr;
    // Eight characters is the width at which install_legs reads a stop's location; a longer ID
    // could not match any stop.
    bool ok = cells.size() == 4 && !cells[0].empty() && !cells[1].empty() && cells[0].size() <= 8 &&
              cells[1].size() <= 8;
    if (ok) {
      minutes = std::strtol(cells[2].c_str(), &end, 10);
      // For an empty cell strtol stops at once on the terminator, so the end test alone would pass
      // it as 0; hence the separate test for emptiness. The upper limits here and for tenths are
      // what the hook's int16 minutes and uint16 distance can hold.
      ok = *end == '\0' && !cells[2].empty() && minutes >= 0 && minutes <= 32767;
    }
    if (ok) {
      tenths = std::strtol(cells[3].c_str(), &end, 10);
      ok = *end == '\0' && !cells[3].empty() && tenths >= 0 && tenths <= 65535;
    }
    if (!ok) return error = path + " line " + std::to_string(n) + ": expected from,to,minutes,tenths", false;
    // A pair listed twice keeps its last line. The keys are in capitals, so the table may be typed
    // in either case.
    table[{upper8(cells[0]), upper8(cells[1])}] = {int(minutes), int(tenths)};
  }
  // The loop ends alike at the end of the file and on a read error; only bad() tells them apart,
  // and without it a half-read table would pass as whole.
  if (in.bad()) return error = "cannot read " + path, false;
  return true;
}

// The hook holds its own copy of the table, so it does not depend on the caller's one staying
// alive. It returns 0 with both outputs set, or 1 with both untouched when neither direction is
// listed.
void install_legs(const LegTable& table) {
  sch_state().hooks.legs = [table](const RecalcStopRecord& a, const RecalcStopRecord& b, std::uint16_t& d,
                                   std::int16_t& m) {
    const std::string from = text(a.location, 8), to = text(b.location, 8);
    // The direction asked for is tried first, so both directions can differ: with "A,B,12,50" and
    // "B,A,15,60", B to A takes 15 minutes. With the first line alone it takes 12.
    auto it = table.find({from, to});
    if (it == table.end()) it = table.find({to, from});
    if (it == table.end()) return 1;
    m = std::int16_t(it->second.first);
    d = std::uint16_t(it->second.second);
    return 0;
  };
}

// Exactly five characters are returned whatever the formatter leaves, so the columns stay aligned;
// the sixth byte of the buffer is room for a terminator.
std::string hhmm(std::int16_t minutes) {
  char t[6] = {};
  fld_format_hhmm(minutes, t);
  return std::string(t, 5);
}

std::string day_text(std::int16_t day) {
  char d[9] = {};
  fld_format_date(day, d);
  return std::string(d, 8);
}

// Cleans up on whichever return run() takes once it is declared. The global environment state gets
// its pointer cleared as well, so it does not keep the address of a closed file.
struct Files {
  KeyedFile* env = nullptr;
  KeyedFile* routes = nullptr;
  ~Files() {
    mtx_free();
    if (routes) kf_close(routes);
    if (env) kf_close(env);
    env_state().file = nullptr;
  }
};

// The five methods in the order of the Re-Calc Options dialog.
std::int16_t EnvHeader::*const kMethods[] = {&EnvHeader::recalc_adjust_arrivals, &EnvHeader::recalc_adjust_distances,
                                             &EnvHeader::recalc_first_am_pm, &EnvHeader::recalc_reroute_breaks,
                                             &EnvHeader::recalc_standard};

// Each stop's times and, for a customer stop of a timed route, how early or late it is reached
// against its windows (the Stop Summary's E/L text: "on time" inside a window).
void recalc_lines(RouteRecord& route) {
  RecalcStopRecord stops[kRouteStops];
  LocationRecord buffer;
  // Prepares the schedule state whose interval lists the loop reads by slot. The reset at the end
  // of the function must therefore stay behind the loop.
  rte_schedule_windows(route, stops, buffer);
  std::printf("pos type location  arrival          wait  minutes  departure         early/late\n");
  const bool timed = route.dispatch_date != kSchNoDate && route.dispatch_time >= 0;
  // Counts minutes from midnight of the dispatch day. A dispatch at 480 (08:00) and a drive of 30
  // give an arrival at 510; a wait of 10 and 20 minutes of work then give the departure at 540.
  // The first position has no leg leading to it, so its drive minutes are left out.
  std::int32_t t = route.dispatch_time;
  for (int p = 0; p < route.stop_count; ++p) {
    const StopSlot& s = route.stops[route.sequence[p]];
    if (p > 0) t += s.drive_minutes;
    const std::int32_t arrival = t;
    t += std::int32_t{s.wait_minutes} + s.stop_minutes;
    auto when = [&](std::int32_t m) {
      if (!timed) return std::string("(no dispatch)   ");
      // Minutes past midnight carry over into the date: 1500 is one day on and 60 minutes, so
      // 01:00 of the next day.
      const std::int32_t day = route.dispatch_date + m / kMinutesPerDay;
      return day_text(std::int16_t(day)) + " " + hhmm(std::int16_t(m % kMinutesPerDay));
    };
    std::string late;
    if (timed && rte_stop_is(s, "S ")) {
      char el[7];
      // Intervals are found by slot, as the stops are, and not by the position p in the sequence.
      stp_early_late_text(sch_state().entries[route.sequence[p]].intervals, arrival, el);
      late = trim(el);
      if (late.empty()) late = "on time";
    }
    // The precision in %.2s stops printf after the two characters of the stop type, so the field
    // needs no terminator.
    std::printf("%3d %.2s   %-8s  %s  %4d  %7d  %s  %s\n", p, s.stop_type, text(s.location, 8).c_str(),
                when(arrival).c_str(), s.wait_minutes, s.stop_minutes, when(t).c_str(), late.c_str());
  }
  sch_work_reset();
}

int run(const kvtool::Args& all) {
  const char* usage = "usage: sched windows|legs|times ENV ROUFILE ROUTE [--legs FILE] | "
                      "sched recalc ENV ROUFILE ROUTE [--option N] [--legs FILE] [--write]";
  if (all.size() < 4) return kvtool::fail(usage);
  kvtool::Args a(all.begin(), all.begin() + 4);
  std::string legs_file;
  int method = 0;
  bool write = false;
  // An option without its value falls through to the usage message, as do --option and --write
  // with a command other than recalc.
  for (std::size_t i = 4; i < all.size(); ++i) {
    if (all[i] == "--legs" && i + 1 < all.size()) {
      legs_file = all[++i];
    } else if (all[i] == "--option" && i + 1 < all.size() && a[0] == "recalc") {
      const std::string& v = all[++i];
      if (v.size() != 1 || v[0] < '1' || v[0] > '5') return kvtool::fail("sched recalc: --option is 1 to 5");
      method = v[0] - '0';
    } else if (all[i] == "--write" && a[0] == "recalc") {
      write = true;
    } else {
      return kvtool::fail(usage);
    }
  }
  const std::string& what = a[0];
  if (what != "windows" && what != "legs" && what != "times" && what != "recalc")
    return kvtool::fail("sched: the command is windows, legs, times or recalc");
  // The length is checked before the ID is copied into the route record, whose key is read at six
  // characters.
  if (a[3].empty() || a[3].size() > 6) return kvtool::fail("sched: a route ID has 1 to 6 characters");
  LegTable table;
  std::string error;
  if (!legs_file.empty() && !read_legs(legs_file, table, error)) return kvtool::fail(error);

  // Declared ahead of the opens, so each failure return below still closes what was opened before
  // it.
  Files f;
  f.env = kf_open_host(a[1].c_str(), kKfReadOnly);
  if (f.env == nullptr) return kvtool::fail("cannot open " + a[1]);
  EnvState& env = env_state();
  // An environment without a header (one kvtool built from a network) has the new one's.
  EnvHeader h{};
  h.key = 'g';
  // Anything but a full-length read counts as no header. The record is then built afresh from
  // zeros, so that no part of a short read mixes with the defaults.
  if (kf_read(f.env, &h, sizeof h, 1, 1) != std::int16_t(sizeof h)) {
    h = EnvHeader{};
    h.key = 'g';
    env_header_defaults(h);
  }
  env.file = f.env;
  env.header = h;
  // Time zones come from the environment's code table '1'.
  ctb_install_hooks();
  fld_settings().date_format = h.date_format;
  // The route file is opened for writing only when --write asks for it; the other commands leave
  // it read-only.
  f.routes = kf_open_host(a[2].c_str(), write ? kKfNormal : kKfReadOnly);
  if (f.routes == nullptr) return kvtool::fail("cannot open " + a[2]);
  sch_read_router_request();
  if (!legs_file.empty()) {
    install_legs(table);
  } else {
    // Without a leg table the matrix next to the environment is used, the same path with the
    // extension .MTX. If it does not open, the run goes on without a matrix and reports no error
    // here.
    std::filesystem::path mtx(a[1]);
    mtx.replace_extension(".MTX");
    if (auto m = mtx_open_host(mtx.string())) mtx_set(std::move(m));
  }

  RouteRecord route;
  // Blanks first, then the ID over them: a short ID such as "R12" becomes "R12" and three blanks,
  // the padded form of the key.
  std::memset(&route, ' ', sizeof route);
  const std::string id = upper8(a[3]);
  std::memcpy(route.id, id.data(), id.size());
  app_status() = 0;
  const std::int16_t got = rte_read_route(f.routes, route, 6);
  if (got == 0) return kvtool::fail("no route " + id + " in " + a[2]);
  if (got < 0) {
    const char* why = rte_route_fault(route);
    return kvtool::fail("route " + id + (why ? std::string(" is damaged: ") + why : std::string(" cannot be read")));
  }
  const int n = route.stop_count;
  // The temporary strings behind these c_str() calls live until the whole printf statement ends,
  // so the pointers hold for the call.
  std::printf("route %s, %d stops, dispatch %s %s\n", id.c_str(), n,
              route.dispatch_date == kSchNoDate ? "(no date)" : day_text(route.dispatch_date).c_str(),
              hhmm(route.dispatch_time).c_str());

  if (what == "times") {
    std::printf("pos type location  arrival          departure\n");
    std::int16_t ad = 0, am = 0, dd = 0, dm = 0;
    for (int p = 0; p < n; ++p) {
      const StopSlot& s = route.stops[route.sequence[p]];
      // Stops that are not regular show just their minutes. The first position is exempt and goes
      // through the arrival and departure below whatever its type.
      if (!rte_regular_stop(s) && p > 0) {
        std::printf("%3d %.2s   %-8s  (%d minutes)\n", p, s.stop_type, "", s.stop_minutes);
        continue;
      }
      rte_stop_arrival_departure(route, p, 0, ad, am, dd, dm);
      if (route.dispatch_date == kSchNoDate || route.dispatch_time < 0) {
        std::printf("%3d %.2s   %-8s  (no dispatch)\n", p, s.stop_type, text(s.location, 8).c_str());
        continue;
      }
      std::printf("%3d %.2s   %-8s  %s %s   %s %s\n", p, s.stop_type, text(s.location, 8).c_str(),
                  day_text(ad).c_str(), hhmm(am).c_str(), day_text(dd).c_str(), hhmm(dm).c_str());
    }
    return 0;
  }

  RecalcStopRecord stops[kRouteStops];
  for (RecalcStopRecord& s : stops) sch_blank_stop_work(s);
  LocationRecord location;
  // The context only points to the route, the location buffer and the stop work, so all three have
  // to outlive its use.
  RecalcContext c{&route, &location, stops};
  if (what == "legs") {
    sch_work_reset();
    // The work of all stops is filled before any leg is timed, because a leg needs the locations
    // of both its ends.
    for (int p = 0; p < n; ++p) rte_fill_stop_work(c, route.sequence[p]);
    rte_leg_times(route, stops);
    std::printf("pos type location  minutes  distance\n");
    for (int p = 0; p < n; ++p) {
      const StopSlot& s = route.stops[route.sequence[p]];
      // The distance is held in tenths: 123 prints as 12.3.
      std::printf("%3d %.2s   %-8s  %7d  %5u.%u\n", p, s.stop_type, text(s.location, 8).c_str(), s.drive_minutes,
                  unsigned(s.distance) / 10, unsigned(s.distance) % 10);
    }
    std::printf("drive total %d\nstatus %d\n", sch_state().seq.drive_total, app_status());
    return 0;
  }

  if (what == "recalc") {
    if (method != 0) {
      // Clearing all five words before setting one leaves exactly the chosen method on, whatever
      // the environment had. Only the header in memory changes.
      for (auto word : kMethods) env.header.*word = 0;
      env.header.*kMethods[method - 1] = 1;
    }
    // The stored route is what the keeping of first arrivals reads.
    env.route_file = f.routes;
    sch_recalc_route(route, stops, c);
    // Taken before the printing and the saving, which could change the global status, so the last
    // line reports the recalculation itself.
    const std::int16_t status = app_status();
    // Cleared here because the Files destructor closes the route file but does not reset this
    // pointer.
    env.route_file = nullptr;
    recalc_lines(route);
    if (write) {
      const std::int16_t w = rte_save_route(f.routes, route);
      if (w != 0 && w != 1 && w != -1) return kvtool::fail("the route could not be written (" + std::to_string(w) + ")");
      std::printf("written\n");
    }
    std::printf("status %d\n", status);
    return 0;
  }

  const std::int16_t status = sch_windows_run(c, env.header.recalc_soft_windows != 0);
  // Without a dispatch date there is no week to place intervals in, so the status is printed
  // without a stop list and the command still succeeds.
  if (!sch_state().week.dated) {
    std::printf("no dispatch date: no planning week\nstatus %d\n", status);
    return 0;
  }
  std::printf("week minutes from 00:00 of the dispatch day in the first stop's time zone\n");
  std::printf("pos type location  intervals\n");
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = route.sequence[p];
    const StopSlot& s = route.stops[slot];
    std::string list;
    // The intervals form a linked list; two of them print as "480-600 780-900", and an empty list
    // as "(none)".
    for (const ArrivalInterval* x = sch_state().entries[slot].intervals; x != nullptr; x = x->next)
      list += (list.empty() ? "" : " ") + std::to_string(x->lo) + "-" + std::to_string(x->hi);
    std::printf("%3d %.2s   %-8s  %s\n", p, s.stop_type, text(s.location, 8).c_str(), list.empty() ? "(none)" : list.c_str());
  }
  std::printf("status %d\n", status);
  return 0;
}

}  // namespace

KVTOOL_GROUP(sched, "sched",
             "sched windows ENV ROUFILE ROUTE [--legs FILE]  allowed arrival intervals of each stop\n"
             "sched legs ENV ROUFILE ROUTE [--legs FILE]     drive minutes and distance of each leg\n"
             "sched times ENV ROUFILE ROUTE [--legs FILE]    arrival and departure of each stop as stored\n"
             "sched recalc ENV ROUFILE ROUTE [--option N] [--legs FILE] [--write]\n"
             "                              the recalculation (N 1..5: arrivals only, distances and\n"
             "                              arrivals, keep AM/PM arrivals, re-route keeping breaks,\n"
             "                              standard re-route), one line per stop and the status\n"
             "                              --legs: a CSV of from,to,minutes,tenths in place of the network",
             run);
