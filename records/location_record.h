// A location of the environment file (kind 'l') with its route-class, zone-class and rush-hour
// sections. A section field whose bytes are all 255 is unset; an int16 time of -1 means none.
#pragma once

#include <cstring>

#include "records/record_layout.h"

#pragma pack(push, 1)

struct LocationWindow {
  std::int16_t open;          // minutes after midnight, -1 none
  std::int16_t close;
  std::uint8_t days[7];       // Monday first: 255 closed, 251 open, 0..250 domicile number
  char primary_secondary;     // 'P', 'S', 255 none
  std::int16_t soft_before;   // minutes, -1 none
  std::int16_t soft_after;
};

// A window's weekday byte: 251 is what the location editor stores for an open day and 0..250
// a domicile's count for that day; only 255 closes the day. Every reader of the windows, the
// scheduling engine and the route charts alike, takes a day as open by this one rule.
inline constexpr std::uint8_t kLocDayClosed = 255, kLocDayOpen = 251;
inline constexpr bool loc_window_day_open(std::uint8_t day) { return day != kLocDayClosed; }

struct RouteClassSection {
  LocationWindow windows[6];
  LocationWindow dispatch;    // only open, close and the weekday bytes are used
  std::uint8_t reserved112[4];
  std::uint16_t rates[7];     // per dispatch class, quantity per hour
  std::int16_t base_time;
  std::int16_t ltl_high;
  std::int16_t ltl_low;
  std::int16_t ltl_min_split;
  std::int16_t min_primary_percent;
  std::int16_t max_deliveries;
  std::int16_t drop_time;
  char first_last;            // 'F', 'L', 0 or blank
  std::uint8_t quantity_kind[7];  // 0 weight, 1 volume, 2 pieces, 3 pallets
  char priority;              // 'A'..'E'
  char balance;               // 'Y'/'N'
  char drop_store;            // 'Y'/'N'
  std::uint8_t reserved155[4];
  char dispatch_class[7][3];
  char trailer_types[10][3];
};

struct ZoneClassSection {
  char zone[3];               // 255 in the first byte: unset
  char alt_origin[8];
  char alt_destination[8];
  std::uint8_t reserved19[7];
  char mall_town[8];
  std::uint8_t mall_town_seq; // 1..250, 255 none
  char street[8];
  std::uint8_t street_seq;
  std::uint8_t reserved44[4];
};

struct RushHourWindow {
  std::int16_t from;          // minutes after midnight, -1 none
  std::int16_t to;
  std::int16_t penalty;
  std::int16_t cutover;
  char days[7];               // 'X' or ' ', Monday first
  char reserved15;
};

// The domicile parameters block; its fields belong to the domicile page. The two rush-hour
// directions sit inside its span.
struct DomicileBlock {
  std::uint8_t params[104];
  char rush_direction[2][4];  // window 1, window 2: 'N', 'S', 'E', 'W' or blank each
  std::uint8_t params_tail[2];
};

struct LocationRecord {
  char kind;                  // 'l'
  char id[8];                 // '*' + type: template record
  char plot_status;           // ' ', 'B', 'C', 'M', ...
  std::int16_t body_words;    // packing header, kept by the record access
  std::int16_t packed_words;
  std::uint8_t reserved14[2];
  char type[3];
  char address[3][32];        // name, street address, third line
  char city[16];
  char state[2];
  char zip[10];
  char comment1[32];
  char time_zone[3];
  char comment2[32];
  char comment3[32];
  char reserved242[30];
  char node[8];               // neighbourhood node, blank none
  std::int16_t east_offset;   // tenths, from the neighbourhood node
  std::int16_t north_offset;
  std::int32_t longitude;     // 1/10000 degree, positive west
  std::int32_t latitude;
  char identifier[24];
  char directions[6][72];
  std::int16_t schedule_word1;
  std::int16_t schedule_word2;
  RouteClassSection route_class[9];
  DomicileBlock domicile;
  ZoneClassSection zone_class[5];
  RushHourWindow rush_hour[2];
  char reserved3028[8];
};

#pragma pack(pop)

static_assert(sizeof(LocationWindow) == 16);
KV_FIELD_AT(LocationWindow, open, 0);
KV_FIELD_AT(LocationWindow, close, 2);
KV_FIELD_AT(LocationWindow, days, 4);
KV_FIELD_AT(LocationWindow, primary_secondary, 11);
KV_FIELD_AT(LocationWindow, soft_before, 12);
KV_FIELD_AT(LocationWindow, soft_after, 14);

static_assert(sizeof(RouteClassSection) == 210);
KV_FIELD_AT(RouteClassSection, windows, 0);
KV_FIELD_AT(RouteClassSection, dispatch, 96);
KV_FIELD_AT(RouteClassSection, reserved112, 112);
KV_FIELD_AT(RouteClassSection, rates, 116);
KV_FIELD_AT(RouteClassSection, base_time, 130);
KV_FIELD_AT(RouteClassSection, ltl_high, 132);
KV_FIELD_AT(RouteClassSection, ltl_low, 134);
KV_FIELD_AT(RouteClassSection, ltl_min_split, 136);
KV_FIELD_AT(RouteClassSection, min_primary_percent, 138);
KV_FIELD_AT(RouteClassSection, max_deliveries, 140);
KV_FIELD_AT(RouteClassSection, drop_time, 142);
KV_FIELD_AT(RouteClassSection, first_last, 144);
KV_FIELD_AT(RouteClassSection, quantity_kind, 145);
KV_FIELD_AT(RouteClassSection, priority, 152);
KV_FIELD_AT(RouteClassSection, balance, 153);
KV_FIELD_AT(RouteClassSection, drop_store, 154);
KV_FIELD_AT(RouteClassSection, reserved155, 155);
KV_FIELD_AT(RouteClassSection, dispatch_class, 159);
KV_FIELD_AT(RouteClassSection, trailer_types, 180);

static_assert(sizeof(ZoneClassSection) == 48);
KV_FIELD_AT(ZoneClassSection, zone, 0);
KV_FIELD_AT(ZoneClassSection, alt_origin, 3);
KV_FIELD_AT(ZoneClassSection, alt_destination, 11);
KV_FIELD_AT(ZoneClassSection, reserved19, 19);
KV_FIELD_AT(ZoneClassSection, mall_town, 26);
KV_FIELD_AT(ZoneClassSection, mall_town_seq, 34);
KV_FIELD_AT(ZoneClassSection, street, 35);
KV_FIELD_AT(ZoneClassSection, street_seq, 43);
KV_FIELD_AT(ZoneClassSection, reserved44, 44);

static_assert(sizeof(RushHourWindow) == 16);
KV_FIELD_AT(RushHourWindow, from, 0);
KV_FIELD_AT(RushHourWindow, to, 2);
KV_FIELD_AT(RushHourWindow, penalty, 4);
KV_FIELD_AT(RushHourWindow, cutover, 6);
KV_FIELD_AT(RushHourWindow, days, 8);
KV_FIELD_AT(RushHourWindow, reserved15, 15);

static_assert(sizeof(DomicileBlock) == 114);
KV_FIELD_AT(DomicileBlock, rush_direction, 104);
KV_FIELD_AT(DomicileBlock, params_tail, 112);

static_assert(sizeof(LocationRecord) == 3036);
KV_FIELD_AT(LocationRecord, kind, 0);
KV_FIELD_AT(LocationRecord, id, 1);
KV_FIELD_AT(LocationRecord, plot_status, 9);
KV_FIELD_AT(LocationRecord, body_words, 10);
KV_FIELD_AT(LocationRecord, packed_words, 12);
KV_FIELD_AT(LocationRecord, reserved14, 14);
KV_FIELD_AT(LocationRecord, type, 16);
KV_FIELD_AT(LocationRecord, address, 19);
KV_FIELD_AT(LocationRecord, city, 115);
KV_FIELD_AT(LocationRecord, state, 131);
KV_FIELD_AT(LocationRecord, zip, 133);
KV_FIELD_AT(LocationRecord, comment1, 143);
KV_FIELD_AT(LocationRecord, time_zone, 175);
KV_FIELD_AT(LocationRecord, comment2, 178);
KV_FIELD_AT(LocationRecord, comment3, 210);
KV_FIELD_AT(LocationRecord, reserved242, 242);
KV_FIELD_AT(LocationRecord, node, 272);
KV_FIELD_AT(LocationRecord, east_offset, 280);
KV_FIELD_AT(LocationRecord, north_offset, 282);
KV_FIELD_AT(LocationRecord, longitude, 284);
KV_FIELD_AT(LocationRecord, latitude, 288);
KV_FIELD_AT(LocationRecord, identifier, 292);
KV_FIELD_AT(LocationRecord, directions, 316);
KV_FIELD_AT(LocationRecord, schedule_word1, 748);
KV_FIELD_AT(LocationRecord, schedule_word2, 750);
KV_FIELD_AT(LocationRecord, route_class, 752);
KV_FIELD_AT(LocationRecord, domicile, 2642);
KV_FIELD_AT(LocationRecord, domicile.rush_direction, 2746);
KV_FIELD_AT(LocationRecord, domicile.params_tail, 2754);
KV_FIELD_AT(LocationRecord, zone_class, 2756);
KV_FIELD_AT(LocationRecord, rush_hour, 2996);
KV_FIELD_AT(LocationRecord, reserved3028, 3028);

// ---- Domicile parameters by record offset ----------------------------------------------------
// The parameters of the domicile page, read by the scheduling engine (int16 unless a byte).
namespace loc_dom {
inline constexpr int kMinRedispatch = 2642;
inline constexpr int kPreTrip = 2644;       // also the domicile's start minute
inline constexpr int kPostTrip = 2646;      // also its end minute
inline constexpr int kMaxDrive = 2648;
inline constexpr int kMaxShift = 2650;
inline constexpr int kMinLayover = 2652;
inline constexpr int kMaxLayover = 2654;
inline constexpr int kMinService = 2658;
inline constexpr int kMaxWaitStop = 2660;
inline constexpr int kMaxWaitRoute = 2662;
inline constexpr int kTeamLayovers = 2670;  // byte
inline constexpr int kMaxLayovers = 2673;   // byte
inline constexpr int kDistCutoff1 = 2678;
inline constexpr int kDistCutoff2 = 2680;
inline constexpr int kBreakLength = 2734;
inline constexpr int kMaxShiftBreak = 2736;
inline constexpr int kMaxDriveBreak = 2738;
inline constexpr int kMinShiftBreak = 2740;
inline constexpr int kMinDriveBreak = 2742;
}  // namespace loc_dom

inline std::int16_t loc_word(const LocationRecord& l, int offset) {
  std::int16_t v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&l) + offset, 2);
  return v;
}
inline std::uint8_t loc_byte(const LocationRecord& l, int offset) {
  return reinterpret_cast<const std::uint8_t*>(&l)[offset];
}
