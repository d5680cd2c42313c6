// A route of the route file (kind 'r', key the bare route ID) with its order entries, stop slots
// and trailer slots, and the route's companion member record (kind 'm'). Both layouts are read
// and written by the suite's other programs, so they are fixed to the byte.
#pragma once

#include <cstring>

#include "records/record_layout.h"

#pragma pack(push, 1)

struct RouteOrderEntry {
  std::uint8_t pickup_slot;    // 0xFF: entry free
  std::uint8_t delivery_slot;
  char order_id[10];
  char order_class[3];
  char split_mark;             // ' ', 'P', 'S'
  std::int32_t weight;
  std::uint16_t volume;
  std::uint16_t pieces;
  std::int16_t pallets;        // tenths
  // Same order of window points as the order record.
  std::int16_t pickup_start_date;
  std::int16_t pickup_start_time;
  std::int16_t delivery_start_date;
  std::int16_t delivery_start_time;
  std::int16_t pickup_end_date;
  std::int16_t pickup_end_time;
  std::int16_t delivery_end_date;
  std::int16_t delivery_end_time;
  char reference[10];
  char comments[32];
  std::uint8_t reserved84[4];
};

struct StopSlot {
  char location[8];            // first byte 0xFF: slot free
  std::int16_t drive_minutes;
  std::int16_t wait_minutes;
  std::int16_t stop_minutes;
  std::uint16_t distance;      // tenths
  std::int16_t actual_date;    // 0x8000 none
  std::int16_t actual_arrival; // -1 none
  std::int16_t actual_departure;
  std::uint8_t reserved22[2];
  std::int32_t actual_delivered;
  std::int32_t actual_picked_up;
  std::int32_t actual_odometer;
  char stop_type[2];           // "S ", "LO", "LU", "BR"
  std::int16_t reserved38;
  char reserved40[3];
  char window_mark;            // 'H', 'S', '*'
  std::uint8_t reserved44[4];
};

struct RouteTrailerSlot {
  char trailer_id[6];          // first byte 0xFF: empty; '*' + type code: any of that type
  std::uint8_t hook_slot;
  std::uint8_t drop_slot;
  std::uint8_t reserved8[4];
};

inline constexpr int kRouteOrders = 100;
inline constexpr int kRouteStops = 72;
inline constexpr int kRouteTrailers = 6;

struct RouteRecord {
  char id[6];
  std::int16_t body_words;     // packing header, kept by the record access
  std::int16_t packed_words;
  std::uint8_t reserved10[2];
  std::int16_t dispatch_time;  // -1 none
  std::int16_t dispatch_date;  // 0x8000 none
  std::int16_t stop_count;     // 0..72
  char comment[32];
  char driver1[10];
  char driver2[10];
  char tractor[6];
  char route_type;             // 'L', 'S', 'T', 'R'
  char route_class;            // '1'..'9'
  std::uint8_t sequence[72];   // stop slot number at each position
  char pay_type;
  std::uint8_t reserved151;
  char alternate_id[6];
  std::int16_t reserved158;
  std::uint8_t reserved160[4];
  RouteOrderEntry orders[kRouteOrders];
  StopSlot stops[kRouteStops];
  RouteTrailerSlot trailers[kRouteTrailers];
};

struct RouteMemberRecord {
  char kind;                   // 'm'
  char route_id[6];
  char status;                 // 'P' new; 'H' holds on-duty and drive minutes
  std::int16_t dispatch_date;
  std::int16_t dispatch_time;
  std::int16_t on_duty_minutes;
  std::int16_t body_words;     // packing header, kept by the record access
  std::int16_t packed_words;
  char reserved18[2];
  char new_mark;               // '1' in a new record
  char delivered_at_last;      // '1'/'0'
  char long_pseudo_stop;       // '1'/'0'
  char blank23;
  char ends_elsewhere;         // '1'/'0'
  char route_type;
  char route_class;
  std::uint8_t states[7];      // one bit per state code
  char first_stop_location[8];
  char reserved42[2];
  std::int16_t time_total;
  std::int16_t drive_minutes;
  std::int16_t distance_total;
  std::int16_t customer_stops;
  std::int32_t weight;
  std::int32_t volume;
  std::int16_t pieces;
  std::int16_t pallets;
  std::int16_t first_shift_on_duty;
  std::int16_t last_shift_on_duty;
  std::int16_t off_duty_by_day[20];
  std::int16_t cleared108;
  std::int16_t window_slack;
  std::uint8_t zero112[6];
  char blank118[6];
  char driver1[9];
  char driver2[9];
  char tractor[6];
  char trailer[6];
  char zeros154[5];            // '0' each in a new record
  char blank159[25];
  std::int32_t totals[6];
};

#pragma pack(pop)

static_assert(sizeof(RouteOrderEntry) == 88);
KV_FIELD_AT(RouteOrderEntry, pickup_slot, 0);
KV_FIELD_AT(RouteOrderEntry, delivery_slot, 1);
KV_FIELD_AT(RouteOrderEntry, order_id, 2);
KV_FIELD_AT(RouteOrderEntry, order_class, 12);
KV_FIELD_AT(RouteOrderEntry, split_mark, 15);
KV_FIELD_AT(RouteOrderEntry, weight, 16);
KV_FIELD_AT(RouteOrderEntry, volume, 20);
KV_FIELD_AT(RouteOrderEntry, pieces, 22);
KV_FIELD_AT(RouteOrderEntry, pallets, 24);
KV_FIELD_AT(RouteOrderEntry, pickup_start_date, 26);
KV_FIELD_AT(RouteOrderEntry, pickup_start_time, 28);
KV_FIELD_AT(RouteOrderEntry, delivery_start_date, 30);
KV_FIELD_AT(RouteOrderEntry, delivery_start_time, 32);
KV_FIELD_AT(RouteOrderEntry, pickup_end_date, 34);
KV_FIELD_AT(RouteOrderEntry, pickup_end_time, 36);
KV_FIELD_AT(RouteOrderEntry, delivery_end_date, 38);
KV_FIELD_AT(RouteOrderEntry, delivery_end_time, 40);
KV_FIELD_AT(RouteOrderEntry, reference, 42);
KV_FIELD_AT(RouteOrderEntry, comments, 52);
KV_FIELD_AT(RouteOrderEntry, reserved84, 84);

static_assert(sizeof(StopSlot) == 48);
KV_FIELD_AT(StopSlot, location, 0);
KV_FIELD_AT(StopSlot, drive_minutes, 8);
KV_FIELD_AT(StopSlot, wait_minutes, 10);
KV_FIELD_AT(StopSlot, stop_minutes, 12);
KV_FIELD_AT(StopSlot, distance, 14);
KV_FIELD_AT(StopSlot, actual_date, 16);
KV_FIELD_AT(StopSlot, actual_arrival, 18);
KV_FIELD_AT(StopSlot, actual_departure, 20);
KV_FIELD_AT(StopSlot, reserved22, 22);
KV_FIELD_AT(StopSlot, actual_delivered, 24);
KV_FIELD_AT(StopSlot, actual_picked_up, 28);
KV_FIELD_AT(StopSlot, actual_odometer, 32);
KV_FIELD_AT(StopSlot, stop_type, 36);
KV_FIELD_AT(StopSlot, reserved38, 38);
KV_FIELD_AT(StopSlot, reserved40, 40);
KV_FIELD_AT(StopSlot, window_mark, 43);
KV_FIELD_AT(StopSlot, reserved44, 44);

static_assert(sizeof(RouteTrailerSlot) == 12);
KV_FIELD_AT(RouteTrailerSlot, trailer_id, 0);
KV_FIELD_AT(RouteTrailerSlot, hook_slot, 6);
KV_FIELD_AT(RouteTrailerSlot, drop_slot, 7);
KV_FIELD_AT(RouteTrailerSlot, reserved8, 8);

static_assert(sizeof(RouteRecord) == 12492);
KV_FIELD_AT(RouteRecord, id, 0);
KV_FIELD_AT(RouteRecord, body_words, 6);
KV_FIELD_AT(RouteRecord, packed_words, 8);
KV_FIELD_AT(RouteRecord, reserved10, 10);
KV_FIELD_AT(RouteRecord, dispatch_time, 12);
KV_FIELD_AT(RouteRecord, dispatch_date, 14);
KV_FIELD_AT(RouteRecord, stop_count, 16);
KV_FIELD_AT(RouteRecord, comment, 18);
KV_FIELD_AT(RouteRecord, driver1, 50);
KV_FIELD_AT(RouteRecord, driver2, 60);
KV_FIELD_AT(RouteRecord, tractor, 70);
KV_FIELD_AT(RouteRecord, route_type, 76);
KV_FIELD_AT(RouteRecord, route_class, 77);
KV_FIELD_AT(RouteRecord, sequence, 78);
KV_FIELD_AT(RouteRecord, pay_type, 150);
KV_FIELD_AT(RouteRecord, reserved151, 151);
KV_FIELD_AT(RouteRecord, alternate_id, 152);
KV_FIELD_AT(RouteRecord, reserved158, 158);
KV_FIELD_AT(RouteRecord, reserved160, 160);
KV_FIELD_AT(RouteRecord, orders, 164);
KV_FIELD_AT(RouteRecord, stops, 8964);
KV_FIELD_AT(RouteRecord, trailers, 12420);

static_assert(sizeof(RouteMemberRecord) == 208);
KV_FIELD_AT(RouteMemberRecord, kind, 0);
KV_FIELD_AT(RouteMemberRecord, route_id, 1);
KV_FIELD_AT(RouteMemberRecord, status, 7);
KV_FIELD_AT(RouteMemberRecord, dispatch_date, 8);
KV_FIELD_AT(RouteMemberRecord, dispatch_time, 10);
KV_FIELD_AT(RouteMemberRecord, on_duty_minutes, 12);
KV_FIELD_AT(RouteMemberRecord, body_words, 14);
KV_FIELD_AT(RouteMemberRecord, packed_words, 16);
KV_FIELD_AT(RouteMemberRecord, reserved18, 18);
KV_FIELD_AT(RouteMemberRecord, new_mark, 20);
KV_FIELD_AT(RouteMemberRecord, delivered_at_last, 21);
KV_FIELD_AT(RouteMemberRecord, long_pseudo_stop, 22);
KV_FIELD_AT(RouteMemberRecord, blank23, 23);
KV_FIELD_AT(RouteMemberRecord, ends_elsewhere, 24);
KV_FIELD_AT(RouteMemberRecord, route_type, 25);
KV_FIELD_AT(RouteMemberRecord, route_class, 26);
KV_FIELD_AT(RouteMemberRecord, states, 27);
KV_FIELD_AT(RouteMemberRecord, first_stop_location, 34);
KV_FIELD_AT(RouteMemberRecord, reserved42, 42);
KV_FIELD_AT(RouteMemberRecord, time_total, 44);
KV_FIELD_AT(RouteMemberRecord, drive_minutes, 46);
KV_FIELD_AT(RouteMemberRecord, distance_total, 48);
KV_FIELD_AT(RouteMemberRecord, customer_stops, 50);
KV_FIELD_AT(RouteMemberRecord, weight, 52);
KV_FIELD_AT(RouteMemberRecord, volume, 56);
KV_FIELD_AT(RouteMemberRecord, pieces, 60);
KV_FIELD_AT(RouteMemberRecord, pallets, 62);
KV_FIELD_AT(RouteMemberRecord, first_shift_on_duty, 64);
KV_FIELD_AT(RouteMemberRecord, last_shift_on_duty, 66);
KV_FIELD_AT(RouteMemberRecord, off_duty_by_day, 68);
KV_FIELD_AT(RouteMemberRecord, cleared108, 108);
KV_FIELD_AT(RouteMemberRecord, window_slack, 110);
KV_FIELD_AT(RouteMemberRecord, zero112, 112);
KV_FIELD_AT(RouteMemberRecord, blank118, 118);
KV_FIELD_AT(RouteMemberRecord, driver1, 124);
KV_FIELD_AT(RouteMemberRecord, driver2, 133);
KV_FIELD_AT(RouteMemberRecord, tractor, 142);
KV_FIELD_AT(RouteMemberRecord, trailer, 148);
KV_FIELD_AT(RouteMemberRecord, zeros154, 154);
KV_FIELD_AT(RouteMemberRecord, blank159, 159);
KV_FIELD_AT(RouteMemberRecord, totals, 184);

// The alternate route ID when it is in use, else the route ID (6 characters, no terminator). A
// blank route's alternate ID is 0xFF-filled; a blank or zero first byte is not in use either.
inline void rte_display_id(const RouteRecord& route, char* out6) {
  const auto first = static_cast<unsigned char>(route.alternate_id[0]);
  const bool alternate = first != 0xFF && first != ' ' && first != 0;
  std::memcpy(out6, alternate ? route.alternate_id : route.id, 6);
}
