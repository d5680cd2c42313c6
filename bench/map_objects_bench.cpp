// The desk's objects over the Andorra street maps (AD.KVL from the extract, © OpenStreetMap
// contributors, ODbL): a 16,000-node network (a 160 x 100 grid over the country with two-way
// streets, one-way streets every fifth line and dual-way diagonals), 1,000 locations tied to
// their nearest node and 100 routes of ten stops. The full redraw (base map, network,
// locations, routes) at the whole country and at 5 and 1 miles, the quick redraw from the
// screen-object cache, and each pick with the cache and without it (a scan of the files).
// Goals: a full redraw under 16 ms; each pick under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "mapview/map_cache.h"
#include "mapview/map_objects.h"
#include "mapview/map_picks.h"
#include "mapview/map_redraw.h"
#include "network/net_node.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/browse_list.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/map_fixture.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

constexpr int kWidth = 160, kHeight = 100;  // 16000 nodes
constexpr int kLocations = 1000, kRoutes = 100, kStops = 10;
constexpr std::int32_t kWest = -17900, kEast = -14100, kSouth = 424250, kNorth = 426650;

std::string node_id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "N%05d  ", i);
  return std::string(b, 8);
}
std::string location_id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "L%05d  ", i);
  return std::string(b, 8);
}
std::int32_t node_x(int x) { return kEast - (kEast - kWest) * x / (kWidth - 1); }  // positive west: x grows west
std::int32_t node_y(int y) { return kSouth + (kNorth - kSouth) * y / (kHeight - 1); }

struct World {
  bool ok = false;
  dos::testing::TempDir dir;
  std::vector<std::pair<std::int16_t, std::int16_t>> sample;  // screen points of objects at 1 mile
};

bool write_environment(const std::string& path) {
  if (env_create(path) != 1 || env_open(path) != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return false;
  }
  KeyedFile* env = env_state().file;
  kf_update(env, 'h');
  int pending = 0;
  auto batch = [&] {
    if (++pending % 64 == 0) {
      kf_update(env, 'r');
      kf_update(env, 'h');
    }
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int i = y * kWidth + x;
      NodeRecord n;
      std::memcpy(n.id, node_id(i).data(), 8);
      net_node_defaults(n);
      n.longitude = node_x(x);
      n.latitude = node_y(y);
      auto add = [&](int to, char road) {
        if (to < 0 || to >= kWidth * kHeight) return;
        NetSlotFind f = net_insert_link_slot(n, node_id(to).data());
        if (!f.found) return;
        n.links[f.index].distance = 10;
        n.links[f.index].speed = 30;
        n.links[f.index].road_type = road;
        n.links[f.index].link_type = '3';
      };
      if (x + 1 < kWidth) add(i + 1, y % 5 == 2 ? 'O' : ' ');
      if (x > 0 && y % 5 != 2) add(i - 1, ' ');
      if (y + 1 < kHeight) add(i + kWidth, ' ');
      if (y > 0) add(i - kWidth, ' ');
      if ((x * 7 + y * 3) % 4 == 0 && x + 1 < kWidth && y + 1 < kHeight) add(i + kWidth + 1, 'D');
      if ((x * 7 + y * 3) % 4 == 0 && x > 0 && y > 0 && ((x - 1) * 7 + (y - 1) * 3) % 4 == 0) add(i - kWidth - 1, 'D');
      if (const int rc = rec_access('n', 'w', env, &n, 9, 0); rc != 0) {
        std::fprintf(stderr, "cannot write node %d: %d\n", i, rc);
        return false;
      }
      batch();
    }
  std::mt19937 rng(19);
  for (int i = 0; i < kLocations; ++i) {
    LocationRecord l;
    std::memset(&l, ' ', sizeof l);
    l.kind = 'l';
    std::memcpy(l.id, location_id(i).data(), 8);
    std::memcpy(l.type, i == 0 ? "DOM" : "CUS", 3);
    const int gx = static_cast<int>(rng() % kWidth), gy = static_cast<int>(rng() % kHeight);
    l.longitude = node_x(gx) + 5;
    l.latitude = node_y(gy) + 5;
    std::memcpy(l.node, node_id(gy * kWidth + gx).data(), 8);
    l.east_offset = l.north_offset = 0;
    if (rec_access('l', 'w', env, &l, 9, 0) != 0) return false;
    batch();
  }
  kf_update(env, 'r');
  return true;
}

bool write_routes(const std::string& path) {
  if (kf_create(path, 2048, 10) != 0) return false;
  KeyedFile* f = kf_open(path, kKfNormal);
  if (f == nullptr) return false;
  std::mt19937 rng(7);
  auto r = std::make_unique<RouteRecord>();
  for (int k = 0; k < kRoutes; ++k) {
    std::memset(r.get(), ' ', sizeof *r);
    char id[8];
    std::snprintf(id, sizeof id, "R%03d  ", k);
    std::memcpy(r->id, id, 6);
    r->stop_count = kStops;
    for (auto& o : r->orders) o.pickup_slot = 0xFF;
    for (int s = 0; s < kStops; ++s) {
      r->sequence[s] = static_cast<std::uint8_t>(s);
      const int loc = s == 0 || s == kStops - 1 ? 0 : 1 + static_cast<int>(rng() % (kLocations - 1));
      std::memcpy(r->stops[s].location, location_id(loc).data(), 8);
      std::memcpy(r->stops[s].stop_type, "S ", 2);
    }
    if (rec_access('r', 'w', f, r.get(), 6, 0) != 0) return false;
  }
  return kf_close(f) == 0;
}

World& world() {
  static World w;
  static const bool built = [] {
    setenv("KVDESK_FSYNC", "0", 1);
    if (!std::filesystem::exists(map_fixture::andorra_extract())) {
      std::fprintf(stderr, "no OpenStreetMap extract at %s\n", map_fixture::andorra_extract().c_str());
      return false;
    }
    osm::Data data;
    std::string error;
    kvl::Built b;
    if (!osm::read(map_fixture::andorra_extract(), data, error) || !kvl::build(data, "AD", w.dir.path(), b, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    if (!map_fixture::open_screen(w.dir.path())) return false;
    const bool ok = write_environment("C:\\BENCH.ENV") && write_routes("C:\\BENCH.ROU");
    if (!ok) std::fprintf(stderr, "could not write the environment or its routes\n");
    if (env_state().file != nullptr) env_close(env_state().file);
    map_fixture::close_screen();
    return ok;
  }();
  w.ok = built;
  return w;
}

// The screen with the maps, the environment, its routes and the route list, at a view.
struct Session {
  KeyedFile* routes = nullptr;
  std::unique_ptr<RecordList> list;
  std::vector<std::uint8_t> work = std::vector<std::uint8_t>(kRouteStoredMax);
  bool ok = false;

  explicit Session(int view) {
    World& w = world();
    if (!w.ok || !map_fixture::open_screen(w.dir.path())) return;
    map_fixture::open_maps("AD");
    if (env_open("C:\\BENCH.ENV") != 0) return;
    routes = kf_open("C:\\BENCH.ROU", kKfReadOnly);
    env_state().route_file = routes;
    list = app_new_record_list('r', 6, 0, routes, 1500);
    list->record = work.data();
    list->key = reinterpret_cast<char*>(work.data());
    MapState& m = map_state();
    m.route_list = list.get();
    const ViewExtent v = view == 0   ? map_fixture::country()
                         : view == 1 ? map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 50)
                                     : map_fixture::around(map_fixture::kCapitalLat, map_fixture::kCapitalLon, 10);
    map_fixture::set_view(v);
    // Everything of the environment shown, whatever the default thresholds say at this scale.
    m.layers[kLyNetwork] = m.layers[kLyLocations] = m.layers[kLyRoutes] = 1;
    m.layers[kLyDomicileLegs] = 1;
    m.routes_changed = true;
    m.first_refresh = false;
    // The first redraw builds the route lists (and may widen the view to the routes); the
    // view is put back so every run draws the same.
    map_redraw(1, 1, 1, 1);
    map_fixture::set_view(v);
    m.layers[kLyNetwork] = m.layers[kLyLocations] = m.layers[kLyRoutes] = 1;
    m.layers[kLyDomicileLegs] = 1;
    map_redraw(1, 1, 1, 1);  // the cache of this view
    ok = true;
  }
  ~Session() {
    MapState& m = map_state();
    map_route_lists_clear(m.routes);
    m.route_list = nullptr;
    if (routes != nullptr) kf_close(routes);
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state().file = env_state().route_file = nullptr;
    map_fixture::close_screen();
  }
};

// Argument: 0 the whole country, 1 five miles, 2 one mile.
void BM_FullRedraw(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  if (!s.ok) return state.SkipWithError("no map or environment");
  const MapState& m = map_state();
  bench_frames::FrameCheck frames(state, "FullRedraw_view" + std::to_string(state.range(0)));
  for (auto _ : state) {
    map_draw_layers(m.label_kinds[0], m.label_kinds[1], m.label_kinds[2], m.view, m.device_w, m.device_h, 1, 1);
    benchmark::ClobberMemory();
    frames.after_redraw();
  }
  state.counters["scale"] = static_cast<double>(m.view_scale) / 10;
  state.counters["cached_nodes"] = map_cache_active() ? m.cache.node_count : -1;
}
BENCHMARK(BM_FullRedraw)->ArgName("view")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The quick redraw (rebuild 0) over the base map at one mile, where the cache holds the view.
void BM_QuickRedraw(benchmark::State& state) {
  Session s(2);
  if (!s.ok || !map_cache_active()) return state.SkipWithError("no cache");
  const MapState& m = map_state();
  bench_frames::FrameCheck frames(state, "QuickRedraw");
  for (auto _ : state) {
    map_draw_layers(m.label_kinds[0], m.label_kinds[1], m.label_kinds[2], m.view, m.device_w, m.device_h, 1, 0);
    benchmark::ClobberMemory();
    frames.after_redraw();
  }
  state.counters["cached_nodes"] = m.cache.node_count;
}
BENCHMARK(BM_QuickRedraw)->Unit(benchmark::kMillisecond);

// Arguments: pick (0 node, 1 location, 2 link, 3 route, 4 stop), cache (1 in use, 0 released:
// the files are scanned); one mile.
void BM_Pick(benchmark::State& state) {
  Session s(2);
  if (!s.ok) return state.SkipWithError("no map or environment");
  const bool cached = state.range(1) != 0;
  if (!cached) map_cache_reset(0);
  if (cached && !map_cache_active()) return state.SkipWithError("no cache at this view");
  const MapState& m = map_state();
  // A click on the screen's middle (a node of the grid lies within a few pixels of anything).
  const std::int16_t x = 320, y = 248;
  char a[8], b[8];
  std::int16_t sx = 0, sy = 0, x1, y1, x2, y2, w, seg = -1, route = -1;
  int found = 0;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: found += net_pick_node(2, x, y, m.view, m.device_w, m.device_h, sx, sy, a, 'l'); break;
      case 1: found += map_location_at(x, y, m.view, m.device_w, m.device_h, a, sx, sy); break;
      case 2: found += map_link_at(x, y, m.view, m.device_w, m.device_h, a, b, x1, y1, x2, y2, w); break;
      case 3:
        route = -1;
        map_route_at(2, m.routes, x, y, m.view, m.device_w, m.device_h, seg, route);
        found += route > 0;
        break;
      default:
        map_stop_at(2, m.routes, x, y, m.view, m.device_w, m.device_h, sx, sy, seg, route);
        found += route > 0;
        break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Pick)
    ->ArgNames({"pick", "cache"})
    ->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Args({2, 1})->Args({2, 0})->Args({3, 0})->Args({4, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
