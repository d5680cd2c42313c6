// kvtool mtx: travel matrix files.
//   mtx build ENV [F|C] [THREADS]   builds the environment's .MTX (full or condensed)
//   mtx dump MTX [NODE]             header, node table and rows (or the row of one node)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "network/mtx_file.h"
#include "network/mtx_load.h"
#include "network/net_bytes.h"
#include "network/net_env.h"
#include "records/kf.h"
#include "tools/kvtool/kvtool.h"

namespace {

// Swaps the extension and keeps the folder, so data/EAST.ENV with ".MTX" gives data/EAST.MTX; a
// path without an extension gets one appended.
std::string beside(const std::string& env_path, const char* ext) {
  std::filesystem::path p(env_path);
  p.replace_extension(ext);
  return p.string();
}

// The status in rc carries from the load to the row build, and a non-zero value skips the
// remaining steps. The environment is closed before the status is turned into a message, so
// success and failure both release it.
int build(const std::string& env_path, char kind, int threads) {
  KeyedFile* env = kf_open_host(env_path.c_str(), kKfNormal);
  if (!env) return kvtool::fail("cannot open " + env_path);
  const NetSettings s = net_env_settings(env);
  MatrixHandle h;
  MtxLoad w;
  MtxBuildCounters c;
  MtxProgress progress;
  // progress keeps a pointer to c, so c must outlive both build calls; the counts printed below
  // are read from it.
  progress.counters = &c;
  // The street graph file derives from the network too and is stale after a build.
  int rc = mtx_load_for_build(h, w, net_env_node_reader(env), net_env_location_reader(env), s, kind,
                              beside(env_path, ".MTX"), beside(env_path, ".SLM"), progress);
  if (rc == 0) rc = mtx_build_rows(h, w, kind, s.criterion, threads, progress);
  if (rc == 0) {
    // Changes the environment while it is still open, and after a complete build only, so a failed
    // build leaves this setting as it was.
    net_env_set_in_memory(env, false);
    std::printf("nodes %d  neighborhood nodes %d  without a link %d  rows %d  barrier pairs %d\n",
                c.nodes, c.neighborhood, c.without_link, c.rows, h.pairs);
    // Nodes left out do not make the command fail: they are reported and the result is still 0.
    if (w.left_out.nodes > 0) std::printf("left out: %d nodes after the first 15998\n", w.left_out.nodes);
    if (w.left_out.records > 0)
      std::printf("left out: %d node records whose ID repeats or is out of order, the first %.8s\n",
                  w.left_out.records, w.left_out.first.c_str());
  }
  kf_close(env);
  if (rc != 0) return kvtool::fail(std::string(mtx_status_text(rc)) + " [" + std::to_string(rc) + "]");
  return 0;
}

int dump(const std::string& path, const std::string& only) {
  auto h = mtx_open_host(path);
  if (!h) return kvtool::fail(path + " is not a usable travel matrix file");
  // A node asked for by ID is looked up first, padded with blanks as node IDs are stored: one
  // the file does not hold is an error, not an empty dump.
  std::string want = only;
  // This also cuts a longer argument to eight characters. The size test in the search keeps
  // ABCDEFGHI from matching a stored ABCDEFGH.
  want.resize(8, ' ');
  int asked = -1;
  if (!only.empty()) {
    for (int i = 0; i < h->nodes && asked < 0; ++i)
      if (only.size() <= 8 && std::memcmp(h->id(i), want.data(), 8) == 0) asked = i;
    if (asked < 0) return kvtool::fail("no node " + only + " in " + path);
  }
  std::printf("nodes %d rows %d barrier pairs %d row bytes %d\n", h->nodes, h->rows, h->pairs, h->row_bytes);
  if (only.empty()) {
    for (int i = 0; i < h->nodes; ++i)
      std::printf("node %5d %.8s lon %d lat %d row %d\n", i, h->id(i), h->coords[i].lon, h->coords[i].lat,
                  h->row_map[static_cast<std::size_t>(i)]);
    for (const MtxPair& p : h->barriers) std::printf("barrier %d %d\n", p.lo, p.hi);
  }
  // A known node without a row is a valid answer and returns 0, unlike an unknown ID, which fails.
  if (asked >= 0 && mtx_node_row(*h, asked) < 0) {
    std::printf("node %.8s has no row of its own\n", h->id(asked));
    return 0;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(h->row_bytes));
  for (int i = 0; i < h->nodes; ++i) {
    if (mtx_node_row(*h, i) < 0 || (asked >= 0 && i != asked)) continue;
    int status = 0;
    if (mtx_get_row(*h, i, 'T', row.data(), row.size(), &status) != 0)
      return kvtool::fail("row of " + std::string(h->id(i), 8) + " cannot be read");
    std::printf("row %d from %.8s\n", mtx_node_row(*h, i), h->id(i));
    // A row holds three parts of part_bytes each (distance, minutes, cost), two bytes per column,
    // then a predecessor for each node. With part_bytes 8, column 2 lies at bytes 4, 12 and 20,
    // and the predecessor of node 5 at 24 + 10 = 34.
    for (int j = 0, col = 0; j < h->nodes; ++j) {
      // Columns are numbered like rows, so a destination without a row has no column and prints
      // its predecessor alone.
      int c = mtx_node_row(*h, j);
      std::printf("  to %.8s", h->id(j));
      if (c >= 0) {
        std::printf(" dist %5u min %5u cost %5u", net_getu16(row.data() + 2 * c),
                    net_getu16(row.data() + h->part_bytes + 2 * c),
                    net_getu16(row.data() + 2 * h->part_bytes + 2 * c));
        ++col;
      }
      std::printf(" pred %d\n", net_get16(row.data() + 3 * h->part_bytes + 2 * j));
    }
  }
  return 0;
}

int run(const kvtool::Args& a) {
  if (a.size() >= 2 && a.size() <= 4 && a[0] == "build") {
    // Just the first letter counts, so Full works as F; an empty argument gives a NUL and is
    // refused below.
    char kind = a.size() > 2 ? a[2][0] : 'F';
    if (kind != 'F' && kind != 'C') return kvtool::fail("kind is F (full) or C (condensed)");
    int threads = a.size() > 3 ? std::atoi(a[3].c_str()) : 0;
    return build(a[1], kind, threads);
  }
  if ((a.size() == 2 || a.size() == 3) && a[0] == "dump") return dump(a[1], a.size() == 3 ? a[2] : "");
  return kvtool::fail("usage: mtx build ENV [F|C] [THREADS] | mtx dump MTX [NODE]");
}

}  // namespace

KVTOOL_GROUP(mtx, "mtx",
             "mtx build ENV [F|C] [THREADS]  build the travel matrix ENV.MTX, full or condensed\n"
             "                               (threads 0: one per core; the file is the same)\n"
             "mtx dump MTX [NODE]            header, node table and rows of a matrix file",
             run);
