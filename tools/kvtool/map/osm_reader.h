// OpenStreetMap XML extracts (".osm" or gzip-compressed ".osm.gz") read for kvtool's map and
// network builders: node positions, the tagged nodes, the ways and the relations, with only
// the tags the builders look at. The file is streamed through expat in blocks; only the parsed
// data is kept.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace osm {

using Tags = std::vector<std::pair<std::string, std::string>>;

// The value of a tag, or "" when the element has none.
const std::string& tag(const Tags& tags, const char* key);

struct Point {
  std::int32_t lat = 0;  // 1/10000 degree
  std::int32_t lon = 0;  // 1/10000 degree, positive west (the desk's world coordinates)
};

struct TaggedNode {
  std::int64_t id = 0;
  Point at;
  Tags tags;
};

struct Way {
  std::int64_t id = 0;
  std::vector<std::int64_t> refs;
  Tags tags;
};

struct Member {
  char type = 'n';  // 'n' node, 'w' way, 'r' relation
  std::int64_t ref = 0;
  std::string role;
};

struct Relation {
  std::int64_t id = 0;
  std::vector<Member> members;
  Tags tags;
};

struct Data {
  std::unordered_map<std::int64_t, Point> nodes;  // every node's position
  std::vector<TaggedNode> tagged;                 // nodes that carry a kept tag
  std::vector<Way> ways;
  std::vector<Relation> relations;
};

// Reads an extract. false with `error` set when the file cannot be read, is not valid XML or
// gzip, or holds a node without a sound position.
bool read(const std::string& host_path, Data& out, std::string& error);
// The same from a text in memory (tests).
bool parse(const std::string& xml, Data& out, std::string& error);

// Upper-case ASCII of a UTF-8 name: accented Latin letters lose their accents, the Catalan
// middle dot and other marks are dropped, runs of blanks become one and the ends are trimmed.
std::string fold_name(const std::string& utf8);

}  // namespace osm
