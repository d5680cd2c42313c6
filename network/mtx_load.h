// The steps that turn the node records of a network into the matrix's node table, graph and
// barrier pairs, and build the ".MTX" file from them; the same loading serves the in-memory
// matrix, whose rows are computed when they are asked for.
//
// A network with an odd record still gives a matrix: everything the search can use is loaded,
// and what it cannot use is left out and counted, so the build can say so once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "network/mtx_file.h"
#include "network/mtx_graph.h"
#include "network/net_settings.h"
#include "records/node_record.h"

// The four counters of a build, in the order the build dialog shows them.
struct MtxBuildCounters {
  std::int16_t nodes = 0;
  std::int16_t neighborhood = 0;
  std::int16_t without_link = 0;
  std::int16_t rows = 0;
};

// How the steps report while they run: the build's counters (none for the in-memory loads),
// a repaint of the counter that changed ("nodes", "neigh", "links" or "rows"), and a cancel
// test asked together with the user break after each node, location or row.
struct MtxProgress {
  MtxBuildCounters* counters = nullptr;
  std::function<void(const char* counter)> refresh;
  std::function<bool()> cancelled;
};

// Gives the node records in key order: 1 with the next record, 0 after the last, negative on
// a read error.
using MtxNodeReader = std::function<int(NodeRecord&)>;
// Gives the neighborhood node ID (8 characters) of each location in turn: 1, 0 after the
// last location, negative on a read error.
using MtxLocationReader = std::function<int(char* id8)>;

struct MtxNeighborhoodItem {
  char id[8];
  std::int16_t node;
};

// What a load left out of the network, for the screens to say once (messages 1961, 1963).
struct MtxLeftOut {
  int nodes = 0;      // after the first 15998 in key order
  int records = 0;    // node records whose ID repeats or breaks key order
  std::string first;  // the ID of the first such record
  bool any() const { return nodes > 0 || records > 0; }
};

// What one load hands from step to step, and what it left out.
struct MtxLoad {
  std::vector<NodeRecord> records;  // the nodes of the table, for the links
  std::vector<MtxNeighborhoodItem> neighborhood;  // a condensed build's sources, sorted by ID
  MtxGraph graph;
  int nodes_without_link = 0;
  MtxLeftOut left_out;
};

// Messages of what a load left out.
inline constexpr int kMtxNodesLeftOut = 1961;   // "%d ..." nodes beyond the first 15998
inline constexpr int kMtxRecordLeftOut = 1963;  // "Node %s ..." not a usable node record

// Each step returns 0 or the status of its failure, which is also left in the status word
// (app_status) for the caller to show and set back to 0.

// Reads the node records into the handle's node table (IDs, coordinates, an empty row map).
// 0; 190 no node; 571 a read error; 900 user break.
int mtx_load_nodes(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& next,
                   const MtxProgress& p = {});
// Condensed builds: the table's nodes that locations name as their neighborhood node, sorted
// by ID. 0; 513 none; 571; 900.
int mtx_load_neighborhood_nodes(const MatrixHandle& h, MtxLoad& w, const MtxLocationReader& next,
                                const MtxProgress& p = {});
// Row numbers: every node ('F'), or each distinct neighborhood node in ID order ('C').
void mtx_make_row_map(MatrixHandle& h, MtxLoad& w, char kind, const MtxProgress& p = {});
// The links of the loaded nodes: the adjacency lists and the barrier pairs. 0; 1962 more than
// 1000 barrier pairs; 900.
int mtx_load_links(MatrixHandle& h, MtxLoad& w, const NetSettings& s, const MtxProgress& p = {});

// All of the above for a build of `kind`, then mtx_create_file. 0 or the first step's status.
int mtx_load_for_build(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& nodes,
                       const MtxLocationReader& locations, const NetSettings& s, char kind,
                       const std::string& mtx_host_path, const std::string& slm_host_path,
                       const MtxProgress& p = {});
// Runs the search from every source on `threads` threads (0: one per core), writes the rows in
// order and then the header, and closes the file. The file is complete only when 0 is
// returned: a stopped build leaves a file that does not open as a matrix. 0, 572 or 900.
int mtx_build_rows(MatrixHandle& h, const MtxLoad& w, char kind, char criterion, int threads,
                   const MtxProgress& p = {});

// The in-memory variant, with the status word as their only result: nodes, then (when the
// status word is still 0) links, then the handle. 190 leaves a handle of no node, so a trip
// finds no node instead of loading the network again.
void mtx_mem_load_nodes(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& next);
void mtx_mem_load_links(MatrixHandle& h, MtxLoad& w, const NetSettings& s);
void mtx_mem_finish(MatrixHandle& h, MtxLoad& w);
