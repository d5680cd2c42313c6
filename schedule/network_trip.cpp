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

int sch_leg_trip(const MatrixHandle& h, const NetSettings& s, const SchTripEnd& from, const SchTripEnd& to,
                 std::uint16_t& distance, std::int16_t& minutes) {
  distance = 0;
  minutes = 0;
  if (from.node < 0 || to.node < 0 || from.node >= h.nodes || to.node >= h.nodes) return -1;
  SchState& st = sch_state();
  std::vector<std::uint8_t>& row = st.leg_row;
  if (!h.in_memory) {
    if (sch_matrix_row(h, s, from.node, row) != 0) return -1;
    return sch_network_trip(h, s, row.data(), from, to, distance, minutes);
  }
  // A row of the in-memory matrix: every node its own column, three parts of N words (the
  // times in minutes) and the predecessors. Unreached columns hold what a whole row holds there.
  const std::size_t n = static_cast<std::size_t>(h.nodes);
  if (h.row_bytes <= 0 || static_cast<std::size_t>(h.row_bytes) < 8 * n) return -1;
  const std::uint16_t unreached_minutes = static_cast<std::uint16_t>((std::uint32_t{kMtxUnreached} + 5) / 10);
  auto put = [&](int part, std::size_t column, std::uint16_t v) {
    std::memcpy(row.data() + 2 * (part * n + column), &v, 2);
  };
  auto clear = [&](std::size_t column) {
    put(0, column, kMtxUnreached);
    put(1, column, unreached_minutes);
    put(2, column, kMtxUnreached);
  };
  if (row.size() != static_cast<std::size_t>(h.row_bytes)) {
    row.assign(static_cast<std::size_t>(h.row_bytes), 0xFF);
    for (std::size_t c = 0; c < n; ++c) clear(c);
  }
  if (!st.leg_search) st.leg_search = std::make_unique<MtxSearch>();
  const MtxNodeLabels at = st.leg_search->run_to(h.graph, from.node, to.node, s.criterion);
  put(0, std::size_t(from.node), 0);
  put(1, std::size_t(from.node), 0);
  put(2, std::size_t(from.node), 0);
  put(0, std::size_t(to.node), at.distance);
  put(1, std::size_t(to.node), static_cast<std::uint16_t>((std::uint32_t{at.time} + 5) / 10));
  put(2, std::size_t(to.node), at.cost);
  const int rc = sch_network_trip(h, s, row.data(), from, to, distance, minutes);
  clear(std::size_t(from.node));
  clear(std::size_t(to.node));
  return rc;
}
