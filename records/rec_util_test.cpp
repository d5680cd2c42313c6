/*
 * Runs the shared record routines against small tables of inputs and expected results. The array
 * tests build sorted byte arrays and check byte offsets, not element numbers, along with the
 * returned status. Identifiers and keys count as fixed-width bytes, so strings are built with
 * explicit lengths. The time test lends its own zone lookup to the shared records state and clears
 * it at the end, so that it does not reach other tests.
 */
#include "records/rec_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/rec_state.h"

namespace {

TEST(RecUtil, NormalizeAndJustify) {
  struct Case {
    const char* in;
    const char* normalized;
    const char* justified;
  };
  const Case cases[] = {
      {"  ab 1  ", "AB 1    ", "ab 1    "},
      {"        ", "        ", "        "},
      {"x\x81y.z\0 ", "X\x81Y.Z\0 ", "x\x81y.z\0 "},
      {" zz9    ", "ZZ9     ", "zz9     "},
  };
  for (const Case& c : cases) {
    char a[8], b[8];
    // The third row writes out only seven characters; the literal's own terminator is its eighth
    // byte. Its inner zero and its 0x81 byte must come through both routines unchanged.
    std::memcpy(a, c.in, 8);
    std::memcpy(b, c.in, 8);
    EXPECT_EQ(rec_normalize_id(a, 8), 8);
    EXPECT_EQ(rec_left_justify(b, 8), 8);
    EXPECT_EQ(std::string(a, 8), std::string(c.normalized, 8)) << c.in;
    EXPECT_EQ(std::string(b, 8), std::string(c.justified, 8)) << c.in;
  }
}

// An ascending array of 2-byte elements "00", "02", ... "2n".
std::vector<char> evens(int n) {
  std::vector<char> a;
  for (int i = 0; i < n; ++i) {
    const int v = 2 * i;
    // One character per digit works only while v is below 100, so n may be at most 50; i = 20
    // gives v = 40 and the bytes '4' and '0'.
    a.push_back(static_cast<char>('0' + v / 10));
    a.push_back(static_cast<char>('0' + v % 10));
  }
  return a;
}

TEST(RecUtil, JumpSearch) {
  const auto a = evens(40);  // "00".."78"
  struct Case {
    const char* key;
    int count_elements;
    int result;  // 0, -1 (negative) or 1
    int position;
  };
  const Case cases[] = {
      {"00", 40, 0, 0},  {"78", 40, 0, 78}, {"40", 40, 0, 40},
      {"41", 40, -1, 42}, {"!!", 40, -1, 0}, {"99", 40, 1, 80},
      {"00", 0, 1, 0},   {"02", 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::int16_t pos = -7;
    // The count is in bytes: 40 elements pass as 80, which is also the position expected for "99".
    // "41" falls between "40" at offset 40 and "42" at 42, so its insertion point is 42.
    const int r = rec_jump_search(a.data(), static_cast<std::int16_t>(2 * c.count_elements), 2, c.key, &pos);
    EXPECT_EQ(r < 0 ? -1 : r, c.result);
    EXPECT_EQ(pos, c.position);
    std::int32_t hpos = -7;
    const int hr = rec_jump_search_huge(a.data(), 2 * c.count_elements, 2, c.key, &hpos);
    EXPECT_EQ(hr < 0 ? -1 : hr, c.result);
    EXPECT_EQ(hpos, c.position);
  }
}

TEST(RecUtil, JumpSearchLargeArraysAndLongElements) {
  // 2000 sorted 8-byte IDs: jumps of 256 elements cross the whole array.
  std::vector<char> ids;
  for (int i = 0; i < 2000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "N%07d", 3 * i);
    ids.insert(ids.end(), id, id + 8);
  }
  for (int i : {0, 1, 255, 256, 1023, 1999}) {
    char id[16];
    std::snprintf(id, sizeof id, "N%07d", 3 * i);
    std::int32_t pos;
    EXPECT_EQ(rec_jump_search_huge(ids.data(), static_cast<std::int32_t>(ids.size()), 8, id, &pos), 0);
    EXPECT_EQ(pos, 8 * i);
    // 3 * i + 1 lies just above element i, so the insertion point is the next element: for i =
    // 255, 766 falls between 765 and 768, at 8 * 256 = 2048. For i = 1999 the position equals the
    // byte count, 16000.
    std::snprintf(id, sizeof id, "N%07d", 3 * i + 1);
    const int r = rec_jump_search_huge(ids.data(), static_cast<std::int32_t>(ids.size()), 8, id, &pos);
    if (i == 1999) {
      EXPECT_EQ(r, 1);
    } else {
      EXPECT_LT(r, 0);
    }
    EXPECT_EQ(pos, 8 * (i + 1));
  }
  // 200-byte elements take single steps only.
  std::vector<char> big(200 * 5, 0);
  for (int i = 0; i < 5; ++i) big[static_cast<std::size_t>(200 * i)] = static_cast<char>('a' + 2 * i);
  std::vector<char> key(200, 0);
  key[0] = 'e';
  std::int16_t pos;
  EXPECT_EQ(rec_jump_search(big.data(), 1000, 200, key.data(), &pos), 0);
  EXPECT_EQ(pos, 400);
}

TEST(RecUtil, SortedInsertDeleteFind) {
  char a[8] = {};
  std::int16_t count = 0;
  EXPECT_EQ(rec_sorted_insert(a, &count, 8, 2, "CC"), 0);
  EXPECT_EQ(rec_sorted_insert(a, &count, 8, 2, "AA"), 0);
  EXPECT_EQ(rec_sorted_insert(a, &count, 8, 2, "BB"), 0);
  EXPECT_EQ(rec_sorted_insert(a, &count, 8, 2, "BB"), kRecArrayPresent);
  // The refused duplicate left count at 6 bytes, so this element still fits and fills the array to
  // its capacity of 8.
  EXPECT_EQ(rec_sorted_insert(a, &count, 8, 2, "DD"), 0);
  EXPECT_EQ(std::string(a, 8), "AABBCCDD");
  // Full: refused before the search, even for an element that is present.
  EXPECT_EQ(rec_sorted_insert(a, &count, 8, 2, "AA"), kRecArrayFull);
  EXPECT_EQ(rec_array_find(a, count, 2, "CC"), 4);
  EXPECT_EQ(rec_array_find(a, count, 2, "ZZ"), -200);
  std::int16_t off = -1;
  EXPECT_EQ(rec_array_find_linear(a, count, 2, "DD", &off), 0);
  EXPECT_EQ(off, 6);
  EXPECT_EQ(rec_array_find_linear(a, count, 2, "EE", &off), 1);
  EXPECT_EQ(rec_sorted_delete(a, &count, 2, "BB"), 0);
  EXPECT_EQ(count, 6);
  // The tail moves down over the deleted element and the two freed bytes become zero.
  EXPECT_EQ(std::string(a, 8), std::string("AACCDD\0\0", 8));
  EXPECT_EQ(rec_sorted_delete(a, &count, 2, "BB"), kRecArrayAbsent);
  EXPECT_EQ(count, 6);
}

// The link has to stay first with the key right behind it, because the sort finds both by
// position.
struct Node {
  Node* next;
  char key[2];
};

TEST(RecUtil, SortLinkedListIsTheMergeOrder) {
  struct Case {
    std::vector<std::string> in;   // key + tag
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {{"B1", "B2"}, {"B2", "B1"}},
      {{"B1", "A0", "B2"}, {"A0", "B1", "B2"}},
      {{"C0", "B1", "B2", "A0"}, {"A0", "B2", "B1", "C0"}},
      {{"E0", "D0", "C0", "B0", "A0"}, {"A0", "B0", "C0", "D0", "E0"}},
      {{"A0"}, {"A0"}},
  };
  for (const Case& c : cases) {
    std::vector<Node> nodes(c.in.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
      std::memcpy(nodes[i].key, c.in[i].data(), 2);
    }
    // With a key length of 1 only the letter is compared; the digit is a tag that shows where
    // equal keys end up. Equal keys need not keep their input order: B1, B2 comes back as B2, B1.
    auto* head = static_cast<Node*>(rec_sort_linked_list(&nodes[0], 1));
    std::vector<std::string> got;
    for (Node* p = head; p; p = p->next) got.emplace_back(p->key, 2);
    EXPECT_EQ(got, c.out);
  }
  EXPECT_EQ(rec_sort_linked_list(nullptr, 1), nullptr);
}

// Gives the minutes added to a zone's time before comparing, or false for an unknown zone. EST at
// 1000 becomes 1060, later than 1030 in CST; SUB at 10 becomes -20, which is 1420 on the day
// before.
bool test_zones(const char zone[3], std::int16_t* minutes) {
  if (std::memcmp(zone, "EST", 3) == 0) { *minutes = 60; return true; }
  if (std::memcmp(zone, "CST", 3) == 0) { *minutes = 0; return true; }
  if (std::memcmp(zone, "ADD", 3) == 0) { *minutes = 10; return true; }
  if (std::memcmp(zone, "SUB", 3) == 0) { *minutes = -30; return true; }
  return false;
}

TEST(RecUtil, TimeCompareAcrossZones) {
  rec_state().time_zone_lookup = test_zones;
  struct Case {
    int d1, m1;
    const char* z1;
    int d2, m2;
    const char* z2;
    int result;
  };
  const Case cases[] = {
      {10, 1430, "EST", 11, 0, "EST", -1},   // equal zones: unshifted
      {3, 1000, "EST", 3, 1030, "CST", 1},
      {5, 1430, "ADD", 5, 1440, "XYZ", 0},   // 1440 stays on its day; unknown zone unshifted
      {5, 1435, "ADD", 6, 5, "CST", 0},      // above 1440 moves to the next day
      {5, 10, "SUB", 4, 1420, "CST", 0},     // negative moves to the previous day
      {5, 10, "   ", 5, 10, "EST", -1},      // a blank zone is not shifted
      {7, 100, "CST", 7, 100, "XYZ", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rec_time_compare_tz(static_cast<std::int16_t>(c.d1), static_cast<std::int16_t>(c.m1), c.z1,
                                  static_cast<std::int16_t>(c.d2), static_cast<std::int16_t>(c.m2), c.z2),
              c.result)
        << c.d1 << " " << c.m1 << " " << c.z1;
  rec_state().time_zone_lookup = nullptr;
}

TEST(RecUtil, FreeBlockTableStopsAtFirstNull) {
  void* table[6] = {std::malloc(4), std::malloc(4), nullptr, nullptr, nullptr, nullptr};
  // The entry count must be passed: the default of 1500 would run past this six-entry array.
  rec_free_block_table(table, 6);
  for (void* p : table) EXPECT_EQ(p, nullptr);
}

}  // namespace
