/*
 * Runs renames against a keyed file on a scratch drive, created afresh for each test, and reads
 * the records back to see what moved. Most tests call the rename directly with padded IDs; the
 * last one drives the dialog with keys queued beforehand. The list made by locations() uses the
 * fixture's rec_ as both record and key, so the ID a rename leaves can be read through the list.
 */
#include "shell/ren_rename.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/coord_index_record.h"
#include "records/edition.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/frm_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

// Adds w blanks and then cuts to w, so short IDs are filled up and long ones cut: "OLD" gets five
// blanks.
std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }

class Rename : public frm_test::Screen {
 protected:
  void SetUp() override {
    frm_test::Screen::SetUp();
    ASSERT_TRUE(dos::set_drive('C', dir_.path()));
    ASSERT_EQ(kf_create("C:\\R.ENV", 2048, 8), 0);
    file_ = kf_open("C:\\R.ENV", kKfNormal);
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    // The file is closed while its directory still exists, as dir_ is destroyed only after
    // TearDown.
    kf_close(file_);
    frm_test::Screen::TearDown();
  }
  void location(const std::string& id) {
    LocationRecord l;
    std::memset(&l, ' ', sizeof l);
    l.kind = 'l';
    std::memcpy(l.id, pad(id).data(), 8);
    l.longitude = 10000;
    l.latitude = 20000;
    // The key length of 9 is the kind letter and the eight ID characters.
    ASSERT_EQ(rec_access('l', 'w', file_, &l, 9, 0), 0);
  }
  bool has_location(const std::string& id) {
    LocationRecord l;
    std::memset(&l, ' ', sizeof l);
    std::memcpy(l.id, pad(id).data(), 8);
    return rec_access('l', 'r', file_, &l, 9, 9) > 0;
  }
  std::unique_ptr<RecordList> locations(const std::string& current) {
    auto l = app_new_record_list('l', 8, 1, file_, 10);
    std::memset(&rec_, ' ', sizeof rec_);
    rec_.kind = 'l';
    std::memcpy(rec_.id, pad(current).data(), 8);
    // The list keeps these pointers after the function returns, so they must point at a fixture
    // member and not at a local. A second call would overwrite the record of the first list.
    l->record = &rec_;
    l->key = reinterpret_cast<char*>(&rec_);
    return l;
  }
  dos::testing::TempDir dir_;
  KeyedFile* file_ = nullptr;
  LocationRecord rec_;
  kit::Form form_;
};

TEST_F(Rename, LocationKeepsItsMark) {
  location("OLD");
  location("TAKEN");
  auto l = locations("OLD");
  // The mark is set before the two refused renames, so the checks at the end also show that those
  // left it alone.
  ASSERT_EQ(mrk_id_list(*l, 'm'), 0);
  EXPECT_EQ(ren_rename_record(form_, *l, pad("OLD").c_str(), pad("TAKEN").c_str()), 570);
  EXPECT_EQ(ren_rename_record(form_, *l, pad("GONE").c_str(), pad("NEW").c_str()), 606);
  // The key holds GONE after the call before; this works because the rename sets the key from its
  // arguments and does not rely on what the buffer holds.
  EXPECT_EQ(ren_rename_record(form_, *l, pad("OLD").c_str(), pad("NEW").c_str()), 0);
  EXPECT_EQ(std::string(l->key + 1, 8), pad("NEW"));
  EXPECT_FALSE(has_location("OLD"));
  EXPECT_TRUE(has_location("NEW"));
  // The coordinate index record went over with it.
  CoordIndexRecord a;
  std::memset(&a, ' ', sizeof a);
  a.kind = 'a';
  std::memcpy(a.id, pad("NEW").data(), 8);
  EXPECT_GT(rec_access('a', 'r', file_, &a, 9, 9), 0);
  // ids_used is in bytes: 8 is one location ID, so the mark was moved and no second one was added.
  EXPECT_EQ(l->ids_used, 8);
  EXPECT_EQ(std::string(l->ids, 8), pad("NEW"));
}

TEST_F(Rename, FailureLeavesTheOldRecord) {
  location("OLD");
  auto l = locations("OLD");
  // With this flag at 0 the file work is refused and the rename must undo itself. The settings
  // outlive the test, so the flag goes back to 1 before the checks; the comparison between is an
  // EXPECT, which does not end the test early.
  edition_settings().write_flags[kWriteFlagLocations] = 0;
  EXPECT_EQ(ren_rename_record(form_, *l, pad("OLD").c_str(), pad("NEW").c_str()), 573);
  edition_settings().write_flags[kWriteFlagLocations] = 1;
  EXPECT_TRUE(has_location("OLD"));
  EXPECT_FALSE(has_location("NEW"));
  EXPECT_EQ(std::string(l->key + 1, 8), pad("OLD"));
}

TEST_F(Rename, RouteTakesItsMemberRecord) {
  auto route = std::make_unique<std::array<std::uint8_t, kRouteStoredMax>>();
  std::memset(route->data(), ' ', route->size());
  std::memcpy(route->data(), "R1    ", 6);
  ASSERT_EQ(rec_access('r', 'w', file_, route->data(), 6, 0), 0);
  RouteMemberRecord m;
  std::memset(&m, ' ', sizeof m);
  m.kind = 'm';
  std::memcpy(m.route_id, "R1    ", 6);
  // The date serves as a marker: finding 123 under R2 shows that the member's contents moved and
  // not just a new key.
  m.dispatch_date = 123;
  ASSERT_EQ(rec_access('m', 'w', file_, &m, 7, 0), 0);
  // A route key has no prefix, so the ID is the first six bytes of the record.
  auto l = app_new_record_list('r', 6, 0, file_, 10);
  auto buffer = std::make_unique<std::array<std::uint8_t, kRouteStoredMax>>();
  // Filling in the key is enough, since the rename reads the rest of the route from the file.
  std::memcpy(buffer->data(), "R1    ", 6);
  l->record = buffer->data();
  l->key = reinterpret_cast<char*>(buffer->data());
  ASSERT_EQ(ren_rename_record(form_, *l, "R1    ", "R2    "), 0);
  RouteMemberRecord got;
  std::memset(&got, ' ', sizeof got);
  got.kind = 'm';
  std::memcpy(got.route_id, "R2    ", 6);
  ASSERT_GT(rec_access('m', 'r', file_, &got, 7, 7), 0);
  EXPECT_EQ(got.dispatch_date, 123);
  std::memcpy(got.route_id, "R1    ", 6);
  EXPECT_EQ(rec_access('m', 'r', file_, &got, 7, 7), 0);
}

TEST_F(Rename, DialogRefusesTheSameIdInTheField) {
  location("OLD");
  auto l = locations("OLD");
  // The keys are queued first because the dialog call returns only when the dialog ends. "old"
  // counts as the same ID as OLD and is refused; End and three Backspaces empty the field, then
  // Tab moves from the new ID to OK and Enter presses it.
  type("old");
  keys({key::Tab});  // 641: the cursor stays in New ID
  keys({key::End, key::Backspace, key::Backspace, key::Backspace});
  type("fresh");
  keys({key::Tab, key::Enter});
  EXPECT_EQ(ren_rename_dialog(form_, *l), 1);
  EXPECT_TRUE(has_location("FRESH"));
  EXPECT_FALSE(has_location("OLD"));
}

}  // namespace
