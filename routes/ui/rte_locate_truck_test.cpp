/*
 * Runs the form against keys queued before the call, since the call returns only once the script
 * has ended the form. The checks then compare the result, the two outputs and the screens drawn on
 * the way.
 */
#include "routes/ui/rte_locate_truck.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/display/keys.h"
#include "shell/field_parse.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

class LocateTruck : public param_test::EnvScreen {};

TEST_F(LocateTruck, OkGivesTheDayNumberAndTheMinute) {
  type("031525");
  keys({key::Tab});
  type("1430");
  keys({key::Tab, key::Enter});
  std::int16_t day = 0, minute = 0;
  ASSERT_EQ(rte_locate_truck_form(day, minute), 1) << first_screen();
  char text[] = "03/15/25";
  std::int16_t want = 0;
  // The expected day comes from the same parser the form uses, so no day number is fixed here.
  ASSERT_EQ(fld_parse_date(text, &want), 0);
  EXPECT_EQ(day, want);
  EXPECT_EQ(minute, 14 * 60 + 30);
  EXPECT_TRUE(any_screen_has("Locate Truck"));
}

TEST_F(LocateTruck, BlankOrWrongValuesAskAgainAndEscGivesNothing) {
  // In the failing scripts the first Enter presses OK, the second closes the message, and Esc
  // leaves the form that came back.
  const struct {
    const char* name;
    std::function<void()> script;
  } cases[] = {
      {"Esc", [] { keys({key::Esc}); }},
      {"blank", [] { keys({key::Tab, key::Tab, key::Enter, key::Enter, key::Esc}); }},
      {"month 13", [] { type("134525"); keys({key::Tab}); type("1000"); keys({key::Tab, key::Enter, key::Enter, key::Esc}); }},
      {"hour 25", [] { type("031525"); keys({key::Tab}); type("2500"); keys({key::Tab, key::Enter, key::Enter, key::Esc}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_screens();
    c.script();
    // Values no script enters, so an output written without OK would show.
    std::int16_t day = 7, minute = 8;
    EXPECT_EQ(rte_locate_truck_form(day, minute), 0);
    EXPECT_EQ(day, 7);
    EXPECT_EQ(minute, 8);
    // Every wrong value brings the form back after its message.
    int forms = 0;
    for (const std::string& s : screens()) forms += s.find("Locate Truck") != std::string::npos;
    EXPECT_GE(forms, std::string(c.name) == "Esc" ? 1 : 2);
  }
}

}  // namespace
