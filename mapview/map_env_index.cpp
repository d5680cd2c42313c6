/*
 * Holds the nodes and locations that have coordinates in memory, so that a lookup by ID is a
 * binary search instead of a file read. map_env_index compares the file's change stamp with the
 * stored one and, when they differ, has read_index refill the tables from nothing. The node
 * vectors run in parallel: position i means the same node in all of them, with two points and
 * kNodeLinkSlots links per node. The searches rely on the key order in which the index records are
 * walked.
 */
#include "mapview/map_env_index.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "mapview/map_env_cursors.h"
#include "mapview/map_state.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/rec_access.h"

namespace {

// The order of the passes matters: the index walks fix the positions, the record walks fill them,
// and the links come last because find_node needs the complete node_keys.
void read_index(MapEnvIndex& x, KeyedFile* env) {
  x.node_keys.clear();
  x.node_ids.clear();
  x.node_points.clear();
  x.nodes.clear();
  x.location_ids.clear();
  x.location_points.clear();
  x.locations.clear();
  x.node_links.clear();
  x.links.clear();
  MapEnvCursors c;
  if (env == nullptr || !c.ok()) return;
  CoordIndexRecord r;
  std::memset(&r, ' ', sizeof r);
  for (std::int16_t rc = rec_access('b', 'r', c.walk, &r, 1, 1); rc > 0; rc = rec_access('b', 'n', c.walk, &r, 1, 0)) {
    const std::int32_t px = r.longitude, py = r.latitude;  // fields of a packed record
    x.node_keys.push_back(map_id_key(r.id));
    x.node_ids.insert(x.node_ids.end(), r.id, r.id + 8);
    x.node_points.push_back(px);
    x.node_points.push_back(py);
  }
  std::memset(&r, ' ', sizeof r);
  for (std::int16_t rc = rec_access('a', 'r', c.walk, &r, 1, 1); rc > 0; rc = rec_access('a', 'n', c.walk, &r, 1, 0)) {
    const std::int32_t px = r.longitude, py = r.latitude;
    x.location_ids.insert(x.location_ids.end(), r.id, r.id + 8);
    x.location_points.push_back(px);
    x.location_points.push_back(py);
  }
  // The node records in one walk of the nodes, matched to the index by ID (both in key order).
  x.nodes.assign(x.node_keys.size(), NodeRecord{});
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  std::size_t at = 0;
  for (std::int16_t rc = rec_access('n', 'r', c.walk, &n, 1, 1); rc > 0 && at < x.node_keys.size();
       rc = rec_access('n', 'n', c.walk, &n, 1, 0)) {
    // Both sides move forward together. With index IDs A and C and records A, B, C, A fills
    // position 0, B leaves position 1 waiting, and C fills it. An index entry without a record
    // keeps its zeroed one.
    const std::uint64_t k = map_id_key(n.id);
    while (at < x.node_keys.size() && x.node_keys[at] < k) ++at;
    if (at < x.node_keys.size() && x.node_keys[at] == k) x.nodes[at++] = n;
  }
  // The location records the same way.
  x.locations.assign(x.location_ids.size() / 8, LocationRecord{});
  auto loc = std::make_unique<LocationRecord>();
  std::memset(loc.get(), ' ', sizeof *loc);
  at = 0;
  for (std::int16_t rc = rec_access('l', 'r', c.walk, loc.get(), 1, 1); rc > 0 && at < x.locations.size();
       rc = rec_access('l', 'n', c.walk, loc.get(), 1, 0)) {
    const std::uint64_t k = map_id_key(loc->id);
    while (at < x.locations.size() && map_id_key(x.location_ids.data() + 8 * at) < k) ++at;
    if (at < x.locations.size() && map_id_key(x.location_ids.data() + 8 * at) == k) x.locations[at++] = *loc;
  }
  x.node_links.assign(x.node_keys.size(), MapEnvIndex::NodeLinks{});
  x.links.assign(x.node_keys.size() * kNodeLinkSlots, MapEnvIndex::LinkEntry{});
  for (std::size_t i = 0; i < x.nodes.size(); ++i) {
    const NodeRecord& node = x.nodes[i];
    if (node.kind != 'n') continue;
    x.node_links[i].node = true;
    for (int s = 0; s < kNodeLinkSlots; ++s) {
      const LinkSlot& slot = node.links[s];
      if (slot.to_node[0] == ' ' || slot.to_node[0] == '\0') break;
      // The links of node i start at i * kNodeLinkSlots: with seven slots, slot 3 of node 2 is
      // entry 17. A to-node without coordinates gives -1 but still counts as a slot in use.
      x.links[i * kNodeLinkSlots + static_cast<std::size_t>(s)] = {x.find_node(slot.to_node), slot.road_type, slot.link_type};
      x.node_links[i].slots = static_cast<std::uint8_t>(s + 1);
    }
  }
}

}  // namespace

std::uint64_t map_id_key(const char* id8) {
  std::uint64_t k = 0;
  // The first character ends up highest, so integers compare in the same order as memcmp. The cast
  // keeps a character above 127 from being sign-extended over the ones before it.
  for (int i = 0; i < 8; ++i) k = (k << 8) | static_cast<unsigned char>(id8[i]);
  return k;
}

int MapEnvIndex::find_node(const char* id8) const {
  const std::uint64_t k = map_id_key(id8);
  const auto it = std::lower_bound(node_keys.begin(), node_keys.end(), k);
  if (it == node_keys.end() || *it != k) return -1;
  return static_cast<int>(it - node_keys.begin());
}

bool MapEnvIndex::node_point(const char* id8, std::int32_t& x, std::int32_t& y) const {
  const int i = find_node(id8);
  if (i < 0) return false;
  x = node_points[2 * static_cast<std::size_t>(i)];
  y = node_points[2 * static_cast<std::size_t>(i) + 1];
  return true;
}

const LocationRecord* MapEnvIndex::find_location(const char* id8) const {
  // The IDs stand in key order, which is their byte order.
  int low = 0, high = location_count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (std::memcmp(location_id(middle), id8, 8) < 0) low = middle + 1;
    else high = middle;
  }
  if (low == location_count() || std::memcmp(location_id(low), id8, 8) != 0) return nullptr;
  const LocationRecord* l = &locations[static_cast<std::size_t>(low)];
  // An entry that the location walk found no record for still has kind 0 and counts as not held.
  return l->kind == 'l' ? l : nullptr;
}

const MapEnvIndex& map_env_index() {
  MapEnvIndex& x = map_state().env_index;
  KeyedFile* env = env_state().file;
  // Taken before the read, so a change made meanwhile leaves the older stamp behind and the next
  // call reads again.
  const KfChangeStamp now = kf_change_stamp(env);
  if (!x.built || !(x.stamp == now)) {
    read_index(x, env);
    x.stamp = now;
    x.built = true;
  }
  return x;
}
