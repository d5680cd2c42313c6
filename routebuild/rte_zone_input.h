// The zone code prompt that ends the drawing of a zone: with the zone's figures when it has any
// (" Zone Input Request ", whose Route button also hands the zone to the router), else the short
// " Zone Input ".
#pragma once

#include <cstdint>

#include "locations/zon_polygon.h"

inline constexpr int kZoneInputRequestHelp = 24, kZoneInputHelp = 22;
inline constexpr std::int16_t kMsgZoneCodeBlank = 7760;

// 0 Cancel, 1 OK, 2 Route (OK and the zone's orders to the router); on 1 and 2 the 3-character
// code is in `code3`.
int rte_prompt_zone_or_location(char* code3, const ZoneOrderTotals& figures);
int rte_zone_input_with_totals(char* code3, const ZoneOrderTotals& figures);
int rte_zone_input(char* code3);
// The leave check of both forms on OK and Route: the code must not be blank (7760) and must pass
// the ID check; on Route, where it names the zone's order file, it must also be a plain file name
// (613). 0, or the message. The code is upper-cased and left-justified.
std::int16_t rte_zone_input_check(char* code3, int code);
