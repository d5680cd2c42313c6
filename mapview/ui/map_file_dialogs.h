// The map's screens of files and printers, run from the Map and Display menus.
#pragma once

inline constexpr int kMapFileListMax = 100;

// Map > File with own maps: the " KVL Map Files " screen. 1 when a selection was taken (the map
// files reopened and the setup record written), else 0.
int map_select_kvl_files();
// Map > Parameters: the " Map Parameters " screen choosing the map data source; the form's
// result. The graphics environment record is written after OK.
int map_params_dialog();
// Display > Print Screen: the " Available Printer Drivers " screen and the page set-up: 1 print
// now, 0 cancelled, or the message 137 (printer not ready), 140 (no known driver file, or it
// cannot be read) or 142 (OK with no printer chosen).
int map_print_dialog();
