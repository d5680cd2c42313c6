/*
 * Turns a click on the map into a route and leg, and moves the picked orders there. The search
 * collects the drawn routes passing the point, asks the user when there are several, and hands the
 * choice to rte_move_orders. Around that move the trailer types for the router request's class are
 * loaded into the shared schedule state and cleared again. The shared pick state names the orders'
 * route before the move and has to be corrected after it, depending on the result.
 */
#include "routebuild/rte_route_select.h"

#include <algorithm>
#include <cstring>

#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "routebuild/bld_click.h"
#include "routebuild/rte_move_orders.h"
#include "schedule/sch_state.h"
#include "schedule/windows_setup.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include <string>

int rte_router_route_class() {
  KeyedFile* env = env_state().file;
  if (env == nullptr) return 0;
  char record[220];
  std::memset(record, ' ', sizeof record);
  std::memcpy(record, "comrtr  ", 8);
  if (kf_read(env, record, sizeof record, 8, 8) <= 0) return 0;
  const char digit = record[152];
  return digit >= '1' && digit <= '9' ? digit - '1' : 0;
}

std::int32_t rte_minutes_diff(std::int16_t day_a, std::int16_t day_b, std::int16_t minute_a, std::int16_t minute_b) {
  return (std::int32_t{day_b} - day_a) * 1440 + (std::int32_t{minute_b} - minute_a);
}

int rte_minutes_between(std::int16_t day_a, std::int16_t day_b, std::int16_t minute_a, std::int16_t minute_b) {
  return static_cast<int>(std::min<std::int32_t>(rte_minutes_diff(day_a, day_b, minute_a, minute_b), 32767));
}

void rte_pick_route_at(std::int16_t x, std::int16_t y, std::int16_t& route_index, std::int16_t& leg) {
  MapState& m = map_state();
  // The point is kept in the map state too, so a later rte_pick_route_by_click searches at the
  // same place.
  m.mouse_x = x;
  m.mouse_y = y;
  route_index = -1;
  leg = -1;
  RoutePickCandidate found[kRoutePickCandidates];
  int n = 0;
  while (n < kRoutePickCandidates) {
    std::int16_t r = route_index, segment = leg;
    map_route_at(0, m.routes, x, y, m.view, m.device_w, m.device_h, segment, r);
    // Each search starts from the previous hit, passed in through r and segment. No hit, or the
    // same route again, ends the loop, so a route is not entered twice in a row.
    if (r == -1 || (n > 0 && r == found[n - 1].route) || r == route_index) break;
    route_index = r;
    leg = segment;
    found[n++] = {r, segment};
  }
  route_index = -1;
  leg = -1;
  if (n == 0) return;
  int chosen = 1;
  if (n > 1) chosen = rte_choose_route_dialog(found, n);
  // After Cancel the outputs keep the -1 set above.
  if (chosen < 1 || chosen > n) return;
  route_index = found[chosen - 1].route;
  leg = found[chosen - 1].leg;
}

void rte_pick_route_by_click(std::int16_t& route_index, std::int16_t& leg) {
  const MapState& m = map_state();
  rte_pick_route_at(m.mouse_x, m.mouse_y, route_index, leg);
}

int rte_choose_route_dialog(const RoutePickCandidate* candidates, int count) {
  count = std::clamp(count, 0, kRoutePickCandidates);
  if (count == 0) return 0;
  // All radio rows share this zero-based number, so it has to outlive the form. Starting at 0
  // preselects the first route.
  std::int16_t which = 0;
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* fr = f.get();
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    const char* id = bld_listed_route(candidates[i].route);
    // A route without an id gets a blank row rather than none, so that row numbers still match the
    // candidates.
    const std::string text = id != nullptr ? std::string(id, 6) : std::string(6, ' ');
    const std::int16_t row = std::int16_t(i);
    ok = frm_printf(fr, "@p[%d,2](@p[%d,3]@fd[#]@p[%d,4])  %s", row, row, &which, &kit::radio_field,
                    "Click to select", row, dlg_form_literal(text, false));
  }
  ok = ok && frm_printf(fr, "@p[%d,0]@[20,\304]", std::int16_t(count)) &&
       frm_printf(fr, "@p[%d,0]@fd2[   OK   ]", std::int16_t(count + 1), nullptr, &dlg_button_class,
                  "Target Selected", "1") &&
       frm_printf(fr, "@p[%d,9]@fd2[ Cancel ]", std::int16_t(count + 1), nullptr, &dlg_button_class,
                  "No Selection Made", "0");
  if (!ok) return 0;
  frm_menu_end(fr);
  dlg_setup_popup(*fr, " Select Route ", count + 2, 17, kSelectRouteHelp);
  fr->special_keys = dlg_common_keys;
  kit::form_load_all(*fr);
  const int code = kit::form_run(*fr);
  // The choice reaches which only here, so this has to come before the return value is formed.
  kit::form_store_all(*fr);
  kit::form_close(*fr);
  return code == 1 ? which + 1 : 0;
}

int rte_move_orders_to_selected_route(const std::int16_t* picked) {
  std::int16_t route_index = -1, leg = -1;
  rte_pick_route_by_click(route_index, leg);
  // Route numbers start at 1, so this stops both -1 and 0 before the subtraction below.
  if (route_index < 1) return 0;
  SchState& s = sch_state();
  s.trailer_types.clear();
  // The class has to be set before the types are loaded for it. An empty result only brings a
  // message; the move still goes ahead.
  s.week.route_class_index = std::int16_t(rte_router_route_class());
  sch_trailer_types_for_class();
  if (s.trailer_types.empty()) dlg_message_number(kMsgNoTrailerForClass);
  int result = rte_move_orders(picked, route_index - 1, leg, -1, -1);
  BldPickState& p = bld_pick_state();
  if (result == kMoveAccepted) {
    PlottedOrderTable& t = map_state().orders;
    // After an accepted move the first six characters of picked_route name the target, which
    // becomes the route of each picked order.
    for (int i = 0; i < kBldPicked && picked[i] >= 0; ++i)
      if (picked[i] < kPlottedOrdersMax) std::memcpy(t.route_ids[picked[i]], p.picked_route, 6);
    result = 1;
  } else if (p.picked_route[6] != ' ') {
    // Not only a rejection: a refused or cancelled move leaves the orders on the route they
    // came from too, and the next target click must take them from there.
    std::memcpy(p.picked_route, p.picked_route + 6, 6);
    // A blank here means that no originating route is waiting to be restored.
    std::memset(p.picked_route + 6, ' ', 6);
  }
  s.trailer_types.clear();
  return result;
}
