#include "routes/ui/route_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locations/ui/ui_test_util.h"
#include "platform/kit/kit_test_util.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "routes/route_test_util.h"
#include "routes/ui/net_change.h"
#include "routes/ui/route_detail.h"
#include "routes/ui/route_info.h"
#include "routes/ui/route_list.h"
#include "routes/ui/route_totals.h"
#include "routes/ui/stop_summary.h"
#include "schedule/route_save.h"
#include "shell/fil_copy.h"
#include "schedule/sch_state.h"
#include "schedule/sch_test_util.h"

namespace {

using route_test::pad;
using route_test::RouteBuilder;
using ui_test::click;
using ui_test::keys;
using ui_test::type;

constexpr std::int16_t kMonday = 14002;

// ---- Early/late text and window status -------------------------------------------------------

struct Windows {
  std::vector<ArrivalInterval> nodes;
  explicit Windows(std::initializer_list<std::array<int, 4>> w) {
    for (const auto& x : w) {
      ArrivalInterval a;
      a.lo = std::int16_t(x[0]), a.hi = std::int16_t(x[1]), a.before = std::int16_t(x[2]), a.after = std::int16_t(x[3]);
      nodes.push_back(a);
    }
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
  }
  const ArrivalInterval* head() const { return nodes.empty() ? nullptr : &nodes[0]; }
};

std::string early_late(const Windows& w, int minute) {
  char out[7];
  stp_early_late_text(w.head(), minute, out);
  return out;
}

TEST(StopWindows, EarlyLateTextAndStatus) {
  const Windows none({});
  EXPECT_EQ(early_late(none, 600), "NO WIN");
  EXPECT_EQ(stp_window_status(none.head(), 600), 0);

  const Windows one({{540, 600, 15, 10}});
  EXPECT_EQ(early_late(one, 560), "      ");
  EXPECT_EQ(stp_window_status(one.head(), 560), 0);
  EXPECT_EQ(early_late(one, 530), "  :10E");
  EXPECT_EQ(stp_window_status(one.head(), 530), 1);  // inside the soft margin before
  EXPECT_EQ(stp_window_status(one.head(), 524), 2);
  EXPECT_EQ(stp_window_status(one.head(), 610), 1);
  EXPECT_EQ(stp_window_status(one.head(), 611), 2);
  EXPECT_EQ(early_late(one, 700), " 1:40L");

  // Early by 10 for the later window and late by 10 for the earlier one: late wins the tie.
  const Windows two({{480, 500, 0, 0}, {520, 560, 0, 0}});
  EXPECT_EQ(early_late(two, 510), "  :10L");
  EXPECT_EQ(early_late(two, 512), "  :08E");
}

// ---- The screens -----------------------------------------------------------------------------

void put_location(const LocationRecord& l) {
  LocationRecord copy = l;
  ASSERT_EQ(rec_access('l', 'w', env_state().file, &copy, 9, 0), 0);
}

class RouteScreens : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    std::memcpy(env_state().env_dir, "C:\\", 3);
    ASSERT_NE(route_test::open_route_file(), nullptr);
    sch_state().hooks = SchHooks{};
    // Every leg takes 40 minutes and 10.0 miles.
    sch_test::even_legs();
    sch_work_reset();
    sch_read_router_request();
    put_location(route_test::location("D", "DOM"));
    LocationRecord a = route_test::location("A");
    std::memcpy(a.identifier, pad("ALPHA FOODS", 24).data(), 24);
    route_test::window(a, 0, 0, 540, 600, "XXXXXXX", 15, 15);
    put_location(a);
    LocationRecord b = route_test::location("B");
    std::memcpy(b.identifier, pad("BETA MARKET", 24).data(), 24);
    put_location(b);
    list_ = route_test::route_list(buffer_);
  }
  void TearDown() override {
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    list_.reset();
    route_test::close_route_file();
    ui_test::Screen::TearDown();
  }
  static KeyedFile* file() { return env_state().route_file; }
  // Saves a route with a member record, as the desk keeps them.
  static void save(const RouteRecord& r) {
    RouteMemberRecord m;
    std::memset(&m, ' ', sizeof m);
    m.kind = 'm';
    std::memcpy(m.route_id, r.id, 6);
    m.status = 'P';
    ASSERT_EQ(rec_access('m', 'w', file(), &m, 7, 0), 0);
    ASSERT_EQ(rte_save_route(file(), r), 0);
  }
  struct Stored {
    RouteRecord route;
    RouteMemberRecord member;
  };
  static Stored stored(const std::string& id) {
    Stored s;
    std::memset(&s, ' ', sizeof s);
    std::memcpy(s.route.id, pad(id, 6).data(), 6);
    EXPECT_GT(rec_access('r', 'r', file(), &s.route, 6, 6), 0);
    s.member.kind = 'm';
    std::memcpy(s.member.route_id, pad(id, 6).data(), 6);
    EXPECT_GT(rec_access('m', 'r', file(), &s.member, 7, 7), 0);
    return s;
  }
  static bool same(const Stored& a, const Stored& b) {
    return std::memcmp(&a.route, &b.route, sizeof a.route) == 0 && std::memcmp(&a.member, &b.member, sizeof a.member) == 0;
  }
  // D -> A -> D on Monday 08:30, 15 minutes to A.
  static RouteRecord d_a_d(const std::string& id = "R1") {
    return RouteBuilder(id, kMonday, 510).stop("D").stop("A", 15, 0, 20, "S ", 123).stop("D", 25, 0, 0, "S ", 150).r;
  }
  // The program's route list as the desk holds it, over its own route buffer.
  static std::unique_ptr<RecordList> program_route_list(RouteRecord& work) {
    auto global = app_new_record_list('r', 6, 0, file(), 1500);
    std::memset(&work, ' ', sizeof work);
    global->record = &work;
    global->key = reinterpret_cast<char*>(&work);
    return global;
  }
  int edit(const std::string& id) {
    std::memset(&buffer_, ' ', sizeof buffer_);
    std::memcpy(buffer_.id, pad(id, 6).data(), 6);
    return rte_edit_route(*list_, kRtePageStops);
  }
  std::unique_ptr<RecordList> list_;
  RouteRecord buffer_;
};

TEST_F(RouteScreens, StopRowsShowTheSoftMarkAndEarlyLateText) {
  RouteRecord r = d_a_d();
  kit::ListWin list(std::vector<kit::ListColumn>(11), 16, 76);
  for (auto& c : list.columns) c.width = 6;
  list.columns[1].width = 24;
  list.columns[2].width = list.columns[4].width = 1;
  list.columns[0].width = 2;
  list.columns[3].width = list.columns[6].width = list.columns[7].width = list.columns[8].width = list.columns[9].width = 5;
  rte_fill_stop_rows(r, list);
  ASSERT_EQ(list.row_count(), 3);
  EXPECT_EQ(list.cell(0, 0), "DI");
  EXPECT_EQ(list.cell(1, 0), "01");
  EXPECT_EQ(list.cell(1, 1).substr(0, 11), "ALPHA FOODS");
  EXPECT_EQ(list.cell(1, 2), "S");  // 08:45, in the 15 minutes before 09:00
  EXPECT_EQ(list.cell(1, 3), "08:45");
  EXPECT_EQ(list.cell(1, 5), "  :15E");
  EXPECT_EQ(r.stops[r.sequence[1]].window_mark, 'S');
  EXPECT_EQ(list.cell(1, 10), "  12.3");

  // Without a dispatch time the minutes show, the times and marks do not.
  RouteRecord untimed = d_a_d();
  untimed.dispatch_time = -1;
  rte_fill_stop_rows(untimed, list);
  EXPECT_EQ(list.cell(1, 3), "     ");
  EXPECT_EQ(list.cell(1, 2), " ");
  EXPECT_EQ(list.cell(1, 6), "  :15");
}

TEST_F(RouteScreens, GridCheckStoresAllowedValuesAndRefusesTheOthers) {
  RouteRecord r = RouteBuilder("R1", kMonday, 480)
                      .stop("D")
                      .stop("A", 30, 0, 20)
                      .stop("", 0, 0, 600, "LO")
                      .stop("B", 40, 5, 10)
                      .stop("D", 20)
                      .r;
  RouteSummaryTotals t;
  rte_fill_summary_totals(r, t);
  EXPECT_EQ(t.drive, 90);
  EXPECT_EQ(t.off_duty, 600);
  struct Case {
    int row, col;
    const char* text;
    int result;
  } cases[] = {
      {2, 6, "0:10", 7720},   // drive on a layover
      {2, 6, "0", 0},         // 0 where a column is not allowed changes nothing
      {1, 8, "0:05", 0},      // wait on a stop
      {2, 8, "0:05", 7722},   // wait on a layover
      {2, 9, "0:05", 7723},   // service on a layover
      {1, 7, "0:05", 7721},   // off-duty on a stop
      {1, 10, "6553.6", 509}, // more than the 16-bit tenths hold: refused, not wrapped
      {1, 10, "6553.5", 0},
      {1, 6, "1:00", 0},
      {2, 7, "9:00", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fld_order_grid11_exit_check(r, c.row, c.col, c.text, t), c.result) << c.row << "," << c.col << " " << c.text;
  const StopSlot& a = r.stops[r.sequence[1]];
  EXPECT_EQ(a.wait_minutes, 5);
  EXPECT_EQ(a.drive_minutes, 60);
  EXPECT_EQ(a.distance, 65535);
  EXPECT_EQ(r.stops[r.sequence[2]].stop_minutes, 540);
  // Totals follow every store.
  EXPECT_EQ(t.drive, 120);
  EXPECT_EQ(t.wait, 10);
  EXPECT_EQ(t.off_duty, 540);
  EXPECT_EQ(t.distance, 65535);
}

TEST_F(RouteScreens, LayoverAtALocationSplitsIntoServiceAndOffDuty) {
  LocationRecord l = route_test::location("L");
  put_location(l);
  RouteRecord r = RouteBuilder("R1", kMonday, 480).stop("D").stop("L", 30, 0, 300, "LU").stop("D", 20).r;
  RouteSummaryTotals t;
  rte_fill_summary_totals(r, t);
  std::int32_t minutes = 300, fixed = 0, excess = 0;
  rte_split_stop_time(r.stops[r.sequence[1]], minutes, fixed, excess, 0);
  EXPECT_EQ(t.service, fixed);
  EXPECT_EQ(t.off_duty, excess);
  // Off-duty typed on the row keeps the fixed part and takes the typed excess.
  EXPECT_EQ(fld_order_grid11_exit_check(r, 1, 7, "2:00", t), 0);
  EXPECT_EQ(r.stops[r.sequence[1]].stop_minutes, fixed + 120);
  EXPECT_EQ(t.service + t.off_duty, fixed + 120);
}

TEST_F(RouteScreens, CancelPutsBackWhatTheHeaderWroteAndOkWithoutChangesWritesNothing) {
  save(d_a_d("R1"));
  const Stored before = stored("R1");
  // Change the class, let Net Change write the header at once, then Cancel.
  keys({key::ShiftTab, key::ShiftTab, key::ShiftTab});
  type("2");
  click(" Net Change ");
  click("   OK   ");
  click(" Cancel ");
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_TRUE(any_screen_has(" Route Stop Summary "));
  EXPECT_TRUE(any_screen_has("Net Change Information for Route:  R1"));
  EXPECT_TRUE(same(stored("R1"), before));

  // OK without a change writes nothing at all.
  const KfChangeStamp stamp = kf_change_stamp(file());
  click("   OK   ");
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_EQ(kf_change_stamp(file()), stamp);

  // The class changed and OK: stored with its member record.
  keys({key::ShiftTab, key::ShiftTab, key::ShiftTab});
  type("3");
  click("   OK   ");
  EXPECT_EQ(edit("R1"), 0);
  const Stored after = stored("R1");
  EXPECT_EQ(after.route.route_class, '3');
  EXPECT_EQ(after.member.route_class, '3');
}

// Cancel undoes only what the current route's pages wrote since its last saving exit: a route
// left with Next stays as it was saved.
TEST_F(RouteScreens, CancelAfterNextLeavesTheRouteSavedBeforeIt) {
  save(d_a_d("R1"));
  save(d_a_d("R2"));
  // R1's class changed, then Next (a saving exit) to R2, whose class is changed and written at
  // once by Net Change, then Cancel.
  keys({key::ShiftTab, key::ShiftTab, key::ShiftTab});
  type("2");
  keys({key::Alt('N'), key::F(12), key::ShiftTab, key::ShiftTab, key::ShiftTab});
  type("4");
  click(" Net Change ");
  keys({key::Enter});
  click(" Cancel ");
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_TRUE(any_screen_has("Net Change Information for Route:  R2"));
  EXPECT_EQ(stored("R1").route.route_class, '2');
  EXPECT_EQ(stored("R2").route.route_class, d_a_d("R2").route_class);
}

// A move of orders is written at once: Cancel afterwards puts neither route back, so the order
// moved into a new route never stands in both.
TEST_F(RouteScreens, CancelAfterAMoveIntoANewRouteLeavesTheOrderInOneRoute) {
  save(RouteBuilder("R1", kMonday, 510).stop("D").stop("A", 15, 0, 20).stop("D", 25).order("O1", 0, 1).r);
  // The Order Summary, O1's row marked, Move to the new R9: Execute, the dialog left; then
  // Cancel.
  keys({key::Alt('O'), key::F(12), key::Down, key::Space, key::Alt('M'), key::F(12)});
  type("r9");
  keys({key::Alt('X'), key::F(12), key::Esc, key::F(12)});
  click(" Cancel ");
  edit("R1");
  EXPECT_TRUE(any_screen_has("Number of Records Moved   1"));
  const auto route = [](const char* id) {
    RouteRecord r;
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.id, pad(id, 6).data(), 6);
    EXPECT_GT(rec_access('r', 'r', file(), &r, 6, 6), 0) << id;
    return r;
  };
  EXPECT_EQ(rte_find_order_entry(pad("O1", 10).data(), route("R9")), 0);
  EXPECT_EQ(rte_find_order_entry(pad("O1", 10).data(), route("R1")), -1);
}

TEST_F(RouteScreens, RecalcAfterAChangedMinuteSavesWhatTheRecalculationGives) {
  save(d_a_d("R1"));
  // The list opens on the first row's Drive cell: go to A's row and type a new drive time.
  keys({key::Down});
  type("0:45");
  keys({key::Tab});
  click(" ReCalc ");
  click("   OK   ");
  EXPECT_EQ(edit("R1"), 0);

  RouteRecord expect = d_a_d("R1");
  expect.stops[expect.sequence[1]].drive_minutes = 45;
  EXPECT_EQ(rte_recalc_route(expect), 0);
  const Stored s = stored("R1");
  ASSERT_EQ(s.route.stop_count, expect.stop_count);
  for (int p = 0; p < expect.stop_count; ++p) {
    const StopSlot &a = s.route.stops[s.route.sequence[p]], &b = expect.stops[expect.sequence[p]];
    EXPECT_EQ(a.drive_minutes, b.drive_minutes) << p;
    EXPECT_EQ(a.wait_minutes, b.wait_minutes) << p;
    EXPECT_EQ(a.stop_minutes, b.stop_minutes) << p;
    EXPECT_EQ(a.distance, b.distance) << p;
  }
  EXPECT_EQ(s.route.stops[s.route.sequence[1]].drive_minutes, 40);
  // The page shows the recalculated legs and totals: two legs of 40 minutes and 10.0 miles.
  const std::string after = last_screen_with(" Route Stop Summary ");
  EXPECT_NE(after.find("   :40"), std::string::npos);
  EXPECT_NE(after.find("  20.0"), std::string::npos);
}

TEST_F(RouteScreens, RouteListOpensTheEditorOnTheRowAndCopiesMarksBack) {
  save(d_a_d("R1"));
  save(d_a_d("R2"));
  RouteRecord work;
  auto global = program_route_list(work);
  // F12 (taken by no form) lets the editor show before its Cancel is looked for.
  keys({key::Down, key::Enter, key::F(12)});
  click(" Cancel ");
  keys({key::Space});
  click("   OK   ");
  EXPECT_EQ(rte_route_list(*global), 1);
  EXPECT_TRUE(any_screen_has(" Route List "));
  const std::string editor = screen_with(" Route Stop Summary ");
  EXPECT_NE(editor.find("R2"), std::string::npos);
  EXPECT_EQ(global->ids_used, 6);
  EXPECT_EQ(std::string(global->ids, 6), "R1    ");  // the list comes back on its first row
}

// Browsing the file, the global array holds the routes the map plots (its all-routes build):
// they are no marks. Delete asks about the row under the cursor by its display ID (a route with
// no alternate ID by its own), and the map's array is left as it was.
TEST_F(RouteScreens, RouteListDeleteWithoutMarksAsksAboutTheRowOnly) {
  save(d_a_d("R1"));
  save(d_a_d("R2"));
  save(d_a_d("R3"));
  RouteRecord work;
  auto global = program_route_list(work);
  std::memcpy(global->ids, "R1    R2    R3    ", 18);
  global->ids_used = 18;
  ASSERT_EQ(global->mode, kListBrowse);
  keys({key::Down, key::Alt('D'), key::Enter, key::Esc});  // R2, Yes
  EXPECT_EQ(rte_route_list(*global), 1);
  EXPECT_TRUE(any_screen_has("Delete ID #R2?"));
  EXPECT_FALSE(any_screen_has(message(kFilDeleteAll)));
  RouteRecord r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, "R1    ", 6);
  EXPECT_GT(rec_access('r', 'r', file(), &r, 6, 6), 0);
  std::memcpy(r.id, "R2    ", 6);
  EXPECT_EQ(rec_access('r', 'r', file(), &r, 6, 6), 0);
  std::memcpy(r.id, "R3    ", 6);
  EXPECT_GT(rec_access('r', 'r', file(), &r, 6, 6), 0);
  EXPECT_EQ(global->mode, kListBrowse);
  EXPECT_EQ(std::string(global->ids, std::size_t(global->ids_used)), "R1    R2    R3    ");
}

// Every button of the list shows the letter of the Alt key that presses it.
TEST_F(RouteScreens, RouteListButtonsLightTheLettersOfTheirAltKeys) {
  save(d_a_d("R1"));
  RouteRecord work;
  auto global = program_route_list(work);
  const std::pair<std::string, std::string> buttons[] = {
      {"  Add   ", "A"}, {"  Copy  ", "C"}, {" Delete ", "D"}, {"  Find  ", "F"}, {"  Mark  ", "M"},
      {" Rename ", "n"}, {" Totals ", "T"}, {" Copy Order ", "O"}, {" Reports ", "p"}};
  std::vector<std::string> lit;
  kit::set_input_hook([&](const kit::Input&) {
    if (lit.empty())
      for (const auto& b : buttons) lit.push_back(kit::test::hot_letters(b.first));
    ui_test::play_next();
    return false;
  });
  keys({key::Esc});
  rte_route_list(*global);
  ASSERT_EQ(lit.size(), std::size(buttons));
  for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], buttons[i].second) << buttons[i].first;
}

TEST_F(RouteScreens, SequencingFlipsAddsAndCancelPutsTheRouteBack) {
  save(RouteBuilder("R1", kMonday, 480).stop("D").stop("A", 30, 0, 20).stop("B", 20, 0, 10).stop("D", 25).r);
  const Stored before = stored("R1");
  // Sequence, Flip (B before A), then Add a break in front of the selected row, OK.
  click(" Sequence ");
  keys({key::F(12)});
  click("  Flip  ");
  keys({key::F(12), key::Down, key::Down});
  click("  Add  ");
  keys({key::F(12), key::Tab, key::Tab, key::Space});  // past the ID to the Break button
  click("   OK   ");
  keys({key::F(12)});
  click("   OK   ");
  keys({key::F(12)});
  click(" Cancel ");
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_TRUE(any_screen_has(" Route Stop Sequencing "));
  const std::string seq = last_screen_with(" Route Stop Sequencing ");
  EXPECT_NE(seq.find("BR"), std::string::npos);
  // Cancel of the editor puts back what sequencing wrote.
  EXPECT_TRUE(same(stored("R1"), before));

  // The same with OK of the editor: the flipped route with its break is stored.
  click(" Sequence ");
  keys({key::F(12)});
  click("  Flip  ");
  keys({key::F(12)});
  click("   OK   ");
  keys({key::F(12), key::F(3)});  // F3: OK of the Stop Summary
  EXPECT_EQ(edit("R1"), 1);         // the stops changed: the map is to show them again
  const Stored after = stored("R1");
  ASSERT_EQ(after.route.stop_count, 4);
  EXPECT_EQ(after.route.stops[after.route.sequence[1]].location[0], 'B');
  EXPECT_EQ(after.route.stops[after.route.sequence[2]].location[0], 'A');
}

// Add asks for the kind of stop with three buttons of one group, each with its prompt; List
// shows the environment's locations under the environment's name.
TEST_F(RouteScreens, SequencingAddListsTheEnvironmentsLocationsAndAddsALayover) {
  save(RouteBuilder("R1", kMonday, 480).stop("D").stop("A", 30, 0, 20).stop("D", 25).r);
  std::memcpy(env_state().env_name, "WEEK1   ", 8);
  click(" Sequence ");
  keys({key::F(12), key::Down});
  click("  Add  ");
  keys({key::F(12), key::Alt('L'), key::Esc, key::F(12), key::Tab, key::Tab, key::Tab, key::Space});
  click("   OK   ");
  keys({key::F(12)});
  click("   OK   ");
  keys({key::F(12)});
  click(" Cancel ");
  edit("R1");
  const std::string input = screen_with(" Input Request ");
  EXPECT_NE(input.find(") Location ID"), std::string::npos) << input;
  EXPECT_NE(input.find("( ) Break"), std::string::npos) << input;
  EXPECT_NE(input.find("( ) Layover"), std::string::npos) << input;
  EXPECT_TRUE(any_screen_has("Locations of WEEK1"));
  EXPECT_FALSE(any_screen_has(message(8590)));
  EXPECT_TRUE(any_screen_has("Add a Layover to the Route"));
  const std::string seq = last_screen_with(" Route Stop Sequencing ");
  EXPECT_NE(seq.find("LO"), std::string::npos) << seq;
}

TEST_F(RouteScreens, ResourcesAndActualPagesEditTheWorkingCopy) {
  save(d_a_d("R1"));
  // Resources (Alt-E): a trailer with no stop numbers rides from the first stop to the last.
  keys({0x1200});
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab});
  type("TR1");
  // Actual (Alt-C): A's odometer reading.
  keys({0x2E00});
  keys({key::Down, key::Tab, key::Tab, key::Tab});
  type("123.4");
  click("   OK   ");
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_TRUE(any_screen_has(" Resources "));
  EXPECT_TRUE(any_screen_has(" Actual Trip Information ")) << last_screen_with(" Actual Trip Information ");
  const Stored s = stored("R1");
  EXPECT_EQ(std::string(s.route.trailers[0].trailer_id, 6), "TR1   ");
  EXPECT_EQ(s.route.trailers[0].hook_slot, s.route.sequence[0]);
  EXPECT_EQ(s.route.trailers[0].drop_slot, s.route.sequence[2]);
  EXPECT_EQ(s.route.stops[s.route.sequence[1]].actual_odometer, 1234);

  // A refused trailer row keeps the page open; Esc leaves it and Cancel puts the route back.
  const Stored before = stored("R1");
  keys({0x1200});
  keys({key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab, key::Tab});
  type("T2");
  keys({key::Tab});
  type("09");
  click("   OK   ");
  keys({key::Esc});
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_TRUE(any_screen_has("The value is too large.")) << last_screen_with(" Resources ");
  EXPECT_TRUE(same(stored("R1"), before));
}

TEST_F(RouteScreens, RouteDetailAndRouteTotalsWindows) {
  // The domicile has no windows and its type no template location: Route Detail says so.
  keys({key::Enter});
  rte_route_detail(d_a_d());
  EXPECT_TRUE(any_screen_has("Default locations on this route have been deleted!"));

  LocationRecord d = route_test::location("D", "DOM");
  route_test::window(d, 0, 0, 0, 1439);
  put_location(d);
  sch_work_reset();
  click("  OK  ");
  rte_route_detail(d_a_d());
  const std::string chart = last_screen_with(" Route Detail ");
  EXPECT_NE(chart.find("Route: R1"), std::string::npos);
  EXPECT_NE(chart.find("01  8:45 ALPHA FOODS"), std::string::npos) << chart;

  save(d_a_d("R1"));
  save(d_a_d("R2"));
  click("   OK   ");
  rte_route_totals(*list_);
  const std::string totals = last_screen_with(" Route Totals ");
  EXPECT_NE(totals.find("Routes        2"), std::string::npos) << totals;
  EXPECT_NE(totals.find("Drive Time     1:20"), std::string::npos) << totals;
}

TEST_F(RouteScreens, StopInfoOfAMoveWritesTheCopyAndReadsBackWhatTheEditorLeft) {
  save(d_a_d("R1"));
  RouteRecord work = d_a_d("R1");
  work.stops[work.sequence[1]].wait_minutes = 33;
  keys({key::Esc});
  EXPECT_EQ(rte_edit_changed_routes(work, "R1    ", 1), kNetReject);
  EXPECT_TRUE(any_screen_has(" Route Stop Summary "));
  EXPECT_EQ(stored("R1").route.stops[work.sequence[1]].wait_minutes, 33);  // written for the editor
  EXPECT_EQ(work.stops[work.sequence[1]].wait_minutes, 33);

  RouteRecord other = d_a_d("R2");
  save(other);
  click("   OK   ");
  EXPECT_EQ(stp_edit_moved_routes(work, other), kNetAccept);
  EXPECT_EQ(std::string(other.id, 6), "R2    ");
}

TEST_F(RouteScreens, ARefusedHeaderKeepsThePageWithItsMessageShown) {
  save(d_a_d("R1"));
  const Stored before = stored("R1");
  // The dispatch date, five fields before the stops: month 13.
  keys({key::ShiftTab, key::ShiftTab, key::ShiftTab, key::ShiftTab, key::ShiftTab});
  type("130122");
  click("   OK   ");
  keys({key::Esc});
  EXPECT_EQ(edit("R1"), 0);
  EXPECT_TRUE(any_screen_has("Month must be 1 to 12.")) << last_screen_with(" Route Stop Summary ");
  EXPECT_TRUE(same(stored("R1"), before));
}

TEST(NetChangeRows, DifferencesAreAfterLessBeforeAndBlankWhenEqual) {
  RouteSummaryTotals b, a;
  b.hours = 120, a.hours = 150;
  b.weight = 500, a.weight = 300;
  b.distance = a.distance = 100;
  NetChangeRow d;
  rte_net_change_difference(b, a, d);
  EXPECT_STREQ(d.hours, "   :30");
  EXPECT_STREQ(d.weight, "  -200");
  EXPECT_STREQ(d.distance, "      ");
  EXPECT_EQ(rte_net_change_hot_keys(0x1E00), kNetAccept);
  EXPECT_EQ(rte_net_change_hot_keys(0x1F00), kNetStopInfo);
  EXPECT_EQ(rte_net_change_hot_keys(0x1300), kNetReject);
  EXPECT_EQ(rte_net_change_hot_keys(7), 7);
}

}  // namespace
