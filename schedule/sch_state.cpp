/*
 * Keeps the program's one scheduling state, built on the first sch_state() call, and returns parts
 * of it to known values. The constructor gives the router request its defaults, so it is filled
 * before sch_read_router_request replaces it from the environment. sch_work_reset leaves the week,
 * the templates and the hooks alone.
 */
#include "schedule/sch_state.h"

#include <cstring>

#include "network/mtx_graph.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_param.h"

namespace {

void router_request_defaults(std::uint8_t* r, const EnvHeader& header) {
  std::memset(r, ' ', kSchRouterRequestSize);
  std::memcpy(r, "comrtr  ", 8);
  rec_command_defaults(r, header);
}

}  // namespace

void sch_blank_stop_work(RecalcStopRecord& r) {
  std::memset(&r, ' ', sizeof r);
  r.trip_word1 = r.trip_word2 = 0;
  r.longitude = r.latitude = 0;
  std::memset(&r.section, 0xFF, sizeof r.section);
  for (RushHourWindow& w : r.rush_hour) w.from = -1;
}

SchState::SchState() {
  EnvHeader h{};
  h.network_criterion = 'T';
  router_request_defaults(router_request, h);
}

SchState::~SchState() = default;

SchState& sch_state() {
  static SchState state;
  return state;
}

void sch_work_reset() {
  SchState& s = sch_state();
  for (StopScheduleEntry& e : s.entries) e = StopScheduleEntry{};
  for (OrderWorkEntry& o : s.orders) o = OrderWorkEntry{};
  for (OrderWorkArea& a : s.areas) a = OrderWorkArea{};
  s.limits = DomicileLimits{};
  s.stop_legs.clear();
  s.walk = RerouteWalk{};
  s.leg_status = 0;
  // The entries that head the interval lists are cleared above, since their nodes die with these
  // blocks. The free list points into them too.
  s.pool.blocks.clear();
  s.pool.free = nullptr;
}

void sch_read_router_request() {
  SchState& s = sch_state();
  const EnvState& e = env_state();
  std::uint8_t buffer[kSchRouterRequestSize];
  std::memset(buffer, ' ', sizeof buffer);
  std::memcpy(buffer, "comrtr  ", 8);
  // Only a full-length read is taken; anything else gives defaults from the environment's header.
  if (e.file == nullptr || kf_read(e.file, buffer, sizeof buffer, 8, 8) != kSchRouterRequestSize) {
    router_request_defaults(s.router_request, e.header);
    return;
  }
  std::memcpy(s.router_request, buffer, sizeof buffer);
}
