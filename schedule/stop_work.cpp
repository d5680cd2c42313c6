/*
 * Prepares a work record for each stop from its location, then walks the route in sequence to get
 * the drive distance and minutes of each leg. The records must be filled before the legs are
 * timed, since the node and coordinates are taken from them. A leg's result is stored at the stop
 * it arrives at, both in the route and in the shared schedule entries, and the total goes to the
 * shared sequence.
 */
#include "schedule/stop_work.h"

#include <cstring>
#include <vector>

#include "locations/loc_record.h"
#include "process/app_process.h"
#include "routes/route_services.h"
#include "schedule/network_trip.h"
#include "schedule/sch_time.h"
#include "shell/field_format.h"

void rte_fill_stop_work(RecalcContext& c, int slot) {
  if (c.route == nullptr || c.stops == nullptr || slot < 0 || slot >= kRouteStops) return;
  RecalcStopRecord& r = c.stops[slot];
  const RouteRecord& route = *c.route;
  LocationRecord l;
  if (!sch_read_location(route.stops[slot].location, l)) {
    sch_blank_stop_work(r);
    return;
  }
  std::memcpy(r.location, l.id, 8);
  loc_label_text(l, r.label);
  std::memcpy(r.type, l.type, 3);
  std::memcpy(r.time_zone, l.time_zone, 3);
  std::memcpy(r.node, l.node, 8);
  r.trip_word1 = l.east_offset;
  r.trip_word2 = l.north_offset;
  r.longitude = l.longitude;
  r.latitude = l.latitude;
  const int k = loc_route_class_index(route.route_class);
  // Filling with 0xFF makes the signed window times read -1, which means no windows.
  if (k >= 0) r.section = l.route_class[k];
  else std::memset(&r.section, 0xFF, sizeof r.section);
  std::memcpy(r.rush_hour, l.rush_hour, sizeof r.rush_hour);
  std::memcpy(r.rush_direction, l.domicile.rush_direction, sizeof r.rush_direction);
}

void rte_leg_times(RouteRecord& route, RecalcStopRecord* stops) {
  SchState& st = sch_state();
  const int n = route.stop_count < 0 ? 0 : route.stop_count > kRouteStops ? kRouteStops : route.stop_count;
  const SchLegSource& table = st.hooks.legs;
  // With a leg source installed the network is not used and this handle stays null, so the leg
  // ends below may be built only without one.
  const MatrixHandle* h = table ? nullptr : sch_matrix();
  // Old results are cleared before the early returns, so a route that cannot be timed shows zeros
  // and not earlier figures.
  for (int p = 0; p < n; ++p) {
    const std::uint8_t s = rte_slot_at(route, p);
    if (s == kRteFree) continue;
    route.stops[s].distance = 0;
    route.stops[s].drive_minutes = 0;
    st.entries[s].leg_distance = 0;
    st.entries[s].leg_drive = 0;
  }
  st.seq.drive_total = 0;
  if (!table && h == nullptr) {
    app_status() = kSchNoNetwork;
    return;
  }
  if (stops == nullptr) return;
  const NetSettings settings = sch_net_settings();
  auto end_of = [&](const RecalcStopRecord& r) {
    SchTripEnd e;
    e.node = h->find(r.node);
    e.east = r.trip_word1, e.north = r.trip_word2;
    e.longitude = r.longitude, e.latitude = r.latitude;
    return e;
  };
  std::int32_t drive_total = 0;
  bool failed = false;
  for (int i = 0; i < n - 1;) {
    const std::uint8_t o = rte_slot_at(route, i);
    int j = i + 1;
    // "LO" and "BR" stops are passed over and keep a leg of 0: in A, BR, C the drive from A is
    // stored at C.
    auto pseudo = [&](int p) {
      const std::uint8_t s = rte_slot_at(route, p);
      return s != kRteFree && (rte_stop_is(route.stops[s], "LO") || rte_stop_is(route.stops[s], "BR"));
    };
    while (j < n && pseudo(j)) ++j;
    if (j >= n) break;
    const std::uint8_t d = rte_slot_at(route, j);
    // Moving on before the checks lets the walk continue after a failed leg, with the next leg
    // starting at the stop just reached. In A, B, X, C where X has no node, the legs into X and C
    // both stay 0.
    i = j;
    if (o == kRteFree || d == kRteFree) {
      failed = true;
      continue;
    }
    // Two stops at one location: a leg of 0, whatever the network knows of them.
    if (std::memcmp(route.stops[o].location, route.stops[d].location, 8) == 0) continue;
    std::uint16_t distance = 0;
    std::int16_t minutes = 0;
    int rc = 0;
    if (table) {
      rc = table(stops[o], stops[d], distance, minutes);
    } else {
      const SchTripEnd from = end_of(stops[o]), to = end_of(stops[d]);
      rc = sch_leg_trip(*h, settings, from, to, distance, minutes);
    }
    if (rc != 0) {
      failed = true;
      continue;
    }
    route.stops[d].distance = distance;
    route.stops[d].drive_minutes = minutes;
    st.entries[d].leg_distance = distance;
    st.entries[d].leg_drive = minutes;
    drive_total += minutes;
  }
  // The total is summed in 32 bits and limited to the 16-bit range only here. One failed leg sets
  // the status, but the legs that succeeded remain stored and counted.
  st.seq.drive_total = fld_sat16(drive_total);
  if (failed) app_status() = kSchLegFailed;
}
