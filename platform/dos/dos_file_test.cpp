/*
 * Runs the file services against real temporary directories mapped as drives C and D. The fixture
 * maps the drives afresh for each test and plants a lower-case file and an empty directory. The
 * tests then compare the DOS answers with the names actually left on the host.
 */
#include "platform/dos/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

using dos::testing::TempDir;
namespace fs = std::filesystem;

class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the mappings because it clears all roots and current directories and makes C
    // current, which is where paths without a drive letter then lead.
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', c.path()));
    ASSERT_TRUE(dos::set_drive('D', d.path()));
    c.write("data/week1.rou", "abc");
    c.mkdir("DIR");
  }
  bool host_has(const std::string& rel) const { return fs::exists(c.path() + "/" + rel); }
  TempDir c, d;
};

TEST_F(DosFileTest, OpenCreatesUpperCaseNames) {
  // The existing lower-case "data" is reused as it is; only the new file gets an upper-case name.
  std::FILE* f = dos::open_file("c:\\Data\\new.log", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  EXPECT_EQ(dos::close_file(f), 0);
  EXPECT_TRUE(host_has("data/NEW.LOG"));
  EXPECT_EQ(dos::file_size("DATA\\NEW.LOG").value_or(-1), 1);

  f = dos::open_file("DATA\\WEEK1.ROU", "rb");
  ASSERT_NE(f, nullptr);
  // The fourth zero byte ends the string after three bytes are read.
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  EXPECT_STREQ(buf, "abc");
  dos::close_file(f);

  struct Refused {
    const char* path;
    const char* mode;
  } refused[] = {
      {"DATA\\MISSING.ROU", "r"}, {"DIR", "r"},           {"DIR", "w"},
      {"NODIR\\X.TXT", "w"},      {"C:\\..\\..\\X", "r"}, {"LONGNAME1.TXT", "w"},
      {"DATA\\WEEK1.ROU", "x"},   {"CON", "w"},           {"PRN", "r"},
  };
  // "C:\\..\\..\\X" stops at the root and finds no X there, and LONGNAME1 has nine characters
  // where eight are allowed.
  for (const auto& k : refused) EXPECT_EQ(dos::open_file(k.path, k.mode), nullptr) << k.path;
  f = dos::open_file("C:\\DIR\\NUL", "w");
  ASSERT_NE(f, nullptr);
  dos::close_file(f);
}

TEST_F(DosFileTest, InfoExistsDelete) {
  auto info = dos::file_info("data\\week1.rou");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 3);
  EXPECT_EQ(info->attributes, dos::kAttrArchive);
  EXPECT_TRUE(dos::file_info("DIR")->directory());
  EXPECT_TRUE(dos::file_exists("DATA\\WEEK1.ROU"));
  EXPECT_FALSE(dos::file_exists("DIR"));
  EXPECT_FALSE(dos::file_size("DIR"));

  EXPECT_EQ(dos::delete_file("DIR"), dos::kErrAccessDenied);
  EXPECT_EQ(dos::delete_file("NOPE.TXT"), dos::kErrFileNotFound);
  // Without the owner's write bit the file counts as read-only, and the delete is refused until
  // the mode is put back.
  ASSERT_EQ(::chmod((c.path() + "/data/week1.rou").c_str(), 0444), 0);
  EXPECT_EQ(dos::delete_file("DATA\\WEEK1.ROU"), dos::kErrAccessDenied);
  ASSERT_EQ(::chmod((c.path() + "/data/week1.rou").c_str(), 0644), 0);
  EXPECT_EQ(dos::delete_file("DATA\\WEEK1.ROU"), 0);
  EXPECT_FALSE(host_has("data/week1.rou"));
}

TEST_F(DosFileTest, Rename) {
  c.write("OTHER.ROU", "o");
  d.write("X.ROU", "x");
  struct Case {
    const char* from;
    const char* to;
    int rc;
  } cases[] = {
      {"DATA\\WEEK1.ROU", "OTHER.ROU", dos::kErrAccessDenied},  // the new name exists
      {"DATA\\WEEK1.ROU", "D:\\WEEK1.ROU", dos::kErrNotSameDevice},
      {"DATA\\NONE.ROU", "NEW.ROU", dos::kErrFileNotFound},
      {"DATA\\WEEK1.ROU", "NODIR\\NEW.ROU", dos::kErrPathNotFound},
      {"DATA\\WEEK1.ROU", "BAD NAME.ROU", dos::kErrPathNotFound},
      {"DIR", "DIR2", dos::kErrAccessDenied},
      {"DATA\\WEEK1.ROU", "data\\week9.rou", 0},
      {"DATA\\WEEK9.ROU", "\\MOVED.ROU", 0},
      {"MOVED.ROU", "moved.rou", 0},  // same name: nothing to do
  };
  // The rows run in order on the same files. The refused ones must leave WEEK1.ROU in place, which
  // then becomes WEEK9.ROU and after that MOVED.ROU. "BAD NAME.ROU" fails while parsing, as a
  // blank is not valid in a name, hence the path error.
  for (const auto& k : cases) EXPECT_EQ(dos::rename_file(k.from, k.to), k.rc) << k.from << " " << k.to;
  EXPECT_TRUE(host_has("MOVED.ROU"));
  EXPECT_FALSE(host_has("data/week1.rou"));
  // A host file the desk cannot see is never overwritten by a rename.
  c.write("lower.rou", "l");
  // Lookup ignores case, so LOWER.ROU already maps to lower.rou and counts as a clash.
  EXPECT_EQ(dos::rename_file("MOVED.ROU", "LOWER.ROU"), dos::kErrAccessDenied);
}

}  // namespace
