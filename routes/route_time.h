// Day and minute arithmetic of stop times: a (day number, minute) pair keeps its minute inside
// one day by carrying whole days. The route's stop times need it here; the scheduling engine
// above builds its week minutes on the same two carries.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kMinutesPerDay = 1440;
inline constexpr std::int16_t kMinutesPerWeek = 10080;

// For a minute of 0 or less: borrows whole days so that the minute ends in 1..1440 (0 becomes
// 1440 of the day before, -1540 becomes 1340 two days before). A positive minute is left alone.
void sch_normalize_day_minutes(std::int16_t& day, std::int16_t& minute);

// minute + add carried into 0..1439 by whole days (the day moves by as many days as the minutes
// span, in either direction); returns the minute. The day saturates at the ends of its range.
std::int16_t sch_normalise_day_minute(std::int16_t day, std::int32_t minute, std::int32_t add,
                                      std::int16_t& out_day, std::int16_t& out_minute);
