#include "schedule/recalc.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "schedule/arrival_intervals.h"
#include "schedule/keep_arrivals.h"
#include "schedule/reroute_driver.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"

namespace {

constexpr std::int16_t kMsgNoUsableWindow = 753;
constexpr std::int16_t kMsgOutsideWindows = 755;
constexpr std::int16_t kMsgWaitOverLimit = 756;
constexpr std::int16_t kWaitOverStop = 15;

// The engine's code as the message the screens show: window faults by their message, a route
// timed without its legs by the leg message, everything else cleared.
std::int16_t message_of(std::int16_t code, std::int16_t leg_status) {
  if (leg_status == kSchNoNetwork || leg_status == kSchLegFailed) return leg_status;
  switch (code) {
    case kSchNoWindowStrict: return kMsgNoUsableWindow;
    case kWaitOverStop: return kMsgWaitOverLimit;
    case kSchNoAllowedArrival: return kMsgOutsideWindows;
    default: return 0;
  }
}

}  // namespace

void sch_recalc_route(RouteRecord& route, RecalcStopRecord* stops, RecalcContext& context) {
  SchState& s = sch_state();
  const EnvHeader& h = env_state().header;
  if (stops == nullptr || route.stop_count <= 1) {
    app_status() = 0;
    return;
  }
  // A damaged route is refused, never timed.
  if (rte_check_route(route) != 0) return;
  const bool reroute = h.recalc_standard != 0 || h.recalc_reroute_breaks != 0;
  // Timing against the weekly windows starts from the dispatch date: without one there is
  // nothing to time, which is said once rather than as a fault at every stop.
  if (route.dispatch_date == kSchNoDate && (reroute || h.recalc_first_am_pm != 0)) {
    app_status() = kSchMsgNoDispatchDate;
    return;
  }
  sch_work_reset();
  auto work = std::make_unique<RouteRecord>(route);
  sch_read_router_request();
  context.route = work.get();
  context.stops = stops;
  const int n = std::clamp<int>(work->stop_count, 0, kRouteStops);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(*work, p);
    if (slot != kRteFree) rte_fill_stop_work(context, slot);
  }
  app_status() = 0;
  if (reroute) {
    sch_mark_soft_windows(*work);
  } else {
    // The window engine alone: its lists are built, its result is not kept.
    sch_windows_init(*work);
    sch_windows_service(*work);
    sch_windows_schedule(stops, *work);
    app_status() = 0;
  }
  std::int16_t legs = 0;
  if (reroute) {
    sch_reroute_driver(context);
    legs = s.leg_status;
  } else if (h.recalc_first_am_pm != 0) {
    sch_layover_pass_b(*work, stops, 'Y');
    legs = s.leg_status;
  } else if (h.recalc_adjust_distances != 0) {
    rte_leg_times(*work, stops);
    legs = app_status();
  }
  app_status() = message_of(app_status(), legs);
  sch_work_reset();
  sch_pool_reset();
  route = *work;
  context.route = &route;
}

int sch_record_size(char kind) {
  if (std::strchr("diklnor", kind) == nullptr || kind == '\0') return 0;
  const RecordKind* k = rec_kind(kind);
  return k != nullptr ? k->size : 0;
}
