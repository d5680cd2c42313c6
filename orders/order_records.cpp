/*
 * Converts between a route's order entry and a stand-alone order record, and reopens the current
 * order or route file when a saved state is restored. Building an order blanks it first, so apart
 * from the id nothing old survives in fields the entry lacks; the way back writes the locations
 * into the route's stops and the rest into the entry. Reopening works on the shared environment
 * state, replacing the file handle there or, for the desk, blanking the remembered name.
 */
#include "orders/order_records.h"

#include <cstring>

#include "process/app_process.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/rec_param.h"
#include "records/state_stack.h"

namespace {

constexpr char kStackError[] = "(4520) KARVEN INTERNAL STACK ERROR";

void copy_slot_location(const RouteRecord& route, std::uint8_t slot, char* out8) {
  // A slot outside the route leaves out8 untouched, so it stays blank only because
  // ord_blank_record ran first.
  if (slot < kRouteStops) std::memcpy(out8, route.stops[slot].location, 8);
}

}  // namespace

void ord_blank_record(OrderRecord& o) {
  char id[sizeof o.id];
  std::memcpy(id, o.id, sizeof id);
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, id, sizeof id);
  o.weight = 0;
  o.volume = o.pieces = 0;
  o.pallets = 0;
  o.pickup_start_date = o.delivery_start_date = o.pickup_end_date = o.delivery_end_date = INT16_MIN;
  o.pickup_start_time = o.delivery_start_time = o.pickup_end_time = o.delivery_end_time = -1;
  o.frequency = o.min_spacing = 0;
}

void fil_order_from_route_entry(const RouteRecord& route, const RouteOrderEntry& e, OrderRecord& o) {
  ord_blank_record(o);
  copy_slot_location(route, e.pickup_slot, o.origin);
  copy_slot_location(route, e.delivery_slot, o.destination);
  std::memcpy(o.order_class, e.order_class, sizeof o.order_class);
  o.weight = e.weight;
  // Volume through the delivery window end: the same eleven words in the same order.
  static_assert(offsetof(OrderRecord, delivery_end_time) - offsetof(OrderRecord, volume) ==
                offsetof(RouteOrderEntry, delivery_end_time) - offsetof(RouteOrderEntry, volume));
  // The 22 bytes are eleven 2-byte words: volume, pieces, pallets and the eight window dates and
  // times. The assertion compares only the distance from first to last, so fields reordered in
  // between would still compile.
  std::memcpy(&o.volume, &e.volume, 22);
  std::memcpy(o.reference, e.reference, sizeof o.reference);
  std::memcpy(o.comments, e.comments, sizeof o.comments);
}

void rte_update_entry_from_order(RouteRecord& route, RouteOrderEntry& e, const OrderRecord& o) {
  if (e.pickup_slot < kRouteStops) std::memcpy(route.stops[e.pickup_slot].location, o.origin, 8);
  if (e.delivery_slot < kRouteStops) std::memcpy(route.stops[e.delivery_slot].location, o.destination, 8);
  std::memcpy(e.order_class, o.order_class, sizeof e.order_class);
  e.weight = o.weight;
  std::memcpy(&e.volume, &o.volume, 22);
  std::memcpy(e.reference, o.reference, sizeof e.reference);
  std::memcpy(e.comments, o.comments, sizeof e.comments);
}

char ord_reopen_data_file(std::int16_t program, char kind) {
  if (kind != 'o' && kind != 'r') return kind;
  EnvState& st = env_state();
  const bool route = kind == 'r';
  char* name = route ? st.route_name : st.order_name;
  const char* dir = route ? st.route_dir : st.order_dir;
  KeyedFile*& handle = route ? st.route_file : st.order_file;
  // No file was current: there is nothing to reopen.
  bool blank = true;
  for (int i = 0; i < 8; ++i) blank = blank && (name[i] == ' ' || name[i] == '\0');
  if (blank) return kind;
  char path[kFilPathSize];
  fil_make_path(dir, name, kind, path);
  KeyedFile* f = path[0] != '\0' ? kf_open(path, kKfNormal) : nullptr;
  if (f != nullptr) {
    // The old handle is closed only after the new open succeeded, and not when kf_open returned
    // that same handle, which would close the file being made current.
    if (handle != nullptr && handle != f) kf_close(handle);
    handle = f;
    return kind;
  }
  if (program == kProgDesk) {
    std::memset(name, ' ', 8);
    std::memset(st.grenv + (route ? kGrenvRouteName : kGrenvOrderName), ' ', 8);
    if (st.grenv_file != nullptr) rec_param_access('x', 'w', st.grenv_file, st.grenv, 6, 0);
    return kind;
  }
  app_status() = kOrdReopenFailed;
  bool failed = false;
  // app_fatal_exit is reached only if this call returns.
  pst_exit_to_caller(kExitPlain, failed);
  app_fatal_exit(kStackError);
}
