/*
 * Moves through the street index, finds streets by name, tests street groups against marked names,
 * block ranges and ZIP codes, and returns to earlier page starts. gcd_street_cursor passes an
 * operation to gcd_street_index and keeps the name key and the number of groups of that name
 * already passed; this pair is enough to find the place again, and page starts are saved in the
 * same form. gcd_add_criterion fills the criteria, a name before its ranges, and
 * gcd_meets_criteria tests a group against them. Criteria, page stack and cursor place share one
 * state, so a successful find also empties the page stack.
 */
#include "geocode/gcd_street_list.h"

#include <cstring>
#include <string_view>

#include "geocode/gcd_city.h"
#include "process/app_process.h"
#include "records/mem_text.h"

StreetListState& gcd_street_list_state() { return gcd_state().street_list; }

namespace {

MarkCriteria& marks() { return gcd_street_list_state().criteria; }

bool same_key(const char* a, const char* b) { return std::memcmp(a, b, kStreetNameLength) == 0; }

// After a step back the duplicate count is not known from the step: count the groups of the
// same name before the one the cursor stands on.
std::int32_t duplicates_before(StreetIndexCursor& c, const StreetRecord& at) {
  StreetRecord r;
  gcd_clear_street_record(r);
  // With only the key filled in, the exact find starts at the first group of the name. With three
  // groups of one name and the cursor on the third, two steps reach it and n is 2.
  std::memcpy(r.name_key, at.name_key, kStreetNameLength);
  std::int32_t n = 0;
  int s = gcd_street_index(c, kIndexFindExact, r, 'd');
  while (s == kIndexDone && std::memcmp(&r, &at, sizeof r) != 0) {
    s = gcd_street_index(c, kIndexNextSameName, r, 'd');
    ++n;
  }
  return s == kIndexDone ? n : 0;
}

// Exact find of the name, then `count` steps on: back to a remembered place.
int put_back(StreetIndexCursor& c, StreetRecord& r, const char* key, std::int32_t count) {
  // Uses gcd_street_index directly, so the stored key and count stay unchanged while the cursor
  // moves. Groups of one name are adjacent, so a count of 2 lands on the third.
  gcd_clear_street_record(r);
  std::memcpy(r.name_key, key, kStreetNameLength);
  int s = gcd_street_index(c, kIndexFindExact, r, 'd');
  for (std::int32_t i = 0; s == kIndexDone && i < count; ++i) s = gcd_street_index(c, kIndexNext, r, 'd');
  return s;
}

}  // namespace

int gcd_street_cursor(StreetIndexCursor& c, int operation, StreetRecord& r) {
  StreetCursorState& st = gcd_street_list_state().cursor;
  const int status = gcd_street_index(c, operation, r, 'd');
  st.at_end = status == kIndexEndOfFile;
  if (st.at_end) {
    // The stored key and count still describe the last group read, because they are updated only
    // further down. The caller gets that group back in r, and at_end tells this case from other
    // failures.
    put_back(c, r, st.key, st.duplicates);
    return kIndexFailed;
  }
  switch (operation) {
    case kIndexOpen:
    case kIndexClose:
    case kIndexFindFrom:
    case kIndexFindExact: st.duplicates = 0; break;
    // Three groups of one name read in turn count 0, 1, 2; the first group of the next name sets
    // the count to 0 again.
    case kIndexNext: st.duplicates = same_key(r.name_key, st.key) ? st.duplicates + 1 : 0; break;
    case kIndexNextSameName: st.duplicates = status == kIndexDone ? st.duplicates + 1 : 0; break;
    default:
      if (operation < 0 && status == kIndexDone) {
        // Counting moves the cursor away from the group just reached, so it is copied first and
        // put_back then returns both the cursor and r to it.
        StreetRecord at = r;
        st.duplicates = duplicates_before(c, at);
        put_back(c, r, at.name_key, st.duplicates);
      } else {
        st.duplicates = 0;
      }
      break;
  }
  // A count above 0 means the name has not changed, so the key needs storing only at the first
  // group of a name.
  if (st.duplicates == 0 && operation != kIndexClose) std::memcpy(st.key, r.name_key, kStreetNameLength);
  return status;
}

int gcd_street_first(StreetIndexCursor& c, StreetRecord& r) {
  gcd_clear_street_record(r);
  return gcd_street_cursor(c, kIndexFindFrom, r);
}

void gcd_join_name_parts(const char* text1, const char* text2, char* name20) {
  std::memset(name20, ' ', kStreetNameLength);
  int out = 0;
  for (int i = 0; i < 21 && text1[i] != '\0' && out < kStreetNameLength; ++i)
    if (text1[i] != ' ') name20[out++] = text1[i];
  // The separating blank is written even when text1 is empty, so the name then starts with a
  // blank. "N MAIN" and "ST" give "NMAIN ST".
  if (out < kStreetNameLength) name20[out++] = ' ';
  for (int i = 0; i < 21 && text2[i] != '\0' && out < kStreetNameLength; ++i)
    if (text2[i] != ' ') name20[out++] = text2[i];
}

void gcd_street_find(const char* text1, const char* text2, StreetIndexCursor& c, StreetRecord& current,
                     std::int16_t& error) {
  StreetRecord work;
  gcd_clear_street_record(work);
  gcd_join_name_parts(text1, text2, work.name_text);
  char pattern[kStreetNameLength];
  // The find overwrites work with the group it reaches, so the text asked for is kept here for the
  // comparison.
  std::memcpy(pattern, work.name_text, sizeof pattern);
  gcd_normalize_street(work);
  // The find accepts the next higher name too, so the text must still agree. Trailing blanks in
  // the pattern match anything: "MAIN" also accepts a name that begins with it.
  if (gcd_street_cursor(c, kIndexFindFrom, work) == kIndexDone &&
      gcd_wild_compare(pattern, work.name_text, kStreetNameLength) == 0) {
    current = work;
    std::int16_t ignored = 0;
    gcd_add_criterion("OFF ", "", ignored);
    error = 0;
    return;
  }
  // Back to where the list stood: the first group equal to the current record, looked for
  // among the groups of its name only, so a record no longer in the index ends the search.
  work = current;
  // Going through gcd_street_cursor keeps the stored key and duplicate count in step with the
  // group the list returns to.
  int s = gcd_street_cursor(c, kIndexFindExact, work);
  while (s == kIndexDone && std::memcmp(&work, &current, sizeof work) != 0)
    s = gcd_street_cursor(c, kIndexNextSameName, work);
  error = kMsgStreetNotFound;
}

// ---------------------------------------------------------------------------------------------
// Mark criteria

namespace {

void gcd_add_name_criterion(const char* text) {
  MarkCriteria& m = marks();
  StreetRecord r;
  gcd_clear_street_record(r);
  std::size_t n = std::strlen(text);
  std::memcpy(r.name_text, text, n < kStreetNameLength ? n : kStreetNameLength);
  // The key keeps the pattern's wildcards: '?' stands where a letter may be.
  char key[kStreetNameLength];
  gcd_normalize_street(r);
  std::memcpy(key, r.name_key, sizeof key);
  if (std::memchr(r.name_text, '?', kStreetNameLength) != nullptr) {
    // Characters other than capitals, digits and '?' are dropped and the rest moved together: a
    // name text of "M?IN 2" becomes "M?IN2", padded with blanks.
    std::memset(key, ' ', sizeof key);
    int out = 0;
    for (int i = 0; i < kStreetNameLength && out < kStreetNameLength; ++i) {
      const char ch = r.name_text[i];
      if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '?') key[out++] = ch;
    }
  }
  // Entries are kept in ascending byte order of their keys, so the insertion point is the first
  // key not below the new one.
  int at = 0;
  while (at < m.name_count && std::memcmp(m.names[at].key, key, kStreetNameLength) < 0) ++at;
  if (at < m.name_count && same_key(m.names[at].key, key)) return;  // already there: nothing changes
  for (int i = m.name_count; i > at; --i) m.names[i] = m.names[i - 1];
  NameCriterion& e = m.names[at];
  std::memcpy(e.key, key, sizeof key);
  e.block = e.zip = -1;
  ++m.name_count;
  // Inserting shifts the later entries, so an older cursor could point at a different name; it
  // restarts at the first.
  m.name_cursor = 0;
  m.name_added = static_cast<std::int16_t>(at);
  m.last_added = 'S';
}

// A block range or a ZIP code into its field, right-justified (`width` characters), and every
// name entry without one given its index.
void add_range_criterion(const char* text, char* field, int width, std::int16_t& count,
                         std::int16_t NameCriterion::*slot) {
  std::memset(field, ' ', static_cast<std::size_t>(width));
  for (int n = 0; n < width && text[n] != '\0'; ++n) field[n] = text[n];
  txt_right_justify(field, width);
  MarkCriteria& m = marks();
  // Only slots still at -1 are filled. A name keeps the index it got first, and a name added later
  // is unrestricted until another range or ZIP code follows.
  for (int i = 0; i < m.name_count; ++i)
    if (m.names[i].*slot < 0) m.names[i].*slot = count;
  ++count;
}

void gcd_add_block_criterion(const char* text) {
  MarkCriteria& m = marks();
  add_range_criterion(text, m.blocks[m.block_count], kHouseNumberLength, m.block_count, &NameCriterion::block);
  m.last_added = 'B';
}

void gcd_add_zip_criterion(const char* text) {
  MarkCriteria& m = marks();
  add_range_criterion(text, m.zips[m.zip_count], kZipTextLength, m.zip_count, &NameCriterion::zip);
  m.last_added = 'Z';
}

}  // namespace

void gcd_clear_criteria() {
  MarkCriteria& m = marks();
  // Old entries stay in the arrays but are not read, since the loops stop at these counts.
  m.name_count = m.block_count = m.zip_count = 0;
  m.name_cursor = 0;
  m.name_added = -1;
  m.page_top = -1;
}

void gcd_add_criterion(const char* code4, const char* text, std::int16_t& error) {
  MarkCriteria& m = marks();
  // Cleared before any check, so a refused criterion or a repeated name leaves 0, a letter for
  // which gcd_withdraw_criterion removes nothing.
  m.last_added = 0;
  std::int16_t message = 0;
  const std::string_view code(code4, 4);
  if (code == "OFF ") {
    gcd_clear_criteria();
    error = 0;
    return;
  }
  const bool block = code == "BR  ", name = code == "SN  ", zip = code == "ZI  " || code == "ZIP ";
  // The first failing check decides the message. A text that starts with a blank counts as empty,
  // whatever follows it.
  if (!block && !name && !zip) {
    message = kMsgBadMarkField;
  } else if (text[0] == ' ' || text[0] == '\0') {
    message = kMsgEmptyMarkText;
  } else if ((block || zip) && m.name_count == 0) {
    message = kMsgNoStreetNameYet;
  } else if ((block && m.block_count >= kCriteriaMax) || (name && m.name_count >= kCriteriaMax) ||
             (zip && m.zip_count >= kCriteriaMax)) {
    message = kMsgCriteriaFull;
  } else if (name) {
    gcd_add_name_criterion(text);
  } else if (block) {
    gcd_add_block_criterion(text);
  } else {
    gcd_add_zip_criterion(text);
  }
  // app_status is written only on refusal; after success it keeps its earlier value.
  if (message > 0) app_status() = message;
  error = message > 0 ? 1 : 0;
}

void gcd_withdraw_criterion(char letter) {
  MarkCriteria& m = marks();
  if (letter == 'B' || letter == 'Z') {
    std::int16_t& count = letter == 'B' ? m.block_count : m.zip_count;
    if (count == 0) return;
    // Only names that received their index from the last range hold count - 1, so resetting those
    // to -1 exactly reverses that add.
    for (int i = 0; i < m.name_count; ++i) {
      std::int16_t& slot = letter == 'B' ? m.names[i].block : m.names[i].zip;
      if (slot == count - 1) slot = -1;
    }
    --count;
  } else if (letter == 'S') {
    if (m.name_added < 0 || m.name_added >= m.name_count) return;
    for (int i = m.name_added; i + 1 < m.name_count; ++i) m.names[i] = m.names[i + 1];
    --m.name_count;
    // The remembered position is used up, so a second 'S' does nothing until another name is
    // inserted.
    m.name_added = -1;
    if (m.name_cursor > m.name_count) m.name_cursor = m.name_count;
  }
  m.last_added = 0;
}

void gcd_block_range(const StreetRecord& r, char* low10, char* high10) {
  const int n = kHouseNumberLength;
  const bool a = r.from_a[n - 1] != ' ';
  const bool b = r.from_b[n - 1] != ' ';
  // House numbers are right-justified, so a blank last character means the side has none. A blank
  // sorts below digits and would win as the lowest, hence the checks; for the highest it loses by
  // itself. Sides 1200-1298 and 1201-1299 give 1200 and 1299.
  std::memcpy(low10, a && (!b || std::memcmp(r.from_a, r.from_b, n) < 0) ? r.from_a : r.from_b, n);
  std::memcpy(high10, std::memcmp(r.to_a, r.to_b, n) > 0 ? r.to_a : r.to_b, n);
}

int gcd_in_block_range(const StreetRecord& r, const char* number10) {
  char low[kHouseNumberLength], high[kHouseNumberLength];
  gcd_block_range(r, low, high);
  // Both ends are included, and byte order equals numeric order because of the right-justified
  // blanks: "950" sorts below "1200" once padded. Which side the number lies on is not tested.
  return std::memcmp(low, number10, kHouseNumberLength) <= 0 && std::memcmp(number10, high, kHouseNumberLength) <= 0;
}

void gcd_zip_text(std::int32_t zip, char* out5) {
  std::memset(out5, ' ', kZipTextLength);
  // Negating as unsigned also handles the lowest 32-bit value, whose positive counterpart does not
  // fit in a signed one.
  std::uint32_t v = zip < 0 ? 0u - static_cast<std::uint32_t>(zip) : static_cast<std::uint32_t>(zip);
  v %= 100000u;
  int i = kZipTextLength - 1;
  // The loop runs at least once, so zero gives "    0". 123456 gives "23456", and 1234 gives "
  // 1234" with a blank in front.
  do {
    out5[i--] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && i >= 0);
}

int gcd_zip_matches(const StreetRecord& r, const char* zip5) {
  char text[kZipTextLength];
  gcd_zip_text(r.zip_a, text);
  // A shorter ZIP text was right-justified when added, and its leading blanks match anything:
  // "345" accepts 12345.
  return gcd_wild_compare(zip5, text, kZipTextLength) == 0;
}

int gcd_wild_compare(const char* pattern, const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const unsigned char p = static_cast<unsigned char>(pattern[i]);
    // Wildcards count in the pattern only; a '?' in the text is an ordinary character. Unsigned
    // bytes make accented Latin-1 letters sort above plain ones.
    const unsigned char t = p == ' ' || p == '?' ? p : static_cast<unsigned char>(text[i]);
    if (p != t) return p < t ? -1 : 1;
  }
  return 0;
}

namespace {

int gcd_meets_name_criterion(const NameCriterion& e, const StreetRecord& r) {
  const MarkCriteria& m = marks();
  if (gcd_wild_compare(e.key, r.name_key, kStreetNameLength) != 0) return 0;
  if (e.block >= 0) {
    bool in = false;
    // One fitting range is enough: with block 1, ranges 0 and 1 are both tried. The name, block
    // and ZIP tests must all pass, and -1 skips a test.
    for (int i = 0; i <= e.block && i < m.block_count && !in; ++i) in = gcd_in_block_range(r, m.blocks[i]) != 0;
    if (!in) return 0;
  }
  if (e.zip >= 0) {
    bool in = false;
    for (int i = 0; i <= e.zip && i < m.zip_count && !in; ++i) in = gcd_zip_matches(r, m.zips[i]) != 0;
    if (!in) return 0;
  }
  return 1;
}

}  // namespace

int gcd_meets_criteria(const StreetRecord& r) {
  // Entries are alternatives, so one match suffices; without any names no street meets the
  // criteria.
  const MarkCriteria& m = marks();
  for (int i = 0; i < m.name_count; ++i)
    if (gcd_meets_name_criterion(m.names[i], r)) return 1;
  return 0;
}

void gcd_criteria_names(char letter, char* name20, std::int16_t& found) {
  MarkCriteria& m = marks();
  switch (letter) {
    case 's':
      // name20 is the search text here and is overwritten with the entry's key on success; when
      // nothing matches it stays unchanged.
      m.name_cursor = 0;
      while (m.name_cursor < m.name_count &&
             gcd_wild_compare(m.names[m.name_cursor].key, name20, kStreetNameLength) != 0)
        ++m.name_cursor;
      break;
    case 'f': m.name_cursor = 0; break;
    case 'n':
      if (m.name_cursor < m.name_count) ++m.name_cursor;
      break;
    default: break;
  }
  found = m.name_cursor < m.name_count ? 1 : 0;
  if (found) std::memcpy(name20, m.names[m.name_cursor].key, kStreetNameLength);
}

void gcd_page_stack_push(const StreetRecord& r, std::int32_t duplicates) {
  MarkCriteria& m = marks();
  if (m.page_top >= kPageStackMax - 1) return;
  PageStart& p = m.pages[++m.page_top];
  std::memcpy(p.key, r.name_key, kStreetNameLength);
  p.duplicates = duplicates;
}

void gcd_page_stack_pop(StreetIndexCursor& c, StreetRecord& r, char mode) {
  MarkCriteria& m = marks();
  if (m.page_top < 0) return;
  // 'p' drops the top entry and goes to the one below, which is removed as well: from A, B, C it
  // returns to B and leaves A. With a single entry the stack empties and neither cursor nor record
  // moves.
  if (mode == 'p') --m.page_top;
  if (m.page_top < 0) return;
  const PageStart p = m.pages[m.page_top--];
  gcd_clear_street_record(r);
  std::memcpy(r.name_key, p.key, kStreetNameLength);
  // The steps run through gcd_street_cursor, so its duplicate count is rebuilt along the way and
  // ends at p.duplicates.
  int s = gcd_street_cursor(c, kIndexFindExact, r);
  for (std::int32_t i = 0; s == kIndexDone && i < p.duplicates; ++i) s = gcd_street_cursor(c, kIndexNext, r);
}
