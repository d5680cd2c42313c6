// Route Stop Sequencing: the route's stops in visiting order with Add (a location, a break or a
// layover in front of the selected stop), Delete, Move, Flip, Hotel (a layover at a nearby
// layover location) and Relay (a domicile at both ends). OK writes the route; Cancel puts it
// back as it was when sequencing started.
#pragma once

#include <cstdint>

#include "records/route_record.h"
#include "routes/ui/layover_search.h"

inline constexpr int kSeqAdd = 200, kSeqDelete = 204, kSeqMove = 221, kSeqFlip = 219, kSeqHotel = 211,
                     kSeqRelay = 215, kSeqList = 239;
inline constexpr std::int16_t kSeqNoStops = 7727, kSeqNoDomicile = 7728;

// Runs sequencing on the route (the Stop Summary's working copy): 1 after OK, the route written
// through the route save and read back; 0 after Cancel or Esc, the route as it was.
int stp_sequence_stops(RouteRecord& route);

// What Add puts in front of the selected stop (8-character location ID, "BR" or "LO"): 0, or
// the message that refuses it (686 a first stop that is no domicile, 305 a full route, 7125 no
// stop selected, 740 in front of the first stop). On a route without stops the domicile becomes
// both the first and the last stop.
int stp_add_stop(RouteRecord& route, int selected, const char* text8);
// The stop at `position` becomes an "LU" stop at candidate `row`, or (reset) a plain "LO".
void stp_set_layover_location(RouteRecord& route, const LayoverCandidate* table, int position, int row, bool reset);
// Puts the domicile's location at the first and last stop: 0, or 7727 for a route without stops.
int stp_relay_to(RouteRecord& route, const char* id8);
