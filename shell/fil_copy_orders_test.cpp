/*
 * Checks the copying of route orders into an output order file, through a direct request and
 * through the dialog, against real keyed files. A test writes source orders and routes first, then
 * starts the copy with run() or queued keys, and finally reopens the files with read() to compare
 * what they hold. The fixture keeps the route file, the route list over it and the counts of the
 * last run, while the counter built tells whether the order-building hook was reached.
 */
#include "shell/fil_copy_orders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

// Record text is blank padded without a terminator: "A1" in a field of 10 becomes A1 and eight
// blanks. Text longer than the field is cut at its width.
void put(char* field, int width, const std::string& text) {
  std::memset(field, ' ', std::size_t(width));
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), std::size_t(width)));
}

// The builder the desk installs from the orders subsystem; here: origin and destination from
// the stop slots, the quantities from the entry, a reference that says where it came from.
int built = 0;
// The id comes from o, not from the entry: it is saved across the blanking and put back, so the
// caller must have set it. Both slots index route.stops directly and must lie inside it.
void build_order(const RouteRecord& route, const RouteOrderEntry& e, OrderRecord& o) {
  ++built;
  char id[10];
  std::memcpy(id, o.id, 10);
  // Blanks suit the text fields but would leave a 16-bit number as 0x2020, that is 8224, so the
  // numbers are assigned afterwards.
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, id, 10);
  std::memcpy(o.origin, route.stops[e.pickup_slot].location, 8);
  std::memcpy(o.destination, route.stops[e.delivery_slot].location, 8);
  o.weight = e.weight;
  o.volume = e.volume;
  o.pieces = e.pieces;
  o.pallets = e.pallets;
  put(o.reference, 10, "BUILT");
  o.frequency = 0;
  o.min_spacing = 0;
}

// Starts a test with an empty route file and two empty source files; the output is left to run()
// or the dialog.
class CopyOrder : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    edition_settings() = EditionSettings{};
    built = 0;
    browse_state().hooks.order_from_route_entry = build_order;
    std::memcpy(env_state().order_dir, "C:\\", 3);
    std::memcpy(env_state().route_dir, "C:\\", 3);
    std::memcpy(env_state().route_name, "WEEK    ", 8);
    for (const char* p : {"C:\\WEEK.ROU", "C:\\SRC1.ORD", "C:\\SRC2.ORD"}) ASSERT_EQ(env_create_data_file(p), 0) << p;
    routes_file_ = kf_open("C:\\WEEK.ROU", kKfNormal);
    ASSERT_NE(routes_file_, nullptr);
    list_ = app_new_record_list('r', 6, 0, routes_file_, 100);
    buf_.assign(kRecStoredMax, 0);
    // Record and key share one buffer, so writing the key overwrites the start of the record.
    // Resizing buf_ later would leave both pointers dangling.
    list_->record = buf_.data();
    list_->key = reinterpret_cast<char*>(buf_.data());
  }
  void TearDown() override {
    browse_state().hooks.order_from_route_entry = nullptr;
    // The list refers to routes_file_, so it goes before the file is closed.
    list_.reset();
    if (routes_file_) kf_close(routes_file_);
    if (env_state().order_file) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    edition_settings() = EditionSettings{};
    param_test::EnvScreen::TearDown();
  }
  static RouteOrderEntry entry(const std::string& id, std::int32_t weight, std::uint16_t volume = 10,
                               std::uint16_t pieces = 2, std::int16_t pallets = 5) {
    RouteOrderEntry e;
    std::memset(&e, ' ', sizeof e);
    e.pickup_slot = 0;
    e.delivery_slot = 1;
    put(e.order_id, 10, id);
    e.weight = weight;
    e.volume = volume;
    e.pieces = pieces;
    e.pallets = pallets;
    return e;
  }
  void route(const std::string& id, const std::vector<RouteOrderEntry>& entries) {
    RouteRecord r;
    // Filling with 0xFF gives the entries not assigned below a pickup_slot of 0xFF, which marks
    // them as unused. The entries passed in must fit r.orders.
    std::memset(&r, 0xFF, sizeof r);
    put(r.id, 6, id);
    r.stop_count = 2;
    r.dispatch_time = 480;
    r.dispatch_date = 1000;
    put(r.stops[0].location, 8, "DEPOT");
    put(r.stops[1].location, 8, "CUST1");
    for (std::size_t i = 0; i < entries.size(); ++i) r.orders[i] = entries[i];
    ASSERT_EQ(rec_access('r', 'w', routes_file_, &r, 6, 0), 0);
  }
  // The reference SOURCE tells a copied order from one made by build_order, which writes BUILT.
  static OrderRecord order(const std::string& id, std::int32_t weight, std::uint16_t volume = 10,
                           std::uint16_t pieces = 2, std::int16_t pallets = 5, std::int16_t frequency = 0) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    put(o.id, 10, id);
    o.weight = weight;
    o.volume = volume;
    o.pieces = pieces;
    o.pallets = pallets;
    o.frequency = frequency;
    o.min_spacing = 0;
    put(o.reference, 10, "SOURCE");
    return o;
  }
  static void write(const char* path, OrderRecord o) {
    KeyedFile* f = kf_open(path, kKfNormal);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rec_access('o', 'w', f, &o, 10, 0), 0);
    kf_close(f);
  }
  // The order as the file holds it; false when it holds none.
  static bool read(const char* path, const std::string& id, OrderRecord& o) {
    KeyedFile* f = kf_open(path, kKfReadOnly);
    // A file that does not open gives the same false as a missing order.
    if (f == nullptr) return false;
    std::memset(&o, 0, sizeof o);
    put(o.id, 10, id);
    const bool found = rec_access('o', 'r', f, &o, 10, 10) > 0;
    kf_close(f);
    return found;
  }
  // Returns -1 when the output cannot be created, otherwise the result of the copy. An output
  // already filled by a test has to survive the create call, as the adding test depends on it. The
  // counts are those of the latest run, not running totals.
  std::int16_t run(bool del, std::vector<std::string> sources = {"C:\\SRC1.ORD", "C:\\SRC2.ORD"}) {
    if (env_create_data_file("C:\\OUT.ORD") < 0) return -1;
    FilCopyOrdersRequest rq;
    rq.output_path = "C:\\OUT.ORD";
    rq.source_paths = std::move(sources);
    rq.delete_after = del;
    return fil_copy_route_orders(*list_, rq, &copied_, &deleted_);
  }
  // The id goes through list_->key into the shared buffer before the marking call. No route with
  // that id has to exist.
  void mark(const std::string& id) {
    put(list_->key, 6, id);
    ASSERT_EQ(mrk_id_list(*list_, 'm'), 0);
  }

  KeyedFile* routes_file_ = nullptr;
  std::unique_ptr<RecordList> list_;
  std::vector<std::uint8_t> buf_;
  int copied_ = 0, deleted_ = 0;
};

TEST_F(CopyOrder, AnOrderOfTheSecondSourceWithTheRoutesQuantitiesIsCopiedUnchangedAndErased) {
  write("C:\\SRC2.ORD", order("A1", 100));
  route("R1", {entry("A1", 100)});
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(copied_, 1);
  OrderRecord o;
  ASSERT_TRUE(read("C:\\OUT.ORD", "A1", o));
  EXPECT_EQ(std::string(o.reference, 6), "SOURCE");
  EXPECT_EQ(o.weight, 100);
  EXPECT_TRUE(read("C:\\SRC2.ORD", "A1", o));  // no delete: the source keeps it
  // The output must go before the second run: with A1 still in it, the quantities would be added
  // to that order instead.
  ASSERT_EQ(std::remove((env_dir_.path() + "/OUT.ORD").c_str()), 0);

  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(copied_, 1);
  EXPECT_EQ(deleted_, 1);
  EXPECT_TRUE(read("C:\\OUT.ORD", "A1", o));
  EXPECT_FALSE(read("C:\\SRC2.ORD", "A1", o));
  EXPECT_EQ(built, 0);
}

// A route record that cannot be read ends the copy of every route's orders no more: the other
// routes' orders are copied and the run reports 746, not success.
TEST_F(CopyOrder, ARouteThatCannotBeReadIsPassedOverAndReported) {
  write("C:\\SRC2.ORD", order("A1", 100));
  route("R1", {entry("A1", 100)});
  // Seven bytes under the key R0BAD are too short for a route record. The key sorts before R1, so
  // copying A1 shows that reading went on past it.
  ASSERT_EQ(kf_write(routes_file_, "R0BAD !", 6, 7), 0);
  // Drops whatever was reported earlier, so that first_id below can only come from this run.
  rec_take_skipped();
  EXPECT_EQ(run(false), kRecPassedOver);
  EXPECT_EQ(copied_, 1);
  EXPECT_EQ(rec_take_skipped().first_id, "R0BAD");
}

// The route takes 100 of 300, so 200 stay; likewise volume 30 - 10 = 20, pieces 6 - 2 = 4 and
// pallets 15 - 5 = 10. Because a rest remains, the source order is reduced, not erased, and
// deleted_ stays 0.
TEST_F(CopyOrder, APartOfAnOrderIsWrittenAndTheRestStaysInTheSource) {
  write("C:\\SRC1.ORD", order("A2", 300, 30, 6, 15));
  route("R1", {entry("A2", 100, 10, 2, 5)});
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(copied_, 1);
  EXPECT_EQ(deleted_, 0);
  OrderRecord o;
  ASSERT_TRUE(read("C:\\OUT.ORD", "A2", o));
  EXPECT_EQ(std::string(o.reference, 6), "SOURCE");
  EXPECT_EQ(o.weight, 100);
  EXPECT_EQ(o.volume, 10);
  EXPECT_EQ(o.pallets, 5);
  ASSERT_TRUE(read("C:\\SRC1.ORD", "A2", o));
  EXPECT_EQ(o.weight, 200);
  EXPECT_EQ(o.volume, 20);
  EXPECT_EQ(o.pieces, 4);
  EXPECT_EQ(o.pallets, 10);
}

// M0 reaches 50 + 10 = 60 in weight, while volume 65000 + 1000 stops at 65535 and pallets 32000 +
// 1000 at 32767. M1 starts 5 below the 32-bit maximum and gets 10, so it stops there too.
TEST_F(CopyOrder, AnOrderInTheOutputGetsTheRoutesQuantitiesAddedUpToTheirMaxima) {
  ASSERT_EQ(env_create_data_file("C:\\OUT.ORD"), 0);
  write("C:\\OUT.ORD", order("M0", 50, 65000, 1, 32000, 0));
  write("C:\\OUT.ORD", order("M1", std::numeric_limits<std::int32_t>::max() - 5, 10, 2, 5, 1));
  write("C:\\OUT.ORD", order("M2", 50, 10, 2, 5, 2));
  route("R1", {entry("M0", 10, 1000, 1, 1000), entry("M1", 10), entry("M2", 10)});
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(copied_, 3);
  OrderRecord o;
  ASSERT_TRUE(read("C:\\OUT.ORD", "M0", o));
  EXPECT_EQ(o.weight, 60);
  EXPECT_EQ(o.volume, 65535);
  EXPECT_EQ(o.pieces, 2);
  EXPECT_EQ(o.pallets, 32767);
  ASSERT_TRUE(read("C:\\OUT.ORD", "M1", o));
  EXPECT_EQ(o.weight, std::numeric_limits<std::int32_t>::max());
  ASSERT_TRUE(read("C:\\OUT.ORD", "M2", o));  // frequency 2: left as it is
  EXPECT_EQ(o.weight, 50);
}

TEST_F(CopyOrder, AnOrderInNoFileIsBuiltFromTheEntryAndTwoRoutesShareOne) {
  // R1 and R2 carry parts of one order no file holds: R1's builds it, R2's adds to it in the
  // same batch.
  route("R1", {entry("N1", 40)});
  route("R2", {entry("N1", 60)});
  ASSERT_EQ(run(false), 0);
  // The count is of route entries, not of orders written: two entries end in one order of 40 + 60
  // = 100.
  EXPECT_EQ(copied_, 2);
  EXPECT_EQ(built, 1);
  OrderRecord o;
  ASSERT_TRUE(read("C:\\OUT.ORD", "N1", o));
  EXPECT_EQ(std::string(o.origin, 5), "DEPOT");
  EXPECT_EQ(std::string(o.destination, 5), "CUST1");
  EXPECT_EQ(o.weight, 100);
}

TEST_F(CopyOrder, ManyEntriesCommitInBatchesAndOnlyMarkedRoutesAreRead) {
  std::vector<RouteOrderEntry> entries;
  for (int i = 0; i < kRouteOrders; ++i) {
    const std::string id = "B" + std::to_string(i);
    write("C:\\SRC1.ORD", order(id, 10));
    entries.push_back(entry(id, 10));
  }
  route("R1", entries);
  route("R2", {entry("X9", 5)});
  mark("R1");
  mark("GONE");
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(copied_, kRouteOrders);
  EXPECT_EQ(deleted_, kRouteOrders);
  OrderRecord o;
  EXPECT_FALSE(read("C:\\OUT.ORD", "X9", o));
  for (int i = 0; i < kRouteOrders; ++i) {
    EXPECT_TRUE(read("C:\\OUT.ORD", "B" + std::to_string(i), o)) << i;
    EXPECT_FALSE(read("C:\\SRC1.ORD", "B" + std::to_string(i), o)) << i;
  }
  // The gone route's mark went.
  EXPECT_EQ(list_->ids_used, 6);
}

TEST_F(CopyOrder, TheCurrentOrderFileIsClosedForTheRunAndOpenedAgain) {
  std::memcpy(env_state().order_name, "SRC1    ", 8);
  env_state().order_file = kf_open("C:\\SRC1.ORD", kKfNormal);
  ASSERT_NE(env_state().order_file, nullptr);
  OrderRecord c1 = order("C1", 10);
  ASSERT_EQ(rec_access('o', 'w', env_state().order_file, &c1, 10, 0), 0);
  route("R1", {entry("C1", 10)});
  ASSERT_EQ(run(true), 0);  // a source with delete needs the only writer's handle
  EXPECT_EQ(deleted_, 1);
  ASSERT_NE(env_state().order_file, nullptr);
  OrderRecord o;
  put(o.id, 10, "C1");
  // Zero means no match: the reopened handle sees the file after C1 was erased.
  EXPECT_EQ(rec_access('o', 'r', env_state().order_file, &o, 10, 10), 0);
}

TEST_F(CopyOrder, RefusedRuns) {
  route("R1", {entry("A1", 10)});
  EXPECT_EQ(run(false, {"C:\\SRC1.ORD", "c:\\src1.ord"}), kFilNamedTwice);
  EXPECT_EQ(run(false, {"C:\\OUT.ORD"}), kFilNamedTwice);
  EXPECT_EQ(run(false, {"C:\\NONE.ORD"}), kFilSourceCannotOpen);
  // The default sources are valid, so the missing hook is the only cause of this refusal.
  browse_state().hooks.order_from_route_entry = nullptr;
  EXPECT_EQ(run(false), kFilNotAvailable);
  OrderRecord o;
  EXPECT_FALSE(read("C:\\OUT.ORD", "A1", o));
}

TEST_F(CopyOrder, TheDialogCopiesFromTheNamedSourcesAndCounts) {
  write("C:\\SRC2.ORD", order("D1", 10));
  route("R1", {entry("D1", 10), entry("D2", 7)});
  // Output OUT, sources SRC2 then SRC1, delete on, Execute; then Close.
  type("out");
  keys({key::Tab});
  type("src2");
  keys({key::Tab});
  type("src1");
  // The run of Tabs depends on the number and order of the dialog's fields; a field added in
  // between would shift Space and Enter to the wrong ones.
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Space, key::Tab, key::Enter, key::Esc});
  EXPECT_EQ(fil_copy_orders_dialog(*list_), 0);
  EXPECT_TRUE(frame_has(" Copy Order ", 2, 1, "Route File WEEK"));
  EXPECT_TRUE(frame_has(" Copy Order ", 2, 23, "Order File"));
  EXPECT_TRUE(frame_has(" Copy Order ", 8, 1, "Delete Source Order IDs After Copying?"));
  EXPECT_TRUE(any_screen_has("Delete Source Order IDs After Copying?"));
  OrderRecord o;
  EXPECT_TRUE(read("C:\\OUT.ORD", "D1", o));
  EXPECT_TRUE(read("C:\\OUT.ORD", "D2", o));
  EXPECT_FALSE(read("C:\\SRC2.ORD", "D1", o));
  EXPECT_EQ(built, 1);
  const std::string& last = screens().back();
  EXPECT_TRUE(std::regex_search(last, std::regex("Orders Copied +2 +Orders Deleted +1"))) << last;
}

}  // namespace
