/*
 * Drives the zone drawing with queued mouse and key events against a simulated screen and real
 * record files, then checks prompts, screens, location zones, order files and the router request.
 * Events must be queued before the call under test, since that call consumes them in order: drags,
 * the ending right click, then the keys for the dialogs. The fixture places the locations by
 * screen position and records hook calls in globals that it resets for each test. Two tests skip
 * the drawing and call the zone input check or the zone prompt directly, and another calls the
 * TEMPZONE copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "locations/zon_polygon.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/dos/dos_file.h"
#include "records/edition.h"
#include "records/state_stack.h"
#include "routebuild/bld_define_zone.h"
#include "routebuild/bld_route_building.h"
#include "routebuild/bld_router_request.h"
#include "routebuild/bld_test_util.h"
#include "routebuild/rte_zone_input.h"
#include "shell/field_parse.h"

namespace {

using route_test::location;
using route_test::pad;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

// Holds the last program number given to the switch hook, which stands in for really leaving the
// program.
int g_switched = 0;
std::vector<std::string> g_prompts;

// Keys typed straight into the queue behind the mouse events, in their order.
void push_keys(const std::string& text) {
  // Going through unsigned char keeps characters above 127 from being sign-extended into other key
  // codes.
  for (char c : text) display::push_key(std::uint16_t(static_cast<unsigned char>(c)));
}

// The view puts screen point (sx, sy) at world (64000 - 100 sx, 48000 - 100 sy).
constexpr ViewExtent kView{0, 64000, 0, 48000};

// Sets up domicile D with A and B inside the test triangle and C outside it, so one drawing shows
// both what is included and what is left out. The hooks are removed again before the base class
// tears down, so they do not outlast the test.
class DefineZone : public bld_test::World<ui_test::Screen> {
 protected:
  void SetUp() override {
    bld_test::World<ui_test::Screen>::SetUp();
    // TEMPZONE is created in order_dir, so this makes it C:\TEMPZONE.ORD, the path the tests look
    // for.
    std::strcpy(env_state().order_dir, "C:\\");
    ASSERT_NO_FATAL_FAILURE(load_graphics_kernel());  // the lines are drawn by the graphics kernel
    put(location("D", "DOM"));
    at("A", 100, 100);
    at("B", 200, 100);
    at("C", 500, 400);
    g_switched = 0;
    g_prompts.clear();
    map_state().hooks.status_prompt = [](const char* t) { g_prompts.emplace_back(t); };
    bld_router_hooks().switch_program = [](std::int16_t next) { g_switched = next; };
  }
  void TearDown() override {
    bld_router_hooks().switch_program = nullptr;
    map_state().hooks.status_prompt = nullptr;
    gk_binding_reset();
    bld_test::World<ui_test::Screen>::TearDown();
  }
  // Inverts kView so that a location can be placed by pixel: A at (100, 100) gets longitude 54000
  // and latitude 38000.
  void at(const std::string& id, int sx, int sy) {
    LocationRecord l = location(id);
    l.longitude = 64000 - 100 * sx;
    l.latitude = 48000 - 100 * sy;
    put(l);
  }
  // Reads the zone back from the file under the environment's current zone class. The question
  // mark tells a missing location from one whose zone is blank.
  static std::string zone_of(const std::string& id) {
    LocationRecord l;
    std::memcpy(l.id, pad(id, 8).data(), 8);
    if (rec_access('l', 'r', env_state().file, &l, 8, 8) <= 0) return "?";
    return std::string(l.zone_class[env_state().zone_class].zone, 3);
  }
  static bool exists(const std::string& path) { return dos::file_info(path).has_value(); }
  // A line dragged from (x1, y1) to (x2, y2).
  static void drag(int x1, int y1, int x2, int y2) {
    // The press answers the click wait, and the moves and the release feed the polling loop that
    // follows the drag.
    display::push_press(x1, y1, 1);
    display::push_move((x1 + x2) / 2, (y1 + y2) / 2);
    display::push_move(x2, y2);
    display::push_release(x2, y2, 1);
  }
  // Three lines around A and B (not C), then a right click.
  static void draw_triangle() {
    // The third line stops at (40, 60), short of the start at (50, 50), so the area is closed only
    // by the edge the code adds itself.
    drag(50, 50, 300, 50);
    drag(300, 50, 150, 250);
    drag(150, 250, 40, 60);
    display::push_click(400, 300, 2);
  }
};

TEST_F(DefineZone, ThreeLinesAroundTwoLocationsGiveThemTheZoneAndRouteHandsItOver) {
  plot({{"OA", "D", "A", 1}, {"OB", "D", "B", 2}, {"OC", "D", "C", 1}});
  draw_triangle();
  // N01 and Route (two fields on from the code), then OK in the router confirmation.
  push_keys("N01");
  for (std::uint16_t k : {key::Tab, key::Tab, key::Enter, key::Enter}) display::push_key(k);
  EXPECT_EQ(bld_define_zone_by_mouse(640, 480, kView, map_state().thresholds), 1);
  EXPECT_TRUE(any_screen_has(" Zone Input Request "));
  EXPECT_TRUE(any_screen_has("Weight       300         38000           300"));
  // One first prompt, then one more after each of the three lines; the right click ends the loop
  // without another.
  EXPECT_EQ(g_prompts, (std::vector<std::string>{kZonePromptFirst, kZonePromptNext, kZonePromptNext, kZonePromptNext}));
  EXPECT_EQ(zone_of("A"), "N01");
  EXPECT_EQ(zone_of("B"), "N01");
  EXPECT_NE(zone_of("C"), "N01");
  EXPECT_EQ(g_switched, kProgRouter);
  // OB was plotted with a count of 2 and arrives as OB-1 and OB-2. OC is absent because C lies
  // outside the triangle.
  EXPECT_EQ(bld_test::orders_in("C:\\N01.ORD"), (std::map<std::string, int>{{"OA        ", 1}, {"OB-1      ", 1}, {"OB-2      ", 1}}));
  EXPECT_FALSE(exists("C:\\TEMPZONE.ORD"));
  RouterRequestRecord r;
  ASSERT_EQ(bld_read_router_request(r), 1);
  EXPECT_EQ(r.show_new_groups, 0);
  EXPECT_EQ(r.save_statistics, 1);
  EXPECT_EQ(r.zone_handover, 1);
  EXPECT_EQ(std::string(r.zone, 3), "N01");
}

// The return value tells whether anything was drawn, not whether a zone was made: one line gives 1
// without a dialog, and a right click alone gives 0.
TEST_F(DefineZone, OneLineCollectsNothingAndARightClickAloneDrawsNothing) {
  plot({{"OA", "D", "A", 1}});
  drag(50, 50, 300, 50);
  display::push_click(400, 300, 2);
  EXPECT_EQ(bld_define_zone_by_mouse(640, 480, kView, map_state().thresholds), 1);
  EXPECT_FALSE(any_screen_has(" Zone Input"));
  EXPECT_FALSE(exists("C:\\TEMPZONE.ORD"));
  display::push_click(400, 300, 2);
  EXPECT_EQ(bld_define_zone_by_mouse(640, 480, kView, map_state().thresholds), 0);
}

TEST_F(DefineZone, OkWithABlankCodeIsRefusedAndClearsNoZone) {
  plot({{"OA", "D", "A", 1}});
  // A is written again at its SetUp position, now with zone OLD, so that a blank code stored by
  // mistake would show.
  LocationRecord a = location("A");
  a.longitude = 64000 - 100 * 100;
  a.latitude = 48000 - 100 * 100;
  std::memcpy(a.zone_class[env_state().zone_class].zone, "OLD", 3);
  put(a);
  draw_triangle();
  // OK with the code left blank, the message's OK, then Cancel.
  for (std::uint16_t k : {key::Tab, key::Enter, key::Enter, key::Tab, key::Tab, key::Tab, key::Enter})
    display::push_key(k);
  EXPECT_EQ(bld_define_zone_by_mouse(640, 480, kView, map_state().thresholds), 1);
  EXPECT_TRUE(any_screen_has(message(kMsgZoneCodeBlank)));
  EXPECT_EQ(zone_of("A"), "OLD");
}

// The second value is the exit taken, 1 for OK and 2 for Route. N/1 passes with OK but fails with
// Route, where the code must also serve as a file name; the trailing blank of a short code is
// accepted there.
TEST_F(DefineZone, TheZoneCheckRunsOnOkAndRoute) {
  const struct {
    const char* code;
    int exit;
    std::int16_t msg;
  } cases[] = {{"   ", 1, kMsgZoneCodeBlank}, {"   ", 2, kMsgZoneCodeBlank}, {"n01", 1, 0},
               {"N/1", 2, kFldErrFileName},  {"N.1", 2, kFldErrFileName},  {"N/1", 1, 0}, {"N1 ", 2, 0}};
  for (const auto& c : cases) {
    char code[3];
    std::memcpy(code, c.code, 3);
    EXPECT_EQ(rte_zone_input_check(code, c.exit), c.msg) << c.code << " " << c.exit;
  }
  // The check changes the caller's buffer: n01 comes back in capitals.
  char code[3] = {'n', '0', '1'};
  rte_zone_input_check(code, 1);
  EXPECT_EQ(std::string(code, 3), "N01");
}

// Zeroed totals select the form without the Route button, and the two typed characters come back
// padded to three.
TEST_F(DefineZone, WithoutFiguresTheShortFormIsShown) {
  ZoneOrderTotals none;
  std::memset(&none, 0, sizeof none);
  char code[3] = {' ', ' ', ' '};
  type("Z9");
  click("   OK   ");
  EXPECT_EQ(rte_prompt_zone_or_location(code, none), 1);
  EXPECT_TRUE(any_screen_has(" Zone Input "));
  EXPECT_FALSE(any_screen_has(" Route "));
  EXPECT_EQ(std::string(code, 3), "Z9 ");
}

TEST_F(DefineZone, TheCopyKeepsTempzoneUnlessItIsComplete) {
  plot({{"OA", "D", "A", 1}});
  // The square covers the whole view, 0 to 64000 by 0 to 48000, so A at (54000, 38000) is inside
  // and TEMPZONE gets an order.
  ZonePolygon square{{64000, 48000, 0, 48000}, {0, 48000, 0, 0}, {0, 0, 64000, 0}, {64000, 0, 64000, 48000}};
  ZoneOrderTotals t;
  ASSERT_EQ(zon_orders_in_polygon(square, t), 0);
  ASSERT_TRUE(exists("C:\\TEMPZONE.ORD"));
  // The open order file's name, or a name that is no plain file name: refused, TEMPZONE kept.
  std::memcpy(env_state().order_name, "N01     ", 8);
  EXPECT_EQ(bld_copy_tempzone("N01"), kMsgZoneFileNotCreated);
  EXPECT_EQ(bld_copy_tempzone("N/1"), kMsgZoneFileNotCreated);
  EXPECT_EQ(bld_copy_tempzone("..\\"), kMsgZoneFileNotCreated);
  EXPECT_TRUE(exists("C:\\TEMPZONE.ORD"));
  // Writes refused: no zone file, and TEMPZONE stays.
  edition_settings().write_flags[kWriteFlagOrders] = 0;
  // The flag is off for this one call and restored at once, because the last copy in the test has
  // to succeed.
  EXPECT_EQ(bld_copy_tempzone("N2"), kMsgZoneFileNotCreated);
  edition_settings().write_flags[kWriteFlagOrders] = 1;
  EXPECT_FALSE(exists("C:\\N2.ORD"));
  EXPECT_TRUE(exists("C:\\TEMPZONE.ORD"));
  // A short code names the file without trailing blanks.
  EXPECT_EQ(bld_copy_tempzone("N2 "), 0);
  EXPECT_EQ(bld_test::orders_in("C:\\N2.ORD").count("OA        "), 1u);
  EXPECT_FALSE(exists("C:\\TEMPZONE.ORD"));
}

}  // namespace
