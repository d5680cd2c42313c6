/*
 * Runs the order actions started from the map: edit, add, delete, add to a route, move between
 * routes and delete from a route. They share one pattern: check that the map is in the right mode,
 * prompt, wait for a click, act on the order under it and repeat until the wait ends, then restore
 * the status line. Orders are passed around as positions in the plotted table, which runs parallel
 * to the browse list of 10-character IDs, and a picked list ends at the first -1. Route actions
 * keep their picks in the shared pick state, which is cleared before a new pick.
 */
#include "routebuild/bld_order_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mapview/map_orders.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "orders/ui/bld_map_actions.h"
#include "orders/ui/ord_list.h"
#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_util.h"
#include "routebuild/bld_click.h"
#include "routebuild/ord_add_by_click.h"
#include "routebuild/rte_move_orders.h"
#include "routebuild/rte_route_select.h"
#include "routes/ui/net_change.h"
#include "routes/ui/route_totals.h"
#include "routes/ui/rte_order_move.h"
#include "schedule/route_save.h"
#include "schedule/sch_time.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/frm_language.h"
#include "shell/msg_note.h"

namespace {

constexpr std::int16_t kMsgWriteFailed = 572;

MapState& map() { return map_state(); }

// Gives the number of positions valid in both the plotted table and the ID list, whose ids_used is
// in bytes. With 30 plotted orders and ids_used at 250 the result is 25, and negative counts
// become 0.
int plotted_count() {
  const RecordList* list = browse_state().order_list.get();
  if (list == nullptr || list->ids == nullptr) return 0;
  return std::min<int>(std::clamp<int>(map().orders.count, 0, kPlottedOrdersMax), std::max<int>(list->ids_used, 0) / 10);
}

// Points into the packed ID list, so callers copy exactly ten characters, and the pointer is good
// only as long as that list's buffer.
const char* plotted_id(int i) {
  return i >= 0 && i < plotted_count() ? browse_state().order_list->ids + 10 * i : nullptr;
}

// The plotted order under the click, or -1.
int order_at(std::int16_t x, std::int16_t y) {
  std::int16_t position = -1;
  map_order_label_at(map().view, x, y, position);
  return position >= 0 && position < plotted_count() ? position : -1;
}

void redraw_all() {
  dlg_mouse_hide();
  map_redraw(1, 1, 1, 1);
  dlg_mouse_show();
  if (auto b = map().hooks.repaint_bars) b();
}

// A location that cannot be read counts as no domicile.
bool is_domicile(const char* id8) {
  LocationRecord l;
  return sch_read_location(id8, l) && std::memcmp(l.type, "DOM", 3) == 0;
}

// The pick passes of Add to Route and Move: each pass picks orders and then their target.
void pick_and_move(int (*pick)(std::int16_t*), const char* text) {
  // A pass ends in one of three ways. A wait that fails while picking ends the whole action; a
  // pick that returns 1 with an empty list starts over without asking for a target; and ending the
  // target selection just leads to the next pass.
  for (;;) {
    BldPickState& s = bld_pick_state();
    s.clear();
    bld_prompt(text);
    bool got = false;
    while (!got) {
      std::int16_t x = 0, y = 0;
      if (!bld_wait_click(x, y)) {
        bld_status_back();
        return;
      }
      // The pick function gets no coordinates: it reads the click from the map state, where
      // bld_wait_click has just stored it.
      got = pick(s.picked) == 1;
      if (!got) bld_prompt(text);
    }
    if (s.picked[0] >= 0) bld_map_select_route(s.picked);
  }
}

}  // namespace

void bld_clear_travel_paths() {
  MapState& m = map();
  // The first character of the first path stands for the whole array. A blank or zero there means
  // that nothing is drawn, and the full redraw is saved.
  if (m.travel_paths[0][0] == ' ' || m.travel_paths[0][0] == '\0') return;
  std::memset(m.travel_paths, ' ', sizeof m.travel_paths);
  redraw_all();
  bld_status_back();
}

// Needs room for 64 characters in out. Pallets are held in tenths, so 25 prints as 2.5. The origin
// is tested first, so an order between two domiciles is marked D, and P/D means that neither end
// is one.
void bld_order_selection_row(const char* order_id10, char* out) {
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, order_id10, 10);
  KeyedFile* file = env_state().order_file;
  if (file == nullptr || rec_access('o', 'r', file, &o, 10, 10) <= 0) {
    // An order the file no longer holds keeps its row, so the ticks stay with their orders.
    std::snprintf(out, 64, "%10.10s", std::string(order_id10, 10).c_str());
    return;
  }
  const char* mark = is_domicile(o.origin) ? " D " : is_domicile(o.destination) ? " P " : "P/D";
  std::snprintf(out, 64, "%10.10s %3.3s %6ld %6ld %6ld %5.1f %s", std::string(o.id, 10).c_str(),
                std::string(o.order_class, 3).c_str(), long(o.weight), long(o.volume), long(o.pieces),
                o.pallets / 10.0, mark);
}

// Lets the user reduce the picked orders and returns 0 on Cancel. OK packs the ticked ones to the
// front: 4, 7, 9 with the middle one unticked becomes 4, 9, -1. All returns the list as it came
// in, whatever is ticked. With nothing ticked, OK still returns 1 with an empty list, so callers
// test picked[0].
int bld_order_selection_list(std::int16_t* picked, int count) {
  count = std::clamp(count, 0, kBldPicked);
  std::int16_t ticks[kBldPicked] = {};
  char rows[kBldPicked][64];
  for (int i = 0; i < count; ++i) {
    const char* id = plotted_id(picked[i]);
    bld_order_selection_row(id != nullptr ? id : "          ", rows[i]);
  }
  // The first order starts ticked, so a plain OK moves one order and not none.
  if (count > 0) ticks[0] = 1;
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "@[4,\304]OrderId@[4,\304]Cls\304Weight\304Volume\304Pieces\304\304Pall\304P/D@[4,\304]");
  for (int i = 0; i < count && ok; ++i) {
    ok = frm_printf(r, "@p[%d,0]@fd[ #  ]", std::int16_t(i + 1), &ticks[i], &kit::check_field,
                    "Click on this order to select for move") &&
         frm_printf(r, "@p[%d,4]%s", std::int16_t(i + 1), dlg_form_literal(rows[i], false));
  }
  ok = ok && frm_printf(r, "@p[%d,0]@[50,\304]", std::int16_t(count + 1)) &&
       frm_printf(r, "@p[%d,1]@fd2[   OK   ]", std::int16_t(count + 2), nullptr, &dlg_button_class,
                  "Move Selected Order(s) to Target Route", "1") &&
       frm_printf(r, "@p[%d,22]@fh%dd2[  All  ]", std::int16_t(count + 2), nullptr, &dlg_button_class, std::int16_t(2),
                  "Move All Orders to Target Route", std::to_string(kOrderSelectionAll)) &&
       frm_printf(r, "@p[%d,41]@fd2[ Cancel ]", std::int16_t(count + 2), nullptr, &dlg_button_class,
                  "Cancel Order Selection", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Order Selection List ", count + 3, 50, kOrderSelectionHelp);
  r->special_keys = dlg_common_keys;
  kit::form_load_all(*r);
  int code = 0;
  // An exit code other than Cancel, OK or All runs the form again.
  for (;;) {
    code = kit::form_run(*r);
    if (code == 0x1E00) code = kOrderSelectionAll;  // Alt-A
    if (code == 0 || code == 1 || code == kOrderSelectionAll) break;
  }
  kit::form_store_all(*r);
  kit::form_close(*r);
  if (code == 0) return 0;
  if (code == 1) {
    int kept = 0;
    for (int i = 0; i < count; ++i)
      if (ticks[i] != 0) picked[kept++] = picked[i];
    // The fill includes index kBldPicked, so the caller's array needs kBldPicked + 1 entries.
    for (int i = kept; i <= kBldPicked; ++i) picked[i] = -1;
  }
  return 1;
}

// Picks the orders plotted at the same location as the one clicked, up to kBldPicked. A single
// order is taken at once, while two or more go through the selection list, whose Cancel makes this
// return 0.
int bld_pick_pending_orders(std::int16_t* picked) {
  // The one extra entry keeps a closing -1 even when all kBldPicked places are filled.
  std::fill(picked, picked + kBldPicked + 1, std::int16_t(-1));
  const int hit = order_at(map().mouse_x, map().mouse_y);
  if (hit < 0) return 0;
  const PlottedOrderTable& t = map().orders;
  int count = 0;
  const int n = plotted_count();
  for (int i = 0; i < n && count < kBldPicked; ++i)
    if (std::memcmp(t.location_ids[i], t.location_ids[hit], 8) == 0) picked[count++] = std::int16_t(i);
  if (count >= 2) return bld_order_selection_list(picked, count);
  return 1;
}

// Picks orders that are already on a route and leaves that route's ID in the pick state, where the
// delete action looks it up. It returns 0 without a message for a click beside the orders, and
// with one for an order on no route.
int bld_pick_routed_orders(std::int16_t* picked) {
  std::fill(picked, picked + kBldPicked + 1, std::int16_t(-1));
  const int hit = order_at(map().mouse_x, map().mouse_y);
  if (hit < 0) return 0;
  MapState& m = map();
  // Must be set before the pick below, which receives the clicked order through this table.
  m.orders.hit = std::int16_t(hit);
  RteOrderPick pick;
  pick.table = &m.orders;
  pick.orders = browse_state().order_list.get();
  pick.routes = m.route_list;
  pick.route_file = env_state().route_file;
  const int position = rte_pick_orders_to_move(pick, picked);
  if (position < 0) {
    std::fill(picked, picked + kBldPicked + 1, std::int16_t(-1));
    dlg_message_number(kMsgOrderNotRouted);
    return 0;
  }
  // The position counts from 0 but bld_listed_route counts from 1: position 2 asks for route 3,
  // whose ID starts at byte 12.
  const char* id = bld_listed_route(position + 1);
  if (id != nullptr) std::memcpy(bld_pick_state().picked_route, id, 6);
  return 1;
}

// Repeats the prompt until a click moves the orders or the wait ends. The map is redrawn just
// after a move, so giving up costs no redraw.
void bld_map_select_route(std::int16_t* picked) {
  bld_prompt(" SELECT ROUTE...Click on the target route for the order");
  for (;;) {
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    if (rte_move_orders_to_selected_route(picked) == 1) {
      redraw_all();
      break;
    }
    bld_prompt(" SELECT ROUTE...Click on the target route for the order");
  }
  bld_status_back();
}

void ord_map_edit_order() {
  EnvState& e = env_state();
  if (bld_map_action_mode(e.order_file, e.route_file, false, kWantPending) == 0) return;
  RecordList* list = browse_state().order_list.get();
  for (;;) {
    bld_prompt(" EDIT ORDER...Click on the order you would like to review");
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    const int hit = order_at(x, y);
    if (hit < 0 || list == nullptr || list->key == nullptr) continue;
    // The key tells the edit dialog which order to open. plotted_id cannot be null here, because
    // order_at accepts only positions within the same count.
    std::memcpy(list->key, plotted_id(hit), 10);
    if (ord_edit_order(*list) != 0) bld_map_action_finish(-1, true, false);
  }
  bld_status_back();
}

void ord_map_add_order() {
  EnvState& e = env_state();
  if (bld_map_action_mode(e.order_file, e.route_file, true, kWantPending) == 0) return;
  for (;;) {
    bld_prompt(" ADD ORDER-  Click Left Mouse Button to Add... Use Right Button to Cancel ");
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    // No point is passed; bld_wait_click has left it in the map state.
    if (ord_add_by_click() != 0) bld_map_action_finish(-1, true, false);
  }
  bld_status_back();
}

// Reads the order before asking, so that the confirmation can show its class, origin and
// destination and an unreadable order is refused early. Only the answer 1 erases it, and the map
// is refreshed only when the erase returned 0.
void ord_map_delete_order() {
  EnvState& e = env_state();
  if (bld_map_action_mode(e.order_file, e.route_file, false, kWantPending) == 0) return;
  for (;;) {
    bld_prompt(" DELETE ORDER-  Click Left Mouse Button to Delete... Use Right Button to Cancel ");
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    const int hit = order_at(x, y);
    if (hit < 0) continue;
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    std::memcpy(o.id, plotted_id(hit), 10);
    if (e.order_file == nullptr || rec_access('o', 'r', e.order_file, &o, 10, 10) <= 0) {
      dlg_message_number(kMsgOrderUnreadable);
      continue;
    }
    char* lines[6] = {};
    int count = 0;
    // The texts outlive the lines built over them.
    const std::string values[4] = {std::string(o.id, 10), std::string(o.order_class, 3), std::string(o.origin, 8),
                                   std::string(o.destination, 8)};
    for (int i = 0; i < 4; ++i)
      count = msg_add_note_line(3, kMsgDeleteOrderLines[i], MsgArg(values[i]), MsgArg(), MsgArg(), count, lines);
    bool erased = false;
    if (dlg_note_strings(&count, lines, 0) == 1) {
      const std::int16_t st = rec_access('o', 'e', e.order_file, &o, 10, 10);
      if (st != 0) dlg_message_number(st);
      erased = st == 0;
    }
    // Waits so that a button still held from the confirmation is not taken as the next click on
    // the map.
    dlg_wait_button_release();
    if (erased) bld_map_action_finish(-1, true, false);
  }
  bld_status_back();
}

void bld_map_add_to_route() {
  EnvState& e = env_state();
  if (bld_map_action_allowed(map().layers[kLyRoutes], e.route_file, 1) == 0) return;
  if (bld_map_action_mode(e.order_file, e.route_file, false, kWantPending) == 0) return;
  // Comes after both checks, so a refused action returns before the paths are cleared.
  bld_clear_travel_paths();
  pick_and_move(bld_pick_pending_orders, " ADD TO ROUTE...Click on the order you would like to add");
}

// Differs from adding to a route in asking for the routed orders and in the pick function; the
// target selection is shared.
void bld_map_move_order() {
  EnvState& e = env_state();
  if (bld_map_action_allowed(map().layers[kLyRoutes], e.route_file, 1) == 0) return;
  if (bld_map_action_mode(e.order_file, e.route_file, false, kWantRouted) == 0) return;
  bld_clear_travel_paths();
  pick_and_move(bld_pick_routed_orders, " MOVE ORDER...Click on the order you would like to move");
}

// Takes the picked orders off their route and recalculates it. Once the hold on the route file has
// begun, the pass must end in either the drop or the release, so an early continue must not be
// added between them.
void bld_map_delete_from_route() {
  EnvState& e = env_state();
  if (bld_map_action_allowed(map().layers[kLyRoutes], e.route_file, 1) == 0) return;
  if (bld_map_action_mode(e.order_file, e.route_file, false, kWantRouted) == 0) return;
  for (;;) {
    bld_prompt(" DELETE ORDER..Click on the order to be deleted");
    std::int16_t x = 0, y = 0;
    if (!bld_wait_click(x, y)) break;
    BldPickState& s = bld_pick_state();
    s.clear();
    if (bld_pick_routed_orders(s.picked) != 1) continue;
    // The pick succeeded but no order was left ticked in it, which is told apart from a missed
    // click by this message.
    if (s.picked[0] < 0) {
      dlg_message_number(kMsgNoOrderPicked);
      continue;
    }
    const RecordList* routes = map().route_list;
    std::int16_t at = 0;
    if (routes == nullptr || routes->ids == nullptr ||
        rec_jump_search(routes->ids, routes->ids_used, 6, s.picked_route, &at) != 0)
      continue;
    // The search gives a byte offset into the 6-character IDs, so 12 is position 2.
    const int position = at / 6;
    // The removals and the recalculated route are one held update of the route file.
    KeyedFile* file = e.route_file;
    if (kf_update(file, 'h') != 0) {
      dlg_message_number(kMsgWriteFailed);
      continue;
    }
    // Dropping the held update restores the file but not the plotted table in memory, so its usage
    // values are saved here and put back on failure.
    const std::vector<std::int16_t> usage = map().orders.usage;
    std::int16_t st = 0;
    // Stops at the closing -1 or at the first removal that fails; a position without a listed
    // order is skipped.
    for (int i = 0; i < kBldPicked && s.picked[i] >= 0 && st == 0; ++i) {
      OrderRecord o;
      std::memset(&o, ' ', sizeof o);
      if (const char* id = plotted_id(s.picked[i])) std::memcpy(o.id, id, 10);
      else continue;
      st = rte_remove_order_from_route(o, position, -1, true);
    }
    auto route = std::make_unique<RouteRecord>();
    if (st == 0 && rte_read_listed_route(*route, position) > 0) {
      // A failed recalculation is shown but does not cancel the removals: the route is still
      // saved.
      const std::int16_t recalc = rte_recalc_changed_routes(*route, nullptr, nullptr);
      if (recalc != 0) dlg_message_number(recalc);
      const std::int16_t w = rte_save_route(file, *route);
      // 0, 1 and -1 count as saved. Another positive result is kept as the message number, and
      // other negative ones become the general write message: 40 stays 40, -3 becomes 572.
      if (!(w == 0 || w == 1 || w == -1)) st = w > 0 ? w : kMsgWriteFailed;
    }
    if (st != 0) {
      kf_update(file, 'd');
      map().orders.usage = usage;
      dlg_message_number(st);
    } else if (kf_update(file, 'r') != 0) {
      dlg_message_number(kMsgWriteFailed);
    }
    // Runs after a failure as well, once the file and the usage values are settled.
    bld_map_action_finish(position, true, false);
  }
  bld_status_back();
}
