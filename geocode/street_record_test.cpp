/*
 * Tests the street record decoder together with the helpers for street keys, street words and
 * house numbers. A stream is a run of groups: optional name and attribute records, then a segment
 * record that closes the group. A successful decode returns the group's length in bytes with flags
 * added above it, and 0 means that no group was taken. The record carries the last point, house
 * numbers and name from one call to the next, so the fixture clears it before each test, and the
 * order of decode calls within a test matters.
 */
#include "geocode/street_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies exactly n bytes, because the record's texts may fill their whole width and then have no
// terminator to stop at.
std::string field(const char* f, int n) { return std::string(f, static_cast<std::size_t>(n)); }
std::string number(const char* f) { return field(f, kHouseNumberLength); }
// The text must not be longer than the field: the subtraction is unsigned and would ask for a huge
// run of blanks.
std::string right(const std::string& s) { return std::string(kHouseNumberLength - s.size(), ' ') + s; }
std::string name20(const std::string& s) { return s + std::string(kStreetNameLength - s.size(), ' '); }

// The range ends with the vector, so a group that needs one more byte has to come back as 0.
std::uint16_t decode(StreetRecord& r, const Bytes& b) { return gcd_decode_street_record(r, b.data(), b.data() + b.size()); }

// A name record with a fresh name, classification 0 and an absolute jump point.
Bytes named(const std::string& name, std::int32_t lat, std::int32_t lon) {
  Bytes b;
  b.reserve(32);
  // In the lead byte, 8 announces a name, 4 the five classification bytes and 3 a point of two
  // 24-bit values. The record is 13 bytes plus the name: "MAIN ST" makes 20.
  b.push_back(static_cast<std::uint8_t>(kLeadName | 8 | 4 | 3));
  // The top three bits count the characters kept from the previous name, the low five the new
  // ones. A size below 32 therefore keeps none; a longer name would spill into the kept count.
  b.push_back(static_cast<std::uint8_t>(name.size()));
  for (char c : name) b.push_back(static_cast<std::uint8_t>(c));
  for (int c : {0, 0, int{' '}, 0, 0}) b.push_back(static_cast<std::uint8_t>(c));
  // Latitude goes first, each value with its high byte first.
  for (std::int32_t v : {lat, lon}) {
    b.push_back(static_cast<std::uint8_t>(v >> 16));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class StreetRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { gcd_clear_street_record(r_); }
  StreetRecord r_;
};

TEST_F(StreetRecordTest, ClearedRecordIsZeroWithBlankTexts) {
  EXPECT_EQ(field(r_.name_key, 20), std::string(20, ' '));
  EXPECT_EQ(field(r_.name_text, 20), std::string(20, ' '));
  // Reads the four house number fields of ten characters as one run, which relies on their lying
  // side by side in the record.
  EXPECT_EQ(field(r_.from_a, 40), std::string(40, ' '));
  EXPECT_EQ(r_.feature_class, ' ');
  EXPECT_EQ(r_.street_type, 0);
  EXPECT_EQ(r_.zip_a, 0);
  EXPECT_EQ(r_.end_lon, 0);
}

TEST_F(StreetRecordTest, EndByteEndsTheStreamAndLeavesTheRecord) {
  StreetRecord before = r_;
  // These bytes have both top bits clear. The 0xC4 behind them would be a complete group of one
  // byte, so a decoder that went past the end byte would return 1.
  for (std::uint8_t end : {0, 17, 63}) {
    EXPECT_EQ(decode(r_, {end, 0xC4}), 0) << int(end);
    EXPECT_EQ(std::memcmp(&before, &r_, sizeof r_), 0);
  }
  EXPECT_EQ(gcd_decode_street_record(r_, nullptr, nullptr), 0);
}

TEST_F(StreetRecordTest, NamedPolylineOfSegments) {
  // MAIN ST from an absolute point, then two segments by byte and word deltas.
  const Bytes s = named("MAIN ST", 418000, 876000) + Bytes{0xC4 | 1, 5, 0xFB} +
                  Bytes{0xC4 | 2, 0x01, 0x00, 0xFF, 0x00} + Bytes{0};
  std::uint16_t g = decode(r_, s);
  EXPECT_EQ(g & kGroupLengthMask, 20 + 3);
  EXPECT_TRUE(g & kGroupHadName);
  EXPECT_TRUE(g & kGroupJumped);
  EXPECT_EQ(field(r_.name_text, 20), name20("MAIN ST"));
  EXPECT_EQ(field(r_.name_key, 20), name20("MAINST"));
  EXPECT_EQ(r_.start_lat, 418000);
  EXPECT_EQ(r_.start_lon, 876000);
  // The byte deltas are signed: 5 takes 418000 to 418005, and 0xFB is -5, which takes 876000 to
  // 875995.
  EXPECT_EQ(r_.end_lat, 418005);
  EXPECT_EQ(r_.end_lon, 875995);
  // The flags share the return value with the length, so they must be masked off before stepping
  // to the next group.
  const std::uint8_t* p = s.data() + (g & kGroupLengthMask);
  g = gcd_decode_street_record(r_, p, s.data() + s.size());
  EXPECT_EQ(g, 5);  // no name, no jump: the pen goes on
  EXPECT_EQ(r_.start_lat, 418005);
  // The word deltas are signed too: 0x0100 is 256 and 0xFF00 is -256, counted from the end of the
  // first segment.
  EXPECT_EQ(r_.end_lat, 418005 + 256);
  EXPECT_EQ(r_.end_lon, 875995 - 256);
  EXPECT_EQ(gcd_decode_street_record(r_, p + 5, s.data() + s.size()), 0);
}

TEST_F(StreetRecordTest, SegmentWithoutCoordinatesHasZeroLength) {
  r_.end_lat = 10;
  r_.end_lon = 20;
  // With its two low bits clear the segment has no deltas: it starts at the old end and stays
  // there.
  EXPECT_EQ(decode(r_, {0xC4}), 1);
  EXPECT_EQ(r_.start_lat, 10);
  EXPECT_EQ(r_.end_lat, 10);
  EXPECT_EQ(r_.start_lon, 20);
  EXPECT_EQ(r_.end_lon, 20);
}

TEST_F(StreetRecordTest, JumpIsDecidedByTheLastNameRecord) {
  // A name record with a jump point, then one without: the segment continues.
  EXPECT_EQ(decode(r_, {kLeadName | 1, 1, 1, kLeadName, 0xC4}), 5);
  // The same records in the other order: three bytes, one byte and the segment still make 5, but
  // now the name record next to the segment has the point, so the flag is set.
  EXPECT_EQ(decode(r_, {kLeadName, kLeadName | 1, 1, 1, 0xC4}), 5 + kGroupJumped);
  // Bits 5-4 of a name record and bit 5 of a segment record are ignored.
  EXPECT_EQ(decode(r_, {kLeadName | 0x30 | 1, 1, 1, 0xE4}), 4 + kGroupJumped);
}

TEST_F(StreetRecordTest, HouseNumberModes) {
  // Bits 4-2 of the segment's lead byte choose the mode. Modes 2 and 3 take a block number, 12
  // giving 1200 to 1299, with the even numbers on side A or B. Mode 5 has a word and a span per
  // side: 0x012C is 300, and 10 more is 310. Mode 6 has four unsigned words, mode 7 four signed
  // 24-bit values, and mode 1 no numbers.
  struct Case {
    Bytes stream;
    const char *fa, *ta, *fb, *tb;
  } cases[] = {
      {{0xC0 | (2 << 2), 12}, "1200", "1298", "1201", "1299"},
      {{0xC0 | (3 << 2), 12}, "1201", "1299", "1200", "1298"},
      {{0xC0 | (5 << 2), 0x01, 0x2C, 10, 0x01, 0x2D, 20}, "300", "310", "301", "321"},
      {{0xC0 | (6 << 2), 0, 1, 0, 2, 0xFF, 0xFF, 0, 4}, "1", "2", "65535", "4"},
      {{0xC0 | (7 << 2), 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0, 0, 7, 0x80, 0, 0}, "-1", "8388607", "7", "-8388608"},
      {{0xC0 | (1 << 2)}, "", "", "", ""},
  };
  for (const Case& c : cases) {
    gcd_clear_street_record(r_);
    // The filler shows up any field a mode fails to write; mode 1 has to blank all four.
    std::memset(r_.from_a, 'x', 40);
    EXPECT_EQ(decode(r_, c.stream), c.stream.size());
    EXPECT_EQ(number(r_.from_a), right(c.fa)) << int(c.stream[0]);
    EXPECT_EQ(number(r_.to_a), right(c.ta));
    EXPECT_EQ(number(r_.from_b), right(c.fb));
    EXPECT_EQ(number(r_.to_b), right(c.tb));
  }
}

TEST_F(StreetRecordTest, HouseNumbersByDifferenceFromTheLastBlock) {
  ASSERT_EQ(decode(r_, {0xC0 | (2 << 2), 12}), 2);  // 1200-1298, 1201-1299
  // A side's first number counts from that side's previous last one, and its last from the new
  // first: 1298 + 2 = 1300, then 1300 + 98 = 1398.
  ASSERT_EQ(decode(r_, {0xC0 | (4 << 2), 2, 98, 2, 98}), 5);
  EXPECT_EQ(number(r_.from_a), right("1300"));
  EXPECT_EQ(number(r_.to_a), right("1398"));
  EXPECT_EQ(number(r_.from_b), right("1301"));
  EXPECT_EQ(number(r_.to_b), right("1399"));
}

TEST_F(StreetRecordTest, FrontCodedHouseNumbersShareOneScratchField) {
  // "12A", then "12B" keeping two, then "7", then "7" again keeping one.
  const Bytes s{0xC0, 3, '1', '2', 'A', 0x41, 'B', 1, '7', 0x20};
  // Each header splits as for names: 0x41 keeps two characters and adds one, 0x20 keeps one and
  // adds none. The kept characters come from the number decoded just before, even though that is
  // another field of the record.
  ASSERT_EQ(decode(r_, s), s.size());
  EXPECT_EQ(number(r_.from_a), right("12A"));
  EXPECT_EQ(number(r_.to_a), right("12B"));
  EXPECT_EQ(number(r_.from_b), right("7"));
  EXPECT_EQ(number(r_.to_b), right("7"));
}

TEST_F(StreetRecordTest, FrontCodedNameKeepsThePrefix) {
  ASSERT_EQ(decode(r_, Bytes{kLeadName | 8, 4, 'M', 'A', 'I', 'N', 0xC4}), 7 + kGroupHadName);
  // 0x43 keeps "MA" of the name left by the first call and adds three characters. The key is built
  // again from the whole name, not from the new part.
  ASSERT_EQ(decode(r_, Bytes{kLeadName | 8, 0x43, 'P', 'L', 'E', 0xC4}), 6 + kGroupHadName);
  EXPECT_EQ(field(r_.name_text, 20), name20("MAPLE"));
  EXPECT_EQ(field(r_.name_key, 20), name20("MAPLE"));
}

TEST_F(StreetRecordTest, ClassificationAndAttributes) {
  ASSERT_EQ(decode(r_, {kLeadName | 4, 192, 0x14, 'W', 0x34, 0x12, 0xC4}), 7);
  EXPECT_EQ(r_.street_type, 192);
  // The byte 0x14 holds the prefix direction in its high half and the suffix direction in its low
  // half.
  EXPECT_EQ(r_.prefix_dir, 1);
  EXPECT_EQ(r_.suffix_dir, 4);
  EXPECT_EQ(r_.feature_class, 'W');
  EXPECT_EQ(r_.feature_word, 0x3412);  // big-endian in the stream

  // ZIP of side A only: side B copies it.
  ASSERT_EQ(decode(r_, {kLeadAttribute | 1, 0x00, 0xEA, 0x60, 0xC4}), 5);
  EXPECT_EQ(r_.zip_a, 60000);
  EXPECT_EQ(r_.zip_b, 60000);
  // Bit 1 without bit 0 reads no ZIP at all.
  ASSERT_EQ(decode(r_, {kLeadAttribute | 2, 0xC4}), 2);
  EXPECT_EQ(r_.zip_b, 60000);
  // A 24-bit value of three bytes 255 is -1; both sides given.
  ASSERT_EQ(decode(r_, {kLeadAttribute | 3, 0xFF, 0xFF, 0xFF, 0, 0, 5, 0xC4}), 8);
  EXPECT_EQ(r_.zip_a, -1);
  EXPECT_EQ(r_.zip_b, 5);
  // Byte/word part, then the pairs, each B part copying A when missing.
  ASSERT_EQ(decode(r_, {kLeadAttribute | 16 | 4, 9, 0x01, 0x02, 0, 7, 0, 8, 0xC4}), 9);
  EXPECT_EQ(r_.attr_byte_a, 9);
  EXPECT_EQ(r_.attr_byte_b, 9);
  EXPECT_EQ(r_.attr_word_b, 0x0102);
  EXPECT_EQ(r_.attr_a1, 7);
  EXPECT_EQ(r_.attr_b1, 7);
  EXPECT_EQ(r_.attr_b2, 8);
  // Bits 32 and 8 give side B its own values, stored right after side A's in each part: 3 and 4
  // follow 1 and 2, and 7 and 8 follow 5 and 6.
  ASSERT_EQ(decode(r_, {kLeadAttribute | 16 | 32 | 4 | 8, 1, 0, 2, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0xC4}), 16);
  EXPECT_EQ(r_.attr_byte_b, 3);
  EXPECT_EQ(r_.attr_word_b, 4);
  EXPECT_EQ(r_.attr_b1, 7);
  EXPECT_EQ(r_.attr_b2, 8);
  // The lead byte alone.
  EXPECT_EQ(decode(r_, {kLeadAttribute, 0xC4}), 2);
}

TEST_F(StreetRecordTest, MalformedStreamsStayInsideTheirBytes) {
  // Each stream is cut short somewhere inside its last group: the group is not taken.
  const Bytes full = named("ELM", 1, 2) + Bytes{0xC0 | (7 << 2) | 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  // The name record is 16 bytes and the segment 19. A cut at 16 leaves a complete name record, yet
  // still returns 0, because without its segment it is no group.
  for (std::size_t cut = 1; cut < full.size(); ++cut) {
    const Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
    // Copy onto the heap so ASan sees a read past the end.
    std::vector<std::uint8_t> heap(part);
    StreetRecord r;
    gcd_clear_street_record(r);
    EXPECT_EQ(gcd_decode_street_record(r, heap.data(), heap.data() + heap.size()), 0) << cut;
  }
  StreetRecord r;
  gcd_clear_street_record(r);
  EXPECT_EQ(decode(r, full), full.size() + kGroupHadName + kGroupJumped);

  // A front-coding header that claims more kept and new characters than the field holds.
  Bytes over{kLeadName | 8, 0xFF};
  over.insert(over.end(), 31, 'Q');
  over.push_back(0xC4);
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, "ABCDEFGHIJKLMNOPQRST", 20);
  // 0xFF keeps 7 characters and announces 31 new ones. All 31 are consumed, hence 1 + 1 + 31 + 1 =
  // 34, but only the 13 that fit behind "ABCDEFG" are stored.
  EXPECT_EQ(decode(r, over), 34 + kGroupHadName);
  EXPECT_EQ(field(r.name_text, 20), "ABCDEFGQQQQQQQQQQQQQ");

  // A group may not be longer than 255 bytes: 130 name records of two bytes each.
  Bytes longer;
  for (int i = 0; i < 130; ++i) longer.insert(longer.end(), {kLeadName | 8, 0});
  longer.push_back(0xC4);
  // The stream comes to 130 * 2 + 1 = 261 bytes, too many for the length part of the return value.
  EXPECT_EQ(decode(r, longer), 0);
}

TEST(StreetNormalizeTest, KeysSortNumberedStreetsByNumber) {
  // Blanks, punctuation and small letters drop out of the key. A leading number is set right in
  // three places, so that 7, 42 and 125 sort in that order as text; the blanks this adds can push
  // the end of a full name out, as the last row shows.
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"  ST. JOHN'S", "STJOHNS"},
      {"7 MILE RD", "  7MILERD"},
      {"5TH AVE", "  5THAVE"},
      {"42ND ST", " 42NDST"},
      {"125TH ST", "125THST"},
      {"main st", ""},
      {"12345678901234567890", "12345678901234567890"},
      {"1ABCDEFGHIJKLMNOPQRS", "  1ABCDEFGHIJKLMNOPQ"},
  };
  for (const Case& c : cases) {
    StreetRecord r;
    gcd_clear_street_record(r);
    std::memcpy(r.name_text, name20(c.text).data(), 20);
    gcd_normalize_street(r);
    EXPECT_EQ(field(r.name_key, 20), name20(c.key)) << c.text;
  }
}

TEST(StreetWordTest, LookUpAndWriteWords) {
  char t[8];
  std::memcpy(t, "STREET  ", 8);
  // Code -1 looks the text up and returns its code, or 0 when there is none. Trailing blanks do
  // not count, but the word must match whole: "STREE" finds nothing.
  EXPECT_EQ(gcd_street_word(-1, t, 8), 192);
  std::memcpy(t, "ST", 2);
  EXPECT_EQ(gcd_street_word(-1, t, 2), 192);
  std::memcpy(t, "STREE   ", 8);
  EXPECT_EQ(gcd_street_word(-1, t, 8), 0);
  // A code from 0 up writes its word over the whole width, blanks included, so nothing of "STREE"
  // is left behind.
  EXPECT_EQ(gcd_street_word(192, t, 8), 192);
  EXPECT_EQ(field(t, 8), "ST      ");
  EXPECT_EQ(gcd_street_word(1, t, 8), 1);
  EXPECT_EQ(field(t, 8), "N       ");
  EXPECT_EQ(gcd_street_word(200, t, 4), 200);
  EXPECT_EQ(field(t, 4), "THWY");
  EXPECT_EQ(gcd_street_word(9, t, 1), 9);
  EXPECT_EQ(field(t, 1), "E");
  EXPECT_EQ(gcd_street_word(0, t, 8), 0);
  EXPECT_EQ(field(t, 8), std::string(8, ' '));
  // A code without a word returns 0 instead of itself.
  EXPECT_EQ(gcd_street_word(10, t, 8), 0);
  // Every entry is found by its own text, and every code writes its first word.
  for (int i = 0; i < gcd_street_word_count(); ++i) {
    const StreetWord& w = gcd_street_word_entry(i);
    char buf[12];
    std::memset(buf, ' ', sizeof buf);
    // The entry's length must stay within the 12 bytes of buf.
    std::memcpy(buf, w.text, w.length);
    EXPECT_EQ(gcd_street_word(-1, buf, sizeof buf), w.code) << w.text;
  }
}

TEST(HouseNumberTest, ValueAndText) {
  EXPECT_EQ(gcd_house_number_value("      1298"), 1298);
  EXPECT_EQ(gcd_house_number_value("          "), 0);
  // Reading stops at the first character that is no digit; a value too large for an int is held at
  // the largest one.
  EXPECT_EQ(gcd_house_number_value("       12A"), 12);
  EXPECT_EQ(gcd_house_number_value("        -5"), -5);
  EXPECT_EQ(gcd_house_number_value("9999999999"), 2147483647);
  char f[kHouseNumberLength];
  gcd_house_number_text(-2147483647 - 1, f);
  // The lowest int needs 11 characters, so the text stops at the lowest value that fits in ten.
  EXPECT_EQ(number(f), "-999999999");
  gcd_house_number_text(2147483647, f);
  EXPECT_EQ(number(f), "2147483647");
  gcd_house_number_text(0, f);
  EXPECT_EQ(number(f), right("0"));
}

}  // namespace
