#include "routes/ui/rte_insert_stop_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/display/keys.h"
#include "routes/route_services.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;

std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

class InsertStopWindow : public param_test::EnvScreen {};

TEST_F(InsertStopWindow, TheChosenRowIsThePosition) {
  RouteRecord t;
  std::memset(t.id, ' ', 6);
  sch_blank_route(t);
  for (const char* s : {"D", "X", "D"}) {
    std::uint8_t slot = 0;
    ASSERT_EQ(rte_insert_stop(t, t.stop_count, pad(s, 8).data(), "S ", slot), 0);
  }
  RouteOrderEntry e;
  std::memset(&e, 0xFF, sizeof e);
  std::memcpy(e.order_id, "PQ        ", 10);
  keys({key::Down, key::Enter});
  EXPECT_EQ(rte_insert_stop_choice(t, e, pad("P", 8).data(), pad("Q", 8).data(), true, 0), 1);
  EXPECT_TRUE(any_screen_has(" Insert Stop "));
  EXPECT_TRUE(any_screen_has("Add Destination Before Which Existing Stop"));
  EXPECT_TRUE(any_screen_has("origin > DI D       "));
  EXPECT_TRUE(any_screen_has("         01 X       "));
  keys({key::Esc});
  EXPECT_EQ(rte_insert_stop_choice(t, e, pad("P", 8).data(), pad("Q", 8).data(), false, -1), -1);
}

}  // namespace
