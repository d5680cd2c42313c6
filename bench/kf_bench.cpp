// The keyed-file engine against SQLite on one workload: records of 392 bytes under 9-byte keys,
// inserted in random order (one commit each), read at random, scanned in key order, updated at
// random and erased at random. Each engine runs the phases in that order on its own fresh file.
//
// SQLite is set up as one would set it up for this workload: the keys are numbers, so the table
// is a rowid table keyed by INTEGER PRIMARY KEY; one connection with locking_mode=EXCLUSIVE and
// no mutex (the engine takes no locks either); prepared statements reused; WAL (KF_BENCH_JOURNAL
// =delete for the rollback journal), checkpointed once between loading and reading; a page cache
// as large as the engine's (64 MiB). It runs twice, the second time with mmap_size on
// ("sqlite-mmap").
//
// Two durabilities: with fsync (our fdatasync around each header write; SQLite synchronous=FULL)
// and without (KVDESK_FSYNC=0; synchronous=OFF). A durable commit of this format waits for two
// flushes (the pages, then the header): the "floor" line times exactly that, two fdatasync calls
// after writing the same number of pages to the same file, and the engine's durable writes are
// given as a ratio to it.
//
// Environment: KF_BENCH_N (records without fsync, default 100000), KF_BENCH_N_SYNC (with fsync,
// default 3000, since every write then waits for the disk), KF_BENCH_DIR (default ".").
// Prints, after Google Benchmark's table, each SQLite's time over ours per operation (> 1: we
// win) and the durable commits over the floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "records/kf.h"

namespace {

constexpr int kRecord = 392;
constexpr int kKey = 9;
constexpr int kPage = 4096;  // the root list and index pages must hold 100,000 records' tree
constexpr int kGrowth = 64;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string bench_dir() {
  const char* v = std::getenv("KF_BENCH_DIR");
  return v && *v ? v : ".";
}

struct Workload {
  int n = 0;
  std::vector<int> insert_order, read_order, update_order, erase_order;
  void make(int count) {
    n = count;
    std::mt19937 rng(1234);
    auto shuffled = [&] {
      std::vector<int> v(static_cast<std::size_t>(n));
      std::iota(v.begin(), v.end(), 0);
      std::shuffle(v.begin(), v.end(), rng);
      return v;
    };
    insert_order = shuffled();
    read_order = shuffled();
    update_order = shuffled();
    erase_order = shuffled();
  }
};

void make_record(int i, unsigned salt, char* out) {
  std::snprintf(out, kKey + 1, "N%08d", i);
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + salt;
  for (int j = kKey; j < kRecord; ++j) {
    x = x * 1103515245u + 12345u;
    out[j] = static_cast<char>('A' + (x >> 16) % 26);
  }
}

class Store {
 public:
  virtual ~Store() = default;
  virtual void insert(const char* rec) = 0;
  virtual void read(int i, char* buf) = 0;
  virtual long scan(char* buf) = 0;
  virtual void update(const char* rec) = 0;
  virtual void erase(int i) = 0;
  // Before the reads, untimed: what a store does between loading and querying.
  virtual void settle() {}
};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "kf_bench: %s\n", why.c_str());
  std::exit(1);
}

class KfStore : public Store {
 public:
  KfStore(const std::string& path, bool durable) {
    setenv("KVDESK_FSYNC", durable ? "1" : "0", 1);
    unlink(path.c_str());
    if (kf_create_host(path.c_str(), kPage, kGrowth) != 0) die("cannot create " + path);
    f_ = kf_open_host(path.c_str(), kKfNormal);
    if (!f_) die("cannot open " + path);
  }
  ~KfStore() override { kf_close(f_); }
  void insert(const char* rec) override { update(rec); }
  void update(const char* rec) override {
    if (kf_write(f_, rec, kKey, kRecord) != 0) die("kf_write failed, error " + std::to_string(kf_error_state(f_)));
  }
  void read(int i, char* buf) override {
    std::snprintf(buf, kKey + 1, "N%08d", i);
    if (kf_read(f_, buf, kRecord, kKey, kKey) != kRecord) die("kf_read failed");
  }
  long scan(char* buf) override {
    long n = 0;
    for (int r = kf_read(f_, buf, kRecord, 0, 0); r > 0; r = kf_next(f_, buf, kRecord, 0)) ++n;
    return n;
  }
  void erase(int i) override {
    char key[kKey + 1];
    std::snprintf(key, sizeof key, "N%08d", i);
    if (kf_erase(f_, key, kKey) != 0) die(std::string("kf_erase failed on ") + key + ", error " + std::to_string(kf_error_state(f_)));
  }

 private:
  KeyedFile* f_ = nullptr;
};

class SqlStore : public Store {
 public:
  SqlStore(const std::string& path, bool durable, bool mmap) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      die("sqlite3_open failed");
    exec("PRAGMA locking_mode=EXCLUSIVE");
    const char* journal = std::getenv("KF_BENCH_JOURNAL");
    exec(journal && std::strcmp(journal, "delete") == 0 ? "PRAGMA journal_mode=DELETE"
                                                         : "PRAGMA journal_mode=WAL");
    exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    exec("PRAGMA cache_size=-65536");
    if (mmap) exec("PRAGMA mmap_size=1073741824");
    exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)");
    ins_ = prep("INSERT INTO t(k, v) VALUES(?, ?)");
    sel_ = prep("SELECT v FROM t WHERE k = ?");
    all_ = prep("SELECT k, v FROM t ORDER BY k");
    upd_ = prep("UPDATE t SET v = ? WHERE k = ?");
    del_ = prep("DELETE FROM t WHERE k = ?");
  }
  ~SqlStore() override {
    for (sqlite3_stmt* s : {ins_, sel_, all_, upd_, del_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void insert(const char* rec) override {
    sqlite3_bind_int64(ins_, 1, key_of(rec));
    sqlite3_bind_blob(ins_, 2, rec + kKey, kRecord - kKey, SQLITE_STATIC);
    done(ins_, "insert");
  }
  void update(const char* rec) override {
    sqlite3_bind_blob(upd_, 1, rec + kKey, kRecord - kKey, SQLITE_STATIC);
    sqlite3_bind_int64(upd_, 2, key_of(rec));
    done(upd_, "update");
  }
  void read(int i, char* buf) override {
    sqlite3_bind_int64(sel_, 1, i);
    if (sqlite3_step(sel_) != SQLITE_ROW) die("select found nothing");
    std::snprintf(buf, kKey + 1, "N%08d", i);
    std::memcpy(buf + kKey, sqlite3_column_blob(sel_, 0), static_cast<std::size_t>(sqlite3_column_bytes(sel_, 0)));
    sqlite3_reset(sel_);
  }
  long scan(char* buf) override {
    long n = 0;
    while (sqlite3_step(all_) == SQLITE_ROW) {
      const auto k = sqlite3_column_int64(all_, 0);
      std::memcpy(buf, &k, sizeof k);
      std::memcpy(buf + kKey, sqlite3_column_blob(all_, 1), static_cast<std::size_t>(sqlite3_column_bytes(all_, 1)));
      ++n;
    }
    sqlite3_reset(all_);
    return n;
  }
  void erase(int i) override {
    sqlite3_bind_int64(del_, 1, i);
    done(del_, "delete");
  }
  // The loaded rows go from the write-ahead log into the database file (mapped, when mmap is
  // on), where the reads find them without the log's index.
  void settle() override { exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

 private:
  static sqlite3_int64 key_of(const char* rec) {
    sqlite3_int64 k = 0;
    for (int i = 1; i < kKey; ++i) k = k * 10 + (rec[i] - '0');
    return k;
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(std::string("sqlite: ") + sql);
  }
  sqlite3_stmt* prep(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) die(std::string("prepare: ") + sql);
    return s;
  }
  void done(sqlite3_stmt* s, const char* what) {
    if (sqlite3_step(s) != SQLITE_DONE) die(std::string("sqlite ") + what + " failed");
    sqlite3_reset(s);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt *ins_ = nullptr, *sel_ = nullptr, *all_ = nullptr, *upd_ = nullptr, *del_ = nullptr;
};

const char* const kPhases[] = {"insert", "read", "scan", "update", "erase"};
constexpr int kScans = 5;
const char* const kEngines[] = {"kf", "sqlite", "sqlite-mmap"};

struct Config {
  bool durable;
  int engine;  // index into kEngines
  Workload work;
  Store* store = nullptr;
};

// Seconds per operation, by engine and "durability/phase".
std::map<std::string, double> g_result[3];
double g_floor = 0;  // seconds per durable commit's two flushes

void run_phase(benchmark::State& state, Config* c, int phase) {
  static char buf[kKfMaxRecord];
  const std::string dir = bench_dir();
  long ops = 0;
  for (auto _ : state) {
    if (phase == 1) c->store->settle();
    auto t0 = std::chrono::steady_clock::now();
    const Workload& w = c->work;
    switch (phase) {
      case 0:
        delete c->store;
        if (c->engine == 0) {
          c->store = new KfStore(dir + "/bench_kf.kf", c->durable);
        } else {
          c->store = new SqlStore(dir + "/bench_kf.sqlite", c->durable, c->engine == 2);
        }
        for (int i : w.insert_order) {
          make_record(i, 1, buf);
          c->store->insert(buf);
        }
        ops = w.n;
        break;
      case 1:
        for (int i : w.read_order) c->store->read(i, buf);
        ops = w.n;
        break;
      case 2:
        ops = 0;
        for (int r = 0; r < kScans; ++r) {
          if (c->store->scan(buf) != w.n) die("scan count wrong");
          ops += w.n;
        }
        break;
      case 3:
        for (int i : w.update_order) {
          make_record(i, 2, buf);
          c->store->update(buf);
        }
        ops = w.n;
        break;
      case 4:
        for (int i : w.erase_order) c->store->erase(i);
        ops = w.n;
        delete c->store;
        c->store = nullptr;
        break;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    const std::string key = std::string(c->durable ? "fsync" : "no-fsync") + "/" + kPhases[phase];
    g_result[c->engine][key] = secs / static_cast<double>(ops);
  }
  state.SetItemsProcessed(ops);
  state.counters["us_per_op"] =
      1e6 * g_result[c->engine][std::string(c->durable ? "fsync" : "no-fsync") + "/" + kPhases[phase]];
}

// The floor of a durable commit in this format: a leaf and an index page written to free pages
// of a file as large as the benchmark's, fdatasync, the header page, fdatasync.
void run_floor(benchmark::State& state, int commits) {
  const std::string path = bench_dir() + "/bench_kf.floor";
  const int pages = 1 + commits;  // room for every commit's two pages, like a growing file
  std::vector<char> page(kPage, 'x');
  for (auto _ : state) {
    unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) die("cannot create " + path);
    if (ftruncate(fd, static_cast<off_t>(2 * pages + 3) * kPage) != 0 || fdatasync(fd) != 0) die("cannot size " + path);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < commits; ++i) {
      const off_t at = static_cast<off_t>(3 + 2 * i) * kPage;
      if (pwrite(fd, page.data(), kPage, at) != kPage || pwrite(fd, page.data(), kPage, at + kPage) != kPage ||
          fdatasync(fd) != 0 || pwrite(fd, page.data(), kPage, static_cast<off_t>(1 + i % 2) * kPage) != kPage ||
          fdatasync(fd) != 0)
        die("floor write failed");
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    g_floor = secs / commits;
    ::close(fd);
    unlink(path.c_str());
  }
  state.counters["us_per_op"] = 1e6 * g_floor;
}

}  // namespace

int main(int argc, char** argv) {
  // One connection on one thread: SQLite needs no mutex, as the engine takes none.
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  sqlite3_initialize();
  static Config configs[6];
  const int n_plain = env_int("KF_BENCH_N", 100000), n_sync = env_int("KF_BENCH_N_SYNC", 3000);
  int ci = 0;
  for (bool durable : {false, true}) {
    for (int engine = 0; engine < 3; ++engine) {
      Config& c = configs[ci++];
      c.durable = durable;
      c.engine = engine;
      c.work.make(durable ? n_sync : n_plain);
      for (int p = 0; p < 5; ++p) {
        std::string name = std::string(durable ? "fsync/" : "no-fsync/") + kEngines[engine] + "/" +
                           kPhases[p] + "/" + std::to_string(c.work.n);
        benchmark::RegisterBenchmark(name.c_str(), run_phase, &c, p)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::RegisterBenchmark(("fsync/floor/two-fdatasync/" + std::to_string(n_sync)).c_str(), run_floor, n_sync)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-20s %10s %12s %12s %10s %12s\n", "operation", "kf us/op", "sqlite us/op", "mmap us/op",
              "sqlite/kf", "mmap/kf");
  for (const auto& [key, kf] : g_result[0]) {
    auto a = g_result[1].find(key), b = g_result[2].find(key);
    if (a == g_result[1].end() || b == g_result[2].end()) continue;
    std::printf("%-20s %10.3f %12.3f %12.3f %10.2f %12.2f\n", key.c_str(), kf * 1e6, a->second * 1e6,
                b->second * 1e6, a->second / kf, b->second / kf);
  }
  if (g_floor > 0) {
    std::printf("\ndurable commit floor (two fdatasync): %.1f us\n", g_floor * 1e6);
    for (const char* phase : {"insert", "update", "erase"}) {
      auto it = g_result[0].find(std::string("fsync/") + phase);
      if (it != g_result[0].end())
        std::printf("%-20s %10.1f us  %.2f of the floor\n", (std::string("fsync/") + phase).c_str(), it->second * 1e6,
                    it->second / g_floor);
    }
  }
  return 0;
}
