/*
 * Prints through the DOS file calls and through the printer port directly, then reads back what
 * reached the file or command. The target comes from an environment variable, so the fixture
 * clears it before and after each test.
 */
#include "platform/dos/dos_printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

using dos::testing::TempDir;

class DosPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', c.path()));
    ::unsetenv("KVDESK_PRINTER");
  }
  void TearDown() override { ::unsetenv("KVDESK_PRINTER"); }
  static void print(const char* dos_name, const char* text) {
    std::FILE* f = dos::open_file(dos_name, "w");
    ASSERT_NE(f, nullptr) << dos_name;
    std::fputs(text, f);
    // Closing flushes the text and, for a command, waits for it to end, so the output can be read
    // straight afterwards.
    EXPECT_EQ(dos::close_file(f), 0);
  }
  TempDir c;
};

TEST_F(DosPrinterTest, DefaultIsPrinterOutOnDriveC) {
  EXPECT_EQ(dos::printer_target(), "C:\\PRINTER.OUT");
  // PRINTER.OUT does not exist yet; the port is ready because its directory is writable.
  EXPECT_TRUE(dos::printer_ready());
  EXPECT_EQ(dos::printer_status(), dos::kPrinterSelected | dos::kPrinterNotBusy);
  print("prn", "one\n");
  print("C:\\DATA\\LPT1.TXT", "two\f");  // a device name is the device in any directory
  EXPECT_EQ(c.read("PRINTER.OUT"), "one\ntwo\f");  // jobs follow one another
}

TEST_F(DosPrinterTest, HostFileTarget) {
  TempDir out;
  const std::string target = out.path() + "/spool.txt";
  ::setenv("KVDESK_PRINTER", target.c_str(), 1);
  EXPECT_TRUE(dos::printer_ready());
  print("PRN", "page");
  EXPECT_EQ(out.read("spool.txt"), "page");
  ::setenv("KVDESK_PRINTER", "/nonexistent/kvdesk/spool.txt", 1);
  EXPECT_FALSE(dos::printer_ready());
  EXPECT_EQ(dos::printer_status() & dos::kPrinterIoError, dos::kPrinterIoError);
  EXPECT_EQ(dos::open_file("PRN", "w"), nullptr);
  ::setenv("KVDESK_PRINTER", out.path().c_str(), 1);  // a directory is no printer
  EXPECT_FALSE(dos::printer_ready());
}

TEST_F(DosPrinterTest, PipeCommandTarget) {
  // The readiness check looks only at the first word, cat; the redirection is left to the shell.
  const std::string cmd = "|cat > '" + c.path() + "/piped.txt'";
  ::setenv("KVDESK_PRINTER", cmd.c_str(), 1);
  EXPECT_TRUE(dos::printer_ready());
  print("LPT1", "%!PS\nshowpage\n");
  EXPECT_EQ(c.read("piped.txt"), "%!PS\nshowpage\n");

  ::setenv("KVDESK_PRINTER", "|exit 3", 1);  // a shell word, not a program: not ready
  EXPECT_FALSE(dos::printer_ready());
  ::setenv("KVDESK_PRINTER", "|kvdesk-no-such-print-command -P x", 1);
  EXPECT_FALSE(dos::printer_ready());
  EXPECT_EQ(dos::open_file("PRN", "w"), nullptr);

  // A command that fails (or stops reading) gives a failed close, never a dead desk.
  ::setenv("KVDESK_PRINTER", "|false", 1);
  std::FILE* f = dos::printer_open();
  ASSERT_NE(f, nullptr);
  // 2000 lines of 33 bytes make 66000, more than the 65536 bytes a Linux pipe holds by default, so
  // the writes cannot all wait unread in the pipe.
  for (int i = 0; i < 2000; ++i) std::fputs("a line of output for the printer\n", f);
  // The exit status of false is 1, which fails the close.
  EXPECT_NE(dos::printer_close(f), 0);
}

}  // namespace
