#include "network/mtx_trip.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "network/mtx_test_util.h"
#include "network/net_formulas.h"
#include "process/app_process.h"

namespace {

constexpr std::int32_t kLon = 1000000, kLat = 400000;

// Three nodes 1.0 apart west to east, and a fourth with no link; 0 - 1 - 2 linked both ways.
struct Net {
  std::unique_ptr<MatrixHandle> h;
  std::vector<std::uint8_t> row;
  Net(std::vector<MtxPair> barriers = {}) {
    const std::string_view packed = "A       B       C       D       ";
    std::vector<char> ids(packed.begin(), packed.end());
    // 1.0 mile of longitude at 40 degrees is 144566 / 7660 = 18.9 units a tenth: 189 units.
    std::vector<MtxCoord> coords = {{kLon, kLat}, {kLon - 189, kLat}, {kLon - 2 * 189, kLat}, {kLon, kLat + 50000}};
    MtxGraphBuilder b(4);
    auto both = [&](int x, int y, std::uint16_t d, std::uint16_t t) {
      b.add(x, {static_cast<std::uint16_t>(y), t, d, 3});
      b.add(y, {static_cast<std::uint16_t>(x), t, d, 3});
    };
    both(0, 1, 12, 30);
    both(1, 2, 12, 30);
    h = mtx_test::in_memory(ids, coords, b.finish(), barriers);
    row.resize(static_cast<std::size_t>(h->row_bytes));
  }
  TripRecord trip(int a, int b_node, const NetSettings& s) {
    mtx_get_row(*h, b_node, s.criterion, row.data(), row.size(), nullptr);
    TripRecord t;
    t.row = row.data();
    t.node_a = static_cast<std::int16_t>(a);
    t.node_b = static_cast<std::int16_t>(b_node);
    return t;
  }
};

std::int32_t east(int tenths) { return tenths & 0xFFFF; }
std::int32_t north(int tenths) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(tenths) << 16); }

TEST(trip, ConnectorOfALocationWithoutCoordinates) {
  Net net;
  NetSettings s;
  TripRecord t = net.trip(0, 0, s);
  t.offset_b = east(3);
  mtx_trip_connectors(t, *net.h, s);
  EXPECT_EQ(t.line_b, 3);
  EXPECT_EQ(t.leg_b[0], 3);  // (3 * 115 + 50) / 100
  EXPECT_LT(t.loc_b_lon, kLon);  // east is towards smaller longitudes
  EXPECT_EQ(t.node_b_lon, kLon);
  EXPECT_EQ(t.line_minutes_b, net_minutes_by_speed_bands(3, s));
}

TEST(trip, SameNodeByMode) {
  Net net;
  NetSettings s;
  for (char mode : {'S', 'A', 'N'}) {
    s.path_mode = mode;
    TripRecord t = net.trip(1, 1, s);
    t.offset_a = east(20);
    t.offset_b = north(15);
    mtx_trip_connectors(t, *net.h, s);
    ASSERT_EQ(mtx_trip_network_part(t, *net.h, s), 0) << mode;
    const std::uint16_t S = net_straight_line_distance(t.loc_b_lon, t.loc_b_lat, t.loc_a_lon, t.loc_a_lat, false);
    if (mode == 'A') {
      // Through the node: both legs, no network.
      EXPECT_EQ(t.network[0], 0);
      EXPECT_EQ(t.total[0], t.leg_a[0] + t.leg_b[0]);
      EXPECT_EQ(t.total[1], t.leg_a[1] + t.leg_b[1]);
    } else {
      // The straight line between the locations alone; the legs stay in the record.
      const std::uint16_t D = net_add_deviation(S, s);
      EXPECT_EQ(t.network[0], D) << mode;
      EXPECT_EQ(t.total[0], D) << mode;
      EXPECT_EQ(t.total[1], net_minutes_by_speed_bands(D, s)) << mode;
      EXPECT_EQ(t.leg_a[0], net_add_deviation(t.line_a, s));
    }
  }
}

TEST(trip, ThroughTheNetworkAndLimits) {
  Net net;
  NetSettings s;
  TripRecord t = net.trip(0, 2, s);
  mtx_trip_connectors(t, *net.h, s);  // locations on their nodes: legs 0
  ASSERT_EQ(mtx_trip_network_part(t, *net.h, s), 0);
  EXPECT_EQ(t.network[0], 24);
  EXPECT_EQ(t.network[1], 6);  // 60 tenths of a minute
  EXPECT_EQ(t.network[2], 6);
  EXPECT_EQ(t.total[0], 24);
  // A short trip is raised to the minimum minutes.
  s.min_trip_minutes = 9;
  TripRecord u = net.trip(0, 2, s);
  mtx_trip_connectors(u, *net.h, s);
  mtx_trip_network_part(u, *net.h, s);
  EXPECT_EQ(u.total[1], 9);
  // An unreachable node: 637, the network part 0 and the totals as they were.
  TripRecord v = net.trip(3, 0, s);
  mtx_trip_connectors(v, *net.h, s);
  v.total[0] = 77;
  app_status() = 0;
  EXPECT_EQ(mtx_trip_network_part(v, *net.h, s), kTripNoColumn);
  EXPECT_EQ(app_status(), kTripNoColumn);  // the callers test the status word
  EXPECT_EQ(v.network[0], 0);
  EXPECT_EQ(v.total[0], 77);
  // In mode 'N' too an unreachable end is 637, found before the blend is tried.
  s.path_mode = 'N';
  s.cutover[0] = 0;
  s.cutover[1] = 10;
  TripRecord w = net.trip(3, 0, s);
  mtx_trip_connectors(w, *net.h, s);
  app_status() = 0;
  EXPECT_EQ(mtx_trip_network_part(w, *net.h, s), kTripNoColumn);
  app_status() = 0;
  // A trip that succeeds leaves the status word as it was.
  TripRecord x = net.trip(0, 2, s);
  mtx_trip_connectors(x, *net.h, s);
  EXPECT_EQ(mtx_trip_network_part(x, *net.h, s), 0);
  EXPECT_EQ(app_status(), 0);
}

TEST(trip, HybridCutovers) {
  Net net;
  NetSettings s;
  s.path_mode = 'N';
  auto run = [&](std::int16_t c1, std::int16_t c2) {
    s.cutover[0] = c1;
    s.cutover[1] = c2;
    TripRecord t = net.trip(0, 2, s);
    mtx_trip_connectors(t, *net.h, s);
    EXPECT_EQ(mtx_trip_network_part(t, *net.h, s), 0);
    return t;
  };
  const std::uint16_t S = net_straight_line_distance(kLon, kLat, kLon - 2 * 189, kLat, false);
  ASSERT_EQ(S, 20);
  const std::uint16_t D = net_add_deviation(S, s);
  // S equal to the first cutover: straight.
  TripRecord a = run(20, 30);
  EXPECT_EQ(a.total[0], D);
  EXPECT_EQ(a.total[1], net_minutes_by_speed_bands(D, s));
  // S equal to the second cutover: network measured between the locations, H = S - N + 24.
  TripRecord b = run(0, 20);
  EXPECT_EQ(b.total[0], 24);
  // The network fields hold the pure network trip, the totals the hybrid.
  EXPECT_EQ(b.network[0], 24);
  // Halfway: the mean of the straight detour and the network distance.
  TripRecord c = run(10, 30);
  EXPECT_EQ(c.total[0], (50 * D + 50 * 24) / 100);
}

TEST(trip, BarrierDetour) {
  // A barrier between node 3 (north of A) and a point south of the line from A to C.
  Net plain;
  NetSettings s;
  TripRecord t = plain.trip(0, 2, s);
  mtx_trip_connectors(t, *plain.h, s);
  const std::uint16_t straight_only = mtx_trip_straight_detour(t, *plain.h, s);
  EXPECT_EQ(straight_only, net_add_deviation(20, s));
  // A barrier across the line at B's longitude, its ends far south and a little north: the
  // detour goes round the nearer, northern end.
  Net barred({{1, 3}});
  barred.h->coords[1] = {kLon - 189, kLat - 30000};
  barred.h->coords[3] = {kLon - 189, kLat + 10000};
  TripRecord u = barred.trip(0, 2, s);
  u.loc_a_lon = kLon, u.loc_a_lat = kLat;
  u.loc_b_lon = kLon - 2 * 189, u.loc_b_lat = kLat;
  mtx_trip_connectors(u, *barred.h, s);
  const MtxCoord q = barred.h->coords[3];
  const std::uint16_t around_q = static_cast<std::uint16_t>(
      net_straight_line_distance(u.loc_a_lon, u.loc_a_lat, q.lon, q.lat, false) +
      net_straight_line_distance(u.loc_b_lon, u.loc_b_lat, q.lon, q.lat, false));
  EXPECT_EQ(mtx_trip_straight_detour(u, *barred.h, s), net_add_deviation(around_q, s));
}

}  // namespace
