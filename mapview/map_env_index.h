// The environment's places as the map reads them on every redraw and pick: the nodes with
// coordinates (their index records) in ID order with their node records, and the locations with
// coordinates with their points. Kept between redraws and read again from the environment file
// whenever anything in that file changed, so a redraw of a large network does not read every
// record from the file, and a pick without the screen-object cache need not scan the file.
#pragma once

#include <cstdint>
#include <vector>

#include "records/kf.h"
#include "records/location_record.h"
#include "records/node_record.h"

struct MapEnvIndex {
  KfChangeStamp stamp;
  bool built = false;
  // Nodes: the 8-character IDs as big-endian integers (their byte order), the IDs, their
  // points (x, y) and their records (kind 0 where the record could not be read).
  std::vector<std::uint64_t> node_keys;
  std::vector<char> node_ids;
  std::vector<std::int32_t> node_points;
  std::vector<NodeRecord> nodes;
  // What the redraw reads of the links on every pass, beside the records so that it need not
  // walk 392 bytes a node: whether the record was read as a node and how many slots are in use
  // (those before the first empty one), and for each of its seven slots the to-node as a
  // position in the table (-1 for an empty slot or a to-node without coordinates) with the
  // slot's road and link type.
  struct NodeLinks {
    bool node = false;
    std::uint8_t slots = 0;
  };
  struct LinkEntry {
    std::int32_t to = -1;
    char road_type = ' ', link_type = ' ';
  };
  std::vector<NodeLinks> node_links;
  std::vector<LinkEntry> links;
  // Locations: IDs, points and records (kind 0 where unreadable), in ID order.
  std::vector<char> location_ids;
  std::vector<std::int32_t> location_points;
  std::vector<LocationRecord> locations;

  int node_count() const { return static_cast<int>(node_keys.size()); }
  int location_count() const { return static_cast<int>(location_ids.size() / 8); }
  const char* node_id(int i) const { return node_ids.data() + 8 * static_cast<std::size_t>(i); }
  const char* location_id(int i) const { return location_ids.data() + 8 * static_cast<std::size_t>(i); }
  const LinkEntry* node_link_entries(int node) const {
    return links.data() + static_cast<std::size_t>(node) * kNodeLinkSlots;
  }
  std::int32_t link_target(int node, int slot) const { return node_link_entries(node)[slot].to; }
  // The node's position in the table, -1 when it has no coordinates.
  int find_node(const char* id8) const;
  // Its point: false when the table does not hold it.
  bool node_point(const char* id8, std::int32_t& x, std::int32_t& y) const;
  // The location's record, nullptr when the table does not hold it (or could not read it).
  const LocationRecord* find_location(const char* id8) const;
};

// The byte order of an 8-character ID as an integer.
std::uint64_t map_id_key(const char* id8);

// The index of the open environment, read again when the file changed since it was read.
const MapEnvIndex& map_env_index();
