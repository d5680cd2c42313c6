#include "schedule/network_trip.h"

#include <cstring>
#include <memory>

#include "network/mtx_trip.h"
#include "network/net_state.h"
#include "records/env_file.h"
#include "schedule/sch_state.h"

namespace {

std::int32_t offset_word(std::int16_t east, std::int16_t north) {
  return static_cast<std::int32_t>((std::uint32_t(std::uint16_t(north)) << 16) | std::uint16_t(east));
}

}  // namespace

const MatrixHandle* sch_matrix() {
  if (!net_state().matrix) mtx_load_network();
  // A network without nodes loads as an empty matrix: no trip can be made over it.
  const MatrixHandle* h = net_state().matrix.get();
  return h != nullptr && h->nodes > 0 ? h : nullptr;
}

NetSettings sch_net_settings() {
  return net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));
}

int sch_matrix_row(const MatrixHandle& h, const NetSettings& s, int node, std::vector<std::uint8_t>& row) {
  if (node < 0 || node >= h.nodes || h.row_bytes <= 0) return -1;
  row.resize(static_cast<std::size_t>(h.row_bytes));
  int status = 0;
  return mtx_get_row(h, node, s.criterion, row.data(), row.size(), &status) == 0 ? 0 : -1;
}

int sch_network_trip(const MatrixHandle& h, const NetSettings& s, const std::uint8_t* row,
                     const SchTripEnd& from, const SchTripEnd& to, std::uint16_t& distance,
                     std::int16_t& minutes) {
  distance = 0;
  minutes = 0;
  // The row is the origin's: the origin is end B of the trip, the destination end A.
  TripRecord t;
  t.row = row;
  t.node_a = static_cast<std::int16_t>(to.node);
  t.node_b = static_cast<std::int16_t>(from.node);
  t.offset_a = offset_word(to.east, to.north);
  t.offset_b = offset_word(from.east, from.north);
  t.loc_a_lon = to.longitude, t.loc_a_lat = to.latitude;
  t.loc_b_lon = from.longitude, t.loc_b_lat = from.latitude;
  mtx_trip_connectors(t, h, s);
  const int rc = mtx_trip_network_part(t, h, s);
  if (rc != 0) return rc;
  distance = t.total[0];
  minutes = static_cast<std::int16_t>(t.total[1]);
  return 0;
}

namespace {

// The row of the in-memory matrix a leg's trip reads: every node its own column, three parts of
// N words (the times in minutes) and the predecessors. Unreached columns hold what a whole row
// holds there; only the two columns of a trip are ever set, and they are set back after it.
constexpr std::uint16_t kUnreachedMinutes = static_cast<std::uint16_t>((std::uint32_t{kMtxUnreached} + 5) / 10);

void put_column(std::vector<std::uint8_t>& row, std::size_t n, std::size_t column, std::uint16_t distance,
                std::uint16_t minutes, std::uint16_t cost) {
  std::memcpy(row.data() + 2 * column, &distance, 2);
  std::memcpy(row.data() + 2 * (n + column), &minutes, 2);
  std::memcpy(row.data() + 2 * (2 * n + column), &cost, 2);
}

bool memory_row_ready(const MatrixHandle& h, std::vector<std::uint8_t>& row) {
  const std::size_t n = static_cast<std::size_t>(h.nodes);
  if (h.row_bytes <= 0 || static_cast<std::size_t>(h.row_bytes) < 8 * n) return false;
  if (row.size() != static_cast<std::size_t>(h.row_bytes)) {
    row.assign(static_cast<std::size_t>(h.row_bytes), 0xFF);
    for (std::size_t c = 0; c < n; ++c) put_column(row, n, c, kMtxUnreached, kUnreachedMinutes, kMtxUnreached);
  }
  return true;
}

// The trip from `from` to `to` over a row holding the search's labels of `to` alone.
int memory_trip(const MatrixHandle& h, const NetSettings& s, std::vector<std::uint8_t>& row, const SchTripEnd& from,
                const SchTripEnd& to, const MtxNodeLabels& at, std::uint16_t& distance, std::int16_t& minutes) {
  const std::size_t n = static_cast<std::size_t>(h.nodes);
  put_column(row, n, std::size_t(from.node), 0, 0, 0);
  put_column(row, n, std::size_t(to.node), at.distance, static_cast<std::uint16_t>((std::uint32_t{at.time} + 5) / 10),
             at.cost);
  const int rc = sch_network_trip(h, s, row.data(), from, to, distance, minutes);
  put_column(row, n, std::size_t(from.node), kMtxUnreached, kUnreachedMinutes, kMtxUnreached);
  put_column(row, n, std::size_t(to.node), kMtxUnreached, kUnreachedMinutes, kMtxUnreached);
  return rc;
}

MtxNodeLabels labels_at(const MtxLabels& row, int node) {
  const auto v = static_cast<std::size_t>(node);
  return {row.distance[v], row.time[v], row.cost[v]};
}

MtxSearch& leg_search() {
  SchState& st = sch_state();
  if (!st.leg_search) st.leg_search = std::make_unique<MtxSearch>();
  return *st.leg_search;
}

}  // namespace

int sch_leg_trip(const MatrixHandle& h, const NetSettings& s, const SchTripEnd& from, const SchTripEnd& to,
                 std::uint16_t& distance, std::int16_t& minutes) {
  distance = 0;
  minutes = 0;
  if (from.node < 0 || to.node < 0 || from.node >= h.nodes || to.node >= h.nodes) return -1;
  std::vector<std::uint8_t>& row = sch_state().leg_row;
  if (!h.in_memory) {
    if (sch_matrix_row(h, s, from.node, row) != 0) return -1;
    return sch_network_trip(h, s, row.data(), from, to, distance, minutes);
  }
  if (!memory_row_ready(h, row)) return -1;
  const MtxLabels* kept = mtx_kept_row(h, from.node, s.criterion);
  const MtxNodeLabels at =
      kept != nullptr ? labels_at(*kept, to.node)
                      : leg_search().run_to(h.graph, mtx_leg_landmarks(h, s.criterion), from.node, to.node, s.criterion);
  return memory_trip(h, s, row, from, to, at, distance, minutes);
}

void sch_leg_trips(const MatrixHandle& h, const NetSettings& s, const SchTripEnd& from, const SchTripEnd* to,
                   std::size_t count, std::uint16_t* distance, std::int16_t* minutes, int* status) {
  for (std::size_t k = 0; k < count; ++k) {
    distance[k] = 0;
    minutes[k] = 0;
    status[k] = -1;
  }
  if (from.node < 0 || from.node >= h.nodes) return;
  auto inside = [&h](const SchTripEnd& e) { return e.node >= 0 && e.node < h.nodes; };
  std::vector<std::uint8_t>& row = sch_state().leg_row;
  if (!h.in_memory) {
    if (sch_matrix_row(h, s, from.node, row) != 0) return;
    for (std::size_t k = 0; k < count; ++k)
      if (inside(to[k])) status[k] = sch_network_trip(h, s, row.data(), from, to[k], distance[k], minutes[k]);
    return;
  }
  if (!memory_row_ready(h, row)) return;
  // Legs from one place to many are the domicile's: its whole row serves this route's legs from
  // there and those of every later route from it.
  const MtxLabels* whole = mtx_source_row(h, leg_search(), from.node, s.criterion);
  if (whole == nullptr) return;
  for (std::size_t k = 0; k < count; ++k)
    if (inside(to[k]))
      status[k] = memory_trip(h, s, row, from, to[k], labels_at(*whole, to[k].node), distance[k], minutes[k]);
}
