// What the street layers of the redraw keep for the labelling of roads: the twelve label
// zones of the screen, the run of one road's drawn segments offered to them, the list of
// highlighted road names, and the label erasers that keep one object's label off the map.
#pragma once

#include <cstdint>

#include "mapview/map_draw.h"
#include "records/state_stack.h"  // kHighlightMax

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
};
