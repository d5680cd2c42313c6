/*
 * Checks path building over a table of directories, names and type letters, and then the file
 * search and the stream and memory wrappers on a temporary drive C. The search tests depend on
 * call order, since an empty pattern carries on from whatever search ran last.
 */
#include "records/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

std::string make_path(const char* dir, const char* name, char letter) {
  char out[kFilPathSize];
  // With no zero bytes in the buffer beforehand, the terminator found below must have been written
  // by fil_make_path, within its 80 characters.
  std::memset(out, 'Z', sizeof out);
  fil_make_path(dir, name, letter, out);
  EXPECT_NE(std::memchr(out, '\0', sizeof out), nullptr);
  return out;
}

TEST(FilMakePath, DirectoryNameAndTypeLetter) {
  struct Case {
    const char* dir;
    const char* name;
    char letter;
    const char* path;
  } cases[] = {
      {"C:", "ROUTES  ", 'r', "C:ROUTES.rou"},
      {"C:\\DATA", "ROUTES  ", 'r', "C:\\DATA\\ROUTES.rou"},
      {"C:\\DATA\\", "ROUTES", 'r', "C:\\DATA\\ROUTES.rou"},
      {"", "ROUTES  ", 'r', "ROUTES.rou"},
      {"C:\\DATA", "AB      ", 'o', "C:\\DATA\\AB.ord"},
      {"C:\\DATA", "ROUTES  ", 'x', "C:\\DATA\\ROUTES"},
      {"C:\\DATA   ", "WEEK1", 'e', "C:\\DATA\\WEEK1.env"},  // the directory ends at a blank
      {"  ", "WEEK1", 'e', "WEEK1.env"},
      {"D:\\MAPS", "*", 'k', "D:\\MAPS\\*.kvl"},
      {"C:\\", "LONGNAMEXYZ", 'l', "C:\\LONGNAME.log"},  // eight characters of name at most
      {"C:", "N", 'e', "C:N.env"},       {"C:", "N", 'o', "C:N.ord"},
      {"C:", "N", 'r', "C:N.rou"},       {"C:", "N", 'm', "C:N.mtx"},
      {"C:", "N", 's', "C:N.slm"},       {"C:", "N", 'k', "C:N.kvl"},
      {"C:", "N", 'l', "C:N.log"},       {"C:", "N", 't', "C:N.tmp"},
      {"C:", "N", 'd', "C:N.dom"},       {"C:", "N", '0', "C:N.erp"},
      {"C:", "N", '1', "C:N.orp"},       {"C:", "N", '2', "C:N.rrp"},
      {"C:", "N", '3', "C:N.srp"},       {"C:", "N", 'a', "C:N.ann"},
      {"C:", "N", 'E', "C:N"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(make_path(k.dir, k.name, k.letter), k.path) << k.dir << "|" << k.name << "|" << k.letter;
}

TEST(FilMakePath, LongestPathsFitAndLongerOnesAreRefused) {
  const std::string dir66 = "C:\\" + std::string(63, 'D');  // 66 + 1 + 8 + 4 = 79
  EXPECT_EQ(make_path(dir66.c_str(), "ABCDEFGH", 'e').size(), 79u);
  // One character more: 67 + 1 + 8 + 4 = 80 leaves no room for the terminator, so the result is
  // empty and not a shortened name.
  const std::string dir67 = "C:\\" + std::string(64, 'D');
  EXPECT_EQ(make_path(dir67.c_str(), "ABCDEFGH", 'e'), "");
  const std::string dir200(200, 'D');  // no terminator within the path size
  EXPECT_EQ(make_path(dir200.c_str(), "A", 'e'), "");
}

class FilFindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', c.path()));
    // Making C the current drive lets the tests also use paths without a drive letter, such as
    // data\week1.env.
    ASSERT_TRUE(dos::set_current_drive('C'));
    c.write("data/week1.env", "abc");
    c.write("data/WEEK2.ENV", "");
    c.write("data/notes.txt", "");
    c.write("data/hidden.env/x", "");  // a directory: never found by this search
  }
  dos::testing::TempDir c;
};

TEST_F(FilFindFileTest, FirstThenEmptyPatternUntilNonZero) {
  FileEntry e;
  std::vector<std::string> found;
  // The first call starts the search with the pattern, and each later one passes an empty pattern
  // to continue it, until a non-zero code ends the loop.
  for (int rc = fil_find_file("C:\\DATA\\*.ENV", 0, &e); rc == 0; rc = fil_find_file("", 0, &e))
    found.emplace_back(e.name);
  // Names come back in upper case whatever their spelling on the host.
  EXPECT_EQ(found, (std::vector<std::string>{"WEEK1.ENV", "WEEK2.ENV"}));
  ASSERT_EQ(fil_find_file("data\\week1.env", 0, &e), 0);
  // The unary plus makes a copy of the field's value, so the macro's reference parameters do not
  // bind to the field itself; it also turns a small integer into an int.
  EXPECT_EQ(+e.size, 3);
  EXPECT_EQ(+e.attributes, dos::kAttrArchive);
  EXPECT_EQ(fil_find_file(nullptr, 0, &e), dos::kErrNoMoreFiles);
}

TEST_F(FilFindFileTest, NoMatchStillOverwritesTheEntry) {
  FileEntry e;
  // The 0xAA fill proves that the entry is overwritten even when nothing matches: it must come
  // back as all zeros, not as it was.
  std::memset(&e, 0xAA, sizeof e);
  const int rc = fil_find_file("C:\\DATA\\*.XYZ", 0, &e);
  EXPECT_TRUE(rc == dos::kErrFileNotFound || rc == dos::kErrNoMoreFiles) << rc;
  FileEntry zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);
  std::memset(&e, 0xAA, sizeof e);
  EXPECT_EQ(fil_find_file("", 0, &e), dos::kErrNoMoreFiles);
  EXPECT_EQ(e.name[0], '\0');
  EXPECT_EQ(fil_find_file("NODIR\\*.*", 0, &e), dos::kErrPathNotFound);
}

TEST_F(FilFindFileTest, MapLibraryServices) {
  std::FILE* f = fil_fopen("C:\\DATA\\WEEK1.ENV", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fil_fseek(f, 1, SEEK_SET), 0);
  char buf[4] = {};
  // The file holds "abc" and reading starts at offset 1, so only 2 of the 4 bytes asked for
  // arrive. The zeroed buffer supplies the terminator for the comparison after it.
  EXPECT_EQ(fil_fread(buf, 1, 4, f), 2u);
  EXPECT_STREQ(buf, "bc");
  // A position before the start of the file and an unknown origin are both reported as -1, like a
  // null stream.
  EXPECT_EQ(fil_fseek(f, -10, SEEK_SET), -1);
  EXPECT_EQ(fil_fseek(f, 0, 12345), -1);
  EXPECT_EQ(fil_fseek(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(fil_fclose(f), 0);
  EXPECT_EQ(fil_fopen("C:\\DATA\\NONE.KVL", "rb"), nullptr);
  EXPECT_EQ(fil_fopen("C:\\..\\..\\etc\\passwd", "rb"), nullptr);

  void* p = fil_malloc(16);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 16);
  p = fil_realloc(p, 64);
  ASSERT_NE(p, nullptr);
  // Index 15 is the last byte of the original 16, so it shows that the whole old content survived
  // the growth to 64.
  EXPECT_EQ(static_cast<unsigned char*>(p)[15], 1);
  fil_free(p);
}

}  // namespace
