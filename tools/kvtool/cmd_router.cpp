// kvtool router: a stand-in for the suite's router program, so that the desk's hand-over can be
// followed to its end here. It is no optimiser.
//   router run [--message N] [--fail N]
// Run in the desk's working directory after the desk ended with 72: it reads the desk's block on
// top of KVSTACK.TMP (left in place for the desk's resume) and the router request "comrtr  " of
// the environment named there, and routes the request's order file:
//   - offset 171 = 1 (a zone hand-over or a drawn zone): the zone's own order file in the
//     environment's directory, named by the zone code at 208 ("ALL" for '*'); when that name is
//     the desk's current order file, that file in the order-file directory;
//   - offset 171 = 0 (Order Zone Routing): the zoned order file named at offset 9.
// The routes go into the route file named at 105 (environment directory), else the desk's
// current route file, else a route file of the order file's name beside it. Rule: orders are grouped by their domicile (origin, or destination when
// that is the domicile); the customers are swept by the angle around it and cut into routes
// whenever the next order would pass the weight capacity of the request route class's first
// trailer type (38,000 without one). Each route runs domicile, customers, domicile; it is timed
// by the recalculation and stored with the route save. With "Save Router Statistics" (214 = 1)
// the zone statistics record "zon" + class + zone is written. "comrtr  " goes back with the
// message number N at 214 (0 without --message). --fail N ends with exit code N and writes nothing.
// The routes leave at the start of the request's planning period (126, 134), else today at 08:00.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "locations/ctb_table.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_param.h"
#include "records/route_filter_record.h"
#include "records/route_record.h"
#include "records/router_request_record.h"
#include "records/state_stack.h"
#include "routes/route_add_order.h"
#include "routes/route_services.h"
#include "schedule/recalc.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "schedule/sch_time.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "platform/dos/dos_file.h"
#include "process/app_process.h"
#include "tools/kvtool/kvtool.h"

namespace {

// When the routes leave: the first date and time of the router's planning period in the request,
// else today at 08:00, so that each route is timed against its stops' windows.
void planning_start(const RouterRequestRecord& r, std::int16_t& day, std::int16_t& minutes) {
  char date[8], time[5];
  std::memcpy(date, r.period_first_date, 8);
  std::memcpy(time, r.period_first_time, 5);
  day = INT16_MIN;
  if (fld_parse_date(date, &day) != 0 || day == INT16_MIN) {
    char today[8], now[8];
    txt_now_date_time(today, now);
    if (fld_parse_date(today, &day) != 0) day = INT16_MIN;
  }
  minutes = -1;
  if (fld_parse_hhmm(time, &minutes) != 0 || minutes < 0) minutes = 8 * 60;
}

std::string trimmed(const char* p, std::size_t n) {
  std::string s(p, strnlen(p, n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool number(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::stoi(s);
  return out >= lo && out <= hi;
}

// The desk's block on top of the stack file; false with a reason.
bool read_desk_state(ProgramStateRecord& state, std::string& why) {
  std::ifstream in("KVSTACK.TMP", std::ios::binary);
  if (!in) in.open("kvstack.tmp", std::ios::binary);
  if (!in) return why = "no KVSTACK.TMP in this directory", false;
  std::uint8_t header[104] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return why = "KVSTACK.TMP is short", false;
  auto word = [&header](int at) {
    return std::int16_t(std::uint16_t(header[at]) | std::uint16_t(header[at + 1]) << 8);
  };
  const int count = word(0);
  if (count < 1 || count > 24) return why = "the stack holds no program's state", false;
  std::int32_t start = 104;
  for (int k = 1; k < count; ++k) {
    const int size = word(4 + 4 * k);
    if (size < 0) return why = "KVSTACK.TMP is damaged", false;
    start += size;
  }
  if (word(2 + 4 * count) != kProgDesk) return why = "the desk's state is not on top of the stack", false;
  if (word(4 + 4 * count) < std::int16_t(sizeof state)) return why = "the desk's state is short", false;
  in.seekg(start);
  if (!in.read(reinterpret_cast<char*>(&state), sizeof state)) return why = "the desk's state is short", false;
  return true;
}

std::string path_in(const char* dir80, const std::string& name, char type) {
  char dir[81] = {};
  std::memcpy(dir, dir80, 80);
  char path[kFilPathSize];
  fil_make_path(dir, name.c_str(), type, path);
  return path;
}

std::int32_t first_trailer_weight(KeyedFile* env, char route_class) {
  sch_state().week.route_class_index = std::int16_t(route_class >= '1' && route_class <= '9' ? route_class - '1' : 0);
  sch_state().trailer_types.clear();
  sch_trailer_types_for_class();
  std::int32_t weight = 0;
  if (!sch_state().trailer_types.empty()) {
    TrailerTypeEntry t{};
    std::memcpy(t.code, sch_state().trailer_types.front().code, 3);
    if (ctb_table('v', env, '2', &t, nullptr, nullptr) == 0) weight = t.weight;
  }
  sch_state().trailer_types.clear();
  return weight > 0 ? weight : 38000;
}

struct Stop {
  OrderRecord order;
  std::string customer;
  double angle = 0;
};

int run(const kvtool::Args& a) {
  const char* usage = "usage: router run [--message N] [--fail N]";
  if (a.empty() || a[0] != "run") return kvtool::fail(usage);
  int message = 0, fail_code = -1;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--message" && i + 1 < a.size() && number(a[i + 1], 0, 32767, message)) ++i;
    else if (a[i] == "--fail" && i + 1 < a.size() && number(a[i + 1], 1, 255, fail_code)) ++i;
    else return kvtool::fail(usage);
  }
  if (fail_code > 0) {
    std::fprintf(stderr, "router: stopped with code %d as asked\n", fail_code);
    return fail_code;
  }
  ProgramStateRecord state{};
  std::string why;
  if (!read_desk_state(state, why)) return kvtool::fail("router: " + why);
  const std::string env_path = path_in(state.env_dir, trimmed(state.env_name, 8), 'e');
  KeyedFile* env = kf_open(env_path, kKfNormal);
  if (env == nullptr) return kvtool::fail("router: cannot open the environment " + env_path);
  EnvState& e = env_state();
  e.file = env;
  EnvHeader h{};
  h.key = 'g';
  if (kf_read(env, &h, sizeof h, 1, 1) != std::int16_t(sizeof h)) {
    h = EnvHeader{};
    h.key = 'g';
    env_header_defaults(h);
  }
  e.header = h;
  RouterRequestRecord r{};
  std::memcpy(r.key, kRouterRequestKey, 8);
  if (kf_read(env, &r, sizeof r, 8, 8) != std::int16_t(sizeof r)) {
    kf_close(env);
    return kvtool::fail("router: the environment holds no router request");
  }
  sch_read_router_request();

  // The order file the request names.
  std::string order_path;
  if (r.zone_handover == 1) {
    const std::string zone = r.zone[0] == '*' ? "ALL" : trimmed(r.zone, 3);
    std::string current = trimmed(state.order_name, 8);
    order_path = zone == current ? path_in(state.order_dir, zone, 'o') : path_in(state.env_dir, zone, 'o');
  } else {
    order_path = path_in(state.env_dir, trimmed(r.zoned_order_file, 8), 'o');
  }
  // The route file: the one the request names, else the desk's, else one named as the order file.
  std::string route_path;
  if (r.output_route_file[0] != ' ' && r.output_route_file[0] != '\0')
    route_path = path_in(state.env_dir, trimmed(r.output_route_file, 8), 'r');
  else if (!trimmed(state.route_name, 8).empty())
    route_path = path_in(state.route_dir, trimmed(state.route_name, 8), 'r');
  else
    route_path = order_path.substr(0, order_path.size() < 4 ? 0 : order_path.size() - 4) + ".ROU";
  KeyedFile* orders = order_path.empty() ? nullptr : kf_open(order_path, kKfReadOnly);
  if (orders == nullptr) {
    kf_close(env);
    return kvtool::fail("router: cannot open the order file " + order_path);
  }
  if (route_path.empty() || (!dos::file_info(route_path).has_value() && env_create_data_file(route_path) != 0)) {
    kf_close(orders);
    kf_close(env);
    return kvtool::fail("router: cannot create the route file " + route_path);
  }
  KeyedFile* routes = kf_open(route_path, kKfNormal);
  if (routes == nullptr) {
    kf_close(orders);
    kf_close(env);
    return kvtool::fail("router: cannot open the route file " + route_path);
  }
  e.route_file = routes;

  // Orders by domicile.
  std::map<std::string, std::vector<Stop>> by_domicile;
  std::map<std::string, LocationRecord> domiciles;
  OrderRecord o{};
  LocationRecord l;
  int skipped = 0;
  for (int got = rec_access('o', 'r', orders, &o, 0, 0); got > 0; got = rec_access('o', 'n', orders, &o, 0, 0)) {
    LocationRecord from, to;
    const bool f = sch_read_location(o.origin, from), t = sch_read_location(o.destination, to);
    const bool from_dom = f && std::memcmp(from.type, "DOM", 3) == 0;
    const bool to_dom = t && std::memcmp(to.type, "DOM", 3) == 0;
    if (!(from_dom && t) && !(to_dom && f)) {
      ++skipped;
      continue;
    }
    const LocationRecord& dom = from_dom ? from : to;
    const LocationRecord& cust = from_dom ? to : from;
    Stop s;
    s.order = o;
    s.customer = std::string(cust.id, 8);
    s.angle = std::atan2(double(cust.latitude) - dom.latitude, double(dom.longitude) - cust.longitude);
    by_domicile[std::string(dom.id, 8)].push_back(s);
    domiciles[std::string(dom.id, 8)] = dom;
  }
  app_status() = 0;
  const std::int32_t capacity = first_trailer_weight(env, r.route_class);
  std::int16_t start_day = INT16_MIN, start_minutes = -1;
  planning_start(r, start_day, start_minutes);

  int made = 0, failed = 0, name_seq = 0;
  std::int32_t minutes = 0, distance = 0, weight = 0, volume = 0, pieces = 0, pallets = 0;
  RecalcStopRecord work[kRouteStops];
  for (auto& [dom_id, stops] : by_domicile) {
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& x, const Stop& y) { return x.angle < y.angle; });
    std::size_t i = 0;
    while (i < stops.size()) {
      RouteRecord route;
      std::memset(&route, ' ', sizeof route);
      // A route file holds far fewer than 100,000 routes, so five digits name every one; a name
      // the file already holds (an earlier run's or the dispatcher's route) is passed over.
      char id[16];
      ++made;
      do std::snprintf(id, sizeof id, "Z%05d", ++name_seq % 100000);
      while (kf_seek(routes, id, 6, 6) > 0 && name_seq < 100000);
      app_status() = 0;
      std::memcpy(route.id, id, 6);
      sch_blank_route(route);
      route.route_class = r.route_class >= '1' && r.route_class <= '9' ? r.route_class : '1';
      route.dispatch_date = start_day;
      route.dispatch_time = start_minutes;
      std::uint8_t slot = 0;
      rte_insert_stop(route, 0, dom_id.data(), "S ", slot);
      rte_insert_stop(route, 1, dom_id.data(), "S ", slot);
      std::int32_t load = 0;
      int on = 0;
      while (i < stops.size()) {
        const Stop& s = stops[i];
        if (on > 0 && load + s.order.weight > capacity) break;
        RteAddedOrder added;
        const char kind = std::memcmp(s.order.origin, dom_id.data(), 8) == 0 ? kRteDelivery : kRteBackhaul;
        if (rte_add_order_to_route(route, s.order.id, kind, s.customer.data(), nullptr, 999, added) != 0) {
          if (on == 0) {
            ++failed;
            ++i;
          }
          break;
        }
        RouteOrderEntry& entry = route.orders[added.entry];
        std::memcpy(entry.order_class, s.order.order_class, 3);
        entry.weight = s.order.weight;
        entry.volume = s.order.volume;
        entry.pieces = s.order.pieces;
        entry.pallets = s.order.pallets;
        load += s.order.weight;
        weight += s.order.weight;
        volume += s.order.volume;
        pieces += s.order.pieces;
        pallets += s.order.pallets;
        ++on;
        ++i;
      }
      if (on == 0) {
        --made;
        continue;
      }
      for (RecalcStopRecord& w : work) sch_blank_stop_work(w);
      LocationRecord location;
      RecalcContext c{&route, &location, work};
      app_status() = 0;
      sch_recalc_route(route, work, c);
      app_status() = 0;
      std::int32_t t = 0, d = 0;
      rte_time_totals(route, t, d);
      minutes += t;
      distance += d;
      const std::int16_t w = rte_save_route(routes, route);
      if (w != 0 && w != 1 && w != -1) {
        kf_close(routes);
        kf_close(orders);
        kf_close(env);
        return kvtool::fail("router: route " + std::string(id) + " could not be written");
      }
    }
  }
  (void)l;
  if (r.save_statistics == 1) {
    ZoneStatisticsRecord z;
    std::memset(&z, 0, sizeof z);
    std::memcpy(z.key, "zon", 3);
    z.zone_class = r.zone_class;
    std::memcpy(z.zone, r.zone, 3);
    z.minutes = minutes;
    z.distance = distance;
    z.weight = weight;
    z.volume = volume;
    z.pieces = pieces;
    z.pallets = pallets;
    z.routes = std::int16_t(std::min(made, 32767));
    std::memset(z.trailer_types, ' ', sizeof z.trailer_types);
    if (kf_write(env, &z, 7, int(sizeof z)) != 0) {
      kf_close(routes);
      kf_close(orders);
      kf_close(env);
      return kvtool::fail("router: the zone statistics could not be written");
    }
  }
  r.save_statistics = std::int16_t(message);
  const bool ok = kf_write(env, &r, 8, int(sizeof r)) == 0;
  kf_close(routes);
  kf_close(orders);
  e.route_file = nullptr;
  e.file = nullptr;
  kf_close(env);
  if (!ok) return kvtool::fail("router: the router request could not be written back");
  std::printf("router: %d routes from %s into %s (%d orders without a domicile, %d not placed)\n", made,
              order_path.c_str(), route_path.c_str(), skipped, failed);
  return 0;
}

}  // namespace

KVTOOL_GROUP(router, "router",
             "router run [--message N] [--fail N]\n"
             "                              stand-in for the suite's router (not an optimiser): routes\n"
             "                              the order file of the desk's router request into its route\n"
             "                              file and leaves message N for the desk",
             run);
