// The route display filter's criteria, kept in the environment file under the one-byte key 'f'
// so that the next filter offers them again; and the zone statistics the router program leaves
// for a zone ("zon" + zone class digit + zone code), which route building only reads.
#pragma once

#include <cstdint>

#include "records/record_layout.h"

inline constexpr int kRouteFilterZones = 6;

#pragma pack(push, 1)
struct RouteFilterRecord {
  char key;                       // 'f'
  std::uint8_t zero;
  std::int16_t activities_min;    // 0..99
  std::int16_t activities_max;
  std::int32_t time_min;          // minutes, 0..10,800
  std::int32_t time_max;
  std::int32_t distance_min;      // whole distance units
  std::int32_t distance_max;
  std::int32_t weight_min;
  std::int32_t weight_max;
  std::int32_t volume_min;
  std::int32_t volume_max;
  std::int32_t pieces_min;
  std::int32_t pieces_max;
  std::int32_t pallets_min;       // whole pallets
  std::int32_t pallets_max;
  char zones[kRouteFilterZones][4];  // 3 characters and a terminator; three blanks: none
};

struct ZoneStatisticsRecord {
  char key[3];                    // "zon"
  char zone_class;                // '1'..'5'
  char zone[3];                   // "***" for all zones
  std::uint8_t unused7;
  std::int32_t minutes;           // total route minutes
  std::int32_t distance;          // tenths
  std::int32_t weight;
  std::int32_t volume;
  std::int32_t pieces;
  std::int32_t pallets;
  std::int16_t routes;
  std::uint8_t unused34[2];
  char trailer_types[60];         // comma-separated 3-character types
};
#pragma pack(pop)

static_assert(sizeof(RouteFilterRecord) == 78);
KV_FIELD_AT(RouteFilterRecord, activities_min, 2);
KV_FIELD_AT(RouteFilterRecord, time_min, 6);
KV_FIELD_AT(RouteFilterRecord, distance_min, 14);
KV_FIELD_AT(RouteFilterRecord, weight_min, 22);
KV_FIELD_AT(RouteFilterRecord, volume_min, 30);
KV_FIELD_AT(RouteFilterRecord, pieces_min, 38);
KV_FIELD_AT(RouteFilterRecord, pallets_min, 46);
KV_FIELD_AT(RouteFilterRecord, pallets_max, 50);
KV_FIELD_AT(RouteFilterRecord, zones, 54);

static_assert(sizeof(ZoneStatisticsRecord) == 96);
KV_FIELD_AT(ZoneStatisticsRecord, minutes, 8);
KV_FIELD_AT(ZoneStatisticsRecord, distance, 12);
KV_FIELD_AT(ZoneStatisticsRecord, pallets, 28);
KV_FIELD_AT(ZoneStatisticsRecord, routes, 32);
KV_FIELD_AT(ZoneStatisticsRecord, trailer_types, 36);
