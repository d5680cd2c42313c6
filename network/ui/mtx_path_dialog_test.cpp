/*
 * Runs the path detail window on scripted keys over a three-node network in the environment file,
 * then reads the recorded screens. The fixture writes A, X and B afresh for each test with no
 * matrix loaded, so the window has to bring the network in itself. Keys are queued before the
 * dialog call, because that call returns only when the window closes.
 */
#include "network/ui/mtx_path_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "network/net_node.h"
#include "network/net_state.h"
#include "platform/display/keys.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }

class PathDetail : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    mtx_free();
    env_state().header.matrix_in_memory = 1;
    // A, X and B lie in a row westward, 1000 apart in longitude. A and B are joined only through
    // X, so the trip between them has two legs.
    NodeRecord a = node("A", "AA", 1000000), x = node("X", "AA", 999000), b = node("B", "BB", 998000);
    link(a, x, 100, 0);
    link(x, b, 90, 30);
    for (NodeRecord* n : {&a, &x, &b}) ASSERT_EQ(rec_access('n', 'w', env_state().file, n, 9, 0), 0);
  }
  void TearDown() override {
    mtx_free();
    param_test::EnvScreen::TearDown();
  }
  static NodeRecord node(const std::string& id, const char* state, std::int32_t lon) {
    NodeRecord n;
    std::memcpy(n.id, pad(id).data(), 8);
    net_node_defaults(n);
    std::memcpy(n.name, pad("NODE " + id, 22).data(), 22);
    std::memcpy(n.state, state, 2);
    n.longitude = lon;
    n.latitude = 400000;
    return n;
  }
  // Stores the link in both nodes, the state line reckoned from each end: X to B is 90 long, with
  // 30 in X and 60 in B. Zero means no crossing and stays zero both ways.
  static void link(NodeRecord& p, NodeRecord& q, std::int16_t d, std::int16_t stx) {
    for (int k = 0; k < 2; ++k) {
      NodeRecord& from = k ? q : p;
      NetSlotFind f = net_insert_link_slot(from, (k ? p : q).id);
      LinkSlot& s = from.links[f.index];
      s.distance = d;
      s.speed = 30;
      s.state_cross = stx == 0 ? 0 : std::int16_t(k ? d - stx : stx);
      std::memcpy(s.name, pad("MAIN ROAD", 20).data(), 20);
    }
  }
};

TEST_F(PathDetail, ListsTheLegsWithTheStateLine) {
  picture("network/ui", "path_detail");
  type("a");
  keys({key::Tab});
  type("b");
  keys({key::Alt('X'), key::Esc});
  mtx_path_detail_dialog();
  const std::string& last = screens().back();
  if (std::getenv("SHOW_SCREEN")) std::printf("%s\n", last.c_str());
  EXPECT_NE(last.find("State Crossing"), std::string::npos);
  EXPECT_NE(last.find("NODE X"), std::string::npos);
  EXPECT_NE(last.find("19.0"), std::string::npos);  // 10.0 + 9.0 in the totals
  EXPECT_NE(net_state().matrix, nullptr);          // the network was loaded for the window
}

TEST_F(PathDetail, ErrorsAreShownAndTheWindowStays) {
  // Enter answers the message and leaves the window open for the next entry.
  keys({key::Alt('X'), key::Enter});  // From blank: 534
  type("a");
  keys({key::Tab});
  type("a");
  keys({key::Alt('X'), key::Enter, key::Esc});  // the same ID twice: 626
  mtx_path_detail_dialog();
  EXPECT_TRUE(any_screen_has("534"));
  EXPECT_TRUE(any_screen_has("626"));
}

}  // namespace
