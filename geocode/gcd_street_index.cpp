/*
 * Walks the sorted street and city groups of a map file, splits a free-form address into number,
 * directions, type and name, and scores it against the segments of its street. gcd_street_index
 * passes an operation on to find, next or back, which share the cursor's copied block, position
 * and group length. A group is decoded on top of the one before it, so the caller's record is part
 * of the decoding state. The file must be opened first, and a find must load a block before a step
 * either way can work. gcd_grade_match joins the two halves: parse, find the name, score the
 * segments that share it.
 */
#include "geocode/gcd_street_index.h"

#include <cstring>
#include <vector>

#include "records/kf.h"
#include "records/location_record.h"
#include "shell/field_parse.h"

namespace {

// Counts the kind letter: a 'd' key is 6 bytes, so its groups start at byte 8.
int key_length_of(char kind) { return kind == 'a' || kind == 'c' || kind == 'e' ? 10 : 6; }
// The stream starts after the key and its two ordering bytes.
std::size_t stream_offset_of(char kind) { return static_cast<std::size_t>(key_length_of(kind)) + 2; }

// Copies the keyed file's current record into the cursor; false when it is not of `kind` or
// cannot be read.
bool load_current(StreetIndexCursor& c, char kind) {
  // Room for the largest record first, then cut to the bytes read, because block.size() is the
  // decoder's end limit. An emptied block tells next and back that there is no current record.
  c.block.resize(kKfMaxRecord);
  const std::int16_t n = kf_copy_current(c.file, c.block.data(), c.block.size());
  if (n <= 0) {
    c.block.clear();
    return false;
  }
  c.block.resize(static_cast<std::size_t>(n));
  return c.block[0] == static_cast<std::uint8_t>(kind);
}

// The record is cleared together with the position because the first group of a block is coded
// against a cleared record; leftovers of the last group would show through.
void enter_block(StreetIndexCursor& c, StreetRecord& r, char kind) {
  c.position = stream_offset_of(kind);
  c.group_length = 0;
  gcd_clear_street_record(r);
}

// Decodes the group at the position; 0 at the end of the block (an end byte, a record too
// short for its key, or a group that does not fit the record).
std::uint16_t decode_here(StreetIndexCursor& c, StreetRecord& r) {
  if (c.position >= c.block.size()) return c.group_length = 0;
  const std::uint8_t* begin = c.block.data();
  const std::uint16_t g = gcd_decode_street_record(r, begin + c.position, begin + c.block.size());
  return c.group_length = static_cast<std::uint16_t>(g & kGroupLengthMask);
}

// Steps to the next keyed record of the kind and decodes its first group. 0, 1 (another kind
// or unreadable) or 2 (end of file). Blocks without groups are stepped over; `steps` counts
// the records stepped to.
int next_block(StreetIndexCursor& c, StreetRecord& r, char kind, int& steps) {
  for (;;) {
    if (kf_next_raw(c.file) <= 0) return kIndexEndOfFile;
    // Counted before the kind is checked, so a record of another kind is included and next can
    // undo the whole move.
    ++steps;
    if (!load_current(c, kind)) return kIndexFailed;
    enter_block(c, r, kind);
    if (decode_here(c, r) != 0) return kIndexDone;
  }
}

// The seek key has room for just the start of the name (five characters for 'd'), so the seek
// gives a starting block and the loop compares full name keys from there, across blocks if need
// be.
int find(StreetIndexCursor& c, int operation, StreetRecord& r, char kind) {
  const int klen = key_length_of(kind);
  char key[kKfMaxKey] = {};
  key[0] = kind;
  std::memcpy(key + 1, r.name_key, static_cast<std::size_t>(klen - 1));
  // Decoding overwrites r, which also carries the name sought, so that name is kept aside.
  char wanted[kStreetNameLength];
  std::memcpy(wanted, r.name_key, sizeof wanted);
  if (kf_seek(c.file, key, 0, klen) <= 0 || !load_current(c, kind)) return kIndexFailed;
  enter_block(c, r, kind);
  int steps = 0;
  if (decode_here(c, r) == 0) {
    const int s = next_block(c, r, kind, steps);
    if (s != kIndexDone) return s;
  }
  for (;;) {
    const int cmp = std::memcmp(wanted, r.name_key, kStreetNameLength);
    if (cmp == 0) return kIndexDone;
    // Groups are in name order, so a larger name proves the wanted one absent. In the street index
    // of the test, a find-from for "AAA" stops here on CLOSED, while an exact find fails.
    if (cmp < 0) return operation == kIndexFindFrom ? kIndexDone : kIndexFailed;
    c.position += c.group_length;
    if (decode_here(c, r) == 0) {
      const int s = next_block(c, r, kind, steps);
      if (s != kIndexDone) return s;
    }
  }
}

int next(StreetIndexCursor& c, int operation, StreetRecord& r, char kind) {
  if (c.block.empty()) return kIndexFailed;
  char kept[kStreetNameLength];
  std::memcpy(kept, r.name_key, sizeof kept);
  const std::size_t at = c.position;
  const std::uint16_t length = c.group_length;
  // Group, record and position are saved together: decoding the following group needs all three to
  // match.
  const StreetRecord current = r;
  c.position += c.group_length;
  if (decode_here(c, r) == 0) {
    // Past the last group of a block or of the kind the cursor stays on that group, so the
    // next kind's records are never read as groups and a step back counts from there.
    const auto stay = [&](int status) {
      c.position = at;
      c.group_length = length;
      r = current;
      return status;
    };
    if (operation == kIndexNextInBlock) return stay(kIndexFailed);
    // next_block overwrites the cursor's copy, so the old block is kept until the move is known to
    // succeed.
    std::vector<std::uint8_t> block = c.block;
    int steps = 0;
    const int s = next_block(c, r, kind, steps);
    if (s != kIndexDone) {
      // Brings the file back to the record that the restored block came from; otherwise a later
      // step would start from the wrong record.
      for (; steps > 0; --steps) kf_prev_raw(c.file);
      c.block = std::move(block);
      return stay(s);
    }
  }
  // On a change of name the cursor has already moved, and r holds the first group of the next
  // name.
  if (operation == kIndexNextSameName && std::memcmp(kept, r.name_key, kStreetNameLength) != 0) return kIndexFailed;
  return kIndexDone;
}

// The number of groups of the current block.
int count_groups(StreetIndexCursor& c, StreetRecord& r, char kind) {
  enter_block(c, r, kind);
  int n = 0;
  while (decode_here(c, r) != 0) {
    ++n;
    c.position += c.group_length;
  }
  return n;
}

// Groups can't be decoded backwards, so this counts from block starts. n begins as the groups to
// go back, less those ahead of the current one in its block; whole earlier blocks are subtracted
// until n is zero or below, and -n is then the number of groups to step forward. From the first
// group of a block, back 1 leaves n = 1; a previous block of 3 makes it -2, and two steps forward
// reach its last group.
int back(StreetIndexCursor& c, int groups, StreetRecord& r, char kind) {
  if (c.block.empty()) return kIndexFailed;
  const std::size_t at = c.position;
  long n = groups;
  enter_block(c, r, kind);
  while (c.position < at && decode_here(c, r) != 0) {
    --n;
    c.position += c.group_length;
  }
  while (n > 0) {
    if (kf_prev_raw(c.file) <= 0 || !load_current(c, kind)) {
      // Before the first block of the kind: stand on its first group.
      const char k = kind;
      if (kf_seek(c.file, &k, 0, 1) <= 0 || !load_current(c, kind)) return kIndexFailed;
      // n is still positive here, so the forward loop below does not run.
      break;
    }
    n -= count_groups(c, r, kind);
  }
  enter_block(c, r, kind);
  if (decode_here(c, r) == 0) return kIndexFailed;
  for (; n < 0; ++n) {
    const std::size_t before = c.position;
    const std::uint16_t length = c.group_length;
    c.position += length;
    const StreetRecord saved = r;
    if (decode_here(c, r) == 0) {  // fewer groups than counted: stay on the last one
      c.position = before;
      c.group_length = length;
      r = saved;
      break;
    }
  }
  return kIndexDone;
}

}  // namespace

int gcd_street_index(StreetIndexCursor& c, int operation, StreetRecord& r, char kind) {
  switch (operation) {
    case kIndexOpen:
      // Opening again on the same cursor releases the earlier file first.
      if (c.file != nullptr) kf_close(c.file);
      c.block.clear();
      c.file = kf_open(c.path, kKfReadOnly);
      return c.file != nullptr ? kIndexDone : kIndexFailed;
    case kIndexClose: {
      if (c.file == nullptr) return kIndexFailed;
      const std::int16_t rc = kf_close(c.file);
      c.file = nullptr;
      c.block.clear();
      return rc == 0 ? kIndexDone : kIndexFailed;
    }
    default: break;
  }
  if (c.file == nullptr) return kIndexFailed;
  if (operation == kIndexFindFrom || operation == kIndexFindExact) return find(c, operation, r, kind);
  if (operation == kIndexNext || operation == kIndexNextSameName || operation == kIndexNextInBlock)
    return next(c, operation, r, kind);
  if (operation < 0) return back(c, -operation, r, kind);
  return kIndexFailed;
}

// ---------------------------------------------------------------------------------------------
// Address parsing

namespace {

constexpr int kLine = 32;

struct UnitWord {
  int kind;  // 1: dropped with the word after it; 2: a direction split in two, joined
  const char* text;
};
// Order matters for "# " and "#": in "# 5" the longer entry must blank the sign and the 5
// together, as "#" alone would stop at the blank and leave the 5 as a name word.
constexpr UnitWord kUnitWords[] = {
    {1, "APT "},  {1, "APARTMENT "}, {1, "BOX "},  {1, "BLDG "},  {1, "BUILDING "}, {1, "PO BOX "},
    {1, "P O BOX "}, {1, "RFD "},    {1, "ROOM "}, {1, "SUITE "}, {1, "# "},        {1, "#"},
    {2, "N W "},  {2, "N E "},       {2, "S W "},  {2, "S E "},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives upper-case words parted by single blanks, filled with blanks to 32 characters and not
// terminated. Because last starts as a blank, leading blanks and punctuation vanish; "St., Apt"
// becomes "ST APT", the comma giving the one blank.
void clean(const char* text, int length, char line[kLine]) {
  std::memset(line, ' ', kLine);
  int out = 0;
  char last = ' ';
  // Looking ahead must not read beyond the field: a "9-" at its very end becomes "9 " whatever
  // follows in memory.
  auto in = [&](int i) { return i < length && text[i] != '\0' ? text[i] : ' '; };
  auto put = [&](char c) {
    if (out < kLine) line[out++] = c;
    last = c;
  };
  for (int i = 0; i < length && text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == ' ') {
      if (last != ' ') put(' ');
    } else if ((c >= 'A' && c <= 'Z') || is_digit(c)) {
      put(c);
    } else if (c >= 'a' && c <= 'z') {
      put(static_cast<char>(c - 'a' + 'A'));
    } else if (c == '.') {
      // dropped: "ST." is "ST"
    } else if (c == '#' && last == ' ') {
      put(c);
    } else if (is_digit(last) && is_digit(in(i + 1))) {
      put(c);  // 12-14 and 1/2 stay whole
    } else if (last != ' ') {
      put(' ');
    }
  }
}

void drop_units(char line[kLine]) {
  for (int p = 0; p < kLine; ++p) {
    // Units are matched at the start of a word, so the BOX entry does not touch a word that merely
    // ends in BOX.
    if (line[p] == ' ' || (p > 0 && line[p - 1] != ' ')) continue;
    for (const UnitWord& u : kUnitWords) {
      const int n = static_cast<int>(std::strlen(u.text));
      bool match = true;
      // Past the end of the line counts as blank, so a unit word that ends the line matches too.
      for (int i = 0; i < n && match; ++i) match = (p + i < kLine ? line[p + i] : ' ') == u.text[i];
      if (!match) continue;
      if (u.kind == 1) {
        int q = p;
        for (; q < p + n && q < kLine; ++q) line[q] = ' ';
        for (; q < kLine && line[q] != ' '; ++q) line[q] = ' ';
      } else {
        // "N W 5TH" becomes "NW  5TH"; the extra blank is harmless because words are split on runs
        // of blanks.
        line[p + 1] = line[p + 2];
        line[p + 2] = ' ';
      }
    }
  }
}

enum Role { kName, kType, kPrefix, kSuffix };

}  // namespace

void gcd_tokenize_address(const char* text, int length, StreetRecord& r) {
  gcd_clear_street_record(r);
  if (length > kLine) length = kLine;
  if (length < 0) length = 0;
  char line[kLine];
  clean(text, length, line);
  drop_units(line);

  // House number: a first word of 1 to 10 digits.
  int p = 0;
  while (p < kLine && line[p] == ' ') ++p;
  int q = p;
  while (q < kLine && is_digit(line[q])) ++q;
  // "123A" and "12-14" fail the test for a blank after the digits and stay in the name. A number
  // that passes is right-justified, which lets byte comparison order numbers by value, and is
  // blanked so it does not become a name word.
  if (q > p && q - p <= kHouseNumberLength && (q == kLine || line[q] == ' ')) {
    std::memcpy(r.from_a + kHouseNumberLength - (q - p), line + p, static_cast<std::size_t>(q - p));
    std::memset(line + p, ' ', static_cast<std::size_t>(q - p));
  }

  struct Word {
    int at, length, code;
    Role role;
  };
  Word words[10];
  int count = 0;
  for (int i = 0; i < kLine && count < 10;) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    int j = i;
    while (j < kLine && line[j] != ' ') ++j;
    char w[kLine];
    std::memcpy(w, line + i, static_cast<std::size_t>(j - i));
    const int code = gcd_street_word(-1, w, j - i);
    words[count++] = {i, j - i, code, kName};
    i = j;
  }
  bool seen = false;
  for (int i = 0; i < count; ++i) {
    Word& w = words[i];
    // Code 0 is an ordinary word, 12 and up a street type, and the rest directions. A direction is
    // a prefix just as the first word left after the number; later it is a suffix.
    if (w.code == 0) {
      w.role = kName;
    } else if (w.code >= 12) {
      w.role = kType;
    } else {
      w.role = seen ? kSuffix : kPrefix;
    }
    seen = true;
  }
  // Of several type or suffix words only the last keeps its role.
  for (Role role : {kType, kSuffix}) {
    // In "RUE DE LA PAIX" both RUE and LA are type words; LA keeps the role and RUE goes back into
    // the name.
    int last = -1;
    for (int i = 0; i < count; ++i)
      if (words[i].role == role) last = i;
    for (int i = 0; i < last; ++i)
      if (words[i].role == role) words[i].role = kName;
  }
  int prefix = -1, suffix = -1, type = -1;
  bool named = false;
  for (int i = 0; i < count; ++i) {
    if (words[i].role == kPrefix) prefix = i;
    if (words[i].role == kSuffix) suffix = i;
    if (words[i].role == kType) type = i;
    if (words[i].role == kName) named = true;
  }
  if (!named) {
    // A street needs a name, so one of the special words is given up: the suffix if it directly
    // follows the prefix ("N S ST" is named S), else the prefix ("NORTH ST"), else the suffix
    // ("AVENUE S"), else the type.
    int to_name = prefix >= 0 && suffix == prefix + 1 ? suffix : prefix >= 0 ? prefix : suffix >= 0 ? suffix : type;
    if (to_name >= 0) {
      words[to_name].role = kName;
      if (to_name == prefix) prefix = -1;
      if (to_name == suffix) suffix = -1;
      if (to_name == type) type = -1;
    }
  }
  r.prefix_dir = static_cast<std::uint8_t>(prefix >= 0 ? words[prefix].code : 0);
  r.suffix_dir = static_cast<std::uint8_t>(suffix >= 0 ? words[suffix].code : 0);
  r.street_type = static_cast<std::uint8_t>(type >= 0 ? words[type].code : 0);
  int out = 0;
  for (int i = 0; i < count && out < kStreetNameLength; ++i) {
    if (words[i].role != kName) continue;
    if (out > 0) r.name_text[out++] = ' ';
    for (int k = 0; k < words[i].length && out < kStreetNameLength; ++k) r.name_text[out++] = line[words[i].at + k];
  }
  // Comes last because the name key is derived from the finished name_text.
  gcd_normalize_street(r);
}

// ---------------------------------------------------------------------------------------------
// Grading

int gcd_grade_components(int a, int s, int state) {
  // State 1 means just the street has the part, 2 just the address, 3 both but different. The
  // state can rise but not fall, so the three parts can be compared in a chain.
  if (state < 1 && a == 0 && s != 0) return 1;
  if (state < 2 && a != 0 && s == 0) return 2;
  if (state < 3 && a != 0 && s != 0 && a != s) return 3;
  return state;
}

// 9990 and up takes an equal ZIP (900) and a number inside the range (90). 7991, 7992 and 7999 are
// the same matches after the 2000 taken off for ambiguity; 7990, where type or direction also
// conflicts, is refused.
bool gcd_is_block_grade(int grade) { return grade >= 9990 || grade == 7991 || grade == 7992 || grade == 7999; }

namespace {

// The number lies in the range, either way round, over the first `n` characters of the
// right-justified texts.
bool between(const char* number, const char* from, const char* to, std::size_t n) {
  const char* lo = from;
  const char* hi = to;
  if (std::memcmp(lo, hi, n) > 0) std::swap(lo, hi);
  return std::memcmp(lo, number, n) <= 0 && std::memcmp(number, hi, n) <= 0;
}

// The side is chosen by the parity of its from number; a blank side is not counted. An equal ZIP
// gives 900, equal first three digits 500; a number in range gives 90, or 30 if it fits just with
// the last two digits left off. ZIP 12399 against 12345 with all else equal gives 9000 + 500 + 90
// + 9 = 9599.
int side_score(const StreetRecord& p, const char* from, const char* to, std::int32_t zip_side, std::int32_t zip,
               std::int32_t zip3, int parity, bool& counted) {
  const char last = from[kHouseNumberLength - 1];
  counted = is_digit(last) && (last - '0') % 2 == parity;
  if (!counted) return 0;
  int score = 0;
  if (zip_side == zip) score += 900;
  else if (zip_side / 100 == zip3) score += 500;
  if (between(p.from_a, from, to, kHouseNumberLength)) score += 90;
  else if (between(p.from_a, from, to, kHouseNumberLength - 2)) score += 30;
  return score;
}

}  // namespace

int gcd_grade_match(StreetIndexCursor& c, const LocationRecord& location, StreetRecord& best) {
  StreetRecord p;
  gcd_tokenize_address(location.address[1], 32, p);
  StreetRecord candidate;
  gcd_clear_street_record(candidate);
  std::memcpy(candidate.name_key, p.name_key, kStreetNameLength);
  // Cleared before the early returns, so a low grade does not leave the caller's old data in best.
  gcd_clear_street_record(best);
  // Three blanks are tested because a numbered street such as "  5TH" has a key that itself begins
  // with two.
  if (std::memcmp(p.name_key, "   ", 3) == 0) return 1000;
  char zip_text[6] = {};
  std::memcpy(zip_text, location.zip, 5);
  std::int32_t zip = 0;
  if (fld_parse_fixed(zip_text, 5, &zip, 100, 99999, 0) != 0) return 2000;
  if (!is_digit(p.from_a[kHouseNumberLength - 1])) return 3000;
  if (gcd_street_index(c, kIndexFindExact, candidate, 'd') != kIndexDone) return 4000;

  const int parity = (p.from_a[kHouseNumberLength - 1] - '0') % 2;
  const std::int32_t zip3 = zip / 100;
  int grade = 9000;
  bool ambiguous = false;
  do {
    int score = 9000;
    const char fc = candidate.feature_class;
    // A segment of another class stays at 9000 and so can't become best. It still differs from the
    // cleared best, so a street with nothing else ends as ambiguous, at 7000.
    const bool usable = fc == ' ' || fc == '9' || fc == 'W';
    if (usable) {
      bool counted = false;
      score += side_score(p, candidate.from_a, candidate.to_a, candidate.zip_a, zip, zip3, parity, counted);
      if (!counted) score += side_score(p, candidate.from_b, candidate.to_b, candidate.zip_b, zip, zip3, parity, counted);
      int state = gcd_grade_components(p.street_type, candidate.street_type, 0);
      state = gcd_grade_components(p.prefix_dir, candidate.prefix_dir, state);
      state = gcd_grade_components(p.suffix_dir, candidate.suffix_dir, state);
      // Indexed by state: full agreement 9, part missing in the address 2, part missing in the
      // street 1, conflict 0. "1250 MAIN" against MAIN ST thus gets 9992, and "1250 MAIN AVE"
      // 9990.
      static constexpr int kComponentScore[4] = {9, 2, 1, 0};
      score += kComponentScore[state];
    }
    if (score > grade) {
      grade = score;
      best = candidate;
      // A tie among weaker segments no longer counts once a better one is found.
      ambiguous = false;
    } else if (score == grade && std::memcmp(&candidate, &best, sizeof best) != 0) {
      // Equal scores matter just when the records differ; a repeated identical segment leaves the
      // result clear.
      ambiguous = true;
    }
  } while (gcd_street_index(c, kIndexNextSameName, candidate, 'd') == kIndexDone);
  return ambiguous ? grade - 2000 : grade;
}
