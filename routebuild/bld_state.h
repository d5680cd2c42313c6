// The state of one run of route building, kept between its screens: the candidate orders of the
// Location Windows Summary, the row under its cursor, what Manual Order Plotting keeps from one
// call to the next, and the marked routes' weeks as they were last built.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/kf.h"
#include "records/route_record.h"
#include "routebuild/bld_candidates.h"
#include "routebuild/bld_plotting_stats.h"

// A route's week is built again only when its record, the environment or the rounding of shown
// times changed since it was built.
struct BldWeekCache {
  struct Entry {
    std::unique_ptr<RouteRecord> route;
    RouteWeekNode node;
  };
  KfChangeStamp env{};
  std::array<std::int16_t, 4> rounding{};
  std::unordered_map<std::string, Entry> entries;
};

struct RouteBuildState {
  std::vector<BuildCandidate> candidates;
  std::int16_t current_row = 0;
  std::int16_t quantity_kind = 0;
  std::int32_t base_date = -1;
  BldWeekCache weeks;
};

RouteBuildState& bld_state();
// Back to the start of a run: no candidates, row 0, weight shown, no base date.
void bld_state_reset();
