#include "mapview/map_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "locations/loc_record.h"
#include "locations/zon_polygon.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_cache.h"
#include "mapview/map_env_cursors.h"
#include "mapview/map_env_index.h"
#include "mapview/map_extents.h"
#include "mapview/map_graphics.h"
#include "mapview/map_icons.h"
#include "mapview/map_markers.h"
#include "mapview/map_state.h"
#include "network/net_label.h"
#include "process/app_process.h"
#include "records/map_label_list.h"
#include "records/rec_state.h"
#include "records/rec_util.h"
#include "routes/route_travel_path.h"
#include "shell/browse_list.h"
#include "shell/dlg_mouse.h"

namespace {

constexpr std::int16_t kLocationLineColour = 15;  // white
constexpr std::int16_t kLocationTextColour = 1;   // blue

bool stop_requested() {
  if (auto poll = map_state().hooks.poll_input) poll();
  return app_break_flag() != 0;
}

std::int16_t to16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX)); }

bool on_device(const MapScreenPoint& p, std::int16_t w, std::int16_t h) {
  return p.x >= 0 && p.x < w && p.y >= 0 && p.y < h;
}
// Near enough to the device that its 16-bit coordinates mean what they say.
bool near_device(const MapScreenPoint& p, std::int16_t w, std::int16_t h) {
  return p.x >= -kMapClipFrame && p.x <= w + kMapClipFrame && p.y >= -kMapClipFrame && p.y <= h + kMapClipFrame;
}

// The integer square root, truncated.
std::int64_t isqrt64(std::int64_t n) {
  if (n <= 0) return 0;
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

void draw_text(std::int64_t x, std::int64_t y, const char* text, std::int16_t fg, std::int16_t w, std::int16_t h) {
  if (text == nullptr || text[0] == '\0') return;
  if (!near_device({x, y}, w, h)) return;
  gk_text_colors(fg, map_state().colors.background);
  gk_text_pos(to16(x), to16(y));
  gk_draw_text(text);
  gk_end_text();
}

void line(const MapScreenPoint& a, const MapScreenPoint& b, std::int16_t w, std::int16_t h) {
  MapPen pen(w, h);
  pen.move(a);
  pen.line(b);
}

// A cache add that finds no room takes the whole cache away: picks then scan the files.
void cached(int added) {
  if (added == 0) map_cache_reset(0);
}

bool same8(const char* a, const char* b) { return std::memcmp(a, b, 8) == 0; }
bool blank8(const char* id) { return id[0] == ' ' || id[0] == '\0'; }

void icon_size(const Icon* icon, std::int16_t& w, std::int16_t& h) {
  std::int16_t ih = 0, iw = 0;
  map_icon_size(icon, ih, iw);
  w = iw, h = ih;
}

}  // namespace

// ---- Links ----------------------------------------------------------------------------------

LinkArrow map_link_arrow(const MapScreenPoint& from, const MapScreenPoint& to, std::int64_t k) {
  const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
  const std::int64_t len = isqrt64(dx * dx + dy * dy);
  const std::int64_t q = len > k ? len / k : std::max<std::int64_t>(k, 1);
  LinkArrow a;
  a.tip = {from.x + dx / 3, from.y + dy / 3};
  a.p1 = {a.tip.x - (dx + dy) / q, a.tip.y - (dy - dx) / q};
  a.p2 = {a.tip.x - (dx - dy) / q, a.tip.y - (dy + dx) / q};
  return a;
}

MapScreenPoint map_link_label_point(const MapScreenPoint& from, const MapScreenPoint& to, const LinkArrow* arrow) {
  if (arrow == nullptr) return {(from.x + to.x) / 2, (from.y + to.y) / 2};
  auto largest = [](std::int64_t p1, std::int64_t p2, std::int64_t t) {
    if (p1 > p2 && p1 > t) return p1;
    if (p2 > p1 && p2 > t) return p2;
    return t;
  };
  return {largest(arrow->p1.x, arrow->p2.x, arrow->tip.x), largest(arrow->p1.y, arrow->p2.y, arrow->tip.y)};
}

void map_fill_link_arrow(const LinkArrow& a, std::int16_t w, std::int16_t h) {
  if (!near_device(a.p1, w, h) || !near_device(a.p2, w, h) || !near_device(a.tip, w, h)) return;
  const gk_word xs[3] = {to16(a.p1.x), to16(a.p2.x), to16(a.tip.x)};
  const gk_word ys[3] = {to16(a.p1.y), to16(a.p2.y), to16(a.tip.y)};
  const gk_word n = 3;
  gk_fill_polygon(xs, ys, n, map_state().colors.link);
}

// ---- Locations ------------------------------------------------------------------------------

std::int16_t map_location_box_grow() {
  const MapState& m = map_state();
  if (m.layers[kLyRoutes] == 0) return 0;
  std::int16_t w = 0, h = 0;
  icon_size(m.icons.location.get(), w, h);
  return static_cast<std::int16_t>(std::max(1, w / 4));
}

void map_draw_location_symbol(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t grow,
                              const char* label) {
  const MapState& m = map_state();
  const Icon* icon = m.icons.location.get();
  std::int16_t w = 0, h = 0;
  icon_size(icon, w, h);
  if (colour == -1 || colour == kLocationTypeSymbol) {
    grow = 0;
    if (icon == nullptr) gk_set_color(m.colors.label_text);
    map_draw_icon(icon, x, y);
  } else {
    gk_set_color(colour);
    const int left = x - w / 2, top = y - h / 2;
    gk_box(to16(left - grow), to16(top - grow), to16(left + w - 1 + grow), to16(top + h - 1 + grow));
  }
  if (label != nullptr && label[0] != '\0') {
    gk_text_colors(kLocationTextColour, m.colors.background);
    gk_text_pos(to16(x + w + grow), to16(y + 4));
    gk_draw_text(label);
    gk_end_text();
  }
}

// ---- Network pass ---------------------------------------------------------------------------

void map_draw_network(std::int16_t link_kind, std::int16_t node_kind, const ViewExtent& view, std::int16_t w,
                      std::int16_t h) {
  MapState& m = map_state();
  const MapEnvIndex& nodes = map_env_index();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  const int n = nodes.node_count();
  auto point = [&nodes](std::int32_t at, std::int32_t& x, std::int32_t& y) {
    x = nodes.node_points[2 * static_cast<std::size_t>(at)];
    y = nodes.node_points[2 * static_cast<std::size_t>(at) + 1];
  };
  // An empty cache that the nodes in view alone would overflow is given up at once: filling it
  // until the first add fails would end in the same place.
  if (map_cache_active() && m.cache.node_count == 0 && m.cache.location_count == 0 && m.cache.link_count == 0) {
    std::int64_t needed = 0;
    for (int i = 0; i < n; ++i) {
      std::int32_t x, y;
      point(i, x, y);
      if (map_in_view(view, x, y) && nodes.node_links[static_cast<std::size_t>(i)].node)
        needed += static_cast<std::int64_t>(sizeof(CachedNode));
    }
    if (needed >= m.cache.free_bytes) map_cache_reset(0);
  }
  // Without a layer label and without labels of their own, objects have no label to look up,
  // and the node records are not read at all.
  const bool own_labels = rec_state().labels.count > 0;
  const bool node_labels = node_kind != kNoLabel || own_labels, link_labels = link_kind != kNoLabel || own_labels;
  // The link colour and width are set only when they change (a node's marker takes the colour).
  int width_set = -1;
  for (int i = 0; i < n; ++i) {
    std::int32_t x, y;
    point(i, x, y);
    if (!map_in_view(view, x, y)) continue;
    if (stop_requested()) return;
    bool colour_set = false;
    const MapEnvIndex::NodeLinks links = nodes.node_links[static_cast<std::size_t>(i)];
    if (!links.node) continue;
    const char* id = nodes.node_id(i);
    const NodeRecord& node = nodes.nodes[static_cast<std::size_t>(i)];
    const MapScreenPoint s = map_screen_point(fx, fy, w, h, view, x, y);
    char text[23];
    text[0] = '\0';
    if (node_labels && !(m.erasers.node && same8(m.erasers.node_id, id))) net_node_label_text(node, node_kind, text);
    if (map_cache_active()) cached(map_cache_add_node(id, to16(s.x), to16(s.y), text));

    const MapEnvIndex::LinkEntry* entry = nodes.node_link_entries(i);
    for (int k = 0; k < links.slots; ++k) {
      const MapEnvIndex::LinkEntry& link = entry[k];
      if (link.to < 0) continue;  // no coordinates: no link to draw
      std::int32_t tx, ty;
      point(link.to, tx, ty);
      const bool arrow = link.road_type == 'O' || link.road_type == 'D';
      // A two-way link with both ends in view is drawn from its lower node only.
      // (The table is in ID order: the lower ID is the lower position.)
      if (map_in_view(view, tx, ty) && i >= link.to && !arrow) continue;
      const MapScreenPoint t = map_screen_point(fx, fy, w, h, view, tx, ty);
      if (!colour_set) gk_set_color(m.colors.link);
      colour_set = true;
      const int width = m.styles.route_style + (link.link_type == 'B' ? 2 : 0);
      if (width != width_set) gk_line_style(static_cast<gk_word>(width));
      width_set = width;
      line(s, t, w, h);
      LinkArrow a{};
      if (arrow) {
        a = map_link_arrow(s, t, m.styles.route_style + 2);
        map_fill_link_arrow(a, w, h);
      }
      char label[21];
      label[0] = '\0';
      const LinkSlot& slot = node.links[k];
      if (link_labels) {
        char key[16];
        net_link_label_key(id, slot.to_node, key);
        if (!(m.erasers.link && std::memcmp(m.erasers.link_key, key, 16) == 0)) net_link_label_text(node, k, link_kind, label);
      }
      if (map_cache_active()) {
        // The far node keeps the label its own pass gave it.
        if (!map_cache_find('n', slot.to_node).found) cached(map_cache_add_node(slot.to_node, to16(t.x), to16(t.y), ""));
        if (map_cache_active()) cached(map_cache_add_link(id, slot.to_node, label, slot.link_type, slot.road_type));
      }
      if (label[0] != '\0') {
        const MapScreenPoint lp = map_link_label_point(s, t, arrow ? &a : nullptr);
        if (on_device(lp, w, h)) draw_text(lp.x + 4, lp.y + 6, label, m.colors.link, w, h);
      }
    }
    map_draw_node_marker(to16(s.x), to16(s.y), false, text, text[0] != '\0' ? 41 : kNoLabel);
  }
}

// ---- Locations layer ------------------------------------------------------------------------

void map_draw_locations(std::int16_t label_kind, bool node_lines, const ViewExtent& view, std::int16_t w,
                        std::int16_t h) {
  MapState& m = map_state();
  const MapEnvIndex& index = map_env_index();
  dlg_mouse_hide();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  gk_text_style(1, 1, 0, 0);
  const bool by_type = m.thresholds.location_colouring == 2;
  const std::int16_t grow = map_location_box_grow();
  const int zone_class = env_state().zone_class;
  for (int i = 0; i < index.location_count(); ++i) {
    if (stop_requested()) break;
    const std::int32_t lx = index.location_points[2 * static_cast<std::size_t>(i)];
    const std::int32_t ly = index.location_points[2 * static_cast<std::size_t>(i) + 1];
    if (!map_in_view(view, lx, ly)) continue;
    const MapScreenPoint s = map_screen_point(fx, fy, w, h, view, lx, ly);
    const LocationRecord* loc = &index.locations[static_cast<std::size_t>(i)];
    if (loc->kind != 'l') continue;

    std::int16_t type_colour = kLocationTypeSymbol, zone_colour = -1;
    if (by_type) {
      for (int t = 0; t < 30; ++t) {
        if (std::memcmp(m.location_types.codes[t], loc->type, 3) != 0) continue;
        const std::int16_t v = m.location_types.marker[t];
        type_colour = v < 0 || v > kLocationTypeSymbol ? kLocationTypeSymbol : v;
        break;
      }
    } else if (zone_class >= 0 && zone_class < 5 && zon_valid_code(loc->zone_class[zone_class].zone) != 0) {
      // Every slot of the ring counts: its count is the slot written next, back at 0 once the
      // ring has gone round, and the slots not used yet hold blanks, which no valid zone is.
      for (int z = 0; z < 8; ++z) {
        if (std::memcmp(m.zone_ring + 3 * z, loc->zone_class[zone_class].zone, 3) == 0) {
          zone_colour = m.colors.zones[z];
          break;
        }
      }
    }
    const std::int16_t colour = by_type ? type_colour : zone_colour;

    char label[25] = {};
    if (!(m.erasers.location && same8(m.erasers.location_id, loc->id))) loc_map_label(*loc, label_kind, label);
    if (map_cache_active()) cached(map_cache_add_location(loc->id, to16(s.x), to16(s.y), label, colour));

    if (!blank8(loc->node)) {
      if (node_lines) {
        std::int32_t nx = 0, ny = 0;
        if (index.node_point(loc->node, nx, ny) && map_has_coordinates(nx, ny)) {
          const MapScreenPoint np = map_screen_point(fx, fy, w, h, view, nx, ny);
          gk_set_color(kLocationLineColour);
          gk_line_style(m.styles.link_style);
          line(s, np, w, h);
          if (near_device(np, w, h)) {
            gk_set_color(m.colors.node);
            gk_move_to(to16(np.x), to16(np.y));
            gk_marker(m.styles.marker_kind);
          }
        }
      }
      if (map_cache_active()) map_cache_attach_location(loc->id, loc->node);
    }
    gk_line_style(m.styles.link_style);
    map_draw_location_symbol(to16(s.x), to16(s.y), colour, grow, label);
  }
  dlg_mouse_show();
}

// ---- Quick repaint from the cache -----------------------------------------------------------

void map_cache_redraw_labels(char kind) {
  MapState& m = map_state();
  const ScreenObjectCache& c = m.cache;
  if (!map_cache_active()) return;
  const std::int16_t w = m.device_w, h = m.device_h;
  switch (kind) {
    case 'n':
      for (int i = 0; i < c.node_count; ++i) {
        const CachedNode n = map_cache_node(i);
        map_draw_node_marker(n.x, n.y, false, n.label, n.label[0] != '\0' ? 41 : kNoLabel);
      }
      break;
    case 'l': {
      const std::int16_t grow = map_location_box_grow();
      gk_line_style(m.styles.link_style);
      for (int i = 0; i < c.location_count; ++i) {
        const CachedLocation l = map_cache_location(i);
        map_draw_location_symbol(l.x, l.y, l.colour, grow, l.label);
      }
      break;
    }
    case 'k':
      for (int i = 0; i < c.link_count; ++i) {
        const CachedLink k = map_cache_link(i);
        const CachedNode a = map_cache_node_at_position(k.from), b = map_cache_node_at_position(k.to);
        const MapScreenPoint pa{a.x, a.y}, pb{b.x, b.y};
        gk_set_color(m.colors.link);
        gk_line_style(k.line_width);
        line(pa, pb, w, h);
        const bool arrow = k.road_type == 'O' || k.road_type == 'D';
        LinkArrow ar{};
        if (arrow) {
          ar = map_link_arrow(pa, pb, k.line_width + 2);
          map_fill_link_arrow(ar, w, h);
        }
        const MapScreenPoint lp = map_link_label_point(pa, pb, arrow ? &ar : nullptr);
        if (on_device(lp, w, h)) draw_text(lp.x + 4, lp.y + 6, k.label, m.colors.link, w, h);
      }
      break;
    case 's':
      gk_set_color(kLocationLineColour);
      gk_line_style(m.styles.link_style);
      for (int i = 0; i < c.location_count; ++i) {
        const CachedLocation l = map_cache_location(i);
        if (l.node == kCacheNoRef) continue;
        const CachedNode n = map_cache_node_at_position(l.node);
        line({l.x, l.y}, {n.x, n.y}, w, h);
      }
      break;
    default: break;
  }
}

void map_redraw_overlays(bool locations_shown, bool node_lines_shown) {
  map_overlay_draw();
  map_cache_redraw_labels('k');
  if (locations_shown && node_lines_shown) map_cache_redraw_labels('s');
  map_cache_redraw_labels('n');
  if (locations_shown) map_cache_redraw_labels('l');
  gk_end_text();
}

// ---- Routes ---------------------------------------------------------------------------------

namespace {

bool regular_stop(const StopSlot& s) {
  return (s.stop_type[0] == 'S' && s.stop_type[1] == ' ') || (s.stop_type[0] == 'L' && s.stop_type[1] == 'U');
}

using StopLocations = std::vector<std::array<char, 8>>;

// The location IDs of the route's plotted stops, as the display list holds their points.
void plotted_locations(const RouteRecord& r, StopLocations& out) {
  out.clear();
  const int n = std::clamp<int>(r.stop_count, 0, kRouteStops);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = r.sequence[p];
    if (slot >= kRouteStops || !regular_stop(r.stops[slot])) continue;
    std::array<char, 8>& id = out.emplace_back();
    std::memcpy(id.data(), r.stops[slot].location, 8);
  }
}

// The plotted stops of the route at position k of the list (its ID in `route`), from the cache
// while the route file is unchanged; else from the record, which is read unless `have_record`
// says it already is. nullptr when the route file does not hold the route.
const StopLocations* listed_stops(KeyedFile* file, int k, RouteRecord& route, bool have_record) {
  RouteStopCache& c = map_state().route_stops;
  const KfChangeStamp now = kf_change_stamp(file);
  if (!(c.stamp == now)) {
    c.entries.clear();
    c.stamp = now;
  }
  if (c.entries.size() <= static_cast<std::size_t>(k)) c.entries.resize(static_cast<std::size_t>(k) + 1);
  RouteStopCache::Entry& e = c.entries[static_cast<std::size_t>(k)];
  if (!have_record && e.known && std::memcmp(e.id, route.id, 6) == 0) return e.read ? &e.stops : nullptr;
  e.known = true;
  std::memcpy(e.id, route.id, 6);
  e.read = have_record || rec_access('r', 'r', file, &route, 6, 6) > 0;
  if (!e.read) return nullptr;
  plotted_locations(route, e.stops);
  return &e.stops;
}

bool travel_path_chosen(const char* id6) {
  for (const auto& e : map_state().travel_paths) {
    if (e[0] == ' ' || e[0] == '\0') break;
    if (std::memcmp(e, id6, 6) == 0) return true;
  }
  return false;
}

// Where a route's ID goes on a polyline of screen points: a quarter of its length back from its
// end, on the segment there (`segment`). One segment gives end - ((end - start) >> 2), the place
// on a straight leg.
MapScreenPoint three_quarters(const std::vector<MapScreenPoint>& q, std::size_t& segment) {
  segment = 0;
  if (q.size() < 2) return q.empty() ? MapScreenPoint{} : q[0];
  if (q.size() == 2) return {q[1].x - ((q[1].x - q[0].x) >> 2), q[1].y - ((q[1].y - q[0].y) >> 2)};
  auto length = [&](std::size_t k) {
    return std::hypot(static_cast<double>(q[k + 1].x - q[k].x), static_cast<double>(q[k + 1].y - q[k].y));
  };
  double back = 0;
  for (std::size_t k = 0; k + 1 < q.size(); ++k) back += length(k);
  back /= 4;
  for (std::size_t k = q.size() - 1; k-- > 0;) {
    const double len = length(k);
    if (back <= len || k == 0) {
      segment = k;
      const double t = len > 0 ? std::min(back / len, 1.0) : 0.0;
      return {q[k + 1].x - std::llround(static_cast<double>(q[k + 1].x - q[k].x) * t),
              q[k + 1].y - std::llround(static_cast<double>(q[k + 1].y - q[k].y) * t)};
    }
    back -= len;
  }
  return q.back();
}

// The part of a travel path that leg `leg` of the display list follows: from the first path
// point at the leg's start stop to the next at its end stop. False when the path does not hold
// the leg (it ended before it).
bool path_leg(const std::vector<TravelPoint>& path, std::span<const RoutePoint> points, int leg, std::size_t& from,
              std::size_t& to) {
  auto at = [](const TravelPoint& t, const RoutePoint& r) { return t.x == r.x && t.y == r.y; };
  const RoutePoint a = points[static_cast<std::size_t>(leg)], b = points[static_cast<std::size_t>(leg) + 1];
  for (from = 0; from < path.size() && !at(path[from], a); ++from) {
  }
  for (to = from; to < path.size() && !at(path[to], b); ++to) {
  }
  return to < path.size();
}

// The label of stop j of n (its location `id`) by kind.
void stop_label(std::int16_t kind, const char* id, int j, int n, char out[25]) {
  std::int16_t own = kind;
  if (map_label_list('g', 's', id, &own) == 1) kind = own;
  map_stop_label_of_kind(kind, id, j, n, out);
}

}  // namespace

void map_stop_label_of_kind(std::int16_t kind, const char* id, int j, int n, char out[25]) {
  out[0] = '\0';
  char text[25];
  std::memset(text, ' ', sizeof text);
  if (kind == ',' && (j == 0 || j == n - 1)) {
    std::memcpy(text, "DI", 2);
  } else if (kind == ',') {
    std::snprintf(text, sizeof text, "%02d", j % 100);
  } else if (kind == ')') {
    std::memcpy(text, id, 8);
  } else if (kind == '*' || kind == '+') {
    // The record as the map keeps it (a redraw labels every stop of every route); the file
    // for a location the map does not hold.
    const LocationRecord* l = map_env_index().find_location(id);
    std::unique_ptr<LocationRecord> read;
    if (l == nullptr) {
      read = std::make_unique<LocationRecord>();
      std::memset(read.get(), ' ', sizeof *read);
      read->kind = 'l';
      std::memcpy(read->id, id, 8);
      if (rec_access('l', 'r', env_state().file, read.get(), 9, 9) <= 0) return;
      l = read.get();
    }
    if (kind == '*') loc_label_text(*l, text);
    else std::memcpy(text, l->city, 16);
  } else {
    return;
  }
  text[24] = '\0';
  txt_rtrim(text, 24);
  std::memcpy(out, text, 25);
}

namespace {

// Route k of the display lists in `colour`: its travel path when one is chosen for it, else its
// legs; its ID on a tick about three quarters along its first or second leg; its stop icons; and,
// with `labels`, its stop labels.
void draw_listed_route(int k, std::int16_t colour, bool labels, std::int16_t stop_kind, const ViewExtent& view,
                       std::int16_t w, std::int16_t h, RouteRecord* route) {
  MapState& m = map_state();
  KeyedFile* file = env_state().route_file;
  const RecordList* list = m.route_list;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  const bool stems = m.layers[kLyDomicileLegs] != 0;
  const Icon* icon = m.icons.location.get();
  std::int16_t iw = 0, ih = 0;
  icon_size(icon, iw, ih);
  std::memset(route, ' ', sizeof *route);
  std::memcpy(route->id, list->ids + k * list->id_len, 6);
  // The record is read only for what the display list does not hold: the stops' locations
  // for their labels, and the legs of a travel path.
  const bool path_wanted = travel_path_chosen(route->id);
  if (path_wanted && rec_access('r', 'r', file, route, 6, 6) <= 0) return;
  const StopLocations* stops = labels ? listed_stops(file, k, *route, path_wanted) : nullptr;
  if (labels && stops == nullptr) return;
  const auto points = map_route_points(m.routes, k);
  const int n = static_cast<int>(points.size());
  std::vector<MapScreenPoint> s(points.size());
  for (int j = 0; j < n; ++j) s[j] = map_screen_point(fx, fy, w, h, view, points[j].x, points[j].y);
  auto placed = [&](int j) { return map_has_coordinates(points[j].x, points[j].y); };
  auto seen = [&](int j) { return placed(j) && map_in_view(view, points[j].x, points[j].y); };
  // Legs from and to the domicile are left out of a longer route unless the stems are shown.
  auto leg_drawn = [&](int j) {
    if (!placed(j) || !placed(j + 1) || !(seen(j) || seen(j + 1))) return false;
    return stems || n <= 3 || (j != 0 && j != n - 2);
  };

  gk_set_color(colour);
  gk_line_style(m.styles.fixed_style3);
  // A travel path along the network, or the straight legs. A path that could not be traced
  // is no message for a redraw to show: its status is cleared and the legs are drawn straight.
  bool path_drawn = false;
  std::vector<TravelPoint> path;
  if (path_wanted) {
    const std::int16_t rc = rte_travel_path_points(*route, path, stems);
    app_status() = 0;
    if (rc == 0 && path.size() >= 2) {
      path_drawn = true;
      gk_set_color(colour);
      for (std::size_t j = 0; j + 1 < path.size(); ++j) {
        if (!map_in_view(view, path[j].x, path[j].y) && !map_in_view(view, path[j + 1].x, path[j + 1].y)) continue;
        line(map_screen_point(fx, fy, w, h, view, path[j].x, path[j].y),
             map_screen_point(fx, fy, w, h, view, path[j + 1].x, path[j + 1].y), w, h);
      }
    }
  }
  for (int j = 0; j + 1 < n && !path_drawn; ++j)
    if (leg_drawn(j)) line(s[j], s[j + 1], w, h);

  // The ID about three quarters along its leg, on a short tick: along the line drawn for the
  // leg, the travel path's where that was drawn.
  const int id_leg = n <= 3 ? 0 : 1;
  bool id_shown = false, flat = false;
  MapScreenPoint p{};
  std::size_t from = 0, to = 0;
  const bool has_leg = id_leg + 1 < n;
  if (has_leg && path_drawn && path_leg(path, points, id_leg, from, to)) {
    std::vector<MapScreenPoint> q;
    for (std::size_t j = from; j <= to; ++j) q.push_back(map_screen_point(fx, fy, w, h, view, path[j].x, path[j].y));
    std::size_t seg = 0;
    p = three_quarters(q, seg);
    const std::size_t end = std::min(seg + 1, q.size() - 1);
    const std::int64_t dx = q[end].x - q[seg].x, dy = q[end].y - q[seg].y;
    flat = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    // Shown when the path's segment under it was drawn.
    id_shown = map_in_view(view, path[from + seg].x, path[from + seg].y) ||
               map_in_view(view, path[from + end].x, path[from + end].y);
  } else if (has_leg && leg_drawn(id_leg)) {
    const MapScreenPoint& a = s[id_leg];
    const MapScreenPoint& b = s[id_leg + 1];
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    p = {b.x - (dx >> 2), b.y - (dy >> 2)};
    flat = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    id_shown = true;
  }
  if (id_shown) {
    const MapScreenPoint tick{flat ? p.x : p.x + 9, flat ? p.y - 6 : p.y};
    if (near_device(p, w, h)) {
      gk_set_color(colour);
      line(p, tick, w, h);
      char id[7];
      std::memcpy(id, route->id, 6);
      id[6] = '\0';
      draw_text(flat ? tick.x - 11 : tick.x + 4, flat ? tick.y - 2 : tick.y + 4, id, colour, w, h);
    }
  }

  for (int j = 0; j < n; ++j) {
    if (!placed(j) || !near_device(s[j], w, h)) continue;
    if (j == 0 && !on_device(s[j], w, h)) continue;
    if (icon == nullptr) gk_set_color(colour);
    map_draw_icon(icon, to16(s[j].x), to16(s[j].y));
  }
  if (labels && static_cast<int>(stops->size()) == n) {
    for (int j = 0; j < n; ++j) {
      if (!placed(j) || !on_device(s[j], w, h)) continue;
      // The last stop is the first one again on a round trip: one label for both.
      if (j == n - 1 && j > 0 && points[j].x == points[0].x && points[j].y == points[0].y) continue;
      const char* at = (*stops)[static_cast<std::size_t>(j)].data();
      if (m.erasers.stop && same8(m.erasers.stop_location, at)) continue;
      char text[25];
      stop_label(stop_kind, at, j, n, text);
      draw_text(s[j].x + iw, s[j].y + 4, text, m.colors.label_text, w, h);
    }
  }
}

}  // namespace

void map_draw_routes(std::int16_t stop_kind, const ViewExtent& view, std::int16_t w, std::int16_t h) {
  MapState& m = map_state();
  KeyedFile* file = env_state().route_file;
  const RecordList* list = m.route_list;
  if (file == nullptr || list == nullptr || list->ids == nullptr || list->id_len < 6) return;
  gk_text_colors(m.colors.label_text, m.colors.background);
  gk_line_style(m.styles.fixed_style3);
  const bool labels = m.layers[kLyStopLabels] != 0 && m.layers[kLyLocationLabels] == 0;
  auto route = std::make_unique<RouteRecord>();
  const int listed = list->ids_used / list->id_len;
  for (int k = 0; k < kRouteDisplayMax && k < listed && m.routes.table[k] != nullptr; ++k) {
    if (stop_requested()) break;
    draw_listed_route(k, m.colors.routes[k % 8], labels, stop_kind, view, w, h, route.get());
  }
  m.current_route = -1;
}

void map_draw_route_in_colour(int k, std::int16_t colour) {
  MapState& m = map_state();
  const RecordList* list = m.route_list;
  if (env_state().route_file == nullptr || list == nullptr || list->ids == nullptr || list->id_len < 6 || k < 0 ||
      k >= kRouteDisplayMax || k >= list->ids_used / list->id_len || m.routes.table[k] == nullptr)
    return;
  map_band_viewport();
  gk_text_colors(m.colors.label_text, m.colors.background);
  gk_line_style(m.styles.fixed_style3);
  auto route = std::make_unique<RouteRecord>();
  draw_listed_route(k, colour, false, kNoLabel, m.view, m.device_w, m.device_h, route.get());
  gk_set_color(7);
}

void map_refresh_routes(ViewExtent& view) {
  MapState& m = map_state();
  if (env_state().route_file == nullptr || !m.routes_changed || m.route_list == nullptr) return;
  const ViewExtent remembered = view;
  const char mode = m.route_display == '1' ? '1' : m.route_display == '2' ? '2' : '0';
  const bool widened = map_route_list_build(*m.route_list, m.routes, mode, view) != 0;
  const std::uint8_t* g = env_state().grenv;
  const bool focal_route = !grenv::blank(g, grenv::kFocalRoute, 6);
  if (m.resume == '1' && widened) {
    view = remembered;
    m.resume = '0';
  } else if ((widened && !m.first_refresh) || (m.resume != '1' && focal_route)) {
    map_pad_extent(view, 10);
    map_fit_aspect(view);
  }
  rec_refresh_map_params(view);
  m.first_refresh = false;
  m.routes_changed = false;
  map_apply_visibility();
}
