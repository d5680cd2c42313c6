/*
 * Exercises the file box against a real directory tree mounted as drive C, both through
 * filebox_list and through the whole dialog. Each dialog test queues its keys first and then calls
 * file_box, which reads them in order until it ends. F12 serves as a camera key: an input hook
 * catches it and records the screen at that moment, so the keys around it decide what is seen. The
 * checks on the recorded screens and on the returned path come after the dialog has closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/filebox.h"
#include "platform/kit/kit_test_util.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

class kit_filebox : public test::Screen {
 protected:
  fs::path root;
  void SetUp() override {
    Screen::SetUp();
    // The tree is named after the running test, so tests run side by side do not share files, and
    // clearing it first removes what an interrupted run left behind.
    root = fs::path(KV_BINARY_DIR) / "kit_filebox_dirs" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "ROUTES");
    // This directory and averylongname.env below do not fit 8.3 names, so the lists must leave
    // them out.
    fs::create_directories(root / "not a dos name");
    for (const char* n : {"PLAN.ENV", "WEEK1.ENV", "NOTES.TXT", "averylongname.env"}) std::ofstream(root / n) << "x";
    std::ofstream(root / "ROUTES" / "WEEK1.ROU") << "x";
    ASSERT_TRUE(dos::set_drive('C', root.string()));
  }
  void TearDown() override {
    fs::remove_all(root);
    Screen::TearDown();
  }
};

// Whole vectors are compared, so sorting and missing names are checked as well. A directory that
// does not exist gives an empty list, not an error.
TEST_F(kit_filebox, ListsWhatDosWouldShow) {
  const std::string dir = "C:\\";
  EXPECT_EQ(filebox_list(dir, false, "*.ENV"), (std::vector<std::string>{"PLAN.ENV", "WEEK1.ENV"}));
  EXPECT_EQ(filebox_list(dir, false, "*.*"), (std::vector<std::string>{"NOTES.TXT", "PLAN.ENV", "WEEK1.ENV"}));
  EXPECT_EQ(filebox_list(dir, true, ""), (std::vector<std::string>{"ROUTES"}));  // no ".." at a root
  EXPECT_EQ(filebox_list("C:\\ROUTES", true, ""), (std::vector<std::string>{".."}));
  EXPECT_EQ(filebox_list("c:\\routes", false, "*.ROU"), (std::vector<std::string>{"WEEK1.ROU"}));
  EXPECT_TRUE(filebox_list("C:\\MISSING", false, "*.*").empty());
}

TEST_F(kit_filebox, ChooseAFileOverARealDirectory) {
  std::string path = "C:\\";
  std::vector<std::string> seen;
  // Returning true swallows the key, so the form never sees F12. Other input returns false and
  // goes on to the dialog.
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back(display::screen_text());
    if (seen.size() == 1) test::screenshot("file_box");
    return true;
  });
  // Taken before the dialog opens and compared at the end, to show that closing it gives back the
  // screen beneath.
  const auto before = test::snapshot();
  display::push_key(key::F(12));  // the cursor starts in the name field
  display::push_key(key::Tab);    // the directory pane
  display::push_key(key::Tab);    // the file pane
  display::push_key(key::Down);   // WEEK1.ENV: the name field follows the pane
  display::push_key(key::F(12));
  display::push_key(key::Enter);  // chooses it
  EXPECT_EQ(file_box(" Select an Environment File ", "*.ENV", path), 1);
  set_input_hook(nullptr);
  EXPECT_EQ(path, "C:\\WEEK1.ENV");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find(" Select an Environment File "), std::string::npos);
  EXPECT_NE(seen[0].find("ROUTES"), std::string::npos);
  EXPECT_NE(seen[0].find("PLAN.ENV"), std::string::npos);
  EXPECT_EQ(seen[0].find("NOTES.TXT"), std::string::npos);
  EXPECT_EQ(seen[0].find("AVERYLONG"), std::string::npos);
  EXPECT_NE(seen[1].find(" File WEEK1.ENV"), std::string::npos);
  EXPECT_TRUE(test::snapshot() == before);
}

TEST_F(kit_filebox, DirectoryPaneMovesIntoAndOutOf) {
  std::string path = "C:\\";
  std::vector<std::string> seen;
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back(display::screen_text());
    return true;
  });
  // Moving into ROUTES leaves the cursor in the directory pane, so one more Tab is enough to reach
  // the file pane.
  display::push_key(key::Tab);       // from the name field to the directory pane
  display::push_key(key::Enter);     // ROUTES, the only directory at the root
  display::push_key(key::F(12));
  display::push_key(key::Tab);       // the file pane of ROUTES
  display::push_key(key::Enter);
  EXPECT_EQ(file_box(" Select a Route File ", "*.ROU", path), 1);
  set_input_hook(nullptr);
  EXPECT_EQ(path, "C:\\ROUTES\\WEEK1.ROU");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("WEEK1.ROU"), std::string::npos);
  EXPECT_NE(seen[0].find(".."), std::string::npos);
}

TEST_F(kit_filebox, AnEmptyPaneShowsTheCursorAndAMissingDirectoryIsRefused) {
  std::string path = "C:\\ROUTES\\";
  std::vector<std::string> seen;
  std::vector<std::uint8_t> first_row;
  set_input_hook([&](const Input& in) {
    if (in.code != key::F(12)) return false;
    seen.push_back(display::screen_text());
    if (seen.size() == 1) {
      // The file pane of ROUTES lists nothing for "*.ENV"; its first row is lit all the same.
      const std::size_t at = seen[0].find("..");
      if (at == std::string::npos) return true;
      const int row = int(std::count(seen[0].begin(), seen[0].begin() + std::ptrdiff_t(at), '\n'));
      // The offset from the line's start is the column of "..", and 18 more columns lead to the
      // file pane. On the first line rfind finds nothing, and npos + 1 wraps to 0, which is the
      // right start.
      const int col = int(at - (seen[0].rfind('\n', at) + 1)) + 18;
      for (int c = col; c < col + 15; ++c) first_row.push_back(display::cell(c, row).attr);
    }
    return true;
  });
  display::push_key(key::Tab), display::push_key(key::Tab);  // to the empty file pane
  display::push_key(key::F(12));
  // Three steps back: the directory pane, the name field, the directory field.
  display::push_key(key::ShiftTab), display::push_key(key::ShiftTab), display::push_key(key::ShiftTab);
  test::type("c:\\nosuch");                                   // replaces the directory
  display::push_key(key::Tab);                                // refused: the cursor stays
  display::push_key(key::F(12));
  display::push_key(key::Esc);
  // Counted before the run so that only the refused Tab adds a tone; Esc ends the form without the
  // exit check and stays silent.
  const int tones = display::tone_count();
  EXPECT_EQ(file_box(" Files ", "*.ENV", path), 0);
  set_input_hook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(first_row, std::vector<std::uint8_t>(15, 0x3F));
  EXPECT_NE(seen[1].find("There is no such directory"), std::string::npos);
  EXPECT_NE(seen[1].find("  Dir C:\\NOSUCH"), std::string::npos);
  EXPECT_EQ(display::tone_count() - tones, 1);
}

TEST_F(kit_filebox, CancelAndEsc) {
  for (std::uint16_t k : {key::Esc, key::Alt('C')}) {
    std::string path = "C:\\";
    display::push_key(k);
    if (k != key::Esc) display::push_key(key::Enter);
    EXPECT_EQ(file_box(" Files ", "*.*", path), 0);
    // Drops any key the dialog left unread, which would otherwise reach the next round.
    display::flush_keys();
  }
}

}  // namespace
}  // namespace kit
