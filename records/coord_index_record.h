// The coordinate index record that the record access keeps beside every location ('a') and
// node ('b') with coordinates, so map picks can search positions without unpacking records.
#pragma once

#include "records/record_layout.h"

#pragma pack(push, 1)
struct CoordIndexRecord {
  char kind;                 // 'a' or 'b'
  char id[8];
  char unused9;
  std::int32_t longitude;
  std::int32_t latitude;
};
#pragma pack(pop)
using LocationIndexRecord = CoordIndexRecord;
using NodeIndexRecord = CoordIndexRecord;

static_assert(sizeof(CoordIndexRecord) == 18);
KV_FIELD_AT(CoordIndexRecord, kind, 0);
KV_FIELD_AT(CoordIndexRecord, id, 1);
KV_FIELD_AT(CoordIndexRecord, unused9, 9);
KV_FIELD_AT(CoordIndexRecord, longitude, 10);
KV_FIELD_AT(CoordIndexRecord, latitude, 14);
