/*
 * Looks up and prepares location records, builds their map labels, walks through them, finds the
 * network node nearest to a location and refreshes the zones of plotted locations. Records are
 * read through rec_access into a buffer whose ID field serves as the key. The nearest-node search
 * scans the 'b' records of the file, unless a LocNearestNodeIndex for the same file and unit is
 * registered in loc_state, in which case its grid in memory answers. An index registers itself
 * when constructed and hands the place back when destroyed.
 */
#include "locations/loc_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "locations/loc_state.h"
#include "network/net_formulas.h"
#include "records/env_file.h"
#include "records/map_label_list.h"
#include "records/net_invalidate.h"
#include "records/rec_access.h"
#include "records/rec_util.h"

int loc_route_class_index(char digit) { return digit >= '1' && digit <= '9' ? digit - '1' : -1; }

// Normalizes the caller's ID in place. A blank ID is refused before the record is touched, but
// after that record.id holds the new ID even when the read fails. A read error and a missing
// location both come back as kLocNotFound.
std::int16_t loc_find(char* id8, LocationRecord& record) {
  rec_normalize_id(id8, 8);
  bool blank = true;
  for (int i = 0; i < 8; ++i)
    if (id8[i] != ' ') blank = false;
  if (blank) return kLocBlankId;
  std::memmove(record.id, id8, 8);  // the ID may be the record's own
  return rec_access('l', 'r', env_state().file, &record, 9, 9) > 0 ? 0 : kLocNotFound;
}

// Only the ID survives. It is saved first because the blank fill covers the whole record, and the
// numeric fields must be zeroed after that fill or they would hold the bytes of spaces.
void loc_init_record(LocationRecord& loc) {
  char id[8];
  std::memcpy(id, loc.id, 8);
  std::memset(&loc, ' ', sizeof loc);
  loc.kind = 'l';
  std::memcpy(loc.id, id, 8);
  loc.east_offset = loc.north_offset = 0;
  loc.longitude = loc.latitude = 0;
  loc.schedule_word1 = loc.schedule_word2 = 0;
  // The domicile block's words, all but the unused one at 2656, and its four bytes.
  auto* r = reinterpret_cast<std::uint8_t*>(&loc);
  const std::int16_t zero = 0;
  for (std::size_t at = offsetof(LocationRecord, domicile); at <= 2744; at += 2)
    if (at != 2656) std::memcpy(r + at, &zero, 2);
  for (std::size_t at : {2672u, 2673u, 2754u, 2755u}) r[at] = 0;
  // Whatever the loop below does not reset stays 255, so this fill has to come before it.
  std::memset(loc.route_class, 0xFF, sizeof loc.route_class);
  for (RouteClassSection& c : loc.route_class) {
    for (auto& rate : c.rates) rate = 0;
    c.base_time = c.ltl_high = c.ltl_low = c.ltl_min_split = 0;
    c.min_primary_percent = c.max_deliveries = c.drop_time = 0;
    c.first_last = 0;
    std::memset(c.quantity_kind, 0, sizeof c.quantity_kind);
    c.priority = c.balance = 0;
    std::memset(c.dispatch_class, ' ', sizeof c.dispatch_class);
    std::memcpy(c.dispatch_class[0], "STD", 3);
    std::memset(c.trailer_types, ' ', sizeof c.trailer_types);
  }
  std::memset(loc.zone_class, 0xFF, sizeof loc.zone_class);
  for (RushHourWindow& w : loc.rush_hour) {
    std::memset(&w, 0xFF, sizeof w);
    std::memset(w.days, ' ', sizeof w.days);
    w.reserved15 = ' ';
    w.penalty = 1;
    w.cutover = 0;
  }
}

// Type "CUS" gives "*CUS" followed by four blanks; `out` gets no terminator.
void loc_template_id(const char type[3], char out[8]) {
  std::memset(out, ' ', 8);
  out[0] = '*';
  std::memcpy(out + 1, type, 3);
}

// The record's own identifier wins, then the label picture of the environment header, then the
// plain ID. All 24 bytes are filled and none is a terminator; loc_map_label adds that.
void loc_label_text(const LocationRecord& r, char out[24]) {
  if (r.identifier[0] != ' ') {
    std::memcpy(out, r.identifier, 24);
    return;
  }
  const EnvState& env = env_state();
  const char* pic = env.header.label_picture;
  if (pic[0] == ' ') {
    std::memset(out, ' ', 24);
    std::memcpy(out, r.id, 8);
    return;
  }
  const int zc = std::clamp<int>(env.zone_class, 0, 4);
  struct Source {
    const char* text;
    int width;
    int next = 0;
  };
  // Each source keeps its own read position, so repeated letters take successive characters. With
  // city DALLAS and state TX, the picture "CCC SS" gives "DAL TX". Letters that share a source,
  // such as 'C' and '1', also share its position.
  Source id{r.id, 8}, type{r.type, 3}, name{r.address[0], 32}, line2{r.address[1], 32}, city{r.city, 16},
      state{r.state, 2}, comment{r.comment1, 32}, zone{r.zone_class[zc].zone, 3}, mall{r.zone_class[zc].mall_town, 8};
  for (int i = 0; i < 24; ++i) {
    const char c = pic[i];
    Source* s = nullptr;
    bool unset_blank = false;
    switch (c) {
      case 'I': s = &id; break;
      case 'T': s = &type; break;
      case 'N': s = &name; break;
      case 'A': s = &line2; break;
      case 'C': case '1': s = &city; break;
      case 'S': case '2': s = &state; break;
      case '3': s = &comment; break;
      case 'Z': s = &zone, unset_blank = true; break;
      case 'M': s = &mall, unset_blank = true; break;
      default: break;
    }
    if (c == ' ') {
      out[i] = ' ';
    } else if (s != nullptr && s->next < s->width) {
      const char v = s->text[s->next++];
      // Zone sections start out filled with 255, which must not reach the label as a character.
      out[i] = unset_blank && static_cast<unsigned char>(v) == 0xFF ? ' ' : v;
    } else {
      // Literal characters land here, and so does a field letter used more often than its source
      // is wide: a fourth 'T' prints as 'T'.
      out[i] = c;
    }
  }
}

void loc_map_label(const LocationRecord& r, std::int16_t mode, char out[25]) {
  std::int16_t own = 0;
  // A mode stored for this very location overrides the one the caller passed.
  if (map_label_list('g', 'l', r.id, &own) == 1) mode = own;
  std::memset(out, ' ', 24);
  switch (mode) {
    case 41: std::memcpy(out, r.id, 8); break;
    case 42: loc_label_text(r, out); break;
    case 43: std::memcpy(out, r.city, 16); break;
    default: break;
  }
  // An unknown mode leaves 24 blanks, which are trimmed to an empty string.
  int n = 24;
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\0')) --n;
  out[n] = '\0';
}

// The ID in `r` is the walk's only position, so the caller may write the record between calls but
// must leave its ID alone. Each call reads again at that ID and steps on only if the same record
// comes back; a different ID means the read has already reached the next location.
bool loc_walk(KeyedFile* env, LocationRecord& r, bool first) {
  if (env == nullptr) return false;
  char last[8];
  std::memcpy(last, r.id, 8);
  if (first) std::memset(r.id, 0, 8);
  if (rec_access('l', 'r', env, &r, 1, 9) <= 0) return false;
  if (first || std::memcmp(r.id, last, 8) != 0) return true;
  return rec_access('l', 'n', env, &r, 1, 0) > 0;
}

void loc_nearest_node_in(KeyedFile* env, bool km, const LocationRecord& loc, char out[8]) {
  std::memset(out, ' ', 8);
  if (env == nullptr) return;
  if (const LocNearestNodeIndex* index = loc_state().node_index; index != nullptr && index->env_ == env && index->km_ == km) {
    index->nearest(loc.longitude, loc.latitude, out);
    return;
  }
  // The scan moves through the file on a duplicate, keeping its steps off the caller's handle.
  KeyedFile* cursor = kf_duplicate(env);
  if (cursor == nullptr) return;
  CoordIndexRecord idx;
  std::memset(&idx, 0, sizeof idx);
  idx.kind = 'b';
  std::uint16_t best = kLocNearestLimit;
  for (std::int16_t got = rec_access('b', 'r', cursor, &idx, 1, 1); got > 0;
       got = rec_access('b', 'n', cursor, &idx, 1, 0)) {
    const std::uint16_t d = net_straight_line_distance(loc.longitude, loc.latitude, idx.longitude, idx.latitude, km);
    // The strict comparison keeps the first of equally near nodes, and a node exactly at the limit
    // is not taken.
    if (d < best) {
      best = d;
      std::memcpy(out, idx.id, 8);
    }
  }
  kf_free_duplicate(cursor);
}

void loc_nearest_node(const LocationRecord& loc, char out[8]) {
  loc_nearest_node_in(env_state().file, env_state().header.units == 1, loc, out);
}

// Changes the record in memory only; saving it is left to the caller. Any flag but 1 returns 2
// with nothing done.
int loc_attach_node(LocationRecord& loc, std::int16_t flag) {
  if (flag != 1) return 2;
  char node[8];
  loc_nearest_node(loc, node);
  // Finding no node, or the node already attached, must not throw away the derived network files.
  if (node[0] == ' ' || std::memcmp(node, loc.node, 8) == 0) return 0;
  std::memcpy(loc.node, node, 8);
  net_invalidate_derived_files();
  return 0;
}

// ---- The index of node index records -------------------------------------------------------

namespace {

// The straight-line distance is at least its latitude part and at least its longitude part,
// and each part grows with its coordinate difference; these give the least distance a node can
// have when it lies at least `d` away in one coordinate. The longitude part is smallest where
// the longitude scale is: at the largest latitude of the query and the nodes.
std::uint16_t least_by_latitude(std::int64_t d, bool km) {
  // Capping the difference keeps it within 32 bits, and the result is still a lower bound because
  // a smaller difference never gives a larger distance.
  return net_straight_line_distance(0, 0, 0, std::int32_t(std::min<std::int64_t>(d, 2000000)), km);
}
std::uint16_t least_by_longitude(std::int64_t d, std::int32_t lat, bool km) {
  const auto part = [&](std::int64_t v) {
    return net_straight_line_distance(0, lat, std::int32_t(std::min<std::int64_t>(v, 2000000)), lat, km);
  };
  // Beyond 200000 the part is computed in coarser steps and may come out a little smaller than
  // just below that difference.
  if (d < 200000) return std::min(part(d), part(200000));
  return part(d);
}

}  // namespace

// Copies the nodes once, in key order, so changes made to the 'b' records later are not seen by
// this index.
LocNearestNodeIndex::LocNearestNodeIndex(KeyedFile* env, bool kilometres) : env_(env), km_(kilometres) {
  if (env != nullptr) {
    KeyedFile* cursor = kf_duplicate(env);
    if (cursor != nullptr) {
      CoordIndexRecord idx;
      std::memset(&idx, 0, sizeof idx);
      idx.kind = 'b';
      for (std::int16_t got = rec_access('b', 'r', cursor, &idx, 1, 1); got > 0;
           got = rec_access('b', 'n', cursor, &idx, 1, 0))
        nodes_.push_back(idx);
      kf_free_duplicate(cursor);
    }
  }
  build();
  // Indexes nest like a stack: the newest one answers, and they should be destroyed in reverse
  // order of construction.
  previous_ = loc_state().node_index;
  loc_state().node_index = this;
}

LocNearestNodeIndex::~LocNearestNodeIndex() {
  if (loc_state().node_index == this) loc_state().node_index = previous_;
}

void LocNearestNodeIndex::build() {
  if (nodes_.empty()) return;
  std::int32_t x1 = nodes_[0].longitude, x2 = x1, y1 = nodes_[0].latitude, y2 = y1;
  for (const CoordIndexRecord& n : nodes_) {
    const std::int32_t lon = n.longitude, lat = n.latitude;  // packed fields: no references
    x1 = std::min(x1, lon), x2 = std::max(x2, lon);
    y1 = std::min(y1, lat), y2 = std::max(y2, lat);
    max_abs_lat_ = std::max<std::int32_t>(max_abs_lat_, std::int32_t(std::min<std::int64_t>(std::llabs(lat), INT32_MAX)));
  }
  // Aims at about two nodes per cell: 200 nodes give sqrt(100) + 1 = 11 cells a side.
  const int side = std::clamp(int(std::sqrt(double(nodes_.size()) / 2.0)) + 1, 1, 1024);
  x0_ = x1, y0_ = y1;
  // The added 1 keeps the largest coordinate inside the grid. A span of 1100 over 11 cells gives
  // width 101, and 1100 / 101 + 1 is again 11 columns.
  cw_ = std::int32_t(std::max<std::int64_t>(1, (std::int64_t(x2) - x1) / side + 1));
  ch_ = std::int32_t(std::max<std::int64_t>(1, (std::int64_t(y2) - y1) / side + 1));
  nx_ = int((std::int64_t(x2) - x1) / cw_) + 1;
  ny_ = int((std::int64_t(y2) - y1) / ch_) + 1;
  cells_.assign(std::size_t(nx_) * std::size_t(ny_), {});
  for (int i = 0; i < int(nodes_.size()); ++i) {
    const int cx = int((std::int64_t(nodes_[std::size_t(i)].longitude) - x0_) / cw_);
    const int cy = int((std::int64_t(nodes_[std::size_t(i)].latitude) - y0_) / ch_);
    cells_[std::size_t(cy) * std::size_t(nx_) + std::size_t(cx)].push_back(i);
  }
}

// Searches square rings of cells outward from the query's cell and stops once a whole ring must
// lie farther away than the best node found.
void LocNearestNodeIndex::nearest(std::int32_t lon, std::int32_t lat, char out[8]) const {
  std::memset(out, ' ', 8);
  if (nodes_.empty()) return;
  const std::int32_t lat_bound = std::max<std::int32_t>(max_abs_lat_, std::int32_t(std::min<std::int64_t>(std::llabs(lat), INT32_MAX)));
  const auto clamp_cell = [](std::int64_t v, int n) { return int(std::clamp<std::int64_t>(v, 0, n - 1)); };
  // A query outside the grid starts from the nearest border cell.
  const int qx = clamp_cell((std::int64_t(lon) - x0_) / cw_ - (lon < x0_ ? 1 : 0), nx_);
  const int qy = clamp_cell((std::int64_t(lat) - y0_) / ch_ - (lat < y0_ ? 1 : 0), ny_);
  std::uint16_t best = kLocNearestLimit;
  int best_node = -1;
  const auto consider = [&](int cx, int cy) {
    // The cell's own least distance first: a cell that cannot hold a nearer node is passed.
    const std::int64_t cx1 = x0_ + std::int64_t(cx) * cw_, cy1 = y0_ + std::int64_t(cy) * ch_;
    // Distance to the cell's nearer edge, 0 inside it: for a cell covering 100 to 199, longitude
    // 250 gives 51.
    const std::int64_t dx = lon < cx1 ? cx1 - lon : std::max<std::int64_t>(0, lon - (cx1 + cw_ - 1));
    const std::int64_t dy = lat < cy1 ? cy1 - lat : std::max<std::int64_t>(0, lat - (cy1 + ch_ - 1));
    // Both parts are lower bounds, so the larger one is too. A cell that could only tie is still
    // searched, because a tie may go to a lower index.
    if (std::max(least_by_latitude(dy, km_), least_by_longitude(dx, lat_bound, km_)) > best) return;
    for (int i : cells_[std::size_t(cy) * std::size_t(nx_) + std::size_t(cx)]) {
      const CoordIndexRecord& n = nodes_[std::size_t(i)];
      const std::uint16_t d = net_straight_line_distance(lon, lat, n.longitude, n.latitude, km_);
      // The walk keeps the first of equally near nodes in key order: the lowest index here.
      if (d < best || (d == best && best_node >= 0 && i < best_node)) best = d, best_node = i;
    }
  };
  const int rings = std::max(nx_, ny_);
  for (int r = 0; r <= rings; ++r) {
    // Rings 0 and 1 are not tested, since the query may sit right at its cell's border. From there
    // on ring r is at least r - 1 whole cells away. The smaller bound is used because a ring cell
    // may be that far off in one direction only.
    if (r >= 2) {
      const std::int64_t gap = std::int64_t(r - 1);
      const std::uint16_t least = std::min(least_by_latitude(gap * ch_, km_), least_by_longitude(gap * cw_, lat_bound, km_));
      if (least > best) break;
    }
    for (int cy = qy - r; cy <= qy + r; ++cy) {
      if (cy < 0 || cy >= ny_) continue;
      const bool edge_row = cy == qy - r || cy == qy + r;
      // Top and bottom rows visit every column, the rows between only their two end columns: ring
      // 2 has 2 x 5 + 3 x 2 = 16 cells.
      for (int cx = qx - r; cx <= qx + r; cx += edge_row ? 1 : 2 * r) {
        if (cx >= 0 && cx < nx_) consider(cx, cy);
        if (r == 0) break;
      }
    }
  }
  if (best_node >= 0) std::memcpy(out, nodes_[std::size_t(best_node)].id, 8);
}

// ---- Zones of the plotted locations ---------------------------------------------------------

void zon_fill_zone_table(std::int16_t zone_class) {
  if (zone_class < 0 || zone_class > 4) return;
  PlottedLocationTable& t = loc_state().plotted;
  const int n = std::clamp<int>(t.count, 0, kPlottedLocationsMax);
  LocationRecord loc;
  for (int i = 0; i < n; ++i) {
    // An x of 255 ends the list, even before `count` is reached.
    if (t.entries[i].x == 255) break;
    std::memset(&loc, ' ', sizeof loc);
    std::memcpy(loc.id, t.entries[i].id, 8);
    // A location that cannot be read keeps the zone the table already held for it.
    if (rec_access('l', 'r', env_state().file, &loc, 9, 9) <= 0) continue;
    std::memcpy(t.zones[i], loc.zone_class[zone_class].zone, 3);
  }
  // The filter is blanked whenever the class is valid, even if no zone was filled.
  std::memset(t.zone_filter, ' ', 3);
}
