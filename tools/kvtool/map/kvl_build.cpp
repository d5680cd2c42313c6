/*
 * Turns a parsed OpenStreetMap extract into two keyed files, one with the map and one with the
 * national borders. Ways are classified, densified and put cell by cell into layers, while named
 * roads are also cut into blocks that take house numbers and ZIP codes from nearby addresses and
 * become entries of the street index. Streams of groups share one encoder, which keeps the same
 * state as the reader's decoder and checks each group by decoding it. All records are made in
 * memory before a file is touched, and an encoding failure travels as an exception to the entry
 * point, which turns it into an error text.
 */
#include "tools/kvtool/map/kvl_build.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

#include "geocode/gcd_street_index.h"
#include "geocode/street_record.h"
#include "mapview/kvl_files.h"
#include "records/kf.h"
#include "tools/kvtool/map/osm_address.h"

namespace kvl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using osm::Point;

constexpr int kPageSize = 4096;
constexpr int kGrowth = 16;
// An index block stops taking entries once its body has reached this many bytes, so its last group
// may carry it past the mark.
constexpr std::size_t kIndexBlockTarget = 1024;
// Stands in for a missing road name. Roads with it are drawn in the street layer but kept out of
// the index, and a highway without a name goes into the highway layer only.
constexpr char kUnknown[] = "UNKNOWN";
constexpr char kBorder[] = "BORDER";

struct Klass {
  std::uint8_t type = 0, prefix = 0, suffix = 0;
  char feature = ' ';
  bool operator==(const Klass&) const = default;
};

// Cuts or blank-fills to the fixed name width. Names are compared and copied as that many raw
// bytes, so a name has to pass through here before it reaches the encoder.
std::string pad20(const std::string& s) {
  std::string t = s.substr(0, kStreetNameLength);
  t.resize(kStreetNameLength, ' ');
  return t;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The encoder writes two zero bytes after the feature, so a state whose feature word is not zero
// counts as a different class.
bool same_class(const StreetRecord& r, const Klass& k) {
  return r.street_type == k.type && r.prefix_dir == k.prefix && r.suffix_dir == k.suffix && r.feature_class == k.feature &&
         r.feature_word == 0;
}

// The smallest coordinate mode that reaches `to` from the record's end point; mode 3 (absolute)
// when the group must decode from any state. A jump point never takes mode 0, which would not
// start a new polyline.
void put_coordinates(Bytes& out, const StreetRecord& r, const Point& to, bool absolute, bool jump, int& mode) {
  // Widened to 64 bits first, so that the difference of two 32-bit coordinates cannot overflow.
  const std::int64_t dlat = std::int64_t{to.lat} - r.end_lat, dlon = std::int64_t{to.lon} - r.end_lon;
  auto within = [](std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; };
  if (!absolute && !jump && dlat == 0 && dlon == 0) {
    mode = 0;
  } else if (!absolute && within(dlat, -128, 127) && within(dlon, -128, 127)) {
    // One signed byte for each axis. A step of 100 and -5 fits here; 300 and -5 does not, and
    // takes mode 2 with 300 stored as the bytes 1 and 44, the high byte first.
    mode = 1;
    out.push_back(static_cast<std::uint8_t>(dlat));
    out.push_back(static_cast<std::uint8_t>(dlon));
  } else if (!absolute && within(dlat, -32768, 32767) && within(dlon, -32768, 32767)) {
    mode = 2;
    for (std::int64_t d : {dlat, dlon}) {
      out.push_back(static_cast<std::uint8_t>(d >> 8));
      out.push_back(static_cast<std::uint8_t>(d));
    }
  } else {
    mode = 3;
    // Three bytes hold a coordinate whole: in ten-thousandths of a degree, 180 degrees is
    // 1,800,000, well inside the signed 24-bit range of about 8.3 million.
    for (std::int32_t v : {to.lat, to.lon}) {
      out.push_back(static_cast<std::uint8_t>(v >> 16));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    }
  }
}

// Encodes one group against the reader's state `r` and decodes it back with the reader's own
// decoder, which must give exactly the wanted name and segment; `r` then holds the new state.
// `start` null: the segment continues from the current end point.
struct GroupError {
  // Thrown while records are being made and caught in build(), which hands the text to its caller
  // and returns false.
  std::string what;
};
// House numbers (10-character right-justified fields, blank for none) and ZIP codes of an
// index entry.
struct HouseNumbers {
  // The other three fields copy from_a, which works only while from_a is declared first, because
  // members are initialised in declaration order.
  std::string from_a = std::string(kHouseNumberLength, ' '), to_a = from_a, from_b = from_a, to_b = from_a;
  std::int32_t zip_a = 0, zip_b = 0;
};
// Zero and negative numbers mean that there is no number and give a blank field.
std::string number_field(std::int32_t v) {
  if (v <= 0) return std::string(kHouseNumberLength, ' ');
  char f[kHouseNumberLength + 1];
  gcd_house_number_text(v, f);
  return std::string(f, kHouseNumberLength);
}
// The field's leading blanks are dropped and a length byte put in front: the field for 100 becomes
// the byte 3 and the three digits, and a blank field becomes a single 0.
void put_front_coded(Bytes& out, const std::string& field) {
  std::string t = field;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  out.push_back(static_cast<std::uint8_t>(t.size()));  // nothing kept: each text whole
  out.insert(out.end(), t.begin(), t.end());
}
void put24(Bytes& out, std::int32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
// A group is written as an optional jump with name and class, then the ZIP codes if they changed,
// then the segment itself. `fresh` marks the first group of a record, which has to decode without
// anything before it, so name, class and an absolute position are all written. With `start` null
// and `fresh` false no name or class is written, so both must already match the state, or the
// check at the end throws.
Bytes encode_group(StreetRecord& r, bool fresh, const std::string& name20, const Klass& k, const Point* start,
                   const Point& end, const HouseNumbers* house = nullptr) {
  Bytes g;
  if (fresh || start != nullptr) {
    const Point jump = start != nullptr ? *start : Point{r.end_lat, r.end_lon};
    const bool with_name = fresh || std::memcmp(r.name_text, name20.data(), kStreetNameLength) != 0;
    const bool with_class = fresh || !same_class(r, k);
    Bytes body;
    if (with_name) {
      const std::string text = trim(name20);
      // The count of characters shared with the previous name has three bits, hence at most 7, and
      // the count of new ones has five, enough for 20. MAIN after MAPLE keeps 2 and adds the 2
      // characters IN, giving 2 * 32 + 2 = 66 as the length byte.
      std::size_t kept = 0;
      if (!fresh)
        while (kept < 7 && kept < text.size() && r.name_text[kept] == text[kept]) ++kept;
      body.push_back(static_cast<std::uint8_t>(kept << 5 | (text.size() - kept)));
      body.insert(body.end(), text.begin() + static_cast<long>(kept), text.end());
    }
    if (with_class) {
      // The two directions share one byte with four bits each, so their codes must stay below 16.
      body.insert(body.end(), {k.type, static_cast<std::uint8_t>(k.prefix << 4 | k.suffix),
                               static_cast<std::uint8_t>(k.feature), 0, 0});
    }
    // The coordinates are encoded into the body before the lead byte is written, because the lead
    // byte carries the mode chosen here.
    int mode = 0;
    put_coordinates(body, r, jump, fresh, true, mode);
    g.push_back(static_cast<std::uint8_t>(kLeadName | (with_name ? 8 : 0) | (with_class ? 4 : 0) | mode));
    g.insert(g.end(), body.begin(), body.end());
  }
  // ZIP codes are state that later groups inherit: written whenever they change.
  if (house != nullptr && (fresh || r.zip_a != house->zip_a || r.zip_b != house->zip_b)) {
    // Both codes are written even if just one of them changed.
    g.push_back(static_cast<std::uint8_t>(kLeadAttribute | 1 | 2));
    put24(g, house->zip_a);
    put24(g, house->zip_b);
  }
  // The segment's step is counted from the jump point, not from where the previous group ended, so
  // a copy of the state is moved there first.
  StreetRecord at = r;
  if (fresh || start != nullptr) {
    at.end_lat = start != nullptr ? start->lat : r.end_lat;
    at.end_lon = start != nullptr ? start->lon : r.end_lon;
  }
  Bytes seg;
  int mode = 0;
  // Relative modes are allowed even in a fresh group, since the jump has already fixed the
  // position. A point, whose end equals its start, gets mode 0 and no coordinate bytes.
  put_coordinates(seg, at, end, false, false, mode);
  // One numbered side is enough to write all four texts, with the other side's as empty ones. With
  // neither, a bit in the lead byte says that no texts follow.
  const bool numbered = house != nullptr && (house->from_a.find_first_not_of(' ') != std::string::npos ||
                                             house->from_b.find_first_not_of(' ') != std::string::npos);
  g.push_back(static_cast<std::uint8_t>(kLeadSegment | (numbered ? 0 : 1 << 2) | mode));
  if (numbered)
    for (const std::string* f : {&house->from_a, &house->to_a, &house->from_b, &house->to_b}) put_front_coded(g, *f);
  g.insert(g.end(), seg.begin(), seg.end());

  // Decoding works on a copy, so `r` is still the old state when the check throws. Without this
  // comparison an encoding slip would shift the state and spoil the groups after it.
  StreetRecord check = r;
  const std::uint16_t result = gcd_decode_street_record(check, g.data(), g.data() + g.size());
  const Point from = start != nullptr ? *start : Point{r.end_lat, r.end_lon};
  if ((result & kGroupLengthMask) != g.size() || std::memcmp(check.name_text, name20.data(), kStreetNameLength) != 0 ||
      !same_class(check, k) || check.start_lat != from.lat || check.start_lon != from.lon || check.end_lat != end.lat ||
      check.end_lon != end.lon || ((result & kGroupJumped) != 0) != (fresh || start != nullptr) ||
      (house != nullptr &&
       (std::string(check.from_a, kHouseNumberLength) != house->from_a ||
        std::string(check.to_a, kHouseNumberLength) != house->to_a ||
        std::string(check.from_b, kHouseNumberLength) != house->from_b ||
        std::string(check.to_b, kHouseNumberLength) != house->to_b || check.zip_a != house->zip_a ||
        check.zip_b != house->zip_b)) ||
      (result & kGroupLengthMask) == 0) {
    throw GroupError{"the group of " + trim(name20) + " does not decode back"};
  }
  r = check;
  return g;
}

// The records of one key (a cell, or an index block), written as groups are added.
class RecordStream {
 public:
  // `head` is the offset at which the groups begin, after the key, and `limit` the largest size of
  // the whole record.
  RecordStream(std::string key, std::size_t head, std::size_t limit) : key_(std::move(key)), head_(head), limit_(limit) {
    gcd_clear_street_record(r_);
  }
  // `make` (state, fresh) encodes the group; a group that does not fit any more starts the
  // next record, made again as the first group of a record.
  template <typename Make>
  void add(Make make) {
    // The trial encoding already moves the state forward. It is put back if the group has to go
    // into the next record, because otherwise the group would be encoded a second time on top of
    // itself. `make` can therefore run twice for one group and must not have other effects.
    const StreetRecord saved = r_;
    Bytes g = make(r_, fresh_);
    // The extra 1 is room for the zero byte that close() appends.
    if (!body_.empty() && head_ + body_.size() + g.size() + 1 > limit_) {
      r_ = saved;
      close();
      g = make(r_, true);
    }
    body_.insert(body_.end(), g.begin(), g.end());
    fresh_ = false;
  }
  // Must be called after the last add(), or the record under way is missing from records().
  // Calling it with nothing pending does nothing.
  void close() {
    if (body_.empty()) return;
    // The sequence number has two bytes in the key, so 65535 is the last one that fits.
    if (seq_ > 0xFFFF) throw GroupError{"too many records in one cell"};
    Bytes rec(key_.begin(), key_.end());
    rec.resize(head_, 0);
    if (head_ == kCellStreamOffset) {  // cell records: a sequence number orders those of one cell
      rec[kCellKeyLength] = static_cast<std::uint8_t>(seq_ >> 8);
      rec[kCellKeyLength + 1] = static_cast<std::uint8_t>(seq_);
    }
    rec.insert(rec.end(), body_.begin(), body_.end());
    rec.push_back(0);
    records_.push_back(std::move(rec));
    body_.clear();
    ++seq_;
    fresh_ = true;
  }
  // Counts the groups of the record under way only, without key and closing zero, and drops back
  // to 0 when that record is closed.
  std::size_t body_size() const { return body_.size(); }
  const std::vector<Bytes>& records() const { return records_; }
  // The key is read only in close(), so an index block can change it with each entry and end up
  // under its last one.
  void set_key(std::string key) { key_ = std::move(key); }

 private:
  std::string key_;
  std::size_t head_, limit_;
  StreetRecord r_;
  Bytes body_;
  std::vector<Bytes> records_;
  bool fresh_ = true;
  int seq_ = 0;
};

struct Polyline {
  std::string name20;
  Klass k;
  std::vector<Point> points;
};

// The way's points densified so that no step is longer than kMaxStep in either axis, and with
// repeated points dropped.
std::vector<Point> way_points(const osm::Data& d, const osm::Way& w) {
  std::vector<Point> out;
  for (std::int64_t ref : w.refs) {
    auto it = d.nodes.find(ref);
    if (it == d.nodes.end()) continue;  // a node outside the extract
    const Point p = it->second;
    if (!out.empty()) {
      const Point a = out.back();
      if (a.lat == p.lat && a.lon == p.lon) continue;
      // The longer of the two axes decides the number of steps, so neither axis exceeds the limit.
      const std::int64_t span = std::max(std::llabs(std::int64_t{p.lat} - a.lat), std::llabs(std::int64_t{p.lon} - a.lon));
      // Rounded up: a span of two and a half times the limit gives 3 steps, with new points at i =
      // 1 and 2 and the node itself as the third.
      const std::int64_t steps = (span + kMaxStep - 1) / kMaxStep;
      for (std::int64_t i = 1; i < steps; ++i) {
        // Each point is computed from the first end rather than from the point before it, so
        // rounding does not add up, and in 64 bits, so the product does not overflow.
        const Point q{static_cast<std::int32_t>(a.lat + (std::int64_t{p.lat} - a.lat) * i / steps),
                      static_cast<std::int32_t>(a.lon + (std::int64_t{p.lon} - a.lon) * i / steps)};
        // On short divisions rounding can give the same point twice, which would make a segment
        // without length.
        if (q.lat != out.back().lat || q.lon != out.back().lon) out.push_back(q);
      }
    }
    out.push_back(p);
  }
  return out;
}

std::string cell_key(char kind, const Point& p) {
  char k[kCellKeyLength];
  map_cell_key_of(kind, p.lat, p.lon, k);
  // The explicit length keeps the key whole, whatever bytes it holds.
  return std::string(k, sizeof k);
}

// Polylines of a layer, cell by cell: each segment goes into the cell of each of its ends; in
// a cell, a segment that starts where the same way's last one there ended continues it.
class Layer {
 public:
  // `kind` goes into the cell keys, while `stored` only labels the segments reported in Built.
  explicit Layer(char kind, char stored) : kind_(kind), stored_(stored) {}
  void add_way(const std::vector<Point>& pts, const std::string& name20, const Klass& k, Built& built) {
    // A new number for each way, so that a line in a cell is continued by its own way only, not by
    // another that happens to start at the same point.
    ++way_;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const Point a = pts[i - 1], b = pts[i];
      // Reported once for each segment, also when the segment is stored in two cells.
      built.segments.push_back({stored_, name20, a.lat, a.lon, b.lat, b.lon});
      const std::string keys[2] = {cell_key(kind_, a), cell_key(kind_, b)};
      // For a way a, b, c with a and b in one cell and c in the next, the first cell gets the line
      // a, b, c and the second the line b, c. Either cell can then be drawn without loading the
      // other. A segment inside one cell is stored once.
      for (int end = 0; end < 2; ++end) {
        if (end == 1 && keys[1] == keys[0]) break;
        Cell& c = cells_[keys[end]];
        if (c.last_way == way_ && !c.lines.empty()) {
          // A way that leaves the cell and comes back fails this comparison and starts a new line
          // there.
          const Point e = c.lines.back().points.back();
          if (e.lat == a.lat && e.lon == a.lon) {
            c.lines.back().points.push_back(b);
            continue;
          }
        }
        c.last_way = way_;
        c.lines.push_back({name20, k, {a, b}});
      }
    }
  }
  // The cell records, each cell's polylines in name order for the front coding.
  void records(std::vector<Bytes>& out) {
    for (auto& [key, cell] : cells_) {
      // Equal names come to stand side by side, so the name is written once and later lines only
      // jump. The stable sort keeps lines of one name in the order they were added.
      std::stable_sort(cell.lines.begin(), cell.lines.end(),
                       [](const Polyline& x, const Polyline& y) { return x.name20 < y.name20; });
      RecordStream s(key, kCellStreamOffset, kCellRecordBuffer);
      for (const Polyline& line : cell.lines) {
        for (std::size_t i = 1; i < line.points.size(); ++i) {
          const Point a = line.points[i - 1], b = line.points[i];
          const bool first = i == 1;
          // The start point is passed for a line's first segment and also when the record has just
          // overflowed in the middle of a line, since the new record does not know where the old
          // one stopped.
          s.add([&](StreetRecord& r, bool fresh) {
            return encode_group(r, fresh, line.name20, line.k, first || fresh ? &a : nullptr, b);
          });
        }
      }
      s.close();
      out.insert(out.end(), s.records().begin(), s.records().end());
    }
  }

 private:
  struct Cell {
    long last_way = -1;
    std::vector<Polyline> lines;
  };
  char kind_, stored_;
  long way_ = 0;
  std::map<std::string, Cell> cells_;
};

// Entries are ordered by the normalised key, but the name written into the group is name20. Cities
// use the same type, with `from` equal to `to` and no house numbers.
struct IndexEntry {
  std::string key;  // name_key
  std::string name20;
  Klass k;
  Point from, to;
  HouseNumbers house;
};

// The key is whatever the geocoder's own normalisation makes of the name, so index order does not
// depend on a second set of rules kept here.
std::string name_key_of(const std::string& name20) {
  StreetRecord r;
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, name20.data(), kStreetNameLength);
  gcd_normalize_street(r);
  return std::string(r.name_key, kStreetNameLength);
}

// Index blocks of `kind` in name-key order, each keyed by its last group's first five
// characters and a block number, so that one prefix can take several blocks.
void index_records(char kind, std::vector<IndexEntry>& entries, std::vector<Bytes>& out, std::vector<std::string>& keys) {
  // The order must be that of the keys, because a block is filed under its last entry and all
  // names before it have to sort no later than that.
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.name20 != b.name20) return a.name20 < b.name20;
    return std::tie(a.from.lat, a.from.lon) < std::tie(b.from.lat, b.from.lon);
  });
  std::size_t i = 0;
  for (int block = 0; i < entries.size(); ++block) {
    if (block > 0xFFFF) throw GroupError{"too many names for the index"};
    RecordStream s("", kIndexStreamOffset, kKfMaxRecord);
    std::size_t j = i;
    while (j < entries.size()) {
      const IndexEntry& e = entries[j];
      // The test on j lets each block take at least one entry, which keeps the outer loop moving.
      if (j > i && s.body_size() >= kIndexBlockTarget) break;
      s.add([&](StreetRecord& r, bool fresh) { return encode_group(r, fresh, e.name20, e.k, &e.from, e.to, &e.house); });
      // Set after add(), so a record that add() closes on the way keeps the key of its own last
      // group. The block number is stored high byte first, so that byte order equals number order:
      // block 258 ends in the bytes 1 and 2.
      s.set_key(std::string(1, kind) + e.key.substr(0, 5) + static_cast<char>(block >> 8) + static_cast<char>(block));
      keys.push_back(e.key);
      ++j;
    }
    s.close();
    out.insert(out.end(), s.records().begin(), s.records().end());
    i = j;
  }
}

// Creates the file anew, replacing one already there, and deletes it again if a write fails, so no
// half-written file is left. An empty list of records still gives a valid call and an empty file.
bool write_file(const std::string& path, const std::vector<Bytes>& records, int key_of_kind(std::uint8_t),
                std::string& error) {
  std::remove(path.c_str());
  if (kf_create_host(path.c_str(), kPageSize, kGrowth) < 0) {
    error = "cannot create " + path;
    return false;
  }
  KeyedFile* f = kf_open_host(path.c_str(), kKfNormal);
  if (f == nullptr) {
    error = "cannot open " + path + " after creating it";
    return false;
  }
  // Writes are held in batches: one commit per record is slow, and one hold over everything
  // keeps every page it replaces until the end, which a large map does not fit in.
  constexpr std::size_t kBatch = 64;
  bool ok = true;
  for (std::size_t i = 0; ok && i < records.size(); ++i) {
    // With 100 records, holds begin at 0 and 64 and are released after 63 and 99. The test for the
    // last record is what commits an incomplete final batch.
    if (i % kBatch == 0) ok = kf_update(f, 'h') == 0;
    const Bytes& r = records[i];
    // The first byte of a record is its kind, from which the length of its key follows.
    ok = ok && kf_write(f, r.data(), key_of_kind(r[0]), static_cast<int>(r.size())) == 0;
    if (ok && (i % kBatch == kBatch - 1 || i + 1 == records.size())) ok = kf_update(f, 'r') == 0;
  }
  // The close comes first in the expression so that it also runs after a failed write.
  ok = kf_close(f) == 0 && ok;
  if (!ok) {
    error = "writing " + path + " failed";
    std::remove(path.c_str());
  }
  return ok;
}

int key_length(std::uint8_t kind) {
  switch (kind) {
    case kIndexCity:
    case kIndexStreet: return kIndexRecordKeyLength;
    case kMajorCity: return kMajorCityKeyLength;
    default: return kCellRecordKeyLength;
  }
}

// Link roads of motorways, trunks and primaries count as streets, so they are drawn in the street
// layer and not as highways.
bool is_street(const std::string& h) {
  static const std::set<std::string> kStreets = {"motorway_link", "trunk_link", "primary_link", "secondary",
                                                 "secondary_link", "tertiary", "tertiary_link", "unclassified",
                                                 "residential", "service", "living_street", "road"};
  return kStreets.count(h) != 0;
}
bool is_highway(const std::string& h) { return h == "motorway" || h == "trunk" || h == "primary"; }

// OpenStreetMap separates several values with semicolons, and only the first is used: "Main
// Street;Route 5" becomes Main Street before folding.
std::string first_name(const osm::Tags& t) {
  std::string n = osm::tag(t, "name");
  if (auto semi = n.find(';'); semi != std::string::npos) n.resize(semi);
  return osm::fold_name(n);
}

// The centre of a way's points (places drawn as areas).
// Place kind: 0 park, 1 school, 2 airport, 3 airport with scheduled flights; -1 none.
int place_kind(const osm::Tags& t) {
  // The first test that fits wins, so an area tagged as both a park and a school is a park.
  if (osm::tag(t, "leisure") == "park") return 0;
  if (osm::tag(t, "amenity") == "school") return 1;
  if (osm::tag(t, "aeroway") == "aerodrome")
    return !osm::tag(t, "iata").empty() || osm::tag(t, "aerodrome:type") == "international" ? 3 : 2;
  return -1;
}

bool admin_border(const osm::Tags& t) {
  // Level 2 is the one OpenStreetMap uses for national borders; regions and towns have higher
  // numbers and are left out.
  return osm::tag(t, "boundary") == "administrative" && osm::tag(t, "admin_level") == "2";
}


// ---------------------------------------------------------------------------------------------
// The street index by blocks, with house numbers and ZIP codes

struct Block {
  std::string street;  // name20 and classification: what an address's street must equal
  std::string name20;
  Klass k;
  std::vector<Point> points;
  // Indexed by number % 2, so 0 is the even side and 1 the odd one.
  std::vector<std::int32_t> numbers[2];  // even, odd
  std::map<std::int32_t, int> zips;      // ZIP of its addresses, with their counts
  // A low of 0 means that the side has no numbers.
  std::int32_t low[2] = {0, 0}, high[2] = {0, 0};
};

std::string street_key(const std::string& name20, const Klass& k) {
  // The name has a fixed width, so the three code bytes cannot be confused with its letters. The
  // feature is left out because it is blank for all streets.
  return name20 + static_cast<char>(k.type) + static_cast<char>(k.prefix) + static_cast<char>(k.suffix);
}

// A polyline cut into pieces of at most kMaxBlockMetres, of equal length.
void cut_by_length(const std::vector<Point>& line, std::vector<std::vector<Point>>& out) {
  // `out` must come in empty, since its size is used below as the count of pieces already cut.
  double total = 0;
  for (std::size_t i = 1; i < line.size(); ++i) total += osm::distance_m(line[i - 1], line[i]);
  // Rounded up: a line two and a half times the limit long gives three equal pieces, and a line
  // without length gives one.
  const int parts = std::max(1, static_cast<int>(std::ceil(total / kMaxBlockMetres)));
  if (parts == 1) {
    out.push_back(line);
    return;
  }
  const double piece = total / parts;
  std::vector<Point> cur{line.front()};
  double done = 0, next_cut = piece;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    const double len = osm::distance_m(a, b);
    // A loop, because one long segment can hold several cuts. The small tolerance catches a cut
    // that rounding puts just past the segment's end, and the limit on the count leaves the last
    // piece to run to the line's true end.
    while (len > 0 && done + len >= next_cut - 1e-9 && static_cast<int>(out.size()) < parts - 1) {
      // `done` is the distance walked up to a, so the fraction is how far along this segment the
      // cut lies.
      const Point c = osm::along(a, b, (next_cut - done) / len);
      if (c.lat != cur.back().lat || c.lon != cur.back().lon) cur.push_back(c);
      if (cur.size() >= 2) out.push_back(cur);
      cur = {c};
      next_cut += piece;
    }
    if (b.lat != cur.back().lat || b.lon != cur.back().lon) cur.push_back(b);
    done += len;
  }
  if (cur.size() >= 2) out.push_back(cur);
}

class StreetBlocks {
 public:
  // Keeps a pointer to the way, so the extract must outlive build(). The name is read with
  // index_name() and not with classify_street(), because it has to equal what the address parser
  // finds later.
  void add_way(const osm::Way& w, const std::string& folded) {
    const StreetName n = index_name(folded);
    if (n.text.empty()) return;
    ways_.push_back({&w, pad20(n.text), Klass{n.type, n.prefix, n.suffix, ' '}});
  }

  // Call once, after the last add_way(): where a street is cut depends on all the ways that meet
  // it. Blocks are made first, then addresses are attached to them, ranges worked out, and one
  // entry appended for each block.
  void build(const osm::Data& d, const AddressOptions& options, std::vector<IndexEntry>& out) {
    // Crossings: nodes that two driveable ways share, or one way passes twice.
    std::unordered_map<std::int64_t, int> uses;
    // Only ways added here are counted, so a crossing with a nameless road does not cut a street.
    for (const WayRef& wr : ways_)
      for (std::int64_t ref : wr.way->refs) ++uses[ref];
    // Holds positions and not pointers, because the vector of blocks still grows while the map is
    // filled.
    std::map<std::string, std::vector<std::size_t>> by_street;
    for (const WayRef& wr : ways_) {
      std::vector<Point> piece;
      const std::vector<std::int64_t>& refs = wr.way->refs;
      for (std::size_t i = 0; i < refs.size(); ++i) {
        auto it = d.nodes.find(refs[i]);
        if (it == d.nodes.end()) continue;
        if (piece.empty() || piece.back().lat != it->second.lat || piece.back().lon != it->second.lon)
          piece.push_back(it->second);
        const bool crossing = uses[refs[i]] > 1 && i > 0 && i + 1 < refs.size();
        if ((crossing || i + 1 == refs.size()) && piece.size() >= 2) {
          std::vector<std::vector<Point>> cut;
          cut_by_length(piece, cut);
          for (auto& c : cut) {
            by_street[street_key(wr.name20, wr.k)].push_back(blocks_.size());
            blocks_.push_back({street_key(wr.name20, wr.k), wr.name20, wr.k, std::move(c), {}, {}, {}, {}});
          }
          // The crossing's point ends one piece and begins the next, so neighbouring blocks touch.
          piece = {piece.back()};
        }
      }
    }
    for (const osm::Address& a : osm::addresses(d)) {
      if (a.number <= 0) continue;
      const StreetName n = index_name(osm::fold_name(a.street));
      if (n.text.empty()) continue;
      // The address's street goes through the same parser and key as the ways did. Type and
      // directions must agree as well as the name, and an address on an unknown street is dropped.
      auto it = by_street.find(street_key(pad20(n.text), Klass{n.type, n.prefix, n.suffix, ' '}));
      if (it == by_street.end()) continue;
      std::size_t best = 0;
      double best_d = 1e300;
      // The nearest block is sought among those of the address's own street only, so a house on a
      // corner does not end up on the cross street. Distance is taken to the segments, not to
      // their end points.
      for (std::size_t b : it->second) {
        const std::vector<Point>& pts = blocks_[b].points;
        for (std::size_t i = 1; i < pts.size(); ++i) {
          const double dd = osm::segment_distance_m(a.at, pts[i - 1], pts[i]);
          if (dd < best_d) best_d = dd, best = b;
        }
      }
      Block& b = blocks_[best];
      b.numbers[a.number % 2].push_back(a.number);
      if (const std::int32_t zip = osm::postcode_digits(a.postcode); zip > 0) ++b.zips[zip];
    }
    const std::vector<osm::Area> areas = osm::areas(d);
    for (auto& [street, list] : by_street) {
      // Looks at the whole street: a single real number on one block keeps made-up numbers off all
      // the others.
      bool any = false;
      for (std::size_t b : list) any = any || !blocks_[b].numbers[0].empty() || !blocks_[b].numbers[1].empty();
      for (std::size_t b : list) {
        Block& k = blocks_[b];
        for (int side = 0; side < 2; ++side) {
          if (k.numbers[side].empty()) continue;
          k.low[side] = *std::min_element(k.numbers[side].begin(), k.numbers[side].end());
          k.high[side] = *std::max_element(k.numbers[side].begin(), k.numbers[side].end());
        }
      }
      if (!any && options.made_up_numbers) {
        // Blocks are numbered in the order they were cut. The first gets 100 to 198 on the even
        // side and 101 to 199 on the odd, the second 200 to 298 and 201 to 299.
        std::int32_t block_no = 0;
        for (std::size_t b : list) {
          ++block_no;
          if (block_no > 99999) break;
          blocks_[b].low[0] = 100 * block_no, blocks_[b].high[0] = 100 * block_no + 98;
          blocks_[b].low[1] = 100 * block_no + 1, blocks_[b].high[1] = 100 * block_no + 99;
        }
      }
      // Each side's ranges reach on to the number before the next block's first.
      for (int side = 0; side < 2; ++side) {
        std::vector<std::size_t> numbered;
        for (std::size_t b : list)
          if (blocks_[b].low[side] > 0) numbered.push_back(b);
        // Sorted by first number, as the blocks of a street were collected way by way and need not
        // follow its numbering.
        std::sort(numbered.begin(), numbered.end(),
                  [&](std::size_t x, std::size_t y) { return blocks_[x].low[side] < blocks_[y].low[side]; });
        for (std::size_t i = 0; i + 1 < numbered.size(); ++i) {
          Block& k = blocks_[numbered[i]];
          // The step of 2 keeps the parity: evens from 2 to 10 followed by a block that starts at
          // 14 become 2 to 12. The maximum stops a range from shrinking where two blocks overlap.
          k.high[side] = std::max(k.high[side], blocks_[numbered[i + 1]].low[side] - 2);
        }
      }
    }
    for (Block& k : blocks_) {
      // The entry keeps just the block's two ends; points between them are not in the index.
      IndexEntry e{name_key_of(k.name20), k.name20, k.k, k.points.front(), k.points.back(), {}};
      for (int side = 0; side < 2; ++side) {
        if (k.low[side] <= 0) continue;
        // Even numbers go into the a fields and odd ones into the b fields, whichever side of the
        // road the houses really stand on.
        std::string& from = side == 0 ? e.house.from_a : e.house.from_b;
        std::string& to = side == 0 ? e.house.to_a : e.house.to_b;
        from = number_field(k.low[side]);
        to = number_field(k.high[side]);
      }
      std::int32_t zip = 0;
      int count = 0;
      // The ZIP code with the most addresses wins. On a tie it is the smallest, since the map runs
      // upwards and only a greater count replaces it.
      for (const auto& [z, n] : k.zips)
        if (n > count) zip = z, count = n;
      if (zip == 0) {
        // Without an address that has a ZIP code, the smallest postal area around a middle point
        // of the block decides, so a district inside a larger area takes precedence. For a block
        // of two points this is its second one.
        const Point mid = k.points[k.points.size() / 2];
        double smallest = 1e300;
        for (const osm::Area& a : areas) {
          const std::int32_t z = osm::postcode_digits(a.postcode);
          if (z > 0 && a.size() < smallest && a.contains(mid)) zip = z, smallest = a.size();
        }
      }
      // If the fallback is 0 as well, the entry goes out with ZIP code 0.
      if (zip == 0) zip = options.fallback_zip;
      e.house.zip_a = e.house.zip_b = zip;
      out.push_back(std::move(e));
    }
  }

 private:
  struct WayRef {
    const osm::Way* way;
    std::string name20;
    Klass k;
  };

  std::vector<WayRef> ways_;
  std::vector<Block> blocks_;
};

}  // namespace

StreetName index_name(const std::string& folded) {
  // As an address line holds it: a house number first, so that a name beginning with a
  // number keeps it.
  const std::string line = "1 " + folded;
  StreetRecord r;
  // The parser sees at most 32 characters, with the leading number and blank included, so the end
  // of a very long name is cut off.
  gcd_tokenize_address(line.data(), static_cast<int>(std::min<std::size_t>(line.size(), 32)), r);
  StreetName n;
  n.text = trim(std::string(r.name_text, kStreetNameLength));
  n.type = r.street_type;
  n.prefix = r.prefix_dir;
  n.suffix = r.suffix_dir;
  return n;
}

namespace {
}  // namespace

bool driveable(const std::string& highway) { return is_street(highway) || is_highway(highway); }

// Splits a folded name for drawing. A last word with code 12 or more is the type and one with 1 to
// 11 the suffix direction, while a prefix direction is taken from the first word.
StreetName classify_street(const std::string& folded) {
  std::vector<std::string> words;
  std::string w;
  // The added blank flushes the last word.
  for (char c : folded + " ") {
    if (c == ' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else if (c != '.') {
      w += c;
    }
  }
  auto code = [](const std::string& word) {
    std::string t = word;
    return t.size() > 10 ? 0 : gcd_street_word(-1, t.data(), static_cast<int>(t.size()));
  };
  StreetName out;
  std::size_t first = 0, last = words.size();
  // A name of a single word stays a name even if it is a known type or direction. The count is
  // tested again for the prefix: with ST taken off as the type, N ST keeps N as its text.
  if (last - first >= 2) {
    const int c = code(words[last - 1]);
    if (c >= 12) {
      out.type = static_cast<std::uint8_t>(c);
      --last;
    } else if (c >= 1) {
      out.suffix = static_cast<std::uint8_t>(c);
      --last;
    }
  }
  if (last - first >= 2) {
    const int c = code(words[first]);
    if (c >= 1 && c < 12) {
      out.prefix = static_cast<std::uint8_t>(c);
      ++first;
    }
  }
  for (std::size_t i = first; i < last; ++i) {
    if (!out.text.empty()) out.text += ' ';
    out.text += words[i];
  }
  // Trimmed again, because the cut can fall right after a blank.
  out.text = trim(out.text.substr(0, kStreetNameLength));
  return out;
}

// Uses the first run of digits in the reference, at most four: "AP-7" on a motorway gives I7, and
// "N-145" on a trunk road US 145. A reference without digits gives an empty text, and the caller
// falls back to the road's name.
std::string shield_name(const std::string& highway, const std::string& ref) {
  std::string digits;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    if (ref[i] >= '0' && ref[i] <= '9') {
      while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && digits.size() < 4) digits += ref[i++];
      break;
    }
  }
  if (digits.empty()) return "";
  if (highway == "motorway") return "I" + digits;
  if (highway == "trunk") return "US " + digits;
  return "ST " + digits;
}

bool build(const osm::Data& d, const std::string& code, const std::string& out_dir, Built& built, std::string& error,
           const AddressOptions& options) {
  // Cleared first, so nothing is left from an earlier call. After a failure it may hold part of
  // the new results.
  built = Built{};
  if (code.size() != 2 || !std::isalpha(static_cast<unsigned char>(code[0])) ||
      !std::isalpha(static_cast<unsigned char>(code[1]))) {
    error = "the area code must be two letters";
    return false;
  }
  // Highways and borders use the same kind of cell key. They go into separate files, so their keys
  // cannot collide.
  Layer streets(kCellStreet, 'c'), highways(kCellHighway, 'a'), borders(kCellHighway, 'B');
  std::vector<IndexEntry> street_index, city_index;
  StreetBlocks blocks;
  std::vector<Bytes> map_records, boundary_records;
  // No file is written inside this block, so an encoding failure leaves earlier output untouched.
  try {
    // Ways of the borders: tagged themselves or members of a border relation.
    std::unordered_set<std::int64_t> border_ways;
    for (const osm::Relation& rel : d.relations)
      if (admin_border(rel.tags))
        for (const osm::Member& m : rel.members)
          if (m.type == 'w') border_ways.insert(m.ref);

    for (const osm::Way& w : d.ways) {
      const std::string& h = osm::tag(w.tags, "highway");
      const bool highway = is_highway(h), street = is_street(h);
      // A way can be a border and a road at once, and is then added to both layers.
      const bool border = admin_border(w.tags) || border_ways.count(w.id) != 0;
      if (!highway && !street && !border) continue;
      const std::vector<Point> pts = way_points(d, w);
      if (pts.size() < 2) continue;
      if (border) borders.add_way(pts, pad20(kBorder), Klass{}, built);
      if (!highway && !street) continue;
      const std::string folded = first_name(w.tags);
      StreetName name = classify_street(folded);
      if (name.text.empty()) name = StreetName{kUnknown};
      const Klass k{name.type, name.prefix, name.suffix, ' '};
      if (highway) {
        std::string shield = shield_name(h, osm::tag(w.tags, "ref"));
        // With a shield the class is left empty, since type and directions belong to the road's
        // name, which is not shown here.
        highways.add_way(pts, pad20(shield.empty() ? name.text : shield), shield.empty() ? k : Klass{}, built);
        if (name.text == kUnknown) continue;  // a highway known only by its number
      }
      streets.add_way(pts, pad20(name.text), k, built);
      if (name.text != kUnknown) blocks.add_way(w, folded);
    }
    // Needs the finished loop above, because a later way can still turn a node into a crossing.
    blocks.build(d, options, street_index);
    streets.records(map_records);
    highways.records(map_records);
    borders.records(boundary_records);

    // Places, cities and major cities, from nodes and from the centres of areas.
    std::map<std::string, RecordStream> point_cells;
    std::vector<StoredPoint> majors;
    // Cities and towns become major-city records and index entries. Villages, hamlets and
    // localities get an index entry and a point in a cell, and parks, schools and airports a point
    // only. The place tag is tested before the kind.
    auto place = [&](const osm::Tags& t, const Point& at) {
      const std::string name = trim(first_name(t).substr(0, kStreetNameLength));
      const std::string& p = osm::tag(t, "place");
      const int kind = place_kind(t);
      char cell = 0, feature = ' ';
      if (p == "city" || p == "town") {
        if (name.empty()) return;
        majors.push_back({kMajorCity, pad20(name), at.lat, at.lon, ' '});
        city_index.push_back({name_key_of(pad20(name)), pad20(name), Klass{}, at, at});
        return;
      }
      if (p == "village" || p == "hamlet" || p == "locality") {
        if (name.empty()) return;
        cell = kCellCity;
        city_index.push_back({name_key_of(pad20(name)), pad20(name), Klass{}, at, at});
      } else if (kind >= 0) {
        cell = kCellPlace;
        feature = static_cast<char>(kind);
      } else {
        return;
      }
      // Only parks, schools and airports get a generic name here; a settlement without a name has
      // already been left out.
      const std::string n20 = pad20(name.empty() ? std::string(kind == 0 ? "PARK" : kind == 1 ? "SCHOOL" : "AIRPORT") : name);
      const std::string key = cell_key(cell, at);
      // One stream for each cell, reused when a later point falls into the same one. The key is
      // passed twice: once for the map and once for the stream itself.
      auto it = point_cells.try_emplace(key, key, kCellStreamOffset, kCellRecordBuffer).first;
      const Klass k{0, 0, 0, feature};
      it->second.add([&](StreetRecord& r, bool fresh) {
        (void)fresh;
        // True is passed whatever the stream's state is, so name, class and absolute position are
        // written each time and a point can be decoded without the one before it.
        return encode_group(r, true, n20, k, &at, at);  // every point is a group of its own
      });
      built.points.push_back({cell, n20, at.lat, at.lon, feature});
    };
    for (const osm::TaggedNode& n : d.tagged) place(n.tags, n.at);
    for (const osm::Way& w : d.ways) {
      Point at;
      // Areas are used for parks, schools and airports only, and are skipped when no centre can be
      // found.
      if (place_kind(w.tags) >= 0 && osm::centre(d, w, at)) place(w.tags, at);
    }
    for (auto& [key, s] : point_cells) {
      // The streams stay open until all nodes and areas are placed, so the last record of each
      // cell is written out here.
      s.close();
      map_records.insert(map_records.end(), s.records().begin(), s.records().end());
    }
    // The number of a major city has two bytes in its key, so 65536 of them, 0 to 65535, is the
    // most that fits.
    if (majors.size() > 0x10000) throw GroupError{"too many major cities"};
    for (std::size_t i = 0; i < majors.size(); ++i) {
      StreetRecord r;
      gcd_clear_street_record(r);
      std::memcpy(r.name_text, majors[i].name.data(), kStreetNameLength);
      gcd_normalize_street(r);
      r.start_lat = r.end_lat = majors[i].lat;
      r.start_lon = r.end_lon = majors[i].lon;
      Bytes rec(kMajorCityRecordSize, 0);
      rec[0] = kMajorCity;
      rec[1] = static_cast<std::uint8_t>(i >> 8);
      rec[2] = static_cast<std::uint8_t>(i);
      // The record is copied as it lies in memory, which makes the layout of StreetRecord part of
      // the file format: changing the struct changes the files.
      std::memcpy(rec.data() + kMajorCityKeyLength, &r, sizeof r);
      map_records.push_back(std::move(rec));
      built.points.push_back(majors[i]);
    }
    index_records(kIndexStreet, street_index, map_records, built.street_keys);
    index_records(kIndexCity, city_index, map_records, built.city_keys);
  } catch (const GroupError& e) {
    error = e.what;
    return false;
  }
  // Borders do not count here, so an extract that holds nothing else fails as well.
  if (map_records.empty()) {
    error = "the extract holds no roads, places or cities";
    return false;
  }
  std::string upper = code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An empty directory stays empty, which gives paths relative to the current one.
  const std::string dir = out_dir.empty() || out_dir.back() == '/' ? out_dir : out_dir + "/";
  if (!write_file(dir + upper + kKvlExtension, map_records, key_length, error)) return false;
  // Written even when there are no borders, so the file exists after each successful build.
  if (!write_file(dir + kBoundaryFileName, boundary_records, key_length, error)) return false;
  built.map_records = static_cast<int>(map_records.size());
  built.boundary_records = static_cast<int>(boundary_records.size());
  // Sums the records' own bytes, not the size of the file with its pages.
  for (const Bytes& r : map_records) built.map_bytes += static_cast<long>(r.size());
  for (const Bytes& r : boundary_records) built.boundary_bytes += static_cast<long>(r.size());
  return true;
}

}  // namespace kvl
