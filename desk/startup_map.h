// What the desk hands the map display and the field layer at start-up and at every change of
// environment, and the one refresh of the map band the main loop and its click modes use.
#pragma once

// Registers the map display's hooks that have a real step in the desk now (numbered messages,
// the definition library, the ring of recent zone codes, reading a route, the redraw); the
// others stay unset until their parts exist.
void desk_map_install();
// Fills the settings the map geometry and the field layer take from the running desk: the
// edition letter, the environment's date format and distance unit, and the kilometre formulas
// of the street network for grid references. Called after the version check, whenever an
// environment is opened or changed, and after its parameters change.
void desk_settings_refresh();
// Takes in the environment's drawing and dialog colours (the "color" record, its defaults when
// it has none), so forms and pop-ups from now on show the environment's scheme.
void desk_colours_refresh();
// Hide the pointer, redraw the map band, repaint the bars, show the pointer.
void desk_map_refresh();
