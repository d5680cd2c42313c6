// A new order added to a route as an order entry: a delivery from the first stop, a backhaul to
// the last stop or a pick/drop order between two stops. The order's stops are found in the
// route or inserted as new regular stops before the stop of the order summary's selected row.
// Only the caller's route record changes; no file is touched.
#pragma once

#include <cstdint>

#include "records/route_record.h"

inline constexpr char kRteBackhaul = 'B', kRteDelivery = 'D', kRtePickDrop = 'P';
inline constexpr std::int16_t kRteNoStopFits = 305, kRteOrderIdUsed = 7202, kRteSamePlaces = 626;
inline constexpr std::int16_t kRtePickupAfterDelivery = 645;

// The order summary's rows of a route: one for the first stop, one for each pseudo-stop and for
// the last stop, and one for every order entry delivered or picked up at a middle regular stop
// (one when it has none). The sequence position of the stop that row `row` belongs to; rows
// past the end belong to the last stop. Row 0 is the first stop.
int rte_position_of_summary_row(const RouteRecord& route, int row);

// The stop slot of a location for a new order: the stop at sequence position `known` when the
// location is on the route (known >= 0), else a new regular stop inserted at `insert_at`, which
// then moves on one place so that a second new stop follows it, and `stops_changed` is set. -1
// when no slot is free.
int rte_find_or_insert_stop(bool& stops_changed, RouteRecord& route, int& insert_at, int known, const char* location8);

struct RteAddedOrder {
  int entry = -1;               // index of the new entry
  bool stops_changed = false;   // a stop was inserted
};

// Adds the order (10-character ID) of `kind` at `location` (and for a pick/drop order picked
// up at `pickup_location`), new stops going before the stop of summary row `row`: 0, or the
// message that refused it with the route left as it was: 7202 the ID is on the route already,
// 626 a pick/drop order picked up and delivered at one location, 645 the pick-up stop stands
// after the delivery stop, 305 the new stops do not fit, 306 no free order entry, 6475 the
// route has no first and last stop to deliver from or to.
std::int16_t rte_add_order_to_route(RouteRecord& route, const char* order_id10, char kind, const char* location8,
                                    const char* pickup_location8, int row, RteAddedOrder& added);
