/*
 * Checks how DOS paths map to host files, using two temporary directories as drives C: and D:. The
 * drive table, current drive and current directories are process-wide, so the fixture rebuilds
 * them before each of its tests instead of relying on what an earlier test left. Name rules and
 * plain lookups run from tables of inputs and expected results. The remaining tests first change
 * links, directories or environment variables and then look at the mapping again.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos_test_util.h"

namespace {

using dos::Resolve;
using dos::testing::TempDir;

// The temporary directories are members, so they exist before SetUp maps them and are deleted with
// the fixture. After that the drive table still names the deleted directories, until the next
// reset.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because it rebuilds the whole table; run after set_drive it would
    // replace the temporary C: and D: with the environment's drives.
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', c.path()));
    ASSERT_TRUE(dos::set_drive('D', d.path()));
    ASSERT_TRUE(dos::set_current_drive('C'));
    c.write("routes/Week1.rou", "w");
    c.write("routes/sub/A.TXT", "a");
    c.write("notes.txt", "n");
    // From here on the C: files have names outside 8.3, such as a 12-character base, two dots, a
    // leading dot or a blank. They exist on the host, so a failed lookup shows that the name rule
    // hid them.
    c.write("longfilename.txt", "x");
    c.write("a.b.c", "x");
    c.write(".hidden", "x");
    c.write("with space.txt", "x");
    d.write("KVDEF.LIB", "lib");
  }
  std::string host(std::string_view rel) const { return c.path() + "/" + std::string(rel); }
  TempDir c, d;
};

TEST(DosNames, Validity) {
  struct Case {
    const char* name;
    bool valid;
    const char* dos;
  } cases[] = {
      {"A", true, "A"},
      {"routes.rou", true, "ROUTES.ROU"},
      {"ABCDEFGH.IJK", true, "ABCDEFGH.IJK"},
      {"ABCDEFGHI", false, ""},
      {"ABC.DEFG", false, ""},
      {"FOO.", true, "FOO"},
      {".ENV", false, ""},
      {"A.B.C", false, ""},
      {"A B", false, ""},
      {"*.ENV", false, ""},
      {"A?C", false, ""},
      {"A+B", false, ""},
      {"$_~!{}.@#%&", false, ""},  // extension too long
      {"$_~!{}.@#", true, "$_~!{}.@#"},
      {"", false, ""},
      {"\xc3\xa9t\xc3\xa9", false, ""},  // a UTF-8 host name does not map to one DOS name
  };
  for (const auto& k : cases) {
    // The two functions must agree: a rejected name gives false from one and an empty string from
    // the other, so callers may test either.
    EXPECT_EQ(dos::is_valid_83(k.name), k.valid) << k.name;
    EXPECT_EQ(dos::dos_name(k.name), k.dos) << k.name;
  }
  EXPECT_TRUE(dos::is_device_name("prn"));
  // The part before the dot decides, so LPT1.TXT is still the device.
  EXPECT_TRUE(dos::is_device_name("LPT1.TXT"));
  EXPECT_FALSE(dos::is_device_name("PRINTER"));
}

TEST_F(DosPathTest, ExistingLookupIgnoresCase) {
  struct Case {
    const char* dos;
    const char* host;  // relative to C:, nullptr when not found
  } cases[] = {
      {"C:\\ROUTES\\WEEK1.ROU", "routes/Week1.rou"},
      {"c:/routes/week1.rou", "routes/Week1.rou"},
      {"\\Routes\\Week1.Rou", "routes/Week1.rou"},
      {"ROUTES\\.\\SUB\\..\\WEEK1.ROU", "routes/Week1.rou"},
      {"NOTES.TXT", "notes.txt"},
      {"C:\\..\\..\\NOTES.TXT", "notes.txt"},  // ".." at the root stays at the root
      {"ROUTES\\\\WEEK1.ROU", "routes/Week1.rou"},
      {"C:\\", ""},
      {"C:", ""},
      {"LONGFILE.TXT", nullptr},
      {"LONGFILENAME.TXT", nullptr},  // not a DOS name at all
      {"A.B.C", nullptr},
      {"NOTES.TXT\\X", nullptr},  // a file is no directory
      {"MISSING.TXT", nullptr},
      {"Q:\\NOTES.TXT", nullptr},  // no such drive
      {"1:\\NOTES.TXT", nullptr},
      {"*.TXT", nullptr},
      {"PRN", nullptr},  // devices are not files
      {"", nullptr},
  };
  // Expected paths start from drive_root because it is the resolved directory, which can differ
  // from the temporary path if a link lies on the way.
  const std::string root = *dos::drive_root('C');
  for (const auto& k : cases) {
    auto h = dos::host_path(k.dos);
    if (!k.host) {
      EXPECT_FALSE(h.has_value()) << k.dos << " -> " << h.value_or("");
    } else {
      // An empty host entry stands for the drive root itself, which comes back without a trailing
      // slash.
      std::string want = *k.host ? root + "/" + k.host : root;
      EXPECT_EQ(h.value_or("<none>"), want) << k.dos;
    }
  }
}

TEST_F(DosPathTest, NonDosHostNamesAreInvisible) {
  // Even a DOS name that a long host name would be cut to finds nothing.
  EXPECT_FALSE(dos::host_path("LONGFILE.TXT"));
  EXPECT_FALSE(dos::host_path("WITH"));
  EXPECT_FALSE(dos::host_path("HIDDEN"));
}

TEST_F(DosPathTest, CreateGivesUpperCaseAndKeepsExistingSpelling) {
  const std::string root = *dos::drive_root('C');
  // The existing directory keeps its host spelling "routes", and only the new last component is
  // put in upper case.
  EXPECT_EQ(dos::host_path("c:\\routes\\week2.rou", Resolve::Create).value_or(""),
            root + "/routes/WEEK2.ROU");
  // A match in another case is reused even under Create; a new WEEK1.ROU beside Week1.rou would
  // leave two host files for one DOS name.
  EXPECT_EQ(dos::host_path("ROUTES\\WEEK1.ROU", Resolve::Create).value_or(""),
            root + "/routes/Week1.rou");
  // Create may invent only the last component, so a missing directory fails, and so does the root,
  // which has no last component to create.
  EXPECT_FALSE(dos::host_path("NODIR\\NEW.TXT", Resolve::Create));
  EXPECT_FALSE(dos::host_path("C:\\", Resolve::Create));
  EXPECT_FALSE(dos::host_path("NEW.TOOLONG", Resolve::Create));
}

TEST_F(DosPathTest, ExactUpperCaseSpellingWinsOverOthers) {
  // These two writes need a case-sensitive host file system to give two files. Both match Dup.Txt,
  // so the result must not depend on the order in which the directory is read.
  c.write("dup.txt", "lower");
  c.write("DUP.TXT", "upper");
  EXPECT_EQ(dos::host_path("Dup.Txt").value_or(""), *dos::drive_root('C') + "/DUP.TXT");
}

TEST_F(DosPathTest, SymlinksLeavingTheDriveAreNotFollowed) {
  TempDir outside;
  outside.write("SECRET.TXT", "s");
  ASSERT_EQ(::symlink((outside.path() + "/SECRET.TXT").c_str(), host("OUT.TXT").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), host("OUTDIR").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/kvdesk/x", host("DANGLE.TXT").c_str()), 0);
  // The target is relative, so it resolves from the link's own directory, the C: root, and stays
  // on the drive.
  ASSERT_EQ(::symlink("notes.txt", host("IN.TXT").c_str()), 0);
  EXPECT_FALSE(dos::host_path("OUT.TXT"));
  EXPECT_FALSE(dos::host_path("OUTDIR\\SECRET.TXT"));
  // The link is refused as a middle component too; otherwise a new file could be created outside
  // the drive through it.
  EXPECT_FALSE(dos::host_path("OUTDIR\\NEW.TXT", Resolve::Create));
  // A create must not write through a link that points nowhere (or outside).
  EXPECT_FALSE(dos::host_path("DANGLE.TXT", Resolve::Create));
  EXPECT_FALSE(dos::host_path("OUT.TXT", Resolve::Create));
  // A link that stays inside the drive is an ordinary name.
  EXPECT_EQ(dos::host_path("IN.TXT").value_or(""), host("IN.TXT"));
}

TEST_F(DosPathTest, CurrentDriveAndDirectory) {
  EXPECT_EQ(dos::current_drive(), 'C');
  EXPECT_EQ(dos::current_directory().value_or("?"), "");
  EXPECT_TRUE(dos::change_directory("routes\\sub"));
  EXPECT_EQ(dos::current_directory().value_or("?"), "ROUTES\\SUB");
  EXPECT_EQ(dos::full_path("A.TXT").value_or(""), "C:\\ROUTES\\SUB\\A.TXT");
  EXPECT_EQ(dos::full_path("..\\WEEK1.ROU").value_or(""), "C:\\ROUTES\\WEEK1.ROU");
  EXPECT_TRUE(dos::host_path("..\\WEEK1.ROU"));
  // A failed change must leave the current directory as it was, which the query after these two
  // calls confirms.
  EXPECT_FALSE(dos::change_directory("NOPE"));
  EXPECT_FALSE(dos::change_directory("\\NOTES.TXT"));  // a file
  EXPECT_EQ(dos::current_directory().value_or("?"), "ROUTES\\SUB");

  // Changing D:'s directory leaves the current drive alone; C: keeps its own directory.
  d.mkdir("maps");
  EXPECT_TRUE(dos::change_directory("D:\\MAPS"));
  EXPECT_EQ(dos::current_drive(), 'C');
  EXPECT_EQ(dos::current_directory('D').value_or("?"), "MAPS");
  EXPECT_TRUE(dos::set_current_drive('d'));
  // X.DAT does not exist; full_path only composes text from the current drive and its directory.
  EXPECT_EQ(dos::full_path("X.DAT").value_or(""), "D:\\MAPS\\X.DAT");
  // A drive letter without a backslash is relative to that drive's own directory, so C:A.TXT finds
  // ROUTES\SUB although D: is current.
  EXPECT_EQ(dos::full_path("C:A.TXT").value_or(""), "C:\\ROUTES\\SUB\\A.TXT");
  EXPECT_FALSE(dos::set_current_drive('Q'));
  EXPECT_EQ(dos::current_drive(), 'D');
  EXPECT_FALSE(dos::current_directory('Q'));
}

TEST_F(DosPathTest, DrivesFromEnvironment) {
  TempDir e;
  ::setenv("KVDESK_DRIVE_E", e.path().c_str(), 1);
  ::setenv("KVDESK_DRIVE_D", c.path().c_str(), 1);
  ::setenv("KVDESK_DRIVE_F", "/nonexistent/kvdesk", 1);
  // The variables are read during this call, so they can be unset right after it, before a failing
  // check could leave them set for other tests.
  dos::reset_drives_from_environment();
  ::unsetenv("KVDESK_DRIVE_E");
  ::unsetenv("KVDESK_DRIVE_D");
  ::unsetenv("KVDESK_DRIVE_F");
  EXPECT_EQ(dos::drive_root('E').value_or(""), std::filesystem::canonical(e.path()).string());
  EXPECT_EQ(dos::drive_root('D').value_or(""), std::filesystem::canonical(c.path()).string());
  // A variable naming a missing directory adds no drive, and the reset carries on with the others.
  EXPECT_FALSE(dos::drive_root('F'));
  EXPECT_EQ(dos::drive_root('C').value_or(""),
            std::filesystem::canonical(std::filesystem::current_path()).string());
  EXPECT_EQ(dos::current_drive(), 'C');
  // A second reset starts afresh: E: disappears and D: returns to the build's data directory, with
  // nothing kept from the first.
  dos::reset_drives_from_environment();
  EXPECT_EQ(dos::drive_root('D').value_or(""), KV_PROGDATA_DIR);
  EXPECT_FALSE(dos::drive_root('E'));
}

// The desk's PATH is its own variable, with D:\ when it is not set (the search along it is the
// form layer's).
TEST_F(DosPathTest, PathVariableAndItsDefault) {
  ::setenv("KVDESK_PATH", "E:\\;D:\\", 1);
  EXPECT_EQ(dos::path_variable(), "E:\\;D:\\");
  ::unsetenv("KVDESK_PATH");
  EXPECT_EQ(dos::path_variable(), "D:\\");
}

}  // namespace

namespace {

TEST_F(DosPathTest, HostileStoredPathsStayInside) {
  // The length is given because a plain literal would end at the NUL: 9 characters, the NUL and 17
  // more make 27.
  const std::string nul_inside("NOTES.TXT\0/../../etc/passwd", 27);
  const std::string deep(4000, '\\');
  std::string many;
  for (int i = 0; i < 500; ++i) many += "..\\";
  const std::string cases[] = {
      nul_inside, deep + "NOTES.TXT", many + "etc\\passwd", "C:\\ROUTES\\..\\..\\..\\etc",
      "\x01\x02\x7f", "C:\\\xff\xfe", "/etc/passwd", "\\\\server\\share\\x", "C:\\NOTES.TXT:x",
  };
  const std::string root = *dos::drive_root('C');
  for (const auto& p : cases) {
    for (auto how : {Resolve::Existing, Resolve::Create}) {
      auto h = dos::host_path(p, how);
      if (h) {
        // Being refused and staying inside are both accepted here. Comparing one character past
        // the root, the slash, keeps a sibling directory whose name merely begins with the root's
        // from passing.
        EXPECT_EQ(h->compare(0, root.size() + 1, root + "/"), 0) << p << " -> " << *h;
      }
    }
  }
  // The name must be refused as a whole, not cut at the NUL to the existing NOTES.TXT.
  EXPECT_FALSE(dos::host_path(nul_inside));
  // A leading slash means the root of the current drive, so this looks for ETC on C:, which is not
  // there.
  EXPECT_FALSE(dos::host_path("/etc/passwd"));
  EXPECT_EQ(dos::host_path(many + "NOTES.TXT").value_or(""), host("notes.txt"));
}

}  // namespace
