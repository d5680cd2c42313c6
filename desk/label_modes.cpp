/*
 * Labels single map objects by clicks. A pop-up choice is first checked against the files and
 * layers it depends on, then handed as a ClickModeDef to app_click_mode_run. On own map data the
 * handlers call a labelling function with 'l' for each click, and the mode's last step calls the
 * same function with 'f'. Kart map data has its own road and landmark modes without that last
 * step. Orders are labelled outside these modes, with the prompt and status line handled here.
 */
#include "desk/label_modes.h"

#include <cstdint>

#include "desk/click_mode.h"
#include "desk/main_loop.h"
#include "desk/menu_dialogs.h"
#include "desk/menu_table.h"
#include "desk/title_bar.h"
#include "mapview/map_kart_pick.h"
#include "mapview/map_object_labels.h"
#include "orders/ui/bld_map_actions.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "records/env_file.h"

namespace {

constexpr int kMsgRoutesHidden = 8511;
// Stop labels and location labels exclude each other: this message refuses location labels, the
// next one refuses stop labels.
constexpr int kMsgStopLabelsShown = 8506;
constexpr int kMsgLocationLabelsShown = 8507;
constexpr char kLabelOrderPrompt[] = " LABEL ORDER...Click on the ORDER that you would like to label ";

const ViewExtent& view() { return map_state().view; }
std::int16_t W() { return map_state().device_w; }
std::int16_t H() { return map_state().device_h; }

// A label click changes only what it draws itself: no refresh after it.
void nothing() {}

// The comma drops the labelling result and returns 0, so the mode sees an unchanged map and runs
// no on_change. The prompt still returns, because these modes use PromptAgain::Always.
int label_node(std::int16_t x, std::int16_t y) { return map_label_node('l', x, y), 0; }
int label_link(std::int16_t x, std::int16_t y) { return map_label_link('l', x, y), 0; }
int label_location(std::int16_t x, std::int16_t y) { return map_label_location('l', x, y), 0; }
int label_stop(std::int16_t x, std::int16_t y) { return map_label_stop('l', x, y), 0; }
int label_road(std::int16_t x, std::int16_t y) { return map_label_roads('l', 2, x, y, view(), W(), H()), 0; }
int label_landmark(std::int16_t x, std::int16_t y) {
  return map_label_kvl_point('l', 2, x, y, view(), W(), H()), 0;
}
// Here the letter names the kind of feature, 'l' for roads and 'p' for landmarks, not the action
// as in the handlers above. The result is passed on, so a nonzero one does reach on_change; that
// must be nothing, since null would bring the plain refresh.
int label_kart_road(std::int16_t x, std::int16_t y) { return map_kart_feature_at(x, y, 'l'); }
int label_kart_landmark(std::int16_t x, std::int16_t y) { return map_kart_feature_at(x, y, 'p'); }

// The closing 'f' call belongs to the end of the mode, not to a click, so it is given no position.
const ClickModeDef kLabelNodes{" LABEL NODE...Click on the NODE that you would like to label ", ClickNeeds::Network,
                               false, PromptAgain::Always, nullptr, label_node, nothing,
                               [] { map_label_node('f'); }};
const ClickModeDef kLabelLinks{" LABEL LINK...Click on the LINK that you would like to label ", ClickNeeds::Network,
                               false, PromptAgain::Always, nullptr, label_link, nothing,
                               [] { map_label_link('f'); }};
const ClickModeDef kLabelLocations{" LABEL LOCATION...Click on the LOCATION that you would like to label ",
                                   ClickNeeds::Locations, false, PromptAgain::Always, nullptr, label_location,
                                   nothing, [] { map_label_location('f'); }};
// ClickNeeds has no value for routes, so the menu checks the route file and layer before it starts
// this mode.
const ClickModeDef kLabelStops{" LABEL STOP...Click on the STOP that you would like to label ", ClickNeeds::None,
                               false, PromptAgain::Always, nullptr, label_stop, nothing,
                               [] { map_label_stop('f'); }};
// The zeros stand in for the click position. The view and size are read when the mode ends, not
// when this constant is built.
const ClickModeDef kLabelRoads{" LABEL ROAD... Click on the ROAD that you would like to label ", ClickNeeds::None,
                               false, PromptAgain::Always, nullptr, label_road, nothing,
                               [] { map_label_roads('f', 2, 0, 0, view(), W(), H()); }};
const ClickModeDef kLabelLandmarks{" LABEL LANDMARK... Click on the LANDMARK that you would like to label ",
                                   ClickNeeds::None, false, PromptAgain::Always, nullptr, label_landmark, nothing,
                                   [] { map_label_kvl_point('f', 2, 0, 0, view(), W(), H()); }};

// On Kart map data the name is written at the click and nothing is remembered.
const ClickModeDef kKartLabelRoads{kLabelRoads.prompt, ClickNeeds::None, false, PromptAgain::Always, nullptr,
                                   label_kart_road, nothing};
// The prompt is shared with the own-map mode, and on_end keeps its null default.
const ClickModeDef kKartLabelLandmarks{kLabelLandmarks.prompt, ClickNeeds::None, false, PromptAgain::Always, nullptr,
                                       label_kart_landmark, nothing};

// Data source 0 means own maps; any other value is treated as Kart data.
bool own_maps() { return grenv::word(env_state().grenv, grenv::kDataSource) == 0; }

}  // namespace

void app_selective_labels_menu() {
  const LayerFlags& f = map_state().layers;
  switch (app_popup(Popup::SelectiveLabels)) {
    case 1: app_click_mode_run(kLabelNodes); break;
    case 2: app_click_mode_run(kLabelLinks); break;
    case 3:
      // All three layers must be on for the refusal: with stop labels on but routes off, the mode
      // still runs.
      if (f[kLyLocations] != 0 && f[kLyStopLabels] != 0 && f[kLyRoutes] != 0) {
        desk_message_number(kMsgStopLabelsShown);
        break;
      }
      app_click_mode_run(kLabelLocations);
      break;
    case 4:
      // Zero from this check skips the labelling. map_label_order runs outside app_click_mode_run,
      // so the prompt is set before it and the status line restored after it.
      if (bld_map_action_mode(env_state().order_file, env_state().route_file, false, kWantAnySource) != 0) {
        app_status_prompt(kLabelOrderPrompt);
        map_label_order();
        app_status_refresh();
      }
      break;
    case 5:
      // The first failed test decides the message: without a route file the user hears of that,
      // even if the routes layer is hidden too.
      if (env_state().route_file == nullptr) {
        desk_message_number(kMsgNoRouteFile);
      } else if (f[kLyRoutes] == 0) {
        desk_message_number(kMsgRoutesHidden);
      } else if (f[kLyLocationLabels] != 0) {
        desk_message_number(kMsgLocationLabelsShown);
      } else {
        app_click_mode_run(kLabelStops);
      }
      break;
    case 6:
      app_menu_selective_labeling();
      // Done whatever the inner pop-up returned, even when nothing was chosen.
      app_repaint_bars();
      display::mouse_show();
      break;
    default: break;
  }
}

void app_menu_selective_labeling() {
  const int choice = app_popup(Popup::SelectiveLabeling);
  switch (choice) {
    case 1:
      // The labels are erased before the redraw, so that the new picture no longer contains them.
      map_erase_all_labels();
      display::mouse_hide();
      map_redraw(1, 0, 0, 1);
      display::mouse_show();
      break;
    case 2:
    case 3:
      // Choice 3 with data source 0 runs kLabelLandmarks; with data source 1 it runs
      // kKartLabelLandmarks.
      if (own_maps()) app_click_mode_run(choice == 2 ? kLabelRoads : kLabelLandmarks);
      else app_click_mode_run(choice == 2 ? kKartLabelRoads : kKartLabelLandmarks);
      break;
    default: break;
  }
}
