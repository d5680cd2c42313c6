// kvtool view: where things fall on the screen of the view an environment opens on (a fresh
// start, no focal point), so that scripts of the headless desk can click on them.
//   view ENV point LON LAT ...   device points (x y) of world points (1/10000 degree, longitude
//                                positive west)
//   view ENV world X Y ...       world points of device points
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mapview/map_extents.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "network/net_formulas.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "tools/kvtool/kvtool.h"

namespace {

bool integer(const std::string& s, std::int32_t& v) {
  char* end = nullptr;
  const long long x = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<std::int32_t>(x);
  return true;
}

int run(const kvtool::Args& a) {
  if (a.size() < 4 || (a[1] != "point" && a[1] != "world") || (a.size() - 2) % 2 != 0)
    return kvtool::fail("usage: view ENV point LON LAT ... | view ENV world X Y ...");
  KeyedFile* env = kf_open_host(a[0].c_str(), kKfReadOnly);
  if (!env) return kvtool::fail("cannot open " + a[0]);
  env_state().file = env;
  map_geo_services().longitude_scale = net_longitude_scale;
  ViewExtent view{};
  map_initial_extent(view, '0', nullptr);
  const std::int16_t w = 640, h = 480;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  int status = 0;
  for (std::size_t i = 2; i + 1 < a.size(); i += 2) {
    std::int32_t p = 0, q = 0;
    if (!integer(a[i], p) || !integer(a[i + 1], q)) {
      status = kvtool::fail("not a number: " + a[i] + " " + a[i + 1]);
      break;
    }
    if (a[1] == "point") {
      std::int16_t sx = 0, sy = 0;
      map_world_to_screen(fx, fy, w, h, view, p, q, sx, sy);
      std::printf("%d %d\n", sx, sy);
    } else {
      std::int32_t x = 0, y = 0;
      map_screen_to_world(static_cast<std::int16_t>(p), static_cast<std::int16_t>(q), x, y, view, w, h);
      std::printf("%d %d\n", x, y);
    }
  }
  env_state().file = nullptr;
  kf_close(env);
  return status;
}

}  // namespace

KVTOOL_GROUP(view, "view",
             "view ENV point LON LAT ...    device points of world points (1/10000 degree, longitude\n"
             "                              positive west) in the view ENV opens on at a fresh start\n"
             "view ENV world X Y ...        world points of device points in that view",
             run);
