// Zones on the map across many locations at once: the display zone filter over the plotted
// locations, the choice of a zone for the ring of recent zones the map shows in zone colours,
// and the zone of every location inside a drawn polygon, drawn at once.
#pragma once

#include <cstdint>

#include "locations/zon_polygon.h"
#include "mapview/view.h"
#include "records/location_record.h"

inline constexpr std::int16_t kZonNoOrderFile = 124, kZonNothingPlotted = 1761, kZonNotPlotted = 1762;
inline constexpr std::int16_t kZonNoZones = 524, kZonTitle = 1760;
inline constexpr int kZonListLength = 400;

// The comma list (terminated, at most `length` bytes with the terminator) of the distinct valid
// zone codes of the plotted locations, sorted, then "ALL", for which room is always kept.
void zon_codes_in_table(char* out, int length);
// The display zone filter chosen from the plotted locations' zones ("***" for ALL), kept in the
// plotted table and the graphics environment record. 1 when a new filter was set, else 0.
int zon_filter_choice();

// The comma list of the distinct valid zone codes of all locations in the current zone class,
// sorted.
void zon_codes_of_locations(char* out, int length);
// A zone chosen from the locations' zones into the ring of recent zones. 1 when the code is new
// in the ring, else 0.
int zon_choose_zone();

// The ring slot of a code, the code put into the slot at the ring's index (which moves on) when
// it is not in the ring yet.
int zon_ring_slot(const char code[3]);

// Gives every location inside the polygon the zone code (a code starting with a blank or a zero
// byte clears the zone), draws them in the zone's colour (or their plain icon) and updates the
// plotted table; the writes go in held batches of ten. 0, or the status of a write that failed
// (-1 for a code that is neither valid nor empty, and nothing is written).
std::int16_t zon_assign_polygon(const ZonePolygon& polygon, const char code[3], std::int16_t width,
                                std::int16_t height, const ViewExtent& view);
// Writes the code as the current zone class's zone of each of the locations (8-character IDs),
// and into the plotted table's entries of those IDs. A location that cannot be read is skipped.
// 0, or the status of the first write that failed.
std::int16_t zon_write_zone_codes(const char* ids, const char code[3], int count, LocationRecord& work);
