// The small routines every route screen, the scheduling engine and the map use on a route
// record: the blank route, the in-use tests, finders, the stop/order index, stop times, route
// time totals, the display identifier, stop numbers to sequence positions, adding and removing
// stops and orders, and the lookup of an order among the routes the map shows.
//
// Routes read from a file are checked by rte_check_route (routes/route_check.h) before any of
// these index into them; they still stay inside the record when handed a damaged one.
#pragma once

#include <cstdint>

#include "records/kf.h"
#include "records/order_record.h"
#include "records/route_record.h"

inline constexpr std::int16_t kRteStopsFull = 554;
inline constexpr std::int16_t kRteOrdersFull = 565;
inline constexpr std::uint8_t kRteFree = 0xFF;  // free slot, entry, or end of an index list

// A new route, keeping its first six bytes (the ID).
void sch_blank_route(RouteRecord& route);

// An order entry is in use when its pick-up byte is neither 0xFF nor a blank; a stop slot when
// the first byte of its location ID is not 0xFF. Every test of a route's entries and slots goes
// through these two.
int rte_entry_in_use(std::uint8_t pickup_byte);
int rte_slot_in_use(std::uint8_t first_location_byte);

// Index 0..99 of the first entry in use with this 10-character order ID, or -1.
int rte_find_order_entry(const char* order_id, const RouteRecord& route);
// First position p < stop count whose slot is in use and holds this 8-character location, or -1.
int rte_find_stop_location(const char* location_id, const RouteRecord& route);

// Slot number at a position, or 0xFF when the position or its byte lies outside the route.
std::uint8_t rte_slot_at(const RouteRecord& route, int position);
// The stop type of a slot is one of "S ", "LO", "LU", "BR".
bool rte_stop_is(const StopSlot& slot, const char* type2);
// "S " and "LU" stops are the ones numbered for the user; the others are pseudo-stops.
bool rte_regular_stop(const StopSlot& slot);

// Five byte arrays, all 0xFF first; 0xFF ends every list.
struct StopOrderIndex {
  std::uint8_t position[kRouteStops];       // sequence position of each "S " slot
  std::uint8_t pickup_head[kRouteStops];    // first order entry picked up at each slot
  std::uint8_t delivery_head[kRouteStops];  // first order entry delivered at each slot
  std::uint8_t pickup_next[kRouteOrders];
  std::uint8_t delivery_next[kRouteOrders];
};
// Each slot's lists run by the other end's position, latest first, then by order ID ascending.
void rte_build_stop_order_index(const RouteRecord& route, StopOrderIndex& index);

// Times of the stop at `position`: for position 0 from the dispatch, for a later position from
// the previous stop's departure passed in the departure arguments; `extra` minutes are added
// before the arrival of a later stop. Nothing is computed (the arguments keep their values)
// when the route has no dispatch date or no dispatch time.
void rte_stop_arrival_departure(const RouteRecord& route, int position, std::int16_t extra,
                                std::int16_t& arrival_day, std::int16_t& arrival_minute,
                                std::int16_t& departure_day, std::int16_t& departure_minute);

// Stop minutes of the pseudo-stops right before `position` (back to the previous "S " or "LU"
// stop); the split form adds "LO" minutes to the layover sum and the rest to the other sum.
void stp_trailing_pseudo_minutes(std::int32_t& sum, int position, const RouteRecord& route);
void stp_split_trailing_pseudo_minutes(std::int32_t& layover, int position,
                                       const RouteRecord& route, std::int32_t& other);

// Split of an "LU" stop's minutes into the location's fixed service minutes for the class
// (0..8) and the excess; stop minutes below the fixed minutes are raised to them. Without the
// location (or with a class outside 0..8) the fixed part is 0 and the excess the whole.
void rte_split_stop_time(const StopSlot& slot, std::int32_t& stop_minutes, std::int32_t& fixed,
                         std::int32_t& excess, int class_index);

// Time total (drive + wait + stop minutes, less breaks and layovers the environment does not
// count on duty) and distance total (tenths), in 32 bits.
void rte_time_totals(const RouteRecord& route, std::int32_t& time_total, std::int32_t& distance_total);

// A stop number counted over "S " and "LU" stops into a sequence position; 0 or less unchanged.
void stp_index_in_sequence(const RouteRecord& route, std::int16_t& stop_number);

// Sets up the first free stop slot as a new stop of the location and type given: its number, or
// kRouteStops when every slot is in use.
int rte_new_stop_slot(RouteRecord& route, const char* location_id, const char* type2);
// Adds a stop at `position` (0..stop count) in the first free slot, blank-filled as a new slot
// with the location and type given: 0 with the slot number in `slot`, or 554 when every slot is
// in use (app_status 554).
std::int16_t rte_insert_stop(RouteRecord& route, int position, const char* location_id,
                             const char* type2, std::uint8_t& slot);
// Frees the slot at `position` and closes the gap in the sequence; false for no such position.
bool rte_remove_stop(RouteRecord& route, int position);
// The first free order entry (pick-up byte 0xFF): 0 with its index, or 565 (app_status 565).
std::int16_t rte_add_order_entry(RouteRecord& route, int& index);

// What the map shows of routed orders: the plotted order i (10-character ID at
// order_ids + 10 * i) was drawn from the route whose 6-character ID stands at route_ids + 6 * i;
// `routes` lists the IDs (6 characters each) of the routes drawn, in their drawn order.
struct RoutedOrderView {
  const char* order_ids = nullptr;
  const char* route_ids = nullptr;
  int order_count = 0;
  const char* routes = nullptr;
  int route_count = 0;
};
// Fills the order from its entry in the route the map drew it from: 1 found, 0 when the order
// is not plotted, its route is not among the drawn routes, or the route cannot be read (or is
// refused by the route check) from the route file, or holds no such order.
int rte_find_order_in_routes(OrderRecord& order, const RoutedOrderView& map, KeyedFile* route_file);
