#include "network/mtx_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

#include <csignal>

#include "network/mtx_load.h"
#include "network/mtx_test_util.h"
#include "network/net_bytes.h"
#include "process/app_process.h"

namespace {

namespace fs = std::filesystem;

NodeRecord node(const std::string& id, std::int32_t lon = 0, std::int32_t lat = 0) {
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, (id + "        ").data(), 8);
  n.longitude = lon;
  n.latitude = lat;
  return n;
}

void link(NodeRecord& n, const std::string& to, std::int16_t distance, char type = ' ',
          std::int16_t speed = 30, char road = ' ') {
  for (LinkSlot& s : n.links) {
    if (s.to_node[0] != ' ') continue;
    s.road_type = road;
    s.distance = distance;
    s.state_cross = 0;
    s.speed = type == ' ' ? speed : 0;
    s.toll = 0;
    std::memcpy(s.to_node, (to + "        ").data(), 8);
    s.link_type = type;
    return;
  }
}

using mtx_test::records;

std::string temp_path(const std::string& name) {
  return (fs::path(testing::TempDir()) / name).string();
}

std::vector<char> slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A grid of nodes with a few one-way streets and one barrier.
std::vector<NodeRecord> grid(int side) {
  std::vector<NodeRecord> v;
  auto name = [](int i) {
    char b[9];
    std::snprintf(b, sizeof b, "N%05d", i);
    return std::string(b);
  };
  for (int i = 0; i < side * side; ++i) v.push_back(node(name(i), 1000 * (i % side), 1000 * (i / side)));
  for (int i = 0; i < side * side; ++i) {
    // Slots in ascending to-node order: up, left, right, down.
    int x = i % side, y = i / side;
    if (y > 0) link(v[i], name(i - side), 10, ' ', 30);
    if (x > 0) link(v[i], name(i - 1), 12, '3');
    if (x < side - 1 && !(y == 1 && x == 1)) link(v[i], name(i + 1), 12, (x + y) % 2 ? 'B' : '4');
    if (y < side - 1 && x != 2) link(v[i], name(i + side), 10, ' ', 45);
  }
  return v;
}

// The in-memory matrix of grid(side), loaded as the desk loads an environment's network.
std::unique_ptr<MatrixHandle> memory_grid(int side) {
  const std::vector<NodeRecord> nodes = grid(side);
  app_status() = 0;
  auto h = std::make_unique<MatrixHandle>();
  MtxLoad w;
  mtx_mem_load_nodes(*h, w, records(nodes));
  mtx_mem_load_links(*h, w, NetSettings{});
  mtx_mem_finish(*h, w);
  return h;
}

TEST(mtx_file, FullAndCondensedBuildsReadBack) {
  auto nodes = grid(6);
  MatrixHandle net;
  MtxLoad w;
  NetSettings s;
  ASSERT_EQ(mtx_test::load(nodes, s, net, w), 0);
  ASSERT_FALSE(net.barriers.empty());
  for (char kind : {'F', 'C'}) {
    std::vector<std::string> neigh = {"N00007  ", "N00003  ", "N00007  ", "ZZZ     ", "N00030  "};
    std::string path = temp_path(std::string("grid_") + kind + ".mtx");
    MtxBuildCounters c;
    MtxProgress p;
    p.counters = &c;
    ASSERT_EQ(mtx_test::build(nodes, kind, neigh, 'T', path, 1, p), 0);
    const int n = 36, r = kind == 'F' ? 36 : 3;
    EXPECT_EQ(c.nodes, n);
    EXPECT_EQ(c.rows, r);
    EXPECT_EQ(c.neighborhood, r);
    EXPECT_EQ(c.without_link, 0);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)),
              6 + 18 * n + 4 * static_cast<int>(net.barriers.size()) + r * (6 * r + 2 * n));
    auto h = mtx_open_host(path);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->rows, r);
    EXPECT_EQ(h->part_bytes, 2 * r);
    EXPECT_EQ(h->row_bytes, 2 * n + 6 * r);
    EXPECT_EQ(mtx_node_row(*h, 7), kind == 'F' ? 7 : 1);
    EXPECT_EQ(mtx_node_row(*h, 8), kind == 'F' ? 8 : -1);
    EXPECT_EQ(h->find("N00030  "), 30);
    // Each row is the search from its node; the parts sit at 0, 2R, 4R and 6R.
    MtxLabels L;
    mtx_shortest_paths(w.graph, 7, 'T', L);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(h->row_bytes));
    int status = 0;
    ASSERT_EQ(mtx_get_row(*h, 7, 'T', row.data(), row.size(), &status), 0);
    int col = mtx_node_row(*h, 30);
    EXPECT_EQ(net_getu16(row.data() + 2 * col), L.distance[30]);
    EXPECT_EQ(net_getu16(row.data() + 2 * r + 2 * col), (L.time[30] + 5) / 10);
    EXPECT_EQ(net_getu16(row.data() + 4 * r + 2 * col), L.cost[30]);
    EXPECT_EQ(net_get16(row.data() + 6 * r + 2 * 30), L.pred[30]);
    std::vector<std::uint8_t> part(2 * r);
    ASSERT_EQ(mtx_read_row_part(*h, 7, part.data(), part.size(), 't', &status), 0);
    EXPECT_EQ(std::memcmp(part.data(), row.data() + 2 * r, part.size()), 0);
    // A node without a row and a buffer too small are refused, not read.
    if (kind == 'C') {
      EXPECT_EQ(mtx_get_row(*h, 8, 'T', row.data(), row.size(), &status), -1);
    }
    EXPECT_EQ(mtx_get_row(*h, 7, 'T', row.data(), 10, &status), -1);
    EXPECT_EQ(status, 0);
  }
}

TEST(mtx_file, ThreadedBuildIsByteIdentical) {
  auto nodes = grid(9);
  std::string one = temp_path("one.mtx"), many = temp_path("many.mtx");
  ASSERT_EQ(mtx_test::build(nodes, 'F', {}, 'C', one, 1), 0);
  ASSERT_EQ(mtx_test::build(nodes, 'F', {}, 'C', many, 5), 0);
  EXPECT_EQ(slurp(one), slurp(many));
}

TEST(mtx_file, CancelledBuildLeavesAnUnusableFile) {
  auto nodes = grid(5);
  std::string path = temp_path("stopped.mtx");
  for (int threads : {1, 3}) {
    app_status() = 0;
    MtxBuildCounters c;
    MtxProgress p;
    p.counters = &c;
    p.cancelled = [&] { return c.rows == 4; };
    EXPECT_EQ(mtx_test::build(nodes, 'F', {}, 'T', path, threads, p), kMtxUserBreak);
    EXPECT_EQ(c.rows, 4);
    EXPECT_FALSE(mtx_open_host(path));
  }
  app_status() = 0;
  EXPECT_EQ(mtx_test::build(nodes, 'C', {"NOPE    "}, 'T', path, 1), kMtxNoNeighborhood);
  app_status() = 0;
}

// Ctrl-C in the middle of a build: the break is polled after each row, the build ends with 900
// in the status word and the file it leaves does not open as a matrix.
TEST(mtx_file, BreakDuringABuildEndsItWithStatus900) {
  auto nodes = grid(5);
  app_install_break_handler();
  const std::string path = temp_path("broken.mtx");
  for (int threads : {1, 3}) {
    app_status() = 0;
    bool pressed = false;
    MtxBuildCounters c;
    MtxProgress p;
    p.counters = &c;
    // The key press arrives while the third row is being handed over.
    p.cancelled = [&] {
      if (c.rows == 3 && !pressed) {
        pressed = true;
        std::raise(SIGINT);
      }
      return false;
    };
    EXPECT_EQ(mtx_test::build(nodes, 'F', {}, 'T', path, threads, p), kMtxUserBreak);
    EXPECT_EQ(app_status(), kMtxUserBreak);
    EXPECT_EQ(app_break_flag(), 0);  // the poll took the break
    EXPECT_EQ(c.rows, 4) << threads;
    EXPECT_FALSE(mtx_open_host(path));
  }
  // A break while the nodes are read ends the loading the same way.
  app_status() = 0;
  auto inner = records(nodes);
  int read = 0;
  auto breaking_reader = [&](NodeRecord& n) {
    if (++read == 2) std::raise(SIGINT);
    return inner(n);
  };
  MatrixHandle h;
  MtxLoad w;
  EXPECT_EQ(mtx_load_nodes(h, w, breaking_reader), kMtxUserBreak);
  EXPECT_EQ(app_status(), kMtxUserBreak);
  app_status() = 0;
}

TEST(mtx_file, InMemoryRowsHaveEveryNode) {
  auto h = memory_grid(4);
  ASSERT_EQ(app_status(), 0);
  EXPECT_TRUE(h->in_memory);
  EXPECT_EQ(h->rows, 1);
  EXPECT_EQ(h->pairs, static_cast<std::int16_t>(h->barriers.size()));
  EXPECT_EQ(h->row_bytes, 8 * 16);
  EXPECT_EQ(h->part_bytes, 2 * 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mtx_node_row(*h, i), i);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(h->row_bytes));
  ASSERT_EQ(mtx_get_row(*h, 5, 'D', row.data(), row.size(), nullptr), 0);
  MtxLabels L;
  mtx_shortest_paths(h->graph, 5, 'D', L);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(net_getu16(row.data() + 2 * i), L.distance[i]);
    EXPECT_EQ(net_get16(row.data() + 6 * 16 + 2 * i), L.pred[i]);
  }
}

// Whole rows kept for legs from one source: the search's row, kept per source and criterion,
// the one asked for least recently making room; none for a matrix file or a node outside.
TEST(mtx_file, KeptRowsAreTheWholeRowsOfTheirSourceAndCriterion) {
  auto h = memory_grid(4);
  ASSERT_EQ(app_status(), 0);
  MtxSearch search;
  EXPECT_EQ(mtx_kept_row(*h, 5, 'T'), nullptr);
  const MtxLabels* row = mtx_source_row(*h, search, 5, 'T');
  ASSERT_NE(row, nullptr);
  MtxLabels whole;
  mtx_shortest_paths(h->graph, 5, 'T', whole);
  EXPECT_EQ(row->distance, whole.distance);
  EXPECT_EQ(row->time, whole.time);
  EXPECT_EQ(row->cost, whole.cost);
  EXPECT_EQ(mtx_kept_row(*h, 5, 'x'), row);  // any other letter is time
  EXPECT_EQ(mtx_source_row(*h, search, 5, 'T'), row);
  EXPECT_EQ(mtx_kept_row(*h, 5, 'D'), nullptr);
  const MtxLabels* by_distance = mtx_source_row(*h, search, 5, 'D');
  ASSERT_NE(by_distance, nullptr);
  mtx_shortest_paths(h->graph, 5, 'D', whole);
  EXPECT_EQ(by_distance->distance, whole.distance);
  EXPECT_EQ(by_distance->time, whole.time);
  // Rows of more sources than are kept: the least recently asked for goes.
  EXPECT_NE(mtx_kept_row(*h, 5, 'T'), nullptr);
  for (int s = 0; s < static_cast<int>(kMtxKeptRows) - 1; ++s) ASSERT_NE(mtx_source_row(*h, search, s, 'T'), nullptr);
  EXPECT_EQ(mtx_kept_row(*h, 5, 'D'), nullptr);
  EXPECT_NE(mtx_kept_row(*h, 5, 'T'), nullptr);
  EXPECT_EQ(mtx_source_row(*h, search, -1, 'T'), nullptr);
  EXPECT_EQ(mtx_source_row(*h, search, 16, 'T'), nullptr);
  MatrixHandle file;
  file.nodes = 16;
  EXPECT_EQ(mtx_source_row(file, search, 5, 'T'), nullptr);
}

// A network without a node gives a matrix without a node, with 190 in the status word: a trip
// then finds no node rather than loading the network again and again.
TEST(mtx_file, NoNodeGivesAMatrixOfNoNode) {
  app_status() = 0;
  std::vector<NodeRecord> none;
  MatrixHandle h;
  MtxLoad w;
  mtx_mem_load_nodes(h, w, records(none));
  EXPECT_EQ(app_status(), kMtxNoNode);
  mtx_mem_load_links(h, w, NetSettings{});  // runs only while the status word is 0
  mtx_mem_finish(h, w);
  EXPECT_EQ(app_status(), kMtxNoNode);
  EXPECT_TRUE(h.in_memory);
  EXPECT_EQ(h.nodes, 0);
  EXPECT_EQ(h.find("A       "), -1);
  std::vector<std::uint8_t> row(8);
  EXPECT_EQ(mtx_get_row(h, 0, 'T', row.data(), row.size(), nullptr), -1);
  app_status() = 0;
}

// Builds a good file, then breaks it one way at a time: every broken file is refused.
TEST(mtx_file, BadFilesAreRefused) {
  auto nodes = grid(3);
  std::string path = temp_path("good.mtx");
  ASSERT_EQ(mtx_test::build(nodes, 'C', {"N00001  ", "N00004  "}, 'T', path, 1), 0);
  const std::vector<char> good = slurp(path);
  ASSERT_TRUE(mtx_open_host(path));
  const int n = 9;
  struct Case {
    const char* what;
    std::function<void(std::vector<char>&)> edit;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"header only", [](auto& b) { b.resize(6); }},
      {"short by one", [](auto& b) { b.pop_back(); }},
      {"long by one", [](auto& b) { b.push_back(0); }},
      {"N zero (unfinished build)", [](auto& b) { b[0] = b[1] = 0; }},
      {"N too large", [](auto& b) { net_put16(reinterpret_cast<std::uint8_t*>(b.data()), 16001); }},
      {"N negative", [](auto& b) { b[1] = static_cast<char>(0x80); }},
      {"R above N", [](auto& b) { net_put16(reinterpret_cast<std::uint8_t*>(b.data()) + 2, 10); }},
      {"R zero", [](auto& b) { b[2] = b[3] = 0; }},
      {"P negative", [](auto& b) { b[5] = static_cast<char>(0xFF); }},
      {"IDs out of order", [&](auto& b) { std::swap(b[6], b[6 + 8]); b[6] = 'Z'; }},
      {"row map skips", [&](auto& b) { net_put16(reinterpret_cast<std::uint8_t*>(b.data()) + 6 + 16 * n + 2, 1); }},
      {"row map beyond R", [&](auto& b) { net_put16(reinterpret_cast<std::uint8_t*>(b.data()) + 6 + 16 * n + 8, 5); }},
      {"barrier out of range", [&](auto& b) { net_put16(reinterpret_cast<std::uint8_t*>(b.data()) + 6 + 18 * n + 2, 99); }},
  };
  for (const auto& c : cases) {
    std::vector<char> bad = good;
    c.edit(bad);
    std::string p = temp_path("bad.mtx");
    std::ofstream(p, std::ios::binary).write(bad.data(), static_cast<std::streamsize>(bad.size()));
    EXPECT_FALSE(mtx_open_host(p)) << c.what;
  }
  EXPECT_FALSE(mtx_open_host(temp_path("missing.mtx")));
}

TEST(mtx_file, RowReadFailuresAreReported) {
  auto nodes = grid(3);
  std::string path = temp_path("rows.mtx");
  ASSERT_EQ(mtx_test::build(nodes, 'F', {}, 'T', path, 1), 0);
  auto h = mtx_open_host(path);
  ASSERT_TRUE(h);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(h->row_bytes), 0xAA);
  // The file shrinks under the open handle: the read is short and reported.
  fs::resize_file(path, static_cast<std::uintmax_t>(mtx_rows_offset(*h) + 3 * h->row_bytes));
  int status = 0;
  EXPECT_EQ(mtx_get_row(*h, 2, 'T', row.data(), row.size(), &status), 0);
  EXPECT_EQ(mtx_get_row(*h, 5, 'T', row.data(), row.size(), &status), -1);
  EXPECT_EQ(status, kMtxReadError);
  // A predecessor outside the node table is refused rather than handed to a path walk.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(mtx_rows_offset(*h) + h->row_bytes + 6 * 9 + 4);
  f.write("\x40\x00", 2);
  f.close();
  status = 0;
  EXPECT_EQ(mtx_get_row(*h, 1, 'T', row.data(), row.size(), &status), -1);
  EXPECT_EQ(status, kMtxReadError);
  // A stream that cannot seek reports the failed seek instead of handing back the old row.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], row.data(), row.size()), static_cast<ssize_t>(row.size()));
  close(fds[1]);
  std::fclose(h->file);
  h->file = fdopen(fds[0], "rb");
  status = 0;
  EXPECT_EQ(mtx_get_row(*h, 0, 'T', row.data(), row.size(), &status), -1);
  EXPECT_EQ(status, kMtxReadError);
}

TEST(mtx_load, BarriersAndLinksIntoMissingNodes) {
  // A barrier stored in both nodes gives one pair and no link either way.
  std::vector<NodeRecord> v = {node("A"), node("B"), node("C")};
  link(v[0], "B", 10, 'B');
  link(v[1], "A", 10, 'B');
  link(v[1], "C", 10);
  link(v[2], "B", 10);
  link(v[2], "Q", 10);  // into a node that is not there: left out
  MatrixHandle net;
  MtxLoad w;
  ASSERT_EQ(mtx_test::load(v, NetSettings{}, net, w), 0);
  ASSERT_EQ(net.barriers.size(), 1u);
  EXPECT_EQ(net.barriers[0].lo, 0);
  EXPECT_EQ(net.barriers[0].hi, 1);
  EXPECT_EQ(w.nodes_without_link, 1);
  EXPECT_EQ(w.graph.arcs.size(), 2u);
  EXPECT_FALSE(w.left_out.any());
  // A barrier only in the higher node gives no pair.
  std::vector<NodeRecord> x = {node("A"), node("B")};
  link(x[1], "A", 10, 'B');
  ASSERT_EQ(mtx_test::load(x, NetSettings{}, net, w), 0);
  EXPECT_TRUE(net.barriers.empty());

  std::vector<NodeRecord> none;
  EXPECT_EQ(mtx_test::load(none, NetSettings{}, net, w), kMtxNoNode);
  app_status() = 0;
}

// A node with values out of the forms' ranges does not stop the network: the search takes its
// links as the formulas read them, and the rest of the network is loaded as it stands.
TEST(mtx_load, OddNodesDoNotBlockTheNetwork) {
  struct Odd {
    const char* what;
    std::function<void(NodeRecord&)> edit;
  } odd[] = {
      {"self link", [](NodeRecord& n) { n.links[0].to_node[0] = 'B'; }},
      {"order", [](NodeRecord& n) { std::memcpy(n.links[1].to_node, "A       ", 8); }},
      {"state crossing", [](NodeRecord& n) { n.links[0].state_cross = 10; }},
      {"speed", [](NodeRecord& n) { n.links[0].speed = 1000; }},
      {"toll", [](NodeRecord& n) { n.links[0].toll = 30001; }},
      {"link type", [](NodeRecord& n) { n.links[0].link_type = 'Z'; }},
      {"road type", [](NodeRecord& n) { n.links[0].road_type = 'X'; }},
      {"distance", [](NodeRecord& n) { n.links[0].distance = -1; }},
  };
  for (const auto& o : odd) {
    std::vector<NodeRecord> x = {node("A"), node("B"), node("C"), node("D")};
    link(x[1], "A", 10);
    link(x[1], "C", 10);
    link(x[2], "D", 10);
    link(x[3], "C", 10);
    o.edit(x[1]);
    MatrixHandle h;
    MtxLoad w;
    ASSERT_EQ(mtx_test::load(x, NetSettings{}, h, w), 0) << o.what;
    EXPECT_EQ(h.nodes, 4) << o.what;
    EXPECT_FALSE(w.left_out.any()) << o.what;
    // A trip that does not touch the odd node is as it would be without it.
    MtxLabels L;
    mtx_shortest_paths(w.graph, 2, 'T', L);
    EXPECT_EQ(L.distance[3], 10) << o.what;
  }
}

// The first 15998 nodes in key order make the matrix; the rest are counted for the user. A
// record whose ID repeats or breaks key order is left out and named.
TEST(mtx_load, WhatCannotBeLoadedIsLeftOutAndTold) {
  std::vector<NodeRecord> v;
  for (int i = 0; i < kMtxMaxNodes + 3; ++i) v.push_back(node("N" + std::to_string(100000 + i)));
  link(v[0], "N100001", 5);
  MatrixHandle h;
  MtxLoad w;
  MtxBuildCounters c;
  MtxProgress p;
  p.counters = &c;
  ASSERT_EQ(mtx_test::load(v, NetSettings{}, h, w, p), 0);
  EXPECT_EQ(h.nodes, kMtxMaxNodes);
  EXPECT_EQ(c.nodes, kMtxMaxNodes);
  EXPECT_EQ(w.left_out.nodes, 3);
  EXPECT_EQ(w.left_out.records, 0);
  EXPECT_EQ(h.find("N115997 "), kMtxMaxNodes - 1);
  EXPECT_EQ(h.find("N115998 "), -1);

  std::vector<NodeRecord> x = {node("A"), node("B"), node("B"), node("C"), node("BB")};
  ASSERT_EQ(mtx_test::load(x, NetSettings{}, h, w), 0);
  EXPECT_EQ(h.nodes, 3);
  EXPECT_EQ(w.left_out.records, 2);
  EXPECT_EQ(w.left_out.first, "B       ");
  // 1001 barrier pairs are more than a matrix holds.
  v.resize(kMtxMaxNodes);
  for (int i = 0; i + 1 < 2 * 1001 + 2; i += 2)
    link(v[static_cast<std::size_t>(i)], "N" + std::to_string(100000 + i + 1), 5, 'B');
  EXPECT_EQ(mtx_test::load(v, NetSettings{}, h, w), kMtxTooManyBarriers);
  EXPECT_NE(std::string(mtx_status_text(kMtxTooManyBarriers)).find("1000"), std::string::npos);
  app_status() = 0;
}

}  // namespace
