// Shared pieces of the locations tests: an open environment on drive C:, and small builders of
// locations, nodes and code-table entries written through the desk's own record access.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "locations/ctb_table.h"
#include "locations/loc_record.h"
#include "locations/loc_state.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/coord_index_record.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/net_invalidate.h"
#include "network/net_node.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "process/app_process.h"

namespace loc_test {

// Blank-padded fixed-width text.
inline void put(char* field, int width, const std::string& text) {
  // Blanks go in first, so text shorter than the field is padded on the right. Longer text is cut
  // at the field's width, and no terminator is written.
  std::memset(field, ' ', std::size_t(width));
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), std::size_t(width)));
}
inline std::string text(const char* field, int width) { return std::string(field, std::size_t(width)); }
// Needs an ID of at most 8 characters, because the padding length is an unsigned subtraction.
inline std::string id8(const std::string& s) { return s + std::string(8 - s.size(), ' '); }

// An order of a test order file: its destination and the quantities that weigh it.
struct Order {
  std::string id;
  std::string destination;
  std::int32_t weight = 0;
  std::uint16_t volume = 0;
  // 15 means one and a half pallets.
  std::int16_t pallets = 0;  // tenths
  std::int16_t frequency = 1;
};

// A new order file at a DOS path holding the orders.
inline void write_orders(const std::string& dos_path, const std::vector<Order>& orders) {
  // A failed ASSERT returns from this helper only, so the calling test carries on.
  ASSERT_EQ(kf_create(dos_path, 1024, 10), 0) << dos_path;
  KeyedFile* f = kf_open(dos_path, kKfNormal);
  ASSERT_NE(f, nullptr) << dos_path;
  for (const Order& o : orders) {
    OrderRecord r;
    // Blanks the whole record, so fields not set below do not reach the file as stack contents.
    std::memset(&r, ' ', sizeof r);
    put(r.id, 10, o.id);
    put(r.destination, 8, o.destination);
    r.weight = o.weight, r.volume = o.volume, r.pieces = 0, r.pallets = o.pallets;
    r.frequency = o.frequency, r.min_spacing = 0;
    EXPECT_EQ(rec_access('o', 'w', f, &r, 10, 0), 0) << o.id;
  }
  kf_close(f);
}

// Each test gets a fresh environment in its own temporary directory, which stands in for drive C:.
// The desk's state is global to the process, so it is reset on both sides of every test.
class Env : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVDESK_FSYNC", "0", 1);
    dos::reset_drives_from_environment();
    // The drive must be mapped before env_create, whose path begins with C:.
    ASSERT_TRUE(dos::set_drive('C', dir_.path()));
    env_state() = EnvState{};
    edition_settings() = EditionSettings{};
    for (char t = '0'; t <= '7'; ++t) ctb_free_table(t);
    ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
    ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
    ctb_install_hooks();
    app_status() = 0;
  }
  void TearDown() override {
    for (char t = '0'; t <= '7'; ++t) ctb_free_table(t);
    // The file is closed before the state is reset, since the reset drops the only pointer to it
    // kept here. It also comes before dir_ is destroyed.
    if (env_state().file != nullptr) kf_close(env_state().file);
    env_state() = EnvState{};
    edition_settings() = EditionSettings{};
    net_set_environment_base("");
    app_status() = 0;
    dos::reset_drives_from_environment();
  }
  KeyedFile* env() const { return env_state().file; }

  LocationRecord new_location(const std::string& id) const {
    LocationRecord r;
    // The ID is in place before loc_init_record runs on the record.
    put(r.id, 8, id);
    loc_init_record(r);
    return r;
  }
  // Takes the record by value, so the caller's copy stays as it was whatever rec_access does to
  // its buffer.
  void write(LocationRecord r) const { ASSERT_EQ(rec_access('l', 'w', env(), &r, 9, 0), 0); }
  LocationRecord read(const std::string& id) const {
    LocationRecord r;
    std::memset(&r, ' ', sizeof r);
    put(r.id, 8, id);
    EXPECT_GT(rec_access('l', 'r', env(), &r, 9, 9), 0) << id;
    return r;
  }
  // Coordinates are in 1/10000 degree: 875000 is 87.5 degrees. The default longitude of 0 makes
  // the site analysis treat the location as unplaced.
  void add_location(const std::string& id, std::int32_t lon = 0, std::int32_t lat = 0, const std::string& type = "") const {
    LocationRecord r = new_location(id);
    r.longitude = lon, r.latitude = lat;
    if (!type.empty()) put(r.type, 3, type);
    write(r);
  }
  void add_node(const std::string& id, std::int32_t lon, std::int32_t lat) const {
    NodeRecord n;
    net_node_defaults(n);
    put(n.id, 8, id);
    n.longitude = lon, n.latitude = lat;
    ASSERT_EQ(rec_access('n', 'w', env(), &n, 9, 0), 0);
  }
  dos::testing::TempDir dir_;
};

}  // namespace loc_test
