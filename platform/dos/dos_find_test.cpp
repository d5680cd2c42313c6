/*
 * Covers the DOS directory search from its matching rules up to whole searches over a temporary
 * drive C. Wildcards and the byte layout of the find record are tested without a drive. The
 * fixture then plants names that can and cannot be shown, and a helper runs a search to its end
 * and collects the names in the order returned. The remaining tests cover entry fields, searches
 * running side by side, unknown records and links that leave the drive.
 */
#include "platform/dos/dos_find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

using dos::testing::TempDir;

// Both sides are compared as blank-padded fields of 8 and 3. "A?C.*" fails on "AC.TXT" because the
// C in third place meets a blank, and "*.ENV" fails on "ENV" because that name has a blank
// extension.
TEST(DosWildcard, EightDotThreeMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.ENV", "WEEK1.ENV", true},
      {"*.env", "week1.Env", true},
      {"*.ENV", "WEEK1.EN", false},
      {"*.ENV", "ENV", false},
      {"*.*", "WEEK1.ENV", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},  // no extension in the pattern: names without one
      {"A?C.*", "ABC.TXT", true},
      {"A?C.*", "AC.TXT", false},
      {"A?C.*", "ABBC.TXT", false},
      {"A??.*", "A.TXT", true},  // '?' also matches the blank after a short name
      {"A??", "AB", true},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"AB*XYZ.TXT", "ABCDEF.TXT", true},  // what follows '*' in its field is ignored
      {"*.T*", "X.TXT", true},
      {"*.T*", "X.DAT", false},
      {"WEEK1.ROU", "week1.rou", true},
      {"WEEK1.ROU", "WEEK12.ROU", false},
      {"*.", "README", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.ENV", ".", false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(dos::wildcard_match(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
}

TEST(DosFileEntry, BytesOfTheFindRecord) {
  dos::FileEntry e;
  // A fill other than zero shows that the NUL checked at the end was really written with the name.
  std::memset(&e, 0xAA, sizeof e);
  e.attributes = dos::kAttrArchive | dos::kAttrReadOnly;
  e.time = dos::pack_time(13, 45, 31);
  e.date = dos::pack_date(1995, 9, 29);
  // Four different bytes make the order visible: 0x04 comes first, at offset 26, and 0x01 last, at
  // 29.
  e.size = 0x01020304;
  std::strcpy(e.name, "WEEK1.ROU");
  unsigned char b[43];
  std::memcpy(b, &e, sizeof b);
  // Archive 0x20 and read-only 0x01 together.
  EXPECT_EQ(b[21], 0x21);
  // 13:45:31 -> 13 << 11 | 45 << 5 | 15 = 0x6DAF; 1995-09-29 -> 15 << 9 | 9 << 5 | 29 = 0x1F3D
  EXPECT_EQ(b[22], 0xAF);
  EXPECT_EQ(b[23], 0x6D);
  EXPECT_EQ(b[24], 0x3D);
  EXPECT_EQ(b[25], 0x1F);
  EXPECT_EQ(b[26], 0x04);
  EXPECT_EQ(b[29], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 30)), "WEEK1.ROU");
  // The name starts at 30 and has nine characters, so its NUL is at 39.
  EXPECT_EQ(b[39], 0);
}

// Two of the planted names have no DOS form and must never be listed: "toolongname.env" is over
// eight characters, and "a.b.env" has a second dot.
class DosFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', c.path()));
    c.write("week1.env", "12345");
    c.write("WEEK2.ENV", "");
    c.write("Other.Rou", "x");
    c.write("toolongname.env", "x");
    c.write("a.b.env", "x");
    c.write("README", "r");
    c.mkdir("DATA.ENV");  // a directory that matches the pattern
    c.write("SUB/INNER.ENV", "i");
  }
  // `first` receives the code of find_first, since an empty list alone does not tell a missing
  // directory from a pattern without matches.
  std::vector<std::string> names(const char* pattern, std::uint8_t attributes, int* first = nullptr) {
    std::vector<std::string> out;
    dos::FileEntry e;
    int rc = dos::find_first(pattern, attributes, e);
    if (first) *first = rc;
    while (rc == 0) {
      out.emplace_back(e.name);
      rc = dos::find_next(e);
      if (rc != 0) {
        // A search that has begun may end only with this code.
        EXPECT_EQ(rc, dos::kErrNoMoreFiles);
      }
    }
    return out;
  }
  TempDir c;
};

TEST_F(DosFindTest, PatternsAndAttributes) {
  using V = std::vector<std::string>;
  // DATA.ENV matches the pattern but is a directory, so it needs the directory bit, as in the next
  // check.
  EXPECT_EQ(names("*.ENV", 0), (V{"WEEK1.ENV", "WEEK2.ENV"}));
  EXPECT_EQ(names("c:\\*.env", dos::kAttrDirectory), (V{"DATA.ENV", "WEEK1.ENV", "WEEK2.ENV"}));
  EXPECT_EQ(names("*.*", 0), (V{"OTHER.ROU", "README", "WEEK1.ENV", "WEEK2.ENV"}));
  // A pattern without a dot has a blank extension, so only README fits.
  EXPECT_EQ(names("*", 0), (V{"README"}));
  // SUB lies below the root, so it has the dot entries, and they come first.
  EXPECT_EQ(names("SUB\\*.*", dos::kAttrDirectory), (V{".", "..", "INNER.ENV"}));
  EXPECT_EQ(names("SUB/*.ENV", 0), (V{"INNER.ENV"}));
  EXPECT_EQ(names("W?EK1.*", 0), (V{"WEEK1.ENV"}));
  int rc = 0;
  EXPECT_TRUE(names("*.XYZ", 0, &rc).empty());
  EXPECT_EQ(rc, dos::kErrFileNotFound);
  EXPECT_TRUE(names("NODIR\\*.*", 0, &rc).empty());
  EXPECT_EQ(rc, dos::kErrPathNotFound);
  EXPECT_TRUE(names("Q:\\*.*", 0, &rc).empty());
  EXPECT_EQ(rc, dos::kErrPathNotFound);
  EXPECT_TRUE(names("*.*", dos::kAttrVolume, &rc).empty());
  EXPECT_NE(rc, 0);
}

TEST_F(DosFindTest, EntryFieldsAndCurrentDirectory) {
  const std::string host = c.path() + "/week1.env";
  // 1995-09-29 13:45:30 local time.
  std::tm tm{};
  tm.tm_year = 95;
  tm.tm_mon = 8;
  tm.tm_mday = 29;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  // An even second, so packing in two-second units loses nothing.
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimes(host.c_str(), tv), 0);
  // Taking away the owner's write permission is what sets the read-only bit expected below.
  ASSERT_EQ(::chmod(host.c_str(), 0444), 0);

  // From SUB, ".." must climb to the root, while a bare pattern must see only SUB's own files.
  ASSERT_TRUE(dos::change_directory("\\SUB"));
  dos::FileEntry e;
  ASSERT_EQ(dos::find_first("..\\WEEK1.ENV", 0, e), 0);
  EXPECT_STREQ(e.name, "WEEK1.ENV");
  // The plus makes a plain copy: the fields of a packed struct may be misaligned, and a reference,
  // as EXPECT_EQ takes, cannot be bound to them.
  EXPECT_EQ(+e.size, 5);
  EXPECT_EQ(+e.attributes, dos::kAttrArchive | dos::kAttrReadOnly);
  EXPECT_EQ(+e.date, dos::pack_date(1995, 9, 29));
  EXPECT_EQ(+e.time, dos::pack_time(13, 45, 30));
  EXPECT_EQ(dos::find_next(e), dos::kErrNoMoreFiles);
  ASSERT_EQ(dos::find_first("*.ENV", 0, e), 0);
  EXPECT_STREQ(e.name, "INNER.ENV");
  ASSERT_EQ(::chmod(host.c_str(), 0644), 0);
}

// Each record carries its own search number, so a step in one search must not move the other.
TEST_F(DosFindTest, InterleavedSearchesAndForgedRecords) {
  dos::FileEntry a, b;
  ASSERT_EQ(dos::find_first("*.ENV", 0, a), 0);
  ASSERT_EQ(dos::find_first("*.*", 0, b), 0);
  EXPECT_STREQ(a.name, "WEEK1.ENV");
  EXPECT_STREQ(b.name, "OTHER.ROU");
  ASSERT_EQ(dos::find_next(a), 0);
  EXPECT_STREQ(a.name, "WEEK2.ENV");
  ASSERT_EQ(dos::find_next(b), 0);
  EXPECT_STREQ(b.name, "README");
  dos::FileEntry forged;
  // These bytes read as search number 0x5A5A5A5A, which no open search here has.
  std::memset(&forged, 0x5A, sizeof forged);
  EXPECT_EQ(dos::find_next(forged), dos::kErrNoMoreFiles);
}

TEST_F(DosFindTest, LinksOutOfTheDriveAreNotListed) {
  TempDir outside;
  outside.write("SECRET.ENV", "s");
  // The link's own name is valid and matches, so only the place it leads to can keep it off the
  // list.
  ASSERT_EQ(::symlink((outside.path() + "/SECRET.ENV").c_str(), (c.path() + "/LINK.ENV").c_str()), 0);
  EXPECT_EQ(names("*.ENV", 0), (std::vector<std::string>{"WEEK1.ENV", "WEEK2.ENV"}));
}

}  // namespace
