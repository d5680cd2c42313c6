/*
 * Works out clock times around a route's stops: when each stop starts and ends, how long a single
 * leg takes, when to dispatch so as to reach the first delivery on time, and which weekday has an
 * opening. Locations are read by ID, and their time zones, duty limits and route-class windows
 * feed the sums. Leg failures travel through the shared app_status(), while messages for the user
 * go through the hooks of sch_state(), which may be unset.
 */
#include "schedule/sch_time.h"

#include <cstring>
#include <vector>

#include "locations/loc_record.h"
#include "network/net_node.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/rec_state.h"
#include "routes/route_services.h"
#include "schedule/network_trip.h"
#include "shell/field_format.h"

namespace {

constexpr std::int16_t kNodeNotInNetwork = 636;
constexpr std::int16_t kDefaultDriveLimit = 600;     // a first stop that cannot be read
constexpr std::int16_t kDefaultMinLayover = 480;
constexpr int kRouterClass = 152;
constexpr std::int16_t kNoon = 720;


void show(int number) {
  if (auto f = sch_state().hooks.show_message) f(number);
}

// The class index of the router request's route class ('1'..'9'; 0 for anything else).
int router_class_index() {
  const int c = loc_route_class_index(char(sch_state().router_request[kRouterClass]));
  return c >= 0 ? c : 0;
}

// The location's section (template fallback by mode), without showing anything: 0 or 571.
std::int16_t class_windows(const char* id8, int k, int mode, RouteClassSection& out, RouteClassSection& tmpl) {
  // Filling with 0xFF makes the first open time negative, which reads as "no windows". Every early
  // return below therefore leaves both sections as valid empty ones.
  std::memset(&out, 0xFF, sizeof out);
  std::memset(&tmpl, 0xFF, sizeof tmpl);
  LocationRecord l;
  if (!sch_read_location(id8, l)) return kSchMsgLocationMissing;
  if (k == -1) k = router_class_index();
  if (k < 0 || k > 8) return 0;
  out = l.route_class[k];
  // Mode 1 fetches the template only into tmpl; mode 2 fetches it when the location has no window
  // of its own, and then also puts it in place of the section.
  if (mode == 1 || (mode == 2 && out.windows[0].open < 0)) {
    char tid[8];
    loc_template_id(l.type, tid);
    LocationRecord t;
    if (sch_read_location(tid, t)) {
      tmpl = t.route_class[k];
      if (mode == 2) out = tmpl;
    }
  }
  return 0;
}

}  // namespace

// The ID is a fixed field of 8 bytes without a terminator, so the caller must supply all 8.
bool sch_read_location(const char* id8, LocationRecord& l) {
  char id[8];
  std::memcpy(id, id8, 8);
  return loc_find(id, l) == 0;
}

// A blank code, an unknown code and a missing lookup all give 0, so the caller cannot tell them
// from a zone whose difference is 0.
std::int16_t sch_time_zone_difference(const char* code3) {
  if (code3 == nullptr || code3[0] == ' ' || code3[0] == '\0') return 0;
  const TimeZoneLookup lookup = rec_state().time_zone_lookup;
  std::int16_t minutes = 0;
  if (lookup == nullptr || !lookup(code3, &minutes)) return 0;
  return minutes;
}

// Walks the stops in order, carrying the departure of the last regular stop forward as the base
// for the next. Bounds of free or non-regular slots are not touched, and an undated route leaves
// the whole table as it was, so the caller must initialise it.
void sch_stop_window_bounds(const RouteRecord& route, StopBounds* bounds) {
  if (route.dispatch_date == kSchNoDate) return;
  const int n = route.stop_count < 0 ? 0 : route.stop_count > kRouteStops ? kRouteStops : route.stop_count;
  std::int16_t z_prev = 0;
  bool have_prev = false;
  std::int16_t prev_day = 0, prev_minute = 0;
  LocationRecord l;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t slot = rte_slot_at(route, i);
    if (slot == kRteFree || !rte_regular_stop(route.stops[slot])) continue;
    const StopSlot& s = route.stops[slot];
    std::int32_t x = 0;
    stp_trailing_pseudo_minutes(x, i, route);
    std::int16_t z = z_prev;
    // An unreadable location keeps the previous stop's zone, which makes the zone shift below zero
    // minutes.
    if (sch_read_location(s.location, l)) z = sch_time_zone_difference(l.time_zone);
    StopBounds& b = bounds[slot];
    if (!have_prev) {
      b.start_day = route.dispatch_date;
      b.start_minute = route.dispatch_time;
      sch_normalise_day_minute(route.dispatch_date, route.dispatch_time,
                               std::int32_t{s.drive_minutes} + x + s.wait_minutes + s.stop_minutes,
                               b.departure_day, b.departure_minute);
    } else {
      // Times are local to each stop, hence the zone shift. Leaving a zone of 0 at minute 600 for
      // one of -60, with 120 minutes of driving and nothing else, gives a start at 660.
      sch_normalise_day_minute(prev_day, prev_minute,
                               std::int32_t{s.drive_minutes} + x + s.wait_minutes + (z - z_prev), b.start_day,
                               b.start_minute);
      sch_normalise_day_minute(b.start_day, b.start_minute, s.stop_minutes, b.departure_day, b.departure_minute);
    }
    have_prev = true;
    prev_day = b.departure_day;
    prev_minute = b.departure_minute;
    z_prev = z;
  }
}

int sch_location_matrix_node(const char* id8, LocationRecord& l, NodeRecord& node) {
  char node_id[8];
  if (sch_read_location(id8, l)) {
    std::memcpy(node_id, l.node, 8);
  } else {
    std::memcpy(node_id, id8, 8);
    // When no location has this ID, the ID itself is tried as a node ID. The blank l.id tells
    // sch_trip_minutes that l holds no usable coordinates.
    std::memset(l.id, ' ', sizeof l.id);
  }
  KeyedFile* env = env_state().file;
  const int rc = env != nullptr ? net_check_node(node_id, node, env) : kNetNoSuchNode;
  if (rc != 0) {
    app_status() = std::int16_t(rc);
    return -1;
  }
  const MatrixHandle* h = sch_matrix();
  const int index = h != nullptr ? h->find(node_id) : -1;
  if (index < 0) {
    if (h != nullptr) app_status() = kNodeNotInNetwork;
    return -1;
  }
  return index;
}

std::int16_t sch_trip_minutes(const char* from_id, const char* to_id, std::uint16_t& distance, std::int16_t& minutes) {
  distance = 0;
  minutes = 0;
  const MatrixHandle* h = sch_matrix();
  if (h == nullptr) {
    // An error already pending is kept rather than overwritten.
    if (app_status() == 0) app_status() = kSchNoNetwork;
    return app_status();
  }
  LocationRecord la, lb;
  NodeRecord na, nb;
  const int a = sch_location_matrix_node(from_id, la, na);
  if (a < 0) return app_status();
  const int b = sch_location_matrix_node(to_id, lb, nb);
  if (b < 0) return app_status();
  const NetSettings s = sch_net_settings();
  std::vector<std::uint8_t> row;
  if (sch_matrix_row(*h, s, a, row) != 0) return app_status() = kSchLegFailed;
  auto end_of = [](int node, const LocationRecord& l, const NodeRecord& n) {
    SchTripEnd e;
    e.node = node;
    if (l.id[0] != ' ') {
      e.east = l.east_offset, e.north = l.north_offset;
      e.longitude = l.longitude, e.latitude = l.latitude;
    } else {
      e.longitude = n.longitude, e.latitude = n.latitude;
    }
    return e;
  };
  const int rc = sch_network_trip(*h, s, row.data(), end_of(a, la, na), end_of(b, lb, nb), distance, minutes);
  if (rc != 0) app_status() = std::int16_t(rc);
  return app_status();
}

// Moves the dispatch back from the given time by the first leg and the pre-trip time. A
// leg_minutes of 0 asks for the leg to be computed here. The route is changed even when a message
// is due, using the default limits if the first stop cannot be read.
void sch_dispatch_from_first_stop(RouteRecord& route, const char* second_id, std::int16_t leg_minutes) {
  if (route.dispatch_time < 0) return;
  const std::uint8_t first = rte_slot_at(route, 0);
  int noted = 0;
  std::int16_t pre_trip = 0, drive_limit = kDefaultDriveLimit, min_layover = kDefaultMinLayover;
  LocationRecord l;
  if (first == kRteFree || !sch_read_location(route.stops[first].location, l)) {
    noted = kSchMsgLocationMissing;
  } else {
    drive_limit = loc_word(l, loc_dom::kMaxDrive);
    min_layover = loc_word(l, loc_dom::kMinLayover);
    if (std::memcmp(l.type, "DOM", 3) != 0) noted = kSchMsgNotDomicile;
    else pre_trip = loc_word(l, loc_dom::kPreTrip);
  }
  std::int32_t leg = leg_minutes;
  if (leg == 0 && first != kRteFree) {
    std::uint16_t distance = 0;
    std::int16_t minutes = 0;
    if (sch_trip_minutes(route.stops[first].location, second_id, distance, minutes) != 0) {
      show(app_status());
      // The status is cleared once shown, because sch_trip_minutes returns whatever it holds and a
      // later trip would seem to fail.
      app_status() = 0;
    } else {
      leg = minutes;
    }
  }
  // With dispatch at 480, a leg of 660, no pre-trip, a drive limit of 600 and a minimum layover of
  // 480, t becomes -180 and then -660. One day is added below, giving minute 780 of the day
  // before.
  std::int32_t t = std::int32_t{route.dispatch_time} - leg - pre_trip;
  // A drive limit of 0 or less is no limit.
  if (drive_limit > 0 && leg > drive_limit) t -= min_layover;
  std::int16_t day = route.dispatch_date;
  if (t < 0) {
    // Whole days at a time, so that any leg length ends inside a day.
    const std::int32_t days = (-t + kMinutesPerDay - 1) / kMinutesPerDay;
    t += days * kMinutesPerDay;
    // An undated route has its time wrapped but stays undated.
    if (day != kSchNoDate) day = fld_sat16(std::int32_t{day} - days);
    std::int16_t minute = std::int16_t(t);
    if (minute == 0 && day != kSchNoDate) sch_normalize_day_minutes(day, minute);
    t = minute;
  }
  route.dispatch_date = day;
  route.dispatch_time = std::int16_t(t);
  if (noted != 0) show(noted);
}

std::int16_t sch_location_class_windows(const char* id8, int k, int mode, RouteClassSection& section,
                                        RouteClassSection& tmpl) {
  const std::int16_t rc = class_windows(id8, k, mode, section, tmpl);
  if (rc != 0) show(rc);
  return rc;
}

std::int16_t sch_first_open_in_half(int weekday, bool morning, const RouteClassSection& s) {
  if (weekday < 0 || weekday > 6) return -1;
  for (const LocationWindow& w : s.windows) {
    if (w.open < 0) break;
    if (!loc_window_day_open(w.days[weekday])) continue;
    if (morning) {
      if (w.open < kNoon) return w.open;
    } else if (w.close >= kNoon) {
      // A window that opens before noon and lasts into the afternoon, such as 360 to 1080, answers
      // with minute 750 instead of its morning opening.
      return w.open < kNoon ? std::int16_t(750) : w.open;
    }
  }
  return -1;
}

// On success weekday is set to the day found. On failure it keeps its value, a message is shown,
// and the result is 0 for a morning or 720 for an afternoon, so the return value alone does not
// reveal failure.
std::int16_t sch_find_window_day(int& weekday, bool morning, const char* id8, int k) {
  RouteClassSection section, tmpl;
  // Calls class_windows directly, so that a missing location is shown once, at the end.
  int noted = class_windows(id8, k, 2, section, tmpl);
  if (noted == 0 && section.windows[0].open < 0) noted = kSchMsgNoWindows;
  std::int16_t found = -1;
  int day = weekday < 0 || weekday > 6 ? 0 : weekday;
  if (noted == 0) {
    found = sch_first_open_in_half(day, morning, section);
    if (found < 0) {
      if (auto f = sch_state().hooks.show_note) f(morning ? kSchMsgNoMorning : kSchMsgNoAfternoon, kSchMsgOtherHalf);
      // The other half of the day, then the requested half of each earlier weekday, for one
      // week: a location closed on every weekday has no opening to find.
      for (int tried = 0; tried < 7 && found < 0; ++tried) {
        found = sch_first_open_in_half(day, !morning, section);
        if (found >= 0) break;
        // Steps back one weekday, with 0 wrapping to 6. Asked for the morning of day 2, the search
        // tries the afternoon of 2, the morning and afternoon of 1, then of 0, then 6, and so on
        // to 3.
        day = (day + 6) % 7;
        // The seventh step returns to the starting day, whose requested half was tried before the
        // loop.
        if (tried < 6) found = sch_first_open_in_half(day, morning, section);
      }
      if (found < 0) noted = kSchMsgNoWindows;
    }
  }
  if (noted != 0) {
    show(noted);
    return morning ? 0 : kNoon;
  }
  weekday = day;
  return found;
}
