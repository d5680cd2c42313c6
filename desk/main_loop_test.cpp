#include "desk/main_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "desk/click_mode.h"
#include "locations/loc_record.h"
#include "mapview/map_state.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "mapview/view.h"
#include "platform/display/keys.h"
#include "process/app_process.h"
#include "desk/menu_dialogs.h"
#include "desk/menu_table.h"
#include "desk/startup_state.h"
#include "desk/startup_test_util.h"

namespace {

std::vector<std::string> path_ids() {
  std::vector<std::string> ids;
  for (const auto& e : map_state().travel_paths) ids.emplace_back(e, 6);
  return ids;
}

class desk_loop : public desk_test::Desk {
 protected:
  void SetUp() override {
    desk_test::Desk::SetUp();
    for (auto& e : map_state().travel_paths) std::memset(e, ' ', kTravelPathEntrySize);
    app_status() = 0;
  }
};

TEST_F(desk_loop, TravelPathListAddsRemovesAndFills) {
  const std::string blank(6, ' ');
  app_toggle_path_route("R1    ");
  app_toggle_path_route("R2    ");
  app_toggle_path_route("R3    ");
  EXPECT_EQ(path_ids()[0], "R1    ");
  EXPECT_EQ(path_ids()[2], "R3    ");
  // Taking the middle one off moves the rest up.
  app_toggle_path_route("R2    ");
  EXPECT_EQ(path_ids()[0], "R1    ");
  EXPECT_EQ(path_ids()[1], "R3    ");
  EXPECT_EQ(path_ids()[2], blank);
  // Twice the same route leaves the list as it was.
  const auto before = path_ids();
  app_toggle_path_route("R9    ");
  app_toggle_path_route("R9    ");
  EXPECT_EQ(path_ids(), before);
  // An eleventh route: status 999 and nothing changes.
  for (int i = 2; i < kTravelPathEntries; ++i) app_toggle_path_route(("X" + std::to_string(i) + "    ").c_str());
  EXPECT_EQ(app_status(), 0);
  const auto full = path_ids();
  app_toggle_path_route("NEW   ");
  EXPECT_EQ(app_status(), 999);
  EXPECT_EQ(path_ids(), full);
  // A route already on a full list still comes off.
  app_status() = 0;
  app_toggle_path_route("R1    ");
  EXPECT_EQ(app_status(), 0);
  EXPECT_EQ(path_ids()[9], blank);
}

TEST_F(desk_loop, EveryMenuItemHasARowAndNoOtherCodeDoes) {
  std::set<int> items;
  const MenuBarEntry* t = app_main_menu_table();
  for (int i = 0; i < app_main_menu_rows(); ++i) {
    if (t[i].label != nullptr && t[i].code != 0) items.insert(t[i].code);
  }
  EXPECT_EQ(items.size(), 61u);
  // A code without a row does nothing at all, with no input read.
  for (int code = -1; code <= kDispatchRows; ++code) {
    if (items.count(code)) continue;
    EXPECT_FALSE(app_dispatch(code)) << code;
  }
}

TEST_F(desk_loop, ItemsSayWhatTheyLackAndNoneIsLeftUnbuilt) {
  use_messages({{kMsgNotAvailable, "This function is not available in this version"},
                {8500, "No order file"}, {8501, "No route file"}});
  const struct {
    int code;
    const char* shown;
  } cases[] = {{62, "No order file"}, {72, "No route file"}, {74, "No route file"}, {67, "No order file"}};
  for (const auto& c : cases) {
    seen_.clear();
    watch_screens();
    display::push_key(key::Enter);
    EXPECT_TRUE(app_dispatch(c.code));
    ASSERT_FALSE(seen_.empty());
    EXPECT_NE(seen_[0].find(c.shown), std::string::npos) << c.code << "\n" << seen_[0];
  }
  EXPECT_FALSE(app_item_not_available(74));
  // Location > Zone > Define Zone (the pop-up's first item, taken with Enter) draws over the
  // shown locations: with the layer hidden it says so, and no item of the menu is left unbuilt.
  use_messages({{kMsgNotAvailable, "This function is not available in this version"},
                {8504, "Locations are not shown on the map."}});
  map_state().layers.w[kLayerLocations / 2] = 0;
  seen_.clear();
  watch_screens();
  display::push_key(key::Enter);
  display::push_key(key::Enter);
  EXPECT_TRUE(app_dispatch(57));
  bool hidden = false, unbuilt = false;
  for (const std::string& s : seen_) {
    hidden = hidden || s.find("Locations are not shown") != std::string::npos;
    unbuilt = unbuilt || s.find("not available") != std::string::npos;
  }
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(unbuilt);
  for (int code = 1; code < kDispatchRows; ++code) EXPECT_FALSE(app_item_not_available(code)) << code;
  // The code-table items open their table windows.
  for (const auto& [code, title] : {std::pair{33, " Trailer Types "}, {34, " Tractor Types "}, {35, " Route Classes "},
                                    {36, " Order Classes "}, {37, " Location Zone Compatibility "}, {38, " Time Zones "},
                                    {1, " Current Display Settings "}, {23, " Highlight Road "},
                                    {22, " Map Parameters "}, {93, " Site Analysis "}}) {
    seen_.clear();
    watch_screens();
    display::push_key(key::Esc);
    EXPECT_TRUE(app_dispatch(code));
    ASSERT_FALSE(seen_.empty());
    EXPECT_NE(seen_[0].find(title), std::string::npos) << code;
    EXPECT_FALSE(app_item_not_available(code));
  }
  EXPECT_FALSE(app_item_not_available(8));
  EXPECT_FALSE(app_item_not_available(11));
  EXPECT_FALSE(app_item_not_available(31));
}

// Default Settings > Map opens the graphic parameters of the own maps; Esc writes nothing.
TEST_F(desk_loop, DefaultMapSettingsOpenTheKvlParameters) {
  seen_.clear();
  watch_screens();
  display::push_key('m');
  display::push_key(key::Esc);
  EXPECT_TRUE(app_dispatch(10));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_NE(seen_[1].find("KVL Graphic Parameters"), std::string::npos) << seen_[1];
  EXPECT_NE(seen_[1].find("Cities/Locals"), std::string::npos) << seen_[1];
  // On Kart map data: its own form, and the Kart layout of the current settings.
  grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
  for (const auto& [code, text] : {std::pair{10, "Number Of Line Labels:"}, {1, "Display Level"}}) {
    seen_.clear();
    watch_screens();
    if (code == 10) display::push_key('m');
    display::push_key(key::Esc);
    EXPECT_TRUE(app_dispatch(code));
    ASSERT_FALSE(seen_.empty());
    EXPECT_NE(seen_.back().find(text), std::string::npos) << seen_.back();
  }
  grenv::set_word(env_state().grenv, grenv::kDataSource, 0);
}

// A pop-up is as wide as its table says, not as its longest stored label: Goto's 20 columns
// hold "Specify Focal Point" and one blank before the right border.
TEST_F(desk_loop, PopupsTakeTheirWidthFromTheTable) {
  seen_.clear();
  watch_screens();
  display::push_key(key::Esc);
  EXPECT_EQ(app_menu_goto(), 0);
  ASSERT_EQ(seen_.size(), 1u);
  const std::size_t at = seen_[0].find("Specify Focal Point ");
  ASSERT_NE(at, std::string::npos) << seen_[0];
  const std::size_t after = at + std::strlen("Specify Focal Point ");
  EXPECT_NE(seen_[0][after], ' ') << seen_[0];
  EXPECT_NE(seen_[0][at - 1], ' ') << seen_[0];  // the left border
}

// Map Data opens the Selective Labeling pop-up; Label Order with no order file says so; Esc does
// nothing.
TEST_F(desk_loop, MapDataOpensItsOwnPopup) {
  use_messages({{kMsgNotAvailable, "This function is not available in this version"},
                {8500, "No order file is open."}, {8501, "No route file is open."}});
  const struct {
    std::vector<std::uint16_t> keys;
    std::vector<const char*> shown;  // one text per screen read
  } cases[] = {
      {{'m', key::Esc}, {" Selective Labels ", " Selective Labeling "}},
      {{'o', key::Enter}, {" Selective Labels ", " file is open."}},
      {{key::Esc}, {" Selective Labels "}},
  };
  for (const auto& c : cases) {
    seen_.clear();
    watch_screens();
    for (std::uint16_t k : c.keys) display::push_key(k);
    EXPECT_TRUE(app_dispatch(2));
    ASSERT_EQ(seen_.size(), c.shown.size());
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_NE(seen_[i].find(c.shown[i]), std::string::npos) << i << "\n" << seen_[i];
    }
  }
}

// On Kart map data Label Roads and Label Landmarks are click modes of their own, and Map > File
// looks for Kart map files.
TEST_F(desk_loop, KartDataLabelsRoadsAndLooksForKartMaps) {
  use_messages({{kMsgNotAvailable, "This function is not available in this version"},
                {130, "No map files were found."}});
  grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
  for (const auto& [key, prompt] : {std::pair{std::uint16_t('r'), " LABEL ROAD... "},
                                    {std::uint16_t('l'), " LABEL LANDMARK... "}}) {
    seen_.clear();
    watch_screens();
    for (std::uint16_t k : {std::uint16_t('m'), key, key::Esc}) display::push_key(k);
    EXPECT_TRUE(app_dispatch(2));
    bool prompted = false;
    for (const std::string& s : seen_) {
      prompted = prompted || s.find(prompt) != std::string::npos;
      EXPECT_EQ(s.find("not available"), std::string::npos) << s;
    }
    EXPECT_TRUE(prompted) << prompt;
  }
  map_state().hooks.show_message = desk_message_number;
  seen_.clear();
  watch_screens();
  display::push_key(key::Enter);
  EXPECT_TRUE(app_dispatch(21));
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_[0].find("No map files were found."), std::string::npos) << seen_[0];
  grenv::set_word(env_state().grenv, grenv::kDataSource, 0);
}

// Reset takes the map back to the view it was reset to, with no box shown.
TEST_F(desk_loop, ResetGoesBackToTheResetView) {
  MapState& m = map_state();
  m.reset_view = ViewExtent{100, 200, 300, 400};
  m.view = ViewExtent{1, 2, 3, 4};
  desk_state().reset_words[0] = 7;
  watch_screens();
  EXPECT_TRUE(app_dispatch(8));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(std::memcmp(&m.view, &m.reset_view, sizeof m.view), 0);
  EXPECT_EQ(m.reset_view.x_min, 100);
  EXPECT_EQ(desk_state().reset_words[0], 1);
}

TEST_F(desk_loop, ExitAnsweredNoKeepsTheLoopAndYesEndsIt) {
  display::push_key(key::Esc);
  app_dispatch(11);
  EXPECT_FALSE(desk_state().exit_requested);
  display::push_key(key::Enter);
  app_dispatch(11);
  EXPECT_TRUE(desk_state().exit_requested);
}

// Location > Zone > Display Zone Colors: refused while the locations are hidden; otherwise the
// map colours zones, and a zone chosen joins those chosen before.
TEST_F(desk_loop, DisplayZoneColorsAddsAZoneToTheRing) {
  use_messages({{8504, "Locations are not shown on the map."}, {1760, "Zones"}});
  ASSERT_EQ(env_create("C:\\T.ENV"), 1);
  ASSERT_EQ(env_open("C:\\T.ENV"), 0);
  LocationRecord loc;
  std::memset(loc.id, ' ', 8);
  loc.id[0] = 'A';
  loc_init_record(loc);
  std::memcpy(loc.zone_class[0].zone, "N1 ", 3);
  ASSERT_EQ(rec_access('l', 'w', env_state().file, &loc, 9, 0), 0);
  env_state().zone_class = 0;
  MapState& m = map_state();
  const auto choose = [this] {
    seen_.clear();
    watch_screens();
    // The pop-up's second item, the first zone of the list, then OK.
    for (std::uint16_t k : {std::uint16_t('i'), std::uint16_t('x'), key::Enter, key::Tab, key::Enter})
      display::push_key(k);
    EXPECT_TRUE(app_dispatch(57));
  };
  m.layers.w[kLayerLocations / 2] = 0;
  seen_.clear();
  watch_screens();
  display::push_key('i');
  display::push_key(key::Enter);
  EXPECT_TRUE(app_dispatch(57));
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Locations are not shown"), std::string::npos) << seen_.back();

  m.layers.w[kLayerLocations / 2] = 1;
  app_set_location_colour_mode(2);
  std::memcpy(m.zone_ring, "OLD", 3);
  m.zone_ring_count = 1;
  choose();
  EXPECT_EQ(desk_state().colour_mode, 1);
  EXPECT_EQ(m.thresholds.location_colouring, 1);
  EXPECT_EQ(std::string(m.zone_ring, 6), "N1    ");
  // Already colouring zones: the ring keeps what it holds.
  std::memcpy(m.zone_ring, "OLD", 3);
  std::memset(m.zone_ring + 3, ' ', 3);
  m.zone_ring_count = 1;
  choose();
  EXPECT_EQ(std::string(m.zone_ring, 6), "OLDN1 ");
  EXPECT_EQ(m.zone_ring_count, 2);
  kf_close(env_state().file);
  env_state().file = nullptr;
}

TEST_F(desk_loop, ColourModeIsKeptInTheGraphicsRecord) {
  std::memset(map_state().zone_ring, 'Z', sizeof map_state().zone_ring);
  map_state().zone_ring_count = 3;
  for (std::int16_t mode : {1, 2}) {
    app_set_location_colour_mode(mode);
    std::int16_t stored = 0;
    std::memcpy(&stored, env_state().grenv + 188, 2);
    EXPECT_EQ(stored, mode);
    EXPECT_EQ(desk_state().colour_mode, mode);
    EXPECT_EQ(std::string(map_state().zone_ring, 24), std::string(24, ' '));
    EXPECT_EQ(map_state().zone_ring_count, 0);
  }
}

}  // namespace
