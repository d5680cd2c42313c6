#include "routes/ui/route_detail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routes/route_test_util.h"
#include "schedule/sch_state.h"
#include "schedule/windows_setup.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;

constexpr std::int16_t kMonday = 14002;

class RouteDetail : public route_test::EnvFixture {
 protected:
  void SetUp() override {
    route_test::EnvFixture::SetUp();
    sch_work_reset();
    LocationRecord d = route_test::location("D", "DOM");
    route_test::window(d, 0, 0, 0, 1439);
    put(d);
    LocationRecord a = route_test::location("A");
    std::memcpy(a.identifier, pad("ALPHA FOODS", 24).data(), 24);
    put(a);
  }
  void TearDown() override {
    sch_work_reset();
    route_test::EnvFixture::TearDown();
  }
  static char at(const kit::Form& f, int row, int square) {
    return f.lines[std::size_t(row)][std::size_t(kRteDetailFirstSquare + square)];
  }
  static std::uint8_t attr(const kit::Form& f, int row, int square) {
    return f.attrs[std::size_t(row)][std::size_t(kRteDetailFirstSquare + square)];
  }
};

// Monday 08:30; A reached at 09:10, waits 25 minutes and serves 40.
RouteRecord to_a() { return RouteBuilder("R1", kMonday, 510).stop("D").stop("A", 40, 25, 40).stop("D", 30).r; }

TEST_F(RouteDetail, MarksArrivalWaitAndServiceInHalfHourSquares) {
  // A has no windows of its own: its type's template holds 09:00-10:00 on Mondays only.
  kit::Form none;
  EXPECT_EQ(rte_route_detail_chart(to_a(), none), "Default locations on this route have been deleted!");

  LocationRecord tmpl = route_test::location("*CUS");
  route_test::window(tmpl, 0, 0, 540, 600, "X      ");
  put(tmpl);
  sch_work_reset();
  kit::Form f;
  ASSERT_EQ(rte_route_detail_chart(to_a(), f), "");
  ASSERT_EQ(f.lines.size(), 4u);
  EXPECT_EQ(f.lines[0].substr(0, 19), "St Arriv Identifier");
  EXPECT_EQ(f.lines[0].substr(29, 12), "MON........6");
  EXPECT_EQ(f.lines[0].substr(29 + 48, 3), "TUE");
  EXPECT_EQ(f.lines[2].substr(0, 20), "01  9:10 ALPHA FOODS");
  EXPECT_EQ(at(f, 2, 18), '+');  // 09:10 lies in the square of 09:00
  EXPECT_EQ(attr(f, 2, 18), 0x0F);
  EXPECT_EQ(at(f, 2, 19), 'S');  // 25 minutes of wait make no square, 40 of service one
  EXPECT_EQ(at(f, 2, 20), '.');
  EXPECT_EQ(at(f, 2, 17), '.');
  EXPECT_EQ(at(f, 2, 48 + 18), '.');  // no window on Tuesday
  EXPECT_EQ(f.lines[2].size(), std::size_t(kRteDetailFirstSquare + kRteDetailSquares));
}

TEST_F(RouteDetail, WindowsPastMidnightAndTheWeekEndStayOnTheChart) {
  LocationRecord a = route_test::location("A");
  route_test::window(a, 0, 0, 1380, 120, "XXXXXXX");  // 23:00 to 02:00 every day
  put(a);
  sch_work_reset();
  RouteRecord r = to_a();
  r.stops[r.sequence[2]].drive_minutes = 20000;  // back far past the week's end
  kit::Form f;
  ASSERT_EQ(rte_route_detail_chart(r, f), "");
  EXPECT_EQ(at(f, 2, 46), '\xB0');  // Monday 23:00
  EXPECT_EQ(at(f, 2, 48 + 3), '\xB0');  // Tuesday 01:30, the same window
  EXPECT_EQ(at(f, 2, 48 + 4), '.');
  for (const auto& line : f.lines) EXPECT_LE(line.size(), std::size_t(kRteDetailFirstSquare + kRteDetailSquares));

  // A missing stop location ends the chart with its stop number.
  RouteRecord gone = RouteBuilder("R2", kMonday, 510).stop("D").stop("A", 10).stop("Z", 10).stop("D", 10).r;
  kit::Form g;
  EXPECT_EQ(rte_route_detail_chart(gone, g), "The location corresponding to STOP 2 on this route has been deleted!");
}

// The chart and the scheduling engine read a window's weekday bytes by one rule: only 255
// closes a day; 251 (an open day) and a domicile's day count (0..250) keep it open.
TEST_F(RouteDetail, WeekdayBytesOpenTheDaysTheEngineOpens) {
  LocationRecord a = route_test::location("A");
  route_test::window(a, 0, 0, 540, 600, "XXXXXXX");
  const std::uint8_t days[7] = {kLocDayOpen, kLocDayClosed, 0, 3, 250, kLocDayClosed, kLocDayOpen};
  std::memcpy(a.route_class[0].windows[0].days, days, 7);
  put(a);
  kit::Form f;
  ASSERT_EQ(rte_route_detail_chart(to_a(), f), "");
  const std::uint8_t mask = sch_weekday_mask(days);
  for (int d = 0; d < 7; ++d) {
    SCOPED_TRACE(d);
    // Monday's squares carry the arrival, which is inside the window when it is drawn.
    const bool drawn = d == 0 ? attr(f, 2, 18) == 0x0F : at(f, 2, 48 * d + 18) == '\xB0';
    EXPECT_EQ(drawn, days[d] != kLocDayClosed);
    EXPECT_EQ((mask & (0x80 >> d)) != 0, drawn);
  }
}

}  // namespace
