// What start-up and the main loop need of the map display until the map itself draws: the
// graphics device, the graphics environment file "KVENV.GRF", the view of a freshly opened
// environment, its map setup record, and a map band painted in the background colour.
#pragma once

#include <cstdint>

// Opens the definition library when needed, finds "KVGRF.DEV" and "AHDPLML.KRN" along the PATH,
// loads the kernel and opens the device: 0, or -1 after showing message 133 or 134.
int startup_map_start_graphics();
// Opens or creates "KVENV.GRF" in the current directory and reads its record (defaults when it
// has none). With flag 1 the remembered environment, route and order names are taken over when
// their files exist.
void startup_map_open_graphics_env(int flag);
// The view of a freshly opened environment, fitted to the screen, and its scale.
void startup_map_initial_extent();
// Reads the environment's map setup record, writing a blank one when there is none.
void startup_map_setup_record();
// The scale of the current view.
void startup_map_update_scale();
// Binds the geometry to the street network's formulas and the environment's distance unit.
void startup_map_bind_geometry();

// The map band painted in the background colour.
void desk_map_redraw();
// Hide the pointer, redraw, repaint the bars, show the pointer.
void desk_map_refresh();
