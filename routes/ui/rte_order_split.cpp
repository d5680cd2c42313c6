/*
 * Runs a dialog that moves part of one order entry from the route being edited into a second
 * route. The request holds the source's figures on its from side and the amounts to move on its to
 * side. Execution checks the request, turns a percentage into amounts, fetches or blanks the
 * target, has the order's stops copied into it, corrects both entries and then commits both routes
 * together. Copies taken before the changes are put back when the commit fails. The target reader,
 * the commit, the To field check and the dialog loop know nothing of split requests, so another
 * kind of transfer can use them.
 */
#include "routes/ui/rte_order_split.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/ui/route_redraw.h"
#include "routes/ui/route_totals.h"
#include "routes/ui/rte_insert_stop_window.h"
#include "schedule/route_save.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr std::int16_t kMsgUnreadable = 571, kMsgWriteFailed = 572;

int first_entry_of(const RouteRecord& r, const char* id10) { return rte_find_order_entry(id10, r); }

}  // namespace

// The reset zeroes the buffers, and each is one character longer than the ID copied in, so the
// terminator survives the unterminated copies. An entry out of range is clamped to the first or
// last one, so callers that care must check it themselves.
void rte_split_request(const RouteRecord& r, int entry, SplitRequest& q) {
  q = SplitRequest{};
  std::memcpy(q.from_id, r.id, 6);
  std::memset(q.to_id, ' ', 6);
  const RouteOrderEntry& e = r.orders[std::clamp(entry, 0, kRouteOrders - 1)];
  std::memcpy(q.order_id, e.order_id, 10);
  std::memcpy(q.order_class, e.order_class, 3);
  q.from_weight = e.weight, q.from_volume = e.volume, q.from_pieces = e.pieces, q.from_pallets = e.pallets;
}

// Expects the to amounts to hold what moves, already checked against the source, since the
// subtractions have no guard of their own.
void rte_split_adjust_quantities(SplitRequest& q, RouteRecord& source, RouteRecord& target, bool merged, int entry) {
  RouteOrderEntry& s = source.orders[entry];
  s.weight -= q.to_weight;
  s.volume = std::uint16_t(s.volume - q.to_volume);
  s.pieces = std::uint16_t(s.pieces - q.to_pieces);
  s.pallets = std::int16_t(s.pallets - q.to_pallets);
  // The request's from side follows the source, so the form shows the remainder and a later limit
  // check measures against it.
  q.from_weight = s.weight, q.from_volume = s.volume, q.from_pieces = s.pieces, q.from_pallets = s.pallets;
  const int k = first_entry_of(target, s.order_id);
  if (k < 0) return;
  RouteOrderEntry& t = target.orders[k];
  // A merging copy has added the whole source entry to the target's own, so taking off what stays
  // behind leaves the old amount plus what moves. With 600 in the target, 400 in the source and
  // 100 moving, the copy makes 1000, the source keeps 300 and the target ends at 700.
  if (merged) {
    t.weight -= s.weight;
    t.volume = std::uint16_t(t.volume - s.volume);
    t.pieces = std::uint16_t(t.pieces - s.pieces);
    t.pallets = std::int16_t(t.pallets - s.pallets);
  } else {
    t.weight = q.to_weight;
    t.volume = std::uint16_t(q.to_volume);
    t.pieces = std::uint16_t(q.to_pieces);
    t.pallets = q.to_pallets;
  }
  // A source that is already secondary makes both parts secondary. Otherwise the larger part
  // becomes primary, and an even split leaves the source primary: 1000 at 50 percent gives 500
  // against 500, and the weight test is strict.
  if (s.split_mark == 'S') {
    t.split_mark = 'S';
  } else if (q.percentage > 50 || (q.percentage <= 50 && t.weight > s.weight && s.weight > 0)) {
    s.split_mark = 'S', t.split_mark = 'P';
  } else {
    s.split_mark = 'P', t.split_mark = 'S';
  }
}

std::int16_t rte_split_execute(KeyedFile* f, int entry, RouteRecord& route, SplitRequest& q, const RteStopChooser& choose,
                               const RteBeforeWrite& before_write) {
  if (entry < 0 || entry >= kRouteOrders || !rte_entry_in_use(route.orders[entry].pickup_slot)) return kRteDamaged;
  const bool by_quantity = q.to_weight != 0 || q.to_volume != 0 || q.to_pieces != 0 || q.to_pallets != 0;
  // The two sides are equal both when a percentage and quantities are given and when neither is,
  // so one comparison refuses both cases.
  if ((q.percentage > 0) == by_quantity) return kRteSplitBothOrNeither;
  if (by_quantity) {
    if (q.to_weight > q.from_weight || q.to_volume > q.from_volume || q.to_pieces > q.from_pieces ||
        q.to_pallets > q.from_pallets)
      return kRteSplitTooMuch;
  } else {
    // The product is formed in 64 bits because a large weight times the percentage can pass 32
    // bits. The division drops fractions, which stay with the source: 50 percent of 999 moves 499
    // and leaves 500.
    const std::int64_t p = q.percentage;
    q.to_weight = std::int32_t(std::int64_t{q.from_weight} * p / 100);
    q.to_volume = std::int32_t(std::int64_t{q.from_volume} * p / 100);
    q.to_pieces = std::int32_t(std::int64_t{q.from_pieces} * p / 100);
    q.to_pallets = std::int16_t(std::int64_t{q.from_pallets} * p / 100);
  }
  // Taken before the copy run is handed the route, so the commit can restore it exactly. The
  // target gets its own copy as soon as it is read.
  const RouteRecord saved = route;
  RouteRecord target;
  if (const std::int16_t st = rte_read_transfer_target(f, q.to_id, target); st != 0) return st;
  const RouteRecord saved_target = target;
  // The copy run works from one flag per entry, and only the entry being split is set.
  std::uint8_t flags[kRouteOrders] = {};
  flags[entry] = 1;
  RteCopyRun run;
  rte_copy_marked_orders(route, target, flags, choose, run);
  if (!run.placed[entry]) return run.status != 0 ? run.status : kRteSplitNotPlaced;
  rte_split_adjust_quantities(q, route, target, run.merged, entry);
  // The callback hears of the target first and the route second, the order in which the commit
  // writes them, and before the update is held.
  if (before_write) {
    before_write(target.id);
    before_write(route.id);
  }
  return rte_commit_transfer(target, saved_target, route, saved);
}

std::int16_t rte_read_transfer_target(KeyedFile* f, const char* id6, RouteRecord& target) {
  std::memcpy(target.id, id6, 6);
  sch_blank_route(target);
  // The read goes into a second record, so when the file has no such route the caller gets the
  // blank one whatever the read did to its buffer.
  RouteRecord stored = target;
  const std::int16_t got = rte_read_route(f, stored, 6);
  if (got < 0) {
    // The reason is taken from the shared status and then cleared, so that this failure is not
    // seen again by later code that looks there.
    const std::int16_t why = app_status();
    app_status() = 0;
    return why == kRteDamaged ? kRteDamaged : kMsgUnreadable;
  }
  if (got > 0) target = stored;
  return 0;
}

std::int16_t rte_commit_transfer(RouteRecord& target, const RouteRecord& saved_target, RouteRecord& route,
                                 const RouteRecord& saved) {
  // Both routes go in one held update: a failed write leaves neither, so an order is never in
  // both routes nor in none. Their times stay as the dispatcher left them; a recalculation is
  // his to ask for.
  KeyedFile* file = env_state().route_file;
  // These three results count as written. Any other one discards the whole update, including a
  // first route that went through.
  const auto written = [](std::int16_t w) { return w == 0 || w == 1 || w == -1; };
  std::int16_t st = file == nullptr || kf_update(file, 'h') != 0 ? kMsgWriteFailed : 0;
  if (st == 0) {
    std::int16_t w = rte_save_route(file, target);
    // The second route is tried only after the first succeeded, so w still holds the first failure
    // when the result is judged.
    if (written(w)) w = rte_save_route(file, route);
    if (!written(w)) {
      st = w == kRecReadOnly ? w : kMsgWriteFailed;
      kf_update(file, 'd');
    } else if (kf_update(file, 'r') != 0) {
      st = kMsgWriteFailed;
    }
  }
  if (st != 0) {
    target = saved_target;
    route = saved;
    // A refusal of the edition has been told already.
    return st == kRecReadOnly ? -1 : st;
  }
  // Read back only after the release, so the caller goes on editing what the file holds. If a read
  // fails, the record in memory stays as it was written.
  RouteRecord back;
  if (rte_read_route_id(file, target.id, back)) target = back;
  if (rte_read_route_id(file, route.id, back)) route = back;
  rte_redraw_after_change(target);
  rte_redraw_after_change(route);
  return 0;
}

// The check keeps both pointers, so the two buffers must live as long as the form. Exit code 0
// passes unchecked, which lets the user close the dialog with an unusable ID in the field.
void rte_transfer_target_check(kit::Form& form, int to_field, char* to_id6, const char* from_id6) {
  form.leave_check = [to_field, to_id6, from_id6](kit::Form& fm, int code) -> int {
    if (code == 0 || fm.current != to_field) return 0;
    // The typed text must reach to_id6 before it is compared; the reload then shows the ID as the
    // check left it.
    kit::form_store_all(fm);
    const int msg = std::memcmp(to_id6, from_id6, 6) == 0 ? kRteSplitSameRoute : fld_check_id(to_id6, 6);
    kit::form_load_all(fm);
    if (msg == 0) return 0;
    kit::tone(1500, 1);
    dlg_field_message(fm, msg);
    return 1;
  };
}

bool rte_transfer_dialog_run(kit::Form& form, int execute_code, char* request_to_id, const char* to_id6,
                             const std::function<std::int16_t()>& execute, const std::int16_t* note) {
  bool executed = false;
  kit::form_load_all(form);
  for (;;) {
    const int code = kit::form_run(form);
    if (code == 0) break;
    kit::form_store_all(form);
    // After one success the amounts have already moved, so pressing the button again must not move
    // them a second time.
    if (executed) {
      dlg_message_number(kRteSplitDone);
      continue;
    }
    if (code != execute_code && code != 0x2D00) continue;  // Alt-X
    std::memcpy(request_to_id, to_id6, 6);
    const std::int16_t st = execute();
    // The form shows what the run left (the counts, the quantities) under any message.
    kit::form_load_all(form);
    if (form.painted) kit::form_paint(form);
    // A negative result shows nothing here: the placement was cancelled or the refusal has already
    // been reported.
    if (st > 0) dlg_message_number(st);
    if (st == 0) {
      executed = true;
      if (note != nullptr && *note > 0) dlg_message_number(*note);
    }
  }
  return executed;
}

namespace {

struct SplitValues {
  SplitRequest q;
  char from_id[6], to_id[6], order_id[10], order_class[3];
};

}  // namespace

int rte_routed_order_split(int entry, RouteRecord& route, const RteBeforeWrite& before_write) {
  if (entry < 0 || entry >= kRouteOrders) return 0;
  // Declared before the form because the form's fields point into it, so it is destroyed after
  // them.
  SplitValues v;
  rte_split_request(route, entry, v.q);
  std::memcpy(v.from_id, v.q.from_id, 6);
  std::memset(v.to_id, ' ', 6);
  std::memcpy(v.order_id, v.q.order_id, 10);
  std::memcpy(v.order_class, v.q.order_class, 3);
  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = frm_printf(r, "\n  From@[19, ]To\n  Route ID@[13, ]Route ID\n\n  Order ID@[13, ]Order Class\n") &&
            frm_printf(r, "\n@[9, ]Split By Percentage@[4, ]%%\n@[42,_]\n@[12, ]Split By Quantity\n\n") &&
            frm_printf(r, "@[8, ]Weight Volume Pieces Pallets\n  From\n  To") &&
            frm_printf(r, "@p[2,11]@f{from_id}p[######]", v.from_id, &kit::string_field) &&
            frm_printf(r, "@p[2,32]@f{to_id}d3[######]", v.to_id, &kit::string_field, "", nullptr, "U<") &&
            frm_printf(r, "@p[4,11]@fp[@[10,#]]", v.order_id, &kit::string_field) &&
            frm_printf(r, "@p[4,35]@fp[###]", v.order_class, &kit::string_field) &&
            frm_printf(r, "@p[6,29]@fd[##]", &v.q.percentage, &kit::number16_field, "Enter a number from 0 to 99") &&
            frm_printf(r, "@p[11,8]@f{fromwgt}p[######]", &v.q.from_weight, &kit::number_field) &&
            frm_printf(r, "@p[11,15]@f{fromvol}p[#####]", &v.q.from_volume, &kit::number_field) &&
            frm_printf(r, "@p[11,22]@f{frompcs}p[#####]", &v.q.from_pieces, &kit::number_field) &&
            frm_printf(r, "@p[11,29]@f{frompal}p[#####]", &v.q.from_pallets, &kit::number16_field) &&
            frm_printf(r, "@p[12,8]@f{towgt}d[######]", &v.q.to_weight, &kit::number_field, "Enter a number from 0 to 999999") &&
            frm_printf(r, "@p[12,15]@f{tovol}d[#####]", &v.q.to_volume, &kit::number_field, "Enter a number from 0 to 65000") &&
            frm_printf(r, "@p[12,22]@f{topcs}d[#####]", &v.q.to_pieces, &kit::number_field, "Enter a number from 0 to 65000") &&
            frm_printf(r, "@p[12,29]@f{topal}d[#####]", &v.q.to_pallets, &kit::number16_field, "Enter a number from 0 to 999.9") &&
            frm_printf(r, "@p[14,7]@fh%dd2[ Execute ]", nullptr, &dlg_button_class, std::int16_t(2), "Start the process",
                       std::to_string(kRteSplitExecute)) &&
            frm_printf(r, "@p[14,27]@fd2[  Close  ]", nullptr, &dlg_button_class, "Close the window", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  const auto range = [&](const char* name, std::int32_t lo, std::int32_t hi, int decimals) {
    kit::Field& fl = r->field(r->find(name));
    fl.lo = lo, fl.hi = hi, fl.decimals = decimals;
  };
  range("towgt", 0, 999999, 0);
  range("tovol", 0, 65000, 0);
  range("topcs", 0, 65000, 0);
  // Pallets are held in tenths: an upper limit of 9999 with one decimal is shown as 999.9.
  range("topal", 0, 9999, 1);
  r->field(r->find("frompal")).decimals = 1;
  // The percentage field has no name and is found by counting from the To field, so a field added
  // between them would shift this index.
  const int pct = r->find("to_id") + 3;  // the percentage follows the order ID and class
  r->field(pct).lo = 0, r->field(pct).hi = 99;
  dlg_setup_popup(*r, " Routed Order Split ", 15, 42, kRteSplitHelp);
  r->special_keys = dlg_common_keys;
  rte_transfer_target_check(*r, r->find("to_id"), v.to_id, v.from_id);
  const bool executed = rte_transfer_dialog_run(*r, kRteSplitExecute, v.q.to_id, v.to_id, [&] {
    return rte_split_execute(env_state().route_file, entry, route, v.q, rte_insert_stop_window(), before_write);
  });
  kit::form_close(*r);
  return executed ? 1 : 0;
}
