/*
 * Checks the week nodes, the trailer type list, the three statistics sections and the node cache
 * against routes small enough to work out by hand. The fixture stores a few locations, two of them
 * in other time zones, and the tests build routes over them. Tests of a single node pass the route
 * straight to bld_route_week. Those of the full statistics must first save the routes and mark
 * their IDs, because bld_plotting_statistics reads both back from the shared state.
 */
#include "routebuild/bld_plotting_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/rec_param.h"
#include "routebuild/bld_test_util.h"
#include "shell/field_parse.h"

namespace {

using bld_test::kMonday;
using route_test::location;
using route_test::pad;
using route_test::RouteBuilder;

// Stands in for the time zone table with two fixed differences in minutes, one ahead and one
// behind; other zones are reported as not found.
bool zone_minutes(const char zone[3], std::int16_t* minutes) {
  if (std::memcmp(zone, "EST", 3) == 0) return *minutes = 60, true;
  if (std::memcmp(zone, "MTN", 3) == 0) return *minutes = -120, true;
  return false;
}

// Gives the tests a domicile D, two plain stops A and B, and the stops E and W, whose clocks run
// ahead of and behind D's.
class PlottingStatistics_ : public bld_test::Env {
 protected:
  void SetUp() override {
    bld_test::Env::SetUp();
    put(location("D", "DOM"));
    put(location("A"));
    put(location("B"));
    LocationRecord east = location("E");
    std::memcpy(east.time_zone, "EST", 3);
    put(east);
    LocationRecord west = location("W");
    std::memcpy(west.time_zone, "MTN", 3);
    put(west);
    // Installed so that the zone differences come from the function above and the expected times
    // can be worked out from its two values.
    rec_state().time_zone_lookup = zone_minutes;
  }
  // D -> `at` reached `drive` minutes after a dispatch on `date` at `time` -> D.
  RouteRecord out_and_back(const std::string& id, const std::string& at, int drive, std::int16_t date = kMonday,
                           std::int16_t time = 0) {
    RouteBuilder b(id, date, time);
    b.stop("D").stop(at, drive).stop("D", 30);
    // Picked up at the first stop and delivered at the second with a weight of 100, so the node
    // gets one delivery line and no pickup line.
    b.order("O" + id, 0, 1, 100);
    return b.r;
  }
  // The first weekday with a stop in the given half, or -1 when that half is empty all week.
  static int day_of(const RouteWeekNode& n, bool morning) {
    for (int d = 0; d < 7; ++d)
      if ((morning ? n.am[d] : n.pm[d]) != 0) return d;
    return -1;
  }
};

// The dispatch is at minute 0, so `drive` is also the arrival on D's clock. For E, 1410 + 60 =
// 1470 minutes is one whole day and 30 minutes, which gives 00:30 on Tuesday.
TEST_F(PlottingStatistics_, AStopCountsInTheHalfAndOnTheWeekdayItIsReached) {
  struct Case {
    const char* name;
    std::string at;
    int drive;
    std::int16_t date;
    bool morning;
    int weekday;
    const char* time;
  } cases[] = {
      {"11:59 is morning", "A", 719, kMonday, true, 0, "11:59"},
      {"12:00 is afternoon", "A", 720, kMonday, false, 0, "12:00"},
      // 23:30 by the first stop's clock is 00:30 on the next weekday an hour ahead.
      {"an hour ahead", "E", 1410, kMonday, true, 1, "00:30"},
      // Over a week after a Sunday dispatch: eight days on is a Monday.
      {"past the week", "A", 8 * 1440 + 60, std::int16_t(kMonday + 6), true, 0, "01:00"},
      // Two hours behind at 01:00: 23:00 on the weekday before.
      {"behind the first stop's clock", "W", 60, std::int16_t(kMonday + 2), false, 1, "23:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RouteWeekNode n = bld_route_week(out_and_back("R1", c.at, c.drive, c.date));
    EXPECT_EQ(day_of(n, c.morning), c.weekday);
    // The other half must be empty, which also shows that the return is not counted: in the 11:59
    // case it falls after noon.
    EXPECT_EQ(day_of(n, !c.morning), -1);
    // Dispatch, delivery and return are the least a route can give here; the indexing below
    // depends on it.
    ASSERT_GE(n.events.size(), 3u);
    EXPECT_EQ(std::string(n.events[0].label, 8), "DISPATCH");
    EXPECT_EQ(std::string(n.events[1].label, 10), pad("OR1", 10));
    EXPECT_EQ(n.events[1].kind, 'D');
    EXPECT_EQ(std::string(n.events[1].time, 5), c.time);
    EXPECT_EQ(n.events[1].stop, 1);
    EXPECT_EQ(std::string(n.events.back().label, 6), "RETURN");
  }
}

// PD has both ends after the first stop and so gets two lines, yet its 250 is added at the
// delivery only: 250 + 100 = 350. DL is loaded at the first stop, which lists no orders, so PD's
// is the single pickup line.
TEST_F(PlottingStatistics_, AnOrderCountsOnceWhateverStopsOfTheRouteItUses) {
  RouteBuilder b("R1", kMonday, 480);
  b.stop("D").stop("A", 30).stop("B", 30).stop("D", 30);
  b.order("PD", 1, 2, 250);  // picked up at A, dropped at B
  b.order("DL", 0, 2, 100);
  const RouteWeekNode n = bld_route_week(b.r);
  EXPECT_EQ(n.weight, 350);
  int pickups = 0;
  for (const StopEvent& e : n.events) pickups += e.kind == 'B';
  EXPECT_EQ(pickups, 1);
  // Stop events carry their own stop: PD's pick-up at A, both deliveries at B.
  for (const StopEvent& e : n.events)
    if (e.kind != 0) {
      // The domicile is stop 0, so A is 1 and B is 2.
      EXPECT_EQ(e.stop, e.kind == 'B' ? 1 : 2) << e.label;
    }
}

TEST_F(PlottingStatistics_, TrailerTypesMergeSortedWithoutRepeats) {
  char list[kBldTrailerList + 1] = {};
  for (const char* t : {"T40", "T28", "T40"}) bld_merge_trailer_type(t, list);
  EXPECT_STREQ(list, "T28,T40");
  bld_merge_trailer_type("A10", list);
  EXPECT_STREQ(list, "A10,T28,T40");
  // Fifteen at most: a sixteenth that sorts last is left out.
  char full[kBldTrailerList + 1] = {};
  // Adds T10 to T25 in rising order, so the sixteenth, T25, is the one dropped.
  for (int i = 0; i < 16; ++i) {
    const std::string t = "T" + std::to_string(10 + i);
    bld_merge_trailer_type(t.c_str(), full);
  }
  // Fifteen types of three characters and fourteen commas make 59, and the last type starts at 14
  // * 4 = 56.
  EXPECT_EQ(std::strlen(full), 59u);
  EXPECT_EQ(std::string(full + 56, 3), "T24");
}

// R1 is marked before R2 but dispatched two days later, so the base date has to be the earliest
// date and not the first one found.
TEST_F(PlottingStatistics_, MarkedRoutesGiveTheCurrentSectionAndTheNewIdRow) {
  RouteRecord r1 = out_and_back("R1", "A", 60, kMonday + 2, 480);
  // The asterisk makes the next three characters a trailer type, which then appears in the
  // section's list.
  std::memcpy(r1.trailers[0].trailer_id, "*T40  ", 6);
  RouteRecord r2 = out_and_back("R2", "B", 60, kMonday, 480);
  std::memcpy(r2.trailers[0].trailer_id, "TRL001", 6);  // a trailer, not a type
  save(r1);
  save(r2);
  // An undated route gives the grid no day to start from.
  RouteRecord undated = out_and_back("R0", "A", 60, INT16_MIN, 480);
  save(undated);
  // RX is not on file: it is left out, R2 after it still counts.
  mark({"R0", "R1", "RX", "R2"});
  auto s = bld_plotting_statistics(-1, 3, -1);
  // Three readable routes and the row for a new one; the nodes keep the order in which the routes
  // were marked.
  ASSERT_EQ(s->nodes.size(), 4u);
  EXPECT_STREQ(s->nodes[1].id, "R1    ");
  EXPECT_STREQ(s->nodes[2].id, "R2    ");
  EXPECT_TRUE(s->nodes[3].is_new());
  EXPECT_EQ(s->current.routes, 3);
  // The undated route counts here too: three orders of 100.
  EXPECT_EQ(s->current.weight, 300);
  EXPECT_EQ(s->base_date, kMonday);
  EXPECT_STREQ(s->current.trailers, "T40");
  EXPECT_EQ(std::string(s->nodes[2].trailer, 3), "   ");
  EXPECT_EQ(std::string(s->current.hours), "   4:30");  // three routes of 1:30
  EXPECT_EQ(s->candidate_row, 3);
  // Chosen and route start at 0 and not at the expected -1, so a value that was never handed back
  // would show.
  std::int16_t chosen = 0, row = 0, route = 0;
  bld_free_plotting_statistics(s, chosen, row, route);
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(route, -1);
  EXPECT_FALSE(s);
}

// An empty list still has to give a row to plot on and a day for the grid to start from.
TEST_F(PlottingStatistics_, WithoutMarkedRoutesOnlyNewIdAndTodayAsTheBaseDate) {
  mark({});
  auto s = bld_plotting_statistics(-1, 0, -1);
  ASSERT_EQ(s->nodes.size(), 1u);
  EXPECT_TRUE(s->nodes[0].is_new());
  EXPECT_EQ(s->current.routes, 0);
  char date[9], clock[9];
  txt_now_date_time(date, clock);
  std::int16_t today = 0;
  ASSERT_EQ(fld_parse_date(date, &today), 0);
  EXPECT_EQ(s->base_date, today);
}

TEST_F(PlottingStatistics_, TheRoutersZoneRecordGivesRouterAndAverages) {
  ZoneStatisticsRecord z;
  std::memset(&z, 0, sizeof z);
  // The key the lookup builds for zone class 0 and a filter covering all zones; it has to match in
  // all seven characters.
  std::memcpy(z.key, "zon1***", 7);
  z.minutes = 4 * 600;
  z.distance = 1000;
  z.weight = 4000;
  z.routes = 4;
  std::memcpy(z.trailer_types, "T28,T40", 7);
  ASSERT_EQ(rec_param_access('z', 'w', env_state().file, &z, 7, 7), 0);
  mark({});
  auto s = bld_plotting_statistics(-1, 0, -1);
  EXPECT_EQ(s->router.miles, 1000);
  EXPECT_EQ(s->router.routes, 4);
  EXPECT_EQ(s->averages.miles, 250);
  EXPECT_EQ(s->averages.weight, 1000);
  EXPECT_EQ(s->router.shown, 4000);
  // 2400 minutes are 40:00 in seven characters, while the average of 600 minutes is written in
  // six.
  EXPECT_STREQ(s->router.hours, "  40:00");
  EXPECT_STREQ(s->averages.hours, " 10:00");
  EXPECT_EQ(std::string(s->router.trailers, 7), "T28,T40");
  // Changing the kind swaps the header as well; a kind outside 0..3 has no quantity and gives -1.
  bld_set_quantity_kind(*s, 2);
  EXPECT_STREQ(s->quantity_header, "  Pieces");
  EXPECT_EQ(bld_quantity_of_kind(7, 1, 2, 3, 4), -1);
}

// The width leaves out the terminator. Zero minutes give blanks, 100000 minutes fill seven
// characters exactly as 1666:40, and 6000000 minutes would need 100000:00, so the field is filled
// with asterisks.
TEST(PlottingHours, TheHoursTextFitsItsField) {
  struct Case {
    std::int32_t minutes;
    int width;
    const char* text;
  } cases[] = {{2700, 6, " 45:00"}, {0, 6, "      "}, {45, 6, "  0:45"}, {100000, 7, "1666:40"},
               {6000000, 7, "*******"}, {-90, 6, " -1:30"}};
  for (const Case& c : cases) {
    char out[16];
    bld_hours_text(c.minutes, out, c.width);
    EXPECT_STREQ(out, c.text) << c.minutes;
  }
}

TEST_F(PlottingStatistics_, ARouteWeekIsBuiltAgainOnlyWhenItsRouteChanged) {
  RouteRecord r1 = out_and_back("R1", "A", 60, kMonday, 480);
  save(r1);
  mark({"R1"});
  auto first = bld_plotting_statistics(-1, 0, -1);
  EXPECT_EQ(bld_state().weeks.entries.size(), 1u);
  // A rebuild allocates the new record while the old one is still held, so an unchanged address
  // shows that the kept node was used.
  const RouteRecord* kept = bld_state().weeks.entries.begin()->second.route.get();
  auto again = bld_plotting_statistics(-1, 0, -1);
  EXPECT_EQ(bld_state().weeks.entries.begin()->second.route.get(), kept);
  // Moved to the afternoon: built again.
  r1.stops[r1.sequence[1]].drive_minutes = 300;
  // The statistics read the route from the file, so the change has to be saved before it can be
  // seen.
  save(r1);
  auto moved = bld_plotting_statistics(-1, 0, -1);
  // 480 + 300 = 780 minutes is 13:00, so the stop leaves Monday's morning count for the afternoon
  // one.
  EXPECT_EQ(moved->nodes[0].pm[0], 1);
  EXPECT_EQ(moved->nodes[0].am[0], 0);
}

}  // namespace
