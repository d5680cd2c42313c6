// What the map shows at which scale: the parameter records of the environment ("xenvdp" for its
// own layers, "xkvlmp" for the own street maps, "xkartp" for Kart map data, "xlocty" for the
// location types), the table of scale thresholds they are read into, the layer flags the redraw
// and the object passes test, and the rule that turns thresholds and scale into flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/record_layout.h"

// ---- Parameter records ----------------------------------------------------------------------
// Own street map layers, in the order of the record's arrays.
enum KvlLayer { kKvlInterstates, kKvlHighways, kKvlStreets, kKvlMajorCities, kKvlCities, kKvlPlaces };
inline constexpr int kKvlLayers = 6;
// Kart layers, in the order of the record's arrays.
enum KartLayer {
  kKartInterstates, kKartHighways, kKartMajorStreets, kKartMinorStreets, kKartRailroads,
  kKartMajorCities, kKartMinorCities, kKartLandmarks, kKartWater, kKartParks
};
inline constexpr int kKartLayers = 10;

#pragma pack(push, 1)
struct KvlParamRecord {
  char key[6];  // "xkvlmp"
  std::uint8_t zero6[2];
  std::uint8_t shown[kKvlLayers];
  std::uint8_t zero14[2];
  std::int16_t limit[kKvlLayers];        // whole scale units
  std::uint8_t zero28[4];
  std::uint8_t label_shown[kKvlLayers];
  std::uint8_t zero38[2];
  std::int16_t label_limit[kKvlLayers];
  std::uint8_t zero52[4];
};
struct KartParamRecord {
  char key[6];  // "xkartp"
  std::uint8_t zero6[2];
  std::uint8_t shown[kKartLayers];
  std::uint8_t zero18[2];
  std::int16_t scale[kKartLayers];
  char match[4];                         // geocoder matching of prefix, suffix, city, zip
  std::int16_t word44;                   // always 68 once read
  std::int16_t point_labels;
  std::int16_t line_labels;
  std::uint8_t zero50[10];
  std::int16_t mileage[4];               // display level ranges 1..4
};
struct LocationTypeRecord {
  char key[6];  // "xlocty"
  char codes[30][3];
  std::int16_t marker[30];               // colour 0..15 for a square, 16 the location symbol
};
#pragma pack(pop)
static_assert(sizeof(KvlParamRecord) == 56);
static_assert(sizeof(KartParamRecord) == 68);
static_assert(sizeof(LocationTypeRecord) == 156);
KV_FIELD_AT(KvlParamRecord, shown, 8);
KV_FIELD_AT(KvlParamRecord, limit, 16);
KV_FIELD_AT(KvlParamRecord, label_shown, 32);
KV_FIELD_AT(KvlParamRecord, label_limit, 40);
KV_FIELD_AT(KartParamRecord, shown, 8);
KV_FIELD_AT(KartParamRecord, scale, 20);
KV_FIELD_AT(KartParamRecord, match, 40);
KV_FIELD_AT(KartParamRecord, word44, 44);
KV_FIELD_AT(KartParamRecord, point_labels, 46);
KV_FIELD_AT(KartParamRecord, line_labels, 48);
KV_FIELD_AT(KartParamRecord, mileage, 60);
KV_FIELD_AT(LocationTypeRecord, codes, 6);
KV_FIELD_AT(LocationTypeRecord, marker, 96);

inline constexpr int kLocationTypeSymbol = 16;

// Defaults, written into the open environment: 0, or the write's failure (572).
void map_kvl_params_fill_defaults(KvlParamRecord& r);
void map_kart_params_fill_defaults(KartParamRecord& r);
void map_location_types_fill_defaults(LocationTypeRecord& r);
std::int16_t map_kvl_params_default(KvlParamRecord& r);
std::int16_t map_kart_params_default(KartParamRecord& r);

// ---- Thresholds -----------------------------------------------------------------------------
// Thresholds in tenths of the scale unit: -1 not governed by scale, 0 always shown.
enum Threshold {
  kThBoundaries, kThCities, kThMajorCities, kThRoutes, kThHighways, kThKartMajorStreets,
  kThInterstates, kThOrders, kThLocations, kThNetwork, kThPlaces, kThStreets, kThKartRailroads,
  kThKartParks, kThKartWater, kThCityLabels, kThMajorCityLabels, kThHighwayLabels,
  kThInterstateLabels, kThLinkLabels, kThLocationLabels, kThNodeLabels, kThPlaceLabels,
  kThStopLabels, kThStreetLabels, kThKartPointLabels, kThKartLineLabels, kThKartWord68,
  kThOrderLabels, kThresholdCount
};
static_assert(kThresholdCount == 29);
// Label kind words of the table.
enum ThresholdKind { kKindLocations, kKindNodes, kKindLinks, kKindStops, kKindOrders };

struct DisplayThresholds {
  std::int32_t t[kThresholdCount] = {};
  std::int16_t kind[5] = {41, 41, 42, 42, 41};
  std::int16_t location_colouring = 2;  // copy of xgrenv word 188: 1 zones, 2 location types
  std::int16_t mileage[4] = {};          // Kart display level ranges
};

// ---- Layer flags ----------------------------------------------------------------------------
// The 28 visibility words, 1 = drawn, in the order programs and the saved state know them.
enum Layer {
  kLyBoundaries, kLyCities, kLyMajorCities, kLyHighways, kLyInterstates, kLyLocations,
  kLyLocationNodeLines, kLyNetwork, kLyPlaces, kLyStreets, kLyRoutes, kLyDomicileLegs, kLyOrders,
  kLyKartMajorStreets, kLyCityLabels, kLyMajorCityLabels, kLyHighwayLabels, kLyInterstateLabels,
  kLyLocationLabels, kLyLinkLabels, kLyNodeLabels, kLyStopLabels, kLyPlaceLabels, kLyStreetLabels,
  kLyKartParks, kLyKartWater, kLyKartRailroads, kLyOrderLabels, kLayerCount
};
static_assert(kLayerCount == 28);

struct LayerFlags {
  std::int16_t w[kLayerCount] = {};
  std::int16_t& operator[](Layer l) { return w[l]; }
  std::int16_t operator[](Layer l) const { return w[l]; }
};
static_assert(sizeof(LayerFlags) == 56);

inline constexpr std::int16_t kNoLabel = 40;  // '(' : no label

// ---- Reading and the rule -------------------------------------------------------------------
// "xlocty" (its defaults written when missing), the location colouring of xgrenv, then the
// environment's own layers and those of the map data source in use.
void map_load_display_params(DisplayThresholds& t);
void map_read_display_params(DisplayThresholds& t);
void map_read_kvl_params(DisplayThresholds& t);
void map_read_kart_params(DisplayThresholds& t);
// "xkartp" alone, over its defaults (written when the record is missing), as the Kart map
// drawing reads it for each drawing.
void map_kart_params_read(KartParamRecord& r);

// Sets the flags from the thresholds and the scale; each label kind out may be null.
void map_set_visibility(const DisplayThresholds& t, std::int32_t scale, LayerFlags& flags,
                        std::int16_t* link_kind, std::int16_t* location_kind, std::int16_t* node_kind,
                        std::int16_t* stop_kind);
// The same with the map's own table, scale, flags and label-kind words.
void map_apply_visibility();
// Switches the Routes layer on or off with its scale threshold cleared, so that the switch alone
// rules until the display parameters are read again.
void map_set_routes_layer(bool on);
