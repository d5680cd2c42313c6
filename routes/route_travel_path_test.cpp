#include "routes/route_travel_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "network/net_node.h"
#include "network/net_state.h"
#include "records/kf.h"
#include "routes/route_test_util.h"

namespace {

using route_test::pad;

// Nodes N1 .. N5 along a street going west, 1.0 apart; locations D, A, B, C on N1, N2, N4, N5.
struct TravelPath : route_test::EnvFixture {
  void SetUp() override {
    route_test::EnvFixture::SetUp();
    for (int i = 1; i <= 5; ++i) {
      NodeRecord n;
      std::memcpy(n.id, pad("N" + std::to_string(i), 8).data(), 8);
      net_node_defaults(n);
      n.longitude = 15000 + 200 * i;
      n.latitude = 425000;
      for (int to : {i - 1, i + 1}) {
        if (to < 1 || to > 5) continue;
        NetSlotFind f = net_insert_link_slot(n, pad("N" + std::to_string(to), 8).data());
        n.links[f.index].distance = 10;
        n.links[f.index].speed = 30;
        n.links[f.index].link_type = '3';
      }
      ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0);
    }
    place("D", 1);
    place("A", 2);
    place("B", 4);
    place("C", 5);
  }
  void TearDown() override {
    mtx_free();
    route_test::EnvFixture::TearDown();
  }
  void place(const std::string& id, int node) {
    LocationRecord l = route_test::location(id);
    std::memcpy(l.node, pad("N" + std::to_string(node), 8).data(), 8);
    l.longitude = 15000 + 200 * node + 20;
    l.latitude = 425020;
    put(l);
  }
};

TEST_F(TravelPath, EveryLegAlongTheNetworkAndTheStemsOnlyWhenShown) {
  const RouteRecord r = route_test::RouteBuilder().stop("D").stop("A").stop("B").stop("C").stop("D").r;
  std::vector<TravelPoint> points;
  ASSERT_EQ(rte_travel_path_points(r, points, true), 0);
  // D-A: D, N1, N2, A; A-B: A, N2, N3, N4, B; B-C: B, N4, N5, C; C-D: C, N5 .. N1, D.
  ASSERT_EQ(points.size(), 4u + 5u + 4u + 7u);
  EXPECT_EQ(points[0].x, 15220);  // D itself
  EXPECT_EQ(points[1].x, 15200);  // its node
  EXPECT_EQ(points[6].x, 15600);  // N3, on the way from A to B
  // Without the stems only A-B and B-C.
  ASSERT_EQ(rte_travel_path_points(r, points, false), 0);
  EXPECT_EQ(points.size(), 5u + 4u);
  EXPECT_EQ(points[0].x, 15420);  // A
}

TEST_F(TravelPath, AFailingLegEndsThePathWithItsStatus) {
  const RouteRecord r = route_test::RouteBuilder().stop("D").stop("A").stop("Z").stop("B").stop("D").r;
  std::vector<TravelPoint> points;
  EXPECT_EQ(rte_travel_path_points(r, points, true), kLocNotFound);
  EXPECT_EQ(app_status(), kLocNotFound);
  EXPECT_EQ(points.size(), 4u);  // D-A is kept
  // A location without a neighbourhood node.
  LocationRecord lone = route_test::location("L");
  lone.longitude = 15300;
  lone.latitude = 425300;
  put(lone);
  const RouteRecord r2 = route_test::RouteBuilder().stop("D").stop("L").stop("D").r;
  EXPECT_EQ(rte_travel_path_points(r2, points, true), kNetNoSuchNode);
  EXPECT_TRUE(points.empty());
}

TEST_F(TravelPath, ACustomerLayoverIsALegEnd) {
  // D, A, then a layover taken at B's place, then C: the path runs through B.
  const RouteRecord r =
      route_test::RouteBuilder().stop("D").stop("A").stop("B", 0, 0, 480, "LU").stop("C").stop("D").r;
  std::vector<TravelPoint> points;
  ASSERT_EQ(rte_travel_path_points(r, points, false), 0);
  ASSERT_EQ(points.size(), 5u + 4u);  // A-B and B-C, as with B a plain stop
  EXPECT_EQ(points[4].x, 15820);      // B itself ends the first leg
}

TEST_F(TravelPath, APlaceWithoutItsCoordinatesEndsThePathWith638) {
  // N3 loses its coordinate index record: the A-B leg passes it.
  std::uint8_t key[9] = {'b'};
  std::memcpy(key + 1, pad("N3", 8).data(), 8);
  ASSERT_EQ(kf_erase(env_state().file, key, 9), 0);
  const RouteRecord r = route_test::RouteBuilder().stop("D").stop("A").stop("B").stop("C").stop("D").r;
  std::vector<TravelPoint> points;
  EXPECT_EQ(rte_travel_path_points(r, points, true), 638);
  EXPECT_EQ(app_status(), 638);
  EXPECT_EQ(points.size(), 4u + 2u);  // D-A, then A and N2 before the hole
}

TEST_F(TravelPath, NoNetworkNoPath) {
  // An environment of locations only.
  for (int i = 1; i <= 5; ++i) {
    NodeRecord n;
    std::memcpy(n.id, pad("N" + std::to_string(i), 8).data(), 8);
    ASSERT_EQ(rec_access('n', 'e', env_state().file, &n, 9, 0), 0);
  }
  const RouteRecord r = route_test::RouteBuilder().stop("D").stop("A").stop("D").r;
  std::vector<TravelPoint> points;
  const std::int16_t rc = rte_travel_path_points(r, points, true);
  EXPECT_TRUE(rc == kTravelNoNetwork || rc == 190) << rc;
  EXPECT_TRUE(points.empty());
}

}  // namespace
