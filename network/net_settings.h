// The network fields of the environment header, decoded once so that the formulas and the
// search can be called with plain values (and tested without an environment file).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kEnvHeaderBytes = 168;

struct NetSettings {
  char criterion = 'T';            // 'T' time, 'D' distance, 'C' cost
  bool kilometres = false;         // distance unit: tenths of a kilometre instead of a mile
  std::int16_t min_trip_minutes = 0;
  std::int16_t deviation = 15;     // straight-line deviation, percent
  std::int16_t band_limit[2] = {5, 25};
  std::int16_t band_speed[3] = {20, 30, 45};
  std::int16_t type_speed[9] = {10, 20, 25, 30, 35, 40, 45, 50, 55};
  char path_mode = 'A';            // 'A' always, 'S' sometimes, 'N' never through the nodes
  std::int16_t cutover[2] = {0, 10};
  std::uint8_t in_memory = 0;      // matrix kept in memory (1) or in its file (0)
  std::int16_t cost_per_mile = 100;
  std::int16_t cost_per_hour = 3000;
};

// Reads the network fields out of a 168-byte environment header record.
NetSettings net_settings_from_header(const std::uint8_t* header);
// Stores them back into the record; the other bytes are left alone.
void net_settings_to_header(const NetSettings& s, std::uint8_t* header);
