/*
 * Turns parsed OpenStreetMap ways into node records with link slots and stores them in an
 * environment. build gathers the driveable ways into two parallel vectors, counts how often each
 * point is used and cuts the ways where the count marks a crossing or an end. It then works
 * through a queue of pieces that grows whenever a piece must be split; a piece left whole becomes
 * one link, or two opposite ones, if its nodes have room. write takes the finished map, checks all
 * of it against the file and only then stores it.
 */
#include "tools/kvtool/map/osm_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "network/net_node.h"
#include "records/env_header.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "tools/kvtool/map/kvl_build.h"

namespace osmnet {
namespace {

constexpr std::size_t kBatch = 200;  // nodes written per held update

struct Road {
  std::string name;  // folded, at most 20 characters
  char link_type = ' ';
  std::int16_t speed = 0;  // own speed when the way gives one
  bool one_way = false;
};

// A piece of a way between two nodes of the network, as the points it runs through.
struct Piece {
  std::vector<std::int64_t> refs;
  // Points into the roads vector of build and is not owned, so that vector must not grow once
  // pieces exist.
  const Road* road;
};

// Link types by road class: the faster the class, the higher the type (the header's speeds).
char link_type_of(const std::string& h) {
  // A ramp ranks one below its own class, as primary '7' and primary_link '6'. Matching is exact,
  // and a class not listed falls back to '3', the same as residential.
  static const std::pair<const char*, char> kTypes[] = {
      {"motorway", '9'},     {"motorway_link", '8'}, {"trunk", '8'},          {"trunk_link", '7'},
      {"primary", '7'},      {"primary_link", '6'},  {"secondary", '6'},      {"secondary_link", '5'},
      {"tertiary", '5'},     {"tertiary_link", '4'}, {"unclassified", '4'},   {"road", '4'},
      {"residential", '3'},  {"living_street", '2'}, {"service", '2'}};
  for (const auto& [k, t] : kTypes)
    if (h == k) return t;
  return '3';
}

// A maxspeed tag as a speed in the environment's unit per hour: 0 when it is not a number.
std::int16_t speed_of(const std::string& maxspeed, bool kilometres) {
  // A number without "mph" after it counts as kilometres per hour. In a mile environment "50"
  // gives 31.07 and is stored as 31; in a kilometre one "30 mph" gives 48.28 and is stored as 48.
  // Text such as "none" leaves end at the start and yields 0, which later makes the link use its
  // type instead.
  char* end = nullptr;
  const double v = std::strtod(maxspeed.c_str(), &end);
  if (end == maxspeed.c_str() || !std::isfinite(v) || v <= 0) return 0;
  const bool mph = std::string(end).find("mph") != std::string::npos;
  double unit = mph ? (kilometres ? v * 1.609344 : v) : (kilometres ? v : v / 1.609344);
  return static_cast<std::int16_t>(std::clamp(std::lround(unit), 1L, 999L));
}

// Great-circle distance of two world points in kilometres.
double km_between(const osm::Point& a, const osm::Point& b) {
  // Converts 1/10000 degree straight to radians.
  constexpr double kRad = 3.14159265358979323846 / 180 / 10000;
  const double lat1 = a.lat * kRad, lat2 = b.lat * kRad, dlat = lat2 - lat1, dlon = (b.lon - a.lon) * kRad;
  const double h = std::sin(dlat / 2) * std::sin(dlat / 2) + std::cos(lat1) * std::cos(lat2) * std::sin(dlon / 2) * std::sin(dlon / 2);
  // Rounding can push the root slightly above 1, where asin would return NaN, hence the min.
  return 2 * 6371.0088 * std::asin(std::min(1.0, std::sqrt(h)));
}

// Node IDs are fixed at eight characters, blank-padded and without a terminator: "N12" gets five
// blanks.
std::string id8(const std::string& id) {
  std::string s = id.substr(0, 8);
  s.resize(8, ' ');
  return s;
}

}  // namespace

bool build(const osm::Data& d, bool kilometres, Network& out, std::string& error) {
  out = Network{};
  std::vector<Road> roads;
  std::vector<std::vector<std::int64_t>> way_refs;
  roads.reserve(d.ways.size());
  for (const osm::Way& w : d.ways) {
    const std::string& h = osm::tag(w.tags, "highway");
    if (!kvl::driveable(h)) continue;
    std::vector<std::int64_t> refs;
    // Points whose position is not in the extract are dropped and their neighbours joined
    // directly. Repeats in a row are dropped too, so a piece of two points always has two
    // different ends.
    for (std::int64_t r : w.refs)
      if (d.nodes.count(r) && (refs.empty() || refs.back() != r)) refs.push_back(r);
    if (refs.size() < 2) continue;
    Road road;
    std::string name = osm::tag(w.tags, "name");
    if (auto semi = name.find(';'); semi != std::string::npos) name.resize(semi);
    // Folding comes before the cut because it can lengthen a name: one sharp s becomes "SS".
    road.name = osm::fold_name(name).substr(0, 20);
    road.link_type = link_type_of(h);
    road.speed = speed_of(osm::tag(w.tags, "maxspeed"), kilometres);
    const std::string& oneway = osm::tag(w.tags, "oneway");
    // Roundabouts and motorways count as one-way without a oneway tag, but an explicit "no"
    // overrides that.
    const bool implied = osm::tag(w.tags, "junction") == "roundabout" || h == "motorway" || h == "motorway_link";
    road.one_way = oneway == "yes" || oneway == "true" || oneway == "1" || oneway == "-1" ||
                   oneway == "reverse" || (implied && oneway != "no");
    // Traffic runs against the drawn order here. Once the points are reversed, every one-way road
    // runs from front to back, which the link placing below relies on.
    if (oneway == "-1" || oneway == "reverse") std::reverse(refs.begin(), refs.end());
    // Both vectors grow together, so one index finds a road and its points.
    roads.push_back(road);
    way_refs.push_back(std::move(refs));
  }
  if (roads.empty()) {
    error = "the extract holds no driveable way";
    return false;
  }
  out.ways = static_cast<long>(roads.size());

  // Intersections and ends become nodes.
  std::unordered_map<std::int64_t, int> uses;
  // An interior point scores 1 for each pass and an end scores 3, so 2 or more means a crossing or
  // an end. A point one way passes twice also reaches 2 and becomes a node.
  for (const auto& refs : way_refs) {
    for (std::int64_t r : refs) ++uses[r];
    uses[refs.front()] += 2;
    uses[refs.back()] += 2;
  }
  std::unordered_map<std::int64_t, osm::Point> extra;  // points made for splits
  // Made points get negative keys counting down from -1; the sign tells the lookup below which map
  // holds the position.
  std::int64_t next_extra = -1;
  auto at = [&](std::int64_t r) { return r < 0 ? extra.at(r) : d.nodes.at(r); };
  std::unordered_map<std::int64_t, std::string> ids;
  // Creates the node on first use and numbers it in that order, from N1 upwards, so points that
  // merely shape a street never become nodes.
  auto node_id = [&](std::int64_t r) -> const std::string& {
    auto it = ids.find(r);
    if (it != ids.end()) return it->second;
    const std::string id = id8("N" + std::to_string(ids.size() + 1));
    NodeRecord n;
    std::memcpy(n.id, id.data(), 8);
    net_node_defaults(n);
    const osm::Point p = at(r);
    n.latitude = p.lat;
    n.longitude = p.lon;
    out.nodes.emplace(id, n);
    return ids.emplace(r, id).first->second;
  };

  std::vector<Piece> queue;
  for (std::size_t w = 0; w < way_refs.size(); ++w) {
    const auto& refs = way_refs[w];
    std::size_t start = 0;
    for (std::size_t i = 1; i < refs.size(); ++i) {
      // The last point always closes a piece. Neighbouring pieces share the point at the cut:
      // 1-2-3 with a crossing at 2 gives 1-2 and 2-3.
      if (uses[refs[i]] < 2 && i + 1 < refs.size()) continue;
      queue.push_back({std::vector<std::int64_t>(refs.begin() + static_cast<long>(start), refs.begin() + static_cast<long>(i) + 1),
                       &roads[w]});
      start = i;
    }
  }

  // Keys are ordered low to high, so a link from a to b also blocks a separate one from b to a.
  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  for (std::size_t q = 0; q < queue.size(); ++q) {
    // Copied, because the push_back calls below may move the queue's storage. The loop goes by
    // index for the same reason and reaches the appended halves later.
    Piece p = queue[q];
    const std::int64_t a = p.refs.front(), b = p.refs.back();
    const auto key = std::minmax(a, b);
    if (a == b || pairs.count({key.first, key.second})) {
      // A second link between the same two nodes: cut at the interior point nearest its middle.
      ++out.split;
      std::vector<std::int64_t> refs = p.refs;
      // The middle is taken by count of points, not by distance. The loop 7-8-9-7 has four points,
      // so k is 2 and it becomes 7-8-9 and 9-7. As 7 and 9 are then already linked, 9-7 is cut
      // again at a made point. The queue runs dry because longer pieces shrink with each cut and a
      // made point forms pairs nobody has used.
      std::size_t k = refs.size() / 2;
      if (refs.size() < 3) {
        const osm::Point pa = at(a), pb = at(b);
        extra[next_extra] = {static_cast<std::int32_t>((std::int64_t{pa.lat} + pb.lat) / 2),
                             static_cast<std::int32_t>((std::int64_t{pa.lon} + pb.lon) / 2)};
        refs.insert(refs.begin() + 1, next_extra--);
        k = 1;
      }
      queue.push_back({std::vector<std::int64_t>(refs.begin(), refs.begin() + static_cast<long>(k) + 1), p.road});
      queue.push_back({std::vector<std::int64_t>(refs.begin() + static_cast<long>(k), refs.end()), p.road});
      continue;
    }
    // The pair stays taken even when the link is left out for lack of room below.
    pairs.insert({key.first, key.second});
    double km = 0;
    // Summed along every point, so bends count towards the length.
    for (std::size_t i = 1; i < p.refs.size(); ++i) km += km_between(at(p.refs[i - 1]), at(p.refs[i]));
    const double tenths = (kilometres ? km : km / 1.609344) * 10;
    // 0.82 km is stored as 8, or as 5 in miles. Very short links are raised to 1, and the upper
    // limit keeps the value within 16 bits.
    const auto distance = static_cast<std::int16_t>(std::clamp(std::lround(tenths), 1L, 32767L));
    const std::string from = node_id(a), to = node_id(b);
    NodeRecord& na = out.nodes.at(from);
    NodeRecord& nb = out.nodes.at(to);
    const bool room_a = net_count_links(na) < kNodeLinkSlots, room_b = net_count_links(nb) < kNodeLinkSlots;
    // A one-way link needs a slot only at its start. A two-way link needs one at both ends and is
    // dropped whole otherwise, so no half of it is left behind.
    if (!room_a || (!p.road->one_way && !room_b)) {
      ++out.left_out;
      continue;
    }
    auto place = [&](NodeRecord& n, const std::string& far) {
      const NetSlotFind s = net_insert_link_slot(n, far.data());
      if (!s.found) return;
      LinkSlot& slot = n.links[s.index];
      slot.road_type = p.road->one_way ? 'O' : ' ';
      slot.distance = distance;
      slot.speed = p.road->speed;
      // A road with its own speed leaves the type blank; the type is used only when there is no
      // speed.
      slot.link_type = p.road->speed != 0 ? ' ' : p.road->link_type;
      std::memset(slot.name, ' ', sizeof slot.name);
      std::memcpy(slot.name, p.road->name.data(), std::min(p.road->name.size(), sizeof slot.name));
      ++out.links;
    };
    place(na, to);
    if (p.road->one_way) {
      ++out.one_way;
    } else {
      place(nb, from);
    }
    // A node is named after the first street through it.
    for (NodeRecord* n : {&na, &nb}) {
      if (n->name[0] == ' ' && !p.road->name.empty())
        std::memcpy(n->name, p.road->name.data(), std::min(p.road->name.size(), sizeof n->name));
    }
  }
  return true;
}

bool environment_in_kilometres(const std::string& env_path) {
  KeyedFile* f = kf_open_host(env_path.c_str(), kKfReadOnly);
  if (f == nullptr) return false;
  EnvHeader h{};
  h.key = 'g';
  // A read shorter than the whole header counts as no header, and the answer is then false, as it
  // is when the file cannot be opened.
  const bool km = kf_read(f, &h, sizeof h, 1, 1) >= static_cast<int>(sizeof h) && h.units == 1;
  kf_close(f);
  return km;
}

bool write(const std::string& env_path, const std::map<std::string, NodeRecord>& nodes, std::string& error) {
  KeyedFile* env = kf_open_host(env_path.c_str(), kKfNormal);
  if (env == nullptr) {
    error = "cannot open " + env_path;
    return false;
  }
  // The links of a node already there would lose their reverse links when it was written over,
  // so an import only adds nodes; nothing is written when one exists.
  for (const auto& [id, n] : nodes) {
    // A copy, since the read needs a record it may write to and the map is const.
    NodeRecord probe = n;
    if (rec_access('n', 'r', env, &probe, 9, 9) > 0) {
      kf_close(env);
      error = "node " + id + " is already in " + env_path + "; nothing imported";
      return false;
    }
  }
  // One commit per record is slow on a large network: the writes are held in batches.
  std::size_t i = 0;
  bool ok = true;
  for (const auto& [id, n] : nodes) {
    // A hold starts at every 200th node and is released after 200 nodes or at the last one. With
    // 450 nodes, holds start at 0, 200 and 400 and are released after 200, 400 and 450. After a
    // failure the loop runs on without touching the file.
    if (i % kBatch == 0) ok = ok && kf_update(env, 'h') == 0;
    NodeRecord copy = n;
    if (ok && rec_access('n', 'w', env, &copy, 9, 0) != 0) {
      error = "writing node " + id + " failed";
      ok = false;
    }
    ++i;
    if (ok && (i % kBatch == 0 || i == nodes.size())) ok = kf_update(env, 'r') == 0;
  }
  if (!ok) {
    kf_update(env, 'd');
    if (error.empty()) error = "writing the nodes into " + env_path + " failed";
  }
  // The file is closed on failure too, and a failed close turns a successful write into false.
  ok = kf_close(env) == 0 && ok;
  return ok;
}

}  // namespace osmnet
