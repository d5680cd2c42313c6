/*
 * Runs the shared dialog routines on a headless screen and checks their answers, the text they
 * paint and the fields they store. The dialogs hold control until they are answered, so a test
 * queues its keys or mouse events first and then makes the call. An input hook in the fixture
 * copies the screen when the first input is read, because a box may be gone by the time its
 * routine returns. Table tests run their cases in one fixture, so they clear that copy, and
 * sometimes the input queue, between cases.
 */
#include "shell/dlg_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/screen.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_mouse.h"
#include "shell/frm_language.h"
#include "shell/frm_test_util.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"
#include "shell/popup_place.h"

namespace {

using frm_test::keys;

// A headless screen and a small definition library on drive T:.
class Dialogs : public frm_test::Screen {
 protected:
  // The order matters: drive T: has to exist before the library is opened by its T: path, while
  // the library itself is built through the host path of the same directory. The popup hook and
  // the input hook come last, once screen and messages are ready.
  void SetUp() override {
    frm_test::Screen::SetUp();
    setenv("KVDESK_FSYNC", "0", 1);
    ASSERT_TRUE(dos::set_drive('T', dir_.path()));
    // The lengths are picked for the width checks: message 12 has 22 characters and gives a box 24
    // wide, 13 has 60 and gives 62, and 14 has 90, which would need 92 and is cut to 76.
    const std::vector<MsgEntry> entries = {
        {12, "First line of the note", 0},
        {13, std::string(60, 'm'), 0},
        {14, std::string(90, 'w'), 0},
        {15, "Replace the file?", 0},
        {526, "ID missing or bad", 0},
    };
    ASSERT_EQ(msg_catalogue_build(entries, dir_.path() + "/TEST.LIB"), "");
    msg_library_open_close("T:\\TEST.LIB");
    dlg_popup_hook_install();  // as the desk runs: every pop-up placed by the desk's routine
    // Returns false, so the input goes on to the dialog as usual. Only the first read after a
    // reset copies the screen; later reads find seen_ filled and leave it alone.
    kit::set_input_hook([this](const kit::Input&) {
      if (seen_.empty()) seen_ = display::screen_text();
      return false;
    });
  }
  // The input hook holds a pointer to this fixture, so it is removed before anything else is taken
  // down. The library is closed before the drive it was opened from goes away.
  void TearDown() override {
    kit::set_input_hook(nullptr);
    kit::set_popup_placer(nullptr);
    msg_library_open_close("");
    dos::remove_drive('T');
    frm_test::Screen::TearDown();
  }
  // The screen as the first key of a run found it.
  const std::string& seen() const { return seen_; }
  bool seen_has(const std::string& t) const { return seen_.find(t) != std::string::npos; }
  // Outer width of the double frame on the screen row that shows `title`.
  int frame_width(const std::string& title) const {
    // Gives -1 when the title or a top corner is not found. Both corners are counted, so a box
    // with 24 columns inside measures 26.
    std::size_t at = seen_.find(title);
    if (at == std::string::npos) return -1;
    // On the top screen row rfind finds no newline and returns npos; adding 1 wraps that to 0, the
    // right start for that row.
    const std::size_t row_start = seen_.rfind('\n', at) + 1;
    const std::string row = seen_.substr(row_start, 80);
    const std::size_t l = row.find(char(kit::glyph::DTL)), r = row.find(char(kit::glyph::DTR));
    return l == std::string::npos || r == std::string::npos ? -1 : int(r - l + 1);
  }
  // Column of `text` inside the frame that shows `title` on its top row.
  int column_in_frame(const std::string& title, const std::string& text) const {
    // Counts from the first column inside the frame: with the left corner in screen column 27, a
    // text in column 36 gives 8. The text may stand on another row than the title, so each column
    // is taken from the start of its own row.
    const std::size_t at = seen_.find(title), t = seen_.find(text);
    if (at == std::string::npos || t == std::string::npos) return -1;
    const std::string row = seen_.substr(seen_.rfind('\n', at) + 1, 80);
    return int(t - (seen_.rfind('\n', t) + 1)) - int(row.find(char(kit::glyph::DTL))) - 1;
  }
  // Call this before every run in a loop; otherwise the screen of the first case stays and is
  // checked for all the later ones.
  void reset_seen() { seen_.clear(); }
  dos::testing::TempDir dir_;
  // Empty means that no input has been read since the last reset, which is how a test proves that
  // no box was waiting for a key.
  std::string seen_;
};

// dlg_note_strings frees the strings it is given, so each has to be a heap block of its own. A
// literal or the buffer of a std::string must not go into that list.
char* dup(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

TEST_F(Dialogs, NoteBoxWidthsAndResults) {
  struct Case {
    const char* name;
    // These lists go straight to dlg_note_mode, so each carries its own -1 end mark; the dlg_note
    // template would add it. Only -1 ends a list: 0 and -3 count as lines, and a box with just
    // those two still opens, 20 columns wide.
    std::vector<std::int16_t> numbers;
    int mode;
    std::vector<std::uint16_t> script;
    int result, width;
  } cases[] = {
      {"short, OK only", {12, -1}, 1, {key::Enter}, 1, 24 + 2},
      {"60 characters", {12, 13, -1}, 2, {key::Enter}, 1, 62 + 2},
      {"90 characters are cut to the display", {14, -1}, 2, {key::Tab, key::Enter}, 0, 76 + 2},
      {"Esc", {12, -1}, 2, {key::Esc}, 0, 24 + 2},
      {"Alt+letter is no OK", {12, -1}, 1, {key::Alt('Q')}, 0, 24 + 2},
      {"O is the hot letter of OK", {12, -1}, 2, {key::Tab, key::of_char('o')}, 1, 24 + 2},
      {"C is the hot letter of Cancel", {12, -1}, 2, {key::of_char('c')}, 0, 24 + 2},
      {"Alt+C as well", {12, -1}, 2, {key::Alt('C')}, 0, 24 + 2},
      {"empty lines count", {0, -3, -1}, 1, {key::Enter}, 1, 20 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_seen();
    for (std::uint16_t k : c.script) display::push_key(k);
    EXPECT_EQ(dlg_note_mode(c.mode, c.numbers.data()), c.result);
    // The expected widths are written as inside width plus 2 for the frame.
    EXPECT_EQ(frame_width(" NOTE "), c.width);
    EXPECT_TRUE(seen_has("   OK   "));
    // Mode 1 leaves the Cancel button out, yet Esc or an Alt+letter can still end such a box with
    // 0, so callers cannot take 1 for granted there.
    EXPECT_EQ(seen_has(" Cancel "), c.mode != 1);
  }
}

TEST_F(Dialogs, NoteWithoutLinesIsNotShown) {
  // The list is just the end mark, so the call returns 1 without reading input. Had a box opened,
  // this Esc would have answered it with 0. The key is left in the queue and is flushed at the
  // end.
  display::push_key(key::Esc);
  EXPECT_EQ(dlg_note(1), 1);
  EXPECT_TRUE(seen().empty());
  display::flush_keys();
}

TEST_F(Dialogs, NoteShowsTheMessagesAndTheOkButtonCentred) {
  keys({key::Enter});
  EXPECT_EQ(dlg_note(1, 12), 1);
  EXPECT_TRUE(seen_has(" First line of the note"));
  // w = 24: OK at column 24 / 2 - 4 = 8 of the box.
  EXPECT_EQ(column_in_frame(" NOTE ", "   OK   "), 8);
}

TEST_F(Dialogs, NoteStringsFreesTheListAndOffersCancel) {
  // Four slots but a count of 2: the count bounds the list here, with no end mark. Used slots are
  // set to null after freeing, so a second pass cannot reach the old strings.
  char* list[4] = {dup("Stop 3 has no time window"), dup("Stop 9 is late"), nullptr, nullptr};
  int count = 2;
  // Right moves from OK to Cancel, so the 0 comes from the Cancel button, and the checks below
  // show that the list is freed on that way out too.
  keys({key::Right, key::Enter});
  EXPECT_EQ(dlg_note_strings(&count, list, 2), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_TRUE(seen_has(" Stop 3 has no time window"));
  EXPECT_TRUE(seen_has(" Cancel "));
}

TEST_F(Dialogs, YesNo) {
  // Each script starts with Yes as the current button. Form exit codes are not passed on as
  // answers: F2 ends a form with 320 and Alt+Q with 0x1000, and both have to come out as 0, while
  // the exit code 1 of F3 counts as Yes.
  struct Case {
    std::vector<std::uint16_t> script;
    int result;
  } cases[] = {
      {{key::Enter}, 1},
      {{key::Tab, key::Enter}, 0},
      {{key::Right, key::Space}, 0},
      {{key::Esc}, 0},
      {{key::Alt('Q')}, 0},  // the form ends with 0x1000, the answer is no
      {{0x3C00}, 0},         // F2 (320)
      {{0x3D00}, 1},         // F3 accepts
      // The hot letters, alone, in either case and with Alt, from either button.
      {{key::of_char('y')}, 1},
      {{key::of_char('N')}, 0},
      {{key::Right, key::of_char('Y')}, 1},
      {{key::Alt('Y')}, 1},
      {{key::Alt('N')}, 0},
      {{key::Right, key::Left, key::Enter}, 1},
  };
  for (const Case& c : cases) {
    reset_seen();
    for (std::uint16_t k : c.script) display::push_key(k);
    EXPECT_EQ(dlg_yes_no("Delete it?"), c.result);
  }
  // A 10-character text: 18 columns, No at column 10.
  const std::string& s = seen();
  const std::size_t yes = s.find("  Yes  ");
  ASSERT_NE(yes, std::string::npos);
  const std::string row = s.substr(s.rfind('\n', yes) + 1, 80);
  // Yes starts in column 1 of the box and No in column 10, so the two labels are 9 columns apart.
  EXPECT_EQ(int(row.find("  No   ") - row.find("  Yes  ")), 10 - 1);
  // s refers to the same string that this clears, so the column check has to be finished first.
  reset_seen();
  keys({key::Enter});
  EXPECT_EQ(dlg_yes_no_number(15), 1);
  EXPECT_TRUE(seen_has(" Replace the file?"));
}

TEST_F(Dialogs, YesNoWidth) {
  // The width is the text plus 2, held between 18 and 76: 10 characters would give 12 and are
  // raised to 18, 30 give 32, and 95 would give 97 and are cut to 76.
  struct Case {
    std::string text;
    int width;
  } cases[] = {{"Delete it?", 18}, {std::string(30, 'q'), 32}, {std::string(95, 'q'), 76}};
  for (const Case& c : cases) {
    reset_seen();
    keys({key::Enter});
    dlg_yes_no(c.text.c_str());
    // The text is on the box's second inside row; the top edge is two rows above it.
    const std::size_t at = seen().find(" " + c.text.substr(0, 10));
    ASSERT_NE(at, std::string::npos);
    const int row = int(std::count(seen().begin(), seen().begin() + std::ptrdiff_t(at), '\n'));
    // A row takes 81 characters in the screen text, 80 columns and a newline, so row r starts at r
    // * 81.
    const std::string top = seen().substr(std::size_t(row - 2) * 81, 80);
    EXPECT_EQ(int(top.find(char(kit::glyph::DTR)) - top.find(char(kit::glyph::DTL))) + 1, c.width + 2) << c.text;
  }
}

TEST_F(Dialogs, PickMenu) {
  const char* labels[] = {"Alpha", "Beta", "Gamma"};
  // Position 0 makes the first letter of each label its hot letter, which is why g picks Gamma,
  // item 3.
  const int hot[] = {0, 0, 0};
  struct Case {
    std::vector<std::uint16_t> script;
    // Alt+X comes back as its own key code, so a caller has to tell codes from the item numbers 1
    // to 3. F2 also ends the menu but must give 0, not a number that could be taken for an item.
    int result;
  } cases[] = {
      {{key::of_char('g')}, 3}, {{key::Down, key::Enter}, 2}, {{key::Enter}, 1},
      {{key::Esc}, 0},          {{key::Alt('X')}, key::Alt('X')},
      {{0x3C00}, 0},  // F2 names no item
  };
  for (const Case& c : cases) {
    reset_seen();
    for (std::uint16_t k : c.script) display::push_key(k);
    EXPECT_EQ(dlg_pick_menu(" Choose ", labels, hot, 3, 3, 12, 5), c.result);
    EXPECT_TRUE(seen_has(" Choose "));
    EXPECT_TRUE(seen_has("Gamma"));
  }
}

TEST_F(Dialogs, EnterId) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::uint16_t> script;
    int result;
    // The buffer is written even when the result is 0: Cancel after typing xy leaves XY in it.
    // Callers have to go by the result and not by whether out is blank.
    std::string out;
  } cases[] = {
      {"accepted, upper-cased", "ab1", {key::Enter, key::Enter}, 1, "AB1     "},
      {"blank with OK is not checked", "", {key::Tab, key::Enter}, 0, "        "},
      {"Cancel", "xy", {key::Tab, key::Tab, key::Enter}, 0, "XY      "},
      {"bad character asks again", "a!", {key::Enter, key::Enter, key::Enter, key::Esc}, 0, "A!      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_seen();
    char out[8];
    // The identifier is padded with blanks and has no terminator, so the buffer starts blank and
    // is compared by its length of 8 further down.
    std::memset(out, ' ', 8);
    frm_test::type(c.typed);
    for (std::uint16_t k : c.script) display::push_key(k);
    EXPECT_EQ(dlg_enter_id(out, 8), c.result);
    EXPECT_EQ(std::string(out, 8), c.out);
    EXPECT_TRUE(seen_has(" Select ID "));
    EXPECT_TRUE(seen_has("  Enter an ID"));
  }
}

TEST_F(Dialogs, EnterIdShowsTheCheckMessage) {
  std::string box;
  int reads = 0;
  // Takes the place of the fixture's hook, so seen_ stays empty in this test. The reads are a, !,
  // Enter to leave the field and Enter on OK; the fifth is the first one made by the message box.
  // Other typed text would shift that count.
  kit::set_input_hook([&](const kit::Input&) {
    if (++reads == 5) box = display::screen_text();  // the message box is up
    return false;
  });
  char out[6];
  std::memset(out, ' ', 6);
  frm_test::type("a!");
  keys({key::Enter, key::Enter, key::Enter, key::Esc});
  EXPECT_EQ(dlg_enter_id(out, 6), 0);
  EXPECT_NE(box.find("ID missing or bad"), std::string::npos) << box;
}

// ---- Common keys ----------------------------------------------------------------------------

struct ThreeButtons {
  // The form keeps only a pointer to its neighbour, so the neighbour lives in the same struct and
  // lasts as long as the form does.
  FormPtr f{frm_menu_new()};
  kit::Form other;
  // A linked form has a neighbour, and moving off either end then ends the form with a code.
  // Without one the same key goes round or does nothing.
  ThreeButtons(bool linked) {
    // Each @fd2 takes four arguments: the variable, the field class and two data strings, here the
    // prompt and the exit code as text. Unused ones still need a nullptr, or every later argument
    // would move to the wrong place.
    frm_printf(f.get(), "@fd2[ A ] @fd2[ B ] @fd2[ C ]", nullptr, &dlg_button_class, nullptr, "11", nullptr,
               &dlg_button_class, nullptr, "12", nullptr, &dlg_button_class, nullptr, "13");
    frm_menu_end(f.get());
    if (linked) f->neighbour = &other;
  }
};

TEST_F(Dialogs, CommonKeys) {
  struct Case {
    const char* name;
    bool linked;
    int start;
    std::uint16_t key;
    // 1 means only that the key was taken. Ctrl-Down in a form that stands alone gives 1 although
    // nothing changes, while Enter and plain letters give 0 and are left to the caller.
    int handled;
    bool done;
    int code, current;
  } cases[] = {
      {"Shift-Tab on the first, alone: round to the last", false, 0, key::ShiftTab, 1, false, 0, 2},
      {"Shift-Tab on the first, linked", true, 0, key::ShiftTab, 1, true, 17933, 0},
      {"Shift-Tab moves back", true, 2, key::ShiftTab, 1, false, 0, 1},
      {"Tab on the last, linked", true, 2, key::Tab, 1, true, 17937, 2},
      {"Tab on the last, alone: round to the first", false, 2, key::Tab, 1, false, 0, 0},
      {"Tab moves on", false, 0, key::Tab, 1, false, 0, 1},
      {"Esc", false, 1, key::Esc, 1, true, 0, 1},
      {"F2", false, 1, 0x3C00, 1, true, 320, 1},
      {"F3", false, 1, 0x3D00, 1, true, 1, 1},
      {"Home", false, 2, key::Home, 1, false, 0, 0},
      {"End", false, 0, key::End, 1, false, 0, 2},
      {"Ctrl-Left off the first, linked", true, 0, key::CtrlLeft, 1, true, 17936, 0},
      {"Ctrl-Left moves", true, 1, key::CtrlLeft, 1, false, 0, 0},
      {"Ctrl-Right off the last, linked", true, 2, key::CtrlRight, 1, true, 17935, 2},
      {"Ctrl-Up, linked", true, 1, 0x8D00, 1, true, 17933, 1},
      {"Ctrl-Down, linked", true, 1, 0x9100, 1, true, 17934, 1},
      {"Ctrl-Down, alone", false, 1, 0x9100, 1, false, 0, 1},
      {"Alt+Q", false, 0, key::Alt('Q'), 1, true, 0x1000, 0},
      {"Alt+P", false, 0, 0x1900, 1, true, 0x1900, 0},
      {"Alt+A", false, 0, 0x1E00, 1, true, 0x1E00, 0},
      {"Alt+M", false, 0, 0x3200, 1, true, 0x3200, 0},
      {"Alt+1 is not handled", false, 0, key::AltDigit('1'), 0, false, 0, 0},
      {"a letter is not handled", false, 0, key::of_char('q'), 0, false, 0, 0},
      {"Enter is not handled", false, 0, key::Enter, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, because a key that ends the form leaves done set.
    ThreeButtons t(c.linked);
    t.f->current = c.start;
    // The handler is called directly, without form_run, so a move shows only as a change of
    // current and an exit only as done with its exit code.
    EXPECT_EQ(dlg_common_keys(*t.f, c.key), c.handled);
    EXPECT_EQ(t.f->done, c.done);
    // The exit code counts only once the form is done, so it is not compared for keys that just
    // move.
    if (c.done) { EXPECT_EQ(t.f->exit_code, c.code); }
    EXPECT_EQ(t.f->current, c.current);
  }
}

// ---- Editing in fields ------------------------------------------------------------------------

// Every field kind of the kit edited as a user would, in a form built and run as the desk's are
// (the common keys installed): the keys and clicks, then F3 to store and end.
TEST_F(Dialogs, FieldEditingTable) {
  enum class Kind { Text, Number32, Number16, Date, Time, Hex };
  constexpr std::uint16_t kClick = 0xFFFF;  // with `at`: a click on template position `at`
  struct Step {
    std::uint16_t key;
    int at = 0;
  };
  struct Case {
    const char* name;
    Kind kind;
    int width;              // editable positions (text and numbers)
    const char* format;     // format letters
    std::string start;      // text, or the number's value, or the hexadecimal value (-1 "*")
    std::vector<Step> steps;
    int result;             // of the run: 1 stored, 0 refused (then left with Esc)
    std::string want;       // what the variable holds afterwards
    // Refused characters sound a tone and change nothing: 35 letters typed into 32 positions give
    // 3 tones and keep the first 32.
    int tones;
  };
  const auto typed = [](const std::string& t) {
    std::vector<Step> v;
    // The step by way of an unsigned byte keeps a character above 127 from turning negative where
    // char is signed.
    for (char c : t) v.push_back({key::of_char(std::uint8_t(c))});
    return v;
  };
  const auto plus = [](std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::uint16_t BS = key::Backspace, Del = key::Del, Ins = key::Ins, Home = key::Home, End = key::End;
  const std::uint16_t Right = key::Right, Left = key::Left;
  // Many cases turn on the first key. A digit, letter or Backspace in an untouched field clears
  // it, so Backspace and 5 over 14 give 5; after a cursor key or a click the text is edited
  // instead, so Right and 5 after 1 give 15. Insert starts as inserting: in ABCDEF, Right, Ins, x,
  // y overwrite B and C, then Ins and z insert, giving AxyzDEF.
  const Case cases[] = {
      {"number: Backspace first clears the number, as typing over it does", Kind::Number16, 4, "", "14",
       {{BS}, {key::of_char('5')}}, 1, "5", 0},
      {"text: Backspace first clears the text", Kind::Text, 8, "", "ABCDEF", {{BS}, {key::of_char('x')}}, 1,
       "x       ", 0},
      {"number: Right, then 5", Kind::Number16, 4, "", "1", {{Right}, {key::of_char('5')}}, 1, "15", 0},
      {"number: the first digit replaces the number", Kind::Number16, 4, "", "1234", typed("5"), 1, "5", 0},
      {"number: End, two Backspaces, 7", Kind::Number32, 6, "", "1234", plus({{End}, {BS}, {BS}}, typed("7")), 1,
       "127", 0},
      {"number with decimals: what it shows is read", Kind::Number32, 8, "", "1250", plus({{End}, {BS}}, typed("9")),
       1, "1259", 0},
      {"number: a click after the digits, then 0", Kind::Number16, 5, "", "42", {{kClick, 4}, {key::of_char('0')}}, 1,
       "420", 0},
      {"number: a blank inside is not a number", Kind::Number16, 4, "", "12", {{Right}, {key::Space}}, 0, "12", 1},
      {"35 characters into a 32-character name", Kind::Text, 32, "U", "",
       typed("abcdefghijklmnopqrstuvwxyz123456789"), 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456", 3},
      {"typing over a filled field replaces it", Kind::Text, 11, "U", "C:\\LOWERDIR", typed("c:\\nope"), 1,
       "C:\\NOPE    ", 0},
      {"Backspace deletes before the cursor and closes the gap", Kind::Text, 8, "", "ABCDEF", {{Right}, {Right}, {BS}},
       1, "ACDEF   ", 0},
      {"Delete deletes under the cursor", Kind::Text, 8, "", "ABCDEF", {{Right}, {Del}, {Del}}, 1, "ADEF    ", 0},
      {"Insert toggles overwrite and back", Kind::Text, 8, "", "ABCDEF",
       plus(plus({{Right}, {Ins}}, typed("xy")), plus({{Ins}}, typed("z"))), 1, "AxyzDEF ", 0},
      {"Home and End go to the ends of the text", Kind::Text, 8, "", "ABCD",
       plus(plus({{End}}, typed("x")), plus({{Home}}, typed("y"))), 1, "yABCDx  ", 0},
      {"Left and Right stay inside the text", Kind::Text, 8, "", "AB",
       plus({{Right}, {Right}, {Right}, {Left}, {Left}, {Left}}, typed("z")), 1, "zAB     ", 0},
      {"a click on a character puts the cursor on it", Kind::Text, 8, "", "ABCD", {{kClick, 1}, {key::of_char('x')}},
       1, "AxBCD   ", 0},
      {"a click past the end of the text lands after it", Kind::Text, 12, "U<_", "",
       plus({{kClick, 3}}, typed("subdir")), 1, "SUBDIR      ", 0},
      {"a click past the end of a name, then more of it", Kind::Text, 12, "U<_", "SUR",
       plus({{kClick, 9}}, typed(".env")), 1, "SUR.ENV     ", 0},
      {"a full field sounds the tone and keeps its text", Kind::Text, 4, "", "ABCD", plus({{End}}, typed("e")), 1,
       "ABCD", 1},
      {"nor is the last character replaced at the end in overwrite", Kind::Text, 4, "", "ABCD",
       plus(plus({{End}, {Ins}}, typed("ef")), {{Ins}}), 1, "ABCD", 2},
      {"date: the first digit replaces the date", Kind::Date, 6, "", "070496", typed("123196"), 1, "123196", 0},
      {"time: a letter is refused", Kind::Time, 4, "", "0930", typed("17x45"), 1, "1745", 1},
      {"hexadecimal: typed over the none mark", Kind::Hex, 2, "", "-1", typed("2e"), 1, "46", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[40];
    std::memset(text, ' ', sizeof text);
    std::int32_t n32 = 0;
    std::int16_t n16 = 0;
    // The variable and the field class have to be changed together, since the class decides how
    // the memory behind the pointer is read and written: 32 bits, 16 bits or plain characters.
    void* var = text;
    const kit::FieldFuncs* funcs = &kit::string_field;
    std::string tmpl(std::size_t(c.width), '#');
    switch (c.kind) {
      case Kind::Text:
        std::memcpy(text, c.start.data(), c.start.size());
        break;
      case Kind::Number32:
        n32 = std::atoi(c.start.c_str()), var = &n32, funcs = &kit::number_field;
        break;
      case Kind::Number16:
        n16 = std::int16_t(std::atoi(c.start.c_str())), var = &n16, funcs = &kit::number16_field;
        break;
      case Kind::Date:
        // Only the six digits are stored; the slashes belong to the template. The time field
        // likewise keeps four digits without the colon.
        std::memcpy(text, c.start.data(), c.start.size()), funcs = &kit::digits_field, tmpl = "##/##/##";
        break;
      case Kind::Time:
        std::memcpy(text, c.start.data(), c.start.size()), funcs = &kit::digits_field, tmpl = "##:##";
        break;
      case Kind::Hex:
        // The start value -1 is the none mark, which typing replaces: 2e is read as hexadecimal, 2
        // * 16 + 14 = 46.
        n16 = std::int16_t(std::atoi(c.start.c_str())), var = &n16, funcs = &kit::hex_field;
        break;
    }
    FormPtr f(frm_menu_new());
    ASSERT_EQ(frm_printf(f.get(), "@p[1,2]Value @fd3[%s]", var, funcs, "Enter it", nullptr, c.format, tmpl), 1);
    ASSERT_EQ(frm_printf(f.get(), "@p[3,2]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save", "1"), 1);
    frm_menu_end(f.get());
    // Picks out the decimals case by its width of 8, so another Number32 case of that width would
    // get decimals as well. 1250 shows as 12.50; End, Backspace and 9 make it 12.59, which is
    // stored as 1259.
    if (c.kind == Kind::Number32 && c.width == 8) f->field(0).decimals = 2;
    dlg_setup_popup(*f, " Edit ", 4, 44, 0);
    f->special_keys = dlg_common_keys;
    for (const Step& s : c.steps) {
      if (s.key != kClick) {
        display::push_key(s.key);
        continue;
      }
      const kit::Field& fl = f->field(0);
      // Aims inside the 8 by 16 pixel cell rather than at its edge. The pixels depend on where the
      // form stands, so the clicks are worked out after dlg_setup_popup.
      display::push_click(kit::form_screen_col(*f, fl.col + s.at) * 8 + 3, kit::form_screen_row(*f, fl.row) * 16 + 7);
    }
    display::push_key(0x3D00);  // F3: store and end
    // The tone count runs on through the whole table, so each case compares only its own increase.
    const int tones = display::tone_count();
    // A refused field is not stored: Right and a blank turn 12 into 1 2, F3 does not accept it,
    // the run gives 0 and the variable still holds 12.
    EXPECT_EQ(kit::form_run(*f), c.result);
    kit::form_close(*f);
    EXPECT_EQ(display::tone_count() - tones, c.tones);
    switch (c.kind) {
      case Kind::Text: EXPECT_EQ(std::string(text, std::size_t(c.width)), c.want); break;
      case Kind::Date: EXPECT_EQ(std::string(text, 6), c.want); break;
      case Kind::Time: EXPECT_EQ(std::string(text, 4), c.want); break;
      case Kind::Number32: EXPECT_EQ(std::to_string(n32), c.want); break;
      case Kind::Number16:
      case Kind::Hex: EXPECT_EQ(std::to_string(n16), c.want); break;
    }
    // A run that ends early would otherwise leave its keys to the next case.
    display::flush_keys();
  }
}

// Tab past the last field goes round to the first in every form: the kit's own run and a form
// with the common keys alike (Shift-Tab the other way).
TEST_F(Dialogs, TabGoesRoundInEveryForm) {
  for (const bool common : {false, true}) {
    SCOPED_TRACE(common ? "common keys" : "the kit alone");
    char a[4], b[4];
    std::memset(a, ' ', 4), std::memset(b, ' ', 4);
    FormPtr f(frm_menu_new());
    ASSERT_EQ(frm_printf(f.get(), "@p[1,1]@f[####]@p[2,1]@f[####]@p[3,1]@fd2[ OK ]", a, &kit::string_field, b,
                         &kit::string_field, nullptr, &dlg_button_class, nullptr, "1"),
              1);
    frm_menu_end(f.get());
    dlg_setup_popup(*f, " T ", 4, 20, 0);
    // dlg_setup_popup does not install the key handler; a form that wants the common keys has to
    // set it itself.
    if (common) f->special_keys = dlg_common_keys;
    // From the first field: Tab, Tab (OK), Tab (round to the first), then Shift-Tab round to OK.
    frm_test::type("x");
    keys({key::Tab, key::Tab, key::Tab});
    frm_test::type("y");
    keys({key::ShiftTab, key::Enter});
    EXPECT_EQ(kit::form_run(*f), 1);
    // The y replaced the x, which shows that the third Tab entered the first field afresh. Had the
    // cursor stayed on OK, the field would still hold x.
    EXPECT_EQ(std::string(a, 4), "y   ");
    kit::form_close(*f);
  }
}

// ---- A whole form -----------------------------------------------------------------------------

TEST_F(Dialogs, FormBuiltFromATextRunsEndToEnd) {
  char name[10];
  std::memset(name, ' ', 10);
  FormPtr f(frm_menu_new());
  ASSERT_EQ(frm_printf(f.get(), "\n Name @fd3[@[10,#]]", name, &kit::string_field, "Who is it", nullptr, "U"), 1);
  ASSERT_EQ(frm_printf(f.get(), "@p[%d,2]@fd2[   OK   ]", 3, nullptr, &dlg_button_class, "Save", "1"), 1);
  // The name in braces lets find look the field up. Fields are numbered in the order of the text:
  // the name is 0, OK is 1 and Cancel is 2.
  ASSERT_EQ(frm_printf(f.get(), "@p[%d,14]@f{Cancel}d2[ Cancel ]", 3, nullptr, &dlg_button_class, "Leave", "0"), 1);
  frm_menu_end(f.get());
  // Set before the form is shown, because the button reads the scheme in its load slot; a later
  // change would not reach a form already loaded.
  dlg_colours().popup[popup_byte::Field] = 0x1E;
  dlg_setup_popup(*f, " Driver ", 4, 26, 7);
  f->special_keys = dlg_common_keys;
  frm_test::type("smith");
  keys({key::Tab, key::Enter});
  EXPECT_EQ(kit::form_run(*f), 1);
  EXPECT_EQ(std::string(name, 10), "SMITH     ");
  EXPECT_TRUE(seen_has(" Driver "));
  EXPECT_TRUE(seen_has(" Name "));
  EXPECT_TRUE(seen_has("Who is it"));  // the name field's prompt in the border
  // Checked on the live screen: form_run leaves the form standing until form_close takes it down.
  EXPECT_TRUE(frm_test::screen_has("   OK   "));
  EXPECT_EQ(f->find("Cancel"), 2);
  // The OK button took its colours from the scheme when the form was loaded.
  EXPECT_EQ(f->field(1).colour, 0x1E);
  EXPECT_EQ(f->field(1).colour_current, dlg_colours().popup[popup_byte::Current]);
  kit::form_close(*f);
  // The scheme is shared by the whole program, so it is put back to its defaults before anything
  // else uses it.
  dlg_colours() = DlgColourScheme();
  // Run it again: the cursor starts on OK; Tab to Cancel, Tab round to the name, Tab to OK.
  keys({key::Tab, key::Tab, key::Tab, key::Enter});
  EXPECT_EQ(kit::form_run(*f), 1);
}

// A pop-up given a place stands there when shown, not centred; one asked for past the right
// edge is moved in whole.
TEST_F(Dialogs, PopupPlacedAtItsOwnPlace) {
  struct Case {
    // The frame adds 2 columns. 13 columns make 15, so the last possible start is 80 - 15 = 65 and
    // a place at 66 moves in by one; 14 columns make 16 and fit exactly at 64. The width itself
    // must stay as asked.
    int x, y, cols, want_col, want_row;
  } cases[] = {{0, 0, 32, 0, 0}, {66 * kit::kCharWidth, 3 * kit::kCharHeight, 13, 65, 3},
               {64 * kit::kCharWidth, 3 * kit::kCharHeight, 14, 64, 3}};
  for (const Case& c : cases) {
    FormPtr f(frm_menu_new());
    ASSERT_EQ(frm_printf(f.get(), "@p[0,0]@fd2[Return  ]", nullptr, &dlg_button_class, "Back", "3"), 1);
    frm_menu_end(f.get());
    dlg_setup_popup(*f, " T ", 1, c.cols, 0);
    dlg_place_popup_at(*f, c.x, c.y);
    kit::form_paint(*f);
    EXPECT_EQ(f->win.col, c.want_col) << c.x;
    EXPECT_EQ(f->win.row, c.want_row) << c.x;
    EXPECT_EQ(f->win.cols, c.cols) << c.x;
    kit::form_close(*f);
  }
}

TEST_F(Dialogs, FieldMessageAndWorkingPopup) {
  FormPtr f(frm_menu_new());
  char v[4] = {' ', ' ', ' ', ' '};
  frm_printf(f.get(), "@p[1,1]@f[####]", v, &kit::string_field);
  frm_menu_end(f.get());
  dlg_setup_popup(*f, " T ", 3, 30, 0);
  kit::form_paint(*f);
  dlg_field_message(*f, 15);
  EXPECT_TRUE(frm_test::screen_has("Replace the file?"));
  // Returns at once without waiting for a key, so the box stays up while the caller works, until
  // dlg_working_close removes it.
  dlg_working();
  EXPECT_TRUE(frm_test::screen_has("Working..."));
  dlg_working_close();
  EXPECT_FALSE(frm_test::screen_has("Working..."));
  dlg_message_number(12);  // no key queued: the box closes at once
  EXPECT_TRUE(seen().empty() || seen_has("First line"));
}

// ---- Mouse waits ----------------------------------------------------------------------------

void press(int x, int y, int button) {
  display::Event ev;
  ev.kind = display::EventKind::MouseDown;
  ev.x = std::int16_t(x), ev.y = std::int16_t(y), ev.button = std::uint16_t(button);
  display::push_event(ev);
}
void move(int x, int y) {
  display::Event ev;
  ev.kind = display::EventKind::MouseMove;
  ev.x = std::int16_t(x), ev.y = std::int16_t(y);
  display::push_event(ev);
}

TEST_F(Dialogs, WaitClick) {
  struct Case {
    const char* name;
    std::function<void()> script;
    // 0 has several causes, a click in the menu row, the right button or a key, and x and y help
    // to tell them apart: a click fills them in either way, while a key leaves them at -1.
    int result, x, y;
  } cases[] = {
      {"menu row", [] { press(100, 20, 1); }, 0, 100, 20},
      {"below the menu", [] { press(100, 37, 1); }, 1, 100, 37},
      {"top row", [] { press(5, 18, 1); }, 1, 5, 18},
      {"right button", [] { press(50, 200, 2); }, 0, 50, 200},
      {"moves are skipped", [] { move(1, 1); move(2, 2); press(300, 300, 1); }, 1, 300, 300},
      {"a click is one click", [] { display::push_release(9, 9, display::kLeft); press(30, 300, 1); }, 1, 30, 300},
      {"a key ends the wait", [] { display::push_key(key::Esc); }, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display::flush_keys();
    c.script();
    int x = -1, y = -1;
    EXPECT_EQ(dlg_wait_click(&x, &y), c.result);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(Dialogs, PollAndRelease) {
  int x = 0, y = 0;
  EXPECT_EQ(dlg_poll_mouse(&x, &y), 0);  // nothing queued
  press(40, 60, 1);
  EXPECT_EQ(dlg_poll_mouse(&x, &y), 1);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 60);
  // A move with no button held gives 0, unlike the move within the drag below.
  move(1, 1);
  EXPECT_EQ(dlg_poll_mouse(&x, &y), 0);
  // A drag: 1 while the button is held, the place it was let go with 0.
  display::push_press(50, 50, display::kLeft);
  display::push_move(70, 80);
  display::push_release(90, 100, display::kLeft);
  EXPECT_EQ(dlg_poll_mouse(&x, &y), 1);
  EXPECT_EQ(dlg_poll_mouse(&x, &y), 1);
  EXPECT_EQ(x, 70);
  EXPECT_EQ(y, 80);
  EXPECT_EQ(dlg_poll_mouse(&x, &y), 0);
  EXPECT_EQ(x, 90);
  EXPECT_EQ(y, 100);
  // The button is up already: the wait reads nothing, so the click and the key after it are
  // still there; the click's release is no click of its own.
  display::push_click(10, 10);
  display::push_key(key::Enter);
  dlg_wait_button_release();
  EXPECT_EQ(dlg_wait_click(&x, &y), 1);
  EXPECT_EQ(x, 10);
  // Passes over the release of the click and ends on the Enter key. A key does not touch the
  // coordinates, so x is still 10.
  EXPECT_EQ(dlg_wait_click(&x, &y), 0);
  EXPECT_EQ(x, 10);
  // -2 is the code for an empty queue here: the click, its release and the key have all been used
  // up.
  EXPECT_EQ(kit::read_input(0).code, -2);
  dlg_mouse_show();
  EXPECT_TRUE(display::mouse_visible());
  dlg_mouse_hide();
  EXPECT_FALSE(display::mouse_visible());
}

TEST_F(Dialogs, PopupForAFieldTakesItsStyle) {
  struct Case {
    const char* name;
    const char* title;
    const char* width;
    // The width text counts inside columns: 20 plus 2 for the border, at 8 pixels each, gives 176.
    // A text that is no number, or a width too large for the display, gives -1 as if none had been
    // set.
    int want_width;  // outer pixels, -1: the content's
  } cases[] = {
      {"title and width", " Colours ", "20", 22 * 8},
      {"no width", "", "", -1},
      {"width beyond the display is ignored", "", "200", -1},
      {"not a number", "", "wide", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormPtr f(frm_menu_new());
    // @fd6 takes six data strings, numbered from 0, so the four empty ones are there to bring the
    // title to 4 and the width to 5.
    frm_printf(f.get(), "@p[2,5]Name @fd6[####]", nullptr, &kit::string_field, "", "", "", "", c.title, c.width);
    frm_menu_end(f.get());
    f->win.border = kit::Border::Single;
    // The field starts in column 10, after the five characters of its label from column 5. The
    // popup thus belongs at column 10 + 1 + 10 = 21, 168 pixels, and row 3 + 1 + 2 + 1 = 7, 112
    // pixels.
    f->win.row = 3, f->win.col = 10;
    kit::Field& fl = f->field(0);
    fl.colour = 0x1E, fl.colour_current = 0x4F;
    FormPtr p(dlg_popup_for_field(*f, 0));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->win.title, c.title);
    EXPECT_EQ(p->win.border, kit::Border::Single);
    EXPECT_EQ(p->c_field, 0x1E);
    EXPECT_EQ(p->win.attr, 0x1E);
    EXPECT_EQ(p->c_current, 0x4F);
    EXPECT_EQ(p->popup.width, c.want_width);
    EXPECT_EQ(p->popup.x, (10 + 1 + 10) * 8);  // the field's screen column
    EXPECT_EQ(p->popup.y, (3 + 1 + 2 + 1) * 16);  // the row below the field
    // Described and shown, it stands below the field.
    frm_printf(p.get(), "Content");
    frm_menu_end(p.get());
    kit::form_paint(*p);
    EXPECT_EQ(p->win.row, 7);
    EXPECT_EQ(p->win.col, 21);
    kit::form_close(*p);
  }
  FormPtr f(frm_menu_new());
  frm_menu_end(f.get());
  // A field number that the form does not have also gives null, so callers need to test the result
  // before describing any content.
  EXPECT_EQ(dlg_popup_for_field(*f, 0), nullptr);  // no such field
}

}  // namespace
