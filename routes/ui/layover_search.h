// The layover locations (type "LYV") that can take a layover of a route, ranked by the extra
// distance going there costs, from a replay of the route's drive and on-duty minutes up to the
// layover against its domicile's limits.
#pragma once

#include <cstdint>

#include "records/route_record.h"

struct LayoverCandidate {
  char location[8];
  char label[24];
  std::int16_t drive;   // drive minutes of the shift when the candidate is reached
  std::int16_t duty;    // on-duty minutes then
  std::int32_t detour;  // extra distance, tenths
  std::int32_t sort_key;  // the detour; INT32_MAX while the row is empty
  char kind;            // 'D' between the stops around the layover, 'S' out and back
};
inline constexpr int kLayoverCandidates = 5;

// Fills at most five rows for the "LO" or "LU" stop at position k; the number filled. A layover
// at the last position, or one without a real stop before or after it, finds nothing.
int rte_layover_candidates(LayoverCandidate* table5, const RouteRecord& route, int k);
