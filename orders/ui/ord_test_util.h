// Shared pieces of the order screens' tests: the location screens' headless environment with an
// order file open and a few locations.
#pragma once

#include <cstring>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "orders/order_records.h"
#include "records/env_file.h"
#include "records/order_record.h"
#include "records/rec_access.h"

namespace ord_test {

inline OrderRecord order(const std::string& id, const std::string& from = "A", const std::string& to = "B",
                         std::int32_t weight = 100) {
  OrderRecord o;
  // The ID goes in before the blanking, which must keep it; the other fields come after, or the
  // blanking would overwrite them.
  loc_test::put(o.id, 10, id);
  ord_blank_record(o);
  loc_test::put(o.origin, 8, from);
  loc_test::put(o.destination, 8, to);
  o.weight = weight;
  o.frequency = 1;
  return o;
}

class Orders : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    ASSERT_EQ(env_create_data_file("C:\\TEST.ORD"), 0);
    env_state().order_file = kf_open("C:\\TEST.ORD", kKfNormal);
    ASSERT_NE(env_state().order_file, nullptr);
    add_location("A", 0, 0, "CUS");
    add_location("B", 0, 0, "CUS");
    add_location("D", 0, 0, "DOM");
  }
  void TearDown() override {
    // The check covers a set-up that stopped before the file was open. The pointer is cleared
    // before the base class tears down, so nothing there meets a closed file.
    if (env_state().order_file) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    ui_test::Screen::TearDown();
  }
  KeyedFile* orders() const { return env_state().order_file; }
  // Takes a copy because the write packs its buffer, which would spoil the caller's record.
  void store(OrderRecord o) const { ASSERT_EQ(rec_access('o', 'w', orders(), &o, 10, 0), 0); }
  // `o` is overwritten even when the order is not found, so its contents count only after true.
  bool stored(const std::string& id, OrderRecord& o) const {
    std::memset(&o, ' ', sizeof o);
    loc_test::put(o.id, 10, id);
    return rec_access('o', 'r', orders(), &o, 10, 10) > 0;
  }
};

}  // namespace ord_test
