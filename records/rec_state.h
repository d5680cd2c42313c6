// Program-wide state of the records layer, reached through one accessor.
#pragma once

#include <cstdint>
#include <string>

#include "records/map_label_list.h"

// Looks up a time zone of code table '1': true with its difference in minutes when found.
using TimeZoneLookup = bool (*)(const char zone[3], std::int16_t* minutes);

struct RecordsState {
  std::string environment_base;            // DOS path of the open environment, no extension
  TimeZoneLookup time_zone_lookup = nullptr;  // set by the code-table layer
  MapLabelList labels;                     // saved with the program state
};

RecordsState& rec_state();
