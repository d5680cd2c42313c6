#include "locations/site_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "locations/loc_test_util.h"
#include "network/net_state.h"
#include "records/env_file.h"
#include "shell/field_parse.h"

namespace {

using loc_test::id8;
using loc_test::Order;
using loc_test::write_orders;

void set_names(SitOrderNames names, const std::vector<std::string>& given) {
  for (int k = 0; k < kSitOrderFiles; ++k) {
    std::memset(names[k], ' ', 8);
    names[k][8] = '\0';
    if (k < int(given.size())) std::memcpy(names[k], given[k].data(), std::min<std::size_t>(given[k].size(), 8));
  }
}

SiteDestination destination(const std::string& id, double lon, double lat, std::int32_t weight = 1,
                            std::int32_t distance = 0, std::int16_t minutes = 0) {
  SiteDestination d;
  std::memcpy(d.location, id8(id).data(), 8);
  std::memcpy(d.node, id8("N1").data(), 8);
  d.longitude = lon, d.latitude = lat, d.weight = weight;
  d.trip_distance = distance, d.trip_minutes = minutes;
  return d;
}

TEST(SiteText, CentresThePartUpToTheLastNonBlank) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc       ", "   abc    "},  // W even, L odd: one place further left
      {"abcd      ", "   abcd   "},
      {"abc      ", "   abc   "},
      {"abcd     ", "  abcd   "},
      {" ab      ", "    ab   "},  // a leading blank is part of the text
      {"abcdefghi", "abcdefghi"},   // full: nothing moves
      {"abcdefgh ", "abcdefgh "},   // one short of full: starts at 0
      {"          ", "          "},
  };
  for (const auto& c : cases) {
    std::string t = c.in;
    sit_center_text(t.data(), int(t.size()));
    EXPECT_EQ(t, c.out) << '"' << c.in << '"';
  }
}

TEST(SiteSteps, TravelWeightedCentre) {
  // Weight over average speed: 3 × 10 / 20 = 1.5 beside 1 × 10 / 10 = 1.
  std::vector<SiteDestination> d = {destination("A", 0, 0, 1, 10, 10), destination("B", 10, 20, 3, 20, 10),
                                    // no distance, no minutes: left out
                                    destination("C", 50, 50, 9, 0, 5), destination("D", 60, 60, 9, 7, 0)};
  SitPoints p;
  p.x.assign(4, -1), p.y.assign(4, -1);
  sit_weighted_step(1, d, p);
  EXPECT_DOUBLE_EQ(p.x[1], 6.0);
  EXPECT_DOUBLE_EQ(p.y[1], 12.0);
  // No usable trip at all: the site is its own centre.
  for (auto& e : d) e.trip_distance = 0;
  sit_weighted_step(2, d, p);
  EXPECT_DOUBLE_EQ(p.x[2], 50);
  EXPECT_DOUBLE_EQ(p.y[2], 50);
}

TEST(SiteSteps, InverseDistanceContraction) {
  SitPoints from, to;
  // A second point on the first is left out of its mean.
  from.x = {0, 3, 0, 0};
  from.y = {0, 0, 4, 0};
  to.x.assign(4, -1), to.y.assign(4, -1);
  sit_distance_step(0, from, to);
  EXPECT_DOUBLE_EQ(to.x[0], 1.0 / (1.0 / 3 + 1.0 / 4));
  EXPECT_DOUBLE_EQ(to.y[0], 1.0 / (1.0 / 3 + 1.0 / 4));
  // Every other point on it: it stays.
  from.x = {2, 2}, from.y = {5, 5};
  sit_distance_step(1, from, to);
  EXPECT_DOUBLE_EQ(to.x[1], 2);
  EXPECT_DOUBLE_EQ(to.y[1], 5);
  const auto m = sit_centroid(SitPoints{{0, 4, 8}, {3, 3, 9}});
  EXPECT_DOUBLE_EQ(m.first, 4);
  EXPECT_DOUBLE_EQ(m.second, 5);
}

class SiteOrders : public loc_test::Env {
 protected:
  void SetUp() override {
    loc_test::Env::SetUp();
    std::strcpy(env_state().env_dir, "C:\\");
    std::strcpy(env_state().order_dir, "C:\\");
    add_location("A", 1000000, 400000);
    add_location("B", 999000, 410000);
    add_location("C", 998000, 405000);
  }
};

TEST_F(SiteOrders, DestinationsAreWeighedByTheirOrders) {
  write_orders("C:\\WEEK1.ORD", {{"O1", "B", 40}, {"O2", "A", 0, 10, 0, 3},  // volume 10 × 20 × 3
                                 {"O3", "B", 60, 5},                        // a weight wins over the volume
                                 {"O4", "C"},                               // nothing: a new destination weighs 1
                                 {"O5", "GHOST", 100}});
  write_orders("C:\\WEEK2.ORD", {{"P1", "A", -5, 0, 25, 0},  // 25 tenths of pallets × 100, frequency 0 is once
                                 {"P2", "C", 7, 0, 0, 2},
                                 // Beyond the 32-bit weight: held at its largest value.
                                 {"P3", "B", 2000000000, 0, 0, 2}});
  SitOrderNames names;
  set_names(names, {"WEEK1", "", "WEEK2"});
  std::vector<SiteDestination> d;
  ASSERT_EQ(sit_read_orders(names, d), 0);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(std::string(d[0].location, 8), id8("B"));  // in the order first met
  EXPECT_EQ(std::string(d[1].location, 8), id8("A"));
  EXPECT_EQ(std::string(d[2].location, 8), id8("C"));
  EXPECT_EQ(d[0].weight, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(d[1].weight, 600 + 2500);
  EXPECT_EQ(d[2].weight, 1 + 14);
  EXPECT_DOUBLE_EQ(d[0].longitude, 99.9);
  EXPECT_DOUBLE_EQ(d[0].latitude, 41.0);
}

TEST_F(SiteOrders, FormChecksRefuseWhatCannotRun) {
  add_location("DEPOT", 1, 1);
  write_orders("C:\\WEEK1.ORD", {{"O1", "A", 10}});
  write_orders("C:\\EMPTY.ORD", {});
  {
    std::ofstream junk(dir_.path() + "/JUNK.ORD", std::ios::binary);
    junk << std::string(700, '\x5A');
  }
  const struct {
    std::string id;
    std::int16_t want;
  } ids[] = {{"", 534}, {"  ", 534}, {"A+B", 526}, {"depot", 570}, {"NEWDOM", 0}};
  for (const auto& c : ids) {
    char id[8];
    loc_test::put(id, 8, c.id);
    EXPECT_EQ(sit_check_domicile(id), c.want) << c.id;
  }
  const struct {
    std::vector<std::string> names;
    std::int16_t want;
  } files[] = {
      {{}, 124},
      {{"", "WEEK1"}, 0},
      {{"NOSUCH"}, 652},
      {{"EMPTY"}, 123},
      {{"JUNK"}, 728},
      {{"WEEK1", "", "week1"}, 660},
      {{"WEEK1", "NOSUCH", "EMPTY"}, 652},  // the first failure
      {{"..\\WEEK1"}, kFldErrFileName},     // no plain file name: nothing outside the directory
  };
  for (const auto& c : files) {
    SitOrderNames names;
    set_names(names, c.names);
    EXPECT_EQ(sit_open_order_files(names), c.want) << (c.names.empty() ? "" : c.names[0]);
  }
}

// The order files are looked for where they are read: the current order-file directory, which
// the user may have moved away from the environment's.
TEST_F(SiteOrders, OrderFilesAreCheckedWhereTheyAreRead) {
  dir_.mkdir("ORDERS");
  std::strcpy(env_state().order_dir, "C:\\ORDERS");
  write_orders("C:\\ORDERS\\WEEK1.ORD", {{"O1", "A", 10}, {"O2", "B", 10}});
  SitOrderNames names;
  set_names(names, {"WEEK1"});
  EXPECT_EQ(sit_open_order_files(names), 0);
  std::vector<SiteDestination> d;
  EXPECT_EQ(sit_read_orders(names, d), 0);
  EXPECT_EQ(d.size(), 2u);
}

// A damaged order file is refused or read as far as it is sound, never past its end.
TEST_F(SiteOrders, DamagedOrderFilesEndCleanly) {
  std::vector<Order> many;
  for (int i = 0; i < 60; ++i) many.push_back({"O" + std::to_string(100 + i), i % 2 ? "A" : "B", 10});
  write_orders("C:\\GOOD.ORD", many);
  std::string whole;
  {
    std::ifstream in(dir_.path() + "/GOOD.ORD", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(whole.size(), 2000u);
  SitOrderNames names;
  set_names(names, {"BAD"});
  for (std::size_t cut = 0; cut < whole.size(); cut += 97) {
    for (int flip = 0; flip < 2; ++flip) {
      std::string bytes = whole.substr(0, flip ? whole.size() : cut);
      if (flip) for (std::size_t i = cut; i < bytes.size(); i += 13) bytes[i] = char(bytes[i] ^ 0xA5);
      {
        std::ofstream out(dir_.path() + "/BAD.ORD", std::ios::binary | std::ios::trunc);
        out << bytes;
      }
      app_status() = 0;
      const std::int16_t check = sit_open_order_files(names);
      EXPECT_TRUE(check == 0 || check == 728 || check == 123) << cut << " " << check;
      std::vector<SiteDestination> d;
      const std::int16_t read = sit_read_orders(names, d);
      EXPECT_TRUE(read == 0 || read == 671 || read == 571) << cut << " " << read;
      EXPECT_LE(d.size(), 2u);
    }
  }
}

// A trip of more than 3276.7 units is still a distance, not a failure mark or a negative weight.
TEST_F(SiteOrders, LongTripsKeepTheirDistance) {
  add_node("N1", 1000000, 400000);
  env_state().header.matrix_in_memory = 1;
  mtx_free();
  ASSERT_EQ(mtx_load_network(), 0);
  ASSERT_TRUE(net_state().matrix);
  std::vector<SiteDestination> d = {destination("F1", 100, 80), destination("F2", 100, 0.0001)};
  const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));
  EXPECT_EQ(sit_matrix_distances_from_site(*net_state().matrix, s, 0, d), 0);
  // Each end's connector: 26000 (the largest north-south component) raised by 15 %.
  EXPECT_EQ(d[1].trip_distance, 2 * 29900);
  EXPECT_GT(d[1].trip_minutes, 0);
  mtx_free();
}

}  // namespace
