// Route > Build: the plotted orders of the zone filter's zone as candidates in the Location
// Windows Summary, from which the dispatcher reviews their locations, highlights an order on the
// map, places an order on a route by hand (Manual Order Plotting), changes the zone, or hands the
// zone's orders to the router.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/form.h"

#include "routebuild/bld_candidates.h"

inline constexpr int kBldSummaryHelp = 42;
inline constexpr int kBldDone = 0, kBldLocInfo = 11, kBldZone = 12, kBldHilite = 253, kBldPlotOrder = 211;
inline constexpr int kBldToRouter = 252;
inline constexpr std::int16_t kMsgNothingToShow = 610, kMsgListEmpty = 7212;
inline constexpr std::int16_t kMsgZoneFileNotCreated = 8520, kMsgZoneFileNotOpened = 8521;

// The whole command: 0 when the dispatcher leaves, 252 when the zone was to go to the router
// and could not.
int bld_route_building();
// The summary over the candidates: 0 leave, 12 zone changed, 252 to the router, or Manual Order
// Plotting's result.
int bld_location_windows_summary(std::vector<BuildCandidate>& candidates);
// Builds the zone's order file and hands the zone to the router; returns only when that was not
// possible.
void bld_zone_to_router(std::vector<BuildCandidate>& candidates, const char* zone3);
// The zone's order file in the environment's directory ("ALL" for all zones), holding the
// candidates' orders unchanged: 0 ready (also when it is the current order file, which is then
// left alone), -1 when the dispatcher kept an order file of that name, else the message shown.
std::int16_t bld_build_zone_order_file(const std::vector<BuildCandidate>& candidates, const char* zone3);
// The zone's file name: "ALL" when the filter stands for all zones, else the code without its
// trailing blanks; empty when the code is no plain DOS file name.
std::string bld_zone_file_name(const char* zone3);
// Frees what route building keeps on the plotted orders: the usage counts, the zone summary's
// totals, and the last order highlight (the screen under it put back).
void bld_release_building_buffers();
// The hand-over of the zone to the router program once its order file is ready: the router
// request written and the program switch. 252 when it could not go.
int bld_hand_zone_to_router(const char* zone3);

// What the route-building screens share. The form ends with a button's code on Alt and its
// letter; any other key goes to the common keys.
int bld_alt_keys(kit::Form& form, std::uint16_t key, std::initializer_list<std::pair<char, int>> buttons);
// The zone filter chosen again: true when a new, different filter was set.
bool bld_zone_changed();
// A value right-aligned in `width` (fixed-point with `decimals`); the first `n` characters of a
// text up to its terminator, blank-padded.
std::string bld_number(std::int32_t value, int decimals, int width);
std::string bld_chars(const char* text, int n);
