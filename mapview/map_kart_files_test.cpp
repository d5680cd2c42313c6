/*
 * Checks the metro table, the map list and the search for map files. The table and list tests work
 * in memory alone; the search tests run on a temporary directory set up as drive C, with
 * KVDESK_PATH giving the search path. Small helpers turn rows and lists into strings, so an
 * expected list can be written as one line of text.
 */
#include "mapview/map_kart_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

// The length is given because the field has no terminator; the trailing blanks stay in the string.
std::string area(int row) {
  const KartMetroRow& r = map_kart_metro_table()[row];
  return std::string(r.area, kKartAreaSize);
}
std::string code(int row) { return std::string(map_kart_metro_table()[row].code, kKartCodeSize); }

// Maps a failed lookup to -1, so a test can compare a row or check for a hit with one value.
int row_of(const char* c) {
  char name[kKartListNameSize + 1];
  int found = 0;
  std::int16_t row = 0;
  map_kart_metro_lookup(c, name, found, row);
  return found ? row : -1;
}

// Writes the entries in list order, without their blank padding, a star after each ticked one and
// a semicolon after each, so one comparison covers order, content and ticks.
std::string listed(const KartMapList& l) {
  std::string s;
  for (const KartMapEntry& e : l.entries) {
    std::string n(e.name);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    s += n + (e.selected ? "*" : "") + ";";
  }
  return s;
}

TEST(KartMetroTable, SortedByCodeWithTheEmptyRowLast) {
  const KartMetroRow* t = map_kart_metro_table();
  EXPECT_EQ(code(0), "ABD_SD");
  EXPECT_EQ(area(0), "ABERDEEN, SD        ");
  EXPECT_EQ(code(kKartMetroRows - 2), "YUM_AZ");
  EXPECT_EQ(area(kKartMetroRows - 2), "YUMA, AZ            ");
  // Ends before the empty row, whose zeros would sort below its neighbour. Strict ascent also
  // proves that no code occurs twice.
  for (int i = 1; i < kKartMetroRows - 1; ++i)
    EXPECT_LT(std::memcmp(t[i - 1].code, t[i].code, kKartCodeSize), 0) << code(i);
  for (int i = 0; i < kKartMetroRows - 1; ++i) {
    EXPECT_EQ(t[i].zero, 0);
    EXPECT_EQ(code(i)[3], '_') << code(i);
  }
  const KartMetroRow& last = t[kKartMetroRows - 1];
  const KartMetroRow empty{};
  EXPECT_EQ(std::memcmp(&last, &empty, sizeof last), 0);
  // Every row is found by the binary search at its own place.
  for (int i = 0; i < kKartMetroRows - 1; ++i) EXPECT_EQ(row_of(t[i].code), i) << code(i);
}

TEST(KartMetroTable, AreasWithTwoCodesShareTheirName) {
  const struct {
    const char *a, *b, *name;
  } pairs[] = {{"CH2_IL", "CHI_IL", "CHICAGO, IL"},       {"DAL_TX", "DFW_TX", "DALLAS, TX"},
               {"LA2_CA", "LAX_CA", "LOS ANGELES, CA"},   {"PHI_PA", "PHL_PA", "PHILADELPHIA, PA"},
               {"SF2_CA", "SFO_CA", "SAN FRANCISCO, CA"}, {"WAS_DC", "WSH_DC", "WASHINGTON, DC"}};
  for (const auto& p : pairs) {
    ASSERT_GE(row_of(p.a), 0) << p.a;
    ASSERT_GE(row_of(p.b), 0) << p.b;
    EXPECT_EQ(area(row_of(p.a)), area(row_of(p.b))) << p.a;
    // Cut to the expected length, since the area carries blanks up to 20 characters.
    EXPECT_EQ(area(row_of(p.a)).substr(0, std::strlen(p.name)), p.name);
  }
}

TEST(KartMetroTable, LookupOfUnknownCodesGivesTheCodeItself) {
  char name[kKartListNameSize + 1];
  int found = 1;
  std::int16_t row = 0;
  map_kart_metro_lookup("ABQ_NM", name, found, row);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(name, "ALBUQUERQUE, NM");  // the first 15 characters
  // ZZZ_ZZ and AAA_AA lie beyond the two ends of the table, the lower-case code shows that case
  // counts, and the last has a zero as its sixth byte. The copied name is compared as six bytes
  // for the sake of that zero.
  for (const char* c : {"ZZZ_ZZ", "AAA_AA", "abd_sd", "ABD_S\0"}) {
    map_kart_metro_lookup(c, name, found, row);
    EXPECT_EQ(found, 0) << c;
    EXPECT_EQ(row, -1);
    EXPECT_EQ(std::memcmp(name, c, kKartCodeSize), 0);
  }
  const char zeros[kKartCodeSize] = {};
  map_kart_metro_lookup(zeros, name, found, row);
  EXPECT_EQ(found, 0);  // the empty last row is no map
}

TEST(KartMapList, SortedByNameOneEntryPerArea) {
  KartMapList l;
  // LAX_CA comes before LA2_CA here, against the table's order, so the row check below can tell
  // the first code added from the first in the table.
  for (const char* c : {"YUM_AZ", "LAX_CA", "ABD_SD", "LA2_CA", "QQQ_QQ", "ATL_GA"}) map_kart_list_add(l, c);
  EXPECT_EQ(listed(l), "ABERDEEN, SD;ATLANTA, GA;LOS ANGELES, CA;YUMA, AZ;");
  // Los Angeles stands for the code found first.
  EXPECT_EQ(l.entries[2].row, row_of("LAX_CA"));
  map_kart_list_clear(l);
  EXPECT_TRUE(l.entries.empty());
}

TEST(KartMapList, MarkTicksTheRecordsMaps) {
  KartMapList l;
  for (const char* c : {"ABD_SD", "LAX_CA", "ATL_GA", "YUM_AZ"}) map_kart_list_add(l, c);
  // Ticked beforehand and not among the chosen names, so the expected text also proves that old
  // ticks are cleared.
  l.entries[0].selected = 1;
  // The same shape as the names in the environment record: 25 slots of 9 bytes. Slot 1 stays
  // empty, to show that an empty slot does not end the pass.
  char names[25][9] = {};
  std::memcpy(names[0], "LA2_CA", 6);  // the other code of a listed area
  std::memcpy(names[2], "YUM_AZ", 6);  // after an empty slot
  std::memcpy(names[3], "QQQ_QQ", 6);  // no area of the table
  map_kart_list_mark(l, &names[0][0], 25, 9);
  EXPECT_EQ(listed(l), "ABERDEEN, SD;ATLANTA, GA;LOS ANGELES, CA*;YUMA, AZ*;");
}

// Each test gets its own drive C and a search path that names a directory it does not create, so
// files elsewhere on the machine cannot be found.
class KartMapScan : public ::testing::Test {
 protected:
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
  }
  // Removes the variable so that its value does not carry over into later tests in the same
  // process.
  void TearDown() override { ::unsetenv("KVDESK_PATH"); }
};

TEST_F(KartMapScan, CurrentDirectoryFirstThenPath) {
  dir.write("MAPS/ATL_GA.ANN", "x");
  dir.write("MAPS/YUM_AZ.ANN", "x");
  dir.write("OTHER/ABD_SD.ANN", "x");
  // 24 characters: passed over.
  dir.write("LONGDIR1/LONGDIR2/XYZ/SEA_WA.ANN", "x");
  ::setenv("KVDESK_PATH", "C:\\NOWHERE;C:\\LONGDIR1\\LONGDIR2\\XYZ;C:\\MAPS;C:\\OTHER", 1);
  KartMapList l;
  std::string found_in = "unset";
  // Two, not three: the search ends at MAPS and never reaches OTHER, so Aberdeen is missing from
  // the list.
  EXPECT_EQ(map_kart_scan_path(l, found_in), 2);
  EXPECT_EQ(found_in, "C:\\MAPS\\");
  EXPECT_EQ(listed(l), "ATLANTA, GA;YUMA, AZ;");

  // 22 characters still count.
  dir.write("LONGDIR1/LONGDIR2/X/SEA_WA.ANN", "x");
  ::setenv("KVDESK_PATH", "C:\\LONGDIR1\\LONGDIR2\\X;C:\\MAPS", 1);
  // The scan adds to what is there; without this, the areas of the previous search would still be
  // listed.
  map_kart_list_clear(l);
  EXPECT_EQ(map_kart_scan_path(l, found_in), 1);
  EXPECT_EQ(found_in, "C:\\LONGDIR1\\LONGDIR2\\X\\");
  EXPECT_EQ(listed(l), "SEATTLE, WA;");

  // Entries end at ':' as well as ';', but a drive letter's colon is part of its entry.
  ::setenv("KVDESK_PATH", "C:\\NOWHERE:\\OTHER;C:\\MAPS", 1);
  // The path splits into "C:\NOWHERE", "\OTHER" and "C:\MAPS"; the second entry has no drive and
  // is found on the current one.
  map_kart_list_clear(l);
  EXPECT_EQ(map_kart_scan_path(l, found_in), 1);
  EXPECT_EQ(found_in, "\\OTHER\\");
  EXPECT_EQ(listed(l), "ABERDEEN, SD;");

  // Map files in the current directory: only those, and the directory is the current one.
  dir.write("ABD_SD.ANN", "x");
  map_kart_list_clear(l);
  EXPECT_EQ(map_kart_scan_path(l, found_in), 1);
  EXPECT_EQ(found_in, "");
  EXPECT_EQ(listed(l), "ABERDEEN, SD;");
}

TEST_F(KartMapScan, WhatCountsAsAMapFile) {
  dir.write("ABD_SD.ANN", "x");
  dir.write("QQQ_QQ.ANN", "x");    // a map file, but no area of the table
  dir.write("SEA_WA12.ANN", "x");  // 12 characters: not a map file
  dir.write("LA2_CA.ANN", "x");
  dir.write("LAX_CA.ANN", "x");
  dir.write("PHX_AZ.MAP", "x");    // geometry alone
  KartMapList l;
  std::string found_in;
  // Four files count: ABD_SD, QQQ_QQ, LA2_CA and LAX_CA. Only two entries result, as QQQ_QQ is
  // unknown and the last two share an area.
  EXPECT_EQ(map_kart_scan_dir(l, "", found_in), 4);
  EXPECT_EQ(listed(l), "ABERDEEN, SD;LOS ANGELES, CA;");

  // Nothing anywhere.
  dos::testing::TempDir empty;
  ASSERT_TRUE(dos::set_drive('C', empty.path()));
  map_kart_list_clear(l);
  // A marker value, to show that a search without a result leaves the caller's directory
  // untouched.
  found_in = "kept";
  EXPECT_EQ(map_kart_scan_path(l, found_in), 0);
  EXPECT_EQ(found_in, "kept");
  EXPECT_TRUE(l.entries.empty());
}

TEST_F(KartMapScan, FourHundredFilesAreCountedEachAreaListedOnce) {
  const KartMetroRow* t = map_kart_metro_table();
  std::set<std::string> areas;
  for (int i = 0; i < kKartMetroRows - 1; ++i) {
    dir.write(std::string(t[i].code, kKartCodeSize) + ".ANN", "x");
    // Cut to 15 characters like the list's names, so the set merges the same areas as the list
    // does and its size is the expected number of entries.
    areas.insert(std::string(t[i].area, kKartListNameSize));
  }
  // Adds 117 files to the 283 of the table, from Q00_QQ to Q99_QQ and then R00_QQ to R16_QQ. None
  // of these codes is in the table, and with ".ANN" each name is exactly 10 characters long.
  for (int i = 0; i < 400 - (kKartMetroRows - 1); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%02d_QQ.ANN", 'Q' + i / 100, i % 100);
    dir.write(name, "x");
  }
  KartMapList l;
  std::string found_in;
  EXPECT_EQ(map_kart_scan_dir(l, "", found_in), 400);
  EXPECT_EQ(l.entries.size(), areas.size());
  for (std::size_t i = 1; i < l.entries.size(); ++i)
    EXPECT_LT(std::memcmp(l.entries[i - 1].name, l.entries[i].name, kKartListNameSize), 0);
}

TEST_F(KartMapScan, AtMost350Entries) {
  // 283 codes of the table are not enough: a list full of areas needs more names, so the test
  // fills the list and checks that the scan stops adding.
  KartMapList l;
  // Entries are put in directly, bypassing the add function. Three-digit numbers from 000 to 349
  // keep them in ascending order, as the list requires.
  for (int i = 0; i < kKartListMax; ++i) {
    KartMapEntry e;
    std::snprintf(e.name, sizeof e.name, "AREA %03d", i);
    l.entries.push_back(e);
  }
  dir.write("ABD_SD.ANN", "x");
  std::string found_in;
  EXPECT_EQ(map_kart_scan_dir(l, "", found_in), 1);  // counted, not listed
  EXPECT_EQ(l.entries.size(), static_cast<std::size_t>(kKartListMax));
  // A known code for an area not yet listed, so the full list is the only reason left for the
  // refusal.
  EXPECT_EQ(map_kart_list_add(l, "ATL_GA"), 0);
}

}  // namespace
