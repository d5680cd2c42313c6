// A route record as another program of the suite may have written it: the route check must
// refuse every route that breaks an invariant, and the route services must stay inside the
// record on every route it passes.
#include <cstdint>
#include <cstring>

#include "routes/route_check.h"
#include "routes/route_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RouteRecord r;
  std::memcpy(r.id, "FUZZ  ", 6);
  sch_blank_route(r);
  std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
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
  return 0;
}
