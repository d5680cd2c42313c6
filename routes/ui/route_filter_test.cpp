/*
 * Drives the route filter against real records: it saves generated routes in a route file, runs
 * them through the interval and zone criteria, and checks the ids and totals that come back. The
 * form, results window and browser are tested through scripted input, so keys and clicks are
 * queued before the call that consumes them. Each window function then runs to its end, and the
 * tests read its result, the painted screens, the shared route list and the map's display mode.
 * The fixture owns that list and lends it to the map state, so both must be set up and taken down
 * together.
 */
#include "routes/ui/route_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "mapview/map_state.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_test_util.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

// Takes the record by value because rec_access needs a modifiable buffer to write from. A failed
// assertion here returns from this helper only, and the calling test goes on.
void put_location(LocationRecord l) { ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0); }

// A route D, n customers, D: n activities; each leg 100 tenths; one order of `weight` leaving D.
RouteRecord route_of(const std::string& id, int customers, int weight = 100, int leg_tenths = 100) {
  RouteBuilder b(id, 14002, 480);
  b.stop("D");
  // Customers alternate A, B, A, so a route with one customer visits A only. Every leg drives 10
  // minutes and every customer takes 5 minutes of service, figures the time checks rely on.
  for (int i = 0; i < customers; ++i) b.stop(i % 2 == 0 ? "A" : "B", 10, 0, 5, "S ", leg_tenths);
  b.stop("D", 10, 0, 0, "S ", leg_tenths);
  b.order("O" + id, 0, 1, weight);
  return b.r;
}

RouteFilterRecord criteria() {
  RouteFilterRecord f;
  std::memset(&f, 0, sizeof f);
  f.key = 'f';
  // Blank codes are three spaces and a terminator, four bytes in all. This must follow the memset,
  // which would otherwise leave zeros where the filter expects spaces.
  for (auto& z : f.zones) std::memcpy(z, "   ", 4);
  return f;
}

// Splits the packed id buffer into six-character strings. The ids carry no terminators, so the
// length is given explicitly, and trailing spaces stay part of each expected value.
std::vector<std::string> ids_of(const std::vector<char>& ids) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 6 <= ids.size(); at += 6) out.emplace_back(ids.data() + at, 6);
  return out;
}

class RouteFilter : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    std::memcpy(env_state().env_dir, "C:\\", 3);
    ASSERT_NE(route_test::open_route_file(), nullptr);
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    put_location(route_test::location("D", "DOM"));
    // A alone gets a zone, N01 in the first zone class. B and D have none there, which lets the
    // zone tests tell a match by code from a match by blank.
    LocationRecord a = route_test::location("A");
    std::memcpy(a.zone_class[0].zone, "N01", 3);
    put_location(a);
    put_location(route_test::location("B"));
    list_ = route_test::route_list(buffer_);
    // The map state holds a plain pointer to a list this fixture owns. TearDown clears that
    // pointer before it releases the list, so the map never points at freed memory.
    map_state().route_list = list_.get();
    map_state().route_display = '0';
  }
  void TearDown() override {
    map_state().route_list = nullptr;
    list_.reset();
    route_test::close_route_file();
    sch_work_reset();
    ui_test::Screen::TearDown();
  }
  void save(const RouteRecord& r) {
    RouteRecord copy = r;
    ASSERT_LE(rte_save_route(env_state().route_file, copy), 1);
  }
  // Five routes of 2, 5, 7, 10 and 12 activities.
  void five_routes() {
    int n = 0;
    for (int a : {2, 5, 7, 10, 12}) save(route_of("R" + std::to_string(++n), a));
  }
  std::vector<std::string> listed() const {
    return ids_of(std::vector<char>(list_->ids, list_->ids + list_->ids_used));
  }
  RouteRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

// The criteria select what is not strictly inside the interval. With 5 to 10, the routes of 5 and
// 10 activities match on the bounds, 2 and 12 match outside, and only R3 with 7 is left out. The
// average is an integer division, 29 / 4 = 7.
TEST_F(RouteFilter, RoutesAtOrOutsideTheActivitiesIntervalMatchWithTheirTotals) {
  five_routes();
  RouteFilterRecord f = criteria();
  f.activities_min = 5;
  f.activities_max = 10;
  std::vector<char> ids;
  RouteFilterTotals t;
  EXPECT_EQ(rte_filter_routes(env_state().route_file, f, 1500, ids, t), 0);
  EXPECT_EQ(t.count, 4);
  EXPECT_EQ(ids_of(ids), (std::vector<std::string>{"R1    ", "R2    ", "R4    ", "R5    "}));
  EXPECT_EQ(t.total.activities, 2 + 5 + 10 + 12);
  EXPECT_EQ(t.average.activities, 29 / 4);
  EXPECT_EQ(t.total.weight, 400);
  // Distance in tenths: each route has one leg more than customers.
  EXPECT_EQ(t.total.distance, (3 + 6 + 11 + 13) * 100);
  // All zero: every route with values of 0 or more.
  f = criteria();
  // The same id buffer and totals are passed again. A count of 5 rather than 9 shows that a run
  // starts from nothing instead of adding to the previous one.
  EXPECT_EQ(rte_filter_routes(env_state().route_file, f, 1500, ids, t), 0);
  EXPECT_EQ(t.count, 5);
}

TEST_F(RouteFilter, MeasuresCompareInWholeUnits) {
  struct Case {
    int leg_tenths;
    bool matches;
  } cases[] = {{333, false}, {334, true}};  // three legs: 999 tenths stay below 100 units
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leg_tenths);
    RouteFilterValues v;
    rte_filter_route_values(route_of("R1", 2, 100, c.leg_tenths), v);
    RouteFilterRecord f = criteria();
    f.distance_max = 100;
    f.distance_min = 0;
    // Replaces the computed distance to place the value exactly at the boundary: 333 * 3 = 999
    // tenths is 99 whole units and fails a maximum of 100, while 334 * 3 = 1002 is 100 units and
    // passes. The other measures keep their zero intervals, which must not rescue the failing
    // distance.
    v.distance = c.leg_tenths * 3;
    EXPECT_EQ(rte_filter_route_matches(f, v), c.matches);
  }
  RouteFilterValues v;
  rte_filter_route_values(route_of("R1", 2, 250), v);
  EXPECT_EQ(v.activities, 2);
  EXPECT_EQ(v.weight, 250);
  EXPECT_EQ(v.time, 3 * 10 + 2 * 5);
}

TEST_F(RouteFilter, ZonesMatchAStopOfTheRouteAndABlankCodeMatchesNoZone) {
  char zones[kRouteFilterZones][4];
  for (auto& z : zones) std::memcpy(z, "   ", 4);
  const RouteRecord to_b = route_of("RB", 1);  // D, A... no: one customer is A
  EXPECT_EQ(rte_route_in_zones(to_b, zones), 1);  // no zone named
  std::memcpy(zones[0], "N01", 3);
  EXPECT_EQ(rte_location_in_zones(pad("A", 8).c_str(), 0, zones), 1);
  // The five other codes are blank: B and D (no zone in class 1) match too.
  EXPECT_EQ(rte_location_in_zones(pad("B", 8).c_str(), 0, zones), 1);
  // Filling the remaining codes removes the blanks that let B through, so from here only a
  // location really in N01 matches. An unknown location matches nothing either.
  for (int i = 1; i < kRouteFilterZones; ++i) std::memcpy(zones[i], "N01", 3);
  EXPECT_EQ(rte_location_in_zones(pad("B", 8).c_str(), 0, zones), 0);
  EXPECT_EQ(rte_location_in_zones(pad("A", 8).c_str(), 0, zones), 1);
  EXPECT_EQ(rte_location_in_zones(pad("NONE", 8).c_str(), 0, zones), 0);
  RouteBuilder b("RD", 14002, 480);
  b.stop("D").stop("B").stop("D");
  EXPECT_EQ(rte_route_in_zones(b.r, zones), 0);
  EXPECT_EQ(rte_route_in_zones(route_of("RA", 1), zones), 1);
  // The zone class is held to the five classes the location has.
  env_state().zone_class = 9;
  EXPECT_EQ(rte_route_in_zones(b.r, zones), 0);
  env_state().zone_class = 0;
}

TEST_F(RouteFilter, TheRecordReadsBackAndZerosInItsZonesAreBlank) {
  RouteFilterRecord f;
  // With no record stored, the read returns 0 but still hands back a usable record, with its key
  // set and its zones blank.
  EXPECT_EQ(rte_filter_record_read(f), 0);
  EXPECT_EQ(f.key, 'f');
  for (const auto& z : f.zones) EXPECT_EQ(std::string(z, 3), "   ");
  // A record another program saved with zeros where the codes go.
  RouteFilterRecord raw;
  std::memset(&raw, 0, sizeof raw);
  raw.key = 'f';
  raw.activities_min = 3;
  std::memcpy(raw.zones[1], "N01", 3);
  // Writes through the file layer directly, so the zero bytes reach the file exactly as set up
  // above and the conversion to blanks has to happen on reading.
  ASSERT_EQ(kf_write(env_state().file, &raw, 1, sizeof raw), 0);
  EXPECT_EQ(rte_filter_record_read(f), std::int16_t(sizeof f));
  // The unary plus passes the check a plain value instead of a reference to the record's field.
  EXPECT_EQ(+f.activities_min, 3);
  EXPECT_EQ(std::string(f.zones[0], 3), "   ");
  EXPECT_EQ(std::string(f.zones[1], 3), "N01");
  // So a route with no stop in N01's zone is found only through the blank codes.
  EXPECT_EQ(rte_route_in_zones(route_of("R1", 1), f.zones), 1);
  f.time_max = 600;
  EXPECT_EQ(rte_filter_record_write(f), 0);
  RouteFilterRecord back;
  rte_filter_record_read(back);
  EXPECT_EQ(+back.time_max, 600);
}

TEST_F(RouteFilter, TheActivitiesTotalPassesWhatSixteenBitsHold) {
  // 470 routes of 70 activities: 32,900.
  RouteRecord r = route_of("R", 70);
  for (int i = 0; i < 470; ++i) {
    char id[7];
    std::snprintf(id, sizeof id, "R%03d", i);
    std::memcpy(r.id, pad(id, 6).data(), 6);
    save(r);
  }
  std::vector<char> ids;
  RouteFilterTotals t;
  EXPECT_EQ(rte_filter_routes(env_state().route_file, criteria(), 1500, ids, t), 0);
  EXPECT_EQ(t.count, 470);
  EXPECT_EQ(t.total.activities, 470 * 70);
  EXPECT_EQ(t.average.activities, 70);
}

TEST_F(RouteFilter, TheBrowserWalksAListLongerThanItsOldHistory) {
  // 200 routes are more than a history of 1,024 bytes held.
  constexpr int kRoutes = 200;
  // The ids go straight into the list and no routes are saved for them, so the walk depends on the
  // list alone.
  for (int i = 0; i < kRoutes; ++i) {
    char id[7];
    std::snprintf(id, sizeof id, "B%03d", i);
    std::memcpy(list_->ids + 6 * i, pad(id, 6).data(), 6);
  }
  list_->ids_used = 6 * kRoutes;
  // The first route is already on display, so 199 presses reach the 200th, and OK then keeps all
  // of them.
  for (int i = 0; i < kRoutes - 1; ++i) keys({key::Enter});  // Next, the current button
  click("OK");
  EXPECT_EQ(rte_route_data_browser(), 1);
  ASSERT_EQ(list_->ids_used, 6 * kRoutes);
  EXPECT_EQ(listed().back(), "B199  ");
}

TEST_F(RouteFilter, MatchesStopAtTheListsCapacity) {
  five_routes();
  std::vector<char> ids;
  RouteFilterTotals t;
  // A capacity of 3 stops the search at the third of five matches and returns a message number
  // instead of 0. The matches found so far stay in the buffer: 3 ids of 6 bytes make 18.
  EXPECT_EQ(rte_filter_routes(env_state().route_file, criteria(), 3, ids, t), kRteMsgFilterListFull);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(ids.size(), 18u);
}

TEST_F(RouteFilter, CriteriaFormStoresTheValuesAndShowsThemAgain) {
  // Activities 5 and 10, the time maximum 180:00 (the most the record takes), zone N01.
  type("5");
  keys({key::Tab});
  type("10");
  keys({key::Tab, key::Tab, key::Tab, key::Tab});
  type("180:00");
  for (int i = 0; i < 9; ++i) keys({key::Tab});
  type("n01");
  click("  OK  ");
  RouteFilterRecord f;
  EXPECT_EQ(rte_filter_criteria_form(f), 1);
  EXPECT_EQ(+f.activities_min, 5);
  EXPECT_EQ(+f.activities_max, 10);
  EXPECT_EQ(+f.time_max, 10800);
  EXPECT_EQ(std::string(f.zones[0], 3), "N01");
  RouteFilterRecord stored;
  ASSERT_GT(rte_filter_record_read(stored), 0);
  // Compares whole records, so the bytes handed to the caller and those stored must agree in every
  // field, including the ones left untouched.
  EXPECT_EQ(std::memcmp(&stored, &f, sizeof f), 0);
  // Offered again: the form shows what was stored.
  forget_screens();
  keys({key::Esc});
  RouteFilterRecord again;
  EXPECT_EQ(rte_filter_criteria_form(again), 0);
  const std::string s = screen_with("Route Display Filtering Criteria");
  EXPECT_NE(s.find("180:00"), std::string::npos) << s;
  EXPECT_NE(s.find("N01"), std::string::npos) << s;
  EXPECT_NE(s.find("Find routes OUTSIDE the intervals:"), std::string::npos) << s;
}

TEST_F(RouteFilter, ATimeThatDoesNotParseKeepsTheFormOpen) {
  keys({key::Tab, key::Tab, key::Tab, key::Tab});
  type("9:99");
  click("  OK  ");
  keys({key::Enter});  // the message
  keys({key::Esc});    // the form, still open
  RouteFilterRecord f;
  EXPECT_EQ(rte_filter_criteria_form(f), 0);
  RouteFilterRecord stored;
  EXPECT_EQ(rte_filter_record_read(stored), 0);  // nothing was written
  EXPECT_EQ(std::count_if(screens_.begin(), screens_.end(),
                          [](const std::string& s) { return s.find("Route Display Filtering Criteria") != std::string::npos; }) > 1,
            true);
}

TEST_F(RouteFilter, CancelInTheResultsLeavesTheRouteListAsItWas) {
  five_routes();
  // R3 is the one route these criteria reject, so its presence after Cancel proves that the search
  // worked on a separate buffer and did not touch the list.
  std::memcpy(list_->ids, "R3    ", 6);
  list_->ids_used = 6;
  list_->mode = kListOnlyMarked;
  map_state().route_display = '0';
  RouteFilterRecord f = criteria();
  f.activities_min = 5;
  f.activities_max = 10;
  click("Cancel");
  EXPECT_EQ(rte_filter_results(f), 0);
  EXPECT_NE(screen_with(" Route Filtering Results ").find("Number of routes that matched criteria:   4"),
            std::string::npos)
      << screen_with(" Route Filtering Results ");
  EXPECT_EQ(listed(), std::vector<std::string>{"R3    "});
  EXPECT_EQ(map_state().route_display, '0');
  // OK takes the four.
  click("  OK  ");
  EXPECT_EQ(rte_filter_results(f), 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"R1    ", "R2    ", "R4    ", "R5    "}));
  EXPECT_EQ(list_->mode, kListOnlyMarked);
  EXPECT_EQ(map_state().route_display, '2');
}

TEST_F(RouteFilter, ResultsShowDistanceAndPalletsInTenths) {
  save(route_of("R1", 1, 100, 15));  // two legs of 1.5
  click("  OK  ");
  EXPECT_EQ(rte_filter_results(criteria()), 1);
  const std::string s = screen_with(" Route Filtering Results ");
  EXPECT_NE(s.find("    3.0"), std::string::npos) << s;
  click("Draw Routes One At A Time");
  EXPECT_EQ(rte_filter_results(criteria()), 2);
}

TEST_F(RouteFilter, NothingFoundSaysSoAndTheMapGoesBackToAllRoutes) {
  RouteFilterRecord f = criteria();
  EXPECT_EQ(rte_filter_results(f), 0);  // no routes at all
  five_routes();
  f.activities_min = 0;
  f.activities_max = 99;  // nothing reaches 99, nothing is at or below 0
  keys({key::Enter});
  // Starts from '2', the mode an accepted result sets, so that the return to '0' can be seen.
  map_state().route_display = '2';
  EXPECT_EQ(rte_filter_results(f), 0);
  EXPECT_TRUE(any_screen_has("No routes were found that fit the criteria!"));
  EXPECT_EQ(map_state().route_display, '0');
}

TEST_F(RouteFilter, TheBrowserKeepsTheRoutesReachedLessTheBypassedOnes) {
  five_routes();
  const char all[] = "R1    R2    R3    R4    R5    ";
  struct Case {
    const char* name;
    std::vector<std::string> buttons;
    int result;
    std::vector<std::string> kept;
  } cases[] = {
      {"next next bypass", {"Next", "Next", "Bypass", "OK"}, 1, {"R1    ", "R2    "}},
      {"next next ok", {"Next", "Next", "OK"}, 1, {"R1    ", "R2    ", "R3    "}},
      {"bypass, prev takes it back", {"Next", "Bypass", "Prev", "Next", "OK"}, 1, {"R1    ", "R2    "}},
      {"past the end beeps", {"Next", "Next", "Next", "Next", "Next", "Next", "OK"}, 1,
       {"R1    ", "R2    ", "R3    ", "R4    ", "R5    "}},
      {"cancel", {"Next", "Bypass", "Cancel"}, 0, {"R1    ", "R2    ", "R3    ", "R4    ", "R5    "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted run shortens the list, so each case first restores all five ids, 30 bytes.
    std::memcpy(list_->ids, all, 30);
    list_->ids_used = 30;
    for (const std::string& b : c.buttons) click(b);
    EXPECT_EQ(rte_route_data_browser(), c.result);
    EXPECT_EQ(listed(), c.kept);
  }
  const std::string s = screen_with(" Route Data ");
  EXPECT_NE(s.find("R1"), std::string::npos) << s;
}

}  // namespace
