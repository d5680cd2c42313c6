/*
 * Shows the orders of the current order file in a window, edits them one at a time and sums their
 * quantities. The window runs on a temporary list holding a copy of the caller's marks, which are
 * handed back according to the exit code. Its buttons send new and existing orders alike through
 * one edit loop, which tells them apart by whether the list's key is blank or found in the file.
 * That loop writes orders to the file itself, except for an order inside a route, where it changes
 * the entry in memory.
 */
#include "orders/ui/ord_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "locations/loc_state.h"
#include "locations/ui/loc_edit.h"
#include "locations/ui/loc_pages.h"
#include "orders/order_records.h"
#include "orders/ui/ord_form.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/lst_window.h"
#include "shell/mrk_list.h"
#include "shell/mrk_marking.h"

namespace {

constexpr int kMarkedCapacity = 2400;  // IDs of the program's marked-order list
constexpr int kLocationMarks = 800;
constexpr std::int16_t kMsgNotAvailable = 8590, kMsgBadId = 526, kMsgRouteOrder = 7602;
constexpr int kOrdRefused = 999;  // an exit of a route's order that is not carried out
constexpr std::int64_t kTotalMax = 999999999;  // nine digits

// Below the row of the buttons every list has.
constexpr LstButton kButtons[] = {
    {24, 12, "   OK   ", -1, "Save Changes and Exit", 1, 0},
    {24, 56, " Cancel ", -1, "Exit Without Saving", 0, 0}};
constexpr LstWindow kWindow{" Order List ", kOrdListHelp,
                            "\nID          Orig     Dest     Cls     Wgt   Vol   Pcs   Pal  Ref        Fr", kButtons};

// The edit loop leaves the last order shown in the list's key, so the refill goes by that order
// and not by the one the user started from. `changed` is only raised here, never cleared, so a
// later edit without effect keeps what an earlier one reported.
void edit_and_refill(kit::Form& f, RecordList& list, int& changed) {
  kit::form_hide(f);
  if (ord_edit_order(list) != 0) changed = 1;
  dlg_list_find_id(f, list);
}

// ---- The edit loop ---------------------------------------------------------------------------

void new_order(OrderRecord& o, const char* id10, bool& is_new) {
  std::memcpy(o.id, id10, 10);
  ord_blank_record(o);
  is_new = true;
}

// Zero bytes count as blank just as spaces do, so a key cleared either way means that no ID was
// given.
bool blank_id(const char* id) {
  for (int i = 0; i < 10; ++i)
    if (id[i] != ' ' && id[i] != '\0') return false;
  return true;
}

// The location editor on the order's origin or destination, on its Information page.
int view_location(const char* id8) {
  LocationRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  auto list = app_new_record_list('l', 8, 1, env_state().file, std::int16_t(kLocationMarks));
  list->record = &buffer;
  // Record and key both point at the local buffer, so the list must not outlive this call. The key
  // is the start of the record, 9 bytes long: the kind byte and the 8-character ID filled in
  // below.
  list->key = reinterpret_cast<char*>(&buffer);
  list->key_len = 9;
  buffer.kind = 'l';
  std::memcpy(buffer.id, id8, 8);
  return loc_edit(*list, kLocPageInfo, loc_state().route_class);
}

}  // namespace

// Each pass shows the form, stores what it left and only then acts on the exit code, so a step to
// another order comes after the current one has been dealt with. `working` is the order on screen,
// and `is_new` says that it is not yet in the file. Outside route mode the list's record must be
// an OrderRecord, because Next and Prev copy from it.
int ord_edit_order(RecordList& list) {
  KeyedFile* file = list.file;
  OrderRecord working, saved;
  std::memset(&working, ' ', sizeof working);
  bool is_new = false;
  int changed = 0;
  // Route mode: the list holds a route, and the order is one of its entries, edited alone.
  RouteRecord* route = nullptr;
  RouteOrderEntry* entry = nullptr;
  if (list.kind == 'r') {
    route = static_cast<RouteRecord*>(list.record);
    // A missing route or an index outside its entries ends the edit with 0 before any form is
    // shown.
    if (route == nullptr || list.entry_index < 0 || list.entry_index >= kRouteOrders) return 0;
    entry = &route->orders[list.entry_index];
    std::memcpy(working.id, entry->order_id, 10);
    fil_order_from_route_entry(*route, *entry, working);
  } else if (std::memcpy(working.id, list.key, 10); blank_id(working.id)) {
    new_order(working, working.id, is_new);
  } else {
    const std::int16_t got = rec_access('o', 'r', file, &working, 10, 10);
    if (got < 0) {
      dlg_message_number(kOrdUnreadable);
      return 0;
    }
    // An ID the file lacks starts a new order under that ID. It is taken again from the list's key
    // because the read used `working` as its buffer.
    if (got == 0) {
      char id[10];
      std::memcpy(id, list.key, 10);
      new_order(working, id, is_new);
    }
  }
  OrdFormPtr form;
  int code = 0;
  do {
    // Taken anew in each pass, because a step may have put another order into `working`. The
    // comparison after the form is bytewise, so an order left alone is not written, while a value
    // the form itself adjusts counts as a change.
    saved = working;
    int dest_changed = 0;
    form = ord_order_form(std::move(form), working, code, dest_changed, route != nullptr);
    std::int16_t msg = 0;
    if (route != nullptr) {
      if (code == 1) {
        // The entry takes the form's values on OK only; the route is the caller's to save.
        const RouteOrderEntry before = *entry;
        rte_update_entry_from_order(*route, *entry, working);
        if (std::memcmp(&before, entry, sizeof before) != 0) changed = 1;
      } else if (code != 0 && code != kOrdViewOrigin && code != kOrdViewDestination) {
        // No stepping to other orders from a route's order.
        msg = kMsgRouteOrder;
        // The replaced code keeps the switch below from stepping and, being neither 0 nor 1, keeps
        // the loop going, so the form opens again after the message.
        code = kOrdRefused;
      }
    } else {
      // Looked at before the exit code, so a destination change reported by the form counts even
      // when the form is cancelled.
      if (dest_changed) changed = 1;
      if (code != 0) {
        if (blank_id(working.id)) {
          // An order never given an ID has nothing to be written under.
          msg = kMsgBadId;
        } else if (is_new || std::memcmp(&working, &saved, sizeof working) != 0) {
          if (is_new) changed = 1;
          OrderRecord out = working;  // the write packs its buffer
          msg = rec_access('o', 'w', file, &out, 10, 0);
          if (msg == 0) {
            // Reading the order back gives `working` the stored form of it. `is_new` falls only
            // when that succeeds; after a failure an order that comes up again is still new and is
            // written even if nothing more is typed.
            if (rec_access('o', 'r', file, &working, 10, 10) <= 0) msg = kOrdUnreadable;
            else is_new = false;
          }
        }
      }
    }
    if (msg != 0) dlg_message_number(msg);
    switch (code) {
      case kOrdIncrement:
      case kOrdAltIncrement:
        std::memcpy(list.key, working.id, 10);
        // The search starts from the order on screen and leaves the increased ID in the list's
        // key, as from A19 to A20. When it fails, `working` is untouched and the form returns with
        // the same order.
        if (dlg_list_locate(list) == 0) {
          char id[10];
          std::memcpy(id, list.key, 10);
          new_order(working, id, is_new);
        } else {
          dlg_message_number(kListNoFreeId);
        }
        break;
      case kOrdNext:
      case kOrdAltNext:
      case kOrdPrev:
      case kOrdAltPrev: {
        std::memcpy(list.key, working.id, 10);
        const bool forward = code == kOrdNext || code == kOrdAltNext;
        const std::int16_t st = forward ? dlg_list_next(list) : dlg_list_previous(list);
        if (st != 0) {
          dlg_message_number(st);
        } else {
          // The step has read the neighbouring order into the list's record. After a failed step
          // this copy is skipped and the current order stays on screen.
          std::memcpy(&working, list.record, sizeof working);
          is_new = false;
        }
        break;
      }
      case kOrdSelectId: {
        char want[10];
        std::memset(want, ' ', sizeof want);
        if (dlg_enter_id(want, 10) == 1 && !blank_id(want)) {
          // Read into a record of its own, so that a failed read leaves the order on screen as it
          // was.
          OrderRecord o;
          std::memset(&o, ' ', sizeof o);
          std::memcpy(o.id, want, 10);
          const std::int16_t got = rec_access('o', 'r', file, &o, 10, 10);
          if (got > 0) working = o, is_new = false;
          else if (got == 0) new_order(working, want, is_new);
          else dlg_message_number(kOrdUnreadable);
        }
        break;
      }
      case kOrdViewOrigin:
      case kOrdViewDestination:
        if (view_location(code == kOrdViewOrigin ? working.origin : working.destination) != 0) changed = 1;
        break;
      default:
        break;
    }
  } while (code != 0 && code != 1);
  // Done after Cancel too: an increment from A19 followed by Esc leaves the key at A20 although no
  // such order was written. A blank ID leaves the key as the caller set it.
  if (route == nullptr && !blank_id(working.id)) std::memcpy(list.key, working.id, 10);
  return changed;
}

// ---- The list ------------------------------------------------------------------------------

std::int16_t ord_order_list_init(RecordList& list, OrderRecord& buffer, bool routed_source) {
  // Must run after the marks have been copied into the list, since browse mode empties them here.
  if (routed_source) list.mode = kListBrowse;
  if (list.mode == kListBrowse) list.ids_used = 0;
  list.kind = 'o';
  list.id_len = 10;
  list.key_len = 10;
  list.prefix_len = 0;
  // Record and key share the buffer, so reading an order also moves the key to it. The buffer has
  // to live as long as the list is in use.
  list.record = &buffer;
  list.key = buffer.id;
  list.file = env_state().order_file;
  std::memset(&buffer, 0, sizeof buffer);  // the lowest key: the first order
  if (list.file && rec_access('o', 'r', list.file, &buffer, 0, 10) > 0) return 0;
  std::memset(buffer.id, ' ', 10);
  return kOrdNoOrders;
}

int ord_order_list_buttons(kit::Form& f, int x, RecordList& list, int& changed) {
  x = lst_exit_code(kWindow, x);
  // Buttons common to all lists are handled first; what they take never reaches the switch.
  if (lst_common_button(f, x, list, changed)) return 0;
  switch (x) {
    case 0:
    case 1:
      return 1;
    case 200:
      // A blank key is what makes the edit loop start a new order.
      std::memset(list.key, ' ', 10);
      edit_and_refill(f, list, changed);
      return 0;
    case 209:
      if (mrk_mark_orders(list) != 0) dlg_list_find_id(f, list);
      return 0;
    case 213:
      lst_rename_current(f, list, edition_settings().write_flags[kWriteFlagOrders] == 1, kMsgNotAvailable);
      return 0;
    case 216:
      ord_order_totals(list);
      return 0;
    case kListOpenCode:
      edit_and_refill(f, list, changed);
      return 0;
    default:
      return 0;
  }
}

int ord_order_list_window(RecordList& list, int& changed) {
  FormPtr f(lst_build_window(list, kWindow));
  if (!f) return -1;
  return lst_run_window(*f, list, kWindow, ord_order_list_buttons, changed);
}

int ord_order_list(RecordList& marked, const OrdPlot& plot) {
  // Cleared before anything can fail: if the window cannot be built, the caller gets 0 here and an
  // untouched plot mode.
  if (plot.rebuild) *plot.rebuild = 1;
  // The window's marks are a copy of the program's.
  auto list = app_new_record_list('o', 10, 0, env_state().order_file, std::int16_t(kMarkedCapacity));
  lst_copy_marks(*list, marked);
  OrderRecord buffer;
  const std::int16_t none = ord_order_list_init(*list, buffer, plot.routed_source);
  // An empty file is only reported; the window still opens, so that a first order can be added.
  if (none != 0) dlg_message_number(none);
  int changed = 0;
  const int x = ord_order_list_window(*list, changed);
  if (x < 0) return 0;
  if (lst_marks_back(marked, *list, x)) changed = 1;
  // The plot follows the window's marks, after Cancel too.
  if (plot.mode) *plot.mode = list->mode != kListBrowse ? '2' : '0';
  if (plot.rebuild && list->mode != kListBrowse) *plot.rebuild = 1;
  return changed;
}

// ---- Totals ----------------------------------------------------------------------------------

void ord_totals_add_order(const OrderRecord& o, OrdTotals& t) {
  // A frequency of 0 or less counts as one. 40000 pieces at frequency 3 add 120000, and a weight
  // of 7 at frequency 0 adds 7. The factors are widened before multiplying, as 22 orders of weight
  // 999999 and frequency 99 already exceed 32 bits.
  const std::int64_t times = o.frequency > 1 ? o.frequency : 1;
  t.weight += std::int64_t{o.weight} * times;
  t.volume += std::int64_t{o.volume} * times;
  t.pieces += std::int64_t{o.pieces} * times;
  t.pallets += std::int64_t{o.pallets} * times;
  t.frequency += times;
}

void ord_totals_accumulate(RecordList& list, OrdTotals& t) {
  t = OrdTotals{};
  if (!list.file) return;
  OrderRecord o;
  if (list.ids_used > 0 && list.ids) {
    // The IDs lie packed one after another, and an incomplete one at the end is ignored: 25 bytes
    // in use give two IDs of 10.
    for (int at = 0; at + list.id_len <= list.ids_used; at += list.id_len) {
      std::memset(&o, ' ', sizeof o);
      std::memcpy(o.id, list.ids + at, 10);
      // A marked order that is gone or unreadable is left out of the count as well as the sums.
      if (rec_access('o', 'r', list.file, &o, 10, 10) <= 0) continue;
      ++t.orders;
      ord_totals_add_order(o, t);
    }
    return;
  }
  std::memset(&o, 0, sizeof o);
  // The same record serves as position and result, so it must stay unmodified between the calls. A
  // read error ends the walk just as the end of the file does.
  for (std::int16_t got = rec_access('o', 'r', list.file, &o, 0, 10); got > 0;
       got = rec_access('o', 'n', list.file, &o, 0, 10)) {
    ++t.orders;
    ord_totals_add_order(o, t);
  }
}

void ord_order_totals(RecordList& list) {
  OrdTotals t;
  dlg_working_popup(" Working...");
  ord_totals_accumulate(list, t);
  dlg_working_close();
  // The form's fields are given the addresses of these elements, so the array must live until the
  // form has been closed.
  std::int32_t shown[6];
  const std::int64_t sums[6] = {t.orders, t.weight, t.volume, t.pieces, t.pallets, t.frequency};
  // Cut to what nine digit places and a 32-bit integer can hold: a sum of 2969997030000 is shown
  // as 999999999.
  for (int i = 0; i < 6; ++i) shown[i] = std::int32_t(std::clamp<std::int64_t>(sums[i], -kTotalMax, kTotalMax));
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "\n  Orders\n  Weight\n  Volume\n  Pieces\n  Pallets\n  Frequency\n");
  for (int i = 0; i < 6 && ok; ++i)
    ok = frm_printf(r, "@p[%d,20]@fp[#########]", std::int16_t(1 + i), &shown[i], &kit::number_field);
  ok = ok && loc_page::button(r, 9, 13, "   OK   ", -1, "Close the window", "1", nullptr);
  if (!ok) return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Order Totals ", 10, 33, kOrdTotalsHelp);
  r->special_keys = dlg_common_keys;
  kit::form_run(*r);
  kit::form_close(*r);
}
