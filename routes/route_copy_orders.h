// Orders moved or split into another route: the marked order entries of a source route copied
// into a target route, each merged into an entry of the same order already there or copied into
// a free entry, with its pick-up and delivery stops found in the target or inserted where the
// dispatcher chooses. Only the caller's target record changes; the caller writes it.
#pragma once

#include <cstdint>
#include <functional>

#include "records/route_record.h"

inline constexpr std::int16_t kRteOrderOverMaximum = 509;

// The dispatcher's choice of the existing stop (sequence position of the target) before which
// the new stop of `entry` goes, or the stop itself when it is at the location: -1 to cancel.
// `delivery` says which end is placed; `pickup_position` is where the pick-up stands then.
using RteStopChooser = std::function<int(const RouteRecord& target, const RouteOrderEntry& entry,
                                         const char* pickup8, const char* delivery8, bool delivery,
                                         int pickup_position)>;

struct RteCopyRun {
  bool placed[kRouteOrders] = {};  // source entries that are in the target now
  bool merged = false;             // the last order copied was merged into an entry
  std::int16_t status = 0;         // 0, or the message that ended the run
};

// Copies the source entries whose flag is not 0. An order whose placement is cancelled leaves
// the target as it was before that order (it is not placed) and the run goes on with the next;
// a break ends the run (900). The run ends with 565 when the target has no free entry, 554
// when its stops are full, 509 when a merge would carry a quantity past the order maxima.
// 1 when every flagged order was placed and no status ended the run, else 0.
int rte_copy_marked_orders(const RouteRecord& source, RouteRecord& target, const std::uint8_t flags[kRouteOrders],
                           const RteStopChooser& choose, RteCopyRun& run);
