// The desk's own objects on the map, drawn by the redraw above the base map: the street
// network (nodes, links once each, direction arrows), the locations, the routes with their
// stops and travel paths, and, from the screen-object cache, the quick repaint of network and
// locations when the view has not changed.
#pragma once

#include <cstdint>

#include "mapview/map_draw.h"
#include "mapview/view.h"

// The direction arrow of a one-way or dual-way link at one third of it from its from-node:
// corners P1, P2 and the tip T, with k = `k` (the line style plus 2).
struct LinkArrow {
  MapScreenPoint p1, p2, tip;
};
LinkArrow map_link_arrow(const MapScreenPoint& from, const MapScreenPoint& to, std::int64_t k);
// Where a link's label goes: the largest x and y among the arrow's corners (the tip on a tie),
// else the middle of the link; the text then starts 4 right and 6 down from it.
MapScreenPoint map_link_label_point(const MapScreenPoint& from, const MapScreenPoint& to, const LinkArrow* arrow);
// Fills the arrow's triangle in the current colour when it lies near the device.
void map_fill_link_arrow(const LinkArrow& a, std::int16_t w, std::int16_t h);

// One location as the locations layer and the quick repaint draw it: the location symbol for
// colour -1 or 16, else a box outline of the symbol's size in that colour, grown by `grow` on
// every side; its label at (x + w + grow, y + 4).
void map_draw_location_symbol(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t grow,
                              const char* label);
// What a location box grows by: a quarter of the symbol's width (at least 1) while the routes
// layer is shown, else 0.
std::int16_t map_location_box_grow();

// The network pass: nodes in view with their labels and links, each into the cache.
void map_draw_network(std::int16_t link_kind, std::int16_t node_kind, const ViewExtent& view, std::int16_t w,
                      std::int16_t h);
// The locations layer: every location in view, by type or zone colour, with its label and the
// line to its neighbourhood node.
void map_draw_locations(std::int16_t label_kind, bool node_lines, const ViewExtent& view, std::int16_t w,
                        std::int16_t h);

// Repaints every cached object of a kind: 'n' nodes, 'l' locations, 'k' links, 's' the lines
// from locations to their nodes.
void map_cache_redraw_labels(char kind);
// The quick redraw from the cache: overlay, links, location-node lines, nodes, locations.
void map_redraw_overlays(bool locations_shown, bool node_lines_shown);

// The route pass: every listed route's legs, stops, ID and stop labels; the travel paths of the
// routes chosen for them.
void map_draw_routes(std::int16_t stop_kind, const ViewExtent& view, std::int16_t w, std::int16_t h);
// Route k of the display lists (the route at position k of the route list) alone, in `colour`,
// over the current view and without stop labels; the background colour erases it again.
void map_draw_route_in_colour(int k, std::int16_t colour);
// The label of stop j of the n points of a route's display list (its location `id`) by kind:
// ',' the stop number ("DI" for the first and the last point), ')' the location ID, '*' its
// label text, '+' its city; empty for another kind.
void map_stop_label_of_kind(std::int16_t kind, const char* id, int j, int n, char out[25]);
// At the start of a redraw: the route lists rebuilt when the routes changed, the view widened
// to them as the start and a saved route focal point ask.
void map_refresh_routes(ViewExtent& view);
