// The message catalogue: its parser, the library kvtool builds from it, and the rule that every
// message number the code uses has a text.
//
// A message number "used in the code" is one the scan below recognises in the sources outside
// the tests (comments and string literals are skipped):
//   - the first argument of msg_text, msg_text_trimmed, dlg_message_number, dlg_yes_no_number
//     and rpt_put_message;
//   - the second argument of msg_add_note_line and dlg_field_message;
//   - every argument of dlg_note after the mode, up to the -1 end mark;
//   - the value assigned to the status word, `app_status() = N;`, from 100 up, except the
//     program-switch requests 2000..2999, which are no messages.
// The number may be written as a literal (negated for left alignment) or as a named constant
// defined with `constexpr <type> kName = N;` anywhere in the sources. Code that means to show
// a message by number passes it in one of these ways so that this check sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"
#include "shell/msg_test_util.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the "\r\n" line ends as they are in the file. A file that cannot be opened
// reads as an empty string, so callers have to check the content themselves.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blanks out comments and string and character literals, keeping the line structure.
std::string strip_comments_and_strings(const std::string& src) {
  std::string out = src;
  std::size_t i = 0;
  while (i < out.size()) {
    if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      std::size_t end = out.find("*/", i + 2);
      end = end == std::string::npos ? out.size() : end + 2;
      for (; i < end; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
    } else if (out[i] == '"' || out[i] == '\'') {
      // The quotes stay and only what lies between them is blanked, so a literal still stands as
      // one argument but never reads as a number or a call.
      const char q = out[i++];
      // Stopping at the line end keeps an unpaired quote from blanking the lines below it.
      while (i < out.size() && out[i] != q && out[i] != '\n') {
        // A backslash is blanked together with the character after it, so an escaped quote does
        // not end the literal early.
        if (out[i] == '\\' && i + 1 < out.size()) out[i++] = ' ';
        out[i++] = ' ';
      }
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

// One message number found in a source; `where` holds the source name and the call, for the
// failure text.
struct Use {
  int number;
  std::string where;
};

// The message numbers one (stripped) source uses, constants resolved through `constants`.
std::vector<Use> message_uses(const std::string& code, const std::map<std::string, long>& constants,
                              const std::string& name) {
  std::vector<Use> uses;
  auto resolve = [&](std::string token, const std::string& call) {
    // The patterns allow blanks between the minus sign and the number, so they go first: "- 572"
    // becomes "-572".
    token.erase(std::remove_if(token.begin(), token.end(), ::isspace), token.end());
    bool negative = !token.empty() && token[0] == '-';
    // The sign only selects left alignment. The text is stored under the positive number, so -7146
    // counts as a use of 7146.
    if (negative) token.erase(0, 1);
    long v;
    if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0]))) {
      // Base 10 is given explicitly so that a number with leading zeros is not taken as octal.
      v = std::strtol(token.c_str(), nullptr, 10);
    } else if (auto it = constants.find(token); it != constants.end()) {
      v = it->second;
    } else {
      return;  // a variable: its value is not known here
    }
    (void)negative;
    uses.push_back({static_cast<int>(v), name + ": " + call});
  };
  // The argument must be a single word followed by a comma or closing parenthesis. That passes
  // over declarations such as `msg_text(int number, ...)` as well as computed arguments.
  static const std::regex first(
      R"(\b(msg_text|msg_text_trimmed|dlg_message_number|dlg_yes_no_number|rpt_put_message)\s*\(\s*(-?\s*\w+)\s*[,)])");
  // The skipped first argument may hold no comma or parenthesis; otherwise the word captured next
  // might not be the second argument.
  static const std::regex second(R"(\b(msg_add_note_line|dlg_field_message)\s*\(\s*[^,()]+,\s*(-?\s*\w+)\s*[,)])");
  // Captures everything after the mode as one piece, leading comma included. Each of those
  // arguments must be a plain number or name for the call to match.
  static const std::regex note(R"(\bdlg_note\s*\(\s*[^,()]+((?:,\s*-?\s*\w+)+)\s*\))");
  // The semicolon is required straight after the value, and a comparison with `==` does not match
  // either.
  static const std::regex status(R"(\bapp_status\s*\(\s*\)\s*=\s*(-?\s*\w+)\s*;)");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), first); it != std::sregex_iterator(); ++it) {
    resolve((*it)[2], (*it)[1]);
  }
  for (auto it = std::sregex_iterator(code.begin(), code.end(), second); it != std::sregex_iterator(); ++it) {
    resolve((*it)[2], (*it)[1]);
  }
  for (auto it = std::sregex_iterator(code.begin(), code.end(), note); it != std::sregex_iterator(); ++it) {
    std::string list = (*it)[1];
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
      item.erase(std::remove_if(item.begin(), item.end(), ::isspace), item.end());
      // The captured list starts with a comma, so its first item is empty: ", 8522, 8523, -1"
      // splits into "", "8522", "8523" and "-1".
      if (item.empty()) continue;
      // This has to come before resolve, which would drop the sign and record the end mark as
      // message 1.
      if (item == "-1") break;
      resolve(item, "dlg_note");
    }
  }
  for (auto it = std::sregex_iterator(code.begin(), code.end(), status); it != std::sregex_iterator(); ++it) {
    // resolve adds nothing for a variable. Without the size check, back() would then be a use
    // found earlier, and the range test below could remove it.
    const std::size_t before = uses.size();
    resolve((*it)[1], "app_status");
    if (uses.size() > before) {
      const int n = uses.back().number;
      // Of the values 760, 2004 and 0, only 760 stays.
      if (n < 100 || (n >= 2000 && n <= 2999)) uses.pop_back();
    }
  }
  return uses;
}

// Collects only constants whose name starts with k and whose value is a plain decimal number. One
// defined by an expression is left out, and its uses are then passed over like those of a
// variable.
std::map<std::string, long> constants_of(const std::string& code) {
  std::map<std::string, long> c;
  static const std::regex def(R"(\bconstexpr\s+[\w:]+\s+(k\w+)\s*=\s*(\d+)\s*;)");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), def); it != std::sregex_iterator(); ++it) {
    c[(*it)[1]] = std::strtol((*it)[2].str().c_str(), nullptr, 10);
  }
  return c;
}

TEST(MsgCatalogueScan, RecognisesTheWaysCodeNamesAMessage) {
  const std::string code = strip_comments_and_strings(R"src(
    inline constexpr std::int16_t kNoRoute = 8501;
    msg_text(-572, buf, 80);  msg_text( 3 , t, 80);  msg_text(n, t, 80);
    msg_text_trimmed(kNoRoute, 80);
    dlg_message_number(613); dlg_yes_no_number(-7146);
    count = msg_add_note_line(3, 7624, id, stop, 0, count, list);
    dlg_field_message(form, 7128);
    dlg_note(1, 8522, 8523, kNoRoute, -1);
    app_status() = 760; app_status() = 2004; app_status() = 0; app_status() = kNoRoute;
    // msg_text(1111, x, 1) in a comment
    const char* s = "dlg_message_number(2222)";
  )src");
  // A multiset, because repeated uses count: kNoRoute is passed to msg_text_trimmed and dlg_note
  // and assigned to the status word, so 8501 must appear three times. The variable n, 2004, 0, the
  // end mark, and the numbers in the comment and the string must not appear.
  std::multiset<int> found;
  for (const Use& u : message_uses(code, constants_of(code), "t")) found.insert(u.number);
  EXPECT_EQ(found, (std::multiset<int>{572, 3, 8501, 613, 7146, 7624, 7128, 8522, 8523, 8501,
                                       760, 8501}));
}

// A faulty line gives one error and no entry, while the good lines around it are still read: with
// message 1 given twice among three lines, two entries remain. The cases also fix the limit at 92
// characters and accept "\r\n" and a last line without a line end.
TEST(MsgCatalogueParse, FaultsAreReportedByLine) {
  struct Case {
    std::string source;
    std::vector<std::string> errors;
    int entries;
  } cases[] = {
      {"0000 10.0*09/29/95*\n# a comment\n\n0572 Write failed.\r\n0010\n", {}, 3},
      {"572 Short number\n", {"line 1: expected four digits, a blank and the text"}, 0},
      {"05720Text\n", {"line 1: expected four digits, a blank and the text"}, 0},
      {"0001 a\n0002 b\n0001 c\n", {"line 3: message 1 was already given on line 1"}, 2},
      {"0003 " + std::string(93, 'x') + "\n", {"line 1: message 3 has 93 characters, at most 92 fit"}, 0},
      {"0004 " + std::string(92, 'x'), {}, 1},
      {"0005 tab\there\n", {"line 1: message 5 holds a character that is not printable ASCII"}, 0},
  };
  for (const Case& c : cases) {
    const MsgCatalogue cat = msg_catalogue_parse(c.source);
    EXPECT_EQ(cat.errors, c.errors) << c.source;
    EXPECT_EQ(static_cast<int>(cat.entries.size()), c.entries) << c.source;
  }
}

// The shipped catalogue and the library the build made from it.
class MsgShipped : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue_ = msg_catalogue_parse(slurp(fs::path(KV_SOURCE_DIR) / "data/kvdef/messages.txt"));
    // Checked before opening, because a failed open ends the whole process through app_fatal_exit
    // instead of failing this test.
    ASSERT_TRUE(fs::exists(fs::path(KV_PROGDATA_DIR) / "KVDEF.LIB")) << "KVDEF.LIB not built";
    // The drive must be mapped first, since the library is opened by its DOS path.
    ASSERT_TRUE(dos::set_drive('D', KV_PROGDATA_DIR));
    msg_library_open_close("D:\\KVDEF.LIB");
  }
  // GoogleTest calls this even when SetUp stopped early; closing a library that is not open does
  // nothing.
  void TearDown() override { msg_library_open_close(""); }
  MsgCatalogue catalogue_;
};

TEST_F(MsgShipped, CatalogueIsCleanAndTheLibraryHoldsEveryText) {
  EXPECT_EQ(catalogue_.errors, std::vector<std::string>{});
  ASSERT_FALSE(catalogue_.entries.empty());
  for (const MsgEntry& e : catalogue_.entries) {
    // For a text of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, which
    // gives an empty string.
    std::string trimmed = e.text.substr(0, e.text.find_last_not_of(' ') + 1);
    if (trimmed.empty()) trimmed = "";
    // A message missing from the library would come back as "Error nnnn" and so fail the
    // comparison.
    EXPECT_EQ(msg_text_trimmed(e.number, kMsgTextMax), trimmed) << e.number;
  }
  EXPECT_EQ(msg_text_trimmed(0, 14), "10.0*09/29/95*");
  // msg_text fills exactly the given width and adds no terminator, so the string is sized
  // beforehand.
  std::string settings(7, ' ');
  msg_text(1, settings.data(), 7);
  EXPECT_NE(settings[0], 'U');
  // No 'R' after the letter means that all six write flags are set to writable.
  EXPECT_EQ(settings.substr(1).find('R'), std::string::npos);
  // rfind from position 0 tests only the start of the text, so this requires messages 3, 4 and 7
  // to exist.
  for (int n : {3, 4, 7}) EXPECT_NE(msg_text_trimmed(n, 80).rfind("Error", 0), 0u) << n;
  // Characters 3 to 6 of message 7 must be four digits. substr throws if the text is shorter than
  // three characters, which fails the test as well.
  const std::string year = msg_text_trimmed(7, 79).substr(3, 4);
  EXPECT_TRUE(year.size() == 4 && std::all_of(year.begin(), year.end(), ::isdigit)) << year;
}

TEST_F(MsgShipped, EveryMessageTheCodeUsesHasAText) {
  std::set<int> known;
  for (const MsgEntry& e : catalogue_.entries) known.insert(e.number);
  std::vector<std::pair<fs::path, std::string>> sources;
  // Filled from all sources before the first one is scanned, because a constant may be defined in
  // a file visited after the one that uses it.
  std::map<std::string, long> constants;
  const fs::path root(KV_SOURCE_DIR);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name.rfind('.', 0) == 0)) {
      // Keeps the walk out of build trees and dot directories; `continue` alone would skip only
      // the directory entry and still descend into it.
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    if (name.find("_test") != std::string::npos) continue;  // tests use numbers of their own
    std::string code = strip_comments_and_strings(slurp(it->path()));
    auto c = constants_of(code);
    constants.insert(c.begin(), c.end());
    sources.emplace_back(fs::relative(it->path(), root), std::move(code));
  }
  int uses = 0;
  for (const auto& [path, code] : sources) {
    for (const Use& u : message_uses(code, constants, path.string())) {
      ++uses;
      EXPECT_TRUE(known.count(u.number)) << "message " << u.number << " has no text (" << u.where
                                         << ")";
    }
  }
  // If the patterns or the source root stopped matching anything, the loop above would pass
  // without checking a single number.
  EXPECT_GT(uses, 0);
}

// kvtool kvdef, run as the build runs it.
class KvdefTool : public msgtest::MsgLib {
 protected:
  // Returns what std::system gives, which callers compare only with 0. The arguments pass through
  // the shell unquoted, so paths must not contain blanks. Error output is captured too, and each
  // run overwrites the capture of the one before.
  int kvtool(const std::string& args, std::string* out = nullptr) {
    const std::string capture = dir_.path() + "/out.txt";
    const std::string cmd = std::string(KV_BINARY_DIR) + "/tools/kvtool/kvtool " + args + " >" +
                            capture + " 2>&1";
    const int rc = std::system(cmd.c_str());
    if (out) *out = slurp(capture);
    return rc;
  }
};

TEST_F(KvdefTool, BuildsAndDumpsALibrary) {
  const std::string src = dir_.write("m.txt", "0000 10.0*09/29/95*\n0572 Write failed.\n0007 x\n");
  ASSERT_EQ(kvtool("kvdef build " + src + " " + host()), 0);
  std::string out;
  ASSERT_EQ(kvtool("kvdef dump " + host(), &out), 0);
  // The source gives 0572 before 0007, but the dump lists the messages in ascending order of
  // number.
  EXPECT_EQ(out, "0000 10.0*09/29/95*\n0007 x\n0572 Write failed.\n");
  // Reads the result back through the desk's own library code, not only through the tool that
  // wrote it.
  msg_library_open_close("T:\\TEST.LIB");
  EXPECT_EQ(msg_text_trimmed(572, 80), "Write failed.");
}

// The three catalogues hold a repeated number, a malformed line and a text one character too long.
// Each must fail, name the line and leave no library file at the target path.
TEST_F(KvdefTool, RefusesBadCataloguesAndWritesNothing) {
  const std::string bad[] = {"0001 a\n0001 b\n", "x\n", "0002 " + std::string(93, 'y') + "\n"};
  for (const std::string& text : bad) {
    const std::string src = dir_.write("bad.txt", text);
    std::string out;
    EXPECT_NE(kvtool("kvdef build " + src + " " + host(), &out), 0) << text;
    EXPECT_NE(out.find("line "), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(host())) << text;
  }
  std::string out;
  // A source or library that does not exist, and a call without a subcommand, must also end with a
  // nonzero status.
  EXPECT_NE(kvtool("kvdef build " + dir_.path() + "/missing.txt " + host(), &out), 0);
  EXPECT_NE(kvtool("kvdef dump " + dir_.path() + "/missing.lib", &out), 0);
  EXPECT_NE(kvtool("kvdef", &out), 0);
}

}  // namespace
