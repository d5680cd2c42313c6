// Helpers of the matrix tests: node records handed to the loaders, and in-memory matrices made
// the way the desk makes them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "network/mtx_load.h"
#include "process/app_process.h"

namespace mtx_test {

// A reader over records in memory (which must outlive it).
inline MtxNodeReader records(const std::vector<NodeRecord>& v) {
  auto at = std::make_shared<std::size_t>(0);
  return [&v, at](NodeRecord& out) {
    if (*at >= v.size()) return 0;
    out = v[(*at)++];
    return 1;
  };
}

// A reader of location neighborhood nodes (8 characters each).
inline MtxLocationReader locations(const std::vector<std::string>& ids) {
  auto at = std::make_shared<std::size_t>(0);
  return [ids, at](char* id8) {
    if (*at >= ids.size()) return 0;
    std::string id = ids[(*at)++];
    id.resize(8, ' ');
    std::copy(id.begin(), id.end(), id8);
    return 1;
  };
}

// Nodes and links, as a build and the in-memory load take them.
inline int load(const std::vector<NodeRecord>& v, const NetSettings& s, MatrixHandle& h, MtxLoad& w,
                const MtxProgress& p = {}) {
  if (int rc = mtx_load_nodes(h, w, records(v), p)) return rc;
  return mtx_load_links(h, w, s, p);
}

// A whole build into `path`: 0 or the status of the step that failed.
inline int build(const std::vector<NodeRecord>& v, char kind, const std::vector<std::string>& neighborhood,
                 char criterion, const std::string& path, int threads, const MtxProgress& p = {},
                 MtxLoad* load_out = nullptr) {
  MatrixHandle h;
  MtxLoad w;
  int rc = mtx_load_for_build(h, w, records(v), locations(neighborhood), NetSettings{}, kind, path, "", p);
  if (rc == 0) rc = mtx_build_rows(h, w, kind, criterion, threads, p);
  if (load_out) *load_out = std::move(w);
  return rc;
}

// An in-memory matrix over a graph, finished as the desk finishes one.
inline std::unique_ptr<MatrixHandle> in_memory(std::vector<char> ids, std::vector<MtxCoord> coords,
                                               MtxGraph graph, std::vector<MtxPair> barriers) {
  auto h = std::make_unique<MatrixHandle>();
  h->nodes = static_cast<std::int16_t>(coords.size());
  h->ids = std::move(ids);
  h->coords = std::move(coords);
  h->barriers = std::move(barriers);
  MtxLoad w;
  w.graph = std::move(graph);
  const std::int16_t status = app_status();
  app_status() = 0;
  mtx_mem_finish(*h, w);
  app_status() = status;
  return h;
}

}  // namespace mtx_test
