// The recalculation of a route never crashes, hangs or reads outside its records, whatever the
// route, its locations and the domicile's limits, rates and rush penalties hold; the route it
// hands back is one the route check passes.
//
// Input, each part over defaults where the input is shorter: 8 settings bytes (method, the
// on-duty switches, rush hours, strict and soft windows, the route type); the domicile's
// parameter block (114 bytes) and rush windows (32); for each of three customers a type
// selector, its route-class section (210 bytes) and rush windows (32); the route: dispatch time
// (2), stop count (1), per stop a location selector and its drive, wait and stop minutes (1
// each), then order entries (pick-up and delivery position, class selector, quantity, window
// bytes: 8 each) as far as the input reaches.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "locations/loc_record.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_load.h"
#include "routes/route_services.h"
#include "schedule/recalc.h"
#include "schedule/route_costs.h"
#include "schedule/sch_state.h"

namespace {

constexpr const char* kIds[] = {"D       ", "A       ", "B       ", "C       ", "NONE    "};

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  void take(void* out, std::size_t k) {
    const std::size_t m = k < n ? k : n;
    std::memcpy(out, p, m);
    p += m;
    n -= m;
  }
  std::uint8_t byte(std::uint8_t dflt = 0) {
    std::uint8_t b = dflt;
    take(&b, 1);
    return b;
  }
};

struct Env {
  dos::testing::TempDir dir;
  Env() {
    setenv("KVDESK_FSYNC", "0", 1);
    dos::set_drive('C', dir.path());
    env_state() = EnvState{};
    if (env_create("C:\\FUZZ.ENV") != 1 || env_open("C:\\FUZZ.ENV") != 0) std::abort();
    // The route as last stored, which the keeping of first arrivals reads back.
    kf_create("C:\\FUZZ.ROU", 1536, 10);
    env_state().route_file = kf_open("C:\\FUZZ.ROU", kKfNormal);
    if (env_state().route_file == nullptr) std::abort();
  }
};

LocationRecord location(int i) {
  LocationRecord l;
  std::memcpy(l.id, kIds[i], 8);
  loc_init_record(l);
  std::memcpy(l.type, i == 0 ? "DOM" : "CUS", 3);
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Env env;
  Input in{data, size};
  std::uint8_t settings[8] = {4, 0, 0, 1, 0, 0, 'S', 0};
  in.take(settings, sizeof settings);
  EnvHeader& h = env_state().header;
  h.recalc_adjust_arrivals = h.recalc_adjust_distances = h.recalc_first_am_pm = 0;
  h.recalc_reroute_breaks = h.recalc_standard = 0;
  std::int16_t EnvHeader::*const methods[] = {&EnvHeader::recalc_adjust_arrivals, &EnvHeader::recalc_adjust_distances,
                                              &EnvHeader::recalc_first_am_pm, &EnvHeader::recalc_reroute_breaks,
                                              &EnvHeader::recalc_standard};
  h.*methods[settings[0] % 5] = 1;
  h.include_wait = settings[1] & 1 ? 'Y' : 'N';
  h.include_breaks = settings[1] & 2 ? 'Y' : 'N';
  h.include_layovers = settings[1] & 4 ? 'Y' : 'N';
  h.window_engine_flag = char(settings[4] & 1);
  h.recalc_soft_windows = settings[5] & 1;

  KeyedFile* f = env_state().file;
  LocationRecord d = location(0);
  in.take(&d.domicile, sizeof d.domicile);
  in.take(d.rush_hour, sizeof d.rush_hour);
  if (rec_access('l', 'w', f, &d, 9, 0) != 0) std::abort();
  for (int i = 1; i <= 3; ++i) {
    LocationRecord l = location(i);
    const std::uint8_t type = in.byte();
    std::memcpy(l.type, type % 4 == 1 ? "LYV" : type % 4 == 2 ? "DOM" : "CUS", 3);
    in.take(&l.route_class[0], sizeof l.route_class[0]);
    in.take(l.rush_hour, sizeof l.rush_hour);
    if (rec_access('l', 'w', f, &l, 9, 0) != 0) std::abort();
  }

  RouteRecord r;
  std::memcpy(r.id, "FUZZ  ", 6);
  sch_blank_route(r);
  r.dispatch_date = 14002;
  in.take(&r.dispatch_time, 2);
  r.route_type = "LSTR"[settings[6] % 4];
  const int stops = in.byte(4) % (kRouteStops + 1);
  for (int i = 0; i < stops; ++i) {
    const std::uint8_t which = in.byte(i == 0 || i == stops - 1 ? 0 : 1);
    std::uint8_t slot = 0;
    const bool pseudo = which >= 250;
    if (rte_insert_stop(r, r.stop_count, pseudo ? "        " : kIds[which % 5], which == 250 ? "LO" : which == 251 ? "BR" : "S ", slot) != 0)
      break;
    StopSlot& s = r.stops[slot];
    s.drive_minutes = std::int16_t(in.byte() * 7);
    s.wait_minutes = std::int16_t(in.byte() * 3);
    s.stop_minutes = std::int16_t(in.byte() * 5);
  }
  while (in.n >= 8 && r.stop_count > 0) {
    std::uint8_t o[8];
    in.take(o, 8);
    int e = -1;
    if (rte_add_order_entry(r, e) != 0) break;
    RouteOrderEntry& x = r.orders[e];
    std::memset(&x, ' ', sizeof x);
    x.pickup_slot = r.sequence[o[0] % r.stop_count];
    x.delivery_slot = r.sequence[o[1] % r.stop_count];
    std::memcpy(x.order_class, o[2] & 1 ? "STD" : "FRZ", 3);
    x.split_mark = o[2] & 2 ? 'S' : ' ';
    x.weight = std::int32_t(o[3]) * 1000;
    x.volume = o[4];
    x.pieces = o[5];
    x.pallets = std::int16_t(o[4] * 3);
    const bool windows = o[6] & 1;
    x.pickup_start_date = x.pickup_end_date = windows ? std::int16_t(14002 + o[6] % 9 - 1) : std::int16_t(INT16_MIN);
    x.delivery_start_date = x.delivery_end_date = windows ? std::int16_t(14002 + o[7] % 9 - 1) : std::int16_t(INT16_MIN);
    x.pickup_start_time = x.delivery_start_time = std::int16_t(o[6] * 5);
    x.pickup_end_time = x.delivery_end_time = std::int16_t(o[7] * 6);
  }
  app_status() = 0;
  if (rte_check_route(r) != 0) return 0;
  // Stored with the input's times; the recalculation then times it with other legs.
  {
    RouteRecord stored = r;
    if (rec_access('r', 'w', env_state().route_file, &stored, 6, 0) != 0) std::abort();
  }

  SchState& s = sch_state();
  s.hooks.legs = [](const RecalcStopRecord& a, const RecalcStopRecord& b, std::uint16_t& dist, std::int16_t& m) {
    m = static_cast<std::int16_t>((static_cast<std::uint8_t>(a.location[0]) * 37 + static_cast<std::uint8_t>(b.location[0]) * 11) % 700);
    dist = static_cast<std::uint16_t>(m * 9);
    return a.location[0] == 'C' && b.location[0] == 'A' ? 1 : 0;
  };
  s.router_request[216] = settings[3] & 1 ? 'Y' : 'N';
  static RecalcStopRecord work[kRouteStops];
  for (RecalcStopRecord& w : work) sch_blank_stop_work(w);
  LocationRecord buffer;
  RecalcContext c{nullptr, &buffer, work};
  sch_recalc_route(r, work, c);
  const std::int16_t status = app_status();
  if (status != 0 && status != 753 && status != 755 && status != 756 && status != 701 && status != 751) std::abort();
  if (rte_check_route(r) != 0) std::abort();
  std::int32_t labour = 0, charges = 0, equipment = 0, load = 0;
  sch_route_costs(r, d, labour, charges, equipment);
  rte_route_load_profile(r, load);
  s.hooks.legs = nullptr;
  app_status() = 0;
  return 0;
}
