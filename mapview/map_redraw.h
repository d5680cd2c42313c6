// The map redraw and its layer order: the band fixed, then the base map (borders, streets,
// highways with the street-label zones), cities and local places, major cities and places, and
// on top the overlay. Every pass tests the break flag as it goes; a break ends the layer being
// drawn and the later layers are not drawn (their flags are cleared).
#pragma once

#include <cstdint>

#include "mapview/map_labels.h"
#include "mapview/view.h"

// Own-map street layers of map_draw_kvl_layer.
inline constexpr std::int16_t kKvlLayerStreets = 1;
inline constexpr std::int16_t kKvlLayerBoundaries = 2;
inline constexpr std::int16_t kKvlLayerHighways = 3;

// Fixes the kernel's viewport to the map band; with `draw` set, draws the layers when the map
// is on (xgrenv word 8), else clears the band. mode 0 or 1 draws the base map, mode 2 keeps it
// and draws the layers from the cities up; `rebuild` non-zero builds the screen-object cache
// anew. The first argument is not used.
void map_redraw(std::int16_t ignored, std::int16_t mode, std::int16_t rebuild, std::int16_t draw);
void map_draw_layers(std::int16_t link_kind, std::int16_t location_kind, std::int16_t node_kind, const ViewExtent& view,
                     std::int16_t width, std::int16_t height, std::int16_t mode, std::int16_t rebuild);
// Streets (1, 3-minute cells of every open map file), boundaries (2, 1-degree cells of the
// boundary file) or highways and interstates (3, 1-degree cells). 1 when a break ended it.
int map_draw_kvl_layer(std::int16_t layer, const ViewExtent& view, std::int16_t width, std::int16_t height);
// Cities and local places ('f' cells), places ('e' cells) and major cities ('g' records) of
// every open map file, each with its symbol and, as the label list and flags say, its label.
int map_draw_cities(const ViewExtent& view, std::int16_t width, std::int16_t height);
int map_draw_places(const ViewExtent& view, std::int16_t width, std::int16_t height);
void map_draw_major_cities(const ViewExtent& view, std::int16_t width, std::int16_t height);
// The remembered road labels of the layers shown (streets, highways, interstates) and, with
// any of them shown, the street labels the last base map chose.
void map_draw_remembered_road_labels(const ViewExtent& view, std::int16_t width, std::int16_t height);
// A link being edited: the line in the highlight or the link colour, markers at both ends.
void map_draw_link_marker(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool highlighted,
                          std::int16_t line_style);
