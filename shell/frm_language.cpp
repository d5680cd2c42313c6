/*
 * Builds a form record from a printf-like format string. Each frm_vprintf call hands its arguments
 * to an Interpreter, which reads one stream of characters, made of the format and the text of its
 * % conversions, and turns it into literal text, position and attribute changes, and fields.
 * Literal text gathers in the record's collection buffer and is written out whenever the position
 * or attribute is about to change. Row, column and attribute live in the record, so a later call
 * carries on where the last one stopped. A record comes from frm_menu_new, is filled by any number
 * of calls, is closed by frm_menu_end and is released by frm_menu_destroy.
 */
#include "shell/frm_language.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/kit/memory.h"
#include "shell/dlg_colours.h"

namespace {

constexpr int kEnd = -1;  // the end of the format

// Memory failed part-way: frm_printf returns 0.
struct NoMemory {};

// Does not return, so callers need no recovery path after a format error. The second argument is
// the record's call count, which tells which frm_printf call had the bad format.
[[noreturn]] void syntax(int number, int count) { kit::fatal_error(1, number, count); }

// The run time's integer conversion: optional blanks and sign, then digits up to the first
// other character; no digits give 0. Saturates instead of overflowing.
int to_int(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  // The running value is held at INT_MAX + 1, so any number of digits is harmless in 64 bits. That
  // one extra step lets "-2147483648" come out exactly, while "99999999999" is clamped to
  // 2147483647.
  std::int64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = std::min<std::int64_t>(v * 10 + (t[i] - '0'), INT_MAX + 1LL);
  if (neg) v = -v;
  return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Rows and columns are kept as int16; a value out of range sticks at the limit instead of
// wrapping, so 40000 becomes 32767.
std::int16_t to_int16(int v) { return std::int16_t(std::clamp(v, -32768, 32767)); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A character of a bracketed argument and whether an '@' made it literal.
struct ArgChar {
  char c;
  bool escaped;
};

// Interprets one format for one call. It owns neither the record nor the expansion area and holds
// only the read position, the given-back character and the count of pending text; everything that
// must outlast the call is in the record.
class Interpreter {
 public:
  Interpreter(FormRecord& rec, const char* format) : r_(rec), x_(*rec.expansion), fmt_(format) {}

  void run() {
    for (;;) {
      const int c = next();
      if (c == kEnd) {
        // Pending text must be written here, because its length is kept in this object and would
        // be lost with it.
        flush();
        return;
      }
      if (c == '\n') {
        flush();
        r_.row = to_int16(r_.row + 1);
        r_.col = 0;
        continue;
      }
      if (c != '@') {
        literal(char(c));
        continue;
      }
      const int d = must_next();
      switch (d) {
        case '@':
        case ']':
          literal(char(d));
          break;
        case '[':
          top_repeat();
          break;
        case 'p':
          if (must_next() != '[') syntax(75, r_.calls);
          // The flush comes before the move, so that text gathered so far lands at the old
          // position. The attribute directives below flush first for the same reason: earlier text
          // keeps its earlier attribute.
          flush();
          position(text_of(bracket_arg(62, r_.collect_size)));
          break;
        case 'a':
          if (must_next() != '[') syntax(70, r_.calls);
          flush();
          attribute(text_of(bracket_arg(71, r_.collect_size)));
          break;
        case 'c': {
          if (must_next() != '[') syntax(76, r_.calls);
          flush();
          const std::vector<ArgChar> a = bracket_arg(55, r_.collect_size);
          // An empty argument leaves the attribute as it is.
          if (!a.empty()) r_.attr = std::uint8_t(a.front().c);
          break;
        }
        case 'f':
          flush();
          field();
          break;
        default:
          syntax(74, r_.calls);
      }
    }
  }

 private:
  FormRecord& r_;
  FormExpansionArea& x_;
  const char* fmt_;
  // -2 means that nothing was given back; -1 could not serve, since it is kEnd.
  int pushed_ = -2;     // one character given back to the stream
  std::size_t len_ = 0; // characters in the collection buffer

  // ---- The character stream ----

  int next() {
    // Delivers the given-back character first, then the rest of a conversion's text, then the
    // format itself. Converted text goes through the same directives as the format, so an '@'
    // inside a %s string starts a directive unless the caller has escaped it. A '%' in converted
    // text is not converted again, because only the format is searched for it.
    if (pushed_ != -2) {
      const int c = pushed_;
      pushed_ = -2;
      return c;
    }
    for (;;) {
      if (x_.read >= 0 && x_.read < 511 && x_.text[x_.read] != 0) return static_cast<unsigned char>(x_.text[x_.read++]);
      x_.read = -1;
      if (*fmt_ == 0) return kEnd;
      if (*fmt_ == '%') {
        convert();
        // An empty conversion, such as %s with "", leaves nothing to read, so the loop goes
        // straight on to the next format character.
        x_.read = 0;
        continue;
      }
      return static_cast<unsigned char>(*fmt_++);
    }
  }
  // Used inside directives, where the end of the format is an error rather than a normal stop.
  int must_next() {
    const int c = next();
    if (c == kEnd) syntax(58, r_.calls);
    return c;
  }

  // ---- Arguments ----

  [[noreturn]] void mismatch(const char* wanted) {
    // Arguments are numbered from 1 in the message. next_arg must therefore still point at the
    // offending argument, which is why callers that have already taken it step back before calling
    // this.
    char text[160];
    std::snprintf(text, sizeof text, "Form kit: argument %zu of frm_printf() %d is not %s.", x_.next_arg + 1,
                  int(r_.calls), wanted);
    kit::fatal_text(text);
  }
  FrmArg& take(const char* wanted) {
    if (x_.next_arg >= x_.arg_count) mismatch(wanted);
    return x_.args[x_.next_arg++];
  }
  // Checks kind and range before moving on, so a mismatch reports the right argument without
  // stepping back.
  std::int64_t take_int(std::int64_t lo, std::int64_t hi, const char* wanted) {
    FrmArg& a = x_.args[std::min(x_.next_arg, x_.arg_count)];
    if (x_.next_arg >= x_.arg_count || a.kind != FrmArg::Kind::Int || a.i < lo || a.i > hi) mismatch(wanted);
    ++x_.next_arg;
    return a.i;
  }
  const char* take_string(const char* wanted) {
    FrmArg& a = take(wanted);
    // A null argument stands for an empty string, both in %s and in a field's data strings.
    if (a.kind == FrmArg::Kind::Null) return "";
    if (a.kind != FrmArg::Kind::Str && a.kind != FrmArg::Kind::Text) --x_.next_arg, mismatch(wanted);
    return a.s;
  }

  // ---- Conversions ----

  void expansion_overflow() { syntax(53, r_.calls); }

  // Replaces one % conversion with its text in the expansion area and moves the format past it.
  // Plain %d and %s take short paths; the others are rebuilt as a specification for snprintf, with
  // the argument's kind and range checked first.
  void convert() {
    const char* start = fmt_;
    x_.text[0] = 0;
    if (start[1] == 'd') {
      fmt_ += 2;
      frm_int_to_text(std::int16_t(take_int(-32768, 32767, "an int16 for %d")), x_.text);
      return;
    }
    if (start[1] == 's') {
      fmt_ += 2;
      const char* s = take_string("a string for %s");
      const std::size_t n = std::strlen(s);
      if (n > 511) expansion_overflow();
      std::memcpy(x_.text, s, n + 1);
      return;
    }
    static constexpr std::string_view letters = "cdefgiosuxEGX%";
    // Looks for the first conversion letter. In "%-5ld" the scan passes '-', '5' and 'l' and stops
    // at 'd', giving k = 4. A conversion of 40 characters or more is an error.
    std::size_t k = 1;
    while (start[k] != 0 && letters.find(start[k]) == std::string_view::npos) ++k;
    if (start[k] == 0 || k + 1 >= 40) syntax(56, r_.calls);
    const std::string_view conv(start, k + 1);
    fmt_ += k + 1;
    const char letter = start[k];
    if (letter == '%') {
      x_.text[0] = '%', x_.text[1] = 0;
      return;
    }
    // Flags, width and precision are kept; size letters are chosen here to suit the value.
    std::string spec = "%";
    std::size_t i = 1;
    while (i < k && std::strchr("-+ #0", conv[i])) spec += conv[i++];
    while (i < k && conv[i] >= '0' && conv[i] <= '9') spec += conv[i++];
    if (i < k && conv[i] == '.') {
      spec += conv[i++];
      while (i < k && conv[i] >= '0' && conv[i] <= '9') spec += conv[i++];
    }
    // If several size letters are given, the last one counts. For integers only 'l' changes the
    // range, to 32 bits; with any other size or none the value must fit 16 bits.
    char size = 0;
    for (; i < k; ++i) {
      if (conv[i] != 'h' && conv[i] != 'l' && conv[i] != 'L') {
        char text[120];
        std::snprintf(text, sizeof text, "Form kit: conversion %.*s of frm_printf() %d is not supported.",
                      int(conv.size()), conv.data(), int(r_.calls));
        kit::fatal_text(text);
      }
      size = conv[i];
    }
    const bool integer = std::string_view("diuoxX").find(letter) != std::string_view::npos;
    const bool unsigned_conv = std::string_view("uoxX").find(letter) != std::string_view::npos;
    int n = 0;
    const std::string wanted = std::string("a value that suits ") + std::string(conv);
    if (integer && size == 'l') {
      // An unsigned conversion accepts negative values too and shows their 32-bit pattern, so -1
      // with %lx gives ffffffff. The 16-bit branch does the same with its own width: -1 with %u
      // gives 65535.
      const std::int64_t v = take_int(INT32_MIN, unsigned_conv ? 0xFFFFFFFFLL : INT32_MAX, wanted.c_str());
      spec += 'l', spec += letter;
      if (unsigned_conv) n = std::snprintf(x_.text, 512, spec.c_str(), static_cast<unsigned long>(std::uint32_t(v)));
      else n = std::snprintf(x_.text, 512, spec.c_str(), static_cast<long>(std::int32_t(v)));
    } else if (integer || letter == 'c') {
      const std::int64_t v = take_int(-32768, unsigned_conv ? 65535 : 32767, wanted.c_str());
      spec += letter;
      if (unsigned_conv) n = std::snprintf(x_.text, 512, spec.c_str(), unsigned(std::uint16_t(v)));
      else if (letter == 'c') n = std::snprintf(x_.text, 512, spec.c_str(), int(std::uint8_t(v)));
      else n = std::snprintf(x_.text, 512, spec.c_str(), int(std::int16_t(v)));
    } else if (letter == 's') {
      const char* s = take_string(wanted.c_str());
      spec += letter;
      n = std::snprintf(x_.text, 512, spec.c_str(), s);
    } else {  // e E f g G
      FrmArg& a = take(wanted.c_str());
      if (a.kind != FrmArg::Kind::Double) --x_.next_arg, mismatch(wanted.c_str());
      spec += letter;
      n = std::snprintf(x_.text, 512, spec.c_str(), a.d);
    }
    // snprintf never writes past its 512 bytes but returns the full length, so a result over 511
    // means the text was cut, and that is an error rather than a silent loss.
    if (n < 0 || n > 511) expansion_overflow();
  }

  // ---- The collection buffer ----

  void grow(int size, int error) {
    // The caller chooses the error number for a buffer that would pass the limit. The old buffer
    // is released only after the new one is filled, so a failed allocation leaves the record as it
    // was.
    if (size > kFrmCollectMax) syntax(error, r_.calls);
    if (size <= r_.collect_size) return;
    char* bigger = static_cast<char*>(kit::mem_alloc(std::size_t(size) + 3, kit::tag::Collect));
    if (!bigger) throw NoMemory{};
    std::memcpy(bigger, r_.collect, len_);
    kit::mem_free(r_.collect);
    r_.collect = bigger;
    r_.collect_size = std::int16_t(size);
  }

  // Writes the pending literal text; with none pending, an attribute change is recorded on the
  // cell at the current position.
  void flush() {
    if (len_ > 0) {
      // put_text gives back the column after the text, from which the next text continues.
      r_.col = to_int16(r_.put_text(r_.row, r_.col, std::string_view(r_.collect, len_), r_.attr));
      r_.last_attr = r_.attr;
      len_ = 0;
    } else if (r_.attr != r_.last_attr) {
      r_.set_attr(r_.row, r_.col, r_.attr);
      r_.last_attr = r_.attr;
    }
  }

  void literal(char c) {
    r_.collect[len_++] = c;
    // A full buffer is written at once, so literal text has no length limit; it simply goes out in
    // pieces.
    if (len_ >= std::size_t(r_.collect_size)) flush();
  }

  // Reads a bracketed argument up to its ']' ('@' makes the next character literal); more than
  // `room` characters is the given error.
  std::vector<ArgChar> bracket_arg(int error, std::size_t room) {
    std::vector<ArgChar> a;
    for (;;) {
      int c = must_next();
      if (c == ']') return a;
      bool esc = false;
      if (c == '@') c = must_next(), esc = true;
      a.push_back({char(c), esc});
      if (a.size() > room) syntax(error, r_.calls);
    }
  }
  static std::string text_of(const std::vector<ArgChar>& a) {
    std::string t;
    for (const ArgChar& c : a) t += c.c;
    return t;
  }

  // ---- Directives ----

  void position(const std::string& t) {
    // "3,10" sets row 3 and column 10, and "10" alone changes only the column. A missing number
    // counts as 0, so ",5" goes to row 0.
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos) {
      r_.col = to_int16(to_int(t));
    } else {
      r_.row = to_int16(to_int(t.substr(0, comma)));
      r_.col = to_int16(to_int(t.substr(comma + 1)));
    }
  }

  void attribute(const std::string& t) {
    // An 'x' anywhere makes the number hexadecimal from there on: "0x1F" and "31" both give 31.
    // Only the low eight bits are kept.
    const std::size_t x = t.find_last_of("xX");
    const int v = x == std::string::npos ? to_int(t) : frm_parse_hex(t.c_str() + x + 1);
    r_.attr = std::uint8_t(unsigned(v) & 0xFF);
  }

  // The repeated text of a repeat argument "count,text": the count and the text.
  std::vector<ArgChar> repeat(const std::vector<ArgChar>& a, std::size_t preceding) {
    // The first comma not made literal by '@' divides count from text, so "3,ab" gives "ababab",
    // while in "2,@," the repeated text is itself a comma.
    std::size_t comma = 0;
    while (comma < a.size() && !(a[comma].c == ',' && !a[comma].escaped)) ++comma;
    if (comma >= a.size() || comma + 1 >= a.size()) syntax(59, r_.calls);
    std::string count_text;
    for (std::size_t i = 0; i < comma; ++i) count_text += a[i].c;
    const int n = to_int(count_text);
    const std::vector<ArgChar> text(a.begin() + std::ptrdiff_t(comma) + 1, a.end());
    // Computed in 64 bits so that a huge count cannot overflow before the limit of 1000 characters
    // is tested.
    const std::int64_t total = std::int64_t(std::max(n, 0)) * std::int64_t(text.size());
    if (n > 32767 || total > 1000) syntax(64, r_.calls);
    // Makes room for what is already pending, the whole result and 20 more, so a repeat among
    // literal text is not flushed half-way.
    grow(int(preceding + std::size_t(total) + 20), 60);
    std::vector<ArgChar> out;
    for (int k = 0; k < n; ++k) out.insert(out.end(), text.begin(), text.end());
    return out;  // a negative count gives nothing, like 0
  }

  void top_repeat() {
    const std::vector<ArgChar> a = bracket_arg(63, std::size_t(r_.collect_size) - std::min<std::size_t>(len_, std::size_t(r_.collect_size)));
    const std::vector<ArgChar> out = repeat(a, len_);
    for (const ArgChar& c : out) literal(c.c);
  }

  // ---- Fields ----

  // Field text growth: reaching the buffer's size grows it to the length plus 20.
  void field_char(char c) {
    // Unlike literal text, field text cannot be written in pieces, because the field needs its
    // whole template at once; so the buffer grows instead of being flushed.
    r_.collect[len_++] = c;
    if (len_ >= std::size_t(r_.collect_size)) grow(int(len_) + 20, 60);
  }

  // A modifier's number: digits (and '-' where allowed) up to a modifier character, which is
  // given back to the stream.
  int modifier_number(bool minus_ok) {
    static constexpr std::string_view ends = "[pdob{whD";
    std::string t;
    for (;;) {
      const int c = must_next();
      if (ends.find(char(c)) != std::string_view::npos) {
        // The ending character is the next modifier or the '[' of the field text, so field() must
        // see it again. In "h5[" this returns 5 and '[' is read next. No digits give 0.
        pushed_ = c;
        return to_int(t);
      }
      if (!((c >= '0' && c <= '9') || (minus_ok && c == '-'))) syntax(77, r_.calls);
      t += char(c);  // however long, the number saturates
    }
  }

  // Reads one field: its modifiers up to '[', then its text up to ']', then creates it at the
  // current position. Arguments are taken in the order variable, function table, then whatever the
  // modifiers ask for as they appear. So "@fd2[######]" takes a variable, a table and two data
  // strings.
  void field() {
    const int row = r_.row, col = r_.col;
    FrmArg& var_arg = take("a variable pointer (or nullptr)");
    if (var_arg.kind != FrmArg::Kind::Var && var_arg.kind != FrmArg::Kind::Text && var_arg.kind != FrmArg::Kind::Null)
      --x_.next_arg, mismatch("a variable pointer (or nullptr)");
    FrmArg& funcs_arg = take("a field-function table (or nullptr)");
    if (funcs_arg.kind != FrmArg::Kind::Funcs && funcs_arg.kind != FrmArg::Kind::Null)
      --x_.next_arg, mismatch("a field-function table (or nullptr)");
    void* var = var_arg.p;
    const kit::FieldFuncs* funcs = funcs_arg.funcs;
    x_.data.clear();
    int data_count = 1, width = -1, hot = -1, name = -1;
    bool has_hot = false, prot = false;
    std::unique_ptr<kit::Embedded> object;
    for (bool head = true; head;) {
      const int m = must_next();
      switch (m) {
        case 'd': {
          data_count = std::max(modifier_number(false), 1);
          for (int k = 0; k < data_count; ++k) x_.data.push_back(take_string("a data string (or nullptr)"));
          break;
        }
        case 'D':
          // Reserves the data slots without taking any arguments for them.
          data_count = std::max(modifier_number(false), 1);
          break;
        case 'b': {
          FrmArg& a = take("a window object (or nullptr)");
          // Ownership moves here from the argument list, so the object is released if the call
          // fails before it is attached to the field.
          if (a.kind == FrmArg::Kind::Object) object = std::move(a.object);
          else if (a.kind != FrmArg::Kind::Null) --x_.next_arg, mismatch("a window object (or nullptr)");
          break;
        }
        case 'p':
          prot = true;
          break;
        case 'w': {
          const int w = modifier_number(false);
          width = w < 0 ? -1 : w;
          break;
        }
        case 'h':
          hot = modifier_number(true);
          has_hot = true;
          break;
        case '{': {
          std::string nm;
          for (int c = must_next(); c != '}'; c = must_next()) {
            nm += char(c);
            if (int(nm.size()) > kFrmNameMax) syntax(79, r_.calls);
          }
          name = r_.add_name(nm);
          if (name < 0) throw NoMemory{};
          break;
        }
        case 'm':
          break;
        case '[':
          head = false;
          break;
        default:
          syntax(77, r_.calls);
      }
    }
    // The field text.
    len_ = 0;
    for (;;) {
      const int c = must_next();
      if (c == ']') break;
      if (c == '#') {
        field_char(kit::kEditable);
      } else if (c == '@') {
        const int d = must_next();
        if (d == '[') field_repeat();
        else field_char(char(d));
      } else {
        field_char(char(c));
      }
    }
    // The text is copied out, which frees the shared buffer for the literal text that follows the
    // field.
    const std::string tmpl(r_.collect, len_);
    len_ = 0;
    if (!frm_menu_check(&r_)) syntax(69, r_.calls);
    const int n = r_.add_field(tmpl, width, row, col, std::size_t(data_count));
    if (n < 0) throw NoMemory{};
    kit::Field& fl = r_.field(n);
    fl.var = var;
    fl.funcs = funcs;
    fl.protect = prot;
    fl.name = name;
    if (hot >= 0) r_.set_hot(n, hot);
    // Any 'h' modifier, even "h-1" which marks no hot letter, leaves the field to the form's
    // colours. Without it the field gets its own pair from the colour set.
    if (!has_hot) {
      fl.own_colours = true;
      fl.colour = dlg_colours().fields;
      fl.colour_current = dlg_colours().highlight;
    }
    if (object) r_.attach(n, std::move(object));
    r_.cols = std::max(r_.cols, col + fl.shown_width());
    r_.field_rows = std::max(r_.field_rows, row + fl.height());
    // The column moves past the field, so text after it in the format stands to its right.
    r_.col = to_int16(r_.col + fl.width);
    for (std::size_t k = 0; k < x_.data.size() && k < fl.data.size(); ++k) fl.data[k] = x_.data[k] ? x_.data[k] : "";
    x_.data.clear();
  }

  // '@[count,text]' inside a field text: '#' in the text is an editable position unless an '@'
  // made it literal.
  void field_repeat() {
    std::vector<ArgChar> a;
    for (;;) {
      int c = must_next();
      if (c == ']') break;
      bool esc = false;
      if (c == '@') c = must_next(), esc = true;
      a.push_back({char(c), esc});
      // The argument may be longer than the buffer was at the start: the buffer grows along with
      // it, and the limit in grow() ends an argument that is too long.
      if (len_ + a.size() >= std::size_t(r_.collect_size)) grow(int(len_ + a.size()) + 20, 60);
    }
    const std::vector<ArgChar> out = repeat(a, len_);
    for (const ArgChar& c : out) field_char(c.c == '#' && !c.escaped ? kit::kEditable : c.c);
  }
};

}  // namespace

// The record is constructed in memory from the kit's allocator, so it must be released with
// frm_menu_destroy and not with delete. Returns null if either the record or its collection buffer
// cannot be had, with nothing left allocated.
FormRecord* frm_menu_new() {
  void* block = kit::mem_alloc(sizeof(FormRecord), kit::tag::Record);
  if (!block) return nullptr;
  FormRecord* rec = nullptr;
  try {
    rec = new (block) FormRecord();
  } catch (const std::bad_alloc&) {
    kit::mem_free(block);
    return nullptr;
  }
  rec->collect = static_cast<char*>(kit::mem_alloc(kFrmCollectStart + 3, kit::tag::Collect));
  if (!rec->collect) {
    rec->~FormRecord();
    kit::mem_free(block);
    return nullptr;
  }
  rec->collect_size = kFrmCollectStart;
  return rec;
}

int frm_menu_check(const FormRecord* rec) {
  if (!rec) return 0;
  // Tested before the checks below, so using a destroyed record stops the program instead of just
  // returning 0.
  if (rec->rows == kit::kDestroyed || rec->cols == kit::kDestroyed) kit::fatal_error(1, 54, rec->calls);
  if (!rec->collect || rec->rows < 0 || rec->cols < 0) return 0;
  return 1;
}

int frm_vprintf(FormRecord* rec, const char* format, FrmArg* args, std::size_t count) {
  if (!rec) kit::fatal_error(1, 61, 1);
  if (!frm_menu_check(rec)) kit::fatal_error(1, 61, 0);
  // Counted before the format is read, so error messages number the first call 1.
  rec->calls = std::int16_t(rec->calls + 1);
  // Made on the first call and kept for the later ones, until frm_menu_end or frm_menu_destroy
  // releases it.
  if (!rec->expansion) {
    void* block = kit::mem_alloc(sizeof(FormExpansionArea), kit::tag::Expansion);
    if (!block) return 0;
    rec->expansion = new (block) FormExpansionArea();
  }
  FormExpansionArea& x = *rec->expansion;
  x.args = args, x.arg_count = count, x.next_arg = 0, x.read = -1, x.text[0] = 0;
  int result = 1;
  try {
    Interpreter(*rec, format ? format : "").run();
  } catch (const NoMemory&) {
    // Nothing is undone: text and fields added before memory ran out stay in the record, and only
    // the result 0 tells the caller.
    result = 0;
  } catch (const std::bad_alloc&) {
    result = 0;
  }
  // The arguments belong to the caller and may be gone after this call, so no pointer to them is
  // kept.
  x.args = nullptr, x.arg_count = 0, x.next_arg = 0, x.read = -1;
  x.data.clear();
  return result;
}

namespace {
void free_expansion(FormRecord* rec) {
  if (!rec->expansion) return;
  rec->expansion->~FormExpansionArea();
  kit::mem_free(rec->expansion);
  // Cleared so that a second release, as when frm_menu_destroy follows frm_menu_end, does nothing.
  rec->expansion = nullptr;
}
}  // namespace

void frm_menu_end(FormRecord* rec) {
  if (!frm_menu_check(rec)) kit::fatal_error(1, 41, rec ? rec->calls : 0);
  free_expansion(rec);
}

kit::Field* frm_menu_field(FormRecord* rec, int n) {
  if (!rec || n < 0 || n >= rec->field_count()) return nullptr;
  return &rec->field(n);
}

void frm_menu_destroy(FormRecord* rec) {
  if (!rec) return;
  // The record's own contents go first, then the blocks it points to. The collection buffer must
  // be freed before the destructor runs, because its pointer is a member of the record.
  rec->destroy();
  free_expansion(rec);
  kit::mem_free(rec->collect);
  rec->collect = nullptr;
  rec->~FormRecord();
  kit::mem_free(rec);
}

// Stops at the first character that is not a hexadecimal digit; null or no digits give 0. Only the
// last four digits count: "12345" gives 0x2345.
int frm_parse_hex(const char* text) {
  unsigned v = 0;
  for (; text && is_hex_digit(*text); ++text) {
    const char c = *text;
    const unsigned d = c <= '9' ? unsigned(c - '0') : (c | 0x20) - 'a' + 10u;
    v = ((v << 4) | d) & 0xFFFFu;
  }
  return int(v);
}

char* frm_int_to_text(std::int16_t value, char* out) {
  char digits[8];
  int n = 0;
  // Widened first, because -32768 has no positive counterpart in 16 bits.
  std::int32_t v = value;
  const bool neg = v < 0;
  if (neg) v = -v;
  // The digits come out last first and are reversed below. The loop runs at least once, so 0 gives
  // "0". The longest result, "-32768", needs 7 bytes in out with its zero byte.
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int k = 0;
  if (neg) out[k++] = '-';
  while (n > 0) out[k++] = digits[--n];
  out[k] = 0;
  return out;
}
