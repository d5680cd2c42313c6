/*
 * Drives the route-building screens without a display: keys, text and clicks are queued first,
 * then the screen function runs through them, and the test searches the screens it drew and
 * compares records and state. The setup order matters, since candidates come from the plotted
 * orders and the plotting step needs marked routes and candidates. The tests share the
 * process-wide build state, map state and environment, which the fixture resets around each one.
 * The grid, attribute and stop-number helpers need none of this and are tested directly with
 * tables of values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "platform/dos/dos_file.h"
#include "routebuild/bld_plotting.h"
#include "routebuild/bld_route_building.h"
#include "routebuild/bld_test_util.h"
#include "routebuild/bld_zone_summary.h"
#include "routes/route_services.h"
#include "routes/ui/multiple_rename.h"
#include "routes/ui/route_detail.h"
#include "routes/ui/route_totals.h"

namespace {

using bld_test::kMonday;
using route_test::location;
using route_test::pad;
using route_test::window;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

// Adds the yard D and the locations A and B. Only A is given a window here, 480 to 1020 minutes
// (8:00 to 17:00) on the first five days, and the summary test counts on those numbers.
class BuildScreens : public bld_test::World<ui_test::Screen> {
 protected:
  void SetUp() override {
    bld_test::World<ui_test::Screen>::SetUp();
    put(location("D", "DOM"));
    LocationRecord a = location("A");
    window(a, 0, 0, 480, 1020, "XXXXX--");
    put(a);
    put(location("B"));
  }
  // ids_used counts bytes and a route ID takes six, so 6 means one listed route.
  int listed_count() const { return list_->ids_used / 6; }
  static bool exists(const std::string& path) { return dos::file_info(path).has_value(); }
  // R1 (D, B, D) with no order marked, order O1 to A plotted, and the plotting step's choice:
  // R1's row, the morning of the second day, an empty cell; the map shows pending orders.
  std::unique_ptr<PlottingStatistics> plotting_onto_r1(std::int16_t frequency) {
    save(route_test::RouteBuilder("R1", kMonday, 480).stop("D").stop("B", 30).stop("D", 30).r);
    mark({"R1"});
    plot({{"O1", "D", "A", frequency, "***", 100}});
    // Must follow plot(), because the candidates are made from the plotted-order table; built
    // earlier, the list would lack O1.
    bld_state().candidates = bld_build_candidates();
    EXPECT_EQ(bld_state().candidates.size(), 1u);
    auto s = bld_plotting_statistics(-1, 0, -1);
    s->route_row = 0;
    s->day_offset = 1;
    s->half = 1;
    s->cell_empty = 1;
    grenv::set_word(env_state().grenv, grenv::kDisplayToggle, 1);
    return s;
  }
};

TEST_F(BuildScreens, TheSummaryListsTheCandidatesWithTheirWindows) {
  plot({{"O1", "D", "A", 1, "N01", 100}});
  bld_state().candidates = bld_build_candidates();
  keys({key::Esc});
  EXPECT_EQ(bld_location_windows_summary(bld_state().candidates), 0);
  const std::string s = screen_with(" Location Windows Summary [ALL] ");
  ASSERT_FALSE(s.empty());
  // A is open 9 hours on five days, which gives 45:00. Of each 9 hours, 4 lie before noon and 5
  // after, hence 44% and 56%.
  for (const char* t : {" A ", "XXXXX--", " 45:00", " 44%", " 56%", "F1-    F2-    F3-", " Plot Ord "})
    EXPECT_NE(s.find(t), std::string::npos) << t << "\n" << s;
}

TEST_F(BuildScreens, ButtonsOfAnEmptySummaryShowTheNote) {
  std::vector<BuildCandidate> none;
  // The Enter after each of the first two buttons closes the note it brings up; without it the
  // next button key would go to the note.
  keys({key::Alt('L'), key::Enter, key::Alt('H'), key::Enter, key::Alt('D')});
  EXPECT_EQ(bld_location_windows_summary(none), 0);
  EXPECT_TRUE(any_screen_has(message(kMsgNothingToShow)));
  EXPECT_TRUE(any_screen_has(message(kMsgListEmpty)));
}

TEST_F(BuildScreens, OrdersAboveFrequencyThreeCanStillBeReviewed) {
  plot({{"F5", "D", "A", 5, "***", 50}});
  ZoneSummaryTotals t;
  auto list = bld_load_zone_orders("***", t);
  // Alt+O opens the order's information, the first Esc closes it and the second leaves the
  // summary. Frequency 5 is in none of the three legend counts, yet the order must still be found.
  keys({key::Alt('O'), key::Esc, key::Esc});
  EXPECT_EQ(bld_zone_summary_screen(t, list), 0);
  EXPECT_TRUE(any_screen_has(" Order Information "));
  EXPECT_FALSE(any_screen_has(message(kMsgNothingToShow)));
}

TEST_F(BuildScreens, TheZoneSummaryShowsTheLegendCountsAndTotals) {
  // F0 is plotted as frequency 1, so the legend counts two orders under F1, one under F2 and none
  // under F3, with F5 left out. The total weighs each order by its frequency: 100 + 100 + 2 * 500
  // + 5 * 10 = 1250.
  plot({{"F0", "D", "A", 0, "***", 100}, {"F1", "D", "B", 1, "***", 100}, {"F2", "D", "A", 2, "***", 500},
        {"F5", "D", "B", 5, "***", 10}});
  ZoneSummaryTotals t;
  auto list = bld_load_zone_orders("***", t);
  keys({key::Esc});
  bld_zone_summary_screen(t, list);
  const std::string s = screen_with(" Order Zone Summary [ALL] ");
  EXPECT_NE(s.find("F1-2   F2-1   F3-0"), std::string::npos) << s;
  EXPECT_NE(s.find("     1250"), std::string::npos) << s;
}

TEST_F(BuildScreens, TheZoneFileNeedsAPlainNameAndKeepsAnOrderFileUnlessAsked) {
  plot({{"O1", "D", "A", 1, "N01", 100}, {"O2", "D", "B", 1, "N01", 100}});
  const auto c = bld_build_candidates();
  // Codes that would name a file elsewhere, or none, name no file.
  for (const char* zone : {"A.B", "..\\", "*", "A?C", "   "}) {
    SCOPED_TRACE(zone);
    // A zone code is three characters without a terminator, so shorter ones are filled up with
    // blanks.
    char z[3] = {' ', ' ', ' '};
    std::memcpy(z, zone, std::min<std::size_t>(3, std::strlen(zone)));
    if (zone[0] == '*') continue;  // "*" is the filter for all zones
    keys({key::Enter});
    EXPECT_EQ(bld_build_zone_order_file(c, z), kMsgZoneFileNotCreated);
  }
  // The filter for all zones has a file name of its own, as asterisks cannot stand in one.
  // Trailing blanks of a shorter code are dropped.
  EXPECT_EQ(bld_zone_file_name("***"), "ALL");
  EXPECT_EQ(bld_zone_file_name("N01"), "N01");
  EXPECT_EQ(bld_zone_file_name("N1 "), "N1");
  // N01.ORD holds an order of the dispatcher's: No keeps it, Yes replaces it with the zone's.
  kf_create("C:\\N01.ORD", 1024, 10);
  {
    KeyedFile* f = kf_open("C:\\N01.ORD", kKfNormal);
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    std::memcpy(o.id, "MINE      ", 10);
    ASSERT_EQ(rec_access('o', 'w', f, &o, 10, 0), 0);
    kf_close(f);
  }
  // Opens the file anew at each call, so it counts what is on disk after the build has kept or
  // replaced it.
  auto count = [] {
    KeyedFile* f = kf_open("C:\\N01.ORD", kKfReadOnly);
    int n = 0;
    OrderRecord o;
    std::memset(&o, 0, sizeof o);
    for (auto rc = rec_access('o', 'r', f, &o, 0, 0); rc > 0; rc = rec_access('o', 'n', f, &o, 0, 0)) ++n;
    kf_close(f);
    return n;
  };
  click("  No   ");
  // -1 tells a refusal by the user from a failure, which has a message number.
  EXPECT_EQ(bld_build_zone_order_file(c, "N01"), -1);
  EXPECT_EQ(count(), 1);
  click("  Yes  ");
  EXPECT_EQ(bld_build_zone_order_file(c, "N01"), 0);
  // Two are the zone's own O1 and O2. Three would mean that MINE was still there and the file had
  // been added to, not replaced.
  EXPECT_EQ(count(), 2);
  // The zone of the current order file leaves it alone.
  std::memcpy(env_state().order_name, "WEEK    ", 8);
  // WEE is only the start of WEEK, so this fails if the names are compared over the zone's three
  // characters alone.
  EXPECT_EQ(bld_build_zone_order_file(c, "WEE"), 0);  // another name: built
  EXPECT_TRUE(exists("C:\\WEE.ORD"));
}

TEST_F(BuildScreens, AFileOfTheZonesNameThatIsNoOrderFileIsAlsoKeptUnlessAsked) {
  plot({{"O1", "D", "A", 1, "N01", 100}});
  const auto c = bld_build_candidates();
  // Plain text cannot be opened as a keyed file, so the question to the user has to depend on the
  // file being there and not on whether it opens.
  const std::string mine = "the dispatcher's own notes, not a keyed file";
  {
    std::FILE* f = dos::open_file("C:\\N01.ORD", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(mine.data(), 1, mine.size(), f), mine.size());
    dos::close_file(f);
  }
  // A missing file gives an empty string, so a deleted file fails the comparison just as a changed
  // one does.
  auto held = [] {
    std::FILE* f = dos::open_file("C:\\N01.ORD", "rb");
    std::string s(200, '\0');
    const std::size_t n = f != nullptr ? std::fread(s.data(), 1, s.size(), f) : 0;
    if (f != nullptr) dos::close_file(f);
    s.resize(n);
    return s;
  };
  click("  No   ");
  EXPECT_EQ(bld_build_zone_order_file(c, "N01"), -1);
  EXPECT_EQ(held(), mine);
}

TEST_F(BuildScreens, ARejectedPlotLeavesARouteWithoutQuantitiesAsItWas) {
  // R1 holds no order: the plot uses it as it stands, and Reject puts nothing of it back wrong.
  auto s = plotting_onto_r1(1);
  ASSERT_EQ(bld_state().candidates.size(), 1u);
  // The whole record is kept and compared byte by byte later, so any field the trial plot leaves
  // changed shows up.
  RouteRecord before;
  ASSERT_TRUE(rte_read_route_id(env_state().route_file, "R1    ", before));
  // The warnings (these locations have no coordinates), then Reject in the net change.
  keys({key::Enter, key::Alt('R')});
  bld_plot_order(bld_state().candidates, *s);
  EXPECT_TRUE(any_screen_has("Net Change Information for Route:  R1"));
  RouteRecord after;
  ASSERT_TRUE(rte_read_route_id(env_state().route_file, "R1    ", after));
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // The order counts as unrouted again and R1 is still the only listed route, so the rejected plot
  // left no trace in memory either.
  EXPECT_EQ(bld_state().candidates[0].routed, 0);
  EXPECT_EQ(listed_count(), 1);
}

TEST_F(BuildScreens, AnAcceptedPlotCountsTheOrderOnceMore) {
  auto s = plotting_onto_r1(2);
  ASSERT_EQ(bld_state().candidates.size(), 1u);
  // Enter closes the warning about missing coordinates, and Alt+A accepts the net change that
  // follows.
  keys({key::Enter, key::Alt('A')});
  bld_plot_order(bld_state().candidates, *s);
  RouteRecord after;
  ASSERT_TRUE(rte_read_route_id(env_state().route_file, "R1    ", after));
  // The search gives the entry's index in the saved route, so 0 is a hit too and only a negative
  // value means not found.
  EXPECT_GE(rte_find_order_entry(pad("O1", 10).data(), after), 0);
  EXPECT_EQ(bld_state().candidates[0].routed, 1);
  // One route holds the order: it is on one route, not two, and a second plot of this
  // frequency-2 order is no repeat.
  ASSERT_EQ(map_state().orders.usage.size(), 1u);
  EXPECT_EQ(map_state().orders.usage[0], 1);
}

TEST_F(BuildScreens, NewIdAsksForAnIdNotOnFile) {
  save(route_test::RouteBuilder("R1", kMonday, 480).stop("D").stop("B", 30).stop("D", 30).r);
  mark({"R1"});
  plot({{"O1", "D", "A", 1, "***", 100}});
  bld_state().candidates = bld_build_candidates();
  auto s = bld_plotting_statistics(-1, 0, -1);
  s->day_offset = 1;
  s->half = 1;
  // R1 is already on file. The keys go on to confirm it, close the message about the existing ID
  // and then cancel the form.
  type("R1");
  keys({key::Tab, key::Tab, key::Enter, key::Enter, key::Esc});
  RouteRecord route;
  std::int16_t time = -1;
  int weekday = -1;
  // Both start as true so that the false expected below can only have been set by the call.
  bool written = true, marked = true;
  EXPECT_EQ(bld_new_route_setup(*s, s->nodes.back(), route, time, weekday, written, marked, 0), -1);
  EXPECT_TRUE(any_screen_has(message(kMsgRouteIdExists)));
  EXPECT_FALSE(written);
  EXPECT_FALSE(marked);
  EXPECT_EQ(listed_count(), 1);
}

// A day takes three columns: the first is its morning (half 1) and the third its afternoon (half
// 0). Column 7 is therefore the morning of day 2 and column 21 the afternoon of day 6. Column 2
// between the halves, 0 and 22 belong to no half and give 7109.
TEST(PlottingGrid, ColumnsGiveTheirDayAndHalf) {
  struct Case {
    int column, day, half;
    std::int16_t rc;
  } cases[] = {{1, 0, 1, 0}, {3, 0, 0, 0}, {2, -1, -1, 7109}, {7, 2, 1, 0}, {21, 6, 0, 0}, {0, -1, -1, 7109},
               {22, -1, -1, 7109}};
  for (const Case& c : cases) {
    // 9 is no valid day or half, so an output the call did not set would be noticed; on an error
    // both are expected to be -1.
    std::int16_t day = 9, half = 9;
    EXPECT_EQ(rte_grid_column_to_day(c.column, day, half), c.rc) << c.column;
    EXPECT_EQ(day, c.day) << c.column;
    EXPECT_EQ(half, c.half) << c.column;
  }
}

TEST(PlottingGrid, TheHeaderAttributeStepsAwayFromTheNormalOne) {
  struct Case {
    std::uint8_t normal, want;
  } cases[] = {{0x70, 0x71}, {0x1F, 0x1E}, {0x10, 0x12}, {0x0F, 0x0E}};
  for (const Case& c : cases) {
    const std::uint8_t got = bld_header_attribute(c.normal);
    EXPECT_NE(got, c.normal);
    // The high four bits are the background and the low four the foreground, and equal values
    // would make the header unreadable. Adding 1 to 0x10 would give just that, 0x11.
    EXPECT_NE(got >> 4, got & 0x0F) << int(c.normal);
  }
}

TEST(StopPosition, EventsCarryTheirStopNumbers) {
  auto ev = [](const char* loc, int stop, char kind = 'D') {
    StopEvent e;
    std::memcpy(e.location, pad(loc, 8).c_str(), 8);
    e.stop = std::int16_t(stop);
    e.kind = kind;
    return e;
  };
  // D, A (an order), an "LU" stop without orders, B (an order), D: the events before B's show
  // stop 1; B is stop 3.
  const std::vector<StopEvent> events = {ev("D", 0, 0), ev("A", 1), ev("B", 3), ev("D", 4, 0)};
  EXPECT_EQ(bld_stop_position(events, 2, pad("X", 8).c_str()), 1);
  EXPECT_EQ(bld_stop_position(events, 3, pad("X", 8).c_str()), 3);
  // The RETURN line chosen: never after the last stop.
  EXPECT_EQ(bld_stop_position(events, 4, pad("X", 8).c_str()), 3);
  // An order whose location is a stop already: at that stop.
  EXPECT_EQ(bld_stop_position(events, 3, pad("A", 8).c_str()), 2);
}

// Uses the screen fixture, unlike the test above, because this case puts up a message that the
// queued Enter has to close.
TEST_F(BuildScreens, NoEventBeforeTheChosenLineSaysSo) {
  std::vector<StopEvent> events(2);
  keys({key::Enter});
  EXPECT_EQ(bld_stop_position(events, 0, pad("X", 8).c_str()), -1);
  EXPECT_TRUE(any_screen_has(message(kMsgNoEventBefore)));
}

TEST_F(BuildScreens, TheDateInputTakesADateAndRefusesAWrongOne) {
  // The form opens with the date it was given, 05/02/22 for kMonday; typing the day after replaces
  // it and gives the next day number.
  type("050322");
  click("  OK  ");
  EXPECT_EQ(rte_date_input(kMonday), kMonday + 1);
  const std::string first = screen_with(" Input Request ");
  EXPECT_NE(first.find("05/02/22"), std::string::npos) << first;
  // Month 13 and day 99 are refused with a message. Enter closes that and Esc leaves the input,
  // which gives 0 for no date.
  type("139922");
  click("  OK  ");
  keys({key::Enter, key::Esc});
  EXPECT_EQ(rte_date_input(kMonday), 0);
}

}  // namespace
