// What route building and the order moves know of the plotted orders: how many routes of the
// route file hold each of them, and how long an order takes to serve at a location.
#pragma once

#include <cstdint>
#include <vector>

struct KeyedFile;

// Counts, for each plotted order, the routes of the open route file that hold it, into the
// plotted table's usage counts (one per plotted order, all 0 without a route file).
void bld_count_order_usage();
// The count itself: `ids` holds `count` order IDs of 10 characters; an order listed twice is
// counted at its first place.
void bld_count_order_usage_in(KeyedFile* route_file, const char* ids, int count, std::vector<std::int16_t>& usage);

// Service minutes of an order at a location for route class index 0..8: the handling rate of
// the order's class at the location (its own classes, then "STD", then its type's defaults)
// applied to the quantity the rate counts; 0 without the location or a rate.
std::int32_t bld_order_service_minutes(const char* location8, const char* class3, std::int32_t weight,
                                       std::uint16_t volume, std::uint16_t pieces, std::int16_t pallets,
                                       int class_index);
// Minutes for a quantity at a rate per hour of quantity kind 0 weight, 1 volume, 2 pieces,
// 3 pallets (tenths); 0 for a zero rate or another kind. The rate is taken unsigned.
std::int32_t bld_rate_per_hour(std::int16_t rate, int kind, std::int32_t weight, std::uint16_t volume,
                               std::uint16_t pieces, std::int16_t pallets);
