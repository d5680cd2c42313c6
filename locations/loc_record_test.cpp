/*
 * Checks the location functions on records stored through the fixture's environment: new_location
 * builds a record, write stores it and read fetches it for comparison. Lookups, labels, the
 * nearest-node search, the zone table and the walk then run on those records. Much of the input is
 * shared state, such as the label picture, the current zone class, the plotted table and the
 * installed node index, so the order of the steps within a test matters.
 */
#include "locations/loc_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "locations/loc_test_util.h"
#include "network/net_formulas.h"
#include "records/map_label_list.h"
#include "records/rec_state.h"

namespace {

using loc_test::id8;
using loc_test::put;
using loc_test::text;

class LocRecord : public loc_test::Env {};

TEST_F(LocRecord, NewRecordReadsBack) {
  write(new_location("NEW1"));
  const LocationRecord r = read("NEW1");
  for (const RouteClassSection& s : r.route_class) {
    EXPECT_EQ(text(s.dispatch_class[0], 3), "STD");
    // The entries after the first are compared as one run of 18 characters; the STD default
    // belongs to the first entry alone.
    EXPECT_EQ(text(s.dispatch_class[1], 18), std::string(18, ' '));
    for (const LocationWindow& w : s.windows) {
      EXPECT_EQ(w.open, -1);
      EXPECT_EQ(w.close, -1);
      EXPECT_EQ(w.soft_before, -1);
    }
    EXPECT_EQ(s.priority, 0);
    // The cast matters because a plain char may be signed: 0xFF would then read as -1 and not
    // equal 255.
    EXPECT_EQ(std::uint8_t(s.drop_store), 0xFF);
    EXPECT_EQ(text(s.trailer_types[0], 30), std::string(30, ' '));
  }
  for (const ZoneClassSection& z : r.zone_class) EXPECT_EQ(std::uint8_t(z.zone[0]), 0xFF);
  for (const RushHourWindow& w : r.rush_hour) {
    EXPECT_EQ(w.from, -1);
    EXPECT_EQ(w.to, -1);
    EXPECT_EQ(w.penalty, 1);
    EXPECT_EQ(w.cutover, 0);
    EXPECT_EQ(text(w.days, 7), std::string(7, ' '));
  }
  EXPECT_EQ(text(r.time_zone, 3), "   ");
  EXPECT_EQ(r.schedule_word1, 0);
  std::int16_t w;
  // memcpy reads the word at its byte offset without needing alignment. Two blanks of 0x20 give
  // 0x2020 in either byte order.
  std::memcpy(&w, reinterpret_cast<const char*>(&r) + 2656, 2);
  EXPECT_EQ(w, 0x2020);  // the unused domicile word stays blank
}

TEST_F(LocRecord, FindNormalisesTheId) {
  write(new_location("ABC1"));
  LocationRecord r;
  char id[8];
  std::memcpy(id, "  abc1  ", 8);
  // The caller's buffer is rewritten: leading blanks go, letters are raised and the tail is
  // padded, so "  abc1  " comes back as "ABC1    ".
  EXPECT_EQ(loc_find(id, r), 0);
  EXPECT_EQ(std::string(id, 8), id8("ABC1"));
  std::memcpy(id, "        ", 8);
  EXPECT_EQ(loc_find(id, r), kLocBlankId);
  std::memcpy(id, "NOPE    ", 8);
  EXPECT_EQ(loc_find(id, r), kLocNotFound);
}

TEST_F(LocRecord, LabelText) {
  LocationRecord r = new_location("CUST0001");
  put(r.type, 3, "CUS");
  put(r.city, 16, "SPRINGFIELD");
  put(r.address[0], 32, "ACME");
  char* pic = env_state().header.label_picture;
  // Each call overwrites the picture in the shared header. The record is captured by reference, so
  // later changes to its zone and identifier show in the next label.
  auto label = [&](const std::string& picture) {
    put(pic, 24, picture);
    char out[24];
    loc_label_text(r, out);
    return std::string(out, 24);
  };
  EXPECT_EQ(label(""), id8("CUST0001") + std::string(16, ' '));
  // Each picture letter takes the next character of its field: 8 from the ID, the dash as it
  // stands, then 15 from the city, where 11 letters and 4 blanks fill the 24 places.
  EXPECT_EQ(label("IIIIIIII-CCCCCCCCCCCCCCC"), "CUST0001-SPRINGFIELD    ");
  EXPECT_EQ(label("IIIIIIIII"), "CUST0001I" + std::string(15, ' '));
  EXPECT_EQ(label("TTT NN 2"), "CUS AC  " + std::string(16, ' '));
  // 'Z' of a location without a zone in the current class gives blanks, not 255.
  env_state().zone_class = 1;
  EXPECT_EQ(label("ZZZ/MM"), "   /  " + std::string(18, ' '));
  put(r.zone_class[1].zone, 3, "Z12");
  EXPECT_EQ(label("ZZZ/MM"), "Z12/  " + std::string(18, ' '));
  // A fixed identifier is the label.
  put(r.identifier, 24, "FIXED LABEL");
  EXPECT_EQ(label("IIIIIIII"), "FIXED LABEL" + std::string(13, ' '));

  char out[25];
  loc_map_label(r, 43, out);
  EXPECT_STREQ(out, "SPRINGFIELD");
  loc_map_label(r, 41, out);
  EXPECT_STREQ(out, "CUST0001");
  std::int16_t own = 43;
  // The entry holds mode 43, so the request for mode 41 that follows gives the city instead of the
  // ID.
  ASSERT_EQ(map_label_list('a', 'l', r.id, &own), 1);
  loc_map_label(r, 41, out);
  EXPECT_STREQ(out, "SPRINGFIELD");
  map_label_list('i', 'l', r.id, &own);
}

TEST_F(LocRecord, NearestNodeTiesLimitAndAttach) {
  // Two nodes equally far east and west of the location: the lower ID wins.
  add_node("N2", 870000, 418000);
  add_node("N1", 874000, 418000);
  add_node("FAR", 100000, 100000);
  LocationRecord loc = new_location("L1");
  loc.longitude = 872000, loc.latitude = 418000;
  char node[8];
  loc_nearest_node(loc, node);
  EXPECT_EQ(std::string(node, 8), id8("N1"));

  put(loc.node, 8, "OLD");
  EXPECT_EQ(loc_attach_node(loc, 0), 2);
  EXPECT_EQ(text(loc.node, 8), id8("OLD"));
  EXPECT_EQ(loc_attach_node(loc, 1), 0);
  EXPECT_EQ(text(loc.node, 8), id8("N1"));

  // No node within 30000 tenths: the location keeps the node it had.
  loc.longitude = 1500000, loc.latitude = 700000;
  loc_nearest_node(loc, node);
  EXPECT_EQ(std::string(node, 8), std::string(8, ' '));
  // Flag 1 returns 0 even when no node was found, so the result alone does not tell a caller that
  // the node changed.
  EXPECT_EQ(loc_attach_node(loc, 1), 0);
  EXPECT_EQ(text(loc.node, 8), id8("N1"));
}

// The plain walk answers every query first, while no index is in place; the same queries are then
// repeated with the index alive and must agree, ties included.
TEST_F(LocRecord, NearestNodeIndexGivesTheWalksAnswers) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::int32_t> lon(860000, 880000), lat(410000, 425000);
  std::vector<CoordIndexRecord> nodes;
  for (int i = 0; i < 400; ++i) {
    CoordIndexRecord n;
    std::memset(&n, ' ', sizeof n);
    n.kind = 'b';
    char id[9];
    std::snprintf(id, sizeof id, "N%05d", i);
    std::memcpy(n.id, id, 6);
    // Every fifth node shares its place with the one before it: ties.
    n.longitude = i % 5 == 4 ? nodes.back().longitude : lon(rng);
    n.latitude = i % 5 == 4 ? nodes.back().latitude : lat(rng);
    nodes.push_back(n);
  }
  for (const CoordIndexRecord& n : nodes) {
    CoordIndexRecord w = n;
    ASSERT_EQ(kf_write(env(), &w, 9, sizeof w), 0);
  }
  for (bool km : {false, true}) {
    std::uniform_int_distribution<std::int32_t> wide_lon(600000, 1200000), wide_lat(200000, 700000);
    std::vector<LocationRecord> queries;
    std::vector<std::string> walked;
    for (int q = 0; q < 600; ++q) {
      LocationRecord loc = new_location("Q");
      // Two queries in three fall among the nodes; the third is drawn from a much wider area,
      // which also tries places outside the nodes' extent.
      const bool near = q % 3 != 0;
      loc.longitude = near ? lon(rng) : wide_lon(rng);
      loc.latitude = near ? lat(rng) : wide_lat(rng);
      // Every seventh query sits exactly on a node, for a distance of zero; query 595 uses node
      // 195.
      if (q % 7 == 0) loc.longitude = nodes[std::size_t(q) % nodes.size()].longitude, loc.latitude = nodes[std::size_t(q) % nodes.size()].latitude;
      if (q == 1) loc.longitude = loc.latitude = 0;  // no coordinates: as the walk says
      char walk[8];
      loc_nearest_node_in(env(), km, loc, walk);
      queries.push_back(loc);
      walked.emplace_back(walk, 8);
    }
    {
      // The inner block bounds the life of the index. It must end before the check for a null
      // node_index, and before the next unit's walks, which would otherwise not be independent of
      // it.
      const LocNearestNodeIndex index(env(), km);
      ASSERT_EQ(index.size(), nodes.size());
      EXPECT_EQ(loc_state().node_index, &index);
      // The search answers from the index now: a node written after it was built is not seen.
      CoordIndexRecord late = nodes[0];
      // The ID sorts after all the N nodes, so this node can win only by being nearer, never
      // through a tie.
      std::memcpy(late.id, "ZLATE   ", 8);
      late.longitude = queries[2].longitude, late.latitude = queries[2].latitude;
      ASSERT_EQ(kf_write(env(), &late, 9, sizeof late), 0);
      for (std::size_t q = 0; q < queries.size(); ++q) {
        char fast[8];
        loc_nearest_node_in(env(), km, queries[q], fast);
        ASSERT_EQ(walked[q], std::string(fast, 8)) << q << " km " << km << " at " << queries[q].longitude << "," << queries[q].latitude;
      }
      // The index is of one file and one unit: the other unit walks.
      char other[8];
      loc_nearest_node_in(env(), !km, queries[2], other);
      EXPECT_EQ(std::string(other, 8), "ZLATE   ");
      // Left in the file, this node would make the second pass count 401 nodes against the 400 in
      // the list.
      ASSERT_EQ(kf_erase(env(), &late, 9), 0);
    }
    EXPECT_EQ(loc_state().node_index, nullptr);
  }
}

TEST_F(LocRecord, ZoneTableTakesTheClassCodes) {
  LocationRecord a = new_location("A"), b = new_location("B");
  put(a.zone_class[2].zone, 3, "Z1");
  write(a);
  write(b);
  PlottedLocationTable& t = loc_state().plotted;
  t.count = 4;
  put(t.entries[0].id, 8, "A");
  put(t.entries[1].id, 8, "GONE");
  put(t.entries[2].id, 8, "B");
  // The count says 4, but the marker in the fourth entry stops the fill there, so its row keeps
  // OLD although location A exists.
  t.entries[3].x = 255;  // ends the table
  put(t.entries[3].id, 8, "A");
  for (int i = 0; i < 4; ++i) std::memcpy(t.zones[i], "OLD", 3);
  std::memcpy(t.zone_filter, "FLT", 3);
  zon_fill_zone_table(2);
  EXPECT_EQ(text(t.zones[0], 3), "Z1 ");
  EXPECT_EQ(text(t.zones[1], 3), "OLD");
  // B is readable, so its unset code is copied as three raw 0xFF bytes, not turned into blanks as
  // in a label.
  EXPECT_EQ(std::string(t.zones[2], 3), std::string(3, char(0xFF)));
  EXPECT_EQ(text(t.zones[3], 3), "OLD");
  EXPECT_EQ(text(t.zone_filter, 3), "   ");
  t = PlottedLocationTable{};
}

TEST_F(LocRecord, WalkSurvivesWritesBetweenSteps) {
  for (const char* id : {"A", "B", "C"}) write(new_location(id));
  LocationRecord r;
  std::vector<std::string> seen;
  // The next step starts from the ID left in r, so the loop body may change other fields but must
  // leave the ID alone.
  for (bool first = true; loc_walk(env(), r, first); first = false) {
    seen.push_back(text(r.id, 1));
    put(r.city, 16, "CHANGED");
    ASSERT_EQ(rec_access('l', 'w', env(), &r, 9, 0), 0);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(text(read("C").city, 7), "CHANGED");
}

}  // namespace
