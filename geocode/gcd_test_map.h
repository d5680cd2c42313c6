// Small street map files for the tests: street ('d') and city ('b') index records written
// group by group, every group coded in full so each decodes the same from any state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "geocode/street_record.h"
#include "records/kf.h"

namespace gcd_testing {

struct Entry {
  std::string name;  // name text, up to 20 characters
  std::uint8_t type = 0, prefix = 0, suffix = 0;
  char feature = ' ';
  std::string from_a, to_a, from_b, to_b;  // house numbers as text, blank for none
  std::int32_t zip_a = 0, zip_b = 0;
  std::int32_t lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
};

// A segment of a street of type `type` at (lat, lon), 10 units north and 20 east, numbered
// from..from+98 (even) and from+1..from+99 (odd), ZIP 12345.
inline Entry numbered(const std::string& name, std::uint8_t type, std::int32_t lat, std::int32_t lon, int from) {
  Entry e;
  e.name = name;
  e.type = type;
  e.from_a = std::to_string(from);
  e.to_a = std::to_string(from + 98);
  e.from_b = std::to_string(from + 1);
  e.to_b = std::to_string(from + 99);
  e.zip_a = e.zip_b = 12345;
  e.lat1 = lat;
  e.lon1 = lon;
  e.lat2 = lat + 10;
  e.lon2 = lon - 20;
  return e;
}

inline std::string key_of(const std::string& name) {
  StreetRecord r;
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, name.data(), std::min<std::size_t>(name.size(), kStreetNameLength));
  gcd_normalize_street(r);
  return std::string(r.name_key, kStreetNameLength);
}

inline void put24(std::vector<std::uint8_t>& b, std::int32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 16));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

inline void put_text(std::vector<std::uint8_t>& b, std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  b.push_back(static_cast<std::uint8_t>(t.size()));
  b.insert(b.end(), t.begin(), t.end());
}

inline std::vector<std::uint8_t> group(const Entry& e) {
  std::vector<std::uint8_t> g;
  g.push_back(64 | 8 | 4 | 3);
  put_text(g, e.name.substr(0, kStreetNameLength));
  g.insert(g.end(), {e.type, static_cast<std::uint8_t>(e.prefix << 4 | e.suffix), static_cast<std::uint8_t>(e.feature), 0, 0});
  put24(g, e.lat1);
  put24(g, e.lon1);
  g.push_back(128 | 1 | 2);
  put24(g, e.zip_a);
  put24(g, e.zip_b);
  g.push_back(192 | 0 << 2 | 3);
  for (const std::string* t : {&e.from_a, &e.to_a, &e.from_b, &e.to_b}) put_text(g, *t);
  put24(g, e.lat2);
  put24(g, e.lon2);
  return g;
}

// Writes the entries of `kind` sorted by name key, `per_block` groups to an index record.
inline void write_index(KeyedFile* f, char kind, std::vector<Entry> entries, std::size_t per_block) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return key_of(a.name) < key_of(b.name); });
  int block = 0;
  for (std::size_t i = 0; i < entries.size(); i += per_block, ++block) {
    const std::size_t j = std::min(entries.size(), i + per_block);
    std::vector<std::uint8_t> rec(8, 0);
    rec[0] = static_cast<std::uint8_t>(kind);
    const std::string last = key_of(entries[j - 1].name);
    std::memcpy(rec.data() + 1, last.data(), 5);
    rec[6] = static_cast<std::uint8_t>(block >> 8);
    rec[7] = static_cast<std::uint8_t>(block);
    for (std::size_t k = i; k < j; ++k) {
      const auto g = group(entries[k]);
      rec.insert(rec.end(), g.begin(), g.end());
    }
    rec.push_back(0);
    kf_write(f, rec.data(), 8, static_cast<int>(rec.size()));
  }
}

}  // namespace gcd_testing
