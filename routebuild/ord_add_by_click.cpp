/*
 * Creates an order from the last map click and writes it to the order file. ord_add_by_click first
 * has the record prefilled with the clicked location and a domicile, then lets the form ask for
 * the ID, kind and ends, and after a successful write opens the order editor on it. The form's
 * check works on the same record as its caller, so the record may already be changed when the form
 * is cancelled; only a result of 1 makes it fit to write.
 */
#include "routebuild/ord_add_by_click.h"

#include <cstring>

#include "locations/loc_record.h"
#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "orders/order_records.h"
#include "orders/ui/ord_list.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "routes/ui/rte_add_order_dialog.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"

namespace {

// Numbers of the form's fields, handed back with a message to tell which entry it concerns.
constexpr int kFieldId = 0, kFieldLocation = 1, kFieldPickup = 5;

bool blank8(const char* id) {
  for (int i = 0; i < 8; ++i)
    if (id[i] != ' ' && id[i] != '\0') return false;
  return true;
}

bool same8(const char* a, const char* b) { return std::memcmp(a, b, 8) == 0; }

// A location of the environment that is no layover location: 0 or the message.
int usable_location(char* id8) {
  // The ID's form is checked before the location is looked up, so a malformed ID gives its own
  // message and not that of a failed search.
  if (const int e = fld_check_id(id8, 8); e != 0) return e;
  LocationRecord l;
  if (const std::int16_t st = loc_find(id8, l); st != 0) return st;
  if (std::memcmp(l.type, "LYV", 3) == 0) return kMsgLayoverLocation;
  return 0;
}

// Looks up a copy of the ID, so the caller's order record stays untouched by the search.
bool is_domicile(const char* id8, LocationRecord& l) {
  char id[8];
  std::memcpy(id, id8, 8);
  return loc_find(id, l) == 0 && std::memcmp(l.type, "DOM", 3) == 0;
}

}  // namespace

void ord_new_order_at_click(OrderRecord& order) {
  MapState& m = map_state();
  char destination[8];
  std::int16_t sx = 0, sy = 0;
  if (map_location_at(m.mouse_x, m.mouse_y, m.view, m.device_w, m.device_h, destination, sx, sy) == 0)
    std::memset(destination, ' ', 8);
  char origin[8];
  std::memset(origin, ' ', 8);
  KeyedFile* file = env_state().order_file;
  OrderRecord first;
  std::memset(&first, ' ', sizeof first);
  // With a key length of 0 the read gives the file's first order. Its origin is tried as the
  // domicile before its destination; when neither is one, the new order's origin stays blank.
  if (file != nullptr && rec_access('o', 'r', file, &first, 0, 0) > 0) {
    LocationRecord l;
    if (is_domicile(first.origin, l)) std::memcpy(origin, first.origin, 8);
    else if (is_domicile(first.destination, l)) std::memcpy(origin, first.destination, 8);
  }
  std::memset(&order, ' ', sizeof order);
  std::memcpy(order.id, "neworderid", 10);
  // The two ends are set after the blanking, which would otherwise be free to clear them; that is
  // why they wait in local buffers until here.
  ord_blank_record(order);
  std::memcpy(order.origin, origin, 8);
  std::memcpy(order.destination, destination, 8);
}

int ord_add_order_form(OrderRecord& order) {
  char id[10], location[8], pickup[8];
  std::memset(id, ' ', sizeof id);
  std::memset(pickup, ' ', sizeof pickup);
  std::memcpy(location, order.destination, 8);
  char domicile[8];
  std::memcpy(domicile, order.origin, 8);
  std::int16_t which = 1;
  // Checks the typed values on OK: 0 accepts them, anything else is the message. The field is set
  // ahead of each group of checks so that it names the entry at fault.
  const RteAddOrderCheck on_ok = [&order, &domicile](char* id10, char* loc8, char* pickup8, bool pick_drop,
                                                     int& field) {
    field = kFieldId;
    std::memcpy(order.id, id10, 10);
    ord_blank_record(order);
    std::memcpy(order.origin, domicile, 8);
    if (const int e = fld_check_id(id10, 10); e != 0) return e;
    std::memcpy(order.id, id10, 10);
    // The search reads into a copy, since a hit would overwrite the order being entered.
    OrderRecord existing = order;
    KeyedFile* file = env_state().order_file;
    if (file != nullptr && rec_access('o', 'r', file, &existing, 10, 10) > 0) return int(kMsgOrderExists);
    field = kFieldLocation;
    if (const int e = usable_location(loc8); e != 0) return e;
    // An order never starts and ends at one place.
    if (!pick_drop && !blank8(domicile) && same8(loc8, domicile)) return int(kMsgSameEnds);
    if (!pick_drop) return 0;
    field = kFieldPickup;
    if (const int e = usable_location(pickup8); e != 0) return e;
    // All three places must differ for a pick-up and drop order, the domicile counting only when
    // there is one.
    if (same8(pickup8, loc8) || (!blank8(domicile) && (same8(pickup8, domicile) || same8(loc8, domicile))))
      return int(kMsgSameEnds);
    return 0;
  };
  if (rte_add_order_form(id, location, pickup, which, on_ok) != 1) return 0;
  switch (which) {
    case 0:  // backhaul: from the typed location to the domicile
      // The domicile is copied to the destination before the typed location replaces it as origin;
      // the other way round it would be lost.
      std::memcpy(order.destination, order.origin, 8);
      std::memcpy(order.origin, location, 8);
      break;
    case 2:
      std::memcpy(order.destination, location, 8);
      std::memcpy(order.origin, pickup, 8);
      break;
    default:
      std::memcpy(order.destination, location, 8);
      break;
  }
  return 1;
}

int ord_add_by_click() {
  OrderRecord order;
  ord_new_order_at_click(order);
  // A blank destination passes, since the click may have hit no location and the form still asks
  // for one.
  if (!blank8(order.destination) && same8(order.destination, order.origin)) {
    dlg_message_number(kMsgSameEnds);
    return 0;
  }
  if (ord_add_order_form(order) != 1) return 0;
  KeyedFile* file = env_state().order_file;
  const std::int16_t st = file != nullptr ? rec_access('o', 'w', file, &order, 10, 0) : std::int16_t(572);
  if (st != 0) {
    dlg_message_number(st);
    return 0;
  }
  // A list of one, whose record and key point at the local order. Being declared after the order,
  // it is destroyed before it.
  auto list = app_new_record_list('o', 10, 0, file, 1);
  list->record = &order;
  list->key = order.id;
  ord_edit_order(*list);
  return 1;
}
