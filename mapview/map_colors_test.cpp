/*
 * Checks the map colours along their whole way: from the "color" record in the environment file
 * into the table in map_state(), on to the desk's colour scheme, and through the selection dialog
 * back to the file. The fixture gives each test a C: drive in a temporary directory and fresh
 * global state, with message numbers caught in a list. Some tests call the load, route and finish
 * functions directly. Others queue their keys first and then run the dialog, which takes them
 * until its form ends. A test that needs a file calls open_env() before it stores or loads a
 * record.
 */
#include "mapview/map_colors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/form.h"
#include "platform/kit/kit_test_util.h"
#include "records/env_file.h"
#include "records/rec_param.h"
#include "shell/dlg_colours.h"

namespace {

// Message numbers in the order they were shown. SetUp empties the list, and a test that loads
// several records empties it again for each one.
std::vector<int> g_messages;
void record_message(int n) { g_messages.push_back(n); }

// Takes the whole struct, reserved bytes and kept words included, so a comparison also catches a
// stray byte in a part that holds no colour.
std::string bytes_of(const ColorRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// The default record as the file holds it, byte by byte.
std::string default_image() {
  // The zeros stand for the reserved bytes 5 and 35, which no line below sets.
  std::uint8_t b[70] = {};
  std::memcpy(b, "color", 5);
  // Stores a word low byte first: 0xF0 at 18 becomes F0 00.
  auto word = [&](int at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  // In the record's order from background to state_border. Index 6, the 0xF0, lands at 6 + 12 =
  // 18, the offset of menu_background; index 13 lands at 32.
  const int words[] = {7, 1, 4, 8, 14, 10, 0xF0, 0x3F, 0x70, 0x3F, 0xFC, 0x8E, 0x8B, 15};
  for (int i = 0; i < 14; ++i) word(6 + 2 * i, words[i]);
  b[34] = 'L';
  // Seventeen words from offset 36; the last one fills bytes 68 and 69 and so ends the record.
  const int kept[] = {0, 11, 7, 7, 0, 11, 0, 13, 0, 14, 0, 10, 0, 15, 1, 7, 0};
  for (int i = 0; i < 17; ++i) word(36 + 2 * i, kept[i]);
  // The length is passed because the record holds zero bytes: read as a C string it would end
  // after "color".
  return std::string(reinterpret_cast<const char*>(b), 70);
}

struct mapview_colors : kit::test::Screen {
  dos::testing::TempDir dir;
  void SetUp() override {
    kit::test::Screen::SetUp();
    // The drive is set after the reset, so that the reset cannot undo it and C:\TEST.ENV lands in
    // this test's own directory.
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    // Both states are globals that outlive a test, so what one test leaves in them would otherwise
    // reach the next.
    env_state() = EnvState{};
    map_state() = MapState{};
    map_state().hooks.show_message = record_message;
    g_messages.clear();
  }
  void TearDown() override {
    // The file is closed while its handle is still there; the next line overwrites it. This also
    // comes before the temporary directory goes, as the members are destroyed after TearDown.
    if (env_state().file != nullptr) kf_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
    kit::test::Screen::TearDown();
  }
  void open_env() {
    // The two calls report success differently: env_create with 1, env_open with 0.
    ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
    ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  }
  // The "color" record in the open environment, as stored ("" when there is none).
  std::string stored() {
    // Sized for the longest record the file can hold, so the overlong record of one test comes
    // back whole.
    std::vector<char> buf(kKfMaxRecord);
    // The buffer carries the key into the read and the record out of it.
    std::memcpy(buf.data(), "color", 5);
    const std::int16_t n = kf_read(env_state().file, buf.data(), buf.size(), 5, 5);
    return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
  }
  void store(const std::string& record) {
    // The size comes from the string, not from ColorRecord, which lets a test store a record that
    // is too short or too long. A record with the same key is replaced.
    ASSERT_EQ(kf_write(env_state().file, record.data(), 5, static_cast<int>(record.size())), 0);
  }
};

void expect_default_table(const MapColors& t) {
  const MapColors d;
  EXPECT_EQ(t.background, 7);
  EXPECT_EQ(t.freeway, 1);
  EXPECT_EQ(t.highway, 4);
  EXPECT_EQ(t.street, 8);
  EXPECT_EQ(t.node, 14);
  EXPECT_EQ(t.link, 10);
  EXPECT_EQ(t.state_border, 15);
  EXPECT_EQ(t.hot_key, 0xFC);
  // The order differs from the record's: background, fields, border, highlight, button hot key,
  // buttons. The menu hot key 0xFC is not among them and has its own member.
  const std::uint8_t dialog[6] = {0xF0, 0x70, 0x3F, 0x3F, 0x8B, 0x8E};
  EXPECT_EQ(std::memcmp(t.dialog, dialog, 6), 0);
  EXPECT_EQ(std::memcmp(t.routes, d.routes, sizeof d.routes), 0);
}

TEST_F(mapview_colors, DefaultsAreByteExact) {
  ColorRecord r;
  // With 0xAA in each byte beforehand, a byte the defaults leave unset shows up in the comparison.
  std::memset(&r, 0xAA, sizeof r);
  map_color_record_defaults(r);
  EXPECT_EQ(bytes_of(r), default_image());
}

TEST_F(mapview_colors, WithoutEnvironmentDefaultsGoStraightIntoTheTable) {
  MapColors& t = map_state().colors;
  // Two values that are not defaults, to prove that the load replaces both the colours and the
  // routes instead of finding them right already.
  t.background = 3;
  t.routes[0] = 4;
  EXPECT_EQ(map_load_colors(), 2);
  expect_default_table(t);
  EXPECT_TRUE(g_messages.empty());
  ColorRecord r;
  // The 0 here is the same answer a failed write gives, yet the load above showed no message 571:
  // having no environment is not treated as a failure.
  EXPECT_EQ(map_color_defaults(r), 0);  // nothing to write to
}

TEST_F(mapview_colors, MissingRecordIsWrittenWithItsDefaults) {
  open_env();
  EXPECT_EQ(stored(), "");
  // Set to the other letter first, so the 'L' checked below can only come from the load.
  env_state().header.colour_set = 'D';
  EXPECT_EQ(map_load_colors(), 2);
  EXPECT_EQ(stored(), default_image());
  expect_default_table(map_state().colors);
  EXPECT_EQ(env_state().header.colour_set, 'L');
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(mapview_colors, RecordsOfEveryShape) {
  // A record with every field changed.
  ColorRecord full;
  map_color_record_defaults(full);
  // Each value differs from its default, so a field that was not taken from the record is noticed.
  full.background = 9, full.freeway = 2, full.highway = 3, full.street = 5, full.node = 6, full.link = 11;
  full.menu_background = 0x1F, full.border = 0x2E, full.fields = 0x4A, full.highlight = 0x5B;
  full.hot_key = 0x6C, full.buttons = 0x7D, full.button_hot_key = 0x0E, full.state_border = 12;
  full.text_screen = 'D';
  ColorRecord wild = full;
  // Values on both sides of the ranges: 16 and 256 are the first above, -1 and -2 lie below. The
  // other fields stay good, to show that defaults are taken field by field.
  wild.background = 16, wild.freeway = -1, wild.node = 300, wild.menu_background = 256;
  wild.hot_key = -2, wild.text_screen = 'x';

  struct Case {
    const char* label;
    std::string record;  // what the file holds
    std::int16_t background, freeway, node, state_border, hot_key;
    std::uint8_t menu_background, fields;
    char letter;
    std::vector<int> messages;
  };
  // In the out-of-range row state_border 12 and fields 0x4A still come from the record, while its
  // bad neighbours fall back.
  const Case cases[] = {
      {"every field", bytes_of(full), 9, 2, 6, 12, 0x6C, 0x1F, 0x4A, 'D', {}},
      // Cut after the freeway word: the rest keeps the defaults.
      {"cut short", bytes_of(full).substr(0, 10), 9, 2, 14, 15, 0xFC, 0xF0, 0x70, 'L', {}},
      {"key only", std::string("color"), 7, 1, 14, 15, 0xFC, 0xF0, 0x70, 'L', {}},
      {"values out of range", bytes_of(wild), 7, 1, 14, 12, 0xFC, 0xF0, 0x4A, 'L', {}},
      // Longer than its kind: not readable, used as defaults, and left in the file as it is.
      {"too long", bytes_of(full) + std::string(30, 'z'), 7, 1, 14, 15, 0xFC, 0xF0, 0x70, 'L', {571}},
  };
  // The rows share one file and one table, so each also proves that the load clears what the row
  // before left. "key only" expects background 7 although "cut short" has just loaded 9.
  open_env();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_messages.clear();
    store(c.record);
    map_load_colors();
    const MapColors& t = map_state().colors;
    EXPECT_EQ(t.background, c.background);
    EXPECT_EQ(t.freeway, c.freeway);
    EXPECT_EQ(t.node, c.node);
    EXPECT_EQ(t.state_border, c.state_border);
    EXPECT_EQ(t.hot_key, c.hot_key);
    EXPECT_EQ(t.dialog[0], c.menu_background);
    EXPECT_EQ(t.dialog[1], c.fields);
    EXPECT_EQ(env_state().header.colour_set, c.letter);
    EXPECT_EQ(g_messages, c.messages);
    EXPECT_EQ(stored(), c.record);  // a record that is there is never rewritten by a load
  }
  // The six dialog bytes in the window kit's order.
  store(bytes_of(full));
  map_load_colors();
  // Six different values, so two swapped places would show; in the defaults border and highlight
  // are both 0x3F and would hide a swap.
  const std::uint8_t want[6] = {0x1F, 0x4A, 0x2E, 0x5B, 0x0E, 0x7D};
  EXPECT_EQ(std::memcmp(map_state().colors.dialog, want, 6), 0);
  // ... and the same bytes in the colour scheme every form and pop-up uses.
  EXPECT_EQ(std::memcmp(dlg_colours().popup, want, 6), 0);
  // The menu hot key travels apart from the six bytes.
  EXPECT_EQ(dlg_colours().menu_hot, 0x6C);
  EXPECT_EQ(dlg_colours().fields, 0x4A);
  EXPECT_EQ(dlg_colours().highlight, 0x5B);
  EXPECT_EQ(dlg_colours().background, 0x1F);
}

TEST_F(mapview_colors, RouteColoursAvoidTheBackgroundAfterTheDialog) {
  struct Case {
    std::int16_t background;
    bool after_dialog;
    std::vector<std::int16_t> routes;
  };
  // A background of 0 or 7 is not among the eight route colours, so nothing is replaced.
  // Background 9 equals the second route, which turns to 0, but stays 9 when after_dialog is
  // false.
  const Case cases[] = {
      {9, true, {15, 0, 14, 8, 13, 5, 11, 2}},
      {0, true, {15, 9, 14, 8, 13, 5, 11, 2}},
      {7, true, {15, 9, 14, 8, 13, 5, 11, 2}},
      {15, true, {0, 9, 14, 8, 13, 5, 11, 2}},
      {2, true, {15, 9, 14, 8, 13, 5, 11, 0}},
      {9, false, {15, 9, 14, 8, 13, 5, 11, 2}},
  };
  for (const Case& c : cases) {
    MapColors t;
    t.background = c.background;
    // The filler 3 is none of the route colours, so a place that was not set would show.
    std::fill(std::begin(t.routes), std::end(t.routes), std::int16_t{3});
    map_set_route_colors(t, c.after_dialog);
    EXPECT_EQ(std::vector<std::int16_t>(t.routes, t.routes + 8), c.routes) << c.background << c.after_dialog;
  }
}

TEST_F(mapview_colors, NumberLeadingAColourText) {
  // Leading blanks are skipped, but "0015" is refused although its value is 15, and so is a text
  // without a number.
  const std::pair<const char*, int> cases[] = {
      {"0  BLACK        ", 0}, {"9  LIGHT BLUE   ", 9}, {"13 LIGHT MAGENTA", 13}, {"15 WHITE        ", 15},
      {"16 NONE         ", -1}, {"   7            ", 7}, {"BLUE            ", -1}, {"                ", -1},
      {"0015            ", -1},
  };
  for (auto [text, want] : cases) EXPECT_EQ(map_color_from_text(text, kColorNameWidth), want) << text;
  // Round trip over the sixteen names. The field has no terminating zero and "13 LIGHT MAGENTA"
  // fills all 16 places, so the parser has to stop at the width it is given.
  for (int c = 0; c <= 15; ++c) {
    char field[kColorNameWidth];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, map_color_name(c), std::strlen(map_color_name(c)));
    EXPECT_EQ(map_color_from_text(field, kColorNameWidth), c);
  }
  EXPECT_EQ(map_color_name(16), nullptr);
}

TEST_F(mapview_colors, DialogOutcomes) {
  open_env();
  map_load_colors();
  struct Case {
    const char* label;
    int result;
    std::int16_t background;   // in the table afterwards
    std::int16_t route1;
    bool written;
  };
  // OK makes the background 9, which is also the second route colour, so that route becomes 0.
  // After Reset the background is 7 and the route stays 9.
  const Case cases[] = {
      {"cancel", 0, 7, 9, false},
      {"ok", 1, 9, 0, true},
      {"reset", 2, 7, 9, true},  // defaults although the fields were changed
      {"unknown", 17937, 7, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row starts from the stored defaults again, because the rows for OK and Reset write the
    // file.
    ColorRecord r;
    map_color_record_defaults(r);
    store(bytes_of(r));
    map_load_colors();
    ColorDialogValues v;
    map_color_dialog_values(r, v);
    // Fields are padded with blanks and not terminated, so the old name is wiped before the 13
    // characters of the new one go in.
    std::memset(v.colours[0], ' ', kColorNameWidth);
    std::memcpy(v.colours[0], "9  LIGHT BLUE", 13);
    std::memcpy(v.text_screen, "Dark  ", 6);
    v.attrs[2] = 0x1E;  // border
    v.attrs[3] = -1;    // "*": keeps its value
    // A result the dialog does not know is answered like Cancel.
    const int expected = c.result == 1 || c.result == 2 ? c.result : 0;
    EXPECT_EQ(map_color_dialog_finish(c.result, v, r), expected);
    const MapColors& t = map_state().colors;
    EXPECT_EQ(t.background, c.background);
    EXPECT_EQ(t.routes[1], c.route1);
    ColorRecord want;
    map_color_record_defaults(want);
    if (c.result == 1) {
      // Highlight is not listed: its -1 holds no value, so the record's 0x3F stays.
      want.background = 9, want.text_screen = 'D', want.border = 0x1E;
    }
    EXPECT_EQ(stored(), bytes_of(want));
    if (c.written) {
      EXPECT_EQ(env_state().header.colour_set, want.text_screen);
    }
    EXPECT_TRUE(g_messages.empty());
  }
}

TEST_F(mapview_colors, DialogWriteFailureShowsItsMessage) {
  ColorRecord r;
  map_color_record_defaults(r);
  ColorDialogValues v;
  map_color_dialog_values(r, v);
  // With no environment open the write must fail. The result is still 2, and one message appears,
  // not one for each thing written.
  EXPECT_EQ(map_color_dialog_finish(2, v, r), 2);
  EXPECT_EQ(g_messages, std::vector<int>{572});
}

TEST_F(mapview_colors, DialogRunByKeys) {
  open_env();
  map_load_colors();
  // Background: open its list, two down from LIGHT GRAY to LIGHT BLUE. Text screen: Dark.
  // Menus background: 1E. Then on to OK.
  display::push_key(key::Enter);
  // The keys are queued before the dialog starts, since map_color_dialog() returns when its form
  // has ended.
  display::push_key(key::Down), display::push_key(key::Down);
  display::push_key(key::Enter);
  // From the first of the seven colour rows, seven Tabs reach the text screen field that follows
  // them.
  for (int i = 0; i < 7; ++i) display::push_key(key::Tab);
  display::push_key(key::Enter);
  display::push_key(key::Down);
  display::push_key(key::Enter);
  display::push_key(key::Tab);
  kit::test::type("1E");
  for (int i = 0; i < 8; ++i) display::push_key(key::Tab);
  display::push_key(key::Enter);
  EXPECT_EQ(map_color_dialog(), 1);

  ColorRecord want;
  map_color_record_defaults(want);
  want.background = 9, want.text_screen = 'D', want.menu_background = 0x1E;
  EXPECT_EQ(stored(), bytes_of(want));
  EXPECT_EQ(map_state().colors.background, 9);
  EXPECT_EQ(map_state().colors.dialog[0], 0x1E);
  EXPECT_EQ(map_state().colors.routes[1], 0);
  EXPECT_EQ(env_state().header.colour_set, 'D');
  // The header in the file carries the letter too.
  EnvHeader h{};
  // The header is found by its one-byte key. Reading it from the file shows that the letter was
  // written there and not just changed in memory.
  h.key = 'g';
  ASSERT_EQ(kf_read(env_state().file, &h, sizeof h, 1, 1), 168);
  EXPECT_EQ(h.colour_set, 'D');
}

// The attributes are colour fields: keypad '+' opens the grid, two digits pick a square and
// Enter takes it; the dialog has the common keys and its help.
TEST_F(mapview_colors, AttributesChosenFromTheGrid) {
  open_env();
  map_load_colors();
  int asked = -1;
  // Notes which help number F1 asks for and answers that there is no text.
  kit::set_help_lookup([&](int help, int, std::string&, std::string&) {
    asked = help;
    return false;
  });
  display::push_key(key::F(1));
  for (int i = 0; i < 8; ++i) display::push_key(key::Tab);  // to the Menus background
  display::push_key(key::GreyPlus);
  kit::test::type("4E");          // row 4, column E of the grid ...
  display::push_key(key::Right);  // ... and one square on
  display::push_key(key::Enter);
  display::push_key(key::F(3));  // F3 takes the dialog as OK
  EXPECT_EQ(map_color_dialog(), 1);
  // The lookup refers to the local variable asked, so it is removed before the test returns.
  kit::set_help_lookup(nullptr);
  EXPECT_EQ(map_state().colors.dialog[0], 0x4F);
  EXPECT_EQ(asked, 12);
  // An Alt+letter ends the dialog as Esc does: nothing changes.
  const std::string before = stored();
  display::push_key(key::Alt('Q'));
  EXPECT_EQ(map_color_dialog(), 0);
  EXPECT_EQ(stored(), before);
}

TEST_F(mapview_colors, ResetByKeysWritesTheDefaultsOverChangedFields) {
  open_env();
  ColorRecord mine;
  map_color_record_defaults(mine);
  // A kept word is changed as well: Reset puts back even the words that the conversion from the
  // table leaves alone.
  mine.street = 3, mine.kept[4] = 99;
  store(bytes_of(mine));
  map_load_colors();
  kit::test::type("1");  // a key opens the Background list ...
  // The typed "1" opens the list at the present colour 7 and does not jump to colour 1, so one
  // step down gives 8.
  display::push_key(key::Down);
  display::push_key(key::Enter);  // ... and 8 DARK GRAY is chosen
  for (int i = 0; i < 17; ++i) display::push_key(key::Tab);
  display::push_key(key::Enter);  // Reset
  EXPECT_EQ(map_color_dialog(), 2);
  EXPECT_EQ(stored(), default_image());
  EXPECT_EQ(map_state().colors.street, 8);
  EXPECT_EQ(map_state().colors.background, 7);
}

TEST_F(mapview_colors, DialogShowsTheTableAndEscapeChangesNothing) {
  open_env();
  map_load_colors();
  // The file still holds 8 here, so finding "12 LIGHT R" on the screen proves that the dialog
  // reads the table.
  map_state().colors.street = 12;  // the table's current values are what the dialog shows
  const std::string before = stored();
  bool looked = false;
  // The screen is examined while the dialog is still up, when its Esc arrives. Returning false
  // lets the form handle the key as usual.
  kit::set_input_hook([&](const kit::Input& in) {
    if (in.code != key::Esc || looked) return false;
    looked = true;
    const std::string screen = display::screen_text();
    EXPECT_NE(screen.find("Color Selection"), std::string::npos);
    EXPECT_NE(screen.find("Geography"), std::string::npos);
    EXPECT_NE(screen.find("Menus/Dialog Boxes"), std::string::npos);
    EXPECT_NE(screen.find("12 LIGHT R"), std::string::npos);
    EXPECT_NE(screen.find("   OK   "), std::string::npos);
    EXPECT_NE(screen.find("Light"), std::string::npos);
    EXPECT_NE(screen.find("F0"), std::string::npos);
    kit::test::screenshot("map_color_dialog");
    if (std::getenv("SHOW")) std::fputs(screen.c_str(), stderr);
    return false;
  });
  display::push_key(key::Esc);
  EXPECT_EQ(map_color_dialog(), 0);
  // The hook refers to locals of this test and must not outlive them.
  kit::set_input_hook(nullptr);
  // Without this the test would pass even if the hook had not run and no screen text had been
  // checked.
  EXPECT_TRUE(looked);
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(map_state().colors.street, 12);
}

}  // namespace
