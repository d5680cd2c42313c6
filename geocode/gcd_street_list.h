// The operations behind the street Address List: a street cursor that survives running off the
// end of the index, a Find by name, the mark criteria (street names, block ranges and ZIP
// codes, with wildcards) and the stack of page starts for paging back through marked streets.
// All of them work on the street index (kind 'd') of one open map file.
#pragma once

#include <cstdint>

#include "geocode/gcd_street_index.h"

inline constexpr int kCriteriaMax = 20;
inline constexpr int kPageStackMax = 100;
inline constexpr int kZipTextLength = 5;

struct NameCriterion {
  char key[kStreetNameLength];  // normalised; blanks and '?' match anything
  std::int16_t block = -1;      // last block range it tests, -1 none
  std::int16_t zip = -1;        // last ZIP code it tests, -1 none
};

struct PageStart {
  char key[kStreetNameLength];
  std::int32_t duplicates;  // groups of that name before the page's first
};

struct MarkCriteria {
  NameCriterion names[kCriteriaMax];
  char blocks[kCriteriaMax][kHouseNumberLength];
  char zips[kCriteriaMax][kZipTextLength];
  std::int16_t name_count = 0, block_count = 0, zip_count = 0;
  std::int16_t name_cursor = 0;   // past the last: name_count
  std::int16_t name_added = -1;   // the entry inserted last
  char last_added = 0;            // 'B', 'S' or 'Z' after an add that changed the criteria
  PageStart pages[kPageStackMax];
  std::int16_t page_top = -1;
};

struct StreetCursorState {
  char key[kStreetNameLength] = {};  // name key of the last group read
  std::int32_t duplicates = 0;       // groups of that name read after its first
  bool at_end = false;               // the last operation ran past the end of the file
};

// The mark criteria and the street cursor of the open street Address List.
struct StreetListState {
  MarkCriteria criteria;
  StreetCursorState cursor;
};
StreetListState& gcd_street_list_state();

// Messages.
inline constexpr std::int16_t kMsgBadMarkField = 561;
inline constexpr std::int16_t kMsgEmptyMarkText = 563;
inline constexpr std::int16_t kMsgStreetNotFound = 623;
inline constexpr std::int16_t kMsgPageStackFull = 624;
inline constexpr std::int16_t kMsgNoStreetNameYet = 639;
inline constexpr std::int16_t kMsgCriteriaFull = 726;

// gcd_street_index on kind 'd', keeping the name and duplicate count; after running off the end
// of the file the cursor is put back on the last group read and the result is 1.
int gcd_street_cursor(StreetIndexCursor& c, int operation, StreetRecord& r);
// Clears the record and finds the first street.
int gcd_street_first(StreetIndexCursor& c, StreetRecord& r);
// The first street not below the joined find texts (21 characters each), when its name agrees
// with them: it becomes `current`, the criteria are switched off, error 0. Otherwise the cursor
// goes back to `current` and error is 623.
void gcd_street_find(const char* text1, const char* text2, StreetIndexCursor& c, StreetRecord& current,
                     std::int16_t& error);
// The non-blank characters of both texts (21 each), one blank between, into a 20-character name.
void gcd_join_name_parts(const char* text1, const char* text2, char* name20);

// code "BR  ", "SN  ", "ZI  ", "ZIP " or "OFF " (4 characters); error 1 with app_status set to
// 561, 563, 639 or 726 when refused.
void gcd_add_criterion(const char* code4, const char* text, std::int16_t& error);
void gcd_withdraw_criterion(char letter);
void gcd_clear_criteria();
int gcd_meets_criteria(const StreetRecord& r);
// 's' search, 'f' first, 'n' next; found 1 with the entry's key in name20 when on an entry.
void gcd_criteria_names(char letter, char* name20, std::int16_t& found);

void gcd_page_stack_push(const StreetRecord& r, std::int32_t duplicates);
void gcd_page_stack_pop(StreetIndexCursor& c, StreetRecord& r, char mode);

// Lowest first and highest last number of both sides (10 characters each).
void gcd_block_range(const StreetRecord& r, char* low10, char* high10);
int gcd_in_block_range(const StreetRecord& r, const char* number10);
// The side-A ZIP as five right-aligned digits (the last five of a longer number).
void gcd_zip_text(std::int32_t zip, char* out5);
int gcd_zip_matches(const StreetRecord& r, const char* zip5);
// 0 when the text agrees with the pattern, whose blanks and '?' match any character; else the
// sign of the first difference.
int gcd_wild_compare(const char* pattern, const char* text, int length);
