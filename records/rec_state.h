// Program-wide state of the records layer, reached through one accessor.
#pragma once

#include <cstdint>
#include <string>

#include "records/map_label_list.h"

// Looks up a time zone of code table '1': true with its difference in minutes when found.
using TimeZoneLookup = bool (*)(const char zone[3], std::int16_t* minutes);

// Stored records that a walk passed over because they do not unpack to their kind.
struct RecSkipped {
  int count = 0;
  char kind = 0;
  std::string first_id;  // the first one's ID, blanks trimmed
};

struct RecordsState {
  std::string environment_base;            // DOS path of the open environment, no extension
  TimeZoneLookup time_zone_lookup = nullptr;  // set by the code-table layer
  MapLabelList labels;                     // saved with the program state
  void (*release_network_matrix)() = nullptr;  // set by the network layer while it holds one
  RecSkipped skipped;                      // since the last rec_take_skipped
};

RecordsState& rec_state();
