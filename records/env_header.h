// The environment's header record 'g' (key length 1), held in memory while the environment is
// open. Words are int16.
#pragma once

#include "records/record_layout.h"

#pragma pack(push, 1)

// Lays out the environment's settings byte for byte as they are stored in the keyed file, so the
// struct can be read and written as one 168-byte record. Text fields are mostly blank-padded to
// full width without a terminator, so they need length-bound copies and compares. Numbers are
// 16-bit words, several of them scaled. The checks after the struct tie the fields to their
// offsets, so a field cannot be added, resized or moved without breaking files already written.
struct EnvHeader {
  char key;                         // 'g'
  // Four characters without a terminator of their own. An environment whose header says "9.0 " is
  // refused on open.
  char version[4];                  // "10.0"
  char zero5;
  std::int16_t time_percent;        // below 100 scales scheduled times
  char company[32];
  char network_criterion;           // 'T' time, 'D' distance, 'C' cost
  char units;                       // 0 miles, 1 kilometres
  std::int16_t min_trip_time;
  std::int16_t straight_line_deviation;
  std::int16_t unused46;
  std::int16_t zone_mix_limit;
  std::int16_t unused50;
  std::int16_t unused52;
  std::int16_t unused54;
  std::int16_t unused56;
  std::int16_t band1_distance;
  std::int16_t band2_distance;
  std::int16_t band1_speed;
  std::int16_t band2_speed;
  std::int16_t band3_speed;
  // One word for each link type, with type '1' at index 0 and type '9' at index 8.
  std::int16_t link_type_speed[9];  // link types '1'..'9'
  char neighbourhood_path;          // 'A', 'S', 'N'
  char window_engine_flag;
  char unused88;
  char router_option;
  char unused90;
  char label_picture[24];
  char include_wait;                // 'Y'/'N'
  std::int16_t straight_to_hybrid;  // tenths
  std::int16_t hybrid_to_network;
  // The defaults do not write this word, nor the other unset bytes, so a header has to be zeroed
  // before they are applied or stray memory would be stored.
  std::int16_t unset120;
  std::int16_t zone_class;          // 0..4
  char round_dispatch;              // 'E', 'C', 'L'
  char unset125;
  char round_arrival;
  char unset127;
  std::int16_t round_dispatch_minutes;
  std::int16_t round_arrival_minutes;
  std::int16_t recalc_adjust_arrivals;
  std::int16_t recalc_reroute_breaks;
  std::int16_t recalc_first_am_pm;
  std::int16_t recalc_standard;
  char unused140;
  char auto_attach;                 // 1 yes, 0 no
  char matrix_in_memory;            // 1 memory, 0 disk
  char colour_set;                  // 'L', 'D'
  // A stored 100 stands for 1.00.
  std::int16_t cost_per_mile;       // hundredths
  std::int16_t cost_per_hour;
  char include_breaks;              // 'Y'/'N'
  char include_layovers;
  std::int16_t recalc_adjust_distances;
  std::int16_t recalc_soft_windows;
  // The parameters form treats any value other than 'M' as day first.
  char date_format;                 // 'M' or 'D'
  char unused155;
  // With its terminator inside the 12 bytes, a name can have at most 11 characters.
  char printer_driver[12];          // driver file of the last printer, zero-terminated
                                    // (a new header has 8 blanks and 4 bytes not set)
};

#pragma pack(pop)

// The last field starts at 156 and takes 12 bytes, which gives 168, the record length that reading
// an environment expects.
static_assert(sizeof(EnvHeader) == 168);
// Each offset is the one before plus that field's size: company at 8 with 32 bytes puts
// network_criterion at 40. Unused fields count too, as they hold the later ones in place.
KV_FIELD_AT(EnvHeader, key, 0);
KV_FIELD_AT(EnvHeader, version, 1);
KV_FIELD_AT(EnvHeader, zero5, 5);
KV_FIELD_AT(EnvHeader, time_percent, 6);
KV_FIELD_AT(EnvHeader, company, 8);
KV_FIELD_AT(EnvHeader, network_criterion, 40);
KV_FIELD_AT(EnvHeader, units, 41);
KV_FIELD_AT(EnvHeader, min_trip_time, 42);
KV_FIELD_AT(EnvHeader, straight_line_deviation, 44);
KV_FIELD_AT(EnvHeader, unused46, 46);
KV_FIELD_AT(EnvHeader, zone_mix_limit, 48);
KV_FIELD_AT(EnvHeader, unused50, 50);
KV_FIELD_AT(EnvHeader, unused52, 52);
KV_FIELD_AT(EnvHeader, unused54, 54);
KV_FIELD_AT(EnvHeader, unused56, 56);
KV_FIELD_AT(EnvHeader, band1_distance, 58);
KV_FIELD_AT(EnvHeader, band2_distance, 60);
KV_FIELD_AT(EnvHeader, band1_speed, 62);
KV_FIELD_AT(EnvHeader, band2_speed, 64);
KV_FIELD_AT(EnvHeader, band3_speed, 66);
// Nine words from 68 take 18 bytes, so neighbourhood_path follows at 86.
KV_FIELD_AT(EnvHeader, link_type_speed, 68);
KV_FIELD_AT(EnvHeader, neighbourhood_path, 86);
KV_FIELD_AT(EnvHeader, window_engine_flag, 87);
KV_FIELD_AT(EnvHeader, unused88, 88);
KV_FIELD_AT(EnvHeader, router_option, 89);
KV_FIELD_AT(EnvHeader, unused90, 90);
KV_FIELD_AT(EnvHeader, label_picture, 91);
// The 24 characters of label_picture from 91 end at 114, which puts this flag at 115 and the next
// word at 116.
KV_FIELD_AT(EnvHeader, include_wait, 115);
KV_FIELD_AT(EnvHeader, straight_to_hybrid, 116);
KV_FIELD_AT(EnvHeader, hybrid_to_network, 118);
KV_FIELD_AT(EnvHeader, unset120, 120);
KV_FIELD_AT(EnvHeader, zone_class, 122);
KV_FIELD_AT(EnvHeader, round_dispatch, 124);
KV_FIELD_AT(EnvHeader, unset125, 125);
KV_FIELD_AT(EnvHeader, round_arrival, 126);
KV_FIELD_AT(EnvHeader, unset127, 127);
KV_FIELD_AT(EnvHeader, round_dispatch_minutes, 128);
KV_FIELD_AT(EnvHeader, round_arrival_minutes, 130);
KV_FIELD_AT(EnvHeader, recalc_adjust_arrivals, 132);
KV_FIELD_AT(EnvHeader, recalc_reroute_breaks, 134);
KV_FIELD_AT(EnvHeader, recalc_first_am_pm, 136);
KV_FIELD_AT(EnvHeader, recalc_standard, 138);
KV_FIELD_AT(EnvHeader, unused140, 140);
KV_FIELD_AT(EnvHeader, auto_attach, 141);
KV_FIELD_AT(EnvHeader, matrix_in_memory, 142);
KV_FIELD_AT(EnvHeader, colour_set, 143);
KV_FIELD_AT(EnvHeader, cost_per_mile, 144);
KV_FIELD_AT(EnvHeader, cost_per_hour, 146);
KV_FIELD_AT(EnvHeader, include_breaks, 148);
KV_FIELD_AT(EnvHeader, include_layovers, 149);
KV_FIELD_AT(EnvHeader, recalc_adjust_distances, 150);
KV_FIELD_AT(EnvHeader, recalc_soft_windows, 152);
KV_FIELD_AT(EnvHeader, date_format, 154);
KV_FIELD_AT(EnvHeader, unused155, 155);
KV_FIELD_AT(EnvHeader, printer_driver, 156);
