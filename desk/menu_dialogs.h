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

// A pop-up menu `width` columns wide. Labels are stored with their blanks; hot[i] is the index of
// item i's hot letter in its label. Returns 1..count, 0 on Esc.
int desk_pick_menu(std::string_view title, const std::vector<std::string>& labels,
                   const std::vector<int>& hot, int width, int help);
// Builds the kit's '@' form of a stored label " Nodes     " with its hot index: the outer
// blanks become the ones the kit adds itself.
std::string desk_menu_label(std::string_view stored, int hot);

// dlg_wait_click into the desk's last click position, which every map handler reads (device
// pixels): 1 with x, y for a click on the map, 0 for the end of the wait; 0 at once after the
// window was closed.
int desk_next_click(std::int16_t& x, std::int16_t& y);

// The kit's input hook the desk installs: it notes when the display asks to close, so every
// loop of the desk can end instead of asking again.
void desk_watch_close();
