#include "routebuild/rte_route_select.h"

#include <algorithm>
#include <cstring>

#include "records/env_file.h"
#include "records/kf.h"

int rte_router_route_class() {
  KeyedFile* env = env_state().file;
  if (env == nullptr) return 0;
  char record[220];
  std::memset(record, ' ', sizeof record);
  std::memcpy(record, "comrtr  ", 8);
  if (kf_read(env, record, sizeof record, 8, 8) <= 0) return 0;
  const char digit = record[152];
  return digit >= '1' && digit <= '9' ? digit - '1' : 0;
}

std::int32_t rte_minutes_diff(std::int16_t day_a, std::int16_t day_b, std::int16_t minute_a, std::int16_t minute_b) {
  return (std::int32_t{day_b} - day_a) * 1440 + (std::int32_t{minute_b} - minute_a);
}

int rte_minutes_between(std::int16_t day_a, std::int16_t day_b, std::int16_t minute_a, std::int16_t minute_b) {
  return static_cast<int>(std::min<std::int32_t>(rte_minutes_diff(day_a, day_b, minute_a, minute_b), 32767));
}
