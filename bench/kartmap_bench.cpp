// The map record cache on a written Kart map of 16 x 16 tiles (four levels: root, 64 blocks of
// 2 x 2 tiles, 256 tiles, each tile with four lines of 20 points and two points, about 400
// bytes a tile): a draw of a view of 4 x 4 tiles and a pick at a point, each
//   cache    repeated with the 17000-byte buffer the program gives, the records found again;
//   emptied  with an attribute read before each, which empties the record cache, so every
//            record is read from the file again (what a draw costs without the cache);
//   clone    in mode 0 from a clone preloaded around the view (no file touched).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kartmap/mr_map.h"
#include "kartmap/mr_test_writer.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

constexpr std::int32_t kTile = 64 * 1024;
constexpr std::int16_t kParts[] = {1, 22, 256, 512};
constexpr std::int16_t kItems[] = {1, 2, 4, 5, 6};

mrtest::Node tile(int row, int col) {
  mrtest::Node t;
  t.level = 2;
  const std::int32_t x0 = col * kTile, y0 = row * kTile;
  for (int k = 0; k < 4; ++k) {
    mrtest::Feature line;
    line.id = 10000 * row + 100 * col + k;
    line.ann = 4;
    line.rings.resize(1);
    for (int i = 0; i < 20; ++i) line.rings[0].push_back({x0 + 2048 + i * 3072, y0 + 4096 + k * 14336 + (i % 3) * 1024});
    t.lines.push_back(line);
  }
  for (int k = 0; k < 2; ++k) {
    mrtest::Feature p;
    p.id = 10000 * row + 100 * col + 50 + k;
    p.rings = {{{x0 + 8192 + k * 32768, y0 + 32768}}};
    t.points.push_back(p);
  }
  return t;
}

struct World {
  dos::testing::TempDir dir;
  MapDatabaseHandle* db = nullptr;
  World() {
    dos::reset_drives_from_environment();
    dos::set_drive('C', dir.path());
    mrtest::Node root;
    root.level = 4;
    for (int br = 0; br < 8; ++br)
      for (int bc = 0; bc < 8; ++bc) {
        mrtest::Node block;
        block.level = 3;
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 2; ++c) block.children.push_back(tile(2 * br + r, 2 * bc + c));
        root.children.push_back(block);
      }
    const std::vector<std::uint8_t> map = mrtest::MapWriter(1).write(root);
    std::ofstream(dir.path() + "/city.map", std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    std::vector<std::uint8_t> ann(4, 0);
    mrtest::add_attributes(ann, {{1, std::string("MAIN STREET", 12)}});
    std::ofstream(dir.path() + "/city.ann", std::ios::binary)
        .write(reinterpret_cast<const char*>(ann.data()), static_cast<std::streamsize>(ann.size()));
    db = mrOpen("C:\\", "CITY", 1, 17000, &mr_dos_file_ops(), &mr_heap_memory_ops());
  }
  ~World() {
    mrClearStatus(db);
    mrClose(db);
  }
};

World& world() {
  static World w;
  return w;
}

const MrPoint kCentre{8 * kTile, 8 * kTile};
const MrPoint kView{2 * kTile, 2 * kTile};

void empty_cache(MapDatabaseHandle* db) {
  char name[32];
  AttributeResult text[1] = {{32, name}};
  const std::int16_t codes[] = {8};
  std::int32_t pos = 0;
  const FeatureId id{0, 4};
  mrFeatureAttrib(db, &id, codes, &pos, 1, text);
}

std::int64_t draw(MapDatabaseHandle* h, int mode) {
  MapDatabaseHandle* r = mrRetrieveBegin(h, mode, 1, 0x7FF, 2, &kCentre, &kView, kParts, kItems);
  MrPoint points[64];
  FeatureInfo info;
  std::int32_t id = 0, box[4];
  std::int16_t cls = 0;
  std::uint8_t type = 0;
  FeatureId ref{};
  AttributeResult items[5] = {{4, &id}, {2, &cls}, {1, &type}, {8, &ref}, {16, box}};
  std::int64_t n = 0;
  while (mrFeaturePacket(r, 64, points, &info, items) == 1) n += info.points_now;
  mrRetrieveEnd(r);
  return n;
}

std::int32_t pick(MapDatabaseHandle* h, int mode, int i) {
  const MrPoint at{kCentre.x - kTile + (i % 7) * 9000, kCentre.y - kTile + (i % 5) * 11000};
  const MrPoint half{5000, 5000};
  MrPoint nearest{};
  std::int32_t segment = 0, best = 0;
  FeatureInfo found;
  mrFeatureFind(h, &at, 0x01E, &half, 2, mode, nullptr, 0, 0, &nearest, &segment, &found, &best);
  return best;
}

void BM_KartDraw(benchmark::State& state) {
  World& w = world();
  const bool emptied = state.range(0) == 1;
  std::int64_t points = draw(w.db, 1);
  for (auto _ : state) {
    if (emptied) empty_cache(w.db);
    benchmark::DoNotOptimize(points = draw(w.db, 1));
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetLabel(emptied ? "emptied" : "cache");
}
BENCHMARK(BM_KartDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KartPick(benchmark::State& state) {
  World& w = world();
  const bool emptied = state.range(0) == 1;
  int i = 0;
  for (auto _ : state) {
    if (emptied) empty_cache(w.db);
    benchmark::DoNotOptimize(pick(w.db, 1, i++));
  }
  state.SetLabel(emptied ? "emptied" : "cache");
}
BENCHMARK(BM_KartPick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A clone of the map with the records of the view preloaded at the drawing's detail.
MapDatabaseHandle* preloaded_clone(World& w) {
  MapDatabaseHandle* clone = mrCacheOpen(w.db, 40000);
  const MrPoint halves[1] = {kView};
  MrPoint reach[1];
  mrCacheLoad(clone, 0, &kCentre, 2, 1, halves, reach);
  return clone;
}

void BM_KartCloneDraw(benchmark::State& state) {
  World& w = world();
  MapDatabaseHandle* clone = preloaded_clone(w);
  std::int64_t points = 0;
  for (auto _ : state) benchmark::DoNotOptimize(points = draw(clone, 0));
  state.counters["points"] = static_cast<double>(points);
  state.SetLabel("clone");
  mrCacheClose(clone);
}
BENCHMARK(BM_KartCloneDraw)->Unit(benchmark::kMicrosecond);

void BM_KartClonePick(benchmark::State& state) {
  World& w = world();
  MapDatabaseHandle* clone = preloaded_clone(w);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pick(clone, 0, i++));
  state.SetLabel("clone");
  mrCacheClose(clone);
}
BENCHMARK(BM_KartClonePick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
