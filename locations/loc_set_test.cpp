/*
 * Runs the bulk changes over real records in the fixture's environment: setting a field and
 * copying a route class, over marked locations or over all. Each test writes locations, makes a
 * run through the shared list, and reads the records back to see which were changed and whether
 * the reported count agrees. Refused values, missing or damaged records, read-only locations and a
 * failing write show where a run stops and what it keeps. The last test covers the daily log's day
 * arithmetic without the fixture.
 */
#include "locations/loc_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locations/loc_domicile.h"
#include "locations/loc_rc_copy.h"
#include "locations/loc_test_util.h"
#include "records/env_file.h"
#include "records/kf_io.h"
#include "records/rec_batch.h"

namespace {

using loc_test::id8;
using loc_test::put;
using loc_test::text;

class Bulk : public loc_test::Env {
 protected:
  void SetUp() override {
    loc_test::Env::SetUp();
    list_ = app_new_record_list('l', 8, 1, env(), 800);
    list_->record = &buffer_;
    // The key is the start of the record itself, so filling in the key also sets the record's kind
    // byte and ID. The base SetUp has to run first because the list is made on its environment.
    list_->key = reinterpret_cast<char*>(&buffer_);
  }
  void mark(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      list_->key[0] = 'l';
      put(list_->key + 1, 8, id);
      // A failed ASSERT here returns from this helper only; the calling test goes on.
      ASSERT_EQ(mrk_id_list(*list_, 'm'), 0);
    }
  }
  // The marks choose the run: once a test has marked anything, its later calls go to the marked
  // locations and no longer to all.
  std::int16_t set(const char* field, const std::string& value, int rc = 0, int zc = 0, int* changed = nullptr) {
    char v[8];
    put(v, 8, value);
    return list_->ids_used > 0 ? loc_set_marked(*list_, field, v, rc, zc, changed)
                               : loc_set_all(*list_, field, v, rc, zc, changed);
  }
  LocationRecord buffer_;
  // Declared after buffer_ and so destroyed before it, since the list points into that buffer.
  std::unique_ptr<RecordList> list_;
};

TEST_F(Bulk, SetOnMarkedChangesOnlyThoseAndTheChosenClass) {
  for (const char* id : {"A", "B", "C", "D"}) write(new_location(id));
  mark({"A", "C", "D"});
  int changed = 0;
  EXPECT_EQ(set("Zone ID", "Z7", 0, 1, &changed), 0);
  EXPECT_EQ(changed, 3);
  for (const char* id : {"A", "C", "D"}) {
    EXPECT_EQ(text(read(id).zone_class[1].zone, 3), "Z7 ") << id;
    // Only the chosen zone class changes; class 0 of the same location keeps its unset 0xFF.
    EXPECT_EQ(std::uint8_t(read(id).zone_class[0].zone[0]), 0xFF);
  }
  EXPECT_EQ(std::uint8_t(read("B").zone_class[1].zone[0]), 0xFF);
  // A refused value stops at the first location and writes nothing.
  EXPECT_EQ(set("Priority", "F", 0, 0, &changed), kLocSetBadPriority);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(read("A").route_class[0].priority, 0);
  // A missing marked location ends the run with 571; those before it keep the change.
  mark({"B2"});
  EXPECT_EQ(set("Type", "XYZ", 0, 0, &changed), kListReadFailed);
  EXPECT_EQ(changed, 1);  // in ID order A, then B2 is missing
  EXPECT_EQ(text(read("A").type, 3), "XYZ");
  EXPECT_EQ(text(read("C").type, 3), "   ");
}

// A location record that does not unpack ends no walk: Set over all and the route-class copy
// change every other location and report 746, the damaged record counted and named.
TEST_F(Bulk, WalksOverAllGoPastADamagedRecordAndSaySo) {
  for (const char* id : {"A", "C"}) write(new_location(id));
  // The nine key characters are followed by a single byte, too short for a location. This one
  // falls between A and C, while 0FIRST sorts ahead of A and so tries a failure on the very first
  // step of the walk.
  ASSERT_EQ(kf_write(env(), "lB       !", 9, 10), 0);
  ASSERT_EQ(kf_write(env(), "l0FIRST  !", 9, 10), 0);
  int changed = 0;
  EXPECT_EQ(set("Type", "XYZ", 0, 0, &changed), kRecPassedOver);
  EXPECT_EQ(changed, 2);
  for (const char* id : {"A", "C"}) EXPECT_EQ(text(read(id).type, 3), "XYZ") << id;
  const RecSkipped s = rec_take_skipped();
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.first_id, "0FIRST");
  EXPECT_EQ(rte_route_class_copy_all(*list_, 0, 1, 0, &changed, RteCopyCallbacks{}), kRecPassedOver);
  // Taking the tally also empties it: the copy reports its own 2 records, not 4 together with the
  // Set run.
  EXPECT_EQ(rec_take_skipped().count, 2);
}

TEST_F(Bulk, SoftWindowsMallTownAndAllLocations) {
  LocationRecord a = new_location("A");
  // In minutes from midnight, 480 is 8:00 and 720 is 12:00. The open time is what lets this window
  // take a soft value.
  a.route_class[0].windows[0].open = 480, a.route_class[0].windows[0].close = 720;
  a.route_class[0].windows[0].soft_before = 30;
  for (int d = 0; d < 5; ++d) a.route_class[0].windows[0].days[d] = 251;
  write(a);
  write(new_location("*CUS"));
  EXPECT_EQ(set("Before Soft Window", "BLANK"), 0);
  EXPECT_EQ(read("A").route_class[0].windows[0].soft_before, -1);
  EXPECT_EQ(set("After Soft Window", "0:30"), 0);
  EXPECT_EQ(read("A").route_class[0].windows[0].soft_after, 30);
  EXPECT_EQ(read("A").route_class[0].windows[1].soft_after, -1);  // no open time: untouched
  EXPECT_EQ(set("After Soft Window", "0:00"), 0);                 // none is stored as -1
  EXPECT_EQ(read("A").route_class[0].windows[0].soft_after, -1);
  // 49 hours are 2940 minutes, beyond the 2880 allowed, so the parser's message number comes back.
  EXPECT_EQ(set("After Soft Window", "49:00"), 509);

  // Mall/Town sets its sequence, and BLANK clears both; templates take part.
  int changed = 0;
  EXPECT_EQ(set("Mall/Town", "MALL1", 0, 0, &changed), 0);
  // The walk over all counts A and the template *CUS alike.
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(text(read("*CUS").zone_class[0].mall_town, 8), id8("MALL1"));
  EXPECT_EQ(read("A").zone_class[0].mall_town_seq, 1);
  EXPECT_EQ(set("Mall/Town", "BLANK"), 0);
  EXPECT_EQ(read("A").zone_class[0].mall_town_seq, 0xFF);
  EXPECT_EQ(std::uint8_t(read("A").zone_class[0].mall_town[0]), 0xFF);

  EXPECT_EQ(set("Plot Type", "?"), kLocSetBadPlot);
  EXPECT_EQ(set("Balance", "Q"), kLocSetBadBalance);
  // This number comes from the ID check, which refuses the exclamation mark; the two before it are
  // the Set run's own.
  EXPECT_EQ(set("Alternate Origin", "BAD!"), 526);
  EXPECT_EQ(set("Nothing", "X"), kLocSetNoField);
}

TEST_F(Bulk, ManyLocationsCommitInBatches) {
  // Three full batches and five more, so the last five reach the file only through the commit at
  // the end of the run.
  const int n = 3 * kRecBatchSize + 5;
  for (int i = 0; i < n; ++i) write(new_location("L" + std::to_string(1000 + i)));
  int changed = 0;
  ASSERT_EQ(set("Type", "BIG", 0, 0, &changed), 0);
  EXPECT_EQ(changed, n);
  EXPECT_EQ(text(read("L1000").type, 3), "BIG");
  EXPECT_EQ(text(read("L" + std::to_string(1000 + n - 1)).type, 3), "BIG");
  // Read-only locations: refused before anything is held.
  edition_settings().write_flags[kWriteFlagLocations] = 0;
  EXPECT_EQ(set("Type", "NEW", 0, 0, &changed), kRecReadOnly);
  EXPECT_EQ(changed, 0);
}

TEST_F(Bulk, RouteClassCopy) {
  LocationRecord a = new_location("A");
  a.route_class[0].windows[0].open = 480;
  a.route_class[0].base_time = 15;
  write(a);
  write(new_location("B"));
  // The arguments are from, to and clear, with -1 for none. From without to is refused, while
  // clear alone is a complete request.
  EXPECT_EQ(rte_route_class_copy_check(3, 3, -1), kRteSameClass);
  EXPECT_EQ(rte_route_class_copy_check(3, -1, -1), kRteFromToOne);
  EXPECT_EQ(rte_route_class_copy_check(-1, -1, -1), kRteNothingChosen);
  EXPECT_EQ(rte_route_class_copy_check(-1, -1, 2), 0);

  int count = 0;
  EXPECT_EQ(rte_route_class_copy_all(*list_, 0, 1, -1, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(read("A").route_class[1].windows[0].open, 480);
  EXPECT_EQ(read("A").route_class[0].base_time, 15);

  // From 1 to 2 and Clear 2: section 2 ends empty.
  EXPECT_EQ(rte_route_class_copy_all(*list_, 0, 1, 1, &count), 0);
  const RouteClassSection s = read("A").route_class[1];
  EXPECT_EQ(s.windows[0].open, -1);
  EXPECT_EQ(s.base_time, 0);
  // A cleared section is not the same as a new one: priority is 0xFF here and 0 in a new record,
  // and the trailer types are 0xFF where a new record has blanks.
  EXPECT_EQ(std::uint8_t(s.priority), 0xFF);
  EXPECT_EQ(text(s.dispatch_class[0], 21), "STD" + std::string(18, ' '));
  EXPECT_EQ(std::uint8_t(s.trailer_types[9][2]), 0xFF);

  // Marked: only those; a missing one is reported and passed.
  mark({"B", "MISSING"});
  std::vector<std::int16_t> said;
  RteCopyCallbacks cb;
  cb.message = [&](std::int16_t m) { said.push_back(m); };
  // The missing ID goes to the message callback and the copy still returns 0, whereas
  // loc_set_marked ends its run at a missing ID.
  EXPECT_EQ(rte_route_class_copy_marked(*list_, -1, -1, 0, &count, cb), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(said, std::vector<std::int16_t>{kListReadFailed});
  EXPECT_EQ(read("A").route_class[0].base_time, 15);
  EXPECT_EQ(std::uint8_t(read("B").route_class[0].priority), 0xFF);

  edition_settings().write_flags[kWriteFlagLocations] = 0;
  EXPECT_EQ(rte_route_class_copy_marked(*list_, -1, -1, 0, &count, cb), kRecReadOnly);
}

// A write that fails ends the copy with 572: the locations written before it keep their
// change on disk, the counter says how many, and the others are as they were.
TEST_F(Bulk, RouteClassCopyKeepsWhatItWroteBeforeAFailedWrite) {
  const std::vector<std::string> ids = {"A", "B", "C", "D", "E"};
  for (const std::string& id : ids) {
    LocationRecord l = new_location(id);
    l.route_class[0].base_time = 15;
    write(l);
  }
  // The writes one location's change makes, then a failure in the third location's.
  LocationRecord probe = read("E");
  const long start = kf_io::state().writes;
  // Writing one unchanged record measures how many low-level writes a location costs, so the fault
  // below does not depend on a fixed number.
  write(probe);
  const long per = kf_io::state().writes - start;
  ASSERT_GT(per, 0);
  // With 3 writes per location, for example, the fault falls on write 7, the first one after two
  // locations' worth.
  kf_io::arm(2 * per + 1, kf_io::Fault::Fail);
  int count = 0;
  const std::int16_t st = rte_route_class_copy_all(*list_, 0, 1, -1, &count);
  kf_io::disarm();
  EXPECT_EQ(st, kRecWriteFailed);
  EXPECT_GE(count, 1);
  EXPECT_LT(count, int(ids.size()));
  // Closing and reopening the environment makes the reads below show what reached the disk, not
  // what the old handle still held.
  env_close(env_state().file);
  env_state().file = nullptr;
  ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  // The IDs are listed in key order, as the walk takes them. With a count of 2, A and B must have
  // 15 in class 1, and C, D and E the 0 they started with.
  for (std::size_t k = 0; k < ids.size(); ++k)
    EXPECT_EQ(read(ids[k]).route_class[1].base_time, int(k) < count ? 15 : 0) << ids[k];
}

TEST(DailyLog, LastFilledDayAndRecentTotal) {
  DailyLog log{};
  log.base_day = 100;
  log.second[3] = 60;
  std::int16_t day = 0;
  // With day 0 passed in, the last slot that holds time is looked for: slot 3 on base day 100 is
  // day 103.
  EXPECT_EQ(loc_last_filled_day(log, &day), 3);
  EXPECT_EQ(day, 103);
  day = 105;
  // A day passed in is used as it is: 105 less 100 gives slot 5, though that slot holds nothing.
  EXPECT_EQ(loc_last_filled_day(log, &day), 5);
  EXPECT_EQ(day, 105);
  DailyLog empty{};
  day = 0;
  // Without a base day there is no slot to name, so the result is -1 and the day stays 0.
  EXPECT_EQ(loc_last_filled_day(empty, &day), -1);
  EXPECT_EQ(day, 0);
  empty.base_day = 50;
  // With a base day but no time in any slot the answer is slot 7, hence day 57.
  EXPECT_EQ(loc_last_filled_day(empty, &day), 7);
  EXPECT_EQ(day, 57);

  // There is no fixture here, so the test resets the shared environment state itself, now and
  // again at its end.
  env_state() = EnvState{};
  const std::int16_t seven = 7;
  std::memcpy(env_state().ps + 102, &seven, 2);
  DailyLog d{};
  d.second[0] = 30000, d.second[1] = 30000, d.second[2] = 30000;  // beyond 16 bits together
  std::int16_t first = 0, next = 0, flag = 0;
  EXPECT_EQ(loc_recent_days_total(d, 2, &first, &next, &flag), 90000);
  EXPECT_EQ(flag, 1);
  // Counting back from slot 2 uses up slots 2, 1 and 0, so the next earlier index is -1 and the
  // next later one is 3.
  EXPECT_EQ(first, -1);
  EXPECT_EQ(next, 3);
  // A start before the first slot gives a total of 0 and flag 2 instead of 1.
  EXPECT_EQ(loc_recent_days_total(d, -1, &first, &next, &flag), 0);
  EXPECT_EQ(flag, 2);
  d.second[9] = -5, d.second[8] = 10;
  // The negative slot adds nothing: slot 8 gives 10 and slot 9 is left out, where a plain sum
  // would be 5.
  EXPECT_EQ(loc_recent_days_total(d, 10, &first, &next, &flag), 10);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(first, 4);  // six days summed: 10 down to 5
  env_state() = EnvState{};
}

}  // namespace
