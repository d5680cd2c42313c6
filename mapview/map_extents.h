// Extents of the map: the view an environment opens on (all its locations, else all its nodes,
// else a fixed window), the views the Goto buttons show around one location or node, and the
// widening of an extent point by point.
//
// A place without coordinates is one whose longitude and latitude are both 0: such a place has
// no coordinate index record, is never drawn, and no view is built around it.
#pragma once

#include <cstdint>

#include "mapview/view.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/state_stack.h"

// The extent that widening by any point makes that point's own.
inline constexpr ViewExtent kEmptyExtent{1800000, -1800000, 1800000, -1800000};
// The window an environment with neither locations nor nodes opens on.
inline constexpr std::int32_t kFallbackLatitude = 386900;
inline constexpr std::int32_t kFallbackLongitude = 929200;
inline constexpr std::int32_t kFallbackRange = 32000;

inline constexpr std::int16_t kMsgNoCoordinates = 760;
inline constexpr std::int16_t kMsgNoLocations = 761;

inline bool map_has_coordinates(std::int32_t longitude, std::int32_t latitude) {
  return longitude != 0 || latitude != 0;
}

// Lowers x min, raises x max, lowers y min, raises y max as the point needs.
void map_extent_add_point(std::int32_t y, std::int32_t x, ViewExtent& view);

// The start-up view. A resumed start (resume '1') keeps the view saved at the switch when it is
// a sound window; otherwise the extent of the location index records with a margin of a
// twentieth, else of the node index records with a fortieth, else the fallback window, fitted
// to the screen. The program status word is left as it was.
void map_initial_extent(ViewExtent& view, char resume, const ProgramStateRecord* saved);
// Extent of all location (node) index records: true when there is at least one. The view is
// only touched when there is one (and, resumed, not at all).
bool map_extent_from_locations(ViewExtent& view, char resume, const ProgramStateRecord* saved);
bool map_extent_from_nodes(ViewExtent& view, char resume, const ProgramStateRecord* saved);

// Goto: the location with its neighbourhood node and the node's mirror, so the location stays
// in the middle. 16 with app_status 760 for a location without coordinates, else 0.
int map_view_around_location(ViewExtent& view, const LocationRecord& location, char resume,
                             const ProgramStateRecord* saved);
// The node with its linked nodes and their mirrors: 0 for a node without coordinates, else 1.
int map_view_around_node(ViewExtent& view, const NodeRecord& node, char resume, const ProgramStateRecord* saved);
