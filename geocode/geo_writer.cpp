/*
 * Builds a geocoding index in memory from the streets handed to it and puts it on disk in one
 * step. Names are sorted into code tables first, because a street record stores positions in those
 * tables instead of texts. GeoIndexWriter::write then lays out the header area, encodes each
 * record, reads it back with the decoders and chains it into data blocks. Block numbers follow
 * from the order header, name blocks, data, which replace_file has to keep. No file is touched
 * before replace_file, so a rejected record leaves the old index alone.
 */
#include "geocode/geo_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "geocode/geo_index.h"
#include "geocode/geo_record.h"
#include "geocode/geo_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
// Further 7-bit groups of v, bit 7 set while another follows.
void put_groups(Bytes& b, std::uint32_t v) {
  do {
    std::uint8_t g = v & 0x7F;
    v >>= 7;
    if (v) g |= 0x80;
    b.push_back(g);
  } while (v);
}

// Names that collate equal, such as MAIN and Main, are ordered by their bytes, so the sorted order
// does not depend on the order in which they came.
bool collate_less(const std::string& a, const std::string& b) {
  int c = geoCollate(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

std::string stripped(const std::string& s) {
  std::vector<char> out(s.size() + 1);
  geoStripIgnored(out.data(), s.c_str());
  return out.data();
}

const int kTables[] = {kGeoSubPrefix, kGeoSubSuffix, kGeoSubZip, kGeoSubCity, kGeoSubState};

// A record with one segment entry applies it to the whole line; otherwise there has to be an entry
// for each segment that segment_count gives.
const GeoWriterSegment& segment_of(const GeoWriterRecord& r, std::size_t s) {
  return r.segments.size() == 1 ? r.segments[0] : r.segments[s];
}

std::size_t segment_count(const GeoWriterRecord& r) { return r.x.size() > 1 ? r.x.size() - 1 : 1; }

// Writes the first value in 32 bits, then by code: 0 for 16-bit differences, 1 for nothing more, 2
// for 24-bit differences, 3 for full values. v must not be empty, and code must come from
// coord_code, since differences are cut to their width unchecked.
void put_coords(Bytes& b, const std::vector<std::int32_t>& v, int code) {
  put32(b, static_cast<std::uint32_t>(v[0]));
  if (code == 1) return;
  for (std::size_t i = 1; i < v.size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>(v[i]) - v[i - 1];
    if (code == 0) {
      put16(b, static_cast<std::uint32_t>(d) & 0xFFFF);
    } else if (code == 2) {
      auto u = static_cast<std::uint32_t>(d);
      b.push_back(static_cast<std::uint8_t>(u));
      b.push_back(static_cast<std::uint8_t>(u >> 8));
      b.push_back(static_cast<std::uint8_t>(u >> 16));
    } else {
      put32(b, static_cast<std::uint32_t>(v[i]));
    }
  }
}

// Picks the narrowest form that holds every step: 100, 600 gives 0, a step of 40000 exceeds 0x7FFF
// and gives 2, and a single step beyond 24 bits makes the whole list absolute.
int coord_code(const std::vector<std::int32_t>& v) {
  if (v.size() < 2) return 1;
  int code = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>(v[i]) - v[i - 1];
    if (d < -0x800000 || d > 0x7FFFFF) return 3;
    if (d < -0x8000 || d > 0x7FFF) code = 2;
  }
  return code;
}

// Stores run - 1, its low bits in the lead byte and the rest in groups, so run must be at least 1.
// With 3 low bits, a run of 10 is stored as 9: the low bits are 1, the rest is 1, and the flags
// 0x78 give the bytes 0xF9, 0x01.
void put_run(Bytes& b, std::uint32_t run, int low_bits, std::uint8_t lead_flags) {
  std::uint32_t v = run - 1;
  std::uint8_t lead = static_cast<std::uint8_t>(lead_flags | (v & ((1u << low_bits) - 1)));
  v >>= low_bits;
  if (v) lead |= 0x80;
  b.push_back(lead);
  if (v) put_groups(b, v);
}

// Values below 0x80 take one byte. Larger ones start with a byte from 0x80 to 0xBF that holds six
// bits of the value, so that bytes from 0xC0 up stay free for the control bytes of the address
// stream: 300 becomes 0xAC, 0x04.
void put_number(Bytes& b, std::uint32_t v) {
  if (v < 0x80) {
    b.push_back(static_cast<std::uint8_t>(v));
    return;
  }
  b.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x3F)));
  put_groups(b, v >> 6);
}

}  // namespace

// Fills streams first and notes in field where each part begins; masks and fields go in front at
// the end. x must not be empty and y must hold as many values as x, since the point count comes
// from x alone. Sizes are not checked here: write refuses a record above 0x7FFF bytes, and below
// that the 16-bit offsets fit.
std::vector<std::uint8_t> geoEncodeRecord(const GeoWriterRecord& r,
                                          int (*lookup)(const void* ctx, int table, const std::string& text),
                                          const void* ctx) {
  std::size_t segs = segment_count(r);
  std::uint16_t field[kGeoFieldCount] = {};
  field[kGeoFieldPoints] = static_cast<std::uint16_t>(r.x.size());
  int xc = coord_code(r.x), yc = coord_code(r.y);
  std::uint16_t flags = static_cast<std::uint16_t>(xc | (yc << 2));
  Bytes streams;
  const std::size_t header = 4 + 2 * kGeoFieldCount;
  // Counts from the start of the record, so it has to be taken before the bytes of the stream it
  // names are appended.
  auto offset = [&] { return static_cast<std::uint16_t>(header + streams.size()); };
  field[kGeoFieldX] = offset();
  put_coords(streams, r.x, xc);
  field[kGeoFieldY] = offset();
  put_coords(streams, r.y, yc);
  struct Two {
    int field, table, bit;
    const std::string* (*side)(const GeoWriterSegment&, int);
  };
  auto city = [](const GeoWriterSegment& s, int k) { return &s.city[k]; };
  auto zip = [](const GeoWriterSegment& s, int k) { return &s.zip[k]; };
  auto state = [](const GeoWriterSegment& s, int k) { return &s.state[k]; };
  const Two twos[] = {{kGeoFieldCity, kGeoSubCity, 1 << 4, city},
                      {kGeoFieldZip, kGeoSubZip, 1 << 5, zip},
                      {kGeoFieldState, kGeoSubState, 1 << 8, state}};
  for (const Two& t : twos) {
    std::vector<std::pair<int, int>> v;
    for (std::size_t s = 0; s < segs; ++s) {
      const GeoWriterSegment& g = segment_of(r, s);
      v.emplace_back(lookup(ctx, t.table, *t.side(g, 0)), lookup(ctx, t.table, *t.side(g, 1)));
    }
    // One code serves the whole record only if all segments agree and both sides are alike; the
    // field then holds the code itself and its flag stays clear.
    bool same = std::all_of(v.begin(), v.end(), [&](auto& p) { return p == v[0]; }) && v[0].first == v[0].second;
    if (same) {
      field[t.field] = static_cast<std::uint16_t>(v[0].first);
      continue;
    }
    flags = static_cast<std::uint16_t>(flags | t.bit);
    field[t.field] = offset();
    // Joins equal neighbours: the pairs 5/5, 5/5, 7/5 become a run of two and a run of one, each
    // followed by its pair of codes.
    for (std::size_t i = 0; i < v.size();) {
      std::size_t j = i;
      while (j < v.size() && v[j] == v[i]) ++j;
      put_run(streams, static_cast<std::uint32_t>(j - i), 3, 0x60 | 0x10 | 0x08);
      put16(streams, static_cast<std::uint32_t>(v[i].first));
      put16(streams, static_cast<std::uint32_t>(v[i].second));
      i = j;
    }
  }
  struct One {
    int field, table, bit;
    bool prefix;
  };
  const One ones[] = {{kGeoFieldPrefix, kGeoSubPrefix, 1 << 6, true}, {kGeoFieldSuffix, kGeoSubSuffix, 1 << 7, false}};
  for (const One& o : ones) {
    std::vector<int> v;
    for (std::size_t s = 0; s < segs; ++s) {
      const GeoWriterSegment& g = segment_of(r, s);
      v.push_back(lookup(ctx, o.table, o.prefix ? g.prefix : g.suffix));
    }
    if (std::all_of(v.begin(), v.end(), [&](int c) { return c == v[0]; })) {
      field[o.field] = static_cast<std::uint16_t>(v[0]);
      continue;
    }
    flags = static_cast<std::uint16_t>(flags | o.bit);
    field[o.field] = offset();
    for (std::size_t i = 0; i < v.size();) {
      std::size_t j = i;
      while (j < v.size() && v[j] == v[i]) ++j;
      put_run(streams, static_cast<std::uint32_t>(j - i), 6, 0x40);
      put16(streams, static_cast<std::uint32_t>(v[i]));
      i = j;
    }
  }
  // Without passes the address field stays 0, an offset no stream can have, as streams begin after
  // the header.
  if (!r.passes.empty()) {
    field[kGeoFieldAddress] = offset();
    streams.push_back(0xD8);
    streams.push_back(static_cast<std::uint8_t>(r.passes.size()));
    for (const GeoWriterPass& p : r.passes) {
      streams.push_back(p.backward ? 0xD7 : 0xD6);  // sets up the walk of the next pass
      streams.push_back(0xD0);
      streams.push_back(p.sides == 0x4000 ? 0xD9 : p.sides == 0x8000 ? 0xDA : 0xDB);
      streams.push_back(static_cast<std::uint8_t>(0xC0 | (p.mode & 0xF)));
      bool first = true;
      std::int32_t last = 0;
      // Numbers are written as differences from the last numbered point; a negative entry marks a
      // point without a number and leaves last as it was. 100, -1, 104 gives 100, 0xD1, 4.
      for (std::int32_t n : p.numbers) {
        if (n < 0) {
          streams.push_back(0xD1);
          continue;
        }
        put_number(streams, static_cast<std::uint32_t>(first ? n : n - last));
        first = false;
        last = n;
      }
      streams.push_back(0xD0);
    }
  }
  field[kGeoFieldFlags] = flags;
  Bytes out;
  // Every field present and 16 bits wide: masks of 11 bits in two groups each.
  for (int k = 0; k < 2; ++k) {
    out.push_back(0xFF);
    out.push_back(0x0F);
  }
  for (std::uint16_t f : field) put16(out, f);
  out.insert(out.end(), streams.begin(), streams.end());
  return out;
}

void GeoIndexWriter::add_record(const std::string& street, const GeoWriterRecord& record) {
  streets_[street].push_back(record);
}

void GeoIndexWriter::add_name(int table, const std::string& text) { names_[table].push_back(text); }

// Collects the empty text, the names added by add_name and those used in segments. The position in
// the result is the code, so 0 is the empty text: it collates lowest and wins ties by bytes.
std::vector<std::string> GeoIndexWriter::sorted_table(int table) const {
  std::vector<std::string> all{""};
  auto it = names_.find(table);
  if (it != names_.end()) all.insert(all.end(), it->second.begin(), it->second.end());
  for (const auto& [name, records] : streets_)
    for (const GeoWriterRecord& r : records)
      for (const GeoWriterSegment& s : r.segments) {
        if (table == kGeoSubPrefix) all.push_back(s.prefix);
        if (table == kGeoSubSuffix) all.push_back(s.suffix);
        for (int k = 0; k < 2; ++k) {
          if (table == kGeoSubCity) all.push_back(s.city[k]);
          if (table == kGeoSubZip) all.push_back(s.zip[k]);
          if (table == kGeoSubState) all.push_back(s.state[k]);
        }
      }
  std::sort(all.begin(), all.end(), collate_less);
  // Texts that collate equal are one name to the index.
  std::vector<std::string> out;
  for (const std::string& s : all)
    if (out.empty() || geoCollate(out.back().c_str(), s.c_str()) != 0) out.push_back(s);
  return out;
}

// Rebuilds the table on every call, and the result holds only until further records or names are
// added; -1 tells that no entry collates equal to the text.
int GeoIndexWriter::code(int table, const std::string& text) const {
  std::vector<std::string> t = sorted_table(table);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (geoCollate(t[i].c_str(), text.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

namespace {

struct Codes {
  std::map<int, std::vector<std::string>> tables;
};

// The binary search relies on the collated order from sorted_table. A text that is missing gets 0,
// the code of the empty text, where GeoIndexWriter::code gives -1.
int lookup_code(const void* ctx, int table, const std::string& text) {
  const auto& t = static_cast<const Codes*>(ctx)->tables.at(table);
  auto it = std::lower_bound(t.begin(), t.end(), text, [](const std::string& a, const std::string& b) {
    return geoCollate(a.c_str(), b.c_str()) < 0;
  });
  return it != t.end() && geoCollate(it->c_str(), text.c_str()) == 0 ? static_cast<int>(it - t.begin()) : 0;
}

// The codes of every segment and the ranges of every pass, as the decoders read them back.
bool reads_back(const GeoWriterRecord& r, const GeoSegmentRecord& rec, const Codes& codes) {
  const std::size_t segs = segment_count(r);
  for (std::size_t s = 0; s < segs; ++s) {
    const GeoWriterSegment& g = segment_of(r, s);
    const auto seg = static_cast<std::int32_t>(s);
    std::int32_t a = 0, b = 0;
    if (!geoRecordCode(rec, seg, kGeoFieldPrefix, &a) || a != lookup_code(&codes, kGeoSubPrefix, g.prefix)) return false;
    if (!geoRecordCode(rec, seg, kGeoFieldSuffix, &a) || a != lookup_code(&codes, kGeoSubSuffix, g.suffix)) return false;
    const struct {
      int field, table;
      const std::string* side;
    } twos[] = {{kGeoFieldCity, kGeoSubCity, g.city}, {kGeoFieldZip, kGeoSubZip, g.zip}, {kGeoFieldState, kGeoSubState, g.state}};
    for (const auto& t : twos)
      if (!geoRecordCodes(rec, seg, t.field, &a, &b) || a != lookup_code(&codes, t.table, t.side[0]) ||
          b != lookup_code(&codes, t.table, t.side[1]))
        return false;
  }
  // Each pass gives a range between every two numbered points it visits.
  int ranges = 0;
  for (const GeoWriterPass& p : r.passes) {
    int numbered = 0;
    for (std::size_t k = 0; k < p.numbers.size() && k < r.x.size(); ++k) numbered += p.numbers[k] >= 0 ? 1 : 0;
    ranges += std::max(numbered - 1, 0);
  }
  GeoRangeList l;
  geoRangesTouching(rec, 0, rec.points(), &l);
  return !l.bad && l.count == ranges;
}

void put_descriptor(Bytes& area, std::size_t at, const std::uint16_t (&w)[13]) {
  for (int i = 0; i < 13; ++i) set16(area, at + 2 * static_cast<std::size_t>(i), w[i]);
}

// Lays the piece chain of one street's stream into the data blocks from (block, offset) on.
void lay_chain(std::vector<Bytes>& blocks, std::size_t first_block, std::size_t& block, std::size_t& offset,
               const Bytes& stream) {
  // A piece starts with its length; bit 15 says that the stream goes on, and the number of the
  // next block follows. block and offset are left just behind the last piece, where the next
  // street can start.
  std::size_t done = 0;
  while (done < stream.size() || done == 0) {
    if (block - first_block >= blocks.size()) blocks.emplace_back(kGeoBlockSize, 0);
    Bytes& b = blocks[block - first_block];
    std::size_t room = kGeoBlockSize - offset;
    std::size_t left = stream.size() - done;
    if (left + 2 <= room) {
      set16(b, offset, static_cast<std::uint32_t>(left));
      std::memcpy(b.data() + offset + 2, stream.data() + done, left);
      offset += 2 + left;
      return;
    }
    // The caller leaves at least 8 bytes, so len is 4 or more. The rest did not fit in room - 2,
    // so at least 3 bytes remain after this piece, and the block named as next does get one.
    std::size_t len = room - 4;
    set16(b, offset, static_cast<std::uint32_t>(len | 0x8000));
    set16(b, offset + 2, static_cast<std::uint32_t>(block + 1));
    std::memcpy(b.data() + offset + 4, stream.data() + done, len);
    done += len;
    ++block;
    offset = 0;
  }
}

bool write_all(int fd, const Bytes& b) {
  std::size_t done = 0;
  while (done < b.size()) {
    ssize_t n = ::write(fd, b.data() + done, b.size() - done);
    // write may take part of the data or be interrupted by a signal; in both cases the loop goes
    // on. A result of 0 counts as failure, as the loop could otherwise spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The new index is written whole beside the old one and then renamed over it. A write that fails
// leaves the old index as it was; and a geocoding handle that has the old file open goes on
// reading that very file, so the blocks its cache holds and the header it read at open always
// agree with what its descriptor reads.
bool replace_file(const std::string& path, const Bytes& area, const std::vector<Bytes>& name_blocks,
                  const std::vector<Bytes>& data, std::string* error) {
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // The temporary file lies in the target's directory because rename works only within one file
    // system. O_EXCL refuses a name that exists, and the next attempt number is tried.
    tmp = path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot create " + path;
    return false;
  }
  // A rebuilt index keeps the permissions the one it replaces was given.
  struct stat old {};
  bool ok = ::stat(path.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && write_all(fd, area);
  for (const Bytes& b : name_blocks) ok = ok && write_all(fd, b);
  for (const Bytes& b : data) ok = ok && write_all(fd, b);
  // The data has to be on disk before the rename, or a crash could leave the index's name on an
  // incomplete file.
  ok = ok && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    *error = "cannot write " + path;
    return false;
  }
  // The rename is kept over a crash only once the directory holding it is on disk too.
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

}  // namespace

// Works in the order the numbers allow: code tables, name blocks, header area, street data, then
// the names' pointers into that data. error must not be null, since each failure writes its text
// there.
bool GeoIndexWriter::write(const std::string& path, std::string* error) const {
  Codes codes;
  for (int t : kTables) codes.tables[t] = sorted_table(t);
  std::vector<std::string> names;
  for (const auto& [name, records] : streets_) names.push_back(name);
  std::sort(names.begin(), names.end(), collate_less);
  for (const std::string& n : names)
    if (n.size() > 79 || n.empty()) {
      *error = "street name too long or empty: " + n;
      return false;
    }
  // Name blocks: as many names as fit in two blocks each.
  std::vector<std::vector<std::size_t>> name_blocks;
  std::size_t fill = 4;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Four bytes for the street's position, then the name and its terminator; fill starts at 4 for
    // the block's own head. The sum must match the layout written near the end of this function.
    std::size_t need = 4 + names[i].size() + 1;
    if (name_blocks.empty() || fill + need > 2 * kGeoBlockSize) {
      name_blocks.emplace_back();
      fill = 4;
    }
    name_blocks.back().push_back(i);
    fill += need;
  }
  // Header area.
  Bytes area(128, 0);
  std::vector<std::pair<std::uint32_t, std::size_t>> dir;  // identifier, descriptor offset
  auto add_fixed_table = [&](int id) {
    const std::vector<std::string>& t = codes.tables[id];
    std::size_t k = 1;
    for (const std::string& s : t) k = std::max(k, s.size());
    std::size_t at = area.size();
    std::uint16_t w[13] = {};
    w[0] = static_cast<std::uint16_t>(id);
    w[1] = static_cast<std::uint16_t>(t.size());
    w[3] = 0;
    w[4] = static_cast<std::uint16_t>(k);
    w[6] = static_cast<std::uint16_t>(k);
    area.resize(at + 26);
    put_descriptor(area, at, w);
    for (const std::string& s : t) {
      Bytes rec(k, 0);
      std::memcpy(rec.data(), s.data(), s.size());
      area.insert(area.end(), rec.begin(), rec.end());
    }
    dir.emplace_back(id, at);
  };
  std::size_t first_name_block = 0;  // set once the area's size is known
  std::size_t street_desc = area.size();
  {
    std::uint16_t w[13] = {};
    w[0] = kGeoSubStreets;
    w[1] = static_cast<std::uint16_t>(name_blocks.size());
    w[4] = 2;  // offset-table entries of 2 bytes
    w[5] = kGeoFlagVariable | kGeoFlagOffsetTable | kGeoFlagShorter;
    w[7] = 2;  // fixed part: the name block's number
    w[12] = 4;
    area.resize(street_desc + 26);
    put_descriptor(area, street_desc, w);
    std::size_t table = area.size();
    area.resize(table + 2 * name_blocks.size());
    std::size_t end = 0;
    // The table holds where each entry ends. With the keys ABBEY and MAIN the entries take 7 and 6
    // bytes, so the ends are 7 and 13.
    for (std::size_t b = 0; b < name_blocks.size(); ++b) {
      std::string key = stripped(names[name_blocks[b][0]]);
      area.push_back(0);
      area.push_back(0);  // block number, set below
      area.insert(area.end(), key.begin(), key.end());
      end += 2 + key.size();
      set16(area, table + 2 * b, static_cast<std::uint32_t>(end));
    }
    dir.emplace_back(kGeoSubStreets, street_desc);
  }
  for (int t : kTables) add_fixed_table(t);
  std::size_t header_blocks = (area.size() + kGeoBlockSize - 1) / kGeoBlockSize;
  area.resize(header_blocks * kGeoBlockSize, 0);
  first_name_block = header_blocks;
  {
    // Block numbers can be filled in only now, as the fixed tables had to be in the area before
    // its size was known. A name block takes two file blocks, hence the step of 2, and from moves
    // along the ends stored above.
    std::size_t table = street_desc + 26;
    std::size_t body = table + 2 * name_blocks.size();
    std::size_t from = 0;
    for (std::size_t b = 0; b < name_blocks.size(); ++b) {
      set16(area, body + from, static_cast<std::uint32_t>(first_name_block + 2 * b));
      from = area[table + 2 * b] | (area[table + 2 * b + 1] << 8);
    }
  }
  std::memcpy(area.data() + 22, "(C)", 3);
  std::memcpy(area.data() + 25, "2026", 4);
  std::memcpy(area.data() + 29, " KART", 5);
  set16(area, 0, 1);
  set16(area, 2, static_cast<std::uint32_t>(type_));
  set16(area, 4, static_cast<std::uint32_t>(header_blocks));
  set16(area, 6, 64);
  set16(area, 8, static_cast<std::uint32_t>(dir.size()));
  set16(area, 10, static_cast<std::uint32_t>(convention_));
  area[34] = 0;  // record references of 2 bytes
  // The directory starts at 64 with 8 bytes an entry; the six tables end at 112, inside the 128
  // bytes reserved at the start. The offset goes before the identifier, the reverse of the pair.
  for (std::size_t k = 0; k < dir.size(); ++k) {
    set32(area, 64 + 8 * k, static_cast<std::uint32_t>(dir[k].second));
    set32(area, 64 + 8 * k + 4, dir[k].first);
  }
  // Street data after the name blocks.
  std::size_t first_data = first_name_block + 2 * name_blocks.size();
  std::vector<Bytes> data;
  std::size_t block = first_data, offset = 0;
  std::vector<std::pair<std::size_t, std::size_t>> where(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& records = streets_.at(names[i]);
    Bytes stream;
    for (std::size_t r = 0; r < records.size(); ++r) {
      Bytes rec = geoEncodeRecord(records[r], lookup_code, &codes);
      // Bit 15 of the length word marks a following record, so a length has to stay within 0x7FFF;
      // the second limit adds the 2 bytes of that word.
      if (rec.size() > 0x7FFF || rec.size() + 2 > kGeoHalfBuffer) {
        *error = "street record too long: " + names[i];
        return false;
      }
      // Re-read what was written with the decoders the geocoder uses.
      GeoSegmentRecord check;
      std::vector<std::int32_t> got(records[r].x.size());
      if (!geoDecodeRecordHeader(rec.data(), rec.size(), &check) ||
          check.points() != static_cast<std::int32_t>(records[r].x.size())) {
        *error = "street record does not read back: " + names[i];
        return false;
      }
      for (std::size_t p = 0; p < records[r].x.size(); p += kGeoArrayCapacity) {
        int n = static_cast<int>(std::min<std::size_t>(kGeoArrayCapacity, records[r].x.size() - p));
        for (int axis = 0; axis < 2; ++axis) {
          const auto& want = axis ? records[r].y : records[r].x;
          if (geoRecordPoints(check, static_cast<std::int32_t>(p), n, axis, got.data()) != n ||
              !std::equal(got.begin(), got.begin() + n, want.begin() + static_cast<std::ptrdiff_t>(p))) {
            *error = "street record points do not read back: " + names[i];
            return false;
          }
        }
      }
      if (!reads_back(records[r], check, codes)) {
        *error = "street record codes or addresses do not read back: " + names[i];
        return false;
      }
      put16(stream, static_cast<std::uint32_t>(rec.size() | (r + 1 < records.size() ? 0x8000 : 0)));
      stream.insert(stream.end(), rec.begin(), rec.end());
    }
    // A continued piece needs 4 bytes of head; with fewer than 8 left the street starts in the
    // next block, which also keeps room - 4 in lay_chain from wrapping below zero.
    if (kGeoBlockSize - offset < 8) {
      ++block;
      offset = 0;
    }
    where[i] = {block, offset};
    lay_chain(data, first_data, block, offset, stream);
  }
  // Block numbers were stored in 16-bit words; this limit on the total makes sure that none of
  // them was cut.
  if (first_data + data.size() > 0x7FFF) {
    *error = "index too large";
    return false;
  }
  std::vector<Bytes> nblocks;
  for (const auto& nb : name_blocks) {
    Bytes b(2 * kGeoBlockSize, 0);
    set16(b, 0, static_cast<std::uint32_t>(nb.size()));
    // The names follow the head of 4 bytes and the 4-byte entries: with 3 names the first starts
    // at 16.
    std::size_t at = 4 + 4 * nb.size();
    for (std::size_t k = 0; k < nb.size(); ++k) {
      set16(b, 4 + 4 * k, static_cast<std::uint32_t>(where[nb[k]].first));
      set16(b, 4 + 4 * k + 2, static_cast<std::uint32_t>(where[nb[k]].second));
      if (k + 1 == nb.size()) set16(b, 2, static_cast<std::uint32_t>(at));
      const std::string& n = names[nb[k]];
      std::memcpy(b.data() + at, n.data(), n.size());
      at += n.size() + 1;
    }
    nblocks.push_back(b);
  }
  return replace_file(path, area, nblocks, data, error);
}
