#include "network/ui/net_node_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "network/net_node.h"
#include "platform/display/keys.h"
#include "process/app_process.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

std::string pad(const std::string& s) { return (s + "        ").substr(0, 8); }

class NodeForm : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    list_ = app_new_record_list('n', 8, 1, env_state().file, 800);
    std::memset(&buffer_, ' ', sizeof buffer_);
    buffer_.kind = 'n';
    list_->record = &buffer_;
    list_->key = reinterpret_cast<char*>(&buffer_);
  }
  NodeRecord node(const std::string& id) {
    NodeRecord n;
    std::memcpy(n.id, pad(id).data(), 8);
    net_node_defaults(n);
    std::memcpy(n.name, ("NODE " + id + std::string(22, ' ')).data(), 22);
    n.longitude = 15000;
    n.latitude = 425000;
    return n;
  }
  static LinkSlot& link(NodeRecord& n, const std::string& to, char road = ' ') {
    NetSlotFind f = net_insert_link_slot(n, pad(to).data());
    LinkSlot& s = n.links[f.index];
    s.distance = 20;
    s.speed = 30;
    s.road_type = road;
    return s;
  }
  void put(NodeRecord n) { ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0); }
  NodeRecord get(const std::string& id) {
    NodeRecord n = node(id);
    EXPECT_GT(rec_access('n', 'r', env_state().file, &n, 9, 9), 0) << id;
    return n;
  }
  static std::string to_list(const NodeRecord& n) {
    std::string out;
    for (int i = 0; i < net_count_links(n); ++i) out += std::string(n.links[i].to_node, 1);
    return out;
  }
  int edit(const std::string& id, int form) {
    std::memcpy(buffer_.id, pad(id).data(), 8);
    return net_edit_node(*list_, form);
  }
  // From the link form's first field to the list, then on to column `col` of its first row.
  static void to_column(int col) {
    keys({key::Tab});
    for (int i = 0; i < col; ++i) keys({key::Tab});
  }
  std::unique_ptr<RecordList> list_;
  NodeRecord buffer_;
};

// Columns of the link list: name, distance, link type, road type, speed, direction, St-X, toll.
constexpr int kRoadColumn = 3, kSpeedColumn = 4;

TEST_F(NodeForm, AddedLinkGetsItsReverse) {
  put(node("A"));
  put(node("C"));
  keys({key::Alt('A')});
  type("c");
  keys({key::Tab, key::Enter});  // OK of " Add Link "
  to_column(kSpeedColumn);
  type("35");
  keys({key::Alt('O'), key::Esc});  // to the node form, which saves; then leave
  edit("A", kLinkForm);
  const NodeRecord a = get("A"), c = get("C");
  ASSERT_EQ(to_list(a), "C");
  EXPECT_EQ(a.links[0].speed, 35);
  EXPECT_EQ(a.links[0].distance, 1);
  ASSERT_EQ(to_list(c), "A");
  EXPECT_EQ(c.links[0].speed, 35);
}

TEST_F(NodeForm, OneWayRemovesTheReverseSlot) {
  NodeRecord a = node("A"), c = node("C");
  link(a, "C");
  link(c, "A");
  put(a);
  put(c);
  to_column(kRoadColumn);
  keys({key::Space, key::Enter});  // the list opens; its first item is Oneway
  keys({key::Alt('O'), key::Esc});
  EXPECT_EQ(edit("A", kLinkForm), 1);  // a road type changed: the map is redrawn
  EXPECT_EQ(get("A").links[0].road_type, 'O');
  EXPECT_EQ(to_list(get("C")), "");
}

TEST_F(NodeForm, FullToNodeRefusesTheReverseAndNothingChanges) {
  NodeRecord a = node("A"), c = node("C");
  link(a, "C", 'O');
  for (const char* to : {"D", "E", "F", "G", "H", "I", "J"}) link(c, to);
  put(a);
  put(c);
  to_column(kRoadColumn);
  keys({key::Space, key::Down, key::Down, key::Enter});  // standard: C would need a slot
  keys({key::Alt('O'), key::Esc, key::Esc});
  edit("A", kLinkForm);
  EXPECT_TRUE(any_screen_has("825"));
  EXPECT_EQ(get("A").links[0].road_type, 'O');
  EXPECT_EQ(to_list(get("C")), "DEFGHIJ");
}

TEST_F(NodeForm, NewNodeIdIsCheckedAndSaved) {
  put(node("A"));
  type("a");
  keys({key::Tab});  // 570: exists, the cursor stays
  keys({key::End, key::Backspace});
  type("n1");
  keys({key::Tab});
  type("main st");
  keys({key::Tab, key::Tab, key::Tab});
  type("42.5");
  keys({key::Tab});
  type("-1.25");
  keys({key::Tab, key::Tab, key::Enter});  // directions, then OK
  EXPECT_EQ(edit("", kNodeForm), 1);
  EXPECT_TRUE(any_screen_has("570"));
  const NodeRecord n = get("N1");
  EXPECT_EQ(std::string(n.name, 7), "MAIN ST");
  EXPECT_EQ(n.latitude, 425000);
  EXPECT_EQ(n.longitude, 12500);  // shown east positive, stored west positive
}

TEST_F(NodeForm, NextSavesFirstAndCancelKeepsTheFile) {
  put(node("A"));
  put(node("B"));
  keys({key::Tab});
  type("first");
  keys({key::Alt('N')});  // saves A, shows B
  keys({key::Tab});
  type("second");
  keys({key::Esc});  // B is left unsaved
  EXPECT_EQ(edit("A", kNodeForm), 0);
  EXPECT_EQ(std::string(get("A").name, 5), "FIRST");
  EXPECT_EQ(std::string(get("B").name, 6), "NODE B");
}

TEST_F(NodeForm, LinkToAMissingNodeCanBeDeleted) {
  NodeRecord a = node("A");
  LinkSlot& s = link(a, "GONE");
  s.speed = 0;  // also fails the speed-or-type check
  put(a);
  keys({key::Tab, key::Alt('D'), key::Enter});  // Delete, Yes
  keys({key::Alt('O'), key::Esc});
  edit("A", kLinkForm);
  EXPECT_TRUE(any_screen_has("** MISSING **"));
  EXPECT_EQ(to_list(get("A")), "");
}

}  // namespace
