// The one check every route read from a file passes before the desk indexes into it. Route
// files are also written by the suite's other programs, so a stored route may break the
// invariants the route code relies on; such a route is refused, never used.
#pragma once

#include <cstdint>

#include "records/kf.h"
#include "records/route_record.h"

inline constexpr std::int16_t kRteDamaged = 6475;

// Why the route breaks an invariant, or null when it keeps them all: class '1'..'9'; stop count 0..72; the
// sequence bytes of the stops below 72 and distinct; every order entry in use with pick-up and
// delivery slots below 72, in use and in the sequence, the pick-up before the delivery; every
// trailer in use hooked and dropped at slots below 72 that are in use (or 0xFF, not placed).
const char* rte_route_fault(const RouteRecord& route);

// 0, or 6475 (left in app_status) when the route breaks an invariant.
std::int16_t rte_check_route(const RouteRecord& route);

// A route read through the typed record access followed by the check: operation 'r' (match and
// key length `match`, normally 6), 'n' or 'p'. The record access's result (the stored length,
// 0 nothing found, -1 a read error); a route the check refuses gives -1 with app_status 6475.
std::int16_t rte_read_route(KeyedFile* file, RouteRecord& route, int match, char operation = 'r');
