// Routes on the map: for every route of the current route list the world points of the stops it
// visits, in stop order (the route display lists), built from the route file; where a truck is
// on its route at a given time (Locate Truck); and the overlay segments other commands append.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mapview/view.h"
#include "records/kf.h"
#include "records/route_record.h"

struct RecordList;

inline constexpr int kRouteDisplayMax = 1500;
inline constexpr int kTravelPathRoutes = 10;

struct RoutePoint {
  std::int32_t x;  // longitude, 1/10000 degree, positive west
  std::int32_t y;  // latitude
};
static_assert(sizeof(RoutePoint) == 8);

// Entry k belongs to the route whose ID stands at position k of the route list's ID array; the
// route number of the map is k + 1. An empty entry ends the table. Each list is one block of
// the desk's allocator: an int32 count n, then n points.
struct RouteDisplayLists {
  void* table[kRouteDisplayMax] = {};
  RouteDisplayLists() = default;
  RouteDisplayLists(const RouteDisplayLists&) = delete;
  RouteDisplayLists& operator=(const RouteDisplayLists&) = delete;
  RouteDisplayLists(RouteDisplayLists&& o) noexcept;
  RouteDisplayLists& operator=(RouteDisplayLists&& o) noexcept;
  ~RouteDisplayLists();
};

// The locations of each listed route's plotted stops, as the stop labels need them: entry k for
// the route at position k of the route list, kept while the route file does not change so a
// redraw reads no route record for its labels. `read` false: the route file does not hold it.
struct RouteStopCache {
  struct Entry {
    bool known = false, read = false;
    char id[6] = {};
    std::vector<std::array<char, 8>> stops;
  };
  KfChangeStamp stamp;
  std::vector<Entry> entries;
};

// The points of entry k (empty for an empty or missing entry).
std::span<const RoutePoint> map_route_points(const RouteDisplayLists& lists, int k);
// Number of lists before the first empty entry.
int map_route_count(const RouteDisplayLists& lists);
// Releases every list and clears the table.
void map_route_lists_clear(RouteDisplayLists& lists);

// Builds the lists as `mode` says: '3' rebuilds entry `route_index` from the route in the list's
// record buffer; '0' every route of the route file (at most 1500, their IDs into the list's ID
// array); '1' the route in the buffer as the only one; any other the routes of the list's ID
// array that still exist. Each point widens `extent` (unless a focal point other than a route
// is saved): 1 when it did, else 0. '0' and the marked build stop at a pending status.
int map_route_list_build(RecordList& list, RouteDisplayLists& lists, char mode, ViewExtent& extent,
                         int route_index = 0);
// Overlay segments (screen points) for the commands that mark a road or a path on top of the
// map. A point of type 3 is drawn in line style 3, of type 5 in style 5, of any other type in
// style 1; the list silently ignores points beyond its 200.
void map_overlay_add_point(std::int16_t x, std::int16_t y, bool start, std::int16_t type);
// The start point as a move (unless the list's last point is that very point), then the end.
void map_overlay_add_segment(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t type);

// Counts the "S " and "LU" stops of a route and stores their locations' index points (0, 0 for a
// location without one) as the list of entry k, widening the extent as above.
bool map_route_fill(const RouteRecord& route, RouteDisplayLists& lists, int k, ViewExtent& extent);

// Route n (1-based) of the route list the map shows, read into the list's work record: false
// when the list has no such route or the route file does not hold it.
bool map_read_listed_route(std::int16_t route);
// The location of the stop at index `stop` of a route's display list: the stops the list counts
// are the route's "S " and "LU" stops in sequence order.
bool map_route_stop_location(const RouteRecord& r, int stop, char* id8);
