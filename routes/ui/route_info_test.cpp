/*
 * Checks route figures against one small sample route whose numbers can be added by hand. The
 * per-route values and the stop figures are computed straight from that record, while the totals
 * run reads saved copies of it from a route file, first all of them and then one marked id. The
 * fixture stores a location for D only, which is the one the costing looks up as the first stop.
 */
#include "routes/ui/route_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/rec_access.h"
#include "routes/route_test_util.h"
#include "routes/ui/stop_info.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;

class RouteInfo : public route_test::EnvFixture {
 protected:
  void SetUp() override {
    route_test::EnvFixture::SetUp();
    sch_work_reset();
    put(route_test::location("D", "DOM"));
  }
  void TearDown() override {
    sch_work_reset();
    route_test::EnvFixture::TearDown();
  }
};

// D -> A -> B -> D with orders picked up at D (two) and at A (one), a break and a layover.
RouteRecord sample(const std::string& id = "R1", char type = 'L') {
  RouteBuilder b(id, 14002, 480);
  b.stop("D").stop("A", 30, 10, 20, "S ", 150).stop("", 0, 0, 30, "BR").stop("B", 40, 0, 15, "S ", 200);
  b.stop("", 0, 0, 600, "LO").stop("D", 50, 0, 0, "S ", 250);
  // Order positions count every entry in the sequence, breaks included, so B is 3 here.
  b.order("O1", 0, 1, 100).order("O2", 0, 3, 250).order("O3", 1, 3, 70);
  b.r.route_type = type;
  b.r.stops[b.r.sequence[1]].window_mark = 'S';
  return b.r;
}

TEST_F(RouteInfo, ValuesCountTheStopsBetweenTheEndsAndTheLoadLeavingTheFirstStop) {
  RouteInfoValues v;
  rte_route_info_values(sample(), v);
  EXPECT_EQ(v.stops, 2);
  EXPECT_EQ(v.distance, 60);  // 600 tenths
  EXPECT_EQ(v.weight, 350);
  RouteInfoValues out_and_back;
  rte_route_info_values(RouteBuilder("R2", 14002, 480).stop("D").stop("D", 30).r, out_and_back);
  EXPECT_EQ(out_and_back.stops, 0);
}

TEST_F(RouteInfo, TotalsAddEveryRouteOrOnlyTheMarkedOnes) {
  KeyedFile* f = route_file();
  ASSERT_LE(rte_save_route(f, sample("R1")), 1);
  ASSERT_LE(rte_save_route(f, sample("R2", 'T')), 1);
  ASSERT_LE(rte_save_route(f, sample("R3", 'R')), 1);  // a relay: no stops, no orders
  auto list = app_new_record_list('r', 6, 0, f, 1500);
  // Only layovers are left out of on-duty time, which isolates that setting in the check on 1800
  // minutes below.
  env_state().header.include_layovers = 'N';
  env_state().header.include_breaks = 'Y';
  env_state().header.include_wait = 'Y';
  RouteTotals t;
  rte_totals_over_routes(*list, t);
  EXPECT_EQ(t.routes, 3);
  EXPECT_EQ(t.locals, 1);
  EXPECT_EQ(t.teams, 1);
  EXPECT_EQ(t.shuttles, 1);
  EXPECT_EQ(t.stops, 4);
  EXPECT_EQ(t.orders, 6);
  EXPECT_EQ(t.weight, 700);
  EXPECT_EQ(t.drive, 3 * 120);
  EXPECT_EQ(t.distance, 3 * 600);
  EXPECT_EQ(t.breaks, 90);
  EXPECT_EQ(t.layover, 1800);
  EXPECT_EQ(t.service, 105);
  EXPECT_EQ(t.wait, 30);
  EXPECT_EQ(t.soft_windows, 3);
  EXPECT_EQ(t.total, 360 + 30 + 105 + 90 + 1800);
  EXPECT_EQ(t.on_duty, t.total - 1800);
  EXPECT_STREQ(t.layover_text, "   30:00");

  // Marked: only R2.
  std::memcpy(list->ids, "R2    ", 6);
  list->ids_used = 6;
  list->mode = kListMarked;
  // The totals are reused from the first run, so a count of 1 also proves they are cleared at the
  // start.
  rte_totals_over_routes(*list, t);
  EXPECT_EQ(t.routes, 1);
  EXPECT_EQ(t.teams, 1);
  EXPECT_EQ(t.orders, 3);
  EXPECT_STREQ(t.break_text, "     :30");
}

TEST(StopInfo, FiguresCountOrdersDeliveredAtTheClickedStop) {
  const RouteRecord r = sample();
  StopInfoFigures f;
  EXPECT_FALSE(stp_stop_info_figures(r, 0, f));  // the route's start
  // Stop numbers skip the break, so B is 2 although its sequence position is 3. Its deliveries
  // weigh 250 + 70 = 320.
  ASSERT_TRUE(stp_stop_info_figures(r, 2, f));   // B: O2 and O3 delivered there
  EXPECT_EQ(std::string(f.route_id, 6), "R1    ");
  EXPECT_EQ(std::string(f.location, 8), pad("B", 8));
  EXPECT_EQ(f.weight, 320);
  ASSERT_TRUE(stp_stop_info_figures(r, 1, f));
  EXPECT_EQ(f.weight, 100);
  EXPECT_FALSE(stp_stop_info_figures(r, 9, f));
}

}  // namespace
