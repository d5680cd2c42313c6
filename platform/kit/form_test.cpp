/*
 * Runs forms against the test screen and checks the exit codes, the bound variables and the cells
 * they leave. Keys and clicks are queued before form_run, which then reads them in order until
 * something ends the form. What can be seen only during a run is checked in a special_keys
 * handler, reached by an F10 placed in the queue. EveryKind ties a form to the variables its
 * fields point at, and the window tests compare snapshots taken before painting and after closing.
 * The last two tests call the text functions directly, with no form run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"
#include "platform/kit/kit_test_util.h"

namespace kit {
namespace {

// A template of n editable positions.
std::string edits(int n) { return std::string(std::size_t(n), kEditable); }

// The character arrays have no terminating zero: each is as long as its template has editable
// positions, so the date takes 6 characters from the template's 2 + 2 + 2 and its slashes are not
// stored. Read them back with an explicit length. They are left unset here and filled by
// EveryKind's constructor.
struct Vars {
  char name[8];
  char date[6];
  std::int32_t price = 1250;    // 12.50
  std::int16_t count = 7;
  char kind[6];
  char time[4];
  std::int16_t check = 0;
  std::int16_t radio = 0;
  std::int16_t attr = -1;
};

// A form with one field of every kind, built the way form texts describe them.
struct EveryKind {
  // The fields keep raw pointers into v, so form and variables live in one object. Form cannot be
  // copied, which also stops an EveryKind from being copied with pointers into another one's
  // variables.
  Form f;
  Vars v;
  // Field numbers in order of creation, which is also the Tab order: name is 0, total 10, sel 11,
  // ok 12 and cancel 13. Adding a field in between shifts the later numbers and the key scripts
  // that count Tabs.
  int name, date, price, count, kind, time, check, radio0, radio1, attr, total, sel, ok, cancel;

  EveryKind() {
    std::memcpy(v.name, "        ", 8);
    std::memcpy(v.date, "070496", 6);
    std::memcpy(v.kind, "Local ", 6);
    std::memcpy(v.time, "    ", 4);
    f.put_text(0, 1, "Name", 0x1F);
    f.put_text(1, 1, "Date", 0x1F);
    f.put_text(2, 1, "Price", 0x1F);
    f.put_text(3, 1, "Count", 0x1F);
    name = add(&string_field, edits(8), 0, 10, v.name, "Enter a name");
    // add_field makes a single data slot by default, so the vector has to grow before slot 2, the
    // format letters, is written. Slot 1 stays empty.
    f.field(name).data.resize(3);
    f.field(name).data[2] = "U<_";
    date = add(&digits_field, edits(2) + "/" + edits(2) + "/" + edits(2), 1, 10, v.date, "Enter a date");
    price = add(&number_field, edits(8), 2, 10, &v.price, "Enter a price");
    // With two decimals the variable counts hundredths: 1250 stands for 12.50, and a typed 3.5 is
    // stored as 350.
    f.field(price).lo = 0, f.field(price).hi = 99999, f.field(price).decimals = 2;
    count = add(&number16_field, edits(3), 3, 10, &v.count, "Enter a count");
    f.field(count).lo = 1, f.field(count).hi = 500;
    kind = add(&cycle_field, edits(6), 4, 10, v.kind, "Space bar toggles");
    f.field(kind).data.resize(2), f.field(kind).data[1] = "Local,SMOTR,Team";
    time = add(&digits_field, edits(2) + ":" + edits(2), 5, 10, v.time, "Enter a time");
    check = add(&check_field, "[" + edits(1) + "]", 6, 10, &v.check, "Check");
    // Both radio fields point at v.radio, so choosing the second is expected to leave 1 there and
    // to clear the mark of the first.
    radio0 = add(&radio_field, "(" + edits(1) + ") Left", 7, 10, &v.radio, "Radio");
    radio1 = add(&radio_field, "(" + edits(1) + ") Right", 7, 22, &v.radio, "Radio");
    attr = add(&hex_field, edits(2), 8, 10, &v.attr, "Colour");
    // There is no variable and no editable position; protect makes the cursor pass over it, so Tab
    // goes from field 9 straight to 11.
    total = add(&label_field, "  42", 9, 10, nullptr, "");
    f.field(total).protect = true;
    sel = add(&select_field, "Pick me", 10, 10, nullptr, "Select");
    f.field(sel).data.resize(2), f.field(sel).data[1] = "77";
    ok = add(&button_field, "   OK   ", 12, 2, nullptr, "Save Changes and Exit");
    // Slot 1 holds the code that pressing the button returns from form_run, here 1; Cancel gives
    // 0, the same as Esc.
    f.field(ok).data.resize(2), f.field(ok).data[1] = "1";
    f.field(ok).name = f.add_name("ok");
    cancel = add(&button_field, " Cancel ", 12, 14, nullptr, "Exit Without Saving");
    f.field(cancel).data.resize(2), f.field(cancel).data[1] = "0";
    // Index 1 is the C, since the text starts with a blank. On the screen it falls at description
    // column 14 + 1 = 15.
    f.set_hot(cancel, 1);
    f.field(cancel).name = f.add_name("Cancel");
    f.win.border = Border::TitlePrompt;
    f.win.title = " Every Field ";
    // Description rows 0 to 12 fit exactly, with the buttons on the last one, so this form does
    // not need to scroll.
    f.win.rows = 13, f.win.cols = 40;
    f.win.row = 5, f.win.col = 10;
    f.win.attr = f.c_window = 0x1F;
  }
  // Width -1 takes the template's length, and data[0] exists because of add_field's one default
  // slot. Number limits, further data slots and protection are left to the caller.
  int add(const FieldFuncs* funcs, const std::string& tmpl, int row, int col, void* var, const char* prompt) {
    const int n = f.add_field(tmpl, -1, row, col);
    f.field(n).funcs = funcs;
    f.field(n).var = var;
    f.field(n).data[0] = prompt;
    return n;
  }
  // Screen row and column of a form position.
  int r(int row) const { return f.win.inner_row() + row; }
  // Leaves out f.top and f.left, so like r() it is right only while the form is not scrolled.
  int c(int col) const { return f.win.inner_col() + col; }
};

class kit_form : public test::Screen {};

// The whole script is queued before the run. F10 stops it at the select field for the screen
// checks, and the Enter after it ends the run on OK.
TEST_F(kit_form, EveryFieldKindEndToEnd) {
  EveryKind e;
  const auto before = test::snapshot();
  test::type("  abc");                       // name, left-justified and upper-cased on leaving
  display::push_key(key::Tab);
  test::type("123196");                      // date: the first digit replaces the old date
  display::push_key(key::Tab);
  test::type("-1");                          // price below its minimum: refused, typed again
  display::push_key(key::Tab);
  // The refused Tab left the cursor in Price with the two characters of -1 still there, so they
  // are removed before the new amount is typed.
  display::push_key(key::Backspace), display::push_key(key::Backspace);
  test::type("3.5");
  display::push_key(key::Tab);
  test::type("42");
  display::push_key(key::Tab);
  display::push_key(key::Space), display::push_key(key::Space);  // Local -> SMOTR -> Team
  display::push_key(key::Tab);
  test::type("09x30");                      // a letter in a time: refused on the spot
  display::push_key(key::Tab);
  display::push_key(key::Space);       // check box on
  display::push_key(key::Tab);
  // The Tab before this one reached the first radio field; this one goes on to the second, where
  // Space chooses it.
  display::push_key(key::Tab);         // radio: second choice
  display::push_key(key::Space);
  display::push_key(key::Tab);
  test::type("1f");
  display::push_key(key::Tab);         // skips the protected total, lands on the select field
  // Snapshot the screen before the form ends (OK button).
  const int ok = e.ok;
  // These checks have to happen while the window is up and the cursor is on the select field.
  // Returning 0 for other keys leaves them to the kit; a 1 means the key is used up.
  e.f.special_keys = [&, ok](Form& f, std::uint16_t k) {
    if (k == key::F(10)) {
      EXPECT_EQ(f.current, e.sel);
      EXPECT_TRUE(test::line_has(e.r(0), e.c(10), "ABC     "));
      EXPECT_TRUE(test::line_has(e.r(1), e.c(10), "12/31/96"));
      EXPECT_TRUE(test::line_has(e.r(2), e.c(10), "    3.50"));
      EXPECT_TRUE(test::line_has(e.r(3), e.c(10), " 42"));
      EXPECT_TRUE(test::line_has(e.r(4), e.c(10), "Team  "));
      EXPECT_TRUE(test::line_has(e.r(5), e.c(10), "09:30"));
      EXPECT_TRUE(test::line_has(e.r(6), e.c(10), "[X]"));
      // The first radio text is 8 wide from column 10 and the second starts at 22, hence four
      // blanks between them. Character 7 is the mark of the chosen one.
      EXPECT_TRUE(test::line_has(e.r(7), e.c(10), "( ) Left    (\x07) Right"));
      EXPECT_TRUE(test::line_has(e.r(8), e.c(10), "1F"));
      EXPECT_TRUE(test::line_has(e.r(9), e.c(10), "  42"));
      // The current field's prompt stands in the bottom border, two columns in from the window's
      // left edge.
      EXPECT_TRUE(test::line_has(e.f.win.row + e.f.win.outer_rows() - 1, e.f.win.col + 2, "Select"));
      test::screenshot("form_every_field");
      // Moving to OK without ending the run lets the queued Enter press it, so the exit code comes
      // from the button itself.
      form_goto(f, ok);
      return 1;
    }
    return 0;
  };
  display::push_key(key::F(10));
  display::push_key(key::Enter);  // presses OK
  EXPECT_EQ(form_run(e.f), 1);
  EXPECT_EQ(std::string(e.v.name, 8), "ABC     ");
  EXPECT_EQ(std::string(e.v.date, 6), "123196");
  EXPECT_EQ(e.v.price, 350);
  EXPECT_EQ(e.v.count, 42);
  EXPECT_EQ(std::string(e.v.kind, 6), "Team  ");
  EXPECT_EQ(std::string(e.v.time, 4), "0930");  // the separator is not stored
  EXPECT_EQ(e.v.check, 1);
  EXPECT_EQ(e.v.radio, 1);
  EXPECT_EQ(e.v.attr, 0x1F);
  EXPECT_GE(display::tone_count(), 1);  // the refused price
  form_close(e.f);
  // Closing must give back the cells the window covered, not just blank them.
  EXPECT_TRUE(test::snapshot() == before);
}

// Every field that edits text answers Backspace and typing the same way, a number such as a
// map scale as much as a name or a date: Backspace first clears what the field held.
TEST_F(kit_form, BackspaceAfterEnteringClearsEveryKindOfField) {
  struct Case {
    // A pointer to member, because the field number exists only once an EveryKind is built, and
    // every case builds a new one.
    int EveryKind::*field;
    const char* typed;
    const char* shown;
  };
  // The numbers are expected at the left because they are seen while still being edited; leaving
  // the field would move them to the right. The date keeps its slashes, which are literals of the
  // template.
  const Case cases[] = {
      {&EveryKind::name, "AB", "AB      "},
      {&EveryKind::count, "1", "1  "},
      {&EveryKind::price, "9", "9       "},
      {&EveryKind::date, "1", "1 /  /  "},
  };
  for (const Case& c : cases) {
    EveryKind e;
    std::memcpy(e.v.name, "OLDNAME ", 8);
    const int n = e.*c.field;
    // Fills the field texts from the variables so that the Backspace has an old value to clear.
    form_load_all(e.f);
    e.f.current = n;
    display::push_key(key::Backspace);
    test::type(c.typed);
    std::string seen;
    // The text is copied before the run ends and with the cursor still in the field, so no
    // reformatting on leaving can hide what the typing did.
    e.f.special_keys = [&](Form& f, std::uint16_t k) {
      if (k != key::F(10)) return 0;
      seen = f.field(n).text;
      form_end(f, 0);
      return 1;
    };
    display::push_key(key::F(10));
    form_run(e.f);
    EXPECT_EQ(seen, c.shown) << c.typed;
  }
}

TEST_F(kit_form, ChoiceFieldStoresTheFirstLetterOfItsWord) {
  Form f;
  char round[1] = {'E'};
  char unknown[1] = {'?'};
  auto add = [&](char* var, int row) {
    const int n = f.add_field(edits(1), -1, row, 30);
    f.field(n).funcs = &choice_field;
    f.field(n).var = var;
    f.field(n).data = {"Click mouse button for options", "Earlier,Closest,Later"};
    return n;
  };
  add(round, 0);
  add(unknown, 1);
  f.win.row = 5, f.win.col = 10, f.win.rows = 3, f.win.cols = 40;
  // Space steps E -> C -> L; a typed letter chooses its word, one that starts none changes
  // nothing; on the second field an unknown value steps to the first word.
  for (std::uint16_t k : {key::Space, key::Space}) display::push_key(k);
  // The two Spaces ended on Later, so c goes back to Closest and x leaves it there, which is why
  // round ends as C.
  test::type("cx");
  display::push_key(key::Tab);
  display::push_key(key::Space);
  display::push_key(key::F(10));
  f.special_keys = [](Form& form, std::uint16_t k) {
    if (k != key::F(10)) return 0;
    form_store_all(form);
    form_end(form, 1);
    return 1;
  };
  EXPECT_EQ(form_run(f), 1);
  EXPECT_EQ(round[0], 'C');
  EXPECT_EQ(unknown[0], 'E');
  form_close(f);
  // A click offers the words; the one chosen gives its first letter.
  Form g;
  char chosen[1] = {'E'};
  const int n = g.add_field(edits(1), -1, 0, 30);
  g.field(n).funcs = &choice_field;
  g.field(n).var = chosen;
  g.field(n).data = {"Click mouse button for options", "Earlier,Closest,Later"};
  g.win.row = 5, g.win.col = 10, g.win.rows = 3, g.win.cols = 40;
  bool offered = false;
  // The handler captures nothing and works on the form it is passed, so a copy serves g as well.
  g.special_keys = f.special_keys;
  // The hook sees Down before the kit acts on it, when the click has already opened the list, so
  // the words can be looked for on the screen. Returning false lets the key go on to the list. The
  // hook refers to a local variable and has to be removed before the test ends.
  set_input_hook([&](const Input& in) {
    if (in.code == key::Down && display::screen_text().find("Closest") != std::string::npos) offered = true;
    return false;
  });
  form_paint(g);
  test::click_cell(g.win.inner_col() + 30, g.win.inner_row());
  // Down moves from Earlier, the current value, to Closest, and Enter takes it.
  display::push_key(key::Down);
  display::push_key(key::Enter);
  display::push_key(key::F(10));
  EXPECT_EQ(form_run(g), 1);
  set_input_hook(nullptr);
  EXPECT_TRUE(offered);
  EXPECT_EQ(chosen[0], 'C');
  form_close(g);
}

// Runs start on field 0. Without a neighbour Shift-Tab wraps to Cancel, so two of them reach OK
// and three the select field. The case that moves within the row goes from Cancel to OK, back, and
// to OK again, where Enter gives 1.
TEST_F(kit_form, ResultCodes) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    bool neighbour;
    int want;
  } cases[] = {
      {"Esc", {key::Esc}, false, 0},
      {"button code", {key::ShiftTab, key::ShiftTab, key::Enter}, false, 1},  // wraps to OK
      {"hot letter of Cancel", {key::Alt('C')}, false, 0},
      {"select field", {key::ShiftTab, key::ShiftTab, key::ShiftTab, key::Enter}, false, 77},
      {"Shift-Tab off the first field, linked", {key::ShiftTab}, true, result::NeighbourUp},
      {"Tab off the last field, linked", {key::End, key::Tab}, true, result::NeighbourNext},
      {"Ctrl-Left with nothing left, linked", {key::CtrlLeft}, true, result::NeighbourLeft},
      {"Ctrl-Up with nothing above, linked", {key::CtrlUp}, true, result::NeighbourUp},
      {"Ctrl-Down with nothing below, linked", {key::End, key::CtrlDown}, true, result::NeighbourDown},
      {"Ctrl-Right with nothing right, linked", {key::End, key::CtrlRight}, true, result::NeighbourRight},
      {"Ctrl arrows move within the row first", {key::End, key::CtrlLeft, key::CtrlRight, key::CtrlLeft, key::Enter}, true, 1},
      {"Shift-Tab off the first field, alone", {key::ShiftTab, key::Esc}, false, 0},
      {"nothing more to read", {}, false, 0},
  };
  for (const auto& c : cases) {
    EveryKind e;
    Form other;
    // The other form is neither painted nor run; being linked is enough for the keys that run off
    // the edge to end the run with a neighbour code instead of wrapping or staying.
    if (c.neighbour) e.f.neighbour = &other;
    // Turns End into a jump to the last field, Cancel, so the cases can start from the far edge
    // without counting Tabs.
    e.f.special_keys = [](Form& f, std::uint16_t k) { return k == key::End ? (form_last(f), 1) : 0; };
    for (auto k : c.keys) display::push_key(k);
    EXPECT_EQ(form_run(e.f), c.want) << c.what;
    form_close(e.f);
    // Keys left unread by one case would otherwise be taken by the next form.
    display::flush_keys();
  }
}

TEST_F(kit_form, ButtonWithoutCodeGivesFieldNumberPlusOne) {
  EveryKind e;
  // The slot stays but is empty, so the result falls back to the field number plus one: OK is
  // field 12 and gives 13.
  e.f.field(e.ok).data[1].clear();
  e.f.current = e.ok;
  display::push_key(key::Enter);
  EXPECT_EQ(form_run(e.f), e.ok + 1);
}

TEST_F(kit_form, HooksNamesAndRetyping) {
  EveryKind e;
  std::vector<int> entered;
  e.f.on_field_enter = [&](Form&, int n) { entered.push_back(n); };
  int refusals = 0;
  // The counter moves only for code 1: the first call returns 1 and refuses, the second returns 0
  // and lets the form end. It therefore finishes at 2 although one press was refused.
  e.f.leave_check = [&](Form&, int code) { return code == 1 && refusals++ == 0 ? 1 : 0; };
  EXPECT_EQ(e.f.find("Cancel"), e.cancel);
  EXPECT_EQ(e.f.find("nothing"), -1);
  e.f.rename(e.ok, "write");
  EXPECT_EQ(e.f.find("write"), e.ok);
  EXPECT_EQ(e.f.find("ok"), -1);
  e.f.retype(e.total, &button_field);  // a shown total becomes a button
  // Changing the function table does not by itself let the cursor in, so the protection is lifted
  // as well.
  e.f.field(e.total).protect = false;
  e.f.current = e.ok;
  display::push_key(key::Enter);  // refused once by the leave check
  display::push_key(key::Enter);
  EXPECT_EQ(form_run(e.f), 1);
  // The enter hook is called for the field the run starts on too, not just after a move.
  EXPECT_EQ(entered.front(), e.ok);
  EXPECT_EQ(refusals, 2);
}

TEST_F(kit_form, BeforeLeavingHookAndOwnColours) {
  EveryKind e;
  std::vector<int> asked;
  e.f.before_field_leave = [&](Form&, int n) {
    asked.push_back(n);
    // The number is recorded before the size is tested, so the size is 1 on the first call and
    // that one refuses; the second Tab finds 2 and gets through.
    return n == e.name && asked.size() == 1 ? 1 : 0;  // keeps the cursor in Name once
  };
  Field& price = e.f.field(e.price);
  price.own_colours = true, price.colour = 0x4E, price.colour_current = 0x2F;
  e.f.c_hot = 0x1E;
  e.f.special_keys = [&](Form& f, std::uint16_t k) {
    if (k != key::F(10)) return 0;
    EXPECT_EQ(f.current, e.date);  // the second Tab got through
    EXPECT_EQ(display::cell(e.c(11), e.r(2)).attr, 0x4E);            // Price, not current
    EXPECT_EQ(display::cell(e.c(15), e.r(12)).attr, f.c_hot);        // the hot C of Cancel
    EXPECT_EQ(display::cell(e.c(16), e.r(12)).attr, f.c_field);
    // The move repaints the field at once, so its current colour can be read inside the same
    // handler.
    form_goto(f, e.price);
    EXPECT_EQ(display::cell(e.c(11), e.r(2)).attr, 0x2F);            // Price, current
    form_end(f, 9);
    return 1;
  };
  display::push_key(key::Tab);  // refused by the hook
  display::push_key(key::Tab);
  display::push_key(key::F(10));
  EXPECT_EQ(form_run(e.f), 9);
  // Name was asked twice, Date once when form_goto left it, and ending the run from Price asked
  // nothing more.
  EXPECT_EQ(asked, (std::vector<int>{e.name, e.name, e.date}));
}

TEST_F(kit_form, MouseClickPressesButtonAndPlacesCursor) {
  EveryKind e;
  form_paint(e.f);
  // The box covers columns 10 to 12, so this hits the closing bracket: a click anywhere on the
  // field counts, not just on the editable position.
  test::click_cell(e.c(12), e.r(6));  // the check box
  test::click_cell(e.c(3), e.r(12));  // OK
  EXPECT_EQ(form_run(e.f), 1);
  EXPECT_EQ(e.v.check, 1);
}

TEST_F(kit_form, PaintedButNotRunAndHiddenWhileAlive) {
  put_text(0, 10, "map below", 0x02);
  const auto before = test::snapshot();
  EveryKind e;
  form_paint(e.f);
  EXPECT_TRUE(test::line_has(e.r(0), e.c(1), "Name"));
  form_hide(e.f);
  EXPECT_TRUE(test::snapshot() == before);
  // Painting again must save what is underneath afresh, or the second hide could not restore the
  // same screen.
  form_paint(e.f);  // back again, with its contents
  EXPECT_TRUE(test::line_has(e.r(3), e.c(1), "Count"));
  form_hide(e.f);
  EXPECT_TRUE(test::snapshot() == before);
}

TEST_F(kit_form, DestroyingAFormTakesItsShownChildrenOffFirst) {
  put_text(0, 4, "map under both", 0x02);
  const auto before = test::snapshot();
  // Both ways of getting rid of the parent are tried. After destroy() the pointer still runs the
  // destructor at the end of the pass, on a form that is already destroyed.
  for (const bool by_destructor : {false, true}) {
    auto parent = std::make_unique<Form>();
    parent->put_text(0, 0, "parent", 0x1F);
    parent->win.border = Border::Single;
    parent->win.row = 2, parent->win.col = 2, parent->win.rows = 6, parent->win.cols = 30;
    auto child = std::make_unique<Form>();
    child->put_text(0, 0, "sample", 0x4F);
    child->win.border = Border::Double;
    child->win.row = 5, child->win.col = 20, child->win.rows = 3, child->win.cols = 20;  // overlaps
    // Ownership moves to the parent on the next line; this plain pointer is good only until the
    // parent is destroyed.
    Form* c = child.get();
    parent->owned.push_back(std::move(child));
    form_paint(*parent);
    form_paint(*c);
    if (by_destructor) parent.reset();
    else parent->destroy();
    EXPECT_TRUE(test::snapshot() == before) << (by_destructor ? "destructor" : "destroy");
  }
}

TEST_F(kit_form, WindowsKeptPaintedBesideARunningFormCloseInAnyOrder) {
  put_text(0, 4, "the map under everything", 0x02);
  const auto before = test::snapshot();
  // Text, window and border share one attribute per form, so the colour of a single cell tells
  // which window is on top.
  auto make = [](const char* text, int row, int col, std::uint8_t attr) {
    auto f = std::make_unique<Form>();
    f->put_text(0, 0, text, attr);
    f->win.border = Border::Single;
    f->win.row = row, f->win.col = col, f->win.rows = 6, f->win.cols = 30;
    f->win.attr = f->c_window = attr;
    return f;
  };
  auto list = make("route browser list", 2, 2, 0x1F);
  auto info = make("stop information", 5, 20, 0x4F);  // kept painted over part of the list
  form_paint(*list);
  form_paint(*info);
  const auto info_painted = test::snapshot();
  // Running the list brings it up; its run paints it whole.
  display::push_key(key::Esc);
  EXPECT_EQ(form_run(*list), 0);
  EXPECT_TRUE(test::line_has(3, 3, "route browser list"));
  // Column 25, row 6 lies in both windows: the list covers columns 2 to 33 and rows 2 to 9, the
  // information columns 20 to 51 and rows 5 to 12, borders included.
  EXPECT_EQ(display::cell(25, 6).attr, 0x1F);  // the list over the information now
  // The list closes first: the information is whole again, as it was painted.
  form_close(*list);
  // These bounds are the information window's outer size, 6 + 2 rows by 30 + 2 columns. The cells
  // are stored row by row.
  for (int r = 5; r < 13; ++r)
    for (int c = 20; c < 52; ++c) {
      const std::size_t i = std::size_t(r * kColumns + c);
      ASSERT_EQ(display::cells()[i].ch, info_painted.cells[i].ch) << c << "," << r;
      ASSERT_EQ(display::cells()[i].attr, info_painted.cells[i].attr) << c << "," << r;
    }
  form_close(*info);
  EXPECT_TRUE(test::snapshot() == before);
  // And the other way round: the information goes while the list is still there.
  form_paint(*list);
  form_paint(*info);
  form_close(*info);
  EXPECT_TRUE(test::line_has(3, 3, "route browser list"));
  EXPECT_EQ(display::cell(25, 6).attr, 0x1F);
  form_close(*list);
  EXPECT_TRUE(test::snapshot() == before);
}

TEST_F(kit_form, WideFormScrollsSideways) {
  Form f;
  char a[4] = {' ', ' ', ' ', ' '}, b[4] = {' ', ' ', ' ', ' '};
  f.put_text(0, 0, "Left end", 0x07);
  f.put_text(0, 110, "Right end", 0x07);
  int n0 = f.add_field(edits(4), -1, 1, 0);
  int n1 = f.add_field(edits(4), -1, 1, 115);
  f.field(n0).funcs = f.field(n1).funcs = &string_field;
  f.field(n0).var = a, f.field(n1).var = b;
  f.win.border = Border::Single;
  f.win.hscroll = true;
  // The description reaches column 118, so 119 columns have to pass through 78. Showing the second
  // field whole needs left to be at least 119 - 78 = 41.
  f.win.row = 0, f.win.col = 0, f.win.rows = 2, f.win.cols = 78;
  f.special_keys = [](Form& form, std::uint16_t k) {
    if (k != key::F(10)) return 0;
    EXPECT_TRUE(test::line_has(1, 1 + 110 - form.left, "Right end"));
    EXPECT_GT(form.left, 0);
    form_end(form, 5);
    return 1;
  };
  display::push_key(key::Tab);
  test::type("zz");
  display::push_key(key::F(10));
  EXPECT_EQ(form_run(f), 5);
  EXPECT_EQ(std::string(b, 4), "zz  ");

  // The scroll row's arrows and bar move it back by mouse.
  const int bar = f.win.inner_row() + f.win.rows, c0 = f.win.inner_col();
  // Taken before the next run, because the clicks below change left and the form keeps its scroll
  // position between runs.
  const int right_end = f.left;
  // Returns the scroll position as the exit code, so the checks can compare it directly.
  f.special_keys = [](Form& form, std::uint16_t k) { return k == key::F(10) ? (form_end(form, form.left), 1) : 0; };
  test::click_cell(c0, bar);               // left arrow: one column
  display::push_key(key::F(10));
  EXPECT_EQ(form_run(f), right_end - 1);
  // A window's width of 78 columns would go past the start, so the position stops at 0.
  test::click_cell(c0 + 10, bar);          // the bar left of the middle: a window's width
  display::push_key(key::F(10));
  EXPECT_EQ(form_run(f), 0);
  EXPECT_TRUE(test::line_has(1, 1, "Left end"));
}

TEST(kit_field_text, FixedPointParsingAndLists) {
  struct P {
    const char* text;
    int dec;
    bool ok;
    std::int64_t v;
  } ps[] = {{"12", 2, true, 1200}, {"12.5", 2, true, 1250}, {"12.500", 2, true, 1250},
            {"12.505", 2, false, 0}, {"1.2.3", 2, false, 0}, {"-5", 0, true, -5}, {"", 1, true, 0}};
  for (const auto& p : ps) {
    std::int64_t v = 0;
    EXPECT_EQ(parse_fixed(p.text, p.dec, v), p.ok) << p.text;
    // The value is compared only on success; what a refused text leaves in v is not fixed here.
    if (p.ok) {
      EXPECT_EQ(v, p.v) << p.text;
    }
  }
  EXPECT_EQ(fixed_text(5, 2), "0.05");
  EXPECT_EQ(fixed_text(-1234, 1), "-123.4");
  std::string item;
  int hot = 0;
  // Empty entries are not counted, so A is 0, B is 1 and Yes is 2. The @ marks the next character
  // as the hot letter and is dropped from the text, giving index 0.
  EXPECT_TRUE(list_item(",,A,,B,@Yes", 2, item, &hot));
  EXPECT_EQ(item, "Yes");
  EXPECT_EQ(hot, 0);
  EXPECT_TRUE(list_item(",,A,,B,@Yes", 1, item));
  EXPECT_EQ(item, "B");
  EXPECT_FALSE(list_item("A,B", 2, item));
}

// Centring puts the smaller half of the spare blanks on the left: one character in four positions
// leaves three, one before and two after. The ! row shows inner blanks being removed and the text
// padded back to its length.
TEST(kit_field_text, FormatLetters) {
  struct C {
    const char* letters;
    const char* typed;
    const char* shown;
  } cs[] = {{"U_^", "x  ", " X "}, {"U_^", "  x", " X "}, {"^", "12 ", "12 "}, {"^", " 7  ", " 7  "},
            {"U_^", "   ", "   "}, {"U<!_", " c:\\my dir ", "C:\\MYDIR   "}, {"!", "a b", "ab "},
            {"U>_", "x  ", "  X"}};
  for (const C& c : cs) {
    Field fl;
    // As many editable positions as typed characters, so the result has to keep that length.
    fl.tmpl = std::string(std::strlen(c.typed), kEditable);
    fl.text = c.typed;
    fl.data = {"", "", c.letters};
    apply_format(fl);
    EXPECT_EQ(fl.value(), c.shown) << c.letters << " on \"" << c.typed << "\"";
  }
}

}  // namespace
}  // namespace kit
