/*
 * Decodes a packed byte stream one group at a time into a StreetRecord that the caller passes back
 * in for the next group. That record is the shared state: coordinates, house numbers and names may
 * be coded as changes to what the previous group left, so groups must be decoded in stream order,
 * starting from a cleared record. gcd_decode_street_record reads lead bytes and passes the rest of
 * each record to helpers, which check the remaining length, write their fields and move the read
 * position on. The remaining functions convert house numbers between text and value, build the
 * sortable name key and look up street words.
 */
#include "geocode/street_record.h"

#include <cstddef>
#include <cstring>

namespace {

using u8 = std::uint8_t;

// The stream as it is read: every read first checks that its bytes lie before `end`.
struct In {
  const u8* p;
  const u8* end;
  // The cast to unsigned relies on p never passing end, so readers advance p only by bytes they
  // have already checked.
  bool need(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
};

inline std::int32_t s8(const u8* b) { return static_cast<std::int8_t>(b[0]); }
inline std::int32_t s16(const u8* b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] << 8 | b[1])); }
inline std::uint16_t u16(const u8* b) { return static_cast<std::uint16_t>(b[0] << 8 | b[1]); }
// Signed 24-bit, big-endian, sign-extended.
inline std::int32_t s24(const u8* b) {
  const std::uint32_t v = static_cast<std::uint32_t>(b[0]) << 16 | static_cast<std::uint32_t>(b[1]) << 8 | b[2];
  // Flipping bit 23 and subtracting it again extends the sign: 0xFFFFFF becomes 0x7FFFFF, and
  // minus 0x800000 gives -1, while 5 stays 5.
  return static_cast<std::int32_t>(v ^ 0x800000u) - 0x800000;
}

// Deltas wrap as 32-bit values would; the sum is formed unsigned so it never overflows.
inline std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A front-coded text into a field of `len`: kept characters stay, new ones follow, the rest is
// blanked. Kept plus new never reach past the field, whatever the header claims; the new
// characters are consumed all the same.
bool front_coded(In& in, char* field, int len) {
  if (!in.need(1)) return false;
  // The top three bits count kept characters (0 to 7), the low five count new ones (0 to 31).
  // Header 0x43 followed by "PLE" on a field holding "MAIN" keeps "MA" and yields "MAPLE".
  const int header = in.p[0];
  const int fresh = header & 31;
  if (!in.need(static_cast<std::size_t>(1 + fresh))) return false;
  int kept = header >> 5;
  if (kept > len) kept = len;
  // With a 10-character field, 7 kept and 31 new, only 3 characters are copied, yet the position
  // still moves 32 bytes so the next item is read from the right place.
  const int copy = fresh < len - kept ? fresh : len - kept;
  std::memcpy(field + kept, in.p + 1, static_cast<std::size_t>(copy));
  std::memset(field + kept + copy, ' ', static_cast<std::size_t>(len - kept - copy));
  in.p += 1 + fresh;
  return true;
}

// The end point in one 8-byte store: the next segment takes it as its start in one 8-byte load,
// which a pair of 4-byte stores could not forward.
inline void set_end(StreetRecord& r, std::int32_t lat, std::int32_t lon) {
  static_assert(offsetof(StreetRecord, end_lon) == offsetof(StreetRecord, end_lat) + 4);
  // Latitude goes in the low half, so it lands in end_lat only on a little-endian machine. Both
  // values arrive by copy, so callers may compute them from the old end point.
  const std::uint64_t both = static_cast<std::uint32_t>(lat) | std::uint64_t{static_cast<std::uint32_t>(lon)} << 32;
  std::memcpy(reinterpret_cast<char*>(&r) + offsetof(StreetRecord, end_lat), &both, 8);
}

// The end point by a coordinate mode, latitude first. Inlined: it is the whole of most groups.
[[gnu::always_inline]] inline bool coordinates(In& in, StreetRecord& r, int mode) {
  // Modes 1 and 2 add signed 8-bit or 16-bit deltas to the current end point, mode 3 replaces it
  // with absolute 24-bit values, and mode 0 takes no bytes and leaves it alone.
  switch (mode) {
    case 0: return true;
    case 1:
      if (!in.need(2)) return false;
      set_end(r, add32(r.end_lat, s8(in.p)), add32(r.end_lon, s8(in.p + 1)));
      in.p += 2;
      return true;
    case 2:
      if (!in.need(4)) return false;
      set_end(r, add32(r.end_lat, s16(in.p)), add32(r.end_lon, s16(in.p + 2)));
      in.p += 4;
      return true;
    default:
      if (!in.need(6)) return false;
      set_end(r, s24(in.p), s24(in.p + 3));
      in.p += 6;
      return true;
  }
}

void number_fields(StreetRecord& r, std::int64_t fa, std::int64_t ta, std::int64_t fb, std::int64_t tb) {
  // The limits are what ten characters and 32 bits can both hold: a minus with nine digits at the
  // low end, 2147483647 at the high end. The sums come in as 64-bit so they cannot overflow before
  // this check.
  auto fit = [](std::int64_t v) {
    if (v > 2147483647) v = 2147483647;
    if (v < -999999999) v = -999999999;
    return static_cast<std::int32_t>(v);
  };
  gcd_house_number_text(fit(fa), r.from_a);
  gcd_house_number_text(fit(ta), r.to_a);
  gcd_house_number_text(fit(fb), r.from_b);
  gcd_house_number_text(fit(tb), r.to_b);
}

bool house_numbers(In& in, StreetRecord& r, int mode) {
  switch (mode) {
    case 0: {
      char scratch[kHouseNumberLength];
      // The scratch text starts blank, so the first number depends on nothing from the previous
      // group; the other three are coded against the number before them. After "101", header 0x41
      // with "9" gives "109".
      std::memset(scratch, ' ', sizeof scratch);
      char* fields[4] = {r.from_a, r.to_a, r.from_b, r.to_b};
      for (char* f : fields) {
        if (!front_coded(in, scratch, kHouseNumberLength)) return false;
        int n = kHouseNumberLength;
        while (n > 0 && scratch[n - 1] == ' ') --n;
        std::memset(f, ' ', kHouseNumberLength);
        // Front coding needs the digits left-justified, the record wants them right-justified: a
        // 3-character number is copied to offset 7.
        std::memcpy(f + kHouseNumberLength - n, scratch, static_cast<std::size_t>(n));
      }
      return true;
    }
    case 1:
      // The four fields lie next to each other in the packed record, so one fill from from_a
      // covers all 40 bytes.
      std::memset(r.from_a, ' ', 4 * kHouseNumberLength);
      return true;
    case 2:
    case 3: {
      if (!in.need(1)) return false;
      // One byte gives a whole block of a hundred: 12 means 1200 to 1298 on one side and 1201 to
      // 1299 on the other. Mode 3 swaps the sides.
      const std::int64_t h = 100 * static_cast<std::int64_t>(in.p[0]);
      in.p += 1;
      if (mode == 2) number_fields(r, h, h + 98, h + 1, h + 99);
      else number_fields(r, h + 1, h + 99, h, h + 98);
      return true;
    }
    case 4: {
      if (!in.need(4)) return false;
      // Numbering continues from the previous group's upper numbers, which must be read before
      // number_fields overwrites them. With to_a at 198, bytes 2 and 98 give 200 to 298; a blank
      // field counts as 0.
      const std::int64_t fa = static_cast<std::int64_t>(gcd_house_number_value(r.to_a)) + in.p[0];
      const std::int64_t fb = static_cast<std::int64_t>(gcd_house_number_value(r.to_b)) + in.p[2];
      number_fields(r, fa, fa + in.p[1], fb, fb + in.p[3]);
      in.p += 4;
      return true;
    }
    case 5: {
      if (!in.need(6)) return false;
      // Each side is a 16-bit start and an 8-bit span, so 1000 with span 98 becomes 1000 to 1098.
      const std::int64_t w1 = u16(in.p), w2 = u16(in.p + 3);
      number_fields(r, w1, w1 + in.p[2], w2, w2 + in.p[5]);
      in.p += 6;
      return true;
    }
    case 6:
      if (!in.need(8)) return false;
      number_fields(r, u16(in.p), u16(in.p + 2), u16(in.p + 4), u16(in.p + 6));
      in.p += 8;
      return true;
    default:
      if (!in.need(12)) return false;
      // Mode 7 is the only numeric form that can state a negative number directly, since its
      // 24-bit values are signed.
      number_fields(r, s24(in.p), s24(in.p + 3), s24(in.p + 6), s24(in.p + 9));
      in.p += 12;
      return true;
  }
}

bool attributes(In& in, StreetRecord& r, int lead) {
  // Flag bits work in pairs: the lower one says the values are present, the upper one that side b
  // has its own. Without the upper bit side b copies side a, and without the lower one both keep
  // the previous group's values and the upper bit is ignored. The blocks must be read in this
  // order, 16, 4, then 1.
  if (lead & 16) {
    if (!in.need(3)) return false;
    r.attr_byte_a = in.p[0];
    r.attr_word_a = u16(in.p + 1);
    in.p += 3;
    if (lead & 32) {
      if (!in.need(3)) return false;
      r.attr_byte_b = in.p[0];
      r.attr_word_b = u16(in.p + 1);
      in.p += 3;
    } else {
      r.attr_byte_b = r.attr_byte_a;
      r.attr_word_b = r.attr_word_a;
    }
  }
  if (lead & 4) {
    if (!in.need(4)) return false;
    r.attr_a1 = u16(in.p);
    r.attr_a2 = u16(in.p + 2);
    in.p += 4;
    if (lead & 8) {
      if (!in.need(4)) return false;
      r.attr_b1 = u16(in.p);
      r.attr_b2 = u16(in.p + 2);
      in.p += 4;
    } else {
      r.attr_b1 = r.attr_a1;
      r.attr_b2 = r.attr_a2;
    }
  }
  if (lead & 1) {
    if (!in.need(3)) return false;
    r.zip_a = s24(in.p);
    in.p += 3;
    if (lead & 2) {
      if (!in.need(3)) return false;
      r.zip_b = s24(in.p);
      in.p += 3;
    } else {
      r.zip_b = r.zip_a;
    }
  }
  return true;
}

// Order matters within a code: gcd_street_word writes out the first entry that has it, so code 208
// gives "TRL" and not "TR". Adding or removing an entry also means changing the asserted count
// below.
constexpr StreetWord kWords[] = {
    {1, 1, "N"}, {1, 2, "NO"}, {1, 5, "NORTH"},
    {2, 1, "S"}, {2, 2, "SO"}, {2, 5, "SOUTH"},
    {3, 1, "E"}, {3, 4, "EAST"},
    {4, 1, "W"}, {4, 4, "WEST"},
    {5, 2, "NE"}, {5, 9, "NORTHEAST"},
    {6, 2, "NW"}, {6, 9, "NORTHWEST"},
    {7, 2, "SE"}, {7, 9, "SOUTHEAST"},
    {8, 2, "SW"}, {8, 9, "SOUTHWEST"},
    {9, 2, "EX"}, {9, 3, "EXT"}, {9, 8, "EXTENDED"}, {9, 9, "EXTENSION"},
    {20, 2, "AL"}, {20, 5, "ALLEY"},
    {24, 3, "ARC"}, {24, 6, "ARCADE"},
    {28, 2, "AV"}, {28, 3, "AVE"}, {28, 6, "AVENUE"}, {28, 7, "AVENIDA"},
    {32, 4, "BLVD"}, {32, 9, "BOULEVARD"},
    {36, 2, "BR"}, {36, 6, "BRANCH"},
    {40, 4, "BRDG"}, {40, 6, "BRIDGE"},
    {44, 3, "BYP"}, {44, 6, "BYPASS"},
    {48, 1, "C"}, {48, 5, "CALLE"},
    {52, 4, "CSWY"}, {52, 8, "CAUSEWAY"},
    {56, 3, "CTR"}, {56, 6, "CENTER"},
    {60, 3, "CIR"}, {60, 6, "CIRCLE"},
    {64, 3, "COM"}, {64, 6, "COMMON"},
    {68, 2, "CT"}, {68, 5, "COURT"},
    {72, 4, "COVE"},
    {76, 4, "CRES"}, {76, 7, "CRESENT"},
    {80, 4, "CRSG"}, {80, 8, "CROSSING"},
    {84, 2, "DR"}, {84, 5, "DRIVE"},
    {88, 4, "EXWY"}, {88, 10, "EXPRESSWAY"},
    {92, 4, "FRWY"}, {92, 7, "FREEWAY"},
    {96, 4, "GDNS"}, {96, 7, "GARDENS"},
    {100, 3, "HWY"}, {100, 7, "HIGHWAY"},
    {104, 2, "LA"}, {104, 4, "LANE"},
    {108, 4, "LOOP"},
    {112, 4, "MALL"},
    {116, 3, "MNR"}, {116, 5, "MANOR"},
    {120, 4, "MEWS"},
    {124, 4, "MTWY"}, {124, 8, "MOTORWAY"},
    {128, 4, "OVAL"},
    {132, 4, "OVPS"}, {132, 8, "OVERPASS"},
    {136, 4, "PARK"},
    {140, 4, "PKWY"}, {140, 7, "PARKWAY"},
    {144, 4, "PASS"},
    {148, 4, "PATH"},
    {152, 3, "PKE"}, {152, 4, "PIKE"},
    {156, 2, "PL"}, {156, 5, "PLACE"},
    {160, 3, "PLZ"}, {160, 5, "PLAZA"},
    {164, 2, "PT"}, {164, 5, "POINT"},
    {168, 4, "RAMP"},
    {172, 2, "RD"}, {172, 4, "ROAD"},
    {176, 3, "ROW"},
    {180, 3, "RUE"},
    {184, 4, "SKWY"}, {184, 6, "SKYWAY"},
    {188, 2, "SQ"}, {188, 6, "SQUARE"},
    {192, 2, "ST"}, {192, 3, "STR"}, {192, 6, "STREET"},
    {196, 3, "TER"}, {196, 7, "TERRACE"},
    {200, 4, "THWY"}, {200, 10, "THROUGHWAY"},
    {204, 4, "TFWY"}, {204, 10, "TRAFFICWAY"},
    {208, 3, "TRL"}, {208, 2, "TR"}, {208, 5, "TRAIL"},
    {212, 3, "TUN"}, {212, 6, "TUNNEL"},
    {216, 4, "TPKE"}, {216, 8, "TURNPIKE"},
    {220, 3, "UNP"}, {220, 9, "UNDERPASS"},
    {224, 4, "WALK"},
    {228, 4, "WALL"},
    {232, 2, "WY"}, {232, 3, "WAY"},
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);
static_assert(kWordCount == 121);

// Evaluated at compile time. The lookup compares and copies by the stored length, so a wrong one
// would miss matches or run past the text.
constexpr bool lengths_match() {
  for (const StreetWord& w : kWords) {
    int n = 0;
    while (w.text[n] != '\0') ++n;
    if (n != w.length) return false;
  }
  return true;
}
static_assert(lengths_match());

}  // namespace

void gcd_clear_street_record(StreetRecord& r) {
  // Zeroing must come first, as the blanks then overwrite the text fields. The zero end point is
  // what the first group's deltas are added to.
  std::memset(&r, 0, sizeof r);
  std::memset(r.name_key, ' ', sizeof r.name_key);
  r.feature_class = ' ';
  std::memset(r.from_a, ' ', 4 * kHouseNumberLength);
  std::memset(r.name_text, ' ', sizeof r.name_text);
}

std::uint16_t gcd_decode_street_record(StreetRecord& r, const std::uint8_t* pos, const std::uint8_t* end) {
  if (pos == nullptr || end == nullptr || pos >= end) return 0;
  // Most groups of a map file are one segment record without house numbers that continues a
  // polyline: decoded straight, without the general walk.
  if (const int lead = pos[0]; lead >= kLeadSegment && ((lead >> 2) & 7) == 1) {
    static constexpr std::uint8_t kBytes[4] = {1, 3, 5, 7};
    const int mode = lead & 3;
    // The lengths count the lead byte plus 0, 2, 4 or 6 coordinate bytes. Checking here leaves the
    // record untouched on failure and means the call to coordinates cannot fail.
    if (end - pos < kBytes[mode]) return 0;
    std::memset(r.from_a, ' ', 4 * kHouseNumberLength);
    r.start_lat = r.end_lat;
    r.start_lon = r.end_lon;
    In in{pos + 1, end};
    coordinates(in, r, mode);
    return kBytes[mode];
  }
  // A group cannot be longer than the length byte of the result can say.
  In in{pos, end - pos > kMaxGroupBytes ? pos + kMaxGroupBytes : end};
  bool had_name = false, jumped = false;
  for (;;) {
    if (!in.need(1)) return 0;
    const int lead = in.p[0];
    // Any byte below 64 ends the stream, even after name or attribute records of an unfinished
    // group have already changed the record.
    if (lead < kLeadName) return 0;
    in.p += 1;
    if (lead < kLeadAttribute) {
      if (lead & 8) {
        if (!front_coded(in, r.name_text, kStreetNameLength)) return 0;
        had_name = true;
        // The key is derived from the text, so it has to be rebuilt after each new name; groups
        // without a name keep both.
        gcd_normalize_street(r);
      }
      if (lead & 4) {
        if (!in.need(5)) return 0;
        r.street_type = in.p[0];
        // Two directions share a byte: 0x12 means prefix 1 and suffix 2.
        r.prefix_dir = static_cast<u8>(in.p[1] >> 4);
        r.suffix_dir = static_cast<u8>(in.p[1] & 15);
        r.feature_class = static_cast<char>(in.p[2]);
        r.feature_word = u16(in.p + 3);
        in.p += 5;
      }
      const int mode = lead & 3;
      // Coordinates in a name record move the end point before the segment is read, and the
      // segment then takes that point as its start. This is how a new polyline begins away from
      // the last one.
      if (!coordinates(in, r, mode)) return 0;
      jumped = mode != 0;
    } else if (lead < kLeadSegment) {
      if (!attributes(in, r, lead)) return 0;
    } else {
      if (!house_numbers(in, r, (lead >> 2) & 7)) return 0;
      // The old end has to be saved as the start before coordinates moves it.
      r.start_lat = r.end_lat;
      r.start_lon = r.end_lon;
      if (!coordinates(in, r, lead & 3)) return 0;
      break;
    }
  }
  std::uint16_t result = static_cast<std::uint16_t>(in.p - pos);
  // Adding acts like setting a bit because the length is at most 255: 12 bytes with a name and a
  // jump give 12 + 256 + 512 = 780.
  if (had_name) result = static_cast<std::uint16_t>(result + kGroupHadName);
  if (jumped) result = static_cast<std::uint16_t>(result + kGroupJumped);
  return result;
}

void gcd_normalize_street(StreetRecord& r) {
  char key[kStreetNameLength];
  int n = 0;
  for (int i = 0; i < kStreetNameLength && n < kStreetNameLength; ++i) {
    const char c = r.name_text[i];
    // Lower-case letters are dropped along with blanks and punctuation, so "ST. MARY'S" becomes
    // "STMARYS".
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) key[n++] = c;
  }
  std::memset(key + n, ' ', static_cast<std::size_t>(kStreetNameLength - n));
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int shift = 0;
  // Numbers are aligned to three digits, and blanks sort before digits: "5TH" moves by two and
  // "42ND" by one, so both come before "125TH". Four or more digits are not shifted.
  if (digit(key[0])) shift = !digit(key[1]) ? 2 : !digit(key[2]) ? 1 : 0;
  std::memset(r.name_key, ' ', static_cast<std::size_t>(shift));
  // A shifted key that fills the field loses its last one or two characters.
  std::memcpy(r.name_key + shift, key, static_cast<std::size_t>(kStreetNameLength - shift));
}

std::int32_t gcd_house_number_value(const char* field) {
  int i = 0;
  while (i < kHouseNumberLength && field[i] == ' ') ++i;
  bool negative = false;
  if (i < kHouseNumberLength && field[i] == '-') {
    negative = true;
    ++i;
  }
  std::int64_t v = 0;
  // Ten digits fit easily in 64 bits, and a minus leaves room for only nine, so just the upper
  // limit needs holding. "12A" gives 12 and "A12" gives 0.
  for (; i < kHouseNumberLength && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
  if (negative) v = -v;
  if (v > 2147483647) v = 2147483647;
  return static_cast<std::int32_t>(v);
}

void gcd_house_number_text(std::int32_t value, char* field) {
  std::int64_t v = value;
  if (v < -999999999) v = -999999999;
  const bool negative = v < 0;
  std::uint64_t m = static_cast<std::uint64_t>(negative ? -v : v);
  std::memset(field, ' ', kHouseNumberLength);
  int at = kHouseNumberLength;
  // Digits are written from the right, and the loop runs at least once so that 0 becomes "0" and
  // not a blank field. For -45 the digits take positions 9 and 8 and the minus position 7.
  do {
    field[--at] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0 && at > 0);
  if (negative && at > 0) field[--at] = '-';
}

int gcd_street_word(int code, char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  if (code == -1) {
    // An all-blank text trims to length 0, which no entry has, so it returns 0. The length is
    // compared before the bytes, so neither text is read too far.
    int n = length;
    while (n > 0 && text[n - 1] == ' ') --n;
    for (const StreetWord& w : kWords) {
      if (w.length == n && std::memcmp(w.text, text, static_cast<std::size_t>(n)) == 0) return w.code;
    }
    return 0;
  }
  // The text is blanked before the code is checked, so an unknown code still leaves a clean blank
  // field.
  std::memset(text, ' ', static_cast<std::size_t>(length));
  if (code <= 0) return 0;
  for (const StreetWord& w : kWords) {
    if (w.code == code) {
      // No terminating zero is written. A longer word is cut, so code 32 in a 3-character field
      // gives "BLV".
      std::memcpy(text, w.text, static_cast<std::size_t>(w.length < length ? w.length : length));
      return code;
    }
  }
  return 0;
}

int gcd_street_word_count() { return kWordCount; }

const StreetWord& gcd_street_word_entry(int index) {
  // An index out of range yields the first entry, so the returned reference is valid for any
  // argument.
  if (index < 0 || index >= kWordCount) index = 0;
  return kWords[index];
}
