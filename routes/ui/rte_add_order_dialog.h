// The " Add Order " dialog of the route order summary: the new order's ID, its location, its
// kind (backhaul, delivery or pick/drop) and for a pick/drop order the location it is picked up
// at, each checked against the route and the environment before the dialog lets go.
#pragma once

#include <cstdint>
#include <functional>

#include "records/route_record.h"

inline constexpr int kRteAddOrderHelp = 64;
inline constexpr int kRteListLocations = 223;

// The row's order ID and location texts (12 characters each, blank-filled) fill the location
// in advance; out: the location (8), the pick-up location (8), the order ID (10) and the kind
// 'B', 'D' or 'P'. 1 after OK with every check passed, 0 after Cancel or Esc.
int rte_add_order_dialog(const RouteRecord& route, const char* row_order_id12, const char* row_location12,
                         char* location8, char* pickup_location8, char* order_id10, char& kind);

// The checks of the form's OK over the typed ID (10), location (8) and pick-up location (8):
// 0, or the message with the field that gets the cursor (0 ID, 1 location, 5 pick-up).
using RteAddOrderCheck = std::function<int(char* id10, char* location8, char* pickup8, bool pick_drop, int& field)>;
// The " Add Order " form itself, for every screen that adds an order by its ID, location and
// kind (`which` 0 backhaul, 1 delivery, 2 pick/drop, the one chosen at the start): 1 after OK
// with the checks passed, 0 after Cancel or Esc. List Locs shows the environment's locations.
int rte_add_order_form(char* id10, char* location8, char* pickup8, std::int16_t& which, const RteAddOrderCheck& check);
