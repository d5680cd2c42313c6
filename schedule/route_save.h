// Every save of an edited route: the route record, and its member record brought in step with
// it when the route has one. The caller's route is written from a copy, so it stays as it was
// (unpacked) and equals what the file holds.
#pragma once

#include <cstdint>

#include "records/kf.h"
#include "records/route_record.h"

// 0 when the route and its member record were written; 1 when only the route was written (it
// has no member record), -1 the same when the file holds no member record of any route; 699
// (shown) when routes are read-only in this edition; 572 when a write failed.
std::int16_t rte_save_route(KeyedFile* route_file, const RouteRecord& route);
