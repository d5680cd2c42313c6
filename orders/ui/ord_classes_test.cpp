#include "orders/ui/ord_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/ctb_table.h"
#include "locations/ui/ui_test_util.h"

namespace {

using ui_test::keys;
using ui_test::text;
using ui_test::type;

class OrderClasses : public ui_test::Screen {
 protected:
  void trailer(const char* code, const char* description) {
    TrailerTypeEntry t;
    std::memset(&t, ' ', sizeof t);
    std::memcpy(t.code, code, 3);
    std::memcpy(t.description, description, std::strlen(description));
    ctb_table('u', env(), '2', &t, nullptr, nullptr);
  }
  void put_class(const char* code, std::initializer_list<const char*> trailers) {
    OrderClassEntry c;
    std::memset(&c, ' ', sizeof c);
    std::memcpy(c.code, code, 3);
    std::memcpy(c.description, "DRY", 3);
    c.split = 'N';
    int k = 0;
    for (const char* t : trailers) std::memcpy(c.trailers[k++], t, 3);
    ctb_table('u', env(), '3', &c, nullptr, nullptr);
  }
  void write(char digit) {
    ASSERT_EQ(ctb_table('w', env(), digit, nullptr, nullptr, nullptr), 0);
    ctb_free_table(digit);
  }
  OrderClassEntry stored(const char* code) {
    OrderClassEntry c;
    std::memset(&c, ' ', sizeof c);
    std::memcpy(c.code, code, 3);
    ctb_free_table('3');
    EXPECT_EQ(ctb_table('g', env(), '3', &c, nullptr, nullptr), 0) << code;
    ctb_free_table('3');
    return c;
  }
  std::int16_t count() {
    std::int16_t n = -1;
    ctb_free_table('3');
    ctb_table('a', env(), '3', nullptr, nullptr, &n);
    ctb_free_table('3');
    return n;
  }
  std::string trailers(const OrderClassEntry& c) { return text(c.trailers[0], 30); }
  // Tabs from a column of the row past the last (the tenth trailer type, column 14) to OK.
  void tabs_to_ok(int from_col) {
    for (int c = from_col; c <= 14; ++c) keys({key::Tab});
  }
};

TEST_F(OrderClasses, AnEmptyTableGetsItsFirstClassWithSplitYes) {
  keys({key::Alt('A')});
  type("c1");
  keys({key::Enter, key::Enter});
  type("frozen");
  tabs_to_ok(1);
  keys({key::Enter});
  EXPECT_EQ(ord_order_classes_window(), 1);
  EXPECT_TRUE(any_screen_has(" Order Classes "));
  EXPECT_TRUE(any_screen_has("Class    Description     Spt L-Seq ------ Compatible Trailer Types -------"));
  const OrderClassEntry c = stored("C1 ");
  EXPECT_EQ(text(c.description, 20), "FROZEN              ");
  EXPECT_EQ(c.split, 'Y');
  EXPECT_EQ(trailers(c), std::string(30, ' '));
  EXPECT_EQ(ctb_table_state('3'), 'x');

  // A blank description is refused with 534 and the cursor stays on it; Esc drops everything.
  forget_screens();
  type(" ");  // the first key typed into a cell replaces it
  keys({key::Tab, key::Esc});
  EXPECT_EQ(ord_order_classes_window(), 0);
  EXPECT_TRUE(any_screen_has(message(534)));
  EXPECT_EQ(text(stored("C1 ").description, 6), "FROZEN");
}

TEST_F(OrderClasses, TrailerTypesPackAndAreNeverListedTwice) {
  trailer("T1 ", "REEFER, 48");
  trailer("T2 ", "VAN");
  trailer("T3 ", "FLAT");
  write('2');
  put_class("C1 ", {"T1 ", "T2 ", "T3 "});
  write('3');
  // The pick list: code, blank, 18 characters of description with its commas blanked, comma.
  char picks[kOrdTrailerPickSize];
  const std::string list = ord_trailer_type_pick_list(picks);
  EXPECT_EQ(list.substr(0, 23), "T1  REEFER  48        ,");
  EXPECT_EQ(list.size(), 3u * 23 + 22);
  EXPECT_EQ(picks[kOrdTrailerPickSize - 1], ' ');

  // The second trailer type cleared (the list opens on its first item; the blank item is the
  // fourth): the third moves up.
  for (int c = 1; c < 6; ++c) keys({key::Tab});
  keys({key::Del, key::Down, key::Down, key::Down, key::Enter});
  tabs_to_ok(6);
  keys({key::Enter});
  EXPECT_EQ(ord_order_classes_window(), 1);
  EXPECT_EQ(trailers(stored("C1 ")), "T1 T3 " + std::string(24, ' '));

  // T1 again in the second trailer column: 542, and the entry stays as it was.
  forget_screens();
  for (int c = 2; c < 7; ++c) keys({key::Tab});
  keys({key::Del, key::Enter, key::Tab, key::Esc});
  EXPECT_EQ(ord_order_classes_window(), 0);
  EXPECT_TRUE(any_screen_has(message(542)));
  EXPECT_EQ(trailers(stored("C1 ")), "T1 T3 " + std::string(24, ' '));
}

TEST_F(OrderClasses, AGoneTrailerTypeLeavesTheClassAndCancelKeepsTheFile) {
  trailer("T3 ", "FLAT");
  write('2');
  put_class("C1 ", {"T9 ", "T3 "});
  put_class("C2 ", {});
  write('3');
  // Cancel after a deletion and an addition: the file is as it was.
  keys({key::Alt('D'), key::Enter});
  keys({key::Alt('A')});
  type("c3");
  keys({key::Enter, key::Enter, key::Esc});
  EXPECT_EQ(ord_order_classes_window(), 0);
  EXPECT_TRUE(any_screen_has("Delete Order Class C1?"));
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(trailers(stored("C1 ")).substr(0, 6), "T9 T3 ");
  // T9 is no trailer type: it is gone from the row, and from the file after OK.
  forget_screens();
  keys({key::Tab, key::Tab});
  tabs_to_ok(3);
  keys({key::Enter});
  EXPECT_EQ(ord_order_classes_window(), 1);
  EXPECT_TRUE(any_screen_has("C1  DRY" + std::string(18, ' ') + "N" + std::string(8, ' ') + "T3 "));
  EXPECT_EQ(trailers(stored("C1 ")), "T3 " + std::string(27, ' '));
  // The order form's class list: the codes and a blank item.
  char classes[kOrdClassListSize];
  EXPECT_EQ(ord_order_class_list(classes), "C1 ,C2 ,   ");
  // The buffer, which the order form's pick field reads, ends with the list: no item of the
  // blanks behind it.
  EXPECT_STREQ(classes, "C1 ,C2 ,   ");
}

}  // namespace
