/*
 * Drives the report writer through its global control block and checks the bytes it leaves in a
 * DOS file or printer target. The fixture maps drive C to a temporary directory and freezes the
 * clock, so headings come out the same on each run. A report runs as open, an optional 'w' for the
 * heading, text and number calls, then 'c' to close. The control block, report state, edition and
 * environment are globals, so SetUp resets what these tests rely on.
 */
#include "shell/report/report_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/edition.h"
#include "records/env_file.h"

namespace {

// Blank-pads a fixed-width field and adds no terminator. The text must be no longer than the
// width, since the copy is not cut.
void copy_text(char* field, std::size_t width, const char* text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text, std::strlen(text));
}

std::string read_host(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ReportTest : ::testing::Test {
  dos::testing::TempDir dir;
  // The time zone is pinned because the fixed time is a UTC value. A printer target left in the
  // environment by another test is removed here as well.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::unsetenv("KVDESK_PRINTER");
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    // 25 December 1995, 14:05.
    dos::set_fixed_time(static_cast<std::time_t>(819900300));
    edition_settings().letter = 'S';
    rpt_state() = ReportState{};
    rpt_block() = ReportControl{};
    env_state().header.date_format = 'M';
  }
  // The clock and the environment header outlive the fixture, so both are put back for tests that
  // run later in the process.
  void TearDown() override {
    dos::set_fixed_time(std::nullopt);
    env_state().header.date_format = 0;
  }

  // The log writers' set-up: title, subtitles and heads, width 80, then 'o'.
  std::int16_t open(const char* name, int subtitles, int heads) {
    ReportControl& c = rpt_block();
    rpt_blank_headings(c);
    std::strcpy(c.output_name, name);
    copy_text(c.title, 32, "ACME FOODS DISTRIBUTION");
    copy_text(c.subtitles[0], 32, "GEOCODING LOG");
    copy_text(c.subtitles[1], 32, "ALL LOCATIONS");
    copy_text(c.subtitles[2], 32, "THIRD SUBTITLE");
    copy_text(c.heads, 80, "ID       NAME                 RESULT");
    copy_text(c.heads + 80, 80, "-------- -------------------- ------");
    // All three subtitles and both heads are filled above; these counts alone decide how many are
    // printed.
    c.subtitle_count = static_cast<std::int16_t>(subtitles);
    c.head_count = static_cast<std::int16_t>(heads);
    c.width = 80;
    c.command = 'o';
    return rpt_control();
  }
  std::int16_t command(char letter) {
    rpt_block().command = letter;
    return rpt_control();
  }
};

TEST_F(ReportTest, TwoPageReportMatchesTheGoldenFile) {
  ASSERT_EQ(open("C:\\GEOCODE.LOG", 2, 2), 0);
  ASSERT_EQ(command('w'), 0);
  const char* page1[] = {"LOC00001", "LOC00002"};
  for (const char* id : page1) {
    rpt_put_text(id, 8);
    rpt_put_repeat(' ', 1);
    // The eight bytes are FOUND, a NUL, 0xFF and a NUL. The length is passed explicitly, so bytes
    // after the first NUL reach the writer too.
    rpt_put_text("FOUND\0\xff\0", 8);
    rpt_put_number(12345, 2, 10);
    rpt_put_number(-5, 2, 8);
    rpt_put_newline();
  }
  EXPECT_EQ(command('w'), 0);  // a second 'w' writes nothing
  rpt_page_header();
  rpt_put_text("LOC00003", 8);
  rpt_put_number(0, 2, 10);
  rpt_put_number(987654321, 0, 6);
  rpt_put_newline();
  ASSERT_EQ(command('c'), 0);

  std::string got = dir.read("GEOCODE.LOG");
  std::string want = read_host(KV_SOURCE_DIR "/shell/report/testdata/two_page_report.golden");
  EXPECT_EQ(got, want);
  // The columns the heading promises.
  std::size_t eol = got.find('\n');
  // The first newline at offset 80 means a full 80-column line, with the page number ending in its
  // last column, 72 + 8.
  ASSERT_EQ(eol, 80u);
  EXPECT_EQ(got.substr(30, 10), "ACME FOODS");
  EXPECT_EQ(got.substr(72, 8), "PAGE   1");
}

TEST_F(ReportTest, HeadingLinesAndDateOrder) {
  struct Case {
    char edition, date_order;  // the open environment's date format
    const char* first_line_start;
    const char* date;
  } cases[] = {
      {'S', 'M', "Q-V&K v10.0   ", "12/25/95 14:05"},
      {'S', 'D', "Q-V&K v10.0   ", "25/12/95 14:05"},
      {'U', 'M', "VELCOMP 10.   ", "25/12/95 14:05"},
      {'S', 0, "Q-V&K v10.0   ", "12/25/95 14:05"},  // no environment open yet
  };
  // Edition 'U' prints the day first even with date order 'M'. The other edition follows the
  // environment and falls back to month first when the format is 0.
  for (const Case& c : cases) {
    edition_settings().letter = c.edition;
    env_state().header.date_format = c.date_order;
    ASSERT_EQ(open("C:\\HEAD.LOG", 2, 1), 0);
    command('w');
    command('c');
    std::string got = dir.read("HEAD.LOG");
    EXPECT_EQ(got.substr(0, 14), c.first_line_start) << c.edition;
    std::size_t line2 = got.find('\n') + 1;
    EXPECT_EQ(got.substr(line2, 14), c.date) << c.edition << c.date_order;
    // Title, date with subtitle 1, subtitle 2, empty line, one head, rule: then the end.
    int lines = 0;
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
      pos = got.find('\n', pos) + 1;
      ++lines;
    }
    EXPECT_EQ(got.substr(pos, 1), "\n");
    // After six lines pos is the start of the seventh. The rule is 80 characters plus a newline,
    // so it starts 81 bytes back.
    EXPECT_EQ(got.substr(pos - 81, 80), std::string(80, '='));
  }
}

TEST_F(ReportTest, CloseRightAfterOpenWritesNoEndLine) {
  ASSERT_EQ(open("C:\\EMPTY.LOG", 1, 0), 0);
  ASSERT_EQ(command('c'), 0);
  // Without a 'w' there is no heading, and closing leaves a lone newline in a disk file.
  EXPECT_EQ(dir.read("EMPTY.LOG"), "\n");
}

TEST_F(ReportTest, PrinterGetsAFormFeedOnlyAfterAHeading) {
  std::string target = dir.path() + "/printer.out";
  ::setenv("KVDESK_PRINTER", target.c_str(), 1);
  ASSERT_EQ(open("prt", 1, 0), 0);
  // The name "prt" is rewritten in the control block to "prn", and the printer flag is set.
  EXPECT_STREQ(rpt_block().output_name, "prn");
  EXPECT_EQ(rpt_state().printer_flag, 1);
  ASSERT_EQ(command('c'), 0);
  // Unlike a disk file, a printer that got no heading receives nothing at all, not even the
  // newline.
  EXPECT_EQ(read_host(target), "");

  ASSERT_EQ(open("prn", 1, 0), 0);
  command('w');
  ASSERT_EQ(command('c'), 0);
  std::string out = read_host(target);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\f');
  EXPECT_NE(out.find("\n*** END OF REPORT ***\n\f"), std::string::npos);
}

TEST_F(ReportTest, FailuresSetTheirStatus) {
  EXPECT_EQ(open("C:\\NO\\SUCH\\DIR.LOG", 1, 0), 122);
  // A failed open must leave no stream behind.
  EXPECT_EQ(rpt_block().stream, nullptr);
  // A printer that cannot be opened fails at the open already, before its status is asked.
  ::setenv("KVDESK_PRINTER", (dir.path() + "/missing/dir/printer.out").c_str(), 1);
  EXPECT_EQ(open("prn", 1, 0), 122);
  EXPECT_EQ(rpt_block().stream, nullptr);
  EXPECT_EQ(rpt_printer_ready(), 0);
  ::setenv("KVDESK_PRINTER", (dir.path() + "/printer.out").c_str(), 1);
  // Readiness follows the current KVDESK_PRINTER value, so pointing it at a path that can be
  // created is enough, with no report open.
  EXPECT_EQ(rpt_printer_ready(), 1);
}

// Report numbers follow the field formatter's rules; the width stops at 32 characters and any
// count of decimals beyond the width prints as the width itself.
TEST_F(ReportTest, NumbersAreWrittenByTheFieldRules) {
  ASSERT_EQ(open("C:\\NUMBERS.LOG", 0, 0), 0);
  // Width 3 has no room for the sign, so -123 prints as 123.
  rpt_put_number(-123, 0, 3);
  rpt_put_number(INT32_MIN, 0, 12);
  rpt_put_number(5, 2, 6);
  // Decimals of 40000 are held to the width of 5, giving 00007 without a point.
  rpt_put_number(7, 40000, 5);
  // Width 40 is cut to 32: 28 blanks and the four characters of -4.2. The next call has width 0
  // and adds nothing.
  rpt_put_number(-42, 1, 40);
  rpt_put_number(9, 2, 0);
  rpt_put_newline();
  ASSERT_EQ(command('c'), 0);
  const std::string want = "123 -2147483648  0.0500007" + std::string(28, ' ') + "-4.2\n";
  EXPECT_EQ(dir.read("NUMBERS.LOG").substr(0, want.size()), want);
}

}  // namespace
