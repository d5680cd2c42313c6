/*
 * Runs the rename against a real keyed file and checks the outcome by reading routes back under
 * their old and new IDs. The fixture supplies an empty rename table and an unmarked list, so a
 * test covers the whole file unless it marks routes first. The cases go from the ID format through
 * ordering, rows that do not fit and taken IDs to the shift, which also needs a router request
 * stored before the run.
 */
#include "schedule/rename_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/rec_param.h"
#include "routes/route_check.h"
#include "schedule/sch_test_util.h"
#include "shell/field_format.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using sch_test::kMonday;

// The prefix is padded with blanks to its five characters, because the blanks decide how many
// digits the number gets.
RenameRow row(std::int16_t from_date, std::int16_t from_time, std::int16_t to_date, std::int16_t to_time,
              const char* prefix, std::int32_t start, std::int32_t increment, std::int16_t length) {
  RenameRow r;
  std::memset(&r, 0, sizeof r);
  r.from_date = from_date, r.from_time = from_time, r.to_date = to_date, r.to_time = to_time;
  r.start = start, r.increment = increment, r.length = length;
  std::memcpy(r.prefix, pad(prefix, 5).data(), 5);
  return r;
}

// The list's key points into buffer_, so a run that sets the key writes there. buffer_ is declared
// before list_ and is therefore destroyed after it.
class RenameRun : public sch_test::SchFixture {
 protected:
  void SetUp() override {
    SchFixture::SetUp();
    file_ = route_file();
    // Zeroed rows have no from date, so a row the test does not fill ends the table.
    std::memset(&rows_, 0, sizeof rows_);
    std::memcpy(rows_.key, kRenameRowsKey, 8);
    list_ = app_new_record_list('r', 6, 0, file_, 100);
    list_->record = &buffer_;
    list_->key = buffer_.id;
  }
  // With member false the route is stored alone, to show that a rename copes without a member
  // record. A failed ASSERT leaves only this helper, not the test that called it.
  void save(RouteRecord r, bool member = true) {
    ASSERT_EQ(rec_access('r', 'w', file_, &r, 6, 0), 0);
    if (!member) return;
    RouteMemberRecord m;
    std::memset(&m, ' ', sizeof m);
    m.kind = 'm';
    std::memcpy(m.route_id, r.id, 6);
    ASSERT_EQ(rec_access('m', 'w', file_, &m, 7, 0), 0);
  }
  // Only the key is filled in, as the lookup needs no more; a result above 0 means found.
  bool has(const std::string& id) {
    RouteRecord r;
    std::memcpy(r.id, pad(id, 6).data(), 6);
    return rec_access('r', 'r', file_, &r, 6, 6) > 0;
  }
  bool has_member(const std::string& id) {
    RouteMemberRecord m;
    m.kind = 'm';
    std::memcpy(m.route_id, pad(id, 6).data(), 6);
    return rec_access('m', 'r', file_, &m, 7, 7) > 0;
  }
  RouteRecord read(const std::string& id) {
    RouteRecord r;
    std::memcpy(r.id, pad(id, 6).data(), 6);
    EXPECT_GT(rte_read_route(file_, r, 6), 0) << id;
    return r;
  }
  // Appends six characters per ID and switches the mode, without which the run would ignore the
  // marks and walk the file.
  void mark(const std::string& id) {
    std::memcpy(list_->ids + list_->ids_used, pad(id, 6).data(), 6);
    list_->ids_used = std::int16_t(list_->ids_used + 6);
    list_->mode = kListMarked;
  }
  KeyedFile* file_ = nullptr;
  RenameRowsRecord rows_;
  RouteRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

TEST(RenameRowId, PrefixAndZeroFilledNumber) {
  char id[6];
  sch_rename_row_id(row(1, 0, 1, 0, "AB", 0, 1, 6), 7, id);
  EXPECT_EQ(std::string(id, 6), "AB0007");
  sch_rename_row_id(row(1, 0, 1, 0, "AB", 0, 1, 4), 12, id);
  EXPECT_EQ(std::string(id, 6), "AB12  ");  // a shorter ID is blank-filled to six
  // Length 3 leaves two places for the prefix, so "ABCDE" is cut to "AB" and the digit follows.
  sch_rename_row_id(row(1, 0, 1, 0, "ABCDE", 0, 1, 3), 5, id);
  EXPECT_EQ(std::string(id, 6), "AB5   ");  // the prefix leaves room for one digit at least
  sch_rename_row_id(row(1, 0, 1, 0, "", 0, 1, 1), 9, id);
  EXPECT_EQ(std::string(id, 6), "9     ");
}

// R1 is saved first but dispatched at 600, after R2 at 480, so the numbers must follow the
// dispatch and not the IDs: R2 gets 1, R1 gets 2 and R3, a day later, gets 3.
TEST_F(RenameRun, RoutesOfARowTakeNumbersInOrderOfDispatch) {
  save(RouteBuilder("R1", kMonday, 600).stop("D").stop("D").r);
  save(RouteBuilder("R2", kMonday, 480).stop("D").stop("D").r);  // the row's From, to the minute
  save(RouteBuilder("R3", kMonday + 1, 0).stop("D").stop("D").r, false);  // its To; no member record
  save(RouteBuilder("R4", kMonday + 1, 1).stop("D").stop("D").r);  // a minute past it
  rows_.rows[0] = row(kMonday, 480, kMonday + 1, 0, "AB", 1, 1, 6);
  // Past an empty row nothing is read: this row would take R4.
  rows_.rows[2] = row(kMonday + 1, 1, kMonday + 1, 1, "ZZ", 1, 1, 6);
  int renamed = -1;
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'N'), 0);
  EXPECT_EQ(app_status(), kSchRenameDone);
  EXPECT_EQ(renamed, 3);
  EXPECT_EQ(read("AB0001").dispatch_time, 480);
  EXPECT_EQ(read("AB0002").dispatch_time, 600);
  EXPECT_EQ(read("AB0003").dispatch_date, kMonday + 1);
  for (const char* gone : {"R1", "R2", "R3"}) EXPECT_FALSE(has(gone)) << gone;
  EXPECT_TRUE(has("R4"));
  EXPECT_FALSE(has("ZZ0001"));
  // Member records go with their routes.
  EXPECT_TRUE(has_member("AB0001"));
  EXPECT_TRUE(has_member("AB0002"));
  EXPECT_FALSE(has_member("AB0003"));
  EXPECT_FALSE(has_member("R1"));
  EXPECT_EQ(std::string(list_->key, 6), "AB0001");  // the list shows the first new ID
}

// R3 also falls into the row's range but is not marked. It must neither count towards the row's
// numbers nor be renamed.
TEST_F(RenameRun, ARowThatDoesNotFitRenamesNothingAndKeepsTheMarks) {
  save(RouteBuilder("R1", kMonday, 600).stop("D").stop("D").r);
  save(RouteBuilder("R2", kMonday, 700).stop("D").stop("D").r);
  save(RouteBuilder("R3", kMonday, 800).stop("D").stop("D").r);
  mark("R1");
  mark("R2");
  rows_.rows[0] = row(kMonday, 0, kMonday, 1439, "ABCDE", 9, 1, 6);  // one digit: 9 + 2 > 10
  int renamed = -1;
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'N'), 1);
  EXPECT_EQ(app_status(), kSchRenameNoFit);
  EXPECT_EQ(renamed, 0);
  EXPECT_TRUE(has("R1"));
  // Two marks of six characters, untouched by the failed run.
  EXPECT_EQ(list_->ids_used, 12);
  EXPECT_EQ(list_->mode, kListMarked);
  // Mended, it renames the marked routes only and takes their marks.
  rows_.rows[0].start = 8;
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'N'), 0);
  EXPECT_EQ(renamed, 2);
  EXPECT_TRUE(has("ABCDE8"));
  EXPECT_TRUE(has("ABCDE9"));
  EXPECT_TRUE(has("R3"));
  EXPECT_EQ(list_->ids_used, 0);
  EXPECT_EQ(list_->mode, kListBrowse);
}

// X1 is dispatched five days later, outside the row, and so keeps its ID. R1 draws number 1 and is
// skipped, and R2 still gets number 2. The return value stays 0 because the row itself fits; only
// app_status tells of the skipped route.
TEST_F(RenameRun, ATakenIdIsSkippedWith844) {
  save(RouteBuilder("R1", kMonday, 600).stop("D").stop("D").r);
  save(RouteBuilder("R2", kMonday, 700).stop("D").stop("D").r);
  save(RouteBuilder("X1", kMonday + 5, 0).stop("D").stop("D").r);
  rows_.rows[0] = row(kMonday, 0, kMonday, 1439, "X", 1, 1, 2);
  int renamed = 0;
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'N'), 0);
  EXPECT_EQ(app_status(), kSchRenameIdTaken);
  EXPECT_EQ(renamed, 1);
  EXPECT_TRUE(has("R1"));  // X1 was taken
  EXPECT_TRUE(has("X2"));
  EXPECT_FALSE(has("R2"));
}

// Both rows would pass the digit limit alone: -5 + 1 is far below 10,000, and a length of 9 still
// counts three blanks. The row validity test in front of it has to refuse them.
TEST_F(RenameRun, StoredRowsOutOfRangeAreNeverCarriedOut) {
  save(RouteBuilder("R1", kMonday, 600).stop("D").stop("D").r);
  rows_.rows[0] = row(kMonday, 0, kMonday, 1439, "AB", -5, 1, 6);
  int renamed = 0;
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'N'), 1);
  rows_.rows[0] = row(kMonday, 0, kMonday, 1439, "AB", 1, 1, 9);
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'N'), 1);
  EXPECT_TRUE(has("R1"));
}

TEST_F(RenameRun, ShiftMovesTheDispatchToThePlanningPeriodsStart) {
  // The router's planning period: Monday 10:00 to Tuesday 00:00.
  std::uint8_t request[220];
  std::memset(request, ' ', sizeof request);
  std::memcpy(request, "comrtr  ", 8);
  rec_command_defaults(request, env_state().header);
  char date[8];
  fld_format_date(kMonday, date);
  std::memcpy(request + 126, date, 8);
  std::memcpy(request + 134, "10:00", 5);
  fld_format_date(kMonday + 1, date);
  std::memcpy(request + 139, date, 8);
  std::memcpy(request + 147, "00:00", 5);
  // The period is read from the stored request, so it must be written before the run.
  ASSERT_EQ(kf_write(env_state().file, request, 8, 220), 0);
  const SchPlanningPeriod p = sch_router_period();
  EXPECT_EQ(p.first_date, kMonday);
  EXPECT_EQ(p.first_time, 600);

  save(RouteBuilder("R1", kMonday, 480).stop("D").stop("D", 60).r);
  save(RouteBuilder("R2", kMonday, 720).stop("D").stop("D", 60).r);  // already past the start
  // The row spans all of Monday, so both routes fall into it before and after the shift.
  rows_.rows[0] = row(kMonday, 0, kMonday, 1439, "S", 1, 1, 2);
  int renamed = 0;
  EXPECT_EQ(sch_shift_dispatch_times(rows_, renamed, *list_, 'Y'), 0);
  EXPECT_EQ(renamed, 2);
  EXPECT_EQ(read("S1").dispatch_time, 600);  // moved by the slack of 2 hours, then numbered
  // At 720 the route is past the period's start at 600, so its slack is 0 and it keeps its time.
  EXPECT_EQ(read("S2").dispatch_time, 720);

  // Without a first date the slack is 0: nothing moves.
  std::memset(request + 126, ' ', 13);
  ASSERT_EQ(kf_write(env_state().file, request, 8, 220), 0);
  // This route is never saved: the slack is worked out from the record and its bounds alone. With
  // the start still set it would have had a gap of 120 minutes.
  RouteRecord r = RouteBuilder("R3", kMonday, 480).stop("D").stop("D", 60).r;
  StopBounds bounds[kRouteStops];
  sch_stop_window_bounds(r, bounds);
  EXPECT_EQ(sch_latest_dispatch_slack(r, bounds, sch_router_period()), 0);
}

}  // namespace
