/*
 * Checks how roads are weighed, merged, evicted and chosen for labels, and how shield numbers and
 * the remembered-label list behave. The cache tests feed runs through collect() into the global
 * map state, then read the cache back or let map_street_labels_choose fill a list. Since each fake
 * candidate's coordinates encode its zone, a chosen label shows which zone it came from.
 */
#include "mapview/map_labels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "mapview/map_state.h"

namespace {

// Builds the fixed 20-byte form that the code compares with memcmp: padded with blanks, cut at 20
// and without a terminator.
struct Name {
  char n[20];
  explicit Name(const std::string& s) {
    std::memset(n, ' ', 20);
    std::memcpy(n, s.data(), std::min<std::size_t>(s.size(), 20));
  }
};

// A view that holds every point.
constexpr ViewExtent kEverywhere{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};

struct StreetLabelCacheTest : ::testing::Test {
  // The map state is global, so it is replaced before and after each test to keep entries from
  // leaking between them.
  void SetUp() override {
    map_state() = MapState{};
    map_street_labels_reset();
  }
  void TearDown() override { map_state() = MapState{}; }
  // A run with candidates in the given zones; candidate coordinates tell the zone apart.
  static void collect(const std::string& name, std::int64_t length, std::initializer_list<int> zones) {
    std::uint8_t flags[kLabelZones] = {};
    std::int32_t cand[kLabelZones][4] = {};
    for (int z : zones) {
      flags[z] = 1;
      // Zone 3, for instance, gets 1003, 2003, 3003 and 4003.
      cand[z][0] = 1000 + z, cand[z][1] = 2000 + z, cand[z][2] = 3000 + z, cand[z][3] = 4000 + z;
    }
    map_street_label_collect(Name(name).n, length, flags, cand);
  }
  static std::string at(int i) {
    std::string s(map_state().street_cache.entries[i].name, 20);
    // For a name of blanks alone the search gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(StreetLabelCacheTest, WeightsOrderTheCacheAndOneNameSumsItsRuns) {
  collect("MAIN ST", 100, {0});
  collect("ST 12", 20, {1});       // 20 x 10 = 200
  collect("I 40", 5, {2});         // 5 x 20 = 100: before MAIN ST, whose weight is equal
  const StreetLabelCache& c = map_state().street_cache;
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(at(0), "ST 12");
  EXPECT_EQ(at(1), "I 40");
  EXPECT_EQ(at(2), "MAIN ST");
  // MAIN ST again, in another zone: one entry, weights summed, both zones offered.
  collect("MAIN ST", 150, {3});
  ASSERT_EQ(c.count, 3);
  // The sum of 100 and 150 now passes the 200 of ST 12, so the entry has moved from last to first.
  EXPECT_EQ(at(0), "MAIN ST");
  EXPECT_EQ(c.entries[0].weight, 250);
  EXPECT_EQ(c.entries[0].flags[0], 1);
  EXPECT_EQ(c.entries[0].flags[3], 1);
  // Zone 0 keeps the first run's candidate, while zone 3 comes from the second run.
  EXPECT_EQ(c.entries[0].candidate[0][0], 1000);
  EXPECT_EQ(c.entries[0].candidate[3][0], 1003);
}

TEST_F(StreetLabelCacheTest, NamesThatGetNoLabelAndRunsWithoutZones) {
  collect("UNKNOWN", 500, {0});
  collect("UNKNOWN ROAD", 500, {0});
  // The two blanks after CO put " SEC " at the fourth character, where the filter looks for it.
  collect("CO  SEC 5", 500, {0});
  collect("CO  PRIM 7", 500, {0});
  // An ordinary name, refused just because no zone is flagged.
  collect("NOWHERE", 500, {});
  EXPECT_EQ(map_state().street_cache.count, 0);
}

TEST_F(StreetLabelCacheTest, AFullCacheKeepsItsHeaviestFifty) {
  // The weights run from 100 to 149, so ROAD 49 ends up first and ROAD 0 last.
  for (int i = 0; i < kStreetLabelCacheMax; ++i) collect("ROAD " + std::to_string(i), 100 + i, {0});
  const StreetLabelCache& c = map_state().street_cache;
  ASSERT_EQ(c.count, kStreetLabelCacheMax);
  collect("LIGHT", 50, {0});  // all 50 weigh more: not stored
  EXPECT_EQ(c.count, kStreetLabelCacheMax);
  for (int i = 0; i < c.count; ++i) EXPECT_NE(at(i), "LIGHT");
  collect("HEAVY", 1000, {0});  // the lightest falls out
  EXPECT_EQ(c.count, kStreetLabelCacheMax);
  EXPECT_EQ(at(0), "HEAVY");
  // ROAD 0, with weight 100, fell out, which leaves ROAD 1 with 101 at the end.
  EXPECT_EQ(at(kStreetLabelCacheMax - 1), "ROAD 1");
}

TEST_F(StreetLabelCacheTest, WeightsDoNotOverflowSixteenBits) {
  // A long highway drawn in many polylines: its weight goes on growing and it stays first.
  collect("MAIN ST", 30000, {0});
  // Each run adds 3000 x 10, so six give 180000; the second already takes the road past MAIN ST.
  for (int i = 0; i < 6; ++i) collect("ST 1", 3000, {1});
  const StreetLabelCache& c = map_state().street_cache;
  EXPECT_EQ(at(0), "ST 1");
  EXPECT_EQ(c.entries[0].weight, 180000);
  // The length alone exceeds 32 bits: it is cut to INT32_MAX, multiplied by 20 and cut again.
  collect("I 5", std::int64_t{1} << 40, {2});
  EXPECT_EQ(at(0), "I 5");
  EXPECT_EQ(c.entries[0].weight, INT32_MAX);
}

TEST_F(StreetLabelCacheTest, ChoiceGivesEveryRoadOneFreeZoneAtMostTwelve) {
  collect("EVERYWHERE", 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // Zone 0 has gone to EVERYWHERE, so this road must fall back on zone 5.
  collect("SECOND", 900, {0, 5});
  collect("THIRD", 800, {0});  // its only zone is taken
  // Fourteen roads compete for the ten zones still free, so four of them get no label.
  for (int i = 0; i < 14; ++i) collect("R" + std::to_string(i), 100 - i, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  RoadLabelList out;
  map_street_labels_choose(out, kEverywhere);
  ASSERT_EQ(out.count, kStreetLabelsMax);
  EXPECT_EQ(std::string(out.entries[0].name, 10), "EVERYWHERE");
  EXPECT_EQ(std::int32_t{out.entries[0].lat1}, 1000);  // its lowest zone
  EXPECT_EQ(std::string(out.entries[1].name, 6), "SECOND");
  EXPECT_EQ(std::int32_t{out.entries[1].lat1}, 1005);
  for (int i = 0; i < out.count; ++i) EXPECT_NE(std::string(out.entries[i].name, 5), "THIRD");
  // Never two labels in one zone.
  bool seen[kLabelZones] = {};
  for (int i = 0; i < out.count; ++i) {
    // Turns the latitude that collect() made back into its zone number.
    const int z = out.entries[i].lat1 - 1000;
    ASSERT_GE(z, 0);
    ASSERT_LT(z, kLabelZones);
    EXPECT_FALSE(seen[z]);
    seen[z] = true;
  }
}

TEST_F(StreetLabelCacheTest, ARoadLabelledByTheUserGetsNoSecondLabelInTheView) {
  collect("MAIN", 1000, {0, 1});
  collect("OAK", 900, {0, 1});
  collect("ELM", 800, {0, 1, 2});
  // MAIN carries a remembered label in the view, ELM one far outside it.
  RoadLabelEntry main{}, elm{};
  std::memcpy(main.name, Name("MAIN").n, 20);
  main.lat1 = main.lat2 = 425000, main.lon1 = main.lon2 = -15000;
  std::memcpy(elm.name, Name("ELM").n, 20);
  elm.lat1 = elm.lat2 = 100000, elm.lon1 = elm.lon2 = -15000;
  // The two labels go into different lists, so the choice has to search beyond a single one.
  map_road_labels_append(map_state().road_labels[kRoadStreets], main);
  map_road_labels_append(map_state().road_labels[kRoadHighways], elm);
  RoadLabelList out;
  // The extent gives the longitudes first, then the latitudes: MAIN's label at 425000 is inside,
  // ELM's at 100000 is not.
  map_street_labels_choose(out, ViewExtent{-15300, -14700, 424800, 425200});
  ASSERT_EQ(out.count, 2);
  EXPECT_EQ(std::string(out.entries[0].name, 3), "OAK");
  EXPECT_EQ(std::int32_t{out.entries[0].lat1}, 1000);  // zone 0, which MAIN would have had
  // OAK has taken zone 0, so ELM gets zone 1: a remembered label outside the view does not hold it
  // back.
  EXPECT_EQ(std::string(out.entries[1].name, 3), "ELM");
}

TEST(RoadShieldTest, NumbersAndTheirShields) {
  struct Case {
    const char* name;
    const char* number;
  } cases[] = {
      {"I5", "5"}, {"I 5", "5"}, {"I 405", "405"}, {"US 101", " 101"}, {"US1/9", "1"}, {"ST 12 BYPASS", " 12"},
      {"RT 7", " 7"}, {"I80/94", "80"},
  };
  for (const Case& c : cases) {
    // Four characters and the terminator, the longest result there is.
    char out[5];
    map_road_shield_number(Name(c.name).n, out);
    EXPECT_EQ(std::string(out), c.number) << c.name;
  }
  EXPECT_EQ(map_road_class_weight(1), 20);
  EXPECT_EQ(map_road_class_weight(3), 10);
  EXPECT_EQ(map_road_class_weight(5), 1);
}

TEST(RoadLabelListTest, AFullListDropsItsOldest) {
  RoadLabelList l;
  // One append more than the list holds: entry 0 is dropped, and the latitudes left run from 1 to
  // kRoadLabelMax.
  for (int i = 0; i < kRoadLabelMax + 1; ++i) {
    RoadLabelEntry e{};
    std::memcpy(e.name, Name("ROAD " + std::to_string(i)).n, 20);
    e.lat1 = i;
    map_road_labels_append(l, e);
  }
  ASSERT_EQ(l.count, kRoadLabelMax);
  EXPECT_EQ(std::int32_t{l.entries[0].lat1}, 1);
  EXPECT_EQ(std::int32_t{l.entries[kRoadLabelMax - 1].lat1}, kRoadLabelMax);
}

}  // namespace
