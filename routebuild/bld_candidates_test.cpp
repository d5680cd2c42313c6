/*
 * Checks the weekly window summary on single sections first, then the whole candidate list against
 * location and order records that the fixture stores. The list tests put the locations, plot
 * orders that refer to them and compare the result through the plotted index, which shows both the
 * sorting and which orders were left out.
 */
#include "routebuild/bld_candidates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routebuild/bld_test_util.h"

namespace {

using route_test::location;
using route_test::pad;
using route_test::window;

TEST(WindowSummary, SharesHoursAndWeekdaysOfASection) {
  struct Case {
    const char* name;
    int open, close;
    const char* days;
    const char* hours;
    const char* marks;
    int am, pm;
  } cases[] = {
      {"office hours", 480, 1020, "XXXXX--", " 45:00", "XXXXX--", 44, 56},
      {"mornings", 420, 720, "X------", "  5:00", "X------", 100, 0},
      {"afternoons", 720, 900, "------X", "  3:00", "------X", 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationRecord l = location("A");
    window(l, 0, 0, c.open, c.close, c.days);
    BuildCandidate b;
    ASSERT_TRUE(bld_weekly_window_summary(l.route_class[0], b));
    EXPECT_EQ(std::string(b.hours, 6), c.hours);
    EXPECT_STREQ(b.weekdays, c.marks);
    EXPECT_EQ(b.am_share, c.am);
    EXPECT_EQ(b.pm_share, c.pm);
  }
  // No windows: no open time, the hours stay zero bytes.
  LocationRecord none = location("B");
  BuildCandidate b;
  EXPECT_FALSE(bld_weekly_window_summary(none.route_class[0], b));
  EXPECT_EQ(b.hours[0], '\0');
  EXPECT_STREQ(b.weekdays, "-------");
}

TEST(WindowSummary, FrequencyClasses) {
  // The values sit on both sides of each class boundary; 1 and 0 share 'D', and a negative
  // frequency falls into 'E'.
  const std::pair<std::int16_t, char> cases[] = {{5, 'A'}, {4, 'A'}, {3, 'B'}, {2, 'C'}, {1, 'D'}, {0, 'D'}, {-1, 'E'}};
  for (const auto& [f, c] : cases) EXPECT_EQ(bld_frequency_class(f), c) << f;
}

class Candidates : public bld_test::Env {};

TEST_F(Candidates, HarderOrdersComeFirstAndADomicileDestinationListsTheOrigin) {
  put(location("D", "DOM"));
  LocationRecord wide = location("WIDE");
  window(wide, 0, 0, 0, 1440);
  put(wide);
  LocationRecord narrow = location("NARROW");
  window(narrow, 0, 0, 480, 600, "X------");
  put(narrow);
  put(location("SHUT"));  // no windows at all
  LocationRecord pick = location("PICK");
  window(pick, 0, 0, 480, 1020, "XXXXX--");
  put(pick);
  // Each row gives the id, origin, destination and frequency. O5 ends at the domicile D, so its
  // origin PICK is summarised, and O6 is dropped because its destination has no record.
  plot({{"O1", "D", "WIDE", 2}, {"O2", "D", "NARROW", 2}, {"O3", "D", "SHUT", 2}, {"O4", "D", "WIDE", 5},
        {"O5", "PICK", "D", 1}, {"O6", "D", "MISSING", 1}});
  const std::vector<BuildCandidate> c = bld_build_candidates();
  ASSERT_EQ(c.size(), 5u);  // MISSING cannot be read
  // Class A (frequency 5) first; within C the location without open time, then fewer hours.
  EXPECT_EQ(c[0].plotted, 3);
  // SHUT keeps zero bytes for its hours and so leads class C, followed by NARROW with 2:00 and
  // WIDE with 1440 * 7 minutes, or 168:00.
  EXPECT_EQ(c[1].plotted, 2);
  EXPECT_EQ(c[2].plotted, 1);
  EXPECT_EQ(c[3].plotted, 0);
  EXPECT_EQ(c[4].plotted, 4);
  EXPECT_EQ(std::string(c[4].location, 8), pad("PICK", 8));
  EXPECT_EQ(std::string(c[4].hours, 6), " 45:00");
  EXPECT_EQ(c[0].frequency, 5);
  EXPECT_EQ(std::string(c[3].hours, 6), "168:00");
}

TEST_F(Candidates, TheTypeDefaultsStandInForMissingWindowsAndTrailers) {
  // The id is '*' followed by the location type, which is how the candidate builder looks up
  // defaults. A has neither windows nor trailers, so both come from this record.
  LocationRecord defaults = location("*CUS");
  window(defaults, 0, 0, 480, 1020, "XXXXX--");
  std::memcpy(defaults.route_class[0].trailer_types[0], "T40", 3);
  std::memcpy(defaults.route_class[0].trailer_types[1], "T28", 3);
  put(defaults);
  put(location("D", "DOM"));
  put(location("A"));
  plot({{"O1", "D", "A", 1, "N01"}, {"O2", "D", "A", 1, "N02"}});
  map_state().orders.zone_filter[0] = 'N';
  std::memcpy(map_state().orders.zone_filter, "N02", 3);
  const std::vector<BuildCandidate> c = bld_build_candidates();
  ASSERT_EQ(c.size(), 1u);  // only the zone's order
  // The index still refers to the full plotted table, so the single remaining candidate has 1 and
  // not 0.
  EXPECT_EQ(c[0].plotted, 1);
  EXPECT_EQ(std::string(c[0].hours, 6), " 45:00");
  EXPECT_EQ(std::string(c[0].trailer_types[0]), "T40");
  EXPECT_EQ(std::string(c[0].trailer_types[1]), "T28");
  EXPECT_EQ(c[0].trailer_types[2][0], '\0');
}

}  // namespace
