#include "shell/report/help_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/dos_path.h"

#include <cstdio>
#include <string>

namespace {

// An open temporary file holding `text`, closed when the test ends.
struct TempFile {
  std::FILE* f = std::tmpfile();
  explicit TempFile(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
  }
  ~TempFile() { std::fclose(f); }
};

const char* const kSample =
    "preamble line\n"
    "1,0:1 is not read here\n"
    "%%\n"
    "! a comment 9,9:9\n"
    "1,0:5\n"
    "1,3:7\n"
    "2,1:0\n"
    "nonsense\n"
    "4,-1:6\n"
    "%% screens\n"
    ".5\n"
    ".! comment before the title\n"
    "Five\r\n"
    "first line\r\n"
    ".! comment inside the text\n"
    "second line\n"
    ".7\n"
    "Seven\n"
    "only line\n";

TEST(HelpFile, LookupFollowsTheIndex) {
  TempFile t(kSample);
  HelpFile h;
  ASSERT_EQ(hlp_load(h, t.f, kHlpTextLimit), kHlpLoaded);
  EXPECT_EQ(h.a_max, 4);
  EXPECT_EQ(h.b_max, 3);
  struct Case {
    int help, field, screen;
  } cases[] = {
      {1, 3, 7},  // field 2 of the form has its own screen
      {1, 1, 5},  // field 0 falls back to the form's screen
      {1, 0, 5},  {1, 9, 5},  // outside the field range: the form's screen
      {2, 1, 0},  // help number 2 names no screen
      {3, 0, 0},  {0, 0, 0}, {5, 0, 0}, {-1, 1, 0},
      {4, 0, 0},  // the line with a negative field number is ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hlp_lookup(h, c.help, c.field), c.screen) << c.help << "," << c.field;
  }
}

TEST(HelpFile, ScreensSkipCommentsAndCarriageReturns) {
  TempFile t(kSample);
  HelpFile h;
  ASSERT_EQ(hlp_load(h, t.f, kHlpTextLimit), kHlpLoaded);
  HelpScreen s;
  ASSERT_TRUE(hlp_find(h, 1, 3, s));
  EXPECT_EQ(s.number, 7);
  EXPECT_EQ(s.title, "Seven");
  EXPECT_EQ(s.text, "only line\n");
  // Screen 5 stands before the highest one already found: it is reached through the position
  // noted on the way.
  ASSERT_TRUE(hlp_find(h, 1, 0, s));
  EXPECT_EQ(s.title, "Five");
  EXPECT_EQ(s.text, "first line\nsecond line\n");
  EXPECT_FALSE(hlp_read_screen(h, 6, s));
  EXPECT_FALSE(hlp_read_screen(h, 8, s));
  EXPECT_FALSE(hlp_find(h, 2, 1, s));
}

TEST(HelpFile, MissingIndexGivesResultThree) {
  const char* files[] = {"", "no marks at all\n", "%%\n1,0:1\n", "%%\n1,0:1\n.1\nTitle\n"};
  for (const char* text : files) {
    TempFile t(text);
    HelpFile h;
    EXPECT_EQ(hlp_load(h, t.f, kHlpTextLimit), kHlpNoIndex) << text;
    HelpScreen s;
    EXPECT_FALSE(hlp_find(h, 1, 0, s));
  }
  HelpFile h;
  EXPECT_EQ(hlp_load(h, nullptr, kHlpTextLimit), kHlpBadArguments);
}

TEST(HelpFile, HugeNumbersInTheIndexAreRefused) {
  TempFile t("%%\n2000000000,2000000000:1\n%%\n");
  HelpFile h;
  EXPECT_EQ(hlp_load(h, t.f, kHlpTextLimit), kHlpNoMemory);
  TempFile overflow("%%\n99999999999,0:1\n1,0:1\n%%\n.1\nT\nx\n");
  EXPECT_EQ(hlp_load(h, overflow.f, kHlpTextLimit), kHlpLoaded);
  EXPECT_EQ(h.a_max, 1);
}

TEST(HelpFile, TextStopsBelowTheLimit) {
  // Ten lines of 9 characters and a newline: a limit of 50 takes four of them (40), because
  // the fifth would reach the limit.
  std::string text = "%%\n1,0:1\n%%\n.1\nLong\n";
  for (int i = 0; i < 10; ++i) text += "abcdefgh" + std::to_string(i) + "\n";
  TempFile t(text);
  HelpFile h;
  ASSERT_EQ(hlp_load(h, t.f, 50), kHlpLoaded);
  HelpScreen s;
  ASSERT_TRUE(hlp_find(h, 1, 0, s));
  EXPECT_EQ(s.text, "abcdefgh0\nabcdefgh1\nabcdefgh2\nabcdefgh3\n");
}

TEST(HelpFile, LongLinesAreReadInPiecesOf99) {
  struct Case {
    std::string screen;  // the lines after ".1"
    std::string title, text;
  } cases[] = {
      // The title is the first piece; the rest of its line is the first text line.
      {std::string(150, 'T') + "\nbody\n", std::string(99, 'T'), std::string(51, 'T') + "\nbody\n"},
      // A long text line comes back whole: its pieces follow one another.
      {"Title\n" + std::string(150, 'x') + "\r\nend\n", "Title", std::string(150, 'x') + "\nend\n"},
      // A piece that begins with '.' after a long run is a line of its own to the reader.
      {"Title\n" + std::string(99, 'y') + ".! dropped\nend", "Title", std::string(99, 'y') + "end\n"},
  };
  for (const Case& c : cases) {
    TempFile t("%%\n1,0:1\n%%\n.1\n" + c.screen);
    HelpFile h;
    ASSERT_EQ(hlp_load(h, t.f, kHlpTextLimit), kHlpLoaded);
    HelpScreen s;
    ASSERT_TRUE(hlp_find(h, 1, 0, s));
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.text, c.text);
  }
  // An index line is read in pieces too: the second piece of this one is an entry of its own.
  TempFile t("%%\n1,0:1" + std::string(94, ' ') + "2,0:1\n%%\n.1\nT\nx\n");
  HelpFile h;
  ASSERT_EQ(hlp_load(h, t.f, kHlpTextLimit), kHlpLoaded);
  EXPECT_EQ(h.a_max, 2);
  EXPECT_EQ(hlp_lookup(h, 2, 0), 1);
}

}  // namespace

namespace {

// Every help number the desk's forms, menus and lists pass.
constexpr int kHelpNumbers[] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,
    37,  39,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  62,  63,  64,  65,  66,  67,  69,  70,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,
    93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 142,
    143, 144,
};

TEST(HelpFile, ShippedFileHasAScreenForEveryHelpNumber) {
  // Found along the default PATH, the program-data drive D:.
  ::unsetenv("KVDESK_PATH");
  ::setenv("KVDESK_DRIVE_D", KV_PROGDATA_DIR, 1);
  dos::reset_drives_from_environment();
  std::FILE* f = hlp_open_along_path();
  ASSERT_NE(f, nullptr);
  HelpFile h;
  ASSERT_EQ(hlp_load(h, f, kHlpTextLimit), kHlpLoaded);
  for (int number : kHelpNumbers) {
    HelpScreen s;
    // Any field of the form shows the form's screen.
    ASSERT_TRUE(hlp_find(h, number, 3, s)) << number;
    EXPECT_FALSE(s.title.empty()) << number;
    EXPECT_FALSE(s.text.empty()) << number;
    EXPECT_EQ(s.text.back(), '\n');
  }
  // Numbers no form uses have no screen.
  HelpScreen s;
  EXPECT_FALSE(hlp_find(h, 36, 0, s));
  EXPECT_FALSE(hlp_find(h, 141, 0, s));
  std::fclose(f);

  // The desk's own start-up of the help file and the kit's look-up over it.
  ASSERT_EQ(hlp_start(), kHlpLoaded);
  std::string title, text;
  ASSERT_TRUE(hlp_lookup_text(19, 1, title, text));
  EXPECT_EQ(title, "Environment Parameters");
  EXPECT_NE(text.find("Company Name"), std::string::npos);
  EXPECT_FALSE(hlp_lookup_text(36, 0, title, text));
  // Screens say what their form does.
  struct Says {
    int help;
    const char* phrase;
  } says[] = {
      {16, "On, Off or Default"}, {16, "Order Source"}, {17, "On, Off or Default"},
      {17, "Display Level"},
  };
  for (const Says& c : says) {
    ASSERT_TRUE(hlp_lookup_text(c.help, 1, title, text)) << c.help;
    EXPECT_NE(text.find(c.phrase), std::string::npos) << c.help << ": " << c.phrase;
    EXPECT_EQ(text.find("Read only"), std::string::npos) << c.help;
  }
  // The screens of the location, order and route forms name the buttons with their Alt keys
  // and the fields as the forms label them.
  const Says named[] = {
      {87, "Geocode (Alt+E)"}, {87, "Plot (Alt+L)"}, {87, "Prev (Alt+V)"}, {87, "Nbhd Node"},
      {88, "Copy RC (Alt+R)"}, {88, "Geocode (Alt+E)"}, {88, "Reports (Alt+P)"}, {88, "Set (Alt+S)"},
      {89, "Total Locations"}, {90, "Show Defaults"}, {90, "Info (Alt+F)"}, {91, "Rush Hour"},
      {62, "Auto Attach Neighborhood Node?"}, {80, "Loc Info (Alt+F)"}, {100, "Increment (Alt+I)"},
      {100, "Minimum Spacing"}, {101, "Rename (Alt+N)"}, {102, "Frequency"}, {108, "Copy Order (Alt+O)"},
      {108, "Single ID or Multiple IDs"}, {53, "Net Change (Alt+H)"}, {53, "Sequence (Alt+Q)"}, {53, "Actual (Alt+C)"},
      {65, "Flip (Alt+F)"}, {65, "Hotel (Alt+H)"}, {65, "Relay (Alt+R)"}, {66, "Stop, Break or Layover"},
      {23, "Reset to LO (Alt+R)"}, {60, "Net Change"}, {144, "Stop Info (Alt+S)"}, {144, "Reject (Alt+R)"},
      {107, "Trailer ID"}, {107, "Stops (Alt+S)"}, {77, "Odometer"}, {77, "Resources (Alt+E)"},
      {51, "Move (Alt+M)"}, {51, "Split (Alt+L)"},
      // The two route screens that show a stop's time say which time each shows.
      {53, "Arrive is the start of service"}, {46, "before any wait"},
  };
  for (const Says& c : named) {
    ASSERT_TRUE(hlp_lookup_text(c.help, 1, title, text)) << c.help;
    EXPECT_NE(text.find(c.phrase), std::string::npos) << c.help << ": " << c.phrase;
  }
  // The Selective Labels pop-up's screen is about labels, nothing else.
  ASSERT_TRUE(hlp_lookup_text(13, 1, title, text));
  EXPECT_EQ(title, "Selective Labels");
  EXPECT_NE(text.find("Stops"), std::string::npos);
  EXPECT_EQ(text.find("Split"), std::string::npos);
  EXPECT_EQ(text.find("node put into the link"), std::string::npos);
  // The split variant of the node form has its own.
  ASSERT_TRUE(hlp_lookup_text(11, 1, title, text));
  EXPECT_EQ(title, "Split Link - Add Node");
  EXPECT_NE(text.find("splits the link"), std::string::npos);
  hlp_stop();
  ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
  EXPECT_EQ(hlp_start(), -1);
  ::unsetenv("KVDESK_PATH");
}

}  // namespace
