/*
 * Drives the recalculation options dialog and the route file choice with queued keystrokes, then
 * checks the results. The keys have to be queued before the call, because the dialog reads them
 * while it runs and returns only when it has ended. What counts as a result is the header in
 * memory, the header on disk and the screens shown on the way, so a test can tell a choice that
 * was kept in memory from one that was also written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "schedule/ui/recalc_options.h"
#include "schedule/ui/route_file.h"
#include "shell/file_manager.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

class ScheduleScreens : public param_test::EnvScreen {
 protected:
  // Writes the header to file as well, so that memory and disk start equal and a cancelled dialog
  // can be checked against both. Soft windows come last here but first in words(): the arguments
  // 0, 0, 1, 0, 0, 1 read back as "100100".
  void set_methods(std::int16_t arrivals, std::int16_t distances, std::int16_t am_pm, std::int16_t breaks,
                   std::int16_t standard, std::int16_t soft) {
    EnvHeader& h = env_state().header;
    h.recalc_adjust_arrivals = arrivals;
    h.recalc_adjust_distances = distances;
    h.recalc_first_am_pm = am_pm;
    h.recalc_reroute_breaks = breaks;
    h.recalc_standard = standard;
    h.recalc_soft_windows = soft;
    ASSERT_EQ(env_write_header(), 0);
  }
  static std::string words(const EnvHeader& h) {
    std::string s;
    for (std::int16_t w : {h.recalc_soft_windows, h.recalc_adjust_arrivals, h.recalc_adjust_distances,
                           h.recalc_first_am_pm, h.recalc_reroute_breaks, h.recalc_standard})
      s += std::to_string(w);
    return s;
  }
};

constexpr char kTitle[] = " Re-Calc Options ";

// Fields in order: soft windows, the five methods (rows 3 to 7), OK, Cancel.
TEST_F(ScheduleScreens, RecalcOptionsChooseOneMethod) {
  // Tab counts follow the field order. In the first script four Tabs lead from soft windows to
  // Maintain Breaks, Space selects it, and two more pass Standard and reach OK. The Cancel script
  // needs one Tab more than OK does.
  struct Case {
    const char* name;
    std::int16_t start[6];  // arrivals, distances, AM/PM, breaks, standard, soft
    std::function<void()> script;
    std::string want;       // soft, arrivals, distances, AM/PM, breaks, standard
  } cases[] = {
      {"Maintain Breaks clears Standard", {0, 0, 0, 0, 1, 0},
       [] { keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Space, key::Tab, key::Tab, key::Enter}); }, "000010"},
      {"soft windows on, the method kept", {0, 0, 0, 0, 1, 0},
       [] { keys({key::Space, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter}); }, "100001"},
      // Words that name several methods: the one the recalculation runs is shown and kept.
      {"several words set", {1, 1, 0, 1, 0, 0},
       [] { keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter}); }, "000010"},
      {"no word set: Adjust Arrivals Only", {0, 0, 0, 0, 0, 1},
       [] { keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter}); }, "110000"},
      {"Cancel changes nothing", {0, 0, 0, 0, 1, 0},
       [] { keys({key::Space, key::Tab, key::Space, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter}); },
       "000001"},
      {"Esc changes nothing", {0, 0, 1, 0, 0, 1}, [] { keys({key::Tab, key::Space, key::Esc}); }, "100100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_methods(c.start[0], c.start[1], c.start[2], c.start[3], c.start[4], c.start[5]);
    c.script();
    sch_recalc_options();
    // Memory and disk must agree in each case: OK changes both, while Cancel and Esc leave both at
    // the starting words.
    EXPECT_EQ(words(env_state().header), c.want);
    EXPECT_EQ(words(header_on_disk()), c.want);
  }
}

TEST_F(ScheduleScreens, RecalcOptionsLayout) {
  // Arrivals and breaks are both set, so the mark must appear on the breaks row, which ranks above
  // arrivals.
  set_methods(1, 0, 0, 1, 0, 1);
  keys({key::Esc});
  EXPECT_EQ(sch_recalc_options_form(env_state().header), 0);
  EXPECT_TRUE(frame_has(kTitle, 1, 2, "(X) Use Soft Windows")) << first_screen();
  EXPECT_TRUE(frame_has(kTitle, 3, 2, "( ) Adjust Arrivals Only"));
  EXPECT_TRUE(frame_has(kTitle, 4, 2, "( ) Adjust Distances & Arrivals"));
  EXPECT_TRUE(frame_has(kTitle, 5, 2, "( ) Maintain 1st AM/PM Stop Arrivals"));
  EXPECT_TRUE(frame_has(kTitle, 6, 2, "(\x07) Re-Route, Maintain Breaks"));
  EXPECT_TRUE(frame_has(kTitle, 7, 2, "( ) Standard Re-Route Calculation"));
  EXPECT_TRUE(frame_has(kTitle, 9, 1, "   OK   "));
  EXPECT_TRUE(frame_has(kTitle, 9, 30, " Cancel "));
  EXPECT_TRUE(any_screen_has("Use Soft Windows on Recalc"));
}

TEST_F(ScheduleScreens, RecalcOptionsTellAFailedWrite) {
  set_methods(0, 0, 0, 0, 1, 0);
  kf_close(env_state().file);
  // A read-only handle makes the header write fail. The keys choose Adjust Arrivals Only and press
  // OK; the last Enter answers the message.
  env_state().file = kf_open("C:\\TEST.ENV", kKfReadOnly);
  keys({key::Tab, key::Space, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  sch_recalc_options();
  EXPECT_TRUE(any_screen_has("Write failed."));
  EXPECT_EQ(words(env_state().header), "010000");  // the header in memory keeps the choice
  EXPECT_EQ(words(header_on_disk()), "000001");
}

TEST_F(ScheduleScreens, RouteFileChoiceCreatesANewFile) {
  std::memcpy(env_state().route_dir, "C:\\", 3);
  char path[kFilPathBuffer] = {};
  // The name is typed in lower case without an extension; the path comes back in capitals with
  // ".ROU" added.
  type("week1");
  for (int i = 0; i < 4; ++i) keys({key::Tab});
  keys({key::Enter, key::Enter});  // OK, then Yes to creating it
  ASSERT_EQ(sch_choose_route_file(path), 1);
  EXPECT_STREQ(path, "C:\\WEEK1.ROU");
  EXPECT_NE(env_state().route_file, nullptr);
  // The name is padded with blanks to 8 characters, so it is compared by length.
  EXPECT_EQ(std::string(env_state().route_name, 8), "WEEK1   ");
  EXPECT_TRUE(any_screen_has("Select a Route File"));
  keys({key::Esc});
  EXPECT_EQ(sch_choose_route_file(path), 0);
  // The choice left the route file open in the environment; it is closed and its pointer cleared
  // so that no closed handle stays there.
  kf_close(env_state().route_file);
  env_state().route_file = nullptr;
}

}  // namespace
