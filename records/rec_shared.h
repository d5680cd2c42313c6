// Small pieces several subsystems share: the US state table, the overlapping copy, a scan for
// characters outside a set, the code text of a stop and the defaults of a route member record.
#pragma once

#include <cstdint>

#include "records/route_record.h"

inline constexpr int kStateCount = 51;

// Exact, case-sensitive lookups; the out text is left untouched when not found.
void rec_state_name_to_code(const char* name, char* code, int* found);   // code: 2 characters
void rec_state_code_to_name(const char* code, char* name, int* found);   // name: terminated, 16 bytes suffice
// Entry i of the table in name order (0..50), for listings.
const char* rec_state_name_at(int i);
const char* rec_state_code_of(int i);

// Copies `length` bytes, correct when the areas overlap. Source first.
void fil_copy_bytes(const void* source, void* destination, int length);

// Index of the first of `length` bytes that is not in the terminated set; -1 when every byte is
// in it, and for an empty set.
int rec_skip_set_chars(const char* text, int length, const char* set);

// 1 when the route's first and last stops are at one location and the position is the first
// (0) or the last one; else 0 (also for a route whose count or ends lie outside the record).
int sch_first_last_stop_same(const RouteRecord& route, int position);

// The stop code of regular stop `stop` at sequence position `position`: "DI" ("DE" in edition
// 'U') for stop 0, "RE" at the first or last position of a route that returns to its start,
// otherwise the number zero-padded to `width` when below the stop count; else `out` unchanged.
void fil_stop_code_text(const RouteRecord& route, int stop, char* out, int width, int position);

// A new member record: keeps the route ID at 1..6, blanks and the defaults elsewhere.
void fil_route_header_defaults(RouteMemberRecord& member);
