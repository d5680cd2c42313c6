/*
 * Checks the blank order, the order built from a route entry, and the reopening of data files. The
 * record tests first fill their structures with a non-blank byte, so a field the code forgets to
 * write shows up as garbage. The reopen tests share a fixture that maps drive C to a temporary
 * directory holding an order file but no route file, so one kind opens and the other fails.
 */
#include "orders/order_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/state_stack.h"

namespace {

TEST(OrderRecords, ABlankOrderKeepsItsIdAndHasNoWindows) {
  OrderRecord o;
  std::memset(&o, 0x5A, sizeof o);
  std::memcpy(o.id, "ORD-1     ", 10);
  ord_blank_record(o);
  EXPECT_EQ(std::string(o.id, 10), "ORD-1     ");
  EXPECT_EQ(std::string(o.origin, 8), std::string(8, ' '));
  EXPECT_EQ(std::string(o.assigned_domicile, 8), std::string(8, ' '));
  EXPECT_EQ(o.status, ' ');
  EXPECT_EQ(o.weight, 0);
  EXPECT_EQ(o.volume + o.pieces + o.pallets, 0);
  for (std::int16_t d : {o.pickup_start_date, o.pickup_end_date, o.delivery_start_date, o.delivery_end_date})
    EXPECT_EQ(d, INT16_MIN);
  for (std::int16_t t : {o.pickup_start_time, o.pickup_end_time, o.delivery_start_time, o.delivery_end_time})
    EXPECT_EQ(t, -1);
  EXPECT_EQ(o.frequency, 0);
  EXPECT_EQ(o.min_spacing, 0);
  // No assignment in ord_blank_record names reserved14, so its blanks show that the memset reaches
  // fields without a default of their own.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(o.reserved14), 2), "  ");
}

TEST(OrderRecords, AnOrderFromARouteEntryTakesItsStopsLocations) {
  RouteRecord r;
  // Only stops 3 and 9 get real locations; a copy from any other slot would bring 0xFF bytes into
  // the order.
  std::memset(&r, 0xFF, sizeof r);
  std::memcpy(r.stops[3].location, "ORIGIN  ", 8);
  std::memcpy(r.stops[9].location, "DEST    ", 8);
  RouteOrderEntry e;
  std::memset(&e, 0x11, sizeof e);
  e.pickup_slot = 3;
  e.delivery_slot = 9;
  std::memcpy(e.order_class, "ABC", 3);
  e.weight = 123456;
  e.volume = 65000;
  e.pieces = 7;
  e.pallets = 25;
  // Eight different values, so a window field that lands in a neighbour's place is noticed:
  // pickup_end_date must come out as 50, not 10.
  e.pickup_start_date = 10, e.pickup_start_time = 20, e.delivery_start_date = 30, e.delivery_start_time = 40;
  e.pickup_end_date = 50, e.pickup_end_time = 60, e.delivery_end_date = 70, e.delivery_end_time = 80;
  std::memcpy(e.reference, "REFERENCE1", 10);
  std::memset(e.comments, 'c', 32);
  OrderRecord o;
  std::memset(&o, 0x5A, sizeof o);
  std::memcpy(o.id, "O1        ", 10);
  fil_order_from_route_entry(r, e, o);
  EXPECT_EQ(std::string(o.id, 10), "O1        ");
  EXPECT_EQ(std::string(o.origin, 8), "ORIGIN  ");
  EXPECT_EQ(std::string(o.destination, 8), "DEST    ");
  EXPECT_EQ(std::string(o.order_class, 3), "ABC");
  EXPECT_EQ(o.weight, 123456);
  EXPECT_EQ(o.volume, 65000);
  EXPECT_EQ(o.pieces, 7);
  EXPECT_EQ(o.pallets, 25);
  EXPECT_EQ(o.pickup_start_date, 10);
  EXPECT_EQ(o.pickup_end_date, 50);
  EXPECT_EQ(o.delivery_start_time, 40);
  EXPECT_EQ(o.delivery_end_time, 80);
  EXPECT_EQ(std::string(o.reference, 10), "REFERENCE1");
  EXPECT_EQ(std::string(o.comments, 32), std::string(32, 'c'));
  EXPECT_EQ(o.frequency, 0);
  EXPECT_EQ(o.status, ' ');
  // A slot number outside the route leaves that end blank.
  e.delivery_slot = 200;
  // The same record is used again and still holds DEST from the first call, so the blanks prove
  // that it is cleared on each call and not just left alone.
  fil_order_from_route_entry(r, e, o);
  EXPECT_EQ(std::string(o.destination, 8), std::string(8, ' '));
}

class OrderReopen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVDESK_FSYNC", "0", 1);
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir_.path()));
    env_state() = EnvState{};
    // WEEK.ORD is the only file created. The route name GONE has no file behind it, which makes
    // every reopening of kind 'r' fail while the name is set.
    ASSERT_EQ(kf_create("C:\\WEEK.ORD", 1024, 10), 0);
    EnvState& e = env_state();
    std::memcpy(e.order_dir, "C:\\", 3);
    std::memcpy(e.route_dir, "C:\\", 3);
    std::memcpy(e.order_name, "WEEK    ", 8);
    std::memcpy(e.route_name, "GONE    ", 8);
    std::memcpy(e.grenv + kGrenvOrderName, "WEEK    ", 8);
    std::memcpy(e.grenv + kGrenvRouteName, "GONE    ", 8);
    app_status() = 0;
  }
  void TearDown() override {
    EnvState& e = env_state();
    // The handles must be closed before env_state is reset below, because the reset drops the only
    // pointers to them.
    if (e.order_file != nullptr) kf_close(e.order_file);
    if (e.route_file != nullptr) kf_close(e.route_file);
    env_state() = EnvState{};
    dos::reset_drives_from_environment();
  }
  dos::testing::TempDir dir_;
};

// The failed route must blank both copies of its name, the one in the state and the one in grenv,
// while the order name and the status word stay as they were.
TEST_F(OrderReopen, TheDesksOwnStateGoesOnWithoutAMissingFile) {
  EXPECT_EQ(ord_reopen_data_file(kProgDesk, 'o'), 'o');
  ASSERT_NE(env_state().order_file, nullptr);
  EXPECT_EQ(ord_reopen_data_file(kProgDesk, 'r'), 'r');
  EXPECT_EQ(env_state().route_file, nullptr);
  EXPECT_EQ(std::string(env_state().route_name, 8), std::string(8, ' '));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(env_state().grenv + kGrenvRouteName), 8), std::string(8, ' '));
  EXPECT_EQ(std::string(env_state().order_name, 8), "WEEK    ");
  EXPECT_EQ(app_status(), 0);
  EXPECT_EQ(ord_reopen_data_file(kProgDesk, 'x'), 'x');
  // No current file: nothing to reopen, for any program.
  std::memset(env_state().route_name, ' ', 8);
  // The blank name returns before the program is looked at; with a name set, the same call would
  // end the process, as the next test shows.
  EXPECT_EQ(ord_reopen_data_file(kProgRouter, 'r'), 'r');
  EXPECT_EQ(app_status(), 0);
}

TEST_F(OrderReopen, AnotherProgramsStateEndsBackToItsCaller) {
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The empty
  // pattern accepts whatever is written to stderr.
  EXPECT_EXIT(ord_reopen_data_file(kProgRouter, 'r'), ::testing::ExitedWithCode(kExitPlain), "");
}

}  // namespace
