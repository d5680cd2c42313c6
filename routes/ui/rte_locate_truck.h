// The Locate Truck form: the date and time at which the map places each route's truck.
#pragma once

#include <cstdint>

inline constexpr int kLocateTruckHelp = 21;

// 1 after OK with a valid date (a day number) and time (minutes after midnight); 0 after Cancel
// or Esc. A date or time the parsers refuse shows their message, an empty one message 534, and
// the form runs again.
int rte_locate_truck_form(std::int16_t& date, std::int16_t& minute);
