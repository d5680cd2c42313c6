// Street records of the program's own map files (".KVL", "KVBND.LIB"): the decoded record every
// reader works on, the decoder of the packed group stream, the normalised name key the street
// and city indexes are sorted by, and the table of direction and street-type words.
//
// A stream is a run of groups (name and attribute records, then one segment record) ending in
// an end byte. 16- and 24-bit values in it are big-endian; the decoded record itself is stored
// little-endian (the major-city records keep it unpacked).
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/record_layout.h"

inline constexpr int kStreetNameLength = 20;
inline constexpr int kHouseNumberLength = 10;

#pragma pack(push, 1)
struct StreetRecord {
  char name_key[kStreetNameLength];  // normalised name_text
  std::uint8_t street_type;          // street-word code 20..232, 0 none
  std::uint8_t prefix_dir;           // direction code 1..9, 0 none
  std::uint8_t suffix_dir;
  char feature_class;                // road class; places: 0 park, 1 school, 2/3 airport
  std::uint16_t feature_word;
  char from_a[kHouseNumberLength];
  char to_a[kHouseNumberLength];
  char from_b[kHouseNumberLength];
  char to_b[kHouseNumberLength];
  std::uint8_t attr_byte_a, attr_byte_b;
  std::uint16_t attr_word_a, attr_word_b;
  std::uint16_t attr_a1, attr_b1, attr_a2, attr_b2;
  std::int32_t zip_a, zip_b;
  std::int32_t start_lat, start_lon;  // 1/10000 degree, longitude positive west
  std::int32_t end_lat, end_lon;
  char name_text[kStreetNameLength];
};
#pragma pack(pop)
static_assert(sizeof(StreetRecord) == 124);
KV_FIELD_AT(StreetRecord, street_type, 20);
KV_FIELD_AT(StreetRecord, feature_class, 23);
KV_FIELD_AT(StreetRecord, feature_word, 24);
KV_FIELD_AT(StreetRecord, from_a, 26);
KV_FIELD_AT(StreetRecord, to_b, 56);
KV_FIELD_AT(StreetRecord, attr_byte_a, 66);
KV_FIELD_AT(StreetRecord, attr_word_a, 68);
KV_FIELD_AT(StreetRecord, attr_a1, 72);
KV_FIELD_AT(StreetRecord, attr_b2, 78);
KV_FIELD_AT(StreetRecord, zip_a, 80);
KV_FIELD_AT(StreetRecord, start_lat, 88);
KV_FIELD_AT(StreetRecord, end_lon, 100);
KV_FIELD_AT(StreetRecord, name_text, 104);

// Flags above the group length in the decoder's result.
inline constexpr std::uint16_t kGroupHadName = 256;  // a name record carried a name text
inline constexpr std::uint16_t kGroupJumped = 512;   // the segment starts a new polyline
inline constexpr std::uint16_t kGroupLengthMask = 0xFF;

// Lead-byte types of the stream.
inline constexpr std::uint8_t kLeadName = 64;
inline constexpr std::uint8_t kLeadAttribute = 128;
inline constexpr std::uint8_t kLeadSegment = 192;
inline constexpr int kMaxGroupBytes = 255;

// All bytes zero, then the key, class, house numbers and name text blank: the state the first
// group of every stream is coded against.
void gcd_clear_street_record(StreetRecord& r);

// Decodes the group at `pos` into `r`. The low byte of the result is the number of bytes the
// group took (0 at an end byte); kGroupHadName and kGroupJumped are added as they apply.
// Nothing is read at or past `end`: a group that would run past it, or that would be longer
// than 255 bytes, counts as the end of the stream (result 0); `r` may then hold part of it.
std::uint16_t gcd_decode_street_record(StreetRecord& r, const std::uint8_t* pos, const std::uint8_t* end);

// name_key from name_text: letters and digits only, numbered streets shifted so they sort by
// their number.
void gcd_normalize_street(StreetRecord& r);

// The value of a 10-character house-number field: blanks skipped, then an optional minus and
// decimal digits up to the first other character; a blank field is 0.
std::int32_t gcd_house_number_value(const char* field);

// Writes `value` right-justified into a 10-character field, blank-filled. Values that would
// not fit in ten characters are held at the nearest that does.
void gcd_house_number_text(std::int32_t value, char* field);

// code -1: the code of the word in `text` (trailing blanks ignored, exact length), 0 when the
// table has none. code > 0: `text` blanked over `length` and the code's first word copied in
// (at most `length` characters); the code, or 0 when no entry has it. code 0: `text` blanked.
int gcd_street_word(int code, char* text, int length);

// Number of entries of the street-word table and one entry (tests, the writer of the files).
struct StreetWord {
  std::uint8_t code;
  std::uint8_t length;
  const char* text;
};
int gcd_street_word_count();
const StreetWord& gcd_street_word_entry(int index);
