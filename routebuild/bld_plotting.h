// Manual Order Plotting: one candidate order placed on a marked route for a weekday and half-day
// before a chosen stop, or on a new route, over a week grid of the marked routes' stops, with
// the current and the router's statistics; an order taken off a route; a route viewed in the
// route editor; the zone handed to the router.
#pragma once

#include <cstdint>
#include <vector>

#include "routebuild/bld_candidates.h"
#include "routebuild/bld_plotting_stats.h"

inline constexpr int kBldPlotHelp = 43;
inline constexpr int kBldRemoveOrder = 204, kBldGetOrder = 254, kBldViewRoute = 40, kBldChangeDate = 255;
inline constexpr int kBldPrevDay = 256, kBldNextDay = 257;
inline constexpr std::int16_t kMsgNoStopEvents = 7102, kMsgNoEventBefore = 7105, kMsgRouteIdExists = 7106;
inline constexpr std::int16_t kMsgNoRouteSelected = 7107, kMsgNoOrderCurrent = 7108, kMsgNoDomicileAtEnds = 7208;
inline constexpr std::int16_t kMsgRouteNotMarked = 7210, kMsgRouteDamaged = 6475, kMsgNoMarked = 121;
inline constexpr std::int16_t kMsgNotTheNewRow = 802, kMsgUnreadable = 571, kMsgListFull = 7550;

// The run for candidate `row`: 0 Done or Esc (route building ends), 252 the zone to the router,
// anything else back to the Location Windows Summary. The quantity kind and base date are
// kept by the caller from one call to the next.
int bld_manual_order_plotting(std::vector<BuildCandidate>& candidates, int row, std::int16_t& quantity_kind,
                              std::int32_t& base_date);
// The screen over the statistics: its button result.
int bld_plotting_screen(PlottingStatistics& s, std::vector<BuildCandidate>& candidates);
// Places the current candidate's order on the selected route (211).
void bld_plot_order(std::vector<BuildCandidate>& candidates, PlottingStatistics& s);
// Takes the chosen order off the selected route (204).
void bld_remove_order(std::vector<BuildCandidate>& candidates, PlottingStatistics& s);
// The stop after which the order goes, from the stop events before entry `chosen` and the
// location being placed: -1 after 7105 when no event lies before it. Never past the stop before
// the route's last.
int bld_stop_position(const std::vector<StopEvent>& events, int chosen, const char* location8);
// A route made ready for the order: for "New ID" a new two-stop route at the order's domicile,
// dated the base date + the day offset, written and marked; an existing route without
// quantities is used as it stands. 0, -1 cancelled, or a message number.
std::int16_t bld_new_route_setup(PlottingStatistics& s, const RouteWeekNode& node, RouteRecord& route,
                                 std::int16_t& time, int& weekday, bool& written, bool& marked, int plotted);
// The two domicile stops of a new route: 0, or 7208 / 571.
std::int16_t bld_new_route_stops(RouteRecord& route, const PlottingStatistics& s, int plotted);
// The router confirmation for the zone: 1 OK, 0 Cancel.
int bld_router_confirm(const char* zone3);
// The same NOTE box with the two lines that say what the router is to do (messages `first`
// and `second`) in the middle.
int bld_router_confirm_lines(const char* zone3, int first, int second);
// The attribute of the quantity header, derived from the scheme's normal attribute.
std::uint8_t bld_header_attribute(std::uint8_t normal);
