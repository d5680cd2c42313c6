// Trips between two stops over the street network or the travel matrix, as every scheduling
// pass makes them: the origin's matrix row, the connector legs of both ends, the network part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "network/mtx_file.h"
#include "network/net_settings.h"

struct SchTripEnd {
  int node = -1;            // matrix node index
  std::int16_t east = 0;    // the location's offsets from its node (its two trip words)
  std::int16_t north = 0;
  std::int32_t longitude = 0;
  std::int32_t latitude = 0;
};

// The travel matrix in use: the loaded one, else the network loaded into memory now (its
// failure left in the status word); null when there is none or it holds no node.
const MatrixHandle* sch_matrix();
// The network settings of the open environment's header.
NetSettings sch_net_settings();
// The matrix row of a node into `row` (sized here): 0, or -1 when the node has no row.
int sch_matrix_row(const MatrixHandle& h, const NetSettings& s, int node, std::vector<std::uint8_t>& row);
// One leg from `from` to `to`. From a ".MTX" file the origin's row is read; in memory the
// origin's kept whole row answers (mtx_source_row), else only the destination is searched for,
// led by landmark bounds (its labels are exactly the whole row's), and laid into a row that
// holds just the two columns a trip reads. 0 with distance (tenths) and minutes, else -1 or the
// trip's failure (the values are then 0).
int sch_leg_trip(const MatrixHandle& h, const NetSettings& s, const SchTripEnd& from, const SchTripEnd& to,
                 std::uint16_t& distance, std::int16_t& minutes);
// The legs from `from` to each of `count` ends, as sch_leg_trip makes them one by one, from one
// row read or, in memory, the origin's whole row, kept for later legs from there: status[k] is
// each leg's 0, -1 or failure.
void sch_leg_trips(const MatrixHandle& h, const NetSettings& s, const SchTripEnd& from, const SchTripEnd* to,
                   std::size_t count, std::uint16_t* distance, std::int16_t* minutes, int* status);
// One trip from `from` (whose row is `row`) to `to`: 0 with distance (tenths) and minutes,
// else the trip's failure (the values are then 0).
int sch_network_trip(const MatrixHandle& h, const NetSettings& s, const std::uint8_t* row,
                     const SchTripEnd& from, const SchTripEnd& to, std::uint16_t& distance,
                     std::int16_t& minutes);
