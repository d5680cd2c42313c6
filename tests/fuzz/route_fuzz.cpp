// A route record as another program of the suite may have written it: the route check must
// refuse every route that breaks an invariant, and on every route it passes the route services
// and the weekly window engine must stay inside their records and tables and give sorted,
// disjoint, non-empty intervals inside the planning week.
//
// Input: the route record (12,492 bytes, blank-route bytes where the input is shorter), then a
// few settings bytes (strict windows, soft windows, service percentage, router window mode and
// day-assignment byte), then the stop work records of the slots, as far as the input reaches.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_state.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "schedule/arrival_intervals.h"
#include "schedule/sch_state.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"

namespace {

// Any code is a zone: its difference follows from its bytes, up to a day either way.
bool zones(const char z[3], std::int16_t* minutes) {
  *minutes = static_cast<std::int16_t>((static_cast<std::uint8_t>(z[0]) * 11 + static_cast<std::uint8_t>(z[1])) % 2881 - 1440);
  return z[0] != ' ';
}

void check_lists(const RouteRecord& r) {
  for (int p = 0; p < r.stop_count; ++p) {
    const std::uint8_t slot = rte_slot_at(r, p);
    if (slot == kRteFree) std::abort();
    int previous_hi = -1;
    int count = 0;
    for (const ArrivalInterval* x = sch_state().entries[slot].intervals; x != nullptr; x = x->next) {
      if (x->lo > x->hi || x->lo < 0 || x->hi > kSchWeekEnd || x->lo <= previous_hi || ++count > 200) std::abort();
      previous_hi = x->hi;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RouteRecord r;
  std::memcpy(r.id, "FUZZ  ", 6);
  sch_blank_route(r);
  const std::size_t route_bytes = size < sizeof r ? size : sizeof r;
  std::memcpy(&r, data, route_bytes);
  data += route_bytes;
  size -= route_bytes;
  app_status() = 0;
  if (rte_check_route(r) != 0) return 0;

  StopOrderIndex x;
  rte_build_stop_order_index(r, x);
  std::int16_t ad = 0, am = 0, dd = 0, dm = 0;
  for (int p = 0; p < r.stop_count; ++p) {
    rte_stop_arrival_departure(r, p, 0, ad, am, dd, dm);
    std::int32_t sum = 0;
    stp_trailing_pseudo_minutes(sum, p, r);
  }
  for (std::int16_t k = -1; k <= kRouteStops; ++k) {
    std::int16_t n = k;
    stp_index_in_sequence(r, n);
  }
  std::int32_t t = 0, d = 0;
  rte_time_totals(r, t, d);
  char id[6];
  rte_display_id(r, id);
  for (const RouteOrderEntry& e : r.orders) rte_find_order_entry(e.order_id, r);

  // The window engine over stop work records taken from the rest of the input.
  EnvHeader& h = env_state().header;
  std::uint8_t settings[6] = {0, 0, 100, 0, 'N', ' '};
  const std::size_t n_settings = size < sizeof settings ? size : sizeof settings;
  std::memcpy(settings, data, n_settings);
  data += n_settings;
  size -= n_settings;
  h.window_engine_flag = static_cast<char>(settings[0] & 1);
  h.recalc_soft_windows = settings[1] & 1;
  std::memcpy(&h.time_percent, settings + 2, 2);
  SchState& s = sch_state();
  s.router_request[218] = settings[4];
  s.router_request[160] = settings[5];
  rec_state().time_zone_lookup = zones;
  static RecalcStopRecord stops[kRouteStops];
  for (RecalcStopRecord& st : stops) {
    sch_blank_stop_work(st);
    const std::size_t take = size < sizeof st ? size : sizeof st;
    std::memcpy(&st, data, take);
    data += take;
    size -= take;
  }
  s.hooks.legs = [](const RecalcStopRecord& a, const RecalcStopRecord& b, std::uint16_t& dist, std::int16_t& m) {
    m = static_cast<std::int16_t>(static_cast<std::uint8_t>(a.node[0]) * 3 + static_cast<std::uint8_t>(b.node[1]));
    dist = static_cast<std::uint16_t>(m * 7);
    return a.node[2] == 'F' ? 1 : 0;
  };
  sch_work_reset();
  sch_windows_init(r);
  sch_windows_service(r);
  sch_mark_soft_windows(r);
  sch_windows_schedule(stops, r);
  check_lists(r);
  rte_leg_times(r, stops);
  // Twice over the same state: the pool takes its nodes back.
  sch_windows_schedule(stops, r);
  check_lists(r);
  s.hooks.legs = nullptr;
  rec_state().time_zone_lookup = nullptr;
  sch_work_reset();
  app_status() = 0;
  return 0;
}
