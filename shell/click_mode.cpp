/*
 * Runs the modal click loops over the map. A mode is a constant ClickModeDef holding a prompt,
 * handlers and rules, and app_click_mode_run walks it: check the needed layer, show the prompt,
 * run the optional first step, then pass clicks to the handler until the wait or a bar click ends
 * the loop. A handler reports a changed map with a non-zero result, and that result triggers the
 * redraw.
 */
#include "shell/click_mode.h"

#include <cstring>

#include "mapview/map_graphics.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "platform/display/display.h"
#include "shell/menu_dialogs.h"
#include "shell/startup_map.h"
#include "shell/startup_state.h"
#include "shell/title_bar.h"

namespace {

constexpr int kEdge = 20;

// The zoom and pan handlers work in the map window's own pixels, whose top is the band's top.
std::int16_t band_y(std::int16_t y) { return std::int16_t(y - kMapTop); }

void after_view_change() {
  display::mouse_hide();
  rec_refresh_map_params(map_state().view);
  desk_map_refresh();
}

// mode is 2 to zoom in and 4 to zoom out, as the wrappers below pass it; y is still a screen row
// here.
int zoom(std::int16_t mode, std::int16_t x, std::int16_t y) {
  return map_zoom(mode, x, band_y(y), map_state().view, kMapWidth, kMapHeight);
}

// Entering the mode already zooms once about the centre. kMapTop is added because band_y takes it
// off again, leaving kMapHeight / 2.
int zoom_in_first() { return zoom(2, kMapWidth / 2, kMapTop + kMapHeight / 2); }
int zoom_out_first() { return zoom(4, kMapWidth / 2, kMapTop + kMapHeight / 2); }
int zoom_in(std::int16_t x, std::int16_t y) { return zoom(2, x, y); }
int zoom_out(std::int16_t x, std::int16_t y) { return zoom(4, x, y); }

int scroll(std::int16_t x, std::int16_t y) {
  DeskState& d = desk_state();
  d.click_kind = app_scroll_click_kind(x, y);
  return map_pan(d.click_kind, x, band_y(y), map_state().view, kMapWidth, kMapHeight);
}

const ClickModeDef kZoomIn{
    " ZOOM IN...Click Left Mouse Button to Zoom In... Use Right Button to Cancel ",
    ClickNeeds::None, false, PromptAgain::Never, zoom_in_first, zoom_in, after_view_change};
const ClickModeDef kZoomOut{
    " ZOOM OUT...Click Left Mouse Button to Zoom Out... Use Right Button to Cancel ",
    ClickNeeds::None, false, PromptAgain::Never, zoom_out_first, zoom_out, after_view_change};
const ClickModeDef kScroll{
    " SCROLL...Click where you want to scroll. Use edge for full screen scroll ",
    ClickNeeds::None, false, PromptAgain::Always, nullptr, scroll, after_view_change};

}  // namespace

bool app_layer_shown(int offset) {
  std::int16_t w = 0;
  std::memcpy(&w, desk_state().layer_flags + offset, 2);
  return w != 0;
}

// A click above the band gives a negative by and so counts as edge. With kEdge at 20, x = 19 gives
// 4, while x = 20 gives 2 only if the other three tests fail too.
std::int16_t app_scroll_click_kind(std::int16_t x, std::int16_t y) {
  const int by = y - kMapTop;
  const bool edge = x < kEdge || x >= kMapWidth - kEdge || by < kEdge || by >= kMapHeight - kEdge;
  return edge ? 4 : 2;
}

void app_click_mode_run(const ClickModeDef& m) {
  // Both refusals return before the prompt is shown, so there is no status line to restore.
  if (m.needs == ClickNeeds::Network && !app_layer_shown(kLayerNetwork)) {
    desk_message_number(8505);
    return;
  }
  if (m.needs == ClickNeeds::Locations && !app_layer_shown(kLayerLocations)) {
    desk_message_number(8504);
    return;
  }
  const auto changed = [&m] {
    if (m.on_change != nullptr) m.on_change();
    else desk_map_refresh();
  };
  app_status_prompt(m.prompt);
  if (m.before_first != nullptr && m.before_first() != 0) changed();
  std::int16_t x = 0, y = 0;
  while (desk_wait_click(x, y) == 1) {
    // Tested before the handler, so the click that ends the mode is not also acted on.
    if (m.bar_click_ends && app_click_in_bands(x, y)) break;
    const int r = m.handler(x, y);
    if (r != 0) changed();
    if (m.again == PromptAgain::Always || (m.again == PromptAgain::AfterSuccess && r != 0)) {
      app_status_prompt(m.prompt);
    }
  }
  app_status_refresh();
}

const ClickModeDef& app_click_zoom_in() { return kZoomIn; }
const ClickModeDef& app_click_zoom_out() { return kZoomOut; }
const ClickModeDef& app_click_scroll() { return kScroll; }
