/*
 * Works out how many minutes a driver has left from the daily log inside a 'd' record. The last
 * filled day gives the starting index, the sum of the days down from it gives the time used, and
 * the rest of the allowance goes to the browse list through a hook. The period length is read from
 * the "ps" record on each call, so a changed setting takes effect at once.
 */
#include "locations/loc_domicile.h"

#include <algorithm>
#include <cstring>

#include "locations/ctb_table.h"
#include "records/env_file.h"
#include "shell/browse_list.h"

namespace {

std::int16_t ps_day_count() {
  std::int16_t n;
  std::memcpy(&n, env_state().ps + 102, 2);
  return n;
}

}  // namespace

std::int16_t loc_last_filled_day(const DailyLog& log, std::int16_t* day) {
  const std::int32_t asked = day ? *day : 0;
  int n = -1;
  for (int i = 13; i >= 0 && n < 0; --i)
    if (log.first[i] > 0 || log.second[i] > 0) n = i;
  std::int32_t found;
  if (n >= 0) {
    found = std::int32_t(log.base_day) + n;
  } else if (log.base_day > 0) {
    n = 7;
    found = std::int32_t(log.base_day) + 7;
  } else {
    if (day) *day = 0;
    return -1;
  }
  if (asked > 0) {
    // With base day 100 and index 5 found, the found day is 105, so an asked day of 107 gives
    // index 7.
    if (n > 0) n = int(std::clamp<std::int32_t>(n + (asked - found), INT16_MIN, INT16_MAX));
    return std::int16_t(n);
  }
  if (day) *day = std::int16_t(std::clamp<std::int32_t>(found, INT16_MIN, INT16_MAX));
  return std::int16_t(n);
}

std::int32_t loc_recent_days_total(const DailyLog& log, std::int16_t a, std::int16_t* first, std::int16_t* next,
                                   std::int16_t* flag) {
  std::int16_t f = 0;
  if (next) *next = std::int16_t(std::min<int>(a + 1, INT16_MAX));
  if (a < 0) {
    if (flag) *flag = 2;
    if (first) *first = a;
    return 0;
  }
  const std::int32_t days = ps_day_count();
  std::int32_t sum = 0;
  int i = a;
  // With index 9 and a day count of 8, indexes 9 down to 3 are summed and i stops at 2.
  for (; std::int32_t(a) - i + 1 < days; --i) {
    if (i < 0) {
      f = 1;
      break;
    }
    if (i >= 14) {
      f = 1;
      continue;
    }
    const std::int16_t v = log.second[i];
    if (v < 0) f = 1;
    else sum += v;
  }
  if (first) *first = std::int16_t(i);
  if (flag) *flag = f;
  return sum;
}

bool loc_domicile_minutes_left(const void* record, std::int16_t* minutes) {
  DailyLog log;
  std::memcpy(&log, static_cast<const std::uint8_t*>(record) + kDailyLogAt, sizeof log);
  std::int16_t day = 0, first = 0, next = 0, flag = 0;
  const std::int16_t at = loc_last_filled_day(log, &day);
  const std::int32_t used = loc_recent_days_total(log, at, &first, &next, &flag);
  if (flag == 2) return false;
  // A day count of 8 with 3000 minutes used leaves 7 x 600 - 3000 = 1200.
  const std::int64_t left = (std::int64_t(ps_day_count()) - 1) * 600 - used;
  if (minutes) *minutes = std::int16_t(std::clamp<std::int64_t>(left, INT16_MIN, INT16_MAX));
  return true;
}

void loc_install_hooks() {
  ctb_install_hooks();
  browse_state().hooks.domicile_minutes_left = loc_domicile_minutes_left;
}
