// Map view geometry: the view rectangle of the world, its transformations to and from device
// pixels, fitting, margins, zoom, pan, the view scale and the integer square root.
//
// All arithmetic is integer. Where a product of two 32-bit values can leave 32 bits (far-off
// points, huge spans from a damaged saved state), it is formed in 64 bits and the result is
// clamped to 32 bits before it is stored; device points are reduced into +-2000 pixels before
// they become 16-bit values, so the kernel never receives a wrapped coordinate.
#pragma once

#include <cstdint>
#include <functional>

#include "mapview/binding/gk_binding.h"

// World coordinates: 1/10000 degree, x the longitude positive west, y the latitude.
struct ViewExtent {
  std::int32_t x_min;  // eastern (right) edge
  std::int32_t x_max;  // western (left) edge
  std::int32_t y_min;  // southern (bottom) edge
  std::int32_t y_max;  // northern (top) edge
};
static_assert(sizeof(ViewExtent) == 16);

// A device box: x1, x2, y1, y2.
struct ZoomBox {
  std::int16_t x1, x2, y1, y2;
};
static_assert(sizeof(ZoomBox) == 8);

// What the geometry needs of the street network subsystem and the environment header.
struct MapGeoServices {
  // about 10000 x cos(latitude); latitude in 1/10000 degree
  std::int16_t (*longitude_scale)(std::int32_t latitude) = nullptr;
  // straight-line distance in tenths of the distance unit
  std::uint16_t (*straight_line_distance)(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                          std::int32_t y2) = nullptr;
  bool kilometres = false;  // the environment header's distance-unit flag
};
MapGeoServices& map_geo_services();

void map_scale_factors(std::int16_t w, std::int16_t h, const ViewExtent& view, std::int32_t& fx, std::int32_t& fy);
void map_world_to_screen(std::int32_t fx, std::int32_t fy, std::int16_t w, std::int16_t h, const ViewExtent& view,
                         std::int32_t x, std::int32_t y, std::int16_t& sx, std::int16_t& sy);
void map_screen_to_world(std::int16_t sx, std::int16_t sy, std::int32_t& x, std::int32_t& y, const ViewExtent& view,
                         std::int16_t w, std::int16_t h);
void map_fit_aspect(ViewExtent& view);
void map_pad_extent(ViewExtent& view, std::int16_t divisor);
int map_zoom(std::int16_t mode, std::int16_t x, std::int16_t y, ViewExtent& view, std::int16_t w, std::int16_t h);
void map_zoom_rect(const ZoomBox& box, ViewExtent& view, std::int16_t w, std::int16_t h);
// The mouse poll of the dialog layer: the pointer position, true while the button is held.
using MapMousePoll = std::function<bool(std::int16_t& x, std::int16_t& y)>;
void map_zoom_box_drag(std::int16_t x, std::int16_t y, ZoomBox& box, std::int16_t background,
                       const MapMousePoll& poll);
// Mode 2 centres on the device point; mode 4 scrolls by a whole view when the point lies within
// 5 pixels of an edge of the map band (x 0..w, y 32..h - 16).
int map_pan(std::int16_t mode, std::int16_t x, std::int16_t y, ViewExtent& view, std::int16_t w, std::int16_t h);
void map_view_scale(const ViewExtent& view, std::int32_t& scale);
void map_offset_point(std::int32_t x, std::int32_t y, std::int32_t offsets, std::int32_t& out_x, std::int32_t& out_y);
void map_window_around_point(std::int32_t y, std::int32_t x, std::int32_t range, ViewExtent& view);
std::uint16_t map_isqrt(std::int32_t n);

inline constexpr std::int16_t kZoomBoxColour = 14;
