/*
 * Runs the router hand-over on drive C: with a hook in place of the real program switch, so a call
 * that would end the program returns here. The form cases put an order list and a form block, or
 * queued keys, through the name check, the zoned order file, the stored request and the switch.
 * They then read back the files, the request record and the recorded program number. The zone
 * cases start from a zone code instead and should end in the same record. The failure cases check
 * what remains on disk when a step in that chain stops it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "locations/zon_polygon.h"
#include "platform/dos/dos_file.h"
#include "records/state_stack.h"
#include "routebuild/bld_order_usage.h"
#include "routebuild/bld_route_building.h"
#include "routebuild/bld_router_request.h"
#include "routebuild/bld_test_util.h"
#include "shell/field_parse.h"

namespace {

using route_test::location;
using route_test::pad;
using ui_test::keys;
using ui_test::type;

// Program number last given to the switch hook, 0 while no switch took place. It is a global, so
// SetUp has to clear it for each test.
int g_switched = 0;

class RouterRequest : public bld_test::World<ui_test::Screen> {
 protected:
  void SetUp() override {
    bld_test::World<ui_test::Screen>::SetUp();
    put(location("D", "DOM"));
    put(location("A"));
    g_switched = 0;
    // The hook is a plain function pointer, so the lambda can capture nothing and reports through
    // the global. It returns, which is why a successful hand-over can be checked for its result of
    // 0.
    bld_router_hooks().switch_program = [](std::int16_t next) { g_switched = next; };
  }
  void TearDown() override {
    // The hooks are shared by the whole process, so the lambda is taken out again before the next
    // fixture starts.
    bld_router_hooks().switch_program = nullptr;
    bld_test::World<ui_test::Screen>::TearDown();
  }
  static bool exists(const std::string& path) { return dos::file_info(path).has_value(); }
  // Fills in only the order ID, blank-padded to its 10 bytes. An ID need not be in any order file,
  // which lets a test list an order that is gone.
  std::vector<ZoneOrderNode> list_of(std::initializer_list<std::string> ids) {
    std::vector<ZoneOrderNode> l;
    for (const std::string& id : ids) {
      ZoneOrderNode z;
      std::memcpy(z.order_id, pad(id, 10).data(), 10);
      l.push_back(z);
    }
    return l;
  }
  // Names are padded to 8 blanks, so an empty string becomes an all-blank name, the form's way of
  // saying none. The five switches stay 0 until a test sets them.
  static RouterFormBlock form(const std::string& order, const std::string& route) {
    RouterFormBlock b;
    std::memcpy(b.order_name, pad(order, 8).data(), 8);
    std::memcpy(b.route_name, pad(route, 8).data(), 8);
    return b;
  }
};

TEST_F(RouterRequest, CancelWritesNothing) {
  plot({{"A100", "D", "A", 3}});
  auto list = list_of({"A100"});
  type("Z1");
  keys({key::Esc});
  EXPECT_EQ(bld_router_request(list), 0);
  EXPECT_TRUE(any_screen_has(" Order Zone Routing "));
  EXPECT_FALSE(exists("C:\\Z1.ORD"));
  RouterRequestRecord r;
  // The read gives 0 when no request was stored and fills in defaults, so this shows that Cancel
  // wrote none.
  EXPECT_EQ(bld_read_router_request(r), 0);
  EXPECT_EQ(g_switched, 0);
}

TEST_F(RouterRequest, SeparatedAndDeletedOrdersGoToTheZonedFileAndTheRequestNamesIt) {
  plot({{"A100", "D", "A", 3}, {"B7", "D", "A", 1}, {"C9", "D", "A", 1}});
  // A stale zone hand-over must not point the router at another file.
  RouterRequestRecord before;
  bld_read_router_request(before);
  before.zone_handover = 1;
  ASSERT_EQ(bld_store_router_request(before), 0);
  // GONE is not in the order file and is passed over without stopping the hand-over. C9 is in the
  // file but not listed here, so it must survive the erase.
  auto list = list_of({"A100", "B7", "GONE"});
  RouterFormBlock b = form("Z1", "W2");
  b.separate = b.delete_orders = b.violate = b.save_statistics = 1;
  EXPECT_EQ(bld_switch_to_router(b, list), 0);
  EXPECT_EQ(g_switched, kProgRouter);
  const auto zoned = bld_test::orders_in("C:\\Z1.ORD");
  // A100 at frequency 3 becomes three orders with suffixes -1 to -3 and frequency 1 each. B7 is at
  // frequency 1 already and keeps its own ID.
  EXPECT_EQ(zoned, (std::map<std::string, int>{{"A100-1    ", 1}, {"A100-2    ", 1}, {"A100-3    ", 1}, {"B7        ", 1}}));
  const auto current = bld_test::orders_in("C:\\WEEK.ORD");
  EXPECT_EQ(current.count("A100      "), 0u);
  EXPECT_EQ(current.count("B7        "), 0u);
  EXPECT_EQ(current.count("C9        "), 1u);
  RouterRequestRecord r;
  ASSERT_EQ(bld_read_router_request(r), 1);
  // Reading the raw bytes checks the layout of the record as well as its values: 8 bytes of order
  // name from 9, then 88 blanks from 17, which end where the route name starts at 105.
  const auto* bytes = reinterpret_cast<const char*>(&r);
  EXPECT_EQ(std::string(bytes + 9, 8), "Z1      ");
  EXPECT_EQ(std::string(bytes + 17, 88), std::string(88, ' '));
  EXPECT_EQ(std::string(bytes + 105, 8), "W2      ");
  EXPECT_EQ(bytes[168], '1');
  EXPECT_EQ(bytes[171], 0);
  EXPECT_EQ(std::string(bytes + 208, 3), "***");
  EXPECT_EQ(r.save_statistics, 1);
  EXPECT_EQ(env_state().header.router_option, 1);
}

TEST_F(RouterRequest, WithoutSeparationAnOrderIsCopiedOnceAndABlankRouteNameKeepsTheStoredOne) {
  plot({{"A100", "D", "A", 3}});
  RouterRequestRecord before;
  bld_read_router_request(before);
  std::memcpy(before.output_route_file, "KEPT    ", 8);
  ASSERT_EQ(bld_store_router_request(before), 0);
  auto list = list_of({"A100"});
  RouterFormBlock b = form("Z1", "");
  EXPECT_EQ(bld_switch_to_router(b, list), 0);
  EXPECT_EQ(bld_test::orders_in("C:\\Z1.ORD"), (std::map<std::string, int>{{"A100      ", 3}}));
  EXPECT_EQ(bld_test::orders_in("C:\\WEEK.ORD").count("A100      "), 1u);
  RouterRequestRecord r;
  bld_read_router_request(r);
  EXPECT_EQ(std::string(r.output_route_file, 8), "KEPT    ");
}

TEST_F(RouterRequest, NamesThatLeadOutOfTheDirectoryAreRefusedAndNothingIsCreated) {
  plot({{"A100", "D", "A", 1}});
  // The rows with a bad order name leave the route blank, so the message can only come from the
  // order name. A wildcard gives different messages in the two fields: Z* is a bad file name, W?
  // an invalid ID.
  const struct {
    const char* order;
    const char* route;
    std::int16_t msg;
  } cases[] = {{"..\\Z", "", kFldErrFileName}, {"Z.1", "", kFldErrFileName}, {"A/B", "", kFldErrFileName},
               {"Z*", "", kFldErrFileName},   {"", "", kMsgIdInvalid},       {"Z1", "..\\W", kFldErrFileName},
               {"Z1", "W?", kMsgIdInvalid},   {"Z1", "W2", 0}};
  for (const auto& c : cases) {
    // The check takes the block by reference and may change it, so each row gets a new one.
    RouterFormBlock b = form(c.order, c.route);
    EXPECT_EQ(bld_check_order_file_name(b), c.msg) << c.order << " " << c.route;
  }
  // The check creates nothing: an invalid route name leaves no order file behind, and the next
  // OK with the same order name passes.
  EXPECT_FALSE(exists("C:\\Z1.ORD"));
  EXPECT_FALSE(exists("C:\\Z.ORD"));
  // The same refusal through the form: Z1, Tab to the route name, a path, then OK. The last two
  // keys answer the message and leave the form, hence the result 0.
  auto list = list_of({"A100"});
  type("Z1");
  keys({key::Tab});
  type("..\\W");
  keys({key::Enter});
  ui_test::click("   OK   ");
  keys({key::Enter, key::Esc});
  EXPECT_EQ(bld_router_request(list), 0);
  EXPECT_TRUE(any_screen_has(message(kFldErrFileName)));
  EXPECT_FALSE(exists("C:\\Z1.ORD"));
  EXPECT_EQ(g_switched, 0);
}

TEST_F(RouterRequest, AnExistingFileIsRefused) {
  plot({{"A100", "D", "A", 1}});
  // An empty keyed file is enough for the refusal; what it holds does not matter.
  kf_create("C:\\Z1.ORD", 1024, 10);
  RouterFormBlock b = form("Z1", "");
  EXPECT_EQ(bld_check_order_file_name(b), kMsgFileExists);
}

TEST_F(RouterRequest, CopiesOfOnePrefixNeverOverwriteEachOtherAndNothingIsErasedOrRequested) {
  // Both IDs share their first eight characters. With a two-character suffix in a 10-byte key,
  // each would give ABCDEFGH-1 and ABCDEFGH-2, so the second order's copies meet the first one's.
  plot({{"ABCDEFGH1", "D", "A", 2}, {"ABCDEFGH2", "D", "A", 2}});
  auto list = list_of({"ABCDEFGH1", "ABCDEFGH2"});
  RouterFormBlock b = form("Z1", "");
  b.separate = b.delete_orders = 1;
  EXPECT_EQ(bld_switch_to_router(b, list), 1);
  EXPECT_TRUE(any_screen_has(message(kZonCopyKeyTaken)));
  EXPECT_EQ(g_switched, 0);
  EXPECT_FALSE(exists("C:\\Z1.ORD"));
  // The first order's copies were written before the second failed: it stays in the current file.
  EXPECT_EQ(bld_test::orders_in("C:\\WEEK.ORD").size(), 2u);
  RouterRequestRecord r;
  EXPECT_EQ(bld_read_router_request(r), 0);
}

TEST_F(RouterRequest, CopiesAreCappedWithAMessage) {
  plot({{"BIG", "D", "A", 150}});
  auto list = list_of({"BIG"});
  RouterFormBlock b = form("Z1", "");
  b.separate = 1;
  EXPECT_EQ(bld_switch_to_router(b, list), 0);
  // The order asks for 150 copies and gets kZonMaxCopies. Reaching the cap is no failure: the
  // result is still 0 and the message only tells the user.
  EXPECT_EQ(bld_test::orders_in("C:\\Z1.ORD").size(), std::size_t(kZonMaxCopies));
  EXPECT_TRUE(any_screen_has(message(kZonCopiesCapped)));
}

// The expected values are the third argument times 60 divided by the first, as in 250 * 60 / 100 =
// 150. For 40,000,000 the product is 2.4 billion, beyond 32 bits although the result fits. A
// result that does not fit stops at INT32_MAX, and a first argument of 0 gives 0 instead of a
// division by zero.
TEST(ServiceMinutes, LargeWeightsDoNotOverflow) {
  EXPECT_EQ(bld_rate_per_hour(100, 0, 250, 0, 0, 0), 150);
  EXPECT_EQ(bld_rate_per_hour(100, 0, 40'000'000, 0, 0, 0), 24'000'000);
  EXPECT_EQ(bld_rate_per_hour(1, 0, 2'000'000'000, 0, 0, 0), INT32_MAX);
  EXPECT_EQ(bld_rate_per_hour(0, 0, 250, 0, 0, 0), 0);
  EXPECT_EQ(bld_rate_per_hour(100, 7, 250, 0, 0, 0), 0);
}

}  // namespace

namespace {

// Adds nothing to the fixture; the name groups the cases that start from a zone code and not from
// the form.
class ZoneHandOver : public RouterRequest {};

TEST_F(ZoneHandOver, RouteBuildingNamesItsZoneAndSwitches) {
  plot({{"A100", "D", "A", 3, "N01"}});
  std::memcpy(map_state().orders.zone_filter, "N01", 3);
  std::vector<BuildCandidate> c(1);
  c[0].plotted = 0;
  bld_zone_to_router(c, "N01");
  EXPECT_EQ(g_switched, kProgRouter);
  EXPECT_TRUE(c.empty());
  RouterRequestRecord r;
  ASSERT_EQ(bld_read_router_request(r), 1);
  EXPECT_EQ(r.show_new_groups, 1);
  EXPECT_EQ(r.save_statistics, 0);
  EXPECT_EQ(r.zone_handover, 1);
  EXPECT_EQ(r.zone_orders_only, 'Y');
  EXPECT_EQ(std::string(r.zone, 3), "N01");
  // This path does not split orders: A100 arrives once with its frequency of 3.
  EXPECT_EQ(bld_test::orders_in("C:\\N01.ORD"), (std::map<std::string, int>{{"A100      ", 3}}));
}

TEST_F(ZoneHandOver, AZoneCodeThatIsNoFileNameGoesNowhere) {
  // The slash cannot be part of a plain file name, so the hand-over must stop before both the
  // request and the switch.
  plot({{"A100", "D", "A", 1, "N/1"}});
  std::vector<BuildCandidate> c(1);
  bld_zone_to_router(c, "N/1");
  EXPECT_EQ(g_switched, 0);
  RouterRequestRecord r;
  EXPECT_EQ(bld_read_router_request(r), 0);
}

}  // namespace

namespace {

// A request that cannot be written leaves the header's violate-windows byte as it was.
TEST_F(RouterRequest, TheHeaderByteFollowsTheRequest) {
  env_state().header.router_option = 0;
  KeyedFile* writable = env_state().file;
  kf_close(writable);
  // With the environment file open for reading only, the request write fails. The writable handle
  // is closed first, and the file is opened normally again below for the second half.
  env_state().file = kf_open("C:\\TEST.ENV", kKfReadOnly);
  ASSERT_NE(env_state().file, nullptr);
  EXPECT_EQ(bld_write_router_request("Z1      ", "        ", 0, 0, 1), kRecWriteFailed);
  EXPECT_EQ(env_state().header.router_option, 0);
  kf_close(env_state().file);
  env_state().file = kf_open("C:\\TEST.ENV", kKfNormal);
  EXPECT_EQ(bld_write_router_request("Z1      ", "        ", 0, 0, 1), 0);
  EXPECT_EQ(env_state().header.router_option, 1);
}

}  // namespace

namespace {

// Orders already erased from the current file must still be somewhere when the request fails.
TEST_F(RouterRequest, AFailedRequestAfterTheEraseKeepsTheZonedOrders) {
  plot({{"A100", "D", "A", 2}, {"B7", "D", "A", 1}});
  auto list = list_of({"A100", "B7"});
  RouterFormBlock b = form("Z1", "");
  b.separate = b.delete_orders = 1;
  kf_close(env_state().file);
  // Only the environment file is read-only. The order files can still be written, so copying and
  // erasing succeed and the request is the first step to fail.
  env_state().file = kf_open("C:\\TEST.ENV", kKfReadOnly);
  ASSERT_NE(env_state().file, nullptr);
  EXPECT_EQ(bld_switch_to_router(b, list), 1);
  EXPECT_EQ(g_switched, 0);
  kf_close(env_state().file);
  env_state().file = kf_open("C:\\TEST.ENV", kKfNormal);
  // The two files are merged into one map because it does not matter which of them holds an order,
  // only that none is lost.
  auto all = bld_test::orders_in("C:\\WEEK.ORD");
  if (exists("C:\\Z1.ORD"))
    for (const auto& [id, f] : bld_test::orders_in("C:\\Z1.ORD")) all[id] = f;
  EXPECT_EQ(all, (std::map<std::string, int>{{"A100-1    ", 1}, {"A100-2    ", 1}, {"B7        ", 1}}));
}

}  // namespace
