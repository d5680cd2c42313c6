/*
 * Checks street scanning, parsing and the convention methods against fixed texts and their
 * expected results. The parse tests go through one helper that binds a convention, prepares the
 * typed text and then parses it, in that order. The scanner tests call geoScanToken and
 * geoKeywordToken directly, without the preparing step. The remaining tests cover convention
 * codes, text preparation, usability, trimming and the collation of parsed names.
 */
#include "geocode/geo_street.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geocode/geo_convention.h"
#include "geocode/geo_util.h"

namespace {

// Texts 0 to 4 are the full forms of five parts and 5 to 9 their abbreviated forms, so t(i) and
// t(i + 5) belong together.
struct Parsed {
  char buf[10][kGeoPartLength];
  GeoStreetParse p;
  int result;
  Parsed() { geoBindParse(&p, buf); }
  std::string t(int i) const { return p.text[i]; }
};

// A typed text through the North-American methods, as a street setter runs them.
Parsed parse(const char* typed, int code = 10) {
  // Binding comes first because prepare and parse are both called through m. The default code 10
  // is the North American convention.
  GeoConventionMethods m;
  geoBindConvention(&m, code);
  char prepared[kGeoPartLength];
  m.prepare(typed, prepared, sizeof prepared);
  Parsed r;
  r.result = m.parse(prepared, &r.p);
  return r;
}

// A rejected text is expected to give 1, weight 0 and the prepared text as the name, with the
// other parts empty. In an accepted one, words move between parts by context: "MAIN ST N" puts
// STREET NORTH in text 4 and ST N in text 9, while "N ST" has no other word for the name, so N is
// the name and the prefix stays empty.
TEST(GeoStreetParse, EdgeStrings) {
  struct Case {
    const char* text;
    int result;
    const char* prefix;       // full/abbr joined by '|'
    const char* prefix_type;
    const char* name;
    const char* lead;
    const char* suffix;
    int weight;
  } cases[] = {
      {"N MAIN ST", 0, "NORTH|N", "|", "MAIN", "|", "STREET|ST", 5},
      {"n main st", 0, "NORTH|N", "|", "MAIN", "|", "STREET|ST", 5},
      {"MAIN ST N", 0, "|", "|", "MAIN", "|", "STREET NORTH|ST N", 5},
      {"TWENTY FIRST AVE", 0, "|", "|", "21ST", "|", "AVENUE|AV", 5},
      {"21 ST", 0, "|", "|", "21ST", "|", "|", 5},
      {"N ST", 0, "|", "|", "N", "|", "STREET|ST", 1},
      {"NORTH ST", 0, "|", "|", "NORTH", "|", "STREET|ST", 5},
      {"US HWY 101", 0, "US|US", "|", "101", "|", "|", 5},
      {"I 35", 0, "INTERSTATE|I", "|", "35", "|", "|", 5},
      {"AVENUE OF THE AMERICAS", 0, "|", "|", "AVENUE OF THE AMERICAS", "|", "|", 5},
      {"THE ALAMEDA", 0, "|", "THE|THE", "ALAMEDA", "|", "|", 5},
      {"DE LA VINA ST", 0, "|", "|", "DE LA VINA", "|", "STREET|ST", 5},
      {"MAIN ST.", 1, "|", "|", "MAIN ST.", "|", "|", 0},
      {"MAIN & ELM", 1, "|", "|", "MAIN & ELM", "|", "|", 0},
      {"   ", 1, "|", "|", "", "|", "|", 0},
      {"", 1, "|", "|", "", "|", "|", 0},
      {"M\xFCller Stra\xDF" "e", 0, "|", "|", "M\xDCLLER STRASSE", "|", "|", 5},
      {"\xC9 ST", 0, "|", "|", "\xC9", "|", "STREET|ST", 5},
      {"CAF\xC9 RD", 0, "|", "|", "CAF\xC9", "|", "ROAD|RD", 5},
      {"5TH AVE", 0, "|", "|", "5TH", "|", "AVENUE|AV", 5},
      {"ST JOHN ST", 0, "|", "|", "SAINT JOHN", "|", "STREET|ST", 5},
      {"MAIN ST ACCESS RD", 0, "|", "|", "MAIN", "STREET ACCESS|ST ACC", "ROAD|RD", 5},
      {"THE N OAKS RD", 0, "|", "THE NORTH|THE N", "OAKS", "ROAD|RD", "|", 5},
      {"THE N LOOP RD", 1, "|", "|", "THE N LOOP RD", "|", "|", 0},
      {"ROUTE 9 N", 0, "ROUTE|RTE", "|", "9", "|", "NORTH|N", 1},
      {"N E ST", 0, "NORTH|N", "|", "E", "|", "STREET|ST", 1},
      {"OLD RAILWAY", 0, "|", "|", "OLD RAILROAD", "|", "|", 5},
      // 25 name words: more words and joins than one chunk of the parser's parts holds.
      {"QA QB QC QD QE QF QG QH QI QJ QK QL QM QN QO QP QQ QR QS QT QU QV QW QX QY ST", 0, "|", "|",
       "QA QB QC QD QE QF QG QH QI QJ QK QL QM QN QO QP QQ QR QS QT QU QV QW QX QY", "|", "STREET|ST", 5},
  };
  for (const Case& c : cases) {
    Parsed r = parse(c.text);
    // A failed EXPECT does not end the loop, so the trace is what tells which text failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.t(0) + "|" + r.t(5), c.prefix);
    EXPECT_EQ(r.t(1) + "|" + r.t(6), c.prefix_type);
    EXPECT_EQ(r.t(2), c.name);
    // The full and abbreviated names are the same in each row, so one column serves both.
    EXPECT_EQ(r.t(7), c.name);
    EXPECT_EQ(r.t(3) + "|" + r.t(8), c.lead);
    EXPECT_EQ(r.t(4) + "|" + r.t(9), c.suffix);
    EXPECT_EQ(r.p.weight, c.weight);
  }
}

TEST(GeoStreetParse, EscapedLettersNeverScanAsNumbers) {
  // 'É' is escaped as a backslash and 311; as digits it would read as the ordinal street 311ST.
  Parsed r = parse("\xC9 ST");
  EXPECT_EQ(r.t(2), "\xC9");
  EXPECT_NE(r.t(2), "311ST");
  // An escape that would end on the escaped text's last byte is left out, not cut to digits:
  // cut, this text read as the designated street AVENUE 31.
  std::string at_end = "AVENUE" + std::string(70, ' ') + "\xC9";
  // 76 characters and a four-byte escape make 80. Cut to 79 the escape would be "\31", of which
  // the scanner skips the backslash and reads the integer 31.
  Parsed cut = parse(at_end.c_str());
  EXPECT_NE(cut.t(kGeoParseName + kGeoParseAbbrev), "31");
  EXPECT_EQ(cut.result, 1);
}

TEST(GeoStreetParse, LongNameWordsJoinWithinTheirBuffers) {
  // 29 characters that join to 89 (RAILWAY as a name word doubles to RAILROAD / RR).
  Parsed r = parse("RR RR RR RR RR RR RR RR RR RR");
  EXPECT_EQ(r.result, 0);
  // Ten times RAILROAD and nine blanks are 89 characters, of which a part keeps 79.
  EXPECT_EQ(std::strlen(r.p.text[2]), 79u);
  EXPECT_EQ(std::string(r.p.text[2], 17), "RAILROAD RAILROAD");
  // This text has 87 characters, more than the prepared buffer holds, so its end is lost before
  // parsing. The checks allow a range because the cut falls near a word boundary.
  Parsed l = parse("ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIETT KILO LIMA MIKE NOVEMBER");
  EXPECT_EQ(l.result, 0);
  EXPECT_LE(std::strlen(l.p.text[2]), 79u);
  EXPECT_GE(std::strlen(l.p.text[2]), 70u);
}

// Each token is written as number:text with a blank between tokens. The two blanks after OF THE
// are therefore the one the phrase took into its text and the one added here.
TEST(GeoScanner, TokensOfTheRules) {
  struct Case {
    const char* text;
    std::string tokens;
  } cases[] = {
      {"1ST", "309:1 371:ST"},
      {"12-14", "309:12 309:14"},
      {"O'BRIEN", "398:O'BRIEN"},
      {"ST. JOHN", "371:ST 398:JOHN"},
      {"DE LA", "279:DE LA"},
      {"DE  LAX", "398:DE 398:LAX"},
      {"R O W", "346:R O W"},
      {"OF THE X", "331:OF THE  398:X"},
      {"A<>B", "258:AL"},  // replaced below
      {"&#,.", ""},
  };
  cases[8] = {"A<>B", "398:A 398:<> 398:B"};
  for (const Case& c : cases) {
    // Each case needs a new state, since pos and newline_read carry over between calls. work and
    // parts can stay null because the scanner does not use them.
    GeoScanState st;
    st.text = c.text;
    std::string got;
    for (int t; (t = geoScanToken(&st)) != 0;) {
      if (!got.empty()) got += ' ';
      got += std::to_string(t) + ":" + st.token;
    }
    EXPECT_EQ(got, c.tokens) << c.text;
  }
}

TEST(GeoScanner, KeywordFormsAreSortedAndComplete) {
  // The strict comparison rules out duplicates as well as wrong order; the bisection in
  // geoKeywordToken depends on this order.
  for (int i = 1; i < kGeoKeywordCount; ++i)
    EXPECT_LT(std::strcmp(kGeoKeywordForms[i - 1].form, kGeoKeywordForms[i].form), 0) << i;
  EXPECT_EQ(geoKeywordToken("AVE"), 262);
  EXPECT_EQ(geoKeywordToken("RAILWAY"), 342);
  EXPECT_EQ(geoKeywordToken("RWY"), 343);
  EXPECT_EQ(geoKeywordToken("ave"), kGeoTokenWord);
  // XPY is the last form and ACC the first, so these two lookups reach both ends of the table.
  EXPECT_EQ(geoKeywordToken("XPY"), 289);
  EXPECT_EQ(geoKeywordToken("ACC"), 257);
}

TEST(GeoConvention, CodesNamesAndBinding) {
  // The name has to be a writable array, because geoConventionCode upper-cases it in place.
  char na[] = "north american";
  EXPECT_EQ(geoConventionCode(na), 10);
  EXPECT_STREQ(na, "NORTH AMERICAN");
  char en[] = "ENGLISH";
  EXPECT_EQ(geoConventionCode(en), 0);
  EXPECT_STREQ(geoConventionName(0), "");
  EXPECT_STREQ(geoConventionName(15), "");
  EXPECT_STREQ(geoConventionName(7), "GERMAN");
  GeoConventionMethods m;
  // Having a code is not enough to be bound: 3, 11, 0 and 99 are expected to give 0.
  struct { int code, result; } binds[] = {{1, 1}, {10, 1}, {4, 1}, {14, 1}, {3, 0}, {11, 0}, {0, 0}, {99, 0}};
  for (auto b : binds) EXPECT_EQ(geoBindConvention(&m, b.code), b.result) << b.code;
  // A Dutch index takes every street as a whole name.
  Parsed d = parse("N MAIN ST", 4);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.t(2), "N MAIN ST");
  EXPECT_EQ(d.t(0), "");
}

TEST(GeoConvention, PrepareUpperCasesAndAlwaysTerminates) {
  char out[kGeoPartLength];
  // The literal is split after \xDF because a hex escape would otherwise take the following e as
  // another digit. \xF7 and \xF0 are expected to stay as they are, while \xE9 becomes \xC9.
  geoPrepareText("stra\xDF" "e \xE9 \xF7 \xF0", out, sizeof out);
  EXPECT_STREQ(out, "STRASSE \xC9 \xF7 \xF0");
  std::string longer(200, 'a');
  // Filling the buffer with x first makes a missing terminator show up in the length.
  std::memset(out, 'x', sizeof out);
  geoPrepareText(longer.c_str(), out, sizeof out);
  EXPECT_EQ(std::strlen(out), 79u);
  char small[4];
  // "ASS" and its terminator fill the four bytes exactly. With "AB" before it the doubled S no
  // longer fits, and both letters are left out rather than one kept.
  geoPrepareText("A\xDF", small, sizeof small);
  EXPECT_STREQ(small, "ASS");
  geoPrepareText("AB\xDF", small, sizeof small);
  EXPECT_STREQ(small, "AB");
  GeoConventionMethods m;
  geoBindConvention(&m, 14);
  std::memset(out, 'x', sizeof out);
  m.prepare(longer.c_str(), out, sizeof out);
  EXPECT_EQ(std::strlen(out), 79u);
}

TEST(GeoConvention, Usability) {
  EXPECT_FALSE(geoTextUsable(""));
  // Blanks alone are usable text here, although EdgeStrings expects parsing them to give 1.
  EXPECT_TRUE(geoTextUsable("   "));
  EXPECT_TRUE(geoTextUsable("O'BRIEN-SMITH 1/2 ^"));
  EXPECT_FALSE(geoTextUsable("MAIN ST."));
  EXPECT_TRUE(geoTextUsable("M\xDCLLER"));
  char t[] = "  A B \t";
  EXPECT_STREQ(geoTrim(t), "A B");
}

TEST(GeoStreetParse, PreparedNamesCollateAsTheIndexOrdersThem) {
  EXPECT_EQ(geoCollate(parse("M\xDCLLER").p.text[2], parse("Mueller").p.text[2]), 0);
  // Compared byte by byte, 9TH would come after 10TH; the collation has to order them by number.
  EXPECT_LT(geoCollate(parse("9th").p.text[2], parse("10th").p.text[2]), 0);
}

}  // namespace
