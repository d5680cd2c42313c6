#include "shell/mrk_marking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/env_file.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/fil_copy.h"
#include "shell/frm_test_util.h"

namespace {

using frm_test::put;

class ListEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.open();
    std::memcpy(env_state().env_dir, "C:\\", 3);
    std::memcpy(env_state().env_name, "TEST    ", 8);
    std::memcpy(env_state().order_dir, "C:\\", 3);
    list_ = app_new_record_list('l', 8, 1, env_state().file, 800);
    list_->record = &buffer_;
    list_->key = reinterpret_cast<char*>(&buffer_);
  }
  void TearDown() override { env_.close(); }
  static LocationRecord location(const std::string& id) {
    LocationRecord r;
    std::memset(&r, ' ', sizeof r);
    r.kind = 'l';
    put(r.id, 8, id);
    r.longitude = r.latitude = 0;
    std::memset(r.route_class, 0xFF, sizeof r.route_class);
    std::memset(r.zone_class, 0xFF, sizeof r.zone_class);
    return r;
  }
  void write(LocationRecord r) { ASSERT_EQ(rec_access('l', 'w', env_state().file, &r, 9, 0), 0); }
  std::vector<std::string> marked() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->ids_used / 8; ++i) out.emplace_back(list_->ids + 8 * i, 8);
    return out;
  }
  void mark(const std::string& id) {
    list_->key[0] = 'l';
    put(list_->key + 1, 8, id);
    ASSERT_EQ(mrk_id_list(*list_, 'm'), 0);
  }
  std::int16_t match(const char* field, const char* criterion, bool negate = false, bool subset = false,
                     int zc = 0, bool display = true) {
    char c[21];
    put(c, 21, criterion);
    return mrk_locations_match(*list_, field, std::string(c, 21).c_str(), negate, 0, zc, subset, display);
  }
  frm_test::TestEnv env_;
  LocationRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

std::string id8(const std::string& s) { return s + std::string(8 - s.size(), ' '); }

TEST_F(ListEnv, LocationCriteria) {
  LocationRecord a = location("A1"), b = location("B2"), c = location("C3");
  put(a.type, 3, "CUS"), put(b.type, 3, "CXS"), put(c.type, 3, "CU ");
  put(a.address[0], 32, "ACME FOODS"), put(b.address[0], 32, "ACORN LTD");
  put(a.zone_class[1].zone, 3, "Z1");
  c.longitude = 12345, c.latitude = 67890;
  a.route_class[0].windows[0].open = 480;
  for (const LocationRecord& r : {a, b, c}) write(r);

  // A wildcard in the middle: first and third characters count, a two-letter type does not.
  EXPECT_EQ(match("Type", "C?S"), 0);
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("A1"), id8("B2")}));
  EXPECT_EQ(list_->mode, kListOnlyMarked);
  // A prefix of the name; marking what is marked already counts as a match.
  EXPECT_EQ(match("Name", "AC"), 0);
  EXPECT_EQ(marked().size(), 2u);
  // BLANK on a 0xFF-filled field finds the locations without a zone in that class; only the word
  // itself is the keyword.
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_EQ(match("Zone ID", "BLANK", false, false, 1), 0);
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("B2"), id8("C3")}));
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_EQ(match("Name", "BLANKET"), kMrkNonePassed);
  // Lat Long takes no criterion; Route Class tests the section's first word.
  EXPECT_EQ(match("Lat Long", "X"), kMrkNoCriterion);
  EXPECT_EQ(match("Lat Long", ""), 0);
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("A1"), id8("B2")}));
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_EQ(match("Route Class", "", true), 0);  // Not: the ones with data for class 1
  EXPECT_EQ(marked(), std::vector<std::string>{id8("A1")});
  // Too long for the field; no match at all.
  EXPECT_EQ(match("State", "ABC"), kMrkTooLong);
  EXPECT_EQ(match("City", "NOWHERE"), kMrkNonePassed);

  // Subset with Not keeps the marked ones that do not meet the criterion.
  list_->ids_used = 0, list_->mode = kListBrowse;
  mark("A1"), mark("B2"), mark("C3");
  EXPECT_EQ(match("Type", "CUS", true, true), 0);
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("B2"), id8("C3")}));
  // A subset of an empty list marks nothing.
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_EQ(match("Type", "CUS", false, true), kMrkNonePassed);
}

TEST_F(ListEnv, OrderFileCriterionAndAFullList) {
  for (const char* id : {"D1", "D2", "D3"}) write(location(id));
  ASSERT_EQ(env_create_data_file("C:\\WEEK.ord"), 0);
  KeyedFile* of = kf_open("C:\\WEEK.ORD", kKfNormal);
  ASSERT_NE(of, nullptr);
  for (const char* dest : {"D2", "D2", "D3"}) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    static int n = 0;
    put(o.id, 10, "O" + std::to_string(++n));
    put(o.destination, 8, dest);
    o.weight = 0, o.volume = 0, o.pieces = 0, o.pallets = 0, o.frequency = 1, o.min_spacing = 0;
    ASSERT_EQ(rec_access('o', 'w', of, &o, 10, 0), 0);
  }
  kf_close(of);
  EXPECT_EQ(match("Order File", "week"), 0);
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("D2"), id8("D3")}));
  EXPECT_EQ(match("Order File", "nosuch"), kMrkNoOrderFile);
  EXPECT_EQ(match("Order File", "a*b"), 613);  // not a file name

  // The marks end at the list's capacity: 575, and what was marked stays.
  auto small = app_new_record_list('l', 8, 1, env_state().file, 2);
  small->record = &buffer_;
  small->key = reinterpret_cast<char*>(&buffer_);
  char c[21];
  put(c, 21, "D");
  EXPECT_EQ(mrk_locations_match(*small, "Location ID", std::string(c, 21).c_str(), false, 0, 0, false, false), kMrkListFull);
  EXPECT_EQ(small->ids_used, 16);
}

TEST_F(ListEnv, CopyMarkedLocationsWithDeleteAndAllWithout) {
  for (const char* id : {"A", "B", "C", "D"}) write(location(id));
  mark("A"), mark("C"), mark("GONE");
  ASSERT_EQ(env_create_data_file("C:\\NEW.env"), 0);
  FilCopyRequest rq;
  rq.output_path = "C:\\NEW.ENV";
  rq.delete_after = true;
  int copied = 0;
  EXPECT_EQ(fil_copy_listed_records(*list_, rq, &copied), 0);
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("A"), id8("C")}));  // the gone one unmarked
  LocationRecord r = location("A");
  EXPECT_EQ(rec_access('l', 'r', env_state().file, &r, 9, 9), 0);
  KeyedFile* out = kf_open("C:\\NEW.ENV", kKfReadOnly);
  ASSERT_NE(out, nullptr);
  r = location("C");
  EXPECT_GT(rec_access('l', 'r', out, &r, 9, 9), 0);
  kf_close(out);
  // The source itself is refused.
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_TRUE(fil_same_file("C:\\TEST.ENV", "c:\\test.env"));
  EXPECT_FALSE(fil_same_file("C:\\TEST.ENV", "C:\\NEW.ENV"));
  // Without marks: every record of the kind, kept in the source.
  rq.output_path = "C:\\NEW.ENV";
  rq.delete_after = false;
  EXPECT_EQ(fil_copy_listed_records(*list_, rq, &copied), 0);
  EXPECT_EQ(copied, 2);  // B and D are left in the source
}

// A record that does not unpack ends neither the copy of every record nor the marking: the
// others are copied and marked, and the copy reports 746 instead of success.
TEST_F(ListEnv, CopyAndMarkGoPastADamagedRecord) {
  for (const char* id : {"A", "C"}) write(location(id));
  ASSERT_EQ(kf_write(env_state().file, "lB       !", 9, 10), 0);
  ASSERT_EQ(env_create_data_file("C:\\NEW.env"), 0);
  FilCopyRequest rq;
  rq.output_path = "C:\\NEW.ENV";
  int copied = 0;
  rec_take_skipped();
  EXPECT_EQ(fil_copy_listed_records(*list_, rq, &copied), kRecPassedOver);
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(rec_take_skipped().first_id, "B");
  EXPECT_EQ(match("Location ID", "Z", true, false, 0, false), 0);  // every ID but Z
  EXPECT_EQ(marked(), (std::vector<std::string>{id8("A"), id8("C")}));
}

TEST_F(ListEnv, CopyRoutesShiftsDatesAndBringsMemberRecords) {
  ASSERT_EQ(env_create_data_file("C:\\WEEK.rou"), 0);
  ASSERT_EQ(env_create_data_file("C:\\NEXT.rou"), 0);
  KeyedFile* src = kf_open("C:\\WEEK.ROU", kKfNormal);
  ASSERT_NE(src, nullptr);
  auto routes = app_new_record_list('r', 6, 0, src, 100);
  std::vector<std::uint8_t> buf(kRecStoredMax, 0);
  routes->record = buf.data();
  routes->key = reinterpret_cast<char*>(buf.data());
  for (const char* id : {"R1", "R2", "R3"}) {
    RouteRecord r;
    std::memset(&r, 0xFF, sizeof r);
    put(r.id, 6, id);
    r.stop_count = 0;
    r.dispatch_time = 480;
    r.dispatch_date = std::strcmp(id, "R2") == 0 ? std::int16_t(-32768) : std::int16_t(1000);
    ASSERT_EQ(rec_access('r', 'w', src, &r, 6, 0), 0);
    if (std::strcmp(id, "R3") == 0) continue;  // R3 has no member record
    RouteMemberRecord m;
    std::memset(&m, ' ', sizeof m);
    m.kind = 'm';
    put(m.route_id, 6, id);
    m.dispatch_date = r.dispatch_date;
    ASSERT_EQ(rec_access('m', 'w', src, &m, 7, 0), 0);
  }
  FilCopyRequest rq;
  rq.output_path = "C:\\NEXT.ROU";
  rq.day_shift = 7;
  int copied = 0;
  EXPECT_EQ(fil_copy_listed_records(*routes, rq, &copied), 0);
  EXPECT_EQ(copied, 3);
  KeyedFile* out = kf_open("C:\\NEXT.ROU", kKfReadOnly);
  ASSERT_NE(out, nullptr);
  for (const auto& [id, date] : {std::pair{"R1", 1007}, {"R2", -32768}, {"R3", 1007}}) {
    RouteRecord r;
    put(r.id, 6, id);
    ASSERT_GT(rec_access('r', 'r', out, &r, 6, 6), 0) << id;
    EXPECT_EQ(r.dispatch_date, date) << id;
    RouteMemberRecord m;
    m.kind = 'm';
    put(m.route_id, 6, id);
    EXPECT_GT(rec_access('m', 'r', out, &m, 7, 7), 0) << id;  // R3's from the defaults
  }
  kf_close(out);
  // A shift that leaves the day range is refused.
  rq.day_shift = 32767;
  EXPECT_EQ(fil_copy_listed_records(*routes, rq, &copied), kFilShiftAbove);
  kf_close(src);
}

}  // namespace
