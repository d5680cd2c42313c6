#include "routes/route_copy_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/app_process.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/route_test_util.h"

namespace {

using route_test::RouteBuilder;

std::string stops(const RouteRecord& r) {
  std::string s;
  for (int p = 0; p < r.stop_count; ++p) {
    std::string l(r.stops[r.sequence[p]].location, 8);
    s += (p ? "," : "") + l.substr(0, l.find(' '));
  }
  return s;
}

std::string ends(const RouteRecord& r, const RouteOrderEntry& e) {
  auto loc = [&](std::uint8_t s) {
    std::string l(r.stops[s].location, 8);
    return l.substr(0, l.find(' '));
  };
  return loc(e.pickup_slot) + ">" + loc(e.delivery_slot);
}

// Answers the questions in turn; records what was asked.
struct Answers {
  std::vector<int> positions;
  std::vector<std::string> asked;
  RteStopChooser chooser() {
    return [this](const RouteRecord&, const RouteOrderEntry&, const char*, const char*, bool delivery, int pickup) {
      asked.push_back(delivery ? "delivery after " + std::to_string(pickup) : "pickup");
      if (positions.empty()) return -1;
      const int p = positions.front();
      positions.erase(positions.begin());
      return p;
    };
  }
};

// Source: D, P, Q, D with an order P>Q (entry 0) and one D>Q (entry 1).
RouteBuilder source() {
  RouteBuilder b("S1");
  b.stop("D").stop("P").stop("Q").stop("D");
  b.order("PQ", 1, 2, 100).order("DQ", 0, 2, 50);
  return b;
}

TEST(RouteCopyOrders, AnEmptyTargetBecomesTheOrdersRoundTrip) {
  RouteBuilder s = source(), t("T1");
  std::uint8_t flags[kRouteOrders] = {1};
  RteCopyRun run;
  Answers a;
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, flags, a.chooser(), run), 1);
  EXPECT_EQ(stops(t.r), "P,Q,P");
  EXPECT_EQ(t.r.orders[0].pickup_slot, 0);
  EXPECT_EQ(t.r.orders[0].delivery_slot, 1);
  EXPECT_TRUE(run.placed[0]);
  EXPECT_TRUE(a.asked.empty());
  // The same order again merges and sums.
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, flags, a.chooser(), run), 1);
  EXPECT_TRUE(run.merged);
  EXPECT_EQ(t.r.orders[0].weight, 200);
  EXPECT_EQ(stops(t.r), "P,Q,P");
  // A merge past the maximum weight is refused and changes nothing.
  t.r.orders[0].weight = 999950;
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, flags, a.chooser(), run), 0);
  EXPECT_EQ(run.status, kRteOrderOverMaximum);
  EXPECT_EQ(t.r.orders[0].weight, 999950);
}

TEST(RouteCopyOrders, StopsFoundOnceOrChosenAndTheDeliveryOnlyBehindThePickup) {
  // Target D, Q, X, D: the pick-up D of order DQ occurs once (the last stop, at the first's
  // location, is not counted) and Q once behind it: nothing is asked.
  RouteBuilder s = source(), t("T1");
  t.stop("D").stop("Q").stop("X").stop("D");
  std::uint8_t flags[kRouteOrders] = {0, 1};
  RteCopyRun run;
  Answers a;
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, flags, a.chooser(), run), 1);
  EXPECT_TRUE(a.asked.empty());
  EXPECT_EQ(ends(t.r, t.r.orders[0]), "D>Q");

  // Order P>Q: P is not on the route: asked, new before X (2); Q stands only before P now, so
  // the delivery is asked for: a choice before the pick-up is asked again, then before D (4).
  std::uint8_t pq[kRouteOrders] = {1};
  a.positions = {2, 1, 4};
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, pq, a.chooser(), run), 1);
  EXPECT_EQ(a.asked, (std::vector<std::string>{"pickup", "delivery after 2", "delivery after 2"}));
  EXPECT_EQ(stops(t.r), "D,Q,P,X,Q,D");
  EXPECT_EQ(ends(t.r, t.r.orders[1]), "P>Q");
  EXPECT_EQ(rte_check_route(t.r), 0);
}

TEST(RouteCopyOrders, ACancelledOrderLeavesTheTargetAndTheRunGoesOn) {
  RouteBuilder s = source(), t("T1");
  t.stop("D").stop("X").stop("D");
  const RouteRecord before = t.r;
  std::uint8_t flags[kRouteOrders] = {1, 1};
  RteCopyRun run;
  Answers a;
  a.positions = {1, -1};  // P before X, then the delivery cancelled; order DQ: Q asked, before D (2)
  a.positions.push_back(2);
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, flags, a.chooser(), run), 0);
  EXPECT_FALSE(run.placed[0]);
  EXPECT_TRUE(run.placed[1]);
  EXPECT_EQ(stops(t.r), "D,X,Q,D");
  EXPECT_EQ(ends(t.r, t.r.orders[0]), "D>Q");
  EXPECT_FALSE(rte_entry_in_use(t.r.orders[1].pickup_slot));
  // A break ends the run before anything is copied.
  t.r = before;
  app_set_break_flag(1);
  EXPECT_EQ(rte_copy_marked_orders(s.r, t.r, flags, a.chooser(), run), 0);
  EXPECT_EQ(run.status, 900);
  EXPECT_EQ(std::memcmp(&t.r, &before, sizeof before), 0);
  app_status() = 0;
  app_set_break_flag(0);
}

}  // namespace
