// The street and city indexes of the own map files (kinds 'd' and 'b'): a cursor that walks
// their groups in name order, the parser of a free-form address line, and the grading of a
// location's address against the street index.
//
// An index record is the kind letter, five characters of a name key, two block-number bytes
// and from byte 8 a stream of groups in name-key order, the first coded against a cleared
// record. The cursor works on a copy of the current keyed record, so a position stays valid
// whatever else the program reads.
#pragma once

#include <cstdint>
#include <vector>

#include "geocode/street_record.h"

struct KeyedFile;
struct LocationRecord;

inline constexpr int kStreetIndexPathLength = 49;

struct StreetIndexCursor {
  char path[kStreetIndexPathLength + 1] = {};  // DOS path, filled by the caller before opening
  KeyedFile* file = nullptr;
  std::vector<std::uint8_t> block;  // the current keyed record
  std::size_t position = 0;         // where the current group starts in `block`
  std::uint16_t group_length = 0;
};

// Operations of gcd_street_index.
inline constexpr int kIndexOpen = 1;
inline constexpr int kIndexClose = 2;
inline constexpr int kIndexFindFrom = 10;
inline constexpr int kIndexFindExact = 11;
inline constexpr int kIndexNext = 20;
inline constexpr int kIndexNextSameName = 21;
inline constexpr int kIndexNextInBlock = 22;

// Statuses.
inline constexpr int kIndexDone = 0;
inline constexpr int kIndexFailed = 1;
inline constexpr int kIndexEndOfFile = 2;

// 0 done, 1 failed (open, close, not found, end of block or name or kind), 2 end of the file.
// A negative operation moves back that many groups. After any success but close, `r` holds the
// decoded current group; `r` must be the same record in every call on one cursor.
int gcd_street_index(StreetIndexCursor& c, int operation, StreetRecord& r, char kind);

// Parses at most `length` (at most 32) characters of an address line into a cleared record:
// house number into from_a, street type, prefix and suffix, name words into name_text and the
// name key. What lies past the line counts as blank.
void gcd_tokenize_address(const char* text, int length, StreetRecord& r);

// Grades address line 1 and the ZIP of `location` against the open street index; the best
// candidate goes to `best`. 9999 best; 1000 no street name, 2000 no ZIP, 3000 no house number,
// 4000 street not in the index; an ambiguous best is 2000 lower.
int gcd_grade_match(StreetIndexCursor& c, const LocationRecord& location, StreetRecord& best);

// One step of the comparison of street type, prefix and suffix: the worst disagreement wins.
int gcd_grade_components(int address_code, int street_code, int state);

// A grade the geocoding takes as a block match.
bool gcd_is_block_grade(int grade);
