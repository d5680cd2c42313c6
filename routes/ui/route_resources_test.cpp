/*
 * Checks the resources page's load and store without a form, then the trip actuals' store and
 * grid. The tests share a route whose layover sits between two regular stops, so that a stop's
 * number and its position differ. Rows are loaded, copied as the shown state, edited and stored,
 * in the order the page itself uses. The trip tests add the rule that a value can be stored even
 * though a message is returned for it.
 */
#include "routes/ui/route_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routes/route_test_util.h"
#include "routes/ui/trip_actuals.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;

// D -> A -> (layover) -> B -> D: four regular stops, numbered 0..3.
RouteRecord four_stops() {
  // The layover takes position 2 but no stop number, so B is number 2 at position 3 and the final
  // D is number 3 at position 4.
  return RouteBuilder("R1", 14002, 480).stop("D").stop("A", 30).stop("", 0, 0, 600, "LO").stop("B", 20).stop("D", 20).r;
}

// Fills the three texts a user can type; the location texts are left alone because the store does
// not read them.
void set_row(RteResourcesRows& rows, int i, const char* id, const char* hook, const char* drop) {
  std::memcpy(rows.trailers[i].id, pad(id, 6).data(), 6);
  std::memcpy(rows.trailers[i].hook, pad(hook, 2).data(), 2);
  std::memcpy(rows.trailers[i].drop, pad(drop, 2).data(), 2);
}

std::string text(const char* p, int n) { return std::string(p, std::size_t(n)); }

TEST(RouteResources, StopNumbersNameRegularStopsAndTheRouteEnds) {
  RouteRecord r = four_stops();
  RteResourcesRows rows;
  rte_resources_load(r, rows);
  // Copied before the rows are edited, since the store compares the two to see which stop numbers
  // were altered.
  const RteResourcesRows loaded = rows;
  set_row(rows, 0, "T1", "", "");      // blank: first and last stop
  set_row(rows, 1, "T2", "DI", "RE");  // the same by name
  set_row(rows, 2, "T3", "01", "02");  // A to B
  set_row(rows, 3, "T4", "0", "0");    // a lone 0 names the ends too
  // "3" and "03" name the same stop, and hooking and dropping at one stop is allowed.
  set_row(rows, 4, "T5", "3", "03");
  ASSERT_EQ(rte_resources_store(rows, loaded, r).message, 0);
  // B is taken from position 3, because position 2 holds the layover.
  const std::uint8_t first = r.sequence[0], a = r.sequence[1], b = r.sequence[3], last = r.sequence[4];
  const std::uint8_t expect[5][2] = {{first, last}, {first, last}, {a, b}, {first, last}, {last, last}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(text(r.trailers[i].trailer_id, 6), pad("T" + std::to_string(i + 1), 6));
    EXPECT_EQ(r.trailers[i].hook_slot, expect[i][0]) << i;
    EXPECT_EQ(r.trailers[i].drop_slot, expect[i][1]) << i;
  }
  // The sixth row was left blank, so its trailer must carry the free marker.
  EXPECT_EQ(static_cast<std::uint8_t>(r.trailers[5].trailer_id[0]), 0xFF);

  // Shown back: the first stop as DI, the last as RE, the others by number with their IDs.
  rte_resources_load(r, rows);
  // The number comes back with two digits, derived from the slot and not from the typed text.
  EXPECT_EQ(text(rows.trailers[2].hook, 2), "01");
  EXPECT_EQ(text(rows.trailers[2].hook_location, 8), pad("A", 8));
  EXPECT_EQ(text(rows.trailers[2].drop, 2), "02");
  EXPECT_EQ(text(rows.trailers[0].hook, 2), "DI");
  EXPECT_EQ(text(rows.trailers[0].drop, 2), "RE");
  EXPECT_EQ(text(rows.trailers[5].id, 6), "      ");
}

TEST(RouteResources, RefusalsStopAtTheFailingRowWithTheCursorOnIt) {
  RouteRecord r = four_stops();
  RteResourcesRows rows;
  rte_resources_load(r, rows);
  const RteResourcesRows loaded = rows;
  // An expected message of 0 stands for "some message, whichever the parser gives". In the last
  // case stop 02 is B at position 3 and stop 01 is A at position 1, so the drop comes before the
  // hook.
  struct Case {
    const char *id, *hook, *drop;
    std::int16_t message;
    RteResourcesColumn column;
  } cases[] = {
      {"", "01", "", kRteMsgTrailerNoId, RteResourcesColumn::Id},
      {"", "", "02", kRteMsgTrailerNoId, RteResourcesColumn::Id},
      {"T9", "04", "", 509, RteResourcesColumn::Hook},  // four regular stops: 0..3
      {"T9", "", "X1", 0, RteResourcesColumn::Drop},    // not a number: the parser's message
      {"T9", "02", "01", kRteMsgDropBeforeHook, RteResourcesColumn::Drop},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, because a refused store leaves the earlier rows stored.
    RouteRecord copy = r;
    RteResourcesRows typed = rows;
    // Row 0 is valid, which puts the refusal at row 1 and shows that the store worked through the
    // rows in order.
    set_row(typed, 0, "T0", "", "");
    set_row(typed, 1, c.id, c.hook, c.drop);
    const RteResourcesError e = rte_resources_store(typed, loaded, copy);
    if (c.message != 0) EXPECT_EQ(e.message, c.message) << c.id << c.hook << c.drop;
    else EXPECT_NE(e.message, 0) << c.drop;
    EXPECT_EQ(e.row, 1);
    EXPECT_EQ(int(e.column), int(c.column));
    // The row before the refusal is already stored.
    EXPECT_EQ(text(copy.trailers[0].trailer_id, 6), pad("T0", 6));
  }
}

TEST(RouteResources, AClearedRowFreesItsSlotAndAnUnchangedRowKeepsItsSlots) {
  RouteRecord r = four_stops();
  for (int i = 0; i < 4; ++i) {
    std::memcpy(r.trailers[i].trailer_id, pad("T" + std::to_string(i), 6).data(), 6);
    r.trailers[i].hook_slot = r.sequence[0];
    r.trailers[i].drop_slot = r.sequence[4];
  }
  // The slot is in the sequence but is not an "S " stop, so no number can stand for it and the row
  // shows "--".
  r.trailers[3].drop_slot = r.sequence[2];  // dropped at the layover: no regular stop
  RteResourcesRows rows;
  rte_resources_load(r, rows);
  EXPECT_EQ(text(rows.trailers[3].drop, 2), "--");
  const RteResourcesRows loaded = rows;
  // All three texts are cleared; leaving DI or RE beside a blank ID would be refused.
  set_row(rows, 2, "", "", "");
  std::memcpy(rows.trailers[3].id, pad("T33", 6).data(), 6);  // only the ID changes
  ASSERT_EQ(rte_resources_store(rows, loaded, r).message, 0);
  const std::uint8_t free_slot[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The ID and both slots must be 0xFF, not merely the first byte that marks the trailer as free.
  EXPECT_EQ(std::memcmp(&r.trailers[2], free_slot, 12), 0);
  EXPECT_EQ(text(r.trailers[1].trailer_id, 6), pad("T1", 6));
  EXPECT_EQ(text(r.trailers[3].trailer_id, 6), pad("T33", 6));
  // "--" equals the text that was shown, so it is never parsed and the layover's slot survives the
  // new ID.
  EXPECT_EQ(r.trailers[3].drop_slot, r.sequence[2]);
}

// ---- Actual trip information ------------------------------------------------------------------

TEST(TripActuals, DatesOdometersAndQuantitiesAreStoredThenTested) {
  RouteRecord r = four_stops();
  // Goes from a position through the sequence to the stop: slot(2) is the layover and slot(3) is
  // B.
  auto slot = [&r](int p) -> StopSlot& { return r.stops[r.sequence[p]]; };
  // The cases run in order on one route and each builds on the values stored before it, so moving
  // one changes what later ones are compared with. A result of -1 accepts any message.
  struct Case {
    int row, col;
    const char* text;
    int result;
  } cases[] = {
      {1, kTripDate, "        ", 0},         // a stop without a date is never refused
      {2, kTripDate, "01/10/26", 0},         // the previous stop has no date
      {3, kTripDate, "01/09/26", 546},       // before the layover's date
      {4, kTripDate, "        ", 0},
      {1, kTripOdometer, "120.5", 0},
      {2, kTripOdometer, "100", 0},          // lower, but at a layover
      {3, kTripOdometer, "150", 0},
      {4, kTripOdometer, "0", 0},            // 0 after any reading
      {4, kTripOdometer, "140", 547},        // lower at a regular stop
      {1, kTripDelivered, "65000", 0},
      {1, kTripPickedUp, "65001", 509},
      {1, kTripArrival, "09:15", 0},
      {1, kTripDeparture, "25:00", -1},      // the time parser's own message
  };
  for (const Case& c : cases) {
    const int st = rte_trip_actuals_store(r, c.row, c.col, c.text);
    if (c.result < 0) EXPECT_NE(st, 0) << c.row << " " << c.text;
    else EXPECT_EQ(st, c.result) << c.row << " " << c.text;
  }
  // A blank date is stored as INT16_MIN, apart from any real day.
  EXPECT_EQ(slot(1).actual_date, INT16_MIN);
  EXPECT_EQ(slot(3).actual_date + 1, slot(2).actual_date);  // a refused value stays stored
  // Odometers are held in tenths: "120.5" is stored as 1205.
  EXPECT_EQ(slot(1).actual_odometer, 1205);
  EXPECT_EQ(slot(2).actual_odometer, 1000);
  // The reading of 140 drew message 547 and is stored all the same, replacing the 0 before it.
  EXPECT_EQ(slot(4).actual_odometer, 1400);
  EXPECT_EQ(slot(1).actual_delivered, 65000);
  // 65001 is one above the accepted 65000, and it too stays stored after its message.
  EXPECT_EQ(slot(1).actual_picked_up, 65001);
  // Times are minutes after midnight: 9 * 60 + 15 = 555.
  EXPECT_EQ(slot(1).actual_arrival, 555);
}

TEST(TripActuals, TheGridHasOneRowPerPositionAndDropsLeftoverRows) {
  RouteBuilder big("R2", 14002, 480);
  big.stop("D");
  // Start, 18 stops, a break and the end make 21 positions: C0 to C17 take 1 to 18, the break 19
  // and the end 20. Row 3 is therefore C2.
  for (int i = 0; i < 18; ++i) big.stop("C" + std::to_string(i), 10);
  big.stop("", 0, 0, 30, "BR").stop("D", 10);
  kit::ListWin grid({kit::ListColumn{0, 2}, kit::ListColumn{3, 24}, kit::ListColumn{28, 8}, kit::ListColumn{37, 5},
                     kit::ListColumn{43, 5}, kit::ListColumn{50, 8}, kit::ListColumn{59, 5}, kit::ListColumn{67, 5}},
                    16, 73);
  rte_trip_actuals_fill(big.r, grid);
  ASSERT_EQ(grid.row_count(), 21);
  EXPECT_EQ(grid.cell(0, kTripCode), "DI");
  EXPECT_EQ(grid.cell(3, kTripCode), "03");
  EXPECT_EQ(grid.cell(19, kTripCode), "BR");
  EXPECT_EQ(grid.cell(3, kTripLocation), pad("C2", 24));  // no such location: its ID
  EXPECT_EQ(grid.cell(3, kTripDate), "        ");
  // Filling the same grid from the shorter route must leave 5 of the 21 rows; the layover has a
  // row of its own here.
  rte_trip_actuals_fill(four_stops(), grid);
  EXPECT_EQ(grid.row_count(), 5);
}

}  // namespace
