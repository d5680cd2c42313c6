/*
 * Chooses which roads get a name label in a redraw and draws those labels. The device is cut into
 * a grid of zones; a run of one road's segments keeps, for each zone, the segment nearest its
 * centre, and the finished run goes into a cache in map_state() ordered by weight. The choice
 * walks that cache and fills a RoadLabelList, whose entries are then projected and drawn as
 * shields or plain text. The calls must come in order: reset, then start, offer and collect for
 * each run, then choose, which sees just the roads collected so far.
 */
#include "mapview/map_labels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "geocode/street_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_icons.h"
#include "mapview/map_markers.h"
#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "process/app_process.h"

// The divisions drop the remainder. On a 640 by 480 device both zone sizes are 160, and zone 5
// (row 1, column 1) has its centre at (240, 240).
void map_label_zones_set(LabelZones& z, std::int16_t width, std::int16_t height) {
  z.width = width;
  z.height = height;
  z.zone_w = static_cast<std::int16_t>(width / 4);
  z.zone_h = static_cast<std::int16_t>(height / 3);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      const int i = 4 * row + column;
      z.cx[i] = static_cast<std::int16_t>(z.zone_w / 2 + column * z.zone_w);
      z.cy[i] = static_cast<std::int16_t>(z.zone_h / 2 + row * z.zone_h);
    }
  }
}

int map_label_zone_of(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int16_t zone_w,
                      std::int16_t zone_h, std::int16_t width, std::int16_t height) {
  const std::int64_t x = (x1 + x2) / 2, y = (y1 + y2) / 2;
  // An unset LabelZones has zone sizes of 0, so this test must come before the divisions below.
  if (zone_w <= 0 || zone_h <= 0 || x < 0 || y < 0 || x >= width || y >= height) return -1;
  // A label there would stand under the menu bar or the status line.
  if (y < kMapBandTop || y >= height - kMapBandBelow) return -1;
  const std::int64_t column = x / zone_w, row = y / zone_h;
  // A device whose size is not a multiple of 4 or 3 leaves a few pixels past the last zone.
  if (column > 3 || row > 2) return -1;
  // With zones of 160 by 160 a midpoint at (500, 200) is in column 3, row 1: zone 7.
  return static_cast<int>(column + 4 * row);
}

// The zone indexes the centres unchecked, so a caller must first rule out the -1 of
// map_label_zone_of.
std::int64_t map_label_zone_distance(const LabelZones& z, int zone, std::int64_t x1, std::int64_t y1,
                                     std::int64_t x2, std::int64_t y2) {
  return std::llabs(z.cy[zone] - (y1 + y2) / 2) + std::llabs(z.cx[zone] - (x1 + x2) / 2);
}

// Measured between the run's two ends alone: bends add nothing, and a road that returns to its
// start has length 0.
std::int64_t StreetLabelRun::length() const { return std::llabs(end.x - start.x) + std::llabs(end.y - start.y); }

// Must precede the first offer: a run fresh from its constructor has best distances of 0, which no
// segment can beat. Old candidates are left in place, since a flag of 0 marks them as unused.
void map_label_run_start(StreetLabelRun& run, const char name[20], MapScreenPoint first) {
  run.active = true;
  std::memcpy(run.name, name, sizeof run.name);
  run.start = run.end = first;
  for (int i = 0; i < kLabelZones; ++i) {
    run.best[i] = kZoneNoDistance;
    run.flags[i] = 0;
  }
}

void map_label_run_offer(StreetLabelRun& run, const LabelZones& z, MapScreenPoint a, MapScreenPoint b,
                         std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2) {
  // Moved before the zone test, so that segments off the device still count towards the run's
  // length.
  run.end = b;
  const int zone = map_label_zone_of(a.x, a.y, b.x, b.y, z.zone_w, z.zone_h, z.width, z.height);
  if (zone < 0) return;
  const std::int64_t d = map_label_zone_distance(z, zone, a.x, a.y, b.x, b.y);
  // A tie keeps the earlier segment: of distances 40, 25 and 25 the second one stays.
  if (d >= run.best[zone]) return;
  run.best[zone] = d;
  run.flags[zone] = 1;
  // Latitudes and longitudes are kept, not pixels, because the chosen label is projected again
  // when it is drawn.
  std::int32_t* c = run.candidate[zone];
  c[0] = lat1, c[1] = lon1, c[2] = lat2, c[3] = lon2;
}

int map_road_highlighted(const char name[20]) {
  const HighlightList& h = map_state().highlighted;
  // The count is forced into the array's range before it bounds the loop. Names then match on all
  // 20 bytes, padding included.
  const int n = h.count < 0 ? 0 : h.count > kHighlightMax ? kHighlightMax : h.count;
  for (int i = 0; i < n; ++i)
    if (std::memcmp(h.names[i], name, 20) == 0) return 1;
  return 0;
}

// ---- Street labels --------------------------------------------------------------------------

namespace {

std::int32_t saturated(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

// Roads that are never labelled by the redraw: secondary and primary roads by their class word
// in the name, and roads nobody knows the name of.
bool unlabelled(const char name[20]) {
  // The class word is looked for at a fixed place, with its blanks, as in "CO  SEC 5". UNKNOWN is
  // tested as a prefix, so "UNKNOWN ROAD" is refused too.
  return std::memcmp(name + 3, " SEC ", 5) == 0 || std::memcmp(name + 3, " PRIM ", 6) == 0 ||
         std::memcmp(name, "UNKNOWN", 7) == 0;
}

}  // namespace

// Without this a road would go on gaining weight from redraw to redraw, since collecting adds to
// an entry of the same name.
void map_street_labels_reset() {
  StreetLabelCache& c = map_state().street_cache;
  c.count = 0;
  for (StreetLabelCacheEntry& e : c.entries) e.weight = 0;
}

std::int32_t map_road_class_weight(int road_class) {
  return road_class == 1 ? 20 : road_class >= 2 && road_class <= 4 ? 10 : 1;
}

void map_street_label_collect(const char name[20], std::int64_t length, const std::uint8_t flags[kLabelZones],
                              const std::int32_t candidates[kLabelZones][4]) {
  if (unlabelled(name)) return;
  StreetLabelCacheEntry e{};
  bool any = false;
  for (int z = 0; z < kLabelZones; ++z) {
    e.flags[z] = flags[z] != 0 ? 1 : 0;
    any = any || e.flags[z] != 0;
    std::memcpy(e.candidate[z], candidates[z], sizeof e.candidate[z]);
  }
  // A run that offers no zone ends here, before the merge, so its length is not added to an entry
  // the road already has.
  if (!any) return;
  std::memcpy(e.name, name, sizeof e.name);
  // The length is saturated before the product, which then fits easily in 64 bits, and the product
  // is saturated again.
  e.weight = saturated(std::int64_t{saturated(length)} * map_road_class_weight(map_road_name_class(name)));

  StreetLabelCache& c = map_state().street_cache;
  int n = std::clamp<int>(c.count, 0, kStreetLabelCacheMax);
  for (int i = 0; i < n; ++i) {
    StreetLabelCacheEntry& old = c.entries[i];
    if (std::memcmp(old.name, name, sizeof old.name) != 0) continue;
    e.weight = saturated(std::int64_t{e.weight} + old.weight);
    for (int z = 0; z < kLabelZones; ++z) {
      // Where both runs offer a zone, the older candidate wins; the distances are no longer known
      // here.
      if (old.flags[z] == 0) continue;
      e.flags[z] = 1;
      std::memcpy(e.candidate[z], old.candidate[z], sizeof e.candidate[z]);
    }
    // The old entry is taken out and the merged one inserted afresh below, because its greater
    // weight may move it forward.
    std::memmove(&c.entries[i], &c.entries[i + 1], sizeof(StreetLabelCacheEntry) * static_cast<std::size_t>(n - i - 1));
    --n;
    break;
  }
  // Stops at the first weight that is not greater, so a new entry goes before older ones of equal
  // weight.
  int at = 0;
  while (at < n && c.entries[at].weight > e.weight) ++at;
  // Reached just when 50 other roads weigh more. A merged road cannot be lost here, as its removal
  // left at most 49.
  if (at >= kStreetLabelCacheMax) {
    c.count = static_cast<std::int16_t>(n);
    return;  // every cached road weighs more
  }
  // In a full cache the last entry is left out of the move and so overwritten: with 50 entries and
  // place 10, 39 of them move.
  const int moved = std::min(n, kStreetLabelCacheMax - 1) - at;
  if (moved > 0)
    std::memmove(&c.entries[at + 1], &c.entries[at], sizeof(StreetLabelCacheEntry) * static_cast<std::size_t>(moved));
  c.entries[at] = e;
  c.count = static_cast<std::int16_t>(std::min(n + 1, kStreetLabelCacheMax));
}

namespace {

// A road the user labelled, with that label in the view, gets no second label from the redraw.
bool remembered_in_view(const char name[20], const ViewExtent& view) {
  for (const RoadLabelList& l : map_state().road_labels) {
    for (int i = 0; i < std::clamp<int>(l.count, 0, kRoadLabelMax); ++i) {
      const RoadLabelEntry& e = l.entries[i];
      if (std::memcmp(e.name, name, sizeof e.name) != 0) continue;
      // Summed in 64 bits against overflow. map_draw_road_labels takes the same midpoint, so both
      // agree on whether a label is in the view.
      const std::int32_t lat = static_cast<std::int32_t>((std::int64_t{e.lat1} + e.lat2) / 2);
      const std::int32_t lon = static_cast<std::int32_t>((std::int64_t{e.lon1} + e.lon2) / 2);
      if (map_in_view(view, lon, lat)) return true;
    }
  }
  return false;
}

}  // namespace

void map_street_labels_choose(RoadLabelList& out, const ViewExtent& view) {
  const StreetLabelCache& c = map_state().street_cache;
  bool taken[kLabelZones] = {};
  out.count = 0;
  const int n = std::clamp<int>(c.count, 0, kStreetLabelCacheMax);
  for (int i = 0; i < n && out.count < kStreetLabelsMax; ++i) {
    const StreetLabelCacheEntry& e = c.entries[i];
    if (remembered_in_view(e.name, view)) continue;
    // Heavier roads pick first and no pick is revisited. If A offers zones 0 and 5 and B just 0, A
    // takes 0 and B gets no label.
    for (int z = 0; z < kLabelZones; ++z) {
      if (e.flags[z] == 0 || taken[z]) continue;
      taken[z] = true;
      RoadLabelEntry& r = out.entries[out.count++];
      std::memset(&r, 0, sizeof r);
      std::memcpy(r.name, e.name, sizeof r.name);
      r.lat1 = e.candidate[z][0], r.lon1 = e.candidate[z][1];
      r.lat2 = e.candidate[z][2], r.lon2 = e.candidate[z][3];
      break;
    }
  }
}

// The first character is taken even when blank: "US 101" gives " 101", while "I80/94" gives "80".
int map_road_shield_number(const char name[20], char out[5]) {
  const int start = name[1] >= '0' && name[1] <= '9' ? 1 : 2;
  int n = 0;
  while (n < 4 && start + n < 20) {
    const char ch = name[start + n];
    if (ch == '\0' || (n > 0 && (ch == '/' || ch == ' '))) break;
    out[n++] = ch;
  }
  out[n] = '\0';
  return n;
}

namespace {

// Rows top to below (exclusive) lie in the map band, clear of the menu bar and the status line.
bool in_band(int top, int below) {
  return top >= kMapBandTop && below <= map_state().device_h - kMapBandBelow;
}

}  // namespace

void map_draw_road_name(const char name[20], std::int16_t x, std::int16_t y) {
  const MapState& m = map_state();
  const int cls = map_road_name_class(name);
  gk_text_style(1, 1, 0, 0);
  if (cls == 5) {
    char text[21];
    // The name has no terminator of its own, so it is copied into a buffer with room for one.
    std::memcpy(text, name, 20);
    text[20] = '\0';
    if (txt_rtrim(text, 20) == 0) return;
    gk_word tw = 0, th = 0;
    gk_text_extent(text, tw, th);
    // The text position is its lowest row, so the text covers rows y - th + 1 to y.
    if (!in_band(y - th + 1, y + 1)) return;
    gk_text_colors(0, m.colors.background);
    gk_text_pos(x, y);
    gk_draw_text(text);
    gk_end_text();
    return;
  }
  char number[5];
  const int digits = map_road_shield_number(name, number);
  // A leading blank counts as a digit here, so "US 101" takes the big shield and "I 405" the small
  // one. Class 5 has returned already, which leaves classes 1 to 4 for the index.
  const Icon* icon = digits <= 3 ? m.icons.shields[cls - 1].get() : m.icons.big_shields[cls - 1].get();
  std::int16_t ih = 0, iw = 0;
  map_icon_size(icon, ih, iw);
  const int left = x - iw / 2, top = y - ih / 2;
  if (left <= 0 || !in_band(top, top + ih) || left + iw > m.device_w) return;
  map_draw_icon(icon, x, y);
  gk_word tw = 0, th = 0;
  gk_text_extent(number, tw, th);
  if (cls == 1) gk_text_colors(15, 1);
  else gk_text_colors(0, 15);
  gk_text_pos(static_cast<gk_word>(x - tw / 2 + 1), static_cast<gk_word>(y + th / 2));
  gk_draw_text(number);
  gk_end_text();
}

void map_draw_boxed_text(const char* text, std::int16_t x, std::int16_t y, std::int16_t box, std::int16_t colour) {
  if (box == -1) {
    gk_text_style(1, 1, 0, 0);
    gk_text_colors(colour, 0);
  } else if (box < -1) {
    gk_text_colors(colour, static_cast<gk_word>(-box));
  } else {
    gk_set_color(box);
    gk_fill_bar(x, y, static_cast<gk_word>(x + 24), static_cast<gk_word>(y - 10));
    gk_text_colors(colour, box);
  }
  gk_text_pos(static_cast<gk_word>(x + 1), static_cast<gk_word>(y - 1));
  gk_draw_text(text);
  gk_end_text();
  if (box == -1) gk_text_style(1, 1, 0, 1);
}

void map_road_labels_append(RoadLabelList& list, const RoadLabelEntry& e) {
  int n = std::clamp<int>(list.count, 0, kRoadLabelMax);
  // A full list shifts down by one, which keeps the entries in order of age.
  if (n == kRoadLabelMax) {
    std::memmove(&list.entries[0], &list.entries[1], sizeof(RoadLabelEntry) * (kRoadLabelMax - 1));
    --n;
  }
  list.entries[n] = e;
  list.count = static_cast<std::int16_t>(n + 1);
}

void map_road_labels_append(RoadLabelList& list, const StreetRecord& r) {
  RoadLabelEntry e{};
  std::memcpy(e.name, r.name_text, sizeof e.name);
  e.lat1 = r.start_lat, e.lon1 = r.start_lon;
  e.lat2 = r.end_lat, e.lon2 = r.end_lon;
  map_road_labels_append(list, e);
}

void map_draw_road_labels(const RoadLabelEntry* entries, int count, std::int32_t fx, std::int32_t fy,
                          std::int16_t width, std::int16_t height, const ViewExtent& view) {
  for (int i = 0; i < std::clamp(count, 0, kRoadLabelMax); ++i) {
    const RoadLabelEntry& e = entries[i];
    const std::int32_t lat = static_cast<std::int32_t>((std::int64_t{e.lat1} + e.lat2) / 2);
    const std::int32_t lon = static_cast<std::int32_t>((std::int64_t{e.lon1} + e.lon2) / 2);
    // Tested before the projection, so that points far outside are not cut to 16 bits below.
    if (!map_in_view(view, lon, lat)) continue;
    const MapScreenPoint s = map_screen_point(fx, fy, width, height, view, lon, lat);
    map_draw_road_name(e.name, static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y));
  }
}
