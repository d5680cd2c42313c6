#include "geocode/gcd_street_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "geocode/gcd_city.h"
#include "geocode/gcd_street_list.h"
#include "geocode/gcd_test_map.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/kf.h"
#include "records/location_record.h"

namespace {

using gcd_testing::Entry;

std::string trimmed(const char* p, int n) {
  std::string s(p, static_cast<std::size_t>(n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

std::string word(int code) {
  char t[11];
  gcd_street_word(code, t, 10);
  return trimmed(t, 10);
}

TEST(gcd_tokenize, Lines) {
  const struct {
    const char* line;
    const char* number;
    const char* prefix;
    const char* name;
    const char* type;
    const char* suffix;
  } cases[] = {
      {"1200 N Main St., Apt 5", "1200", "N", "MAIN", "ST", ""},
      {"N W 5th Ave", "", "NW", "5TH", "AV", ""},
      {"North St", "", "", "NORTH", "ST", ""},
      {"Avenue S", "", "", "S", "AV", ""},
      {"12-14 Elm St", "", "", "12-14 ELM", "ST", ""},
      {"123A Elm St", "", "", "123A ELM", "ST", ""},
      {"500 Oak Dr Suite 200", "500", "", "OAK", "DR", ""},
      {"77 Rue de la Paix", "77", "", "RUE DE PAIX", "LA", ""},  // the last type word wins
      {"10 N S St", "10", "N", "S", "ST", ""},                   // the suffix after the prefix is the name
      {"42 Main St NW #12", "42", "", "MAIN", "ST", "NW"},
      {"PO BOX 12 Main", "", "", "MAIN", "", ""},
  };
  for (const auto& c : cases) {
    StreetRecord r;
    gcd_tokenize_address(c.line, static_cast<int>(std::strlen(c.line)), r);
    EXPECT_EQ(trimmed(r.from_a, 10), c.number) << c.line;
    EXPECT_EQ(word(r.prefix_dir), c.prefix) << c.line;
    EXPECT_EQ(trimmed(r.name_text, 20), c.name) << c.line;
    EXPECT_EQ(word(r.street_type), c.type) << c.line;
    EXPECT_EQ(word(r.suffix_dir), c.suffix) << c.line;
  }
  StreetRecord r;
  gcd_tokenize_address("N W 5th Ave", 11, r);
  EXPECT_EQ(std::string(r.name_key, 20), "  5TH" + std::string(15, ' '));
  EXPECT_EQ(std::string(r.from_a, 10), "          ");
}

TEST(gcd_tokenize, WhatLiesPastTheLineIsBlank) {
  // A field of 32 characters ending in "9-" and followed by a digit in memory: the dash is the
  // end of the line, not the middle of a number.
  std::string text = "100 MAIN ST";
  text.resize(30, ' ');
  text += "9-5";
  StreetRecord r;
  gcd_tokenize_address(text.data(), 32, r);
  EXPECT_EQ(trimmed(r.name_text, 20), "MAIN 9");
  gcd_tokenize_address(text.data(), 40, r);  // no more than 32 are ever read
  EXPECT_EQ(trimmed(r.name_text, 20), "MAIN 9");
}

TEST(gcd_grade, Components) {
  EXPECT_EQ(gcd_grade_components(0, 0, 0), 0);
  EXPECT_EQ(gcd_grade_components(0, 192, 0), 1);
  EXPECT_EQ(gcd_grade_components(192, 0, 0), 2);
  EXPECT_EQ(gcd_grade_components(192, 28, 0), 3);
  EXPECT_EQ(gcd_grade_components(192, 192, 2), 2);
  EXPECT_EQ(gcd_grade_components(0, 192, 2), 2);  // the worse state stays
}

struct gcd_index : ::testing::Test {
  dos::testing::TempDir dir;
  StreetIndexCursor cursor;
  StreetRecord r;

  static Entry street(const std::string& name, std::uint8_t type, std::int32_t lat) {
    return gcd_testing::numbered(name, type, lat, -15000, 100);
  }

  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ASSERT_EQ(kf_create("C:\\TS.KVL", 1024, 4), 0);
    KeyedFile* f = kf_open("C:\\TS.KVL", kKfNormal);
    ASSERT_NE(f, nullptr);
    Entry main = street("MAIN", 192, 425000);
    main.from_a = "1200";
    main.to_a = "1298";
    main.from_b = "1201";
    main.to_b = "1299";
    Entry down = street("DOWN", 192, 425100);
    down.from_a = "1298";
    down.to_a = "1200";
    Entry twin1 = street("TWIN", 192, 425200), twin2 = street("TWIN", 192, 425300);
    Entry closed = street("CLOSED", 192, 425400);
    closed.feature = 'X';
    std::vector<Entry> streets = {street("ELM", 192, 424000), street("OAK", 84, 424100), street("5TH", 28, 424200),
                                  main, street("MAIN", 192, 426000), down, twin1, twin2, closed,
                                  street("PINE", 172, 424300)};
    streets[4].from_a = "1300";
    streets[4].to_a = "1398";
    streets[4].from_b = "1301";
    streets[4].to_b = "1399";
    Entry city = street("SPRINGFIELD", 0, 430000);
    gcd_testing::write_index(f, 'b', {city}, 4);
    gcd_testing::write_index(f, 'd', streets, 3);
    ASSERT_EQ(kf_close(f), 0);
    std::strcpy(cursor.path, "C:\\TS.KVL");
    ASSERT_EQ(gcd_street_index(cursor, kIndexOpen, r, 'd'), kIndexDone);
  }
  void TearDown() override {
    if (cursor.file) gcd_street_index(cursor, kIndexClose, r, 'd');
  }
  int find(int op, const std::string& name) {
    gcd_clear_street_record(r);
    std::memcpy(r.name_text, name.data(), name.size());
    gcd_normalize_street(r);
    return gcd_street_index(cursor, op, r, 'd');
  }
  std::string name() const { return trimmed(r.name_text, 20); }
};

// Blocks of three: "  5TH" CLOSED DOWN | ELM MAIN MAIN | OAK PINE TWIN | TWIN.
TEST_F(gcd_index, FindsWalksAndStepsBack) {
  EXPECT_EQ(find(kIndexFindFrom, "1ST"), kIndexDone);  // "  1ST" is below every name
  EXPECT_EQ(name(), "5TH");
  EXPECT_EQ(find(kIndexFindExact, "1ST"), kIndexFailed);
  EXPECT_EQ(find(kIndexFindFrom, "AAA"), kIndexDone);
  EXPECT_EQ(name(), "CLOSED");  // numbered streets sort before letters
  EXPECT_EQ(find(kIndexFindExact, "MAIN"), kIndexDone);
  EXPECT_EQ(trimmed(r.from_a, 10), "1200");
  EXPECT_EQ(gcd_street_index(cursor, kIndexNextSameName, r, 'd'), kIndexDone);
  EXPECT_EQ(trimmed(r.from_a, 10), "1300");
  EXPECT_EQ(gcd_street_index(cursor, kIndexNextSameName, r, 'd'), kIndexFailed);  // OAK
  EXPECT_EQ(name(), "OAK");
  EXPECT_EQ(gcd_street_index(cursor, kIndexNextInBlock, r, 'd'), kIndexDone);
  EXPECT_EQ(name(), "PINE");
  EXPECT_EQ(gcd_street_index(cursor, kIndexNextInBlock, r, 'd'), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNextInBlock, r, 'd'), kIndexFailed);  // end of block
  // Back 1 from the first group of a block: the last group of the one before.
  EXPECT_EQ(find(kIndexFindExact, "OAK"), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, -1, r, 'd'), kIndexDone);
  EXPECT_EQ(trimmed(r.from_a, 10), "1300");
  EXPECT_EQ(gcd_street_index(cursor, -3, r, 'd'), kIndexDone);
  EXPECT_EQ(name(), "DOWN");
  EXPECT_EQ(gcd_street_index(cursor, -1, r, 'd'), kIndexDone);
  EXPECT_EQ(name(), "CLOSED");
  // Back from near the start of the kind stays on its first group, though city records lie
  // before it in the file.
  EXPECT_EQ(gcd_street_index(cursor, -5, r, 'd'), kIndexDone);
  EXPECT_EQ(name(), "5TH");
  // The last group of the file.
  EXPECT_EQ(find(kIndexFindExact, "TWIN"), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'd'), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'd'), kIndexEndOfFile);
  EXPECT_EQ(gcd_street_index(cursor, 99, r, 'd'), kIndexFailed);
  // The city index is its own kind.
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, "SPRINGFIELD", 11);
  gcd_normalize_street(r);
  EXPECT_EQ(gcd_street_index(cursor, kIndexFindExact, r, 'b'), kIndexDone);
  EXPECT_EQ(r.start_lat, 430000);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'b'), kIndexFailed);  // the street index follows
}

// Past the last group of a kind the cursor stays on that group: the next kind's records are
// not read as groups of this one, and stepping back counts from where it stood.
TEST_F(gcd_index, TheEndOfAKindLeavesTheCursorOnItsLastGroup) {
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, "SPRINGFIELD", 11);
  gcd_normalize_street(r);
  ASSERT_EQ(gcd_street_index(cursor, kIndexFindExact, r, 'b'), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'b'), kIndexFailed);  // the street index follows
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'b'), kIndexFailed);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNextInBlock, r, 'b'), kIndexFailed);
  EXPECT_EQ(gcd_street_index(cursor, -1, r, 'b'), kIndexDone);
  EXPECT_EQ(name(), "SPRINGFIELD");
  EXPECT_EQ(r.start_lat, 430000);
}

TEST_F(gcd_index, Grades) {
  const struct {
    const char* line;
    const char* zip;
    int grade;
  } cases[] = {
      {"1250 MAIN ST", "12345", 9999},
      {"1251 Main Street", "12345", 9999},  // side B by its parity
      {"", "12345", 1000},
      {"1250 MAIN ST", "     ", 2000},
      {"1250 MAIN ST", "99", 2000},
      {"MAIN ST", "12345", 3000},
      {"1250 NOWHERE ST", "12345", 4000},
      {"1250 TWIN ST", "12345", 7909},  // two equal segments: ambiguous
      {"1350 MAIN ST", "12345", 9999},  // the second MAIN segment
      {"1250 MAIN AVE", "12345", 9990},
      {"1250 MAIN", "12345", 9992},
      {"1250 MAIN ST", "12399", 9599},
      {"1450 MAIN ST", "12345", 7909},  // in neither MAIN range: both score alike
      {"1250 OAK DR", "12345", 9909},
      {"1250 DOWN ST", "12345", 9999},  // a range written high to low still holds the number
      {"1250 CLOSED ST", "12345", 7000},
  };
  for (const auto& c : cases) {
    LocationRecord loc;
    std::memset(&loc, ' ', sizeof loc);
    std::memcpy(loc.address[1], c.line, std::strlen(c.line));
    std::memcpy(loc.zip, c.zip, std::strlen(c.zip));
    StreetRecord best;
    std::memset(&best, 'Q', sizeof best);
    EXPECT_EQ(gcd_grade_match(cursor, loc, best), c.grade) << c.line << " " << c.zip;
    if (c.grade < 9000) {
      // Nothing placed beats a cleared record: the caller's record does not come back.
      StreetRecord cleared;
      gcd_clear_street_record(cleared);
      if (c.grade <= 4000 || c.grade == 7000) {
        EXPECT_EQ(std::memcmp(&best, &cleared, sizeof best), 0) << c.line;
      }
    }
  }
  LocationRecord loc;
  std::memset(&loc, ' ', sizeof loc);
  std::memcpy(loc.address[1], "1250 MAIN ST", 12);
  std::memcpy(loc.zip, "12345", 5);
  StreetRecord best;
  ASSERT_EQ(gcd_grade_match(cursor, loc, best), 9999);
  EXPECT_EQ(best.start_lat, 425000);
  EXPECT_EQ(best.end_lon, -15020);
  EXPECT_TRUE(gcd_is_block_grade(9999) && gcd_is_block_grade(7999) && gcd_is_block_grade(7991));
  EXPECT_FALSE(gcd_is_block_grade(9989) || gcd_is_block_grade(7909) || gcd_is_block_grade(7000));
}

TEST_F(gcd_index, CorruptBlocksEndTheKind) {
  gcd_street_index(cursor, kIndexClose, r, 'd');
  KeyedFile* f = kf_open("C:\\TS.KVL", kKfNormal);
  ASSERT_NE(f, nullptr);
  // A block cut short in the middle of a group, and one of nothing but its key.
  const std::uint8_t cut[] = {'d', 'Z', 'Z', 'Z', 'Z', 'Z', 0, 1, 64 | 8 | 4 | 3, 20, 'Z'};
  ASSERT_EQ(kf_write(f, cut, 8, sizeof cut), 0);
  const std::uint8_t bare[] = {'d', 'Z', 'Z', 'Z', 'Z', 'Z', 0, 2};
  ASSERT_EQ(kf_write(f, bare, 8, sizeof bare), 0);
  ASSERT_EQ(kf_close(f), 0);
  ASSERT_EQ(gcd_street_index(cursor, kIndexOpen, r, 'd'), kIndexDone);
  EXPECT_EQ(find(kIndexFindExact, "TWIN"), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'd'), kIndexDone);
  EXPECT_EQ(gcd_street_index(cursor, kIndexNext, r, 'd'), kIndexEndOfFile);
  EXPECT_EQ(find(kIndexFindFrom, "ZZZZZZ"), kIndexEndOfFile);
}


TEST(gcd_street_list, WildCompareAndRanges) {
  EXPECT_EQ(gcd_wild_compare(std::string(20, ' ').c_str(), "ANYTHING AT ALL    !", 20), 0);
  EXPECT_EQ(gcd_wild_compare("MA?N", "MAIN", 4), 0);
  EXPECT_LT(gcd_wild_compare("MAIN", "MAIP", 4), 0);
  StreetRecord r;
  gcd_clear_street_record(r);
  gcd_house_number_text(1200, r.from_a);
  gcd_house_number_text(1298, r.to_a);
  gcd_house_number_text(1201, r.from_b);
  gcd_house_number_text(1299, r.to_b);
  char low[10], high[10];
  gcd_block_range(r, low, high);
  EXPECT_EQ(std::string(low, 10), "      1200");
  EXPECT_EQ(std::string(high, 10), "      1299");
  char n[11];
  gcd_house_number_text(1299, n);
  EXPECT_EQ(gcd_in_block_range(r, n), 1);
  gcd_house_number_text(1300, n);
  EXPECT_EQ(gcd_in_block_range(r, n), 0);
  gcd_clear_street_record(r);  // one side only
  gcd_house_number_text(7, r.from_b);
  gcd_house_number_text(9, r.to_b);
  gcd_block_range(r, low, high);
  EXPECT_EQ(std::string(low, 10), "         7");
  // A ZIP longer than five digits keeps its last five, so it never runs past its column.
  char zip[5];
  gcd_zip_text(1234567, zip);
  EXPECT_EQ(std::string(zip, 5), "34567");
  gcd_zip_text(500, zip);
  EXPECT_EQ(std::string(zip, 5), "  500");
}

TEST(gcd_street_list, Criteria) {
  gcd_state() = GeocodeState{};
  app_status() = 0;
  const MarkCriteria& m = gcd_street_list_state().criteria;
  std::int16_t error = 0;
  const struct {
    const char* code;
    const char* text;
    std::int16_t message;
  } refused[] = {{"XX  ", "MAIN", 561}, {"SN  ", " MAIN", 563}, {"BR  ", "1200", 639}, {"ZI  ", "12345", 639}};
  for (const auto& c : refused) {
    app_status() = 0;
    gcd_add_criterion(c.code, c.text, error);
    EXPECT_EQ(error, 1) << c.code;
    EXPECT_EQ(app_status(), c.message) << c.code;
  }
  app_status() = 0;
  gcd_add_criterion("SN  ", "MAIN", error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(m.last_added, 'S');
  gcd_add_criterion("SN  ", "ELM", error);
  gcd_add_criterion("SN  ", "MAIN", error);  // already there: nothing changes
  EXPECT_EQ(error, 0);
  EXPECT_EQ(m.name_count, 2);
  EXPECT_EQ(m.last_added, 0);
  gcd_withdraw_criterion(m.last_added);  // withdrawing after a repeat takes nothing away
  EXPECT_EQ(m.name_count, 2);
  EXPECT_EQ(std::string(m.names[0].key, 3), "ELM");  // kept in name order
  gcd_add_criterion("BR  ", "1200", error);           // both names get range 0
  gcd_add_criterion("SN  ", "OAK", error);
  gcd_add_criterion("BR  ", "150", error);            // only OAK gets range 1
  EXPECT_EQ(m.names[2].block, 1);
  gcd_withdraw_criterion('B');
  EXPECT_EQ(m.names[2].block, -1);
  EXPECT_EQ(m.names[0].block, 0);
  EXPECT_EQ(m.block_count, 1);
  StreetRecord r;
  gcd_clear_street_record(r);
  std::memcpy(r.name_text, "MAIN", 4);
  gcd_normalize_street(r);
  gcd_house_number_text(1200, r.from_a);
  gcd_house_number_text(1298, r.to_a);
  EXPECT_EQ(gcd_meets_criteria(r), 1);
  gcd_house_number_text(1300, r.from_a);
  gcd_house_number_text(1398, r.to_a);
  EXPECT_EQ(gcd_meets_criteria(r), 0);  // outside the range MAIN tests
  // A name with '?' agrees with any letter there.
  gcd_add_criterion("OFF ", "", error);
  EXPECT_EQ(m.name_count, 0);
  gcd_add_criterion("SN  ", "MA?N", error);
  char buffer[21] = "MAPN                ";
  std::int16_t found = 0;
  gcd_criteria_names('s', buffer, found);
  EXPECT_EQ(found, 1);
  std::memcpy(buffer, "MOON                ", 20);
  gcd_criteria_names('s', buffer, found);
  EXPECT_EQ(found, 0);
  for (int i = 0; i < kCriteriaMax; ++i) gcd_add_criterion("SN  ", ("S" + std::to_string(i)).c_str(), error);
  EXPECT_EQ(m.name_count, kCriteriaMax);
  EXPECT_EQ(app_status(), kMsgCriteriaFull);
}

TEST_F(gcd_index, StreetCursorFindAndPageStack) {
  gcd_state() = GeocodeState{};
  StreetRecord current;
  ASSERT_EQ(gcd_street_first(cursor, current), kIndexDone);
  EXPECT_EQ(trimmed(current.name_text, 20), "5TH");
  // Running off the end puts the cursor back on the last group read.
  ASSERT_EQ(find(kIndexFindExact, "TWIN"), kIndexDone);
  r = StreetRecord{};
  gcd_clear_street_record(r);
  std::memcpy(r.name_key, "TWIN", 4);
  ASSERT_EQ(gcd_street_cursor(cursor, kIndexFindExact, r), kIndexDone);
  ASSERT_EQ(gcd_street_cursor(cursor, kIndexNext, r), kIndexDone);
  EXPECT_EQ(gcd_street_list_state().cursor.duplicates, 1);
  const StreetRecord last = r;
  EXPECT_EQ(gcd_street_cursor(cursor, kIndexNext, r), kIndexFailed);
  EXPECT_EQ(std::memcmp(&r, &last, sizeof r), 0);
  // Find: a name that is there, then one that is not (back on the current record).
  std::int16_t error = 0;
  gcd_street_find("OAK", " ", cursor, current, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(trimmed(current.name_text, 20), "OAK");
  gcd_street_find("OAKLAND", " ", cursor, current, error);
  EXPECT_EQ(error, kMsgStreetNotFound);
  // A record that is not in the index any more does not send the search through the rest.
  StreetRecord gone = current;
  gone.start_lat = 1;
  gcd_street_find("ZZZ", " ", cursor, gone, error);
  EXPECT_EQ(error, kMsgStreetNotFound);
  // Page starts: push two, pop back to the first.
  gcd_street_list_state().criteria.page_top = -1;
  StreetRecord a;
  ASSERT_EQ(find(kIndexFindExact, "MAIN"), kIndexDone);
  a = r;
  gcd_page_stack_push(a, 1);
  ASSERT_EQ(find(kIndexFindExact, "TWIN"), kIndexDone);
  gcd_page_stack_push(r, 0);
  gcd_page_stack_pop(cursor, r, 'p');
  EXPECT_EQ(trimmed(r.from_a, 10), "1300");  // MAIN's second segment
  EXPECT_EQ(gcd_street_list_state().criteria.page_top, -1);
  for (int i = 0; i < kPageStackMax + 5; ++i) gcd_page_stack_push(a, 0);
  EXPECT_EQ(gcd_street_list_state().criteria.page_top, kPageStackMax - 1);
}

}  // namespace
