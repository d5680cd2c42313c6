// What Kart map feature lies under a click: the name of the nearest road or landmark written on
// the map (Label Roads and Label Landmarks), and the street a new node is proposed to be named
// after. The click goes back to world coordinates through the transform of the last Kart drawing.
#pragma once

#include <cstdint>

inline constexpr int kKartStreetNameSize = 20;

// Writes the name of the nearest line (kind 'l') or point (any other kind) feature 10 pixels
// above the click, in colour 14. Returns 0; does nothing when no Kart map is open.
int map_kart_feature_at(std::int16_t x, std::int16_t y, char kind);
// The nearest street's name: 1 with its first 20 bytes in `out_name` (not terminated), else 0.
int map_kart_street_at(std::int16_t x, std::int16_t y, char out_name[kKartStreetNameSize]);
// Add Node's proposal on Kart map data: the street under the click, then the first other street
// found at the nine pixels of the 3 x 3 square around it, x before y (20 characters each, blank
// when none): 1 when any street was found.
int map_kart_streets_at(std::int16_t x, std::int16_t y, char first20[kKartStreetNameSize],
                        char second20[kKartStreetNameSize]);
