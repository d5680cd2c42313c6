// Route building's candidate list: the plotted orders of the zone filter's zone, each with how
// hard its customer is to serve (frequency class, weekly open hours, the weekdays it is open,
// the morning and afternoon shares), its trailer types and its service time, sorted with the
// hardest first.
#pragma once

#include <cstdint>
#include <vector>

#include "records/location_record.h"

inline constexpr int kBldTrailerTypes = 10;

struct BuildCandidate {
  // The 16 bytes of the sort key: frequency class, hours, separator, label.
  char frequency_class = 0;  // 'A' above 3, 'B' 3, 'C' 2, 'D' 1 or 0, 'E' negative
  char hours[6] = {};        // weekly open time, right-aligned; zero bytes without open time
  char separator = 0;
  char label[8] = {};
  char weekdays[8] = {};     // 'X' open, '-' closed, Monday first; terminated
  std::int16_t frequency = 0;
  std::int16_t am_share = 0, pm_share = 0;
  std::int16_t routed = 0;
  std::int16_t plotted = 0;  // index in the plotted-order table
  char trailer_types[kBldTrailerTypes][4] = {};
  char service[6] = {};      // service time, right-aligned, blank for 0; terminated
  char location[8] = {};     // the location summarised (destination, or origin for a domicile)
};

// The weekly summary of a route-class section: false when its windows give no open time
// (hours, shares and marks other than the '-' then stay as they were).
bool bld_weekly_window_summary(const RouteClassSection& section, BuildCandidate& c);
// The frequency class of an order's frequency.
char bld_frequency_class(std::int16_t frequency);
// The candidates of the plotted orders for the zone filter, sorted by their key (equal keys
// keep the plotting order), with their frequencies and routed counts.
std::vector<BuildCandidate> bld_build_candidates();
// The hours and minutes of a 32-bit count of minutes right-aligned in `width` characters and a
// terminator: blank for 0, all '*' when it does not fit.
void bld_hours_text(std::int32_t minutes, char* out, int width);
