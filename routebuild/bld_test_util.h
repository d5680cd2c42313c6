// Shared pieces of the route-building tests: an environment with a route file, the map's route
// list over it, an order file and a plotted-order table filled by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapview/map_state.h"
#include "records/kf.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_state.h"
#include "routebuild/bld_state.h"
#include "routes/route_test_util.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "shell/browse_list.h"

namespace bld_test {

using route_test::pad;

// A day number; the date input shows it as 05/02/22, a Monday.
inline constexpr std::int16_t kMonday = 14002;

// The orders of an order file by ID, with their frequencies.
inline std::map<std::string, int> orders_in(const std::string& path) {
  std::map<std::string, int> out;
  KeyedFile* f = kf_open(path, kKfReadOnly);
  // A file that cannot be opened gives the same empty map as one without orders, so a test that
  // must tell them apart has to check that the file exists.
  if (f == nullptr) return out;
  OrderRecord o;
  std::memset(&o, 0, sizeof o);
  // A read with key length 0 starts at the first record and 'n' steps on until the result is no
  // longer positive. The IDs keep their trailing blanks, so expected keys are written out to ten
  // characters.
  for (int got = rec_access('o', 'r', f, &o, 0, 0); got > 0; got = rec_access('o', 'n', f, &o, 0, 0))
    out[std::string(o.id, 10)] = o.frequency;
  kf_close(f);
  return out;
}

struct Plotted {
  std::string order, origin, destination;
  std::int16_t frequency = 1;
  // plot() copies exactly three bytes of this, so a shorter code has to be given with its blanks.
  std::string zone = "   ";
  std::int32_t weight = 100;
};

// The route-building world over a base fixture that opens an environment on drive C: (plain, or
// with a headless screen and the shipped messages).
template <class Base>
class World : public Base {
 protected:
  // The base opens the environment and therefore goes first. The map, schedule and build state
  // belong to the process, so what an earlier test left is cleared here.
  void SetUp() override {
    Base::SetUp();
    std::memcpy(env_state().env_dir, "C:\\", 3);
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    rec_state().time_zone_lookup = nullptr;
    ASSERT_NE(route_test::open_route_file(), nullptr);
    list_ = route_test::route_list(buffer_);
    map_state().route_list = list_.get();
    map_state().orders = PlottedOrderTable{};
    bld_state_reset();
    // bld_state_reset() does not touch the week cache, and weeks built from another test's routes
    // must not be used again.
    bld_state().weeks = BldWeekCache{};
  }
  // Undoes SetUp from the top down: the map lets go of the list before it is freed, and the files
  // are closed before the base takes the environment away.
  void TearDown() override {
    map_state().route_list = nullptr;
    map_state().orders = PlottedOrderTable{};
    browse_state().order_list.reset();
    bld_state_reset();
    bld_state().weeks = BldWeekCache{};
    list_.reset();
    route_test::close_route_file();
    if (env_state().order_file != nullptr) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    rec_state().time_zone_lookup = nullptr;
    sch_work_reset();
    Base::TearDown();
  }
  void put(LocationRecord l) { ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0); }
  void save(const RouteRecord& r) {
    // Saving takes a record it may change, so the caller's is left alone.
    RouteRecord copy = r;
    ASSERT_LE(rte_save_route(env_state().route_file, copy), 1);
  }
  // Replaces the earlier marks. IDs are packed in slots of six bytes and ids_used counts bytes, so
  // two routes make 12.
  void mark(std::initializer_list<std::string> ids) {
    list_->ids_used = 0;
    for (const std::string& id : ids) {
      std::memcpy(list_->ids + list_->ids_used, pad(id, 6).data(), 6);
      list_->ids_used = std::int16_t(list_->ids_used + 6);
    }
    list_->mode = kListOnlyMarked;
  }
  // The orders written to C:\WEEK.ORD and plotted in this order.
  void plot(const std::vector<Plotted>& orders) {
    // Only the first call creates the file. A later one adds its orders there but starts the list
    // and the table again from row 0.
    if (env_state().order_file == nullptr) {
      kf_create("C:\\WEEK.ORD", 1024, 10);
      env_state().order_file = kf_open("C:\\WEEK.ORD", kKfNormal);
      ASSERT_NE(env_state().order_file, nullptr);
    }
    app_new_order_list();
    RecordList& l = *browse_state().order_list;
    PlottedOrderTable& t = map_state().orders;
    int i = 0;
    for (const Plotted& p : orders) {
      OrderRecord o;
      std::memset(&o, ' ', sizeof o);
      std::memcpy(o.id, pad(p.order, 10).data(), 10);
      std::memcpy(o.origin, pad(p.origin, 8).data(), 8);
      std::memcpy(o.destination, pad(p.destination, 8).data(), 8);
      std::memcpy(o.order_class, "STD", 3);
      o.weight = p.weight;
      o.volume = 10;
      o.pieces = 1;
      o.pallets = 0;
      o.frequency = p.frequency;
      ASSERT_EQ(rec_access('o', 'w', env_state().order_file, &o, 10, 0), 0);
      // Row i of the order list and row i of the table describe the same order, so both are filled
      // in the same pass.
      std::memcpy(l.ids + 10 * i, pad(p.order, 10).data(), 10);
      t.points[i][0] = t.points[i][1] = 10;
      std::memcpy(t.location_ids[i], pad(p.destination, 8).data(), 8);
      // The table holds at least 1, while the record in the file keeps the frequency as given,
      // such as 0.
      t.frequencies[i] = p.frequency < 1 ? std::int16_t(1) : p.frequency;
      std::memcpy(t.zone_codes[i], p.zone.data(), 3);
      ++i;
    }
    l.ids_used = std::int16_t(10 * i);
    // The row after the last one gets 255 where the plotted rows have 10, so that it does not pass
    // for an order.
    t.points[i][0] = 255;
    t.count = std::int16_t(i);
  }
  RouteRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

using Env = World<route_test::EnvFixture>;

}  // namespace bld_test
