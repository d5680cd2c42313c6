// Program-wide state of the locations subsystem, reached through one accessor: the code-table
// engine's eight tables, the route class and Show Defaults switch the location screens keep
// from one run to the next, and the table of the locations drawn on the map with their zones.
#pragma once

#include <cstdint>
#include <vector>

#include "locations/ctb_table.h"

struct CodeTableSlot {
  std::int16_t entry_size = 0;  // set the first time a call names the table
  char state = 'x';             // 'x' not loaded, 'r' read-only copy, 'u' held for update
  std::vector<std::uint8_t> buffer;  // record image: 't', digit, count, entries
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

struct LocState {
  CodeTableSlot tables[kCtbTables];
  std::int16_t route_class = 0;    // 0..8: the class the Windows page shows first
  std::int16_t show_defaults = 0;  // the Windows page shows the type's template section
  PlottedLocationTable plotted;
};

LocState& loc_state();
