#include "desk/click_mode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/display/keys.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_extents.h"
#include "mapview/map_graphics.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "desk/startup_map.h"
#include "desk/startup_state.h"
#include "desk/startup_test_util.h"

namespace {

TEST(desk_click, ScrollKindNearTheEdges) {
  const struct {
    std::int16_t x, y, want;
  } cases[] = {{320, 240, 2}, {19, 240, 4},  {20, 240, 2},  {620, 240, 4}, {619, 240, 2},
               {320, 51, 4},  {320, 52, 2},  {320, 444, 4}, {320, 443, 2}};
  for (const auto& c : cases) EXPECT_EQ(app_scroll_click_kind(c.x, c.y), c.want) << c.x << "," << c.y;
}

class desk_click_modes : public desk_test::Desk {
 protected:
  void SetUp() override {
    desk_test::Desk::SetUp();
    use_messages({{8505, "The network is not shown"}});
    desk_settings_refresh();
    map_initial_extent(map_state().view, '0', nullptr);
    rec_refresh_map_params(map_state().view);
  }
  std::int64_t width() const { return std::int64_t(map_state().view.x_max) - map_state().view.x_min; }
};

TEST_F(desk_click_modes, ZoomInZoomsAtOnceAndOncePerClick) {
  const std::int64_t w0 = width();
  display::push_click(100, 100);
  display::push_click(200, 200);
  display::push_key(key::Esc);
  app_click_mode_run(app_click_zoom_in());
  // Three zooms, each keeping the middle half.
  EXPECT_NEAR(double(width()), double(w0) / 8, 2.0);
  // The status row shows the status line again, with the new scale.
  EXPECT_EQ(display::screen_line(29).substr(0, 5), " Env:");
}

// However often the view changed, the pointer is back when the mode ends.
TEST_F(desk_click_modes, PointerIsShownAgainWhenTheModeEnds) {
  display::mouse_show();
  ASSERT_TRUE(display::mouse_visible());
  for (const ClickModeDef* mode : {&app_click_zoom_in(), &app_click_zoom_out(), &app_click_scroll()}) {
    display::push_click(100, 100);
    display::push_click(300, 300);
    display::push_key(key::Esc);
    app_click_mode_run(*mode);
    EXPECT_TRUE(display::mouse_visible()) << mode->prompt;
  }
}

// A box dragged on the map and confirmed becomes the view; the rubber band leaves no trace.
// Cancelled, or without width or height, the view stays as it was.
TEST_F(desk_click_modes, ZoomBoxZoomsOnTheDraggedBox) {
  const struct {
    int x2, y2;
    bool confirm;
    bool zooms;
  } cases[] = {{300, 200, true, true}, {300, 200, false, false}, {100, 100, true, false},
               {300, 100, true, false}};
  // The kernel draws the band and the map.
  {
    std::FILE* k = std::fopen((dir_ + "/AHDPLML.KRN").c_str(), "wb");
    ASSERT_NE(k, nullptr);
    std::fwrite("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 1, 14, k);
    std::fclose(k);
  }
  gk_binding_reset();
  ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x2 * 1000 + c.y2 * 10 + c.confirm);
    map_initial_extent(map_state().view, '0', nullptr);
    const ViewExtent before = map_state().view;
    map_redraw(1, 1, 1, 1);
    const std::uint8_t background = display::pixel(100, 100);
    display::push_press(100, 100, display::kLeft);
    display::push_move(200, 150);
    display::push_release(c.x2, c.y2, display::kLeft);
    if (c.confirm) display::push_click(400, 300);
    else display::push_key(key::Esc);
    display::push_key(key::Esc);  // ends the mode
    app_click_mode_run(app_click_zoom_box());
    const ViewExtent& after = map_state().view;
    if (!c.zooms) {
      EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
      continue;
    }
    // The box's middle (200, 150 on the screen) is the new view's middle.
    std::int32_t mx = 0, my = 0;
    map_screen_to_world(200, 150, mx, my, before, map_state().device_w, map_state().device_h);
    EXPECT_NEAR((double(after.x_min) + after.x_max) / 2, mx, 3.0);
    EXPECT_NEAR((double(after.y_min) + after.y_max) / 2, my, 3.0);
    EXPECT_LT(double(after.y_max) - after.y_min, (double(before.y_max) - before.y_min) / 3);
    // The band's corners show the map's background again.
    EXPECT_EQ(display::pixel(100, 100), background);
    EXPECT_EQ(display::pixel(300, 200), background);
    EXPECT_EQ(display::pixel(200, 100), background);
  }
  gk_binding_reset();
}

TEST_F(desk_click_modes, RightButtonOrBarClickEndsTheWait) {
  const std::int64_t w0 = width();
  display::push_click(100, 100, display::kRight);
  app_click_mode_run(app_click_zoom_out());
  EXPECT_NEAR(double(width()), double(w0) * 2, 2.0);  // only the zoom before the first wait
  const std::int64_t w1 = width();
  display::push_click(100, 20);                       // the menu bar row
  app_click_mode_run(app_click_zoom_out());
  EXPECT_NEAR(double(width()), double(w1) * 2, 2.0);
}

TEST_F(desk_click_modes, ScrollCentresOnTheClick) {
  const ViewExtent before = map_state().view;
  display::push_click(320, 240);  // the middle of the device: nothing moves
  display::push_click(480, 240);  // a quarter to the east
  display::push_key(key::Esc);
  app_click_mode_run(app_click_scroll());
  const ViewExtent& after = map_state().view;
  EXPECT_EQ(after.y_min, before.y_min);
  EXPECT_LT(after.x_min, before.x_min);  // east is towards smaller longitudes
  EXPECT_NEAR(double(before.x_min - after.x_min), double(before.x_max - before.x_min) / 4, 3.0);
}

TEST_F(desk_click_modes, ModeNeedingAHiddenLayerRefuses) {
  const ClickModeDef needs_network{" EDIT NODE... ", ClickNeeds::Network, true,
                                   PromptAgain::AfterSuccess, nullptr,
                                   [](std::int16_t, std::int16_t) { return 1; }, nullptr};
  watch_screens();
  display::push_key(key::Enter);
  app_click_mode_run(needs_network);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_[0].find("The network is not shown"), std::string::npos);
  EXPECT_EQ(seen_[0].find(" EDIT NODE... "), std::string::npos);
}

}  // namespace
