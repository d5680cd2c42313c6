// Trips between two locations: the connector legs from each location to its neighborhood
// node, the network part between the nodes from a travel-matrix row, and the totals, formed
// through the nodes always, sometimes, or as a blend of straight line and network.
#pragma once

#include <cstdint>

#include "network/mtx_file.h"
#include "network/net_settings.h"

inline constexpr int kTripNoColumn = 637;   // A is not reachable in B's row
inline constexpr int kTripUnreachable = 537;  // mode 'N': far apart and A unreachable

struct TripRecord {
  const std::uint8_t* row = nullptr;  // the travel-matrix row of node_b (mtx_get_row)
  std::int16_t node_a = 0;
  std::int16_t node_b = 0;
  std::int32_t offset_a = 0;  // location from its node: low 16 bits east, high 16 north
  std::int32_t offset_b = 0;
  std::uint16_t line_a = 0, line_b = 0;  // straight node-to-location distances
  std::int16_t line_minutes_a = 0, line_minutes_b = 0;
  std::uint16_t line_cost_a = 0, line_cost_b = 0;
  std::int32_t node_a_lat = 0, node_a_lon = 0, node_b_lat = 0, node_b_lon = 0;
  std::uint16_t leg_a[3] = {};    // distance, minutes, cost of A's connector with deviation
  std::uint16_t network[3] = {};  // between the nodes
  std::uint16_t leg_b[3] = {};
  std::uint16_t total[3] = {};
  std::int32_t loc_a_lon = 0, loc_a_lat = 0;  // 0 longitude: not known
  std::int32_t loc_b_lon = 0, loc_b_lat = 0;
};

// Fills node coordinates, missing location coordinates, the line fields and both legs.
void mtx_trip_connectors(TripRecord& trip, const MatrixHandle& h, const NetSettings& s);

// Fills network and total. 0, 637 or 537 (the fields are still filled for 537); a failure is
// also set in the status word (app_status), which the callers test. A 0 leaves it as it was.
int mtx_trip_network_part(TripRecord& trip, const MatrixHandle& h, const NetSettings& s);

// The straight line from A's location to B's, around the barriers it crosses, with deviation.
std::uint16_t mtx_trip_straight_detour(const TripRecord& trip, const MatrixHandle& h,
                                       const NetSettings& s);
