// The Location List and the tools that hang off it: the list window with its button
// dispatcher, Location Parameters, Location Totals, Location Type Colors, the Set dialog and the
// route-class copy.
#pragma once

#include <cstdint>

#include "mapview/map_params.h"
#include "platform/kit/form.h"
#include "shell/browse_list.h"

inline constexpr std::int16_t kLocNoLocations = 103;
inline constexpr int kLocListMarks = 800;  // marked IDs of the list

// The list over the environment's locations; 1 when something changed that the map must show.
int loc_location_list(RecordList& list);
// Sets the list up for locations over `buffer` (a 3036-byte location): 0, or 103 when the
// environment has no location (the key is then blank).
std::int16_t loc_list_setup(RecordList& list, void* buffer);
// The list's buttons: 1 to close the list, 0 to run it again; `changed` set as the Part's
// table says.
int loc_location_list_buttons(kit::Form& list_form, int exit_code, RecordList& list, int& changed);

// Location Parameters: 1 when accepted, 0 after Cancel or Esc.
int loc_parameters();
// Location Totals over the marked locations or all of them; the number counted.
void loc_totals(RecordList& list);
std::int32_t loc_totals_count(RecordList& list, struct LocTotals& totals);
// Location Type Colors: 1 when the record was written.
int loc_type_colors();
// The Set dialog.
void loc_set_dialog(kit::Form& list_form, RecordList& list);
// The " Route Class Copy " dialog over the list's marked locations or all of them.
void rte_route_class_copy(RecordList& list);

// What Location Totals counts: states and types in order of first appearance (at most 100
// each; type 0 is "DEF", the templates) and the number of locations read.
struct LocTotals {
  struct Entry {
    char code[3];
    std::int32_t count;
  };
  Entry states[100];
  int state_count = 0;
  Entry types[100];
  int type_count = 0;
  std::int32_t counted = 0;
};

// Rebuilds the record from the environment's location types (first 30 met in key order, each
// keeping the colour the record gave it); the number of types found.
int loc_type_colors_load(LocationTypeRecord& record);
