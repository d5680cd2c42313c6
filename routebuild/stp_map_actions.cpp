/*
 * Runs three click modes on the drawn routes, each adding, moving or deleting one stop per pass
 * until a click wait ends without a click. A click gives a 1-based route index and a stop number,
 * from which a route record is read and a position in its stop sequence found. Edits are made on
 * records in memory. Add and Move write them inside a held update of the route file, begun with
 * 'h' and ended with 'r' to keep or 'd' to discard; Delete asks first and then saves directly.
 */
#include "routebuild/stp_map_actions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "mapview/map_picks.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "orders/ui/bld_map_actions.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "routebuild/bld_click.h"
#include "routebuild/rte_route_select.h"
#include "routes/route_services.h"
#include "routes/stop_sequence.h"
#include "routes/ui/net_change.h"
#include "routes/ui/route_editor.h"
#include "routes/ui/route_redraw.h"
#include "routes/ui/route_totals.h"
#include "schedule/route_save.h"
#include "schedule/sch_time.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/msg_note.h"

namespace {

constexpr std::int16_t kMsgWriteFailed = 572;

bool read_listed(int route_index, RouteRecord& route) {
  const char* id = bld_listed_route(route_index);
  return id != nullptr && rte_read_route_id(env_state().route_file, id, route);
}

// What rte_save_route reports for a route written (with or without its member record).
bool saved(std::int16_t st) { return st == 0 || st == 1 || st == -1; }

int count_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// The first stop starts the route and a returning route's last stop ends it: neither is a stop
// the dispatcher can move or delete.
bool fixed_end(const RouteRecord& r, int position) {
  // With D A B D positions 0 and 3 are fixed; with D A B only position 0 is, because the last
  // location differs from the first.
  const int n = count_of(r);
  if (position <= 0) return true;
  if (position != n - 1) return false;
  const std::uint8_t first = rte_slot_at(r, 0), last = rte_slot_at(r, n - 1);
  return first < kRouteStops && last < kRouteStops && std::memcmp(r.stops[first].location, r.stops[last].location, 8) == 0;
}

// One clicked stop: its 1-based route index, its stop number and its position in the route's
// sequence. -1 means not found; `location` holds 8 bytes without a terminator.
struct PickedStop {
  std::int16_t route_index = -1, stop_number = -1;
  int position = -1;
  char location[8] = {};
};

// The stop under the click, read into `route`: false for no stop, a route's fixed ends, a
// cancelled choice or a route that cannot be read.
bool pick_stop(std::int16_t x, std::int16_t y, RouteRecord& route, PickedStop& s) {
  MapState& m = map_state();
  std::int16_t sx = 0, sy = 0;
  map_stop_at(2, m.routes, x, y, m.view, m.device_w, m.device_h, sx, sy, s.stop_number, s.route_index);
  if (s.route_index < 1 || s.stop_number <= 0) return false;
  stp_pick_shared_stop(s.route_index, s.stop_number);
  // Tested again because the choice may be cancelled, leaving both -1, or may fall on a route that
  // starts here: where R1 has A as stop 1 and R3 starts at A, choosing R3 gives stop 0.
  if (s.route_index < 1 || s.stop_number <= 0) return false;
  if (!read_listed(s.route_index, route)) return false;
  // A returning route's last stop passes the stop number tests above; it can be refused only once
  // its position is known.
  s.position = stp_stop_location_at(s.location, route, s.stop_number);
  return s.position > 0 && !fixed_end(route, s.position);
}

// The position right after the start of leg `leg` (a stop number).
int after_leg(const RouteRecord& r, int leg) {
  // stp_index_in_sequence turns the stop number into a position in place. A click between D and C
  // of D C D gives leg 0, position 0, so A goes in at 1 and the route becomes D A C D.
  std::int16_t p = std::int16_t(std::max(leg, 0));
  stp_index_in_sequence(r, p);
  return std::clamp<int>(p + 1, 1, std::max(count_of(r), 1));
}

// The stop moved from A (originating) to B (target), both working copies, C and D the routes as
// read: both recalculated and their net change shown, inside one held update of the route file
// that only Accept releases. Anything else leaves both routes in the file as they were.
int move_decided(RouteRecord& a, const RouteRecord& c, RouteRecord& b, const RouteRecord& d) {
  // The hold is taken before either save so that both fall inside one update; if it fails, there
  // is nothing to discard.
  KeyedFile* file = env_state().route_file;
  if (file == nullptr || kf_update(file, 'h') != 0) {
    dlg_message_number(kMsgWriteFailed);
    return kNetReject;
  }
  RouteSummaryTotals a_before, a_after, b_before, b_after;
  RouteRecord copy = c;
  rte_fill_summary_totals(copy, a_before);
  copy = d;
  rte_fill_summary_totals(copy, b_before);
  for (auto [route, after, label] : {std::tuple{&a, &a_after, "Originating"}, std::tuple{&b, &b_after, "Target"}}) {
    const std::int16_t st = rte_recalc_changed_routes(*route, after, label);
    // A positive status is only shown: the decision still rests with the net change dialog.
    if (st > 0) dlg_note(1, st);
    dlg_working_close();
  }
  int decision = rte_net_change_two(a_before, a_after, b_before, b_after);
  if (decision == kNetStopInfo) decision = stp_edit_moved_routes(b, a);
  if (decision == kNetAccept) {
    // The target is written first and the originating route only if that succeeds. A failure of
    // either becomes a reject, so the discard below drops both and the stop is neither lost nor
    // left on two routes.
    const std::int16_t wb = rte_save_route(file, b);
    const std::int16_t wa = saved(wb) ? rte_save_route(file, a) : wb;
    if (!saved(wb) || !saved(wa)) {
      dlg_message_number(!saved(wb) ? wb : wa);
      decision = kNetReject;
    }
  }
  if (decision != kNetAccept) {
    kf_update(file, 'd');
    return kNetReject;
  }
  // The move counts as accepted only when the release succeeds, so the redraws wait for it.
  if (kf_update(file, 'r') != 0) {
    dlg_message_number(kMsgWriteFailed);
    return kNetReject;
  }
  rte_redraw_after_change(a);
  rte_redraw_after_change(b);
  return kNetAccept;
}

}  // namespace

// `slot` is an index into the stops, not a position. An order picked up and delivered at the same
// slot counts once. With O1 from position 0 to 1 and O2 from 1 to 3, the slot at position 1 gives
// 2.
int stp_count_stop_orders(const RouteRecord& route, int slot) {
  int n = 0;
  for (const RouteOrderEntry& e : route.orders)
    if (rte_entry_in_use(e.pickup_slot) && (e.pickup_slot == slot || e.delivery_slot == slot)) ++n;
  return n;
}

// Any `text` but "BR" and "LO" must have 8 readable bytes, as all 8 are copied. A break or layover
// keeps a zeroed location, and a location that cannot be read goes in as "S ".
int stp_insert_stop(RouteRecord& route, const char* text, int position) {
  char location[8];
  std::memset(location, 0, sizeof location);
  const char* type = "S ";
  if (std::strcmp(text, "BR") == 0 || std::strcmp(text, "LO") == 0) {
    type = text;
  } else {
    std::memcpy(location, text, 8);
    LocationRecord l;
    if (sch_read_location(location, l) && std::memcmp(l.type, "LYV", 3) == 0) type = "LU";
  }
  std::uint8_t slot = kRteFree;
  if (rte_insert_stop(route, position, location, type, slot) != 0) return -1;
  return slot;
}

// In D A BR B D stop number 2 is B at position 3, because the break has no stop number. A bad
// position or slot returns before the copy, so `location8` stays untouched.
int stp_stop_location_at(char* location8, const RouteRecord& route, int stop_number) {
  std::int16_t p = std::int16_t(stop_number);
  stp_index_in_sequence(route, p);
  const std::uint8_t slot = rte_slot_at(route, p);
  if (p < 0 || slot >= kRouteStops) return -1;
  std::memcpy(location8, route.stops[slot].location, 8);
  return p;
}

// Both arguments are replaced in place. The map's routes count from 0 but route_index from 1,
// hence the -1 here and the +1 on each candidate.
void stp_pick_shared_stop(std::int16_t& route_index, std::int16_t& stop_number) {
  const MapState& m = map_state();
  const auto picked = map_route_points(m.routes, route_index - 1);
  if (stop_number < 0 || stop_number >= static_cast<int>(picked.size())) {
    route_index = stop_number = -1;
    return;
  }
  const RoutePoint at = picked[std::size_t(stop_number)];
  RoutePickCandidate found[kRoutePickCandidates];
  int n = 0;
  const int routes = map_route_count(m.routes);
  for (int k = 0; k < routes && n < kRoutePickCandidates; ++k) {
    const auto points = map_route_points(m.routes, k);
    for (std::size_t j = 0; j < points.size(); ++j) {
      // Points must match exactly, and the break leaves one candidate per route: its first point
      // at the spot. A returning route that starts and ends there is therefore offered with stop
      // number 0.
      if (points[j].x == at.x && points[j].y == at.y) {
        found[n++] = {std::int16_t(k + 1), std::int16_t(j)};
        break;
      }
    }
  }
  if (n <= 1) return;
  const int chosen = rte_choose_route_dialog(found, n);
  if (chosen < 1) {
    route_index = stop_number = -1;
    return;
  }
  route_index = found[chosen - 1].route;
  stop_number = found[chosen - 1].leg;
}

int stp_confirm_delete(const RouteRecord& route, const char* location8, int stop_number) {
  char* lines[4] = {};
  int count = 0;
  const std::string location(location8, 8), id(route.id, 6);
  count = msg_add_note_line(3, kMsgDeleteStopLine, location, stop_number, MsgArg(), count, lines);
  count = msg_add_note_line(3, kMsgDeleteStopRoute, id, MsgArg(), MsgArg(), count, lines);
  return dlg_note_strings(&count, lines, 0);
}

void stp_add_stop_by_click() {
  MapState& m = map_state();
  if (m.layers[kLyLocations] == 0) {
    m.layers[kLyLocations] = 1;
    bld_map_action_finish(-1, false, true);
  }
  if (bld_map_action_allowed(m.layers[kLyRoutes], env_state().route_file, 1) == 0) return;
  const bool refresh = bld_routed_source();
  auto a = std::make_unique<RouteRecord>();
  for (;;) {
    bld_prompt(" ADD STOP...Click on the location to add to a route ");
    char location[8];
    std::int16_t x = 0, y = 0, sx = 0, sy = 0;
    bool found = false;
    while (!found) {
      if (!bld_wait_click(x, y)) {
        bld_status_back();
        return;
      }
      found = map_location_at(x, y, m.view, m.device_w, m.device_h, location, sx, sy) != 0;
    }
    bld_prompt(" ADD STOP...Click on the route where you would like to insert the stop ");
    std::int16_t route_index = -1, leg = -1;
    while (route_index < 1) {
      // Ending the wait here drops only the chosen location: the outer loop starts again at the
      // first prompt, where a second such wait leaves the mode.
      if (!bld_wait_click(x, y)) break;
      rte_pick_route_by_click(route_index, leg);
    }
    if (route_index < 1 || !read_listed(route_index, *a)) continue;
    if (rte_find_stop_location(location, *a) >= 0) {
      dlg_message_number(kMsgStopOnRoute);
      continue;
    }
    if (a->stop_count >= kRouteStops) {
      dlg_message_number(kMsgRouteHas72);
      continue;
    }
    KeyedFile* file = env_state().route_file;
    // The route goes to the editor through the file, inside one hold that its Reject discards.
    if (kf_update(file, 'h') != 0) {
      dlg_message_number(kMsgWriteFailed);
      continue;
    }
    // A route below the stop limit can still have every slot taken, so the insertion is checked
    // too and the hold discarded.
    if (stp_insert_stop(*a, location, after_leg(*a, leg)) < 0) {
      kf_update(file, 'd');
      dlg_message_number(kRteStopsFull);
      continue;
    }
    const std::int16_t written = rte_save_route(file, *a);
    if (!saved(written)) {
      kf_update(file, 'd');
      dlg_message_number(written > 0 ? written : kMsgWriteFailed);
      continue;
    }
    RecordList& list = *m.route_list;
    if (list.key != nullptr) std::memcpy(list.key, a->id, 6);
    // The kind is 'm' for the edit only and is put back before the decision is looked at,
    // whichever way it goes.
    const char kind = list.kind;
    list.kind = 'm';
    const int decision = rte_edit_route(list, kRtePageStops);
    list.kind = kind;
    if (decision == kRteMapReject) {
      kf_update(file, 'd');
    } else if (kf_update(file, 'r') != 0) {
      dlg_message_number(kMsgWriteFailed);
      bld_map_action_finish(-1, false, false);
    } else {
      bld_map_action_finish(route_index - 1, refresh, false);
    }
  }
}

void stp_move_stop_by_click() {
  MapState& m = map_state();
  if (bld_map_action_allowed(m.layers[kLyRoutes], env_state().route_file, 1) == 0) return;
  auto a = std::make_unique<RouteRecord>();
  auto b = std::make_unique<RouteRecord>();
  for (;;) {
    bld_prompt(" MOVE STOP...Click on the stop that you would like to MOVE ");
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    PickedStop s;
    if (!pick_stop(x, y, *a, s)) continue;
    if (stp_count_stop_orders(*a, rte_slot_at(*a, s.position)) > 0) {
      dlg_message_number(kMsgStopHasOrders);
      continue;
    }
    std::int16_t route_index = -1, leg = -1;
    bool picked = false;
    while (!picked) {
      bld_prompt(" SELECT ROUTE...Click on the target route for the STOP");
      if (!bld_wait_click(x, y)) break;
      rte_pick_route_by_click(route_index, leg);
      if (route_index < 1 || !read_listed(route_index, *b)) continue;
      // The file still has the stop on its own route, so clicking that route is refused here too.
      // A refusal stays in this loop and lets another target be clicked.
      if (rte_find_stop_location(s.location, *b) >= 0) dlg_message_number(kMsgStopOnRoute);
      else if (b->stop_count >= kRouteStops) dlg_message_number(kMsgRouteHas72);
      else picked = true;
    }
    if (!picked) continue;
    const auto c = std::make_unique<RouteRecord>(*a);
    const auto d = std::make_unique<RouteRecord>(*b);
    // Both edits touch only the records in memory, so a refusal here or at the insertion leaves
    // the file unchanged without any discard.
    const std::int16_t removed = stp_delete_stop(*a, s.position);
    if (removed != 0) {
      if (removed > 0) dlg_message_number(removed);
      continue;
    }
    if (stp_insert_stop(*b, s.location, after_leg(*b, leg)) < 0) {
      dlg_message_number(kRteStopsFull);
      continue;
    }
    if (move_decided(*a, *c, *b, *d) == kNetAccept) bld_map_action_finish(-1, false, false);
  }
  bld_status_back();
}

void stp_delete_stop_by_click() {
  MapState& m = map_state();
  if (bld_map_action_allowed(m.layers[kLyRoutes], env_state().route_file, 1) == 0) return;
  const bool refresh = bld_routed_source();
  auto a = std::make_unique<RouteRecord>();
  for (;;) {
    bld_prompt(" DELETE STOP...Click on the stop that you would like to delete ");
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    PickedStop s;
    if (!pick_stop(x, y, *a, s)) continue;
    if (stp_confirm_delete(*a, s.location, s.stop_number) == 0) continue;
    // The removal can be refused, for instance when a trailer is hooked at the stop; the route is
    // then neither recalculated nor written.
    const std::int16_t removed = stp_delete_stop(*a, s.position);
    if (removed != 0) {
      if (removed > 0) dlg_message_number(removed);
      continue;
    }
    // The stop's label goes only once the stop itself has gone.
    map_label_list('d', 's', s.location, nullptr);
    const std::int16_t st = rte_recalc_changed_routes(*a, nullptr, "Modified");
    if (st != 0) dlg_message_number(st);
    // Written without a hold, because the dispatcher has already confirmed and no later step
    // offers a reject.
    const std::int16_t written = rte_save_route(env_state().route_file, *a);
    dlg_working_close();
    if (!saved(written)) dlg_message_number(written > 0 ? written : kMsgWriteFailed);
    bld_map_action_finish(s.route_index - 1, refresh, false);
  }
  bld_status_back();
}
