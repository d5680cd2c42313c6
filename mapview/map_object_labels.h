// Labels the dispatcher puts on single objects by clicking them: locations, nodes, links and
// stops (the Selective Labels click modes), landmarks and roads of the own maps (Selective
// Labeling). A click shows a label beside the object; further clicks on it step through what
// its kind can show; a click on another object keeps the first label and starts on the next.
// An object whose chosen label differs from its layer's default is remembered in the map label
// list (and, for cached objects, in the screen-object cache), so every redraw draws it again.
#pragma once

#include <cstdint>
#include <vector>

#include "mapview/map_saved_state.h"  // RoadLabelEntry
#include "mapview/view.h"

inline constexpr int kObjectLabelContents = 8;
inline constexpr std::int16_t kNoObject = -100;

// What one label kind keeps between clicks for the whole run.
struct ObjectLabelState {
  std::int16_t x = kNoObject, y = kNoObject;  // the object's screen point
  std::int16_t x2 = 0, y2 = 0;                // a link's other end
  char key[16] = {' '};                       // first byte blank: no object
  int index = 1;                              // the content shown
  char text[kObjectLabelContents][26] = {};
  std::int16_t code[kObjectLabelContents] = {};
  std::int16_t label_x = 0, label_y = 0;      // where the text goes
  // The screen under the widest label, put back before each content is drawn.
  std::vector<std::uint8_t> saved;
  std::int16_t saved_x = 0, saved_y = 0;
  // Landmarks: the symbol's box, the kind ('c', 'C', 'p') and world point.
  std::int16_t box[4] = {};
  char landmark = 0;
  std::int32_t lat = 0, lon = 0;
};

// The road being labelled by Label Roads.
struct RoadLabelState {
  bool empty_next = true;  // finished: emptied on the next call
  bool shown = true;
  RoadLabelEntry entry{};  // name (first byte blank: none) and the click's world point twice
  int road_class = 5;
  std::int16_t box[4] = {kNoObject, kNoObject, kNoObject, kNoObject};
  std::vector<std::uint8_t> saved;
};

struct ObjectLabels {
  ObjectLabelState location, node, link, stop, landmark, order;
  RoadLabelState road;
};

// 'l' labels the object at the click (x, y on the map) or steps its label on; 'f' finishes:
// the last label is kept and the state emptied. The view is the map's current one.
void map_label_location(char op, std::int16_t x = 0, std::int16_t y = 0);
void map_label_node(char op, std::int16_t x = 0, std::int16_t y = 0);
void map_label_link(char op, std::int16_t x = 0, std::int16_t y = 0);
void map_label_stop(char op, std::int16_t x = 0, std::int16_t y = 0);
// Label Order: its own click loop over the plotted orders, until anything but a click in the map
// band arrives. Each click on an order labels it or, on the label being placed, steps it on
// (ID, destination, frequency, weight, volume, pieces, pallets, none); the last one is kept.
void map_label_order();
// One step of that loop: 'l' a click at (x, y), 'f' the end (the label kept, the state emptied).
void map_label_order_step(char op, std::int16_t x = 0, std::int16_t y = 0);
// Cities, major cities and places of the own maps; acts on event 2 (a click) only.
void map_label_kvl_point(char op, std::int16_t event, std::int16_t x, std::int16_t y, const ViewExtent& view,
                         std::int16_t w, std::int16_t h);
// Roads of the own maps: a click on a remembered road label takes it off; a click on a road
// labels it, a click on that label hides or shows it again.
void map_label_roads(char op, std::int16_t event, std::int16_t x, std::int16_t y, const ViewExtent& view,
                     std::int16_t w, std::int16_t h);
// The box of a road label at a screen point: a shield of its class one unit larger on every
// side, or for a name from (x, y - h - 1) to (x + w + 1, y).
void map_road_label_box(const char name[20], std::int16_t x, std::int16_t y, std::int16_t box[4]);
// Erase All Labels: the landmarks' own labels, the four road label lists and the landmark
// layers' label flags off.
void map_erase_all_labels();
