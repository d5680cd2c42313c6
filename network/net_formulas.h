// The distance, time and cost formulas shared by the network, the travel matrix and trips.
// All arithmetic follows the desk's 16/32-bit rules, so results match what the desk stored.
#pragma once

#include <cstdint>

#include "network/net_settings.h"

// About 10000 x cos(latitude), latitude in 1/10000 degree; interpolated between whole degrees.
std::int16_t net_longitude_scale(std::int32_t latitude);

// Integer square root by bisection, the nearest integer; 0 for n <= 0.
std::uint16_t net_isqrt(std::int32_t n);

// Straight-line distance in tenths of a mile (or kilometre) between two points given as
// longitude (positive west) and latitude in 1/10000 degree.
std::uint16_t net_straight_line_distance(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                         std::int32_t y2, bool kilometres);

// Moves a point by an offset packed as (north << 16) | (east & 0xFFFF), both signed tenths of
// the distance unit. East is towards smaller longitudes.
void net_offset_point(std::int32_t x, std::int32_t y, std::int32_t offsets, bool kilometres,
                      std::int32_t* out_x, std::int32_t* out_y);

// Travel time of one link in tenths of a minute, 0..60000.
std::int32_t net_link_travel_time(std::int16_t distance, char link_type, std::int16_t speed,
                                  const NetSettings& s);

// Cost of one link in whole currency units, 0..65534 (never 0xFFFF).
std::int32_t net_link_cost(std::int16_t distance, std::int32_t travel_time, std::int16_t toll,
                           const NetSettings& s);

// A straight-line distance raised by the deviation percentage.
std::uint16_t net_add_deviation(std::uint16_t distance, const NetSettings& s);

// Driving minutes of a straight-line distance by the three speed bands, 0..8191.
std::int16_t net_minutes_by_speed_bands(std::uint16_t distance, const NetSettings& s);

// Cost of a drive in whole currency units, 0..65534.
std::uint16_t net_trip_cost(std::uint16_t distance, std::int16_t minutes, std::int16_t extra,
                            const NetSettings& s);
