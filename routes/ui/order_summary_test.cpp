#include "routes/ui/order_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "platform/kit/kit_test_util.h"
#include "platform/display/keys.h"
#include "records/edition.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_add_order.h"
#include "routes/route_check.h"
#include "routes/route_orders.h"
#include "routes/route_services.h"
#include "routes/route_test_util.h"
#include "routes/stop_sequence.h"
#include "schedule/route_save.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

kit::ListWin grid() {
  std::vector<kit::ListColumn> cols(kOcColumns);
  const int widths[kOcColumns] = {2, 8, 3, 10, 3, 6, 5, 5, 5, 1};
  for (int c = 0; c < kOcColumns; ++c) cols[std::size_t(c)].width = widths[c];
  return kit::ListWin(cols, 16, 64);
}

std::string row_text(kit::ListWin& l, int row) {
  std::string s;
  for (int c = 0; c < kOcColumns; ++c) s += l.cell(row, c) + "|";
  return s;
}

int entry_of(const RouteRecord& r, const char* id) { return rte_find_order_entry(pad(id, 10).data(), r); }

TEST(OrderSummaryRows, StopsOrdersAndTotalLines) {
  edition_settings() = EditionSettings{};
  // D, A, B, C, D: O1 D->A, O2 D->A, O3 A->B (pick/drop), O4 C->D (backhaul); B holds a
  // layover before C; C's only order is picked up there.
  RouteRecord r = RouteBuilder("R1")
                      .stop("D")
                      .stop("A")
                      .stop("B")
                      .stop("", 0, 0, 600, "LO")
                      .stop("C")
                      .stop("D")
                      .order("O1", 0, 1, 100)
                      .order("O2", 0, 1, 50)
                      .order("O3", 1, 2, 30)
                      .order("O4", 4, 5, 20)
                      .r;
  r.orders[0].pallets = 15;
  kit::ListWin l = grid();
  std::vector<int> entries;
  rte_order_summary_fill(r, l, entries);
  // D (TTL), A: two deliveries and one pick-up, B: one delivery, LO, C: one pick-up, D (TTL).
  ASSERT_EQ(l.row_count(), 8);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(row_text(l, 0), "DI|D       |TTL|OUTBOUND  |   |   150|     |     |  1.5| |");
  EXPECT_EQ(l.cell(1, kOcSn), "01");
  EXPECT_EQ(l.cell(1, kOcLabel), "DEL");
  EXPECT_EQ(l.cell(2, kOcSn), "  ");  // the stop's further orders have rows of their own
  EXPECT_EQ(l.cell(2, kOcLabel), "DEL");
  EXPECT_EQ(l.cell(3, kOcLabel), "P/U");
  EXPECT_EQ(l.cell(3, kOcOrder), pad("O3", 10));
  EXPECT_EQ(entries[3], entry_of(r, "O3"));
  EXPECT_EQ(l.cell(4, kOcSn), "02");
  EXPECT_EQ(l.cell(4, kOcLabel), "DEL");
  EXPECT_EQ(l.cell(5, kOcSn), "LO");
  EXPECT_EQ(entries[5], -1);
  EXPECT_EQ(l.cell(6, kOcOrder), pad("O4", 10));
  EXPECT_EQ(row_text(l, 7), "RE|D       |TTL|BACKHAUL  |   |    20|     |     |     | |");
  // Rows are counted the same way where Add inserts its stops.
  EXPECT_EQ(rte_position_of_summary_row(r, 4), 2);
  EXPECT_EQ(rte_position_of_summary_row(r, 6), 4);

  RteOrderTotals t;
  rte_order_summary_init(r, t);
  EXPECT_EQ(t.weight, 200);
  EXPECT_EQ(t.pallets, 15);
  EXPECT_EQ(t.deliveries, 3);  // O1, O2 and the pick/drop O3
  EXPECT_EQ(t.pickups, 2);     // O3 and the backhaul O4

  // A middle stop without orders keeps a row; end stops without orders show no total line; a
  // route of one stop treats it as the last.
  RouteRecord bare = RouteBuilder("R2").stop("D").stop("A").stop("E").r;
  rte_order_summary_fill(bare, l, entries);
  ASSERT_EQ(l.row_count(), 3);
  EXPECT_EQ(row_text(l, 0), "DI|D       |   |          |   |      |     |     |     | |");
  EXPECT_EQ(l.cell(1, kOcSn), "01");
  EXPECT_EQ(l.cell(2, kOcLabel), "   ");
  RouteRecord one = RouteBuilder("R3").stop("D").r;
  rte_order_summary_fill(one, l, entries);
  ASSERT_EQ(l.row_count(), 1);
}

TEST(OrderSummaryRows, LeaveChecks) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r;
  struct Case {
    int selected;
    const char* code;
    int x, msg;
  } cases[] = {
      {-1, "  ", kOsmAdd, 7133},  {-1, "  ", kOsmDelete, 7134}, {-1, "  ", kOsmView, 7136},
      {-1, "  ", kRteExitOk, 0},  {0, "DI", kOsmAdd, 740},      {1, "01", kOsmAdd, 0},
      {0, "DI", kOsmDelete, 7135}, {0, "DE", kOsmView, 7135},   {3, "LO", kOsmSplit, 7135},
      {2, "RE", kOsmMove, 7135},  {1, "01", kOsmDelete, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rte_order_summary_leave_check(r, c.selected, c.code, c.x), c.msg) << c.selected << " " << c.x;
  // Add stops at 100 entries in use; a pick/drop order takes one like any other.
  RouteBuilder full("R2");
  full.stop("D").stop("A").stop("B").stop("D");
  for (int i = 0; i < 99; ++i) full.order("N" + std::to_string(i), 0, 1);
  EXPECT_EQ(rte_order_summary_leave_check(full.r, 1, "01", kOsmAdd), 0);
  full.order("PD", 1, 2);
  EXPECT_EQ(rte_order_summary_leave_check(full.r, 1, "01", kOsmAdd), 306);
  EXPECT_EQ(rte_order_summary_code(key::Alt('L')), kOsmSplit);
  EXPECT_EQ(rte_order_summary_code(key::Alt('M')), kOsmMove);
  EXPECT_EQ(rte_order_summary_code(12345), kOsmNoAction);
}

TEST(OrderSummaryRows, GridCheck) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1, 100).order("O2", 0, 1).r;
  RteOrderTotals t;
  rte_order_summary_init(r, t);
  const int o1 = entry_of(r, "O1");
  struct Case {
    int entry;
    const char* code;
    int col;
    const char* text;
    int msg;
    const char* shown;
  } cases[] = {
      {o1, "01", kOcWeight, "250", 0, "   250"},
      {o1, "01", kOcPallets, "12.5", 0, " 12.5"},
      {o1, "01", kOcOrder, "o2", 7202, nullptr},         // another entry's ID
      {o1, "01", kOcOrder, "o9", 0, "O9        "},
      {o1, "01", kOcSplit, "N", 0, " "},
      {o1, "01", kOcSplit, "S", 0, "S"},
      {-1, "02", kOcWeight, "5", 7139, "      "},        // a stop row without an order
      {-1, "02", kOcWeight, "0", 0, nullptr},
      {-1, "DI", kOcWeight, "5", 0, "      "},          // a total line takes nothing
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    text.resize(c.col == kOcOrder ? 10 : c.col == kOcWeight ? 6 : c.col == kOcSplit ? 1 : 5, ' ');
    EXPECT_EQ(fld_order_grid10_exit_check(r, c.entry, c.code, c.col, text, t), c.msg) << c.col << " " << c.text;
    if (c.shown != nullptr) {
      EXPECT_EQ(text, c.shown) << c.col << " " << c.text;
    }
  }
  const RouteOrderEntry& e = r.orders[o1];
  EXPECT_EQ(e.weight, 250);
  EXPECT_EQ(t.weight, 350);  // 100 to 250 raises the total by 150
  EXPECT_EQ(e.pallets, 125);
  EXPECT_EQ(t.pallets, 125);
  EXPECT_EQ(std::string(e.order_id, 10), pad("O9", 10));
  EXPECT_EQ(e.split_mark, 'S');
}

TEST(OrderSummaryRows, DeletingOrdersFreesTheStopsNoOrderUses) {
  // D, A, X, Y, B, D with a trailer dropped at B: O1 D->A, O2 X->Y, O3 D->B, O4 A->D.
  RouteRecord r = RouteBuilder("R1")
                      .stop("D")
                      .stop("A")
                      .stop("X")
                      .stop("Y")
                      .stop("B")
                      .stop("D")
                      .order("O1", 0, 1)
                      .order("O2", 2, 3)
                      .order("O3", 0, 4)
                      .order("O4", 1, 5)
                      .r;
  std::memcpy(r.trailers[0].trailer_id, "T1    ", 6);
  r.trailers[0].hook_slot = r.sequence[0];
  r.trailers[0].drop_slot = r.sequence[4];
  RteOrderTotals t;
  rte_order_summary_init(r, t);
  EXPECT_EQ(rte_order_kind(r, r.orders[entry_of(r, "O2")]), 'P');
  std::uint8_t flags[kRouteOrders] = {};
  flags[entry_of(r, "O1")] = flags[entry_of(r, "O2")] = flags[entry_of(r, "O3")] = 1;
  const int o2 = entry_of(r, "O2");
  bool stops_changed = false;
  EXPECT_EQ(rte_delete_order_entries(r, flags, t.deliveries, t.pickups, stops_changed), 3);
  EXPECT_TRUE(stops_changed);
  EXPECT_EQ(r.orders[o2].pickup_slot, 0xFF);
  // X and Y are gone; A stays for O4, B for the trailer dropped there.
  ASSERT_EQ(r.stop_count, 4);
  const char* want[] = {"D", "A", "B", "D"};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(std::string(r.stops[r.sequence[p]].location, 8), pad(want[p], 8)) << p;
  EXPECT_EQ(r.sequence[4], 0xFF);
  EXPECT_EQ(t.deliveries, 0);
  EXPECT_EQ(t.pickups, 1);
  EXPECT_TRUE(rte_pickups_before_deliveries(r));
}

// ---- The page in the editor ------------------------------------------------------------------

constexpr std::uint16_t kGreyPlus = 0x4E2B;

class OrderSummaryPage : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    edition_settings() = EditionSettings{};
    std::memcpy(env_state().env_dir, "C:\\", 3);
    ASSERT_NE(route_test::open_route_file(), nullptr);
    for (const char* id : {"D", "A", "B", "X", "Y"}) {
      LocationRecord l = route_test::location(id, id[0] == 'D' ? "DOM" : "CUS");
      ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0);
    }
    list_ = route_test::route_list(buffer_);
  }
  void TearDown() override {
    list_.reset();
    route_test::close_route_file();
    ui_test::Screen::TearDown();
  }
  static RouteRecord stored(const char* id) {
    RouteRecord r;
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.id, pad(id, 6).data(), 6);
    EXPECT_GT(rte_read_route(env_state().route_file, r, 6), 0);
    return r;
  }
  int edit(const char* id) {
    std::memset(&buffer_, ' ', sizeof buffer_);
    std::memcpy(buffer_.id, pad(id, 6).data(), 6);
    return rte_edit_route(*list_, kRtePageOrders);
  }
  std::unique_ptr<RecordList> list_;
  RouteRecord buffer_;
};

TEST_F(OrderSummaryPage, AddBothStopsNewThenDeleteTheMarkedPickDropOrder) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("B").stop("D").order("O1", 0, 1).order("O2", 0, 2).r;
  rte_save_route(env_state().route_file, r);
  ASSERT_EQ(stored("R1").stop_count, 4);
  // On B's row (row 2): Add N1, delivered at Y and picked up at X, both new stops.
  keys({key::Down, key::Down});
  keys({key::Alt('A')});
  type("n1");
  keys({key::Tab});
  type("y");
  keys({key::Tab, key::Tab, key::Tab, key::Space, key::Tab});  // Pick/Drop
  type("x");
  keys({key::Tab, key::Enter});
  // OK of the page saves (a key the grid ignores first, so the click finds the page's button).
  keys({kGreyPlus});
  click("   OK   ");
  EXPECT_EQ(edit("R1"), 1);
  EXPECT_TRUE(any_screen_has(" Route Order Summary "));
  EXPECT_TRUE(any_screen_has(" Add Order "));
  RouteRecord after = stored("R1");
  ASSERT_EQ(after.stop_count, 6);
  const char* want[] = {"D", "A", "X", "Y", "B", "D"};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(std::string(after.stops[after.sequence[p]].location, 8), pad(want[p], 8)) << p;

  // The new order's row (X's) marked and deleted: its entry is free and both stops are gone.
  forget_screens();
  const int n1 = entry_of(after, "N1");
  ASSERT_GE(n1, 0);
  keys({key::Down, key::Down});
  keys({key::Space});
  keys({key::Alt('D')});
  keys({key::Enter});  // OK of the NOTE box, which reads once more as it closes
  keys({kGreyPlus, kGreyPlus});
  click("   OK   ");
  EXPECT_EQ(edit("R1"), 1);
  EXPECT_TRUE(any_screen_has(message(7621)));
  const RouteRecord gone = stored("R1");
  EXPECT_EQ(gone.orders[n1].pickup_slot, 0xFF);
  ASSERT_EQ(gone.stop_count, 4);
  EXPECT_EQ(std::string(gone.stops[gone.sequence[2]].location, 8), pad("B", 8));
}

}  // namespace

namespace {

// Every button of the page shows the letter of the Alt key that presses it.
TEST_F(OrderSummaryPage, ButtonsLightTheLettersOfTheirAltKeys) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r;
  rte_save_route(env_state().route_file, r);
  const std::pair<std::string, std::string> buttons[] = {
      {"  Add  ", "A"},  {" Delete ", "D"}, {"  Move  ", "M"},     {"  Split  ", "l"},
      {"  Next  ", "N"}, {"  Prev  ", "v"}, {" Resources ", "e"}, {" Actual ", "c"}};
  std::vector<std::string> lit;
  kit::set_input_hook([&](const kit::Input&) {
    if (lit.empty())
      for (const auto& b : buttons) lit.push_back(kit::test::hot_letters(b.first));
    ui_test::play_next();
    return false;
  });
  keys({kGreyPlus});
  click(" Cancel ");
  edit("R1");
  ASSERT_EQ(lit.size(), std::size(buttons));
  for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], buttons[i].second) << buttons[i].first;
}

TEST_F(OrderSummaryPage, ARouteWithoutDispatchTimeGoesFromItsStopsToItsOrders) {
  RouteRecord r = RouteBuilder("R1").stop("D").stop("A").stop("D").order("O1", 0, 1).r;
  ASSERT_EQ(r.dispatch_time, -1);
  rte_save_route(env_state().route_file, r);
  keys({key::Alt('O'), kGreyPlus});
  click(" Cancel ");
  std::memset(&buffer_, ' ', sizeof buffer_);
  std::memcpy(buffer_.id, pad("R1", 6).data(), 6);
  EXPECT_EQ(rte_edit_route(*list_, kRtePageStops), 0);
  EXPECT_TRUE(any_screen_has(" Route Stop Summary "));
  EXPECT_TRUE(any_screen_has(" Route Order Summary "));
}

// Row 1 names the open route, and paging with Next names the next one.
TEST_F(OrderSummaryPage, RowOneShowsTheOpenRoutesId) {
  for (const char* id : {"R1", "R2"}) {
    RouteRecord r = RouteBuilder(id).stop("D").stop("A").stop("D").order("O1", 0, 1).r;
    rte_save_route(env_state().route_file, r);
  }
  keys({key::Alt('N'), kGreyPlus});
  click(" Cancel ");
  edit("R1");
  EXPECT_TRUE(any_screen_has("Route ID  R1    "));
  EXPECT_TRUE(any_screen_has("Route ID  R2    "));
}

}  // namespace
