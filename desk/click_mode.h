// Map click modes: a prompt in the status window, waits for clicks on the map, a handler per
// click, and the status window restored at the end.
#pragma once

#include <cstdint>

enum class ClickNeeds : std::uint8_t { None, Network, Locations };
enum class PromptAgain : std::uint8_t { Never, Always, AfterSuccess };

struct ClickModeDef {
  const char* prompt;
  ClickNeeds needs;
  bool bar_click_ends;        // a click on the title, menu or status row ends the mode
  PromptAgain again;
  // The handler's own first step before the first wait (zooming), null when none.
  int (*before_first)();
  // The click handler at the click position (screen pixels); nonzero when the map changed.
  int (*handler)(std::int16_t x, std::int16_t y);
  // What a nonzero result is followed by (null: the plain refresh).
  void (*on_change)();
  // The mode's last step when its clicks end (null: none).
  void (*on_end)() = nullptr;
};

// Runs a click mode; refuses with message 8505 / 8504 when the layer it needs is not shown.
void app_click_mode_run(const ClickModeDef& mode);

// Steps the modes share. The release of the button that chose the command comes before the
// first click (a before_first step). The refresh of a mode that changed only a few objects: the
// quick redraw from the cache, the bars repainted, the pointer hidden meanwhile.
int app_click_release_first();
void app_click_quick_refresh();

// The modes the desk runs itself.
const ClickModeDef& app_click_zoom_box();
const ClickModeDef& app_click_zoom_in();
const ClickModeDef& app_click_zoom_out();
const ClickModeDef& app_click_scroll();

// Scroll mode: 4 (scroll by a whole window) when the click lies within 20 pixels of an edge of
// the map window, else 2 (centre on the click).
std::int16_t app_scroll_click_kind(std::int16_t x, std::int16_t y);

// Layer words of the map's visibility flags (byte offsets).
inline constexpr int kLayerLocations = 10;
inline constexpr int kLayerNetwork = 14;
inline constexpr int kLayerRoutes = 20;
inline constexpr int kLayerOrders = 24;
bool app_layer_shown(int offset);
