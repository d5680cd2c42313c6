/*
 * Tests the text side of NOTE boxes: collapsing and formatting work on plain strings, while the
 * line test reads its messages from a small library that the fixture puts on a scratch drive. In
 * that last test count is both the number of lines so far and the index of the next one, so each
 * result feeds the following call and the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/msg_note.h"
#include "shell/msg_test_util.h"

namespace {

using msgtest::MsgLib;

TEST(MsgCollapseBlanks, RunsBecomeOneBlank) {
  const char* cases[][2] = {
      {"", ""},          {"a", "a"},         {"a  b", "a b"},     {"  lead", " lead"},
      {"end   ", "end "}, {"a b  c   d", "a b c d"}, {"     ", " "},
  };
  for (const auto& c : cases) {
    char buffer[32];
    // The collapse works in place, so each literal is first copied into a writable buffer; a new
    // case must fit 31 characters.
    std::strcpy(buffer, c[0]);
    msg_collapse_blanks(buffer);
    EXPECT_STREQ(buffer, c[1]) << '"' << c[0] << '"';
  }
}

// Two cases pin limits that the format alone does not show: -1 under %u gives 65535, so the value
// is cut to 16 bits, and the huge width ends as 199 blanks and a 1, 200 characters in all.
TEST(MsgFormat, ConversionsTakeTheValuesInOrder) {
  struct Case {
    std::string format;
    std::vector<MsgArg> args;
    std::string out;
  } cases[] = {
      {"Stop %d of %s", {MsgArg(3), MsgArg("R1")}, "Stop 3 of R1"},
      {"%s: %d, %d", {MsgArg("Z1"), MsgArg(4), MsgArg(-5)}, "Z1: 4, -5"},
      {"[%5d] [%-4s] [%.2s]", {MsgArg(42), MsgArg("ab"), MsgArg("xyz")}, "[   42] [ab  ] [xy]"},
      {"100%% done", {}, "100% done"},
      {"%x %X %u", {MsgArg(255), MsgArg(255), MsgArg(-1)}, "ff FF 65535"},
      {"%c", {MsgArg('Q')}, "Q"},
      {"%ld %hd", {MsgArg(7), MsgArg(8)}, "7 8"},
      // Values of the other kind are shown as they are, missing values as nothing.
      {"%s and %d", {MsgArg(12), MsgArg("text")}, "12 and text"},
      {"%d %s %d", {MsgArg(1)}, "1  "},
      {"%n %p %f %*d", {MsgArg(1)}, "%n %p %f %*d"},
      {"ends with %", {}, "ends with %"},
      {std::string("a%\0b", 4), {MsgArg(1)}, std::string("a%\0b", 4)},  // a NUL is no conversion
      {"%999999999d", {MsgArg(1)}, std::string(199, ' ') + "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(msg_format(c.format, c.args.data(), static_cast<int>(c.args.size())), c.out)
        << c.format;
  }
}

TEST_F(MsgLib, NoteLinesAreBuiltFromMessages) {
  build({{7624, "Delete  the stop at %s (stop %d)"},
         {7625, "from route %s?"},
         {8021, "%s has %d of %d"},
         {7621, "Delete all   marked records?"},
         {7622, "Delete all"}});
  // Six lines and the null after them use seven of the eight slots. The array starts as nulls
  // because the last loop expects every slot to be null once the lines are freed.
  char* list[8] = {};
  int count = 0;
  count = msg_add_note_line(3, 7624, "L1", 4, 0, count, list);
  count = msg_add_note_line(3, 7625, "R7", 0, 0, count, list);
  // Kind 4 puts the last value first: "Zone A" fills %s, then 2 and 9 fill the two %d.
  count = msg_add_note_line(4, 8021, 2, 9, "Zone A", count, list);
  count = msg_add_note_line(1, 7621, 0, 0, 0, count, list);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(list[0], "Delete the stop at L1 (stop 4)");
  EXPECT_STREQ(list[1], "from route R7?");
  EXPECT_STREQ(list[2], "Zone A has 2 of 9");
  EXPECT_STREQ(list[3], "Delete all marked records?");
  EXPECT_EQ(list[4], nullptr);

  // Kind 1 appends nothing when an existing line begins with the whole text: "Delete all"
  // begins line 3, and message 7621 is there already.
  list[5] = reinterpret_cast<char*>(&count);  // must stay untouched
  // An append would put a line at index 4 and a null at index 5, so the two slots together show
  // that neither call wrote to the list.
  EXPECT_EQ(msg_add_note_line(1, 7622, 0, 0, 0, count, list), 4);
  EXPECT_EQ(msg_add_note_line(1, 7621, 0, 0, 0, count, list), 4);
  EXPECT_EQ(list[4], nullptr);
  EXPECT_EQ(list[5], reinterpret_cast<char*>(&count));
  list[5] = nullptr;

  // Formatted kinds never skip a repeat; a missing message still makes a line.
  count = msg_add_note_line(3, 7625, "R7", 0, 0, count, list);
  // Number 9999 was not built into the library, so the line gets a substitute text that carries
  // the number.
  count = msg_add_note_line(1, 9999, 0, 0, 0, count, list);
  ASSERT_EQ(count, 6);
  EXPECT_STREQ(list[4], "from route R7?");
  EXPECT_STREQ(list[5], "Error 9999");
  EXPECT_EQ(msg_free_note_lines(count, list), 0);
  for (char* p : list) EXPECT_EQ(p, nullptr);
}

}  // namespace
