/*
 * Tests the shared record helpers and, beside them, the label list and the fixed-width text and
 * memory functions. State lookups run in both directions over the whole table, while routes and
 * member records are built in memory over filler bytes, so that a field left unset shows. Several
 * output buffers start with question marks or dots to prove that a call without a result leaves
 * them alone.
 */
#include "records/rec_shared.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/edition.h"
#include "records/map_label_list.h"
#include "records/mem_text.h"

namespace {

TEST(RecShared, StateTableBothWays) {
  // The binary search by name needs strictly ascending names; a misplaced or repeated entry fails
  // here rather than as a lookup that misses.
  for (int i = 0; i + 1 < kStateCount; ++i)
    EXPECT_LT(std::strcmp(rec_state_name_at(i), rec_state_name_at(i + 1)), 0) << i;
  for (int i = 0; i < kStateCount; ++i) {
    char code[2] = {'?', '?'};
    int found = 0;
    rec_state_name_to_code(rec_state_name_at(i), code, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::string(code, 2), rec_state_code_of(i));
    char name[20] = "untouched";
    rec_state_code_to_name(code, name, &found);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(name, rec_state_name_at(i));
  }
  struct Case {
    const char* name;
    const char* code;
  };
  for (const Case c : {Case{"WASHINGTON D.C.", "DC"}, Case{"NORTH CAROLINA", "NC"}, Case{"WASHINGTON", "WA"}}) {
    char code[2];
    int found = 0;
    rec_state_name_to_code(c.name, code, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::string(code, 2), c.code);
  }
  char code[2] = {'?', '?'};
  int found = 1;
  rec_state_name_to_code("texas", code, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(std::string(code, 2), "??");
  char name[20] = "untouched";
  rec_state_code_to_name("XX", name, &found);
  EXPECT_EQ(found, 0);
  EXPECT_STREQ(name, "untouched");
}

TEST(RecShared, LabelList) {
  MapLabelList list;
  std::int16_t v = 5;
  EXPECT_EQ(map_label_list_run(list, 'i', 0, nullptr, nullptr), 1);
  EXPECT_EQ(map_label_list_run(list, 'a', 'l', "LOC1    ", &v), 1);
  v = 6;
  EXPECT_EQ(map_label_list_run(list, 'a', 'l', "LOC1    ", &v), 0);  // present: old value kept
  v = 0;
  EXPECT_EQ(map_label_list_run(list, 'g', 'l', "LOC1    ", &v), 1);
  EXPECT_EQ(v, 5);
  v = 7;
  EXPECT_EQ(map_label_list_run(list, 'a', 'C', "C1      ", &v), 1);
  EXPECT_EQ(map_label_list_run(list, 'a', 'k', "N1      N2      ", &v), 1);
  EXPECT_EQ(map_label_list_run(list, 'a', 'C', "C0      ", &v), 1);
  EXPECT_EQ(map_label_list_run(list, 'a', 'o', "ORDER00001", &v), 1);
  // Sorted by type letter then key.
  std::string order;
  // Three characters from `type` on are the letter and the first two of the key, which relies on
  // the key following the letter directly in the entry.
  for (int i = 0; i < list.count; ++i) order += std::string(&list.entries[i].type, 3) + ",";
  EXPECT_EQ(order, "CC0,CC1,kN1,lLO,oOR,");
  EXPECT_EQ(map_label_list_run(list, 'c', 'C', nullptr, nullptr), 1);
  order.clear();
  for (int i = 0; i < list.count; ++i) order += std::string(&list.entries[i].type, 3) + ",";
  EXPECT_EQ(order, "kN1,lLO,oOR,");
  EXPECT_EQ(map_label_list_run(list, 'd', 'k', "N1      N2      ", nullptr), 1);
  EXPECT_EQ(map_label_list_run(list, 'd', 'k', "N1      N2      ", nullptr), 0);
  // The type is part of the match: LOC1 is held under 'l', so asking under 'n' finds nothing.
  EXPECT_EQ(map_label_list_run(list, 'g', 'n', "LOC1    ", &v), 0);

  // Full at 100: the 101st is refused and nothing changes.
  map_label_list_run(list, 'i', 0, nullptr, nullptr);
  for (int i = 0; i < kMapLabelMax; ++i) {
    char key[9];
    std::snprintf(key, sizeof key, "N%07d", i);
    ASSERT_EQ(map_label_list_run(list, 'a', 'n', key, &v), 1);
  }
  const MapLabelList before = list;
  EXPECT_EQ(map_label_list_run(list, 'a', 'n', "ZZZZZZZZ", &v), 0);
  EXPECT_EQ(list.count, kMapLabelMax);
  EXPECT_EQ(std::memcmp(&before, &list, sizeof list), 0);
}

TEST(RecShared, SkipSetChars) {
  struct Case {
    const char* text;
    int length;
    const char* set;
    int result;
  };
  // The zero byte at index 2 is text, not an end, and must count as outside the set. Its literal
  // is split because \04 would be read as a single octal escape.
  const Case cases[] = {
      {"12A4", 4, "0123456789", 2}, {"1234", 4, "0123456789", -1}, {"1234", 4, "", -1},
      {"12\0" "4", 4, "0123456789", 2}, {"", 0, "0", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(rec_skip_set_chars(c.text, c.length, c.set), c.result) << c.text;
}

TEST(RecShared, CopyOverlaps) {
  char s[] = "abcdef";
  // A plain forward byte copy would read bytes it had already overwritten and give "ababab"; the
  // second call overlaps the other way.
  fil_copy_bytes(s, s + 2, 4);
  EXPECT_STREQ(s, "ababcd");
  fil_copy_bytes(s + 2, s, 4);
  EXPECT_STREQ(s, "abcdcd");
}

TEST(RecShared, StopCodeText) {
  static RouteRecord route;
  std::memset(&route, 0xFF, sizeof route);
  route.stop_count = 4;
  const char* locs[] = {"DOM     ", "CUST1   ", "CUST2   ", "DOM     "};
  for (int i = 0; i < 4; ++i) {
    // The sequence runs backwards, so position 0 holds stop 3 and position 3 holds stop 0. Both
    // are at DOM, which makes the route return to its start.
    route.sequence[i] = static_cast<std::uint8_t>(3 - i);
    std::memcpy(route.stops[3 - i].location, locs[i], 8);
  }
  struct Case {
    char edition;
    int stop, position;
    const char* out;
  };
  // The count is 4, so stops 4 and 9 lie outside and leave the question marks. Stop 0 gets DE or
  // DI although it sits on a returning route.
  const Case cases[] = {
      {'U', 0, 0, "DE"}, {'A', 0, 0, "DI"}, {'A', 3, 3, "RE"}, {'A', 1, 1, "01"},
      {'A', 2, 2, "02"}, {'A', 4, 2, "??"}, {'A', 9, 9, "??"},
  };
  for (const Case& c : cases) {
    edition_settings().letter = c.edition;
    char out[2] = {'?', '?'};
    fil_stop_code_text(route, c.stop, out, 2, c.position);
    EXPECT_EQ(std::string(out, 2), c.out) << c.stop;
  }
  // A route that does not return to its start numbers its last stop.
  std::memcpy(route.stops[0].location, "ELSE    ", 8);
  char out[3] = "??";
  fil_stop_code_text(route, 3, out, 2, 3);
  EXPECT_STREQ(out, "03");
  // The edition settings outlive this test, so the letter set above must not carry over into other
  // tests.
  edition_settings().letter = ' ';
}

TEST(RecShared, MemberDefaults) {
  RouteMemberRecord m;
  std::memset(&m, 0x55, sizeof m);
  std::memcpy(m.route_id, "R00001", 6);
  fil_route_header_defaults(m);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&m);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "mR00001P");
  EXPECT_EQ(+m.dispatch_date, -32768);
  EXPECT_EQ(+m.dispatch_time, -1);
  EXPECT_EQ(+m.on_duty_minutes, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 20), 5), "100 0");
  // Bytes 0 to 13 and the five characters at 20 were checked above, so the loop skips them; the
  // rest must be a blank, a zero byte or, at 154 to 158, the digit '0'.
  for (int i = 0; i < 208; ++i) {
    std::uint8_t want = ' ';
    if (i < 14) continue;
    if ((i >= 27 && i <= 33) || (i >= 44 && i <= 117) || i >= 184) want = 0;
    if (i >= 20 && i <= 24) continue;
    if (i >= 154 && i <= 158) want = '0';
    EXPECT_EQ(b[i], want) << "byte " << i;
  }
}

TEST(MemText, FixedWidthHelpers) {
  char rj[] = "AB  ";
  txt_right_justify(rj, 4);
  EXPECT_STREQ(rj, "  AB");
  char blank[] = "    ";
  txt_right_justify(blank, 4);
  EXPECT_STREQ(blank, "    ");

  char t[] = " 1:30";
  EXPECT_EQ(txt_remove_char(t, 5, ':'), 4);
  EXPECT_EQ(std::string(t, 5), std::string(" 130\0", 5));
  char u[4] = {'a', 'b', 'c', 'X'};  // no terminator written past a field without the character
  EXPECT_EQ(txt_remove_char(u, 3, ':'), 3);
  EXPECT_EQ(u[3], 'X');

  EXPECT_EQ(txt_find_first_of("ab,c", 4, ",;"), 2);
  EXPECT_EQ(txt_find_first_of("abcd", 4, ",;"), -1);

  struct Inc {
    const char* in;
    int result;
    const char* out;
  };
  // A carry may run through the digits, as in B099 to B100, but the number may not grow: A99 fails
  // although a blank follows it. Failure leaves the output as it was.
  const Inc incs[] = {{"A19 ", 0, "A20 "}, {"B099", 0, "B100"}, {"A99 ", -1, "...."},
                      {"9   ", -1, "...."}, {"AB  ", -1, "...."}, {"    ", -1, "...."},
                      {"Z1X9", -1, "...."}};
  for (const Inc& c : incs) {
    char out[5] = "....";
    EXPECT_EQ(txt_increment_id(c.in, out, 4), c.result) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }

  char list[] = "C05,A10,B99,A02";
  txt_sort_code_list(list);
  EXPECT_STREQ(list, "A02,A10,B99,C05");
  char one[] = "X01";
  txt_sort_code_list(one);
  EXPECT_STREQ(one, "X01");
  // An equal code does not block the insert: position 6 lies after the B00 already at 3.
  EXPECT_EQ(txt_code_insert_pos("B00", "A00B00C00", 9), 6);
  EXPECT_EQ(txt_code_insert_pos("D00", "A00B00C00", 9), 9);

  EXPECT_EQ(mem_free_block_chain(nullptr, 16), 0);
  void* second = std::malloc(16);
  std::memset(second, 0, 16);
  void* first = std::malloc(16);
  // The first bytes of a block hold the pointer to the next, and the zeroed second block ends the
  // chain. Both come from malloc, and the call below is to free them.
  std::memcpy(first, &second, sizeof second);
  EXPECT_EQ(mem_free_block_chain(first, 16), 0);  // ASan reports a leak or a double free
}

}  // namespace
