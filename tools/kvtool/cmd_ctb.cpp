// kvtool ctb: the code tables of an environment, one entry a line, through the desk's own
// code-table engine.
//   ctb dump ENV [TABLE]   the entries of one table (digit 0..7) or of all, fields split by '|';
//                          a damaged table (count, blank, repeated or unordered keys) is warned
//                          of on stderr and the status is 1
//   ctb put ENV TABLE [IN] replaces a table by the entries of the lines (stdin or IN); fields left
//                          off at the end of a line take the values a table window gives a new entry
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "locations/ctb_table.h"
#include "records/kf.h"
#include "tools/kvtool/kvtool.h"

namespace {

// Converts the fixed-width binary entries of the code tables to '|'-separated text and back,
// steered by one column description per table. show and parse are the two directions for a single
// field; dump_one and cmd_put run them over whole entries. ctb_table does the work on the tables,
// with a letter choosing the operation, and what it loads stays behind between calls, so both
// commands send 'f' before they start on a table and again when done. A put parses and checks its
// complete input before it opens the environment, so a bad line leaves the table as it was.
enum class T { Text, Char, I16, I32, U8, Hex, Class };  // Class: 0..99, or X (32000)

// One field of an entry, placed by byte offset. Text, Char and Hex use width as their byte count,
// while the numeric types copy a fixed 1, 2 or 4 bytes whatever width says, so the two must agree.
// Columns may leave gaps: in table 2 byte 3 belongs to none, and a put leaves it blank.
struct Col {
  const char* name;
  int offset;
  int width;
  T type;
  // Goes through parse like typed text, so it must satisfy the column's own type and range.
  const char* fresh;  // the value of a new entry
  // Tested by put alone; a dump prints a stored value outside the range as it is.
  long lo = 0, hi = -1;  // the range the table window allows; none when hi < lo
};

// The order of cols is the order of the fields in a line, for dump and put alike, so moving a
// column changes the text format.
struct Table {
  char digit;
  const char* title;
  std::vector<Col> cols;
};

// Built by a function because the class and load columns are runs of equal fields whose offsets
// are computed.
std::vector<Col> trailer_cols() {
  std::vector<Col> c = {{"code", 0, 3, T::Text, ""},       {"description", 4, 16, T::Text, ""},
                        {"weight", 22, 4, T::I32, "0", 0, 99999},    {"volume", 26, 2, T::I16, "0", 0, 9999},
                        {"pallets", 28, 2, T::I16, "0", 0, 999},   {"overhead", 30, 2, T::I16, "0", 0, 99}};
  static const char* cls[9] = {"class1", "class2", "class3", "class4", "class5", "class6", "class7", "class8", "class9"};
  // class1 lies at byte 32 and class9 at 32 + 2 * 8 = 48, so the run ends at byte 49, just before
  // tractor.
  for (int k = 0; k < 9; ++k) c.push_back({cls[k], 32 + 2 * k, 2, T::Class, "0"});
  c.push_back({"tractor", 50, 3, T::Text, ""});
  c.push_back({"assign", 53, 1, T::U8, "1", 1, 99});
  c.push_back({"basis", 54, 3, T::Text, ""});
  c.push_back({"gtl", 58, 2, T::I16, "100", 100, 150});
  static const char* load[8] = {"load2", "load3", "load4", "load5", "load6_10", "load11_15", "load16_20", "load21"};
  // load2 lies at byte 60 and load21 at 60 + 2 * 7 = 74.
  for (int k = 0; k < 8; ++k) c.push_back({load[k], 60 + 2 * k, 2, T::I16, "0", 0, 100});
  return c;
}

// Built at the first call and kept until the program ends. The pointers table_of returns point
// into this one vector, and cmd_dump relies on that when it compares addresses.
const std::vector<Table>& tables() {
  static const std::vector<Table> t = {
      {'0', "key assignments", {{"key", 0, 9, T::Text, ""}, {"command", 9, 8, T::Text, ""}}},
      {'1', "time zones", {{"code", 0, 3, T::Text, ""}, {"description", 3, 20, T::Text, ""}, {"minutes", 24, 2, T::I16, "0", -1440, 1440}}},
      {'2', "trailer types", trailer_cols()},
      {'3', "order classes", {{"code", 0, 3, T::Text, ""}, {"rest", 3, 56, T::Hex, ""}}},
      {'4', "route classes",
       {{"class", 0, 1, T::Text, ""}, {"description", 1, 20, T::Text, ""}, {"consolidate", 21, 1, T::Char, "N"},
        {"split", 22, 1, T::Char, "N"}, {"split_by", 23, 1, T::Char, "P"}, {"pallet_mix", 24, 1, T::U8, "0", 0, 1},
        {"position", 25, 1, T::Char, "A"}, {"pallet_stack", 26, 2, T::I16, "0", 0, 99}, {"boundary", 28, 2, T::I16, "90", 0, 999}}},
      {'5', "zone compatibility",
       {{"code", 0, 3, T::Text, ""}, {"description", 3, 20, T::Text, ""}, {"mix_limit", 24, 2, T::I16, "0", 0, 32767},
        {"zones", 26, 30, T::Text, ""}, {"layover", 56, 1, T::Char, "N"}}},
      {'6', "tractor types",
       {{"code", 0, 3, T::Text, ""}, {"description", 3, 20, T::Text, ""}, {"max_strings", 24, 2, T::I16, "1", 1, 999},
        {"reload", 26, 1, T::Char, "N"}}},
      {'7', "reserved", {{"code", 0, 3, T::Text, ""}, {"rest", 3, 37, T::Hex, ""}}},
  };
  return t;
}

// Null for an argument that is not exactly one known digit, such as "", "8" or "12".
const Table* table_of(const std::string& arg) {
  if (arg.size() != 1) return nullptr;
  for (const Table& t : tables())
    if (t.digit == arg[0]) return &t;
  return nullptr;
}

// Closes the file on every early return. cmd_put closes by hand to see the result and then sets f
// to null, which keeps the destructor from closing a second time.
struct FileCloser {
  KeyedFile* f;
  ~FileCloser() {
    if (f) kf_close(f);
  }
};

// The text of one field, the reverse of parse. An all-blank text field comes out empty.
std::string show(const Col& c, const std::uint8_t* e) {
  const std::uint8_t* p = e + c.offset;
  switch (c.type) {
    case T::Text:
    case T::Char: {
      std::string s(reinterpret_cast<const char*>(p), std::size_t(c.width));
      while (!s.empty() && s.back() == ' ') s.pop_back();
      // A '|' or a control character would split the field or the line, so it is shown as '?'.
      // Such an entry does not come back unchanged through put.
      for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == '|' || ch == 0x7F) ch = '?';
      return s;
    }
    case T::I16: {
      // Copied out byte by byte because the entry is a plain byte buffer with no promise of
      // alignment.
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return std::to_string(v);
    }
    case T::Class: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      // Every value from kTrailerClassX up shows as X, and put stores X as exactly kTrailerClassX.
      return v >= kTrailerClassX ? "X" : std::to_string(v);
    }
    case T::I32: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return std::to_string(v);
    }
    case T::U8:
      return std::to_string(int(*p));
    case T::Hex: {
      std::string s;
      // Two hex digits and the terminating null.
      char b[3];
      for (int i = 0; i < c.width; ++i) std::snprintf(b, sizeof b, "%02X", p[i]), s += b;
      return s;
    }
  }
  return "";
}

// Writes one field into the entry at e, touching that column's bytes alone. On bad input it
// returns false with the reason in err; the caller adds the line number. v is a copy because text
// is put into capitals in place.
bool parse(const Col& c, std::string v, std::uint8_t* e, std::string& err) {
  std::uint8_t* p = e + c.offset;
  // Accepts a whole decimal number within lo..hi. strtol reports overflow through errno, hence the
  // reset, and end must reach the end of the text, so "12x" is refused. An empty field is refused
  // too.
  auto integer = [&](long lo, long hi, long& out) {
    errno = 0;
    char* end = nullptr;
    out = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || end != v.c_str() + v.size() || errno != 0 || out < lo || out > hi) {
      err = c.name + std::string(" takes a number from ") + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    }
    return true;
  };
  long n = 0;
  const bool ranged = c.hi >= c.lo;
  switch (c.type) {
    case T::Class: {
      std::int16_t x = kTrailerClassX;
      if (v != "X" && v != "x") {
        // The comma expression extends the message integer has just set, giving "class1 takes a
        // number from 0 to 99 or X", and returns false.
        if (!integer(0, 99, n)) return err += " or X", false;
        x = std::int16_t(n);
      }
      std::memcpy(p, &x, 2);
      return true;
    }
    case T::Text:
    case T::Char:
      // The width counts bytes, so a UTF-8 letter of two bytes takes two places.
      if (int(v.size()) > c.width) return err = std::string(c.name) + " is longer than " + std::to_string(c.width), false;
      for (char& ch : v) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return err = "control character in " + std::string(c.name), false;
        // toupper is undefined for negative values, hence the cast to unsigned char.
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
      }
      // Fills the field with blanks first, so "AB" in a field of three is stored as "AB ".
      std::memset(p, ' ', std::size_t(c.width));
      std::memcpy(p, v.data(), v.size());
      return true;
    case T::I16:
      // A column without a range gets the limits of its type, so the narrowing below cannot change
      // the value.
      if (!integer(ranged ? c.lo : INT16_MIN, ranged ? c.hi : INT16_MAX, n)) return false;
      {
        const std::int16_t x = std::int16_t(n);
        std::memcpy(p, &x, 2);
      }
      return true;
    case T::I32:
      if (!integer(ranged ? c.lo : INT32_MIN, ranged ? c.hi : INT32_MAX, n)) return false;
      {
        const std::int32_t x = std::int32_t(n);
        std::memcpy(p, &x, 4);
      }
      return true;
    case T::U8:
      if (!integer(ranged ? c.lo : 0, ranged ? c.hi : 255, n)) return false;
      *p = std::uint8_t(n);
      return true;
    case T::Hex:
      // The length must fit exactly: the 56-byte rest of table 3 takes 112 digits.
      if (v.size() != std::size_t(2 * c.width)) return err = std::string(c.name) + " takes " + std::to_string(2 * c.width) + " hex digits", false;
      for (int i = 0; i < c.width; ++i) {
        const std::string b = v.substr(std::size_t(2 * i), 2);
        // Both characters are tested because strtol alone would also take a sign or a blank, as in
        // "+5".
        if (!std::isxdigit(static_cast<unsigned char>(b[0])) || !std::isxdigit(static_cast<unsigned char>(b[1])))
          return err = std::string(c.name) + " takes hex digits", false;
        p[i] = std::uint8_t(std::strtol(b.c_str(), nullptr, 16));
      }
      return true;
  }
  return false;
}

// Prints a heading and the entries on stdout, then returns 0 for a sound table or 1 for a damaged
// one.
int dump_one(KeyedFile* f, const Table& t) {
  int size = 0;
  ctb_table_layout(t.digit, nullptr, &size);
  std::vector<std::uint8_t> e(static_cast<std::size_t>(size));
  std::int16_t count = 0, pos = 0;
  ctb_table('f', f, t.digit, nullptr, nullptr, nullptr);
  // Table '0' is never read from the file: like the desk, it shows empty.
  ctb_table('a', f, t.digit, e.data(), &pos, &count);
  // The heading begins with '#', which put skips, so the output of a dump can serve as input to a
  // put.
  std::printf("# table %c, %s: ", t.digit, t.title);
  for (std::size_t i = 0; i < t.cols.size(); ++i) std::printf("%s%s", i ? "|" : "", t.cols[i].name);
  std::printf("\n");
  for (std::int16_t i = 0; i < count; ++i) {
    // pos is passed by address, so it is set afresh for each entry instead of trusting what the
    // last call left there.
    pos = i;
    ctb_table('s', f, t.digit, e.data(), &pos, nullptr);
    for (std::size_t k = 0; k < t.cols.size(); ++k) std::printf("%s%s", k ? "|" : "", show(t.cols[k], e.data()).c_str());
    std::printf("\n");
  }
  // The check is given just the digit and so judges what the calls above loaded; it has to come
  // before the closing 'f'.
  const CtbCheck check = ctb_table_check(t.digit);
  ctb_table('f', f, t.digit, nullptr, nullptr, nullptr);
  if (check.sound()) return 0;
  std::string what;
  switch (check.fault) {
    // For this fault entry holds the count itself. In the cases below it is an index from 0, hence
    // the + 1 for the reader.
    case CtbFault::CountBeyond:
      what = "its count " + std::to_string(check.entry) + " is more than the " + std::to_string(check.stored) +
             " entries it holds (only those are shown)";
      break;
    case CtbFault::BlankKey: what = "entry " + std::to_string(check.entry + 1) + " has a blank key"; break;
    case CtbFault::Duplicate: what = "entry " + std::to_string(check.entry + 1) + " repeats the key before it"; break;
    case CtbFault::OutOfOrder: what = "entry " + std::to_string(check.entry + 1) + " is out of key order"; break;
    case CtbFault::None: break;
  }
  std::fprintf(stderr, "kvtool: warning: table %c is damaged: %s\n", t.digit, what.c_str());
  return 1;
}

int cmd_dump(const std::string& path, const std::string& which) {
  const Table* only = which.empty() ? nullptr : table_of(which);
  // A null pointer stands for both "all tables" and "no such table"; whether an argument was given
  // tells them apart.
  if (!which.empty() && only == nullptr) return kvtool::fail("TABLE is a digit 0..7");
  if (!std::filesystem::is_regular_file(path)) return kvtool::fail("no environment file " + path);
  FileCloser fc{kf_open_host(path.c_str(), kKfReadOnly)};
  if (fc.f == nullptr) return kvtool::fail("cannot open " + path);
  // Every table is shown; the status says whether any of them is damaged.
  int damaged = 0;
  for (const Table& t : tables())
    if (only == nullptr || only == &t) damaged |= dump_one(fc.f, t);
  return damaged;
}

// Splits at '|' and trims blanks and tabs around each field. Empty fields in the middle are kept,
// as the position decides the column.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::string f;
  std::stringstream in(line);
  while (std::getline(in, f, '|')) {
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.pop_back();
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.erase(f.begin());
    out.push_back(f);
  }
  // getline yields nothing after a final '|'. "A|B|" gives A and B in the loop, and this adds the
  // empty third field.
  if (!line.empty() && line.back() == '|') out.emplace_back();
  return out;
}

// Replaces the whole table: entries not among the lines are gone afterwards, and input without
// entries empties it.
int cmd_put(const std::string& path, const std::string& which, const std::string& input) {
  const Table* t = table_of(which);
  if (t == nullptr) return kvtool::fail("TABLE is a digit 0..7");
  if (t->digit == '0') return kvtool::fail("table 0 is never read from the file; nothing to put");
  int key_len = 0, size = 0;
  ctb_table_layout(t->digit, &key_len, &size);

  std::ifstream file;
  if (!input.empty() && input != "-") {
    // Opening a directory as a stream can succeed and fail only at the first read, so it is ruled
    // out beforehand.
    if (std::filesystem::is_directory(input)) return kvtool::fail(input + " is a directory");
    file.open(input);
    if (!file) return kvtool::fail("cannot read " + input);
  }
  std::istream& in = input.empty() || input == "-" ? std::cin : file;
  std::map<std::string, std::vector<std::uint8_t>> entries;  // sorted by key bytes
  std::string line;
  for (int no = 1; std::getline(in, line); ++no) {
    // Lines with DOS endings keep their carriage return after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::vector<std::string> f = split(line);
    const std::string where = "line " + std::to_string(no) + ": ";
    if (f.size() > t->cols.size()) return kvtool::fail(where + "more fields than table " + which + " has");
    // Starts as blanks, so bytes that no column covers are blanks too.
    std::vector<std::uint8_t> e(static_cast<std::size_t>(size), ' ');
    std::string err;
    for (std::size_t k = 0; k < t->cols.size(); ++k) {
      // A default replaces a field that is left off, not one left empty: "EST|EASTERN" gets 0
      // minutes, "EST|EASTERN|" is refused.
      const std::string value = k < f.size() ? f[k] : t->cols[k].fresh;
      // An omitted hex field keeps its blanks; parse would insist on the full number of digits.
      if (t->cols[k].type == T::Hex && value.empty()) continue;
      if (!parse(t->cols[k], value, e.data(), err)) return kvtool::fail(where + err);
    }
    // Taken after parse has padded and capitalised the field, so "ab" and "AB" count as the same
    // key.
    const std::string key(reinterpret_cast<const char*>(e.data()), std::size_t(key_len));
    // split has trimmed the field, so a blank first byte means that the key is empty.
    if (key[0] == ' ') return kvtool::fail(where + "the key is blank");
    if (entries.count(key)) return kvtool::fail(where + "key \"" + key + "\" is given twice");
    entries[key] = e;
  }
  // The loop also ends on a read error, and storing what came before it would drop the remaining
  // entries.
  if (in.bad()) return kvtool::fail("cannot read the input");
  if (!std::filesystem::is_regular_file(path)) return kvtool::fail("no environment file " + path);
  FileCloser fc{kf_open_host(path.c_str(), kKfNormal)};
  if (fc.f == nullptr) return kvtool::fail("cannot open " + path + " for writing");
  ctb_table('f', fc.f, t->digit, nullptr, nullptr, nullptr);
  std::int16_t count = 0;
  ctb_table('l', fc.f, t->digit, nullptr, nullptr, &count);
  std::vector<std::uint8_t> e(static_cast<std::size_t>(size));
  // Empties the loaded table by removing its first entry until none is left; 'd' brings count down
  // and so ends the loop. The entry is fetched first because 'd' is handed its bytes.
  while (count > 0) {
    std::int16_t pos = 0;
    ctb_table('s', fc.f, t->digit, e.data(), &pos, nullptr);
    ctb_table('d', fc.f, t->digit, e.data(), &pos, &count);
  }
  for (auto& [key, entry] : entries) {
    // A refusal leaves before 'w', so the half-filled table is not written.
    if (ctb_table('u', fc.f, t->digit, entry.data(), nullptr, &count) != 0) {
      ctb_table('f', fc.f, t->digit, nullptr, nullptr, nullptr);
      return kvtool::fail("table " + which + " is full at " + std::to_string(count) + " entries");
    }
  }
  // The result is kept aside so that 'f' is sent whether or not the write succeeded.
  const std::int16_t w = ctb_table('w', fc.f, t->digit, nullptr, nullptr, nullptr);
  ctb_table('f', fc.f, t->digit, nullptr, nullptr, nullptr);
  if (w != 0) return kvtool::fail("writing table " + which + " failed");
  // Closed here and not by FileCloser, because a failed close must make the command fail.
  const std::int16_t c = kf_close(fc.f);
  fc.f = nullptr;
  if (c != 0) return kvtool::fail("closing " + path + " failed");
  return 0;
}

// The number of words is checked before any is read, and every other form gets the usage text.
int run(const kvtool::Args& a) {
  if ((a.size() == 2 || a.size() == 3) && a[0] == "dump") return cmd_dump(a[1], a.size() == 3 ? a[2] : "");
  if ((a.size() == 3 || a.size() == 4) && a[0] == "put") return cmd_put(a[1], a[2], a.size() == 4 ? a[3] : "");
  return kvtool::fail("usage: kvtool ctb dump ENV [TABLE] | kvtool ctb put ENV TABLE [INPUT]");
}

}  // namespace

KVTOOL_GROUP(ctb, "ctb",
             "ctb dump ENV [TABLE]        code tables (digit 0..7), one entry a line, fields split by |\n"
             "ctb put ENV TABLE [INPUT]   replace a code table by the entries of the lines",
             run);
