/*
 * Moves marked orders from one route to another and picks the orders such a move takes. On Execute
 * the dialog runs rte_move_marked_orders, which copies the orders into the target in memory,
 * strips the placed ones from the source and commits both routes together; a failed commit puts
 * the caller's route back. For a click on the map, rte_pick_orders_to_move gathers the plotted
 * orders at one location and opens the selection list when there are several. Candidates travel as
 * indices into the plotted table, ending with -1.
 */
#include "routes/ui/rte_order_move.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "mapview/map_orders.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_util.h"
#include "routes/route_check.h"
#include "routes/route_orders.h"
#include "routes/route_services.h"
#include "routes/ui/route_totals.h"
#include "routes/ui/rte_insert_stop_window.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

// The result tells whether something moved, not whether everything did: if two of three flagged
// orders are placed before the copy ends, it is 0, q.moved grows by 2 and q.stopped holds the
// copy's status.
std::int16_t rte_move_marked_orders(KeyedFile* f, const std::uint8_t flags[kRouteOrders], RouteRecord& route,
                                    MoveRequest& q, const RteStopChooser& choose, const RteBeforeWrite& before_write) {
  q.stopped = 0;
  // The untouched copies serve twice: to restore the caller's route, and to give the commit both
  // routes as they were before the move.
  const RouteRecord saved = route;
  RouteRecord target;
  if (const std::int16_t st = rte_read_transfer_target(f, q.to_id, target); st != 0) return st;
  const RouteRecord saved_target = target;
  RteCopyRun run;
  rte_copy_marked_orders(route, target, flags, choose, run);
  // Only what the target took leaves the source.
  std::uint8_t touched[kRouteStops] = {};
  int moved = 0;
  for (int i = 0; i < kRouteOrders; ++i) {
    RouteOrderEntry& e = route.orders[i];
    if (!run.placed[i] || !rte_entry_in_use(e.pickup_slot)) continue;
    // The slots are read before the entry is overwritten below, and the bound keeps a slot number
    // outside the stop table from indexing past touched.
    if (e.pickup_slot < kRouteStops) touched[e.pickup_slot] = 1;
    if (e.delivery_slot < kRouteStops) touched[e.delivery_slot] = 1;
    std::memset(&e, 0xFF, sizeof e);
    ++moved;
  }
  // With nothing placed there is nothing to write. The copy's own status is returned if it has
  // one, otherwise -1.
  if (moved == 0) {
    route = saved;
    return run.status != 0 ? run.status : -1;
  }
  // Comes after the entries are cleared, so the moved orders no longer hold on to their stops. A
  // touched stop may still stay, for example when another order uses it.
  rte_remove_freed_stops(route, touched);
  // The callback is optional. It hears of the target first, then the source, while neither has
  // been written yet.
  if (before_write) {
    before_write(target.id);
    before_write(route.id);
  }
  if (const std::int16_t st = rte_commit_transfer(target, saved_target, route, saved); st != 0) {
    route = saved;
    return st;
  }
  // Added to, not set, so a request used for several moves carries the running total.
  q.moved = std::int16_t(q.moved + moved);
  q.stopped = run.status;
  return 0;
}

namespace {

// The request's IDs have a seventh byte that stays zero as terminator; the form's own copies are
// exactly the six characters of their fields.
struct MoveValues {
  MoveRequest q;
  char from_id[6], to_id[6];
};

}  // namespace

int rte_routed_order_move(const std::uint8_t flags[kRouteOrders], RouteRecord& route, const RteBeforeWrite& before_write) {
  MoveValues v;
  std::memcpy(v.q.from_id, route.id, 6);
  std::memset(v.q.to_id, ' ', 6);
  std::memcpy(v.from_id, route.id, 6);
  std::memset(v.to_id, ' ', 6);
  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = frm_printf(r, "\n  From@[17, ]To\n  Route ID@[12, ]Route ID\n\n\n@[6, ]Number of Records Moved") &&
            frm_printf(r, "@p[2,11]@f{from_id}p[######]", v.from_id, &kit::string_field) &&
            frm_printf(r, "@p[2,31]@f{to_id}d3[######]", v.to_id, &kit::string_field, "", nullptr, "U<") &&
            frm_printf(r, "@p[5,30]@f{RecsMoved}p[###]", &v.q.moved, &kit::number16_field) &&
            frm_printf(r, "@p[7,5]@fh%dd2[ Execute ]", nullptr, &dlg_button_class, std::int16_t(2), "Start the process",
                       std::to_string(kRteMoveExecute)) &&
            frm_printf(r, "@p[7,24]@fd2[  Close  ]", nullptr, &dlg_button_class, "Close the window", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Routed Order Move ", 8, 39, kRteMoveHelp);
  r->special_keys = dlg_common_keys;
  rte_transfer_target_check(*r, r->find("to_id"), v.to_id, v.from_id);
  // The lambda holds route, flags and v by reference, so the move changes the caller's route
  // directly and its count lands in the field bound to v.q.moved.
  const bool executed = rte_transfer_dialog_run(
      *r, kRteMoveExecute, v.q.to_id, v.to_id,
      [&] { return rte_move_marked_orders(env_state().route_file, flags, route, v.q, rte_insert_stop_window(), before_write); },
      &v.q.stopped);
  kit::form_close(*r);
  return executed ? 1 : 0;
}

// ---- The Order Selection List ---------------------------------------------------------------

namespace {

// The number of entries usable in both the table and the ID list: a table count of 5 with 30 bytes
// of ten-byte IDs gives 3. Without IDs it is 0, which keeps order_id_of from being reached with a
// null list.
int plotted_count(const RteOrderPick& k) {
  if (k.table == nullptr) return 0;
  int n = std::clamp<int>(k.table->count, 0, kPlottedOrdersMax);
  if (k.orders != nullptr && k.orders->id_len > 0 && k.orders->ids != nullptr)
    n = std::min(n, k.orders->ids_used / k.orders->id_len);
  else
    n = 0;
  return n;
}

const char* order_id_of(const RteOrderPick& k, int i) { return k.orders->ids + std::size_t(i) * std::size_t(k.orders->id_len); }

// The position of a route among the drawn routes, or -1.
int route_position(const RteOrderPick& k, const char* id6) {
  // The search and the division below both assume six-byte IDs, so a list of another width is
  // refused.
  if (k.routes == nullptr || k.routes->ids == nullptr || k.routes->id_len != 6) return -1;
  std::int16_t at = 0;
  const int found = rec_jump_search(k.routes->ids, k.routes->ids_used, 6, id6, &at);
  // The search reports a byte offset; offset 12 is position 2.
  return found == 0 ? at / 6 : -1;
}

bool read_route(const RteOrderPick& k, const char* id6, RouteRecord& route) {
  if (k.route_file == nullptr) return false;
  const bool ok = rte_read_route_id(k.route_file, id6, route);
  // The status is cleared after success and failure alike, so an unreadable route is told by the
  // return value alone and leaves no message pending.
  app_status() = 0;
  return ok;
}

}  // namespace

int rte_pick_orders_to_move(const RteOrderPick& k, std::int16_t cand[kRteMoveCandidates + 1]) {
  // Filled first, so the array is a valid empty list on an early return and already ends with -1
  // after the last candidate.
  std::fill(cand, cand + kRteMoveCandidates + 1, std::int16_t(-1));
  const int n = plotted_count(k);
  const int hit = k.table != nullptr ? k.table->hit : -1;
  if (hit < 0 || hit >= n) return -1;
  const char* location = k.table->location_ids[hit];
  int count = 0;
  for (int i = 0; i < n && count < kRteMoveCandidates; ++i)
    if (std::memcmp(k.table->location_ids[i], location, 8) == 0) cand[count++] = std::int16_t(i);
  // A single candidate must be the clicked entry itself, as it matches its own location. It still
  // has to be found on its route, as a line of the list would.
  if (count == 1) {
    const int at = route_position(k, k.table->route_ids[hit]);
    RouteRecord route;
    if (at < 0 || !read_route(k, k.table->route_ids[hit], route)) return -1;
    return rte_find_order_entry(order_id_of(k, hit), route) >= 0 ? at : -1;
  }
  int position = -1;
  if (rte_order_selection_list(k, location, cand, count, position) == 0) return -1;
  return position;
}

// Cancel leaves the candidates as they came in. The caller's array is replaced only once a choice
// is non-empty, lies on one route and that route is drawn.
int rte_order_selection_list(const RteOrderPick& k, const char* location8, std::int16_t cand[kRteMoveCandidates + 1],
                             int& count, int& position) {
  count = std::clamp(count, 0, kRteMoveCandidates);
  const int plotted = plotted_count(k);
  // The lines: a candidate whose route cannot be read or does not hold its order has none.
  struct Line {
    bool shown = false;
    std::int16_t tick = 0;
    std::string text;
  } lines[kRteMoveCandidates];
  RouteRecord route;
  char last_read[6];
  std::memset(last_read, 0, sizeof last_read);
  bool have_route = false;
  char first_route[6] = {};
  bool any_read = false;
  for (int c = 0; c < count; ++c) {
    const int i = cand[c];
    if (i < 0 || i >= plotted) continue;
    const char* rid = k.table->route_ids[i];
    // Neighbouring candidates of one route share a single read, and a failed read is remembered
    // too. Routes in the order R1, R1, R2, R1 take three reads.
    if (std::memcmp(rid, last_read, 6) != 0) {
      std::memcpy(last_read, rid, 6);
      have_route = read_route(k, rid, route);
      if (have_route && !any_read) {
        std::memcpy(first_route, rid, 6);
        any_read = true;
      }
    }
    if (!have_route) continue;
    const int e = rte_find_order_entry(order_id_of(k, i), route);
    if (e < 0) continue;
    const RouteOrderEntry& o = route.orders[e];
    const int n = std::clamp<int>(route.stop_count, 0, kRouteStops);
    // An order picked up at the first stop shows D, one delivered at the last stop P, any other
    // P/D. The first test wins: on D, A, D an order from the first stop to A is D, one from A to
    // the last stop P. A route without stops gives P/D without asking for a slot.
    const char* kind = n > 0 && o.pickup_slot == rte_slot_at(route, 0) ? " D "
                       : n > 0 && o.delivery_slot == rte_slot_at(route, n - 1) ? " P "
                                                                                : "P/D";
    char text[96];
    // The IDs have no terminator, hence the sized strings. Pallets are held in tenths: 25 prints
    // as 2.5.
    std::snprintf(text, sizeof text, "%10.10s %6.6s %3.3s %6ld %6ld %6ld %5.1f %s", std::string(o.order_id, 10).c_str(),
                  std::string(rid, 6).c_str(), std::string(o.order_class, 3).c_str(), long(o.weight), long(o.volume),
                  long(o.pieces), o.pallets / 10.0, kind);
    lines[c].shown = true;
    // Only lines of the first route that could be read start ticked, so OK without further clicks
    // does not mix routes.
    lines[c].tick = std::memcmp(rid, first_route, 6) == 0 ? 1 : 0;
    lines[c].text = text;
  }

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = frm_printf(r, "@[4,\304]OrderId@[4,\304]RouId\304Cls\304Weight\304Volume\304Pieces\304\304Pall\304P/D@[4,\304]");
  // A candidate without a line keeps its row, left empty: with four candidates and the third
  // hidden, lines stand on rows 1, 2 and 4, and the buttons on row 6.
  for (int c = 0; c < count && ok; ++c) {
    if (!lines[c].shown) continue;
    ok = frm_printf(r, "@p[%d,0]@fd[ #  ]", std::int16_t(c + 1), &lines[c].tick, &kit::check_field,
                    "Click on this order to select for move") &&
         frm_printf(r, "@p[%d,4]%s", std::int16_t(c + 1), dlg_form_literal(lines[c].text, false));
  }
  ok = ok && frm_printf(r, "@p[%d,0]@[57,\304]", std::int16_t(count + 1)) &&
       frm_printf(r, "@p[%d,1]@fd2[   OK   ]", std::int16_t(count + 2), nullptr, &dlg_button_class,
                  "Move Selected Order(s) to Target Route", "1") &&
       frm_printf(r, "@p[%d,25]@fh%dd2[  All  ]", std::int16_t(count + 2), nullptr, &dlg_button_class, std::int16_t(2),
                  "Move All Orders to Target Route", std::to_string(kRteSelectAll)) &&
       frm_printf(r, "@p[%d,47]@fd2[ Cancel ]", std::int16_t(count + 2), nullptr, &dlg_button_class,
                  "Cancel Order Selection", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Order Selection List ", count + 3, 57, kRteSelectionHelp);
  r->special_keys = dlg_common_keys;
  (void)location8;
  int result = 0;
  kit::form_load_all(*r);
  for (;;) {
    int x = kit::form_run(*r);
    if (x == 0x1E00) x = kRteSelectAll;  // Alt-A
    if (x == 0) break;
    if (x != 1 && x != kRteSelectAll) continue;
    // Brings the ticks from the form into lines, which the selection below reads.
    kit::form_store_all(*r);
    // OK keeps the ticked candidates, All those with a line.
    std::int16_t kept[kRteMoveCandidates + 1];
    std::fill(kept, kept + kRteMoveCandidates + 1, std::int16_t(-1));
    int n = 0;
    for (int c = 0; c < count; ++c)
      if (lines[c].shown && (x == kRteSelectAll || lines[c].tick != 0)) kept[n++] = cand[c];
    // OK with nothing ticked just runs the form again, with no message.
    if (n == 0) continue;
    const char* rid = k.table->route_ids[kept[0]];
    bool mixed = false;
    // One move has one source route, so each kept order is compared with the first.
    for (int c = 1; c < n; ++c) mixed = mixed || std::memcmp(k.table->route_ids[kept[c]], rid, 6) != 0;
    if (mixed) {
      dlg_message_number(kRteSeveralRoutes);
      continue;
    }
    const int at = route_position(k, rid);
    if (at < 0) {
      position = -1;
      dlg_message_number(kRteNotAmongMarked);
      continue;
    }
    // All eleven places are copied, so leftovers of a longer list become -1.
    std::copy(kept, kept + kRteMoveCandidates + 1, cand);
    count = n;
    position = at;
    result = x;
    break;
  }
  kit::form_close(*r);
  return result;
}
