/*
 * Turns parsed OpenStreetMap data into two flat lists: addresses, from tagged nodes, buildings and
 * interpolation ways, and areas, from boundary ways and relations. Positions are integers in
 * 1/10000 degree, so lengths go through a flat approximation whose longitude scale shrinks with
 * latitude. For areas, member ways are joined into rings, the rings are broken into edges with an
 * extent, and point tests count crossings over those edges. Both builders index the input by id
 * with pointers into it, so it must stay unchanged while they run; the results hold copies.
 */
#include "tools/kvtool/map/osm_address.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace osm {
namespace {

constexpr double kMetresPerUnit = 11.132;  // 1/10000 degree of latitude
constexpr std::int32_t kMostInterpolated = 4000;  // numbers one addr:interpolation way gives

// Metres in one unit of longitude at this latitude: at 420000 (42 degrees) the cosine is about
// 0.743, giving about 8.27.
double metres_x_scale(std::int32_t lat) { return kMetresPerUnit * std::cos(lat / 10000.0 * 3.14159265358979 / 180.0); }

void add_address(std::vector<Address>& out, const Tags& t, const Point& at, std::int32_t number) {
  const std::string& street = tag(t, "addr:street");
  if (street.empty()) return;
  out.push_back({street, number, tag(t, "addr:postcode"), at});
}

// Node chains of member ways joined end to end into closed rings; a chain that cannot be closed
// is dropped.
std::vector<std::vector<std::int64_t>> rings(const std::vector<const Way*>& ways) {
  std::vector<std::vector<std::int64_t>> out, open;
  for (const Way* w : ways) {
    // front() and back() below need a non-empty chain, and a lone node makes no edge.
    if (w->refs.size() < 2) continue;
    if (w->refs.front() == w->refs.back()) {
      // A triangle is the smallest ring: three nodes plus the first one repeated, hence four refs.
      if (w->refs.size() >= 4) out.push_back(w->refs);
    } else {
      open.push_back(w->refs);
    }
  }
  std::vector<bool> used(open.size(), false);
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    std::vector<std::int64_t> chain = open[i];
    bool turned = false;  // the chain was reversed once to grow at its other end
    // The chain grows only at its back, and each pass uses up a way, reverses once or stops, so
    // the loop ends. Chains 3-2, 3-4-1 and 1-2 become 3-2-1 (the last one taken backwards), then
    // 3-2-1-4-3, which is closed.
    while (chain.front() != chain.back()) {
      bool grown = false;
      for (std::size_t j = 0; j < open.size() && !grown; ++j) {
        if (used[j]) continue;
        const std::vector<std::int64_t>& w = open[j];
        if (w.front() == chain.back()) {
          // The + 1 skips the node both chains share, which would otherwise appear twice in a row.
          chain.insert(chain.end(), w.begin() + 1, w.end());
        } else if (w.back() == chain.back()) {
          chain.insert(chain.end(), w.rbegin() + 1, w.rend());
        } else {
          continue;
        }
        used[j] = grown = true;
      }
      if (grown) continue;
      if (turned) break;
      std::reverse(chain.begin(), chain.end());
      turned = true;
    }
    if (chain.front() == chain.back() && chain.size() >= 4) out.push_back(std::move(chain));
  }
  return out;
}

bool boundary_element(const Tags& t) {
  const std::string& b = tag(t, "boundary");
  return b == "administrative" || b == "postal_code" || !tag(t, "postal_code").empty();
}

// The level of an administrative boundary: its leading digits ("8", "8;9"), 0 for none or for
// more than a level can be (a number past int would wrap round to any level).
int admin_level(const std::string& text) {
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    // Checked after each digit, so v never passes 999 and cannot overflow: "4294967304" stops at
    // 429.
    if (v > 99) return 0;
  }
  return v;
}

// An area of the tags and the rings of `ways`; false when no ring closes.
bool make_area(const Data& d, const Tags& t, const std::vector<const Way*>& ways, Area& a) {
  a.name = tag(t, "name");
  if (tag(t, "boundary") == "administrative") a.admin_level = admin_level(tag(t, "admin_level"));
  a.postcode = tag(t, "postal_code");
  if (a.postcode.empty() && !tag(t, "boundary").empty()) a.postcode = tag(t, "addr:postcode");
  // 64-bit sums: at latitude 420000, some 5,100 points would already overflow 32 bits.
  std::int64_t lat = 0, lon = 0, n = 0;
  for (const std::vector<std::int64_t>& ring : rings(ways)) {
    // Reset for each ring, so that no edge links the end of one ring to the start of the next.
    const Point* prev = nullptr;
    for (std::int64_t ref : ring) {
      auto it = d.nodes.find(ref);
      // A node absent from the extract is passed over, and the next edge runs straight between its
      // known neighbours.
      if (it == d.nodes.end()) continue;
      const Point& p = it->second;
      a.lat_min = std::min(a.lat_min, p.lat), a.lat_max = std::max(a.lat_max, p.lat);
      a.lon_min = std::min(a.lon_min, p.lon), a.lon_max = std::max(a.lon_max, p.lon);
      if (prev != nullptr) a.edges.emplace_back(*prev, p);
      prev = &p;
      lat += p.lat, lon += p.lon, ++n;
    }
  }
  // An edge needs two known points, so past this check n is not zero in the division.
  if (a.edges.empty()) return false;
  a.centre = {static_cast<std::int32_t>(lat / n), static_cast<std::int32_t>(lon / n)};
  return true;
}

}  // namespace

double distance_m(const Point& a, const Point& b) {
  const double dx = (double(a.lon) - b.lon) * metres_x_scale((a.lat + b.lat) / 2);
  const double dy = (double(a.lat) - b.lat) * kMetresPerUnit;
  return std::sqrt(dx * dx + dy * dy);
}

// Works with p as the origin. From a = (-3, 4) to b = (3, 4), t is 18 / 36 = 0.5, the nearest
// point is (0, 4) and the distance 4. The clamp keeps that point between the ends, and a segment
// of zero length counts as the point a.
double segment_distance_m(const Point& p, const Point& a, const Point& b) {
  const double sx = metres_x_scale(p.lat);
  const double ax = (double(a.lon) - p.lon) * sx, ay = (double(a.lat) - p.lat) * kMetresPerUnit;
  const double bx = (double(b.lon) - p.lon) * sx, by = (double(b.lat) - p.lat) * kMetresPerUnit;
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double x = ax + t * dx, y = ay + t * dy;
  return std::sqrt(x * x + y * y);
}

Point along(const Point& a, const Point& b, double t) {
  return {static_cast<std::int32_t>(std::lround(a.lat + (double(b.lat) - a.lat) * t)),
          static_cast<std::int32_t>(std::lround(a.lon + (double(b.lon) - a.lon) * t))};
}

bool centre(const Data& d, const Way& w, Point& at) {
  std::int64_t lat = 0, lon = 0, n = 0;
  for (std::int64_t ref : w.refs) {
    auto it = d.nodes.find(ref);
    if (it == d.nodes.end()) continue;
    lat += it->second.lat;
    lon += it->second.lon;
    ++n;
  }
  if (n == 0) return false;
  at = {static_cast<std::int32_t>(lat / n), static_cast<std::int32_t>(lon / n)};
  return true;
}

std::int32_t house_number(const std::string& t) {
  // Six digits at most keep the value within 999999, well inside 32 bits.
  if (t.empty() || t.size() > 6) return 0;
  std::int32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string postcode_text(const std::string& postcode) {
  std::string digits;
  std::size_t first_run = 0;  // the digits of the first run, once it has ended
  for (char c : postcode) {
    if (c < '0' || c > '9') {
      // Letters before any digit leave this at 0, so in "AD500" the run is still to come.
      if (first_run == 0) first_run = digits.size();
      continue;
    }
    // A ZIP+4 ("12345-6789") is its ZIP: the first five digits, standing alone.
    if (digits.size() == 5) return first_run == 5 ? digits : "";
    digits += c;
  }
  return digits;
}

std::int32_t postcode_digits(const std::string& postcode) {
  std::int32_t v = 0;
  for (char c : postcode_text(postcode)) v = v * 10 + (c - '0');
  return v;
}

std::vector<Address> addresses(const Data& d) {
  std::vector<Address> out;
  std::unordered_map<std::int64_t, const TaggedNode*> tagged;
  for (const TaggedNode& n : d.tagged) {
    tagged[n.id] = &n;
    const std::string& number = tag(n.tags, "addr:housenumber");
    // A number such as "12A" still gives an address, with number 0.
    if (!number.empty()) add_address(out, n.tags, n.at, house_number(number));
  }
  for (const Way& w : d.ways) {
    Point at;
    const std::string& number = tag(w.tags, "addr:housenumber");
    const std::string& mode = tag(w.tags, "addr:interpolation");
    if (!number.empty() && mode.empty() && centre(d, w, at)) add_address(out, w.tags, at, house_number(number));
    if (mode.empty()) continue;
    // The parity itself comes from the starting node's number; odd and even both just step by 2.
    // Other modes give no numbers.
    const int step = mode == "all" ? 1 : (mode == "odd" || mode == "even") ? 2 : 0;
    if (step == 0) continue;
    // Between each two numbered nodes of the way, the numbers in between along its line; no
    // more of them in one way than a street has houses, however its nodes' numbers swing.
    std::int32_t last_number = 0, made = 0;
    std::vector<Point> path;
    for (std::int64_t ref : w.refs) {
      auto pos = d.nodes.find(ref);
      if (pos == d.nodes.end()) continue;
      path.push_back(pos->second);
      auto tn = tagged.find(ref);
      const std::int32_t n = tn == tagged.end() ? 0 : house_number(tag(tn->second->tags, "addr:housenumber"));
      if (n == 0) continue;
      // A gap above 2000 is not filled, but the walk goes on from the new number.
      if (last_number > 0 && n != last_number && std::abs(n - last_number) <= 2000) {
        double total = 0;
        for (std::size_t i = 1; i < path.size(); ++i) total += distance_m(path[i - 1], path[i]);
        const int dir = n > last_number ? step : -step;
        // Street and postcode come from the same element: the way if it names a street, else the
        // node that ends this stretch.
        const Tags& t = !tag(w.tags, "addr:street").empty() ? w.tags : tn->second->tags;
        // Both end numbers are left out, since their nodes were added in the first loop. The cap
        // counts over the whole way: swings between 1 and 2001 give 1999 numbers each, so the
        // third swing stops after 2.
        for (std::int32_t v = last_number + dir; (dir > 0 ? v < n : v > n) && made < kMostInterpolated; v += dir, ++made) {
          // Spread evenly by number: from 1 to 9 along 80 m, number 3 lies at 80 * 2 / 8 = 20 m.
          const double want = total * (double(v) - last_number) / (double(n) - last_number);
          double done = 0;
          // Stays at the last point if rounding puts want past the summed length, or if the path
          // has no length.
          Point where = path.back();
          for (std::size_t i = 1; i < path.size(); ++i) {
            const double len = distance_m(path[i - 1], path[i]);
            if (done + len >= want && len > 0) {
              where = along(path[i - 1], path[i], (want - done) / len);
              break;
            }
            done += len;
          }
          add_address(out, t, where, v);
        }
      }
      last_number = n;
      // The next stretch is measured from this node.
      path = {pos->second};
    }
  }
  return out;
}

bool Area::contains(const Point& p) const {
  if (p.lat < lat_min || p.lat > lat_max || p.lon < lon_min || p.lon > lon_max) return false;
  bool in = false;
  for (const auto& [a, b] : edges) {
    // An end exactly at p's latitude counts as below, so a ring passing through a vertex there is
    // crossed once, not twice. This also skips edges of constant latitude, which would divide by
    // zero below.
    if ((a.lat > p.lat) == (b.lat > p.lat)) continue;
    const double x = a.lon + (double(b.lon) - a.lon) * (double(p.lat) - a.lat) / (double(b.lat) - a.lat);
    // Only crossings at greater longitude count. A point in a hole meets the hole's edge once and
    // the outer ring once, which flips back to outside.
    if (x > p.lon) in = !in;
  }
  return in;
}

std::vector<Area> areas(const Data& d) {
  std::unordered_map<std::int64_t, const Way*> ways;
  for (const Way& w : d.ways) ways[w.id] = &w;
  std::vector<Area> out;
  for (const Way& w : d.ways) {
    Area a;
    // An open way yields no ring, so it becomes an area only through a relation that closes it.
    if (boundary_element(w.tags) && make_area(d, w.tags, {&w}, a)) out.push_back(std::move(a));
  }
  for (const Relation& r : d.relations) {
    if (!boundary_element(r.tags)) continue;
    std::vector<const Way*> members;
    const Point* admin_centre = nullptr;
    const Point* label = nullptr;
    for (const Member& m : r.members) {
      if (m.type == 'w') {
        // The role is not consulted: inner and outer ways are joined alike, and the even-odd test
        // tells holes apart.
        if (auto it = ways.find(m.ref); it != ways.end()) members.push_back(it->second);
      } else if (m.type == 'n') {
        auto it = d.nodes.find(m.ref);
        if (it == d.nodes.end()) continue;
        // The first node of each role wins, and admin_centre goes before label whatever their
        // order in the relation.
        if (m.role == "admin_centre" && admin_centre == nullptr) admin_centre = &it->second;
        if (m.role == "label" && label == nullptr) label = &it->second;
      }
    }
    Area a;
    if (!make_area(d, r.tags, members, a)) continue;
    if (const Point* c = admin_centre != nullptr ? admin_centre : label) {
      a.centre = *c;
      a.has_centre = true;
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace osm
