// Zones across many locations at once, the part that draws nothing: the zone-code check, the
// point-in-polygon rule, the locations inside a drawn polygon, and the orders delivered inside
// it copied into the temporary order file "TEMPZONE", one copy per delivery day, with their
// quantities added up for the route builder.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "records/coord_index_record.h"
#include "records/kf.h"
#include "records/order_record.h"
#include "records/rec_batch.h"
#include "records/record_layout.h"

// One edge of a polygon in location coordinates (1/10000 degree, longitude positive west).
struct ZoneEdge {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
using ZonePolygon = std::vector<ZoneEdge>;

// 1 when the first character is printable and not a blank and the next two are printable (a
// blank allowed); an unset zone (bytes 255) or a cleared one (zero bytes) is not valid.
int zon_valid_code(const char code[3]);

// 1 when (x, y) lies inside: the crossings of the ray from the point to x = x_limit (the
// polygon's smallest x) are counted, ends included, except that an edge is not counted where the
// ray passes through its lower end, so a vertex between a rising and a falling edge counts once
// and a horizontal edge never. A chain of fewer than three edges holds no point.
int zon_point_in_polygon(const ZonePolygon& polygon, std::int32_t x, std::int32_t y, std::int32_t x_limit);

// The box over the first point of every edge; empty (min above max) for no edges.
struct ZoneBox {
  std::int32_t x_min = 1, x_max = 0, y_min = 1, y_max = 0;
};
ZoneBox zon_polygon_box(const ZonePolygon& polygon);

// Calls `inside` for every location index record 'a' inside the polygon, in key order. The walk
// reads on from the record's key after each call, so the call may write to the environment.
void zon_locations_inside(KeyedFile* env, const ZonePolygon& polygon,
                          const std::function<void(const LocationIndexRecord&)>& inside);

// What the route builder is told of the orders inside a polygon; a load is what one vehicle
// carries.
#pragma pack(push, 1)
struct ZoneOrderTotals {
  std::int32_t weight;          // sum of weight x copies
  std::int32_t volume;          // sum of (volume x copies) in 16 bits, unsigned
  std::int32_t pallets;         // tenths; sum of (pallets x copies) in 16 bits, signed
  std::int32_t load_weight;     // 38000
  std::int32_t load_volume;     // 1800
  std::int32_t load_other;      // 0
  std::int32_t average_weight;  // per load
  std::int32_t average_volume;
  std::int32_t average_pallets;
  std::int16_t loads;
  std::int16_t most_copies;     // of one order
};
#pragma pack(pop)
static_assert(sizeof(ZoneOrderTotals) == 40);
KV_FIELD_AT(ZoneOrderTotals, load_weight, 12);
KV_FIELD_AT(ZoneOrderTotals, average_weight, 24);
KV_FIELD_AT(ZoneOrderTotals, loads, 36);
KV_FIELD_AT(ZoneOrderTotals, most_copies, 38);

inline constexpr std::int32_t kZoneLoadWeight = 38000, kZoneLoadVolume = 1800;

// A fresh "TEMPZONE" in the order-file directory, open for writing; null when it cannot be
// made, or when it is the order file the desk has open.
KeyedFile* zon_open_tempzone();

// Orders of a higher frequency than this are split into this many copies: beyond it the
// numbered suffixes would leave too little of the ID to tell orders apart.
inline constexpr std::int16_t kZonMaxCopies = 99;
// Message: a copy's ID is the ID of an order already in the file.
inline constexpr std::int16_t kZonCopyKeyTaken = 8524;
// Message: an order's frequency was above kZonMaxCopies and fewer copies were made.
inline constexpr std::int16_t kZonCopiesCapped = 8525;

// Writes the order into `file` once per delivery day (its frequency, at least 1, at most
// kZonMaxCopies; `capped` is set when it was more), each copy of frequency 1; with several copies
// copy k gets the ID's first characters (up to the last non-blank among the first eight, fewer
// when the number needs more than one digit), "-" and k. Each copy's ID is looked up first: one
// already in the file is never overwritten (kZonCopyKeyTaken). With a batch the writes go into
// its holds. 0, or the failed write's status.
std::int16_t zon_split_order(KeyedFile* file, const OrderRecord& order, RecHeldBatch* batch = nullptr,
                             bool* capped = nullptr);

// Copies the orders of the order file whose destination lies inside the polygon into a fresh
// TEMPZONE, in held batches, and fills the totals (counted even when TEMPZONE cannot be made).
// 0, or the status of a copy that was not written; `capped` is set when an order had more
// copies than are made.
std::int16_t zon_orders_in_polygon(const ZonePolygon& polygon, ZoneOrderTotals& out, bool* capped = nullptr);
