/*
 * Finds the names of the roads at a screen pixel and highlights a road by its name. For a pixel,
 * the class of the road drawn there picks the kind of cell to read, and the cell's segments are
 * measured against the point to keep the two nearest names. For a highlight, the dialog yields a
 * kind and a 20-character name, which is remembered and then drawn over the map wherever segments
 * of that name are in view. Both paths read the open map files in map_state().kvl and decode the
 * same packed street records.
 */
#include "mapview/map_highlight.h"

#include <algorithm>
#include <cstring>

#include "geocode/street_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_cache.h"
#include "mapview/map_draw.h"
#include "mapview/map_labels.h"
#include "mapview/map_picks.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/frm_language.h"

namespace {

// World differences are taken in 16 bits, as the distances within one cell need no more.
std::uint16_t delta(std::int32_t a, std::int32_t b) {
  // The larger value comes first, so the order of the arguments does not matter. A difference of
  // 65536 or more would wrap, 70000 giving 4464, so both points have to be close together.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(a > b ? a - b : b - a));
}

// Interstates and highways share the highway cells, so only the class of the name tells them
// apart; a street cell's record fits whatever its name.
bool kind_fits(char kind, const char name[20]) {
  const int cls = map_road_name_class(name);
  return kind == 's' || (kind == 'i' && cls == 1) || (kind == 'h' && cls != 1);
}

// Keeps the nearest name in slot 0 and the runner-up in slot 1. From distances 5 and 9, a new name
// at 3 gives 3 and 5, while one at 7 gives 5 and 7.
void take(StreetsAtPoint& out, const char name[20], std::uint16_t f) {
  if (f < out.distance[0]) {
    if (out.distance[0] < out.distance[1]) {
      std::memcpy(out.name[1], out.name[0], 20);
      out.distance[1] = out.distance[0];
    }
    std::memcpy(out.name[0], name, 20);
    out.distance[0] = f;
  } else if (f < out.distance[1] && std::memcmp(name, out.name[0], 20) != 0) {
    // Reached only by a name other than the one in slot 0, so a farther segment of the nearest
    // road does not take the second place. A different name at the same distance as slot 0 lands
    // here too.
    std::memcpy(out.name[1], name, 20);
    out.distance[1] = f;
  }
}

// Every record of the one cell of `kind` holding the world point, in one file.
bool search_cell(KeyedFile* file, char kind, std::int32_t wx, std::int32_t wy, StreetsAtPoint& out) {
  std::int32_t lat_s = 0, lon_s = 0;
  // Latitude comes from the world y and longitude from the world x; the cell key takes them in
  // that order.
  map_to_arc_seconds(wy, lat_s);
  map_to_arc_seconds(wx, lon_s);
  char key[kCellKeyLength];
  if (kind == 's') map_street_cell_key(lat_s, lon_s, key);
  else map_highway_cell_key(lat_s, lon_s, key);
  bool found = false;
  StreetRecord r;
  map_read_records(file, key, kCellKeyLength, [&](const std::uint8_t* rec, int length) {
    // The same record is decoded into again and again, so it is cleared at the start of each
    // stream to keep out values from the stream before.
    gcd_clear_street_record(r);
    const std::uint8_t* p = rec + kCellStreamOffset;
    const std::uint8_t* end = rec + length;
    while (p < end) {
      const std::uint16_t g = gcd_decode_street_record(r, p, end);
      const int n = g & kGroupLengthMask;
      // A length of zero would leave `p` where it is and the loop would not end.
      if (n == 0) break;
      // Moved on before the tests below, because their `continue` would otherwise decode the same
      // group again.
      p += n;
      // Nearness is the detour through the point: the way to both ends less the segment's own
      // length. For a segment 10 long, a point in its middle gives 5 + 5 - 10 = 0, and a point 12
      // to the side of the middle gives 13 + 13 - 10 = 16.
      const std::int32_t d1 = map_distance(delta(r.start_lon, wx), delta(r.start_lat, wy));
      const std::int32_t d2 = map_distance(delta(r.end_lon, wx), delta(r.end_lat, wy));
      const std::int32_t d = map_distance(delta(r.start_lon, r.end_lon), delta(r.start_lat, r.end_lat));
      // Rounding can make a point on the segment come out short of it: that is no distance.
      const std::int32_t f = std::max(d1 + d2 - d, 0);
      if (f >= kStreetsNear || !kind_fits(kind, r.name_text)) continue;
      found = true;
      take(out, r.name_text, static_cast<std::uint16_t>(f));
    }
    return true;
  });
  return found;
}

}  // namespace

int map_streets_at_point(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                         StreetsAtPoint& out) {
  // Cleared before the first return, so the caller gets empty names even when no road is drawn at
  // the pixel.
  std::memset(out.name, 0, sizeof out.name);
  out.distance[0] = out.distance[1] = kStreetsNone;
  const char kind = map_road_class_at_pixel(x, y);
  if (kind == 0) return 0;
  std::int32_t wx = 0, wy = 0;
  map_screen_to_world(x, y, wx, wy, view, w, h);
  // Every open map file: an area whose file sits in a later slot has its streets too.
  auto search = [&](char k) {
    // Stops at the first file with a match, so both names come from the same file.
    for (KeyedFile* f : map_state().kvl.slots)
      if (f != nullptr && search_cell(f, k, wx, wy, out)) return true;
    return false;
  };
  // A main road is kept both as a street under its name and as a highway under its number, and
  // the highway is drawn over the street: under a highway pixel a street at the point gives the
  // name, which is what a node there is called.
  if (kind != 's') {
    if (search('s')) return 1;
    std::memset(out.name, 0, sizeof out.name);
    out.distance[0] = out.distance[1] = kStreetsNone;
  }
  // Reached for a street pixel, or for a main road with no street record near the point; the name
  // then comes from the highway cell.
  return search(kind) ? 1 : 0;
}

int map_streets_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                   char* first20, char* second20) {
  StreetsAtPoint s;
  const int found = map_streets_at_point(x, y, view, w, h, s);
  // Exactly 20 characters go to each buffer, without a terminating zero. With nothing found both
  // are all blanks.
  for (int i = 0; i < 20; ++i) {
    first20[i] = s.name[0][i] == '\0' ? ' ' : s.name[0][i];
    second20[i] = s.name[1][i] == '\0' ? ' ' : s.name[1][i];
  }
  return found;
}

void map_highlight_add(const char name[20]) {
  HighlightList& l = map_state().highlighted;
  int n = std::clamp<int>(l.count, 0, kHighlightMax);
  // A full list drops its oldest name: the others move down one place and the new one goes last,
  // so the count stays at kHighlightMax. A name already in the list is added again.
  if (n == kHighlightMax) {
    std::memmove(l.names[0], l.names[1], sizeof l.names[0] * (kHighlightMax - 1));
    --n;
  }
  std::memcpy(l.names[n], name, 20);
  l.count = static_cast<std::int16_t>(n + 1);
}

void map_highlight_road_named(char kind, const char name[20]) {
  MapState& m = map_state();
  map_highlight_add(name);
  // Callers need not tell interstates from highways: any kind but 's' is split here by the class
  // of the name, which then decides the label list, the layer and the line style.
  const bool interstate = kind != 's' && map_road_name_class(name) == 1;
  RoadLabelList& labels = m.road_labels[kind == 's' ? kRoadStreets : interstate ? kRoadInterstates : kRoadHighways];
  const Layer layer = kind == 's' ? kLyStreets : interstate ? kLyInterstates : kLyHighways;
  if (m.layers[layer] == 0) return;  // highlighted once the layer shows

  const ViewExtent& view = m.view;
  const std::int16_t w = m.device_w, h = m.device_h;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  // The styles follow the scale. At a scale of 60 in miles an interstate is drawn with style 5, a
  // highway with 3 and a street with 1.
  const std::int16_t style = kind == 's' ? m.styles.fixed_style1 : interstate ? m.styles.street_style : m.styles.link_style;
  const std::int16_t overlay_type = kind == 's' ? 1 : 3;
  // Hidden only after the layer test has passed, so each hide is matched by the show at the end.
  dlg_mouse_hide();
  StreetRecord r;
  for (KeyedFile* f : m.kvl.slots) {
    if (f == nullptr) continue;
    map_walk_cells(f, kind == 's' ? kCellStreet : kCellHighway, view, [&](const std::uint8_t* rec, int length) {
      gk_set_color(m.colors.overlay);
      gk_line_style(style);
      MapPen pen(w, h);
      gcd_clear_street_record(r);
      int inside = 0;
      const std::uint8_t* p = rec + kCellStreamOffset;
      const std::uint8_t* end = rec + length;
      while (p < end) {
        const std::uint16_t g = gcd_decode_street_record(r, p, end);
        const int n = g & kGroupLengthMask;
        if (n == 0) break;
        p += n;
        // All 20 bytes have to match, so the name must be in the same case and padding as in the
        // records.
        if (std::memcmp(r.name_text, name, 20) != 0) continue;
        const bool a_in = map_in_view(view, r.start_lon, r.start_lat), b_in = map_in_view(view, r.end_lon, r.end_lat);
        // One end in view is enough for the segment to be drawn; the part outside is cut off when
        // it goes into the overlay.
        if (!a_in && !b_in) continue;
        const MapScreenPoint a = map_screen_point(fx, fy, w, h, view, r.start_lon, r.start_lat);
        const MapScreenPoint b = map_screen_point(fx, fy, w, h, view, r.end_lon, r.end_lat);
        pen.move(a);
        pen.line(b);
        std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (map_clip_segment(a, b, w, h, x1, y1, x2, y2)) map_overlay_add_segment(x1, y1, x2, y2, overlay_type);
        // Counts the segments lying wholly in view and adds a label at the second, so a cell
        // record gives one label at most, and none if it has a single such segment.
        if (a_in && b_in && ++inside == 2) map_road_labels_append(labels, r);
      }
      return true;
    });
  }
  map_draw_road_labels(labels.entries, labels.count, fx, fy, w, h, view);
  dlg_mouse_show();
}

void map_highlight_road() {
  // Both radio fields work on this one variable; 1 leads to 'h' and the starting value 0 to 's'.
  std::int16_t choice = 0;
  char name[25];
  // The form field is 24 characters wide, so it starts as 24 blanks and a terminating zero.
  std::memset(name, ' ', sizeof name);
  name[24] = '\0';
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "@p[1,2][@p[1,3]@fd[#]@p[1,4]] Street", &choice, &kit::radio_field, "Space bar toggles") &&
            frm_printf(r, "@p[1,14][@p[1,15]@fd[#]@p[1,16]] Hwy/Interstate", &choice, &kit::radio_field,
                       "Space bar toggles") &&
            frm_printf(r, "@p[3,2]Name@p[3,7]@fd3[@[24,#]]", name, &kit::string_field, "Enter the name of the road",
                       nullptr, "U") &&
            frm_printf(r, "@p[5,4]@fd2[  OK  ]", nullptr, &dlg_button_class, "Highlight the road", "1") &&
            frm_printf(r, "@p[5,20]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Highlighting", "0");
  if (!ok) return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Highlight Road ", 8, 32, kHighlightHelp);
  r->special_keys = dlg_common_keys;
  kit::form_load_all(*r);
  const int result = kit::form_run(*r);
  // The fields are copied back before the form is closed, and only after OK; after any other
  // result nothing is highlighted.
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  if (result != 1) return;
  char road[20];
  // Brings the entry into the form the 20-byte comparison needs: "Main St" becomes "MAIN ST" and
  // 13 blanks. Characters past the twentieth are dropped.
  for (int i = 0; i < 20; ++i) road[i] = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 'a' + 'A') : name[i] == '\0' ? ' ' : name[i];
  map_highlight_road_named(choice == 1 ? 'h' : 's', road);
}
