#include "mapview/map_routes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mapview/map_extents.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/rec_util.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

namespace {

constexpr int kRouteIdLength = 6;

struct PointBlock {
  std::int32_t count;
  RoutePoint points[1];
};

bool regular_stop(const StopSlot& s) {
  return (s.stop_type[0] == 'S' && s.stop_type[1] == ' ') || (s.stop_type[0] == 'L' && s.stop_type[1] == 'U');
}

// The slots of the route's "S " and "LU" stops in sequence order; positions and slot numbers
// that lie outside the record (a damaged route) are passed over.
std::vector<const StopSlot*> plotted_stops(const RouteRecord& r) {
  std::vector<const StopSlot*> out;
  const int n = std::clamp<int>(r.stop_count, 0, kRouteStops);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = r.sequence[p];
    if (slot >= kRouteStops) continue;
    if (regular_stop(r.stops[slot])) out.push_back(&r.stops[slot]);
  }
  return out;
}

// While a focal point other than a route is saved, the routes do not widen the view.
bool widening_allowed() {
  const std::uint8_t* g = env_state().grenv;
  return !(grenv::word(g, grenv::kFocalSaved) != 0 && grenv::blank(g, grenv::kFocalRoute, kRouteIdLength));
}

void release(RouteDisplayLists& lists, int k) {
  std::free(lists.table[k]);
  lists.table[k] = nullptr;
}

bool read_route(KeyedFile* file, const char* id6, RouteRecord& out) {
  std::memset(&out, ' ', sizeof out);
  std::memcpy(out.id, id6, kRouteIdLength);
  return file != nullptr && rec_access('r', 'r', file, &out, kRouteIdLength, kRouteIdLength) > 0;
}

bool pending() { return app_status() != 0 || app_break_flag() != 0; }

// Between two routes of a build: a Ctrl-C typed in the window is seen as well.
bool stop_between_routes() {
  if (auto poll = map_state().hooks.poll_input) poll();
  return pending();
}

// Room for `ids` route IDs in the list's ID array.
int id_room(const RecordList& list) {
  if (list.ids == nullptr || list.id_len <= 0) return 0;
  return list.ids_capacity / list.id_len;
}

}  // namespace

RouteDisplayLists::RouteDisplayLists(RouteDisplayLists&& o) noexcept {
  std::memcpy(table, o.table, sizeof table);
  std::memset(o.table, 0, sizeof o.table);
}

RouteDisplayLists& RouteDisplayLists::operator=(RouteDisplayLists&& o) noexcept {
  if (this != &o) {
    map_route_lists_clear(*this);
    std::memcpy(table, o.table, sizeof table);
    std::memset(o.table, 0, sizeof o.table);
  }
  return *this;
}

RouteDisplayLists::~RouteDisplayLists() { map_route_lists_clear(*this); }

std::span<const RoutePoint> map_route_points(const RouteDisplayLists& lists, int k) {
  if (k < 0 || k >= kRouteDisplayMax || lists.table[k] == nullptr) return {};
  const auto* b = static_cast<const PointBlock*>(lists.table[k]);
  return {b->points, static_cast<std::size_t>(std::max<std::int32_t>(b->count, 0))};
}

int map_route_count(const RouteDisplayLists& lists) {
  int n = 0;
  while (n < kRouteDisplayMax && lists.table[n] != nullptr) ++n;
  return n;
}

void map_route_lists_clear(RouteDisplayLists& lists) { rec_free_block_table(lists.table, kRouteDisplayMax); }

bool map_route_fill(const RouteRecord& route, RouteDisplayLists& lists, int k, ViewExtent& extent) {
  if (k < 0 || k >= kRouteDisplayMax) return false;
  const std::vector<const StopSlot*> stops = plotted_stops(route);
  const std::size_t bytes = sizeof(std::int32_t) + std::max<std::size_t>(stops.size(), 1) * sizeof(RoutePoint);
  auto* b = static_cast<PointBlock*>(std::malloc(bytes));
  if (b == nullptr) app_fatal_exit("(4004) Memory allocation error");
  b->count = static_cast<std::int32_t>(stops.size());
  release(lists, k);
  lists.table[k] = b;
  const bool widen = widening_allowed();
  bool widened = false;
  KeyedFile* env = env_state().file;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    CoordIndexRecord idx;
    std::memset(&idx, ' ', sizeof idx);
    idx.kind = 'a';
    std::memcpy(idx.id, stops[i]->location, 8);
    RoutePoint p{0, 0};
    if (env != nullptr && rec_access('a', 'r', env, &idx, 9, 9) > 0) p = {idx.longitude, idx.latitude};
    b->points[i] = p;
    if (!widen || !map_has_coordinates(p.x, p.y)) continue;
    const ViewExtent before = extent;
    map_extent_add_point(p.y, p.x, extent);
    if (std::memcmp(&before, &extent, sizeof extent) != 0) widened = true;
  }
  return widened;
}

int map_route_list_build(RecordList& list, RouteDisplayLists& lists, char mode, ViewExtent& extent, int route_index) {
  KeyedFile* file = env_state().route_file;
  const auto* current = static_cast<const RouteRecord*>(list.record);
  bool widened = false;
  switch (mode) {
    case '3':
      if (current == nullptr || route_index < 0 || route_index >= kRouteDisplayMax) return 0;
      widened = map_route_fill(*current, lists, route_index, extent);
      break;
    case '0': {
      if (pending()) return 0;
      map_route_lists_clear(lists);
      const int room = std::min(id_room(list), kRouteDisplayMax);
      list.ids_used = 0;
      if (file == nullptr || room == 0) break;
      // The routes are read into a buffer of their own: the route work record keeps the
      // route the dispatcher works with.
      auto route = std::make_unique<RouteRecord>();
      std::memset(route.get(), ' ', sizeof *route);
      int k = 0;
      for (std::int16_t rc = rec_access('r', 'r', file, route.get(), 0, 0); rc > 0 && k < room;
           rc = stop_between_routes() ? 0 : rec_access('r', 'n', file, route.get(), 0, 0)) {
        if (map_route_fill(*route, lists, k, extent)) widened = true;
        std::memcpy(list.ids + k * list.id_len, route->id, kRouteIdLength);
        ++k;
      }
      list.ids_used = static_cast<std::int16_t>(k * list.id_len);
      list.mode = 0;
      break;
    }
    case '1':
      if (app_status() != 0 || current == nullptr) return 0;
      map_route_lists_clear(lists);
      widened = map_route_fill(*current, lists, 0, extent);
      if (id_room(list) > 0) {
        std::memcpy(list.ids, current->id, kRouteIdLength);
        list.ids_used = list.id_len;
      }
      list.mode = 1;
      break;
    default: {
      map_route_lists_clear(lists);
      if (list.ids == nullptr || list.id_len < kRouteIdLength) break;
      auto route = std::make_unique<RouteRecord>();
      const int ids = std::min<int>(list.ids_used / list.id_len, kRouteDisplayMax);
      int k = 0;
      for (int i = 0; i < ids && !(i > 0 ? stop_between_routes() : pending()); ++i) {
        const char* id = list.ids + i * list.id_len;
        if (!read_route(file, id, *route)) continue;
        if (map_route_fill(*route, lists, k, extent)) widened = true;
        // Entry k stays the route at position k of the ID array: a route gone is left out.
        if (k != i) std::memmove(list.ids + k * list.id_len, id, static_cast<std::size_t>(list.id_len));
        ++k;
      }
      if (list.ids != nullptr) list.ids_used = static_cast<std::int16_t>(k * list.id_len);
      if (list.mode != 2) list.mode = 1;
      break;
    }
  }
  return widened ? 1 : 0;
}

void map_overlay_add_point(std::int16_t x, std::int16_t y, bool start, std::int16_t type) {
  std::uint16_t flags = start ? kOverlayMove : 0;
  if (type == 3) flags |= kOverlayStyle3;
  else if (type == 5) flags |= kOverlayStyle5;
  map_overlay_append(x, y, flags);
}

void map_overlay_add_segment(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t type) {
  map_overlay_follow_view();  // a last point of another view joins nothing
  const Overlay& o = map_state().overlay;
  const bool joined = o.count > 0 && o.count <= kOverlayMax && o.entries[o.count - 1].x == x1 &&
                      o.entries[o.count - 1].y == y1;
  if (!joined) map_overlay_add_point(x1, y1, true, type);
  map_overlay_add_point(x2, y2, false, type);
}

// The route of the route list at a map route number (1-based), read into the list's record.
bool map_read_listed_route(std::int16_t route) {
  MapState& m = map_state();
  RecordList* l = m.route_list;
  if (l == nullptr || l->record == nullptr || env_state().route_file == nullptr || route < 1) return false;
  const int k = route - 1;
  if (l->ids == nullptr || (k + 1) * l->id_len > l->ids_capacity) return false;
  // The route work record holds one route as the program uses it (a read fills no more); the
  // stored form's extra bytes are the record access's own.
  std::memset(l->record, ' ', sizeof(RouteRecord));
  std::memcpy(l->record, l->ids + std::ptrdiff_t(k) * l->id_len, 6);
  return rec_access('r', 'r', env_state().route_file, l->record, 6, 6) > 0;
}

// The location of the stop at index `stop` of a route's display list: the stops the list counts
// are the route's "S " and "LU" stops in sequence order.
bool map_route_stop_location(const RouteRecord& r, int stop, char* id8) {
  int n = 0;
  const int count = std::clamp<int>(r.stop_count, 0, kRouteStops);
  for (int p = 0; p < count; ++p) {
    const int slot = r.sequence[p];
    if (slot >= kRouteStops) continue;
    const StopSlot& s = r.stops[slot];
    if (std::memcmp(s.stop_type, "S ", 2) != 0 && std::memcmp(s.stop_type, "LU", 2) != 0) continue;
    if (n++ == stop) {
      std::memcpy(id8, s.location, 8);
      return true;
    }
  }
  return false;
}
