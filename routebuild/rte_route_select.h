// Choosing routes on the map: the route class the router request names, the drawn route under a
// click with a chooser when several pass there, the target of an order move, and the minutes
// between two (day, minute) points.
#pragma once

#include <cstdint>

inline constexpr int kRoutePickCandidates = 10;
inline constexpr int kSelectRouteHelp = 143;
inline constexpr std::int16_t kMsgNoTrailerForClass = 7116;

struct RoutePickCandidate {
  std::int16_t route = -1;  // 1-based in the map's route list
  std::int16_t leg = -1;    // leg k runs from stop number k to k + 1
};

// The router request's route class digit as an index 0..8; 0 when the request is missing or the
// digit is no '1'..'9' (another program writes the record).
int rte_router_route_class();
// The drawn route under the last click and its leg, or -1 and -1 (none, or the chooser
// cancelled).
void rte_pick_route_by_click(std::int16_t& route, std::int16_t& leg);
// The same at a screen point: the first ten drawn routes passing there are the candidates.
void rte_pick_route_at(std::int16_t x, std::int16_t y, std::int16_t& route, std::int16_t& leg);
// " Select Route ": the 1-based number of the chosen candidate, 0 after Cancel or Esc.
int rte_choose_route_dialog(const RoutePickCandidate* candidates, int count);
// The click of " SELECT ROUTE...": the orders moved into the route under the click. 1 moved and
// accepted, 0 no route there, else the move's result (242 rejected, 0 refused or cancelled).
int rte_move_orders_to_selected_route(const std::int16_t* picked);

// (day b - day a) x 1440 + (minute b - minute a) in 32 bits.
std::int32_t rte_minutes_diff(std::int16_t day_a, std::int16_t day_b, std::int16_t minute_a, std::int16_t minute_b);
// The same, with every value above 32,767 held there.
int rte_minutes_between(std::int16_t day_a, std::int16_t day_b, std::int16_t minute_a, std::int16_t minute_b);
