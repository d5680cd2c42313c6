// The own street maps: the base-map redraw (map_draw_layers) over AD.KVL built from the Andorra
// extract (© OpenStreetMap contributors, ODbL) at the whole country, 5 miles and 1 mile, and
// over a synthetic map of 100 copies of it side by side; the street-record decoder's
// throughput over every cell record of AD.KVL; the converter on the extract.
// Goals: a full redraw under 16 ms, decoding above 200 MB/s, the conversion under 1 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "geocode/street_record.h"
#include "mapview/map_redraw.h"
#include "platform/dos/dos_test_util.h"
#include "records/kf.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/map_fixture.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

// Times map redraws, street-record decoding and the converter itself on files generated at run
// time in temporary directories. The first call of maps() converts the extract, tiles the parsed
// data and converts that too; one static Maps then holds both directories for the rest of the run.
// The draw and decode benchmarks take their files from it and skip themselves when ok is false.
// The converter benchmark stays apart from this state: it needs only the extract and writes to a
// directory of its own.
struct Maps {
  bool ok = false;
  dos::testing::TempDir andorra, synthetic;
  osm::Data data;
  ViewExtent synthetic_extent{};
};

// The extract tiled 10 x 10, each copy shifted by the extent of the country.
osm::Data tiled(const osm::Data& d, ViewExtent& extent) {
  osm::Data out;
  // The country's box is 3800 units wide and 2400 high, so these steps leave 200 units between
  // neighbouring boxes.
  constexpr std::int32_t kDx = 4000, kDy = 2600;
  // Each copy gets its own id range: copy 99 starts at 99 * 2^40, which still fits 64 bits. Copies
  // stay apart as long as the extract's ids are below 2^40.
  constexpr std::int64_t kIds = 1LL << 40;
  for (int ty = 0; ty < 10; ++ty) {
    for (int tx = 0; tx < 10; ++tx) {
      const std::int64_t base = (ty * 10 + tx) * kIds;
      // Copies go north and toward smaller longitudes; the extent below therefore grows at its
      // first and last bounds.
      auto moved = [&](osm::Point p) { return osm::Point{p.lat + ty * kDy, p.lon - tx * kDx}; };
      for (const auto& [id, p] : d.nodes) out.nodes[id + base] = moved(p);
      for (osm::TaggedNode n : d.tagged) {
        n.id += base;
        n.at = moved(n.at);
        out.tagged.push_back(std::move(n));
      }
      for (osm::Way w : d.ways) {
        w.id += base;
        // References shift by the same base as the ids, so a way finds the nodes of its own copy.
        for (auto& r : w.refs) r += base;
        out.ways.push_back(std::move(w));
      }
      for (osm::Relation r : d.relations) {
        r.id += base;
        // Nodes, ways and relations all moved by one base, so a member's kind does not matter
        // here.
        for (auto& m : r.members) m.ref += base;
        out.relations.push_back(std::move(r));
      }
    }
  }
  // With nine steps each way the bounds become -53900 to -14100 and 424250 to 450050.
  extent = ViewExtent{-17900 - 9 * kDx, -14100, 424250, 426650 + 9 * kDy};
  return out;
}

// Built once for the whole run.
bool build_maps(Maps& s) {
  std::string error;
  kvl::Built built;
  if (!std::filesystem::exists(map_fixture::andorra_extract())) {
    std::fprintf(stderr, "no OpenStreetMap extract at %s\n", map_fixture::andorra_extract().c_str());
    return false;
  }
  if (!osm::read(map_fixture::andorra_extract(), s.data, error) || !kvl::build(s.data, "AD", s.andorra.path(), built, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  const osm::Data big = tiled(s.data, s.synthetic_extent);
  if (!kvl::build(big, "AD", s.synthetic.path(), built, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::fprintf(stderr, "synthetic map: %d records, %ld bytes\n", built.map_records, built.map_bytes);
  return true;
}

Maps& maps() {
  static Maps m;
  // The static initializer runs the build once, and a failure is remembered too, not retried.
  static const bool built = (m.ok = build_maps(m));
  (void)built;
  return m;
}

// The synthetic flag changes only the whole-map view. The closer views centre on the capital in
// both maps, because copy 0 of the tiling is unshifted.
ViewExtent view_of(int which, bool synthetic) {
  const std::int32_t lat = map_fixture::kCapitalLat, lon = map_fixture::kCapitalLon;
  const Maps& m = maps();
  switch (which) {
    // The fit changes its argument, so it works on a copy and the shared extent stays as built.
    case 0: return synthetic ? [&] { ViewExtent v = m.synthetic_extent; map_fit_aspect(v); return v; }() : map_fixture::country();
    case 1: return map_fixture::around(lat, lon, 50);
    default: return map_fixture::around(lat, lon, 10);
  }
}

// Argument: 0 the whole map, 1 five miles, 2 one mile; second argument 1 for the synthetic map;
// third argument 0 without the street and highway labels (their layers' labels switched off).
void BM_DrawLayers(benchmark::State& state) {
  Maps& m = maps();
  if (!m.ok) {
    state.SkipWithError("no map files");
    return;
  }
  const bool synthetic = state.range(1) != 0;
  map_fixture::open_screen(synthetic ? m.synthetic.path() : m.andorra.path());
  map_fixture::open_maps("AD");
  map_fixture::set_view(view_of(static_cast<int>(state.range(0)), synthetic));
  MapState& s = map_state();
  if (state.range(2) == 0) {
    // Only the label layers go off, so comparing with the labelled run at the same view shows what
    // these labels cost.
    for (Threshold t : {kThStreetLabels, kThHighwayLabels, kThInterstateLabels}) s.thresholds.t[t] = -1;
    for (Layer l : {kLyStreetLabels, kLyHighwayLabels, kLyInterstateLabels}) s.layers[l] = 0;
  }
  bench_frames::FrameCheck frames(state, "DrawLayers_view" + std::to_string(state.range(0)) + "_synthetic" +
                                             std::to_string(state.range(1)) + "_labels" + std::to_string(state.range(2)));
  for (auto _ : state) {
    map_draw_layers(s.label_kinds[0], s.label_kinds[1], s.label_kinds[2], s.view, s.device_w, s.device_h, 1, 1);
    benchmark::ClobberMemory();
    frames.after_redraw();
  }
  state.counters["scale"] = static_cast<double>(s.view_scale) / 10;
  state.counters["streets"] = s.layers[kLyStreets];
  state.counters["labels"] = s.auto_labels.count;
  map_fixture::close_screen();
}
BENCHMARK(BM_DrawLayers)
    ->ArgNames({"view", "synthetic", "labels"})
    ->Args({0, 0, 1})->Args({1, 0, 1})->Args({2, 0, 1})->Args({0, 1, 1})->Args({1, 1, 1})->Args({2, 1, 1})
    ->Args({0, 0, 0})->Args({1, 0, 0})->Args({2, 0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_DecodeStreams(benchmark::State& state) {
  Maps& m = maps();
  if (!m.ok) {
    state.SkipWithError("no map files");
    return;
  }
  // Every cell record of AD.KVL, streams only.
  std::vector<std::vector<std::uint8_t>> streams;
  KeyedFile* f = kf_open_host((m.andorra.path() + "/AD.KVL").c_str(), kKfReadOnly);
  static std::uint8_t rec[kKfMaxRecord];
  std::int16_t n = kf_seek(f, rec, 0, 0);
  if (n > 0) n = kf_copy_current(f, rec, sizeof rec);
  std::size_t bytes = 0;
  while (n > 0) {
    if (rec[0] == 'a' || rec[0] == 'c' || rec[0] == 'e' || rec[0] == 'f') {
      // Streams are copied into memory before the timed loop, which keeps file reading out of the
      // throughput.
      streams.emplace_back(rec + kCellStreamOffset, rec + n);
      bytes += streams.back().size();
    }
    n = kf_next(f, rec, sizeof rec, 0);
  }
  kf_close(f);
  std::int64_t groups = 0;
  for (auto _ : state) {
    StreetRecord r;
    gcd_clear_street_record(r);
    for (const auto& s : streams) {
      const std::uint8_t* p = s.data();
      const std::uint8_t* end = p + s.size();
      for (;;) {
        const std::uint16_t g = gcd_decode_street_record(r, p, end);
        // A zero length ends the stream. This test must precede the advance, or p would stand
        // still and the loop would not end.
        if ((g & kGroupLengthMask) == 0) break;
        p += g & kGroupLengthMask;
        ++groups;
      }
    }
    benchmark::DoNotOptimize(r);
  }
  // One iteration decodes every stream, hence the product; groups already adds up over all
  // iterations and is not multiplied.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["groups"] = benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeStreams);

void BM_ConvertAndorra(benchmark::State& state) {
  if (!std::filesystem::exists(map_fixture::andorra_extract())) {
    state.SkipWithError("no OpenStreetMap extract");
    return;
  }
  dos::testing::TempDir out;
  for (auto _ : state) {
    // Declared inside the loop so that each conversion starts from empty data; reading the extract
    // is timed along with the build.
    osm::Data data;
    std::string error;
    kvl::Built built;
    if (!osm::read(map_fixture::andorra_extract(), data, error) || !kvl::build(data, "AD", out.path(), built, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ConvertAndorra)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
