/*
 * Turns display parameter records of the open environment into a table of scale thresholds, and
 * that table plus the current scale into layer flags and label kinds. map_load_display_params
 * comes first: it reads the location types into the shared map state, then fills the table from
 * the environment's own record and from the record of the map source in use. map_set_visibility
 * can then run for each new scale without touching the records. A threshold of -1 means the flag
 * is left as the caller had it, so the flags are input as well as output.
 */
#include "mapview/map_params.h"

#include <cstring>

#include "geocode/gcd_city.h"
#include "mapview/map_state.h"
#include "records/display_params.h"
#include "records/env_file.h"
#include "records/rec_param.h"

namespace {

constexpr int kParamKeyLength = 6;

// Reads a parameter record over its defaults: a record cut short keeps the defaults of what it
// lacks. A missing record gets its defaults written; a failed read leaves them in use without
// writing over what is on disk.
template <typename Record, typename Defaults>
void read_or_default(Record& r, void (*fill)(Record&), Defaults write_defaults) {
  // The fill also supplies the key the read looks up, so it has to come before the read.
  fill(r);
  const std::int16_t got = rec_param_access('x', 'r', env_state().file, &r, kParamKeyLength, kParamKeyLength);
  if (got == 0) {
    write_defaults(r);
  } else if (got < 0) {
    // Discards whatever the failed read may have put into the record.
    fill(r);
  }
}

// Any nonzero word selects Kart data, not just 1.
bool kart_source() { return grenv::word(env_state().grenv, grenv::kDataSource) != 0; }

// Needs both the saved word at exactly 1 and a route ID that is not blank in its six characters.
bool route_focal_point_saved() {
  const std::uint8_t* g = env_state().grenv;
  return grenv::word(g, grenv::kFocalSaved) == 1 && !grenv::blank(g, grenv::kFocalRoute, 6);
}

// t = -1 keeps the flag, t = 0 sets it, otherwise shown up to (or, with `from`, from) t. The
// borders have no test of their own for 0: they are shown from scale 0 on.
void rule(std::int16_t& flag, std::int32_t t, std::int32_t s, bool from, bool zero_test = true) {
  if (t == -1) return;
  if (t == 0 && zero_test) {
    flag = 1;
    return;
  }
  // The limit itself counts as shown in both directions: with t = 50, scale 50 gives 1 and 51
  // gives 0; with `from` and t = 200, 199 gives 0 and 200 gives 1.
  flag = (from ? s >= t : s <= t) ? 1 : 0;
}

}  // namespace

// The memset zeroes the filler bytes too, so the record can be written as it stands. The key fills
// its six bytes without a terminator.
void map_kvl_params_fill_defaults(KvlParamRecord& r) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, "xkvlmp", 6);
  // Limits are whole scale units here and become tenths when read: 20 for interstates turns into a
  // threshold of 200.
  const std::int16_t limit[kKvlLayers] = {20, 50, 5, 10, 5, 5};
  const std::int16_t label[kKvlLayers] = {200, 50, 3, 200, 3, 3};
  for (int i = 0; i < kKvlLayers; ++i) {
    r.shown[i] = r.label_shown[i] = 1;
    r.limit[i] = limit[i];
    r.label_limit[i] = label[i];
  }
}

void map_kart_params_fill_defaults(KartParamRecord& r) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, "xkartp", 6);
  // The two entries of 1 are interstates and major cities, which are shown from their limit on,
  // here from 10 tenths. The 999 entries are shown up to theirs, 9990 tenths.
  const std::int16_t scale[kKartLayers] = {1, 999, 999, 999, 999, 1, 999, 999, 999, 999};
  for (int i = 0; i < kKartLayers; ++i) {
    r.shown[i] = 1;
    r.scale[i] = scale[i];
  }
  std::memcpy(r.match, "WWIW", 4);
  r.word44 = 68;
  r.point_labels = 5;
  r.line_labels = 40;
  const std::int16_t mileage[4] = {1, 3, 8, 20};
  std::memcpy(r.mileage, mileage, sizeof mileage);
}

// The codes stay zero and each of the 30 types gets the location symbol instead of a coloured
// square.
void map_location_types_fill_defaults(LocationTypeRecord& r) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, "xlocty", 6);
  for (std::int16_t& m : r.marker) m = kLocationTypeSymbol;
}

// Overwrites whatever the caller had in the record before writing it, and passes on the result of
// the write.
std::int16_t map_kvl_params_default(KvlParamRecord& r) {
  map_kvl_params_fill_defaults(r);
  return rec_param_access('x', 'w', env_state().file, &r, kParamKeyLength, 0);
}

std::int16_t map_kart_params_default(KartParamRecord& r) {
  map_kart_params_fill_defaults(r);
  return rec_param_access('x', 'w', env_state().file, &r, kParamKeyLength, 0);
}

// The environment must be open and its grenv block loaded before this call, because the data
// source word there decides which map record is read. The location types go to the map state even
// when the caller passes a table of its own.
void map_load_display_params(DisplayThresholds& t) {
  MapState& m = map_state();
  LocationTypeRecord& types = m.location_types;
  read_or_default(types, map_location_types_fill_defaults, [](LocationTypeRecord& r) {
    rec_param_access('x', 'w', env_state().file, &r, kParamKeyLength, 0);
  });
  // A marker beyond the symbol (a damaged record) draws the symbol; the locations layer takes
  // colours 0..15 only.
  for (std::int16_t& marker : types.marker)
    if (marker < 0 || marker > kLocationTypeSymbol) marker = kLocationTypeSymbol;
  // The colouring is a copy, so a later change of the grenv word reaches the table only with
  // another load.
  t.location_colouring = grenv::word(env_state().grenv, grenv::kLocationColouring);
  map_read_display_params(t);
  if (kart_source()) map_read_kart_params(t);
  else map_read_kvl_params(t);
}

// Index i stands for the same record entry in all three tables below, so they must be reordered
// together.
void map_read_display_params(DisplayThresholds& t) {
  static constexpr Threshold kLayers[5] = {kThBoundaries, kThLocations, kThNetwork, kThOrders, kThRoutes};
  static constexpr Threshold kLabels[5] = {kThLinkLabels, kThLocationLabels, kThNodeLabels, kThOrderLabels,
                                           kThStopLabels};
  // The record's label order (links, locations, nodes, orders, stops) in the table's kind words.
  static constexpr ThresholdKind kKinds[5] = {kKindLinks, kKindLocations, kKindNodes, kKindOrders, kKindStops};
  // Clearing first matters when a table is read again: a layer now switched off would otherwise
  // keep its earlier threshold.
  for (Threshold th : kLayers) t.t[th] = -1;
  for (Threshold th : kLabels) t.t[th] = -1;
  t.kind[kKindLocations] = t.kind[kKindNodes] = t.kind[kKindOrders] = 41;
  t.kind[kKindLinks] = t.kind[kKindStops] = 42;
  DisplayParamRecord r;
  read_or_default(r, env_display_param_fill_defaults, [](DisplayParamRecord& d) { env_display_param_defaults(d); });
  for (int i = 0; i < 5; ++i) {
    if (r.shown[i]) t.t[kLayers[i]] = std::int32_t{r.scale[i]} * 10;
    // A label that is switched off keeps the kind set above, 41 or 42, and ignores the one in its
    // record.
    if (r.label_shown[i]) {
      t.t[kLabels[i]] = std::int32_t{r.label_scale[i]} * 10;
      t.kind[kKinds[i]] = r.label_kind[i];
    }
  }
}

void map_read_kvl_params(DisplayThresholds& t) {
  static constexpr Threshold kLayers[kKvlLayers] = {kThInterstates, kThHighways, kThStreets,
                                                    kThMajorCities, kThCities,  kThPlaces};
  static constexpr Threshold kLabels[kKvlLayers] = {kThInterstateLabels, kThHighwayLabels,   kThStreetLabels,
                                                    kThMajorCityLabels,  kThCityLabels,      kThPlaceLabels};
  for (Threshold th : kLayers) t.t[th] = -1;
  for (Threshold th : kLabels) t.t[th] = -1;
  // These layers exist only in Kart data; clearing them drops thresholds left from an earlier Kart
  // read.
  for (Threshold th : {kThKartMajorStreets, kThKartRailroads, kThKartParks, kThKartWater}) t.t[th] = -1;
  // These two rows hold label settings, not scale limits, and map_set_visibility does not test
  // them.
  t.t[kThKartPointLabels] = t.t[kThKartLineLabels] = 0;
  KvlParamRecord r;
  read_or_default(r, map_kvl_params_fill_defaults, [](KvlParamRecord& d) { map_kvl_params_default(d); });
  for (int i = 0; i < kKvlLayers; ++i) {
    if (r.shown[i]) t.t[kLayers[i]] = std::int32_t{r.limit[i]} * 10;
    if (r.label_shown[i]) t.t[kLabels[i]] = std::int32_t{r.label_limit[i]} * 10;
  }
}

void map_kart_params_read(KartParamRecord& r) {
  read_or_default(r, map_kart_params_fill_defaults, [](KartParamRecord& d) { map_kart_params_default(d); });
}

// Minor streets and landmarks share the threshold rows of the own maps' streets and places, so one
// visibility rule serves both sources. The matching options go straight to the geocoder's state,
// not into the table.
void map_read_kart_params(DisplayThresholds& t) {
  static constexpr Threshold kLayers[kKartLayers] = {
      kThInterstates, kThHighways, kThKartMajorStreets, kThStreets, kThKartRailroads,
      kThMajorCities, kThCities,   kThPlaces,           kThKartWater, kThKartParks};
  for (Threshold th : kLayers) t.t[th] = -1;
  // Kart records have no limits for these label rows, so values from an own-map read are cleared.
  for (Threshold th : {kThInterstateLabels, kThHighwayLabels, kThStreetLabels, kThMajorCityLabels, kThCityLabels,
                       kThPlaceLabels})
    t.t[th] = -1;
  t.t[kThKartPointLabels] = t.t[kThKartLineLabels] = 0;
  KartParamRecord r;
  map_kart_params_read(r);
  // The stored word is overridden: a record holding 12 still yields 68 in the table.
  r.word44 = 68;
  for (int i = 0; i < kKartLayers; ++i)
    if (r.shown[i]) t.t[kLayers[i]] = std::int32_t{r.scale[i]} * 10;
  t.t[kThKartWord68] = r.word44;
  t.t[kThKartPointLabels] = r.point_labels;
  t.t[kThKartLineLabels] = r.line_labels;
  std::memcpy(t.mileage, r.mileage, sizeof t.mileage);
  // The Kart geocoder's matching: 'W' wild and 'I' ignore each have their bit, 'E' none.
  for (int i = 0; i < 4; ++i) gcd_state().kart_match[i] = gcd_match_option(i, r.match[i]);
}

// Sets 26 of the 28 flags; location-node lines and domicile legs are left to the caller. Besides
// its parameters it also writes the order label kind in the map state, whichever table and flags
// are passed.
void map_set_visibility(const DisplayThresholds& t, std::int32_t s, LayerFlags& f, std::int16_t* link_kind,
                        std::int16_t* location_kind, std::int16_t* node_kind, std::int16_t* stop_kind) {
  const auto& th = t.t;
  rule(f.w[kLyBoundaries], th[kThBoundaries], s, true, false);
  rule(f.w[kLyLocations], th[kThLocations], s, false);
  rule(f.w[kLyNetwork], th[kThNetwork], s, false);
  rule(f.w[kLyOrders], th[kThOrders], s, false);
  rule(f.w[kLyRoutes], th[kThRoutes], s, false);
  // Must follow the rule for routes, since it overrides a 0 the scale has just given.
  if (route_focal_point_saved()) f.w[kLyRoutes] = 1;
  auto label = [&](Layer l, Threshold th_index, ThresholdKind k, std::int16_t* out) {
    rule(f.w[l], th[th_index], s, false);
    // The kind follows the resulting flag, not the threshold: with a threshold of -1, a flag the
    // caller left at 1 still yields the table's kind.
    const std::int16_t kind = f.w[l] != 0 ? t.kind[k] : kNoLabel;
    if (out != nullptr) *out = kind;
  };
  label(kLyLinkLabels, kThLinkLabels, kKindLinks, link_kind);
  label(kLyLocationLabels, kThLocationLabels, kKindLocations, location_kind);
  label(kLyNodeLabels, kThNodeLabels, kKindNodes, node_kind);
  // The order layer takes its kind from the plotted order table, so there is no out parameter for
  // it.
  label(kLyOrderLabels, kThOrderLabels, kKindOrders, &map_state().orders.label_kind);
  label(kLyStopLabels, kThStopLabels, kKindStops, stop_kind);
  // Interstates and major cities run the other way from the streets and places around them: they
  // appear as the scale value grows.
  rule(f.w[kLyInterstates], th[kThInterstates], s, true);
  rule(f.w[kLyHighways], th[kThHighways], s, false);
  rule(f.w[kLyKartMajorStreets], th[kThKartMajorStreets], s, false);
  rule(f.w[kLyStreets], th[kThStreets], s, false);
  rule(f.w[kLyKartRailroads], th[kThKartRailroads], s, false);
  rule(f.w[kLyMajorCities], th[kThMajorCities], s, true);
  rule(f.w[kLyCities], th[kThCities], s, false);
  rule(f.w[kLyPlaces], th[kThPlaces], s, false);
  rule(f.w[kLyKartParks], th[kThKartParks], s, false);
  rule(f.w[kLyKartWater], th[kThKartWater], s, false);
  if (kart_source()) return;  // the own-map label rows keep their values
  rule(f.w[kLyInterstateLabels], th[kThInterstateLabels], s, true);
  rule(f.w[kLyHighwayLabels], th[kThHighwayLabels], s, false);
  rule(f.w[kLyStreetLabels], th[kThStreetLabels], s, false);
  rule(f.w[kLyMajorCityLabels], th[kThMajorCityLabels], s, true);
  rule(f.w[kLyCityLabels], th[kThCityLabels], s, false);
  rule(f.w[kLyPlaceLabels], th[kThPlaceLabels], s, false);
}

// To be called after a change of the map's scale or thresholds; until then the flags and kinds
// describe the earlier view.
void map_apply_visibility() {
  MapState& m = map_state();
  // The four words are in the order links, locations, nodes, stops.
  map_set_visibility(m.thresholds, m.view_scale, m.layers, &m.label_kinds[0], &m.label_kinds[1], &m.label_kinds[2],
                     &m.label_kinds[3]);
}

void map_set_routes_layer(bool on) {
  MapState& m = map_state();
  // Without this, a threshold of 500 would let the next map_apply_visibility at scale 600 clear a
  // layer just switched on.
  m.thresholds.t[kThRoutes] = -1;
  m.layers[kLyRoutes] = on ? 1 : 0;
}
