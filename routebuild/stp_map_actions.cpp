#include "routebuild/stp_map_actions.h"

#include "routes/route_services.h"

int stp_count_stop_orders(const RouteRecord& route, int slot) {
  int n = 0;
  for (const RouteOrderEntry& e : route.orders)
    if (rte_entry_in_use(e.pickup_slot) && (e.pickup_slot == slot || e.delivery_slot == slot)) ++n;
  return n;
}
