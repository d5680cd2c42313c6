// Program-wide state of the locations subsystem, reached through one accessor: the code-table
// engine's eight tables, the route class and Show Defaults switch the location screens keep
// from one run to the next, and the table of the locations drawn on the map with their zones.
#pragma once

#include <cstdint>
#include <vector>

#include "locations/ctb_table.h"
#include "records/location_record.h"
#include "shell/browse_list.h"

struct CodeTableSlot {
  std::int16_t entry_size = 0;  // set the first time a call names the table
  char state = 'x';             // 'x' not loaded, 'r' read-only copy, 'u' held for update
  std::vector<std::uint8_t> buffer;  // record image: 't', digit, count, entries
  CtbCheck check;               // what the load found wrong with the stored record
};

// The locations drawn on the map: filled by the map display, read by the zone tools. An entry
// whose position reads as 255 ends the table early.
inline constexpr int kPlottedLocationsMax = 2400;
struct PlottedLocation {
  std::int32_t x = 0, y = 0;
  char id[8] = {};
};
struct PlottedLocationTable {
  PlottedLocation entries[kPlottedLocationsMax];
  char zones[kPlottedLocationsMax][3] = {};  // each entry's zone in the current zone class
  std::int16_t count = 0;
  char zone_filter[3] = {' ', ' ', ' '};
};

// What the location screens need from the parts of the desk above them; the desk registers
// them at start-up. A hook that is not set is a part not built yet: the screens say so (8590).
struct LocHooks {
  void (*status_prompt)(const char* text) = nullptr;  // the status line's prompt
  void (*status_refresh)() = nullptr;                 // the status line rebuilt
  int (*click_in_bands)(int x, int y) = nullptr;      // 1 on the title, menu or status rows
  // Geocoding of one location in memory (a status in app_status), its parameters form, and of
  // the marked or all locations of a list with the summary of the run in `text80`.
  void (*geocode_location)(LocationRecord& record) = nullptr;
  void (*geocode_parameters)() = nullptr;
  void (*batch_geocode)(RecordList& list, char* text80) = nullptr;
  // The map centred on the list's current record (a status in app_status).
  void (*goto_record)(RecordList& list) = nullptr;
};

class LocNearestNodeIndex;

struct LocState {
  LocHooks hooks;
  CodeTableSlot tables[kCtbTables];
  std::int16_t route_class = 0;    // 0..8: the class the Windows page shows first
  std::int16_t show_defaults = 0;  // the Windows page shows the type's template section
  PlottedLocationTable plotted;
  const LocNearestNodeIndex* node_index = nullptr;  // the nearest-node search's index in place
};

LocState& loc_state();
