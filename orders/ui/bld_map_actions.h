// What every order and route action on the map checks before it starts.
#pragma once

#include <cstdint>

struct KeyedFile;

inline constexpr int kMsgNoOrderFile = 8500;
inline constexpr int kMsgNoRouteFile = 8501;
inline constexpr int kMsgOrdersNotShown = 8502;
inline constexpr int kMsgNoCandidateOrders = 8503;
inline constexpr int kMsgRoutesNotShown = 8511;
inline constexpr int kMsgNoMarkedRoutes = 8512;

// 1 when the routes can be worked on: a route file is open, the Routes layer is shown and, when
// routes are needed, the route list holds some. Otherwise the refusal's message and 0.
int bld_map_action_allowed(std::int16_t routes_shown, KeyedFile* route_file, int routes_needed);

// The order sources an action may ask for.
inline constexpr int kWantAnySource = 0;
inline constexpr int kWantPending = 1;
inline constexpr int kWantRouted = 2;

// Puts the map into the state an order action needs: with a wanted source the Orders layer is
// switched on and the source switched to the one wanted. Then refuses, with its message and 0,
// when the source's file is not open (8500 pending, 8501 routed), the Orders layer is off (8502)
// or, unless the plot may be empty, nothing is plotted (8503); otherwise the map is redrawn and
// the result is 1.
int bld_map_action_mode(KeyedFile* order_file, KeyedFile* route_file, bool plot_may_be_empty, int wanted);

// After an order action: the route at `route_index` of the route list (-1 none) read again and
// its display list rebuilt, the order plot rebuilt when asked, and the map redrawn, keeping the
// screen-object cache when asked; the status line and the bars painted again.
void bld_map_action_finish(int route_index, bool rebuild_plot, bool keep_cache);
