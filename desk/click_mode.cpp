#include "desk/click_mode.h"

#include <cstring>

#include "mapview/map_graphics.h"
#include "mapview/map_markers.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "platform/display/display.h"
#include "shell/dlg_mouse.h"
#include "desk/menu_dialogs.h"
#include "desk/startup_map.h"
#include "desk/startup_state.h"
#include "desk/title_bar.h"

int app_click_release_first() {
  dlg_wait_button_release();
  return 0;
}

void app_click_quick_refresh() {
  display::mouse_hide();
  map_redraw(1, 0, 0, 1);
  app_repaint_bars();
  display::mouse_show();
}

namespace {

constexpr int kEdge = 20;

// The view's geometry uses the whole device; clicks are device pixels as they come.
std::int16_t W() { return map_state().device_w; }
std::int16_t H() { return map_state().device_h; }

// The pointer is hidden while the view parameters change and shown again after: every hide
// has its show, or the pointer would stay hidden after a few zooms.
void after_view_change() {
  display::mouse_hide();
  rec_refresh_map_params(map_state().view);
  map_apply_visibility();
  desk_map_refresh();
  display::mouse_show();
}

int zoom(std::int16_t mode, std::int16_t x, std::int16_t y) {
  return map_zoom(mode, x, y, map_state().view, W(), H());
}

int zoom_in_first() { return zoom(2, std::int16_t(W() / 2), std::int16_t(H() / 2)); }
int zoom_out_first() { return zoom(4, std::int16_t(W() / 2), std::int16_t(H() / 2)); }
int zoom_in(std::int16_t x, std::int16_t y) { return zoom(2, x, y); }
int zoom_out(std::int16_t x, std::int16_t y) { return zoom(4, x, y); }

int scroll(std::int16_t x, std::int16_t y) {
  DeskState& d = desk_state();
  d.click_kind = app_scroll_click_kind(x, y);
  return map_pan(d.click_kind, x, y, map_state().view, W(), H());
}

// The pointer while the left button is held, for the rubber band: false once it is let go
// (with the place it was let go), or when input ends.
bool drag_poll(std::int16_t& x, std::int16_t& y) {
  if (desk_state().close_requested) return false;
  int px = x, py = y;
  const int held = dlg_poll_mouse(&px, &py);
  x = std::int16_t(px);
  y = std::int16_t(py);
  return held == 1;
}

constexpr char kZoomBoxConfirm[] =
    " ZOOM BOX...Click the left button to confirm. Press any other key to cancel ";

// A box dragged from the click, then one more click to confirm it. The band is taken off
// before the map is drawn again, so no trace of it is left on the new picture; a box without
// width or height would shrink the view to nothing and is taken as cancelled.
int zoom_box(std::int16_t x, std::int16_t y) {
  MapState& m = map_state();
  display::mouse_hide();
  ZoomBox box{};
  map_zoom_box_drag(x, y, box, m.colors.background, drag_poll);
  app_status_prompt(kZoomBoxConfirm);
  std::int16_t cx = 0, cy = 0;
  const bool confirmed = desk_next_click(cx, cy) == 1 && box.x1 < box.x2 && box.y1 < box.y2;
  gk_xor_box_end();
  int changed = 0;
  if (confirmed) {
    map_zoom_rect(box, m.view, W(), H());
    map_fit_aspect(m.view);
    changed = 1;
  }
  app_repaint_bars();
  display::mouse_show();
  dlg_wait_button_release();
  return changed;
}

const ClickModeDef kZoomBox{
    " ZOOM BOX...Click and drag the mouse to specify area to zoom on ",
    ClickNeeds::None, false, PromptAgain::Always, nullptr, zoom_box, after_view_change};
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
  // The offsets are those of the words in the saved state's block of layer flags.
  const int word = offset / 2;
  return word >= 0 && word < kLayerCount && map_state().layers.w[word] != 0;
}

std::int16_t app_scroll_click_kind(std::int16_t x, std::int16_t y) {
  const int top = kMapBandTop, bottom = H() - kMapBandBelow;
  const bool edge = x < kEdge || x >= W() - kEdge || y - top < kEdge || bottom - y <= kEdge;
  return edge ? 4 : 2;
}

void app_click_mode_run(const ClickModeDef& m) {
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
  while (desk_next_click(x, y) == 1) {
    if (m.bar_click_ends && app_click_in_bands(x, y)) break;
    const int r = m.handler(x, y);
    if (r != 0) changed();
    if (m.again == PromptAgain::Always || (m.again == PromptAgain::AfterSuccess && r != 0)) {
      app_status_prompt(m.prompt);
    }
  }
  if (m.on_end != nullptr) m.on_end();
  app_status_refresh();
}

const ClickModeDef& app_click_zoom_box() { return kZoomBox; }
const ClickModeDef& app_click_zoom_in() { return kZoomIn; }
const ClickModeDef& app_click_zoom_out() { return kZoomOut; }
const ClickModeDef& app_click_scroll() { return kScroll; }
