#include "routes/ui/layover_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "network/net_state.h"
#include "records/node_record.h"
#include "schedule/sch_test_util.h"

namespace {

using route_test::location;
using route_test::pad;
using route_test::put_word;
using route_test::RouteBuilder;

class LayoverSearch : public sch_test::SchFixture {
 protected:
  void TearDown() override {
    mtx_free();
    SchFixture::TearDown();
  }
  // The node chain with the domicile, customers and layovers on its nodes.
  void network() {
    node_chain();
    LocationRecord d = location("D", "DOM");
    put_word(d, 2648, 600);  // drive limit
    put_word(d, 2650, 900);  // on-duty limit
    std::memcpy(d.node, pad("N1", 8).data(), 8);
    put(d);
    for (auto [id, type, node] : {std::tuple{"A", "CUS", "N1"}, {"B", "CUS", "N2"}, {"L1", "LYV", "N2"},
                                  {"L2", "LYV", "N3"}, {"L3", "LYV", "NONE"}}) {
      LocationRecord l = location(id, type);
      std::memcpy(l.node, pad(node, 8).data(), 8);
      put(l);
    }
  }
};

TEST_F(LayoverSearch, RanksReachableLayoverLocationsByTheirDetour) {
  network();
  // 500 minutes of driving to A; the 200 to B would pass the 600-minute drive limit.
  RouteRecord r = RouteBuilder("R1", sch_test::kMonday, 480)
                      .stop("D")
                      .stop("A", 500)
                      .stop("", 0, 0, 600, "LO")
                      .stop("B", 200, 0, 0, "S ", 10)
                      .stop("D", 30)
                      .r;
  LayoverCandidate table[kLayoverCandidates];
  ASSERT_EQ(rte_layover_candidates(table, r, 2), 2);  // L3 has no way there
  EXPECT_EQ(std::string(table[0].location, 8), pad("L1", 8));
  EXPECT_EQ(table[0].detour, 0);  // on the way from A to B
  EXPECT_EQ(table[0].kind, 'D');
  EXPECT_EQ(std::string(table[1].location, 8), pad("L2", 8));
  EXPECT_EQ(table[1].detour, 40);  // 3.0 out, 2.0 back to B, less B's own 1.0
  EXPECT_GT(table[0].drive, 500);
  EXPECT_EQ(table[2].sort_key, INT32_MAX);

  // Nothing at the last position or outside the route.
  EXPECT_EQ(rte_layover_candidates(table, r, 4), 0);
  EXPECT_EQ(rte_layover_candidates(table, r, -1), 0);
  app_status() = 0;
}

}  // namespace
