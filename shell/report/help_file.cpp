#include "shell/report/help_file.h"

#include <climits>
#include <cstddef>
#include <utility>

#include "platform/dos/dos_path.h"
#include "process/app_path.h"

namespace {

// The reader takes a line in pieces of at most 99 bytes, as the help file has always been read:
// a longer line is several lines to it. The help texts keep their lines shorter than that.
constexpr std::size_t kPieceMax = 99;
// The index table is a plain matrix; a hostile file naming huge numbers must not make the
// desk try to allocate gigabytes.
constexpr long long kIndexCellsMax = 1 << 22;

// Reads one piece of a line: up to its line end ("\n", "\r\n", not kept) or 99 bytes, whichever
// comes first. `ended` tells whether the piece finishes its line (the line end or the end of the
// file follows it). False at the end of the file when nothing was read.
bool read_line(std::FILE* f, std::string& line, bool& ended) {
  line.clear();
  ended = false;
  int c = 0;
  while (line.size() < kPieceMax) {
    c = std::fgetc(f);
    if (c == EOF) {
      if (line.empty()) return false;
      ended = true;
      break;
    }
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!ended) {
    // A full piece: its line goes on unless the file ends here.
    c = std::fgetc(f);
    if (c == EOF) ended = true; else std::ungetc(c, f);
  }
  if (ended && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool read_line(std::FILE* f, std::string& line) {
  bool ended = false;
  return read_line(f, line, ended);
}

bool is_section_mark(const std::string& line) { return line.size() >= 2 && line[0] == '%' && line[1] == '%'; }
bool is_screen_comment(const std::string& line) { return line.size() >= 2 && line[0] == '.' && line[1] == '!'; }

// A decimal integer as the C library reads "%d": blanks, an optional sign, digits. Values
// beyond 32 bits make the line unreadable rather than wrapping.
bool parse_int(const std::string& s, std::size_t& pos, long long& value) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  std::size_t start = pos;
  long long v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos++] - '0');
    if (v > INT_MAX) return false;
  }
  if (pos == start) return false;
  value = negative ? -v : v;
  return true;
}

// "a,b:c" at the start of an index line.
bool parse_index_line(const std::string& line, long long& a, long long& b, long long& c) {
  if (!line.empty() && line[0] == '!') return false;
  std::size_t pos = 0;
  if (!parse_int(line, pos, a) || pos >= line.size() || line[pos++] != ',') return false;
  if (!parse_int(line, pos, b) || pos >= line.size() || line[pos++] != ':') return false;
  return parse_int(line, pos, c);
}

// The number of a screen start line ".N", or 0 when the line starts no screen.
int screen_start(const std::string& line) {
  if (line.size() < 2 || line[0] != '.') return 0;
  long long n = 0;
  for (std::size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    n = n * 10 + (line[i] - '0');
    if (n > INT_MAX) return 0;
  }
  return static_cast<int>(n);
}

// Reads on from the resume point, noting every screen start, until screen `number` or the end.
bool scan_for(HelpFile& h, int number) {
  if (h.scan_resume < 0 || std::fseek(h.file, h.scan_resume, SEEK_SET) != 0) return false;
  std::string line;
  for (;;) {
    long at = std::ftell(h.file);
    if (!read_line(h.file, line)) {
      h.scan_resume = -1;  // nothing more to learn
      return false;
    }
    int n = screen_start(line);
    if (n > 0 && !h.positions.count(n)) {
      h.positions[n] = at;
      if (n > h.highest_found) h.highest_found = n;
    }
    if (n > 0) {
      h.scan_resume = std::ftell(h.file);
      if (n == number) return true;
    }
  }
}

}  // namespace

std::FILE* hlp_open_along_path() {
  std::string found;
  if (app_find_on_path(kHelpFileName, found) == 0) return nullptr;
  auto host = dos::host_path(found, dos::Resolve::Existing);
  return host ? std::fopen(host->c_str(), "rb") : nullptr;
}

int hlp_load(HelpFile& h, std::FILE* file, int limit) {
  h = HelpFile{};
  if (file == nullptr || limit <= 0) return kHlpBadArguments;
  h.file = file;
  h.text_limit = limit;
  if (std::fseek(file, 0, SEEK_SET) != 0) return kHlpNoIndex;

  std::string line;
  bool marked = false;
  while (read_line(file, line)) {
    if (is_section_mark(line)) {
      marked = true;
      break;
    }
  }
  if (!marked) return kHlpNoIndex;
  long index_start = std::ftell(file);

  // First pass: the table's size, and whether the index is closed at all.
  long long a_max = 0, b_max = 0;
  bool closed = false;
  while (read_line(file, line)) {
    if (is_section_mark(line)) {
      closed = true;
      break;
    }
    long long a = 0, b = 0, c = 0;
    if (!parse_index_line(line, a, b, c)) continue;
    if (a > a_max) a_max = a;
    if (b > b_max) b_max = b;
  }
  if (!closed) return kHlpNoIndex;
  h.first_screen = std::ftell(file);
  if (a_max * (b_max + 1) > kIndexCellsMax) return kHlpNoMemory;
  h.a_max = static_cast<int>(a_max);
  h.b_max = static_cast<int>(b_max);
  h.index.assign(static_cast<std::size_t>(a_max * (b_max + 1)), 0);

  // Second pass: fill it in.
  if (std::fseek(file, index_start, SEEK_SET) != 0) return kHlpNoIndex;
  while (read_line(file, line) && !is_section_mark(line)) {
    long long a = 0, b = 0, c = 0;
    if (!parse_index_line(line, a, b, c)) continue;
    if (a < 1 || a > a_max || b < 0 || b > b_max) continue;
    h.index[static_cast<std::size_t>((a - 1) * (b_max + 1) + b)] = static_cast<std::int32_t>(c);
  }
  h.scan_resume = h.first_screen;
  return kHlpLoaded;
}

int hlp_lookup(const HelpFile& h, int help, int field) {
  if (help < 1 || help > h.a_max) return 0;
  const std::size_t row = static_cast<std::size_t>(help - 1) * static_cast<std::size_t>(h.b_max + 1);
  std::int32_t screen = 0;
  if (field >= 1 && field <= h.b_max) screen = h.index[row + static_cast<std::size_t>(field)];
  if (screen < 1) screen = h.index[row];
  return screen < 1 ? 0 : static_cast<int>(screen);
}

bool hlp_read_screen(HelpFile& h, int number, HelpScreen& out) {
  if (h.file == nullptr || number < 1) return false;
  if (h.last.number == number) {
    out = h.last;
    return true;
  }
  if (!h.positions.count(number)) {
    if (number <= h.highest_found || !scan_for(h, number)) return false;
  }
  if (std::fseek(h.file, h.positions[number], SEEK_SET) != 0) return false;

  HelpScreen s;
  s.number = number;
  std::string line;
  read_line(h.file, line);  // the start line itself
  bool have_title = false;
  bool ended = false;
  while (read_line(h.file, line, ended)) {
    if (is_screen_comment(line)) continue;
    if (!line.empty() && line[0] == '.') break;  // the next screen (or an end mark)
    if (!have_title) {
      s.title = line;  // one piece: at most 99 characters
      have_title = true;
      continue;
    }
    const std::size_t add = line.size() + (ended ? 1 : 0);
    if (s.text.size() + add >= static_cast<std::size_t>(h.text_limit)) break;
    s.text += line;
    if (ended) s.text += '\n';
  }
  h.last = s;
  out = std::move(s);
  return true;
}

bool hlp_find(HelpFile& h, int help, int field, HelpScreen& out) {
  int screen = hlp_lookup(h, help, field);
  return screen > 0 && hlp_read_screen(h, screen, out);
}

HelpFile& hlp_state() {
  static HelpFile state;
  return state;
}

int hlp_start(int limit) {
  hlp_stop();
  std::FILE* f = hlp_open_along_path();
  if (f == nullptr) return -1;
  int rc = hlp_load(hlp_state(), f, limit);
  if (rc != kHlpLoaded) {
    std::fclose(f);
    hlp_state() = HelpFile{};
  }
  return rc;
}

void hlp_stop() {
  HelpFile& h = hlp_state();
  if (h.file != nullptr) std::fclose(h.file);
  h = HelpFile{};
}

bool hlp_lookup_text(int help, int field, std::string& title, std::string& text) {
  HelpScreen s;
  if (!hlp_find(hlp_state(), help, field, s)) return false;
  title = s.title;
  text = s.text;
  return true;
}
