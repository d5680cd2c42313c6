// The daily log of a domicile's 'd' record (the driver's days worked) and what the browse list
// shows of it: the time still available over the recent days.
#pragma once

#include <cstdint>

#include "records/record_layout.h"

#pragma pack(push, 1)
struct DailyLog {
  std::int16_t base_day;
  std::int16_t first[14];
  std::int16_t second[14];
};
#pragma pack(pop)
static_assert(sizeof(DailyLog) == 58);
inline constexpr int kDailyLogAt = 156;  // inside the 288-byte 'd' record

// The last index (13 down to 0) where either array is above 0, with its day in `day`; with
// none, index 7 of a log with a base day (-1 and day 0 without). A caller's day above 0 moves
// the index by its distance from the found day and stays the day.
std::int16_t loc_last_filled_day(const DailyLog& log, std::int16_t* day);
// The second array summed from index `index` down over at most N - 1 days (N the day count of
// the "ps" record): flag 1 when an index below 0 or above 13 or a negative value was met, 2 for
// a negative index; `first` one below the lowest index summed, `next` index + 1.
std::int32_t loc_recent_days_total(const DailyLog& log, std::int16_t index, std::int16_t* first,
                                   std::int16_t* next, std::int16_t* flag);
// Minutes still available to a 'd' record: (N - 1) x 600 less the recent days from its last
// filled day; false when the record has no log.
bool loc_domicile_minutes_left(const void* record, std::int16_t* minutes);

// Registers what the layers below need of this subsystem: the code-table free hook and the
// time-zone lookup, and the domicile rows of the browse lists.
void loc_install_hooks();
