/*
 * Turns the text of one form field into a stored number, or checks it as a name or path, and
 * answers 0 or an error number. The parsers copy the field, test its shape, then its range, and
 * write the tidied text and the value as the last step. The ID, file-name and grid checks differ:
 * they rewrite the field before judging it. The two fixed-point parsers and the plain degree form
 * share one reader and one range check. Dates without a year rely on a clock date cached in the
 * shared settings.
 */
#include "shell/field_parse.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_path.h"

namespace {

// DOS "invalid drive", what the current-directory query answers for a drive that is not there.
constexpr int kDosErrInvalidDrive = 15;

// Two-digit years at or above this one belong to the 1900s.
constexpr std::int32_t kCenturyPivot = 74;

// Widest magnitude a number field is read to: anything larger is out of every range anyway,
// and holding it here keeps the reading free of overflow whatever is typed.
constexpr std::int64_t kNumberCap = 1'000'000'000'000'000LL;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_date_sep(char c) { return c == ' ' || c == '/' || c == '-'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A field as text, zero bytes read as blanks. A negative width is an empty field.
std::string field_text(const char* field, std::int32_t width) {
  std::string s;
  if (width > 0) s.assign(field, static_cast<std::size_t>(width));
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

void put_text(char* field, const std::string& s) { std::memcpy(field, s.data(), s.size()); }

bool all_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Moves the text to the start of the field, blank-filling the end.
void left_justify(std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  // Without this return a blank field would ask substr for a start past its end, which throws. The
  // length never changes, so the result still fits the field.
  if (first == std::string::npos || first == 0) return;
  s = s.substr(first) + std::string(first, ' ');
}

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Digits read as a number, held at kNumberCap.
std::int64_t read_digits(const std::string& digits) {
  std::int64_t v = 0;
  for (char c : digits) {
    // The value is at most 10^15 before each step, so ten times it plus a digit stays inside 64
    // bits. The caller must have checked the digits.
    v = v * 10 + (c - '0');
    if (v > kNumberCap) return kNumberCap;
  }
  return v;
}

// An empty string passes, which is what lets "7." and ".5" through the fixed-point reader and
// ":30" through the duration parser.
bool all_digits(const std::string& s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// ---- Dates ----------------------------------------------------------------------------------

// The date work copy: the 8 typed characters and 3 blanks. Characters pushed past its end are
// lost.
constexpr int kDateWork = 11;

void remove_at(char* w, int pos) {
  std::memmove(w + pos, w + pos + 1, static_cast<std::size_t>(kDateWork - pos - 1));
  w[kDateWork - 1] = ' ';
}

void insert_at(char* w, int pos, char c) {
  std::memmove(w + pos + 1, w + pos, static_cast<std::size_t>(kDateWork - pos - 1));
  w[pos] = c;
}

bool seps_from(const char* w, int pos) {
  for (int i = pos; i < kDateWork; ++i)
    if (!is_date_sep(w[i])) return false;
  return true;
}

bool digits_in(const char* w, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (!is_digit(w[i])) return false;
  return true;
}

bool seps_in(const char* w, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (!is_date_sep(w[i])) return false;
  return true;
}

const char* today_date() {
  FieldSettings& s = fld_settings();
  // The answer stays in the shared settings, so later dates use the same year until today_known is
  // cleared. The time comes along with the date and is dropped.
  if (!s.today_known) {
    char time_text[8];
    txt_now_date_time(s.today_date, time_text);
    s.today_known = true;
  }
  return s.today_date;
}

// A clock that was never set reads 1 January 1980.
bool clock_not_set() { return std::memcmp(today_date(), "01/01/80", 8) == 0; }

// The current year's two digits into positions 6 and 7; false when the clock is not set.
bool put_current_year(char* w) {
  if (clock_not_set()) return false;
  w[6] = today_date()[6];
  w[7] = today_date()[7];
  return true;
}

bool is_leap(std::int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Step by step normalisation into "dd/dd/dd": 0 or the message number.
int normalise_date_parts(char* w) {
  // The parts start at 0, 3 and 6, and each step leaves its part two characters wide so the next
  // start holds. "7/4/96" becomes "07/4/96" after the first step and "07/04/96" after the second.
  for (int part = 0; part < 3; ++part) {
    const int pos = 3 * part;
    if (part > 0) {
      // Only separators are left. After one number that is too little for a date; after two the
      // year is filled in. This test also guarantees the skipping loop below a character to stop
      // at.
      if (seps_from(w, pos)) {
        if (part == 1) return kFldErrDateShape;
        return put_current_year(w) ? 0 : kFldErrClockNotSet;
      }
      while (is_date_sep(w[pos])) remove_at(w, pos);
    }
    if (is_digit(w[pos]) && !is_digit(w[pos + 1])) insert_at(w, pos, '0');
    if (part < 2) {
      // Only the separator is tested here. "/7/4/96" gets through although its first character is
      // no digit, and the caller's final test refuses it.
      if (!is_date_sep(w[pos + 2])) return kFldErrDateShape;
      w[pos + 2] = '/';
    }
  }
  return 0;
}

int two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// ---- Degrees --------------------------------------------------------------------------------

constexpr std::int32_t kLatitudeLimit = 90;
constexpr std::int32_t kLongitudeLimit = 180;

// Reads a fixed-point text: 0 with the value, or the message number. `was_blank` tells a blank
// field from a typed zero.
// Implied decimals a 32-bit value can carry.
std::int16_t clamp_decimals(std::int16_t decimals) {
  return decimals < 0 ? std::int16_t{0} : decimals > 9 ? std::int16_t{9} : decimals;
}

int read_fixed(const char* field, std::int32_t width, std::int16_t decimals, std::int64_t* value,
               bool* was_blank) {
  const std::int32_t places = clamp_decimals(decimals);
  std::string s = trim(field_text(field, width));
  *was_blank = s.empty();
  // One sign is taken off and blanks may follow it: "- 3.1" is -3.1. A second sign stays and fails
  // the digit test.
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s = trim(s.substr(1));
  }
  std::string whole = s;
  std::string fraction;
  // The last point splits the text: "1.2.3" gives "1.2" and "3", and the point left in the whole
  // part is refused as not a digit. Zeros ending the fraction are dropped before counting, so
  // "12.500" fits two places.
  const std::size_t point = s.rfind('.');
  if (point != std::string::npos) {
    whole = s.substr(0, point);
    fraction = s.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  if (static_cast<std::int32_t>(fraction.size()) > places) return kFldErrTooManyDecimals;
  if (!all_digits(whole) || !all_digits(fraction)) return kFldErrNotDigit;
  std::int64_t v = read_digits(whole);
  // Appends one digit for each implied decimal, zeros where none was typed: "12.5" with two places
  // goes 12, 125, 1250. The cap keeps long numbers from overflowing.
  for (std::int32_t i = 0; i < places; ++i) {
    const std::int32_t digit =
        i < static_cast<std::int32_t>(fraction.size()) ? fraction[static_cast<std::size_t>(i)] - '0' : 0;
    v = v * 10 + digit;
    if (v > kNumberCap) v = kNumberCap;
  }
  *value = negative ? -v : v;
  return 0;
}

// A blank field arrives as zero, so it passes wherever zero is in range and is asked for when the
// minimum is above zero.
int check_fixed_range(std::int64_t v, bool was_blank, std::int32_t minimum, std::int32_t maximum) {
  if (v < minimum) {
    if (was_blank) return kFldErrRequired;
    return minimum == 0 ? kFldErrNegative : kFldErrBelowMinimum;
  }
  if (v > maximum) return kFldErrAboveMaximum;
  return 0;
}

// Degrees, minutes and seconds: "[sign] d [sep m [sep s]]", separators runs of blanks and ':'.
int read_dms(const std::string& s, std::int32_t limit, std::int32_t* value) {
  const std::size_t n = s.size();
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) i = n;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::int32_t groups[3] = {0, 0, 0};
  int count = 0;
  // Each turn skips separators and reads one group. A run of separators counts as one, so "45::30"
  // is 45 degrees 30 minutes.
  for (;;) {
    while (i < n && (s[i] == ' ' || s[i] == ':')) ++i;
    if (i == n) break;
    if (count == 3 || !is_digit(s[i])) return kFldErrDegreeShape;
    std::int32_t v = 0;
    int len = 0;
    while (i < n && is_digit(s[i])) {
      if (++len > 4) return kFldErrDegreeShape;
      v = v * 10 + (s[i] - '0');
      ++i;
    }
    groups[count++] = v;
  }
  // The limit itself is outside this form: 90:00:00 is refused while 90.0000 passes the plain one.
  if (groups[0] >= limit || groups[1] >= 60 || groups[2] >= 60) return kFldErrDegreeRange;
  // 10000/3600 is 25/9, used below. 12:34:56 is 45296 seconds, and 45296 * 25 / 9 gives 125822.
  // The largest product, for 179:59:59, is about 16 million, inside 32 bits.
  std::int32_t seconds = groups[0] * 3600 + groups[1] * 60 + groups[2];
  if (negative) seconds = -seconds;
  // Seconds to 1/10000 degree, truncated toward zero.
  *value = seconds * 25 / 9;
  return 0;
}

int read_degrees(const char* field, std::int32_t limit, std::int32_t* value) {
  const std::string s = field_text(field, 10);
  // A colon alone picks the form. "45 30" has none, so it is read as a plain number and fails on
  // the inner blank.
  if (s.find(':') != std::string::npos) return read_dms(s, limit, value);
  std::int64_t v = 0;
  bool was_blank = false;
  if (int rc = read_fixed(field, 10, 4, &v, &was_blank)) return rc;
  // Zero lies in this range, so a blank coordinate reads as 0. Both limits are included, and
  // values within them fit the 32-bit cast.
  if (int rc = check_fixed_range(v, was_blank, -limit * 10000, limit * 10000)) return rc;
  *value = static_cast<std::int32_t>(v);
  return 0;
}

// The alphabet without I: 25 letters in five rows of five, so index / 5 is the row and index % 5
// the column.
constexpr char kGridLetters[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
constexpr std::int32_t kGridOriginLon = 20000;
constexpr std::int32_t kGridOriginLat = 490000;

int grid_letter_index(char c) {
  const char* p = std::strchr(kGridLetters, c);
  return (c != '\0' && p != nullptr) ? static_cast<int>(p - kGridLetters) : -1;
}

int parse_grid_reference(char* lat_field, char* lon_field, std::int32_t* latitude,
                         std::int32_t* longitude) {
  std::string s = field_text(lat_field, 10);
  left_justify(s);
  for (char& c : s) c = upper(c);
  put_text(lat_field, s);
  // After left-justifying, eight blanks at the front mean the whole field is blank. That is
  // accepted, and the longitude field is rewritten too.
  if (s.compare(0, 8, std::string(8, ' ')) == 0) {
    *latitude = 0;
    *longitude = 0;
    fld_format_latlong(0, 0, lat_field, lon_field);
    return 0;
  }
  const int i = grid_letter_index(s[0]);
  const int j = grid_letter_index(s[1]);
  // Two letters, six digits and two blanks, nothing shorter. The digit test also keeps stoi below
  // from throwing.
  if (i < 0 || j < 0 || !all_digits(s.substr(2, 6)) || s[8] != ' ' || s[9] != ' ')
    return kFldErrGridReference;
  const FldGridServices& g = fld_settings().grid;
  if (g.offset_point == nullptr) return kFldErrGridReference;
  // Three digits are hundreds of metres inside a 100 km square. The first letter steps by 500 km
  // (5000), the second by 100 km (1000). For SV000000, letter indexes 17 and 20, east is 0 + 0 + 0
  // - 4000.
  const std::int32_t e = std::stoi(s.substr(2, 3));
  const std::int32_t n = std::stoi(s.substr(5, 3));
  // Offsets from the true origin in 100 m units (tenths of a kilometre).
  const std::int32_t east = ((i % 5) - 2) * 5000 + (j % 5) * 1000 + e - 4000;
  // Rows count downwards from the north, hence 3 and 4 minus the row. SV000000 gives 1000, 100 km
  // north of the origin.
  const std::int32_t north = (3 - i / 5) * 5000 + (4 - j / 5) * 1000 + n + 1000;
  // North goes in the upper 16 bits, east in the lower. Casting east to 16 bits first keeps a
  // negative sign out of the north half: -4000 becomes 0xF060.
  const std::uint32_t packed = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(north)) << 16) |
                               static_cast<std::uint16_t>(east);
  std::int32_t lon = 0, lat = 0;
  g.offset_point(kGridOriginLon, kGridOriginLat, static_cast<std::int32_t>(packed), &lon, &lat);
  *latitude = lat;
  *longitude = lon;
  fld_format_latlong(lat, lon, lat_field, lon_field);
  return 0;
}

}  // namespace

std::int32_t fld_year_of_two_digits(std::int32_t yy) {
  return yy >= kCenturyPivot ? 1900 + yy : 2000 + yy;
}

int fld_parse_hhmm(char* field5, std::int16_t* minutes) {
  std::string w = field_text(field5, 5);
  if (all_blank(w)) {
    *minutes = kFldNoTime;
    return 0;
  }
  left_justify(w);
  auto shape = [&w](const char* pattern) {
    for (int k = 0; k < 5; ++k) {
      const char c = w[static_cast<std::size_t>(k)];
      const bool ok = pattern[k] == 'd' ? is_digit(c) : pattern[k] == '_' ? c == ' ' : c == pattern[k];
      if (!ok) return false;
    }
    return true;
  };
  std::string t;
  // No text fits two of the patterns, so their order does not matter. Each branch builds the full
  // "dd:dd" form: "930" becomes "09:30", ":05" becomes "00:05".
  if (shape("dd:dd")) {
    t = w;
  } else if (shape("d:dd_")) {
    t = {'0', w[0], ':', w[2], w[3]};
  } else if (shape("dddd_")) {
    t = {w[0], w[1], ':', w[2], w[3]};
  } else if (shape(":dd__")) {
    t = {'0', '0', ':', w[1], w[2]};
  } else if (shape("ddd__")) {
    t = {'0', w[0], ':', w[1], w[2]};
  } else {
    return kFldErrTimeShape;
  }
  const int h = two(t.data());
  const int m = two(t.data() + 3);
  // Hours are judged first, so "99:99" is an hours error. 24 is let through for 24:00, 1440
  // minutes; 24:01 fails the next test.
  if (h > 24) return kFldErrHours;
  if (m > 59 || (h == 24 && m != 0)) return kFldErrMinutes;
  put_text(field5, t);
  *minutes = static_cast<std::int16_t>(h * 60 + m);
  return 0;
}

int fld_parse_date(char* field8, std::int16_t* day_number) {
  char w[kDateWork];
  const std::string typed = field_text(field8, 8);
  std::memcpy(w, typed.data(), 8);
  std::memset(w + 8, ' ', 3);
  // Separators alone, such as "//--/  /", count as blank. Past this point some other character
  // exists, so stripping leading blanks comes to an end.
  if (seps_from(w, 0)) {
    std::memset(field8, ' ', 8);
    *day_number = kFldNoDate;
    return 0;
  }
  today_date();  // the clock is read once, at the first date parsed
  while (w[0] == ' ') remove_at(w, 0);

  // The short forms take the digits they need and drop the character after them (position 6,
  // or 4), whatever it is: "0704961" reads as 07/04/96, "07041" as 07/04 this year.
  if (digits_in(w, 0, 5) && is_date_sep(w[7])) {
    const char d[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
    const char r[8] = {d[0], d[1], '/', d[2], d[3], '/', d[4], d[5]};
    std::memcpy(w, r, 8);
  } else if (digits_in(w, 0, 3) && seps_in(w, 5, 7)) {
    const char r[6] = {w[0], w[1], '/', w[2], w[3], '/'};
    std::memcpy(w, r, 6);
    if (!put_current_year(w)) return kFldErrClockNotSet;
  } else if (digits_in(w, 0, 1) && is_date_sep(w[2]) && digits_in(w, 3, 4) && seps_in(w, 5, 7)) {
    w[2] = '/';
    w[5] = '/';
    if (!put_current_year(w)) return kFldErrClockNotSet;
  } else if (int rc = normalise_date_parts(w)) {
    return rc;
  }
  // The paths meet here. This makes sure two() gets digits and that nothing is left over:
  // "7/4/996" arrives as "07/04/996", and the 6 at position 8 refuses it.
  if (!digits_in(w, 0, 1) || w[2] != '/' || !digits_in(w, 3, 4) || w[5] != '/' ||
      !digits_in(w, 6, 7) || !seps_from(w, 8))
    return kFldErrDateShape;

  const bool day_first = fld_day_first();
  const std::int32_t day = two(day_first ? w : w + 3);
  const std::int32_t month = two(day_first ? w + 3 : w);
  const std::int32_t year = fld_year_of_two_digits(two(w + 6));
  static constexpr std::int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return kFldErrMonth;
  if (month == 2) {
    if (is_leap(year)) {
      if (day < 1 || day > 29) return kFldErrDayLeapFeb;
    } else if (day < 1 || day > 28) {
      return kFldErrDayFeb;
    }
  } else {
    const std::int32_t length = kMonthDays[month - 1];
    if (day < 1 || day > length) return length == 31 ? kFldErrDay31 : kFldErrDay30;
  }
  const std::int32_t number = fld_day_number_of(year, month, day);
  // The last days of 2073 lie beyond what a 16-bit day number holds.
  if (number < kFldFirstDay || number > kFldLastDay) return kFldErrDateShape;
  std::memcpy(field8, w, 8);
  *day_number = static_cast<std::int16_t>(number);
  return 0;
}

int fld_parse_time_or_quantity(char* field, std::int16_t* minutes, std::int16_t minimum,
                               std::int16_t maximum, std::int16_t width) {
  std::string s = field_text(field, width);
  for (char c : s)
    if (!is_digit(c) && c != ':' && c != '-' && c != ' ') return kFldErrDurationShape;
  if (all_blank(s)) {
    if (minimum > 0 || maximum < 0) return kFldErrRequired;
    *minutes = 0;
    return 0;
  }
  s = trim(s);
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  // Leading zeros go, so "001:15" becomes "1:15". All zeros leave an empty string, handled as zero
  // further down.
  const std::size_t nonzero = s.find_first_not_of('0');
  s.erase(0, nonzero == std::string::npos ? s.size() : nonzero);

  std::int32_t value = 0;
  std::string text;
  if (!all_blank(s)) {
    if (s.find(' ') != std::string::npos) return kFldErrDurationShape;
    std::string hours, mins;
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) {
      // The last two digits are the minutes: '5' is 0:05, '130' is 1:30.
      const std::size_t cut = s.size() >= 2 ? s.size() - 2 : 0;
      hours = s.substr(0, cut);
      mins = std::string(2 - (s.size() - cut), '0') + s.substr(cut);
    } else {
      hours = s.substr(0, colon);
      mins = s.substr(colon + 1);
      if (mins.empty()) mins = "00";
    }
    // Hours may be empty, as in ":30", but minutes must be two digits below 60.
    if (mins.size() != 2 || !all_digits(mins) || mins[0] >= '6' || !all_digits(hours))
      return kFldErrDurationShape;
    text = (negative ? "-" : "") + hours + ":" + mins;
    // The tidy form can be longer than the typed one: "9999:" becomes "9999:00". This test also
    // keeps the copy at the end inside the field.
    if (static_cast<std::int32_t>(text.size()) > width) return kFldErrDurationShape;
    const std::int64_t total = read_digits(hours) * 60 + two(mins.data());
    value = fld_sat32(negative ? -total : total);
    if (value < minimum) return kFldErrBelowMinimum;
    if (value > maximum) return kFldErrAboveMaximum;
  }
  if (value == 0) {
    // A typed zero outside the range gets a range message, where a blank field got the required
    // one. An accepted zero is shown as blanks.
    if (minimum > 0) return kFldErrBelowMinimum;
    if (maximum < 0) return kFldErrAboveMaximum;
    std::memset(field, ' ', static_cast<std::size_t>(width));
    *minutes = 0;
    return 0;
  }
  std::memset(field, ' ', static_cast<std::size_t>(width));
  std::memcpy(field + width - static_cast<std::int32_t>(text.size()), text.data(), text.size());
  *minutes = static_cast<std::int16_t>(value);
  return 0;
}

int fld_parse_fixed(char* field, std::int16_t width, std::int32_t* value, std::int32_t minimum,
                    std::int32_t maximum, std::int16_t decimals) {
  std::int64_t v = 0;
  bool was_blank = false;
  if (int rc = read_fixed(field, width, decimals, &v, &was_blank)) return rc;
  if (int rc = check_fixed_range(v, was_blank, minimum, maximum)) return rc;
  *value = static_cast<std::int32_t>(v);
  fld_format_fixed(*value, clamp_decimals(decimals), field, width);
  return 0;
}

int fld_parse_fixed16(char* field, std::int16_t width, std::int16_t* value, std::int32_t minimum,
                      std::int32_t maximum, std::int16_t decimals) {
  std::int64_t v = 0;
  bool was_blank = false;
  if (int rc = read_fixed(field, width, decimals, &v, &was_blank)) return rc;
  if (int rc = check_fixed_range(v, was_blank, minimum, maximum)) return rc;
  // With two decimals 327.67 is 32767 and fits, while 327.68 and -327.69 do not; both directions
  // share one message.
  if (v < INT16_MIN || v > INT16_MAX) return kFldErrAboveMaximum;
  *value = static_cast<std::int16_t>(v);
  fld_format_fixed(*value, clamp_decimals(decimals), field, width);
  return 0;
}

int fld_parse_latlong_pair(char* lat_field10, char* lon_field10, std::int32_t* latitude,
                           std::int32_t* longitude) {
  if (fld_settings().edition_letter == 'U')
    return parse_grid_reference(lat_field10, lon_field10, latitude, longitude);
  // Both coordinates are read into locals first, so an error in the longitude leaves the latitude
  // field and both results as they were.
  std::int32_t lat = 0, lon = 0;
  if (int rc = read_degrees(lat_field10, kLatitudeLimit, &lat)) return rc;
  if (int rc = read_degrees(lon_field10, kLongitudeLimit, &lon)) return rc;
  *latitude = lat;
  *longitude = fld_neg32(lon);  // typed east positive, stored positive west
  fld_format_latlong(*latitude, *longitude, lat_field10, lon_field10);
  return 0;
}

int fld_check_id(char* field, std::int16_t width) {
  std::string s = field_text(field, width);
  left_justify(s);
  for (char& c : s) c = upper(c);
  put_text(field, s);
  const std::string id = trim(s);
  if (id.empty()) return kFldErrBadId;
  for (char c : id) {
    const bool ok = c == ' ' || (c >= 'A' && c <= 'Z') || is_digit(c) ||
                    std::strchr("\\#@$%*-_./", c) != nullptr;
    if (!ok) return kFldErrBadId;
  }
  return 0;
}

int fld_check_filename(char* field, std::int16_t width) {
  std::string s = field_text(field, width);
  left_justify(s);
  for (char& c : s) c = upper(c);
  put_text(field, s);
  // After left-justifying, a blank first character means a blank field; the empty test covers a
  // width of 0.
  if (s.empty() || s[0] == ' ') return kFldErrRequired;
  const std::string name = trim(s);
  if (name.size() > 8) return kFldErrFileName;
  for (char c : name) {
    // The point, colon, backslash and blank are missing from the set, which keeps extensions,
    // drives and directories out.
    const bool ok = (c >= 'A' && c <= 'Z') || is_digit(c) || std::strchr("$&@!%`'(){}^~-", c) != nullptr;
    if (!ok) return kFldErrFileName;
  }
  return 0;
}

int fld_check_directory(char* path, int capacity) {
  if (path == nullptr || capacity <= 0) return -1;
  const std::size_t len = strnlen(path, static_cast<std::size_t>(capacity));
  if (len == static_cast<std::size_t>(capacity) || len == 0) return -1;  // unterminated or empty
  auto is_slash = [](char c) { return c == '\\' || c == '/'; };
  // A drive alone, "X:" or "X:\", is answered by asking for its current directory instead of
  // searching.
  if (len >= 2 && path[1] == ':' && (len == 2 || (len == 3 && is_slash(path[2])))) {
    const char letter = upper(path[0]);
    if (letter < 'A' || letter > 'Z') return -1;
    return dos::current_directory(letter) ? 0 : kDosErrInvalidDrive;
  }
  std::size_t n = len;
  if (is_slash(path[0])) {
    // Two more characters and the terminator have to fit: "\SUB" needs 7 bytes, so a buffer of 6
    // is refused before anything moves.
    if (n + 2 >= static_cast<std::size_t>(capacity)) return -1;
    std::memmove(path + 2, path, n + 1);
    path[0] = dos::current_drive();
    path[1] = ':';
    n += 2;
  }
  std::string pattern(path, n);
  pattern += is_slash(pattern.back()) ? "*.*" : "\\*.*";
  dos::FileEntry entry;
  // Hidden, system and directory entries count as matches, so a directory holding only those is
  // still found. The pattern is a copy, and path keeps its own ending.
  return dos::find_first(pattern, dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory, entry);
}
