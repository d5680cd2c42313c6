/*
 * Asks for a new order's ID, location and kind in a popup form and lets go with a result only when
 * the checks pass. The dialog fills in a likely location and binds the route checks into a
 * callback; the form knows nothing of the route and calls that callback on OK. The form's fields
 * work on the caller's own buffers, stored from the screen before they are used and loaded again
 * afterwards. The route is only read here, so adding the order is left to the caller.
 */
#include "routes/ui/rte_add_order_dialog.h"

#include <cstring>
#include <string>

#include "locations/loc_record.h"
#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "routes/route_add_order.h"
#include "routes/route_services.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/fil_view.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr std::int16_t kMsgLayover = 7141, kMsgEndStop = 7142;
// These numbers follow the order in which rte_add_order_form adds its fields: ID, location, three
// kind marks, pick-up. A field added before the pick-up shifts them, and the colour loop over
// fields 2 to 4 as well.
constexpr int kFieldId = 0, kFieldLocation = 1, kFieldPickup = 5;

bool same8(const char* a, const char* b) { return std::memcmp(a, b, 8) == 0; }

// A location of the environment that is no layover location: 0 or the message.
int usable_location(char* id8) {
  // The text is checked before the file is searched, and the code of the step that fails is passed
  // on as the message number.
  if (const int e = fld_check_id(id8, 8); e != 0) return e;
  LocationRecord l;
  if (const std::int16_t st = loc_find(id8, l); st != 0) return st;
  if (std::memcmp(l.type, "LYV", 3) == 0) return kMsgLayover;
  return 0;
}

bool on_route(const RouteRecord& r, const char* id8) { return rte_find_stop_location(id8, r) >= 0; }

// Gives nullptr for a free position, so callers test the pointer before comparing. The text is not
// terminated and is compared over 8 characters.
const char* location_at(const RouteRecord& r, int position) {
  const std::uint8_t s = rte_slot_at(r, position);
  return s == kRteFree ? nullptr : r.stops[s].location;
}

// The checks of OK: 0, or the message with the field that gets the cursor.
int check(const RouteRecord& r, char* id, char* loc, char* pickup, bool pick_drop, int& field) {
  // Set ahead of each group of checks, so that any early return already names the field for the
  // cursor.
  field = kFieldId;
  if (const int e = fld_check_id(id, 10); e != 0) return e;
  if (rte_find_order_entry(id, r) >= 0) return kRteOrderIdUsed;
  field = kFieldLocation;
  if (const int e = usable_location(loc); e != 0) return e;
  const char* first = location_at(r, 0);
  const char* last = location_at(r, r.stop_count - 1);
  if ((first && same8(first, loc)) || (last && same8(last, loc))) return kMsgEndStop;
  const int n = r.stop_count;
  // A location already on the route needs no new stop. With 71 of 72 stops used, one new location
  // still fits (72), but a pick/drop order with two new ones would need 73 and is refused.
  const int new_location = on_route(r, loc) ? 0 : 1;
  if (n + new_location > kRouteStops) return kRteNoStopFits;
  if (!pick_drop) return 0;
  field = kFieldPickup;
  if (const int e = usable_location(pickup); e != 0) return e;
  // Has to come before the second count, which takes the two locations as different and adds a
  // stop for each new one.
  if (same8(pickup, loc)) return kRteSamePlaces;
  if (n + new_location + (on_route(r, pickup) ? 0 : 1) > kRouteStops) return kRteNoStopFits;
  return 0;
}

}  // namespace

int rte_add_order_dialog(const RouteRecord& r, const char* row_id, const char* row_location, char* loc, char* pickup,
                         char* id, char& kind) {
  std::memset(loc, ' ', 8);
  std::memset(pickup, ' ', 8);
  std::memset(id, ' ', 10);
  // The location in advance: the delivery stop of the row's delivery order, or the row's own
  // location when it is a stop row other than the last stop's.
  int entry = -1;
  // Without a break, the last entry with a matching ID would win. Only the first 10 characters of
  // the row's text take part.
  for (int i = 0; i < kRouteOrders; ++i)
    if (rte_entry_in_use(r.orders[i].pickup_slot) && std::memcmp(r.orders[i].order_id, row_id, 10) == 0) entry = i;
  const char* last = location_at(r, r.stop_count - 1);
  if (entry >= 0) {
    const RouteOrderEntry& e = r.orders[entry];
    // An order picked up elsewhere than at the first stop leaves the location blank, as does a
    // delivery slot outside the stop array.
    if (e.pickup_slot == rte_slot_at(r, 0) && e.delivery_slot < kRouteStops)
      std::memcpy(loc, r.stops[e.delivery_slot].location, 8);
  } else if (!(last && same8(last, row_location))) {
    std::memcpy(loc, row_location, 8);
  }
  std::int16_t which = 1;  // 0 backhaul, 1 delivery, 2 pick/drop
  const RteAddOrderCheck on_ok = [&r](char* id10, char* location8, char* pickup8, bool pick_drop, int& field) {
    return check(r, id10, location8, pickup8, pick_drop, field);
  };
  if (rte_add_order_form(id, loc, pickup, which, on_ok) != 1) return 0;
  // Written after OK only; on Cancel the caller's kind keeps its value.
  kind = which == 0 ? kRteBackhaul : which == 1 ? kRteDelivery : kRtePickDrop;
  return 1;
}

int rte_add_order_form(char* id, char* loc, char* pickup, std::int16_t& which, const RteAddOrderCheck& on_ok) {
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* fr = f.get();
  const char* prompt = "Enter a Valid ID";
  // Each step runs only if those before it succeeded, so one failure ends the building and the
  // form returns 0, the same as Cancel.
  bool ok = frm_printf(fr, "\n  Enter an Order ID\n  Enter a Location ID\n") &&
            frm_printf(fr, "@p[1,25]@fd3[@[10,#]]", id, &kit::string_field, prompt, nullptr, "U<") &&
            frm_printf(fr, "@p[2,25]@fd3[@[8,#]]", loc, &kit::string_field, prompt, nullptr, "U<");
  const char* labels[3] = {"Backhaul", "Delivery", "Pick/Drop"};
  for (int i = 0; i < 3 && ok; ++i) {
    const std::int16_t row = std::int16_t(4 + i);
    // The three marks share `which`, so choosing one clears the others. They stand on rows 4 to 6,
    // which puts the pick-up location beside Pick/Drop.
    ok = frm_printf(fr, "@p[%d,2](@p[%d,3]@fd[#]@p[%d,4]) %s", row, row, &which, &kit::radio_field,
                    i == 0 ? "Mark if the order is a backhaul" : "", row, labels[i]);
  }
  ok = ok && frm_printf(fr, "@p[6,15]...P/U at") &&
       frm_printf(fr, "@p[6,25]@fd3[@[8,#]]", pickup, &kit::string_field, prompt, nullptr, "U<") &&
       frm_printf(fr, "@p[8,1]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
       frm_printf(fr, "@p[8,13]@fh%dd2[ List Locs ]", nullptr, &dlg_button_class, std::int16_t(1),
                  "View List of Service Locations", std::to_string(kRteListLocations)) &&
       frm_printf(fr, "@p[8,27]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(fr);
  dlg_setup_popup(*fr, " Add Order ", 9, 36, kRteAddOrderHelp);
  const DlgColourScheme& c = dlg_colours();
  for (int n = 2; n < 5; ++n) {
    kit::Field& fl = fr->field(n);
    fl.own_colours = true;
    fl.colour = c.fields;
    fl.colour_current = c.highlight;
  }
  fr->special_keys = dlg_common_keys;
  kit::form_load_all(*fr);
  for (;;) {
    const int code = kit::form_run(*fr);
    if (code == 0) break;
    // The typed texts must reach the buffers before the checks read them, and before the location
    // list, after which the form is loaded from them again.
    kit::form_store_all(*fr);
    if (code == kRteListLocations || code == 0x2600) {  // Alt-L
      fil_list_env_locations(env_state().file, "Service Locations");
      kit::form_load_all(*fr);
      continue;
    }
    // Any code other than Cancel, the list or OK simply runs the form again.
    if (code != 1) continue;
    int field = 0;
    const int msg = on_ok(id, loc, pickup, which == 2, field);
    // The callback gets the buffers as writable text, so the screen is loaded again to show what
    // it left in them.
    kit::form_load_all(*fr);
    if (msg != 0) {
      dlg_message_number(msg);
      fr->current = field;
      continue;
    }
    kit::form_close(*fr);
    return 1;
  }
  kit::form_close(*fr);
  return 0;
}
