// Whether two straight segments cross, in the small integer arithmetic the zone tools and the
// straight-trip barrier test rely on: coordinates are rescaled to 0..45000 per axis and the
// common box of the two segments is narrowed by clipping.
#pragma once

#include <cstdint>

// 1 when the segments (x1,y1)-(x2,y2) and (x3,y3)-(x4,y4) are taken to cross (touching
// included), 0 otherwise.
int net_segments_intersect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4);

// Change of v when the end with the larger u moves along its segment to u = u_edge.
std::uint16_t net_clip_offset_high(std::uint16_t u_end, std::uint16_t u_edge,
                                   std::uint16_t u_other, std::uint16_t v_other,
                                   std::uint16_t v_end);
// Change of v when the end with the smaller u moves along its segment to u = u_edge.
std::uint16_t net_clip_offset_low(std::uint16_t u_edge, std::uint16_t u_end,
                                  std::uint16_t u_other, std::uint16_t v_other,
                                  std::uint16_t v_end);
