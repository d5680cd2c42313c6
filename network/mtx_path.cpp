/*
 * Turns two IDs into the places passed and roads taken between them, with distance and minutes for
 * each leg. The ends must be resolved first, which stores their records and matrix node indices in
 * the PathQuery; computing then reads the row, fills in the trip figures and passes on to the leg
 * expansion. The query owns the row buffer that the trip's row pointer refers to, so it must
 * outlive any use of the trip. Each leg pairs a place with the road that led to it.
 */
#include "network/mtx_path.h"

#include <algorithm>
#include <cstring>

#include "network/net_break.h"
#include "network/net_bytes.h"
#include "network/net_formulas.h"
#include "network/net_node.h"
#include "process/app_process.h"
#include "records/rec_access.h"
#include "records/rec_util.h"

namespace {

// Fills a fixed-width field that has no terminator: longer text is cut at the width, shorter text
// is padded with blanks.
void put(char* field, std::size_t width, const char* text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text, std::min(width, std::strlen(text)));
}

constexpr char kConnecting[] = "CONNECTING ROADS";

// Sets only the place fields and the kind, so distance, minutes and road already held by the leg
// survive. The name is the first address line cut to the leg's 22 characters.
void place_location(PathLeg& leg, const LocationRecord& l) {
  std::memcpy(leg.id, l.id, 8);
  std::memcpy(leg.name, l.address[0], sizeof leg.name);
  std::memcpy(leg.city, l.city, sizeof leg.city);
  std::memcpy(leg.state, l.state, sizeof leg.state);
  leg.kind = kLegLocation;
}

void place_node(PathLeg& leg, const NodeRecord& n) {
  std::memcpy(leg.id, n.id, 8);
  std::memcpy(leg.name, n.name, sizeof leg.name);
  std::memcpy(leg.city, n.city, sizeof leg.city);
  std::memcpy(leg.state, n.state, sizeof leg.state);
  leg.kind = kLegNode;
}

// Only the first byte counts, so a leading blank or NUL makes the whole ID blank.
bool blank_id(const char* id8) { return id8[0] == ' ' || id8[0] == '\0'; }

// The kind byte and the 8-byte ID form the 9-byte key. On failure the record still holds that ID,
// so the caller has to blank it again before is_location can be relied on.
bool read_location(KeyedFile* env, const char* id8, LocationRecord& l) {
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id8, 8);
  return rec_access('l', 'r', env, &l, 9, 9) > 0;
}

// North goes into the high half, east into the low half. The cast through 16 bits stops a negative
// east from overwriting north: north 1 and east -4 give 0x0001FFFC.
std::int32_t packed_offset(const LocationRecord& l) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(l.north_offset)) << 16) |
                                   static_cast<std::uint16_t>(l.east_offset));
}

}  // namespace

PathLeg::PathLeg() {
  std::memset(id, ' ', sizeof id);
  std::memset(direction, ' ', sizeof direction);
  std::memset(road, ' ', sizeof road);
  std::memset(name, ' ', sizeof name);
  std::memset(city, ' ', sizeof city);
  std::memset(state, ' ', sizeof state);
}

// Blank records make is_location false for both ends until they are resolved.
PathQuery::PathQuery()
    : location{std::make_unique<LocationRecord>(), std::make_unique<LocationRecord>()},
      node{std::make_unique<NodeRecord>(), std::make_unique<NodeRecord>()} {
  for (auto& l : location) std::memset(l.get(), ' ', sizeof *l);
  for (auto& n : node) std::memset(n.get(), ' ', sizeof *n);
}

bool PathQuery::is_location(int end) const { return !blank_id(location[end]->id); }

int mtx_path_legs(KeyedFile* env, const MatrixHandle& h, const NetSettings& s, const PathQuery& q,
                  bool split_states, std::vector<PathLeg>& legs) {
  legs.clear();
  const TripRecord& t = q.trip;
  const bool same = t.node_a == t.node_b;
  // Ends on one node are joined directly, without a walk, unless the mode is 'A'.
  const bool walk = !(same && s.path_mode != 'A');
  // Collects the road and figures for the next place to be listed; it is pushed once that place is
  // known.
  PathLeg cur;
  if (q.is_location(0)) {
    PathLeg first;
    place_location(first, *q.location[0]);
    legs.push_back(first);
    if (walk) {
      cur.distance = t.leg_a[0];
      cur.minutes = static_cast<std::int16_t>(t.leg_a[1]);
    } else {
      // Without a walk, a single leg carries the whole trip, so it takes the totals instead of the
      // connector.
      cur.distance = t.total[0];
      cur.minutes = static_cast<std::int16_t>(t.total[1]);
    }
    put(cur.road, sizeof cur.road, kConnecting);
  }
  if (walk) {
    // The path from B back to A; a chain that does not reach A within as many steps as there
    // are nodes is broken (a row that does not belong to this trip).
    if (t.node_a < 0 || t.node_a >= h.nodes || t.node_b < 0 || t.node_b >= h.nodes || t.row == nullptr)
      return kTripNoColumn;
    // The predecessors follow the three parts for distance, minutes and cost. They are indexed by
    // node index, not by the column that mtx_node_row gives.
    const std::uint8_t* pred = t.row + 3 * static_cast<std::size_t>(h.part_bytes);
    std::vector<std::int16_t> path{t.node_b};
    while (path.back() != t.node_a) {
      const std::int16_t p = net_get16(pred + 2 * static_cast<std::size_t>(path.back()));
      if (p < 0 || p >= h.nodes || static_cast<int>(path.size()) > h.nodes) return kTripNoColumn;
      path.push_back(p);
    }
    std::reverse(path.begin(), path.end());
    NodeRecord prev, node;
    bool have_prev = false;
    for (std::size_t j = 0; j < path.size(); ++j) {
      if (net_user_break()) return kMtxUserBreak;
      const bool found = net_read_node(env, h.id(path[j]), node);
      // A node that cannot be read still yields a leg, with a blank place, and the leg after it
      // gets no road because there is no record to search for the link.
      if (found) place_node(cur, node);
      if (j > 0 && have_prev) {
        NetSlotFind f = net_find_link_slot(prev, h.id(path[j]));
        if (f.found) {
          const LinkSlot& l = prev.links[f.index];
          std::memcpy(cur.road, l.name, sizeof cur.road);
          cur.type = l.link_type;
          std::memcpy(cur.direction, l.direction, sizeof cur.direction);
          const std::int32_t d = l.distance;
          // Adding 5 before dividing by 10 rounds to whole minutes: 184 becomes 18, 185 becomes
          // 19.
          const std::int32_t m = (net_link_travel_time(l.distance, l.link_type, l.speed, s) + 5) / 10;
          cur.distance = d;
          cur.minutes = static_cast<std::int16_t>(m);
          if (split_states && found && std::memcmp(node.state, prev.state, 2) != 0) {
            const std::int32_t x = l.state_cross;
            // The minutes are shared by distance and cut to a whole number; the rest goes to the
            // second part, so both add up to m. With d = 90, x = 30 and m = 19, the line gets 6
            // minutes and the node leg 13 over a distance of 60. A zero distance would divide by
            // zero.
            const std::int32_t part = d == 0 ? 0 : x * m / d;
            PathLeg line;
            line.type = cur.type;
            std::memcpy(line.direction, cur.direction, sizeof line.direction);
            line.distance = x;
            line.minutes = static_cast<std::int16_t>(part);
            put(line.road, sizeof line.road, "State Crossing");
            legs.push_back(line);
            cur.distance = d - x;
            cur.minutes = static_cast<std::int16_t>(m - part);
          }
        }
      }
      legs.push_back(cur);
      // Starting afresh keeps this road from showing on the next leg when no link is found there.
      cur = PathLeg();
      prev = node;
      have_prev = found;
    }
  }
  if (q.is_location(1)) {
    place_location(cur, *q.location[1]);
    // True exactly when a walk was made. Otherwise cur still holds the trip totals set at the
    // start and must keep them.
    if (s.path_mode == 'A' || !same) {
      cur.distance = t.leg_b[0];
      cur.minutes = static_cast<std::int16_t>(t.leg_b[1]);
      cur.type = ' ';
      std::memset(cur.direction, ' ', sizeof cur.direction);
      put(cur.road, sizeof cur.road, kConnecting);
    }
    legs.push_back(cur);
  } else if (!walk) {
    legs.push_back(cur);
  }
  // In this mode the totals come from the hybrid calculation, while network holds the plain sum of
  // roads and connectors. The extra line carries the difference, which may be negative: total 120
  // against network 135 gives -15.
  if (s.path_mode == 'N' && (q.is_location(0) || q.is_location(1)) && !same) {
    PathLeg adj;
    adj.distance = std::int32_t{t.total[0]} - t.network[0];
    adj.minutes = static_cast<std::int16_t>(std::int32_t{t.total[1]} - t.network[1]);
    if (adj.distance != 0 && adj.minutes != 0) {
      put(adj.road, sizeof adj.road, "ADJUSTMENT");
      legs.push_back(adj);
    }
  }
  return 0;
}

int mtx_path_resolve_ends(KeyedFile* env, const MatrixHandle& h, char* from8, char* to8, PathQuery& q) {
  char* ids[2] = {from8, to8};
  for (int end = 0; end < 2; ++end) {
    char* id = ids[end];
    rec_normalize_id(id, 8);
    if (blank_id(id)) return kPathBlankId;
    // From was normalised in the previous pass, so the comparison sees both IDs in the same form.
    // Two different locations on one node pass this test.
    if (end == 1 && std::memcmp(from8, to8, 8) == 0) return kPathSameEnds;
    LocationRecord& l = *q.location[end];
    char node_id[8];
    if (read_location(env, id, l)) {
      std::memcpy(node_id, l.node, 8);
    } else {
      // Removes the ID left by the failed read, so this end counts as a node.
      std::memset(&l, ' ', sizeof l);
      std::memcpy(node_id, id, 8);
    }
    if (int rc = net_check_node(node_id, *q.node[end], env); rc != 0) return rc;
    const int index = h.find(node_id);
    if (index < 0) return kPathNotInMatrix;
    (end == 0 ? q.trip.node_a : q.trip.node_b) = static_cast<std::int16_t>(index);
  }
  return 0;
}

int mtx_path_compute(KeyedFile* env, const MatrixHandle& h, const NetSettings& s, PathQuery& q,
                     bool split_states, std::vector<PathLeg>& legs) {
  TripRecord& t = q.trip;
  // The trip keeps a pointer into this buffer, so it must not be resized while the trip is in use.
  q.row.assign(static_cast<std::size_t>(std::max<std::int32_t>(h.row_bytes, 0)), 0);
  int status = 0;
  if (mtx_get_row(h, t.node_a, s.criterion, q.row.data(), q.row.size(), &status) != 0)
    return status != 0 ? status : kMtxReadError;
  t.row = q.row.data();
  for (int end = 0; end < 2; ++end) {
    const bool loc = q.is_location(end);
    const LocationRecord& l = *q.location[end];
    (end == 0 ? t.loc_a_lon : t.loc_b_lon) = loc ? l.longitude : 0;
    (end == 0 ? t.loc_a_lat : t.loc_b_lat) = loc ? l.latitude : 0;
    (end == 0 ? t.offset_a : t.offset_b) = loc ? packed_offset(l) : 0;
  }
  // Has to come before the network part, which needs the coordinates and connector lines set here.
  // A zero longitude from a node end makes it derive the point from the node.
  mtx_trip_connectors(t, h, s);
  // The network part subtracts the entry at node_b from the one at node_a, but this row starts at
  // A. With 0 at A and 190 at B, swapping gives 190; unswapped, the result would wrap to 65346.
  // The nodes are swapped back before the status is tested, so a failure leaves them in order too.
  std::swap(t.node_a, t.node_b);
  const int rc = mtx_trip_network_part(t, h, s);
  std::swap(t.node_a, t.node_b);
  if (rc != 0) return rc;
  return mtx_path_legs(env, h, s, q, split_states, legs);
}
