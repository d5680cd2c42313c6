// The map's display controls: Current Display Settings, which switches layers and labels on or
// off until the thresholds are next rebuilt (or gives them back to their scale limits), chooses
// what the object labels show, which orders are plotted and whether the stems are drawn; the
// order-source toggle; and the KVL and Kart graphic parameter forms over the stored records.
#pragma once

#include <cstdint>

inline constexpr int kDisplaySettingsHelp = 16;
inline constexpr int kDisplaySettingsKartHelp = 17;
inline constexpr int kKartParamsHelp = 26;
inline constexpr int kKvlParamsHelp = 56;
inline constexpr int kMapParamsHelp = 39;

// The form in the layout of the map data source: 1 after OK, 0 after Cancel or Esc. The caller
// then recomputes the flags for the scale and redraws when the result is not 0.
int map_display_settings();

// The fields of the form as texts, as the form shows and takes them (tests, and the form).
struct DisplaySettingsValues {
  char layer[25][8];  // "On", "Off" or "Default" per row of kDisplaySettingsRows
  char kind[5][9];    // label type names: links, locations, nodes, orders, route stops
  char order_source[8];
  char location_stems[4], route_stems[4];
  char level[2];
};
void map_display_settings_load(DisplaySettingsValues& v);
void map_display_settings_apply(const DisplaySettingsValues& v);

// Flips the order source (pending or routed orders): the graphics environment record written,
// the routes rebuilt by the next redraw, the symbols reloaded; with `redraw` the map drawn.
void map_toggle_display(bool redraw);

// The stored parameter records of the own maps ("xkvlmp") and of Kart map data ("xkartp"):
// non-zero after OK, when the record was written and its thresholds rebuilt.
int map_kvl_params_form();
int map_kart_params_form();

