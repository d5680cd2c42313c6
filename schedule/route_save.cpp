#include "schedule/route_save.h"

#include <cstring>

#include "locations/loc_record.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "schedule/member_update.h"
#include "schedule/sch_state.h"

namespace {

constexpr int kPsDomicile = 40;


std::int16_t write_route(KeyedFile* f, const RouteRecord& route) {
  RouteRecord copy = route;  // the write packs its buffer
  return rec_access('r', 'w', f, &copy, 6, 0);
}

}  // namespace

std::int16_t rte_save_route(KeyedFile* f, const RouteRecord& route) {
  if (edition_settings().write_flags[kWriteFlagRoutes] == 0) {
    if (auto show = sch_state().hooks.show_message) show(kRecReadOnly);
    return kRecReadOnly;
  }
  RouteMemberRecord member;
  std::memset(&member, ' ', sizeof member);
  member.kind = 'm';
  std::memcpy(member.route_id, route.id, 6);
  const std::int16_t found = rec_access('m', 'r', f, &member, 7, 7);
  if (found <= 0) {
    const std::int16_t w = write_route(f, route);
    if (w != 0) return w;
    RouteMemberRecord any;
    std::memset(&any, 0, sizeof any);
    any.kind = 'm';
    return rec_access('m', 'r', f, &any, 1, 7) > 0 ? 1 : -1;
  }
  // The domicile for the member's layover minimum and duty limits: the first stop's location,
  // else the one the environment's "ps" record names. Without either the route is saved all the
  // same, its member updated with no minimum and no limits: an edit is never dropped.
  LocationRecord l;
  const std::uint8_t first = rte_slot_at(route, 0);
  bool have = first != kRteFree && sch_read_location(route.stops[first].location, l);
  if (!have) have = sch_read_location(reinterpret_cast<const char*>(env_state().ps + kPsDomicile), l);
  rte_update_member_from_route(route, member, have ? &l : nullptr);
  if (const std::int16_t w = write_route(f, route); w != 0) return w;
  return rec_access('m', 'w', f, &member, 7, 0);
}
