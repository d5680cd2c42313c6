/*
 * Places trucks by time in two steps. A route's stop times are first turned into a pair of stop
 * ranks and a percentage, and these are then applied to the route's display points to interpolate
 * a map position. The ranks serve as point indices, so the display lists in the map state must
 * already be built, in the same order as the record list.
 */
#include "mapview/map_truck.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "locations/ctb_table.h"
#include "locations/loc_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_draw.h"
#include "mapview/map_extents.h"
#include "mapview/map_state.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "shell/browse_list.h"
#include "shell/dlg_mouse.h"

namespace {

std::int32_t week_minute(std::int16_t day, std::int16_t minute) { return std::int32_t{day} * 1440 + minute; }

}  // namespace

TruckLeg map_truck_leg(const RouteRecord& route, std::int16_t minute, std::int16_t day) {
  TruckLeg leg;
  const std::int32_t t = week_minute(day, minute);
  // Zero stands for day 0, so the way to the first stop is measured from there: on day 15000 at
  // 07:00 with arrival at 08:00, 21600420 * 100 / 21600480 gives 99.
  std::int32_t last_arrival = 0;
  char zone[3] = {' ', ' ', ' '};
  std::int16_t ad = 0, am = 0, dd = 0, dm = 0;
  int rank = 0;
  const int n = std::clamp<int>(route.stop_count, 0, kRouteStops);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t k = route.sequence[p];
    // A skipped stop does not advance the rank, which keeps ranks in step with the display points.
    if (k >= kRouteStops || !rte_regular_stop(route.stops[k])) continue;
    LocationRecord l;
    char id[8];
    std::memcpy(id, route.stops[k].location, 8);
    const char* tz = "   ";
    if (loc_find(id, l) == 0) tz = l.time_zone;
    const std::int16_t shift = ctb_time_zone_difference(static_cast<std::int16_t>(rank), zone, tz);
    rte_stop_arrival_departure(route, p, shift, ad, am, dd, dm);
    const std::int32_t a = week_minute(ad, am), b = week_minute(dd, dm);
    // A leg runs from arrival to arrival, not from departure: with arrivals at 08:00 and 09:00,
    // 08:45 gives 45 * 100 / 60 = 75.
    if (t < a) {
      leg.next = rank;
      // In 64 bits (minutes since day 0 times 100 leave 32), and a leg of no time is at its end.
      leg.percent = a > last_arrival
                        ? static_cast<std::int32_t>((std::int64_t{t} - last_arrival) * 100 / (std::int64_t{a} - last_arrival))
                        : 100;
      leg.percent = std::clamp<std::int32_t>(leg.percent, 0, 100);
      return leg;
    }
    // While the truck stands here, last still names the stop before, and 100 percent puts it on
    // this one.
    if (t <= b) {
      leg.next = rank;
      leg.percent = 100;
      return leg;
    }
    leg.last = rank;
    last_arrival = a;
    ++rank;
  }
  // After the last departure the truck stands at the last stop.
  leg.next = leg.last;
  leg.percent = 100;
  return leg;
}

void map_locate_truck(RecordList& list, const ViewExtent& view) {
  MapState& m = map_state();
  std::int16_t day = 0, minute = 0;
  if (m.hooks.locate_truck_form == nullptr || !m.hooks.locate_truck_form(day, minute)) return;
  KeyedFile* file = env_state().route_file;
  if (file == nullptr || list.ids == nullptr || list.id_len < 6) return;
  // The used size counts bytes, so 18 bytes of 6-byte IDs are 3 routes.
  const int listed = list.ids_used > 0 ? list.ids_used / list.id_len : 1;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, view, fx, fy);
  auto route = std::make_unique<RouteRecord>();
  dlg_mouse_hide();
  gk_set_color(kTruckBoxColour);
  for (int k = 0; k < listed && k < kRouteDisplayMax; ++k) {
    std::memset(route.get(), ' ', sizeof *route);
    std::memcpy(route->id, list.ids + k * list.id_len, 6);
    if (rec_access('r', 'r', file, route.get(), 6, 6) <= 0) continue;
    const TruckLeg leg = map_truck_leg(*route, minute, day);
    const auto points = map_route_points(m.routes, k);
    // A route without regular stops keeps ranks 0 and 0, so an empty point list has to be caught
    // here before indexing.
    if (leg.last < 0 || leg.next < 0 || leg.last >= static_cast<int>(points.size()) ||
        leg.next >= static_cast<int>(points.size()))
      continue;
    const RoutePoint a = points[static_cast<std::size_t>(leg.last)], b = points[static_cast<std::size_t>(leg.next)];
    if (!map_has_coordinates(a.x, a.y) || !map_has_coordinates(b.x, b.y)) continue;
    const std::int64_t x = a.x + (std::int64_t{b.x} - a.x) * leg.percent / 100;
    const std::int64_t y = a.y + (std::int64_t{b.y} - a.y) * leg.percent / 100;
    const MapScreenPoint s = map_screen_point(fx, fy, m.device_w, m.device_h, view, static_cast<std::int32_t>(x),
                                              static_cast<std::int32_t>(y));
    // The margin lets a box partly over the edge still be drawn, and bounds the values before they
    // are narrowed to kernel words.
    if (s.x < -8 || s.y < -8 || s.x > m.device_w + 8 || s.y > m.device_h + 8) continue;
    const auto sx = static_cast<gk_word>(s.x), sy = static_cast<gk_word>(s.y);
    gk_box(static_cast<gk_word>(sx - 4), static_cast<gk_word>(sy - 4), static_cast<gk_word>(sx + 4),
           static_cast<gk_word>(sy + 4));
  }
  dlg_mouse_show();
}
