// Geocoding on the own street maps.
//   Grade: one address graded against a street index of 100,000 groups (10,000 streets of ten
//   segments), and against the demo's AD.KVL when the build has made it. Goal: under 1 ms.
//   Batch: 10,000 locations geocoded with the log, their states alternating between two maps
//   (each location reopens the other map) and sorted by state (each map opened once).
//   Address Lists: a page down or up with its repaint on the headless screen, in the Kart list
//   over 2,000 candidates and in the street list over the 100,000 groups and over AD.KVL. Each
//   run opens the dialog, pages down 100 times (fewer on a short map), back up as often, and
//   leaves; the time per page counts the opening in. Goal: under 16 ms a page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geocode/gcd_kart.h"
#include "geocode/gcd_street_index.h"
#include "geocode/gcd_street_list.h"
#include "geocode/gcd_test_map.h"
#include "geocode/ui/gcd_address_list.h"
#include "geocode/ui/gcd_geocode.h"
#include "locations/loc_record.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "shell/browse_list.h"

namespace {

constexpr int kStreets = 10000, kSegments = 10;

// Names spread over the alphabet as real ones are: the index finds a name by its first five
// characters and then reads on, so 10,000 names of one prefix would time a scan instead.
std::string street_name(int i) {
  std::string name;
  unsigned v = static_cast<unsigned>(i) * 2654435761u;
  for (int k = 0; k < 6; ++k, v /= 26) name += static_cast<char>('A' + v % 26);
  return name + " " + std::to_string(i % 97);
}

struct Dir {
  std::filesystem::path path;
  Dir() {
    path = std::filesystem::temp_directory_path() / ("kvdesk_geocode_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    dos::reset_drives_from_environment();
    dos::set_drive('C', path.string());
  }
  ~Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void write_map(const char* dos_path) {
  kf_create(dos_path, 4096, 16);
  KeyedFile* f = kf_open(dos_path, kKfNormal);
  std::vector<gcd_testing::Entry> entries;
  for (int s = 0; s < kStreets; ++s) {
    for (int k = 0; k < kSegments; ++k) {
      gcd_testing::Entry e;
      e.name = street_name(s);
      e.type = 192;
      e.from_a = std::to_string(100 * (k + 1));
      e.to_a = std::to_string(100 * (k + 1) + 98);
      e.from_b = std::to_string(100 * (k + 1) + 1);
      e.to_b = std::to_string(100 * (k + 1) + 99);
      e.zip_a = e.zip_b = 12345;
      e.lat1 = 400000 + s, e.lon1 = 800000 + k * 10, e.lat2 = e.lat1, e.lon2 = e.lon1 + 10;
      entries.push_back(e);
    }
  }
  kf_update(f, 'h');
  gcd_testing::write_index(f, 'd', entries, 12);
  kf_update(f, 'r');
  kf_close(f);
}

LocationRecord address(int i) {
  LocationRecord loc;
  std::memset(&loc, ' ', sizeof loc);
  const std::string line = std::to_string(100 * (i % kSegments + 1) + 50) + " " + street_name(i * 7919 % kStreets) + " ST";
  std::memcpy(loc.address[1], line.data(), line.size());
  std::memcpy(loc.zip, "12345", 5);
  return loc;
}

void BM_GradeSynthetic(benchmark::State& state) {
  Dir dir;
  write_map("C:\\TS.KVL");
  StreetIndexCursor c;
  std::strcpy(c.path, "C:\\TS.KVL");
  StreetRecord r;
  gcd_street_index(c, kIndexOpen, r, 'd');
  int i = 0;
  for (auto _ : state) {
    const LocationRecord loc = address(i++);
    StreetRecord best;
    const int grade = gcd_grade_match(c, loc, best);
    if (grade != 9999) state.SkipWithError("an address did not grade 9999");
    benchmark::DoNotOptimize(best);
  }
  gcd_street_index(c, kIndexClose, r, 'd');
}
BENCHMARK(BM_GradeSynthetic)->Unit(benchmark::kMicrosecond);

void BM_GradeAndorra(benchmark::State& state) {
  const std::filesystem::path ad = std::filesystem::path(KV_PROGDATA_DIR) / "AD.KVL";
  if (!std::filesystem::exists(ad)) {
    state.SkipWithError("no AD.KVL in the program data");
    return;
  }
  dos::reset_drives_from_environment();
  dos::set_drive('C', ad.parent_path().string());
  StreetIndexCursor c;
  std::strcpy(c.path, "C:\\AD.KVL");
  StreetRecord r;
  gcd_street_index(c, kIndexOpen, r, 'd');
  const char* lines[] = {"250 AVINGUDA D'ENCLAR", "150 CARRETERA DE RABASSA", "350 AVINGUDA SANT ANTONI",
                         "5 NOWHERE"};
  int i = 0;
  for (auto _ : state) {
    LocationRecord loc;
    std::memset(&loc, ' ', sizeof loc);
    const char* line = lines[i++ % 4];
    std::memcpy(loc.address[1], line, std::strlen(line));
    std::memcpy(loc.zip, "500", 3);
    StreetRecord best;
    benchmark::DoNotOptimize(gcd_grade_match(c, loc, best));
  }
  gcd_street_index(c, kIndexClose, r, 'd');
}
BENCHMARK(BM_GradeAndorra)->Unit(benchmark::kMicrosecond);


// 10,000 locations of two states, alternating (arg 0) or sorted (arg 1); each run geocodes
// them all from scratch.
void BM_Batch(benchmark::State& state) {
  Dir dir;
  write_map("C:\\TS.KVL");
  std::filesystem::copy_file(dir.path / "TS.KVL", dir.path / "TT.KVL");
  env_create("C:\\B.ENV");
  env_open("C:\\B.ENV");
  std::strcpy(env_state().env_dir, "C:\\");
  const bool sorted = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    {
      RecHeldBatch batch(env_state().file);
      for (int i = 0; i < 10000; ++i) {
        LocationRecord loc = address(i);
        char id[9];
        std::snprintf(id, sizeof id, "L%05d  ", i);
        std::memcpy(loc.id, id, 8);
        loc_init_record(loc);
        const LocationRecord a = address(i);
        std::memcpy(loc.address[1], a.address[1], 32);
        std::memcpy(loc.zip, a.zip, 10);
        const bool second = sorted ? i >= 5000 : i % 2 == 1;
        std::memcpy(loc.state, second ? "TT" : "TS", 2);
        loc.latitude = loc.longitude = 0;
        batch.begin();
        rec_access('l', 'w', env_state().file, &loc, 9, 0);
        batch.done_one();
      }
      batch.commit();
    }
    auto list = app_new_record_list('l', 8, 1, env_state().file, 800);
    LocationRecord buffer;
    list->record = &buffer;
    list->key = reinterpret_cast<char*>(&buffer);
    char text[81] = {};
    state.ResumeTiming();
    gcd_batch_geocode(*list, text);
    if (std::strstr(text, "9999") == nullptr) state.SkipWithError(text);  // the block count, four digits at most
  }
  kf_close(env_state().file);
  env_state() = EnvState{};
}
BENCHMARK(BM_Batch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kPages = 100;

// Queues `pages` PgDn, as many PgUp and Esc for the dialog about to run: never past either end,
// where a page key would drop the keys still queued.
void queue_pages(int pages) {
  for (int i = 0; i < pages; ++i) display::push_key(key::PgDn);
  for (int i = 0; i < pages; ++i) display::push_key(key::PgUp);
  display::push_key(key::Esc);
}

void per_page(benchmark::State& state, int pages) {
  state.counters["page"] = benchmark::Counter(2.0 * pages, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void BM_KartAddressListPages(benchmark::State& state) {
  constexpr int kMatches = 2000;
  std::vector<AddressMatch> matches(kMatches + 1, AddressMatch{});
  for (int i = 0; i < kMatches; ++i) {
    AddressMatch& m = matches[static_cast<std::size_t>(i)];
    std::snprintf(m.street, sizeof m.street, "%s & %s", street_name(i).c_str(), street_name(i + 1).c_str());
    std::snprintf(m.city, sizeof m.city, "ANDORRA LA VELLA");
    std::snprintf(m.zip, sizeof m.zip, "AD500");
    m.latitude = 42.5f + static_cast<float>(i) / 100000.0f;
    m.longitude = -1.52f;
  }
  Dir dir;
  display::open(display::Backend::Headless);
  LocationRecord loc;
  std::memset(&loc, ' ', sizeof loc);
  std::memcpy(loc.state, "AD", 2);
  loc.latitude = loc.longitude = 0;
  const int pages = std::min(kPages, (kMatches - 1) / kListRows);
  for (auto _ : state) {
    queue_pages(pages);
    benchmark::DoNotOptimize(gcd_address_list(loc, matches.data(), kMatches));
  }
  per_page(state, pages);
  display::close();
  app_status() = 0;
}
BENCHMARK(BM_KartAddressListPages)->Unit(benchmark::kMillisecond);

// The street list over the synthetic map (arg 0) or the demo's AD.KVL (arg 1), opened on a
// street the map does not hold: the list starts at the first street and walks the whole index.
void BM_StreetAddressListPages(benchmark::State& state) {
  Dir dir;
  const char* code = "TS";
  if (state.range(0) == 0) {
    write_map("C:\\TS.KVL");
  } else {
    const std::filesystem::path ad = std::filesystem::path(KV_PROGDATA_DIR) / "AD.KVL";
    if (!std::filesystem::exists(ad)) {
      state.SkipWithError("no AD.KVL in the program data");
      return;
    }
    std::filesystem::copy_file(ad, dir.path / "AD.KVL");
    code = "AD";
  }
  // The streets the list can page over.
  int streets = 0;
  {
    StreetIndexCursor c;
    std::snprintf(c.path, sizeof c.path, "C:\\%s.KVL", code);
    StreetRecord r;
    gcd_street_index(c, kIndexOpen, r, 'd');
    for (bool more = gcd_street_first(c, r) == kIndexDone; more && streets < 10 * kPages * kListRows;
         more = gcd_street_cursor(c, kIndexNext, r) == kIndexDone)
      ++streets;
    gcd_street_index(c, kIndexClose, r, 'd');
  }
  const int pages = std::min(kPages, (streets - 1) / kListRows);
  if (pages < 1) {
    state.SkipWithError("the map holds no more than a page");
    return;
  }
  display::open(display::Backend::Headless);
  LocationRecord loc;
  std::memset(&loc, ' ', sizeof loc);
  std::memcpy(loc.address[1], "1 NOWHERE AT ALL", 16);
  std::memcpy(loc.state, code, 2);
  loc.latitude = loc.longitude = 0;
  for (auto _ : state) {
    queue_pages(pages);
    benchmark::DoNotOptimize(gcd_street_address_list(loc));
  }
  per_page(state, pages);
  state.counters["pages"] = pages;
  display::close();
  app_status() = 0;
}
BENCHMARK(BM_StreetAddressListPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
