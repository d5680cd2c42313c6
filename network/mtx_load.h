// Turning the node records of a network into the matrix's node table, graph and barrier
// pairs, and building the ".MTX" file from them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "network/mtx_file.h"
#include "network/mtx_graph.h"
#include "network/net_settings.h"
#include "records/node_record.h"

struct MtxNetwork {
  std::vector<char> ids;  // 8 characters per node, ascending
  std::vector<MtxCoord> coords;
  MtxGraph graph;
  std::vector<MtxPair> barriers;
  int nodes_without_link = 0;
};

// The four counters of a build, in the order the build dialog shows them.
struct MtxBuildCounters {
  std::int16_t nodes = 0;
  std::int16_t neighborhood = 0;
  std::int16_t without_link = 0;
  std::int16_t rows = 0;
};

// Gives the node records in key order: 1 with the next record, 0 after the last, negative on
// a read error.
using MtxNodeReader = std::function<int(NodeRecord&)>;

// Why a node record is not a valid node, or null when it is one: the slots must be in use
// from the first on, in ascending to-node order without repeats or self-links, and every field
// in its range.
const char* net_node_fault(const NodeRecord& n);

// Both functions below poll the user break after each node or row (and ask `cancelled` too, when
// given); a failure is returned and also left in the status word (app_status), which the caller
// shows and sets back to 0.

// Reads the whole network. 0; 190 no node; 1961 more than 15998 nodes; 1962 more than 1000
// barrier pairs; 1963 a corrupt node (its ID in *detail); 571 a read error; 900 user break.
int mtx_load_network_records(const MtxNodeReader& next, const NetSettings& s, MtxNetwork& out,
                             const std::function<bool()>& cancelled = {},
                             std::string* detail = nullptr);

// Builds the matrix file at host_path. kind 'F' full (every node a row) or 'C' condensed
// (the given neighborhood node IDs, 8 characters each, are the rows; IDs not in the network
// are passed over). 0, 513, 572, 701 or 900 (user break). The file is complete only when 0 is
// returned: a stopped build leaves a file that does not open as a matrix.
int mtx_build_file(const MtxNetwork& net, char kind, const std::vector<std::string>& neighborhood,
                   char criterion, const std::string& host_path, int threads,
                   MtxBuildCounters* counters = nullptr, const std::function<bool()>& cancelled = {});
