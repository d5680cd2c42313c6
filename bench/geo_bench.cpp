// The Kart geocoder against SQLite on one synthetic city: 20,000 street names of 10 segments
// each (200,000 segments), every segment with an even range on its first side and an odd one on
// its second. A query is a number and a typed street ("1234 N OAK 17 ST").
//
// geocoder: the setters (the street text prepared, parsed and looked up through the name
//   blocks), geoSearch and the interpolated position of the first candidate. "warm" keeps one
//   geocoding handle open across queries; "cold" makes, opens and frees the handle for every
//   query, as the desk does for each location.
// sqlite: the same street text parsed by the same parser (so both pay for it), then one prepared
//   query over a segments table indexed on the name key that picks the segment whose range on
//   the number's side holds it and interpolates the position in SQL. One connection, no mutex,
//   locking_mode=EXCLUSIVE, a 64 MiB page cache, the table on a file in GEO_BENCH_DIR. "cold"
//   opens the connection and prepares the statement for every query, as the cold geocoder
//   opens its index.
// parse: the street-name parser alone, per name.
// After the table, each query's time beside SQLite's and the goal: SQLite takes at least twice
// the geocoder's time, and a warm query is under 50 us. SQLite runs single-threaded, as in the
// keyed-file benchmark.
//
// Environment: GEO_BENCH_DIR (default /tmp), GEO_BENCH_NAMES (default 20000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "geocode/geo_api.h"
#include "geocode/geo_convention.h"
#include "geocode/geo_writer.h"

namespace {

constexpr int kSegments = 10;
constexpr int kSpan = 100;  // numbers per segment and side

const char* const kWords[] = {"OAK", "PINE", "MAPLE", "CEDAR", "ELM", "BIRCH", "ASH", "WILLOW", "LAKE", "HILL",
                              "RIVER", "PARK", "MILL", "BROOK", "SPRING", "MEADOW", "FOREST", "VALLEY", "RIDGE", "GROVE"};
const char* const kTypes[] = {"ST", "AV", "RD", "DR", "LN", "CT", "PL", "BLVD"};
const char* const kTyped[] = {"ST", "AVE", "RD", "DR", "LN", "CT", "PL", "BLVD"};

struct Street {
  std::string name, suffix, typed;
};

// A query as typed: the number and the street text ("N OAK ZABC AVE"), made once beforehand so
// that neither side pays for building them.
struct Query {
  int street, number;
  std::string number_text, text;
};

struct City {
  std::filesystem::path dir;
  std::string index, db;
  std::vector<Street> streets;
  std::vector<Query> queries;
};

int names() {
  const char* n = std::getenv("GEO_BENCH_NAMES");
  return n ? std::max(1, std::atoi(n)) : 20000;
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

const City& city() {
  static City c = [] {
    City x;
    const char* base = std::getenv("GEO_BENCH_DIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/geo_benchXXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    x.dir = mkdtemp(t.data());
    x.index = (x.dir / "CITY.IDX").string();
    x.db = (x.dir / "city.db").string();
    const int n = names();
    GeoIndexWriter w;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(x.db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db, "open");
    check(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                           "PRAGMA cache_size=-65536;"
                           "CREATE TABLE seg(name TEXT, prefix TEXT, suffix TEXT, low1 INT, high1 INT, low2 INT,"
                           " high2 INT, x1 INT, y1 INT, x2 INT, y2 INT); BEGIN",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO seg VALUES(?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db, "prepare");
    for (int i = 0; i < n; ++i) {
      Street s;
      // A plain word and a made-up one, so that every name parses as name words.
      std::string made = "Z";
      for (int k = i / 20, d = 0; d < 3; ++d, k /= 26) made += static_cast<char>('A' + k % 26);
      s.name = std::string(kWords[i % 20]) + " " + made;
      s.suffix = kTypes[(i / 7) % 8];
      s.typed = kTyped[(i / 7) % 8];
      GeoWriterRecord r;
      const std::int32_t x0 = (i % 200) * 20000, y0 = (i / 200) * 20000;
      for (int p = 0; p <= kSegments; ++p) {
        r.x.push_back(x0 + p * 1500);
        r.y.push_back(y0 + p * 700);
      }
      GeoWriterSegment g;
      g.prefix = "N";
      g.suffix = s.suffix;
      g.city[0] = g.city[1] = "SPRINGFIELD";
      r.segments = {g};
      GeoWriterPass even{0x4000, 1, false, {}}, odd{0x8000, 8, false, {}};
      for (int p = 0; p <= kSegments; ++p) {
        even.numbers.push_back(100 + p * kSpan);
        odd.numbers.push_back(101 + p * kSpan);
      }
      r.passes = {even, odd};
      w.add_record(s.name, r);
      for (int p = 0; p < kSegments; ++p) {
        sqlite3_reset(ins);
        sqlite3_bind_text(ins, 1, s.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, "N", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, s.suffix.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 4, 100 + p * kSpan);
        sqlite3_bind_int(ins, 5, 100 + (p + 1) * kSpan - 2);
        sqlite3_bind_int(ins, 6, 101 + p * kSpan);
        sqlite3_bind_int(ins, 7, 101 + (p + 1) * kSpan - 2);
        sqlite3_bind_int(ins, 8, x0 + p * 1500);
        sqlite3_bind_int(ins, 9, y0 + p * 700);
        sqlite3_bind_int(ins, 10, x0 + (p + 1) * 1500);
        sqlite3_bind_int(ins, 11, y0 + (p + 1) * 700);
        check(sqlite3_step(ins), db, "insert");
      }
      x.streets.push_back(s);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "COMMIT; CREATE INDEX seg_name ON seg(name); PRAGMA wal_checkpoint(TRUNCATE)", nullptr,
                       nullptr, nullptr),
          db, "index");
    sqlite3_close(db);
    std::string error;
    if (!w.write(x.index, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    std::mt19937 rng(7);
    for (int q = 0; q < 4096; ++q) {
      Query k;
      k.street = static_cast<int>(rng() % static_cast<unsigned>(n));
      k.number = 100 + static_cast<int>(rng() % (kSegments * kSpan));
      const Street& s = x.streets[static_cast<std::size_t>(k.street)];
      k.number_text = std::to_string(k.number);
      k.text = "N " + s.name + " " + s.typed;
      x.queries.push_back(k);
    }
    return x;
  }();
  return c;
}

// One query on an open geocoding handle; the candidate's position.
bool geocode_one(GeoHandle* g, const Query& q, std::int32_t* y, std::int32_t* x) {
  GeoHandle* s = geoNewSearch(g, 150);
  geoSetOptions(s, 0xC000 | kGeoInterpolate);
  // The setter trims the text in place.
  char street[kGeoPartLength];
  const std::size_t n = std::min(q.text.size(), sizeof street - 1);
  std::memcpy(street, q.text.data(), n);
  street[n] = 0;
  geoSetNumber(s, q.number_text.c_str());
  geoSetStreet(s, street);
  bool ok = geoSearch(s) == 1 && geoMatchCount(s) == 1;
  if (ok) geoMatchPosition(s, 0, y, x);
  geoFreeSearch(s);
  return ok;
}

void BM_GeocoderWarm(benchmark::State& state) {
  const City& c = city();
  GeoHandle* g = geoInit();
  geoOpenIndex(g, c.index.c_str());
  std::size_t i = 0;
  for (auto _ : state) {
    std::int32_t y = 0, x = 0;
    if (!geocode_one(g, c.queries[i++ % c.queries.size()], &y, &x)) state.SkipWithError("no candidate");
    benchmark::DoNotOptimize(x + y);
  }
  geoFree(g);
}
BENCHMARK(BM_GeocoderWarm);

void BM_GeocoderCold(benchmark::State& state) {
  const City& c = city();
  std::size_t i = 0;
  for (auto _ : state) {
    GeoHandle* g = geoInit();
    geoOpenIndex(g, c.index.c_str());
    std::int32_t y = 0, x = 0;
    if (!geocode_one(g, c.queries[i++ % c.queries.size()], &y, &x)) state.SkipWithError("no candidate");
    benchmark::DoNotOptimize(x + y);
    geoFree(g);
  }
}
BENCHMARK(BM_GeocoderCold);

struct Parsed {
  char buf[10][kGeoPartLength];
  GeoStreetParse p;
  Parsed() { geoBindParse(&p, buf); }
};

void parse(const std::string& text, Parsed& out) {
  char prepared[kGeoPartLength];
  geoPrepareText(text.c_str(), prepared, sizeof prepared);
  geoParseStreetName(prepared, &out.p);
}

// The number's side by its parity; the position interpolated along the segment.
constexpr const char* kSqliteQuery =
    "SELECT CASE WHEN ?2 % 2 = 0 THEN x1 + (x2 - x1) * (?2 - low1) / (high1 - low1)"
    " ELSE x1 + (x2 - x1) * (?2 - low2) / (high2 - low2) END,"
    " CASE WHEN ?2 % 2 = 0 THEN y1 + (y2 - y1) * (?2 - low1) / (high1 - low1)"
    " ELSE y1 + (y2 - y1) * (?2 - low2) / (high2 - low2) END"
    " FROM seg WHERE name = ?1 AND prefix = ?3 AND suffix = ?4 AND"
    " ((?2 % 2 = 0 AND ?2 BETWEEN low1 AND high1) OR (?2 % 2 = 1 AND ?2 BETWEEN low2 AND high2))";

// The connection and its one statement, as the warm query keeps them and the cold one makes them.
sqlite3* sqlite_open(const City& c, sqlite3_stmt** q) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(c.db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
  check(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-65536", nullptr, nullptr, nullptr), db, "pragma");
  check(sqlite3_prepare_v2(db, kSqliteQuery, -1, q, nullptr), db, "prepare");
  return db;
}

void sqlite_close(sqlite3* db, sqlite3_stmt* q) {
  sqlite3_finalize(q);
  sqlite3_close(db);
}

// One query on the statement: the street text parsed, the segment found, its position.
bool sqlite_one(sqlite3_stmt* q, const Query& query, Parsed& p) {
  parse(query.text, p);
  sqlite3_reset(q);
  sqlite3_bind_text(q, 1, p.p.text[kGeoParseName + kGeoParseAbbrev], -1, SQLITE_STATIC);
  sqlite3_bind_int(q, 2, query.number);
  sqlite3_bind_text(q, 3, p.p.text[kGeoParsePrefix + kGeoParseAbbrev], -1, SQLITE_STATIC);
  sqlite3_bind_text(q, 4, p.p.text[kGeoParseSuffix + kGeoParseAbbrev], -1, SQLITE_STATIC);
  if (sqlite3_step(q) != SQLITE_ROW) return false;
  benchmark::DoNotOptimize(sqlite3_column_int(q, 0) + sqlite3_column_int(q, 1));
  return true;
}

void BM_Sqlite(benchmark::State& state) {
  const City& c = city();
  sqlite3_stmt* q = nullptr;
  sqlite3* db = sqlite_open(c, &q);
  std::size_t i = 0;
  Parsed p;
  for (auto _ : state)
    if (!sqlite_one(q, c.queries[i++ % c.queries.size()], p)) state.SkipWithError("no row");
  sqlite_close(db, q);
}
BENCHMARK(BM_Sqlite);

// As the cold geocoder: the connection opened, the statement prepared and both closed per query.
void BM_SqliteCold(benchmark::State& state) {
  const City& c = city();
  std::size_t i = 0;
  Parsed p;
  for (auto _ : state) {
    sqlite3_stmt* q = nullptr;
    sqlite3* db = sqlite_open(c, &q);
    if (!sqlite_one(q, c.queries[i++ % c.queries.size()], p)) state.SkipWithError("no row");
    sqlite_close(db, q);
  }
}
BENCHMARK(BM_SqliteCold);

void BM_Parse(benchmark::State& state) {
  const City& c = city();
  std::size_t i = 0;
  Parsed p;
  for (auto _ : state) {
    parse(c.queries[i++ % c.queries.size()].text, p);
    benchmark::DoNotOptimize(p.p.weight);
  }
}
BENCHMARK(BM_Parse);

// The console table; each benchmark's real time per query is kept (its median when repeated)
// for the comparison printed after the table.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, as the default reporter.
  Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  std::map<std::string, double> us, median_us;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      const double t = r.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Iteration) us[r.run_name.function_name] = t;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") median_us[r.run_name.function_name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  bool time(const std::string& name, double* t) const {
    auto m = median_us.find(name);
    if (m != median_us.end()) return *t = m->second, true;
    auto i = us.find(name);
    return i != us.end() && (*t = i->second, true);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // One connection on one thread: SQLite needs no mutex, as the geocoder takes none.
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  sqlite3_initialize();
  benchmark::Initialize(&argc, argv);
  city();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(city().dir);
  std::printf("\n%-6s %14s %14s %16s\n", "query", "geocoder us", "sqlite us", "sqlite/geocoder");
  const char* const pairs[][3] = {{"warm", "BM_GeocoderWarm", "BM_Sqlite"}, {"cold", "BM_GeocoderCold", "BM_SqliteCold"}};
  for (const auto& p : pairs) {
    double g = 0, q = 0;
    if (reporter.time(p[1], &g) && reporter.time(p[2], &q) && g > 0)
      std::printf("%-6s %14.2f %14.2f %16.2f\n", p[0], g, q, q / g);
  }
  std::printf("goal: sqlite/geocoder at least 2, and under 50 us warm\n");
  return 0;
}
