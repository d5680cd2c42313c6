/*
 * Checks scripts at two levels. The parser tests call parse_script directly and compare commands,
 * key codes and exact messages. The playback tests open the headless display, replace its script
 * with set_script and pull events with wait_event, which is what moves the script forward. The
 * last test takes the path through KVDESK_SCRIPT instead, so it opens and closes the display
 * itself and has to clear the variable again.
 */
#include "platform/display/headless/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/display/display.h"
#include "platform/display/keys.h"

namespace {

using display::EventKind;
using display::headless::Command;
using display::headless::parse_script;

TEST(display_script, ParsesEveryCommand) {
  const char* text =
      "# start\n"
      "\n"
      "  key Enter Alt+F Shift+F11 0x4604\r\n"
      "text Hi there\n"
      "click 120 45\n"
      "click 1 2 middle\n"
      "rclick\n"
      "dclick 639 479\n"
      "press 3 4 right\n"
      "release\n"
      "move 10 20\n"
      "wait 200\n"
      "png out.png\n"
      "screen out.txt\n"
      "close\n";
  std::vector<Command> s;
  std::string err;
  ASSERT_TRUE(parse_script(text, s, err)) << err;
  ASSERT_EQ(s.size(), 13u);
  using Op = Command::Op;
  EXPECT_EQ(s[0].op, Op::Key);
  EXPECT_EQ(s[0].line, 3);
  // Alt+F is scan code 0x21 with character 0, Shift+F11 is 0x87 in the high byte, and the
  // hexadecimal code comes through as written.
  EXPECT_EQ(s[0].keys, (std::vector<std::uint16_t>{0x1C0D, 0x2100, 0x8700, 0x4604}));
  EXPECT_EQ(s[1].op, Op::Text);
  // Each code is the scan code and then the character: H is 0x23 and 0x48, and the small h later
  // has the same scan code with 0x68.
  EXPECT_EQ(s[1].keys, (std::vector<std::uint16_t>{0x2348, 0x1769, 0x3920, 0x1474, 0x2368, 0x1265,
                                                   0x1372, 0x1265}));
  EXPECT_EQ(s[2].op, Op::Click);
  EXPECT_EQ(s[2].x, 120);
  EXPECT_EQ(s[2].y, 45);
  EXPECT_EQ(s[2].button, display::kLeft);
  EXPECT_EQ(s[3].button, display::kMiddle);
  EXPECT_EQ(s[4].op, Op::Click);
  // There is no operation of its own for rclick; it is a Click with the right button filled in.
  EXPECT_EQ(s[4].button, display::kRight);
  EXPECT_EQ(s[4].x, -1);  // where the pointer is
  EXPECT_EQ(s[5].op, Op::DoubleClick);
  EXPECT_EQ(s[5].x, 639);
  EXPECT_EQ(s[6].op, Op::Press);
  EXPECT_EQ(s[6].button, display::kRight);
  EXPECT_EQ(s[7].op, Op::Release);
  EXPECT_EQ(s[8].op, Op::Move);
  EXPECT_EQ(s[9].op, Op::Wait);
  EXPECT_EQ(s[9].ms, 200u);
  EXPECT_EQ(s[10].op, Op::Png);
  EXPECT_EQ(s[10].path, "out.png");
  EXPECT_EQ(s[11].op, Op::Screen);
  EXPECT_EQ(s[12].op, Op::Close);
}

// The two UTF-8 bytes of the umlaut become one character, so the word gives seven keys; two blanks
// and the digit make ten.
TEST(display_script, TextIsTranslatedToTheCodePage) {
  std::vector<Command> s;
  std::string err;
  ASSERT_TRUE(parse_script("text M\xC3\xBCnchen  2\n", s, err)) << err;
  ASSERT_EQ(s[0].keys.size(), 10u);
  EXPECT_EQ(s[0].keys[1], 0x0081);  // u-umlaut, no key of its own
  EXPECT_EQ(s[0].keys[7], 0x3920);  // both blanks are typed
  EXPECT_EQ(s[0].keys[8], 0x3920);
}

// Each message is compared in full, so changing the wording in the parser means changing this
// table. Some cases have good words or lines before the bad one, to show that nothing of them is
// kept.
TEST(display_script, ErrorsNameTheLine) {
  const std::pair<const char*, const char*> bad[] = {
      {"clik 1 2", "line 1: unknown command \"clik\""},
      {"# ok\nkey", "line 2: key needs a key name"},
      {"key Alt+Q Hyper+X", "line 1: unknown key \"Hyper+X\""},
      {"click 640 10", "line 1: x \"640\" is not 0..639"},
      {"click 10 -1", "line 1: y \"-1\" is not 0..479"},
      {"click 10", "line 1: click takes X Y [BUTTON]"},
      {"click 1 2 thumb", "line 1: unknown button \"thumb\" (left, right or middle)"},
      {"rclick 1 2 right", "line 1: rclick takes X Y"},
      {"move", "line 1: move needs X Y"},
      {"wait", "line 1: wait needs milliseconds 0..3600000"},
      {"wait 3600001", "line 1: wait needs milliseconds 0..3600000"},
      {"wait 99999999999999999999", "line 1: wait needs milliseconds 0..3600000"},
      {"wait 1e3", "line 1: wait needs milliseconds 0..3600000"},
      {"png", "line 1: png needs one file name (without blanks)"},
      {"screen a b", "line 1: screen needs one file name (without blanks)"},
      {"close now", "line 1: close takes nothing"},
      {"text", "line 1: text needs something to type"},
      {"text \xE2\x82\xAC", "line 1: text: character U+20AC has no code page 437 form"},
      {"text \xC3", "line 1: text: malformed UTF-8"},
      {"key Enter\nkey A\0B", "line 2: NUL byte"},
  };
  for (const auto& [text, msg] : bad) {
    std::vector<Command> s;
    std::string err;
    std::string_view t(text);
    // A view made from a C string ends at the first NUL and would miss the very byte under test.
    // The length is therefore given by hand: 10 for the first line with its newline, 5 for "key
    // A", then the NUL and the B, 17 in all.
    if (t.find("\nkey A") != std::string_view::npos) t = std::string_view(text, 17);
    EXPECT_FALSE(parse_script(t, s, err)) << text;
    EXPECT_EQ(err, msg);
    EXPECT_TRUE(s.empty());
  }
  std::vector<Command> s;
  std::string err;
  // The text is one long comment line, which would parse without error; only its length, one byte
  // over the limit, gets it refused.
  EXPECT_FALSE(parse_script(std::string(display::headless::kMaxScriptBytes + 1, '#'), s, err));
  EXPECT_FALSE(display::headless::load_script("/nonexistent/script.txt", s, err));
  EXPECT_NE(err.find("/nonexistent/script.txt"), std::string::npos);
}

// Opens a fresh headless display for each test and closes it afterwards, so no script or pointer
// position is meant to carry over from one test to the next.
class display_playback : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display::open(display::Backend::Headless)); }
  void TearDown() override { display::close(); }
  // The ASSERT needs a function returning void, and it leaves only this helper: the calling test
  // goes on after a failure here.
  void play(const char* text) {
    std::string err;
    ASSERT_TRUE(display::headless::set_script(text, err)) << err;
  }
  std::filesystem::path dir = std::filesystem::temp_directory_path();
};

TEST_F(display_playback, KeysClicksAndTheEnd) {
  play("key Alt+F\nclick 120 45\ndclick\nrclick 5 6\n");
  struct Want {
    EventKind kind;
    std::uint16_t key;
    int x, y;
    std::uint16_t button;
  };
  // A MouseMove comes only where a command names a position, so the dclick without one starts
  // straight with a button event.
  const Want want[] = {
      {EventKind::Key, 0x2100, 0, 0, 0},        {EventKind::MouseMove, 0, 120, 45, 0},
      {EventKind::MouseDown, 0, 120, 45, 1},   {EventKind::MouseUp, 0, 120, 45, 1},
      // The double click right after a click: its first press completes a double click with
      // the click before, and its second starts afresh, as a hand would find.
      {EventKind::DoubleClick, 0, 120, 45, 1}, {EventKind::MouseUp, 0, 120, 45, 1},
      {EventKind::MouseDown, 0, 120, 45, 1},   {EventKind::MouseUp, 0, 120, 45, 1},
      {EventKind::MouseMove, 0, 5, 6, 0},      {EventKind::MouseDown, 0, 5, 6, 2},
      {EventKind::MouseUp, 0, 5, 6, 2},
  };
  for (const auto& w : want) {
    const auto ev = display::wait_event();
    ASSERT_EQ(ev.kind, w.kind);
    EXPECT_EQ(ev.key, w.key);
    // For the key event the position and button in the table are only fillers and are not
    // compared.
    if (w.kind != EventKind::Key) {
      EXPECT_EQ(ev.x, w.x);
      EXPECT_EQ(ev.y, w.y);
      EXPECT_EQ(ev.button, w.button);
    }
  }
  // Used up: a wait with a limit times out, one without asks to close.
  EXPECT_EQ(display::wait_event(100).kind, EventKind::Timeout);
  EXPECT_EQ(display::wait_event().kind, EventKind::Close);
  // Asked again, because the close request has to repeat rather than be given once.
  EXPECT_EQ(display::wait_event().kind, EventKind::Close);
}

// The first press after each long wait must be a plain MouseDown although the pointer has not
// moved; only the second press of the dclick counts as double.
TEST_F(display_playback, WaitsKeepClicksApartAndPassTheTime) {
  play("dclick 10 10\nwait 1000\nclick 10 10\nwait 500\nclick 10 10\nwait 30\nkey Esc\n");
  std::vector<EventKind> kinds;
  display::Event ev;
  const std::uint32_t t0 = display::ticks_ms();
  // Ends on the close request that follows the last line of the script, so the script needs no
  // close of its own.
  for (;;) {
    ev = display::wait_event();
    if (ev.kind == EventKind::Close) break;
    if (ev.kind != EventKind::MouseMove) kinds.push_back(ev.kind);
  }
  // The waits add up to 1000 + 500 + 30 = 1530 ms; more may pass, but not less.
  EXPECT_GE(display::ticks_ms() - t0, 1530u);
  const std::vector<EventKind> want = {EventKind::MouseDown, EventKind::MouseUp, EventKind::DoubleClick,
                                       EventKind::MouseUp,   EventKind::MouseDown, EventKind::MouseUp,
                                       EventKind::MouseDown, EventKind::MouseUp, EventKind::Key};
  EXPECT_EQ(kinds, want);
}

// Time spent in waits that ran out counts towards the script's wait: after twice 300 ms about 400
// are left, which the last limit of 500 covers.
TEST_F(display_playback, AWaitLongerThanTheLimitTimesOut) {
  play("wait 1000\nkey Enter\n");
  EXPECT_EQ(display::wait_event(300).kind, EventKind::Timeout);
  EXPECT_EQ(display::wait_event(300).kind, EventKind::Timeout);
  display::Event ev;
  EXPECT_FALSE(display::poll_event(ev));  // still waiting: the script's time has not passed
  const auto k = display::wait_event(500);
  EXPECT_EQ(k.kind, EventKind::Key);
  EXPECT_EQ(k.key, key::Enter);
}

TEST_F(display_playback, PicturesAndScreenTextShowWhatWasDrawnBefore) {
  const auto png = (dir / "kvdesk_script_test.png").string();
  const auto txt = (dir / "kvdesk_script_test.txt").string();
  const std::string script = "key Enter\npng " + png + "\nscreen " + txt + "\n";
  play(script.c_str());
  // Stops at the key, before the png and screen lines are played; what is drawn next must
  // therefore show up in both files.
  ASSERT_EQ(display::wait_event().kind, EventKind::Key);
  // The program answers the key by drawing; the next wait plays the picture lines.
  display::cell(0, 0).ch = 'K';
  // In code page 437 this is the horizontal box line, U+2500, which the dump must write as the
  // three bytes E2 94 80.
  display::cell(1, 0).ch = 0xC4;
  display::pixel(0, 0) = 15;
  // The picture and screen lines give no event, so this one call plays both and then reports the
  // end of the script.
  EXPECT_EQ(display::wait_event().kind, EventKind::Close);

  std::ifstream in(txt, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::string first = text.substr(0, text.find('\n'));
  // Two characters drawn and 78 blanks make the 80 columns: blanks at the end of a row are kept.
  EXPECT_EQ(first, "K\xE2\x94\x80" + std::string(78, ' '));
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, display::kRows);
  EXPECT_TRUE(std::filesystem::exists(png));
  // Only guards against an empty or cut-off file; the picture itself is not looked at.
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  std::remove(png.c_str());
  std::remove(txt.c_str());
}

TEST(display_script_env, ABadScriptStopsTheDisplayFromOpening) {
  const auto path = (std::filesystem::temp_directory_path() / "kvdesk_bad_script.txt").string();
  {
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before the display opens it.
    std::ofstream(path) << "key Enter\nfly 3\n";
  }
  setenv("KVDESK_SCRIPT", path.c_str(), 1);
  EXPECT_FALSE(display::open(display::Backend::Headless));
  // Searched for rather than compared, as the path of the script stands in the message too.
  EXPECT_NE(display::open_error().find("line 2: unknown command \"fly\""), std::string::npos);
  EXPECT_TRUE(display::script_failed());  // the program can say so instead of "no screen"
  {
    std::ofstream(path) << "key Esc\n";
  }
  // Same variable, same path, better contents: an earlier failure must not stick.
  ASSERT_TRUE(display::open(display::Backend::Headless));
  EXPECT_FALSE(display::script_failed());
  EXPECT_EQ(display::wait_event().key, key::Esc);
  // The environment belongs to the whole process; left set, it would point later tests at a file
  // that is about to be removed.
  unsetenv("KVDESK_SCRIPT");
  display::close();
  std::remove(path.c_str());
}

}  // namespace
