/*
 * Redraws the map band from the bottom layer up. map_redraw sets the viewport, then clears the
 * band or calls map_draw_layers, which runs the layers in a fixed order, since later ones paint
 * over earlier ones. The passes for roads, cities and places walk the cells of the open map files,
 * decode each record group by group into a StreetRecord and draw what lies in the view. Road
 * passes also collect street names, from which the base map's labels are chosen at its end. Flags,
 * colours, symbols and label lists live in the shared map_state(), where a break also switches
 * layers off.
 */
#include "mapview/map_redraw.h"

#include <algorithm>
#include <cstring>

#include "geocode/street_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_draw.h"
#include "mapview/map_graphics.h"
#include "mapview/map_icons.h"
#include "mapview/map_kart.h"
#include "mapview/map_markers.h"
#include "mapview/map_objects.h"
#include "mapview/map_orders.h"
#include "mapview/map_state.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/map_label_list.h"

namespace {

// The scale a start after this one restores, kept in the graphics environment record unless a
// focal point other than a route is saved; written only when it changed.
void map_keep_scale() {
  const MapState& m = map_state();
  std::uint8_t* g = env_state().grenv;
  // A focal point is saved and its six route characters are blank, so it is not a route: the scale
  // in the record stays as it is.
  if (grenv::word(g, grenv::kFocalSaved) != 0 && grenv::blank(g, grenv::kFocalRoute, 6)) return;
  if (grenv::dword(g, grenv::kScale) == m.view_scale) return;
  std::memcpy(g + grenv::kScale, &m.view_scale, 4);
  // The record in memory takes the new scale even with no graphics environment file open; only the
  // write to disk depends on the file.
  if (env_state().grenv_file != nullptr) map_write_graphics_env();
}

// Data source word 0 means the program's own map files; with another value map_draw_layers leaves
// the base map to the kart calls.
bool own_maps() { return grenv::word(env_state().grenv, grenv::kDataSource) == 0; }
bool broken() { return app_break_flag() != 0; }

// The band in the background colour, its text cells blank, as the kit keeps them.
void clear_band() {
  const MapState& m = map_state();
  constexpr int kCellHeight = 16;
  // On a screen 480 high the band covers rows 32 to 463, so the fill starts at text row 2 and is
  // (464 - 32) / 16 = 27 rows high. The max keeps the height from going negative on a very low
  // device.
  const int bottom = std::max<int>(kMapBandTop, m.device_h - kMapBandBelow);
  // The colour goes into both halves of the attribute byte, so the blank cells have the same
  // foreground and background.
  const std::uint8_t bg = static_cast<std::uint8_t>(m.colors.background & 0x0F);
  kit::fill(0, kMapBandTop / kCellHeight, m.device_w / 8, (bottom - kMapBandTop) / kCellHeight, ' ',
            static_cast<std::uint8_t>(bg << 4 | bg));
}

// A layer whose turn comes while the break flag is set is not drawn and stays off until the
// visibility rule sets it again.
bool turn(Layer layer) {
  // A reference, because a break has to clear the flag in the shared state, where the later tests
  // of the same layer read it.
  std::int16_t& flag = map_state().layers.w[layer];
  if (flag == 0) return false;
  if (broken()) {
    flag = 0;
    return false;
  }
  return true;
}

// Hands a finished run of one street name to the label cache. Clearing `active` makes a second
// call do nothing, so callers need not check whether a run is open.
void end_run(StreetLabelRun& run) {
  if (!run.active) return;
  map_street_label_collect(run.name, run.length(), run.flags, run.candidate);
  run.active = false;
}

// One street layer over one file: every decoded segment, polylines broken where a segment is
// not drawn.
struct StreetPass {
  std::int16_t layer;
  const ViewExtent& view;
  std::int16_t w, h;
  std::int32_t fx, fy;
  MapPen pen;
  // Kept from group to group: a name can come once, with the segments that follow giving points
  // only, so clearing it between groups would lose the name.
  StreetRecord r;
  // Owned by kvl_pass and shared by the passes over its files, so a run can go on from one file
  // into the next.
  StreetLabelRun& run;
  // The pass that draws the highlighted streets again over the highways: a main road is kept
  // as a street under its name and as a highway under its number, and the highway pass would
  // paint over the street's highlight.
  bool highlighted_only = false;
  // Set while the pen is not at the end of the previous segment, as at the start and after a
  // segment left out. The next one drawn then moves the pen and sets colour and style again.
  bool gap = true;
  // The world and screen points of the last segment drawn's end.
  std::int32_t last_lon = 0, last_lat = 0;
  MapScreenPoint last;

  StreetPass(std::int16_t l, const ViewExtent& v, std::int16_t width, std::int16_t height, StreetLabelRun& label_run)
      : layer(l), view(v), w(width), h(height), fx(0), fy(0), pen(width, height), run(label_run) {
    map_scale_factors(w, h, view, fx, fy);
    gcd_clear_street_record(r);
    // Fills the remembered screen point for longitude 0, latitude 0, so that it matches last_lon
    // and last_lat before any segment has been drawn.
    last = map_screen_point(fx, fy, w, h, view, last_lon, last_lat);
  }

  void segment(std::uint16_t g) {
    const MapState& m = map_state();
    // Highways and interstates share the same cells, and the name tells them apart: "I5" is an
    // interstate, "ST 2" a highway. Each follows its own layer flag, label flag, colour and line
    // style.
    const bool interstate = layer == kKvlLayerHighways && r.name_text[0] == 'I' && r.name_text[1] >= '0' &&
                            r.name_text[1] <= '9';
    bool draw = true, labels = false;
    switch (layer) {
      case kKvlLayerStreets: labels = m.layers[kLyStreetLabels] != 0; break;
      case kKvlLayerBoundaries: break;
      default:
        draw = m.layers[interstate ? kLyInterstates : kLyHighways] != 0;
        labels = m.layers[interstate ? kLyInterstateLabels : kLyHighwayLabels] != 0;
        break;
    }
    // The highlight alone decides here, in place of the layer flag. Labels are off because the
    // ordinary pass over the same streets has already offered them.
    if (highlighted_only) {
      draw = map_road_highlighted(r.name_text) != 0;
      labels = false;
    }
    // One end inside the view is enough. A segment that crosses the view with both ends outside is
    // left out, and the gap keeps the next one from being joined to it.
    if (!draw || !(map_in_view(view, r.start_lon, r.start_lat) || map_in_view(view, r.end_lon, r.end_lat))) {
      gap = true;
      return;
    }
    // A polyline's segment starts where the last one ended: its screen point is known.
    const MapScreenPoint a = r.start_lon == last_lon && r.start_lat == last_lat
                                 ? last
                                 : map_screen_point(fx, fy, w, h, view, r.start_lon, r.start_lat);
    const MapScreenPoint b = map_screen_point(fx, fy, w, h, view, r.end_lon, r.end_lat);
    // Replaced only after `a` has been taken, since `a` may be a copy of the old value.
    last = b;
    last_lon = r.end_lon;
    last_lat = r.end_lat;
    // Colour, style and label run are looked at only here, at the start of a connected stretch;
    // the segments that continue it keep what was set.
    if ((g & kGroupJumped) || gap) {
      pen.move(a);
      const bool highlighted = layer != kKvlLayerBoundaries && map_road_highlighted(r.name_text);
      // The highlight comes before the road's own class. Borders are never looked up among the
      // highlighted names.
      const std::int16_t colour = highlighted ? m.colors.overlay
                                  : interstate ? m.colors.freeway
                                  : layer == kKvlLayerStreets ? m.colors.street
                                  : layer == kKvlLayerBoundaries ? m.colors.state_border
                                                                 : m.colors.highway;
      const std::int16_t style = layer != kKvlLayerHighways ? m.styles.fixed_style1
                                 : interstate ? m.styles.street_style
                                              : m.styles.link_style;
      gk_set_color(colour);
      gk_line_style(style);
      // The same name after a jump carries on the open run, so two separate polylines named MAJOR
      // that follow each other give one label candidate, not two.
      if (labels && (!run.active || std::memcmp(run.name, r.name_text, sizeof run.name) != 0)) {
        end_run(run);
        map_label_run_start(run, r.name_text, a);
      }
      gap = false;
    }
    pen.line(b);
    if (labels && run.active) map_label_run_offer(run, m.zones, a, b, r.start_lat, r.start_lon, r.end_lat, r.end_lon);
  }

  bool record(const std::uint8_t* rec, int length) {
    const std::uint8_t* p = rec + kCellStreamOffset;
    const std::uint8_t* end = rec + length;
    while (p < end) {
      const std::uint16_t g = gcd_decode_street_record(r, p, end);
      const int n = g & kGroupLengthMask;
      // A group of length 0 ends the record; without this test `p` would stand still and the loop
      // would not end.
      if (n == 0) break;
      segment(g);
      p += n;
    }
    return true;
  }
};

// Whether a city or place gets its label: the label list's entry for its position decides
// (1 shows it), else the layer's label flag; never the position being erased.
bool point_label(char type, std::int32_t lat, std::int32_t lon, Layer flag, bool erased) {
  if (erased) return false;
  // Latitude first, then longitude, four bytes each: the label list finds an entry by these eight
  // bytes, so the order must match the one used when it was added.
  char key[8];
  std::memcpy(key, &lat, 4);
  std::memcpy(key + 4, &lon, 4);
  std::int16_t value = 0;
  // An entry wins over the flag both ways: value 0 hides the label with the layer's labels on,
  // value 1 shows it with them off.
  if (map_label_list('g', type, key, &value) == 1) return value == 1;
  return map_state().layers[flag] != 0;
}

void draw_point(const Icon* icon, std::int16_t x, std::int16_t y, const char name[20], bool with_label) {
  map_draw_icon(icon, x, y);
  if (!with_label) return;
  // The name is 20 characters padded with blanks and has no terminator, hence the extra byte. A
  // name of blanks only leaves the symbol without text.
  char text[21];
  std::memcpy(text, name, 20);
  text[20] = '\0';
  const int n = txt_rtrim(text, 20);
  if (n == 0) return;
  std::int16_t ih = 0, iw = 0;
  map_icon_size(icon, ih, iw);
  gk_text_colors(0, map_state().colors.background);
  // The text starts three pixels beyond the symbol's half width: for a symbol 11 wide at x = 100
  // that is 100 + 5 + 3 = 108.
  gk_text_pos(static_cast<gk_word>(x + iw / 2 + 3), static_cast<gk_word>(y + 4));
  gk_draw_text(text);
  gk_end_text();
}

// Walks the cells of one kind in every open map file and draws each point inside the view.
int point_pass(char kind, const ViewExtent& view, std::int16_t w, std::int16_t h) {
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  StreetRecord r;
  gcd_clear_street_record(r);
  for (KeyedFile* f : m.kvl.slots) {
    if (f == nullptr) continue;
    const int ended = map_walk_cells(f, kind, view, [&](const std::uint8_t* rec, int length) {
      const std::uint8_t* p = rec + kCellStreamOffset;
      const std::uint8_t* end = rec + length;
      while (p < end) {
        const std::uint16_t g = gcd_decode_street_record(r, p, end);
        if ((g & kGroupLengthMask) == 0) break;
        // Advanced before the tests below, so that a point skipped with `continue` is not decoded
        // again.
        p += g & kGroupLengthMask;
        if (!map_in_view(view, r.start_lon, r.start_lat)) continue;
        const Icon* icon = nullptr;
        Layer flag = kLyCityLabels;
        char type = 'c';
        bool erased = false;
        if (kind == kCellCity) {
          icon = m.icons.city.get();
          erased = m.erasers.city && m.erasers.city_at[0] == r.start_lat && m.erasers.city_at[1] == r.start_lon;
        } else {
          const Icon* by_class[4] = {m.icons.park.get(), m.icons.school.get(), m.icons.plane.get(), m.icons.jet.get()};
          // Unsigned, so that a negative character also counts as above 3 and is skipped instead
          // of indexing outside the four symbols.
          const auto place = static_cast<unsigned char>(r.feature_class);
          if (place > 3) continue;  // no such kind of place
          icon = by_class[place];
          flag = kLyPlaceLabels;
          type = 'p';
          erased = m.erasers.place && m.erasers.place_at[0] == r.start_lat && m.erasers.place_at[1] == r.start_lon;
        }
        const MapScreenPoint s = map_screen_point(fx, fy, w, h, view, r.start_lon, r.start_lat);
        // With no symbol loaded, map_draw_icon draws a marker in the current colour, which would
        // otherwise be whatever was set last.
        if (icon == nullptr) gk_set_color(0);
        draw_point(icon, static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y), r.name_text,
                   point_label(type, r.start_lat, r.start_lon, flag, erased));
      }
      return true;
    });
    // A break in one file also leaves out the files after it.
    if (ended) return 1;
  }
  return 0;
}

}  // namespace

void map_draw_remembered_road_labels(const ViewExtent& view, std::int16_t width, std::int16_t height) {
  const MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(width, height, view, fx, fy);
  const bool streets = m.layers[kLyStreets] != 0, highways = m.layers[kLyHighways] != 0,
             interstates = m.layers[kLyInterstates] != 0;
  auto draw = [&](const RoadLabelList& l) { map_draw_road_labels(l.entries, l.count, fx, fy, width, height, view); };
  if (streets) draw(m.road_labels[kRoadStreets]);
  if (highways) draw(m.road_labels[kRoadHighways]);
  if (interstates) draw(m.road_labels[kRoadInterstates]);
  // Chosen by the last base map, so a mode 2 redraw, which does not collect names, still has them
  // to draw.
  if (streets || highways || interstates) draw(m.auto_labels);
}

namespace {

int kvl_pass(std::int16_t layer, const ViewExtent& view, std::int16_t width, std::int16_t height,
             bool highlighted_only) {
  MapState& m = map_state();
  // A view without width or height has nothing to draw and returns 0, like a pass that ran to its
  // end.
  if (view.x_max == view.x_min || view.y_max == view.y_min) return 0;
  const char kind = layer == kKvlLayerStreets ? kCellStreet : kCellHighway;
  // An array of one lets the boundary file go through the same loop as the map slots; if it is not
  // open, its null entry is skipped.
  KeyedFile* boundary[1] = {m.kvl.boundary};
  KeyedFile* const* files = layer == kKvlLayerBoundaries ? boundary : m.kvl.slots;
  const int count = layer == kKvlLayerBoundaries ? 1 : kKvlSlots;
  StreetLabelRun run;
  int ended = 0;
  for (int i = 0; i < count && ended == 0; ++i) {
    if (files[i] == nullptr) continue;
    // One street record serves the whole pass over a file; each cell record starts afresh.
    StreetPass pass(layer, view, width, height, run);
    pass.highlighted_only = highlighted_only;
    ended = map_walk_cells(files[i], kind, view,
                           [&pass](const std::uint8_t* rec, int length) { return pass.record(rec, length); });
  }
  // The last run has no following name to close it. This also hands over what was gathered before
  // a break.
  end_run(run);
  return ended;
}

}  // namespace

int map_draw_kvl_layer(std::int16_t layer, const ViewExtent& view, std::int16_t width, std::int16_t height) {
  // The zones must fit this width and height before the pass starts, because each labelled segment
  // is offered against them.
  map_label_zones_set(map_state().zones, width, height);
  return kvl_pass(layer, view, width, height, false);
}

int map_draw_cities(const ViewExtent& view, std::int16_t width, std::int16_t height) {
  return point_pass(kCellCity, view, width, height);
}

int map_draw_places(const ViewExtent& view, std::int16_t width, std::int16_t height) {
  return point_pass(kCellPlace, view, width, height);
}

void map_draw_major_cities(const ViewExtent& view, std::int16_t width, std::int16_t height) {
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(width, height, view, fx, fy);
  for (KeyedFile* f : m.kvl.slots) {
    if (f == nullptr) continue;
    map_walk_major_cities(f, [&](const std::uint8_t* rec, int length) {
      // Tested before the copy below, so a record that is too short is passed over. These records
      // hold a plain StreetRecord after the key, not a stream of groups to decode.
      if (length < kMajorCityRecordSize) return true;
      StreetRecord r;
      std::memcpy(&r, rec + kMajorCityKeyLength, sizeof r);
      if (!map_in_view(view, r.start_lon, r.start_lat)) return true;
      const bool erased =
          m.erasers.major_city && m.erasers.major_city_at[0] == r.start_lat && m.erasers.major_city_at[1] == r.start_lon;
      const MapScreenPoint s = map_screen_point(fx, fy, width, height, view, r.start_lon, r.start_lat);
      if (m.icons.major_city == nullptr) gk_set_color(0);
      draw_point(m.icons.major_city.get(), static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y), r.name_text,
                 point_label('C', r.start_lat, r.start_lon, kLyMajorCityLabels, erased));
      return true;
    });
  }
}

void map_draw_layers(std::int16_t link_kind, std::int16_t location_kind, std::int16_t node_kind, const ViewExtent& view,
                     std::int16_t width, std::int16_t height, std::int16_t mode, std::int16_t rebuild) {
  MapState& m = map_state();
  gk_text_style(1, 1, 0, 0);
  m.last_draw = {link_kind, location_kind, node_kind, view, width, height, mode, rebuild};
  // Cleared first, or a break left from an earlier redraw would switch off the layers of this one.
  app_set_break_flag(0);
  const bool own = own_maps();
  // The routes first: a change of routes can widen the view that everything else is drawn in.
  map_refresh_routes(m.view);
  // map_redraw passes m.view itself as `view`, a reference, so a view widened by the routes is
  // already the one used from here on.
  map_plot_orders_for_redraw(view);
  if (!own) map_kart_set_view(view.y_min, view.y_max, view.x_min, view.x_max);

  if (mode == 0 || mode == 1) {
    clear_band();
    // Must come before the road passes, which fill the cache that map_street_labels_choose reads
    // once they are done.
    map_street_labels_reset();
    if (m.layers[kLyBoundaries] != 0 && own) map_draw_kvl_layer(kKvlLayerBoundaries, view, width, height);
    // turn() stands before `own` so that a break clears the flag even when the base map does not
    // come from the own files.
    if (turn(kLyStreets) && own) map_draw_kvl_layer(kKvlLayerStreets, view, width, height);
    if (m.layers[kLyInterstates] != 0 || m.layers[kLyHighways] != 0) {
      // One pass draws both kinds of road, so a break switches both flags off together.
      if (broken()) {
        m.layers[kLyInterstates] = m.layers[kLyHighways] = 0;
      } else if (own) {
        map_draw_kvl_layer(kKvlLayerHighways, view, width, height);
        // Runs after the highways, so the highlighted streets end up on top of them.
        if (m.layers[kLyStreets] != 0 && m.highlighted.count > 0 && !broken())
          kvl_pass(kKvlLayerStreets, view, width, height, true);
      }
    }
    if (own) map_street_labels_choose(m.auto_labels, view);
  }
  if (turn(kLyCities) && own) map_draw_cities(view, width, height);
  if (turn(kLyMajorCities) && own) map_draw_major_cities(view, width, height);
  if (turn(kLyPlaces) && own) map_draw_places(view, width, height);
  if (broken()) {
    // Whatever the objects' screen positions were, they are not the ones on the screen now.
    map_cache_reset(0);
    // Leaving here also skips map_keep_scale, so the scale in the record stays as it was. A break
    // in the later layers still reaches it.
    return;
  }
  if (own) map_draw_remembered_road_labels(view, width, height);
  if (!own) {
    map_kart_draw(static_cast<std::int16_t>(m.thresholds.t[kThKartWord68]));
    // With the kart as source the borders follow its drawing, whereas on the own maps they lie
    // beneath the streets.
    if (m.layers[kLyBoundaries] != 0) map_draw_kvl_layer(kKvlLayerBoundaries, view, width, height);
  }

  // The objects of the environment. The cache holds the network and the locations as they were
  // drawn for this view; routes and orders are drawn from their lists in every case.
  if (rebuild == 0 && map_cache_active()) {
    map_redraw_overlays(m.layers[kLyLocations] != 0, m.layers[kLyLocationNodeLines] != 0);
  } else {
    // With `rebuild` 0 but no active cache, the layers are drawn anew without these resets.
    if (rebuild != 0) {
      map_cache_reset(0);
      map_cache_reset(1);
    }
    if (turn(kLyNetwork)) map_draw_network(link_kind, node_kind, view, width, height);
    if (turn(kLyLocations)) map_draw_locations(location_kind, m.layers[kLyLocationNodeLines] != 0, view, width, height);
  }
  if (!broken()) {
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(width, height, view, fx, fy);
    map_trace_draw(fx, fy, width, height, view);
  }
  if (turn(kLyRoutes)) map_draw_routes(m.label_kinds[3], view, width, height);
  if (turn(kLyOrders)) map_draw_orders(view, width, height);
  if (m.layers[kLyNetwork] != 0 || m.layers[kLyStreets] != 0) map_overlay_draw();
  // A break may have left the cache half filled. Once it is reset, the next redraw with `rebuild`
  // 0 draws the network and locations in full instead of relying on it.
  if (broken()) map_cache_reset(0);
  map_keep_scale();
}

void map_redraw(std::int16_t, std::int16_t mode, std::int16_t rebuild, std::int16_t draw) {
  MapState& m = map_state();
  // Done even when `draw` is 0, so a caller can use this function just to fix the viewport.
  map_band_viewport();
  if (draw == 0) return;
  if (grenv::word(env_state().grenv, grenv::kMapOn) != 0) {
    map_draw_layers(m.label_kinds[0], m.label_kinds[1], m.label_kinds[2], m.view, m.device_w, m.device_h, mode,
                    rebuild);
  } else {
    clear_band();
  }
}

void map_draw_link_marker(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool highlighted,
                          std::int16_t line_style) {
  const MapState& m = map_state();
  gk_set_color(highlighted ? m.colors.pick_highlight : m.colors.link);
  gk_line_style(line_style);
  gk_move_to(x1, y1);
  gk_line_to(x2, y2);
  // The markers follow the line so that they lie over its ends, and they keep the node colour even
  // when the link is highlighted.
  gk_set_color(m.colors.node);
  const gk_word kind = 3;
  gk_move_to(x1, y1);
  gk_marker(kind);
  gk_move_to(x2, y2);
  gk_marker(kind);
}
