// Copying one route-class section of locations onto another and emptying a third (the Copy RC
// button of the Location List): in the marked locations, or in every location.
#pragma once

#include <cstdint>
#include <functional>

#include "records/location_record.h"
#include "shell/browse_list.h"

inline constexpr std::int16_t kRteSameClass = 619;
inline constexpr std::int16_t kRteFromToOne = 607;
inline constexpr std::int16_t kRteNothingChosen = 817;

// The empty state Clear writes: no windows, zero rates and parameters, "STD" as the only
// dispatch class, no trailer types (255).
void rte_route_class_clear_section(RouteClassSection& s);
// Checks the choices (indexes 0..8, -1 blank): 0, 619, 607 or 817.
std::int16_t rte_route_class_copy_check(int from, int to, int clear);
// Copies From over To when both are chosen, then empties Clear when chosen.
void rte_route_class_copy_record(LocationRecord& record, int from, int to, int clear);
// The same on the location in the list's record buffer.
void rte_route_class_copy_one(RecordList& list, int from, int to, int clear);

struct RteCopyCallbacks {
  std::function<void(int count)> progress;      // after each location written
  std::function<void(std::int16_t)> message;    // a marked location that is missing (571)
};
// Over the marked IDs (a missing one is reported and passed; a read error ends the run with
// 571) or over every location in key order (a user break ends it with 900). 0 or the status
// that ended the run: 699 when locations cannot be written, 572 when a write failed. `count`
// receives the locations whose change reached the file.
std::int16_t rte_route_class_copy_marked(RecordList& list, int from, int to, int clear, int* count,
                                         const RteCopyCallbacks& cb = {});
std::int16_t rte_route_class_copy_all(RecordList& list, int from, int to, int clear, int* count,
                                      const RteCopyCallbacks& cb = {});
