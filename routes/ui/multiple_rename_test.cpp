/*
 * Runs the rename dialog from scripted input: keys and clicks are queued first, then the dialog is
 * called and works through them, so a script must end with something that closes it. Two tests
 * call the row functions directly on a loaded record. The other two go through the whole dialog
 * and judge the outcome by the route file and the stored rows.
 */
#include "routes/ui/multiple_rename.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_test_util.h"
#include "routes/ui/route_list.h"
#include "schedule/rename_run.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "shell/field_format.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

constexpr std::int16_t kMonday = 14002;

// A failed ASSERT in a helper returns from the helper only, so the test itself would run on.
void put_location(const LocationRecord& l) {
  LocationRecord copy = l;
  ASSERT_EQ(rec_access('l', 'w', env_state().file, &copy, 9, 0), 0);
}

// buffer_ comes before list_, so that the list, which is made over it, is destroyed first.
class MultipleRename : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    std::memcpy(env_state().env_dir, "C:\\", 3);
    ASSERT_NE(route_test::open_route_file(), nullptr);
    // The scheduling state is shared by the whole process, so each test starts it afresh.
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    sch_read_router_request();
    put_location(route_test::location("D", "DOM"));
    list_ = route_test::route_list(buffer_);
  }
  void TearDown() override {
    list_.reset();
    route_test::close_route_file();
    ui_test::Screen::TearDown();
  }
  static bool has(const std::string& id) {
    RouteRecord r;
    std::memcpy(r.id, pad(id, 6).data(), 6);
    return rec_access('r', 'r', env_state().route_file, &r, 6, 6) > 0;
  }
  static std::string date(std::int16_t day) {
    char d[8];
    fld_format_date(day, d);
    return std::string(d, 8);
  }
  // Types one table row from its From Date on: the cursor moves cell by cell with Tab.
  static void row(std::int16_t from, const char* from_time, std::int16_t to, const char* to_time, const char* prefix,
                  const char* start, const char* increment, const char* length) {
    // The values follow the table's column order. The Tab after a cell makes the list check and
    // store it, the last cell included.
    for (const std::string& cell : {date(from), std::string(from_time), date(to), std::string(to_time),
                                    std::string(prefix), std::string(start), std::string(increment),
                                    std::string(length)}) {
      type(cell);
      keys({key::Tab});
    }
  }
  RouteRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

TEST_F(MultipleRename, NewEnvironmentShowsOneRowWithIncrementAndLengthOne) {
  RenameRowsRecord rec;
  rte_multiple_rename_load_rows(rec);
  EXPECT_EQ(rec.rows[0].from_date, 0);
  EXPECT_EQ(rec.rows[0].increment, 1);
  EXPECT_EQ(rec.rows[0].length, 1);
  EXPECT_EQ(rec.rows[1].from_date, 0);
}

TEST_F(MultipleRename, RowChecksAndTheOrderOfTheRows) {
  RenameRowsRecord rec;
  rte_multiple_rename_load_rows(rec);
  auto set = [&](int i, std::int16_t from, std::int16_t to, const char* prefix, std::int32_t start, std::int16_t len) {
    RenameRow& r = rec.rows[i];
    r.from_date = from, r.from_time = 0, r.to_date = to, r.to_time = 0;
    std::memcpy(r.prefix, pad(prefix, 5).data(), 5);
    r.start = start, r.increment = 1, r.length = len;
  };
  int row = -1;
  set(0, kMonday, 0, "AB", 1, 6);
  EXPECT_EQ(rte_multiple_rename_form_check(rec, 1, row), 749);  // a From date without a To date
  set(0, kMonday + 1, kMonday, "AB", 1, 6);
  EXPECT_EQ(rte_multiple_rename_form_check(rec, 1, row), 712);
  set(0, kMonday, kMonday, "AB", 1000, 5);
  EXPECT_EQ(rte_multiple_rename_form_check(rec, 1, row), 845);  // 2 + 4 digits > 5
  set(0, kMonday, kMonday, "AB", 100, 5);
  // 2 + 3 characters fill the length of 5 exactly, which is allowed.
  EXPECT_EQ(rte_multiple_rename_form_check(rec, 1, row), 0);
  // Entered out of order, saved in order of From; two rows with one From overlap.
  set(1, kMonday - 7, kMonday - 6, "CD", 1, 6);
  EXPECT_EQ(rte_multiple_rename_compact(rec), 2);
  rte_multiple_rename_sort(rec, 2);
  EXPECT_EQ(std::string(rec.rows[0].prefix, 2), "CD");
  // The earlier window ends six days before the other begins.
  EXPECT_EQ(rte_multiple_rename_overlap(rec, 2, row), 0);
  set(1, kMonday - 7, kMonday - 7, "EF", 1, 6);  // the From of the row before it
  EXPECT_EQ(rte_multiple_rename_overlap(rec, 2, row), 750);
  // The index names the earlier row of the pair.
  EXPECT_EQ(row, 0);
}

TEST_F(MultipleRename, OkSavesTheRowsAndRenamesTheRoutes) {
  // -1 is what the save returns here when it has stored the route.
  ASSERT_EQ(rte_save_route(env_state().route_file, RouteBuilder("R1", kMonday, 600).stop("D").stop("D").r), -1);
  ASSERT_EQ(rte_save_route(env_state().route_file, RouteBuilder("R2", kMonday, 480).stop("D").stop("D").r), -1);
  keys({key::Tab});  // from the Shift answer into the table
  // One window over the whole day takes in both routes. The length of 6 leaves four digits after
  // the two-letter prefix, so the numbers 1 and 2 come out as 0001 and 0002.
  row(kMonday, "00:00", kMonday, "23:59", "ab", "1", "1", "6");
  // Both steps are queued before the dialog starts: the click ends the form, the Enter closes the
  // count.
  click("   OK   ");
  keys({key::Enter});  // the count of renamed records
  EXPECT_EQ(rte_multiple_rename_entry(*list_), 1);
  EXPECT_TRUE(any_screen_has(" 2 records renamed"));
  EXPECT_TRUE(has("AB0001"));
  EXPECT_TRUE(has("AB0002"));
  EXPECT_FALSE(has("R1"));
  EXPECT_EQ(std::string(list_->key, 6), "AB0001");
  // The rows are found again at the next opening.
  RenameRowsRecord rec;
  rte_multiple_rename_load_rows(rec);
  EXPECT_EQ(rec.rows[0].from_date, kMonday);
  // Times are kept as minutes: 23:59 is 1439.
  EXPECT_EQ(rec.rows[0].to_time, 23 * 60 + 59);
  EXPECT_EQ(std::string(rec.rows[0].prefix, 5), "AB   ");
}

TEST_F(MultipleRename, CancelKeepsTheStoredRowsAndRoutes) {
  ASSERT_EQ(rte_save_route(env_state().route_file, RouteBuilder("R1", kMonday, 600).stop("D").stop("D").r), -1);
  keys({key::Tab});
  // Each Tab stores its cell in the dialog's own record, so Cancel has to throw away a complete,
  // valid row.
  row(kMonday, "00:00", kMonday, "23:59", "AB", "1", "1", "6");
  click(" Cancel ");
  EXPECT_EQ(rte_multiple_rename_entry(*list_), 0);
  EXPECT_TRUE(has("R1"));
  RenameRowsRecord rec;
  rte_multiple_rename_load_rows(rec);
  EXPECT_EQ(rec.rows[0].from_date, 0);
}

}  // namespace
