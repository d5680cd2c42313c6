// The desk's redraw on Kart map data, through its own hooks, over a written city map of 4 x 4
// tiles under a 640 x 480 view: per tile 8 east-west and 10 north-south streets (points every
// 4 pixels, most of them minor streets, every fourth a major one, every eighth a type-3
// street, all named), a park or a lake, a town and two landmarks; across the whole map an
// interstate and a US highway with shield names. About 300 lines, 15,000 points, 48 places.
//   labels   the default label counts of the Kart parameters (5 point, 40 line labels)
//   none     no labels asked for (0 and 0): the drawing alone
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "kartmap/mr_test_writer.h"
#include "mapview/map_kart.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/rec_param.h"
#include "tools/kvtool/map/map_fixture.h"

namespace {

constexpr double kUnitsPerDegree = 2147483647.0 / 180.0;
constexpr double kLon = -10.512, kLat = 40.384;  // the view's centre
// 10.0-11.024 W, 40.0-40.768 N: world units of about 25000 (x) and 19000 (y) a pixel.
constexpr ViewExtent kView{100000, 100000 + 640 * 16, 400000, 400000 + 480 * 16};
constexpr int kTiles = 4, kTileW = 200, kTileH = 150;  // in pixels; the map is 800 x 600

std::int32_t world(double degrees) { return static_cast<std::int32_t>(degrees * kUnitsPerDegree); }
// A map point in screen pixels from the view's centre, y up.
MrPoint at(double px, double py) {
  return {world(kLon) + static_cast<std::int32_t>(px * 25000), world(kLat) + static_cast<std::int32_t>(py * 19000)};
}
std::vector<MrPoint> line(double x0, double y0, double x1, double y1) {
  std::vector<MrPoint> r;
  const double dx = x1 - x0, dy = y1 - y0;
  const int steps = std::max(1, static_cast<int>(std::max(std::abs(dx), std::abs(dy)) / 4));
  for (int i = 0; i <= steps; ++i) r.push_back(at(x0 + dx * i / steps, y0 + dy * i / steps));
  return r;
}
std::vector<MrPoint> box(double x0, double y0, double x1, double y1) {
  std::vector<MrPoint> r = line(x0, y0, x1, y0), up = line(x1, y0, x1, y1), back = line(x1, y1, x0, y1),
                       down = line(x0, y1, x0, y0);
  for (const auto* part : {&up, &back, &down}) r.insert(r.end(), part->begin() + 1, part->end());
  return r;
}

struct World {
  dos::testing::TempDir dir;
  bool ok = false;
};

// Writes CITY.MAP and CITY.ANN.
void write_map(const std::string& dir) {
  std::vector<std::uint8_t> ann(16, 0);
  std::int32_t id = 1;
  const auto named = [&](mrtest::Feature f, const std::string& name) {
    f.id = id++;
    f.ann = static_cast<std::int32_t>(ann.size());
    mrtest::add_attributes(ann, {{1, name + std::string(1, '\0')}});
    return f;
  };
  const auto street = [](int cls, int type, std::vector<MrPoint> points) {
    mrtest::Feature f;
    f.cls = static_cast<std::int16_t>(cls);
    f.flags = static_cast<std::uint8_t>(type);  // the type item is the flags byte's low four bits
    f.rings = {std::move(points)};
    return f;
  };
  mrtest::Node root;
  root.level = 6;
  int n = 0;
  for (int tr = 0; tr < kTiles; ++tr)
    for (int tc = 0; tc < kTiles; ++tc) {
      mrtest::Node tile;
      tile.level = 2;
      const double x0 = -400 + tc * kTileW, y0 = -300 + tr * kTileH;
      const MrPoint origin = at(x0, y0);
      tile.ox = origin.x >> 8;
      tile.oy = origin.y >> 8;
      for (int k = 0; k < 8; ++k, ++n) {
        const double y = y0 + 9 + k * 18;
        const int type = n % 8 == 0 ? 3 : n % 4 == 0 ? 4 : 5;
        tile.lines.push_back(named(street(1, type, line(x0, y, x0 + kTileW - 1, y)), "ROW " + std::to_string(n)));
      }
      for (int k = 0; k < 10; ++k, ++n) {
        const double x = x0 + 10 + k * 20;
        const int type = n % 8 == 0 ? 3 : n % 4 == 0 ? 4 : 5;
        tile.lines.push_back(named(street(1, type, line(x, y0, x, y0 + kTileH - 1)), "AVE " + std::to_string(n)));
      }
      mrtest::Feature area;
      area.cls = static_cast<std::int16_t>((tr + tc) % 2 == 0 ? 2350 : 100);
      area.rings = {box(x0 + 60, y0 + 40, x0 + 120, y0 + 90)};
      area.id = id++;
      tile.areas.push_back(area);
      const int classes[3] = {2030, 4000, 4010};
      for (int k = 0; k < 3; ++k) {
        mrtest::Feature p;
        p.cls = static_cast<std::int16_t>(classes[k]);
        p.rings = {{at(x0 + 30 + 60 * k, y0 + 120)}};
        tile.points.push_back(named(p, (k == 0 ? "TOWN " : "PLACE ") + std::to_string(n + k)));
      }
      if (tr == 1) {
        tile.lines.push_back(named(street(1, 0, line(x0, y0 + 75, x0 + kTileW - 1, y0 + 75)), "\x81" "80"));
      }
      if (tc == 2) {
        tile.lines.push_back(named(street(1, 1, line(x0 + 105, y0, x0 + 105, y0 + kTileH - 1)), "\x82" "66"));
      }
      root.children.push_back(tile);
    }
  const std::vector<std::uint8_t> bytes = mrtest::MapWriter(1).write(root);
  std::ofstream(dir + "/CITY.MAP", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir + "/CITY.ANN", std::ios::binary)
      .write(reinterpret_cast<const char*>(ann.data()), static_cast<std::streamsize>(ann.size()));
}

// The screen, an environment on Kart map data that chose CITY, and the Kart maps started.
struct Session {
  World w;
  bool ok = false;
  explicit Session(std::int16_t point_labels, std::int16_t line_labels) {
    setenv("KVDESK_FSYNC", "0", 1);
    try {
      write_map(w.dir.path());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return;
    }
    if (!map_fixture::open_screen(w.dir.path())) return;
    if (env_create("C:\\BENCH.ENV") != 1 || env_open("C:\\BENCH.ENV") != 0) return;
    grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
    KartParamRecord p;
    map_kart_params_fill_defaults(p);
    p.point_labels = point_labels;
    p.line_labels = line_labels;
    if (rec_param_access('x', 'w', env_state().file, &p, 6, 0) != 0) return;
    map_kart_state() = KartMapState{};
    KartRecord& r = map_kart_state().record;
    std::memcpy(r.key, "et", 2);
    std::memcpy(r.directory, "C:\\", 3);
    std::memcpy(r.names[0], "CITY", 4);
    r.count = 1;
    map_kart_write_record();
    MapState& m = map_state();
    m.view = kView;
    rec_refresh_map_params(m.view);
    map_load_display_params(m.thresholds);
    for (std::int16_t& layer : m.layers.w) layer = 1;
    m.layers[kLyBoundaries] = 0;
    map_kart_start();
    ok = map_kart_state().handle != nullptr;
  }
  ~Session() {
    map_kart_end();
    map_kart_state() = KartMapState{};
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state().file = nullptr;
    map_fixture::close_screen();
  }
};

// Argument: 1 with the default label counts, 0 without labels.
void BM_KartRedraw(benchmark::State& state) {
  const bool labels = state.range(0) != 0;
  Session s(labels ? 5 : 0, labels ? 40 : 0);
  if (!s.ok) return state.SkipWithError("the Kart map did not start");
  bench_frames::FrameCheck frames(state, std::string("KartRedraw_") + (labels ? "labels" : "none"));
  std::int32_t points = 0, segments = 0;
  for (auto _ : state) {
    map_redraw(1, 0, 1, 1);
    benchmark::ClobberMemory();
    frames.after_redraw();
  }
  mdGetStatistics(map_kart_state().handle, &points, &segments);
  state.counters["line_points"] = points;
  state.counters["segments"] = segments;
  state.SetLabel(labels ? "labels" : "none");
}
BENCHMARK(BM_KartRedraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
