#include "routes/ui/rte_insert_stop_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "platform/display/keys.h"
#include "routes/route_services.h"
#include "routes/route_test_util.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using ui_test::click;
using ui_test::keys;

class InsertStopWindow : public ui_test::Screen {
 protected:
  static RouteOrderEntry entry(const char* id) {
    RouteOrderEntry e;
    std::memset(&e, 0xFF, sizeof e);
    std::memcpy(e.order_id, pad(id, 10).data(), 10);
    return e;
  }
};

TEST_F(InsertStopWindow, TheChosenRowIsThePosition) {
  const RouteRecord t = RouteBuilder("T").stop("D").stop("X").stop("D").r;
  const RouteOrderEntry e = entry("PQ");
  const RteStopChooser choose = rte_insert_stop_window();
  keys({key::Down, key::Enter});
  EXPECT_EQ(choose(t, e, pad("P", 8).data(), pad("Q", 8).data(), true, 0), 1);
  EXPECT_TRUE(any_screen_has(" Insert Stop "));
  EXPECT_TRUE(any_screen_has("Add Destination Before Which Existing Stop"));
  EXPECT_TRUE(any_screen_has("origin > DI D       "));
  EXPECT_TRUE(any_screen_has("         01 X       "));
  keys({key::Esc});
  EXPECT_EQ(choose(t, e, pad("P", 8).data(), pad("Q", 8).data(), false, -1), -1);
}

// One click on a stop's ID chooses its row; a click elsewhere on the row only moves there.
TEST_F(InsertStopWindow, OneClickOnAStopsIdChoosesItsRow) {
  const RouteRecord t = RouteBuilder("T").stop("DEPOT").stop("XRAY").stop("YANKEE").stop("DEPOT").r;
  const RouteOrderEntry e = entry("PQ");
  click("YANKEE");
  EXPECT_EQ(rte_insert_stop_window()(t, e, pad("P", 8).data(), pad("Q", 8).data(), false, -1), 2);
}

// A delivery chosen at or before its pick-up is told over the window, which keeps its cursor,
// and asked again in the same window.
TEST_F(InsertStopWindow, ADeliveryBeforeItsPickUpIsToldOverTheWindowAndAskedAgain) {
  RouteRecord source = RouteBuilder("S").stop("D").stop("XRAY").stop("QUEBEC").stop("D").order("O1", 1, 2).r;
  RouteRecord target = RouteBuilder("T").stop("D").stop("XRAY").stop("YANKEE").stop("D").r;
  std::uint8_t flags[kRouteOrders] = {};
  flags[0] = 1;
  // XRAY is the pick-up (position 1): XRAY's row is refused, then one row down is YANKEE.
  keys({key::Down, key::Enter, key::Enter, key::Down, key::Enter});
  RteCopyRun run;
  rte_copy_marked_orders(source, target, flags, rte_insert_stop_window(), run);
  const std::string told = screen_with(message(645));
  EXPECT_NE(told.find(" Insert Stop "), std::string::npos) << told;
  EXPECT_NE(told.find("origin > 01"), std::string::npos) << told;
  ASSERT_TRUE(run.placed[0]);
  ASSERT_EQ(target.stop_count, 5);
  EXPECT_EQ(std::string(target.stops[target.sequence[2]].location, 8), pad("QUEBEC", 8));
  EXPECT_EQ(std::string(target.stops[target.sequence[3]].location, 8), pad("YANKEE", 8));
}

}  // namespace
