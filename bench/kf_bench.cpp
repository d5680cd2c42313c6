// The keyed-file engine against SQLite on one workload: records of 392 bytes under 9-byte keys,
// inserted in random order (one commit each), read at random, scanned in key order, updated at
// random and erased at random. Each engine runs the phases in that order on its own fresh file.
//
// Two durabilities: with fsync (our fdatasync around each header write; SQLite synchronous=FULL)
// and without (KVDESK_FSYNC=0; synchronous=OFF). SQLite runs in WAL mode (KF_BENCH_JOURNAL=delete
// for its default rollback journal) with a WITHOUT ROWID table keyed by the 9 bytes, the closest
// match to a clustered keyed file. A durable commit here waits for two flushes (the pages, then
// the header); SQLite's WAL commit waits for one, its rollback journal for several.
//
// Environment: KF_BENCH_N (records without fsync, default 100000), KF_BENCH_N_SYNC (with fsync,
// default 20000, since every write then waits for the disk), KF_BENCH_DIR (default ".").
// Prints, after Google Benchmark's table, SQLite's time over ours per operation (> 1: we win).
#include <benchmark/benchmark.h>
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
  SqlStore(const std::string& path, bool durable) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) die("sqlite3_open failed");
    const char* journal = std::getenv("KF_BENCH_JOURNAL");
    exec(journal && std::strcmp(journal, "delete") == 0 ? "PRAGMA journal_mode=DELETE"
                                                         : "PRAGMA journal_mode=WAL");
    exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    exec("CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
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
    sqlite3_bind_blob(ins_, 1, rec, kKey, SQLITE_STATIC);
    sqlite3_bind_blob(ins_, 2, rec + kKey, kRecord - kKey, SQLITE_STATIC);
    done(ins_, "insert");
  }
  void update(const char* rec) override {
    sqlite3_bind_blob(upd_, 1, rec + kKey, kRecord - kKey, SQLITE_STATIC);
    sqlite3_bind_blob(upd_, 2, rec, kKey, SQLITE_STATIC);
    done(upd_, "update");
  }
  void read(int i, char* buf) override {
    char key[kKey + 1];
    std::snprintf(key, sizeof key, "N%08d", i);
    sqlite3_bind_blob(sel_, 1, key, kKey, SQLITE_STATIC);
    if (sqlite3_step(sel_) != SQLITE_ROW) die("select found nothing");
    std::memcpy(buf, key, kKey);
    std::memcpy(buf + kKey, sqlite3_column_blob(sel_, 0), static_cast<std::size_t>(sqlite3_column_bytes(sel_, 0)));
    sqlite3_reset(sel_);
  }
  long scan(char* buf) override {
    long n = 0;
    while (sqlite3_step(all_) == SQLITE_ROW) {
      std::memcpy(buf, sqlite3_column_blob(all_, 0), kKey);
      std::memcpy(buf + kKey, sqlite3_column_blob(all_, 1), static_cast<std::size_t>(sqlite3_column_bytes(all_, 1)));
      ++n;
    }
    sqlite3_reset(all_);
    return n;
  }
  void erase(int i) override {
    char key[kKey + 1];
    std::snprintf(key, sizeof key, "N%08d", i);
    sqlite3_bind_blob(del_, 1, key, kKey, SQLITE_STATIC);
    done(del_, "delete");
  }

 private:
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

struct Config {
  bool durable;
  bool sqlite;
  Workload work;
  Store* store = nullptr;
};

// Seconds per operation, by "durability/phase" and engine.
std::map<std::string, double> g_kf, g_sql;

void run_phase(benchmark::State& state, Config* c, int phase) {
  static char buf[kKfMaxRecord];
  const std::string dir = bench_dir();
  long ops = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const Workload& w = c->work;
    switch (phase) {
      case 0:
        delete c->store;
        if (c->sqlite) {
          c->store = new SqlStore(dir + "/bench_kf.sqlite", c->durable);
        } else {
          c->store = new KfStore(dir + "/bench_kf.kf", c->durable);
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
    std::string key = std::string(c->durable ? "fsync" : "no-fsync") + "/" + kPhases[phase];
    (c->sqlite ? g_sql : g_kf)[key] = secs / static_cast<double>(ops);
  }
  state.SetItemsProcessed(ops);
  state.counters["us_per_op"] = 0;
  state.counters["us_per_op"] = 1e6 * (c->sqlite ? g_sql : g_kf)[std::string(c->durable ? "fsync" : "no-fsync") + "/" + kPhases[phase]];
}

}  // namespace

int main(int argc, char** argv) {
  static Config configs[4];
  const int n_plain = env_int("KF_BENCH_N", 100000), n_sync = env_int("KF_BENCH_N_SYNC", 20000);
  int ci = 0;
  for (bool durable : {false, true}) {
    for (bool sqlite : {false, true}) {
      Config& c = configs[ci++];
      c.durable = durable;
      c.sqlite = sqlite;
      c.work.make(durable ? n_sync : n_plain);
      for (int p = 0; p < 5; ++p) {
        std::string name = std::string(durable ? "fsync/" : "no-fsync/") + (sqlite ? "sqlite/" : "kf/") +
                           kPhases[p] + "/" + std::to_string(c.work.n);
        benchmark::RegisterBenchmark(name.c_str(), run_phase, &c, p)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-22s %12s %12s %10s\n", "operation", "kf us/op", "sqlite us/op", "sqlite/kf");
  for (const auto& [key, kf] : g_kf) {
    auto it = g_sql.find(key);
    if (it == g_sql.end()) continue;
    std::printf("%-22s %12.3f %12.3f %10.2f\n", key.c_str(), kf * 1e6, it->second * 1e6, it->second / kf);
  }
  return 0;
}
