#include "locations/ui/loc_edit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "platform/kit/kit_test_util.h"

namespace {

using loc_test::id8;
using ui_test::keys;
using ui_test::put;
using ui_test::text;
using ui_test::type;

class LocEditor : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    list_ = app_new_record_list('l', 8, 1, env(), 800);
    list_->record = &buffer_;
    list_->key = reinterpret_cast<char*>(&buffer_);
  }
  int edit(const std::string& id, int page) {
    buffer_.kind = 'l';
    put(buffer_.id, 8, id);
    return loc_edit(*list_, page, route_class_);
  }
  static void tabs(int n) {
    for (int i = 0; i < n; ++i) keys({key::Tab});
  }
  static void press_ok() { ui_test::click("   OK   "); }
  LocationRecord buffer_;
  std::unique_ptr<RecordList> list_;
  std::int16_t route_class_ = 0;
};

TEST_F(LocEditor, AddTypesAnIdThatMustBeFreeAndWritesTheLocation) {
  write(new_location("OLD1"));
  // An existing ID is refused with 570 and the cursor stays; a free one is accepted.
  type("old1");
  keys({key::Tab});
  for (int i = 0; i < 8; ++i) keys({key::Del});
  type("new1");
  keys({key::Tab});
  type("cus");
  keys({key::Tab, key::Tab, key::Tab});
  type("acme foods");
  press_ok();
  EXPECT_EQ(edit("", kLocPageInfo), 1);
  EXPECT_TRUE(any_screen_has(" Location Information "));
  EXPECT_TRUE(any_screen_has(message(570)));
  const LocationRecord r = read("NEW1");
  EXPECT_EQ(text(r.type, 3), "CUS");
  EXPECT_EQ(text(r.address[0], 10), "ACME FOODS");
  EXPECT_EQ(text(r.route_class[0].dispatch_class[0], 3), "STD");
}

TEST_F(LocEditor, WindowsAreStoredSortedAndShownAgain) {
  write(new_location("C1"));
  tabs(15);
  type("1400");
  keys({key::Tab});
  type("1700");
  keys({key::Tab});
  for (int d = 0; d < 5; ++d) type("x"), keys({key::Tab});
  tabs(5);  // Sat, Sun, before, after, P/S
  type("0800");
  keys({key::Tab});
  type("1200");
  keys({key::Tab});
  for (int d = 0; d < 5; ++d) type("x"), keys({key::Tab});
  press_ok();
  EXPECT_EQ(edit("C1", kLocPageWindows), 0);
  const LocationRecord r = read("C1");
  const LocationWindow w0 = r.route_class[0].windows[0], w1 = r.route_class[0].windows[1];
  EXPECT_EQ(w0.open, 480);
  EXPECT_EQ(w0.close, 720);
  EXPECT_EQ(w1.open, 840);
  EXPECT_EQ(w1.close, 1020);
  EXPECT_EQ(w0.days[0], 251);
  EXPECT_EQ(w0.days[5], 255);
  EXPECT_EQ(r.route_class[0].windows[2].open, -1);
  // Reopened, the page shows the 08:00 window first, with its days.
  forget_screens();
  keys({key::Esc});
  edit("C1", kLocPageWindows);
  EXPECT_TRUE(any_screen_has("08:00 12:00   X   X   X   X   X"));
  EXPECT_TRUE(any_screen_has("14:00 17:00   X   X   X   X   X"));
}

TEST_F(LocEditor, WindowStoreErrorsKeepTheTypingAndCancelDiscards) {
  write(new_location("C2"));
  // Times without a day: 535 on OK; the page stays with the typing; Esc leaves, nothing written.
  tabs(15);
  type("0800");
  keys({key::Tab});
  type("1200");
  press_ok();
  keys({key::Enter /* the message */, key::Esc});
  EXPECT_EQ(edit("C2", kLocPageWindows), 0);
  EXPECT_TRUE(any_screen_has(message(535)));
  EXPECT_EQ(read("C2").route_class[0].windows[0].open, -1);
  // 12 on a location that is not a domicile is 536.
  forget_screens();
  tabs(15);
  type("0800");
  keys({key::Tab});
  type("1200");
  keys({key::Tab});
  type("12");
  press_ok();
  keys({key::Enter, key::Esc});
  edit("C2", kLocPageWindows);
  EXPECT_TRUE(any_screen_has(message(536)));
}

TEST_F(LocEditor, DomicileNumbersAndDefaultsWithoutTemplate) {
  LocationRecord d = new_location("D1");
  put(d.type, 3, "DOM");
  write(d);
  // On a domicile a number is a weekday value, shown right-aligned.
  tabs(15);
  type("0600");
  keys({key::Tab});
  type("1800");
  keys({key::Tab});
  type("12 ");
  press_ok();
  EXPECT_EQ(edit("D1", kLocPageWindows), 0);
  EXPECT_EQ(read("D1").route_class[0].windows[0].days[0], 12);
  // Show Defaults with no template of the type shows only the ID, priority and balance.
  forget_screens();
  tabs(4);
  keys({key::Space, key::Esc});
  edit("D1", kLocPageWindows);
  EXPECT_TRUE(any_screen_has("06:00 18:00   12"));
  const std::string shown = last_screen_with("Show Defaults  Yes");
  EXPECT_NE(shown, "");
  EXPECT_EQ(shown.find("06:00"), std::string::npos);
  loc_state().show_defaults = 0;
}

TEST_F(LocEditor, ZonesPageRulesAndRushWindowMovesUp) {
  write(new_location("Z1"));
  // A street with sequence 0 is 711 on the sequence field.
  keys({key::Tab, key::Tab, key::Tab, key::Tab});  // zone, origin, dest, street of class 1
  type("main");
  press_ok();
  keys({key::Enter, key::Esc});
  EXPECT_EQ(edit("Z1", kLocPageZones), 0);
  EXPECT_TRUE(any_screen_has(message(711)));
  // Window 2 alone, 16:00 to 18:00 Monday, penalty 150, direction N: it moves to window 1.
  forget_screens();
  tabs(48);  // to window 2's from
  type("1600");
  keys({key::Tab});
  type("1800");
  keys({key::Tab, key::Space});
  tabs(7);
  type("n");
  keys({key::Tab});
  type("150");
  press_ok();
  EXPECT_EQ(edit("Z1", kLocPageZones), 0);
  const LocationRecord r = read("Z1");
  EXPECT_EQ(r.rush_hour[0].from, 960);
  EXPECT_EQ(r.rush_hour[0].penalty, 150);
  EXPECT_EQ(r.rush_hour[1].from, -1);
  EXPECT_EQ(text(r.domicile.rush_direction[0], 4), "N   ");
}

TEST_F(LocEditor, DomicilePageCrossChecksAndMinusTimes) {
  LocationRecord d = new_location("DOM1");
  put(d.type, 3, "DOM");
  const std::int16_t on_duty = 720;
  std::memcpy(reinterpret_cast<char*>(&d) + 2676, &on_duty, 2);
  write(d);
  const auto ok = [] { ui_test::click("   OK   "); };
  // A blank maximum drive time is 534.
  ok();
  keys({key::Enter /* the message */, key::Esc});
  EXPECT_EQ(edit("DOM1", kLocPageDomicile), 0);
  EXPECT_TRUE(any_screen_has(message(534)));
  // Maximum drive 11:00 with maximum shift 10:00 is 642; the page stays with the typing.
  forget_screens();
  tabs(3);
  type("1100");
  keys({key::Tab});
  type("1000");
  ok();
  keys({key::Enter /* the message */, key::Esc});
  EXPECT_EQ(edit("DOM1", kLocPageDomicile), 0);
  EXPECT_TRUE(any_screen_has(message(642)));
  EXPECT_NE(last_screen_with(" Domicile Parameters ").find("11:00"), std::string::npos);
  // Minus thirty minutes of minimum re-dispatch time is stored as -30, a break of 1:30 as 90.
  forget_screens();
  tabs(3);
  type("1000");
  keys({key::Tab});
  type("1100");
  tabs(15);  // to the minimum re-dispatch time
  type("-0:30");
  keys({key::Tab, key::Tab});
  type("130");
  ok();
  EXPECT_EQ(edit("DOM1", kLocPageDomicile), 0);
  const LocationRecord r = read("DOM1");
  const std::array<int, 5> at = {2648, 2650, 2642, 2734, 2712};
  std::array<std::int16_t, 5> w{};
  for (std::size_t i = 0; i < at.size(); ++i) std::memcpy(&w[i], reinterpret_cast<const char*>(&r) + at[i], 2);
  EXPECT_EQ(w[0], 600);
  EXPECT_EQ(w[1], 660);
  EXPECT_EQ(w[2], -30);
  EXPECT_EQ(w[3], 90);
  EXPECT_EQ(w[4], 0);  // quantity basis PCE
}

TEST_F(LocEditor, IncrementAndParametersOnANonDomicile) {
  write(new_location("CUST0009"));
  keys({key::Alt('P'), key::Enter /* 601 */, key::Alt('I'), key::Tab});
  type("cus");
  press_ok();
  EXPECT_EQ(edit("CUST0009", kLocPageInfo), 1);
  EXPECT_TRUE(any_screen_has(message(601)));
  EXPECT_EQ(text(read("CUST0010").type, 3), "CUS");
}

// A button shows the letter of the Alt key that presses it, so the help screen and the form
// name the same keys.
TEST_F(LocEditor, EveryButtonLightsTheLetterOfItsAltKey) {
  write(new_location("HOT1"));
  struct Page {
    int page;
    std::vector<std::pair<std::string, std::string>> buttons;
  } pages[] = {
      {kLocPageInfo,
       {{" Geocode ", "e"}, {" Increment ", "I"}, {" Parameters ", "P"}, {"  Plot  ", "l"}, {" Windows ", "W"},
        {" Zones  ", "Z"}, {"  Next  ", "N"}, {"  Prev  ", "v"}}},
      {kLocPageWindows,
       {{"   Info   ", "f"}, {" Increment ", "I"}, {" Parameters ", "P"}, {"   Zones   ", "Z"}, {"  Next  ", "N"},
        {"  Prev  ", "v"}}},
      {kLocPageZones,
       {{"   Info   ", "f"}, {" Increment ", "I"}, {" Parameters ", "P"}, {" Windows ", "W"}, {"  Next  ", "N"},
        {"  Prev  ", "v"}}},
  };
  for (const Page& p : pages) {
    std::vector<std::string> lit;
    bool seen = false;
    kit::set_input_hook([&](const kit::Input&) {
      if (!seen)
        for (const auto& b : p.buttons) lit.push_back(kit::test::hot_letters(b.first));
      seen = true;
      ui_test::play_next();
      return false;
    });
    keys({key::Esc});
    edit("HOT1", p.page);
    ASSERT_EQ(lit.size(), p.buttons.size()) << p.page;
    for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], p.buttons[i].second) << p.page << p.buttons[i].first;
  }
}

TEST_F(LocEditor, AFailedWriteKeepsTheEditsForTheNextTry) {
  write(new_location("W1"));
  edition_settings().write_flags[kWriteFlagLocations] = 0;
  keys({key::Tab});
  type("abc");
  press_ok();
  keys({key::Enter /* 699 */});
  EXPECT_EQ(edit("W1", kLocPageInfo), 0);
  EXPECT_TRUE(any_screen_has(message(699)));
  edition_settings().write_flags[kWriteFlagLocations] = 1;
  EXPECT_EQ(text(read("W1").type, 3), "   ");
}

TEST_F(LocEditor, ZonePickerOffersTheListAndKeepsTheCodeOnCancel) {
  char code[3] = {'Z', '1', ' '};
  keys({key::of_char('x'), key::Down, key::Enter});
  ui_test::click("   OK   ");
  EXPECT_EQ(zon_pick_zone("Choose the zone", code, "Z1 ,Z2 ,Z3 "), 1);
  EXPECT_EQ(std::string(code, 3), "Z2 ");
  EXPECT_TRUE(any_screen_has("Input Request"));
  EXPECT_TRUE(any_screen_has("Choose the zone"));
  keys({key::of_char('x'), key::Down, key::Enter, key::Esc});
  EXPECT_EQ(zon_pick_zone("Choose the zone", code, "Z1 ,Z2 ,Z3 "), 0);
  EXPECT_EQ(std::string(code, 3), "Z2 ");
}

}  // namespace

namespace {

TEST_F(LocEditor, AGeocodedPositionIsSavedWithOk) {
  write(new_location("GEO1"));
  loc_state().hooks.geocode_location = [](LocationRecord& r) {
    r.latitude = 425037, r.longitude = -15141, r.plot_status = 'B';
  };
  keys({key::Alt('E')});
  press_ok();
  EXPECT_EQ(edit("GEO1", kLocPageInfo), 1);
  loc_state().hooks.geocode_location = nullptr;
  const LocationRecord r = read("GEO1");
  EXPECT_EQ(r.latitude, 425037);
  EXPECT_EQ(r.longitude, -15141);
  EXPECT_EQ(r.plot_status, 'B');
}

}  // namespace
