// The few dialogs the desk's start-up, menus and click modes show: message boxes, the Yes/No
// question, the NOTE box with OK, the pop-up sub-menus and the wait for a click on the map.
// They are built on the window kit's forms; the desk reaches them only through these calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A message box with OK.
void desk_message(std::string_view text);
// The text of a numbered message in a message box.
void desk_message_number(int number);
// Yes/No question; true for Yes. Esc and a closed window answer No.
bool desk_yes_no(std::string_view question);
// A NOTE box with OK only, one line per string.
void desk_note_ok(const std::vector<std::string>& lines);

// A pop-up menu. Labels are stored with their blanks; hot[i] is the index of item i's hot letter
// in its label. Returns 1..count, 0 on Esc.
int desk_pick_menu(std::string_view title, const std::vector<std::string>& labels,
                   const std::vector<int>& hot, int help);
// Builds the kit's '@' form of a stored label " Nodes     " with its hot index: the outer
// blanks become the ones the kit adds itself.
std::string desk_menu_label(std::string_view stored, int hot);

// Waits for a click: 1 for a left-button press anywhere but the menu bar row, with its position
// in x, y (screen pixels); 0 for a key, another button, a click on the menu bar or a closed
// window.
int desk_wait_click(std::int16_t& x, std::int16_t& y);
// Waits until no mouse button is held.
void desk_wait_button_release();

// The kit's input hook the desk installs: it notes when the display asks to close, so every
// loop of the desk can end instead of asking again.
void desk_watch_close();
