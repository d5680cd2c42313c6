// Location > Zone > Define Zone: a polygon drawn on the map line by line with the mouse; the
// orders delivered inside go to TEMPZONE, the dispatcher names the zone, the locations inside get
// its code and, when asked, the zone's orders go to the router program.
#pragma once

#include <cstdint>
#include <vector>

#include "mapview/map_params.h"
#include "mapview/view.h"

// One drawn line in world coordinates (1/10000 degree).
struct ZoneSegment {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One line being drawn, in screen pixels: its start is taken from the previous line's end.
struct ZoneLine {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

inline constexpr char kZonePromptFirst[] = "DEFINE ZONE...Hold left mouse button, drag and release to draw a line";
inline constexpr char kZonePromptNext[] = " DEFINE ZONE...Click right mouse button when finished";

// 1 when at least one line was drawn, else 0.
int bld_define_zone_by_mouse(std::int16_t width, std::int16_t height, const ViewExtent& view,
                             const DisplayThresholds& thresholds);
// 1 when a line was drawn (its end in `line`), 0 when the dispatcher ended the drawing.
int bld_draw_zone_line(ZoneLine& line, int segments);
// The confirmation, the zone's order file, the router request and the program switch; returns
// only when the zone did not go.
void bld_zone_router_request(const char* code3);
// TEMPZONE copied into the zone's order file of the environment's directory and then deleted:
// 0, 8520 (TEMPZONE cannot be opened, the zone's file cannot be made or written, or the code
// names no plain file or the current order file; TEMPZONE is kept) or 8521 (the new file cannot
// be opened; it is deleted).
std::int16_t bld_copy_tempzone(const char* code3);
