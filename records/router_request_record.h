// The router request "comrtr  ", the command record this program leaves for the router program
// in the environment file and that the router writes back. Every byte is part of the format the
// two programs share, also those this program never interprets; integers are little-endian.
#pragma once

#include <cstdint>

#include "records/record_layout.h"

inline constexpr char kRouterRequestKey[] = "comrtr  ";

#pragma pack(push, 1)
struct RouterRequestRecord {
  char key[8];                    // "comrtr  "
  char flag8;
  char zoned_order_file[8];       // base name of the order file the router works on
  char reserved17[88];
  char output_route_file[8];      // base name of the route file it writes
  char reserved113[13];
  char period_first_date[8];      // the environment's date format
  char period_first_time[5];      // "HH:MM"
  char period_last_date[8];
  char period_last_time[5];
  char route_class;               // '1'..'9'
  char reserved153[7];
  char arrival_mode;              // read by the allowed arrival intervals
  char reserved161[7];
  char zone_class;                // '1'..'5'
  char reserved169[2];
  std::uint8_t zone_handover;     // 1 after a zone hand-over or a zone definition
  std::uint8_t reserved172[36];
  char zone[3];                   // the zone code of the request
  char reserved211;
  std::int16_t show_new_groups;   // "Display New Groups in Graphics"
  std::int16_t save_statistics;   // outgoing "Save Router Statistics"; on return a message number
  char reroute_flag216;           // read by the re-route timing
  char reserved217;
  char zone_orders_only;          // 'Y' after a zone hand-over
  char reserved219;
};
#pragma pack(pop)

static_assert(sizeof(RouterRequestRecord) == 220);
KV_FIELD_AT(RouterRequestRecord, zoned_order_file, 9);
KV_FIELD_AT(RouterRequestRecord, output_route_file, 105);
KV_FIELD_AT(RouterRequestRecord, period_first_date, 126);
KV_FIELD_AT(RouterRequestRecord, period_first_time, 134);
KV_FIELD_AT(RouterRequestRecord, period_last_date, 139);
KV_FIELD_AT(RouterRequestRecord, period_last_time, 147);
KV_FIELD_AT(RouterRequestRecord, route_class, 152);
KV_FIELD_AT(RouterRequestRecord, arrival_mode, 160);
KV_FIELD_AT(RouterRequestRecord, zone_class, 168);
KV_FIELD_AT(RouterRequestRecord, zone_handover, 171);
KV_FIELD_AT(RouterRequestRecord, zone, 208);
KV_FIELD_AT(RouterRequestRecord, show_new_groups, 212);
KV_FIELD_AT(RouterRequestRecord, save_statistics, 214);
KV_FIELD_AT(RouterRequestRecord, reroute_flag216, 216);
KV_FIELD_AT(RouterRequestRecord, zone_orders_only, 218);
