// The three one-row windows that frame the map: the title on row 0, the menu bar on row 1 and
// the status window on the last row, which also shows the prompts of the map click modes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kit/form.h"

inline constexpr std::uint8_t kBarColour = 0x3F;     // title and status window
inline constexpr std::uint8_t kPromptColour = 0xB0;  // status window while a prompt is shown

struct TitleBarState {
  std::unique_ptr<kit::Form> title;
  std::unique_ptr<kit::Form> status;
  kit::Form* menu_bar = nullptr;  // owned by the main loop while it runs
};
TitleBarState& title_bar_state();

// The title line's 80 characters: message 3 from column 1, message 4 centred, message 7 ending
// in column 78.
std::string app_title_text();
// The status line: environment, route and order file names and the scale (tenths) / 10.
std::string app_status_text(const char* env_name, const char* route_name, const char* order_name,
                            std::int32_t scale_tenths);

void app_title_line();
void app_status_line_create();
void app_status_prompt(std::string_view text);
void app_status_refresh();
void app_repaint_bars();
// 1 when a screen position lies on the title and menu rows or on the status row.
int app_click_in_bands(int x, int y);
// Takes the title and status windows off the screen and frees them (shut-down, tests).
void app_bars_destroy();
