// The roads of the own street maps under a place on the screen: the one or two streets at a
// clicked point (Add Node proposes its name from them), and Highlight Road, which draws every
// piece of a named road in view in the highlight colour, labels it and keeps the name so that
// later redraws draw it highlighted too.
#pragma once

#include <cstdint>

#include "mapview/view.h"

// The nearest road at a point and the nearest of another name: names zero-filled and distances
// 99 when none. The distance is the segment's excess over the straight way, in 1/10000 degree.
struct StreetsAtPoint {
  char name[2][20];
  std::uint16_t distance[2];
};
inline constexpr std::uint16_t kStreetsNone = 99;
inline constexpr std::int32_t kStreetsNear = 5;   // an excess below this puts the point on the road
inline constexpr int kHighlightHelp = 34;

// 1 when at least one road was found. The road's kind comes from the colour under the point;
// then the one cell of that kind holding the point is read in every open map file until one
// holds a road there.
int map_streets_at_point(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                         StreetsAtPoint& out);
// The same for Add Node: both names blank-padded (blank when none).
int map_streets_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                   char* first20, char* second20);

// Adds a name to the highlight list; a full list drops its oldest name first.
void map_highlight_add(const char name[20]);
// Draws one road highlighted: kind 's' a street, 'h' a highway or interstate (by its name). The
// name is kept in the highlight list; its labels go into the remembered list of its kind. Draws
// nothing while the road's layer is hidden.
void map_highlight_road_named(char kind, const char name[20]);
// The Map menu's Highlight Road: the " Highlight Road " dialog, then the road drawn.
void map_highlight_road();
