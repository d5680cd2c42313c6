/*
 * Finds the map object under a click by two routes. Links, locations, nodes, route legs and stops
 * are projected to device pixels and compared with the click there, while point features and roads
 * are decoded from the open key files and compared in world units. The link, location and node
 * picks use the screen-object cache when it is active and otherwise scan the environment index.
 * The road pick first reads the colours already drawn around the click, so it depends on the map
 * being on the screen in its current colours. Outputs are mostly written only when a candidate is
 * accepted, so callers must test the result before reading them.
 */
#include "mapview/map_picks.h"

#include <algorithm>
#include <cstring>

#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_cache.h"
#include "mapview/map_draw.h"
#include "mapview/map_env_index.h"
#include "mapview/map_extents.h"
#include "mapview/map_markers.h"
#include "mapview/map_state.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/node_record.h"
#include "records/rec_access.h"

namespace {

using Point64 = MapScreenPoint;

// Device points in 64 bits: far ends keep their true place, so distances to them are not
// distorted by a cut to 16 bits.
Point64 screen(std::int32_t fx, std::int32_t fy, std::int16_t w, std::int16_t h, const ViewExtent& v, std::int32_t x,
               std::int32_t y) {
  return map_screen_point(fx, fy, w, h, v, x, y);
}

// Holds the value at the end of the range instead of wrapping, so a far link end stays on its own
// side: 40000 becomes 32767, where a plain cast would give -25536.
std::int16_t to16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX)); }

bool in_view(const ViewExtent& v, std::int32_t x, std::int32_t y) { return map_in_view(v, x, y); }

// The scale multiplies the differences before the distance is rounded to a whole number, so a
// caller that passes one must compare the result with a limit scaled the same way.
std::int64_t dist(const Point64& a, const Point64& b, std::int64_t scale = 1) {
  return map_distance_wide(scale * (a.x - b.x), scale * (a.y - b.y));
}

// The first byte alone decides. IDs are handled as eight bytes with no terminator, which is why
// they are compared and copied with memcmp and memcpy.
bool blank8(const char* id) { return id[0] == ' ' || id[0] == '\0'; }

std::int16_t link_width(char link_type) {
  return static_cast<std::int16_t>(map_state().styles.link_style + (link_type == 'B' ? 2 : 0));
}

}  // namespace

// A point on a link splits it into two distances that add up to its length, so the difference
// between sum and length measures how far off the click is. For a link from (100,100) to
// (300,100), a click at (280,100) gives 180 + 20 - 200 = 0, and one at (200,175) gives 125 + 125 -
// 200 = 50 and is refused.
int map_link_scan(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h, char* from8,
                  char* to8, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2,
                  std::int16_t& line_width) {
  const MapEnvIndex& index = map_env_index();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  const Point64 p{x, y};
  std::int64_t best = 9999;
  bool found = false;
  for (int i = 0; i < index.node_count(); ++i) {
    const std::int32_t nx = index.node_points[2 * static_cast<std::size_t>(i)];
    const std::int32_t ny = index.node_points[2 * static_cast<std::size_t>(i) + 1];
    if (!in_view(view, nx, ny)) continue;
    const NodeRecord& node = index.nodes[static_cast<std::size_t>(i)];
    if (node.kind != 'n') continue;
    const Point64 a = screen(fx, fy, w, h, view, nx, ny);
    for (const LinkSlot& s : node.links) {
      // The first blank slot ends the node's list; slots after it are not looked at.
      if (blank8(s.to_node)) break;
      // The slot number comes from the address of s within node.links, so s must stay a reference;
      // a copy would make the subtraction meaningless.
      const std::int32_t to_at = index.link_target(i, static_cast<int>(&s - node.links));
      if (to_at < 0) continue;
      const std::int32_t tx = index.node_points[2 * static_cast<std::size_t>(to_at)];
      const std::int32_t ty = index.node_points[2 * static_cast<std::size_t>(to_at) + 1];
      // A link with both ends in view is looked at from its lower node only; one-way links
      // exist in one node.
      const bool considered = !in_view(view, tx, ty) || std::memcmp(node.id, s.to_node, 8) < 0 || s.road_type == 'O';
      // When the target is out of view its own node is skipped by the view test above, so the link
      // has to be taken from this end whatever the order of the IDs.
      if (!considered) continue;
      const Point64 b = screen(fx, fy, w, h, view, tx, ty);
      std::int64_t e = dist(a, b) - (dist(a, p) + dist(b, p));
      // Rounding of the three distances can push the difference to either side of zero, so only
      // its size counts.
      if (e < 0) e = -e;
      // Only 0 and 1 get through: the first link with 1 is kept until one with 0 turns up, and the
      // first link with 0 stays. The starting 9999 just lets the first one in.
      if (e > 1 || e >= best) continue;
      best = e;
      found = true;
      std::memcpy(from8, node.id, 8);
      std::memcpy(to8, s.to_node, 8);
      x1 = to16(a.x), y1 = to16(a.y), x2 = to16(b.x), y2 = to16(b.y);
      line_width = link_width(s.link_type);
    }
  }
  return found ? 1 : 0;
}

// An active cache has the last word: when it finds nothing, no scan follows.
int map_link_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h, char* from8,
                char* to8, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2,
                std::int16_t& line_width) {
  if (map_cache_active()) return map_cache_link_at(x, y, from8, to8, x1, y1, x2, y2, line_width);
  return map_link_scan(x, y, view, w, h, from8, to8, x1, y1, x2, y2, line_width);
}

int map_location_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h, char* id8,
                    std::int16_t& sx, std::int16_t& sy) {
  if (map_cache_active()) return map_cache_location_at(x, y, id8, sx, sy);
  const MapEnvIndex& index = map_env_index();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  // One more than the reach, so that a location exactly at the limit still passes the strict
  // comparison below.
  std::int64_t best_x = kCachePickUnits + 1, best_y = kCachePickUnits + 1;
  bool found = false;
  for (int i = 0; i < index.location_count(); ++i) {
    const std::int32_t lx = index.location_points[2 * static_cast<std::size_t>(i)];
    const std::int32_t ly = index.location_points[2 * static_cast<std::size_t>(i) + 1];
    if (!in_view(view, lx, ly)) continue;
    const Point64 s = screen(fx, fy, w, h, view, lx, ly);
    const std::int64_t adx = s.x > x ? s.x - x : x - s.x, ady = s.y > y ? s.y - y : y - s.y;
    // The same reach as the cache's, so a location is found whether the cache is up or not.
    if (adx > kCachePickUnits || ady > kCachePickUnits) continue;
    // A later location must be strictly nearer in both axes, not just nearer overall. One at
    // offsets (0,3) is therefore kept against a later one at (1,1), because 1 is not below 0.
    if (adx < best_x && ady < best_y) {
      best_x = adx, best_y = ady;
      found = true;
      std::memcpy(id8, index.location_id(i), 8);
      sx = to16(s.x), sy = to16(s.y);
    }
  }
  return found ? 1 : 0;
}

void map_route_at(std::int16_t, const RouteDisplayLists& lists, std::int16_t x, std::int16_t y, const ViewExtent& view,
                  std::int16_t w, std::int16_t h, std::int16_t& segment, std::int16_t& route) {
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  const Point64 p{x, y};
  // Distances are taken eight times over for sub-pixel precision; the tolerance is in pixels.
  constexpr std::int64_t kScale = 8;
  for (int k = 0; k < kRouteDisplayMax && lists.table[k] != nullptr; ++k) {
    // Route numbers start at 1 and k at 0. With route 1 on entry, index 0 is skipped and the
    // search resumes at index 1; with -1 nothing is skipped.
    if (k + 1 <= route) continue;
    const auto points = map_route_points(lists, k);
    // Each point's screen position serves both legs it ends.
    Point64 b{};
    bool b_known = false;
    // Written as j + 1 < size because size() - 1 would wrap round to a huge unsigned value for an
    // empty list.
    for (std::size_t j = 0; j + 1 < points.size(); ++j) {
      const RoutePoint& ra = points[j];
      const RoutePoint& rb = points[j + 1];
      const bool a_known = b_known;
      // Cleared before the coordinate test, since a skipped leg leaves b at an older point. The
      // next leg then projects its own start instead of reusing the wrong position.
      b_known = false;
      if (!map_has_coordinates(ra.x, ra.y) || !map_has_coordinates(rb.x, rb.y)) continue;
      const Point64 a = a_known ? b : screen(fx, fy, w, h, view, ra.x, ra.y);
      b = screen(fx, fy, w, h, view, rb.x, rb.y);
      b_known = true;
      // The points that pass lie inside an ellipse around the leg no wider than half the leg's
      // length plus the tolerance on every side: a click outside that box needs no distances.
      const std::int64_t reach = ((a.x > b.x ? a.x - b.x : b.x - a.x) + (a.y > b.y ? a.y - b.y : b.y - a.y) +
                                  kRoutePickPixels) / 2 + 1;
      // For a leg from (100,100) to (300,100) the reach is (200 + 0 + 3) / 2 + 1 = 102, so clicks
      // with x from -2 to 402 and y from -2 to 202 go on to the distances. Skipping here leaves b
      // valid for the next leg, as it was projected before this test.
      if (p.x < std::min(a.x, b.x) - reach || p.x > std::max(a.x, b.x) + reach ||
          p.y < std::min(a.y, b.y) - reach || p.y > std::max(a.y, b.y) + reach)
        continue;
      // Everything is in eighths of a pixel, so the limit is 3 * 8 = 24. On a 200 pixel leg, a
      // click 50 pixels along and 20 off it exceeds the length by about 5.2 pixels, roughly 41
      // eighths, and fails.
      const std::int64_t e = dist(a, p, kScale) + dist(b, p, kScale) - dist(a, b, kScale);
      if (e < kRoutePickPixels * kScale) {
        route = static_cast<std::int16_t>(k + 1);
        segment = static_cast<std::int16_t>(j);
        return;
      }
    }
  }
}

void map_stop_at(std::int16_t mode, const RouteDisplayLists& lists, std::int16_t x, std::int16_t y,
                 const ViewExtent& view, std::int16_t w, std::int16_t h, std::int16_t& sx, std::int16_t& sy,
                 std::int16_t& stop, std::int16_t& route) {
  // Reset before the mode test, so each early or empty return reports -1. sx and sy are not reset
  // and mean something only when stop is not -1.
  stop = route = -1;
  if (mode != 2) return;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  // Starting at the limit makes one comparison serve both purposes: a stop at exactly that
  // distance is refused, and so is one that only equals the best so far.
  std::int64_t best = kStopPickDistance;
  for (int k = 0; k < kRouteDisplayMax && lists.table[k] != nullptr; ++k) {
    const auto points = map_route_points(lists, k);
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (!map_has_coordinates(points[j].x, points[j].y)) continue;
      const Point64 s = screen(fx, fy, w, h, view, points[j].x, points[j].y);
      const std::int64_t d = (s.x > x ? s.x - x : x - s.x) + (s.y > y ? s.y - y : y - s.y);
      if (d >= best) continue;
      best = d;
      sx = to16(s.x), sy = to16(s.y);
      stop = static_cast<std::int16_t>(j);
      route = static_cast<std::int16_t>(k + 1);
    }
  }
}

namespace {

// The world box of the pixels within 4 of the click.
ViewExtent feature_box(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h) {
  std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
  map_screen_to_world(static_cast<std::int16_t>(x - 4), static_cast<std::int16_t>(y - 4), ax, ay, view, w, h);
  map_screen_to_world(static_cast<std::int16_t>(x + 4), static_cast<std::int16_t>(y + 4), bx, by, view, w, h);
  // Screen y runs down while world y runs up, and world x may run against screen x, so the two
  // corners can come back in either order and must be sorted into a valid box.
  return {std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
}

// Cities and places: every cell of the kind the box touches, each record's stream decoded until
// a record starts inside the box.
int point_feature_at(char kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                     StreetRecord& out) {
  const ViewExtent box = feature_box(x, y, view, w, h);
  bool found = false;
  StreetRecord r;
  for (KeyedFile* f : map_state().kvl.slots) {
    if (f == nullptr || found) continue;
    map_walk_cells(
        f, kind, box,
        [&](const std::uint8_t* rec, int length) {
          // Cleared once per stream and not between its records, so what one decode leaves in r is
          // still there for the next. Moving this into the loop would take that away.
          gcd_clear_street_record(r);
          const std::uint8_t* pos = rec + kCellStreamOffset;
          const std::uint8_t* end = rec + length;
          while (pos < end) {
            const std::uint16_t g = gcd_decode_street_record(r, pos, end);
            // A group length of zero would leave pos where it is and the loop would never end.
            if ((g & kGroupLengthMask) == 0) break;
            pos += g & kGroupLengthMask;
            if (map_in_view(box, r.start_lon, r.start_lat)) {
              out = r;
              found = true;
              return false;
            }
          }
          return true;
        },
        false);
  }
  return found ? 1 : 0;
}

}  // namespace

int map_major_city_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                      StreetRecord& out) {
  const ViewExtent box = feature_box(x, y, view, w, h);
  bool found = false;
  const char key[1] = {kMajorCity};
  for (KeyedFile* f : map_state().kvl.slots) {
    if (f == nullptr || found) continue;
    map_read_records(f, key, 1, [&](const std::uint8_t* rec, int length) {
      if (length < kMajorCityRecordSize) return true;
      StreetRecord r;
      // The bytes after the key are a ready image of the structure and need no decoding. They are
      // copied because a pointer into the record need not be aligned for StreetRecord.
      std::memcpy(&r, rec + kMajorCityKeyLength, sizeof r);
      if (!map_in_view(box, r.start_lon, r.start_lat)) return true;
      out = r;
      found = true;
      return false;
    });
  }
  return found ? 1 : 0;
}

int map_place_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                 StreetRecord& out) {
  return point_feature_at(kCellPlace, x, y, view, w, h, out);
}

int map_city_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                StreetRecord& out) {
  return point_feature_at(kCellCity, x, y, view, w, h, out);
}

int map_kvl_feature_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                       StreetRecord& out, char& kind) {
  const LayerFlags& f = map_state().layers;
  // The comma expression assigns kind first and then yields 1, so kind is written only on a hit.
  // The order of these lines decides which feature wins when several lie under the click.
  if (f[kLyMajorCities] != 0 && map_major_city_at(x, y, view, w, h, out)) return kind = kFeatureMajorCity, 1;
  if (f[kLyPlaces] != 0 && map_place_at(x, y, view, w, h, out)) return kind = kFeaturePlace, 1;
  if (f[kLyCities] != 0 && map_city_at(x, y, view, w, h, out)) return kind = kFeatureCity, 1;
  return 0;
}

int net_pick_node(std::int16_t mode, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                  std::int16_t h, std::int16_t& sx, std::int16_t& sy, char* id8, char action) {
  if (mode != 2) return 0;
  bool found = map_cache_node_at(x, y, id8, sx, sy) == 1;
  // The scan runs only without an active cache; a miss in an active one is final.
  if (!found && !map_cache_active()) {
    const MapEnvIndex& index = map_env_index();
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(w, h, view, fx, fy);
    std::int64_t best_x = kCachePickUnits + 1, best_y = kCachePickUnits + 1;
    for (int i = 0; i < index.node_count(); ++i) {
      const std::int32_t nx = index.node_points[2 * static_cast<std::size_t>(i)];
      const std::int32_t ny = index.node_points[2 * static_cast<std::size_t>(i) + 1];
      if (!in_view(view, nx, ny)) continue;
      const Point64 s = screen(fx, fy, w, h, view, nx, ny);
      const std::int64_t dx = s.x > x ? s.x - x : x - s.x, dy = s.y > y ? s.y - y : y - s.y;
      // The reach of the cached pick, so a node is found whether the cache is up or not; a
      // later node wins only when it is nearer in both directions.
      if (dx > kCachePickUnits || dy > kCachePickUnits || dx >= best_x || dy >= best_y) continue;
      best_x = dx, best_y = dy;
      found = true;
      std::memcpy(id8, index.node_id(i), 8);
      sx = to16(s.x), sy = to16(s.y);
    }
  }
  if (!found) return 0;
  MapState& m = map_state();
  map_draw_node_marker(sx, sy, true, nullptr, kNoLabel);
  int result = 1;
  // Without a hook the actions other than 'l' report 0, yet control still reaches the second
  // marker call, so the highlight is removed on this path too.
  if (action != 'l') result = m.hooks.node_action != nullptr ? m.hooks.node_action(action, id8) : 0;
  map_draw_node_marker(sx, sy, false, nullptr, kNoLabel);
  return result;
}

// The third character is read whatever the name starts with, and the fourth when the third is a
// space, so the name must be at least that long or padded. "ST 12" has a space and then a digit
// and gives 3; "STATE ST" has an A in third place and stays 5.
int map_road_name_class(const char* n) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int cls = 5;
  if (n[0] == 'I' && (digit(n[1]) || (n[1] == ' ' && digit(n[2])))) cls = 1;
  const bool numbered = digit(n[2]) || (n[2] == ' ' && digit(n[3]));
  if (n[0] == 'U' && n[1] == 'S' && numbered) cls = 2;
  if (n[0] == 'S' && n[1] == 'T' && numbered) cls = 3;
  if (n[0] == 'R' && n[1] == 'T' && numbered) cls = 4;
  return cls;
}

int map_road_kind_at_pixels(int x1, int y1, int x2, int y2, char& kind) {
  const MapColors& c = map_state().colors;
  for (int x = x1; x <= x2; ++x)
    for (int y = y1; y <= y2; ++y) {
      gk_word colour = -1;
      gk_read_pixel(static_cast<gk_word>(x), static_cast<gk_word>(y), colour);
      // Should two of these colours be equal, the earlier in this chain decides: street, then
      // highway, then freeway.
      kind = colour == c.street ? 's' : colour == c.highway ? 'h' : colour == c.freeway ? 'i' : 0;
      if (kind != 0) return 1;
    }
  kind = 0;
  return 0;
}

char map_road_class_at_pixel(std::int16_t x, std::int16_t y) {
  char k = 0;
  // Each larger square reads the inner pixels again, but those have already failed to match, so
  // only its new outer ring can supply the answer.
  for (int r = 0; r <= 2; ++r)
    if (map_road_kind_at_pixels(x - r, y - r, x + r, y + r, k)) return k;
  return 0;
}

int map_road_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                StreetRecord& out) {
  const char kind = map_road_class_at_pixel(x, y);
  if (kind == 0) return 0;
  std::int32_t wx = 0, wy = 0, lat_s = 0, lon_s = 0;
  map_screen_to_world(x, y, wx, wy, view, w, h);
  map_to_arc_seconds(wy, lat_s);
  map_to_arc_seconds(wx, lon_s);
  char key[kCellKeyLength];
  // Freeways and highways share one kind of cell, so they are told apart later by name; streets
  // have their own cells and need no such test.
  if (kind == 's') map_street_cell_key(lat_s, lon_s, key);
  else map_highway_cell_key(lat_s, lon_s, key);
  auto delta = [](std::int32_t a, std::int32_t b) {
    // World differences are taken in 16 bits, as the distances of one cell need no more.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(a > b ? a - b : b - a));
  };
  std::int32_t best = 10000;
  bool found = false;
  StreetRecord r;
  for (KeyedFile* f : map_state().kvl.slots) {
    if (f == nullptr) continue;
    map_read_records(f, key, kCellKeyLength, [&](const std::uint8_t* rec, int length) {
      gcd_clear_street_record(r);
      const std::uint8_t* pos = rec + kCellStreamOffset;
      const std::uint8_t* end = rec + length;
      while (pos < end) {
        const std::uint16_t g = gcd_decode_street_record(r, pos, end);
        const int n = g & kGroupLengthMask;
        if (n == 0) break;
        pos += n;
        const std::int32_t ds = map_distance(delta(r.start_lon, wx), delta(r.start_lat, wy));
        const std::int32_t de = map_distance(delta(r.end_lon, wx), delta(r.end_lat, wy));
        const std::int32_t dl = map_distance(delta(r.start_lon, r.end_lon), delta(r.start_lat, r.end_lat));
        // The same sum-minus-length measure as for links, but in world units, so the fixed limit
        // of 5 covers a different number of pixels at each scale.
        std::int32_t e = ds + de - dl;
        if (e < 0) e = -e;
        if (e >= 5 || e >= best) continue;
        const int cls = map_road_name_class(r.name_text);
        // This must come before best is updated. Otherwise a nearer segment of the wrong class
        // would shut out the right one.
        if ((kind == 'i' && cls != 1) || (kind == 'h' && cls == 1)) continue;
        best = e;
        out = r;
        found = true;
        if (e == 0) return false;
      }
      return true;
    });
    // Unlike the point features, a hit in one file does not end the search, as another file may
    // hold a closer segment. Only a difference of 0 does, since nothing can beat it.
    if (found && best == 0) break;
  }
  return found ? 1 : 0;
}
