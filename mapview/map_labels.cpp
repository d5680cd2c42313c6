#include "mapview/map_labels.h"

#include <cstdlib>
#include <cstring>

#include "mapview/map_state.h"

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
  if (zone_w <= 0 || zone_h <= 0 || x < 0 || y < 0 || x >= width || y >= height) return -1;
  const std::int64_t column = x / zone_w, row = y / zone_h;
  // A device whose size is not a multiple of 4 or 3 leaves a few pixels past the last zone.
  if (column > 3 || row > 2) return -1;
  return static_cast<int>(column + 4 * row);
}

std::int64_t map_label_zone_distance(const LabelZones& z, int zone, std::int64_t x1, std::int64_t y1,
                                     std::int64_t x2, std::int64_t y2) {
  return std::llabs(z.cy[zone] - (y1 + y2) / 2) + std::llabs(z.cx[zone] - (x1 + x2) / 2);
}

std::int64_t StreetLabelRun::length() const { return std::llabs(end.x - start.x) + std::llabs(end.y - start.y); }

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
  run.end = b;
  const int zone = map_label_zone_of(a.x, a.y, b.x, b.y, z.zone_w, z.zone_h, z.width, z.height);
  if (zone < 0) return;
  const std::int64_t d = map_label_zone_distance(z, zone, a.x, a.y, b.x, b.y);
  if (d >= run.best[zone]) return;
  run.best[zone] = d;
  run.flags[zone] = 1;
  std::int32_t* c = run.candidate[zone];
  c[0] = lat1, c[1] = lon1, c[2] = lat2, c[3] = lon2;
}

int map_road_highlighted(const char name[20]) {
  const HighlightList& h = map_state().highlighted;
  const int n = h.count < 0 ? 0 : h.count > kHighlightMax ? kHighlightMax : h.count;
  for (int i = 0; i < n; ++i)
    if (std::memcmp(h.names[i], name, 20) == 0) return 1;
  return 0;
}
