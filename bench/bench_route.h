// What the route benchmarks share: an environment in a directory of its own, location records
// with weekly windows, and the largest route the desk holds (a domicile, 70 customers, the
// domicile again, 100 orders from the domicile to the customers).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/route_record.h"
#include "routes/route_services.h"

namespace bench_route {

inline constexpr std::int16_t kMonday = 14002;
inline constexpr int kCustomers = 70;

inline std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// C:\BENCH.ENV, created and opened in `dir` as drive C.
inline void open_environment(const dos::testing::TempDir& dir) {
  setenv("KVDESK_FSYNC", "0", 1);
  dos::set_drive('C', dir.path());
  env_create("C:\\BENCH.ENV");
  env_open("C:\\BENCH.ENV");
}

// A location without route-class data or rush hours.
inline LocationRecord location(const std::string& id, const char* type) {
  LocationRecord l;
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, pad(id, 8).data(), 8);
  std::memcpy(l.type, type, 3);
  std::memcpy(l.identifier, pad("CUSTOMER " + id, 24).data(), 24);
  std::memset(l.route_class, 0xFF, sizeof l.route_class);
  std::memset(l.domicile.params, 0, sizeof l.domicile.params);
  for (RushHourWindow& w : l.rush_hour) std::memset(&w, 0xFF, sizeof w);
  return l;
}

// Window w of route class 1, open on the days marked 'X' (Monday first).
inline void window(LocationRecord& l, int w, int open, int close, const char* days = "XXXXX  ", int soft = 10) {
  LocationWindow& x = l.route_class[0].windows[w];
  x.open = std::int16_t(open);
  x.close = std::int16_t(close);
  for (int d = 0; d < 7; ++d) x.days[d] = days[d] == 'X' ? 251 : 255;
  x.primary_secondary = char(0xFF);
  x.soft_before = x.soft_after = std::int16_t(soft);
}

// Route BENCH dispatched Monday 06:00: DEPOT, customers C0 .. C69 (15 stop minutes, 20 drive
// minutes and 12.3 units each, as stored), DEPOT; every order picked up at the domicile and
// delivered to a customer in turn, without order windows.
inline RouteRecord full_route() {
  RouteRecord route;
  std::memcpy(route.id, "BENCH ", 6);
  sch_blank_route(route);
  route.dispatch_date = kMonday;
  route.dispatch_time = 360;
  std::uint8_t slot = 0;
  rte_insert_stop(route, 0, pad("DEPOT", 8).data(), "S ", slot);
  for (int i = 0; i < kCustomers; ++i) {
    rte_insert_stop(route, route.stop_count, pad("C" + std::to_string(i), 8).data(), "S ", slot);
    route.stops[slot].stop_minutes = 15;
    route.stops[slot].drive_minutes = 20;
    route.stops[slot].distance = 123;
  }
  rte_insert_stop(route, route.stop_count, pad("DEPOT", 8).data(), "S ", slot);
  for (int e = 0; e < kRouteOrders; ++e) {
    RouteOrderEntry& o = route.orders[e];
    std::memset(&o, ' ', sizeof o);
    o.pickup_slot = route.sequence[0];
    o.delivery_slot = route.sequence[1 + e % kCustomers];
    std::snprintf(o.order_id, sizeof o.order_id, "O%d", e);
    o.weight = 100;
    o.volume = o.pieces = 0;
    o.pallets = 0;
    o.pickup_start_date = o.pickup_end_date = o.delivery_start_date = o.delivery_end_date = INT16_MIN;
    o.pickup_start_time = o.pickup_end_time = o.delivery_start_time = o.delivery_end_time = -1;
  }
  return route;
}

}  // namespace bench_route
