/*
 * Runs the shared list operations against a real keyed file in a temporary directory and against
 * the screen, driven by scripted keys. The fixture binds one location list to a record buffer, a
 * separate 9-byte key and a form of 19 rows. Tests add records, put the list on one of them with
 * go(), call a list function and compare the page, the key and the result number. Dialog tests
 * queue their keys before the call, because the call itself reads them. The file-less tests at the
 * start and near the end check text joining and row layouts only.
 */
#include "shell/browse_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"
#include "platform/kit/kit_test_util.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/dlg_colours.h"
#include "shell/field_format.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"

namespace {

// Texts of the messages the lists show, in the order boxes() reports them.
const char* const kNotMarkedText = "Not among the marked IDs.";
const char* const kNotFoundText = "ID not found.";

// Record and key fields are fixed-width and blank-filled without a terminator, so a short ID must
// be widened before it is copied or compared: pad("B20", 8) is "B20" and five blanks. Longer text
// is cut at n.
std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// Zero-filled to three digits so that key order equals number order, L009 before L010. The result
// is four characters long, which page() depends on.
std::string loc_id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "L%03d", i);
  return b;
}

// A list window: 19 row fields, then an OK button.
void build_list_form(kit::Form& f) {
  // The rows must be the first fields added: list code and tests take field number r as page row
  // r.
  for (int r = 0; r < kListRows; ++r) {
    const int n = f.add_field(std::string(kListRowWidth, ' '), kListRowWidth, r, 0);
    f.field(n).funcs = &kit::select_field;
  }
  const int ok = f.add_field("  OK  ", -1, kListRows + 1, 2, 2);
  f.field(ok).funcs = &kit::button_field, f.field(ok).data[1] = "1";
  f.win.rows = kListRows + 2, f.win.cols = kListRowWidth;
  f.rows = kListRows + 2;
}

// Fixture for the tests that need a file or a form. The list keeps plain pointers to `rec`, `key`
// and `env`, so these members must outlive every call on it.
class BrowseList : public kit::test::Screen {
 protected:
  dos::testing::TempDir tmp, lib;
  // Filled by the input hook of SetUp; a test that looks at one dialog only clears it first.
  std::vector<std::string> screens;  // the screen at every key read
  KeyedFile* env = nullptr;
  LocationRecord rec{};
  // The letter 'l' and eight ID characters, with no terminator: give the length whenever a string
  // is made from it.
  char key[9] = {};
  std::unique_ptr<RecordList> list;
  kit::Form form;

  void SetUp() override {
    Screen::SetUp();
    ASSERT_TRUE(dos::set_drive('C', tmp.path()));
    ASSERT_EQ(kf_create("C:\\PLAN.ENV", 1536, 10), 0);
    env = kf_open("C:\\PLAN.ENV", kKfNormal);
    ASSERT_NE(env, nullptr);
    ASSERT_TRUE(dos::set_drive('T', lib.path()));
    ASSERT_EQ(msg_catalogue_build({{200, kNotMarkedText, 0}, {625, kNotFoundText, 0}}, lib.path() + "/TEST.LIB"), "");
    msg_library_open_close("T:\\TEST.LIB");
    // Returning false lets the key go on to the form; the hook only takes a picture of the screen
    // as it stood before the key acted.
    kit::set_input_hook([this](const kit::Input&) {
      screens.push_back(display::screen_text());
      return false;
    });
    BrowseHooks& h = browse_state().hooks;
    h.discard_input = [] {};  // scripted keys must survive a page move
    // Room for 100 IDs of 8 bytes. The key is one prefix letter plus the ID, 9 bytes in all.
    list = app_new_record_list('l', 8, 1, env, 100);
    list->record = &rec;
    list->key = key;
    build_list_form(form);
  }
  // Hooks, colours, the message library and the drives are shared by the whole process, so each is
  // put back for the next test. The input hook captures this fixture and must go before the
  // fixture does.
  void TearDown() override {
    kf_close(env);
    browse_state().hooks = BrowseHooks{};
    dlg_colours() = DlgColourScheme();
    kit::set_input_hook(nullptr);
    msg_library_open_close("");
    dos::remove_drive('T');
    Screen::TearDown();
  }

  // The message boxes that were up while keys were read.
  std::vector<std::string> boxes() const {
    // Searches the saved screens for each text and reports it at most once, in the fixed order of
    // the array. The result tells which boxes appeared, not how often or in what sequence.
    std::vector<std::string> out;
    for (const char* t : {kNotMarkedText, kNotFoundText})
      for (const std::string& sc : screens)
        if (sc.find(t) != std::string::npos) {
          out.push_back(t);
          break;
        }
    return out;
  }
  void add(const std::string& id, const std::string& name = "NAME", const std::string& city = "AUSTIN") {
    LocationRecord r;
    // Blanks first, because unused characters of a record are blanks. The coordinates are numbers
    // and are set to zero below, since blank bytes would read as a large value.
    std::memset(&r, ' ', sizeof r);
    r.kind = 'l';
    std::memcpy(r.id, pad(id, 8).data(), 8);
    std::memcpy(r.type, "WHS", 3);
    std::memcpy(r.address[0], pad(name, 32).data(), 32);
    std::memcpy(r.city, pad(city, 16).data(), 16);
    std::memcpy(r.state, "TX", 2);
    r.longitude = r.latitude = 0;
    // The 9 is the key length: the kind letter and the ID at the front of the record.
    ASSERT_EQ(rec_access('l', 'w', env, &r, 9, sizeof r), 0);
  }
  void add_range(int from, int to) {
    for (int i = from; i <= to; ++i) add(loc_id(i));
  }
  // Removes the record from the file only. `rec` and `key` keep their contents, so a test can
  // stand on a record that has just gone.
  void erase(const std::string& id) {
    char k[9] = {'l'};
    std::memcpy(k + 1, pad(id, 8).data(), 8);
    ASSERT_EQ(rec_access('l', 'e', env, k, 9, 0), 0);
  }
  // Makes `id` the current record in the buffer and key.
  void go(const std::string& id) {
    key[0] = 'l';
    std::memcpy(key + 1, pad(id, 8).data(), 8);
    // The read takes its key from the start of the buffer, so the 9 key bytes go in first; the
    // read then fills in the rest.
    std::memcpy(&rec, key, 9);
    ASSERT_GT(rec_access('l', 'r', env, &rec, 9, 9), 0);
  }
  // Replaces only the ID part of the key and reads nothing. Call go() afterwards to have the kind
  // letter, the key and the buffer agree again.
  void mark(const std::string& id) {
    std::memcpy(key + 1, pad(id, 8).data(), 8);
    ASSERT_EQ(mrk_id_list(*list, 'm'), 0);
  }
  std::string current_id() const { return std::string(key + 1, 8); }
  // The IDs the page shows, and the number of protected rows.
  std::vector<std::string> page() const {
    // A protected row is an empty one and is skipped, so the size of the result plus
    // protected_rows() is always 19.
    std::vector<std::string> ids;
    for (int r = 0; r < kListRows; ++r)
      if (!form.fields[std::size_t(r)]->protect) ids.push_back(form.fields[std::size_t(r)]->text.substr(0, 4));
    return ids;
  }
  int protected_rows() const {
    int n = 0;
    for (int r = 0; r < kListRows; ++r) n += form.fields[std::size_t(r)]->protect ? 1 : 0;
    return n;
  }
  static std::vector<std::string> ids(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(loc_id(i));
    return v;
  }
};

TEST(BrowseJoin, AddressParts) {
  const std::string blank(32, ' ');
  // A part whose first byte is 0xFF counts as absent, just like a blank one: with "STREET" between
  // two of them the result has no commas.
  const std::string absent = std::string(1, char(0xFF)) + std::string(31, ' ');
  const struct {
    std::string a, b, c;
    int width;
    std::string want;
  } cases[] = {
      {pad("NAME", 32), blank, pad("CITY", 32), 20, "NAME,CITY"},
      {blank, blank, blank, 10, ""},
      {absent, pad("STREET", 32), absent, 12, "STREET"},
      {pad("A", 32), pad("B", 32), pad("C", 32), 43, "A,B,C"},
      {pad("ABCDEFGH", 32), pad("XYZ", 32), pad("C", 32), 10, "ABCDEFGH"},    // 2 places left: full
      {pad("ABCDEFG", 32), pad("XYZ", 32), pad("C", 32), 10, "ABCDEFG,XY"},   // cut at the width
      {std::string(32, 'N'), pad("B", 32), blank, 43, std::string(32, 'N') + ",B"},
  };
  for (const auto& c : cases) {
    // Prefilled with '?' so that a position the function leaves unwritten shows up in the
    // comparison instead of passing as a blank.
    std::vector<char> out(std::size_t(c.width), '?');
    txt_join_parts(c.a.data(), c.b.data(), c.c.data(), out.data(), c.width);
    EXPECT_EQ(std::string(out.begin(), out.end()), pad(c.want, std::size_t(c.width))) << c.want;
  }
}

// With 5 records, 19 - 5 = 14 rows stay protected. Paging must leave such a page alone: nothing
// lies below L005 or above L001.
TEST_F(BrowseList, FiveRecordsFillFiveRows) {
  add_range(1, 5);
  go(loc_id(1));
  dlg_list_fill_page(*list, form, 'f');
  EXPECT_EQ(page(), ids(1, 5));
  EXPECT_EQ(protected_rows(), 14);
  dlg_list_page_down(*list, form);
  EXPECT_EQ(page(), ids(1, 5));
  dlg_list_page_up(*list, form);
  EXPECT_EQ(page(), ids(1, 5));
  // The row layout of a location.
  const std::string row = form.field(0).text;
  EXPECT_EQ(row.substr(0, 8), "L001    ");
  EXPECT_EQ(row.substr(9, 3), "WHS");
  EXPECT_EQ(row.substr(14, 5), "NAME ");
  EXPECT_EQ(row.substr(58, 13), "AUSTIN       ");
  EXPECT_EQ(row.substr(72, 2), "TX");
}

TEST_F(BrowseList, PagesBothWays) {
  add_range(1, 30);
  // Page down starts after the last row shown: L001 to L019 gives L020 to L030, a short page. Page
  // up never leaves a short page here: only nine records precede L010, so the page is filled from
  // L001 on instead.
  const struct {
    int start;
    const char* moves;  // d page down, u page up
    int first, last;
  } cases[] = {
      {10, "", 10, 28}, {10, "u", 1, 19}, {1, "d", 20, 30}, {1, "du", 1, 19},
      {20, "u", 1, 19}, {12, "d", 12, 30},  // 12..30 fit one page: page down does nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + c.moves);
    go(loc_id(c.start));
    dlg_list_fill_page(*list, form, 'f');
    for (const char* m = c.moves; *m; ++m) {
      if (*m == 'd') dlg_list_page_down(*list, form);
      else dlg_list_page_up(*list, form);
    }
    EXPECT_EQ(page(), ids(c.first, c.last));
  }
}

// The rows fill from the bottom, L003 in row 18, L002 in 17 and L001 in 16, and the rows above are
// protected. All 9 key bytes become blanks, the kind letter too, so the key cannot be used for a
// read until it is set again.
TEST_F(BrowseList, BackwardFillThatRunsOutBlanksTheKey) {
  add_range(1, 5);
  go(loc_id(3));
  dlg_list_fill_page(*list, form, 'b');
  EXPECT_EQ(page(), ids(1, 3));
  EXPECT_EQ(std::string(key, 9), std::string(9, ' '));
}

TEST_F(BrowseList, NextAndPreviousThroughTheFile) {
  add_range(1, 3);
  // At either end the key and the buffer stay on the record they were on; only the result number
  // tells the caller that nothing moved.
  const struct {
    int at;
    bool next;
    std::int16_t result;
    int now;
  } cases[] = {{1, true, 0, 2}, {3, true, kListAtEnd, 3}, {1, false, kListAtStart, 1}, {2, false, 0, 1}};
  for (const auto& c : cases) {
    go(loc_id(c.at));
    EXPECT_EQ(c.next ? dlg_list_next(*list) : dlg_list_previous(*list), c.result) << c.at;
    EXPECT_EQ(current_id(), pad(loc_id(c.now), 8));
    EXPECT_EQ(std::string(rec.id, 8), pad(loc_id(c.now), 8));  // the record is in the buffer
  }
  // A deleted current record matters only when nothing follows it: after the last record is erased
  // the answer is 746, not the usual 202 for the end.
  go(loc_id(3));
  erase(loc_id(3));
  EXPECT_EQ(dlg_list_next(*list), kListCurrentGone);
  go(loc_id(1));
  erase(loc_id(1));
  EXPECT_EQ(dlg_list_next(*list), 0);  // the record after the deleted one's place
  EXPECT_EQ(current_id(), pad(loc_id(2), 8));
}

// Next and Previous (the editors' too) step over a record that does not unpack to the one
// beyond it, and the list says once which record it passed over.
TEST_F(BrowseList, NextAndPreviousStepOverADamagedRecord) {
  add_range(1, 3);
  const std::string damaged = "l" + pad(loc_id(2), 8);
  erase(loc_id(2));
  // The stored data is the 9 key bytes and the string's closing zero byte, 10 in all, so the
  // record can be found by its key but has no body.
  ASSERT_EQ(kf_write(env, damaged.data(), 9, 10), 0);
  rec_take_skipped();
  go(loc_id(1));
  EXPECT_EQ(dlg_list_next(*list), 0);
  EXPECT_EQ(current_id(), pad(loc_id(3), 8));
  EXPECT_EQ(dlg_list_previous(*list), 0);
  EXPECT_EQ(current_id(), pad(loc_id(1), 8));
  EXPECT_EQ(list->told_skipped, loc_id(2));  // told once, not again on the way back
}

TEST_F(BrowseList, MarksStepAndShow) {
  add_range(1, 30);
  for (int i : {3, 7, 12, 25}) mark(loc_id(i));
  EXPECT_EQ(list->mode, kListMarked);
  // The used size counts bytes, not IDs: four marks of 8 bytes make 32.
  EXPECT_EQ(list->ids_used, 4 * 8);
  // Once marks exist, stepping follows them and not the file: from L003 to L007, past L004 to
  // L006. From L005, which has no mark, there is no place to step from, so the key stays and 200
  // comes back.
  const struct {
    int at;
    bool next;
    std::int16_t result;
    int now;
  } cases[] = {{5, true, kListNotMarked, 5},  {3, true, 0, 7},           {25, true, kListLastMarked, 25},
               {3, false, kListFirstMarked, 3}, {12, false, 0, 7}};
  for (const auto& c : cases) {
    go(loc_id(c.at));
    EXPECT_EQ(c.next ? dlg_list_next(*list) : dlg_list_previous(*list), c.result) << c.at;
    EXPECT_EQ(current_id(), pad(loc_id(c.now), 8));
  }
  // Sorted steps (the location editor's set) give their own results at the ends.
  go(loc_id(25));
  EXPECT_EQ(dlg_list_next_sorted(*list), kListLastMarked);
  go(loc_id(3));
  // The first mark gives 201 here, while dlg_list_previous gave 203 for the same position.
  EXPECT_EQ(dlg_list_previous_sorted(*list), kListAtStart);
  go(loc_id(7));
  EXPECT_EQ(dlg_list_next_sorted(*list), 0);
  EXPECT_EQ(current_id(), pad(loc_id(12), 8));

  // Mode 1: the page shows the file, marked rows in their own colours.
  go(loc_id(1));
  dlg_list_fill_page(*list, form, 'f');
  EXPECT_EQ(page(), ids(1, 19));
  // The page starts at L001, so row r holds ID r + 1: field 2 is the marked L003 and field 1 the
  // unmarked L002.
  EXPECT_EQ(form.field(2).colour, kListMarkedColour);
  EXPECT_EQ(form.field(2).colour_current, kListMarkedCurrent);
  EXPECT_EQ(form.field(1).colour, dlg_colours().background);
  EXPECT_EQ(form.field(1).colour_current, dlg_colours().highlight);
  // The scheme's colours as they are when the page is filled.
  dlg_colours().background = 0x1E, dlg_colours().highlight = 0x4F;
  go(loc_id(1));
  dlg_list_fill_page(*list, form, 'f');
  EXPECT_EQ(form.field(1).colour, 0x1E);
  EXPECT_EQ(form.field(1).colour_current, 0x4F);
  EXPECT_EQ(form.field(2).colour, kListMarkedColour);
  // Mode 0: the array holds no marks (the map keeps its plotted routes there), no row is marked.
  list->mode = kListBrowse;
  go(loc_id(1));
  dlg_list_fill_page(*list, form, 'f');
  EXPECT_EQ(form.field(2).colour, 0x1E);
  list->mode = kListMarked;
  // Mode 2: only the marked IDs.
  list->mode = kListOnlyMarked;
  // Start on a marked ID: in this mode the page is drawn from the array, so the walk needs a place
  // in it.
  go(loc_id(3));
  dlg_list_fill_page(*list, form, 'f');
  EXPECT_EQ(page(), (std::vector<std::string>{"L003", "L007", "L012", "L025"}));
  EXPECT_EQ(protected_rows(), 15);
  // Unmarking every ID goes back to browsing the file.
  for (int i : {3, 7, 12, 25}) {
    std::memcpy(key + 1, pad(loc_id(i), 8).data(), 8);
    EXPECT_EQ(mrk_id_list(*list, 'u'), 0);
  }
  // The last unmark drops the mode from 2 to 0; with no marks left, a list of marked IDs only
  // would have nothing to show.
  EXPECT_EQ(list->mode, kListBrowse);
}

TEST_F(BrowseList, OnlyMarkedPagesAndRefresh) {
  add_range(1, 60);
  // The odd numbers up to 59. The first page takes 19 of them and ends at 1 + 2 x 18 = 37; the
  // remaining 11 start at L039.
  for (int i = 1; i <= 60; i += 2) mark(loc_id(i));  // 30 marked
  list->mode = kListOnlyMarked;
  go(loc_id(1));
  dlg_list_fill_page(*list, form, 'f');
  ASSERT_EQ(page().size(), 19u);
  EXPECT_EQ(page().back(), "L037");
  dlg_list_page_down(*list, form);
  EXPECT_EQ(page().front(), "L039");
  EXPECT_EQ(page().size(), 11u);
  dlg_list_page_up(*list, form);
  EXPECT_EQ(page().front(), "L001");  // ran out at the start: filled forward from the first mark
  EXPECT_EQ(page().size(), 19u);
}

TEST_F(BrowseList, NextFreeId) {
  add("A20X");
  add("B20");
  // One candidate is tried, the number at the end of the ID plus one. A19 gives A20, which is free
  // because A20X is a different ID. AB has no number and A99 no room in its two digits, so their
  // keys stay. B19 gives B20, which is taken: the result is 574 but the key now reads B20, so
  // callers must not count on the old key after a failure.
  const struct {
    const char* id;
    std::int16_t result;
    const char* key_after;
  } cases[] = {{"A19", 0, "A20"}, {"AB", kListNoFreeId, "AB"}, {"A99", kListNoFreeId, "A99"},
               {"B19", kListNoFreeId, "B20"}};
  for (const auto& c : cases) {
    key[0] = 'l';
    std::memcpy(key + 1, pad(c.id, 8).data(), 8);
    EXPECT_EQ(dlg_list_locate(*list), c.result) << c.id;
    EXPECT_EQ(current_id(), pad(c.key_after, 8)) << c.id;
  }
}

int column_of(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  // On the first screen line rfind returns npos, and npos + 1 wraps to 0, which is the right line
  // start.
  return at == std::string::npos ? -1 : int(at - (screen.rfind('\n', at) + 1));
}
int row_of(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  // The row is the number of line ends before the first match; -1 means the text is not on the
  // screen.
  return at == std::string::npos ? -1 : int(std::count(screen.begin(), screen.begin() + std::ptrdiff_t(at), '\n'));
}

TEST_F(BrowseList, FindThroughTheDialog) {
  add_range(1, 30);
  // Input is upper-cased and need not be a whole ID: "l02" lands on L020, the first ID from there
  // on, and an empty entry on the first record. ZZZ lies past the last record, so the page stays.
  // With only marked IDs shown, L004 is refused although the file has it.
  const struct {
    const char* typed;
    bool only_marked;
    int first;     // first row after, 0 page unchanged
    const char* box;
  } cases[] = {{"L015", false, 15, nullptr}, {"l02", false, 20, nullptr}, {"", false, 1, nullptr},
               {"ZZZ", false, 0, kNotFoundText}, {"L004", true, 0, kNotMarkedText},
               {"L005", true, 5, nullptr}};
  mark(loc_id(5));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    screens.clear();
    // Mode 1 still finds through the whole file: L015 has no mark and is found.
    list->mode = c.only_marked ? kListOnlyMarked : kListMarked;
    go(loc_id(8));
    dlg_list_fill_page(*list, form, 'f');
    const std::vector<std::string> before = page();
    kit::test::type(c.typed);
    display::push_key(key::Enter);  // to OK
    display::push_key(key::Enter);
    if (c.box) display::push_key(key::Enter);  // the message's Ok
    dlg_find_id_form(form, *list);
    if (c.first) {
      ASSERT_FALSE(page().empty());
      EXPECT_EQ(page().front(), loc_id(c.first));
    } else {
      EXPECT_EQ(page(), before);
    }
    EXPECT_EQ(boxes(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    display::Event left;
    // The queue must be empty: a key left over means the dialog ended sooner than the script
    // expects, or a message box did not come up.
    EXPECT_FALSE(display::poll_event(left));
  }
  // F3 accepts from the ID field.
  list->mode = kListMarked;
  go(loc_id(8));
  dlg_list_fill_page(*list, form, 'f');
  kit::test::type("l017");
  display::push_key(0x3D00);
  dlg_find_id_form(form, *list);
  ASSERT_FALSE(page().empty());
  EXPECT_EQ(page().front(), "L017");
  // Cancel, Esc and an Alt+letter leave everything alone.
  const std::vector<std::uint16_t> leave[] = {{key::Tab, key::Tab, key::Enter}, {key::Esc}, {key::Alt('X')}};
  for (const auto& keys : leave) {
    list->mode = kListMarked;
    go(loc_id(8));
    dlg_list_fill_page(*list, form, 'f');
    kit::test::type("L020");
    for (std::uint16_t k : keys) display::push_key(k);
    dlg_find_id_form(form, *list);
    ASSERT_FALSE(page().empty());
    EXPECT_EQ(page().front(), "L008");
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));
  }
}

TEST_F(BrowseList, FindDialogLayout) {
  add_range(1, 3);
  go(loc_id(1));
  screens.clear();
  std::vector<int> asked;
  // Notes which help number F1 asks for; false says that no help text was found. The lookup refers
  // to the local `asked`, so it is removed before the test ends.
  kit::set_help_lookup([&](int help, int, std::string&, std::string&) {
    asked.push_back(help);
    return false;
  });
  kit::test::type("l2");
  display::push_key(key::Enter);  // to OK, whose prompt shows
  display::push_key(key::F(1));
  display::push_key(key::Esc);
  dlg_find_id_form(form, *list);
  kit::set_help_lookup(nullptr);
  EXPECT_EQ(asked, std::vector<int>{kListFindHelp});
  ASSERT_GE(screens.size(), 4u);
  // The first picture is taken before any typed key acts, so the field is still empty; the last
  // when Esc is read, with the ID typed and OK current.
  const std::string& first = screens.front();
  const std::string& on_ok = screens.back();
  for (const char* part : {" Find ", "  Enter the ID to Find", "   OK   ", " Cancel "})
    EXPECT_NE(first.find(part), std::string::npos) << part;
  // The dialog's place on the screen is derived from its prompt, which stands at its left edge in
  // row 2; the checks below are relative to that corner.
  const int left = column_of(first, "  Enter the ID to Find"), top = row_of(first, "  Enter the ID to Find") - 2;
  // The typed ID upper-cased at column 24 of row 2; the buttons at columns 5 and 23 of row 5.
  EXPECT_EQ(column_of(on_ok, "L2 "), left + 24);
  EXPECT_EQ(row_of(on_ok, "L2 "), top + 2);
  EXPECT_EQ(column_of(first, "   OK   "), left + 5);
  EXPECT_EQ(column_of(first, " Cancel "), left + 23);
  EXPECT_EQ(row_of(first, " Cancel "), top + 5);
  EXPECT_NE(on_ok.find("Save Changes and Exit"), std::string::npos);
}

TEST_F(BrowseList, RefreshAfterChanges) {
  add_range(1, 30);
  go(loc_id(5));
  dlg_list_fill_page(*list, form, 'f');
  // A record deleted inside the page: the page stays where it was.
  erase(loc_id(9));
  go(loc_id(10));
  dlg_list_find_id(form, *list);
  EXPECT_EQ(page().front(), "L005");
  EXPECT_EQ(page().size(), 19u);
  // The page is now L005 to L008 and L010 to L024: the gap closes and one more record comes in at
  // the bottom.
  EXPECT_EQ(page()[4], "L010");
  // A key before the page moves the page to it.
  go(loc_id(2));
  dlg_list_find_id(form, *list);
  EXPECT_EQ(page().front(), "L002");
  // A key past the last record shows the first page.
  key[0] = 'l';
  std::memcpy(key + 1, "ZZZZZZZZ", 8);
  dlg_list_find_id(form, *list);
  EXPECT_EQ(page().front(), "L001");
}

TEST_F(BrowseList, ScrollMarkAndFindByKeys) {
  add_range(1, 40);
  go(loc_id(1));
  dlg_list_fill_page(*list, form, 'f');
  // The window's own keys: the page keys move the page, Space marks the current row, F ends.
  RecordList* l = list.get();
  // A nonzero return tells the form that the key was dealt with; 0 leaves it to the form's own
  // handling.
  form.special_keys = [l](kit::Form& f, std::uint16_t k) {
    if (k == key::PgDn) return dlg_list_page_down(*l, f), 1;
    if (k == key::PgUp) return dlg_list_page_up(*l, f), 1;
    if (k == key::Space && f.current < kListRows) {
      // Row text starts with the ID for locations, so it can be copied straight into the key. A
      // route row shows a display ID and would need page_ids.
      std::memcpy(l->key + l->prefix_len, f.field(f.current).text.data(), std::size_t(l->id_len));
      mrk_id_list(*l, mrk_id_list(*l, 'v') ? 'u' : 'm');
      // Refilled so that the row takes its new colours; the current key is on the page, so the
      // page does not move.
      dlg_list_find_id(f, *l);
      return 1;
    }
    if (k == key::F(5)) return dlg_find_id_form(f, *l), 1;
    return 0;
  };
  std::vector<std::string> tops;
  // Replaces the fixture's hook, so no screens are collected here. F12 serves as a probe: it notes
  // the ID in the top row and is swallowed by returning true, so the form never sees it.
  kit::set_input_hook([&](const kit::Input& in) {
    if (in.code != key::F(12)) return false;
    tops.push_back(display::screen_line(form.win.inner_row()).substr(std::size_t(form.win.inner_col()), 4));
    return true;
  });
  form.win.row = 0, form.win.col = 0;
  // The page goes from L001 to L020, Down moves to the second row, L021, and Space marks it. Page
  // up returns to L001, and the mark must survive both that and the search for L033.
  display::push_key(key::PgDn);
  display::push_key(key::F(12));
  display::push_key(key::Down);
  display::push_key(key::Space);  // marks L021
  display::push_key(key::PgUp);
  display::push_key(key::F(12));
  display::push_key(key::F(5));
  kit::test::type("L033");
  display::push_key(key::Enter);
  display::push_key(key::Enter);
  display::push_key(key::F(12));
  display::push_key(key::Esc);
  kit::form_run(form);
  kit::form_close(form);
  EXPECT_EQ(tops, (std::vector<std::string>{"L020", "L001", "L033"}));
  EXPECT_EQ(list->ids_used, 8);
  EXPECT_EQ(std::string(list->ids, 8), pad("L021", 8));
  EXPECT_EQ(list->mode, kListMarked);
}

TEST_F(BrowseList, RestoreFromTheSavedState) {
  ProgramStateRecord saved{};
  std::memcpy(saved.list_key, "lL007    ", 9);
  saved.key_len = 9, saved.id_len = 8, saved.prefix_len = 1, saved.list_mode = kListMarked;
  // A different kind on purpose: the restored list must still come out as 'l' for this program.
  saved.list_kind2 = 'n';
  saved.ids_used = 16, saved.ids_capacity = 80;
  // The saved IDs of program 'B' start at byte 652, so the block must reach 652 + 16 to back two
  // IDs of 8 bytes.
  std::vector<std::uint8_t> block(652 + 16, 0);
  std::memcpy(block.data() + 652, "L003    L007    ", 16);
  env_state().file = env;
  EXPECT_TRUE(app_restore_record_list('B', saved, *list, 0, 'B', block));
  EXPECT_EQ(list->kind, 'l');  // the desk itself resumes into its location list
  EXPECT_EQ(list->ids_used, 16);
  EXPECT_EQ(list->ids_capacity, 80);
  EXPECT_EQ(std::string(list->ids, 16), "L003    L007    ");
  EXPECT_EQ(current_id(), "L007    ");
  EXPECT_EQ(list->file, env);
  // Sizes a damaged block cannot back are refused and change nothing.
  const struct {
    std::int16_t key_len, id_len, used, capacity;
  } bad[] = {{40, 8, 16, 80}, {9, 8, 90, 80}, {9, 8, 16, 80}, {9, 0, 0, 0}, {9, 8, 12, 80}};
  for (const auto& b : bad) {
    ProgramStateRecord s = saved;
    s.key_len = b.key_len, s.id_len = b.id_len, s.ids_used = b.used, s.ids_capacity = b.capacity;
    // 600 bytes end before offset 652, so even the third row, whose sizes are the good ones, has
    // no IDs to restore from.
    const std::vector<std::uint8_t> short_block(600, 0);  // shorter than the saved offset
    EXPECT_FALSE(app_restore_record_list('B', s, *list, 0, 'B', short_block)) << b.key_len << " " << b.used;
  }
  // The state is shared and still points at `env`, which TearDown closes.
  env_state() = EnvState{};
}

TEST_F(BrowseList, NewOrderList) {
  app_new_order_list();
  const BrowseState& b = browse_state();
  ASSERT_TRUE(b.order_list);
  EXPECT_EQ(b.order_list->kind, 'o');
  EXPECT_EQ(b.order_list->key_len, 10);
  EXPECT_EQ(b.order_list->prefix_len, 0);
  EXPECT_EQ(b.order_list->ids_capacity, 24000);
  // Orders have no prefix letter and the ID opens the record, so key and buffer are the same
  // memory: a read that fills the record also moves the key.
  EXPECT_EQ(static_cast<void*>(b.order_list->key), b.order_list->record);
  // Must hold before the comparison below, which reads at offset 64800 of this buffer.
  ASSERT_EQ(b.route_work.size(), std::size_t(kRouteWorkAreaSize));
  const std::uint8_t tail[] = {'*', '*', '*', '0', 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b.route_work.data() + 64800, tail, sizeof tail), 0);
}

TEST(BrowseRows, OrderAndRouteRows) {
  auto orders = app_new_record_list('o', 10, 0, nullptr, 1);
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, "ORD0000001", 10);
  std::memcpy(o.origin, "DEPOT   ", 8);
  std::memcpy(o.destination, "STORE1  ", 8);
  std::memcpy(o.order_class, "DRY", 3);
  // Pallets are kept in tenths, so 25 shows as 2.5.
  o.weight = 1200, o.volume = 0, o.pieces = 7, o.pallets = 25, o.frequency = 0;
  char row[kListRowWidth];
  dlg_list_format_row(*orders, &o, row, nullptr);
  const std::string r(row, kListRowWidth);
  EXPECT_EQ(r.substr(0, 10), "ORD0000001");
  EXPECT_EQ(r.substr(12, 8), "DEPOT   ");
  EXPECT_EQ(r.substr(21, 8), "STORE1  ");
  EXPECT_EQ(r.substr(30, 3), "DRY");
  EXPECT_EQ(r.substr(35, 6), "  1200");
  EXPECT_EQ(r.substr(42, 5), "     ");  // zero shows blank
  EXPECT_EQ(r.substr(48, 5), "    7");
  EXPECT_EQ(r.substr(53, 6), "   2.5");
  EXPECT_EQ(r.substr(72, 2), " 1");
  // The row shows a frequency of 0 as 1, and the call also writes the 1 into the record.
  EXPECT_EQ(o.frequency, 1);

  auto routes = app_new_record_list('r', 6, 0, nullptr, 1);
  static RouteRecord rt;
  std::memset(&rt, ' ', sizeof rt);
  std::memcpy(rt.id, "R00001", 6);
  std::memcpy(rt.alternate_id, "MON-A ", 6);
  rt.route_class = '3', rt.route_type = 'L';
  rt.dispatch_date = std::int16_t(0x8000), rt.dispatch_time = -1, rt.stop_count = 0;
  std::memcpy(rt.trailers[0].trailer_id, "TR0001", 6);
  char real[6];
  // The row carries the alternate ID, so the real one comes back separately; it is 6 bytes without
  // a terminator.
  dlg_list_format_row(*routes, &rt, row, real);
  const std::string rr(row, kListRowWidth);
  EXPECT_EQ(rr.substr(0, 6), "MON-A ");
  EXPECT_EQ(std::string(real, 6), "R00001");
  EXPECT_EQ(rr[11], '3');
  EXPECT_EQ(rr[13], 'L');
  EXPECT_EQ(rr.substr(30, 39), std::string(39, ' '));  // no stops: no totals
  EXPECT_EQ(rr.substr(69, 6), "TR0001");
}

TEST(BrowseRows, NodeRowsShowDegreesInEveryEdition) {
  auto nodes = app_new_record_list('n', 8, 1, nullptr, 1);
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, "N0000001", 8);
  std::memcpy(n.name, "MAIN AND FIRST", 14);
  std::memcpy(n.city, "SPRINGFIELD", 11);
  std::memcpy(n.state, "IL", 2);
  // Degrees are stored times 10000: 418781 shows as 41.8781. The longitude changes sign on the
  // way, since west is stored as positive and shown as negative.
  n.latitude = 418781, n.longitude = 876298;  // stored positive west
  const char saved = fld_settings().edition_letter;
  // Both edition letters must give the same text, and the setting must read as before after each
  // row.
  for (char edition : {'A', 'U'}) {
    SCOPED_TRACE(edition);
    fld_settings().edition_letter = edition;
    char row[kListRowWidth];
    dlg_list_format_row(*nodes, &n, row, nullptr);
    const std::string r(row, kListRowWidth);
    EXPECT_EQ(r.substr(0, 8), "N0000001");
    EXPECT_EQ(r.substr(11, 14), "MAIN AND FIRST");
    EXPECT_EQ(r.substr(34, 11), "SPRINGFIELD");
    EXPECT_EQ(r.substr(51, 2), "IL");
    EXPECT_EQ(r.substr(53, 10), "   41.8781");
    EXPECT_EQ(r.substr(64, 10), "  -87.6298");
    EXPECT_EQ(fld_settings().edition_letter, edition);  // given back after the row
  }
  fld_settings().edition_letter = saved;
}

TEST_F(BrowseList, RenameWorksOnTheRealRouteId) {
  // Static, because the hook is a plain function pointer and its lambda can capture nothing.
  static std::string renamed;
  browse_state().hooks.rename_id = [](kit::Form&, RecordList& l) {
    renamed.assign(l.key, std::size_t(l.key_len));
    return 1;
  };
  auto routes = app_new_record_list('r', 6, 0, nullptr, 1);
  char rkey[6];
  routes->key = rkey;
  // Row 3 of the page has its real ID at byte 18 of the array, 6 bytes per row. The text set below
  // shows ALT-4, so a key taken from the text would be wrong.
  std::memcpy(routes->page_ids + 6 * 3, "R00004", 6);
  form.field(3).text = pad("ALT-4", 80);
  form.field(3).protect = false;
  form.current = 3;
  EXPECT_EQ(dlg_list_rename_id(form, *routes), 1);
  EXPECT_EQ(renamed, "R00004");
  EXPECT_EQ(routes->rename_row, 3);
  // A location row gives the ID at the start of its text.
  form.field(3).text = pad("L044    WHS", 80);
  // go() was not called in this test, so the 'l' in front of the ID must come from
  // dlg_list_rename_id itself.
  EXPECT_EQ(dlg_list_rename_id(form, *list), 1);
  EXPECT_EQ(renamed, "lL044    ");
}

}  // namespace
