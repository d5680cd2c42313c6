// kvtool net: street networks into an environment file.
//   net import ENV CSV   nodes and links from a plain CSV (see the usage text)
//   net osm ENV IN.osm[.gz]   the street network of an OpenStreetMap extract
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "network/mtx_load.h"
#include "network/net_node.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/map/osm_network.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

// The carriage return is included so that CSV files with CRLF line ends parse like the others.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Empty fields between commas are kept and an empty one at the end is dropped: "a,,b" gives three
// fields, "a,b," two. An empty line gives none, so callers must test the size before they index.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, ',')) {
    while (!f.empty() && blank(f.back())) f.pop_back();
    while (!f.empty() && blank(f.front())) f.erase(f.begin());
    out.push_back(f);
  }
  return out;
}

// Control bytes (a NUL among them) would end up in keys and blank-looking IDs.
bool has_control(const std::string& s) {
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and count as
  // control bytes, and accented names would be refused.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Node lines and link ends both pass through here, so ab1 and AB1 become the same key, "AB1" and
// five blanks.
std::string pad8(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  s.resize(8, ' ');
  return s;
}

// The whole text must be a finite number: "12x", an empty field, inf and nan fail. *v is written
// even on failure, so use it only after a true result.
bool number(const std::string& s, double* v) {
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(*v);
}

// Works in stages: parse the whole CSV, join links to nodes in memory, look for nodes already
// stored, then write. An error in the CSV is thus found before the environment file is created or
// opened. Links may come before their nodes, as they are resolved after the last line.
int import(const std::string& env_path, const std::string& csv_path) {
  std::ifstream in(csv_path);
  if (!in) return kvtool::fail("cannot read " + csv_path);
  std::map<std::string, NodeRecord> nodes;
  // Distance is held in tenths and toll in hundredths, as the link slots take them. The line
  // number is kept because link errors are found after parsing has ended.
  struct Link {
    std::string from, to;
    std::int16_t distance, speed, toll;
    char type, road;
    int line;
  };
  std::vector<Link> links;
  std::string line;
  for (int no = 1; std::getline(in, line); ++no) {
    auto f = split(line);
    // Lines skipped here still advance the line number, so messages match the file.
    if (f.empty() || (f.size() == 1 && f[0].empty()) || f[0][0] == '#') continue;
    auto bad = [&](const std::string& why) {
      return kvtool::fail(csv_path + ":" + std::to_string(no) + ": " + why);
    };
    for (const std::string& field : f)
      if (has_control(field)) return bad("control character in a field");
    double a, b, c;
    if (f[0] == "N" || f[0] == "n") {
      if (f.size() != 4 || f[1].empty() || f[1].size() > 8 || !number(f[2], &a) || !number(f[3], &b))
        return bad("expected N,id,latitude,longitude");
      if (std::fabs(a) > 90 || std::fabs(b) > 180) return bad("coordinate out of range");
      NodeRecord n;
      std::memcpy(n.id, pad8(f[1]).data(), 8);
      net_node_defaults(n);
      // Coordinates are kept in ten-thousandths of a degree: latitude 41.8781 becomes 418781, and
      // longitude -87.6298 becomes 876298 after the sign change.
      n.latitude = static_cast<std::int32_t>(std::lround(a * 10000));
      n.longitude = static_cast<std::int32_t>(std::lround(-b * 10000));  // stored positive west
      // emplace keeps the first entry and reports the second. IDs that differ in case alone count
      // as the same node.
      if (!nodes.emplace(pad8(f[1]), n).second) return bad("node given twice");
    } else if (f[0] == "L" || f[0] == "l") {
      // The upper limit comes from the 16-bit field: 3276.7 in tenths is 32767, its largest value.
      if (f.size() < 5 || f.size() > 7 || !number(f[3], &a) || a < 0 || a > 3276.7)
        return bad("expected L,from,to,distance,speed-or-type[,road type[,toll]]");
      Link l{pad8(f[1]), pad8(f[2]), static_cast<std::int16_t>(std::lround(a * 10)), 0, 0, ' ', ' ', no};
      // Length tells a link type from a speed: "5" is type 5, while "5.0" falls through to the
      // number test and is speed 5. A "0" fails both.
      if (f[4].size() == 1 && (f[4] == "B" || (f[4][0] >= '1' && f[4][0] <= '9'))) {
        l.type = f[4][0];
      } else if (number(f[4], &b) && b >= 1 && b <= 999) {
        // The fraction is dropped, so 55.9 is stored as 55.
        l.speed = static_cast<std::int16_t>(b);
      } else {
        return bad("speed must be 1..999 or a link type 1..9 or B");
      }
      // An empty road field leaves the blank of a standard link, which lets a toll follow without
      // a road type.
      if (f.size() > 5 && !f[5].empty()) {
        if (f[5] != "O" && f[5] != "D") return bad("road type must be O, D or empty");
        l.road = f[5][0];
      }
      if (f.size() > 6 && (!number(f[6], &c) || c < 0 || c > 300))
        return bad("toll must be 0..300.00");
      if (f.size() > 6) l.toll = static_cast<std::int16_t>(std::lround(c * 100));
      links.push_back(l);
    } else {
      return bad("lines start with N or L");
    }
  }
  // getline stops alike at the end of the file and on a read error; this test keeps a partly read
  // CSV from being imported.
  if (in.bad()) return kvtool::fail("cannot read " + csv_path);
  // Adds one direction of a link to a node. It returns false for a link already there and for a
  // full node, which is why the callers' message names both causes.
  auto place = [&](NodeRecord& n, const Link& l, const std::string& to, bool reverse) -> bool {
    if (net_find_link_slot(n, to.data()).found || net_count_links(n) == kNodeLinkSlots) return false;
    NetSlotFind s = net_insert_link_slot(n, to.data());
    if (!s.found) return false;
    LinkSlot& slot = n.links[s.index];
    slot.road_type = l.road;
    slot.distance = l.distance;
    slot.speed = l.speed;
    slot.toll = l.toll;
    slot.link_type = l.type;
    (void)reverse;
    return true;
  };
  for (const Link& l : links) {
    auto fa = nodes.find(l.from), fb = nodes.find(l.to);
    std::string where = csv_path + ":" + std::to_string(l.line) + ": ";
    if (fa == nodes.end() || fb == nodes.end()) return kvtool::fail(where + "link between unknown nodes");
    if (l.from == l.to) return kvtool::fail(where + "a node cannot link to itself");
    if (!place(fa->second, l, l.to, false))
      return kvtool::fail(where + "link given twice or node " + l.from + " has seven links");
    // Unless the road is one-way, the same values go into the other node as a link back. Listing
    // A,B and then B,A as dual-way links therefore fails as given twice, while two one-way lines
    // are accepted.
    if (l.road != 'O' && !place(fb->second, l, l.from, true))
      return kvtool::fail(where + "link given twice or node " + l.to + " has seven links");
  }
  if (!std::filesystem::exists(env_path) && kf_create_host(env_path.c_str(), 1024, 16) != 0)
    return kvtool::fail("cannot create " + env_path);
  KeyedFile* env = kf_open_host(env_path.c_str(), kKfNormal);
  if (!env) return kvtool::fail("cannot open " + env_path);
  // The links of a node already there would lose their reverse links when it was written over,
  // so the import only adds nodes; nothing is written when one exists.
  for (const auto& [id, n] : nodes) {
    // The read gets a copy as its buffer, so the parsed node stays intact for the write pass.
    NodeRecord probe = n;
    if (rec_access('n', 'r', env, &probe, 9, 9) > 0) {
      kf_close(env);
      return kvtool::fail("node " + id + " is already in " + env_path + "; nothing imported");
    }
  }
  int written = 0;
  for (auto& [id, n] : nodes) {
    NodeRecord copy = n;
    if (rec_access('n', 'w', env, &copy, 9, 0) != 0) {
      kf_close(env);
      return kvtool::fail("writing node " + id + " failed");
    }
    ++written;
  }
  kf_close(env);
  // Counts the link lines of the CSV, not the slots filled: a dual-way link fills two slots and
  // counts once.
  std::printf("%d nodes, %zu links written to %s\n", written, links.size(), env_path.c_str());
  return 0;
}

// The extract is read before the environment is created, so an unreadable extract leaves no new
// file. The environment must exist before its distance unit is asked for, and the unit must be
// known before the network is built.
int import_osm(const std::string& env_path, const std::string& extract) {
  osm::Data data;
  std::string error;
  if (!osm::read(extract, data, error)) return kvtool::fail(error);
  if (!std::filesystem::exists(env_path) && kf_create_host(env_path.c_str(), 1024, 16) != 0)
    return kvtool::fail("cannot create " + env_path);
  const bool km = osmnet::environment_in_kilometres(env_path);
  osmnet::Network net;
  if (!osmnet::build(data, km, net, error)) return kvtool::fail(error);
  if (!osmnet::write(env_path, net.nodes, error)) return kvtool::fail(error);
  std::printf("%zu nodes, %ld link slots (%ld one-way) from %ld ways written to %s; %ld links split, %ld left out "
              "(a node holds seven)\n",
              net.nodes.size(), net.links, net.one_way, net.ways, env_path.c_str(), net.split, net.left_out);
  return 0;
}

int run(const kvtool::Args& a) {
  if (a.size() == 3 && a[0] == "import") return import(a[1], a[2]);
  if (a.size() == 3 && a[0] == "osm") return import_osm(a[1], a[2]);
  return kvtool::fail("usage: net import ENV CSV | net osm ENV IN.osm[.gz]");
}

}  // namespace

KVTOOL_GROUP(net, "net",
             "net import ENV CSV          nodes and links into an environment file. CSV lines:\n"
             "                              N,id,latitude,longitude        (degrees, east positive)\n"
             "                              L,from,to,distance,speed-or-type[,road[,toll]]\n"
             "                            distance in miles or km (one decimal), speed 1..999 or a\n"
             "                            link type 1..9 or B (barrier; one digit is a link type,\n"
             "                            5.0 is speed 5); road O one-way (stored in\n"
             "                            the from-node only), D dual-way or empty standard (stored\n"
             "                            in both nodes); toll 0..300.00; '#' starts a comment\n"
             "net osm ENV IN.osm[.gz]     the driveable ways of an OpenStreetMap extract as nodes (their\n"
             "                            intersections and ends) and links, one-way streets kept, in\n"
             "                            the environment's distance unit",
             run);
