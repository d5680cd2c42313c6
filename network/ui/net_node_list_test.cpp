/*
 * Runs the node list and its totals pop-up on a test environment file, with the user's input
 * queued as keys beforehand. The fixture connects the delete and rename hooks to the real
 * functions and builds a four-node network. The tests then compare the return value, the screens
 * shown and the records read back from the file. Keys must be queued before the window is called,
 * since the call returns only when the window closes.
 */
#include "network/ui/net_node_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "network/net_node.h"
#include "platform/display/keys.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/param_form_test_util.h"
#include "shell/ren_rename.h"

namespace {

using frm_test::keys;
using frm_test::type;

// IDs are fixed at 8 characters: a short one is filled with blanks and a longer one is cut.
std::string pad(const std::string& s) { return (s + "        ").substr(0, 8); }

class NodeList : public param_test::EnvScreen {
 protected:
  // The base set-up goes first, because the list is created on the environment file it provides.
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    browse_state().hooks.rename_id = ren_rename_dialog;
    browse_state().hooks.discard_input = [] {};
    browse_state().hooks.delete_nodes = [](KeyedFile* f, const char* ids, int count) {
      return net_delete_nodes(f, ids, count);
    };
    // The hook passes the record untyped; the cast holds because only node records come this way.
    ren_hooks().node_links = [](KeyedFile* env, void* n, const char* id) {
      return ren_rename_node_links(env, *static_cast<NodeRecord*>(n), id);
    };
    list_ = app_new_record_list('n', 8, 1, env_state().file, kNodeListMarks);
  }
  // The hooks are global, so they are emptied here to keep them from reaching the next test.
  void TearDown() override {
    browse_state().hooks = BrowseHooks{};
    ren_hooks() = RenameHooks{};
    param_test::EnvScreen::TearDown();
  }
  // Coordinates are in ten-thousandths: 425000 is 42.5 and 15000 is 1.5, west positive.
  NodeRecord node(const std::string& id) {
    NodeRecord n;
    std::memcpy(n.id, pad(id).data(), 8);
    net_node_defaults(n);
    n.longitude = 15000;
    n.latitude = 425000;
    return n;
  }
  // Writes one direction only; a two-way link needs a second call on the other node. Slots are
  // sorted by ID, so the values go to the index the insert returns and not to the end.
  static void link(NodeRecord& n, const std::string& to, char road) {
    NetSlotFind f = net_insert_link_slot(n, pad(to).data());
    n.links[f.index].road_type = road;
    n.links[f.index].distance = 10;
    n.links[f.index].speed = 20;
  }
  void put(NodeRecord n) { ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0); }
  // Length 9 compares the kind byte and the whole ID, so only an exact match counts.
  bool has(const std::string& id) {
    NodeRecord n = node(id);
    return rec_access('n', 'r', env_state().file, &n, 9, 9) > 0;
  }
  NodeRecord get(const std::string& id) {
    NodeRecord n = node(id);
    EXPECT_GT(rec_access('n', 'r', env_state().file, &n, 9, 9), 0) << id;
    return n;
  }
  // A-B-C-D, A-B two-way, B-C dual-way, C->D one-way, D-A two-way.
  void network() {
    NodeRecord a = node("A"), b = node("B"), c = node("C"), d = node("D");
    link(a, "B", ' ');
    link(b, "A", ' ');
    link(b, "C", 'D');
    link(c, "B", 'D');
    link(c, "D", 'O');
    link(d, "A", ' ');
    link(a, "D", ' ');
    // Saved last, once the links are in, because put writes a copy of the record as it stands.
    for (NodeRecord* n : {&a, &b, &c, &d}) put(*n);
  }
  std::unique_ptr<RecordList> list_;
};

// Seven stored slots make four links: A-B and A-D count at A, B-C at B as dual-way, and C->D once
// as one-way.
TEST_F(NodeList, TotalsCountEachLinkOnce) {
  network();
  // The list opens and closes; its totals over every node and over marks.
  picture("network/ui", "node_list");
  keys({key::Esc});
  EXPECT_EQ(net_node_list(*list_), 0);
  // The window cleared the list's record and key on its way out, so the calls below need a buffer
  // of their own.
  NodeRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  list_->record = &buffer;
  list_->key = reinterpret_cast<char*>(&buffer);
  // The popup's counts are five digits wide at column 21.
  forget_screens();
  keys({key::Enter});
  net_node_totals(*list_);
  EXPECT_EQ(column_in_frame(" Network Totals ", "Nodes"), 5);
  const std::string shown = first_screen();
  const std::size_t nodes = shown.find("     Nodes");
  ASSERT_NE(nodes, std::string::npos) << shown;
  // The searched text includes the label's five leading blanks, so the match starts at column 0
  // and 21 further on is the count field: 4 right-aligned in five places, then a blank.
  EXPECT_EQ(shown.substr(nodes + 21, 6), "    4 ") << shown;
  NetTotals all = net_count_totals(*list_);
  EXPECT_EQ(all.nodes, 4);
  EXPECT_EQ(all.one_way, 1);
  EXPECT_EQ(all.dual_way, 1);
  EXPECT_EQ(all.standard, 2);
  // Marked B, C, D: A-B belongs to A (the lower ID) and A-D too; the one-way C->D counts.
  list_->id_storage.assign(8 * kNodeListMarks, ' ');
  // The marks' storage was emptied by the window too and has to be set up again before anything is
  // marked.
  list_->ids = list_->id_storage.data();
  list_->ids_capacity = 8 * kNodeListMarks;
  for (const char* id : {"B", "C", "D"}) {
    std::memcpy(buffer.id, pad(id).data(), 8);
    // Marks the ID in the list's key, which is the buffer just filled.
    ASSERT_EQ(mrk_id_list(*list_, 'm'), 0);
  }
  NetTotals marked = net_count_totals(*list_);
  EXPECT_EQ(marked.nodes, 3);
  EXPECT_EQ(marked.one_way, 1);
  EXPECT_EQ(marked.dual_way, 1);
  EXPECT_EQ(marked.standard, 0);
}

TEST_F(NodeList, DeleteMarkedRowsAndTheirLinks) {
  network();
  // Mark B and D with the Space bar, then Delete: the note once, OK.
  keys({key::Down, key::Space, key::Down, key::Down, key::Space, key::Alt('D'), key::Enter, key::Esc});
  EXPECT_EQ(net_node_list(*list_), 1);
  EXPECT_TRUE(any_screen_has("7621"));
  EXPECT_FALSE(has("B"));
  EXPECT_FALSE(has("D"));
  // A had links to B and D and C had the same two, so both end up with none, the one-way C->D
  // included.
  EXPECT_EQ(net_count_links(get("A")), 0);
  EXPECT_EQ(net_count_links(get("C")), 0);
}

TEST_F(NodeList, DeleteTheCurrentRowAfterAsking) {
  network();
  keys({key::Down, key::Down, key::Alt('D'), key::Enter, key::Esc});  // C, Yes
  EXPECT_EQ(net_node_list(*list_), 1);
  EXPECT_TRUE(any_screen_has("Delete ID #C?"));
  EXPECT_FALSE(has("C"));
  // B keeps its link to A and loses the one to C.
  EXPECT_EQ(net_count_links(get("B")), 1);
}

TEST_F(NodeList, RenameTakesTheLinksAlong) {
  network();
  // One Down from A is row B. The new ID is typed in lower case and stored as Z.
  keys({key::Down, key::Alt('N')});  // Rename B
  type("z");
  keys({key::Tab, key::Enter, key::Esc});
  EXPECT_EQ(net_node_list(*list_), 1);
  EXPECT_FALSE(has("B"));
  const NodeRecord z = get("Z");
  // The renamed node keeps its own links, to A and C.
  EXPECT_EQ(net_count_links(z), 2);
  EXPECT_EQ(std::string(get("A").links[1].to_node, 8), pad("Z"));  // A's slots stay sorted: D, Z
  EXPECT_EQ(std::string(get("C").links[1].to_node, 8), pad("Z"));
}

TEST_F(NodeList, EmptyEnvironmentSaysSo) {
  // Enter closes the message, then Esc closes the empty list.
  keys({key::Enter, key::Esc});
  EXPECT_EQ(net_node_list(*list_), 0);
  EXPECT_TRUE(any_screen_has("103"));
}

TEST_F(NodeList, EnterOpensTheNodeForm) {
  network();
  keys({key::Down, key::Enter});  // B in the node form
  keys({key::Tab});
  type("bridge");
  // Six Tabs lead from the name past place, state, coordinates and directions to OK, which saves
  // and returns to the list.
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Enter});  // OK
  keys({key::Esc});
  net_node_list(*list_);
  EXPECT_EQ(std::string(get("B").name, 6), "BRIDGE");
}

}  // namespace
