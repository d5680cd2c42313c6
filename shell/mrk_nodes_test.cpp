/*
 * Runs the node matcher and the node Mark dialog on three nodes written to an environment file
 * before each test. A criterion goes in as a blank-padded field, and the marks come back out of
 * the record list as a comma-joined string. Marks stay in the list between matches, so a test
 * empties it where a case has to start clean.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "records/env_file.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/frm_test_util.h"
#include "shell/mrk_marking.h"

namespace {

using frm_test::keys;
using frm_test::type;

using frm_test::put;

class NodeMark : public frm_test::Screen {
 protected:
  void SetUp() override {
    frm_test::Screen::SetUp();
    env_.open();
    list_ = app_new_record_list('n', 8, 1, env_state().file, 800);
    list_->record = &buffer_;
    list_->key = reinterpret_cast<char*>(&buffer_);
    std::memset(&buffer_, ' ', sizeof buffer_);
    buffer_.kind = 'n';
    // Only A2 has a blank city and only B1 has zero coordinates, so BLANK and Lat Long each have
    // exactly one node to find.
    node("A1", "MAIN & ELM", "AUSTIN", 100);
    node("A2", "MAIN & OAK", "", 100);
    node("B1", "PINE", "DALLAS", 0);
  }
  void TearDown() override {
    env_.close();
    frm_test::Screen::TearDown();
  }
  void node(const std::string& id, const std::string& name, const std::string& city, std::int32_t lon) {
    NodeRecord n;
    std::memset(&n, ' ', sizeof n);
    n.kind = 'n';
    put(n.id, 8, id);
    put(n.name, 22, name);
    put(n.city, 16, city);
    n.longitude = lon;
    n.latitude = lon;
    ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0);
  }
  std::string marked() const {
    std::string out;
    // ids_used counts bytes, so eight of them make one ID.
    for (int i = 0; i < list_->ids_used / 8; ++i) {
      std::string id(list_->ids + 8 * i, 8);
      out += (out.empty() ? "" : ",") + id.substr(0, id.find(' '));
    }
    return out;
  }
  std::int16_t match(const char* field, const char* criterion, bool negate = false, bool subset = false) {
    char c[21];
    put(c, 21, criterion);
    return mrk_nodes_match(*list_, field, std::string(c, 21).c_str(), negate, subset, true);
  }
  frm_test::TestEnv env_;
  NodeRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

TEST_F(NodeMark, CriteriaOfTheNodeFields) {
  EXPECT_EQ(match("Name", "MAIN ? ?"), 0);  // wildcards over the name's first characters
  EXPECT_EQ(marked(), "A1,A2");
  EXPECT_EQ(list_->mode, kListOnlyMarked);
  // Subset with Not keeps the marked nodes that do not meet the criterion.
  EXPECT_EQ(match("City", "AUSTIN", true, true), 0);
  EXPECT_EQ(marked(), "A2");
  // A2 is still marked from the subset; unless the list is emptied, the same result for BLANK
  // would prove nothing.
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_EQ(match("City", "BLANK"), 0);
  EXPECT_EQ(marked(), "A2");
  list_->ids_used = 0, list_->mode = kListBrowse;
  EXPECT_EQ(match("Lat Long", ""), 0);
  EXPECT_EQ(marked(), "B1");
  EXPECT_EQ(match("Lat Long", "X"), kMrkNoCriterion);
  EXPECT_EQ(match("State", "TEX"), kMrkTooLong);
  EXPECT_EQ(match("Node ID", "ZZ"), kMrkNonePassed);
}

TEST_F(NodeMark, DialogKeepsTheCriterionAfterAMessage) {
  // Mark Field: the list opens; Node ID is its fourth item.
  keys({key::Space, key::Down, key::Down, key::Down, key::Enter, key::Tab, key::Tab});
  type("A1X");  // no such node: 623, the criterion stays
  // The first Enter presses OK and the second dismisses the message; all keys are queued before
  // the dialog runs.
  keys({key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  // Deleting one character gives an existing ID only because A1X is still in the field.
  keys({key::ShiftTab, key::ShiftTab, key::ShiftTab, key::End, key::Backspace});  // "A1"
  keys({key::Tab, key::Tab, key::Tab, key::Enter});
  EXPECT_EQ(mrk_mark_nodes(*list_), 1);
  EXPECT_EQ(marked(), "A1");
}

}  // namespace
