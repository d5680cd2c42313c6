/*
 * Moves picked orders onto a route or to another place within their own, and takes orders off a
 * route. rte_move_orders drives a move: the picks are summed into one combined order, the target
 * is read and checked for room, warnings are gathered, and working copies are changed for the
 * dispatcher to accept or reject. A move writes under a hold on the route file, so leaving early
 * discards its writes. The shared picked_route holds the target's ID in its first six characters
 * and the originating route's in the next six, so the order of reading the two matters.
 */
#include "routebuild/rte_move_orders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ctb_table.h"
#include "mapview/map_state.h"
#include "network/net_node.h"
#include "orders/order_records.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/rec_util.h"
#include "routebuild/bld_order_usage.h"
#include "routebuild/rte_route_select.h"
#include "routebuild/stp_map_actions.h"
#include "routes/route_services.h"
#include "routes/stop_sequence.h"
#include "routes/ui/net_change.h"
#include "routes/ui/route_redraw.h"
#include "routes/ui/route_totals.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "schedule/sch_time.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"

BldPickState::BldPickState() { clear(); }

void BldPickState::clear() {
  // -1 is the end mark of the pick list: the loops over picks stop at the first negative entry.
  std::fill(std::begin(picked), std::end(picked), std::int16_t(-1));
  std::memset(picked_route, ' ', sizeof picked_route);
}

BldPickState& bld_pick_state() {
  // One state for the whole program, made on first use, so the map's picks and the move steps see
  // the same data.
  static BldPickState state;
  return state;
}

namespace {

constexpr std::int16_t kMsgRouteWriteFailed = 572;
// The largest values the route entry's fields take: sixteen unsigned bits for volume and pieces,
// sixteen signed bits for pallets.
constexpr std::int32_t kQuantityMax = 65535;
constexpr std::int32_t kPalletsMax = 32767;
constexpr std::int32_t kServiceMax = 1440;  // the handling minutes of one stop are held to a day

// True when the orders come from the order file, false when they are taken from a route. It
// decides how the picks are read and whether there is an originating route.
bool source_pending() { return grenv::word(env_state().grenv, grenv::kDisplayToggle) != 0; }

// The 10-character ID of plotted order i, or null when the order list does not name it.
const char* plotted_id(int i) {
  const RecordList* list = browse_state().order_list.get();
  if (list == nullptr || list->ids == nullptr || i < 0) return nullptr;
  // The order list and the plotted table can differ in length, so the smaller count bounds the
  // index. ids_used is in bytes: 40 of them hold 4 IDs.
  const int n = std::min<int>(std::max<int>(list->ids_used, 0) / 10, map_state().orders.count);
  return i < n ? list->ids + 10 * i : nullptr;
}

int listed_routes() {
  const RecordList* list = map_state().route_list;
  // A list whose IDs are not six characters long holds no routes and counts as empty, so positions
  // into it are refused further on.
  if (list == nullptr || list->ids == nullptr || list->id_len != 6) return 0;
  return std::max<int>(list->ids_used, 0) / 6;
}

const char* listed_route_id(int position) {
  return position >= 0 && position < listed_routes() ? map_state().route_list->ids + 6 * position : nullptr;
}

bool saved_ok(std::int16_t st) { return st == 0 || st == 1 || st == -1; }

std::int16_t save_route(RouteRecord& route) {
  const std::int16_t st = rte_save_route(env_state().route_file, route);
  // Good statuses become 0, a positive error is passed on as its own message number, and any other
  // negative one becomes the general write message: -5 gives 572.
  return saved_ok(st) ? std::int16_t(0) : (st > 0 ? st : kMsgRouteWriteFailed);
}

const char* slot_location(const RouteRecord& r, std::uint8_t slot) {
  // A free or out-of-range slot gives null, not a read past the stops; same8 accepts null, so the
  // two can be combined without a test in between.
  return slot < kRouteStops ? r.stops[slot].location : nullptr;
}

const char* stop_location_at(const RouteRecord& r, int position) { return slot_location(r, rte_slot_at(r, position)); }

// Holds a stored count to the size of the stop array, so loops over the sequence stay inside it.
int stop_count(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

bool same8(const char* a, const char* b) { return a != nullptr && b != nullptr && std::memcmp(a, b, 8) == 0; }

std::string trimmed(const char* s, int n) {
  std::string t(s, std::size_t(n));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

// The usage count of the plotted order with this ID, counted from its first place.
void adjust_usage(const char* id10, int by) {
  PlottedOrderTable& t = map_state().orders;
  // Runs over the usage counts, not the orders, so nothing is touched while they have not been
  // counted. A count never goes below 0.
  for (int i = 0; i < static_cast<int>(t.usage.size()); ++i) {
    const char* id = plotted_id(i);
    if (id != nullptr && std::memcmp(id, id10, 10) == 0) {
      t.usage[std::size_t(i)] = std::int16_t(std::max(0, t.usage[std::size_t(i)] + by));
      return;
    }
  }
}

void add_warning(std::int16_t* list, std::int16_t number);

// Quantities summed over several orders or entries, wider than a route entry holds them.
struct QuantitySums {
  std::int64_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  template <class T>
  void add(const T& q) {
    weight += q.weight, volume += q.volume, pieces += q.pieces, pallets += q.pallets;
  }
  // False when a sum would wrap in the entry's fields.
  bool fits() const {
    // Two volumes of 40000 and 30000 make 70000, which sixteen bits would hold as 4464; such a sum
    // fails here.
    return volume <= kQuantityMax && pieces <= kQuantityMax && pallets <= kPalletsMax && weight <= INT32_MAX;
  }
  template <class T>
  void store(T& q) const {
    // The casts drop high bits without notice, so fits() must have been true before this is
    // called.
    q.weight = std::int32_t(weight);
    q.volume = std::uint16_t(volume);
    q.pieces = std::uint16_t(pieces);
    q.pallets = std::int16_t(pallets);
  }
};

}  // namespace

// ---- Steps of a move ----------------------------------------------------------------------

void rte_add_warning(std::int16_t* list, std::int16_t number) { add_warning(list, number); }

namespace {
void add_warning(std::int16_t* list, std::int16_t number) {
  app_status() = 0;
  // Keeps the list free of duplicates and ended by -1. The array needs kBldPicked + 1 entries: a
  // number put in the last place the loop reaches still writes the end mark behind it. Once the
  // list is full, further numbers are dropped.
  for (int i = 0; i < kBldPicked; ++i) {
    if (list[i] == number) return;
    if (list[i] < 0) {
      list[i] = number;
      list[i + 1] = -1;
      return;
    }
  }
}
}  // namespace

// Each readable pick replaces the combined record, so ID, ends and class come from the last one
// read, while the quantities are summed apart and stored at the end. The count includes picks that
// could not be read. The result is the status of the last pick alone, and the caller goes on only
// when it is positive.
int rte_combine_pending_orders(OrderRecord& combined, const std::int16_t* picked, int& count) {
  QuantitySums sums;
  std::int64_t frequency = 0;
  count = 0;
  std::int16_t last = 0;
  KeyedFile* orders = env_state().order_file;
  for (int i = 0; i < kBldPicked && picked[i] >= 0; ++i) {
    ++count;
    const char* id = plotted_id(picked[i]);
    if (id == nullptr || orders == nullptr) {
      last = 0;
      continue;
    }
    OrderRecord o = combined;
    std::memcpy(o.id, id, 10);
    last = rec_access('o', 'r', orders, &o, 10, 10);
    if (last <= 0) continue;
    combined = o;
    sums.add(o);
    // An order without a frequency counts as one: frequencies 0, 2 and 1 add up to 4.
    frequency += o.frequency <= 0 ? 1 : o.frequency;
  }
  // A single order keeps its own quantities and frequency as read.
  if (count > 1) {
    // Quantities the route entry cannot hold would wrap: the orders are not combined.
    if (!sums.fits()) {
      dlg_message_number(kMsgQuantityMax);
      return 0;
    }
    sums.store(combined);
    combined.frequency = std::int16_t(std::min<std::int64_t>(frequency, INT16_MAX));
  }
  return last;
}

int rte_combine_routed_orders(OrderRecord& combined, const std::int16_t* picked, int& count, int& orig_position,
                              RouteRecord& originating) {
  BldPickState& s = bld_pick_state();
  count = 0;
  orig_position = -1;
  const RecordList* list = map_state().route_list;
  std::int16_t at = 0;
  // The search leaves a byte offset, so 18 stands for position 3. The route the picks came from
  // must still be in the first six characters of picked_route at this point.
  if (listed_routes() == 0 || rec_jump_search(list->ids, list->ids_used, 6, s.picked_route, &at) != 0) return 0;
  orig_position = at / 6;
  char id[6];
  std::memcpy(id, s.picked_route, 6);
  // The originating ID moves to the second half, which frees the first for the target that
  // rte_read_target_route writes next.
  std::memset(s.picked_route, ' ', sizeof s.picked_route);
  std::memcpy(s.picked_route + 6, id, 6);
  if (rte_read_listed_route(originating, orig_position) <= 0) return 0;
  QuantitySums sums;
  ord_blank_record(combined);
  for (int i = 0; i < kBldPicked && picked[i] >= 0; ++i) {
    const char* oid = plotted_id(picked[i]);
    if (oid == nullptr) continue;
    // ID, ends and class come from the first pick only; later picks add nothing but their
    // quantities.
    if (i == 0) std::memcpy(combined.id, oid, 10);
    const int e = rte_find_order_entry(oid, originating);
    if (e < 0) continue;
    const RouteOrderEntry& en = originating.orders[e];
    sums.add(en);
    ++count;
    if (i == 0) {
      if (const char* p = slot_location(originating, en.pickup_slot)) std::memcpy(combined.origin, p, 8);
      if (const char* d = slot_location(originating, en.delivery_slot)) std::memcpy(combined.destination, d, 8);
      std::memcpy(combined.order_class, en.order_class, 3);
    }
  }
  if (!sums.fits()) {
    dlg_message_number(kMsgQuantityMax);
    return 0;
  }
  sums.store(combined);
  // For routed orders the frequency is the number of entries found on the route, since each entry
  // stands for one trip of its order.
  combined.frequency = std::int16_t(count);
  return count > 0 ? 1 : 0;
}

std::int16_t rte_read_target_route(RouteRecord& target, int position) {
  // A position past the route list names no route.
  const char* id = listed_route_id(position);
  if (id == nullptr) return -1;
  // Completes the pair of IDs in picked_route, so for routed orders it has to run after
  // rte_combine_routed_orders, which still needs the old value.
  std::memcpy(bld_pick_state().picked_route, id, 6);
  std::memset(&target, ' ', sizeof target);
  std::memcpy(target.id, id, 6);
  return rte_read_route_id(env_state().route_file, id, target) ? 1 : 0;
}

void rte_order_domicile_end(OrderRecord& order, const char* first_stop8, int& kind, char* domicile8) {
  LocationRecord l;
  // The kind is 1 when the origin is a domicile, 0 when only the destination is, and 2 when
  // neither is. The origin is tried first, so an order between two domiciles has kind 1.
  kind = 1;
  if (sch_read_location(order.origin, l) && std::memcmp(l.type, "DOM", 3) == 0) {
    std::memcpy(domicile8, order.origin, 8);
  } else {
    kind = 0;
    if (!sch_read_location(order.destination, l) || std::memcmp(l.type, "DOM", 3) != 0) kind = 2;
    else std::memcpy(domicile8, order.destination, 8);
  }
  // The order's domicile end is replaced by the route's first stop when they differ: an order from
  // domicile D put on a route starting at E becomes one from E. The caller's combined order is
  // changed by this.
  if (kind != 2 && first_stop8 != nullptr && std::memcmp(domicile8, first_stop8, 8) != 0) {
    std::memcpy(kind == 1 ? order.origin : order.destination, first_stop8, 8);
    std::memcpy(domicile8, first_stop8, 8);
  }
}

int rte_move_capacity_check(OrderRecord& combined, const RouteRecord& target, int& kind, int n) {
  char domicile[8] = {};
  rte_order_domicile_end(combined, stop_location_at(target, 0), kind, domicile);
  std::int16_t message = 0;
  if (kind == 2) message = kMsgNoDomicileEnd;
  int in_use = 0;
  // Every entry in use counts against the room for the n new ones.
  for (const RouteOrderEntry& e : target.orders) in_use += rte_entry_in_use(e.pickup_slot) ? 1 : 0;
  const char* customer = kind == 0 ? combined.origin : combined.destination;
  // Position 0 does not count as an existing stop, because the route's first stop is its domicile
  // end and not a place to serve the customer.
  const bool is_stop = rte_find_stop_location(customer, target) > 0;
  // The entries in use plus the n new ones may reach 100: with 97 in use three orders still fit,
  // with 98 they do not.
  if (message == 0 && in_use >= 101 - n) message = kMsgEntriesFull;
  if (message == 0 && !is_stop && target.stop_count > 71) message = kMsgRouteStopsFull;
  if (message == 0) return 1;
  dlg_message_number(message);
  return 0;
}

// Gathers what the dispatcher should know but may override, and gives the sequence position of the
// customer's existing stop, or 0 when a new stop is needed. That result decides later whether a
// stop is inserted.
int rte_move_warnings(OrderRecord& combined, const RouteRecord& target, int kind, int n, std::int16_t* warnings,
                      const std::int16_t* picked) {
  (void)n;
  if (combined.frequency <= 0) combined.frequency = 1;
  const PlottedOrderTable& t = map_state().orders;
  if (source_pending()) {
    int used = 0;
    for (int i = 0; i < kBldPicked && picked[i] >= 0; ++i)
      if (picked[i] < static_cast<int>(t.usage.size())) used += t.usage[std::size_t(picked[i])];
    // The picks' present uses are summed and set against their summed frequency: two orders of
    // frequency 1 and 2 are needed on three routes, so a third use already gives the warning.
    if (used >= combined.frequency) add_warning(warnings, kMsgOnEnoughRoutes);
  }
  const int last = stop_count(target) - 1;
  const char* customer = kind == 0 ? combined.origin : combined.destination;
  // A backhaul must end at the route's last stop, any other order must begin at its first.
  const bool end_ok = kind == 0 ? same8(combined.destination, stop_location_at(target, last))
                                : same8(combined.origin, stop_location_at(target, 0));
  if (!end_ok) add_warning(warnings, kMsgDomicileNotEnd);
  LocationRecord l;
  // Each test needs the one before it to pass: the location, its coordinates, its node, then the
  // node's first link. So at most one of these warnings is added.
  if (!sch_read_location(customer, l)) {
    add_warning(warnings, kMsgCustomerMissing);
  } else if (l.longitude == 0 && l.latitude == 0) {
    add_warning(warnings, kMsgNoCoordinates);
  } else if (l.node[0] == ' ' || l.node[0] == '\0') {
    add_warning(warnings, kMsgNoNode);
  } else {
    NodeRecord node;
    if (!net_read_node(env_state().file, l.node, node)) add_warning(warnings, kMsgNodeMissing);
    else if (node.links[0].to_node[0] == ' ' || node.links[0].to_node[0] == '\0') add_warning(warnings, kMsgNodeNoLinks);
  }
  for (int i = 0; i < kBldPicked && picked[i] >= 0; ++i) {
    const char* id = plotted_id(picked[i]);
    if (id != nullptr && rte_find_order_entry(id, target) >= 0) add_warning(warnings, kMsgOrderOnRoute);
  }
  const int at = rte_find_stop_location(customer, target);
  if (at > 0) {
    add_warning(warnings, kMsgStopExists);
    return at;
  }
  return 0;
}

std::uint8_t rte_insert_order_stop(const OrderRecord& combined, RouteRecord& route, int stop_number) {
  std::int16_t p = std::int16_t(std::max(stop_number, 0));
  // Turns the stop number into a position in the sequence, in place; the new stop then goes right
  // behind that position.
  stp_index_in_sequence(route, p);
  // Never before the first stop, and never past the end of the sequence.
  const int at = std::clamp<int>(p + 1, 1, std::max(stop_count(route), 1));
  // The customer is the end that is not the route's first stop.
  const char* location = same8(combined.destination, stop_location_at(route, 0)) ? combined.origin : combined.destination;
  std::uint8_t slot = kRteFree;
  // The caller takes a slot outside the stop array as the sign that the stop could not be
  // inserted.
  if (rte_insert_stop(route, at, location, "S ", slot) != 0) return kRteFree;
  return slot;
}

// The ID alone is not enough for a merge: the same order may lie on the route with other ends or
// another class, and then it needs an entry of its own.
bool rte_entry_matches_order(const RouteRecord& route, const RouteOrderEntry& e, const OrderRecord& o) {
  return std::memcmp(e.order_id, o.id, 10) == 0 && same8(slot_location(route, e.pickup_slot), o.origin) &&
         same8(slot_location(route, e.delivery_slot), o.destination) && std::memcmp(e.order_class, o.order_class, 3) == 0;
}

void rte_order_from_entry(const RouteRecord& route, OrderRecord& order, const char* id10) {
  const int e = rte_find_order_entry(id10, route);
  // When the route does not hold the order, the record is left as it was.
  if (e < 0) return;
  std::memcpy(order.id, id10, 10);
  fil_order_from_route_entry(route, route.orders[e], order);
}

// 0 filled; 509 when a merge would pass what the entry holds (the entry unchanged). `origin_here`
// tells whether the order's origin is the customer stop's location.
std::int16_t rte_fill_order_entry(RouteRecord& target, RouteOrderEntry& e, const OrderRecord& o,
                                  const RouteRecord* originating, std::uint8_t customer_slot, bool merge,
                                  bool& origin_here) {
  const RouteOrderEntry* from = nullptr;
  if (originating != nullptr) {
    const int at = rte_find_order_entry(o.id, *originating);
    if (at >= 0) from = &originating->orders[at];
  }
  origin_here = same8(o.origin, slot_location(target, customer_slot));
  if (merge) {
    // Summed wide and tested before anything is stored, so a refused merge leaves the entry
    // unchanged.
    QuantitySums sums;
    sums.add(e);
    sums.add(o);
    if (!sums.fits()) return kMsgQuantityMax;
    sums.store(e);
    // A 'P' mark spreads to the merged entry, but a blank one does not erase a mark already there.
    if (from != nullptr && from->split_mark == 'P') e.split_mark = 'P';
    return 0;
  }
  std::memcpy(e.order_id, o.id, 10);
  std::memcpy(e.order_class, o.order_class, 3);
  e.weight = o.weight;
  // Copies 22 bytes from the volume on as one block, so both records must keep the same layout
  // from that field onwards.
  std::memcpy(&e.volume, &o.volume, 22);
  std::memcpy(e.reference, o.reference, sizeof e.reference);
  std::memcpy(e.comments, o.comments, sizeof e.comments);
  e.split_mark = from != nullptr ? from->split_mark : ' ';
  return 0;
}

// Fits the customer's stop into the schedule so that it is reached on the wanted weekday and
// minute. For a stop put first, the dispatch is moved; for a later one, the customer waits. In
// both cases the next stop's waiting time takes up what is left, to keep its old arrival where
// possible. The result is the status of the last trip looked up.
std::int16_t rte_fit_arrival_sequence(RouteRecord& route, std::uint8_t customer, int s, int weekday, int wanted,
                                      std::int32_t service) {
  const int n = stop_count(route);
  // With three stops and the customer first there is no other customer whose arrival could be
  // kept.
  if (s == 0 && n == 3) return 0;
  // A route without a dispatch date or time has no schedule to fit into.
  if (route.dispatch_date == INT16_MIN || route.dispatch_time < 0) return 0;
  std::int16_t status = 0;
  const auto trip = [&status, &route](std::uint8_t from, std::uint8_t to) -> std::int16_t {
    const char* a = slot_location(route, from);
    const char* b = slot_location(route, to);
    std::uint16_t distance = 0;
    std::int16_t minutes = 0;
    status = a != nullptr && b != nullptr ? sch_trip_minutes(a, b, distance, minutes) : std::int16_t(-1);
    // A leg that cannot be worked out counts as 0 minutes, and its status is kept for the return.
    return status == 0 ? minutes : std::int16_t(0);
  };
  const auto held16 = [](std::int32_t v) { return std::int16_t(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX)); };
  const int dispatch_weekday = fld_weekday_index(route.dispatch_date);
  if (s == 0) {
    std::int32_t counter = route.dispatch_time;
    int regular = 0;
    std::uint8_t next = kRteFree;
    // Adds up the old schedule to the third "S " stop, the one behind the customer when the
    // sequence begins with the first stop and the new one. Stop minutes of other kinds of stop on
    // the way are counted in and then cleared, as their time is dealt out anew.
    for (int p = 0; p < n && regular < 3; ++p) {
      const std::uint8_t slot = rte_slot_at(route, p);
      if (slot >= kRouteStops) continue;
      StopSlot& st = route.stops[slot];
      if (rte_regular_stop(st)) counter += st.drive_minutes;
      if (!rte_stop_is(st, "S ")) {
        counter += st.stop_minutes;
        st.stop_minutes = 0;
      } else {
        counter += st.wait_minutes;
        if (regular == 0) counter += st.stop_minutes;
        ++regular;
        next = slot;
      }
    }
    if (next >= kRouteStops || next == customer) return 0;
    // Splits the running minutes into day and minute: a dispatch at 1380 with 120 minutes to go
    // gives 1500, the next day at minute 60.
    const std::int32_t old_day = route.dispatch_date + counter / 1440;
    const std::int32_t old_minute = counter % 1440;
    int back = dispatch_weekday - weekday;
    // The dispatch only moves back, by 0 to 6 days: from weekday 2 to a wanted weekday 5 the
    // difference is -3, and 7 more makes it 4 days earlier.
    if (weekday > dispatch_weekday) back += 7;
    route.dispatch_date = std::int16_t(route.dispatch_date - back);
    // For the moment the dispatch fields hold the wanted arrival at the customer. The slack is
    // measured from there, before sch_dispatch_from_first_stop is given the drive to the customer.
    route.dispatch_time = std::int16_t(wanted);
    std::int32_t slack = std::min<std::int32_t>(
        rte_minutes_between(route.dispatch_date, std::int16_t(old_day), std::int16_t(wanted), std::int16_t(old_minute)),
        32767);
    StopSlot& c = route.stops[customer];
    c.drive_minutes = trip(rte_slot_at(route, 0), customer);
    sch_dispatch_from_first_stop(route, route.stops[next].location, c.drive_minutes);
    c.stop_minutes = held16(service);
    slack -= service;
    StopSlot& nx = route.stops[next];
    nx.drive_minutes = trip(customer, next);
    // With 120 minutes between the wanted arrival and the next stop's old one, 30 of service and a
    // drive of 40, 50 are left for waiting.
    slack -= nx.drive_minutes;
    // A wait cannot be negative: the next stop is then reached after its old arrival.
    if (slack < 0) {
      nx.wait_minutes = 0;
      dlg_message(kArrivalSequenceText);
    } else {
      nx.wait_minutes = held16(slack);
    }
    return status;
  }
  // The customer stop after stop number s: the minutes up to it.
  int at = -1;
  for (int p = 0; p < n; ++p)
    if (rte_slot_at(route, p) == customer) at = p;
  if (at < 0) return 0;
  std::int32_t t = route.dispatch_time;
  std::uint8_t previous = kRteFree;
  // Brings t to the moment the stop before the customer is left: the dispatch time plus drives,
  // waits and stop minutes up to there.
  for (int p = 0; p < at; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot >= kRouteStops) continue;
    const StopSlot& st = route.stops[slot];
    if (rte_regular_stop(st)) t += st.drive_minutes;
    if (rte_stop_is(st, "S ")) {
      t += st.wait_minutes;
      previous = slot;
    }
    t += st.stop_minutes;
  }
  std::int32_t a = 0;
  std::uint8_t next = kRteFree;
  // Collects in a the time the old schedule had between the previous stop and the next regular
  // one. Stop minutes found on the way are moved into it, so they are cleared where they stood.
  for (int p = at + 1; p < n && next == kRteFree; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot >= kRouteStops) continue;
    StopSlot& st = route.stops[slot];
    if (!rte_stop_is(st, "S ")) {
      a += st.stop_minutes;
      st.stop_minutes = 0;
    }
    if (rte_regular_stop(st)) {
      a += st.drive_minutes + st.wait_minutes;
      next = slot;
    }
  }
  StopSlot& c = route.stops[customer];
  c.drive_minutes = previous < kRouteStops ? trip(previous, customer) : std::int16_t(0);
  t += c.drive_minutes;
  c.wait_minutes = 0;
  // The arrival and the wanted arrival as dates: the wanted day is the first date on or after
  // the dispatch that falls on the wanted weekday.
  const std::int32_t arrival_date = route.dispatch_date + t / 1440;
  // The minute of the arrival day. With t at 1500 it is 60 on the day after the dispatch; a wanted
  // minute of 480 on that day gives a wait of 420.
  const std::int32_t m = t % 1440;
  const std::int32_t wanted_date = route.dispatch_date + ((weekday - dispatch_weekday) % 7 + 7) % 7;
  const std::int32_t wait = (wanted_date - arrival_date) * 1440 + wanted - m;
  if (wait > 0) c.wait_minutes = held16(wait);
  else if (wait < 0) dlg_message(kArrivalSequenceText);
  if (next == kRteFree) return status;
  StopSlot& nx = route.stops[next];
  nx.drive_minutes = trip(customer, next);
  // The old time is now shared out: 150 minutes less a drive of 40, a wait of 20 and an onward
  // drive of 50 leave 40 for the next stop.
  a -= c.drive_minutes + c.wait_minutes + nx.drive_minutes;
  if (a >= 1) {
    // At an "LU" stop the rest becomes stop time, since its own stop minutes were folded into the
    // sum above.
    if (rte_stop_is(nx, "LU")) nx.stop_minutes = held16(a);
    else nx.wait_minutes = held16(a);
  } else {
    nx.wait_minutes = 0;
  }
  return status;
}

void rte_trailer_load_check(const RouteRecord& route, std::int16_t* warnings) {
  TrailerTypeEntry type{};
  // The type code is the three characters behind the first one of the trailer ID; the caller comes
  // here only when that first one is '*'.
  std::memcpy(type.code, route.trailers[0].trailer_id + 1, 3);
  std::int64_t weight_cap = 0, volume_cap = 0, pallet_cap = 0;
  KeyedFile* env = env_state().file;
  // Read before the table is fetched, because the fetch may load it and the state would then say
  // nothing about who did.
  const bool loaded = ctb_table_state('2') != 'x';
  if (env != nullptr && ctb_table('g', env, '2', &type, nullptr, nullptr) == 0) {
    weight_cap = type.weight;
    volume_cap = type.volume;
    pallet_cap = type.pallets;
  }
  // A table some other screen had loaded stays loaded.
  if (!loaded) ctb_table('f', env, '2', nullptr, nullptr, nullptr);
  // Sums in 32 bits and more: sixteen-bit sums of the volumes wrapped and passed an overloaded
  // route.
  std::int64_t weight = 0, volume = 0, pallets = 0;
  bool over = false;
  const auto test = [&] {
    // A limit of 0 is not tested, which also covers a trailer type that was not found.
    over = over || (weight_cap > 0 && weight_cap < weight) || (volume_cap > 0 && volume_cap < volume) ||
           (pallet_cap > 0 && pallet_cap < pallets);
  };
  const int n = stop_count(route);
  const std::uint8_t first = rte_slot_at(route, 0);
  // The load on leaving the first stop: everything picked up there.
  for (const RouteOrderEntry& e : route.orders) {
    if (!rte_entry_in_use(e.pickup_slot) || e.pickup_slot != first) continue;
    weight += e.weight, volume += e.volume, pallets += e.pallets;
  }
  test();
  // Walks the stops between the ends, adding pick-ups and taking off deliveries, and tests after
  // each. With a limit of 1000, a start of 800, a drop of 300 and a pick-up of 600 give 800, 500
  // and 1100, so the route is over though it started within the limit.
  for (int p = 1; p <= n - 2; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    for (const RouteOrderEntry& e : route.orders) {
      if (!rte_entry_in_use(e.pickup_slot)) continue;
      const int sign = e.pickup_slot == slot ? 1 : e.delivery_slot == slot ? -1 : 0;
      weight += sign * e.weight, volume += sign * e.volume, pallets += sign * e.pallets;
    }
    test();
  }
  if (over) add_warning(warnings, kMsgTrailerOver);
}

namespace {

// The working data of one move on the target, and on the originating route of a routed move.
struct MoveRoute {
  RouteRecord work, saved;
  RouteSummaryTotals before, after;
  StopOrderIndex before_index, after_index;
  // Records the route and its totals before the change. The totals point at index members of this
  // same object, so it must not be copied or moved afterwards.
  void keep() {
    saved = work;
    RouteRecord copy = work;
    before.index = &before_index;
    after.index = &after_index;
    rte_fill_summary_totals(copy, before);
  }
};

// The route file's hold over one move: released on Accept, discarded otherwise.
struct MoveHold {
  KeyedFile* file = env_state().route_file;
  bool held = false;
  // Nothing may be saved for a move before this has succeeded, or the destructor could not take it
  // back.
  bool start() {
    held = file != nullptr && kf_update(file, 'h') == 0;
    if (!held) dlg_message_number(kMsgRouteWriteFailed);
    return held;
  }
  bool release() {
    if (!held) return false;
    held = false;
    if (kf_update(file, 'r') == 0) return true;
    dlg_message_number(kMsgRouteWriteFailed);
    return false;
  }
  ~MoveHold() {
    // Every early return ends here and discards what was written under the hold, including orders
    // already taken off the originating route.
    if (held) kf_update(file, 'd');
  }
};

// Shows the warnings, then the net change, and turns the answers into accepted, rejected, or 0
// when the dispatcher stops at the warnings. An empty warning list skips the first question.
int decide(std::int16_t* warnings, MoveRoute& target, MoveRoute* originating, const char* ids) {
  int decision = 1;
  if (warnings[0] >= 0) decision = dlg_note_list(warnings);
  if (decision != 1) return 0;
  decision = originating == nullptr
                 ? rte_net_change_one(target.before, target.after, true)
                 : rte_net_change_two(originating->before, originating->after, target.before, target.after);
  if (decision == kNetStopInfo) {
    if (originating == nullptr) {
      decision = rte_edit_changed_routes(target.work, ids, 1);
    } else {
      // The originating route is saved before the editor opens and read back after it, so that
      // changes made there reach the working copy. The hold still covers this write.
      if (save_route(originating->work) != 0) return kMoveRejected;
      decision = rte_edit_changed_routes(target.work, ids, 2);
      RouteRecord back;
      if (rte_read_route_id(env_state().route_file, originating->work.id, back)) originating->work = back;
    }
  }
  return decision == kNetAccept ? kMoveAccepted : kMoveRejected;
}

// Accept: the routes redrawn and written, the hold released. 251, or 242 when a write or the
// release failed (the hold then discarded).
int commit(MoveHold& hold, MoveRoute& target, MoveRoute* originating) {
  // Both routes are written before the hold is released and the map redrawn last, so the map does
  // not show a change that failed. A failed write leaves the hold to its destructor, which
  // discards both routes together.
  std::int16_t st = save_route(target.work);
  if (st == 0 && originating != nullptr) st = save_route(originating->work);
  if (st != 0) {
    dlg_message_number(st);
    return kMoveRejected;
  }
  if (!hold.release()) return kMoveRejected;
  rte_redraw_after_change(target.work);
  if (originating != nullptr) rte_redraw_after_change(originating->work);
  return kMoveAccepted;
}

}  // namespace

std::int32_t rte_add_service_minutes(std::int32_t sum, const OrderRecord& o, const char* location8, int class_index) {
  sum += bld_order_service_minutes(location8, o.order_class, o.weight, o.volume, o.pieces, o.pallets, class_index);
  // Held to the limit after each order, so 1400 minutes and 60 more give 1440.
  return std::clamp<std::int32_t>(sum, 0, kServiceMax);
}

int rte_move_order_within_route(OrderRecord& combined, RouteRecord& route, int stop_number, int n,
                                std::int16_t* warnings) {
  (void)n;
  MoveHold hold;
  MoveRoute r;
  r.work = route;
  r.keep();
  char ids[12];
  std::memcpy(ids, bld_pick_state().picked_route, 12);
  const int last = stop_count(route) - 1;
  const bool backhaul = same8(combined.destination, stop_location_at(route, last));
  // For an order ending at the route's last stop the stop to move is its origin, otherwise its
  // destination.
  const int i = rte_find_stop_location(backhaul ? combined.origin : combined.destination, route);
  dlg_working_close();
  std::int16_t h = std::int16_t(std::max(stop_number, 0));
  stp_index_in_sequence(route, h);
  if (i < 0) return 0;
  // The stop would land where it is: at position 3 it is already behind position 2, and it cannot
  // go behind itself.
  if (i == h || i == h + 1) {
    dlg_message_number(kMsgAlreadyThere);
    return 0;
  }
  if (!hold.start()) return 0;
  const std::int16_t moved = stp_move_stop_in_sequence(r.work, i, h + 1);
  if (moved != 0) {
    // The sequence refused the move (an order would be delivered before its pick-up).
    if (moved > 0) dlg_message_number(moved);
    return 0;
  }
  const std::int16_t st = rte_recalc_changed_routes(r.work, &r.after, "Target");
  if (st != 0) add_warning(warnings, st);
  dlg_working_close();
  int decision = decide(warnings, r, nullptr, ids);
  if (decision == kMoveAccepted) decision = commit(hold, r, nullptr);
  // The caller's route gets the changed copy only after Accept and otherwise the one kept at the
  // start.
  route = decision == kMoveAccepted ? r.work : r.saved;
  return decision;
}

int rte_move_orders_to_route(OrderRecord& combined, RouteRecord& target_route, int stop_number, int existing,
                             int weekday, int time, int n, std::int16_t* warnings, const std::int16_t* picked,
                             int orig_position, RouteRecord* originating_route) {
  (void)n;
  MoveHold hold;
  // Taken before the loop over the picks, because for routed orders that loop already writes the
  // originating route.
  if (!hold.start()) return 0;
  auto target = std::make_unique<MoveRoute>();
  std::unique_ptr<MoveRoute> orig;
  target->work = target_route;
  target->keep();
  if (originating_route != nullptr) {
    orig = std::make_unique<MoveRoute>();
    orig->work = *originating_route;
    orig->keep();
  }
  char ids[12];
  std::memcpy(ids, bld_pick_state().picked_route, 12);
  RouteRecord& t = target->work;
  // An existing stop for the customer is used again; only without one is a new stop put into the
  // sequence.
  const std::uint8_t customer =
      existing > 0 ? rte_slot_at(t, existing) : rte_insert_order_stop(combined, t, stop_number);
  if (customer >= kRouteStops) {
    dlg_working_close();
    dlg_message_number(kMsgRouteStopsFull);
    return 0;
  }
  PlottedOrderTable& plot = map_state().orders;
  // Taking an order off its route lowers its usage count at once, so the counts are kept here for
  // each way out that does not accept.
  const std::vector<std::int16_t> usage_before = plot.usage;
  // Classes '1' to '9' give 0 to 8, so '3' gives 2; any other class uses the first.
  const int class_index = t.route_class >= '1' && t.route_class <= '9' ? t.route_class - '1' : 0;
  std::int32_t service = 0;
  std::int16_t refusal = 0;
  for (int i = 0; i < kBldPicked && picked[i] >= 0 && refusal == 0; ++i) {
    const char* id = plotted_id(picked[i]);
    if (id == nullptr) continue;
    OrderRecord o = combined;
    if (orig == nullptr) {
      std::memcpy(o.id, id, 10);
      if (env_state().order_file == nullptr || rec_access('o', 'r', env_state().order_file, &o, 10, 10) <= 0) continue;
    } else {
      if (rte_find_order_entry(id, orig->work) < 0) continue;
      rte_order_from_entry(orig->work, o, id);
    }
    int e = rte_find_order_entry(o.id, t);
    // An entry of the same order with equal ends and class takes the quantities in; anything else
    // needs a new entry, whose index comes back in e.
    const bool merge = e >= 0 && rte_entry_matches_order(t, t.orders[e], o);
    if (!merge && (refusal = rte_add_order_entry(t, e)) != 0) break;
    bool origin_here = false;
    RouteOrderEntry& entry = t.orders[e];
    if ((refusal = rte_fill_order_entry(t, entry, o, orig ? &orig->work : nullptr, customer, merge, origin_here)) != 0)
      break;
    service = rte_add_service_minutes(service, o, t.stops[customer].location, class_index);
    if (orig != nullptr) {
      if ((refusal = rte_remove_order_from_route(o, orig_position, -1, true)) != 0) break;
      // The removal works on the stored route, so the working copy is read again; the next pick
      // would otherwise be looked up in an outdated route.
      rte_read_listed_route(orig->work, orig_position);
    }
    if (!merge) {
      const std::uint8_t first = rte_slot_at(t, 0), last = rte_slot_at(t, stop_count(t) - 1);
      // A new entry runs between the customer and an end of the route: picked up at the customer
      // and delivered at the last stop, or picked up at the first stop and delivered at the
      // customer.
      entry.pickup_slot = origin_here ? customer : first;
      entry.delivery_slot = origin_here ? last : customer;
    }
  }
  if (refusal != 0) {
    dlg_working_close();
    dlg_message_number(refusal);
    plot.usage = usage_before;
    return 0;
  }
  // A negative time means that no arrival was asked for, and the schedule is left as the insertion
  // made it.
  if (time >= 0) {
    const std::int16_t st = rte_fit_arrival_sequence(t, customer, stop_number, weekday, time, service);
    if (st > 0) add_warning(warnings, st);
  }
  if (t.trailers[0].trailer_id[0] == '*') rte_trailer_load_check(t, warnings);
  dlg_working_close();
  std::int16_t st = rte_recalc_changed_routes(t, &target->after, "Target");
  if (st != 0) add_warning(warnings, st);
  if (orig != nullptr) {
    dlg_working_close();
    st = rte_recalc_changed_routes(orig->work, &orig->after, "Originating");
    if (st != 0) add_warning(warnings, st);
  }
  dlg_working_close();
  int decision = decide(warnings, *target, orig.get(), ids);
  if (decision == kMoveAccepted) decision = commit(hold, *target, orig.get());
  if (decision == kMoveAccepted) {
    // The moved orders are on one more route; a routed move took them off their old one.
    if (orig == nullptr) {
      for (int i = 0; i < kBldPicked && picked[i] >= 0; ++i)
        if (picked[i] < static_cast<int>(plot.usage.size())) ++plot.usage[std::size_t(picked[i])];
    } else {
      plot.usage = usage_before;
    }
    target_route = t;
    if (originating_route != nullptr) *originating_route = orig->work;
  } else {
    plot.usage = usage_before;
  }
  return decision == kMoveAccepted || decision == kMoveRejected ? decision : 0;
}

int rte_move_orders(const std::int16_t* picked, int target_position, int stop_number, int weekday, int time) {
  std::int16_t warnings[kBldPicked + 1];
  std::fill(std::begin(warnings), std::end(warnings), std::int16_t(-1));
  PlottedOrderTable& plot = map_state().orders;
  // A usage table whose size differs from the plotted orders is out of date and is counted again,
  // since the warnings and the update after Accept index it by plotted order.
  if (static_cast<int>(plot.usage.size()) != std::clamp<int>(plot.count, 0, kPlottedOrdersMax)) bld_count_order_usage();
  auto combined = std::make_unique<OrderRecord>();
  std::memset(combined.get(), ' ', sizeof *combined);
  ord_blank_record(*combined);
  const bool pending = source_pending();
  int count = 0, orig_position = -1;
  auto originating = std::make_unique<RouteRecord>();
  const int got = pending ? rte_combine_pending_orders(*combined, picked, count)
                          : rte_combine_routed_orders(*combined, picked, count, orig_position, *originating);
  auto target = std::make_unique<RouteRecord>();
  const std::int16_t read = rte_read_target_route(*target, target_position);
  const BldPickState& s = bld_pick_state();
  // Equal halves of picked_route mean that the orders already lie on the target, so only their
  // stop moves. The test is good only after both reads above.
  const bool position_change = !pending && std::memcmp(s.picked_route, s.picked_route + 6, 6) == 0;
  if (got <= 0 || read <= 0) return 0;
  char line[80];
  std::snprintf(line, sizeof line, " Order %s --> Route %s:  Testing...", trimmed(combined->id, 10).c_str(),
                trimmed(target->id, 6).c_str());
  dlg_working_popup(line);
  int kind = 2;
  // A move within the route adds no entry and no stop, so the room is not checked for it.
  if (!position_change && rte_move_capacity_check(*combined, *target, kind, count) == 0) {
    dlg_working_close();
    return 0;
  }
  if (position_change) return rte_move_order_within_route(*combined, *target, stop_number, count, warnings);
  const SchState& sch = sch_state();
  const char* first_location = picked[0] >= 0 && picked[0] < kPlottedOrdersMax ? plot.location_ids[picked[0]] : nullptr;
  char extra[8];
  std::memset(extra, ' ', 8);
  // The first pick's location joins the trailer check because it may not be a stop of the target
  // yet.
  if (first_location != nullptr) std::memcpy(extra, first_location, 8);
  const std::int16_t fits = ctb_location_trailers(*target, reinterpret_cast<const std::uint8_t*>(sch.trailer_types.data()),
                                                  static_cast<int>(sch.trailer_types.size()), extra);
  if (fits != 0) add_warning(warnings, fits);
  const int existing = rte_move_warnings(*combined, *target, kind, count, warnings, picked);
  // Pending orders have no route to be taken off, so null is passed for it and the move changes
  // the target alone.
  return rte_move_orders_to_route(*combined, *target, stop_number, existing, weekday, time, count, warnings, picked,
                                  orig_position, pending ? nullptr : originating.get());
}

// ---- Taking an order off a route -----------------------------------------------------------

std::int16_t rte_read_listed_route(RouteRecord& route, int position) {
  // The results differ: -1 for a negative position, 0 for one past the list or a route that cannot
  // be read, 1 for a route read.
  if (position < 0) return -1;
  const char* id = listed_route_id(position);
  if (id == nullptr) return 0;
  std::memcpy(route.id, id, 6);
  return rte_read_route_id(env_state().route_file, id, route) ? 1 : 0;
}

int rte_order_entry_kind(const RouteRecord& route, std::uint8_t pickup_slot, std::uint8_t delivery_slot) {
  // The pick-up is tested first, so an entry from the first stop to the last one has kind 1. Kind
  // 2 is an order between two customers.
  if (pickup_slot == rte_slot_at(route, 0)) return 1;
  if (delivery_slot == rte_slot_at(route, stop_count(route) - 1)) return 0;
  return 2;
}

void rte_drop_order_stop(RouteRecord& route, std::uint8_t slot) {
  // A stop that serves another order as well must stay; only the last order's stop goes.
  if (slot >= kRouteStops || stp_count_stop_orders(route, slot) > 1) return;
  for (int p = 0; p < stop_count(route); ++p) {
    if (rte_slot_at(route, p) != slot) continue;
    // The first stop, a returning route's last one and a trailer's stop stay (stp_delete_stop
    // refuses them); the entry itself is freed by the caller.
    stp_delete_stop(route, p);
    return;
  }
}

bool rte_remove_order_entry(RouteRecord& route, const char* order_id10, int entry) {
  // The given entry is just a hint: it is used when it is in range, in use and holds this order,
  // and otherwise the order is searched for, so -1 simply asks for the search.
  if (entry < 0 || entry >= kRouteOrders || !rte_entry_in_use(route.orders[entry].pickup_slot) ||
      std::memcmp(route.orders[entry].order_id, order_id10, 10) != 0)
    entry = rte_find_order_entry(order_id10, route);
  if (entry < 0) return false;
  RouteOrderEntry& e = route.orders[entry];
  // Both slots are read before a stop goes: deleting the delivery stop frees the entry too.
  const std::uint8_t pickup = e.pickup_slot, delivery = e.delivery_slot;
  switch (rte_order_entry_kind(route, pickup, delivery)) {
    case 1: rte_drop_order_stop(route, delivery); break;
    case 0: rte_drop_order_stop(route, pickup); break;
    default: {
      // Whether another order uses the pick-up stop is judged while this entry still counts.
      const bool pickup_shared = pickup < kRouteStops && stp_count_stop_orders(route, pickup) > 1;
      rte_drop_order_stop(route, delivery);
      if (!pickup_shared) rte_drop_order_stop(route, pickup);
      break;
    }
  }
  // Deleting a stop may have freed the entry already; if it is still in use, as when the stop was
  // shared, it is freed here by filling it with 0xFF.
  if (rte_entry_in_use(e.pickup_slot)) std::memset(&e, 0xFF, sizeof e);
  return true;
}

std::int16_t rte_remove_order_from_route(const OrderRecord& order, int position, int entry, bool no_recalc) {
  auto route = std::make_unique<RouteRecord>();
  if (rte_read_listed_route(*route, position) <= 0) return 0;
  if (!rte_remove_order_entry(*route, order.id, entry)) return 0;
  // A move leaves this out, since it recalculates and redraws the originating route itself once
  // all picks are off.
  if (!no_recalc) {
    rte_recalc_changed_routes(*route, nullptr, nullptr);
    rte_redraw_after_change(*route);
  }
  const std::int16_t st = save_route(*route);
  // Usage drops only when the route was written. A result of 0 also covers a route that could not
  // be read or did not hold the order, and then nothing was changed.
  if (st == 0) adjust_usage(order.id, -1);
  return st;
}
