/*
 * Drives the Add Order dialog with queued keys against a small environment of locations and a
 * route D, A, B, D. The keys are queued before the dialog runs, since it does not return until OK
 * passes or it is left. The results are then compared as blank-filled texts.
 */
#include "routes/ui/rte_add_order_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/loc_record.h"
#include "platform/display/keys.h"
#include "records/rec_access.h"
#include "routes/route_add_order.h"
#include "routes/route_services.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

// The text must not be longer than n, or the unsigned difference wraps to a huge length.
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

class AddOrderDialog : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    for (const auto& [id, t] : {std::pair{"D", "DOM"}, {"A", "CUS"}, {"B", "CUS"}, {"X", "CUS"}, {"Y", "CUS"}, {"L", "LYV"}}) {
      LocationRecord l;
      // The ID is set before the record is initialised and the type after it, so the type written
      // here is the one stored.
      std::memcpy(l.id, pad(id, 8).data(), 8);
      loc_init_record(l);
      std::memcpy(l.type, t, 3);
      ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0);
    }
    std::memset(route_.id, ' ', 6);
    sch_blank_route(route_);
    for (const char* s : {"D", "A", "B", "D"}) {
      std::uint8_t slot = 0;
      ASSERT_EQ(rte_insert_stop(route_, route_.stop_count, pad(s, 8).data(), "S ", slot), 0);
    }
  }
  int run(std::string& loc, std::string& pickup, std::string& id, char& kind) {
    char l[8], p[8], o[10];
    // A blank order ID matches no order, so the row's location B is offered.
    const int r = rte_add_order_dialog(route_, pad("", 12).data(), pad("B", 12).data(), l, p, o, kind);
    loc.assign(l, 8), pickup.assign(p, 8), id.assign(o, 10);
    return r;
  }
  RouteRecord route_;
};

TEST_F(AddOrderDialog, APickDropOrderAfterTheChecks) {
  // The row's location B comes in advance; the first stop's location is refused (7142), a
  // layover location too (7141); then Y picked up at X.
  type("xy");
  keys({key::Tab});
  type("d");
  // Five tabs lead from the location over the three kind marks and the pick-up to OK. The first
  // Enter presses it, the second closes the message, and the cursor is back on the location.
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  type("l");
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  type("y");
  // Three tabs reach the Pick/Drop mark, Space sets it, and one more tab reaches the pick-up
  // location.
  keys({key::Tab, key::Tab, key::Tab, key::Space, key::Tab});
  type("x");
  keys({key::Tab, key::Enter});
  std::string loc, pickup, id;
  char kind = 0;
  ASSERT_EQ(run(loc, pickup, id, kind), 1);
  EXPECT_TRUE(any_screen_has(" Add Order "));
  EXPECT_TRUE(any_screen_has("B       "));
  EXPECT_EQ(kind, kRtePickDrop);
  EXPECT_EQ(loc, "Y       ");
  EXPECT_EQ(pickup, "X       ");
  EXPECT_EQ(id, "XY        ");
}

TEST_F(AddOrderDialog, CancelAddsNothing) {
  keys({key::Esc});
  std::string loc, pickup, id;
  char kind = 0;
  EXPECT_EQ(run(loc, pickup, id, kind), 0);
}

}  // namespace
