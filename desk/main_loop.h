// The desk's one interactive loop: the menu bar over the map, and the dispatch of each chosen
// item code to its handler.
#pragma once

#include <cstdint>

#include "records/state_stack.h"

inline constexpr int kDispatchRows = 98;           // item codes 0..97
inline constexpr int kMsgNotAvailable = 8590;      // "not available in this version"

// Runs the loop until Exit is confirmed (or the display asks to close).
void app_main_loop();
// Runs the handler of one item code; codes without a row do nothing. False when the code has no
// row of its own (tests).
bool app_dispatch(int code);
// True when the item code's handler belongs to a part of the desk that is not built yet, so the
// item shows the not-available message.
bool app_item_not_available(int code);

// The Import/Export pop-up acts on its choice itself and returns 0: it switches to the
// import/export program with the status word of the chosen kind.
int app_menu_import_export();

// Adds a route to the travel-path route list or takes it off; app_status 999 when it is full.
void app_toggle_path_route(const char* route_id);
// 1 zone colours, 2 location-type colours; kept in the graphics environment record too.
void app_set_location_colour_mode(std::int16_t mode);

// Ends the desk with the exit code of another program of the suite, its state on the stack.
// The report writer and import/export are handed the environment list with a blank kind.
[[noreturn]] void app_program_switch(int exit_code, char list_kind = 'l');
// The same, saving `list` (its kind, key and marked IDs): the list a report was asked from.
[[noreturn]] void app_program_switch_saving(int exit_code, const PstListView& list);
