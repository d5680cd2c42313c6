#include "tools/kvtool/map/idx_build.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "geocode/gcd_city.h"
#include "geocode/geo_convention.h"
#include "geocode/geo_index.h"
#include "geocode/geo_record.h"
#include "geocode/geo_search.h"
#include "geocode/geo_writer.h"
#include "platform/display/cp437.h"
#include "records/kf.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/osm_address.h"

namespace idx {
namespace {

// Longest street text the geocoder keeps of a typed name; the index holds names at that length
// so that a typed name finds its own street.
constexpr std::size_t kStreetTextLength = 30;
// Ways are cut into records of at most this many points, well inside the reader's buffers
// with their coordinates, codes and both sides' address streams.
constexpr std::size_t kRecordPoints = 400;

struct Parsed {
  std::string prefix, name, suffix;
  // What an address's street must parse to, to be this street.
  std::string key() const { return prefix + '\0' + name + '\0' + suffix; }
};

Parsed parse(const std::string& latin1) {
  GeoConventionMethods m;
  geoBindConvention(&m, 10);
  char prepared[kGeoPartLength];
  m.prepare(latin1.c_str(), prepared, sizeof prepared);
  char buffers[10][kGeoPartLength];
  GeoStreetParse p;
  geoBindParse(&p, buffers);
  m.parse(prepared, &p);
  Parsed r;
  r.prefix = p.text[kGeoParsePrefix + kGeoParseAbbrev];
  r.name = std::string(p.text[kGeoParseName + kGeoParseAbbrev]).substr(0, kStreetTextLength);
  r.suffix = p.text[kGeoParseSuffix + kGeoParseAbbrev];
  return r;
}

std::string upper(const std::string& latin1) {
  char out[kGeoPartLength];
  geoPrepareText(latin1.c_str(), out, sizeof out);
  return out;
}

std::string to_cp437(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    auto b = cp437::from_unicode(c);
    if (b) out += static_cast<char>(*b);
    else out += osm::fold_name(latin1_to_utf8(std::string(1, static_cast<char>(c))));
  }
  return out;
}

// A city as the index holds it: the name in capitals, at most 35 characters (the city files'
// keys); "" for a name that cannot be one.
std::string city_name(const std::string& utf8) {
  std::string city = upper(utf8_to_latin1(utf8));
  return city.size() > 35 ? std::string() : city;
}

struct Municipality {
  const osm::Area* area;
  Place place;  // at the boundary's admin centre
};

// The city of a point: the municipality that encloses it (the most local level, then the smallest),
// else the nearest of the municipalities and of the places no municipality encloses. The
// cities given out are remembered for the city files.
class Cities {
 public:
  explicit Cities(std::vector<Municipality> all) : municipalities_(std::move(all)) {
    for (const Municipality& m : municipalities_) free_.push_back(m.place);
  }
  void add_place(const Place& p) {
    if (enclosing({p.lat, p.lon}) == nullptr)
      free_.push_back(p);
    else
      enclosed_.push_back(p);
  }
  std::string at(const osm::Point& p) {
    const Municipality* m = enclosing(p);
    const Place* city = m != nullptr ? &m->place : nearest(p);
    if (city == nullptr) return "";
    if (seen_.insert(city->name).second) used_.push_back(*city);
    return city->name;
  }
  const std::vector<Place>& used() const { return used_; }
  // The villages and hamlets inside a municipality that no street carries as its city: a
  // dispatcher still writes them as a customer's city, so the city files know where they lie.
  std::vector<Place> localities() const {
    std::vector<Place> out;
    std::set<std::string> named = seen_;
    for (const Place& p : enclosed_)
      if (named.insert(p.name).second) out.push_back(p);
    return out;
  }

 private:
  const Municipality* enclosing(const osm::Point& p) const {
    const Municipality* best = nullptr;
    for (const Municipality& m : municipalities_) {
      if (!m.area->contains(p)) continue;
      if (best == nullptr || m.area->admin_level > best->area->admin_level ||
          (m.area->admin_level == best->area->admin_level && m.area->size() < best->area->size()))
        best = &m;
    }
    return best;
  }
  const Place* nearest(const osm::Point& p) const {
    const Place* out = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const Place& c : free_) {
      double dy = c.lat - p.lat, dx = (c.lon - p.lon) * 0.74;  // longitude shrinks at 42 degrees north
      double dist = dx * dx + dy * dy;
      if (dist < best) best = dist, out = &c;
    }
    return out;
  }
  std::vector<Municipality> municipalities_;
  std::vector<Place> free_, enclosed_;
  std::set<std::string> seen_;
  std::vector<Place> used_;
};

// A house number known on one side of a way, at its distance along the way.
struct Known {
  double along;
  std::int32_t number;
};

// The numbers of one side of a way, as an address stream can give them: the known numbers of
// the side's parity (when nine in ten of them have one, else of both), one place for each number
// (the mean of where it is written), reduced to the longest run that rises or falls along the
// way (a number out of that order lies elsewhere). False when fewer than two remain: they bound
// no range.
struct SideRun {
  std::vector<Known> run;  // in order along the way
  bool rising = true;      // the numbers grow from the way's first point to its last
  std::uint8_t parity = 3; // 1 even only, 2 odd only, 3 both
};
bool side_run(const std::vector<Known>& known, SideRun& out) {
  std::size_t even = 0;
  for (const Known& k : known) even += k.number % 2 == 0 ? 1 : 0;
  const std::size_t odd = known.size() - even;
  out.parity = 10 * even >= 9 * known.size() ? 1 : 10 * odd >= 9 * known.size() ? 2 : 3;
  std::map<std::int32_t, std::pair<double, int>> places;
  for (const Known& k : known) {
    if (out.parity != 3 && (k.number % 2 == 0) != (out.parity == 1)) continue;
    auto& [sum, n] = places[k.number];
    sum += k.along;
    ++n;
  }
  std::vector<Known> all;
  for (const auto& [number, place] : places) all.push_back({place.first / place.second, number});
  std::stable_sort(all.begin(), all.end(), [](const Known& a, const Known& b) { return a.along < b.along; });
  // The longest strictly rising and strictly falling runs (patience sorting).
  auto longest = [&](int sign) {
    std::vector<std::size_t> tails, before(all.size(), SIZE_MAX);
    for (std::size_t i = 0; i < all.size(); ++i) {
      auto pos = std::lower_bound(tails.begin(), tails.end(), sign * all[i].number,
                                  [&](std::size_t j, std::int32_t v) { return sign * all[j].number < v; });
      if (pos != tails.begin()) before[i] = *(pos - 1);
      if (pos == tails.end()) tails.push_back(i);
      else *pos = i;
    }
    std::vector<Known> run;
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i]) run.push_back(all[i]);
    std::reverse(run.begin(), run.end());
    return run;
  };
  std::vector<Known> up = longest(1), down = longest(-1);
  out.rising = up.size() >= down.size();
  out.run = std::move(out.rising ? up : down);
  return out.run.size() >= 2;
}

// A side's number at each of the points (distances along the way, ascending): interpolated by
// distance between the two known numbers around the point. A range holds the numbers from the
// one at its start up to below the one at its end.
// - A side of both parities takes the interpolated numbers; the point before the first known
//   and the one after the last take those numbers (the one past the highest number the next),
//   the points beyond take none (-1).
// - A side of one parity takes at each point the number just above the one interpolated there,
//   of the other parity, so that a range ends with the last house before its end point and a
//   house is placed where it lies and not at the next house; only the point of the lowest
//   number, where the walk starts, takes its own, and the points outside the known numbers none.
std::vector<std::int32_t> side_numbers(const SideRun& r, const std::vector<double>& along) {
  std::vector<std::int32_t> at(along.size(), -1);
  const double first = r.run.front().along, last = r.run.back().along;
  const bool both = r.parity == 3;
  const double lowest = r.rising ? first : last;
  std::size_t k = 0;
  for (std::size_t p = 0; p < along.size(); ++p) {
    const double s = along[p];
    if (s < first) {
      if (both && p + 1 < along.size() && along[p + 1] >= first) at[p] = r.run.front().number + (r.rising ? 0 : 1);
      continue;
    }
    if (s > last) {
      if (both && p > 0 && along[p - 1] <= last) at[p] = r.run.back().number + (r.rising ? 1 : 0);
      continue;
    }
    while (k + 2 < r.run.size() && r.run[k + 1].along < s) ++k;
    const Known& a = r.run[k];
    const Known& b = r.run[k + 1];
    const double t = b.along > a.along ? (s - a.along) / (b.along - a.along) : 0.0;
    const double n = a.number + (b.number - a.number) * std::clamp(t, 0.0, 1.0);
    if (both || s == lowest)
      at[p] = static_cast<std::int32_t>(std::lround(n));
    else
      at[p] = static_cast<std::int32_t>(std::floor(n + 1e-9)) + 1;
  }
  return at;
}

// A point of a record: a point of the way, or one added on a segment of it.
struct Shape {
  std::int32_t x, y;  // geocoder units, longitude east positive
  double along;       // metres along the way
  std::size_t seg;    // the way's segment it starts (or lies on)
};

// The way's points, with a point added where a side's known numbers begin and where they end
// (unless a point of the way lies within a metre), so that the first and the last number are
// found where they are written and not at the next point of the way.
std::vector<Shape> shape_of(const std::vector<osm::Point>& pts, const std::vector<double>& along,
                            std::vector<double> stops) {
  std::sort(stops.begin(), stops.end());
  std::vector<Shape> out;
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::int32_t x = to_units(-pts[i].lon), y = to_units(pts[i].lat);
    out.push_back({x, y, along[i], i});
    if (i + 1 == pts.size()) break;
    const std::int32_t x2 = to_units(-pts[i + 1].lon), y2 = to_units(pts[i + 1].lat);
    for (; k < stops.size() && stops[k] < along[i + 1]; ++k) {
      const double s = stops[k];
      if (s < out.back().along + 1.0 || s > along[i + 1] - 1.0) continue;
      const double t = (s - along[i]) / (along[i + 1] - along[i]);
      out.push_back({static_cast<std::int32_t>(std::lround(x + (static_cast<double>(x2) - x) * t)),
                     static_cast<std::int32_t>(std::lround(y + (static_cast<double>(y2) - y) * t)), s, i});
    }
  }
  return out;
}

// The segments of the ways of one street name by cells of 1/100 degree, so that the segment
// nearest to an addressed point is looked for around the point and not among every segment of
// the name: a common name has ways in many towns of a large extract.
class NearestSegment {
 public:
  struct Hit {
    std::size_t way = 0, seg = 0;
  };
  void add(std::size_t way, std::size_t seg, const osm::Point& a, const osm::Point& b) {
    const std::size_t k = segs_.size();
    segs_.push_back({way, seg, a, b});
    const std::int32_t xa = cell(a.lon), xb = cell(b.lon), ya = cell(a.lat), yb = cell(b.lat);
    const std::int32_t x0 = std::min(xa, xb), x1 = std::max(xa, xb), y0 = std::min(ya, yb), y1 = std::max(ya, yb);
    // A segment over many cells is looked at for every point instead.
    if ((std::int64_t{x1} - x0 + 1) * (std::int64_t{y1} - y0 + 1) > kMostCells) {
      wide_.push_back(k);
      return;
    }
    x_min_ = std::min(x_min_, x0), x_max_ = std::max(x_max_, x1);
    y_min_ = std::min(y_min_, y0), y_max_ = std::max(y_max_, y1);
    for (std::int32_t x = x0; x <= x1; ++x)
      for (std::int32_t y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(k);
  }
  // The nearest segment, the first of the name's ways and of their segments when several are as
  // near; rings of cells are searched outward until no cell further out can hold a nearer one.
  Hit nearest(const osm::Point& p) const {
    double best = std::numeric_limits<double>::max();
    Hit hit;
    bool found = false;
    auto consider = [&](std::size_t k) {
      const Entry& e = segs_[k];
      const double d = osm::segment_distance_m(p, e.a, e.b);
      if (!found || d < best || (d == best && std::pair(e.way, e.seg) < std::pair(hit.way, hit.seg)))
        best = d, hit = {e.way, e.seg}, found = true;
    };
    for (std::size_t k : wide_) consider(k);
    if (cells_.empty()) return hit;
    // The least distance across one cell from the point, as segment_distance_m measures it.
    const double side = std::min(osm::distance_m(p, {p.lat + kCell, p.lon}), osm::distance_m(p, {p.lat, p.lon + kCell}));
    const std::int32_t cx = cell(p.lon), cy = cell(p.lat);
    const std::int64_t reach = std::max({std::int64_t{cx} - x_min_, std::int64_t{x_max_} - cx, std::int64_t{cy} - y_min_,
                                         std::int64_t{y_max_} - cy});
    std::int64_t looked = 0;  // cells looked up so far
    for (std::int64_t r = 0; r <= reach; ++r) {
      // Rings 0 to r-1 are done: a segment not seen yet lies in no cell nearer than r - 1 across.
      if (found && r > 0 && best < static_cast<double>(r - 1) * side * 0.999) break;
      looked += r == 0 ? 1 : 8 * r;
      // Far from them all, the rings would cost more than looking at every segment once.
      if (looked > static_cast<std::int64_t>(segs_.size()) + 8) {
        for (std::size_t k = 0; k < segs_.size(); ++k) consider(k);
        break;
      }
      auto visit = [&](std::int64_t x, std::int64_t y) {
        auto it = cells_.find(key(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
        if (it != cells_.end())
          for (std::size_t k : it->second) consider(k);
      };
      for (std::int64_t x = cx - r; x <= cx + r; ++x) {
        visit(x, cy - r);
        if (r > 0) visit(x, cy + r);
      }
      for (std::int64_t y = cy - r + 1; y <= cy + r - 1; ++y) {
        visit(cx - r, y);
        visit(cx + r, y);
      }
    }
    return hit;
  }

 private:
  static constexpr std::int32_t kCell = 100;  // 1/10000 degree
  static constexpr std::int64_t kMostCells = 64;
  struct Entry {
    std::size_t way, seg;
    osm::Point a, b;
  };
  static std::int32_t cell(std::int32_t v) { return static_cast<std::int32_t>(std::floor(v / double(kCell))); }
  static std::uint64_t key(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }
  std::vector<Entry> segs_;
  std::vector<std::size_t> wide_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
  std::int32_t x_min_ = INT32_MAX, x_max_ = INT32_MIN, y_min_ = INT32_MAX, y_max_ = INT32_MIN;
};

// A chain's points, the way and the way's segment of each of its segments, and the numbers of
// its sides (the first left of the chain as walked), at their distances along it.
struct Chain {
  Parsed name;
  std::vector<osm::Point> pts;
  std::vector<double> along;
  std::vector<std::pair<std::size_t, std::size_t>> seg;
  std::vector<Known> known[2];
};

// How many of a chain's house numbers its sides' runs keep.
std::size_t kept_numbers(const Chain& t) {
  std::size_t n = 0;
  for (int side = 0; side < 2; ++side) {
    SideRun run;
    if (side_run(t.known[side], run)) n += run.run.size();
  }
  return n;
}

// A chain's records: its sides' numbers become passes over the chain's points, cut into records
// as long as the reader's buffer allows.
void write_chain(const Chain& t, Built& built, const std::string& state, GeoIndexWriter& w) {
  SideRun runs[2];
  bool numbered[2];
  std::vector<double> stops;
  for (int side = 0; side < 2; ++side) {
    numbered[side] = side_run(t.known[side], runs[side]);
    if (numbered[side]) stops.insert(stops.end(), {runs[side].run.front().along, runs[side].run.back().along});
  }
  const std::vector<Shape> shape = shape_of(t.pts, t.along, stops);
  std::vector<double> along;
  for (const Shape& p : shape) along.push_back(p.along);
  std::vector<std::int32_t> numbers[2];
  for (int side = 0; side < 2; ++side)
    if (numbered[side]) numbers[side] = side_numbers(runs[side], along);
  for (std::size_t from = 0; from + 1 < shape.size(); from += kRecordPoints - 1) {
    std::size_t to = std::min(shape.size(), from + kRecordPoints);
    GeoWriterRecord r;
    for (std::size_t i = from; i < to; ++i) {
      r.x.push_back(shape[i].x);
      r.y.push_back(shape[i].y);
    }
    for (std::size_t i = from; i + 1 < to; ++i) {
      const auto [way, seg] = t.seg[shape[i].seg];
      const Street& street = built.streets[way];
      GeoWriterSegment s;
      s.prefix = t.name.prefix;
      s.suffix = t.name.suffix;
      s.city[0] = s.city[1] = street.cities[seg];
      s.zip[0] = s.zip[1] = street.zips[seg];
      s.state[0] = s.state[1] = state;
      r.segments.push_back(s);
    }
    // Each side's numbers as a pass that walks them upward; the pass's sides are those of its
    // walk, so a pass walked from the last point down has the chain's left on its right.
    for (int side = 0; side < 2; ++side) {
      if (!numbered[side]) continue;
      const SideRun& n = runs[side];
      GeoWriterPass pass;
      pass.backward = !n.rising;
      const bool first = (side == 0) == n.rising;
      pass.sides = first ? kGeoSideFirst : kGeoSideSecond;
      pass.mode = static_cast<std::uint8_t>(first ? n.parity : n.parity << 2);
      pass.numbers.assign(numbers[side].begin() + static_cast<std::ptrdiff_t>(from),
                          numbers[side].begin() + static_cast<std::ptrdiff_t>(to));
      if (pass.backward) std::reverse(pass.numbers.begin(), pass.numbers.end());
      if (std::count_if(pass.numbers.begin(), pass.numbers.end(), [](std::int32_t v) { return v >= 0; }) >= 2)
        r.passes.push_back(std::move(pass));
    }
    built.segments += static_cast<long>(r.segments.size());
    ++built.records;
    w.add_record(t.name.name, r);
  }
}

bool write_city_files(const Built& built, const std::string& code, const std::string& out_dir, std::string& error) {
  namespace fs = std::filesystem;
  const std::string state = code.substr(0, 2);
  struct File {
    std::string name;
    bool blanks;
  } files[] = {{kCityFileName, true}, {kCityIndexFileName, false}};
  for (const File& file : files) {
    std::string path = (fs::path(out_dir) / file.name).string();
    fs::remove(path);
    if (kf_create_host(path.c_str(), 1024, 4) != 0) {
      error = "cannot create " + path;
      return false;
    }
    KeyedFile* f = kf_open_host(path.c_str(), kKfNormal);
    if (!f) {
      error = "cannot open " + path;
      return false;
    }
    std::set<std::string> seen;
    std::vector<Place> all = built.places;
    all.insert(all.end(), built.localities.begin(), built.localities.end());
    for (const Place& p : all) {
      std::string key = state + to_cp437(p.name);
      if (!file.blanks) key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
      if (!seen.insert(key).second) continue;
      if (file.blanks) {
        CityRecord r{};
        std::strncpy(r.key, key.c_str(), sizeof r.key - 1);
        std::strncpy(r.index_file, code.c_str(), sizeof r.index_file - 1);
        r.longitude = static_cast<float>(-p.lon / 10000.0);
        r.latitude = static_cast<float>(p.lat / 10000.0);
        if (kf_write(f, &r, kKfMaxKey, sizeof r) != 0) error = "cannot write " + path;
      } else {
        CityIndexRecord r{};
        std::strncpy(r.key, key.c_str(), sizeof r.key - 1);
        std::memset(r.index_file, ' ', sizeof r.index_file);
        std::memcpy(r.index_file, code.c_str(), std::min(code.size(), sizeof r.index_file));
        if (kf_write(f, &r, kKfMaxKey, sizeof r) != 0) error = "cannot write " + path;
      }
    }
    kf_close(f);
    if (!error.empty()) return false;
  }
  return true;
}

}  // namespace

std::int32_t to_units(std::int32_t tenk) {
  return static_cast<std::int32_t>(std::llround(static_cast<double>(tenk) * 1073741824.0 / 900000.0));
}

double to_degrees(std::int32_t units) { return units * 90.0 / 1073741824.0; }

std::vector<std::vector<Link>> chains_of(const std::vector<Street>& streets, const std::vector<std::size_t>& ways) {
  // How many ways of the street reach each node (a way through it counts twice), and the open
  // ways' ends there.
  std::map<std::int64_t, int> degree;
  std::map<std::int64_t, std::vector<std::pair<std::size_t, int>>> ends;
  for (std::size_t w : ways) {
    const std::vector<std::int64_t>& ids = streets[w].nodes;
    for (std::size_t i = 0; i < ids.size(); ++i) degree[ids[i]] += i == 0 || i + 1 == ids.size() ? 1 : 2;
    if (ids.front() == ids.back()) continue;  // a ring stands alone
    ends[ids.front()].push_back({w, 0});
    ends[ids.back()].push_back({w, 1});
  }
  // The way and end each way's end (0 first point, 1 last) joins, if any.
  std::map<std::pair<std::size_t, int>, std::pair<std::size_t, int>> joins;
  for (const auto& [node, at] : ends) {
    if (degree[node] != 2 || at.size() != 2 || at[0].first == at[1].first) continue;
    auto city = [&](const std::pair<std::size_t, int>& e) {
      const std::vector<std::string>& c = streets[e.first].cities;
      return c.empty() ? std::string() : e.second == 0 ? c.front() : c.back();
    };
    if (city(at[0]) != city(at[1])) continue;
    joins[at[0]] = at[1];
    joins[at[1]] = at[0];
  }
  std::set<std::size_t> taken;
  std::vector<std::vector<Link>> out;
  for (std::size_t first : ways) {
    if (taken.count(first) != 0) continue;
    // Back to the chain's start: the way and the end the chain enters it by.
    std::pair<std::size_t, int> start{first, 0};
    for (std::size_t steps = 0; steps < ways.size(); ++steps) {
      auto j = joins.find(start);
      if (j == joins.end()) break;
      if (j->second.first == first) {  // round a ring of ways: start at the first
        start = {first, 0};
        break;
      }
      start = {j->second.first, 1 - j->second.second};
    }
    std::vector<Link> chain;
    for (std::pair<std::size_t, int> at = start; taken.insert(at.first).second;) {
      chain.push_back({at.first, at.second == 1});
      auto j = joins.find({at.first, 1 - at.second});
      if (j == joins.end()) break;
      at = j->second;
    }
    out.push_back(std::move(chain));
  }
  return out;
}

std::string utf8_to_latin1(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    char32_t u = 0;
    int n = 1;
    if (c < 0x80) u = c;
    else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { u = c & 0x07; n = 4; }
    else n = 0;
    // A byte that opens no whole sequence (text typed in ISO 8859-1) stands for itself.
    for (int k = 1; k < n; ++k) {
      std::size_t at = i + static_cast<std::size_t>(k);
      if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) n = 0;
      else u = (u << 6) | (s[at] & 0x3F);
    }
    if (n == 0) { u = c; n = 1; }
    std::string piece = s.substr(i, static_cast<std::size_t>(n));
    i += static_cast<std::size_t>(n);
    if (u < 0x100) out += static_cast<char>(u);
    else out += osm::fold_name(piece);  // outside ISO 8859-1: its plain letters, or nothing
  }
  return out;
}

std::string latin1_to_utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool build(const osm::Data& d, const std::string& code_in, const std::string& out_dir, Built& built, std::string& error) {
  std::string code = code_in;
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (code.size() < 2 || code.size() > 8) {
    error = "the code must have 2 to 8 characters";
    return false;
  }
  const std::vector<osm::Area> areas = osm::areas(d);
  std::vector<Municipality> municipalities;
  std::vector<const osm::Area*> postal;
  for (const osm::Area& a : areas) {
    if (!osm::postcode_text(a.postcode).empty()) postal.push_back(&a);
    if (a.admin_level != 7 && a.admin_level != 8) continue;
    std::string city = city_name(a.name);
    if (!city.empty()) municipalities.push_back({&a, Place{city, a.centre.lat, a.centre.lon}});
  }
  Cities cities(std::move(municipalities));
  for (const osm::TaggedNode& n : d.tagged) {
    const std::string& p = osm::tag(n.tags, "place");
    if (p != "city" && p != "town" && p != "village" && p != "hamlet") continue;
    std::string city = city_name(osm::tag(n.tags, "name"));
    if (!city.empty()) cities.add_place(Place{city, n.at.lat, n.at.lon});
  }

  struct Taken {
    Parsed name;
    std::vector<osm::Point> pts;
    std::vector<std::size_t> block;  // of each segment
    std::vector<double> along;       // metres from the first point to each point
    std::vector<Known> known[2];     // the numbers on its first (left) and second side
  };
  std::vector<Taken> taken;
  for (const osm::Way& way : d.ways) {
    const std::string& highway = osm::tag(way.tags, "highway");
    const std::string& name = osm::tag(way.tags, "name");
    if (name.empty() || !kvl::driveable(highway) || way.refs.size() < 2) continue;
    std::string latin = utf8_to_latin1(name);
    Parsed p = parse(latin);
    if (p.name.empty()) continue;
    Taken t{p, {}, {}};
    std::vector<std::int64_t> ids;
    for (std::int64_t ref : way.refs) {
      auto it = d.nodes.find(ref);
      if (it == d.nodes.end()) continue;
      t.pts.push_back(it->second);
      ids.push_back(ref);
    }
    if (t.pts.size() < 2) continue;
    t.along.push_back(0);
    for (std::size_t i = 1; i < t.pts.size(); ++i) t.along.push_back(t.along.back() + osm::distance_m(t.pts[i - 1], t.pts[i]));
    built.streets.push_back(Street{latin, ids, {}, {}});
    taken.push_back(std::move(t));
  }
  if (built.streets.empty()) {
    error = "the extract holds no named driveable ways";
    return false;
  }

  // Blocks, from one crossing (a node two ways share, or one way passes twice) to the next.
  std::map<std::int64_t, int> uses;
  for (const Street& s : built.streets)
    for (std::int64_t id : s.nodes) ++uses[id];
  std::size_t blocks = 0;
  for (std::size_t w = 0; w < taken.size(); ++w) {
    const std::vector<std::int64_t>& ids = built.streets[w].nodes;
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
      if (i == 0 || uses[ids[i]] > 1) ++blocks;
      taken[w].block.push_back(blocks - 1);
    }
  }
  // Each addressed point belongs to the nearest segment of its street: its postcode counts for
  // that segment's block, its number for the side of the way it lies on, measured as the
  // geocoder measures a point against a segment.
  std::map<std::string, NearestSegment> by_street;
  std::map<std::string, std::vector<std::size_t>> ways_of;  // the ways of each street name
  for (std::size_t w = 0; w < taken.size(); ++w) {
    ways_of[taken[w].name.key()].push_back(w);
    NearestSegment& near = by_street[taken[w].name.key()];
    for (std::size_t i = 0; i + 1 < taken[w].pts.size(); ++i) near.add(w, i, taken[w].pts[i], taken[w].pts[i + 1]);
  }
  std::vector<std::map<std::string, int>> block_zips(blocks);
  for (const osm::Address& a : osm::addresses(d)) {
    const std::string zip = osm::postcode_text(a.postcode);
    if (zip.empty() && a.number <= 0) continue;
    auto it = by_street.find(parse(utf8_to_latin1(a.street)).key());
    if (it == by_street.end()) continue;
    const NearestSegment::Hit nearest = it->second.nearest(a.at);
    const std::size_t way = nearest.way, seg = nearest.seg;
    Taken& t = taken[way];
    if (!zip.empty()) ++block_zips[t.block[seg]][zip];
    if (a.number <= 0) continue;
    const osm::Point& p = t.pts[seg];
    const osm::Point& q = t.pts[seg + 1];
    std::int32_t position = 0;
    std::uint16_t side = 0;
    geoSegmentDistance(to_units(-a.at.lon), to_units(a.at.lat), to_units(-p.lon), to_units(p.lat), to_units(-q.lon),
                       to_units(q.lat), &position, &side);
    if (side == kGeoSideBoth) continue;  // on the line itself: no side to give it
    const double at = t.along[seg] + (t.along[seg + 1] - t.along[seg]) * position / 1073741824.0;
    t.known[side == kGeoSideFirst ? 0 : 1].push_back({at, a.number});
  }
  std::vector<std::string> block_zip(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    int count = 0;
    for (const auto& [zip, n] : block_zips[b])
      if (n > count) block_zip[b] = zip, count = n;
  }

  for (std::size_t k = 0; k < taken.size(); ++k) {
    const Taken& t = taken[k];
    Street& street = built.streets[k];
    for (std::size_t i = 0; i + 1 < t.pts.size(); ++i) {
      const osm::Point mid{(t.pts[i].lat + t.pts[i + 1].lat) / 2, (t.pts[i].lon + t.pts[i + 1].lon) / 2};
      street.cities.push_back(cities.at(mid));
      std::string zip = block_zip[t.block[i]];
      if (zip.empty()) {
        double smallest = std::numeric_limits<double>::max();
        for (const osm::Area* a : postal)
          if (a->size() < smallest && a->contains(mid)) zip = osm::postcode_text(a->postcode), smallest = a->size();
      }
      street.zips.push_back(zip);
    }
  }

  const std::string state = code.substr(0, 2);
  GeoIndexWriter w(10, 1);
  w.add_name(kGeoSubState, state);
  // The chain's points, the way and segment of each of its segments, and its sides' numbers,
  // along it as walked: a way walked against its drawing has its left on the chain's right.
  auto chain_of = [&](const std::vector<Link>& links) {
    Chain t;
    t.name = taken[links.front().way].name;
    for (const Link& l : links) {
      const Taken& way = taken[l.way];
      const double offset = t.along.empty() ? 0.0 : t.along.back();
      const double length = way.along.back();
      const std::size_t n = way.pts.size();
      for (std::size_t j = t.pts.empty() ? 0 : 1; j < n; ++j) {
        const std::size_t i = l.reversed ? n - 1 - j : j;
        t.pts.push_back(way.pts[i]);
        t.along.push_back(offset + (l.reversed ? length - way.along[i] : way.along[i]));
      }
      for (std::size_t j = 0; j + 1 < n; ++j) t.seg.push_back({l.way, l.reversed ? n - 2 - j : j});
      for (int side = 0; side < 2; ++side)
        for (const Known& k : way.known[side])
          t.known[l.reversed ? 1 - side : side].push_back(
              {offset + (l.reversed ? length - k.along : k.along), k.number});
    }
    return t;
  };
  for (const auto& [key, ways] : ways_of) {
    for (const std::vector<Link>& links : chains_of(built.streets, ways)) {
      const Chain t = chain_of(links);
      // Numbering that starts again along the chain (a road through two villages) keeps only its
      // longest run there: when its ways' own runs keep clearly more houses (a stray house or two
      // near a joint is no restart), each way is numbered alone.
      const std::size_t whole = kept_numbers(t);
      std::size_t apart = 0;
      std::vector<Chain> ways_alone;
      if (links.size() > 1)
        for (const Link& l : links) {
          ways_alone.push_back(chain_of({Link{l.way, false}}));
          apart += kept_numbers(ways_alone.back());
        }
      if (apart >= whole + whole / 4 + 2)
        for (const Chain& one : ways_alone) write_chain(one, built, state, w);
      else
        write_chain(t, built, state, w);
    }
  }
  built.places = cities.used();
  built.localities = cities.localities();
  for (const Place& p : built.places) w.add_name(kGeoSubCity, p.name);
  built.index_path = (std::filesystem::path(out_dir) / (code + ".IDX")).string();
  if (!w.write(built.index_path, &error)) return false;
  return write_city_files(built, code, out_dir, error);
}

}  // namespace idx
