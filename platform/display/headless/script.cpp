/*
 * Turns script text into a list of Commands, refusing the whole script at the first bad line.
 * load_script reads a file into memory and hands it to parse_script, which cuts it into lines and
 * gives each one to a fresh LineParser; a line adds one Command or none. The error string is
 * shared by all three and is built from the inside out: the line parser writes "line N: ..." and
 * load_script puts the path in front.
 */
#include "platform/display/headless/script.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/display/cp437.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"

namespace display::headless {
namespace {

// The words are views into s, so they last only as long as the text behind it; what a Command
// keeps is copied out of them.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    // Trailing blanks bring i to the end with j equal to it, so no empty word is added.
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

bool number(std::string_view w, long max, long& out) {
  long v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // The whole word must be used up: "1e3" stops at the e and is refused. Digits too many for a
  // long set ec. On refusal out keeps its old value.
  if (ec != std::errc() || p != w.data() + w.size() || v < 0 || v > max) return false;
  out = v;
  return true;
}

struct LineParser {
  int line;
  std::string& error;

  // The result is false in every case, so a caller can report and leave in one return statement.
  bool fail(const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  bool button_of(std::string_view w, std::uint16_t& b) {
    if (w == "left") b = kLeft;
    else if (w == "right") b = kRight;
    else if (w == "middle") b = kMiddle;
    else return fail("unknown button \"" + std::string(w) + "\" (left, right or middle)");
    return true;
  }

  // [X Y] and, when allowed, [BUTTON] after the command word.
  bool position(const std::vector<std::string_view>& w, Command& c, bool with_button, bool required) {
    // w[0] is the command word, so w must not be empty; n counts only what follows it.
    const std::size_t n = w.size() - 1;
    const std::size_t most = with_button ? 3 : 2;
    // An X without a Y (n == 1) is refused even where the position is optional.
    if (n > most || n == 1 || (required && n == 0))
      return fail(std::string(w[0]) + (required ? " needs X Y" : " takes X Y") +
                  (with_button ? " [BUTTON]" : ""));
    if (n >= 2) {
      long x = 0, y = 0;
      if (!number(w[1], kWidth - 1, x)) return fail("x \"" + std::string(w[1]) + "\" is not 0..639");
      if (!number(w[2], kHeight - 1, y)) return fail("y \"" + std::string(w[2]) + "\" is not 0..479");
      // Without coordinates this is skipped and x and y keep their -1.
      c.x = int(x), c.y = int(y);
    }
    if (n == 3 && !button_of(w[3], c.button)) return false;
    return true;
  }

  bool parse(std::string_view text, std::vector<Command>& out) {
    // The rest of a "text" line is taken as it stands, blanks included.
    std::size_t lead = 0;
    while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
    text.remove_prefix(lead);
    // The line counts as good but adds no command. Past this point the text starts with a
    // non-blank, so w[0] below exists.
    if (text.empty() || text[0] == '#') return true;
    const auto w = split_words(text);
    const std::string_view cmd = w[0];
    Command c;
    c.line = line;
    using Op = Command::Op;
    if (cmd == "key") {
      c.op = Op::Key;
      if (w.size() < 2) return fail("key needs a key name");
      for (std::size_t i = 1; i < w.size(); ++i) {
        auto k = key::parse_name(w[i]);
        if (!k) return fail("unknown key \"" + std::string(w[i]) + "\"");
        c.keys.push_back(*k);
      }
    } else if (cmd == "text") {
      c.op = Op::Text;
      // cmd matched, so the first four bytes are the command word and the rest starts right behind
      // it.
      std::string_view rest = text.substr(4);
      // Only one separator goes; with two blanks after the command word, the second is typed.
      if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
      std::string bytes, why;
      if (!cp437::from_utf8(rest, bytes, why)) return fail("text: " + why);
      if (bytes.empty()) return fail("text needs something to type");
      for (char ch : bytes) {
        // Where char is signed, a byte such as 0x81 would be negative and fail the test for
        // control characters below.
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x20) return fail("text: control characters cannot be typed; use key");
        c.keys.push_back(key::of_char(b));
      }
    } else if (cmd == "click" || cmd == "press" || cmd == "release") {
      c.op = cmd == "click" ? Op::Click : cmd == "press" ? Op::Press : Op::Release;
      if (!position(w, c, true, false)) return false;
    } else if (cmd == "rclick") {
      c.op = Op::Click;
      // Set beforehand, and it stays: without with_button, position refuses a third argument.
      c.button = kRight;
      if (!position(w, c, false, false)) return false;
    } else if (cmd == "dclick") {
      c.op = Op::DoubleClick;
      if (!position(w, c, false, false)) return false;
    } else if (cmd == "move") {
      c.op = Op::Move;
      if (!position(w, c, false, true)) return false;
    } else if (cmd == "wait") {
      c.op = Op::Wait;
      long ms = 0;
      if (w.size() != 2 || !number(w[1], long(kMaxWaitMs), ms))
        return fail("wait needs milliseconds 0.." + std::to_string(kMaxWaitMs));
      c.ms = std::uint32_t(ms);
    } else if (cmd == "png" || cmd == "screen") {
      c.op = cmd == "png" ? Op::Png : Op::Screen;
      if (w.size() != 2) return fail(std::string(cmd) + " needs one file name (without blanks)");
      c.path = std::string(w[1]);
    } else if (cmd == "close") {
      c.op = Op::Close;
      if (w.size() != 1) return fail("close takes nothing");
    } else {
      return fail("unknown command \"" + std::string(cmd) + "\"");
    }
    // Reached only when the whole line was good, so a refused line never leaves a half-filled
    // command.
    out.push_back(std::move(c));
    return true;
  }
};

}  // namespace

bool parse_script(std::string_view text, std::vector<Command>& out, std::string& error) {
  // Emptied before any check, so every refusal below leaves no commands behind.
  out.clear();
  if (text.size() > kMaxScriptBytes) {
    error = "script longer than " + std::to_string(kMaxScriptBytes) + " bytes";
    return false;
  }
  int line = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++line;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    // For a last line without a newline this goes one past the size and ends the loop; a final
    // newline does not start another line.
    pos = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.find('\0') != std::string_view::npos) {
      error = "line " + std::to_string(line) + ": NUL byte";
      out.clear();
      return false;
    }
    LineParser p{line, error};
    if (!p.parse(l, out)) {
      // Drops the commands of the good lines before this one as well.
      out.clear();
      return false;
    }
  }
  return true;
}

bool load_script(const std::string& path, std::vector<Command>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read script " + path;
    return false;
  }
  std::string text;
  char buf[4096];
  // The last, short block makes read fail but still has a count, so gcount keeps its bytes from
  // being lost.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, std::size_t(in.gcount()));
    // Checked after each block, so a huge file is given up at most one buffer past the limit.
    if (text.size() > kMaxScriptBytes) {
      error = "script " + path + " is longer than " + std::to_string(kMaxScriptBytes) + " bytes";
      return false;
    }
  }
  // The loop ends the same way at the end of the file and on a read error; bad() tells the two
  // apart.
  if (in.bad()) {
    error = "cannot read script " + path;
    return false;
  }
  if (!parse_script(text, out, error)) {
    error = "script " + path + " " + error;
    return false;
  }
  return true;
}

}  // namespace display::headless
