/*
 * Checks the display settings through shared state, both by calling load and apply directly and by
 * running the forms on queued keys. Both fixtures reset the global environment and map state,
 * create and open an environment file in a temporary directory, load the thresholds, set a scale
 * and let map_apply_visibility derive the layer flags. The assertions then read thresholds.t,
 * where -1 stands for a layer without a scale limit, and layers, which holds the on/off flags.
 * Thresholds have to be loaded before the visibility pass, since the pass works from them.
 */
#include "mapview/map_display_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/kit_test_util.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/rec_param.h"

namespace {

struct DisplaySettingsTest : ::testing::Test {
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
    MapState& m = map_state();
    map_load_display_params(m.thresholds);
    scale(30);
  }
  void TearDown() override {
    // The close comes before the reset, which would overwrite the pointer it needs.
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
  }
  // Changing view_scale alone leaves the layer flags as they were; the visibility pass derives
  // them for the new scale.
  static void scale(std::int32_t s) {
    map_state().view_scale = s;
    map_apply_visibility();
  }
  // The form's row of a layer, by the row names of the own-map layout.
  static int row(const char* name, int nth = 0) {
    static const char* const kNames[] = {"Locations", "Network",     "Orders",       "Routes",   "Links",
                                         "Locations", "Nodes",       "Orders",       "Rte Stops", "State Borders",
                                         "Interstates", "Highways",  "Major Streets", "Streets", "Railroads",
                                         "Major Cities", "Minor Cities", "Places",   "Water",    "Parks"};
    // Two names occur twice, and nth is counted down just on a match: row("Locations", 1) passes
    // index 0 and returns 5.
    for (int i = 0; i < 20; ++i)
      if (std::strcmp(kNames[i], name) == 0 && nth-- == 0) return i;
    // An unknown name fails the test but still yields a valid index for the caller.
    ADD_FAILURE() << name;
    return 0;
  }
  // The fields are seven characters padded with blanks, so "On" is stored as "On" and five blanks;
  // "Default" fills the field exactly.
  static void set(DisplaySettingsValues& v, int r, const char* text) {
    std::memset(v.layer[r], ' ', 7);
    std::memcpy(v.layer[r], text, std::strlen(text));
  }
};

TEST_F(DisplaySettingsTest, LoadShowsDefaultForLimitsAndOnOffForManualLayers) {
  MapState& m = map_state();
  DisplaySettingsValues v;
  map_display_settings_load(v);
  EXPECT_EQ(std::string(v.layer[row("Streets")], 7), "Default");
  // With the threshold at -1 the row no longer reads Default, and the flag decides between On and
  // Off.
  m.thresholds.t[kThStreets] = -1;
  m.layers[kLyStreets] = 1;
  m.thresholds.t[kThHighways] = -1;
  m.layers[kLyHighways] = 0;
  map_display_settings_load(v);
  EXPECT_EQ(std::string(v.layer[row("Streets")], 7), "On     ");
  EXPECT_EQ(std::string(v.layer[row("Highways")], 7), "Off    ");
  EXPECT_EQ(std::string(v.kind[1], 8), "ID      ");  // locations by ID (41)
  EXPECT_EQ(std::string(v.order_source, 7), "Pending");
}

TEST_F(DisplaySettingsTest, OnHoldsAtEveryScaleUntilTheThresholdsAreRebuilt) {
  MapState& m = map_state();
  DisplaySettingsValues v;
  map_display_settings_load(v);
  set(v, row("Streets"), "On");
  set(v, row("Network"), "Off");
  map_display_settings_apply(v);
  // The visibility pass runs at scales far apart, and the flags set by hand must come through each
  // of them.
  for (std::int32_t s : {1, 30, 500, 5000}) {
    scale(s);
    EXPECT_EQ(m.layers[kLyStreets], 1) << s;
    EXPECT_EQ(m.layers[kLyNetwork], 0) << s;
  }
  // Loading the thresholds again brings the limit back, so at 5000 the streets are hidden and the
  // manual On is gone.
  map_load_display_params(m.thresholds);
  scale(5000);
  EXPECT_EQ(m.layers[kLyStreets], 0);
}

TEST_F(DisplaySettingsTest, DefaultGivesTheLayerBackToItsLimit) {
  MapState& m = map_state();
  DisplaySettingsValues v;
  map_display_settings_load(v);
  set(v, row("Interstates"), "On");
  map_display_settings_apply(v);
  // On takes effect in the apply itself, with no visibility pass in between.
  ASSERT_EQ(m.layers[kLyInterstates], 1);
  // Interstates show from scale 200 on: at 30, Default hides them again.
  map_display_settings_load(v);
  set(v, row("Interstates"), "Default");
  map_display_settings_apply(v);
  // Scale 30 lies below the restored limit of 200, so the pass gives 0.
  scale(30);
  EXPECT_EQ(m.layers[kLyInterstates], 0);
  EXPECT_EQ(m.thresholds.t[kThInterstates], 200);
  // A layer its record switches off: Default leaves it off, whatever was set before.
  KvlParamRecord r;
  map_kvl_params_fill_defaults(r);
  r.shown[kKvlHighways] = 0;
  // The record is written first and the thresholds loaded after it, because they are built from
  // the stored record.
  ASSERT_EQ(rec_param_access('x', 'w', env_state().file, &r, 6, 0), 0);
  map_load_display_params(m.thresholds);
  map_display_settings_load(v);
  set(v, row("Highways"), "On");
  map_display_settings_apply(v);
  ASSERT_EQ(m.layers[kLyHighways], 1);
  map_display_settings_load(v);
  set(v, row("Highways"), "Default");
  map_display_settings_apply(v);
  scale(30);
  EXPECT_EQ(m.layers[kLyHighways], 0);
}

TEST_F(DisplaySettingsTest, LabelTypesOrderSourceStemsAndTheKartLayers) {
  MapState& m = map_state();
  // Copies taken before the apply, to prove afterwards that layers nobody changed kept their
  // values.
  const LayerFlags before = m.layers;
  const std::int32_t kart_water = m.thresholds.t[kThKartWater];
  DisplaySettingsValues v;
  map_display_settings_load(v);
  std::memcpy(v.kind[1], "City    ", 8);
  std::memcpy(v.order_source, "Routed ", 7);
  std::memcpy(v.route_stems, "Off", 3);
  set(v, row("Water"), "On");  // not in the own-map layout: not applied
  map_display_settings_apply(v);
  EXPECT_EQ(m.thresholds.kind[kKindLocations], 43);
  // Routed is stored as 0 in the toggle word; the toggle at the end of the test turns it back to
  // 1.
  EXPECT_EQ(grenv::word(env_state().grenv, grenv::kDisplayToggle), 0);
  EXPECT_TRUE(m.routes_changed);
  // The route stems have no row among the layers: switching them off clears this flag.
  EXPECT_EQ(m.layers[kLyDomicileLegs], 0);
  EXPECT_EQ(m.thresholds.t[kThKartWater], kart_water);
  EXPECT_EQ(m.layers[kLyKartWater], before[kLyKartWater]);
  EXPECT_EQ(m.layers[kLyStreets], before[kLyStreets]);
  map_toggle_display(false);
  EXPECT_EQ(grenv::word(env_state().grenv, grenv::kDisplayToggle), 1);
}

// The forms themselves, run by keys.
struct DisplayFormsTest : kit::test::Screen {
  dos::testing::TempDir dir;
  void SetUp() override {
    // The screen is set up first and torn down last, after the environment file is closed.
    kit::test::Screen::SetUp();
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
    map_load_display_params(map_state().thresholds);
    // Scale 300 is past the interstates' limit of 200, so they start out visible.
    map_state().view_scale = 300;
    map_apply_visibility();
  }
  void TearDown() override {
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
    kit::test::Screen::TearDown();
  }
};

TEST_F(DisplayFormsTest, KvlParametersAfterOkAndCancel) {
  MapState& m = map_state();
  ASSERT_EQ(m.layers[kLyInterstates], 1);
  // Cancel (Esc) writes nothing.
  display::push_key(key::Esc);
  // The keys are queued before the call, since the form runs until a key ends it.
  EXPECT_EQ(map_kvl_params_form(), 0);
  EXPECT_EQ(m.thresholds.t[kThInterstates], 200);
  // The first field is the interstates' display check: off, then OK.
  display::push_key(key::Space);
  // Two steps back from the first field wrap round to the OK button.
  display::push_key(key::ShiftTab);
  display::push_key(key::ShiftTab);
  display::push_key(key::Enter);
  EXPECT_EQ(map_kvl_params_form(), 1);
  KvlParamRecord r;
  // Just the key is filled in, so the values compared below come from the file.
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, "xkvlmp", 6);
  ASSERT_GT(rec_param_access('x', 'r', env_state().file, &r, 6, 6), 0);
  EXPECT_EQ(r.shown[kKvlInterstates], 0);
  EXPECT_EQ(r.limit[kKvlStreets], 5);  // the rest as it was
  // No threshold any more, and the flag cleared: hidden at every scale.
  EXPECT_EQ(m.thresholds.t[kThInterstates], -1);
  // OK clears the flag at once, and the visibility pass after it must not bring it back.
  EXPECT_EQ(m.layers[kLyInterstates], 0);
  map_apply_visibility();
  EXPECT_EQ(m.layers[kLyInterstates], 0);
}

TEST_F(DisplayFormsTest, CurrentSettingsCancelChangesNothing) {
  MapState& m = map_state();
  const DisplayThresholds before = m.thresholds;
  display::push_key(key::Esc);
  EXPECT_EQ(map_display_settings(), 0);
  EXPECT_EQ(std::memcmp(&before, &m.thresholds, sizeof before), 0);
  // OK without changes keeps every threshold too.
  display::push_key(key::ShiftTab);
  display::push_key(key::ShiftTab);
  display::push_key(key::Enter);
  EXPECT_EQ(map_display_settings(), 1);
  // Rows left alone must write back the same thresholds, so that an OK without edits loses no
  // limit.
  EXPECT_EQ(std::memcmp(before.t, m.thresholds.t, sizeof before.t), 0);
}

}  // namespace
