#include "shell/msg_note.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "process/app_process.h"
#include "shell/msg_library.h"

namespace {

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads up to three digits; longer widths are clamped so a hostile text cannot ask for a
// huge field.
int read_number(const std::string& f, std::size_t& i) {
  int v = 0;
  while (i < f.size() && is_digit(f[i])) {
    if (v < 200) v = v * 10 + (f[i] - '0');
    ++i;
  }
  return v > 200 ? 200 : v;
}

}  // namespace

std::string msg_format(const std::string& f, const MsgArg* args, int count) {
  std::string out;
  int next = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    const std::size_t start = i++;
    if (i < f.size() && f[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::string spec = "%";
    while (i < f.size() && is_flag(f[i])) spec += f[i++];
    if (i < f.size() && is_digit(f[i])) spec += std::to_string(read_number(f, i));
    if (i < f.size() && f[i] == '.') {
      ++i;
      spec += '.';
      spec += std::to_string(read_number(f, i));
    }
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l')) ++i;  // the values carry their size
    // (strchr would also find a NUL of the text, as the end of its set.)
    if (i >= f.size() || f[i] == '\0' || !std::strchr("diuxXcs", f[i])) {
      // Not a conversion this formatter knows: copy it as it stands.
      out.append(f, start, i - start);
      continue;
    }
    const char conv = f[i++];
    // A conversion without a value shows nothing.
    const MsgArg arg = next < count ? args[next] : MsgArg("");
    if (next < count) ++next;
    char buffer[512];
    if (conv == 's' || (arg.is_text && conv != 'c')) {
      std::string s = spec + 's';
      std::snprintf(buffer, sizeof buffer, s.c_str(), arg.is_text ? arg.text : "");
      if (!arg.is_text) {
        // An integer where a text was expected: shown in decimal.
        std::string num = std::to_string(arg.value);
        std::snprintf(buffer, sizeof buffer, s.c_str(), num.c_str());
      }
    } else if (conv == 'c') {
      std::string s = spec + 'c';
      const int ch = arg.is_text ? static_cast<unsigned char>(arg.text[0])
                                 : static_cast<int>(arg.value & 0xFF);
      std::snprintf(buffer, sizeof buffer, s.c_str(), ch == 0 ? ' ' : ch);
    } else {
      std::string s = spec + 'l' + conv;
      if (conv == 'd' || conv == 'i') {
        std::snprintf(buffer, sizeof buffer, s.c_str(), arg.value);
      } else {
        // Unsigned forms show the value as the 16-bit word the desk passes.
        std::snprintf(buffer, sizeof buffer, s.c_str(),
                      static_cast<unsigned long>(static_cast<std::uint16_t>(arg.value)));
      }
    }
    out += buffer;
  }
  return out;
}

void msg_collapse_blanks(char* text) {
  if (!text) return;
  char* to = text;
  for (const char* from = text; *from; ++from) {
    if (*from == ' ' && to > text && to[-1] == ' ') continue;
    *to++ = *from;
  }
  *to = '\0';
}

int msg_add_note_line(int kind, int number, MsgArg a, MsgArg b, MsgArg c, int count,
                      char** list) {
  if (!list || count < 0) return count;
  std::string text = msg_text_trimmed(number, kMsgSlotText);
  if (kind == 3) {
    const MsgArg args[] = {a, b};
    text = msg_format(text, args, 2);
  } else if (kind == 4) {
    const MsgArg args[] = {c, a, b};
    text = msg_format(text, args, 3);
  } else {
    // Compared as it will be stored: the stored lines have their blanks collapsed, so the raw
    // text of a message with double blanks would never find itself.
    text.resize(std::strlen(text.c_str()));
    std::vector<char> collapsed(text.begin(), text.end());
    collapsed.push_back('\0');
    msg_collapse_blanks(collapsed.data());
    text = collapsed.data();
    for (int i = 0; i < count; ++i) {
      if (list[i] && std::strncmp(list[i], text.c_str(), text.size()) == 0) return count;
    }
  }
  // A text with a NUL inside ends there, as it would on the screen.
  text.resize(std::strlen(text.c_str()));
  if (text.size() > 0xFFFE) text.resize(0xFFFE);
  char* line = static_cast<char*>(mem_alloc_or_exit(static_cast<std::uint16_t>(text.size() + 1)));
  std::memcpy(line, text.c_str(), text.size() + 1);
  msg_collapse_blanks(line);
  list[count] = line;
  list[count + 1] = nullptr;
  return count + 1;
}

int msg_free_note_lines(int count, char** list) {
  if (!list) return 0;
  for (int i = count - 1; i >= 0; --i) {
    std::free(list[i]);
    list[i] = nullptr;
  }
  return 0;
}
