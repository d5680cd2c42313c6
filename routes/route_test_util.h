// Shared pieces of the route and scheduling tests: an environment on a temporary drive C:, with
// locations written into it, and routes built stop by stop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "locations/loc_record.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "routes/route_services.h"
#include "process/app_process.h"
#include "shell/browse_list.h"

namespace route_test {

inline std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// A new location of a type, as the desk makes one (no windows, zero domicile parameters).
inline LocationRecord location(const std::string& id, const std::string& type = "CUS") {
  LocationRecord l;
  std::memcpy(l.id, pad(id, 8).data(), 8);
  loc_init_record(l);
  std::memcpy(l.type, pad(type, 3).data(), 3);
  return l;
}

// Window `w` of class section `c` from open to close on the days of `days` (Monday first,
// 'X' open), letter 0xFF (either), no tolerances.
inline void window(LocationRecord& l, int c, int w, int open, int close, const char* days = "XXXXXXX",
                   int before = 0, int after = 0, std::uint8_t letter = 0xFF) {
  LocationWindow& x = l.route_class[c].windows[w];
  x.open = std::int16_t(open);
  x.close = std::int16_t(close);
  for (int d = 0; d < 7; ++d) x.days[d] = days[d] == 'X' ? 251 : 255;
  x.primary_secondary = char(letter);
  x.soft_before = std::int16_t(before);
  x.soft_after = std::int16_t(after);
}

inline void put_word(LocationRecord& l, int offset, std::int16_t v) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&l) + offset, &v, 2);
}

// C:\<name>.ROU created and opened as the current route file; close_route_file() closes it.
inline KeyedFile* open_route_file(const std::string& name = "TEST") {
  const std::string path = "C:\\" + name + ".ROU";
  kf_create(path, 1536, 10);
  env_state().route_file = kf_open(path, kKfNormal);
  EXPECT_NE(env_state().route_file, nullptr) << path;
  return env_state().route_file;
}
inline void close_route_file() {
  if (env_state().route_file != nullptr) kf_close(env_state().route_file);
  env_state().route_file = nullptr;
}
// The list of the current route file's routes that the route windows take, over `buffer`.
inline std::unique_ptr<RecordList> route_list(RouteRecord& buffer) {
  auto list = app_new_record_list('r', 6, 0, env_state().route_file, 1500);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  return list;
}

// An empty environment on drive C: (a temporary directory), open as the current one.
class EnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVDESK_FSYNC", "0", 1);
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir_.path()));
    env_state() = EnvState{};
    ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
    ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
    std::memcpy(env_state().env_dir, "C:\\", 3);
    app_status() = 0;
  }
  void TearDown() override {
    EnvState& e = env_state();
    for (KeyedFile* f : {e.route_file, e.order_file})
      if (f != nullptr) kf_close(f);
    if (e.file != nullptr) kf_close(e.file);
    env_state() = EnvState{};
    app_status() = 0;
    dos::reset_drives_from_environment();
  }
  void put(LocationRecord l) { ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0); }
  // Opens (creating) C:\<name>.ROU as the current route file.
  KeyedFile* route_file(const std::string& name = "TEST") {
    return env_state().route_file != nullptr ? env_state().route_file : open_route_file(name);
  }
  dos::testing::TempDir dir_;
};

// Builds a route: stops are appended with their minutes, orders between stop positions.
struct RouteBuilder {
  RouteRecord r;
  explicit RouteBuilder(const std::string& id = "R1", std::int16_t date = INT16_MIN, std::int16_t time = -1) {
    std::memcpy(r.id, pad(id, 6).data(), 6);
    sch_blank_route(r);
    r.dispatch_date = date;
    r.dispatch_time = time;
  }
  RouteBuilder& stop(const std::string& loc, int drive = 0, int wait = 0, int minutes = 0,
                     const char* type = "S ", int distance = 0) {
    std::uint8_t slot = 0;
    EXPECT_EQ(rte_insert_stop(r, r.stop_count, pad(loc, 8).data(), type, slot), 0);
    StopSlot& s = r.stops[slot];
    s.drive_minutes = std::int16_t(drive);
    s.wait_minutes = std::int16_t(wait);
    s.stop_minutes = std::int16_t(minutes);
    s.distance = std::uint16_t(distance);
    return *this;
  }
  RouteBuilder& order(const std::string& id, int pickup_position, int delivery_position, std::int32_t weight = 100) {
    int e = -1;
    EXPECT_EQ(rte_add_order_entry(r, e), 0);
    RouteOrderEntry& o = r.orders[e];
    std::memset(&o, 0xFF, sizeof o);
    o.pickup_slot = r.sequence[pickup_position];
    o.delivery_slot = r.sequence[delivery_position];
    std::memcpy(o.order_id, pad(id, 10).data(), 10);
    std::memset(o.order_class, ' ', 3);
    o.split_mark = ' ';
    o.weight = weight;
    o.volume = o.pieces = 0;
    o.pallets = 0;
    o.pickup_start_date = o.delivery_start_date = o.pickup_end_date = o.delivery_end_date = INT16_MIN;
    o.pickup_start_time = o.delivery_start_time = o.pickup_end_time = o.delivery_end_time = -1;
    std::memset(o.reference, ' ', 10);
    std::memset(o.comments, ' ', 32);
    return *this;
  }
};

}  // namespace route_test
