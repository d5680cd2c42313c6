#include "routes/route_travel_path.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "locations/loc_record.h"
#include "network/mtx_path.h"
#include "network/net_node.h"
#include "network/net_settings.h"
#include "network/net_state.h"
#include "process/app_process.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_services.h"

namespace {

constexpr std::int16_t kNoNode = 190;
constexpr std::int16_t kNotInNetwork = 636;
constexpr std::int16_t kNoIndexPoint = 638;

bool index_point(char kind, const char* id8, TravelPoint& p) {
  CoordIndexRecord r;
  std::memset(&r, ' ', sizeof r);
  r.kind = kind;
  std::memcpy(r.id, id8, 8);
  if (rec_access(kind, 'r', env_state().file, &r, 9, 9) <= 0) return false;
  p = {r.longitude, r.latitude};
  return true;
}

// One end of a leg: the stop's location and its neighbourhood node in the network.
std::int16_t resolve(const MatrixHandle& h, const StopSlot& stop, PathQuery& q, int end) {
  LocationRecord& l = *q.location[end];
  char id[8];
  std::memcpy(id, stop.location, 8);
  if (loc_find(id, l) != 0) return kLocNotFound;
  char node_id[8];
  std::memcpy(node_id, l.node, 8);
  const int rc = net_check_node(node_id, *q.node[end], env_state().file);
  if (rc == kNetBlankId) return kNetNoSuchNode;
  if (rc != 0) return static_cast<std::int16_t>(rc);
  const int at = h.find(node_id);
  if (at < 0) return kNotInNetwork;
  (end == 0 ? q.trip.node_a : q.trip.node_b) = static_cast<std::int16_t>(at);
  return 0;
}

}  // namespace

std::int16_t rte_travel_path_points(const RouteRecord& route, std::vector<TravelPoint>& points, bool stems) {
  points.clear();
  app_status() = 0;
  if (!net_state().matrix) mtx_load_network();
  const MatrixHandle* h = net_state().matrix.get();
  if (h == nullptr) {
    if (app_status() != kNoNode) app_status() = kTravelNoNetwork;
    return app_status();
  }
  if (h->nodes <= 0) return app_status() = kNoNode;
  const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));

  // The positions of the stops in sequence order; the legs to and from the domicile are left
  // out of a longer route unless the stems are shown.
  const int n = std::clamp<int>(route.stop_count, 0, kRouteStops);
  int first = 0, last = n - 1;
  if (n > 2 && !stems) {
    first = 1;
    last = n - 2;
  }
  auto slot = [&](int p) -> const StopSlot* {
    const std::uint8_t k = route.sequence[p];
    return k < kRouteStops ? &route.stops[k] : nullptr;
  };
  std::vector<PathLeg> legs;
  int from = -1;
  for (int p = first; p <= last; ++p) {
    const StopSlot* to_stop = slot(p);
    // A layover at a customer ("LU") is a place the truck drives to, so it is a leg end too.
    if (to_stop == nullptr || !rte_regular_stop(*to_stop)) continue;
    if (from < 0) {
      from = p;
      continue;
    }
    const StopSlot* from_stop = slot(from);
    from = p;
    // Two stops at one place make no leg to trace.
    if (std::memcmp(from_stop->location, to_stop->location, 8) == 0) continue;
    PathQuery q;
    std::int16_t rc = resolve(*h, *from_stop, q, 0);
    if (rc == 0) rc = resolve(*h, *to_stop, q, 1);
    if (rc == 0) rc = static_cast<std::int16_t>(mtx_path_compute(env_state().file, *h, s, q, false, legs));
    if (rc != 0) return app_status() = rc;
    for (const PathLeg& leg : legs) {
      if (static_cast<int>(points.size()) >= kTravelPathPoints) break;
      // The leg says which kind its place is; a line of neither (a state crossing, the
      // adjustment) has no point.
      if (leg.kind != kLegLocation && leg.kind != kLegNode) continue;
      TravelPoint pt{};
      const bool got = (leg.kind == kLegLocation && index_point('a', leg.id, pt)) || index_point('b', leg.id, pt);
      // A place without its coordinate record would leave a hole the line jumps across;
      // the path stops there like any failing leg.
      if (!got) return app_status() = kNoIndexPoint;
      points.push_back(pt);
    }
  }
  return app_status();
}
