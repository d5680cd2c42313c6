/*
 * Checks the form-text interpreter from the outside: each case feeds a short text to frm_printf
 * and then reads back the rows, attributes, fields and position left in the record. Position,
 * attribute and call count live in the record between calls, so the tables start each case on a
 * new one. Within the fixture a fatal error arrives as a Fatal exception, which lets the error
 * tables compare its number, call count and message; a separate death test lets the program really
 * end. Memory failures are forced by a hook that refuses allocations by tag, and live counts per
 * tag show what was freed.
 */
#include "shell/frm_language.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "shell/dlg_colours.h"
#include "shell/frm_test_util.h"

namespace {

using frm_test::Fatal;

// Holds one record per test and the kit-wide hooks around it. Tests that need the program to end
// for real must not use this fixture.
class FrmLanguage : public ::testing::Test {
 protected:
  // The fatal hook goes in before the first record is made. A failed ASSERT here makes googletest
  // skip the test body, so no test runs with a null record.
  void SetUp() override {
    frm_test::catch_fatal();
    f.reset(frm_menu_new());
    ASSERT_NE(f, nullptr);
  }
  // Runs even when an ASSERT has ended the body early. The hooks are global to the kit, so a
  // refusal left in place would make allocations in later tests fail.
  void TearDown() override {
    f.reset();
    kit::set_fatal_hook(nullptr);
    kit::set_mem_refuse_hook(nullptr);
  }
  // Text of description row r (blank-padded cells as the kit keeps them).
  std::string line(int r) const { return std::size_t(r) < f->lines.size() ? f->lines[std::size_t(r)] : ""; }
  // Has no bounds check, unlike line(): r and c must name a cell that the text has already
  // produced.
  std::uint8_t attr_at(int r, int c) const { return f->attrs[std::size_t(r)][std::size_t(c)]; }
  // reset(frm_menu_new()) builds the new record before it destroys the old one, so two exist for a
  // moment. Tests that count live memory must reset to null first.
  FormPtr f;
};

// The template form of n unescaped '#' characters. A literal '#', written "@#" in a field text,
// stays '#' and must not be compared with this.
std::string editable(int n) { return std::string(std::size_t(n), kit::kEditable); }

// ---- Literal text, repeats, positions, attributes --------------------------------------------

struct TextCase {
  const char* name;
  // Passes on the interpreter's result, which is 1 only when the whole text was interpreted.
  std::function<int(FormRecord*)> write;
  // Where the expected text starts, counted from 0.
  int row, col;
  // Must also be the end of its row, because the test compares the row length too.
  std::string text;
};

// Tab cases fill with blanks up to the next multiple of 8: from column 2 that is 6 blanks, from
// column 9 it is 7 and then 8 so that x lands in column 24, and from column 8 a full 8. In the
// "position from argument" case the directive inside the %s argument is obeyed, while its '%'
// stays plain text.
TEST_F(FrmLanguage, LiteralTextLandsWhereTheDirectivesPutIt) {
  // Longer than the 80 characters a record's collection buffer starts with, so the row comes out
  // right only if the pieces join without a gap.
  const std::string long_text(200, 'q');
  const TextCase cases[] = {
      {"plain", [](FormRecord* r) { return frm_printf(r, "abc"); }, 0, 0, "abc"},
      {"newline", [](FormRecord* r) { return frm_printf(r, "ab\ncd"); }, 1, 0, "cd"},
      {"escapes", [](FormRecord* r) { return frm_printf(r, "a@@b@]c"); }, 0, 0, "a@b]c"},
      {"repeat", [](FormRecord* r) { return frm_printf(r, "@[3,ab]"); }, 0, 0, "ababab"},
      {"repeat zero", [](FormRecord* r) { return frm_printf(r, "x@[0,ab]y"); }, 0, 0, "xy"},
      {"repeat hash", [](FormRecord* r) { return frm_printf(r, "@[10,#]"); }, 0, 0, "##########"},
      {"repeat escaped bracket", [](FormRecord* r) { return frm_printf(r, "@[2,@]]"); }, 0, 0, "]]"},
      {"row and column", [](FormRecord* r) { return frm_printf(r, "@p[3,4]ab"); }, 3, 4, "ab"},
      {"column only keeps row", [](FormRecord* r) { return frm_printf(r, "@p[2,0]ab@p[7]cd"); }, 2, 0, "ab     cd"},
      {"position from argument", [](FormRecord* r) { return frm_printf(r, "%s", "@p[2,5]x%"); }, 2, 5, "x%"},
      {"conversion in a directive", [](FormRecord* r) { return frm_printf(r, "@p[%d,%d]z", 4, 6); }, 4, 6, "z"},
      {"long text in pieces", [&](FormRecord* r) { return frm_printf(r, "%s", long_text.c_str()); }, 0, 0, long_text},
      {"second call continues", [](FormRecord* r) { return frm_printf(r, "@p[1,1]ab") & frm_printf(r, "cd"); }, 1, 1, "abcd"},
      {"tab to the next stop of eight", [](FormRecord* r) { return frm_printf(r, "ab\tc"); }, 0, 0, "ab      c"},
      {"tabs from a column", [](FormRecord* r) { return frm_printf(r, "@p[1,9]\t\tx"); }, 1, 9, "       " "        x"},
      {"tab on a stop", [](FormRecord* r) { return frm_printf(r, "@p[0,8]\tz"); }, 0, 8, "        z"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset(frm_menu_new());
    ASSERT_EQ(c.write(f.get()), 1);
    // Guards the substr below, which throws when its start lies beyond the end of the row. An
    // ASSERT inside the loop ends the whole test, not just this case.
    ASSERT_GE(int(line(c.row).size()), c.col + int(c.text.size()));
    EXPECT_EQ(line(c.row).substr(std::size_t(c.col), c.text.size()), c.text);
    // Catches stray cells after the text, which the substr comparison would miss.
    EXPECT_EQ(int(line(c.row).size()), c.col + int(c.text.size()));
  }
}

// The number may be decimal or hexadecimal, and an x switches to hexadecimal whatever digits stand
// before it: "12x4E" gives 0x4E. Without an x, "0f" is read as decimal and stops at the f, giving
// 0. Values are cut to 8 bits, so 300 becomes 44, and an empty "@c[]" leaves the earlier attribute
// alone.
TEST_F(FrmLanguage, AttributeDirectives) {
  struct Case {
    const char* format;
    std::uint8_t attr;
  } cases[] = {
      {"@a[0x0f]X", 0x0F}, {"@a[15]X", 0x0F}, {"@a[x0f]X", 0x0F}, {"@a[X0F]X", 0x0F},
      {"@a[0f]X", 0x00},   {"@a[ 7]X", 0x07}, {"@a[300]X", 300 & 0xFF}, {"@a[12x4E]X", 0x4E},
      {"@c[A]X", 'A'},     {"@a[0xc0]@c[]X", 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    f.reset(frm_menu_new());
    ASSERT_EQ(frm_printf(f.get(), c.format), 1);
    EXPECT_EQ(line(0), "X");
    EXPECT_EQ(attr_at(0, 0), c.attr);
  }
}

// An attribute change with no text after it still reaches one cell: the one at the current
// position, whose character is kept.
TEST_F(FrmLanguage, AttributeStaysAcrossNewlinesAndMarksTheCellAfterAMarker) {
  ASSERT_EQ(frm_printf(f.get(), "@a[0x1e]ab@p[0]@a[0x0f]*@a[0x00]\ncd"), 1);
  EXPECT_EQ(line(0), "*b");
  EXPECT_EQ(attr_at(0, 0), 0x0F);  // the marker overwrote 'a'
  EXPECT_EQ(attr_at(0, 1), 0x00);  // the change after it was recorded on the next cell
  EXPECT_EQ(attr_at(1, 0), 0x00);
  // Neither the newline nor the move by @p resets the attribute, so b in row 1 still has the 0x1e
  // that was set in row 0.
  f.reset(frm_menu_new());
  ASSERT_EQ(frm_printf(f.get(), "@a[0x1e]a\n@p[5]b"), 1);
  EXPECT_EQ(attr_at(1, 5), 0x1E);
}

// ---- Fields ---------------------------------------------------------------------------------

TEST_F(FrmLanguage, StandardOkButton) {
  // Arguments are taken in the order the text asks for them: 12 for %d, then the field's variable
  // (none here) and its function table for @f, then two data strings for d2.
  ASSERT_EQ(frm_printf(f.get(), "@p[%d,2]@fd2[   OK   ]", 12, nullptr, &kit::button_field, "Accept", "1"), 1);
  ASSERT_EQ(f->field_count(), 1);
  const kit::Field& b = *frm_menu_field(f.get(), 0);
  EXPECT_EQ(b.text, "   OK   ");
  EXPECT_EQ(b.row, 12);
  EXPECT_EQ(b.col, 2);
  EXPECT_FALSE(b.has_editable());
  ASSERT_EQ(b.data.size(), 2u);
  EXPECT_EQ(b.data[0], "Accept");
  EXPECT_EQ(b.data[1], "1");
  // Without an h modifier the field gets its own colours, taken from the dialog colours; the
  // FieldHeads cases with h expect the opposite.
  EXPECT_TRUE(b.own_colours);
  EXPECT_EQ(b.colour, dlg_colours().fields);
  EXPECT_EQ(b.colour_current, dlg_colours().highlight);
  EXPECT_EQ(b.funcs, &kit::button_field);
  // The extents follow from the field's place: column 2 plus 8 characters gives 10 columns, and
  // row 12 plus one row gives 13. The position moves on to column 10, just behind the button.
  EXPECT_EQ(f->cols, 10);
  EXPECT_EQ(f->field_rows, 13);
  EXPECT_EQ(f->col, 10);
  // An index out of range on either side gives null and no fatal error, so callers can probe.
  EXPECT_EQ(frm_menu_field(f.get(), 1), nullptr);
  EXPECT_EQ(frm_menu_field(f.get(), -1), nullptr);
}

// Each row is one field head and what it must leave in the field. Writing h turns off the field's
// own colours even when its value is -1, meaning no hot letter. A smaller w limits the display
// width but not the template: w4 keeps all 6 editable characters.
TEST_F(FrmLanguage, FieldHeads) {
  // A char array reaches the interpreter as text that may also serve as a variable, while the
  // int16 below arrives as a plain variable pointer; both must be accepted by @f.
  char buf[16] = {};
  std::int16_t value = 0;
  struct Case {
    const char* name;
    std::function<int(FormRecord*)> write;
    std::string tmpl;
    // hot is -1 when there is no hot letter. data is the number of data slots, which is 1 even for
    // a head without d or with d0.
    int width, hot, data;
    bool own, prot;
    const char* field_name;
  } cases[] = {
      {"hot letter keeps form colours", [](FormRecord* r) { return frm_printf(r, "@fd2h2[  Next  ]", nullptr, &kit::button_field, "p", "7"); },
       "  Next  ", 8, 2, 2, false, false, ""},
      {"negative hot letter", [](FormRecord* r) { return frm_printf(r, "@fh-1[ab]", nullptr, nullptr); }, "ab", 2, -1, 1, false, false, ""},
      {"repeat in field text", [&](FormRecord* r) { return frm_printf(r, "@f[@[10,#]]", buf, &kit::string_field); }, editable(10), 10, -1, 1, true, false, ""},
      {"escaped hash", [&](FormRecord* r) { return frm_printf(r, "@f[@#@]#]", buf, &kit::string_field); }, "#]" + editable(1), 3, -1, 1, true, false, ""},
      {"escaped hash in repeat", [&](FormRecord* r) { return frm_printf(r, "@f[@[2,@##]]", buf, &kit::string_field); }, "#" + editable(1) + "#" + editable(1), 4, -1, 1, true, false, ""},
      {"width and protect", [&](FormRecord* r) { return frm_printf(r, "@fpw4[######]", buf, &kit::string_field); }, editable(6), 4, -1, 1, true, true, ""},
      {"name then data", [](FormRecord* r) { return frm_printf(r, "@f{Cancel}d2[ Cancel ]", nullptr, &kit::button_field, "p", "0"); }, " Cancel ", 8, -1, 2, true, false, "Cancel"},
      {"D leaves empty slots", [&](FormRecord* r) { return frm_printf(r, "@fD3[#]", &value, &kit::hex_field); }, editable(1), 1, -1, 3, true, false, ""},
      {"d without number is one", [&](FormRecord* r) { return frm_printf(r, "@fd[#]", &value, &kit::hex_field, "one"); }, editable(1), 1, -1, 1, true, false, ""},
      {"d0 is one", [&](FormRecord* r) { return frm_printf(r, "@fd0[#]", &value, &kit::hex_field, "one"); }, editable(1), 1, -1, 1, true, false, ""},
      {"m is ignored", [](FormRecord* r) { return frm_printf(r, "@fm[x]", nullptr, nullptr); }, "x", 1, -1, 1, true, false, ""},
      {"leading zeros in a width", [](FormRecord* r) { return frm_printf(r, "@fw00000000000000000003[abcdef]", nullptr, nullptr); }, "abcdef", 3, -1, 1, true, false, ""},
      {"29-character name", [](FormRecord* r) { return frm_printf(r, "@f{abcdefghijklmnopqrstuvwxyzABC}[x]", nullptr, nullptr); }, "x", 1, -1, 1, true, false, "abcdefghijklmnopqrstuvwxyzABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset(frm_menu_new());
    ASSERT_EQ(c.write(f.get()), 1);
    ASSERT_EQ(f->field_count(), 1);
    const kit::Field& fl = f->field(0);
    EXPECT_EQ(fl.tmpl, c.tmpl);
    EXPECT_EQ(fl.width, c.width);
    EXPECT_EQ(fl.hot, c.hot);
    EXPECT_EQ(int(fl.data.size()), c.data);
    EXPECT_EQ(fl.own_colours, c.own);
    EXPECT_EQ(fl.protect, c.prot);
    EXPECT_EQ(f->name_of(0), c.field_name);
    // Only a named field can be looked up; the name must lead back to index 0.
    if (*c.field_name) { EXPECT_EQ(f->find(c.field_name), 0); }
  }
}

// The trailing %s acts as a probe. If the modifier took one argument too many or too few, it would
// print the wrong string or run out of arguments.
TEST_F(FrmLanguage, DataModifiersTakeExactlyTheirArguments) {
  std::int16_t v = 0;
  ASSERT_EQ(frm_printf(f.get(), "@fd[#]%s", &v, &kit::hex_field, "prompt", "after"), 1);
  EXPECT_EQ(f->field(0).data[0], "prompt");
  // Skips column 0, the single cell the field occupies.
  EXPECT_EQ(line(0).substr(1), "after");
  EXPECT_EQ(f->field(0).var, &v);
  f.reset(frm_menu_new());
  // D3 makes three empty slots and takes no arguments for them, so "after" is left for the %s.
  ASSERT_EQ(frm_printf(f.get(), "@fD3[#]%s", &v, &kit::hex_field, "after"), 1);
  EXPECT_EQ(f->field(0).data, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(line(0).substr(1), "after");
}

TEST_F(FrmLanguage, EmbeddedObjectSizesTheField) {
  auto list = std::make_unique<kit::TextList>(std::vector<std::string>{"a", "b"}, 5, 12);
  // Remembered before the move, because list is null afterwards. Finding the same address in the
  // field shows that the object was handed over and not copied.
  kit::TextList* raw = list.get();
  ASSERT_EQ(frm_printf(f.get(), "@p[2,3]@fpb[x]", nullptr, nullptr, std::move(list)), 1);
  const kit::Field& fl = f->field(0);
  EXPECT_EQ(fl.embed.get(), raw);
  EXPECT_EQ(fl.height(), 5);
  // Row 2 plus the object's height of 5 gives 7 rows, and column 3 plus its width of 12 gives 15
  // columns. The field text "x" is only one wide, which is why the position ends at 4.
  EXPECT_EQ(f->field_rows, 7);
  EXPECT_EQ(f->cols, 15);
  EXPECT_EQ(f->col, 4);  // the position advances by the display width only
}

TEST_F(FrmLanguage, LongestFieldText) {
  // 1000 repeated characters plus 19 letters make 1019, one less than kFrmCollectMax. One more
  // letter is error 60 in the syntax table.
  ASSERT_EQ(frm_printf(f.get(), "@f[@[1000,#]abcdefghijklmnopqrs]", nullptr, &kit::string_field), 1);
  EXPECT_EQ(f->field(0).tmpl.size(), 1019u);
  EXPECT_EQ(f->collect_size, kFrmCollectMax);
  f.reset(frm_menu_new());
  // Reaches the same 1019 through three arguments, since a single conversion can expand to at most
  // 511 characters.
  const std::string half(500, 'z'), rest(19, 'z');
  ASSERT_EQ(frm_printf(f.get(), "@f[%s%s%s]", nullptr, nullptr, half, half, rest), 1);
  EXPECT_EQ(f->field(0).tmpl, std::string(1019, 'z'));
}

// ---- Conversions -----------------------------------------------------------------------------

TEST_F(FrmLanguage, ConversionsFormatLikePrintf) {
  // Integers follow 16-bit int and 32-bit long: -1 prints as ffff with %x, 65535 with %u and
  // ffffffff with %lx. The last two rows sit on the limits: a conversion of 39 characters passes
  // and 40 is error 56; 511 characters of output fill the expansion text up to its terminating
  // zero and 512 is error 53.
  struct Case {
    const char* name;
    std::function<int(FormRecord*)> write;
    std::string text;
  } cases[] = {
      {"%d negative", [](FormRecord* r) { return frm_printf(r, "%d", std::int16_t(-32768)); }, "-32768"},
      {"%d zero", [](FormRecord* r) { return frm_printf(r, "%d", 0); }, "0"},
      {"width", [](FormRecord* r) { return frm_printf(r, "%03d|%-3d|", 7, 7); }, "007|7  |"},
      {"hex of int16", [](FormRecord* r) { return frm_printf(r, "%x %X", -1, 255); }, "ffff FF"},
      {"long hex", [](FormRecord* r) { return frm_printf(r, "%lx %ld", -1, 100000); }, "ffffffff 100000"},
      {"short", [](FormRecord* r) { return frm_printf(r, "%hd %hu", std::int16_t(-2), std::uint16_t(65535)); }, "-2 65535"},
      {"unsigned wrap", [](FormRecord* r) { return frm_printf(r, "%u", -1); }, "65535"},
      {"double", [](FormRecord* r) { return frm_printf(r, "%5.2f|%e", 3.14159, 1.0); }, " 3.14|1.000000e+00"},
      {"char", [](FormRecord* r) { return frm_printf(r, "%c%c", 'A', 66); }, "AB"},
      {"percent", [](FormRecord* r) { return frm_printf(r, "100%%"); }, "100%"},
      {"padded string", [](FormRecord* r) { return frm_printf(r, "[%-4s]", "ab"); }, "[ab  ]"},
      {"null string", [](FormRecord* r) { return frm_printf(r, "<%s>", nullptr); }, "<>"},
      {"std::string", [](FormRecord* r) { const std::string s = "xy"; return frm_printf(r, "%s", s); }, "xy"},
      {"expansion not expanded again", [](FormRecord* r) { return frm_printf(r, "%s", "%d"); }, "%d"},
      {"39-character conversion", [](FormRecord* r) { return frm_printf(r, ("%" + std::string(36, '0') + "1d").c_str(), 5); }, "5"},
      {"511 characters", [](FormRecord* r) { return frm_printf(r, "%511d", 1); }, std::string(510, ' ') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset(frm_menu_new());
    ASSERT_EQ(c.write(f.get()), 1);
    // Compares the whole row, so extra output behind the expected text fails too.
    EXPECT_EQ(line(0), c.text);
  }
}

// No conversion between argument kinds takes place: %f refuses the integer 5 and %ld refuses 1.5.
// An integer for %d must also fit 16 bits, which 40000 does not. Running out of arguments, as with
// d2 and a single string, is reported the same way.
TEST_F(FrmLanguage, ArgumentThatDoesNotSuitIsFatal) {
  std::int16_t v = 0;
  // Its address is a pointer to something constant that is not text, a kind that can never be a
  // field's variable.
  const kit::TextList constant({}, 1, 1);
  const std::function<void(FormRecord*)> cases[] = {
      [](FormRecord* r) { frm_printf(r, "%d", "text"); },
      [](FormRecord* r) { frm_printf(r, "%d", 40000); },
      [](FormRecord* r) { frm_printf(r, "%d"); },
      [](FormRecord* r) { frm_printf(r, "%s", 5); },
      [](FormRecord* r) { frm_printf(r, "%f", 5); },
      [](FormRecord* r) { frm_printf(r, "%5.1f", "x"); },
      [](FormRecord* r) { frm_printf(r, "%ld", 1.5); },
      [](FormRecord* r) { frm_printf(r, "%zd", 1); },
      [](FormRecord* r) { frm_printf(r, "%*d", 1, 2); },
      [&](FormRecord* r) { frm_printf(r, "@f[#]", "const text", &kit::string_field); },
      [&](FormRecord* r) { frm_printf(r, "@f[#]", &constant, &kit::string_field); },
      [&](FormRecord* r) { frm_printf(r, "@f[#]", &v, &v); },
      [&](FormRecord* r) { frm_printf(r, "@fd2[#]", &v, &kit::hex_field, "one"); },
      [&](FormRecord* r) { frm_printf(r, "@fd[#]", &v, &kit::hex_field, 3); },
      [&](FormRecord* r) { frm_printf(r, "@fb[#]", &v, &kit::hex_field, "no object"); },
  };
  int i = 0;
  for (const auto& write : cases) {
    // These cases have no names, so the trace shows their index in the table, starting at 0.
    SCOPED_TRACE(i++);
    f.reset(frm_menu_new());
    try {
      write(f.get());
      ADD_FAILURE() << "no fatal report";
    } catch (const Fatal& e) {
      // Argument errors have the number 0, which sets them apart from the numbered syntax errors,
      // but the message still names the call.
      EXPECT_EQ(e.number, 0);
      EXPECT_NE(e.text.find("frm_printf() 1"), std::string::npos) << e.text;
    }
  }
}

// ---- Syntax errors ---------------------------------------------------------------------------

TEST_F(FrmLanguage, SyntaxErrorsAreFatalWithTheirNumbers) {
  // One character more than the 80 allowed for a directive's argument.
  const std::string s81(81, 'a');
  // Its 60 digits fit the argument buffer but overflow every integer type, so the count must be
  // caught as too large (64) and not wrap to a small value.
  const std::string long_number(60, '1');
  // Many rows sit just past a limit that another test shows to be accepted. A repeat argument
  // shares its buffer with text not yet written: "abc" plus 78 digits makes 81, so it fails
  // although 78 alone would fit.
  struct Case {
    const char* name;
    std::function<void(FormRecord*)> write;
    int number;
  } cases[] = {
      {"expansion too long", [](FormRecord* r) { frm_printf(r, "%s", std::string(512, 'x').c_str()); }, 53},
      {"formatted expansion too long", [](FormRecord* r) { frm_printf(r, "%512d", 1); }, 53},
      {"character argument too long", [&](FormRecord* r) { frm_printf(r, ("@c[" + s81 + "]").c_str()); }, 55},
      {"conversion without letter", [](FormRecord* r) { frm_printf(r, "ab%5"); }, 56},
      {"conversion of 40 characters", [](FormRecord* r) { frm_printf(r, ("%" + std::string(37, '0') + "1d").c_str(), 1); }, 56},
      {"end inside position", [](FormRecord* r) { frm_printf(r, "@p[1,"); }, 58},
      {"end after @", [](FormRecord* r) { frm_printf(r, "ab@"); }, 58},
      {"end inside field text", [](FormRecord* r) { frm_printf(r, "@f[ab", nullptr, nullptr); }, 58},
      {"end inside field head", [](FormRecord* r) { frm_printf(r, "@fd2", nullptr, nullptr, "a", "b"); }, 58},
      {"end inside name", [](FormRecord* r) { frm_printf(r, "@f{ab", nullptr, nullptr); }, 58},
      {"repeat without comma", [](FormRecord* r) { frm_printf(r, "@[5]"); }, 59},
      {"repeat of nothing", [](FormRecord* r) { frm_printf(r, "@[5,]"); }, 59},
      {"field repeat without comma", [](FormRecord* r) { frm_printf(r, "@f[@[5#]]", nullptr, nullptr); }, 59},
      {"field text of 1020", [](FormRecord* r) { frm_printf(r, "@f[@[1000,#]abcdefghijklmnopqrst]", nullptr, nullptr); }, 60},
      {"plain field text of 1020", [](FormRecord* r) { const std::string h(510, 'z'); frm_printf(r, "@f[%s%s]", nullptr, nullptr, h, h); }, 60},
      {"field repeat beyond the buffer", [](FormRecord* r) { const std::string h(475, 'z'); frm_printf(r, "@f[%s%s@[100,#]]", nullptr, nullptr, h, h); }, 60},
      {"position argument too long", [&](FormRecord* r) { frm_printf(r, ("@p[" + s81 + "]").c_str()); }, 62},
      {"repeat argument too long", [&](FormRecord* r) { frm_printf(r, ("@[" + s81 + "]").c_str()); }, 63},
      {"repeat argument after pending text", [&](FormRecord* r) { frm_printf(r, ("abc@[" + std::string(78, '1') + "]").c_str()); }, 63},
      {"repeat of 2000", [](FormRecord* r) { frm_printf(r, "@[2000,#]"); }, 64},
      {"repeat count above 32767", [](FormRecord* r) { frm_printf(r, "@[40000,x]"); }, 64},
      {"huge repeat count", [&](FormRecord* r) { frm_printf(r, ("@[" + long_number + ",a]").c_str()); }, 64},
      {"@a without bracket", [](FormRecord* r) { frm_printf(r, "@ax"); }, 70},
      {"attribute argument too long", [&](FormRecord* r) { frm_printf(r, ("@a[" + s81 + "]").c_str()); }, 71},
      {"unknown directive", [](FormRecord* r) { frm_printf(r, "@z"); }, 74},
      {"@p without bracket", [](FormRecord* r) { frm_printf(r, "@p5"); }, 75},
      {"@c without bracket", [](FormRecord* r) { frm_printf(r, "@cA"); }, 76},
      {"m inside a number", [](FormRecord* r) { frm_printf(r, "@fd2m[x]", nullptr, nullptr); }, 77},
      {"unknown modifier", [](FormRecord* r) { frm_printf(r, "@fq[x]", nullptr, nullptr); }, 77},
      {"o ends a number but is no modifier", [](FormRecord* r) { frm_printf(r, "@fw3o[x]", nullptr, nullptr); }, 77},
      {"minus only after h", [](FormRecord* r) { frm_printf(r, "@fw-3[x]", nullptr, nullptr); }, 77},
      {"blank inside a number", [](FormRecord* r) { frm_printf(r, "@fw 3[x]", nullptr, nullptr); }, 77},
      {"name of 30", [](FormRecord* r) { frm_printf(r, "@f{abcdefghijklmnopqrstuvwxyzABCD}[x]", nullptr, nullptr); }, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception leaves the previous record in the middle of a text, so it cannot be used for
    // the next case.
    f.reset(frm_menu_new());
    try {
      c.write(f.get());
      ADD_FAILURE() << "no fatal report";
    } catch (const Fatal& e) {
      EXPECT_EQ(e.number, c.number);
      // The failing call is included in the count, so an error in the first call reports 1.
      EXPECT_EQ(e.count, 1);
      EXPECT_EQ(e.text, "Form kit: Error Number " + std::to_string(c.number) + " in frm_printf() 1.");
    }
  }
}

// A record is invalid once its rows or cols are negative. The counts fit calls that are refused
// before being counted: a fresh invalid record reports 0 and the short message, and a destroyed
// one reports 1 after one good call. A null record has no count of its own and reports 1.
TEST_F(FrmLanguage, RecordErrors) {
  struct Case {
    const char* name;
    std::function<void(FormRecord*)> act;
    int number, count;
    std::string text;
  } cases[] = {
      {"printf on null", [](FormRecord*) { frm_printf(nullptr, "x"); }, 61, 1, "Form kit: Error Number 61 in frm_printf() 1."},
      {"printf on invalid", [](FormRecord* r) { r->rows = -1; frm_printf(r, "x"); }, 61, 0, "Form kit: Error Number 61."},
      {"end on null", [](FormRecord*) { frm_menu_end(nullptr); }, 41, 0, "Form kit: Error Number 41."},
      {"printf on destroyed", [](FormRecord* r) { frm_printf(r, "x"); r->destroy(); frm_printf(r, "y"); }, 54, 1, "Form kit: Error Number 54 in frm_printf() 1."},
      {"end on destroyed", [](FormRecord* r) { r->destroy(); frm_menu_end(r); }, 54, 0, "Form kit: Error Number 54."},
      {"count of the third call", [](FormRecord* r) { frm_printf(r, "a"); frm_printf(r, "b"); frm_printf(r, "@q"); }, 74, 3, "Form kit: Error Number 74 in frm_printf() 3."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset(frm_menu_new());
    try {
      c.act(f.get());
      ADD_FAILURE() << "no fatal report";
    } catch (const Fatal& e) {
      EXPECT_EQ(e.number, c.number);
      EXPECT_EQ(e.count, c.count);
      EXPECT_EQ(e.text, c.text);
    }
  }
  f.reset(frm_menu_new());
  // For null or a negative size the check just returns 0; it raises a fatal error only for a
  // destroyed record.
  EXPECT_EQ(frm_menu_check(nullptr), 0);
  EXPECT_EQ(frm_menu_check(f.get()), 1);
  f->cols = -2;
  EXPECT_EQ(frm_menu_check(f.get()), 0);
}

// Uses TEST and not the fixture, so no hook turns the fatal error into an exception and the
// process really exits. Note that the exit code is 0, so a caller cannot recognise the failure by
// it.
TEST(FrmLanguageDeath, SyntaxErrorEndsTheProgramWithExitCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The message is matched as a regular expression against the child's stderr, hence the escaped
  // brackets and dots. "@p[1]" is valid; the error comes from "@[5]", which has no comma.
  EXPECT_EXIT(
      {
        FormRecord* r = frm_menu_new();
        frm_printf(r, "@p[1]@[5]");
      },
      ::testing::ExitedWithCode(0), "Form kit: Error Number 59 in frm_printf\\(\\) 1\\.");
}

// ---- Life cycle and memory -------------------------------------------------------------------

TEST_F(FrmLanguage, EndFreesTheExpansionArea) {
  // The area is allocated by the first frm_printf and not together with the record.
  EXPECT_EQ(f->expansion, nullptr);
  ASSERT_EQ(frm_printf(f.get(), "x"), 1);
  EXPECT_NE(f->expansion, nullptr);
  EXPECT_EQ(kit::mem_live(kit::tag::Expansion), 1);
  frm_menu_end(f.get());
  EXPECT_EQ(f->expansion, nullptr);
  EXPECT_EQ(kit::mem_live(kit::tag::Expansion), 0);
  // Ending frees only the working area: the call count and the form itself remain, so the form can
  // still be set up and run.
  EXPECT_EQ(f->calls, 1);
  EXPECT_EQ(f->rows, 1);
  EXPECT_EQ(f->kit_words[0], -1);
}

TEST_F(FrmLanguage, MemoryFailures) {
  // The fixture's own record must go first, or the live counts below could not reach 0.
  f.reset();
  // Whichever of the two allocations is refused, frm_menu_new must also give back the one that
  // succeeded.
  for (int refused : {kit::tag::Record, kit::tag::Collect}) {
    SCOPED_TRACE(refused);
    kit::set_mem_refuse_hook([refused](int t, std::size_t) { return t == refused; });
    EXPECT_EQ(frm_menu_new(), nullptr);
    EXPECT_EQ(kit::mem_live(kit::tag::Record), 0);
    EXPECT_EQ(kit::mem_live(kit::tag::Collect), 0);
  }
  kit::set_mem_refuse_hook(nullptr);
  f.reset(frm_menu_new());
  kit::set_mem_refuse_hook([](int t, std::size_t) { return t == kit::tag::Expansion; });
  // Nothing of "x" is written, as the next call on this record still starts at column 0.
  EXPECT_EQ(frm_printf(f.get(), "x"), 0);
  // A field refused part-way keeps what came before it.
  int fields = 0;
  // The counter rises only for field allocations, so the first field passes and the second is
  // refused. It is captured by reference and must outlive the hook.
  kit::set_mem_refuse_hook([&](int t, std::size_t) { return t == kit::tag::Field && ++fields > 1; });
  EXPECT_EQ(frm_printf(f.get(), "ab@f[x]cd@f[y]ef", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(f->field_count(), 1);
  // Column 2 is the cell of the first field. The text stops at the refused second field, so "ef"
  // is missing.
  EXPECT_EQ(line(0), "ab cd");
  kit::set_mem_refuse_hook([](int t, std::size_t) { return t == kit::tag::Name; });
  EXPECT_EQ(frm_printf(f.get(), "@f{n}[x]", nullptr, nullptr), 0);
  // 200 characters do not fit the starting 80, so the collection buffer has to grow, and that
  // allocation is refused.
  kit::set_mem_refuse_hook([](int t, std::size_t) { return t == kit::tag::Collect; });
  EXPECT_EQ(frm_printf(f.get(), "@f[%s]", nullptr, nullptr, std::string(200, 'a').c_str()), 0);
  kit::set_mem_refuse_hook(nullptr);
  // After all these failed calls, destroying the record must still free everything, including the
  // collection buffer that could not grow.
  f.reset();
  EXPECT_EQ(kit::mem_live(kit::tag::Record), 0);
  EXPECT_EQ(kit::mem_live(kit::tag::Collect), 0);
}

// ---- Helpers ---------------------------------------------------------------------------------

TEST(FrmHelpers, ParseHex) {
  // Reading stops at the first character that is no hexadecimal digit, and a leading blank counts
  // as one. Only the low 16 bits are kept, so "12345" gives 0x2345.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"0f", 15}, {"FF", 255}, {"aB3", 0xAB3}, {"7g", 7}, {"g7", 0}, {"", 0}, {" 1", 0}, {"12345", 0x2345}};
  for (const Case& c : cases) EXPECT_EQ(frm_parse_hex(c.text), c.value) << c.text;
}

// -32768 is the edge case: it has no positive counterpart in 16 bits, and its six characters plus
// the terminator need the full 7 bytes.
TEST(FrmHelpers, IntToText) {
  struct Case {
    std::int16_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {120, "120"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const Case& c : cases) {
    char out[8];
    EXPECT_STREQ(frm_int_to_text(c.value, out), c.text);
  }
}

}  // namespace
