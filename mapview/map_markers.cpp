/*
 * Draws what lies on top of the base map: overlay segments, the traced path, and location and node
 * markers with their labels. Overlay points are kept in map_state() as device pixels, so they are
 * bound to the view and device size they were made for and dropped when either changes. Drawing
 * that narrows the viewport puts the map band back afterwards through map_band_viewport.
 */
#include "mapview/map_markers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_draw.h"
#include "mapview/map_icons.h"
#include "mapview/map_state.h"
#include "shell/dlg_mouse.h"

namespace {

// The text starts 6 pixels right of the point and 4 below it, clear of the marker's centre.
void label(std::int16_t x, std::int16_t y, const char* text, std::int16_t kind, std::int16_t foreground) {
  if (kind == kNoLabel || text == nullptr || text[0] == '\0') return;
  gk_text_colors(foreground, map_state().colors.background);
  gk_text_pos(static_cast<gk_word>(x + 6), static_cast<gk_word>(y + 4));
  gk_draw_text(text);
  gk_end_text();
}

}  // namespace

void map_overlay_clear() { map_state().overlay.count = 0; }

void map_overlay_bind_view() {
  MapState& m = map_state();
  m.overlay.view = m.view;
  m.overlay.w = m.device_w;
  m.overlay.h = m.device_h;
}

void map_overlay_follow_view() {
  const MapState& m = map_state();
  const Overlay& o = m.overlay;
  // Pixel positions mean nothing in another view, so any difference empties the list and binds it
  // to the present view.
  if (std::memcmp(&o.view, &m.view, sizeof o.view) != 0 || o.w != m.device_w || o.h != m.device_h) {
    map_overlay_clear();
    map_overlay_bind_view();
  }
}

bool map_overlay_append(std::int16_t x, std::int16_t y, std::uint16_t flags) {
  // Comes before the count is read, so the first point after a change of view starts a new list at
  // entry 0.
  map_overlay_follow_view();
  Overlay& o = map_state().overlay;
  // A full list refuses the point and keeps what it has.
  if (o.count < 0 || o.count >= kOverlayMax) return false;
  o.entries[o.count++] = {x, y, flags};
  return true;
}

void map_overlay_draw() {
  map_overlay_follow_view();
  const MapState& m = map_state();
  const Overlay& o = m.overlay;
  gk_set_color(m.colors.overlay);
  const int n = std::clamp<int>(o.count, 0, kOverlayMax);  // a count restored from a damaged state
  for (int i = 0; i < n; ++i) {
    const OverlaySegment& e = o.entries[i];
    // Style 5 wins when both flags are set; with neither the line has style 1.
    const gk_word style = (e.flags & kOverlayStyle5) ? 5 : (e.flags & kOverlayStyle3) ? 3 : 1;
    gk_line_style(style);
    // A list should begin with a move entry, else its first line starts wherever the pen was left.
    if (e.flags & kOverlayMove) gk_move_to(e.x, e.y);
    else gk_line_to(e.x, e.y);
  }
}

std::int16_t map_trace_draw(std::int32_t fx, std::int32_t fy, std::int16_t w, std::int16_t h, const ViewExtent& view) {
  const MapState& m = map_state();
  // 20 tells the caller that tracing is off; 0 is returned otherwise, even for a path without
  // points.
  if (m.trace.on == 0) return 20;
  gk_set_color(m.colors.traced_path);
  gk_line_style(m.styles.route_style);
  MapPen pen(w, h);
  bool first = true;
  // Each point holds its longitude first, the order map_screen_point takes.
  for (const auto& [x, y] : m.trace.points) {
    const MapScreenPoint p = map_screen_point(fx, fy, w, h, view, x, y);
    if (first) pen.move(p);
    else pen.line(p);
    first = false;
  }
  return 0;
}

void map_draw_location_marker(std::int16_t x, std::int16_t y, bool highlight, const char* text, std::int16_t kind) {
  const MapState& m = map_state();
  const Icon* icon = m.icons.location.get();
  if (icon == nullptr) gk_set_color(m.colors.label_text);
  map_draw_icon(icon, x, y);
  if (highlight) {
    // The seed fill is held inside the symbol's box: at a transparent centre it would
    // otherwise take the whole map background.
    std::int16_t ih = 0, iw = 0;
    map_icon_size(icon, ih, iw);
    const gk_word left = static_cast<gk_word>(x - (iw >> 1)), top = static_cast<gk_word>(y - (ih >> 1));
    const gk_word band_top = kMapBandTop, band_bottom = static_cast<gk_word>(m.device_h - kMapBandBelow - 1);
    const gk_word frame = -1;
    // The symbol's box is cut to the map band, so that a marker at its edge cannot fill into the
    // menu bar or status line.
    gk_set_viewport(left, std::max(top, band_top), static_cast<gk_word>(left + iw - 1),
                    std::min(static_cast<gk_word>(top + ih - 1), band_bottom), frame, frame);
    gk_move_to(x, y);
    gk_fill_at(m.colors.pick_highlight);
    // Without this, later drawing would stay clipped to the symbol's box.
    map_band_viewport();
  }
  label(x, y, text, kind, 1);
}

void map_draw_node_marker(std::int16_t x, std::int16_t y, bool highlight, const char* text, std::int16_t kind) {
  const MapState& m = map_state();
  gk_set_color(highlight ? m.colors.pick_highlight : m.colors.node);
  gk_move_to(x, y);
  // The pointer stays hidden until both marker and label are drawn, so neither is painted over it.
  dlg_mouse_hide();
  gk_marker(m.styles.marker_kind);
  label(x, y, text, kind, m.colors.node);
  dlg_mouse_show();
}

// The corners may come in any order and both count as inside. From (0, 0) to (15, 9) is 16 by 10
// pixels: (2 + 2) * 4 * 10 + 6 = 166.
std::size_t map_rect_save_size(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const std::size_t w = static_cast<std::size_t>(std::abs(int{x2} - int{x1})) + 1;
  const std::size_t h = static_cast<std::size_t>(std::abs(int{y2} - int{y1})) + 1;
  return ((w >> 3) + 2) * 4 * h + 6;
}

void map_band_viewport() {
  const MapState& m = map_state();
  gk_word x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The band's last row is the one above the status line: the kernel's viewport includes both
  // corners, so the corner at the height less 16 would take the status line's first row.
  const gk_word top = kMapBandTop, right = m.device_w, bottom = static_cast<gk_word>(m.device_h - kMapBandBelow - 1);
  const gk_word left = 0;
  gk_convert_point(left, top, x1, y1);
  gk_convert_point(right, bottom, x2, y2);
  const gk_word frame = -1;
  gk_set_viewport(x1, y1, x2, y2, frame, frame);
}
