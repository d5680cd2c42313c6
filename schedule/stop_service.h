// What the re-route needs before it times a route: the limits of the route's domicile gathered
// into the DomicileLimits block, and each stop's service minutes from the quantities of the
// orders handled there, the handling rates of the stop location's dispatch classes, its fixed
// stop minutes and drop rules, and the domicile's minimum service time.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "schedule/sch_state.h"

// Fills sch_state().limits (index: always 0, the one block) from the domicile's parameters.
void sch_domicile_limits(const LocationRecord& domicile, int index);

// Handling minutes (0..1,440) of an order at a stop: the rate of the order's class among the
// stop location's seven dispatch classes ("STD" when the class has none; then the template's
// classes, `template_index` -1 none), applied to the quantity of the class's unit.
std::int16_t sch_order_handling_minutes(const RecalcStopRecord& stop, const OrderWorkArea& area,
                                        std::int16_t template_index);

// The service minutes (and the scaled ones) of the stop in slot `slot` from the handling minutes
// of the orders picked up and delivered there that take part in the re-route.
void sch_stop_service(int slot);

// The service minutes of a stop from its summed order minutes: the drop time of a primary drop
// at a "last stop" location or of a drop store as the last stop but one, else the sum plus the
// stop's base minutes (at most 1,440), raised to the domicile's minimum service time.
std::int16_t sch_stop_service_limit(std::int32_t order_minutes, int slot, bool primary_drop);
