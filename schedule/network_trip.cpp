#include "schedule/network_trip.h"

#include "network/mtx_trip.h"
#include "network/net_state.h"
#include "records/env_file.h"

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
