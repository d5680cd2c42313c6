/*
 * Carries minutes outside one day into the day number, by two conventions that differ in whether
 * midnight is minute 1440 or minute 0.
 */
#include "routes/route_time.h"

#include "shell/field_format.h"

void sch_normalize_day_minutes(std::int16_t& day, std::int16_t& minute) {
  if (minute > 0) return;
  const std::int32_t m = minute;
  const std::int32_t quot = m / kMinutesPerDay;  // truncating, so 0 or negative
  day = fld_sat16(std::int32_t{day} - (-quot + 1));
  // With -1440 the quotient is -1 and the remainder 0, giving minute 1440 two days earlier.
  minute = static_cast<std::int16_t>(m % kMinutesPerDay + kMinutesPerDay);
}

std::int16_t sch_normalise_day_minute(std::int16_t day, std::int32_t minute, std::int32_t add,
                                      std::int16_t& out_day, std::int16_t& out_minute) {
  std::int64_t m = std::int64_t{minute} + add;
  std::int64_t days = m / kMinutesPerDay;
  m %= kMinutesPerDay;
  // The remainder takes the sign of the dividend: -100 leaves day 0 and -100, corrected here to
  // day -1, minute 1340.
  if (m < 0) {
    m += kMinutesPerDay;
    --days;
  }
  out_day = fld_sat16(std::int64_t{day} + days);
  out_minute = static_cast<std::int16_t>(m);
  return out_minute;
}
