// Changing one field of many locations at once (the Set button of the Location List): the
// marked locations, or every location of the environment, template records included. Changes
// commit in held batches; a run that stops keeps the batches committed before the stop.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "shell/browse_list.h"

// The ten fields, in the order the Set dialog offers them.
inline constexpr const char* kLocSetFields[] = {
    "After Soft Window", "Alternate Dest", "Alternate Origin", "Balance", "Before Soft Window",
    "Mall/Town", "Plot Type", "Priority", "Type", "Zone ID"};
inline constexpr int kLocSetFieldCount = 10;

inline constexpr std::int16_t kLocSetNoField = 534;
inline constexpr std::int16_t kLocSetBadBalance = 552;
inline constexpr std::int16_t kLocSetBadPlot = 715;
inline constexpr std::int16_t kLocSetBadPriority = 764;

// Index 0..9 of a field name (trailing blanks ignored), -1 for none of them.
int loc_set_field_index(const char* name, int length);

// Applies the value (8 characters; "BLANK" or a blank first character clears) to one location
// for route class 0..8 and zone class 0..4: 0 or the message number, the record untouched then.
std::int16_t loc_set_apply(LocationRecord& record, int field, const char value8[8], int route_class,
                           int zone_class);
// The same on the location in the list's record buffer, the field given by name.
std::int16_t loc_set_field(RecordList& list, const char* field_name, const char value8[8],
                           int route_class, int zone_class);

// Over the marked IDs in order (571 when one is missing), or over every location in key order.
// 0 or the first error; `changed` receives the locations whose change reached the file.
std::int16_t loc_set_marked(RecordList& list, const char* field_name, const char value8[8], int route_class,
                            int zone_class, int* changed = nullptr);
std::int16_t loc_set_all(RecordList& list, const char* field_name, const char value8[8], int route_class,
                         int zone_class, int* changed = nullptr);
