/*
 * Checks the label texts first with a freshly reset map label list, where the requested kind
 * decides, and then with list entries that override the request. Both tests use the same sample
 * node and reset the list before they start, because entries left in it would change the kinds.
 */
#include "network/net_label.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/map_label_list.h"

namespace {

NodeRecord sample() {
  NodeRecord n;
  // The blank fill pads the IDs and names copied in below and leaves the other link slots unused.
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, "N17     ", 8);
  std::memcpy(n.name, "Main & 5th", 10);
  std::memcpy(n.city, "Joliet", 6);
  LinkSlot& s = n.links[0];
  std::memcpy(s.to_node, "N18     ", 8);
  std::memcpy(s.name, "Main Street", 11);
  s.link_type = '4';
  s.distance = 125;
  n.links[1] = s;
  std::memcpy(n.links[1].to_node, "N19     ", 8);
  // The largest 16-bit distance forces the six-place form of the '.' label.
  n.links[1].distance = 32767;
  return n;
}

TEST(net_label, TextsByKind) {
  map_label_list('i', 0, nullptr, nullptr);
  const NodeRecord n = sample();
  // Slot 7 is one past the last slot and must give an empty text.
  struct Case {
    int slot;
    char kind;
    const char* want;
  } links[] = {
      {0, '*', "Main Street"}, {0, '-', "4"}, {0, '.', "12.5"}, {1, '.', "3276.7"},
      {0, '(', ""},            {0, ')', ""}, {7, '*', ""},
  };
  for (const auto& c : links) {
    char out[21];
    net_link_label_text(n, c.slot, c.kind, out);
    EXPECT_EQ(std::string(out), c.want) << c.slot << c.kind;
  }
  struct NodeCase {
    char kind;
    const char* want;
  } nodes[] = {{')', "N17"}, {'*', "Main & 5th"}, {'+', "Joliet"}, {'(', ""}, {'.', ""}};
  for (const auto& c : nodes) {
    char out[23];
    net_node_label_text(n, c.kind, out);
    EXPECT_EQ(std::string(out), c.want) << c.kind;
  }
}

TEST(net_label, OwnKindFromTheMapLabelList) {
  map_label_list('i', 0, nullptr, nullptr);
  const NodeRecord n = sample();
  std::int16_t kind = '.';
  ASSERT_EQ(map_label_list('a', 'k', "N17     N18     ", &kind), 1);
  kind = '+';
  ASSERT_EQ(map_label_list('a', 'n', "N17     ", &kind), 1);
  char link[21], node[23];
  // Name and ID are asked for here, yet the entries' distance and city must come out.
  net_link_label_text(n, 0, '*', link);
  net_node_label_text(n, ')', node);
  EXPECT_EQ(std::string(link), "12.5");
  EXPECT_EQ(std::string(node), "Joliet");
  // The other link keeps the kind it is given.
  net_link_label_text(n, 1, '*', link);
  EXPECT_EQ(std::string(link), "Main Street");
  map_label_list('i', 0, nullptr, nullptr);
}

}  // namespace
