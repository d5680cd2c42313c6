#include "tools/kvtool/map/osm_network.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "network/net_node.h"
#include "platform/dos/dos_test_util.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "tools/kvtool/map/map_fixture.h"

namespace {

// A crossing of two streets (1-2-3 and 4-2-5), a one-way street 3-6, a one-way 6-7 drawn against its traffic, a
// second way between 1 and 2 (which must be split), a footway 5-7 and a roundabout 7-8-9-7.
const char kTown[] = R"(<?xml version='1.0' encoding='UTF-8'?>
<osm version="0.6">
  <node id="1" lat="42.5000" lon="1.5000"/>
  <node id="2" lat="42.5000" lon="1.5100"/>
  <node id="3" lat="42.5000" lon="1.5200"/>
  <node id="4" lat="42.5100" lon="1.5100"/>
  <node id="5" lat="42.4900" lon="1.5100"/>
  <node id="6" lat="42.5100" lon="1.5200"/>
  <node id="7" lat="42.5200" lon="1.5200"/>
  <node id="8" lat="42.5250" lon="1.5250"/>
  <node id="9" lat="42.5250" lon="1.5150"/>
  <node id="10" lat="42.4950" lon="1.5100"/>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Major"/></way>
  <way id="101"><nd ref="4"/><nd ref="2"/><nd ref="5"/><tag k="highway" v="primary"/><tag k="maxspeed" v="50"/></way>
  <way id="102"><nd ref="3"/><nd ref="6"/><tag k="highway" v="tertiary"/><tag k="oneway" v="yes"/></way>
  <way id="103"><nd ref="7"/><nd ref="6"/><tag k="highway" v="tertiary"/><tag k="oneway" v="-1"/></way>
  <way id="104"><nd ref="1"/><nd ref="10"/><nd ref="2"/><tag k="highway" v="service"/></way>
  <way id="105"><nd ref="5"/><nd ref="7"/><tag k="highway" v="footway"/></way>
  <way id="106"><nd ref="7"/><nd ref="8"/><nd ref="9"/><nd ref="7"/><tag k="highway" v="unclassified"/>
    <tag k="junction" v="roundabout"/></way>
</osm>
)";

const NodeRecord* at(const osmnet::Network& net, std::int32_t lat, std::int32_t lon) {
  for (const auto& [id, n] : net.nodes)
    if (n.latitude == lat && n.longitude == lon) return &n;
  return nullptr;
}

const LinkSlot* link(const NodeRecord& from, const NodeRecord& to) {
  const NetSlotFind f = net_find_link_slot(from, to.id);
  return f.found ? &from.links[f.index] : nullptr;
}

// What every network the import writes must be: links to nodes it holds, one link per pair of
// nodes and direction, the reverse of every two-way link with the same distance, at most seven.
void expect_sound(const osmnet::Network& net) {
  for (const auto& [id, n] : net.nodes) {
    std::set<std::string> to;
    for (int k = 0; k < net_count_links(n); ++k) {
      const LinkSlot& s = n.links[k];
      const std::string far(s.to_node, 8);
      EXPECT_TRUE(to.insert(far).second) << id << " twice to " << far;
      ASSERT_TRUE(net.nodes.count(far)) << id << " to a node not there: " << far;
      EXPECT_GE(s.distance, 1);
      if (s.road_type == 'O') continue;
      const LinkSlot* back = link(net.nodes.at(far), n);
      ASSERT_NE(back, nullptr) << id << " - " << far << " has no way back";
      EXPECT_EQ(back->distance, s.distance);
    }
  }
}

TEST(OsmNetwork, CrossingsBecomeNodesAndOneWayStreetsStayOneWay) {
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::parse(kTown, d, error)) << error;
  osmnet::Network net;
  ASSERT_TRUE(osmnet::build(d, true, net, error)) << error;
  expect_sound(net);
  // The nodes: the ends 1, 3, 4, 5, 6, 7, the crossing 2, the split point of the second 1-2 (at
  // 10); the roundabout (7-8-9-7 ends where it starts) is split twice: at 9, and 9-7 again
  // (7-9 is taken) at a point made in its middle. The footway adds none.
  const NodeRecord* n1 = at(net, 425000, -15000);
  const NodeRecord* n2 = at(net, 425000, -15100);
  const NodeRecord* n3 = at(net, 425000, -15200);
  const NodeRecord* n4 = at(net, 425100, -15100);
  const NodeRecord* n6 = at(net, 425100, -15200);
  const NodeRecord* n7 = at(net, 425200, -15200);
  const NodeRecord* n10 = at(net, 424950, -15100);
  for (const NodeRecord* n : {n1, n2, n3, n4, n6, n7, n10}) ASSERT_NE(n, nullptr);
  EXPECT_EQ(net.ways, 6);  // the footway is left out
  EXPECT_EQ(net.split, 3);
  EXPECT_EQ(net.left_out, 0);

  // 1-2 is 0.01 degree of longitude at 42.5 degrees north: 0.82 km, stored as 8 tenths.
  const LinkSlot* a = link(*n1, *n2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->distance, 8);
  EXPECT_EQ(std::string(a->name, 12), "CARRER MAJOR");
  EXPECT_EQ(a->link_type, '3');
  // A speed of its own replaces the link type.
  const LinkSlot* p = link(*n4, *n2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->speed, 50);
  EXPECT_EQ(p->link_type, ' ');
  // One-way: 3 to 6 only, and 6 to 7 only (its way is drawn from 7, against the traffic).
  ASSERT_NE(link(*n3, *n6), nullptr);
  EXPECT_EQ(link(*n3, *n6)->road_type, 'O');
  EXPECT_EQ(link(*n6, *n3), nullptr);
  ASSERT_NE(link(*n6, *n7), nullptr);
  EXPECT_EQ(link(*n7, *n6), nullptr);
  // The second way between 1 and 2 runs through its interior point.
  EXPECT_NE(link(*n1, *n10), nullptr);
  EXPECT_NE(link(*n10, *n2), nullptr);
  EXPECT_EQ(link(*n1, *n3), nullptr);
  // The roundabout is one-way all round.
  int one_way = 0;
  for (const auto& [id, n] : net.nodes)
    for (int k = 0; k < net_count_links(n); ++k) one_way += n.links[k].road_type == 'O';
  EXPECT_EQ(one_way, net.one_way);
  EXPECT_GE(net.one_way, 2 + 3);
}

TEST(OsmNetwork, AnExtractWithoutRoadsIsRefused) {
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::parse(R"(<osm><node id="1" lat="1" lon="1"/><node id="2" lat="1" lon="1.1"/>
    <way id="3"><nd ref="1"/><nd ref="2"/><tag k="highway" v="footway"/></way></osm>)",
                         d, error));
  osmnet::Network net;
  EXPECT_FALSE(osmnet::build(d, false, net, error));
  EXPECT_FALSE(error.empty());
}

TEST(OsmNetwork, WrittenOnceInBatchesAndNeverOverANetwork) {
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::parse(kTown, d, error)) << error;
  osmnet::Network net;
  ASSERT_TRUE(osmnet::build(d, false, net, error)) << error;
  dos::testing::TempDir dir;
  const std::string env = dir.path() + "/T.ENV";
  ASSERT_EQ(kf_create_host(env.c_str(), 1024, 16), 0);
  EXPECT_FALSE(osmnet::environment_in_kilometres(env));
  ASSERT_TRUE(osmnet::write(env, net.nodes, error)) << error;
  KeyedFile* f = kf_open_host(env.c_str(), kKfReadOnly);
  ASSERT_NE(f, nullptr);
  for (const auto& [id, n] : net.nodes) {
    NodeRecord back;
    std::memcpy(back.id, id.data(), 8);
    ASSERT_GT(rec_access('n', 'r', f, &back, 9, 9), 0) << id;
    EXPECT_EQ(back.latitude, n.latitude);
    EXPECT_EQ(back.longitude, n.longitude);
    ASSERT_EQ(net_count_links(back), net_count_links(n)) << id;
    for (int k = 0; k < net_count_links(n); ++k) {
      EXPECT_EQ(std::memcmp(back.links[k].to_node, n.links[k].to_node, 8), 0) << id;
      EXPECT_EQ(back.links[k].distance, n.links[k].distance) << id;
      EXPECT_EQ(back.links[k].road_type, n.links[k].road_type) << id;
    }
  }
  kf_close(f);
  // A second import would cut the reverse links of the nodes it wrote over: refused.
  EXPECT_FALSE(osmnet::write(env, net.nodes, error));
  EXPECT_NE(error.find("already"), std::string::npos);
}

TEST(OsmNetwork, TheAndorraExtract) {
  if (!std::filesystem::exists(map_fixture::andorra_extract())) GTEST_SKIP() << "no extract";
  osm::Data d;
  std::string error;
  ASSERT_TRUE(osm::read(map_fixture::andorra_extract(), d, error)) << error;
  osmnet::Network net;
  ASSERT_TRUE(osmnet::build(d, true, net, error)) << error;
  expect_sound(net);
  EXPECT_GT(net.nodes.size(), 1000u);
  EXPECT_GT(net.one_way, 0);
  // A handful at most that a node of seven links has no room for.
  EXPECT_LT(net.left_out * 100, net.links);
  // IDs are short and unique.
  for (const auto& [id, n] : net.nodes) EXPECT_EQ(std::string(n.id, 8), id);
}

}  // namespace
