/*
 * Drives the split both directly and through its dialog, against a real route file in a test
 * environment. Each case starts from route R1, which carries order O1 from a D stop to an A stop
 * with a weight of 1000 and 1000 tenths of pallets. The cases check the route in memory and the
 * routes read back from the file, so an update that reached only one of them shows up.
 */
#include "routes/ui/rte_order_split.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/form.h"
#include "records/edition.h"
#include "routes/route_check.h"
#include "routes/route_test_util.h"
#include "routes/ui/route_totals.h"
#include "schedule/sch_state.h"
#include "schedule/sch_test_util.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;

class OrderSplit : public route_test::EnvFixture {
 protected:
  void SetUp() override {
    route_test::EnvFixture::SetUp();
    // The edition settings are global and one case switches route writing off, so they are put
    // back before each test.
    edition_settings() = EditionSettings{};
    for (const char* id : {"D", "A"}) put(route_test::location(id, id[0] == 'D' ? "DOM" : "CUS"));
    route_file();
    // A recalculation would make every leg 40 minutes and 10.0 miles.
    sch_state().hooks = SchHooks{};
    sch_test::even_legs();
    sch_work_reset();
    ASSERT_TRUE(display::open(display::Backend::Headless));
    RouteBuilder b("R1");
    b.stop("D").stop("A").stop("D").order("O1", 0, 1, 1000);
    b.r.orders[0].pallets = 1000;
    source_ = b.r;
    // The write is given a copy, so source_ keeps the values the builder made whatever the access
    // does to its record.
    RouteRecord out = source_;
    ASSERT_EQ(rec_access('r', 'w', route_file(), &out, 6, 0), 0);
  }
  void TearDown() override {
    display::close();
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    route_test::EnvFixture::TearDown();
  }
  RouteRecord read(const char* id) {
    RouteRecord r;
    // Only the ID is filled in, since the read uses the first 6 characters as its key; a route not
    // on file fails the expectation.
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.id, pad(id, 6).data(), 6);
    EXPECT_GT(rte_read_route(route_file(), r, 6), 0) << id;
    return r;
  }
  // The request is built afresh from source_ on each call, so a second split starts from what the
  // first one left.
  std::int16_t split(int percentage, std::int32_t weight = 0, const char* to = "R9") {
    SplitRequest q;
    rte_split_request(source_, 0, q);
    std::memcpy(q.to_id, pad(to, 6).data(), 6);
    q.percentage = std::int16_t(percentage);
    q.to_weight = weight;
    return rte_split_execute(route_file(), 0, source_, q, nullptr);
  }
  RouteRecord source_;
};

TEST_F(OrderSplit, SixtyPercentIntoANewRouteLeavesFourHundred) {
  ASSERT_EQ(split(60), 0);
  EXPECT_EQ(source_.orders[0].weight, 400);
  EXPECT_EQ(source_.orders[0].pallets, 400);
  EXPECT_EQ(source_.orders[0].split_mark, 'S');
  const RouteRecord r9 = read("R9");
  EXPECT_EQ(r9.stop_count, 3);  // the order's round trip D, A, D
  const int k = rte_find_order_entry(pad("O1", 10).data(), r9);
  ASSERT_GE(k, 0);
  EXPECT_EQ(r9.orders[k].weight, 600);
  EXPECT_EQ(r9.orders[k].pallets, 600);
  EXPECT_EQ(r9.orders[k].split_mark, 'P');
  EXPECT_EQ(read("R1").orders[0].weight, 400);  // both routes written

  // Again by quantity into R9, which holds the order: its entry adds what moves.
  ASSERT_EQ(split(0, 100), 0);
  // The source goes from 400 to 300. The copy brings R9 from 600 to 1000, and taking off the 300
  // that stay gives 700.
  EXPECT_EQ(source_.orders[0].weight, 300);
  EXPECT_EQ(read("R9").orders[k].weight, 700);
}

TEST_F(OrderSplit, FiftyPercentKeepsTheSourcePrimaryAndRefusals) {
  // In turn: nothing given, both ways given, and one unit more than the entry holds. None of them
  // may touch the source.
  EXPECT_EQ(split(0, 0), kRteSplitBothOrNeither);
  EXPECT_EQ(split(10, 5), kRteSplitBothOrNeither);
  EXPECT_EQ(split(0, 1001), kRteSplitTooMuch);
  EXPECT_EQ(source_.orders[0].weight, 1000);
  ASSERT_EQ(split(50), 0);
  EXPECT_EQ(source_.orders[0].split_mark, 'P');
  EXPECT_EQ(read("R9").orders[0].split_mark, 'S');
}

// The split writes both routes as they stand, at once: no recalculation changes the times the
// dispatcher left, and a write the edition refuses leaves both routes as they were.
TEST_F(OrderSplit, BothRoutesAreWrittenAsTheyStandOrNeither) {
  // The value 7 differs from the 40 minutes a recalculation would give, so it survives only if
  // none is run.
  source_.stops[source_.sequence[1]].drive_minutes = 7;
  RouteRecord out = source_;
  ASSERT_EQ(rec_access('r', 'w', route_file(), &out, 6, 0), 0);
  ASSERT_EQ(split(60), 0);
  EXPECT_EQ(read("R1").stops[source_.sequence[1]].drive_minutes, 7);
  EXPECT_EQ(source_.stops[source_.sequence[1]].drive_minutes, 7);

  // With route writing switched off the commit must return -1, restore the route byte for byte and
  // leave no R8 in the file.
  edition_settings().write_flags[kWriteFlagRoutes] = 0;
  const RouteRecord before = source_;
  EXPECT_EQ(split(0, 100, "R8"), -1);
  EXPECT_EQ(std::memcmp(&source_, &before, sizeof source_), 0);
  EXPECT_EQ(read("R1").orders[0].weight, 400);
  RouteRecord r8;
  EXPECT_FALSE(rte_read_route_id(route_file(), pad("R8", 6).data(), r8));
}

TEST_F(OrderSplit, TheDialogRefusesTheFromRouteAsTarget) {
  std::vector<std::string> seen;
  // The hook only records the screen and returns false, so the queued keys still reach the dialog.
  kit::set_input_hook([&seen](const kit::Input&) {
    seen.push_back(display::screen_text());
    return false;
  });
  // To route R1 is the route itself (634, the form stays); then 60 percent into R9, Execute.
  for (char c : std::string("r1")) display::push_key(key::of_char(std::uint8_t(c)));
  display::push_key(key::Alt('X'));
  // Six backspaces cover the full width of the field that still holds the refused ID.
  for (int i = 0; i < 6; ++i) display::push_key(key::Backspace);
  for (char c : std::string("r9")) display::push_key(key::of_char(std::uint8_t(c)));
  display::push_key(key::Tab);
  for (char c : std::string("60")) display::push_key(key::of_char(std::uint8_t(c)));
  display::push_key(key::Alt('X'));
  display::push_key(key::Esc);
  EXPECT_EQ(rte_routed_order_split(0, source_), 1);
  kit::set_input_hook(nullptr);
  bool titled = false, percent = false;
  for (const std::string& s : seen) {
    titled = titled || s.find(" Routed Order Split ") != std::string::npos;
    // The zero is the percentage as first painted, before 60 is typed.
    percent = percent || s.find("Split By Percentage  0 %") != std::string::npos;
  }
  EXPECT_TRUE(titled);
  EXPECT_TRUE(percent);
  EXPECT_EQ(source_.orders[0].weight, 400);
}

}  // namespace
