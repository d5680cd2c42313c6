#include "network/mtx_load.h"

#include <algorithm>
#include <cstring>

#include "network/mtx_rows.h"
#include "network/net_break.h"
#include "network/net_formulas.h"
#include "process/app_process.h"

namespace {

bool blank_id(const char* id) { return id[0] == ' ' || id[0] == '\0'; }

// A failure stays in the status word for the desk to show, besides being returned.
int leave_status(int rc) {
  if (rc != 0) app_status() = static_cast<std::int16_t>(rc);
  return rc;
}

void count(const MtxProgress& p, std::int16_t MtxBuildCounters::*counter, std::int16_t value,
           const char* name) {
  if (!p.counters) return;
  p.counters->*counter = value;
  if (p.refresh) p.refresh(name);
}

// Loading the nodes without the build's status word rules: the in-memory loader and the build
// share it.
int load_nodes(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& next, const MtxProgress& p) {
  h.ids.clear();
  h.coords.clear();
  w.records.clear();
  w.left_out = MtxLeftOut{};
  NodeRecord rec;
  for (;;) {
    const int rc = next(rec);
    if (rc < 0) return kMtxReadError;
    if (rc == 0) break;
    if (w.records.size() == static_cast<std::size_t>(kMtxMaxNodes)) {
      // Node indices are 16-bit: the first 15998 in key order make the matrix, and the rest
      // are counted so the build can say how many it left out.
      ++w.left_out.nodes;
      if (net_user_break(p.cancelled)) return kMtxUserBreak;
      continue;
    }
    // Lookups are binary searches over the ID table, so an ID that does not sort above the one
    // before (a repeated ID under a longer key) cannot be a node of the table.
    if (!w.records.empty() && std::memcmp(w.records.back().id, rec.id, 8) >= 0) {
      if (w.left_out.records++ == 0) w.left_out.first.assign(rec.id, 8);
      continue;
    }
    w.records.push_back(rec);
    h.ids.insert(h.ids.end(), rec.id, rec.id + 8);
    h.coords.push_back({rec.longitude, rec.latitude});
    count(p, &MtxBuildCounters::nodes, static_cast<std::int16_t>(w.records.size()), "nodes");
    if (net_user_break(p.cancelled)) return kMtxUserBreak;
  }
  h.nodes = static_cast<std::int16_t>(w.records.size());
  h.id_bytes = 8 * h.nodes;
  h.row_map.assign(static_cast<std::size_t>(h.nodes), -1);
  return h.nodes == 0 ? kMtxNoNode : 0;
}

int load_links(MatrixHandle& h, MtxLoad& w, const NetSettings& s, const MtxProgress& p) {
  h.barriers.clear();
  w.nodes_without_link = 0;
  const auto n = static_cast<std::int32_t>(w.records.size());
  MtxGraphBuilder builder(n);
  for (std::int32_t k = 0; k < n; ++k) {
    bool has_arc = false;
    for (const LinkSlot& slot : w.records[static_cast<std::size_t>(k)].links) {
      if (blank_id(slot.to_node)) break;
      const std::int32_t to = h.find(slot.to_node);
      if (to < 0) continue;  // a link into a node that is not in the table
      if (slot.link_type == 'B') {
        // A barrier stored in both of its nodes gives one pair, from its lower node.
        if (k < to) {
          if (h.barriers.size() == static_cast<std::size_t>(kMtxMaxBarrierPairs)) return kMtxTooManyBarriers;
          h.barriers.push_back({static_cast<std::int16_t>(k), static_cast<std::int16_t>(to)});
        }
        continue;
      }
      // The values are taken as they stand, as the formulas read them: a slot out of the form's
      // ranges still gives a link, and labels saturate.
      const std::int32_t time = net_link_travel_time(slot.distance, slot.link_type, slot.speed, s);
      const std::int32_t cost = net_link_cost(slot.distance, time, slot.toll, s);
      builder.add(k,
                  {static_cast<std::uint16_t>(to), static_cast<std::uint16_t>(time),
                   static_cast<std::uint16_t>(slot.distance), static_cast<std::uint16_t>(cost)},
                  slot.link_type);
      has_arc = true;
    }
    if (!has_arc) {
      ++w.nodes_without_link;
      count(p, &MtxBuildCounters::without_link, static_cast<std::int16_t>(w.nodes_without_link), "links");
    }
    if (net_user_break(p.cancelled)) return kMtxUserBreak;
  }
  h.pairs = static_cast<std::int16_t>(h.barriers.size());
  w.graph = builder.finish();
  w.records.clear();
  w.records.shrink_to_fit();
  return 0;
}

}  // namespace

int mtx_load_nodes(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& next, const MtxProgress& p) {
  return leave_status(load_nodes(h, w, next, p));
}

int mtx_load_neighborhood_nodes(const MatrixHandle& h, MtxLoad& w, const MtxLocationReader& next,
                                const MtxProgress& p) {
  w.neighborhood.clear();
  char id[8];
  for (;;) {
    const int rc = next(id);
    if (rc < 0) return leave_status(kMtxReadError);
    if (rc == 0) break;
    // Locations whose node is not in the table are passed over.
    const int at = blank_id(id) ? -1 : h.find(id);
    if (at >= 0) {
      MtxNeighborhoodItem item;
      std::memcpy(item.id, id, 8);
      item.node = static_cast<std::int16_t>(at);
      w.neighborhood.push_back(item);
    }
    if (net_user_break(p.cancelled)) return leave_status(kMtxUserBreak);
  }
  if (w.neighborhood.empty()) return leave_status(kMtxNoNeighborhood);
  std::stable_sort(w.neighborhood.begin(), w.neighborhood.end(),
                   [](const MtxNeighborhoodItem& a, const MtxNeighborhoodItem& b) {
                     return std::memcmp(a.id, b.id, 8) < 0;
                   });
  return 0;
}

void mtx_make_row_map(MatrixHandle& h, MtxLoad& w, char kind, const MtxProgress& p) {
  h.row_map.assign(static_cast<std::size_t>(h.nodes), -1);
  if (kind != 'C') {
    for (std::int16_t i = 0; i < h.nodes; ++i) h.row_map[static_cast<std::size_t>(i)] = i;
    h.rows = h.nodes;
  } else {
    std::int16_t r = 0;
    const MtxNeighborhoodItem* before = nullptr;
    for (const MtxNeighborhoodItem& item : w.neighborhood) {
      // Several locations on one node give it one row.
      if (before && std::memcmp(before->id, item.id, 8) == 0) continue;
      before = &item;
      h.row_map[static_cast<std::size_t>(item.node)] = r++;
      count(p, &MtxBuildCounters::neighborhood, r, "neigh");
    }
    h.rows = r;
  }
  w.neighborhood.clear();
}

int mtx_load_links(MatrixHandle& h, MtxLoad& w, const NetSettings& s, const MtxProgress& p) {
  return leave_status(load_links(h, w, s, p));
}

int mtx_load_for_build(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& nodes,
                       const MtxLocationReader& locations, const NetSettings& s, char kind,
                       const std::string& mtx_host_path, const std::string& slm_host_path,
                       const MtxProgress& p) {
  kind = kind == 'F' ? 'F' : 'C';
  if (int rc = mtx_load_nodes(h, w, nodes, p)) return rc;
  if (kind == 'C') {
    if (int rc = mtx_load_neighborhood_nodes(h, w, locations, p)) return rc;
  }
  mtx_make_row_map(h, w, kind, p);
  if (int rc = mtx_load_links(h, w, s, p)) return rc;
  const int rc = leave_status(mtx_create_file(h, kind, mtx_host_path, slm_host_path));
  if (rc == 0 && kind == 'F') count(p, &MtxBuildCounters::neighborhood, h.rows, "neigh");
  return rc;
}

int mtx_build_rows(MatrixHandle& h, const MtxLoad& w, char kind, char criterion, int threads,
                   const MtxProgress& p) {
  (void)kind;  // the row map made for the kind says which nodes are sources
  std::int16_t rows = 0;
  std::vector<std::uint16_t> out;
  MtxRowJob job;
  job.graph = &w.graph;
  job.layout = &h;
  job.criterion = criterion;
  job.threads = threads;
  job.cancelled = [&p] { return net_user_break(p.cancelled); };
  job.sink = [&](int, const MtxLabels& labels) {
    const int rc = mtx_write_row(h, labels, out);
    if (rc == 0) count(p, &MtxBuildCounters::rows, ++rows, "rows");
    return rc;
  };
  int rc = mtx_compute_rows(job);
  if (rc == 0) rc = mtx_write_header(h);
  // The build's handle lets the file go; the desk opens the finished file for use.
  if (h.file && std::fclose(h.file) != 0 && rc == 0) rc = kMtxWriteError;
  h.file = nullptr;
  return leave_status(rc);
}

void mtx_mem_load_nodes(MatrixHandle& h, MtxLoad& w, const MtxNodeReader& next) {
  if (app_status() >= 100) return;
  const int rc = load_nodes(h, w, next, {});
  if (rc != 0) app_status() = static_cast<std::int16_t>(rc);
}

void mtx_mem_load_links(MatrixHandle& h, MtxLoad& w, const NetSettings& s) {
  if (app_status() != 0) return;
  const int rc = load_links(h, w, s, {});
  if (rc != 0) app_status() = static_cast<std::int16_t>(rc);
}

void mtx_mem_finish(MatrixHandle& h, MtxLoad& w) {
  // After 190 the handle has no node: every lookup of a trip fails, and nothing loads again
  // until the network changes.
  if (app_status() == kMtxNoNode) {
    h.nodes = 0;
    h.ids.clear();
    h.coords.clear();
    h.barriers.clear();
    w.graph = MtxGraphBuilder(0).finish();
  }
  h.in_memory = true;
  h.file = nullptr;
  h.rows = 1;
  h.pairs = static_cast<std::int16_t>(h.barriers.size());
  h.id_bytes = 8 * h.nodes;
  h.part_bytes = 2 * h.nodes;
  h.row_bytes = 8 * h.nodes;
  h.row_map.clear();
  h.graph = std::move(w.graph);
}
