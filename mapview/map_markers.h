// Small drawing services the map's layers share: the marker of a location and of a node with
// their labels, the overlay of segments drawn on top of the map, the traced network path, and
// the size of the buffer a saved screen rectangle needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapview/view.h"
#include "records/state_stack.h"  // kOverlayMax

// ---- Overlay --------------------------------------------------------------------------------
inline constexpr std::uint16_t kOverlayMove = 1;    // a new line starts at the point
inline constexpr std::uint16_t kOverlayStyle3 = 2;  // line style 3 (else 1)
inline constexpr std::uint16_t kOverlayStyle5 = 4;  // line style 5, over the bit above

struct OverlaySegment {
  std::int16_t x, y;    // device pixels
  std::uint16_t flags;
};
static_assert(sizeof(OverlaySegment) == 6);

struct Overlay {
  std::int16_t count = 0;
  OverlaySegment entries[kOverlayMax] = {};
  // The view and device size the points were placed in. In any other view they would lie
  // across the wrong part of the map, so the list is emptied once the map shows another.
  ViewExtent view{};
  std::int16_t w = 0, h = 0;
};

void map_overlay_clear();
// The list's points belong to the view the map shows now (a list taken back after a switch).
void map_overlay_bind_view();
// Empties the list when the map has moved to another view since its points were placed.
void map_overlay_follow_view();
// Appends an entry: false when the list already holds 200 for this view.
bool map_overlay_append(std::int16_t x, std::int16_t y, std::uint16_t flags);
// In the overlay colour, each entry with its line style: a move or a line to its point.
void map_overlay_draw();

// ---- Traced path ----------------------------------------------------------------------------
struct TracedPath {
  std::int16_t on = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> points;  // world x, y
};
// Draws the traced path in the traced-path colour and the route line style: 0, or 20 when it
// is switched off.
std::int16_t map_trace_draw(std::int32_t fx, std::int32_t fy, std::int16_t w, std::int16_t h, const ViewExtent& view);

// ---- Markers --------------------------------------------------------------------------------
// The location symbol centred on the point; with `highlight` the symbol is filled in the
// highlight colour, inside its own box only; a label unless the kind is 40 or the text empty.
void map_draw_location_marker(std::int16_t x, std::int16_t y, bool highlight, const char* text, std::int16_t kind);
// The node marker in the node (or highlight) colour and its label.
void map_draw_node_marker(std::int16_t x, std::int16_t y, bool highlight, const char* text, std::int16_t kind);

// ---- Saved rectangles -----------------------------------------------------------------------
// ((w >> 3) + 2) * 4 * h + 6 bytes for |x2 - x1| + 1 by |y2 - y1| + 1 pixels, in size_t.
std::size_t map_rect_save_size(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// ---- The map band ---------------------------------------------------------------------------
inline constexpr std::int16_t kMapBandTop = 32;
inline constexpr std::int16_t kMapBandBelow = 16;  // the status line under the band
// Sets the kernel's viewport to the map band of the device.
void map_band_viewport();
