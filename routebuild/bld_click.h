// The click loop every order and stop action on the map runs: its prompt in the status window,
// a wait for one click in the map band, and the status line back when the clicks end.
#pragma once

#include <cstdint>

void bld_prompt(const char* text);
void bld_status_back();
// One click in the map band, remembered as the map's last click: false when the wait ended with
// a key, another button or a click in the prompt band.
bool bld_wait_click(std::int16_t& x, std::int16_t& y);
// True when the map shows the orders of the routes drawn, false for the order file's.
bool bld_routed_source();
// The 6-character ID of route `route_index` (1-based) of the map's route list, or null.
const char* bld_listed_route(int route_index);
