// The desk's menu bar: the static main menu table, the bar built from it, and the pop-up
// sub-menus of its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/form.h"

// One row of a menu table. A pull-down is a title row (code 0), its item rows and an end row
// (null label); one more end row ends the bar. Labels carry '@' before the hot letter.
struct MenuBarEntry {
  const char* label;
  const MenuBarEntry* sub;
  std::int16_t code;
};

// The main menu table (78 rows: 8 pull-downs and the end rows).
const MenuBarEntry* app_main_menu_table();
int app_main_menu_rows();

struct MenuBarStyle {
  kit::Border border = kit::Border::Single;
  std::uint8_t colour_a = 0xF0;       // fields and window
  std::uint8_t colour_b = 0x0F;       // current field
  std::uint8_t border_colour = 0x4F;
  std::uint8_t hot_current = 0x4F;    // hot letter of the current field
  std::uint8_t hot = 0xF4;            // the colour scheme's hot-letter colour
};

// Builds the bar (placed at row 1, column 0, as wide as the screen, every pull-down one row
// below its title); null for a null or malformed table.
std::unique_ptr<kit::Form> app_menu_bar_build(const MenuBarEntry* table, const MenuBarStyle& style);
// Sets the hot-letter colours of the bar and its pull-downs.
void app_menu_bar_hot_colours(kit::Form& bar, std::uint8_t current, std::uint8_t others);
// Runs the bar (again while the kit asks for it); the chosen item's code, 0 on Esc.
int app_menu_bar_run(kit::Form& bar);

// A pop-up sub-menu as stored: title, labels with their blanks, hot-letter indexes, help number.
struct PopupMenuDef {
  const char* title;
  std::vector<std::string> labels;
  std::vector<int> hot;
  int width;
  int help;
};
enum class Popup {
  SelectiveLabels, Goto, DefaultDisplay, Nodes, Links, ShowPath, Zone, Stops, Orders, Router,
  Reports, ImportExport, SelectiveLabeling,
};
const PopupMenuDef& app_popup_def(Popup which);
// Runs a pop-up sub-menu: 1..n, 0 on Esc.
int app_popup(Popup which);
// The pop-up sub-menus of the main menu, each the chosen item 1..n or 0 on Esc.
int app_menu_selective_labels();
int app_menu_goto();
int app_menu_default_display();
int app_menu_nodes();
int app_menu_links();
int app_menu_show_path();
int app_menu_zone();
int app_menu_stops();
int app_menu_orders();
int app_menu_router();
int app_menu_reports();
// Import/Export and Selective Labeling act on their choice themselves: main_loop.h.
