// Writes small Kart map files for the tests and fuzz seeds: a tree of records with point, line
// and area features given in decoded units, their attribute file and a catalogue.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "kartmap/mr_map.h"

namespace mrtest {

// Coordinates are in decoded units and are encoded only when written. rings must hold at least one
// ring, and a point's first ring at least one point, because feature() reads them without a check.
struct Feature {
  std::vector<std::vector<MrPoint>> rings;  // a point or line: one ring; an area: outer, inners
  std::vector<std::vector<std::uint16_t>> index_parts;  // format 2 areas
  // Looked at for areas only. When false, just rings[0] is written, though box_of still counts the
  // points of the other rings.
  bool ring_table = false;                  // an area's rings through a ring table
  std::int32_t id = 0;
  std::int16_t cls = 0;
  std::uint8_t type = 0, flags = 0;
  std::int32_t ann = 0;                     // attribute offset
};

// One record of the tree. A stored coordinate step is 2^(level + 8) decoded units, so each level
// doubles the grid; ox and oy count in units of 256 decoded ones.
struct Node {
  int level = 0;
  std::int32_t ox = 0, oy = 0;
  std::vector<Feature> points, lines, areas;
  std::vector<Node> children;
};

// Low byte first, whatever the host's order; bits above 16 are dropped silently. The two bytes
// must already exist, since nothing here grows the buffer.
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF), put16(b, at + 2, v >> 16);
}
inline void add16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.resize(b.size() + 2);
  put16(b, b.size() - 2, v);
}

// The stored value of a decoded coordinate in a record of origin o and level s.
inline std::uint16_t encode(std::int32_t v, std::int32_t o, int s) {
  // The origin is first rounded down to the record's grid. With o = 1000, s = 2 and v = 261120: os
  // = 250, orr = 1000, d = (261120 - 256000) >> 10 = 5, giving 255. The origin terms cancel, so
  // this equals the low 16 bits of v >> (s + 8), rounded down.
  const std::int32_t os = o >> s;
  const std::int64_t orr = static_cast<std::int64_t>(os) << s;
  const std::int64_t d = (static_cast<std::int64_t>(v) - orr * 256) >> (s + 8);
  return static_cast<std::uint16_t>(os + d);
}

// Widens b by the points of n and its whole subtree. The caller must start with an inverted box
// (min at INT32_MAX, max at INT32_MIN); it stays inverted if there are no points, which stored_box
// tests for.
inline void box_of(const Node& n, MrWindow& b) {
  auto add = [&](const MrPoint& p) {
    b.x_min = std::min(b.x_min, p.x), b.y_min = std::min(b.y_min, p.y);
    b.x_max = std::max(b.x_max, p.x), b.y_max = std::max(b.y_max, p.y);
  };
  for (const auto* list : {&n.points, &n.lines, &n.areas})
    for (const Feature& f : *list)
      for (const auto& r : f.rings)
        for (const MrPoint& p : r) add(p);
  for (const Node& c : n.children) box_of(c, b);
}

class MapWriter {
 public:
  explicit MapWriter(int format) : format_(format) {}
  std::vector<std::uint8_t> write(const Node& root) {
    out_.clear();
    // The root must be at 0 with no parent. The header bytes below are patched afterwards because
    // place() copies a whole record over them.
    place(root, 0, -1);
    // The format byte in the root header's unread byte 7.
    put16(out_, 2, 1);
    out_[7] = static_cast<std::uint8_t>(format_);
    return out_;
  }

 private:
  // The first point takes four bytes as absolute values and each later one two bytes as signed
  // steps, so four points take 10 bytes. Steps are taken between encoded values, so rounding
  // doesn't build up along the ring.
  std::vector<std::uint8_t> points_of(const std::vector<MrPoint>& ring, const Node& n) {
    std::vector<std::uint8_t> b;
    std::uint16_t lx = 0, ly = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::uint16_t x = encode(ring[i].x, n.ox, n.level), y = encode(ring[i].y, n.oy, n.level);
      if (i == 0) {
        add16(b, x), add16(b, y);
      } else {
        // The 16-bit cast lets a step cross the wrap of the stored range: from 65535 to 2 gives 3,
        // not -65533.
        const int dx = static_cast<std::int16_t>(x - lx), dy = static_cast<std::int16_t>(y - ly);
        if (dx < -128 || dx > 127 || dy < -128 || dy > 127) throw std::runtime_error("step too long");
        b.push_back(static_cast<std::uint8_t>(dx)), b.push_back(static_cast<std::uint8_t>(dy));
      }
      lx = x, ly = y;
    }
    return b;
  }

  // One feature record and the data after it (point data, ring table, index parts).
  std::vector<std::uint8_t> feature(const Feature& f, const Node& n, int kind) {
    const bool f2area = format_ == 2 && kind == 4;
    std::vector<std::uint8_t> b(f2area ? 36 : 16, 0);
    put32(b, 4, static_cast<std::uint32_t>(f.ann));
    put32(b, 8, static_cast<std::uint32_t>(f.id));
    put16(b, 12, static_cast<std::uint16_t>(f.cls));
    b[14] = f.type;
    b[15] = f.flags;
    if (kind == 1) {
      put16(b, 0, encode(f.rings[0][0].x, n.ox, n.level));
      put16(b, 2, encode(f.rings[0][0].y, n.oy, n.level));
      return b;
    }
    if (f2area) {
      MrWindow box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (const MrPoint& p : f.rings[0]) {
        box.x_min = std::min(box.x_min, p.x), box.y_min = std::min(box.y_min, p.y);
        box.x_max = std::max(box.x_max, p.x), box.y_max = std::max(box.y_max, p.y);
      }
      // This box is in full decoded units, ordered x min, x max, y min, y max, unlike the 16-bit
      // boxes of stored_box.
      put32(b, 16, static_cast<std::uint32_t>(box.x_min));
      put32(b, 20, static_cast<std::uint32_t>(box.x_max));
      put32(b, 24, static_cast<std::uint32_t>(box.y_min));
      put32(b, 28, static_cast<std::uint32_t>(box.y_max));
      // One index above 255 makes the indices of all parts 16-bit, flagged by the top bit of the
      // part count. The part sizes are 16-bit either way.
      const bool wide = [&] {
        for (const auto& part : f.index_parts)
          for (std::uint16_t i : part)
            if (i > 255) return true;
        return false;
      }();
      put16(b, 34, static_cast<std::uint32_t>(f.index_parts.size()) | (wide ? 0x8000u : 0u));
      for (const auto& part : f.index_parts) {
        add16(b, static_cast<std::uint32_t>(part.size()));
        for (std::uint16_t i : part) {
          if (wide) add16(b, i);
          else b.push_back(static_cast<std::uint8_t>(i));
        }
      }
    }
    // Taken after the index parts, which sit between the header and the points: one part of three
    // narrow indices gives 36 + 2 + 3 = 41.
    const std::size_t data = b.size();
    put16(b, 0, static_cast<std::uint32_t>(data));
    if (kind == 4 && f.ring_table) {
      // The top bit tells that the count is of rings, with a table first, and not of points.
      put16(b, 2, 0x8000u | static_cast<std::uint32_t>(f.rings.size()));
      const std::size_t table = b.size();
      b.resize(b.size() + 4 * f.rings.size());
      for (std::size_t k = 0; k < f.rings.size(); ++k) {
        const std::vector<std::uint8_t> p = points_of(f.rings[k], n);
        // Each offset counts from its own entry. With a 16-byte header and two rings, the first of
        // four points: entry 0 at 16 gets 24 - 16 = 8, entry 1 at 20 gets 34 - 20 = 14.
        put16(b, table + 4 * k, static_cast<std::uint32_t>(b.size() - (table + 4 * k)));
        put16(b, table + 4 * k + 2, static_cast<std::uint32_t>(f.rings[k].size()));
        b.insert(b.end(), p.begin(), p.end());
      }
    } else {
      put16(b, 2, static_cast<std::uint32_t>(f.rings[0].size()));
      const std::vector<std::uint8_t> p = points_of(f.rings[0], n);
      b.insert(b.end(), p.begin(), p.end());
    }
    // The total length, known only now; these records vary in size and are laid end to end.
    if (f2area) put16(b, 32, static_cast<std::uint32_t>(b.size()));
    return b;
  }

  // A record at `at` of the output; returns its length. Children follow it.
  std::uint16_t place(const Node& n, std::size_t at, std::int64_t parent) {
    // Features are laid out one after the other per kind; in format 1 each record is 16 bytes,
    // its data (point data and the rest) after all the records of the kind.
    std::vector<std::uint8_t> body;
    std::uint16_t kind_at[3] = {}, counts[3] = {};
    const std::size_t items = 1 + n.children.size();
    // A 42-byte header, then 14 bytes per item: offset (4), length (2) and box (8).
    const std::size_t head = 42 + items * 14;
    const std::vector<Feature>* lists[3] = {&n.points, &n.lines, &n.areas};
    for (int k = 0; k < 3; ++k) {
      const int kind = k == 0 ? 1 : k == 1 ? 2 : 4;
      kind_at[k] = static_cast<std::uint16_t>(head + body.size());
      counts[k] = static_cast<std::uint16_t>(lists[k]->size());
      std::vector<std::vector<std::uint8_t>> recs;
      for (const Feature& f : *lists[k]) recs.push_back(feature(f, n, kind));
      // Lines take the fixed-size path in format 2 as well.
      const bool variable = format_ == 2 && kind == 4;
      if (variable || kind == 1) {
        for (auto& r : recs) body.insert(body.end(), r.begin(), r.end());
      } else {
        // Fixed 16-byte records first, their data after them: the offsets at 0 move on. Ring
        // table offsets are relative to their entries, which move with the data.
        std::vector<std::uint8_t> data;
        for (std::size_t i = 0; i < recs.size(); ++i) {
          std::vector<std::uint8_t>& r = recs[i];
          // feature() put the data right behind its own 16 bytes; this is how much further away it
          // ends up. For two records, the first with 10 data bytes, the moves are 16 and 10, so
          // the offsets become 32 and 26, reaching bytes 32 and 42 of the block.
          const std::size_t moved = recs.size() * 16 + data.size() - i * 16 - 16;
          put16(r, 0, static_cast<std::uint32_t>(u16(r, 0) + moved));
          data.insert(data.end(), r.begin() + 16, r.end());
          body.insert(body.end(), r.begin(), r.begin() + 16);
        }
        body.insert(body.end(), data.begin(), data.end());
      }
    }
    const std::size_t length = head + body.size();
    // Also catches offsets and counts already cut to 16 bits above, as none of them can exceed the
    // length of the record holding them.
    if (length > 65535) throw std::runtime_error("record too long");
    if (out_.size() < at + length) out_.resize(at + length);
    std::vector<std::uint8_t> r(length, 0);
    put16(r, 0, static_cast<std::uint32_t>(length));
    r[6] = static_cast<std::uint8_t>(n.level);
    r[8] = 1;  // item 0 is the parent link
    put16(r, 10, kind_at[0]), put16(r, 12, kind_at[1]), put16(r, 14, kind_at[2]);
    put16(r, 16, 42);
    put16(r, 18, counts[0]), put16(r, 20, counts[1]), put16(r, 22, counts[2]);
    put16(r, 24, static_cast<std::uint32_t>(items));
    put32(r, 26, static_cast<std::uint32_t>(n.ox)), put32(r, 30, static_cast<std::uint32_t>(n.oy));
    MrWindow b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    box_of(n, b);
    stored_box(r, 34, b, n);
    put32(r, 42, static_cast<std::uint32_t>(parent < 0 ? 0 : parent));
    std::copy(body.begin(), body.end(), r.begin() + static_cast<std::ptrdiff_t>(head));
    // Must come before the children: their items are patched straight into out_, and a later copy
    // of r would wipe them.
    std::copy(r.begin(), r.end(), out_.begin() + static_cast<std::ptrdiff_t>(at));
    // The children after it, their items filled in as they are placed.
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      // The end of the output, so each child lands behind the whole subtree of the sibling before
      // it. The length returned covers the child's own record only.
      const std::size_t child_at = out_.size();
      const std::uint16_t child_len = place(n.children[i], child_at, static_cast<std::int64_t>(at));
      const std::size_t item = at + 42 + (i + 1) * 14;
      put32(out_, item, static_cast<std::uint32_t>(child_at));
      put16(out_, item + 4, child_len);
      MrWindow cb{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      box_of(n.children[i], cb);
      std::vector<std::uint8_t> tmp(8);
      // Encoded with the parent's origin and level, not the child's, as the item belongs to the
      // parent's record.
      stored_box(tmp, 0, cb, n);
      std::copy(tmp.begin(), tmp.end(), out_.begin() + static_cast<std::ptrdiff_t>(item + 6));
    }
    return static_cast<std::uint16_t>(length);
  }

  static std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
  }
  static void stored_box(std::vector<std::uint8_t>& b, std::size_t at, const MrWindow& w, const Node& n) {
    // With no points the box bytes stay zero.
    if (w.x_min > w.x_max) return;
    put16(b, at, encode(w.x_min, n.ox, n.level));
    put16(b, at + 2, encode(w.y_min, n.oy, n.level));
    // encode rounds down, so the maximum goes one step up to keep the box around its points: at
    // level 0, x from 100 to 700 is stored as 0 and 3, and 3 * 256 = 768.
    put16(b, at + 4, encode(w.x_max, n.ox, n.level) + 1u);
    put16(b, at + 6, encode(w.y_max, n.oy, n.level) + 1u);
  }

  // Only the value 2 changes the layout, and only for areas.
  int format_;
  std::vector<std::uint8_t> out_;
};

// An attribute record: (type, data) items and the end item.
inline void add_attributes(std::vector<std::uint8_t>& ann, const std::vector<std::pair<int, std::string>>& items) {
  for (const auto& [type, data] : items) {
    add16(ann, static_cast<std::uint32_t>(data.size() + 4));
    add16(ann, static_cast<std::uint32_t>(type));
    ann.insert(ann.end(), data.begin(), data.end());
  }
  add16(ann, 0), add16(ann, 0);
}

inline std::vector<std::uint8_t> catalogue(const std::vector<MapCatalogueEntry>& entries) {
  std::vector<std::uint8_t> b(4, 0);
  put16(b, 2, static_cast<std::uint32_t>(entries.size()));
  for (const MapCatalogueEntry& e : entries) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&e);
    // Entries are copied as they lie in memory, so the struct's layout, padding and the host's
    // byte order go into the output.
    b.insert(b.end(), p, p + sizeof e);
  }
  return b;
}

}  // namespace mrtest
