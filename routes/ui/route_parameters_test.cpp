/*
 * Drives the parameters window with scripted keys and compares the header in memory with the one
 * on disk. The keys are queued before the window is called, because the call returns only when the
 * window has ended. One test stores values and reads them back through a reopened environment; the
 * other checks that refused minutes and Cancel leave every byte of the header alone.
 */
#include "routes/ui/route_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/display/keys.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

class RouteParameters : public param_test::EnvScreen {};

// Fields in order: dispatch rounding, arrival rounding, dispatch minutes, arrival minutes,
// breaks, layovers, wait, OK, Cancel.
constexpr char kTitle[] = " Route Parameters ";

TEST_F(RouteParameters, LaterAndAQuarterHourHoldAfterAReopen) {
  EnvHeader& start = env_state().header;
  // All three start at 'Y', so one Space turns breaks and wait to 'N' while layovers, tabbed past,
  // must stay 'Y'.
  start.include_breaks = start.include_layovers = start.include_wait = 'Y';
  ASSERT_EQ(env_write_header(), 0);
  type("l");  // dispatch rounding: Later
  keys({key::Tab, key::Space, key::Space, key::Tab});  // arrival: Closest -> Later -> Earlier
  type("0:15");
  keys({key::Tab});
  type("1:00");
  // From the arrival minutes: Tab to breaks and toggle, two Tabs over layovers to wait and toggle,
  // then Tab to OK.
  keys({key::Tab, key::Space, key::Tab, key::Tab, key::Space, key::Tab, key::Enter});
  rte_route_parameters();
  for (const EnvHeader& h : {env_state().header, header_on_disk()}) {
    EXPECT_EQ(h.round_dispatch, 'L');
    EXPECT_EQ(h.round_arrival, 'E');
    EXPECT_EQ(h.round_dispatch_minutes, 15);
    // "1:00" is the upper limit of 60 minutes and is still accepted.
    EXPECT_EQ(h.round_arrival_minutes, 60);
    EXPECT_EQ(h.include_breaks, 'N');
    EXPECT_EQ(h.include_layovers, 'Y');
    EXPECT_EQ(h.include_wait, 'N');
  }
  // Opened again (after the environment was opened again): the stored values are shown.
  kf_close(env_state().file);
  // Dropping the handle and opening again makes the values come from the file rather than from
  // what the first run left in memory.
  env_state().file = nullptr;
  ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  // Clears the recorded screens so that the frame checks below see the reopened window alone.
  forget_screens();
  keys({key::Esc});
  EXPECT_EQ(rte_route_parameters_form(env_state().header), 0);
  // Row and column match the form's layout: fields in column 36, labels in column 1.
  EXPECT_TRUE(frame_has(kTitle, 1, 36, "L")) << first_screen();
  EXPECT_TRUE(frame_has(kTitle, 2, 36, "E"));
  EXPECT_TRUE(frame_has(kTitle, 3, 36, "0:15"));
  EXPECT_TRUE(frame_has(kTitle, 4, 36, "1:00"));
  EXPECT_TRUE(frame_has(kTitle, 5, 36, "N"));
  EXPECT_TRUE(frame_has(kTitle, 7, 36, "N"));
  EXPECT_TRUE(frame_has(kTitle, 1, 1, "Round Dispatch Times (E/C/L)"));
  EXPECT_TRUE(frame_has(kTitle, 6, 1, "Include Layovers in On Duty Time?"));
  EXPECT_TRUE(frame_has(kTitle, 9, 2, "   OK   "));
  EXPECT_TRUE(frame_has(kTitle, 9, 31, " Cancel "));
}

TEST_F(RouteParameters, MinutesOutsideOneToSixtyAreRefusedAndCancelStoresNothing) {
  const EnvHeader before = env_state().header;
  struct Case {
    const char* name;
    // In the refused cases the first Enter presses OK, the second dismisses the message and Esc
    // leaves. The Tab counts differ because dispatch minutes are five fields before OK and arrival
    // minutes four; Cancel lies one Tab further, so that case uses six.
    std::function<void()> script;
  } cases[] = {
      // 0:00 is below 1 and 1:01 above 60: the message, the window again with the text, then Esc.
      {"0:00", [] { keys({key::Tab, key::Tab}); type("0:00"); keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter, key::Esc}); }},
      {"1:01", [] { keys({key::Tab, key::Tab, key::Tab}); type("1:01"); keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter, key::Esc}); }},
      {"9:99", [] { keys({key::Tab, key::Tab}); type("9:99"); keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter, key::Esc}); }},
      {"Cancel", [] { type("l"); keys({key::Tab, key::Tab}); type("0:30"); keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_screens();
    c.script();
    rte_route_parameters();
    // The whole header is compared byte for byte, so a change to any other field would fail too.
    for (const EnvHeader& h : {env_state().header, header_on_disk()})
      EXPECT_TRUE(param_test::same_bytes(&h, &before, sizeof h));
    // Cancel ends the window at once, so there is no second showing to look for.
    if (std::string(c.name) != "Cancel") {
      // The typed text is what the window shows when it comes back.
      bool shown_again = false;
      const std::string typed = c.name;
      for (const std::string& s : screens())
        if (s.find("Route Parameters") != std::string::npos && s.find(typed) != std::string::npos) shown_again = true;
      EXPECT_TRUE(shown_again);
    }
  }
}

}  // namespace
