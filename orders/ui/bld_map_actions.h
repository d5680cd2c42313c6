// What every order and route action on the map checks before it starts.
#pragma once

#include <cstdint>

struct KeyedFile;

inline constexpr int kMsgNoRouteFile = 8501;
inline constexpr int kMsgRoutesNotShown = 8511;
inline constexpr int kMsgNoMarkedRoutes = 8512;

// 1 when the routes can be worked on: a route file is open, the Routes layer is shown and, when
// routes are needed, the route list holds some. Otherwise the refusal's message and 0.
int bld_map_action_allowed(std::int16_t routes_shown, KeyedFile* route_file, int routes_needed);
