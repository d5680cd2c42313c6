// Order records: the blank order every new order starts from, the order rebuilt from a route's
// order entry, and the reopening of the current order or route file when the desk resumes from
// the state stack.
#pragma once

#include <cstdint>

#include "records/order_record.h"
#include "records/route_record.h"

inline constexpr std::int16_t kOrdReopenFailed = 518;

// Keeps the 10-byte ID; every other byte blank, then quantities 0, the four window times -1 and
// dates 0x8000, frequency and minimum spacing 0.
void ord_blank_record(OrderRecord& order);

// The order an entry of the route stands for: blanked (its ID kept), then origin and destination
// from the locations of the entry's pick-up and delivery stop slots (blank when a slot number is
// outside the route), class, weight, the eleven words from volume to the delivery window end,
// reference and comments.
void fil_order_from_route_entry(const RouteRecord& route, const RouteOrderEntry& entry,
                                OrderRecord& order);

// The route entry after its order was edited: the locations of its pick-up and delivery stop
// slots become the order's origin and destination (slots outside the route are left alone),
// and the class, quantities, the four window points, reference and comments the order's. The
// order ID, the split mark and the slot numbers stay.
void rte_update_entry_from_order(RouteRecord& route, RouteOrderEntry& entry, const OrderRecord& order);

// While a saved program state is restored: opens the current order ('o') or route ('r') file
// (saved directory, saved name, the kind's extension) in mode 1 and makes it the current one.
// Returns the kind; any other kind is returned unchanged. When the open fails for the desk's own
// state ('B'), the file's name and the name the graphics environment record remembers are
// blanked and the desk goes on without it; for another program's state the status word becomes
// 518 and the desk ends back to its caller (fatal 4520 when that is refused).
char ord_reopen_data_file(std::int16_t program, char kind);
