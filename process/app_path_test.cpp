/*
 * Checks the PATH search against real files in temporary directories mapped to DOS drives. The
 * fixture makes T: current and puts the PATH directories on U:, and each case sets KVDESK_PATH
 * before it searches. The first test covers search order, entry lengths and the buffer version,
 * the second directories, bare drives and the default PATH.
 */
#include "process/app_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

// Drive T: is the current directory, drive U: holds the PATH directories.
class AppPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dos::set_drive('T', here_.path()));
    ASSERT_TRUE(dos::set_drive('U', there_.path()));
    ASSERT_TRUE(dos::set_current_drive('T'));
    // The old value is copied, since the later setenv calls may invalidate the pointer getenv
    // gave. had_ tells an unset variable from one set to nothing.
    const char* old = std::getenv("KVDESK_PATH");
    had_ = old != nullptr;
    if (old) old_ = old;
  }
  void TearDown() override {
    if (had_) setenv("KVDESK_PATH", old_.c_str(), 1);
    else unsetenv("KVDESK_PATH");
    // T: stops being the current drive before it is removed.
    dos::set_current_drive('C');
    dos::remove_drive('T');
    dos::remove_drive('U');
  }
  dos::testing::TempDir here_, there_;
  bool had_ = false;
  std::string old_;
};

TEST_F(AppPath, SearchOrderAndEntryLengths) {
  // A directory whose DOS form is 79 characters, and one of 80.
  std::string dir79 = "U:";
  std::string host;
  // Each round adds 9 characters, so 2 + 8 * 9 = 74; "\ABCD" makes that 79 and "\ABCDE" 80.
  for (int i = 0; i < 8; ++i) dir79 += "\\D123456" + std::to_string(i), host += "D123456" + std::to_string(i) + "/";
  const std::string dir80 = dir79 + "\\ABCDE";
  dir79 += "\\ABCD";
  ASSERT_EQ(dir79.size(), 79u);
  ASSERT_EQ(dir80.size(), 80u);
  there_.write(host + "ABCD/DEEP.DAT", "x");
  there_.write(host + "ABCDE/DEEPER.DAT", "x");
  there_.write("SUB/ONLY.DAT", "x");
  there_.write("SUB/BOTH.DAT", "x");
  here_.write("BOTH.DAT", "x");

  // The limit of 80 counts the closing backslash: dir79 gains one and just fits, dir80 would reach
  // 81 and is passed over, and dir79 with its own backslash gains nothing. The lower-case
  // "only.dat" comes back as it was typed, not as it is spelled on the disk.
  struct Case {
    const char* name;
    std::string path, file;
    int result;
    std::string out;
  } cases[] = {
      {"current directory first", "U:\\SUB", "BOTH.DAT", 1, "BOTH.DAT"},
      {"PATH entry without backslash", "U:\\SUB", "ONLY.DAT", 1, "U:\\SUB\\ONLY.DAT"},
      {"PATH entry with backslash", "U:\\SUB\\", "ONLY.DAT", 1, "U:\\SUB\\ONLY.DAT"},
      {"later entry, empty entries", "U:\\NONE;;U:\\SUB", "only.dat", 1, "U:\\SUB\\only.dat"},
      {"not anywhere", "U:\\SUB;U:\\", "NOPE.DAT", 0, ""},
      {"79 characters and its backslash", dir79, "DEEP.DAT", 1, dir79 + "\\DEEP.DAT"},
      {"80 characters need one more", dir80, "DEEPER.DAT", 0, ""},
      {"80 characters ending with backslash", dir79 + "\\", "DEEP.DAT", 1, dir79 + "\\DEEP.DAT"},
      {"empty PATH", "", "ONLY.DAT", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("KVDESK_PATH", c.path.c_str(), 1);
    std::string out;
    EXPECT_EQ(app_find_on_path(c.file.c_str(), out), c.result);
    if (c.result) { EXPECT_EQ(out, c.out); }
  }
  setenv("KVDESK_PATH", "U:\\SUB", 1);
  // The path found has 15 characters, so 8 bytes cannot hold it and 40 can.
  char small[8], big[40];
  EXPECT_EQ(app_find_on_path("ONLY.DAT", small, sizeof small), 0);
  EXPECT_EQ(app_find_on_path("ONLY.DAT", big, sizeof big), 1);
  EXPECT_STREQ(big, "U:\\SUB\\ONLY.DAT");
  EXPECT_EQ(app_find_on_path("", big, sizeof big), 0);
}

// Only files are found: a directory of that name is passed by, here and along the PATH; an entry
// that is a bare drive gets its backslash; without KVDESK_PATH the PATH is D:\.
TEST_F(AppPath, FilesOnlyDriveEntriesAndTheDefaultPath) {
  // Writing INNER makes LIB.DAT a directory in the current directory, so the search must go on to
  // the file on U:.
  here_.write("LIB.DAT/INNER", "x");
  there_.write("LIB.DAT", "x");
  setenv("KVDESK_PATH", "U:", 1);
  std::string out;
  EXPECT_EQ(app_find_on_path("LIB.DAT", out), 1);
  EXPECT_EQ(out, "U:\\LIB.DAT");
  there_.write("SUB/NAMED.DAT/INNER", "x");
  setenv("KVDESK_PATH", "U:\\SUB", 1);
  EXPECT_EQ(app_find_on_path("NAMED.DAT", out), 0);
  unsetenv("KVDESK_PATH");
  // D: may already be mapped, so its root is kept and put back at the end.
  const auto old_d = dos::drive_root('D');
  dos::testing::TempDir d;
  d.write("ONLYD.DAT", "x");
  ASSERT_TRUE(dos::set_drive('D', d.path()));
  EXPECT_EQ(app_find_on_path("ONLYD.DAT", out), 1);
  EXPECT_EQ(out, "D:\\ONLYD.DAT");
  if (old_d) dos::set_drive('D', *old_d);
  else dos::remove_drive('D');
}

}  // namespace
