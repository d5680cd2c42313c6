#include "locations/ui/loc_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/ui/ui_test_util.h"
#include "platform/kit/kit_test_util.h"
#include "mapview/map_state.h"
#include "records/rec_param.h"
#include "shell/fil_copy.h"
#include "shell/mrk_marking.h"

namespace {

using loc_test::id8;
using ui_test::click;
using ui_test::keys;
using ui_test::put;
using ui_test::text;
using ui_test::type;

class LocList : public ui_test::Screen {
 protected:
  void SetUp() override {
    ui_test::Screen::SetUp();
    list_ = app_new_record_list('l', 8, 1, env(), 800);
    list_->record = &buffer_;
    list_->key = reinterpret_cast<char*>(&buffer_);
  }
  void mark(const std::string& id) {
    list_->key[0] = 'l';
    put(list_->key + 1, 8, id);
    ASSERT_EQ(mrk_id_list(*list_, 'm'), 0);
  }
  void located(const std::string& id, const std::string& type, const std::string& state) {
    LocationRecord r = new_location(id);
    put(r.type, 3, type);
    put(r.state, 2, state);
    write(r);
  }
  LocationRecord buffer_;
  std::unique_ptr<RecordList> list_;
};

// Every button of the list shows the letter of the Alt key that presses it.
TEST_F(LocList, ButtonsLightTheLettersOfTheirAltKeys) {
  located("A", "CUS", "IL");  // an empty list would open with a message first
  const std::pair<std::string, std::string> buttons[] = {
      {"  Add   ", "A"}, {"  Copy  ", "C"}, {" Delete ", "D"},  {"  Find  ", "F"},  {"  Mark  ", "M"},
      {" Rename ", "n"}, {" Totals ", "T"}, {" Copy RC ", "R"}, {"  Goto  ", "G"},  {" Geocode ", "e"},
      {" Reports ", "p"}, {"  Set   ", "S"}};
  std::vector<std::string> lit;
  kit::set_input_hook([&](const kit::Input&) {
    if (lit.empty())
      for (const auto& b : buttons) lit.push_back(kit::test::hot_letters(b.first));
    ui_test::play_next();
    return false;
  });
  keys({key::Esc});
  loc_location_list(*list_);
  ASSERT_EQ(lit.size(), std::size(buttons));
  for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], buttons[i].second) << buttons[i].first;
}

TEST_F(LocList, TotalsCountTheMarkedOrAllAndTemplatesAsDef) {
  located("A", "CUS", "IL");
  located("B", "CUS", "WI");
  located("C", "DOM", "IL");
  located("*CUS", "CUS", "  ");
  LocTotals t;
  EXPECT_EQ(loc_totals_count(*list_, t), 4);
  EXPECT_EQ(t.types[0].count, 1);  // the template counts under DEF, not under its type
  EXPECT_EQ(std::string(t.types[1].code, 3), "CUS");
  EXPECT_EQ(t.types[1].count, 2);
  mark("A"), mark("C"), mark("GONE");
  EXPECT_EQ(loc_totals_count(*list_, t), 2);
  EXPECT_EQ(t.state_count, 1);
  EXPECT_EQ(t.states[0].count, 2);
  // The popup shows one row for each three and the total; OK closes it.
  keys({key::Enter});
  loc_totals(*list_);
  EXPECT_TRUE(any_screen_has(" Location Totals "));
  EXPECT_TRUE(any_screen_has("Total Locations    2"));
  // No location at all still shows a one-row list.
  list_->ids_used = 0;
  for (const char* id : {"A", "B", "C", "*CUS"}) {
    LocationRecord r = new_location(id);
    ASSERT_EQ(rec_access('l', 'e', env(), &r, 9, 0), 0);
  }
  keys({key::Enter});
  loc_totals(*list_);
  EXPECT_TRUE(any_screen_has("Total Locations    0"));
}

// A location record that does not unpack, first in the file: the list shows the locations after
// it and says once which one it passed over; Totals count the others and say it too.
TEST_F(LocList, ADamagedRecordIsPassedOverAndToldOnce) {
  located("A", "CUS", "IL");
  located("C", "CUS", "WI");
  ASSERT_EQ(kf_write(env(), "l0BROKEN !", 9, 10), 0);
  keys({key::Enter, key::Down, key::F(12), key::Up, key::F(12), key::Esc});
  loc_location_list(*list_);
  EXPECT_TRUE(any_screen_has("Read error: 0BROKEN"));
  const std::string list = last_screen_with(" Location List ");
  EXPECT_NE(list.find("A       "), std::string::npos);
  EXPECT_NE(list.find("C       "), std::string::npos);
  EXPECT_FALSE(any_screen_has(message(103)));
  forget_screens();
  LocTotals t;
  keys({key::Enter});
  EXPECT_EQ(loc_totals_count(*list_, t), 2);
  EXPECT_TRUE(any_screen_has("Read error: 0BROKEN"));
  // Type Colors takes the types of the others and says it too.
  forget_screens();
  LocationTypeRecord rec;
  std::memset(&rec, 0, sizeof rec);
  EXPECT_EQ(loc_type_colors_load(rec), 1);
  EXPECT_EQ(std::string(rec.codes[0], 3), "CUS");
  keys({key::Enter, key::Esc});
  loc_type_colors();
  EXPECT_TRUE(any_screen_has("Read error: 0BROKEN"));
}

// A list of 15 rows or more fills the 20-row popup: the total on row 17, OK on row 19.
TEST_F(LocList, TotalsOfFifteenRowsOrMoreKeepTheirPlaces) {
  int made = 0;
  for (int states : {45, 46}) {
    SCOPED_TRACE(states);
    for (; made < states; ++made) {
      const std::string st{char('A' + made / 10), char('0' + made % 10)};
      located("L" + std::to_string(made), "CUS", st);
    }
    forget_screens();
    keys({key::Enter});
    loc_totals(*list_);
    const std::string s = screen_with(" Location Totals ");
    ASSERT_FALSE(s.empty());
    const int title = int(s.find(" Location Totals ") / 81);
    const auto row_of = [&](const std::string& t) { return int(s.find(t) / 81) - title - 1; };
    EXPECT_EQ(row_of("Total Locations"), 17);
    EXPECT_EQ(row_of("   OK   "), 19);
    // The border's last row closes the 20 rows.
    const std::string below = s.substr(std::size_t(title + 21) * 81, 80);
    EXPECT_NE(below.find('\xBC'), std::string::npos) << below;
  }
}

TEST_F(LocList, TypeColorsKeepTheFirstThirtyAndReset) {
  for (int i = 0; i < 31; ++i) {
    char type[4];
    std::snprintf(type, sizeof type, "T%02d", i);
    located("L" + std::to_string(100 + i), type, "  ");
  }
  LocationTypeRecord rec;
  std::memset(&rec, 0, sizeof rec);
  std::memcpy(rec.key, "xlocty", 6);
  std::memcpy(rec.codes[0], "T05", 3);
  rec.marker[0] = 4;
  EXPECT_EQ(loc_type_colors_load(rec), 30);
  EXPECT_EQ(std::string(rec.codes[29], 3), "T29");
  EXPECT_EQ(rec.marker[5], 4);  // T05 keeps its colour
  EXPECT_EQ(rec.marker[6], 16);
  // Reset writes all thirty as the default colour.
  click(" Reset ");
  EXPECT_EQ(loc_type_colors(), 1);
  LocationTypeRecord stored;
  std::memcpy(stored.key, "xlocty", 6);
  ASSERT_GT(rec_param_access('x', 'r', env(), &stored, 6, 6), 0);
  for (std::int16_t m : stored.marker) EXPECT_EQ(m, 16);
  EXPECT_EQ(map_state().location_types.marker[0], 16);
}

TEST_F(LocList, ParametersNormaliseThePictureAndSetTheZoneClass) {
  type("  iiiiiiii-ccc");
  keys({key::Tab, key::Tab});
  type("x");
  keys({key::Down, key::Down, key::Enter});
  click("   OK   ");
  EXPECT_EQ(loc_parameters(), 1);
  const EnvHeader& h = env_state().header;
  EXPECT_EQ(text(h.label_picture, 24), "IIIIIIII-CCC            ");
  EXPECT_EQ(h.zone_class, 2);
  EXPECT_EQ(env_state().zone_class, 2);
}

TEST_F(LocList, DeleteOfFiveMarkedAsksOnce) {
  for (const char* id : {"A", "B", "C", "D", "E", "F"}) write(new_location(id));
  for (const char* id : {"A", "B", "C", "D", "E"}) mark(id);
  kit::Form f;
  keys({key::Enter});  // OK on the note
  EXPECT_EQ(fil_delete_listed_ids(f, *list_), 1);
  EXPECT_TRUE(any_screen_has(message(7621)));
  EXPECT_EQ(list_->ids_used, 0);
  EXPECT_EQ(list_->mode, kListBrowse);
  LocationRecord r = new_location("C");
  EXPECT_EQ(rec_access('l', 'r', env(), &r, 9, 9), 0);
  r = new_location("F");
  EXPECT_GT(rec_access('l', 'r', env(), &r, 9, 9), 0);
  // Read-only locations: nothing is deleted.
  edition_settings().write_flags[kWriteFlagLocations] = 0;
  mark("F");
  keys({key::Enter});
  EXPECT_EQ(fil_delete_listed_ids(f, *list_), 0);
  EXPECT_TRUE(any_screen_has(message(699)));
}

TEST_F(LocList, RouteClassCopyRunsOnceAndCounts) {
  LocationRecord a = new_location("A");
  a.route_class[0].base_time = 20;
  write(a);
  write(new_location("B"));
  // From 1 to 2: both locations change; a second Execute is 591.
  keys({key::of_char('x'), key::Enter});                    // From: 1, the list's first
  keys({key::Tab, key::of_char('x'), key::Down, key::Enter});  // To: 2
  keys({key::Alt('X'), key::Alt('X'), key::Enter /* 591 */, key::Esc});
  rte_route_class_copy(*list_);
  EXPECT_TRUE(any_screen_has("Locations Changed    2"));
  EXPECT_TRUE(any_screen_has(message(591)));
  EXPECT_EQ(read("A").route_class[1].base_time, 20);
}

}  // namespace
