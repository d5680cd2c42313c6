/*
 * Runs the file dialog from a queue of prepared keys and checks what it leaves behind. Keys go
 * into the queue before the call, because the dialog reads them while it runs and returns only
 * when they have closed it. An input hook copies the screen text at each key read, and the tests
 * search those copies for the message boxes they expect. The fixture lays a temporary directory
 * under drive C:, so a DOS path and a file written through the directory helper meet in the same
 * place. Results are then compared with the files on that drive, env_state() and the stored
 * graphics environment record.
 */
#include "shell/file_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/form.h"
#include "platform/kit/kit_test_util.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_param.h"
#include "shell/dlg_colours.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"

namespace {

// The log of viewer calls, one letter for the kind and then the path. It is a static behind a
// function because the hooks are plain function pointers: a lambda given to them cannot capture
// the fixture.
std::vector<std::string>& viewed() {
  static std::vector<std::string> v;
  return v;
}

// Names are held as 8 bytes padded with blanks, so the length is given instead of looking for a
// terminator. The void pointer lets it read both the name fields and the bytes of the graphics
// environment record.
std::string name8(const void* p) { return std::string(static_cast<const char*>(p), 8); }

// Texts of the boxes the dialog can put up, in the order boxes() reports them.
const char* const kBoxTexts[] = {
    "Invalid or missing file name.",
    "The file could not be deleted.",
    "The file to delete is in use.",
    "File is currently active",
    "file directory cannot be different from Environment file directory!",
    "could not be opened",
    "not found...Create new file?",
    "An error has occured while opening the new file.",
    "Rename operation failed. Invalid file name OR file already exists.",
    "Are you sure you want to delete",
};

// Starts each test with PLAN as the environment, WEEK1 as the route file and JAN as the order
// file, with the route, order and graphics environment files open. Tests that switch files must
// leave valid or null pointers in env_state(), because TearDown closes whatever it finds there.
class FileManager : public kit::test::Screen {
 protected:
  dos::testing::TempDir tmp, lib;
  std::vector<std::string> screens;  // the screen at every key the dialogs read

  void SetUp() override {
    Screen::SetUp();
    setenv("KVDESK_FSYNC", "0", 1);
    ASSERT_TRUE(dos::set_drive('C', tmp.path()));
    ASSERT_TRUE(dos::set_current_drive('C'));
    // The message library gets a drive of its own, which keeps it out of the C: directory that the
    // dialog lists and the tests change.
    ASSERT_TRUE(dos::set_drive('T', lib.path()));
    // The build answers with an empty text when it worked. The numbers are those of the kFilMsg
    // constants, and the texts must stay equal to the first three of kBoxTexts, or boxes() will
    // not find them.
    ASSERT_EQ(msg_catalogue_build({{613, "Invalid or missing file name.", 0},
                                   {615, "The file could not be deleted.", 0},
                                   {757, "The file to delete is in use.", 0}},
                                  lib.path() + "/TEST.LIB"),
              "");
    msg_library_open_close("T:\\TEST.LIB");
    // The log is static and outlives a test, so entries of an earlier one have to go.
    viewed().clear();
    FilManagerHooks& h = fil_manager_state().hooks;
    // The comma expression drops the void result of push_back and returns 1, which the hook's
    // contract reads as shown. The order and route viewers stay unset.
    h.view_text_file = [](const std::string& p) { return viewed().push_back("L " + p), 1; };
    h.view_environment = [](const std::string& p) { return viewed().push_back("e " + p), 1; };
    // The hook only looks: it returns false and the dialog still gets its key. It holds a pointer
    // to this fixture, so TearDown has to remove it.
    kit::set_input_hook([this](const kit::Input&) {
      screens.push_back(display::screen_text());
      return false;
    });

    EnvState& st = env_state();
    std::strcpy(st.env_dir, "C:\\");
    std::memcpy(st.env_name, "PLAN    ", 8);
    std::memcpy(st.route_name, "WEEK1   ", 8);
    std::memcpy(st.order_name, "JAN     ", 8);
    // The defaults go in first and the known values are laid over them. The names sit side by
    // side, 8 bytes each: environment at 90, route at 98, order at 106. The remembered route ID
    // takes the 6 bytes from 130 and the order ID the 10 bytes from 136.
    env_grenv_defaults(st.grenv);
    std::memcpy(st.grenv + 90, "PLAN    ", 8);
    std::memcpy(st.grenv + 98, "WEEK1   ", 8);
    std::memcpy(st.grenv + 106, "JAN     ", 8);
    std::memcpy(st.grenv + 130, "R00001", 6);
    std::memcpy(st.grenv + 136, "ORD0000001", 10);
    st.grenv[172] = 1;
    // Each keyed file is created and then opened, with 0 as the success answer of kf_create. The
    // 1024 is the page size, the same one a test below expects of a route file the dialog creates.
    ASSERT_EQ(kf_create("C:\\KVENV.GRF", 1024, 10), 0);
    st.grenv_file = kf_open("C:\\KVENV.GRF", kKfNormal);
    ASSERT_EQ(kf_create("C:\\WEEK1.ROU", 1024, 10), 0);
    st.route_file = kf_open("C:\\WEEK1.ROU", kKfNormal);
    ASSERT_EQ(kf_create("C:\\JAN.ORD", 1024, 10), 0);
    st.order_file = kf_open("C:\\JAN.ORD", kKfNormal);
    ASSERT_TRUE(st.grenv_file && st.route_file && st.order_file);
    // Plain text is enough here, because the dialog only checks an environment's path and never
    // opens the file as an environment.
    tmp.write("PLAN.ENV", "environment");
  }
  // Runs even when an ASSERT stopped SetUp half way, hence the null check on each file. The files
  // are closed before the state is reset, since the reset drops the only pointers to them.
  void TearDown() override {
    EnvState& st = env_state();
    for (KeyedFile* f : {st.grenv_file, st.route_file, st.order_file})
      if (f) kf_close(f);
    st = EnvState{};
    fil_manager_state() = FilManagerState{};
    // Besides the fixture's own hook this also removes those that some tests put in its place,
    // which refer to local variables that no longer exist by now.
    kit::set_input_hook(nullptr);
    msg_library_open_close("");
    dos::remove_drive('T');
    Screen::TearDown();
  }

  // The boxes that were on the screen while keys were read, each once, in kBoxTexts order.
  std::vector<std::string> boxes() const {
    // The result follows the table, not the order in which the boxes appeared. A text has to stand
    // on one screen row to be found, because the rows are separated by line ends.
    std::vector<std::string> out;
    for (const char* t : kBoxTexts)
      for (const std::string& sc : screens)
        if (sc.find(t) != std::string::npos) {
          out.push_back(t);
          break;
        }
    return out;
  }
  bool saw(const std::string& text) const {
    for (const std::string& sc : screens)
      if (sc.find(text) != std::string::npos) return true;
    return false;
  }
  // The first screen that showed the text, empty when none.
  std::string screen_with(const std::string& text) const {
    for (const std::string& sc : screens)
      if (sc.find(text) != std::string::npos) return sc;
    return "";
  }
  // Needed between the rounds of a table test: the screens pile up over all dialogs of a test, and
  // a box of an earlier round would be counted again.
  void forget() {
    screens.clear();
    viewed().clear();
  }

  // The record as the graphics environment file holds it now.
  std::string stored_grenv(int at, int len) {
    // The key goes into the buffer first and the read fills in the rest. Reading the file instead
    // of st.grenv shows that the record was really written. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    std::uint8_t rec[kGraphicsEnvSize] = {};
    std::memcpy(rec, "xgrenv", 6);
    EXPECT_EQ(rec_param_access('x', 'r', env_state().grenv_file, rec, 6, 6), kGraphicsEnvSize);
    return std::string(reinterpret_cast<char*>(rec) + at, std::size_t(len));
  }
};

// Keys of the dialog: the cursor starts in the name field, and from there OK, View, Rename and
// Delete are 4, 5, 6 and 7 Tabs away.
enum Button { Ok = 4, View = 5, Rename = 6, Delete = 7 };
// Only queues keys, so it has to come before the call that opens the dialog. With View, for
// example, it queues the name, five Tabs and an Enter.
void choose(const std::string& name, Button b) {
  kit::test::type(name);
  for (int i = 0; i < int(b); ++i) display::push_key(key::Tab);
  display::push_key(key::Enter);
}
// Enter is enough because Yes is the current button when a question opens; Esc counts as No.
void answer_yes() { display::push_key(key::Enter); }
void answer_no() { display::push_key(key::Esc); }
void close_box() { display::push_key(key::Enter); }  // the Ok of a message box

// Passes the route help number whatever the pattern is, which matters only to tests that press F1.
// `path` must have room for kFilPathBuffer bytes.
int run_dialog(const char* pattern, char* path, const char* title = "Select") {
  return fil_file_manager(nullptr, title, 71, path, kFilPathBuffer, pattern);
}

// Column of `text` on the screen row that holds it, -1 when it is not on the screen.
int column_of(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return -1;
  // The column counts from the last line end before the text. In "ab\ncd" the "d" is at 4 and the
  // line end at 2, giving 4 - 3 = 1. On the first row rfind finds nothing, and npos + 1 wraps to
  // 0, which is the right start.
  return int(at - (screen.rfind('\n', at) + 1));
}
int row_of(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return -1;
  // The row is the number of line ends before the first place where the text occurs, so the top
  // row is 0.
  return int(std::count(screen.begin(), screen.begin() + std::ptrdiff_t(at), '\n'));
}

// The pattern is compared with its case, so "*.rou" falls to the text kind. An empty base name as
// in "C:\.ENV" passes this check, nine characters do not, and neither do an apostrophe, a plus
// sign or a blank.
TEST(FileManagerNames, KindAndBaseName) {
  const struct {
    const char* pattern;
    char kind;
  } kinds[] = {{"*.ROU", 'r'}, {"*.ORD", 'o'}, {"*.ENV", 'e'}, {"*.LOG", 'L'}, {"*.rou", 'L'}, {"", 'L'}};
  for (const auto& k : kinds) EXPECT_EQ(fil_kind_of_pattern(k.pattern), k.kind) << k.pattern;
  const struct {
    const char* path;
    bool valid;
  } names[] = {{"C:\\PLAN.ENV", true},      {"C:\\A-B_C@D.ROU", true}, {"C:\\{X}!#$%&.ORD", true},
               {"C:\\`(1).ENV", true},       {"C:\\.ENV", true},        {"C:\\O'NEIL.ENV", false},
               {"C:\\NINECHARS.ENV", false}, {"C:\\A+B.ENV", false},    {"C:\\A B.ENV", false}};
  for (const auto& n : names) EXPECT_EQ(fil_valid_base_name(n.path), n.valid) << n.path;
}

TEST_F(FileManager, AcceptingRouteAndOrderFiles) {
  // This file exists but is no keyed file, so choosing it must end in the "could not be opened"
  // message and not in the offer to create it.
  tmp.write("BAD.ROU", "not a keyed file");
  tmp.mkdir("SUB");
  const struct {
    char kind;
    const char* path;
    int answer;  // 0 none asked, 1 Yes, 2 No
    int result;
    const char* name;     // current name of the kind afterwards
    bool created;         // the file exists afterwards
    std::vector<std::string> boxes;
    const char* text;     // a text the box showed, "" none
  } cases[] = {
      {'r', "C:\\SUB\\X.ROU", 0, 0, "WEEK1   ", false, {kBoxTexts[4]},
       " Route file directory cannot be different from Environment file directory!"},
      {'o', "C:\\SUB\\X.ORD", 0, 0, "JAN     ", false, {kBoxTexts[4]},
       " Order file directory cannot be different from Environment file directory!"},
      {'r', "C:\\NEWR.ROU", 1, 1, "NEWR    ", true, {kBoxTexts[6]}, "File C:\\NEWR.ROU not found...Create new file?"},
      {'r', "C:\\NEWR.ROU", 2, 0, "WEEK1   ", false, {kBoxTexts[6]}, ""},
      // '@' is a valid name character and must show as it is in the question.
      {'r', "C:\\A@B.ROU", 2, 0, "WEEK1   ", false, {kBoxTexts[6]}, "File C:\\A@B.ROU not found...Create new file?"},
      {'o', "C:\\FEB.ORD", 1, 1, "FEB     ", true, {kBoxTexts[6]}, "File C:\\FEB.ORD not found"},
      {'r', "C:\\NEWR.TXT", 0, 0, "WEEK1   ", false, {kBoxTexts[0]}, ""},
      {'r', "C:\\O'NEIL.ROU", 0, 0, "WEEK1   ", false, {kBoxTexts[0]}, ""},
      {'r', "C:\\BAD.ROU", 0, 0, "WEEK1   ", true, {kBoxTexts[5]}, "File C:\\BAD.ROU could not be opened"},
      {'r', "C:\\WEEK1.ROU", 0, 1, "WEEK1   ", true, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EnvState& st = env_state();
    KeyedFile* const before = c.kind == 'r' ? st.route_file : st.order_file;
    forget();
    // Exactly one key is queued for each box expected. A row without boxes queues none, and the
    // check for leftover keys below would notice a box that did not come.
    if (c.answer == 0 && !c.boxes.empty()) close_box();
    if (c.answer == 1) answer_yes();
    if (c.answer == 2) answer_no();
    EXPECT_EQ(fil_open_selected_file(c.path, c.kind), c.result);
    KeyedFile* const after = c.kind == 'r' ? st.route_file : st.order_file;
    EXPECT_EQ(name8(c.kind == 'r' ? st.route_name : st.order_name), c.name);
    // The name is kept twice, in the state and in the record, and the two must agree after a
    // refusal as well as after a change.
    EXPECT_EQ(name8(st.grenv + (c.kind == 'r' ? 98 : 106)), c.name);
    EXPECT_EQ(dos::file_exists(c.path), c.created);
    // A refused choice must leave the very same file open, and so must choosing the file that is
    // already current: WEEK1.ROU gives 1 but is not closed and opened again.
    if (c.result == 0 || std::strcmp(c.path, "C:\\WEEK1.ROU") == 0) {
      EXPECT_EQ(after, before);
    }
    EXPECT_NE(after, nullptr);
    EXPECT_EQ(boxes(), c.boxes);
    if (*c.text) {
      EXPECT_TRUE(saw(c.text)) << c.text;
    }
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));  // every box took its key
    // Back to the start for the next case.
    if (c.result == 1 && c.created && std::strcmp(c.path, "C:\\WEEK1.ROU") != 0) {
      // The new file is closed before it is deleted, and the fixture's own file takes its place in
      // the state. The deletion matters to the table: NEWR.ROU is used twice, and the second row
      // gets its question only if the file is missing again.
      kf_close(after);
      (c.kind == 'r' ? st.route_file : st.order_file) = kf_open(c.kind == 'r' ? "C:\\WEEK1.ROU" : "C:\\JAN.ORD", kKfNormal);
      std::memcpy(c.kind == 'r' ? st.route_name : st.order_name, c.kind == 'r' ? "WEEK1   " : "JAN     ", 8);
      std::memcpy(st.grenv + (c.kind == 'r' ? 98 : 106), c.kind == 'r' ? "WEEK1   " : "JAN     ", 8);
      dos::delete_file(c.path);
    }
  }
  // The damaged file was left as it was, not created over.
  EXPECT_EQ(tmp.read("BAD.ROU"), "not a keyed file");
}

TEST_F(FileManager, DirectoryMessageNamesTheEnvironmentDirectoryOnItsOwnLine) {
  tmp.mkdir("SUB");
  close_box();
  EXPECT_EQ(fil_open_selected_file("C:\\SUB\\X.ROU", 'r'), 0);
  const std::string sc = screen_with(" Current environment directory is: C:\\");
  ASSERT_FALSE(sc.empty());
  EXPECT_EQ(row_of(sc, " Current environment directory is: C:\\"),
            row_of(sc, " Route file directory cannot be different") + 1);
}

TEST_F(FileManager, NewRouteFileForgetsTheRememberedRouteAndIsWritten) {
  answer_yes();
  ASSERT_EQ(fil_open_selected_file("C:\\NEWR.ROU", 'r'), 1);
  // These values come from the file, not from memory. SetUp had put R00001 at 130 and a 1 at 172,
  // so blanks and zeros here prove that the remembered route was cleared. The order ID has to be
  // checked before FEB.ORD is accepted, because that step blanks it.
  EXPECT_EQ(stored_grenv(98, 8), "NEWR    ");
  EXPECT_EQ(stored_grenv(130, 6), "      ");
  EXPECT_EQ(stored_grenv(172, 2), std::string(2, '\0'));
  EXPECT_EQ(stored_grenv(136, 10), "ORD0000001");  // the order's ID belongs to the order file
  answer_yes();
  ASSERT_EQ(fil_open_selected_file("C:\\FEB.ORD", 'o'), 1);
  EXPECT_EQ(stored_grenv(106, 8), "FEB     ");
  EXPECT_EQ(stored_grenv(136, 10), "          ");
  // The new route file is an empty keyed file of the program's order/route page size.
  EXPECT_EQ(kf_page_size(env_state().route_file), 1024);
}

TEST_F(FileManager, ActiveFiles) {
  const struct {
    const char* path;
    char kind;
    int active;
  } cases[] = {{"C:\\WEEK1.ROU", 'r', 1}, {"C:\\JAN.ORD", 'o', 1},  {"C:\\PLAN.ENV", 'e', 1},
               {"C:\\SUB\\..\\PLAN.ENV", 'e', 1}, {"C:\\WEEK2.ROU", 'r', 0}, {"C:\\WEEK1.ROU", 'o', 0},
               {"C:\\PLAN.ENV", 'L', 0}};
  // SUB is made so that the path with ".." leads through a real directory. That path must still
  // count as the open PLAN.ENV. The kind counts too: WEEK1.ROU asked about as an order file is not
  // active.
  tmp.mkdir("SUB");
  for (const auto& c : cases) EXPECT_EQ(fil_is_active_file(c.path, c.kind), c.active) << c.path << c.kind;
}

TEST_F(FileManager, NewRouteFileThroughTheDialog) {
  char path[kFilPathBuffer] = "C:\\";
  // Typed in lower case and without an extension. The accepted path shows what the dialog adds:
  // capitals, the starting directory and the extension of the pattern.
  choose("newr", Ok);
  answer_yes();
  EXPECT_EQ(run_dialog("*.ROU", path, "Select a Route File"), 1);
  EXPECT_STREQ(path, "C:\\NEWR.ROU");
  EXPECT_EQ(name8(env_state().route_name), "NEWR    ");
  EXPECT_TRUE(dos::file_exists("C:\\NEWR.ROU"));
  EXPECT_TRUE(saw("File C:\\NEWR.ROU not found...Create new file?"));
}

TEST_F(FileManager, DialogLayoutAndTheNameFieldIsCurrent) {
  tmp.write("WEEK2.ROU", "");
  display::push_key(key::Esc);
  char path[kFilPathBuffer] = "C:\\";
  EXPECT_EQ(run_dialog("*.ROU", path, "Select a Route File"), 0);
  EXPECT_STREQ(path, "C:\\");
  ASSERT_FALSE(screens.empty());
  // The first screen is the dialog as it opens, before any key has had an effect.
  const std::string& sc = screens.front();
  for (const char* part : {"Select a Route File", "  Dir C:\\", " File", "WEEK1.ROU", "WEEK2.ROU", "  OK  ",
                           " View ", "Rename", "Delete", "Cancel", "Enter file name to add"})
    EXPECT_NE(sc.find(part), std::string::npos) << part;
  EXPECT_EQ(sc.find("JAN.ORD"), std::string::npos);
  // The buttons on one row at columns 1, 8, 15, 22 and 29 of the form; the labels above them.
  const int ok = column_of(sc, "  OK  ");
  const struct {
    const char* text;
    int col, row;
  } at[] = {{" View ", 8, 11}, {"Rename", 15, 11}, {"Delete", 22, 11}, {"Cancel ", 29, 11},
            {"  Dir ", 0, 0},  {" File ", 0, 1}};
  for (const auto& a : at) {
    // The OK button stands at column 1 and row 11 of the form, so it serves as the reference
    // point: ok - 1 is the form's column 0. The test thus holds wherever the box is placed on the
    // screen.
    EXPECT_EQ(column_of(sc, a.text) - (ok - 1), a.col) << a.text;
    EXPECT_EQ(row_of(sc, a.text) - row_of(sc, "  OK  ") + 11, a.row) << a.text;
  }
}

// The dialog over a directory with files and subdirectories, in the desk's colours: every cell
// of the box is in the form's colours, the lists stand on the window's colour (no stripes of it
// between them), the two text fields look like every form's text fields, and the buttons are
// set apart by the window's colour. The picture is kept for a person to look at.
TEST_F(FileManager, PictureInTheFormsColours) {
  DlgColourScheme& c = dlg_colours();
  c.popup[popup_byte::Window] = c.background = 0xF0;
  c.popup[popup_byte::Border] = 0x3F;
  c.popup[popup_byte::Current] = c.highlight = 0x3F;
  c.popup[popup_byte::Hot] = 0xF4;
  c.popup[popup_byte::Field] = 0x8E;  // buttons
  c.fields = 0x70;                    // text fields
  for (const char* d : {"ROUTES", "SUBDIR1", "SUBDIR2"}) tmp.mkdir(d);
  tmp.write("WEEK2.ROU", "");
  const std::string png = std::string(KV_BINARY_DIR) + "/shell/file_box.png";
  std::vector<display::Cell> cells;
  std::vector<std::uint8_t> pixels;
  // Replaces the fixture's hook, so it has to collect the screens itself. Cells and pixels are
  // copied at the first key only, while the dialog is still up; after the call the box is gone.
  kit::set_input_hook([&](const kit::Input&) {
    screens.push_back(display::screen_text());
    if (cells.empty()) {
      display::save_png(png);
      cells.assign(display::cells(), display::cells() + kit::kColumns * kit::kRows);
      pixels.assign(display::framebuffer(), display::framebuffer() + display::kWidth * display::kHeight);
    }
    return false;
  });
  display::push_key(key::Esc);
  char path[kFilPathBuffer] = "C:\\";
  EXPECT_EQ(run_dialog("*.ROU", path, "Select a Route File"), 0);
  // Put back before the next ASSERT, which could leave the test and pass these colours on to later
  // ones.
  dlg_colours() = DlgColourScheme();
  ASSERT_FALSE(cells.empty());
  const std::string sc = screens.front();
  // The box: from its top-left corner to the bottom-right one.
  const int top = row_of(sc, "Select a Route File"), left = column_of(sc, "  Dir ") - 1;
  ASSERT_GE(top, 0);
  auto at = [&](int col, int row) { return cells[std::size_t(row * kit::kColumns + col)].attr; };
  const std::set<std::uint8_t> colours = {0xF0, 0x3F, 0xF4, 0x8E, 0x70, 0xF3};  // 0xF3: the text cursor
  // The box is 14 rows by 38 columns, its frame included. ASSERT stops at the first wrong place;
  // EXPECT could report up to 14 * 38 * 128 = 68096 pixels.
  for (int r = top; r <= top + 13; ++r)
    for (int col = left; col <= left + 37; ++col) {
      ASSERT_TRUE(colours.count(at(col, r))) << std::hex << int(at(col, r)) << " at " << std::dec << col << "," << r;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
          // A cell is 8 pixels wide and 16 high, so column 2 of row 1 starts at x 16, y 16. The
          // low four bits of the attribute are the text colour and the high four the background; a
          // pixel may have no other colour.
          const std::uint8_t p = pixels[std::size_t((r * 16 + y) * display::kWidth + col * 8 + x)];
          ASSERT_TRUE(p == (at(col, r) & 15) || p == (at(col, r) >> 4)) << col << "," << r;
        }
    }
  const int r0 = top + 1, c0 = left + 1;  // the form's own row 0, column 0
  EXPECT_EQ(at(c0 + 2, r0), 0xF0);        // "  Dir": a label on the window
  EXPECT_EQ(at(c0 + 8, r0), 0x70);        // the directory field
  EXPECT_EQ(at(c0 + 8, r0 + 1), 0x3F);    // the name field, current
  for (int r = r0 + 2; r < r0 + 11; ++r) {
    EXPECT_EQ(at(c0 + 16, r), 0xF0) << r;  // between the panes
    EXPECT_EQ(at(c0 + 17, r), 0xF0) << r;
    EXPECT_EQ(at(c0 + 20, r), 0xF0) << r;  // the file pane, no row current
  }
  EXPECT_EQ(at(c0 + 1, r0 + 3), 0xF0);     // SUBDIR1 in the directory pane
  // Buttons are 6 wide and start every 7 columns: the first covers 1 to 6, column 7 is the gap,
  // and the next starts at 8.
  for (int col : {7, 14, 21, 28}) EXPECT_EQ(at(c0 + col, r0 + 11), 0xF0) << col;  // between buttons
  for (int col : {1, 8, 15, 22, 29}) EXPECT_EQ(at(c0 + col, r0 + 11), 0x8E) << col;
  EXPECT_TRUE(std::filesystem::exists(png));
}

// F1 asks for the help of the screen that is up: the caller's number for the dialog, 27 for
// the Rename form.
TEST_F(FileManager, HelpNumbers) {
  std::vector<int> asked;
  // Returning false reports that there is no help text, so no help window opens to take one of the
  // queued keys.
  kit::set_help_lookup([&](int help, int, std::string&, std::string&) {
    asked.push_back(help);
    return false;
  });
  tmp.write("OLD.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  display::push_key(key::F(1));
  choose("OLD.ENV", Rename);
  display::push_key(key::F(1));
  display::push_key(key::Esc);  // the Rename form
  display::push_key(key::Esc);  // the dialog
  EXPECT_EQ(fil_file_manager(nullptr, "Select a File to View", kFilHelpView, path, kFilPathBuffer, "*.ENV"), 0);
  // The lookup refers to the local `asked` and must be removed before the test returns.
  kit::set_help_lookup(nullptr);
  EXPECT_EQ(asked, (std::vector<int>{kFilHelpView, kFilHelpRename}));
  EXPECT_TRUE(dos::file_exists("C:\\OLD.ENV"));
}

// The caller's pop-up style colours the dialog; without one the colour scheme does.
TEST_F(FileManager, PopupStyle) {
  // Starts from the scheme's style and changes the window colour alone, so the label's attribute
  // tells which style was used.
  FilPopupStyle blue = fil_scheme_style();
  blue.window = 0x1E;
  const struct {
    const FilPopupStyle* style;
    std::uint8_t label;
  } cases[] = {{&blue, 0x1E}, {nullptr, dlg_colours().popup[popup_byte::Window]}};
  for (const auto& c : cases) {
    std::uint8_t seen_attr = 0;
    kit::set_input_hook([&](const kit::Input&) {
      const std::string sc = display::screen_text();
      const int row = row_of(sc, "  Dir C:"), col = column_of(sc, "  Dir C:");
      // Adding 2 skips the blanks before "Dir" and lands on its first letter. The row test keeps
      // the last good value when a screen does not show the dialog.
      if (row >= 0) seen_attr = display::cell(col + 2, row).attr;
      return false;
    });
    display::push_key(key::Esc);
    char path[kFilPathBuffer] = "C:\\";
    EXPECT_EQ(fil_file_manager(c.style, "Select", 71, path, kFilPathBuffer, "*.ROU"), 0);
    EXPECT_EQ(seen_attr, c.label);
  }
}

TEST_F(FileManager, PromptsFollowTheCursor) {
  const struct {
    int shift_tabs;
    const char* prompt;
  } cases[] = {{0, "Enter file name to add"}, {1, "Enter a directory"}, {-1, "Use + on numeric keypad"}};
  for (const auto& c : cases) {
    forget();
    for (int i = 0; i < c.shift_tabs; ++i) display::push_key(key::ShiftTab);
    // A -1 in the table stands for one Tab forward, into the panes; 1 means one step back to the
    // directory field.
    if (c.shift_tabs < 0) display::push_key(key::Tab);
    display::push_key(key::Esc);
    char path[kFilPathBuffer] = "C:\\";
    EXPECT_EQ(run_dialog("*.ROU", path), 0);
    ASSERT_FALSE(screens.empty());
    // The last screen was taken when Esc was read, after the cursor had moved, so it shows the
    // prompt of the field reached.
    EXPECT_NE(screens.back().find(c.prompt), std::string::npos) << c.prompt;
  }
}

TEST_F(FileManager, DeleteEnvironmentTakesItsMatrixFiles) {
  const struct {
    bool matrix_files;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    forget();
    tmp.write("OLD.ENV", "e");
    // The second round leaves these out to show that a missing matrix file is no failure: the
    // confirmation stays the only box. OLD.ORD has the same base name but must survive.
    if (c.matrix_files) tmp.write("OLD.MTX", "m"), tmp.write("OLD.SLM", "s");
    tmp.write("OLD.ORD", "o");
    char path[kFilPathBuffer] = "C:\\";
    choose("OLD.ENV", Delete);
    answer_yes();
    display::push_key(key::Esc);  // the dialog goes on after a delete
    EXPECT_EQ(run_dialog("*.ENV", path), 0);
    for (const char* gone : {"C:\\OLD.ENV", "C:\\OLD.MTX", "C:\\OLD.SLM"}) EXPECT_FALSE(dos::file_exists(gone));
    EXPECT_TRUE(dos::file_exists("C:\\OLD.ORD"));
    EXPECT_EQ(boxes(), std::vector<std::string>{kBoxTexts[9]});
    EXPECT_TRUE(saw("Are you sure you want to delete C:\\OLD.ENV?"));
  }
}

TEST_F(FileManager, DeleteAnsweredNoKeepsTheFile) {
  tmp.write("OLD.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  choose("OLD.ENV", Delete);
  // This Esc answers the question and the next one closes the dialog, which goes on after a No.
  answer_no();
  display::push_key(key::Esc);
  EXPECT_EQ(run_dialog("*.ENV", path), 0);
  EXPECT_TRUE(dos::file_exists("C:\\OLD.ENV"));
}

TEST_F(FileManager, FailedDeleteSaysSo) {
  tmp.mkdir("OLD.ENV");  // a directory: DOS cannot delete it as a file
  close_box();
  EXPECT_EQ(fil_delete_file("C:\\OLD.ENV"), 0);
  EXPECT_EQ(boxes(), std::vector<std::string>{kBoxTexts[1]});
}

TEST_F(FileManager, OpenFilesAreNeitherDeletedRenamedNorViewed) {
  const struct {
    const char* pattern;
    const char* name;
    Button button;
    const char* box;
  } cases[] = {
      {"*.ENV", "PLAN.ENV", Delete, kBoxTexts[2]},
      {"*.ROU", "WEEK1.ROU", Delete, kBoxTexts[2]},
      {"*.ORD", "JAN.ORD", Delete, kBoxTexts[2]},
      {"*.ROU", "PLAN.ENV", Delete, kBoxTexts[2]},  // the open environment from elsewhere
      {"*.ENV", "PLAN.ENV", Rename, kBoxTexts[3]},
      {"*.ROU", "WEEK1.ROU", Rename, kBoxTexts[3]},
      {"*.ORD", "JAN.ORD", View, kBoxTexts[3]},
      {"*.ENV", "MISSING.ENV", Delete, kBoxTexts[0]},
      {"*.ENV", "MISSING.ENV", View, kBoxTexts[0]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.button)));
    forget();
    char path[kFilPathBuffer] = "C:\\";
    // One box is expected per row and no "Are you sure" question, so the refusal has to come
    // before the question. One Enter closes the message, then Esc ends the dialog.
    choose(c.name, c.button);
    close_box();
    display::push_key(key::Esc);
    EXPECT_EQ(run_dialog(c.pattern, path), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    EXPECT_TRUE(viewed().empty());
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));
  }
  for (const char* kept : {"C:\\PLAN.ENV", "C:\\WEEK1.ROU", "C:\\JAN.ORD"}) EXPECT_TRUE(dos::file_exists(kept));
}

TEST_F(FileManager, RenameKeepsDirectoryAndExtension) {
  const struct {
    const char* typed;
    std::vector<std::uint16_t> keys;
    bool renamed;
    const char* result;  // the file afterwards
  } cases[] = {{"fresh", {key::Enter, key::Enter}, true, "C:\\FRESH.ENV"},
               {"PLAN", {key::Enter, key::Enter}, false, "C:\\OLD.ENV"},    // exists already
               {"..\\UP", {key::Enter, key::Enter}, false, "C:\\OLD.ENV"},  // no way out of the directory
               {"A.B", {key::Enter, key::Enter}, false, "C:\\OLD.ENV"},
               {"", {key::Enter, key::Enter}, false, "C:\\OLD.ENV"},        // no name at all
               {"fresh", {key::Enter, key::Tab, key::Enter}, false, "C:\\OLD.ENV"},  // Cancel
               {"fresh", {0x3D00}, true, "C:\\FRESH.ENV"},                            // F3 accepts
               {"fresh", {key::Esc}, false, "C:\\OLD.ENV"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.keys.size()));
    forget();
    // Written anew in each round, because a successful rename has taken it away. The file that is
    // left is deleted at the end of the round; a FRESH.ENV staying behind would make the next
    // "fresh" fail as PLAN does.
    tmp.write("OLD.ENV", "e");
    kit::test::type(c.typed);
    for (std::uint16_t k : c.keys) display::push_key(k);
    // The number of keys tells the cases apart. Two Enters, from the field to OK and then on OK,
    // with no rename mean a refused name, which puts up a message. Cancel takes three keys and Esc
    // one, and neither shows a box.
    const bool refused = !c.renamed && c.keys.size() == 2;
    if (refused) close_box();
    EXPECT_EQ(fil_rename_file("C:\\OLD.ENV"), c.renamed ? 1 : 0);
    EXPECT_TRUE(dos::file_exists(c.result));
    EXPECT_EQ(boxes(), refused ? std::vector<std::string>{kBoxTexts[8]} : std::vector<std::string>{});
    ASSERT_FALSE(screens.empty());
    for (const char* part : {" New File Name ", "C:\\OLD.ENV", "  OK  ", "Cancel", "Enter the new name "})
      EXPECT_NE(screens.front().find(part), std::string::npos) << part;
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));
    dos::delete_file(c.result);
  }
  // The attempt to rename to PLAN must not have replaced the existing file.
  EXPECT_TRUE(dos::file_exists("C:\\PLAN.ENV"));
}

TEST_F(FileManager, RenameThroughTheDialog) {
  tmp.write("OLD.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  choose("OLD.ENV", Rename);
  // These keys are for the Rename form: the name, Enter to reach OK, Enter to press it. The Esc
  // after them closes the dialog itself.
  kit::test::type("NEW");
  display::push_key(key::Enter);
  display::push_key(key::Enter);
  display::push_key(key::Esc);
  EXPECT_EQ(run_dialog("*.ENV", path), 0);
  EXPECT_FALSE(dos::file_exists("C:\\OLD.ENV"));
  EXPECT_EQ(tmp.read("NEW.ENV"), "e");
  // The file box lists the new name once the rename is done; the old one is left only in the
  // name field.
  ASSERT_FALSE(screens.empty());
  const std::string& last = screens.back();
  EXPECT_NE(last.find("NEW.ENV"), std::string::npos);
  const std::size_t old = last.find("OLD.ENV");
  ASSERT_NE(old, std::string::npos);
  // The search starts just after the first hit, so it finds only a second listing of the old name.
  EXPECT_EQ(last.find("OLD.ENV", old + 1), std::string::npos);
}

TEST_F(FileManager, EnvironmentAndLogChoices) {
  tmp.write("RUN.LOG", "log");
  const struct {
    const char* pattern;
    const char* name;
    int result;
    const char* path;
    const char* viewed;
    std::vector<std::string> boxes;
  } cases[] = {
      {"*.ENV", "OTHER", 1, "C:\\OTHER.ENV", "", {}},                 // the caller opens or creates it
      {"*.ENV", "O'NEIL", 0, "C:\\", "", {kBoxTexts[0]}},             // OK leaves with the refusal
      {"*.LOG", "RUN.LOG", 0, "C:\\", "L C:\\RUN.LOG", {}},           // shown, and the dialog ends with 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget();
    char path[kFilPathBuffer] = "C:\\";
    // No Esc follows in any of these rows: OK ends the dialog even when the name is refused or the
    // file is only shown. In those two cases the caller's path stays "C:\". OTHER does not exist,
    // yet no question is asked for an environment.
    choose(c.name, Ok);
    if (!c.boxes.empty()) close_box();
    EXPECT_EQ(run_dialog(c.pattern, path), c.result);
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(viewed(), *c.viewed ? std::vector<std::string>{c.viewed} : std::vector<std::string>{});
    EXPECT_EQ(boxes(), c.boxes);
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));
  }
}

TEST_F(FileManager, NoNameIsRefusedAndTheDialogGoesOn) {
  char path[kFilPathBuffer] = "C:\\";
  const struct {
    Button button;
  } cases[] = {{Ok}, {View}, {Rename}, {Delete}};
  for (const auto& c : cases) {
    forget();
    // With an empty name even OK keeps the dialog open, unlike an invalid name, which ends it.
    // That is why an Esc is queued here for all four buttons.
    choose("", c.button);
    close_box();
    display::push_key(key::Esc);  // still open after the message
    EXPECT_EQ(run_dialog("*.ROU", path), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{kBoxTexts[0]});
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));  // the Esc ended this dialog, not a later one
  }
}

TEST_F(FileManager, ViewGoesToTheViewerOfTheDialogsKind) {
  tmp.write("OTHER.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  // OTHER.ENV is not the open environment, so the view is allowed. The dialog goes on after the
  // viewer and needs the Esc, which is why the result is 0.
  choose("OTHER.ENV", View);
  display::push_key(key::Esc);
  EXPECT_EQ(run_dialog("*.ENV", path), 0);
  EXPECT_EQ(viewed(), std::vector<std::string>{"e C:\\OTHER.ENV"});
}

TEST_F(FileManager, EnvironmentFileBoxHook) {
  std::string chosen;
  // PLAN is the environment already open, and choosing it with OK is accepted without a box. Being
  // open blocks only View, Rename and Delete.
  choose("PLAN", Ok);
  EXPECT_TRUE(fil_env_file_box("Select an Environment File", "C:\\", "*.ENV", chosen));
  EXPECT_EQ(chosen, "C:\\PLAN.ENV");
  display::push_key(key::Esc);
  EXPECT_FALSE(fil_env_file_box("Select an Environment File", "C:\\", "*.ENV", chosen));
}

}  // namespace
