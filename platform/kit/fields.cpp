/*
 * Implements the behaviour of form fields as function tables: loading a variable into the field's
 * text, taking keys and clicks, checking on exit and storing back. Kinds that edit text pass
 * accepted keys on to edit_key, which works on a local EditText copy and writes it back once the
 * key is taken. Check boxes and radio buttons skip that path: their keys change the bound variable
 * at once and redraw from it. Button-like kinds hold no value and end the form with a code. A key
 * handler returns false for a key it does not take, and an exit check returns nonzero after
 * prompting about a bad entry. The overwrite mode lives in the shared kit state; the cursor,
 * scroll offset and fresh flag live in each field.
 */
#include "platform/kit/fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "platform/kit/menu.h"
#include "platform/kit/state.h"

namespace kit {

namespace {

// Tells text from command keys. Tab, Enter and Esc are tested as whole key codes, and the scan
// code is looked at too, because the character byte alone does not separate every command key from
// typed text.
bool printable(std::uint16_t k) {
  const std::uint8_t c = key::char_of(k);
  return c >= 0x20 && c != 0x7F && key::scan_of(k) != 0x0E && k != key::Tab && k != key::Enter &&
         k != key::Esc;
}

bool has_format(const Field& fl, char letter) { return fl.datum(2).find(letter) != std::string_view::npos; }

void repaint(Form& f, int n) { form_paint_field(f, n); }

// Searches from the neighbour of `from`, so `from` itself is never returned; starting at -1 with
// dir 1 finds the first editable position. -1 means there is none in that direction.
int next_editable(const Field& fl, int from, int dir) {
  for (int i = from + dir; i >= 0 && i < int(fl.tmpl.size()); i += dir)
    if (fl.tmpl[std::size_t(i)] == kEditable) return i;
  return -1;
}

// Scrolls just far enough to bring the cursor into the visible part. With width 29, offset 0 and
// the cursor at 29, the offset becomes 1 and the cursor stands in the last visible column.
void keep_cursor_shown(Field& fl) {
  if (fl.cursor < fl.offset) fl.offset = fl.cursor;
  if (fl.cursor >= fl.offset + fl.width) fl.offset = fl.cursor - fl.width + 1;
}

// Strips NULs as well as blanks from both ends, so a zero-filled buffer reads as empty text.
std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == 0)) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == 0)) --b;
  return std::string(s.substr(a, b - a));
}

// ---- String kinds ----

void string_load(Form& f, int n) {
  Field& fl = f.field(n);
  if (!fl.var) return;
  const char* v = static_cast<const char*>(fl.var);
  // The length comes from the template, not from a terminator, so the variable must hold at least
  // that many bytes.
  fl.set_value(std::string_view(v, std::size_t(fl.editable_count())));
}

void string_store(Form& f, int n) {
  Field& fl = f.field(n);
  if (!fl.var) return;
  const std::string v = fl.value();
  std::memcpy(fl.var, v.data(), v.size());
}

// Formats the text in the field but does not write the variable; that is left to string_store.
int string_exit(Form& f, int n) {
  apply_format(f.field(n));
  repaint(f, n);
  return 0;
}

bool string_key(Form& f, int n, std::uint16_t k) { return edit_key(f, n, k); }

int digits_exit(Form& f, int n) {
  const std::string v = f.field(n).value();
  // Blanks pass, so a partly filled or empty mask is accepted; whether the digits make a real date
  // or time is not checked here.
  for (char c : v)
    if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c))) {
      form_prompt(f, "Only digits are allowed here");
      return 1;
    }
  return 0;
}

bool digits_key(Form& f, int n, std::uint16_t k) {
  if (printable(k) && !std::isdigit(key::char_of(k)) && key::char_of(k) != ' ') {
    tone(1500, 1);
    // Returning true marks the refused character as taken, so it is not offered to anything else
    // after the tone.
    return true;
  }
  return edit_key(f, n, k);
}

// ---- Numbers ----

template <typename T>
void number_load(Form& f, int n) {
  Field& fl = f.field(n);
  if (!fl.var) return;
  T v;
  // Copied bytewise because var is an untyped pointer; T must match the variable's real size,
  // which the choice of table decides.
  std::memcpy(&v, fl.var, sizeof v);
  std::string t = fixed_text(v, fl.decimals);
  const int w = fl.editable_count();
  // A number too wide for the field becomes a row of asterisks rather than a cut and misleading
  // number. Asterisks do not parse, so storing such a field leaves its variable as it was.
  if (int(t.size()) > w) t = std::string(std::size_t(w), '*');
  fl.set_value(std::string(std::size_t(w - int(t.size())), ' ') + t);
}

// Turns the field's text into a scaled integer and prompts on failure, leaving `out` untouched.
// Blank text parses as 0 and then has to pass the range check like any other value.
template <typename T>
bool number_parse(Form& f, int n, T& out) {
  Field& fl = f.field(n);
  std::int64_t v = 0;
  const std::string t = trim(fl.value());
  if (!parse_fixed(t, fl.decimals, v)) {
    form_prompt(f, "Not a number");
    return false;
  }
  // The field's limits are narrowed to what T can hold before the cast below. For an int16 field
  // with hi 40000 the upper limit is 32767, so T(v) cannot wrap.
  const std::int64_t lo = std::max<std::int64_t>(fl.lo, std::numeric_limits<T>::min());
  const std::int64_t hi = std::min<std::int64_t>(fl.hi, std::numeric_limits<T>::max());
  if (v < lo || v > hi) {
    // The limits are scaled values, so they are formatted like the field: 0 to 1000 with 2
    // decimals reads "from 0.00 to 10.00".
    form_prompt(f, "Enter a number from " + fixed_text(lo, fl.decimals) + " to " + fixed_text(hi, fl.decimals));
    return false;
  }
  out = T(v);
  return true;
}

template <typename T>
int number_exit(Form& f, int n) {
  T v{};
  if (!number_parse<T>(f, n, v)) return 1;
  Field& fl = f.field(n);
  if (fl.var) {
    std::memcpy(fl.var, &v, sizeof v);
    // Loading the value just stored undoes left_justify_entry and normalises the text: with 2
    // decimals, "1.5" comes back right-justified as "1.50".
    number_load<T>(f, n);
  }
  // Puts the field's own prompt back, replacing an error message that an earlier failed attempt
  // may have left.
  form_prompt(f, fl.datum(0));
  repaint(f, n);
  return 0;
}

template <typename T>
void number_store(Form& f, int n) {
  T v{};
  Field& fl = f.field(n);
  // Text that does not parse or is out of range leaves the variable unchanged, though number_parse
  // still shows its message.
  if (fl.var && number_parse<T>(f, n, v)) std::memcpy(fl.var, &v, sizeof v);
}

bool number_key(Form& f, int n, std::uint16_t k) {
  Field& fl = f.field(n);
  if (printable(k)) {
    const char c = char(key::char_of(k));
    // Filters single characters only: a minus in the middle or a second point gets through here
    // and is caught by parse_fixed on exit. The point is refused when the field has no decimals.
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != ' ' && !(c == '.' && fl.decimals > 0)) {
      tone(1500, 1);
      return true;
    }
  }
  return edit_key(f, n, k);
}

// A number is shown right-justified, but edited as text from its first character: the cursor
// keys and Backspace then work on what the field shows, and what it shows is what is read.
void left_justify_entry(Form& f, int n) {
  Field& fl = f.field(n);
  const std::string v = fl.value();
  const std::size_t a = v.find_first_not_of(' ');
  fl.set_value(a == std::string::npos ? std::string() : v.substr(a));
  // The cursor goes to the first editable position, which need not be index 0 when the template
  // starts with a literal; 0 is the fallback when there is none.
  fl.cursor = std::max(next_editable(fl, -1, 1), 0);
  fl.offset = 0;
}

// ---- Lists of values ----

int list_size(std::string_view list) {
  std::string item;
  int n = 0;
  while (list_item(list, n, item)) ++n;
  return n;
}

// Both sides are trimmed because the field's text is padded to its width while the list words are
// not. The match is case-sensitive, and the first of two equal words wins.
int list_index_of(std::string_view list, const std::string& text) {
  std::string item;
  const std::string t = trim(text);
  for (int i = 0; list_item(list, i, item); ++i)
    if (trim(item) == t) return i;
  return -1;
}

void set_list_value(Form& f, int n, int index) {
  Field& fl = f.field(n);
  std::string item;
  if (list_item(fl.datum(1), index, item)) fl.set_value(item);
  repaint(f, n);
}

bool cycle_key(Form& f, int n, std::uint16_t k) {
  Field& fl = f.field(n);
  if (k != key::Space && k != key::Backspace) return false;
  const int count = list_size(fl.datum(1));
  // With an empty list the key is still taken, so Space and Backspace do nothing instead of
  // reaching the form.
  if (count == 0) return true;
  const int at = list_index_of(fl.datum(1), fl.value());
  // Adding count - 1 steps back without a negative remainder: with 3 words, Backspace at index 0
  // gives (0 + 2) % 3 = 2, the last word. A value not in the list starts at the first word.
  set_list_value(f, n, at < 0 ? 0 : (at + (k == key::Space ? 1 : count - 1)) % count);
  return true;
}

bool cycle_click(Form& f, int n, bool) { return cycle_key(f, n, key::Space); }

// ---- Choices stored by their first letter ----

// Index of the word whose first letter is `c` (case not minded), -1 none.
int choice_index(std::string_view list, char c) {
  std::string item;
  const int u = std::toupper(static_cast<unsigned char>(c));
  for (int i = 0; list_item(list, i, item); ++i) {
    const std::string t = trim(item);
    if (!t.empty() && std::toupper(static_cast<unsigned char>(t[0])) == u) return i;
  }
  return -1;
}

// Keeps only the word's first letter, in the case the list gives it, so typing 'e' for "Earlier"
// stores 'E'. A missing or blank item changes nothing.
void set_choice(Form& f, int n, int index) {
  Field& fl = f.field(n);
  std::string item;
  if (!list_item(fl.datum(1), index, item)) return;
  const std::string t = trim(item);
  if (t.empty()) return;
  fl.set_value(std::string(1, t[0]));
  fl.fresh = false;
  repaint(f, n);
}

// A blank result matches no word, since choice_index compares trimmed words; stepping from an
// unset field therefore starts at the first one.
char current_choice(const Field& fl) {
  const std::string v = fl.value();
  return v.empty() ? ' ' : v[0];
}

bool choice_key(Form& f, int n, std::uint16_t k) {
  Field& fl = f.field(n);
  const int count = list_size(fl.datum(1));
  if (count == 0) return false;
  // The word is found again from its letter alone and the first match wins, so the words of one
  // list need different first letters for each to be reachable.
  const int at = choice_index(fl.datum(1), current_choice(fl));
  if (k == key::Space || k == key::Backspace) {
    set_choice(f, n, at < 0 ? 0 : (at + (k == key::Space ? 1 : count - 1)) % count);
    return true;
  }
  if (!printable(k)) return false;
  const int typed = choice_index(fl.datum(1), char(key::char_of(k)));
  if (typed >= 0) set_choice(f, n, typed);
  return true;  // a letter that starts no word changes nothing
}

// The words offered in a pop-up menu beside the field; the one chosen gives its first letter.
bool choice_click(Form& f, int n, bool) {
  Field& fl = f.field(n);
  std::vector<std::string> labels;
  std::string item;
  // list_item has removed the list's own hot marks, so the new '@' makes the first letter the hot
  // one, the same letter that choice_key accepts.
  for (int i = 0; list_item(fl.datum(1), i, item); ++i) labels.push_back("@" + trim(item));
  if (labels.empty()) return false;
  PopupStyle style;
  style.c_text = style.border_attr = fl.own_colours ? fl.colour : f.c_field;
  style.c_current = fl.own_colours ? fl.colour_current : f.c_current;
  // Setting bit 0x08 brightens the foreground of a text attribute, so the hot letters stand out
  // while keeping the menu's background.
  style.c_hot = std::uint8_t(style.c_text | 0x08);
  style.c_hot_current = std::uint8_t(style.c_current | 0x08);
  const int at = choice_index(fl.datum(1), current_choice(fl));
  const int r = popup_menu(labels, form_screen_col(f, fl.col) + fl.width + 1, form_screen_row(f, fl.row),
                           at < 0 ? 0 : at, "", style);
  // popup_menu counts its entries from 1, while set_choice counts from 0; a result below 1 means
  // nothing was chosen and the old letter stays.
  if (r >= 1) set_choice(f, n, r - 1);
  repaint(f, n);
  return true;
}

// ---- Check boxes and radio groups ----

std::int16_t get16(const Field& fl) {
  std::int16_t v = 0;
  if (fl.var) std::memcpy(&v, fl.var, sizeof v);
  return v;
}

void put16(Field& fl, std::int16_t v) {
  if (fl.var) std::memcpy(fl.var, &v, sizeof v);
}

void check_load(Form& f, int n) {
  Field& fl = f.field(n);
  fl.set_value(get16(fl) ? "X" : " ");
}

// The variable is the truth and the shown text follows from it: toggle, reload, repaint. Any
// nonzero value counts as set and toggles to 0.
bool check_key(Form& f, int n, std::uint16_t k) {
  if (k != key::Space && k != key::Enter) return false;
  Field& fl = f.field(n);
  put16(fl, get16(fl) ? 0 : 1);
  check_load(f, n);
  repaint(f, n);
  return true;
}

bool check_click(Form& f, int n, bool) { return check_key(f, n, key::Space); }

// Counts the radio fields bound to the same variable that come before field n. If fields 2, 5 and
// 7 share one variable, field 5 has value 1. Reordering the fields of a group therefore changes
// the meaning of stored values.
int radio_index(const Form& f, int n) {
  int k = 0;
  for (int i = 0; i < n; ++i)
    if (f.fields[std::size_t(i)]->var == f.fields[std::size_t(n)]->var &&
        f.fields[std::size_t(i)]->funcs == &radio_field)
      ++k;
  return k;
}

void radio_load(Form& f, int n) {
  Field& fl = f.field(n);
  fl.set_value(get16(fl) == radio_index(f, n) ? std::string(1, char(glyph::Bullet)) : " ");
}

bool radio_key(Form& f, int n, std::uint16_t k) {
  if (k != key::Space && k != key::Enter) return false;
  Field& fl = f.field(n);
  put16(fl, std::int16_t(radio_index(f, n)));
  // The whole group is reloaded, not just field n, because the button that held the bullet before
  // has to lose it.
  for (int i = 0; i < f.field_count(); ++i)
    if (f.field(i).funcs == &radio_field && f.field(i).var == fl.var) radio_load(f, i), repaint(f, i);
  return true;
}

bool radio_click(Form& f, int n, bool) { return radio_key(f, n, key::Space); }

// ---- Buttons, selectable fields, menu entries ----

bool button_key(Form& f, int n, std::uint16_t k) {
  if (k != key::Enter && k != key::Space) return false;
  form_end(f, field_code(f, n));
  return true;
}

bool button_click(Form& f, int n, bool) {
  form_end(f, field_code(f, n));
  return true;
}

bool select_key(Form& f, int n, std::uint16_t k) {
  if (k != key::Enter) return false;
  form_end(f, field_code(f, n));
  return true;
}

// A single click is taken without ending the form; the second click of a pair ends it.
bool select_click(Form& f, int n, bool double_click) {
  if (double_click) form_end(f, field_code(f, n));
  return true;
}

// A code set on the field itself wins, 0 included; a negative one falls back to the code text or
// the field number.
int menu_code(const Form& f, int n) {
  const Field& fl = *f.fields[std::size_t(n)];
  return fl.code >= 0 ? fl.code : field_code(f, n);
}

bool menu_key(Form& f, int n, std::uint16_t k) {
  if (k != key::Enter) return false;
  form_end(f, menu_code(f, n));
  return true;
}

bool menu_click(Form& f, int n, bool) {
  form_end(f, menu_code(f, n));
  return true;
}

// ---- Hexadecimal ----

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void hex_load(Form& f, int n) {
  Field& fl = f.field(n);
  const std::int16_t v = get16(fl);
  // Handled before the digit loop, since -1 would otherwise be shown as "FF" and read back as 255.
  if (v < 0) {
    fl.set_value("*");
    return;
  }
  static const char* digits = "0123456789ABCDEF";
  std::string t;
  // Emits one digit per editable position, highest first, which keeps leading zeros: 31 in two
  // positions gives 1, then F, shown as "1F".
  for (int i = fl.editable_count() - 1; i >= 0; --i) t += digits[(v >> (4 * i)) & 15];
  fl.set_value(t);
}

// Reads the field as hexadecimal; -1 for "*" or blank, -2 when it is not a number.
int hex_value(const Field& fl) {
  const std::string t = trim(fl.value());
  if (t.empty() || t == "*") return -1;
  int v = 0;
  for (char c : t) {
    const int d = hex_digit(c);
    if (d < 0) return -2;
    v = v * 16 + d;
  }
  return v;
}

int hex_exit(Form& f, int n) {
  Field& fl = f.field(n);
  const int v = hex_value(fl);
  // The -1 for "*" or blank passes and is stored; only unreadable text and values above 255 are
  // refused.
  if (v == -2 || v > 255) {
    form_prompt(f, "Enter two hexadecimal digits or *");
    return 1;
  }
  put16(fl, std::int16_t(v));
  hex_load(f, n);
  repaint(f, n);
  return 0;
}

void hex_store(Form& f, int n) {
  Field& fl = f.field(n);
  const int v = hex_value(fl);
  if (v >= -1 && v <= 255) put16(fl, std::int16_t(v));
}

bool hex_key(Form& f, int n, std::uint16_t k) {
  if (printable(k)) {
    const char c = char(key::char_of(k));
    if (hex_digit(c) < 0 && c != '*') {
      tone(1500, 1);
      return true;
    }
    // The upper half of the key code is kept while the letter is raised, so edit_key gets the same
    // key with only its character changed.
    const std::uint16_t up = std::uint16_t((k & 0xFF00) | std::uint8_t(std::toupper(static_cast<unsigned char>(c))));
    return edit_key(f, n, up);
  }
  return edit_key(f, n, k);
}

}  // namespace

// ---- Shared helpers --------------------------------------------------------------------------

int field_code(const Form& f, int n) {
  const Field& fl = *f.fields[std::size_t(n)];
  const std::string t = trim(fl.datum(1));
  int v = 0;
  if (!t.empty()) {
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && p == t.data() + t.size()) return v;
  }
  return n + 1;
}

// Rescans from the start on each call, so callers walk a list by raising n until it fails. In
// ",A,,B" item 1 is "B", and a trailing comma adds no item. `out` is left alone on failure.
bool list_item_raw(std::string_view list, int n, std::string& out) {
  std::size_t i = 0;
  for (int k = 0;; ++k) {
    while (i < list.size() && list[i] == ',') ++i;
    if (i >= list.size()) return false;
    std::size_t j = list.find(',', i);
    if (j == std::string_view::npos) j = list.size();
    if (k == n) {
      out.assign(list.substr(i, std::min<std::size_t>(j - i, kListItemMax)));
      return true;
    }
    i = j;
  }
}

bool list_item(std::string_view list, int n, std::string& out, int* hot) {
  std::string raw;
  if (!list_item_raw(list, n, raw)) return false;
  out = strip_hot(raw, hot);
  return true;
}

// Letters combine in a fixed order: upper case, closing up, then one justification, with '<' ahead
// of '>' and '>' ahead of '^'. Each step keeps the text's length by moving blanks rather than
// dropping them, so characters stay matched to the editable positions.
void apply_format(Field& fl) {
  std::string v = fl.value();
  if (has_format(fl, 'U'))
    for (char& c : v) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (has_format(fl, '!')) {
    // A path holds no blanks: the ones typed inside it go, the text closes up.
    std::string packed;
    for (char c : v)
      if (c != ' ') packed += c;
    // The removed blanks are added back at the end: "A B C " becomes "ABC   ", still 6 long.
    v = packed + std::string(v.size() - packed.size(), ' ');
  }
  if (has_format(fl, '<')) {
    const std::size_t a = v.find_first_not_of(' ');
    v = a == std::string::npos ? std::string(v.size(), ' ') : v.substr(a) + std::string(a, ' ');
  } else if (has_format(fl, '>')) {
    const std::size_t b = v.find_last_not_of(' ');
    if (b != std::string::npos) v = std::string(v.size() - b - 1, ' ') + v.substr(0, b + 1);
  } else if (has_format(fl, '^')) {
    const std::size_t a = v.find_first_not_of(' ');
    if (a != std::string::npos) {
      const std::string core = v.substr(a, v.find_last_not_of(' ') - a + 1);
      // An odd blank goes to the right: "ab" in 5 positions has 3 spare, so 1 goes before it and 2
      // after.
      const std::size_t left = (v.size() - core.size()) / 2;
      v = std::string(left, ' ') + core + std::string(v.size() - core.size() - left, ' ');
    }
  }
  fl.set_value(v);
}

namespace {

// A field's text as the editing keys see it: the characters at its editable positions, and the
// cursor as an index among them (the count of them: after the last one).
struct EditText {
  std::vector<int> at;  // template index of each editable position
  std::string chars;
  int cursor = 0;
  // Where the text ends: trailing blanks are not text.
  int length() const {
    int n = int(chars.size());
    while (n > 0 && chars[std::size_t(n) - 1] == ' ') --n;
    return n;
  }
};

// Maps the template to plain text and back to a cursor index. For "##/##/##" the positions are 0,
// 1, 3, 4, 6 and 7; a cursor on the separator at 2 counts as edit index 2, the digit after it, and
// one past the last position becomes 6.
EditText edit_text(const Field& fl) {
  EditText t;
  for (int i = 0; i < int(fl.tmpl.size()); ++i)
    if (fl.tmpl[std::size_t(i)] == kEditable) t.at.push_back(i);
  t.chars = fl.value();
  // Makes one character per editable position certain, which the indexing in edit_key depends on.
  t.chars.resize(t.at.size(), ' ');
  t.cursor = int(t.at.size());
  for (std::size_t i = 0; i < t.at.size(); ++i)
    if (t.at[i] >= fl.cursor) {
      t.cursor = int(i);
      break;
    }
  return t;
}

// The template index of an edit position: an editable position, or the template's end.
int cursor_of(const Field& fl, const EditText& t, int i) {
  return i < int(t.at.size()) ? t.at[std::size_t(i)] : int(fl.tmpl.size());
}

}  // namespace

// Repeats the conditions under which edit_key takes Home and End, without changing the field.
// Change both together, or the form will hand over keys that the field then refuses.
bool text_cursor_moves(const Form& f, std::uint16_t k) {
  if (f.current < 0 || f.current >= f.field_count()) return false;
  const Field& fl = *f.fields[std::size_t(f.current)];
  if (fl.protect || !fl.funcs || !fl.funcs->editable || !fl.has_editable()) return false;
  const EditText t = edit_text(fl);
  if (k == key::Home) return t.cursor > 0;
  if (k == key::End) return t.cursor != t.length();
  return false;
}

// An index on a literal moves to the next editable position, as it does in edit_text.
void place_cursor(Field& fl, int index) {
  if (!fl.has_editable()) return;
  EditText t = edit_text(fl);
  int i = int(t.at.size());
  for (std::size_t k = 0; k < t.at.size(); ++k)
    if (t.at[k] >= index) {
      i = int(k);
      break;
    }
  // Never past the end of the text: a click into the blank rest of a field lands after it.
  fl.cursor = cursor_of(fl, t, std::min(i, t.length()));
  // Clearing fresh keeps the next typed character from wiping the text the user has just clicked
  // into.
  fl.fresh = false;
  keep_cursor_shown(fl);
}

// Changes are made on a local copy, so each early return leaves the field's text, cursor and fresh
// flag as they were. The result says whether the key was taken, not whether the text changed:
// Backspace at the start is taken and does nothing.
bool edit_key(Form& f, int n, std::uint16_t k) {
  Field& fl = f.field(n);
  if (!fl.has_editable()) return false;
  EditText t = edit_text(fl);
  const int count = int(t.at.size());
  std::string& v = t.chars;
  int& at = t.cursor;
  bool keep_fresh = false;
  if (printable(k)) {
    char c = char(key::char_of(k));
    if (has_format(fl, 'U')) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (has_format(fl, '9') && c != ' ' && !std::isdigit(static_cast<unsigned char>(c))) {
      tone(1500, 1);
      return true;
    }
    // The first character typed after entering the field replaces what it held.
    if (fl.fresh) v.assign(std::size_t(count), ' '), at = 0;
    // Insert mode drops the last character to make room, so it needs a blank there: "AB  C" in 5
    // positions is full despite its inner blanks. Overwrite mode only needs the cursor to be on a
    // position. A fresh field was blanked just above and so is never full.
    const bool full = state().overwrite ? at >= count : at >= count || v.back() != ' ';
    if (full) {
      // Nothing is pushed out of a full field and nothing replaced at its end.
      tone(1500, 1);
      return true;
    }
    if (state().overwrite) {
      v[std::size_t(at)] = c;
    } else {
      v.insert(std::size_t(at), 1, c);
      v.pop_back();
    }
    ++at;
  } else if (k == key::Backspace) {
    // Straight after entering the field the whole old text counts as the one before the cursor.
    if (fl.fresh) v.assign(std::size_t(count), ' '), at = 0;
    else if (at > 0) v.erase(std::size_t(at) - 1, 1), v.push_back(' '), --at;
  } else if (k == key::Del) {
    if (at < count) v.erase(std::size_t(at), 1), v.push_back(' ');
  } else if (k == key::Ins) {
    state().overwrite = !state().overwrite;
    // Switching the mode is not editing, so the first character typed afterwards still replaces
    // the old text.
    keep_fresh = true;
  } else if (k == key::Left) {
    if (at == 0) return false;  // the form may move to the field on the left
    --at;
  } else if (k == key::Right) {
    // The cursor can stand beyond length(), because typed trailing blanks move it but do not count
    // as text; hence >= and not ==.
    if (at >= t.length()) return false;
    ++at;
  } else if (k == key::Home) {
    if (at == 0) return false;
    at = 0;
  } else if (k == key::End) {
    // From beyond the text, End moves the cursor left, back to just after the last character.
    if (at == t.length()) return false;
    at = t.length();
  } else {
    return false;
  }
  fl.set_value(v);
  // The edit index becomes a template index again, which steps over literals: in "##/##/##", index
  // 2 lands on template position 3.
  fl.cursor = cursor_of(fl, t, at);
  if (!keep_fresh) fl.fresh = false;
  // Needs the new cursor and has to come before the repaint, which would otherwise draw the old
  // scroll position.
  keep_cursor_shown(fl);
  repaint(f, n);
  return true;
}

std::string fixed_text(std::int64_t value, int decimals) {
  const bool neg = value < 0;
  std::string digits = std::to_string(neg ? -value : value);
  if (decimals > 0) {
    // Pads so that at least one digit stands before the point: 5 with 2 decimals becomes "005",
    // then "0.05". The sign is put on last, so -5 gives "-0.05".
    if (int(digits.size()) <= decimals) digits.insert(0, std::size_t(decimals + 1 - int(digits.size())), '0');
    digits.insert(digits.size() - std::size_t(decimals), ".");
  }
  return neg ? "-" + digits : digits;
}

// Accepts an optional sign, digits and one point, and leaves `value` untouched on failure. Text
// with no digits gives 0.
bool parse_fixed(std::string_view t, int decimals, std::int64_t& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i] == '-', ++i;
  std::int64_t v = 0;
  int frac = -1, digits = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && frac < 0) {
      frac = 0;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (frac >= 0) {
      // Extra zeros lose nothing and are skipped, so with 2 decimals "1.500" gives 150 while
      // "1.505" is refused.
      if (c == '0' && frac >= decimals) continue;  // trailing zeros beyond the decimals
      if (++frac > decimals) return false;
    }
    // Leading zeros count too; the limit keeps the running product within 64 bits.
    if (++digits > 15) return false;
    v = v * 10 + (c - '0');
  }
  // Supplies the decimals not typed: "12.5" with 2 decimals has v = 125 and one fraction digit, so
  // one more factor of 10 gives 1250.
  for (int k = std::max(frac, 0); k < decimals; ++k) v *= 10;
  value = neg ? -v : v;
  return true;
}

// ---- The tables ------------------------------------------------------------------------------

const FieldFuncs string_field = {nullptr, string_exit, string_key, string_load, string_store, 0, nullptr, true};
const FieldFuncs digits_field = {nullptr, digits_exit, digits_key, string_load, string_store, 0, nullptr, true};
// The 4 is the variable's size in bytes and has to agree with the int32 of the template arguments;
// the 16-bit table below pairs 2 with int16.
const FieldFuncs number_field = {left_justify_entry, number_exit<std::int32_t>, number_key, number_load<std::int32_t>,
                                 number_store<std::int32_t>, 4, nullptr, true};
const FieldFuncs number16_field = {left_justify_entry, number_exit<std::int16_t>, number_key,
                                   number_load<std::int16_t>, number_store<std::int16_t>, 2, nullptr, true};
// The final false marks the text as not freely editable, so text_cursor_moves leaves Home and End
// to the form.
const FieldFuncs cycle_field = {nullptr, nullptr, cycle_key, string_load, string_store, 0, cycle_click, false};
const FieldFuncs choice_field = {nullptr, nullptr, choice_key, string_load, string_store, 0, choice_click, false};
// No store function is needed here or for radio fields, since their keys write the variable at
// once.
const FieldFuncs check_field = {nullptr, nullptr, check_key, check_load, nullptr, 2, check_click, false};
// Group membership is tested against this table's address, so a radio field given a copy of the
// table would drop out of its group.
const FieldFuncs radio_field = {nullptr, nullptr, radio_key, radio_load, nullptr, 2, radio_click, false};
const FieldFuncs button_field = {nullptr, nullptr, button_key, nullptr, nullptr, 0, button_click, false};
const FieldFuncs select_field = {nullptr, nullptr, select_key, nullptr, nullptr, 0, select_click, false};
const FieldFuncs menu_entry_field = {nullptr, nullptr, menu_key, nullptr, nullptr, 0, menu_click, false};
const FieldFuncs hex_field = {left_justify_entry, hex_exit, hex_key, hex_load, hex_store, 2, nullptr, true};
const FieldFuncs label_field = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, false};

}  // namespace kit
