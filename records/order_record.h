// An order of the order file (kind 'o'); the key is the bare order ID. Dates are day numbers
// (0x8000 none), times minutes after midnight (-1 none).
#pragma once

#include "records/record_layout.h"

#pragma pack(push, 1)

struct OrderRecord {
  char id[10];
  std::int16_t body_words;     // packing header, kept by the record access
  std::int16_t packed_words;
  std::uint8_t reserved14[2];
  char origin[8];
  char destination[8];
  char order_class[3];
  char status;
  std::int32_t weight;
  std::uint16_t volume;
  std::uint16_t pieces;
  std::int16_t pallets;        // tenths
  // The window points are stored in this order, not pick-up then delivery.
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
  std::int16_t frequency;
  std::int16_t min_spacing;    // minutes
  char assigned_domicile[8];
};

#pragma pack(pop)

static_assert(sizeof(OrderRecord) == 116);
KV_FIELD_AT(OrderRecord, id, 0);
KV_FIELD_AT(OrderRecord, body_words, 10);
KV_FIELD_AT(OrderRecord, packed_words, 12);
KV_FIELD_AT(OrderRecord, reserved14, 14);
KV_FIELD_AT(OrderRecord, origin, 16);
KV_FIELD_AT(OrderRecord, destination, 24);
KV_FIELD_AT(OrderRecord, order_class, 32);
KV_FIELD_AT(OrderRecord, status, 35);
KV_FIELD_AT(OrderRecord, weight, 36);
KV_FIELD_AT(OrderRecord, volume, 40);
KV_FIELD_AT(OrderRecord, pieces, 42);
KV_FIELD_AT(OrderRecord, pallets, 44);
KV_FIELD_AT(OrderRecord, pickup_start_date, 46);
KV_FIELD_AT(OrderRecord, pickup_start_time, 48);
KV_FIELD_AT(OrderRecord, delivery_start_date, 50);
KV_FIELD_AT(OrderRecord, delivery_start_time, 52);
KV_FIELD_AT(OrderRecord, pickup_end_date, 54);
KV_FIELD_AT(OrderRecord, pickup_end_time, 56);
KV_FIELD_AT(OrderRecord, delivery_end_date, 58);
KV_FIELD_AT(OrderRecord, delivery_end_time, 60);
KV_FIELD_AT(OrderRecord, reference, 62);
KV_FIELD_AT(OrderRecord, comments, 72);
KV_FIELD_AT(OrderRecord, frequency, 104);
KV_FIELD_AT(OrderRecord, min_spacing, 106);
KV_FIELD_AT(OrderRecord, assigned_domicile, 108);
