#include "orders/ui/ord_form.h"

#include <gtest/gtest.h>

#include "orders/ui/ord_test_util.h"
#include "shell/field_format.h"

namespace {

using ui_test::keys;
using ui_test::type;

class OrderForm : public ord_test::Orders {
 protected:
  // A form over a new order with the texts given by field number, then its order-level checks.
  std::int16_t check(std::initializer_list<std::pair<int, const char*>> texts, OrderRecord& out, int& field) {
    OrderRecord o = ord_test::order("O1", "", "", 0);
    OrdFormPtr f = ord_order_form_build(o, false);
    EXPECT_NE(f, nullptr);
    ord_record_to_form(*f, o);
    for (const auto& [n, t] : texts) ord_form_set_text(*f, n, t);
    out = o;
    return ord_form_to_record(*f, out, field);
  }
};

constexpr int kOrigin = 2, kDest = 4, kWeight = 7, kPieces = 9, kPuStartDate = 13, kPuStartTime = 14,
              kPuEndDate = 15, kPuEndTime = 16, kDlStartDate = 17, kDlStartTime = 18, kDlEndDate = 19,
              kDlEndTime = 20, kDomicile = 23;

TEST_F(OrderForm, OrderLevelChecks) {
  fld_settings().date_format = 'M';
  const std::int16_t jan5 = std::int16_t(fld_day_number_of(2026, 1, 5));
  const std::int16_t jan7 = std::int16_t(fld_day_number_of(2026, 1, 7));
  const struct {
    std::initializer_list<std::pair<int, const char*>> texts;
    std::int16_t msg;
    int field;
  } cases[] = {
      {{{kDest, "B"}, {kWeight, "10"}}, 540, kOrigin},  // a blank origin
      {{{kOrigin, "A"}, {kWeight, "10"}}, 540, kDest},
      {{{kOrigin, "X"}, {kDest, "B"}, {kWeight, "10"}}, 540, kOrigin},  // a field the cursor never left
      {{{kOrigin, "A"}, {kDest, "A"}, {kWeight, "10"}}, 626, kDest},
      {{{kOrigin, "A"}, {kDest, "B"}, {kPieces, "40"}}, 534, kWeight},  // only pieces
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kDomicile, "B"}}, 601, kDomicile},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kPuStartTime, "0800"}}, 564, kPuStartDate},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kDlStartDate, "010526"}}, 564, kDlStartTime},
      // A delivery start time alone wants the pick-up start date.
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kDlStartTime, "0900"}}, 564, kDlStartDate},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kPuStartDate, "010726"}, {kPuStartTime, "0800"},
        {kDlStartDate, "010526"}, {kDlStartTime, "0800"}}, 643, kDlStartDate},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kPuEndDate, "010526"}}, 564, kPuEndTime},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kPuStartDate, "010726"}, {kPuStartTime, "0800"},
        {kPuEndDate, "010526"}, {kPuEndTime, "0800"}}, 643, kPuEndDate},
      // A delivery end time with no date anywhere to take.
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kDlEndTime, "1000"}}, 534, kDlEndDate},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kPuStartDate, "010726"}, {kPuStartTime, "0800"},
        {kDlEndDate, "010526"}, {kDlEndTime, "0800"}}, 643, kDlEndDate},
      {{{kOrigin, "A"}, {kDest, "B"}, {kWeight, "1"}, {kPuStartDate, "013226"}, {kPuStartTime, "0800"}}, 906,
       kPuStartDate},
  };
  for (const auto& c : cases) {
    OrderRecord o;
    int field = -1;
    EXPECT_EQ(check(c.texts, o, field), c.msg) << c.msg << " " << c.field;
    EXPECT_EQ(field, c.field) << c.msg;
    EXPECT_EQ(o.weight, 0) << "a refused order is left as it was";
  }

  // Accepted: a delivery start time takes the pick-up start date; a delivery end time the later
  // of the delivery start and the pick-up end dates.
  OrderRecord o;
  int field = -1;
  ASSERT_EQ(check({{kOrigin, "A"}, {kDest, "B"}, {kWeight, "5"}, {kPuStartDate, "010526"}, {kPuStartTime, "0800"},
                   {kDlStartTime, "0900"}, {kPuEndDate, "010726"}, {kPuEndTime, "1000"}, {kDlEndTime, "1200"},
                   {kDomicile, "D"}},
                  o, field),
            0);
  EXPECT_EQ(o.delivery_start_date, jan5);
  EXPECT_EQ(o.delivery_start_time, 540);
  EXPECT_EQ(o.delivery_end_date, jan7);
  EXPECT_EQ(o.delivery_end_time, 720);
  EXPECT_EQ(o.weight, 5);
  EXPECT_EQ(std::string(o.assigned_domicile, 8), "D       ");
}

TEST_F(OrderForm, FieldChecksAndTheKeptId) {
  store(ord_test::order("O1"));
  // A new order: an ID that exists is refused (570) and the field stays editable; origin equal
  // to destination is refused at the field (626). Esc leaves the order untouched.
  OrderRecord o = ord_test::order("", "", "", 0);
  type("o1");
  keys({key::Tab});
  type("o2");
  keys({key::Tab, key::Tab});
  type("a");
  keys({key::Tab});
  type("a");
  keys({key::Tab, key::Esc});
  int code = -1, changed = -1;
  OrdFormPtr f = ord_order_form(nullptr, o, code, changed, false);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(any_screen_has(" Order Information "));
  EXPECT_TRUE(any_screen_has(message(570)));
  EXPECT_TRUE(any_screen_has(message(626)));
  EXPECT_EQ(std::string(o.id, 10), std::string(10, ' '));

  // An existing order: its ID is shown only and a click on it gives 302; the form is kept.
  forget_screens();
  OrderRecord old = ord_test::order("O1");
  old.frequency = 0;
  ui_test::click("O1");
  f = ord_order_form(nullptr, old, code, changed, false);
  EXPECT_EQ(code, kOrdSelectId);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(old.frequency, 1);  // set to once as the form showed it
  // Enter in the origin field views it (307); in route mode the field is shown only and Enter
  // still views it.
  keys({key::Tab, key::Tab, key::Enter});
  f = ord_order_form(std::move(f), old, code, changed, true);
  EXPECT_EQ(code, kOrdViewOrigin);
  keys({key::Esc});
  f = ord_order_form(std::move(f), old, code, changed, true);
  EXPECT_EQ(f, nullptr);
}

}  // namespace
