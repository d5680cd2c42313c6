// What the street layers of the redraw keep for the labelling of roads: the twelve label
// zones of the screen, the run of one road's drawn segments offered to them, the list of
// highlighted road names, and the label erasers that keep one object's label off the map.
#pragma once

#include <cstdint>

#include "mapview/map_draw.h"
#include "mapview/map_saved_state.h"  // RoadLabelEntry, RoadLabelList
#include "records/state_stack.h"      // kHighlightMax

struct StreetRecord;

inline constexpr int kLabelZones = 12;  // 4 columns by 3 rows over the whole device
inline constexpr std::int32_t kZoneNoDistance = 10000;

struct LabelZones {
  std::int16_t width = 0, height = 0;        // of the device
  std::int16_t zone_w = 0, zone_h = 0;
  std::int16_t cx[kLabelZones] = {}, cy[kLabelZones] = {};
};
// Zone width = width / 4, height = height / 3; zone 4 * row + column has its centre at
// (zone_w / 2 + column * zone_w, zone_h / 2 + row * zone_h).
void map_label_zones_set(LabelZones& z, std::int16_t width, std::int16_t height);
// The zone of a screen segment's midpoint, -1 when the midpoint lies off the device (a point
// at x = width or y = height is off it too).
int map_label_zone_of(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int16_t zone_w,
                      std::int16_t zone_h, std::int16_t width, std::int16_t height);
// |centre y - mid y| + |centre x - mid x|.
std::int64_t map_label_zone_distance(const LabelZones& z, int zone, std::int64_t x1, std::int64_t y1,
                                     std::int64_t x2, std::int64_t y2);

// One road's segments as a street layer draws them: for each zone the segment nearest its
// centre. A run ends when a polyline of another name starts and after the layer's last one.
struct StreetLabelRun {
  bool active = false;
  char name[20] = {};
  MapScreenPoint start, end;                      // the run's first point and last end point
  std::int64_t best[kLabelZones] = {};
  std::uint8_t flags[kLabelZones] = {};           // the zone has a candidate
  std::int32_t candidate[kLabelZones][4] = {};    // lat1, lon1, lat2, lon2 of the segment
  // |x end - x start| + |y end - y start|, the length the label weight is made of.
  std::int64_t length() const;
};
void map_label_run_start(StreetLabelRun& run, const char name[20], MapScreenPoint first);
void map_label_run_offer(StreetLabelRun& run, const LabelZones& z, MapScreenPoint a, MapScreenPoint b,
                         std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2);

// ---- The street-label cache and the choice of the labels ----------------------------------
// The roads of one base-map redraw that may get a label, heaviest first. A weight is the run's
// screen length times the class weight of the name, kept in 32 bits (saturated): a road drawn in
// many polylines sums its runs, which 16 bits did not hold.
inline constexpr int kStreetLabelCacheMax = 50;
inline constexpr int kStreetLabelsMax = 12;
struct StreetLabelCacheEntry {
  char name[20];
  std::int32_t weight;
  std::uint8_t flags[kLabelZones];
  std::int32_t candidate[kLabelZones][4];  // lat1, lon1, lat2, lon2
};
struct StreetLabelCache {
  std::int16_t count = 0;
  StreetLabelCacheEntry entries[kStreetLabelCacheMax] = {};
};

// Empties the cache (count 0, every weight 0); the start of every base map.
void map_street_labels_reset();
// Ends a label run: the road's weight into the cache with the zones it offers, merged with an
// entry of the same name. Secondary, primary and unknown roads get no label.
void map_street_label_collect(const char name[20], std::int64_t length, const std::uint8_t flags[kLabelZones],
                              const std::int32_t candidates[kLabelZones][4]);
// The automatic list: for each cached road in order, while fewer than 12 are chosen, its
// lowest-numbered free zone; every road at most once, never two in one zone, and none for a
// road whose remembered label stands in the view.
void map_street_labels_choose(RoadLabelList& out, const ViewExtent& view);

// 1 interstate, 2 U.S., 3 state, 4 route highway, 5 any other name (map_picks.h has it), and
// the label weight of each class: 20, 10 or 1.
std::int32_t map_road_class_weight(int road_class);
// The shield's number: from the name's second character when that is a digit, else its third,
// at most 4 characters, ending before a '/' or blank among the second to fourth; its length.
int map_road_shield_number(const char name[20], char out[5]);
// A shield with the road's number centred on the point (classes 1-4; drawn only when its box
// stays inside the device, off its top and left edges), or the name with its text position at
// the point (class 5).
void map_draw_road_name(const char name[20], std::int16_t x, std::int16_t y);
// Text at (x + 1, y - 1): box -1 transparent on colour 0, below -1 on colour -box, 0 or more in
// a box of that colour from (x, y) to (x + 24, y - 10).
void map_draw_boxed_text(const char* text, std::int16_t x, std::int16_t y, std::int16_t box, std::int16_t colour);
// Appends a road label made of a decoded street record; a full list (20) drops its oldest entry.
void map_road_labels_append(RoadLabelList& list, const StreetRecord& r);
void map_road_labels_append(RoadLabelList& list, const RoadLabelEntry& e);
// Each entry whose segment's midpoint lies inside the view, drawn there (map_draw_road_name).
void map_draw_road_labels(const RoadLabelEntry* entries, int count, std::int32_t fx, std::int32_t fy,
                          std::int16_t width, std::int16_t height, const ViewExtent& view);

// ---- Highlighted roads ----------------------------------------------------------------------
struct HighlightList {
  std::int16_t count = 0;
  char names[kHighlightMax][20] = {};
};
// 1 when the 20-character name is one of the highlighted roads.
int map_road_highlighted(const char name[20]);

// ---- Label erasers --------------------------------------------------------------------------
// While one is set, that one object is drawn without its label.
struct LabelErasers {
  bool node = false;
  char node_id[8] = {};
  bool link = false;
  char link_key[16] = {};
  bool city = false, major_city = false, place = false;
  std::int32_t city_at[2] = {}, major_city_at[2] = {}, place_at[2] = {};  // latitude, longitude
  bool stop = false;
  char stop_location[8] = {};
  bool location = false;
  char location_id[8] = {};
  bool order = false;
  char order_id[10] = {};
};
