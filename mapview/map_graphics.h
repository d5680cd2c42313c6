// Graphics start-up (kernel, device, display mode, palette), the graphics environment file
// "KVENV.GRF" with its record "xgrenv", and the two steps every view change and every map reset
// go through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mapview/map_redraw.h"
#include "mapview/map_state.h"

inline constexpr char kGrenvFileName[] = "KVENV.GRF";
inline constexpr int kGrenvDirMax = 69;  // longest current directory the file can live in

inline constexpr char kGrenvPathTooLong[] = "(8000) SUBDIRECTORY PATH TOO LONG";
inline constexpr char kGrenvCannotCreate[] = " (8001) GRAPHICS ENVIRONMENT FILE CANNOT BE CREATED";
inline constexpr char kGrenvCannotOpen[] = "(8002) GRAPHICS ENVIRONMENT FILE CANNOT BE OPENED";

// Finds the device configuration and the kernel, loads the kernel, opens the device and sets
// the display up: 0, or -1 after message 133 or 134.
int map_start_graphics();
// Mode, palette, device size, keyboard flush, pointer to the centre, last set-up step.
void map_init_graphics_view();
// 'l' the program's palette, 'r' the standard one restored before leaving graphics: 0, or -1
// for any other letter.
int map_set_palette(char letter);
// The palette value of an index (0..15) in table 'l' or 'r'; -1 for anything else.
int map_palette_value(char letter, int index);
// Display mode for a display type: 2 for type 3, 3 for type 6, else 0.
std::int16_t map_mode_for_display(std::int16_t display_type);

// The graphics environment file's path in a current directory as app_current_directory gives it;
// false when the directory is longer than kGrenvDirMax characters.
bool map_grenv_path(std::string_view current_dir, std::string& path);
// Opens (or creates) "KVENV.GRF" in the current directory and reads "xgrenv" into the in-memory
// copy; with `fresh_start` 1 also takes over the remembered environment, route and order names
// whose files still exist. Ends the program with the file's fatal messages when it can be
// neither opened nor created.
void map_open_graphics_env(int fresh_start);
// Writes the in-memory "xgrenv" to the open file: 0, or 572.
std::int16_t map_write_graphics_env();
// Closes "KVENV.GRF" at shut-down.
void map_close_graphics_env();

// ---- The environment's view, its map setup record and the map band ---------------------------

// The map setup record 's' of the environment (100 bytes): byte 0 becomes 's'; 'i' blanks it as
// an empty list of map area codes and returns 0; 'r' reads it (the read's result, > 0 the
// length, <= 0 not there; app_status 571 when the read fails); 'w' writes it: 0 with app_status
// 100, or -1 with app_status 572. -1 for any other letter or no open environment.
int map_setup_record(std::uint8_t* record, char op);

// Size class, marker kind and line styles from `styles.scale`.
void map_symbol_size(MapScaleStyles& styles);
// View scale and scale styles of `view`; reloads the symbols when the size class changed.
void rec_refresh_map_params(const ViewExtent& view);
// Puts the map display back to its starting state; with `redraw` set it redraws (or applies the
// saved focal point, which redraws).
void map_reset_view(std::int16_t& word1, std::int16_t& word2, std::int16_t& word3, std::int16_t redraw);
