// Moving orders into a route chosen on the map or in Manual Order Plotting, and taking an order
// off a route. A move is tried on working copies inside one held update of the route file: the
// checks may refuse it, the routes are changed and recalculated, the warnings are listed and the
// net change is shown with Accept, Stop Info and Reject. Only Accept keeps the changes; anything
// else discards the hold, so the route file holds the routes exactly as they were.
#pragma once

#include <cstdint>

#include "records/order_record.h"
#include "records/route_record.h"

struct KeyedFile;

inline constexpr int kBldPicked = 10;  // orders one pick takes

// What the order actions on the map share between a pick and the move it starts: the picked
// plotted orders (-1 after the last) and the picked-route buffer (bytes 0..5 the current route,
// 6..11 the originating route of a routed move).
struct BldPickState {
  std::int16_t picked[kBldPicked + 1];
  char picked_route[18];
  BldPickState();
  void clear();  // no orders, the buffer blank
};
BldPickState& bld_pick_state();

inline constexpr int kMoveAccepted = 251, kMoveRejected = 242;
inline constexpr std::int16_t kMsgNoDomicileEnd = 7206, kMsgEntriesFull = 565, kMsgRouteStopsFull = 305;
inline constexpr std::int16_t kMsgAlreadyThere = 735, kMsgQuantityMax = 509, kMsgTrailerOver = 307;
inline constexpr std::int16_t kMsgOnEnoughRoutes = 7203, kMsgDomicileNotEnd = 7201, kMsgOrderOnRoute = 7202;
inline constexpr std::int16_t kMsgCustomerMissing = 803, kMsgNoCoordinates = 760, kMsgNoNode = 7711;
inline constexpr std::int16_t kMsgNodeMissing = 7712, kMsgNodeNoLinks = 7713, kMsgStopExists = 821;
inline constexpr const char* kArrivalSequenceText =
    "Order position does not fit arrival sequence for Selected Day\nVerify order after viewing route information.";

// Moves the picked orders (`picked`, -1 after the last) into the route at `target_position` of
// the map's route list, their customer stop right after stop number `stop_number`; `weekday`
// (Monday 0) and `time` (minute, -1 none) the wanted arrival there. 251 accepted, 242 rejected,
// 0 refused, not started or cancelled in the warning box. The map's order source says where the
// orders come from: the order file, or the route of bytes 0..5 of the picked-route buffer.
int rte_move_orders(const std::int16_t* picked, int target_position, int stop_number, int weekday, int time);

// Takes the order (its ID in `order`) off the route at `position` of the map's route list: its
// entry (`entry` 0..99, else found by the ID) and the stops no other order uses, recalculated
// and redrawn unless `no_recalc`, and the route written. 0, or the message of a write that
// failed.
std::int16_t rte_remove_order_from_route(const OrderRecord& order, int position, int entry, bool no_recalc);

// The steps of a move, in the order the move runs them.
// A warning (message number) into the list of ten ended by -1: once, and none past the tenth.
void rte_add_warning(std::int16_t* list, std::int16_t number);
// The picked pending orders read into one order that stands for all of them (quantities and
// frequencies summed, a frequency of 0 counting 1); `count` the picked orders. The last read's
// result (above 0 read); 0 after 509 when the sums pass what a route entry holds.
int rte_combine_pending_orders(OrderRecord& combined, const std::int16_t* picked, int& count);
// The picked routed orders of the route in bytes 0..5 of the picked-route buffer (which then
// move to bytes 6..11): their entries' quantities summed, `count` the orders found; the route
// read into `originating` and its position. 1 when orders were found, else 0.
int rte_combine_routed_orders(OrderRecord& combined, const std::int16_t* picked, int& count, int& orig_position,
                              RouteRecord& originating);
// The route at a position of the map's route list into `target` and bytes 0..5 of the
// picked-route buffer: 1 read, 0 not read, -1 no such position.
std::int16_t rte_read_target_route(RouteRecord& target, int position);
// Which end of the order is its domicile: 1 the origin, 0 the destination, 2 neither; a
// domicile other than the first stop's location is replaced by that location.
void rte_order_domicile_end(OrderRecord& order, const char* first_stop8, int& kind, char* domicile8);
// 1 when the orders fit (entries, stops), else 0 after 7206, 565 or 305; `kind` as above.
int rte_move_capacity_check(OrderRecord& combined, const RouteRecord& target, int& kind, int n);
// The warnings of a move into the list; the position of a stop of the target already at the
// customer location after its first stop, else 0.
int rte_move_warnings(OrderRecord& combined, const RouteRecord& target, int kind, int n, std::int16_t* warnings,
                      const std::int16_t* picked);
// A new customer stop right after stop number `stop_number`: its slot, 0xFF when none is free.
std::uint8_t rte_insert_order_stop(const OrderRecord& combined, RouteRecord& route, int stop_number);
bool rte_entry_matches_order(const RouteRecord& route, const RouteOrderEntry& entry, const OrderRecord& order);
// The order an entry of the route stands for; the buffer unchanged when the route has none.
void rte_order_from_entry(const RouteRecord& route, OrderRecord& order, const char* id10);
// Fills a new entry from the order, or merges the order's quantities into it: 0, or 509 when a
// merge would pass 65,535 (the entry unchanged).
std::int16_t rte_fill_order_entry(RouteRecord& target, RouteOrderEntry& entry, const OrderRecord& order,
                                  const RouteRecord* originating, std::uint8_t customer_slot, bool merge,
                                  bool& origin_here);
// The service minutes of the picked orders at the customer stop with one more order's: held
// to 0..1,440 as the handling minutes of a stop are.
std::int32_t rte_add_service_minutes(std::int32_t sum, const OrderRecord& order, const char* location8, int class_index);
// Re-times the customer stop (after stop number `s`) for the wanted arrival: weekday (Monday
// 0) and minute, `service` its service minutes. The status of the last trip (0 succeeded).
std::int16_t rte_fit_arrival_sequence(RouteRecord& route, std::uint8_t customer, int s, int weekday, int wanted,
                                      std::int32_t service);
// 307 into the list when the load along the route passes the capacity of its trailer type.
void rte_trailer_load_check(const RouteRecord& route, std::int16_t* warnings);
// The move of a routed order inside its own route: its stop after stop number `stop_number`.
int rte_move_order_within_route(OrderRecord& combined, RouteRecord& route, int stop_number, int n,
                                std::int16_t* warnings);
// The move itself, from the checked orders to the net change and the decision.
int rte_move_orders_to_route(OrderRecord& combined, RouteRecord& target, int stop_number, int existing, int weekday,
                             int time, int n, std::int16_t* warnings, const std::int16_t* picked, int orig_position,
                             RouteRecord* originating);

// The steps of a removal, for the callers that hold the route themselves.
// The route at a position of the map's route list: -1 for a negative position, else the read's
// result (above 0 read).
std::int16_t rte_read_listed_route(RouteRecord& route, int position);
// 1 delivery (picked up at the first stop), 0 backhaul (delivered at the last stop), 2 pick/drop.
int rte_order_entry_kind(const RouteRecord& route, std::uint8_t pickup_slot, std::uint8_t delivery_slot);
// Deletes the stop of the slot unless the slot lies outside the route or more than one order
// uses it.
void rte_drop_order_stop(RouteRecord& route, std::uint8_t slot);
// The entry's removal from the route record alone (nothing written): false when the route holds
// no entry for the order.
bool rte_remove_order_entry(RouteRecord& route, const char* order_id10, int entry);
