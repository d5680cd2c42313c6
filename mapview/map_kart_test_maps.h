// Test support: small Kart maps of named streets and landmarks, written by the map library's
// test writer as a map's geometry (".MAP") and attribute (".ANN") files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kartmap/mr_test_writer.h"

namespace karttest {

// The features of one map, in map world units (multiples of 256 keep them exact).
struct MapSpec {
  struct Line {
    std::vector<MrPoint> points;
    std::string name;
  };
  std::vector<Line> lines;
  std::vector<std::pair<MrPoint, std::string>> points;
};

// A line's points with the steps the file format can store (at most 127 stored units).
inline std::vector<MrPoint> dense(const std::vector<MrPoint>& line) {
  constexpr std::int32_t kStep = 16384;
  std::vector<MrPoint> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0) {
      const MrPoint a = line[i - 1], b = line[i];
      const std::int32_t n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / kStep;
      for (std::int32_t k = 1; k <= n; ++k)
        out.push_back({a.x + (b.x - a.x) / 256 * k / (n + 1) * 256, a.y + (b.y - a.y) / 256 * k / (n + 1) * 256});
    }
    out.push_back(line[i]);
  }
  return out;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Writes <dir>/<code>.MAP and .ANN: one leaf at level 0 (the level of detail of a view below a
// mile high) below a root at level 4, both with their origin at `origin` (in 256 world units),
// which must lie within about 8 million world units of every feature. Lines are major streets
// (class 1, road type 4), points landmarks (class 2100); each has its name as attribute 1.
inline void write_map(const std::string& dir, const std::string& code, const MapSpec& spec, MrPoint origin = {0, 0}) {
  mrtest::Node root;
  root.level = 4;
  root.ox = origin.x, root.oy = origin.y;
  mrtest::Node leaf;
  leaf.level = 0;
  leaf.ox = origin.x, leaf.oy = origin.y;
  std::vector<std::uint8_t> ann(8, 0);
  std::int32_t id = 1;
  auto named = [&](mrtest::Feature& f, const std::string& name) {
    f.id = id++;
    f.ann = static_cast<std::int32_t>(ann.size());
    mrtest::add_attributes(ann, {{1, name + std::string(1, '\0')}});
  };
  for (const MapSpec::Line& l : spec.lines) {
    mrtest::Feature f;
    named(f, l.name);
    f.cls = 1;
    f.flags = 4;  // the road type the style reads (item kind 4): a major street
    f.rings = {dense(l.points)};
    leaf.lines.push_back(f);
  }
  for (const auto& [p, name] : spec.points) {
    mrtest::Feature f;
    named(f, name);
    f.cls = 2100;
    f.rings = {{p}};
    leaf.points.push_back(f);
  }
  root.children.push_back(leaf);
  write_file(dir + "/" + code + ".MAP", mrtest::MapWriter(1).write(root));
  write_file(dir + "/" + code + ".ANN", ann);
}

}  // namespace karttest
