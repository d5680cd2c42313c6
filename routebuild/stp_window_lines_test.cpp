/*
 * Checks that window lines are appended behind a route's stop events and come off again without
 * touching those events. The fixture stores the locations, each test builds one route on a Monday
 * base date, and the day offset then selects the weekday whose windows are looked up.
 */
#include "routebuild/stp_window_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routebuild/bld_test_util.h"

namespace {

using bld_test::kMonday;
using route_test::location;
using route_test::pad;
using route_test::RouteBuilder;

class WindowLines : public bld_test::Env {
 protected:
  void SetUp() override {
    bld_test::Env::SetUp();
    put(location("D", "DOM"));
    put(location("A"));
    // C is given a window from minute 420 to 1020 on the first five weekdays. Counted from the
    // Monday base, offset 1 falls on an open day and offset 5 on Saturday, a closed one.
    LocationRecord c = location("C");
    route_test::window(c, 0, 0, 420, 1020, "XXXXX--");
    put(c);
  }
  // A weight of 0 leaves the order out, so the route still has events but no quantities.
  PlottingStatistics stats(int events_customers = 1, std::int32_t weight = 100) {
    RouteBuilder b("R1", kMonday, 480);
    b.stop("D");
    for (int i = 0; i < events_customers; ++i) b.stop("A", 30);
    b.stop("D", 30);
    if (weight > 0) b.order("O1", 0, 1, weight);
    PlottingStatistics s;
    s.nodes.push_back(bld_route_week(b.r));
    s.base_date = kMonday;
    return s;
  }
  static std::string label(const StopEvent& e) { return std::string(e.label, 12); }
};

TEST_F(WindowLines, TheWindowsOfTheChosenWeekdayFollowTheStopEvents) {
  struct Case {
    const char* name;
    int day_offset;
    std::vector<std::string> lines;
  } cases[] = {
      {"Saturday", 5, {pad("WINDOW for", 12), pad("No Windows", 12)}},
      {"Tuesday", 1, {pad("WINDOW for", 12), "   07:00 -  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlottingStatistics s = stats();
    s.day_offset = std::int16_t(c.day_offset);
    const std::size_t events = s.nodes[0].events.size();  // DISPATCH, O1, RETURN
    // Three events before the call give 2, the position of RETURN and not of a window line.
    EXPECT_EQ(stp_window_lines(s, pad("C", 8).c_str(), 0), int(events) - 1);
    const auto& e = s.nodes[0].events;
    ASSERT_EQ(e.size(), events + c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(label(e[events + i]), c.lines[i]);
    EXPECT_EQ(std::string(e[events].location, 8), pad("C", 8));
    if (c.day_offset == 1) {
      EXPECT_EQ(std::string(e[events + 1].location, 8), "17:00   ");
    }
    // Taken off again, and a second time harmlessly.
    stp_free_window_lines(s.nodes[0]);
    EXPECT_EQ(s.nodes[0].events.size(), events);
    stp_free_window_lines(s.nodes[0]);
    EXPECT_EQ(s.nodes[0].events.size(), events);
  }
}

TEST_F(WindowLines, ARouteWithoutQuantitiesGetsNone) {
  PlottingStatistics s = stats(1, 0);
  s.day_offset = 1;
  const std::size_t events = s.nodes[0].events.size();
  // Row 0 is turned away for its zero load, and row 4 below because there is only one node.
  EXPECT_EQ(stp_window_lines(s, pad("C", 8).c_str(), 0), 0);
  EXPECT_EQ(s.nodes[0].events.size(), events);
  EXPECT_EQ(stp_window_lines(s, pad("C", 8).c_str(), 4), 0);  // no such row
}

TEST_F(WindowLines, AnOrderCalledLikeTheHeadingIsNotTakenForIt) {
  // Lines are removed from where they were put, whatever the events' labels say.
  PlottingStatistics s = stats();
  // Event 1 is the order's own line. A removal that searched for the heading text would stop here
  // and take RETURN off as well.
  std::memcpy(s.nodes[0].events[1].label, "WINDOW for  ", 12);
  const std::size_t events = s.nodes[0].events.size();
  s.day_offset = 1;
  stp_window_lines(s, pad("C", 8).c_str(), 0);
  stp_free_window_lines(s.nodes[0]);
  EXPECT_EQ(s.nodes[0].events.size(), events);
}

TEST_F(WindowLines, AnUnreadableLocationSaysSo) {
  PlottingStatistics s = stats();
  s.day_offset = 1;
  const std::size_t events = s.nodes[0].events.size();
  stp_window_lines(s, pad("NONE", 8).c_str(), 0);
  // The heading is appended before the location is read, so a failed read still adds two lines.
  ASSERT_EQ(s.nodes[0].events.size(), events + 2);
  EXPECT_EQ(label(s.nodes[0].events.back()), pad("Read Error", 12));
}

}  // namespace
