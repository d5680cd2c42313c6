// The edition settings the definition library's message 1 carries: the edition letter and six
// write flags. The message library fills them at start-up; everything else only reads them.
#pragma once

#include <cstdint>

struct EditionSettings {
  char letter = ' ';  // upper case; 'U' selects day-first dates and grid references
  // Characters 1..6 of message 1: reserved, code tables, nodes, locations, orders, routes.
  // 0 makes that kind read-only (character 'R'), 1 writable.
  std::int16_t write_flags[6] = {1, 1, 1, 1, 1, 1};
};

inline constexpr int kWriteFlagReserved = 0;
inline constexpr int kWriteFlagCodeTables = 1;
inline constexpr int kWriteFlagNodes = 2;
inline constexpr int kWriteFlagLocations = 3;
inline constexpr int kWriteFlagOrders = 4;
inline constexpr int kWriteFlagRoutes = 5;

EditionSettings& edition_settings();
