// Picks: the object under a click on the map. Screen points are device pixels (x right, y down)
// as map_world_to_screen gives them for the view and the device size; a pick fills its outputs
// and returns 1, or leaves them as documented and returns 0. No pick changes a record, and none
// tests the break flag.
#pragma once

#include <cstdint>

#include "geocode/street_record.h"
#include "mapview/map_routes.h"
#include "mapview/view.h"

// A route leg passes the click when the click's distances to its ends exceed its length by less
// than this many pixels.
inline constexpr std::int32_t kRoutePickPixels = 3;
inline constexpr std::int32_t kStopPickDistance = 10;  // |dx| + |dy| below this

// The link under the point: from the screen-object cache when it is active, else by a scan of
// the nodes in view (map_link_scan). The IDs come in the order the link was found (from-node
// first), with both ends' screen points and the line width the link is drawn with.
int map_link_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h, char* from8,
                char* to8, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2,
                std::int16_t& line_width);
int map_link_scan(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h, char* from8,
                  char* to8, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2,
                  std::int16_t& line_width);

// The location under the point: from the cache, else by a scan of the location index in view;
// both take a location within 3 pixels in both axes.
int map_location_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h, char* id8,
                    std::int16_t& sx, std::int16_t& sy);

// The first route after `route` (1-based number, -1 to start) one of whose legs passes the
// click: sets `route` and the leg's index `segment`; leaves both unchanged when there is none,
// so repeated calls step through routes that overlap. The first argument is not used.
void map_route_at(std::int16_t ignored, const RouteDisplayLists& lists, std::int16_t x, std::int16_t y,
                  const ViewExtent& view, std::int16_t w, std::int16_t h, std::int16_t& segment, std::int16_t& route);

// Mode 2: the stop point nearest to the click by |dx| + |dy| below 10, the first of equally near
// ones, with its screen point, its index in its route's list and the route's number. Any other
// mode, or nothing near: stop and route -1.
void map_stop_at(std::int16_t mode, const RouteDisplayLists& lists, std::int16_t x, std::int16_t y,
                 const ViewExtent& view, std::int16_t w, std::int16_t h, std::int16_t& sx, std::int16_t& sy,
                 std::int16_t& stop, std::int16_t& route);

// Kinds of point features of the own map files.
inline constexpr char kFeatureMajorCity = 'C';
inline constexpr char kFeaturePlace = 'p';
inline constexpr char kFeatureCity = 'c';
// The point feature of the own map files under the point, of the layers shown: a major city,
// else a place, else a city or local place, whose start point lies within 4 pixels of the click
// in both axes. 1 with its decoded record and kind.
int map_kvl_feature_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                       StreetRecord& out, char& kind);
int map_major_city_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                      StreetRecord& out);
int map_place_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                 StreetRecord& out);
int map_city_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                StreetRecord& out);

// The node nearest to a click (pick mode 2 only): the first cached node within 3 pixels in both
// axes, or, without the cache, the node of the node index in view that is within 3 pixels and
// closer in both axes than any before it. The node is marked in the highlight colour while
// `action` runs on it ('l' only locates it; 's' edit, 'd' delete and 'm' merge are the network
// screens' node actions, run through the map's node-action hook), then marked as before.
// Result: for 'l' 1 when a node was found; for the others the action's changed flag; 0 when
// nothing is near.
int net_pick_node(std::int16_t mode, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                  std::int16_t h, std::int16_t& sx, std::int16_t& sy, char* id8, char action);

// Road-name class from the first four characters: 1 interstate, 2 U.S., 3 state, 4 route
// highway, 5 any other name.
int map_road_name_class(const char* name);
// 's' street, 'h' highway, 'i' freeway: the colour of the pixel at the click, else of the
// first pixel of that colour in the 3 x 3 and then the 5 x 5 square around it (columns left to
// right, each top down); 0 for none.
char map_road_class_at_pixel(std::int16_t x, std::int16_t y);
// Scans the screen rectangle column by column, each top down, for the first pixel of the
// street, highway or freeway colour: 1 with its kind ('s', 'h', 'i'), else 0 with kind 0.
int map_road_kind_at_pixels(int x1, int y1, int x2, int y2, char& kind);
// The street or highway segment of the own map files under the point, of the class its pixel
// shows: 1 with its decoded record.
int map_road_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                StreetRecord& out);
