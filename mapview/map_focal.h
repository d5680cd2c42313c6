// The focal point: the map centred on one named object (a state's city, a location, a node, a
// route, or a school, park or airport of the own map files) at a chosen scale, asked for in the
// " Goto " dialog; F4-Save keeps the object as the map's focal object, which the map applies
// again at a fresh start, at a reset and when a location is viewed.
#pragma once

#include <cstdint>

#include "mapview/view.h"

// Focal kinds.
inline constexpr char kFocalNone = ' ';
inline constexpr char kFocalCity = 'c';
inline constexpr char kFocalLocation = 'l';
inline constexpr char kFocalNode = 'n';
inline constexpr char kFocalRoute = 'r';
inline constexpr char kFocalOrder = 'o';
inline constexpr char kFocalSchool = 's';
inline constexpr char kFocalPark = 'p';
inline constexpr char kFocalAirport = 'a';

inline constexpr int kFocalNameLength = 29;
inline constexpr int kFocalHelp = 25;
inline constexpr int kMsgFocalNotFound = 7611;
// Statuses of the route lookup (shown as the dialog's own texts).
inline constexpr int kFocalNoRouteFile = -1;
inline constexpr int kFocalRouteMissing = -2;

// Place classes of the own map files' place records.
inline constexpr int kPlacePark = 0, kPlaceSchool = 1, kPlaceAirport = 2, kPlaceJet = 3;

// Searches every open own map file for a place record whose name text is `name20` and whose
// class is class_a or class_b (-1: no second class). 1 with its start point, else 0.
int map_find_place(const char* name20, int class_a, int class_b, std::int32_t& latitude, std::int32_t& longitude);

// The centre of a route's stops (all but the last) and its span, the longer of the box's two
// edges. 0, or kFocalNoRouteFile, or kFocalRouteMissing when the route is not in the file or has no
// stop location to place it by.
int map_focal_route_point(const char route6[6], std::int32_t& latitude, std::int32_t& longitude,
                          std::int32_t& span);

// The dialog's check of a name for a kind: 0 with the point (both 0: no point, the centre of the
// view is meant) and, for a route, its span; else 7611 or the route lookup's status.
int map_focal_point_check(char kind, const char* name29, std::int32_t& latitude, std::int32_t& longitude,
                          std::int32_t& span);

// Sets the view to `range` around the point (the centre of the view when both are 0) and
// refreshes what follows from the view.
void map_focal_set_view(std::int32_t latitude, std::int32_t longitude, std::int32_t range);

// Display > Goto > Specify Focal Point: 0 when nothing changed, 1 after OK, 2 after F4-Save.
int map_focal_point();
// Applies the saved focal object and redraws. False when the saved object could not be placed
// (the view is left as it was).
bool map_focal_point_map();
// The saved focal object: its kind and name (29 characters), and the saved scale.
char map_saved_focal_object(char* name29, std::int32_t& scale);
// The point of a saved focal object of a kind that can be saved: none (both 0, the centre of the
// view), a city, a location, a node or a route, whose span replaces the scale. False when the
// object cannot be placed.
bool map_focal_object_point(char kind, const char* name29, std::int32_t& latitude, std::int32_t& longitude,
                            std::int32_t& scale);
