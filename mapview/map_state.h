// The map display's program-wide state: device size, views, the scale and what follows from it,
// the drawing colours, the route display switches, and the hooks through which the map reaches
// the parts of the desk that register themselves at start-up.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "mapview/kvl_files.h"
#include "mapview/map_icons.h"
#include "mapview/map_labels.h"
#include "mapview/map_markers.h"
#include "mapview/map_object_labels.h"
#include "mapview/map_orders.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "mapview/map_cache.h"
#include "mapview/map_env_index.h"
#include "mapview/map_routes.h"
#include "mapview/map_saved_state.h"
#include "mapview/view.h"

// ---- The graphics environment record "xgrenv" ----------------------------------------------
// The record is held as 200 bytes (records' EnvState::grenv) and read through these offsets.
namespace grenv {
inline constexpr int kSize = 200;
inline constexpr int kMapOn = 8;            // word: 1 draws the map layers
inline constexpr int kEnvDir = 10;          // 80 characters
inline constexpr int kEnvName = 90;         // 8
inline constexpr int kRouteName = 98;       // 8
inline constexpr int kOrderName = 106;      // 8
inline constexpr int kFocalLocation = 114;  // 8
inline constexpr int kFocalNode = 122;      // 8
inline constexpr int kFocalRoute = 130;     // 6
inline constexpr int kFocalOrder = 136;     // 10
inline constexpr int kFocalCity = 146;      // 20
inline constexpr int kFocalState = 166;     // 2
inline constexpr int kScale = 168;          // int32: scale to restore
inline constexpr int kFocalSaved = 172;     // word
inline constexpr int kDisplayToggle = 184;  // word
inline constexpr int kDataSource = 186;     // word: 1 Kart map data, 0 own map files
inline constexpr int kLocationColouring = 188;  // word: 1 zone, 2 location type
inline constexpr int kZoneFilter = 190;     // 3 characters

inline std::int16_t word(const std::uint8_t* r, int at) {
  std::int16_t v;
  std::memcpy(&v, r + at, 2);
  return v;
}
inline void set_word(std::uint8_t* r, int at, std::int16_t v) { std::memcpy(r + at, &v, 2); }
inline std::int32_t dword(const std::uint8_t* r, int at) {
  std::int32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}
inline bool blank(const std::uint8_t* r, int at, int width) {
  for (int i = 0; i < width; ++i)
    if (r[at + i] != ' ' && r[at + i] != 0) return false;
  return true;
}
}  // namespace grenv

// ---- Scale styles ---------------------------------------------------------------------------
// What the view scale decides: symbol size class, marker kind and line styles.
struct MapScaleStyles {
  std::int16_t size_class = 1;    // 1 (far out) .. 4 (close in)
  std::int16_t marker_kind = 1;   // equal to the size class
  std::int16_t street_style = 3;
  std::int16_t link_style = 1;
  std::int16_t fixed_style1 = 1;
  std::int32_t scale = 0;         // tenths of the distance unit
  std::int16_t fixed_style3 = 3;
  std::int16_t route_style = 1;   // equal to the link style
};

// ---- Drawing colours ------------------------------------------------------------------------
inline constexpr int kDialogColours = 6;

struct MapColors {
  // From the environment's colour record.
  std::int16_t background = 7;
  std::int16_t freeway = 1;
  std::int16_t highway = 4;
  std::int16_t street = 8;
  std::int16_t node = 14;
  std::int16_t link = 10;
  std::int16_t state_border = 15;
  std::int16_t hot_key = 0xFC;
  // The window kit's colours in the order menus background, fields, border, highlight,
  // button hot key, buttons.
  std::uint8_t dialog[kDialogColours] = {0xF0, 0x70, 0x3F, 0x3F, 0x8B, 0x8E};
  // Fixed.
  std::int16_t label_text = 1;
  std::int16_t pick_highlight = 12;
  std::int16_t overlay = 15;
  std::int16_t traced_path = 12;
  std::int16_t network_trace = 12;
  std::int16_t zoom_box = 14;
  std::int16_t zones[8] = {2, 6, 9, 10, 12, 13, 14, 15};
  std::int16_t routes[8] = {15, 9, 14, 8, 13, 5, 11, 2};
};

// ---- Hooks ----------------------------------------------------------------------------------
// Steps that belong to other parts of the desk. Each part registers its own at start-up; a hook
// that is not set is a step with nothing to do yet (nothing loaded, nothing drawn).
struct MapHooks {
  void (*show_message)(int number) = nullptr;  // a numbered message with " Ok "
  void (*open_library)() = nullptr;            // opens the definition library when it is closed
  // Map reset.
  void (*clear_order_work_text)() = nullptr;   // the order actions' work text
  bool (*read_route)(const char route_id[6]) = nullptr;  // into the route work record
  void (*apply_focal_point)() = nullptr;       // centres on the saved focal point and redraws
  void (*redraw)() = nullptr;
  // The status window: a prompt in it, and its usual contents back.
  // A node action of the network screens on the node the node pick found ('s' edit, 'd' delete,
  // 'm' merge): the changed flag.
  int (*node_action)(char action, const char id8[8]) = nullptr;
  // The Locate Truck form of the route screens: true with a day number and a minute.
  bool (*locate_truck_form)(std::int16_t& day, std::int16_t& minute) = nullptr;
  void (*status_prompt)(const char* text) = nullptr;
  void (*status_refresh)() = nullptr;
  void (*repaint_bars)() = nullptr;            // the menu and status bars painted again
  // Called where long map loops test the break flag, so that a Ctrl-C typed in the window
  // reaches the flag while the map is being drawn.
  void (*poll_input)() = nullptr;
};

// ---- The state ------------------------------------------------------------------------------
struct MapState {
  std::int16_t device_w = 640, device_h = 480;
  std::int16_t mouse_x = 0, mouse_y = 0;  // the remembered pointer position
  // Hand-back words A and C of the state record: other programs of the suite read them; the
  // map takes them back at a resumed start and saves them unchanged at the next switch.
  std::int16_t hand_back_a = 0, hand_back_c = 0;
  std::string device_path;                // DOS path of "KVGRF.DEV"
  ViewExtent view{};                      // the current view
  ViewExtent reset_view{};                // what the map reset goes back to
  std::int32_t view_scale = 0;
  MapScaleStyles styles;
  std::int16_t symbols_class = 0;         // size class the symbols were last loaded for
  IconSet icons;
  MapColors colors;
  std::int16_t label_kinds[4] = {40, 40, 40, 40};  // links, locations, nodes, route stops
  DisplayThresholds thresholds;
  LayerFlags layers;
  LocationTypeRecord location_types{};
  // Route display.
  char route_filter[3] = {'*', '*', '*'};
  std::int16_t route_display_words[2] = {1, 1};
  KvlFiles kvl;                           // the open street map files
  Overlay overlay;
  TracedPath trace;
  HighlightList highlighted;              // road names drawn in the highlight colour
  RoadLabelList road_labels[3];           // the remembered road labels (RoadLabelKind)
  LabelErasers erasers;
  ObjectLabels object_labels;             // the labels being placed by clicks
  LabelZones zones;                       // of the last street layer drawn
  StreetLabelCache street_cache;          // of the last base map
  RoadLabelList auto_labels;              // the street labels the last base map chose
  // The arguments of the last map_draw_layers.
  struct LastDraw {
    std::int16_t link_kind = 40, location_kind = 40, node_kind = 40;
    ViewExtent view{};
    std::int16_t width = 0, height = 0, mode = 0, rebuild = 0;
  } last_draw;
  ScreenObjectCache cache;                // what the last full redraw put on the screen
  MapEnvIndex env_index;                  // the environment's nodes and locations, see map_env_index()
  // Routes: the display lists of the route list the desk keeps, the route the lists last
  // pointed at (-1 none), what makes the next redraw rebuild them, and the routes whose travel
  // path is drawn (6-character IDs in entries of 16 bytes, a blank first byte ends the list).
  RouteDisplayLists routes;
  RecordList* route_list = nullptr;
  std::int16_t current_route = -1;
  bool routes_changed = true;
  bool first_refresh = true;
  char travel_paths[kTravelPathRoutes][16] = {};
  RouteStopCache route_stops;             // the labelled stops of the routes last drawn
  // Which routes the map shows: '0' every route of the route file, '1' one route (the route in
  // the route work record; a saved route focal point), '2' the route list's marked routes.
  char route_display = '0';
  char resume = '0';                      // '1' while the start after a program switch lasts
  PlottedOrderTable orders;
  // The ring of recent zones the locations layer colours (3 characters a slot, slot i in zone
  // colour i) and the slot the next new zone goes to, 0..7.
  char zone_ring[24] = {};
  std::int16_t zone_ring_count = 0;
  MapHooks hooks;
};

MapState& map_state();
