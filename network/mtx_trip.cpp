/*
 * Works out distance, minutes and cost of a trip from its two connectors and the network part
 * between them. The connectors must be computed first, because they fill in the coordinates and
 * straight lines that the network part reads from the same TripRecord. The path mode then decides
 * between a straight line, the plain row figures and a hybrid that blends the two by distance.
 * Legs, network and totals hold their three figures in the same order.
 */
#include "network/mtx_trip.h"

#include <algorithm>

#include "network/net_bytes.h"
#include "network/net_formulas.h"
#include "network/net_geometry.h"
#include "process/app_process.h"

namespace {

enum { kDist = 0, kMin = 1, kCost = 2 };

// Negative values become 0 and large ones stop at the top: -5 gives 0, 70000 gives 65535.
std::uint16_t cap16(std::int64_t v, std::int64_t top = 65535) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, top));
}

std::uint16_t straight(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       const NetSettings& s) {
  return net_straight_line_distance(x1, y1, x2, y2, s.kilometres);
}

std::uint16_t location_distance(const TripRecord& t, const NetSettings& s) {
  return straight(t.loc_b_lon, t.loc_b_lat, t.loc_a_lon, t.loc_a_lat, s);
}

// Minutes are derived from the distance and cost from both, so the order matters.
void set_straight(TripRecord& t, std::uint16_t d, const NetSettings& s) {
  t.network[kDist] = d;
  t.network[kMin] = static_cast<std::uint16_t>(net_minutes_by_speed_bands(d, s));
  t.network[kCost] = net_trip_cost(d, static_cast<std::int16_t>(t.network[kMin]), 0, s);
}

// The row entries at A's column minus those at B's; false when either has no column.
bool mtx_trip_row_difference(TripRecord& t, const MatrixHandle& h) {
  const int ca = mtx_node_row(h, t.node_a), cb = mtx_node_row(h, t.node_b);
  if (ca < 0 || cb < 0 || !t.row) return false;
  for (int part = 0; part < 3; ++part) {
    const std::uint8_t* p = t.row + static_cast<std::size_t>(part) * static_cast<std::size_t>(h.part_bytes);
    // The subtraction is kept to 16 bits, so a smaller entry at A than at B wraps round. Callers
    // therefore put the row's own node in node_b.
    t.network[part] = static_cast<std::uint16_t>(net_getu16(p + 2 * ca) - net_getu16(p + 2 * cb));
  }
  return true;
}

void mtx_trip_totals(TripRecord& t, const NetSettings& s) {
  auto sum = [&](int k) { return std::int64_t{t.leg_a[k]} + t.network[k] + t.leg_b[k]; };
  t.total[kDist] = cap16(sum(kDist));
  std::int64_t minutes = sum(kMin);
  // The upper limit and the minimum apply to the summed minutes, not to the separate parts.
  if (minutes > 8191) {
    minutes = 8191;
  } else if (minutes < s.min_trip_minutes) {
    minutes = s.min_trip_minutes;
  }
  t.total[kMin] = cap16(minutes);
  t.total[kCost] = cap16(sum(kCost));
}

// Takes the straight line S between the locations and adds what the roads exceed the straight line
// between the nodes by. With S = 200, n = 180 and a row distance of 230 the result is 250. Minutes
// and cost stay as the row gives them.
void mtx_trip_adjusted_network(TripRecord& t, const MatrixHandle& h, const NetSettings& s, std::uint16_t S) {
  std::int64_t n = straight(t.node_a_lon, t.node_a_lat, t.node_b_lon, t.node_b_lat, s);
  mtx_trip_row_difference(t, h);
  t.network[kDist] = cap16(std::int64_t{S} - n + t.network[kDist]);
}

void mtx_trip_scale_network_time(TripRecord& t) {
  std::int64_t n = t.network[kDist];
  std::int64_t r = t.line_a > n ? 0 : n - t.line_a;
  r = t.line_b > r ? 0 : r - t.line_b;
  if (t.network[kDist] == 0) t.network[kDist] = 1;
  if (t.network[kMin] == 0) t.network[kMin] = 1;
  // Prevents a division by zero; r was derived from the true zero and is 0 as well.
  if (n == 0) n = 1;
  std::int64_t minutes = ((r * 100) / n) * t.network[kMin] / 100;
  minutes = std::min<std::int64_t>(minutes, 8192);
  minutes = std::min<std::int64_t>(minutes + t.line_minutes_a + t.line_minutes_b, 8192);
  t.network[kMin] = cap16(minutes);
}

int mtx_trip_hybrid(TripRecord& t, const MatrixHandle& h, const NetSettings& s, std::uint16_t S) {
  int status = 0;
  const bool reached = mtx_trip_row_difference(t, h);
  std::uint16_t pure[3];
  for (int k = 0; k < 3; ++k)
    pure[k] = cap16(std::int64_t{t.leg_a[k]} + t.leg_b[k] + t.network[k]);
  // The hybrid figures run from location to location, so connectors left in place would be counted
  // twice in the totals.
  for (int k = 0; k < 3; ++k) t.leg_a[k] = t.leg_b[k] = 0;
  const std::int16_t c1 = s.cutover[0], c2 = s.cutover[1];
  const bool same = t.node_a == t.node_b;
  if (S > c1 && !same) {
    const int ca = mtx_node_row(h, t.node_a);
    if (!reached || net_getu16(t.row + 2 * ca) == kMtxUnreached) status = kTripUnreachable;
  }
  // Up to the first cutover the trip is a straight line, from the second on it follows the roads,
  // and in between the two are blended.
  if (S <= c1 || same) {
    set_straight(t, mtx_trip_straight_detour(t, h, s), s);
  } else if (S >= c2) {
    mtx_trip_adjusted_network(t, h, s, S);
    mtx_trip_scale_network_time(t);
    t.network[kCost] = net_trip_cost(t.network[kDist], static_cast<std::int16_t>(t.network[kMin]), 0, s);
  } else {
    mtx_trip_adjusted_network(t, h, s, S);
    const std::int64_t H = t.network[kDist];
    const std::int64_t D = mtx_trip_straight_detour(t, h, s);
    // The divisor is positive here, because S lies above c1 and below c2. With c1 = 50, c2 = 150
    // and S = 80, p is 30 and q is 70; D = 90 and H = 120 then blend to 99.
    const std::int64_t p = (std::int64_t{S} - c1) * 100 / (std::int64_t{c2} - c1);
    const std::int64_t q = 100 - p;
    t.network[kDist] = cap16((q * D + p * H) / 100);
    const std::int64_t Ts = net_minutes_by_speed_bands(static_cast<std::uint16_t>(D), s);
    // The blended distance is already stored, so the road time is scaled against that and not
    // against H.
    mtx_trip_scale_network_time(t);
    t.network[kMin] = cap16((q * Ts + p * t.network[kMin]) / 100, 8192);
    t.network[kCost] = net_trip_cost(t.network[kDist], static_cast<std::int16_t>(t.network[kMin]), 0, s);
  }
  mtx_trip_totals(t, s);
  // Done after the totals, which must see the hybrid figures. From here on network holds the plain
  // road and connector sum for comparison.
  if (!same)
    for (int k = 0; k < 3; ++k) t.network[k] = pure[k];
  return status;
}

void connect(std::int32_t node_lon, std::int32_t node_lat, std::int32_t offset, std::int32_t& lon,
             std::int32_t& lat, std::uint16_t& line, std::int16_t& line_minutes,
             std::uint16_t& line_cost, std::uint16_t* leg, const NetSettings& s) {
  // A zero longitude means the location has no point of its own, so one is derived from the node
  // and the packed offset. It is written back through the references for the later distance
  // calculations.
  if (lon == 0) {
    if (node_lon == 0) {
      net_offset_point(0, 0, offset, s.kilometres, &lon, &lat);
    } else {
      net_offset_point(node_lon, node_lat, offset, s.kilometres, &lon, &lat);
    }
  }
  const std::uint16_t d = straight(node_lon, node_lat, lon, lat, s);
  line = d;
  line_minutes = net_minutes_by_speed_bands(d, s);
  line_cost = net_trip_cost(d, line_minutes, 0, s);
  // The line figures stay purely straight for scaling the network time; the leg figures include
  // the deviation and are the ones added to the totals.
  const std::uint16_t e = net_add_deviation(d, s);
  leg[kDist] = e;
  leg[kMin] = static_cast<std::uint16_t>(net_minutes_by_speed_bands(e, s));
  leg[kCost] = net_trip_cost(e, static_cast<std::int16_t>(leg[kMin]), 0, s);
}

}  // namespace

// When the line between the locations crosses a barrier, the distance goes round the nearer of its
// two ends: 70 + 60 by one and 50 + 65 by the other give 115. The deviation is added last, to the
// chosen distance.
std::uint16_t mtx_trip_straight_detour(const TripRecord& t, const MatrixHandle& h,
                                       const NetSettings& s) {
  std::uint16_t D = location_distance(t, s);
  for (const MtxPair& pr : h.barriers) {
    if (pr.lo < 0 || pr.hi >= h.nodes) continue;
    const MtxCoord& p = h.coords[static_cast<std::size_t>(pr.lo)];
    const MtxCoord& q = h.coords[static_cast<std::size_t>(pr.hi)];
    if (!net_segments_intersect(t.loc_a_lon, t.loc_a_lat, t.loc_b_lon, t.loc_b_lat, p.lon, p.lat,
                                q.lon, q.lat))
      continue;
    auto via = [&](const MtxCoord& c) {
      return cap16(std::int64_t{straight(t.loc_a_lon, t.loc_a_lat, c.lon, c.lat, s)} +
                   straight(t.loc_b_lon, t.loc_b_lat, c.lon, c.lat, s));
    };
    D = std::min(via(p), via(q));
  }
  return net_add_deviation(D, s);
}

void mtx_trip_connectors(TripRecord& t, const MatrixHandle& h, const NetSettings& s) {
  // An index outside the matrix yields zero coordinates instead of reading past the array.
  auto coord = [&](int i) {
    return i >= 0 && i < h.nodes ? h.coords[static_cast<std::size_t>(i)] : MtxCoord{0, 0};
  };
  const MtxCoord b = coord(t.node_b), a = coord(t.node_a);
  t.node_b_lat = b.lat;
  t.node_b_lon = b.lon;
  connect(b.lon, b.lat, t.offset_b, t.loc_b_lon, t.loc_b_lat, t.line_b, t.line_minutes_b,
          t.line_cost_b, t.leg_b, s);
  t.node_a_lat = a.lat;
  t.node_a_lon = a.lon;
  connect(a.lon, a.lat, t.offset_a, t.loc_a_lon, t.loc_a_lat, t.line_a, t.line_minutes_a,
          t.line_cost_a, t.leg_a, s);
}

int mtx_trip_network_part(TripRecord& trip, const MatrixHandle& h, const NetSettings& s) {
  // Works on a copy, written back at the end whatever the status.
  TripRecord t = trip;
  std::uint16_t la[3], lb[3];
  // Both the straight and the hybrid branch clear the legs to form their totals; these copies give
  // the caller the connectors back.
  std::copy(t.leg_a, t.leg_a + 3, la);
  std::copy(t.leg_b, t.leg_b + 3, lb);
  std::fill(t.network, t.network + 3, 0);
  const char M = s.path_mode;
  const std::uint16_t S = location_distance(t, s);
  int status = 0;
  if (t.node_a == t.node_b && M != 'A') {
    set_straight(t, mtx_trip_straight_detour(t, h, s), s);
    std::fill(t.leg_a, t.leg_a + 3, 0);
    std::fill(t.leg_b, t.leg_b + 3, 0);
    mtx_trip_totals(t, s);
  } else {
    // Only node_a's entry is tested for being unreached, which is why the end away from the row's
    // source has to be node_a.
    const int ca = mtx_node_row(h, t.node_a);
    if (ca < 0 || mtx_node_row(h, t.node_b) < 0 || !t.row ||
        net_getu16(t.row + 2 * ca) == kMtxUnreached) {
      status = kTripNoColumn;
    } else if (M == 'A' || M == 'S') {
      mtx_trip_row_difference(t, h);
      mtx_trip_totals(t, s);
    } else {
      status = mtx_trip_hybrid(t, h, s, S);
    }
  }
  std::copy(la, la + 3, t.leg_a);
  std::copy(lb, lb + 3, t.leg_b);
  trip = t;
  // The callers test the status word after the call.
  if (status != 0) app_status() = static_cast<std::int16_t>(status);
  return status;
}
