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
// flushes (the pages, then the header). The engine's durable writes are measured against two
// floors, timed in the same run, block by block between the engine's own operations (a machine
// shared with other work changes its disk's speed from second to second, so phases timed one
// after the other do not compare):
//   floor   the least a commit can write: a leaf and an index page on free pages of a file as
//           large as the benchmark's (its blocks allocated, as a file's free pages are),
//           fdatasync, the header page, fdatasync;
//   replay  the engine's own writes of the same block (same offsets, sizes and order, splits and
//           growth included) and its fdatasync calls, replayed on a copy of its file: what the
//           engine costs beyond the pages it writes.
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
#include "records/kf_io.h"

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

constexpr int kBlock = 5;  // operations between two turns of the floors

// The least a durable commit can write, on a file whose pages are all allocated.
class Floor {
 public:
  Floor(const std::string& path, int commits) : path_(path), pages_(1 + commits), page_(kPage, 'x') {
    unlink(path.c_str());
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) die("cannot create " + path);
    std::vector<char> all(static_cast<std::size_t>(2 * pages_ + 3) * kPage, 0);
    if (pwrite(fd_, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size()) || fdatasync(fd_) != 0)
      die("cannot fill " + path);
  }
  ~Floor() {
    ::close(fd_);
    unlink(path_.c_str());
  }
  void commit() {
    const off_t at = static_cast<off_t>(3 + 2 * (n_ % pages_)) * kPage;
    if (pwrite(fd_, page_.data(), kPage, at) != kPage || pwrite(fd_, page_.data(), kPage, at + kPage) != kPage ||
        fdatasync(fd_) != 0 || pwrite(fd_, page_.data(), kPage, static_cast<off_t>(1 + n_ % 2) * kPage) != kPage ||
        fdatasync(fd_) != 0)
      die("floor write failed");
    ++n_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int pages_;
  long n_ = 0;
  std::vector<char> page_;
};

// The engine's writes and flushes, recorded as it makes them and replayed on a file that starts
// as the engine's did.
class Replay {
 public:
  explicit Replay(const std::string& path) : path_(path) {
    unlink(path.c_str());
    if (kf_create_host(path.c_str(), kPage, kGrowth) != 0) die("cannot create " + path);
    fd_ = ::open(path.c_str(), O_RDWR);
    if (fd_ < 0) die("cannot open " + path);
  }
  ~Replay() {
    kf_io::state().trace = nullptr;
    ::close(fd_);
    unlink(path_.c_str());
  }
  void record() {
    events_.clear();
    kf_io::state().trace = &events_;
  }
  // Replays what was recorded since record().
  void play() {
    kf_io::state().trace = nullptr;
    for (const auto& e : events_) {
      if (e.kind == 's') {
        if (fdatasync(fd_) != 0) die("replay fdatasync failed");
        continue;
      }
      if (bytes_.size() < e.size) bytes_.resize(e.size, 'x');
      if (pwrite(fd_, bytes_.data(), e.size, e.offset) != static_cast<ssize_t>(e.size)) die("replay write failed");
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::vector<kf_io::State::Event> events_;
  std::vector<char> bytes_;
};

const char* const kPhases[] = {"insert", "read", "scan", "update", "erase"};
constexpr int kScans = 5;
const char* const kEngines[] = {"kf", "sqlite", "sqlite-mmap"};

struct Config {
  bool durable;
  int engine;  // index into kEngines
  Workload work;
  Store* store = nullptr;
  Floor* floor = nullptr;    // the engine's durable runs only
  Replay* replay = nullptr;
};

// Seconds per operation, by engine and "durability/phase".
std::map<std::string, double> g_result[3];
// Seconds per operation of the two floors, by durable phase of the engine.
std::map<std::string, double> g_floor, g_replay;
// The same, from the median block instead of the sum: a few long stalls of a shared disk (a
// journal commit waiting for other programs' writes) land in whichever block is running.
struct Medians {
  double kf = 0, floor = 0, replay = 0;
};
std::map<std::string, Medians> g_median;

double median_per_op(std::vector<double> blocks, int per_block) {
  if (blocks.empty()) return 0;
  std::nth_element(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 2), blocks.end());
  return blocks[blocks.size() / 2] / per_block;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void run_phase(benchmark::State& state, Config* c, int phase) {
  static char buf[kKfMaxRecord];
  const std::string dir = bench_dir();
  const std::string key = std::string(c->durable ? "fsync" : "no-fsync") + "/" + kPhases[phase];
  const Workload& w = c->work;
  // The engine's durable writes take turns with the floors, a block at a time.
  const bool floors = c->durable && c->engine == 0 && phase != 1 && phase != 2;
  long ops = 0;
  for (auto _ : state) {
    if (phase == 0) {
      delete c->store;
      delete c->floor;
      delete c->replay;
      c->floor = nullptr;
      c->replay = nullptr;
      if (c->engine == 0) {
        c->store = new KfStore(dir + "/bench_kf.kf", c->durable);
        if (c->durable) {
          c->floor = new Floor(dir + "/bench_kf.floor", w.n);
          c->replay = new Replay(dir + "/bench_kf.replay");
        }
      } else {
        c->store = new SqlStore(dir + "/bench_kf.sqlite", c->durable, c->engine == 2);
      }
    }
    if (phase == 1) c->store->settle();
    const std::vector<int>* order = phase == 0 ? &w.insert_order : phase == 3 ? &w.update_order : &w.erase_order;
    double secs = 0, floor_secs = 0, replay_secs = 0;
    std::vector<double> kf_blocks, floor_blocks, replay_blocks;  // whole blocks of kBlock only
    if (phase == 1 || phase == 2) {
      auto t0 = Clock::now();
      if (phase == 1) {
        for (int i : w.read_order) c->store->read(i, buf);
        ops = w.n;
      } else {
        ops = 0;
        for (int r = 0; r < kScans; ++r) {
          if (c->store->scan(buf) != w.n) die("scan count wrong");
          ops += w.n;
        }
      }
      secs = since(t0);
    } else {
      // The floor goes before the block, between it and its replay, or after both, by turns, so
      // that no one of them always follows the same other.
      int turn = 0;
      auto run_floor = [&](std::size_t n) {
        auto t0 = Clock::now();
        for (std::size_t j = 0; j < n; ++j) c->floor->commit();
        const double t = since(t0);
        floor_secs += t;
        if (n == kBlock) floor_blocks.push_back(t);
      };
      for (std::size_t b = 0; b < order->size(); b += kBlock, turn = (turn + 1) % 3) {
        const std::size_t e = std::min(order->size(), b + kBlock);
        if (floors && turn == 0) run_floor(e - b);
        if (floors) c->replay->record();
        auto t0 = Clock::now();
        for (std::size_t j = b; j < e; ++j) {
          const int i = (*order)[j];
          if (phase == 4) {
            c->store->erase(i);
          } else {
            make_record(i, phase == 0 ? 1 : 2, buf);
            if (phase == 0) {
              c->store->insert(buf);
            } else {
              c->store->update(buf);
            }
          }
        }
        const double t = since(t0);
        secs += t;
        if (!floors) continue;
        if (e - b == kBlock) kf_blocks.push_back(t);
        if (turn == 1) run_floor(e - b);
        t0 = Clock::now();
        c->replay->play();
        const double r = since(t0);
        replay_secs += r;
        if (e - b == kBlock) replay_blocks.push_back(r);
        if (turn == 2) run_floor(e - b);
      }
      ops = w.n;
      if (phase == 4) {
        delete c->store;
        c->store = nullptr;
        delete c->floor;
        c->floor = nullptr;
        delete c->replay;
        c->replay = nullptr;
      }
    }
    state.SetIterationTime(secs);
    g_result[c->engine][key] = secs / static_cast<double>(ops);
    if (floors) {
      g_floor[kPhases[phase]] = floor_secs / static_cast<double>(ops);
      g_replay[kPhases[phase]] = replay_secs / static_cast<double>(ops);
      g_median[kPhases[phase]] = {median_per_op(kf_blocks, kBlock), median_per_op(floor_blocks, kBlock),
                                  median_per_op(replay_blocks, kBlock)};
    }
  }
  state.SetItemsProcessed(ops);
  state.counters["us_per_op"] = 1e6 * g_result[c->engine][key];
  if (floors) {
    state.counters["floor_us"] = 1e6 * g_floor[kPhases[phase]];
    state.counters["replay_us"] = 1e6 * g_replay[kPhases[phase]];
  }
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
  if (!g_floor.empty()) {
    std::printf("\ndurable commits against the floors timed between them, us per operation: from the sum of\n"
                "all blocks, and from the median block\n");
    std::printf("%-14s %8s %8s %8s %8s %9s | %8s %8s %8s %8s %9s\n", "operation", "kf", "floor", "kf/floor", "replay",
                "kf/replay", "kf", "floor", "kf/floor", "replay", "kf/replay");
    for (const char* phase : {"insert", "update", "erase"}) {
      auto it = g_result[0].find(std::string("fsync/") + phase);
      if (it == g_result[0].end() || !g_floor.count(phase)) continue;
      const double kf = it->second, fl = g_floor[phase], rp = g_replay[phase];
      const Medians m = g_median[phase];
      std::printf("%-14s %8.1f %8.1f %8.2f %8.1f %9.2f | %8.1f %8.1f %8.2f %8.1f %9.2f\n",
                  (std::string("fsync/") + phase).c_str(), kf * 1e6, fl * 1e6, kf / fl, rp * 1e6, kf / rp, m.kf * 1e6,
                  m.floor * 1e6, m.kf / m.floor, m.replay * 1e6, m.kf / m.replay);
    }
  }
  return 0;
}
