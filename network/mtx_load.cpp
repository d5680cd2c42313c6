#include "network/mtx_load.h"

#include <algorithm>
#include <cstring>

#include "network/mtx_rows.h"
#include "network/net_break.h"
#include "network/net_formulas.h"
#include "shell/base/app_process.h"

namespace {

bool blank_id(const char* id) { return id[0] == ' ' || id[0] == '\0'; }

bool valid_link_type(char t) { return t == ' ' || t == 'B' || (t >= '1' && t <= '9'); }
bool valid_road_type(char t) { return t == ' ' || t == 'O' || t == 'D'; }

}  // namespace

const char* net_node_fault(const NodeRecord& n) {
  if (n.kind != 'n') return "not a node record";
  if (blank_id(n.id)) return "blank node ID";
  const char* prev = nullptr;
  for (const LinkSlot& s : n.links) {
    if (blank_id(s.to_node)) break;
    if (std::memcmp(s.to_node, n.id, 8) == 0) return "link to itself";
    if (prev && std::memcmp(prev, s.to_node, 8) >= 0) return "links out of order";
    prev = s.to_node;
    if (!valid_road_type(s.road_type)) return "bad road type";
    if (!valid_link_type(s.link_type)) return "bad link type";
    if (s.distance < 0) return "negative distance";
    if (s.state_cross < 0 || (s.state_cross != 0 && s.state_cross >= s.distance))
      return "state crossing beyond the link";
    if (s.speed < 0 || s.speed > 999) return "speed out of range";
    if (s.toll < 0 || s.toll > 30000) return "toll out of range";
  }
  return nullptr;
}

namespace {

// A failure stays in the status word for the desk to show, besides being returned.
int leave_status(int rc) {
  if (rc != 0) app_status() = static_cast<std::int16_t>(rc);
  return rc;
}

int load_network(const MtxNodeReader& next, const NetSettings& s, MtxNetwork& out,
                 const std::function<bool()>& cancelled, std::string* detail) {
  out = MtxNetwork{};
  std::vector<NodeRecord> nodes;
  NodeRecord rec;
  for (;;) {
    int rc = next(rec);
    if (rc < 0) return kMtxReadError;
    if (rc == 0) break;
    // Node indices are 16-bit: a larger network is refused rather than cut short unseen.
    if (nodes.size() == static_cast<std::size_t>(kMtxMaxNodes)) return kMtxTooManyNodes;
    if (const char* why = net_node_fault(rec)) {
      if (detail) *detail = std::string(rec.id, 8) + ": " + why;
      return kMtxCorruptNode;
    }
    if (!nodes.empty() && std::memcmp(nodes.back().id, rec.id, 8) >= 0) {
      if (detail) *detail = std::string(rec.id, 8) + ": out of key order";
      return kMtxCorruptNode;
    }
    nodes.push_back(rec);
    if (net_user_break(cancelled)) return kMtxUserBreak;
  }
  if (nodes.empty()) return kMtxNoNode;

  const auto n = static_cast<std::int32_t>(nodes.size());
  out.ids.resize(8 * nodes.size());
  out.coords.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::memcpy(out.ids.data() + 8 * i, nodes[i].id, 8);
    out.coords[i] = {nodes[i].longitude, nodes[i].latitude};
  }
  auto index_of = [&](const char* id) -> std::int32_t {
    std::size_t lo = 0, hi = nodes.size();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      int c = std::memcmp(out.ids.data() + 8 * mid, id, 8);
      if (c == 0) return static_cast<std::int32_t>(mid);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return -1;
  };

  MtxGraphBuilder builder(n);
  std::vector<char> has_arc(nodes.size(), 0);
  for (std::int32_t k = 0; k < n; ++k) {
    for (const LinkSlot& slot : nodes[static_cast<std::size_t>(k)].links) {
      if (blank_id(slot.to_node)) break;
      std::int32_t to = index_of(slot.to_node);
      if (to < 0) continue;  // a link into a node that is not in the network
      if (slot.link_type == 'B') {
        // A barrier stored in both of its nodes gives one pair, from its lower node.
        if (k < to) {
          if (out.barriers.size() == static_cast<std::size_t>(kMtxMaxBarrierPairs))
            return kMtxTooManyBarriers;
          out.barriers.push_back({static_cast<std::int16_t>(k), static_cast<std::int16_t>(to)});
        }
        continue;
      }
      std::int32_t time = net_link_travel_time(slot.distance, slot.link_type, slot.speed, s);
      std::int32_t cost = net_link_cost(slot.distance, time, slot.toll, s);
      builder.add(k,
                  {static_cast<std::uint16_t>(to), static_cast<std::uint16_t>(time),
                   static_cast<std::uint16_t>(slot.distance), static_cast<std::uint16_t>(cost)},
                  slot.link_type);
      has_arc[static_cast<std::size_t>(k)] = 1;
    }
  }
  out.nodes_without_link = static_cast<int>(std::count(has_arc.begin(), has_arc.end(), 0));
  out.graph = builder.finish();
  return 0;
}

int build_file(const MtxNetwork& net, char kind, const std::vector<std::string>& neighborhood,
               char criterion, const std::string& host_path, int threads, MtxBuildCounters* counters,
               const std::function<bool()>& cancelled) {
  MtxBuildCounters local;
  MtxBuildCounters& c = counters ? *counters : local;
  MatrixHandle h;
  h.nodes = static_cast<std::int16_t>(net.coords.size());
  h.ids = net.ids;
  h.coords = net.coords;
  h.barriers = net.barriers;
  h.pairs = static_cast<std::int16_t>(net.barriers.size());
  c.nodes = h.nodes;
  c.without_link = static_cast<std::int16_t>(net.nodes_without_link);
  h.row_map.assign(static_cast<std::size_t>(h.nodes), -1);
  if (kind == 'C') {
    std::vector<char> is_row(static_cast<std::size_t>(h.nodes), 0);
    for (const std::string& id : neighborhood) {
      if (id.size() != 8) continue;
      int at = h.find(id.data());
      if (at >= 0) is_row[static_cast<std::size_t>(at)] = 1;
    }
    std::int16_t r = 0;
    for (std::size_t i = 0; i < is_row.size(); ++i)
      if (is_row[i]) h.row_map[i] = r++;
    if (r == 0) return kMtxNoNeighborhood;
    h.rows = r;
  } else {
    for (std::int16_t i = 0; i < h.nodes; ++i) h.row_map[static_cast<std::size_t>(i)] = i;
    h.rows = h.nodes;
  }
  c.neighborhood = h.rows;
  c.rows = 0;
  if (int rc = mtx_file_create(h, host_path)) return rc;

  MtxRowJob job;
  job.graph = &net.graph;
  job.layout = &h;
  job.criterion = criterion;
  job.threads = threads;
  job.cancelled = [&cancelled] { return net_user_break(cancelled); };
  job.sink = [&](int, const std::uint16_t* row) {
    int rc = mtx_file_append_row(h, row);
    if (rc == 0) ++c.rows;
    return rc;
  };
  if (int rc = mtx_compute_rows(job)) return rc;
  return mtx_file_finish(h);
}

}  // namespace

int mtx_load_network_records(const MtxNodeReader& next, const NetSettings& s, MtxNetwork& out,
                             const std::function<bool()>& cancelled, std::string* detail) {
  return leave_status(load_network(next, s, out, cancelled, detail));
}

int mtx_build_file(const MtxNetwork& net, char kind, const std::vector<std::string>& neighborhood,
                   char criterion, const std::string& host_path, int threads,
                   MtxBuildCounters* counters, const std::function<bool()>& cancelled) {
  return leave_status(build_file(net, kind, neighborhood, criterion, host_path, threads, counters, cancelled));
}
