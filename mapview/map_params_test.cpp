/*
 * Checks the display parameters from stored record to layer flag, against a real environment file
 * in a temporary directory. The tests write records with rec_param_access or leave them out, load
 * a threshold table, and compare thresholds, label kinds and flags at chosen scales. Environment,
 * map and geocoder state are global, so the fixture resets the first two around each test; the
 * geocoder options are set by the load in the Kart test itself.
 */
#include "mapview/map_params.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "geocode/gcd_city.h"
#include "mapview/map_state.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/display_params.h"
#include "records/env_file.h"
#include "records/rec_param.h"

namespace {

struct MapParamsTest : ::testing::Test {
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    // The state is reset before the grenv defaults go in, because the reset replaces the block
    // they are written to.
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    // The two calls report success differently: 1 from the create, 0 from the open.
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
  }
  void TearDown() override {
    // The file is closed before the reset, which would otherwise drop the only pointer to it held
    // here.
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
  }
  // Looks up a record by its six-character key. The buffer is zeroed first, so what a test sees
  // afterwards comes from the file and not from defaults.
  template <typename R>
  bool stored(const char* key, R& r) {
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, key, 6);
    return rec_param_access('x', 'r', env_state().file, &r, 6, 6) > 0;
  }
};

// The load is expected to write three records and to return the same defaults in the table.
TEST_F(MapParamsTest, MissingRecordsGetTheirDefaultsWritten) {
  DisplayThresholds t;
  map_load_display_params(t);
  KvlParamRecord kvl;
  ASSERT_TRUE(stored("xkvlmp", kvl));
  EXPECT_EQ(kvl.limit[kKvlStreets], 5);
  EXPECT_EQ(kvl.label_limit[kKvlInterstates], 200);
  LocationTypeRecord types;
  ASSERT_TRUE(stored("xlocty", types));
  EXPECT_EQ(types.marker[29], kLocationTypeSymbol);
  DisplayParamRecord env;
  ASSERT_TRUE(stored("xenvdp", env));
  // Own maps are the source: the Kart record is not written.
  KartParamRecord kart;
  EXPECT_FALSE(stored("xkartp", kart));

  // Thresholds are ten times the stored limits: 5 for streets gives 50, 20 for interstates gives
  // 200.
  EXPECT_EQ(t.t[kThStreets], 50);
  EXPECT_EQ(t.t[kThInterstates], 200);
  EXPECT_EQ(t.t[kThMajorCities], 100);
  EXPECT_EQ(t.t[kThBoundaries], 10);
  EXPECT_EQ(t.t[kThLinkLabels], 50);
  EXPECT_EQ(t.t[kThKartParks], -1);
  EXPECT_EQ(t.t[kThKartPointLabels], 0);
  EXPECT_EQ(t.kind[kKindLinks], 42);
  EXPECT_EQ(t.kind[kKindLocations], 41);
  EXPECT_EQ(t.location_colouring, 2);
}

TEST_F(MapParamsTest, SwitchedOffLayersAreNotGovernedAndKindsComeFromTheRecord) {
  KvlParamRecord kvl;
  map_kvl_params_fill_defaults(kvl);
  kvl.shown[kKvlStreets] = 0;
  // Differs from the default of 50, so a threshold of 70 proves the stored record was used.
  kvl.limit[kKvlHighways] = 7;
  ASSERT_EQ(rec_param_access('x', 'w', env_state().file, &kvl, 6, 0), 0);
  DisplayParamRecord env;
  env_display_param_fill_defaults(env);
  // The character '*' is 42, while nodes default to 41, so the check below can tell the record's
  // kind from the default.
  env.label_kind[kLabelNodes] = '*';
  env.shown[kLayerBorders] = 0;
  ASSERT_EQ(rec_param_access('x', 'w', env_state().file, &env, 6, 0), 0);
  LocationTypeRecord types;
  map_location_types_fill_defaults(types);
  types.marker[0] = 17;   // damaged: beyond the symbol
  types.marker[1] = -3;
  types.marker[2] = 12;
  ASSERT_EQ(rec_param_access('x', 'w', env_state().file, &types, 6, 0), 0);

  DisplayThresholds t;
  map_load_display_params(t);
  EXPECT_EQ(t.t[kThStreets], -1);
  EXPECT_EQ(t.t[kThHighways], 70);
  EXPECT_EQ(t.t[kThBoundaries], -1);
  EXPECT_EQ(t.kind[kKindNodes], '*');
  const LocationTypeRecord& m = map_state().location_types;
  EXPECT_EQ(m.marker[0], kLocationTypeSymbol);
  EXPECT_EQ(m.marker[1], kLocationTypeSymbol);
  EXPECT_EQ(m.marker[2], 12);

  // A layer switched off in its record keeps the flag it was given.
  LayerFlags f;
  // Both directions are tried: scale 100000 would clear a governed streets layer and scale 1 would
  // set it, yet the flag stays as given.
  f[kLyStreets] = 1;
  map_set_visibility(t, 100000, f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f[kLyStreets], 1);
  f[kLyStreets] = 0;
  map_set_visibility(t, 1, f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f[kLyStreets], 0);
}

// Each limit is tested on its last shown and first hidden scale, which catches a strict comparison
// or a reversed direction.
TEST_F(MapParamsTest, VisibilityRuleByDirectionAndLimit) {
  DisplayThresholds t;
  map_load_display_params(t);
  const struct {
    std::int32_t scale;
    Layer layer;
    std::int16_t want;
  } cases[] = {
      {50, kLyStreets, 1},       {51, kLyStreets, 0},       // up to the limit, both ways inclusive
      {199, kLyInterstates, 0},  {200, kLyInterstates, 1},  // from the limit on
      {99, kLyMajorCities, 0},   {100, kLyMajorCities, 1},
      {9, kLyBoundaries, 0},     {10, kLyBoundaries, 1},    // borders from scale 10 on
      {2000, kLyInterstateLabels, 1}, {1999, kLyInterstateLabels, 0},
      {30, kLyStreetLabels, 1},  {31, kLyStreetLabels, 0},
      {500, kLyHighways, 1},     {501, kLyHighways, 0},
  };
  for (const auto& c : cases) {
    // Fresh flags for each case, so a 1 can't be left over from the case before.
    LayerFlags f;
    map_set_visibility(t, c.scale, f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(f[c.layer], c.want) << "scale " << c.scale << " layer " << c.layer;
  }
  // Borders with limit 0 are always drawn.
  t.t[kThBoundaries] = 0;
  LayerFlags f;
  // Borders skip the test for 0 in the rule, and pass here because scale 0 is not below limit 0.
  map_set_visibility(t, 0, f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f[kLyBoundaries], 1);
  // A label that is off yields kind 40.
  std::int16_t link = 0, location = 0, node = 0, stop = 0;
  // Scale 60 lies past the link label limit of 50 but within the stop label limit of 500, so one
  // call shows both outcomes.
  map_set_visibility(t, 60, f, &link, &location, &node, &stop);
  EXPECT_EQ(link, kNoLabel);
  EXPECT_EQ(location, kNoLabel);
  EXPECT_EQ(stop, 42);  // route stops up to 50 units
  map_set_visibility(t, 50, f, &link, &location, &node, &stop);
  EXPECT_EQ(link, 42);
  EXPECT_EQ(node, 41);
  // The order label kind has no out parameter and arrives in the map state.
  EXPECT_EQ(map_state().orders.label_kind, 41);
}

// Scale 600 is past the routes limit, so the flag is 0 until the focal point is saved; the second
// call starts from that 0 and only the override can raise it.
TEST_F(MapParamsTest, RoutesShowForASavedRouteFocalPoint) {
  DisplayThresholds t;
  map_load_display_params(t);
  LayerFlags f;
  map_set_visibility(t, 600, f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f[kLyRoutes], 0);
  std::uint8_t* g = env_state().grenv;
  grenv::set_word(g, grenv::kFocalSaved, 1);
  // The word alone is not enough: the route ID must not be blank.
  std::memcpy(g + grenv::kFocalRoute, "RT0001", 6);
  map_set_visibility(t, 600, f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f[kLyRoutes], 1);
}

TEST_F(MapParamsTest, KartSourceReadsItsRecordAndLeavesOwnMapLabels) {
  grenv::set_word(env_state().grenv, grenv::kDataSource, 1);
  KartParamRecord k;
  map_kart_params_fill_defaults(k);
  // A value other than 68, to show that the stored word is replaced on reading.
  k.word44 = 12;
  std::memcpy(k.match, "EIWX", 4);
  ASSERT_EQ(rec_param_access('x', 'w', env_state().file, &k, 6, 0), 0);
  DisplayThresholds t;
  map_load_display_params(t);
  EXPECT_EQ(t.t[kThKartWord68], 68);
  EXPECT_EQ(t.t[kThKartParks], 9990);
  // Interstates default to 1 in the Kart record, so 10 here instead of the own maps' 200 shows
  // which record was read.
  EXPECT_EQ(t.t[kThInterstates], 10);
  EXPECT_EQ(t.t[kThCities], 9990);
  EXPECT_EQ(t.t[kThStreetLabels], -1);
  EXPECT_EQ(t.t[kThKartLineLabels], 40);
  EXPECT_EQ(t.mileage[3], 20);
  EXPECT_EQ(gcd_state().kart_match[0], 0u);
  EXPECT_EQ(gcd_state().kart_match[1], 32u);
  EXPECT_EQ(gcd_state().kart_match[2], 256u);
  EXPECT_EQ(gcd_state().kart_match[3], 0u);
  // The own-map label rows are not evaluated with Kart data.
  t.t[kThStreetLabels] = 10;
  LayerFlags f;
  // With a limit of 10, scale 5000 would clear this flag if the row were evaluated; keeping 1
  // shows it was skipped.
  f[kLyStreetLabels] = 1;
  map_set_visibility(t, 5000, f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(f[kLyStreetLabels], 1);
}

}  // namespace
