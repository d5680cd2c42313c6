// Menus: pop-up menus with hot letters, and the menu bar whose title fields carry pull-downs.
//
// A pull-down is a form of menu-entry fields, one item per row; a menu bar is a one-row form
// whose title fields each carry their pull-down as child form (Field::child). Labels are given
// with an '@' before the hot letter and shown as " label ".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/form.h"

namespace kit {

struct PopupStyle {
  std::uint8_t c_text = 0xF0, c_current = 0x0F, c_hot = 0xF4, c_hot_current = 0x4F;
  Border border = Border::Single;
  std::uint8_t border_attr = 0x4F;
};

// Runs a pop-up menu at outer screen position (col, row) (negative: centred) with the given
// item current; returns 1..count for the item chosen, 0 after Esc.
int popup_menu(const std::vector<std::string>& labels, int col, int row, int current,
               std::string_view title, const PopupStyle& style);

// A pop-up list at outer screen position (col, row), kept on the screen, showing `visible`
// lines of `width` columns and scrolling through the rest: 1..count for the line chosen with
// Enter or a click, 0 after Esc. Lines are shown as they stand (no hot letters).
int popup_list(const std::vector<std::string>& lines, int col, int row, int visible, int width, int current,
               const PopupStyle& style);

// Strips the '@' marks of a label; hot receives the index of the marked letter or -1.
std::string strip_hot(std::string_view label, int* hot);

// Adds an item " label " with item code `code` to a pull-down form (next row).
int menu_add_item(Form& pulldown, std::string_view label, int code, void* sub = nullptr);
// Adds a title " label " to a bar form with its pull-down (owned by the bar, may be null: the
// title itself is an item with `code`). Returns the field number.
int menu_bar_add(Form& bar, std::string_view label, std::unique_ptr<Form> pulldown, int code = -1);
// Places every pull-down one row below the bar at its title's column. Call after the bar's
// window position is set.
void menu_bar_place(Form& bar);
// Runs the bar: Left and Right move between titles, Enter or Down opens a pull-down, letters
// choose by hot letter, Esc closes the pull-down and then leaves with 0. Returns the code of the
// chosen item.
int menu_bar_run(Form& bar);

}  // namespace kit
